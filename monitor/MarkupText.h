#pragma once

#include <string>

// Text placed in the report's HTML or the plots' SVG: the characters markup gives a meaning
// become entities, so a project or load name shows as typed.
std::string MarkupText(const std::string& text);
