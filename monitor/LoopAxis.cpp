/*
 * Converts loop axes to and from their text form, and supplies the default axis and the selectable
 * ones for a set of DOFs.
 */
#include "LoopAxis.h"

#include <cstdio>

std::string LoopAxis::Name() const {
  const std::string name = "d" + std::to_string(dof);
  return minus > 0 ? name + " - d" + std::to_string(minus) : name;
}

std::optional<LoopAxis> LoopAxis::Parse(const std::string& text) {
  LoopAxis axis;
  int end = 0;
  // end moves only past text that matched: "d2 - x" leaves it at 3 of 6 characters, so the length
  // comparison refuses it.
  const int read = std::sscanf(text.c_str(), " d%d %n- d%d %n", &axis.dof, &end, &axis.minus, &end);
  if (read < 1 || end != static_cast<int>(text.size())) return std::nullopt;
  if (read == 1) axis.minus = 0;
  if (axis.dof < 1 || axis.minus < 0 || axis.minus == axis.dof) return std::nullopt;
  return axis;
}

LoopAxis LoopAxis::Default(const std::vector<int>& dofs, int dof) {
  if (dofs.size() == 2) return {dofs[1], dofs[0]};
  return {dof, 0};
}

std::vector<LoopAxis> LoopAxis::Choices(const std::vector<int>& dofs) {
  std::vector<LoopAxis> choices;
  for (int dof : dofs) choices.push_back({dof, 0});
  // DOFs 1, 2, 3 add d2 - d1, d3 - d1, d3 - d2, in that order.
  for (size_t high = 1; high < dofs.size(); ++high)
    for (size_t low = 0; low < high; ++low) choices.push_back({dofs[high], dofs[low]});
  return choices;
}
