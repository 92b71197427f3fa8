#pragma once

#include "Operator.h"
#include "numerics/FatalError.h"

// The one place where a fatal model error ends the program: its text in a warning box (none for
// a silent end), then exit status -1.
[[noreturn]] void EndOnFatalError(const FatalError& error, Operator& op);
