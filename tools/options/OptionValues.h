#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// The names a tool's command line knows.
struct OptionNames {
  std::set<std::string> flags;
  std::set<std::string> valued;
  // May be given more than once: every value is kept in InOrder, Text gives the last.
  std::set<std::string> repeated = {};
  // Arguments that are not options ("-" included) are kept as operands instead of refused.
  bool operands = false;
};

// A failure of the command line's form. what() is "NAME: why", the text subsim and ofbridge
// print; a tool with its own wording builds it from the name and the why.
class OptionError : public std::invalid_argument {
 public:
  OptionError(const std::string& name, const std::string& why)
      : std::invalid_argument(name + ": " + why), name(name), why(why) {}
  bool Unknown() const { return why == kUnknown; }

  static constexpr const char* kUnknown = "unknown option";
  std::string name;
  std::string why;
};

// A tool's command line by option name: "--name VALUE", "--name=VALUE" and flags; "-h" is
// "--help". Every failure throws std::invalid_argument "NAME: why", the text the tools print.
class OptionValues {
 public:
  struct Option {
    std::string name;
    std::string value;  // empty for a flag
  };

  // Throws OptionError for an unknown option, a flag with a value, a missing value and an
  // option given twice that does not repeat.
  OptionValues(const std::vector<std::string>& arguments, const OptionNames& names);

  bool Has(const std::string& name) const { return given_.count(name) > 0; }
  // The value as given; empty for a flag.
  const std::string& Text(const std::string& name) const { return given_.at(name); }
  // The whole value as a finite number.
  double Real(const std::string& name) const;
  // The whole value as an integer between low and high.
  int Integer(const std::string& name, long low, long high) const;
  // Every option as given, in the order of the command line.
  const std::vector<Option>& InOrder() const { return inOrder_; }
  const std::vector<std::string>& Operands() const { return operands_; }

 private:
  std::map<std::string, std::string> given_;
  std::vector<Option> inOrder_;
  std::vector<std::string> operands_;
};

[[noreturn]] void BadOption(const std::string& name, const std::string& why);
