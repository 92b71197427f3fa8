/*
 * Shows the error unless it is silent, then exits without unwinding the stack, so callers' local
 * objects are not destroyed.
 */
#include "FatalEnd.h"

#include <cstdlib>

void EndOnFatalError(const FatalError& error, Operator& op) {
  if (!error.Silent()) op.ShowMessage(error.Text(), Operator::Icon::Warning);
  std::exit(-1);
}
