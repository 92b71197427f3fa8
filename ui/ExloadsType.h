#pragma once

#include <string>
#include <vector>

// A load type keyword and what its edit dialog shows.
struct ExloadsType {
  std::string keyword;
  std::string formula;              // caption over the coefficient fields
  std::vector<std::string> labels;  // one per coefficient; none for "Connection"
  std::vector<double> newValues;    // the coefficients a new load starts with

  // The seven types in the create dialog's order.
  static const std::vector<ExloadsType>& All();
  // Exact, case-sensitive; nullptr for an unknown keyword.
  static const ExloadsType* Find(const std::string& keyword);
};

// The toolkit's report when a list is read without a selection.
inline constexpr char kNoSelectionReport[] = "Encountered an improper argument.";
