/*
 * Shows a failed file operation as a warning, with the path above the system's text for the errno
 * value.
 */
#include "Operator.h"

#include <cstring>

#include "TextFile.h"

void ReportFileError(Operator& op, const std::string& path, int error) {
  op.ShowMessage(path + "\n" + std::strerror(error), Operator::Icon::Warning);
}

void ReportFileError(Operator& op, const FileFailure& failure) {
  ReportFileError(op, failure.path, failure.error);
}
