#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// A tool's command line by option name: "--name VALUE", "--name=VALUE" and flags; "-h" is
// "--help". Every failure throws std::invalid_argument "NAME: why", the text the tools print.
class OptionValues {
 public:
  // Refuses an unknown option, a flag with a value, a missing value and an option given twice.
  OptionValues(const std::vector<std::string>& arguments, const std::set<std::string>& flags,
               const std::set<std::string>& valued);

  bool Has(const std::string& name) const { return given_.count(name) > 0; }
  // The value as given; empty for a flag.
  const std::string& Text(const std::string& name) const { return given_.at(name); }
  // The whole value as a finite number.
  double Real(const std::string& name) const;
  // The whole value as an integer between low and high.
  int Integer(const std::string& name, long low, long high) const;

 private:
  std::map<std::string, std::string> given_;
};

[[noreturn]] void BadOption(const std::string& name, const std::string& why);
