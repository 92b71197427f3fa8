#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "project/ProjectModel.h"

// A model of n DOFs whose one substructure controls every DOF; M, C and K are zero until the
// test sets them.
inline void SetUpModel(ProjectModel& model, const std::string& folder, int n, double interval,
                       const std::string& algorithm, std::vector<double> params) {
  model.projectFolder = folder;
  model.SetDofCount(n);
  model.interval = interval;
  model.steps = 1000;
  model.SetIntegration({0, algorithm, Vector(std::move(params))});
  model.InitSubRecords(1);
  model.SetControlDofs(1, IndexVector(n, 1));
}

inline Matrix Diagonal(std::vector<double> values) {
  Matrix m(static_cast<int>(values.size()), static_cast<int>(values.size()));
  for (int i = 0; i < m.Rows(); ++i) m[i][i] = values[static_cast<size_t>(i)];
  return m;
}

// The value as the result files print it.
inline std::string Fixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}
