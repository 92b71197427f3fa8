#pragma once

#include <QString>

// The bundled user manual, docs/user-manual.md: installed beside the program
// (<prefix>/share/doc/...), or else in the source tree the program was built from. Empty when
// neither exists.
QString UserManualPath();

// Opens the manual with the desktop's viewer for its type; false when it cannot be found or
// opened.
bool OpenUserManual();
