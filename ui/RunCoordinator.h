#pragma once

#include "project/Variant.h"

class CPelvaroApp;

// Runs one of the two programs on the application object: the project model, the operator, the
// program's scheme and the test engine, the main window with its start session, and the event
// loop until the window closes. Returns the program's exit status. Every fatal model error of
// the run ends here: its warning box, then exit status -1.
int RunCoordinator(CPelvaroApp& app, const Variant& variant);
