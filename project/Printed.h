#pragma once

#include <string>

// A printf-style text sized to what it holds, so a long reason or name is never cut. Numbers are
// written as the "C" locale writes them, as everywhere in the program's texts and files.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
