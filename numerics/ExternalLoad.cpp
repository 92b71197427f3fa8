#include "ExternalLoad.h"

#include <cmath>

#include "FatalError.h"

namespace {
// Piecewise-linear through (t1, f1) ... (tP, fP), extended linearly beyond the end points.
double ConnectionValue(const Vector& v, double t) {
  const int points = v.Size() / 2;
  if (points == 0) return 0.0;
  if (points == 1) return v[1];  // a single point is that constant value
  auto time = [&](int k) { return v[2 * (k - 1)]; };
  auto force = [&](int k) { return v[2 * (k - 1) + 1]; };
  for (int k = 1; k < points; ++k)
    if (time(k) >= time(k + 1))
      throw FatalError("Error: External load force, Connection, data input, time reduced");
  int a = 1;
  int b = 2;
  if (t <= time(1)) {
    a = 1, b = 2;
  } else if (t >= time(points)) {
    a = points - 1, b = points;
  } else {
    // A NaN time or point never satisfies t < t_k: the search stops at the last point.
    int k = 2;
    while (k < points && !(t < time(k))) ++k;
    a = k - 1, b = k;
  }
  return ((force(b) - force(a)) * (t - time(a))) / (time(b) - time(a)) + force(a);
}
}  // namespace

double ExternalLoad::ValueAt(double t) const {
  const Vector& v = values;
  if (type == "Constants") return v.Size() > 0 ? v[0] : 0.0;
  if (type == "Connection") return ConnectionValue(v, t);
  auto at = [&](int i) { return i < v.Size() ? v[i] : 0.0; };
  if (type == "FunctionLinear") return (at(0) * t) + at(1);
  if (type == "FunctionQuadratic") return ((t * at(0)) * t + at(1) * t) + at(2);
  if (type == "FunctionCubic")
    return ((((t * at(0)) * t) * t + (at(1) * t) * t) + at(2) * t) + at(3);
  if (type == "FunctionSine") return std::sin(at(1) * t + at(2)) * at(0) + at(3);
  if (type == "FunctionCosine") return std::cos(at(1) * t + at(2)) * at(0) + at(3);
  throw FatalError("Error: External load force, the input type does not exist");
}
