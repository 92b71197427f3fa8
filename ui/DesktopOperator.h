#pragma once

#include "QtOperator.h"

// The operator of the desktop programs: message boxes as QtOperator shows them, and the save
// prompt as the programs' own "Yes"/"NO" dialog.
class DesktopOperator : public QtOperator {
 public:
  using QtOperator::QtOperator;

  bool Ask(const std::string& question, Answer preset) override;
  // The same prompt with "Cancel" as well.
  Reply AskOrCancel(const std::string& question, Answer preset) override;
};
