#pragma once

class CPelvaroDlg;
class QtOperator;
class TestEngine;

// Seats the desktop operator at a program's main window: its boxes over the window, its status
// lines in the window's status box, and while the engine runs no box at all (the text goes to
// the status box), so nothing keeps Hold and Stop from the operator.
void ConnectOperator(QtOperator& op, CPelvaroDlg& window, const TestEngine& engine);

// The window and the engine are going: nothing may report through them any more.
void DisconnectOperator(QtOperator& op);
