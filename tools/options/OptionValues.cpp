/*
 * Splits a command line into named values once, in the constructor, and converts them to numbers
 * on demand. The constructor checks form only, against the names the tool passes in; Real and
 * Integer check content when they are called, so a bad number surfaces then. Both look the name up
 * with at(), so callers ask Has first for an option that may be absent.
 */
#include "OptionValues.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

void BadOption(const std::string& name, const std::string& why) {
  throw std::invalid_argument(name + ": " + why);
}

OptionValues::OptionValues(const std::vector<std::string>& arguments, const OptionNames& names) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    // Only the first equals sign splits: "--sub=1=2,3" becomes "--sub" with the value "1=2,3".
    if (const size_t equals = name.find('=');
        name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name == "-h") name = "--help";
    const bool flag = names.flags.count(name) > 0;
    const bool takesValue = names.valued.count(name) > 0;
    if (!flag && !takesValue) {
      if (names.operands && (name.rfind('-', 0) != 0 || name == "-")) {
        operands_.push_back(name);
        continue;
      }
      throw OptionError(name, OptionError::kUnknown);
    }
    if (flag && value) throw OptionError(name, "takes no value");
    if (takesValue && !value) {
      if (i + 1 == arguments.size()) throw OptionError(name, "needs a value");
      // The next argument is taken even when it starts with a dash, so negative numbers work.
      value = arguments[++i];
    }
    if (Has(name) && names.repeated.count(name) == 0) throw OptionError(name, "given twice");
    given_[name] = value.value_or("");
    // A repeated option overwrites its map entry, while this list keeps each value.
    inOrder_.push_back({name, given_[name]});
  }
}

double OptionValues::Real(const std::string& name) const {
  const std::string& text = Text(name);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Text left after the number, as in "5mm", is refused, and so are "nan", "inf" and an overflow.
  if (text.empty() || *end != '\0' || !std::isfinite(value))
    BadOption(name, "'" + text + "' is not a number");
  return value;
}

int OptionValues::Integer(const std::string& name, long low, long high) const {
  const std::string& text = Text(name);
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an older error would be mistaken for one
  // here.
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0)
    BadOption(name, "'" + text + "' is not an integer");
  if (value < low || value > high)
    BadOption(name, "must lie between " + std::to_string(low) + " and " + std::to_string(high));
  return static_cast<int>(value);
}
