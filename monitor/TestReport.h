#pragma once

#include <string>
#include <vector>

#include "LoopChoices.h"
#include "SeriesFigures.h"
#include "execution/RunJournal.h"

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
  // How the run went, from the engine; none: the folder's run record is read.
  const RunJournal::Record* record = nullptr;
  // Another run shown beside this one (its results folder), none when null.
  const RunSeries* compared = nullptr;
  std::string comparedFolder{};
  // Units (also the run section's) and limits on the plots and tables, and what the loops are
  // drawn against.
  FigureSettings figures = {};
  LoopChoices loops = {};
};

// One self-contained HTML page to hand a test over: when it ran, how it ended and why, the
// limits and tolerance in force, the program and its version (from the folder's run record),
// the model summary with every DOF's load, the evaluated stiffness and frequencies, the
// monitor's plots as inline SVG, the peaks per DOF, the exchanges per step, the status lines and
// messages, and the files the results came from. Without a model in the sources (opened
// results) the model and stiffness come from the folder's project and parameter files. It needs
// no network and no script.
class TestReport {
 public:
  static std::string Html(const RunSeries& series, const ReportSources& sources);
  // Writes the page; an empty text when done, otherwise the file and the system's reason.
  static std::string Write(const std::string& path, const RunSeries& series,
                           const ReportSources& sources);
};
