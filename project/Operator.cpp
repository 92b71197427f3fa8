#include "Operator.h"

#include <cstring>

void ReportFileError(Operator& op, const std::string& path, int error) {
  op.ShowMessage(path + "\n" + std::strerror(error), Operator::Icon::Warning);
}
