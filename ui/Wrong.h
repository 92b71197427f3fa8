#pragma once

// An internal inconsistency found by a load dialog. It carries nothing: the handler that raises
// it also catches it and gives the fatal report of that handler.
struct Wrong {};
