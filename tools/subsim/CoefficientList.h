#pragma once

#include <string>
#include <vector>

// A stiffness, damping or mass given on the command line: one value for every DOF ("100"), one
// per DOF ("100,200") or a full matrix by rows ("100,-50;-50,100").
class CoefficientList {
 public:
  enum class Form { Uniform, PerDof, Matrix };

  CoefficientList() = default;
  explicit CoefficientList(double uniform) : form_(Form::Uniform), values_{uniform} {}
  // Throws std::invalid_argument with the reason when text is not such a list.
  static CoefficientList Parse(const std::string& text);

  Form GetForm() const { return form_; }
  const std::vector<double>& Values() const { return values_; }
  // Whether the list describes n DOFs.
  bool Fits(int n) const;
  // Number of DOFs a per-DOF list or a matrix describes (0 for a uniform value).
  int DofCount() const;
  // Entry (i, j), 0-based, of the n x n matrix the list describes.
  double At(int i, int j) const;
  // Zero off the diagonal: one value, or one per DOF.
  bool Diagonal() const { return form_ != Form::Matrix; }

 private:
  Form form_ = Form::Uniform;
  std::vector<double> values_{0.0};
};
