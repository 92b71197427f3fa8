#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "RunFiles.h"

class EngineRig;

// A linear spring substructure: the DOFs it controls (1-based, ascending) and its stiffness
// over them.
struct Spring {
  std::vector<int> dofs;
  std::vector<std::vector<double>> k;
  // subsim's options for it: "--k" and the matrix by rows.
  QStringList Options() const;
};

// A frame that can start a hybrid test without an evaluation: DOF i has mass 1 + 0.5 i and
// damping 0.5, its initial stiffness is the springs' sum, DOF 1 carries 400 sin(12 t) and every
// other DOF 150; central difference at 0.01 s. Each spring is one substructure, numbered in the
// order given. Fresh trace files are made, as an evaluation would have left them.
struct FaultFrame {
  std::vector<Spring> springs;
  int steps = 10;

  int Dofs() const;
  void Define(EngineRig& rig) const;
  // Every answer in the traces is K times the targets it answers, pair by pair.
  std::vector<std::string> ForcesFollowSprings(const RunFiles& files) const;
  // Every step committed by an exchange satisfies M a + C v + R = F within what six printed
  // decimals allow: forces mixed up between substructures or exchanges would not.
  std::vector<std::string> CommittedStepsBalance(const RunFiles& files) const;
};

// Sub-1 spans DOFs 1 and 2, Sub-2 holds DOF 2 only, so DOF 2's force is a sum of two answers.
FaultFrame TwoSubstructureFrame(int steps);
// n substructures, each a spring of stiffness 100 k on DOF k alone.
FaultFrame OscillatorRow(int n, int steps);
