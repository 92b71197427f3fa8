#pragma once

class AnalysisState;
class Operator;
class Vector;

// The two acceleration solves of a hybrid test through the inverse of the state's effective
// matrix, traced in the acceleration trace of the project folder. The effective matrix must be
// invertible.

// Once per test, after the first prediction: a = Meff^-1 (F + G). Creates the trace file with its
// header and the three-column start lines. If the file cannot be created, the failure is reported
// to `op`, no acceleration is set and false is returned: the start is abandoned.
bool InitialAcceleration(AnalysisState& state, Operator& op);

// After every completed exchange: a += Meff^-1 U, with five-column trace lines appended to the
// existing trace file through the project's run recorder. Returns 1 while the largest
// |correction| exceeds the convergence tolerance (1e-6 unless the project's limits set
// another), else 0; a correction that is not finite changes nothing, writes no trace line and
// returns kCorrectionNotFinite.
inline constexpr int kCorrectionNotFinite = -1;
int CorrectAcceleration(AnalysisState& state);

// The integrators that send one target vector per step solve each acceleration once, from a
// right-hand side of their own.

// At rest, before the first prediction: a = Meff^-1 `load`, the load of step 0. Creates the
// trace file with its header only; false as InitialAcceleration when it cannot.
bool RestAcceleration(AnalysisState& state, const Vector& load, Operator& op);

// The step's one solve: a = Meff^-1 `rhs`, with a three-column trace line per DOF appended: the
// step's external and ground-motion load (as the state last evaluated them) and `rhs`. A solve
// that is not finite changes nothing, writes no trace line and returns false.
bool StepAcceleration(AnalysisState& state, const Vector& rhs);
