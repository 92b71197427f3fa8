/*
 * Formats in two passes over the arguments, first only to measure and then into a string of that
 * length; a failed or zero-length measurement gives an empty text.
 */
#include "Printed.h"

#include <cstdarg>
#include <cstdio>

std::string Printed(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  va_end(arguments);
  return text;
}
