#pragma once

#include <string>
#include <vector>

class ProjectModel;
class RunSeries;

// What a report is made of besides the series: the project as it ran, where its files are, and
// what the operator was told during the run.
struct ReportSources {
  std::string program;  // "Pelvaro" or "Zivudideduz"
  const ProjectModel* model = nullptr;
  std::string folder;
  std::vector<std::string> statusLines;  // the status box, in order
  std::vector<std::string> messages;     // texts of the message boxes, in order
};

// One self-contained HTML page after a test: the model summary, the evaluated stiffness and
// frequencies, the monitor's plots as inline SVG, the peaks per DOF, the exchanges per step,
// the status lines and messages, and the files the results came from. It needs no network and
// no script.
class TestReport {
 public:
  static std::string Html(const RunSeries& series, const ReportSources& sources);
  // Writes the page; an empty text when done, otherwise the file and the system's reason.
  static std::string Write(const std::string& path, const RunSeries& series,
                           const ReportSources& sources);
};
