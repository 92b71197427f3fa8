/*
 * Builds a test report as one HTML string and writes it to a file. Html appends the sections in
 * page order, each made by a helper that returns a closed fragment, and Write passes the finished
 * page to TextFile::Create. Table cells go through MarkupText inside Row, while SVG figures and
 * fixed markup are appended as they are. The model and the run record are taken from the sources
 * first and from the results folder otherwise. The helpers share no state, so a section can be
 * moved or dropped without touching the others.
 */
#include "TestReport.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "MarkupText.h"
#include "ResultFolder.h"
#include "RunComparison.h"
#include "RunSeries.h"
#include "SeriesFigures.h"
#include "SvgPlot.h"
#include "execution/RunJournal.h"
#include "numerics/FatalError.h"
#include "project/IntegrationAlgorithm.h"
#include "project/NumberFormat.h"
#include "project/Operator.h"
#include "project/ProjectFile.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "project/StructuralParameterFile.h"
#include "project/TextFile.h"
#include "project/Variant.h"

namespace fs = std::filesystem;

namespace {

// Pixel size of each figure. Plots and Comparison subtract the margins of PlotFigure from it, so a
// change here also changes the plot area they ask for.
constexpr int kPlotWidth = 860;
constexpr int kPlotHeight = 300;

// As the result files print a value.
std::string Fixed(double value) { return NumberFormat::Fixed(value); }

// Used for model inputs, the tolerance and the exchange figures; matrices, frequencies, peaks and
// differences go through Fixed.
std::string General(double value) { return NumberFormat::General(value); }

// Cells are plain text: markup in a cell would go through MarkupText and appear as text. The tag
// is inserted raw, td by default and th for header rows.
std::string Row(const std::vector<std::string>& cells, const char* tag = "td") {
  std::string row = "<tr>";
  for (const std::string& cell : cells)
    row += std::string("<") + tag + ">" + MarkupText(cell) + "</" + tag + ">";
  return row + "</tr>\n";
}

std::string MatrixTable(const Matrix& matrix) {
  std::string html = "<table class=\"matrix\">\n";
  for (int r = 0; r < matrix.Rows(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < matrix.Cols(); ++c) cells.push_back(Fixed(matrix[r][c]));
    html += Row(cells);
  }
  return html + "</table>\n";
}

// The separator goes in front of each value but the first, so an empty vector gives an empty text
// and no comma trails.
std::string VectorText(const Vector& values) {
  std::string text;
  for (int i = 0; i < values.Size(); ++i) text += (i ? ", " : "") + General(values[i]);
  return text;
}

// Units left empty are skipped together with their separator: with only length m and time s set,
// the text is "length m, time s".
std::string UnitsText(const ProjectUnits& units) {
  std::string text;
  for (const auto& [name, unit] :
       {std::pair{"length", &units.length}, std::pair{"force", &units.force},
        std::pair{"mass", &units.mass}, std::pair{"time", &units.time}})
    if (!unit->empty()) text += (text.empty() ? "" : ", ") + std::string(name) + " " + *unit;
  return text;
}

// With boundary set, the rows for masses, damping and ground motion are left out, and the
// equivalent stiffness takes the place of the initial stiffness and its frequencies.
std::string ModelSummary(const ProjectModel& model, bool boundary, const ProjectUnits& units) {
  std::string html = "<h2>Model</h2>\n<table>\n";
  html += Row({"Project", model.projectName});
  html += Row({"DOFs", std::to_string(model.dofCount)});
  html += Row({"Substructures", std::to_string(model.subCount)});
  if (!boundary) {
    html += Row({"Masses" + ProjectUnits::After(units.mass), VectorText(model.mass)});
    if (model.dampingType == 0)
      html += Row({"Damping", "Rayleigh, ratios " + General(model.dampingRatio1) + " and " +
                                  General(model.dampingRatio2)});
    else
      html += Row({"Damping", "matrix (Constants)"});
  }
  // The result can be null; the row then still shows the name and parameters and only lacks the
  // remark about target vectors.
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(model.integration.name);
  html +=
      Row({"Integration",
           model.integration.name +
               (model.integration.params.Size() ? " (" + VectorText(model.integration.params) + ")"
                                                : std::string()) +
               (algorithm != nullptr && algorithm->oneTargetPerStep ? ", one target vector per step"
                                                                    : "")});
  html += Row({"Interval", General(model.interval) + " " + units.Time()});
  html += Row({"Steps", std::to_string(model.steps)});
  // The count is a field apart from the vector, so the loop is bounded by both and a count larger
  // than the vector reads nothing past its end.
  for (int i = 0; i < model.exloadsTypeCount && i < static_cast<int>(model.exloadsTypes.size());
       ++i) {
    const ExternalLoad& load = model.exloadsTypes[i];
    html += Row({"Load " + load.name, load.type + " " + VectorText(load.values)});
  }
  // Every DOF, so a DOF without a load is seen to have none.
  for (int i = 0; i < model.dofCount; ++i) {
    // The assignment list may be shorter than the DOF count; a DOF past its end is shown like one
    // with an empty assignment.
    const std::string load =
        i < static_cast<int>(model.exloadsAssignment.size()) ? model.exloadsAssignment[i] : "";
    html += Row({"DOF " + std::to_string(i + 1) + " load", load.empty() ? "no load" : load});
  }
  if (!boundary && !model.groundMotionFile.empty())
    html += Row({"Ground motion", model.groundMotionFile + ", " +
                                      std::to_string(model.groundMotionPoints) + " values"});
  // Masks are indexed from 0 and DOFs are printed from 1: a mask of 1, 0, 1 is shown as "1, 3".
  for (int k = 0; k < static_cast<int>(model.controlMask.size()); ++k) {
    std::string dofs;
    const IndexVector& mask = model.controlMask[k];
    for (int i = 0; i < mask.Size(); ++i)
      if (mask[i] == 1) dofs += (dofs.empty() ? "" : ", ") + std::to_string(i + 1);
    html += Row({"Sub-" + std::to_string(k + 1) + " controls DOF", dofs});
  }
  html += "</table>\n";

  html += "<h2>Evaluated stiffness</h2>\n";
  if (boundary) {
    if (model.equivalentStiffnessDefined == 1)
      html += "<p>Equivalent stiffness Keq" + ProjectUnits::After(units.Stiffness()) + ":</p>\n" +
              MatrixTable(model.equivalentStiffness);
    else
      html += "<p>No equivalent stiffness was defined.</p>\n";
  } else if (model.stiffnessAvailable == 1) {
    html += "<p>Initial stiffness K" + ProjectUnits::After(units.Stiffness()) + ":</p>\n" +
            MatrixTable(model.initialStiffness);
    if (model.frequencyCount > 0) {
      html += "<table>\n" +
              Row({"Mode", "Frequency (rad/" + units.Time() + ")", "Period (" + units.Time() + ")"},
                  "th");
      // The number of rows follows omega; a mode without a matching period gets an empty cell.
      for (int i = 0; i < model.omega.Size(); ++i)
        html += Row({std::to_string(i + 1), Fixed(model.omega[i]),
                     i < model.periods.Size() ? Fixed(model.periods[i]) : ""});
      html += "</table>\n";
    }
  } else {
    html += "<p>No stiffness evaluation was run with this project.</p>\n";
  }
  return html;
}

// The title is inserted raw and has to be fixed text, while the lines go through MarkupText. An
// empty list keeps its heading and says "None.", so the reader can tell that nothing was logged
// from a section being absent.
std::string Lines(const char* title, const std::vector<std::string>& lines) {
  std::string html = std::string("<h2>") + title + "</h2>\n";
  if (lines.empty()) return html + "<p>None.</p>\n";
  html += "<ol class=\"log\">\n";
  for (const std::string& line : lines) html += "<li>" + MarkupText(line) + "</li>\n";
  return html + "</ol>\n";
}

// Keeps what reading a folder's project file would have told the operator.
class FolderOperator : public Operator {
 public:
  void AppendStatus(const std::string&) override {}
  void ShowMessage(const std::string& text, Icon) override { told.push_back(text); }
  // There is nobody to answer while a folder is being read, so each question gets false.
  bool Ask(const std::string&, Answer) override { return false; }
  std::vector<std::string> told;
};

// The project file of a results folder (its first .crd by name) with the stiffness of its
// parameter file; false when the folder holds no project file that can be read.
bool ReadFolderModel(const std::string& folder, ProjectModel& model, std::string& problem) {
  std::vector<fs::path> projects;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty range instead of an
  // exception, and the function ends with the message about the missing project file.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".crd") projects.push_back(entry.path());
  if (projects.empty()) {
    problem = "The folder holds no project file (.crd).";
    return false;
  }
  // Directory iteration has no defined order; sorting makes the choice the same on each call when
  // there are several project files.
  std::sort(projects.begin(), projects.end());
  std::string first;
  if (std::FILE* in = std::fopen(projects.front().c_str(), "rb")) {
    // Reads the first line only. Stopping at either line-end character gives the same text for
    // files with LF and with CR LF endings, which matters because it is compared exactly below.
    for (int c = std::fgetc(in); c != EOF && c != '\n' && c != '\r'; c = std::fgetc(in))
      first += static_cast<char>(c);
    std::fclose(in);
  }
  // The signature has to match the whole first line; anything else is read as Pelvaro.
  const Variant variant =
      first == Variant::Zivudideduz().signature ? Variant::Zivudideduz() : Variant::Pelvaro();
  // DescribeProjectFile receives no path, so the folder and the name must be in the model before
  // the call. The name is the file name without its extension.
  model.projectFolder = folder;
  model.projectName = projects.front().stem().string();
  FolderOperator op;
  try {
    if (!DescribeProjectFile(model, variant, op)) {
      problem = projects.front().filename().string() + " could not be read.";
      return false;
    }
  } catch (const FatalError& fatal) {
    problem = projects.front().filename().string() + ": " + fatal.Text();
    return false;
  }
  StructuralParameterFile::ReadBack(folder, model);
  return true;
}

// Whole seconds are split by integer division: 3725.4 becomes 3725, then 1 h, 62 % 60 = 2 min and
// 5 s, shown as "1 h 02 min 05 s". Only durations under a minute keep a decimal.
std::string Duration(double seconds) {
  char text[48];
  const long whole = static_cast<long>(seconds);
  if (whole >= 3600)
    std::snprintf(text, sizeof text, "%ld h %02ld min %02ld s", whole / 3600, whole / 60 % 60,
                  whole % 60);
  else if (whole >= 60)
    std::snprintf(text, sizeof text, "%ld min %02ld s", whole / 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

// When and how the test ran, from the folder's run record; what the result files alone tell
// where the folder has none.
std::string RunSection(const ReportSources& sources, const RunSeries& series) {
  const std::string& program = sources.program;
  const ProjectUnits& units = sources.figures.units;
  std::string html = "<h2>Run</h2>\n<table>\n";
  RunJournal::Record record;
  // A record handed over in the sources wins, and the folder is read only without one. If that
  // fails too, recorded stays false and selects the shorter section.
  bool recorded = sources.record != nullptr;
  if (recorded)
    record = *sources.record;
  else
    recorded = RunJournal::Read(sources.folder, record);
  // The number of the last step in the series, not its index; an empty series gives 0 without
  // indexing the column.
  const int lastStep = series.Count() ? static_cast<int>(series.Step()[series.Count() - 1]) : 0;
  if (recorded) {
    html += Row({"Program", record.program + " " + record.version});
    html += Row({"Run", record.run});
    // The date is the first ten characters of the start text. Position 0 is valid even in an empty
    // text, so a record without a start gives an empty cell and no exception.
    html += Row({"Date", record.start.substr(0, 10)});
    html += Row({"Start", record.start});
    html += Row({"End", record.end.empty() ? "not ended (" + record.state + ")" : record.end});
    html += Row({"Duration", Duration(record.seconds)});
    html += Row({"How it ended",
                 record.ending.empty() ? "Still running at the last event" : record.ending});
  } else {
    // The version is that of the program writing the page, which need not be the one that ran the
    // test; the remark in the cell says so.
    html += Row({"Program", program + " " + RunJournal::ProgramVersion() + " (wrote this report)"});
    html += Row({"Date, start, end, duration",
                 "not recorded: the folder holds no " + std::string(RunJournal::kFileName)});
    const int steps = series.Outline().steps;
    // Without a record only the step numbers can tell the ending: of 500 planned steps, a last
    // step of 500 counts as reached, and 320 gives "Ended at step 320 of 500". Testing steps > 0
    // keeps an outline of no steps from passing as completed, since 0 >= 0 holds.
    html += Row({"How it ended", lastStep >= steps && steps > 0
                                     ? "Reached its last step " + std::to_string(steps)
                                     : "Ended at step " + std::to_string(lastStep) + " of " +
                                           std::to_string(steps) + "; why is not recorded"});
  }
  html += Row({"Units", units.Any() ? UnitsText(units)
                                    : "not set: values in the units the model was entered in"});
  html += "</table>\n";
  // Limits and events are found only in a run record, so the section ends here without one.
  if (!recorded) return html;

  html += "<h2>Limits in force</h2>\n<table>\n";
  html += Row({"Convergence tolerance", General(record.tolerance)});
  html += Row({"Exchanges allowed per step", std::to_string(record.exchangesPerStep)});
  for (const std::string& limit : record.limits) {
    // The step settings are the two rows above.
    if (limit.rfind("step.", 0) == 0) continue;
    // Each entry must contain the separator, whose three characters are skipped: "a.b = 5" is cut
    // at position 3 into "a.b" and "5".
    const size_t equals = limit.find(" = ");
    html += Row({limit.substr(0, equals), limit.substr(equals + 3)});
  }
  // The condition mirrors the skip in the loop above: it holds when no row was added there, also
  // for an empty list. Both tests must change together.
  if (std::none_of(record.limits.begin(), record.limits.end(),
                   [](const std::string& limit) { return limit.rfind("step.", 0) != 0; }))
    html += Row({"Target and force limits", "none set"});
  html += "</table>\n";
  return html + Lines("Events of the run", record.events);
}

// The picture is markup itself and therefore must not pass through MarkupText.
std::string Figure(const PlotFigure& figure) {
  return "<figure>" + SvgPlot(figure, kPlotWidth, kPlotHeight) + "</figure>\n";
}

std::string Plots(const RunSeries& series, const ReportSources& sources) {
  // The optional fields stay unset; the last two are the width and height left for the plot area
  // once the margins are taken off.
  const FigureView view{std::nullopt, std::nullopt,
                        kPlotWidth - PlotFigure::kLeft - PlotFigure::kRight,
                        kPlotHeight - PlotFigure::kTop - PlotFigure::kBottom};
  std::vector<int> dofs;
  for (int i = 0; i < series.Outline().dofs; ++i) dofs.push_back(i);
  std::string html = "<h2>Histories of the committed steps</h2>\n";
  for (Quantity q : {Quantity::Displacement, Quantity::Velocity, Quantity::Acceleration,
                     Quantity::RestoringForce})
    html += Figure(SeriesFigures::History(series, q, dofs, view, sources.figures));
  html += "<h2>Hysteresis</h2>\n";
  // One loop figure is drawn for each substructure and DOF it controls. The size of controls is
  // tested before it is indexed, so a substructure without an entry is skipped.
  const TestOutline& outline = series.Outline();
  for (int k = 0; k < outline.substructures; ++k)
    for (int i = 0; i < outline.dofs; ++i)
      if (k < static_cast<int>(outline.controls.size()) && outline.controls[k][i])
        html += Figure(SeriesFigures::Hysteresis(series, k, i, sources.loops.ForLoop(outline, k, i),
                                                 view, sources.figures));
  html += "<h2>Convergence</h2>\n";
  html += Figure(SeriesFigures::ExchangesPerStep(series, view));
  // Three outcomes are possible: a sentence for algorithms with one target per step, a figure when
  // the series has corrections, and nothing in the remaining case.
  if (series.OneTargetPerStep())
    html += "<p>" + MarkupText(series.Outline().algorithm) +
            " sends one target vector per step: no step was corrected.</p>\n";
  else if (series.HasCorrections())
    html += Figure(SeriesFigures::Corrections(series, view, sources.figures));
  return html;
}

// The other run's values less this run's: the largest difference per DOF and quantity, the
// displacements of both runs at the last DOF and their difference at every DOF.
std::string Comparison(const RunSeries& series, const RunSeries& other, const std::string& folder,
                       const ProjectUnits& units) {
  const FigureView view{std::nullopt, std::nullopt,
                        kPlotWidth - PlotFigure::kLeft - PlotFigure::kRight,
                        kPlotHeight - PlotFigure::kTop - PlotFigure::kBottom};
  std::string html =
      "<h2>Comparison with another run</h2>\n<p>The other run: " + MarkupText(folder) +
      ". Differences are the other run's values less this "
      "run's, at the steps both committed.</p>\n<table>\n";
  // Each quantity takes two columns, its largest difference and the step. The rows below depend on
  // the same order of quantities.
  std::vector<std::string> header = {"DOF"};
  for (Quantity q : {Quantity::Displacement, Quantity::Velocity, Quantity::Acceleration,
                     Quantity::RestoringForce}) {
    header.push_back(std::string(SeriesFigures::QuantityName(q)) + ", largest difference" +
                     ProjectUnits::After(SeriesFigures::QuantityUnit(q, units)));
    header.push_back("at step");
  }
  html += Row(header, "th");
  // Built in the order of the header, so the front one is the displacement comparison. It also
  // supplies the DOF count, the number of steps compared and the difference figure.
  std::vector<RunComparison> comparisons;
  for (Quantity q : {Quantity::Displacement, Quantity::Velocity, Quantity::Acceleration,
                     Quantity::RestoringForce})
    comparisons.emplace_back(series, other, q);
  for (int i = 0; i < comparisons.front().Dofs(); ++i) {
    std::vector<std::string> cells = {std::to_string(i + 1)};
    for (const RunComparison& comparison : comparisons) {
      // A step of 0 stands for no largest difference at this DOF; both cells then stay empty,
      // which keeps the columns aligned.
      const RunComparison::Largest& largest = comparison.LargestAt(i);
      cells.push_back(largest.step ? Fixed(largest.difference) : "");
      cells.push_back(largest.step ? std::to_string(largest.step) : "");
    }
    html += Row(cells);
  }
  html += "</table>\n<p>Steps compared: " + std::to_string(comparisons.front().Steps()) +
          " (this run " + std::to_string(series.Count()) + ", the other " +
          std::to_string(other.Count()) + ").</p>\n";
  const std::string name = "the other run";
  // Without DOFs this is -1: the overlay is skipped and the list of DOFs below stays empty.
  const int last = comparisons.front().Dofs() - 1;
  if (last >= 0)
    html += Figure(
        RunComparison::Overlay(series, other, Quantity::Displacement, last, name, view, units));
  std::vector<int> dofs;
  for (int i = 0; i <= last; ++i) dofs.push_back(i);
  return html + Figure(comparisons.front().DifferenceFigure(dofs, name, view, units));
}

// Peaks are magnitudes, hence the bars around the names in the header; the sign of the value is
// not shown.
std::string Peaks(const RunSeries& series, const ProjectUnits& units) {
  std::string html = "<h2>Peaks per DOF</h2>\n<table>\n";
  std::vector<std::string> header = {"DOF"};
  for (Quantity q : {Quantity::Displacement, Quantity::Velocity, Quantity::Acceleration,
                     Quantity::RestoringForce}) {
    std::string name = SeriesFigures::QuantityName(q);
    // The detour through unsigned char is needed because tolower is undefined for negative char
    // values.
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    header.push_back("|" + name + "|" + ProjectUnits::After(SeriesFigures::QuantityUnit(q, units)));
    header.push_back("at step");
  }
  html += Row(header, "th");
  for (int i = 0; i < series.Outline().dofs; ++i) {
    std::vector<std::string> cells = {std::to_string(i + 1)};
    for (Quantity q : {Quantity::Displacement, Quantity::Velocity, Quantity::Acceleration,
                       Quantity::RestoringForce}) {
      const SeriesColumn& column = series.Values(q, i);
      // The strict comparison keeps the first of equal peaks and never picks a NaN: 2, -5, 5 gives
      // a peak of 5 at index 1. A column of zeros keeps index 0 and so names the first step.
      double peak = 0.0;
      size_t at = 0;
      for (size_t j = 0; j < column.Size(); ++j)
        if (std::fabs(column[j]) > peak) {
          peak = std::fabs(column[j]);
          at = j;
        }
      cells.push_back(Fixed(peak));
      // With an empty column the index 0 points at nothing, so the step cell is left empty and the
      // peak reads as zero.
      cells.push_back(column.Size() ? std::to_string(static_cast<long>(series.Step()[at])) : "");
    }
    html += Row(cells);
  }
  return html + "</table>\n";
}

std::string Exchanges(const RunSeries& series) {
  const SeriesColumn& exchanges = series.StepExchanges();
  double total = 0.0, most = 0.0;
  size_t at = 0;
  for (size_t j = 0; j < exchanges.Size(); ++j) {
    total += exchanges[j];
    // Among steps with equally many exchanges the first one is reported.
    if (exchanges[j] > most) {
      most = exchanges[j];
      at = j;
    }
  }
  std::string html = "<h2>Exchanges per step</h2>\n<table>\n";
  html += Row(
      {"Steps", std::to_string(series.Count()) + " of " + std::to_string(series.Outline().steps)});
  html += Row({"Exchanges", std::to_string(static_cast<long>(total))});
  // The mean divides by the step count and the lookup of the busiest step needs at least one
  // entry, so both rows are left out for an empty series.
  if (series.Count() > 0) {
    html += Row({"Mean per step", General(total / static_cast<double>(series.Count()))});
    html +=
        Row({"Most in one step", General(most) + " (step " +
                                     std::to_string(static_cast<long>(series.Step()[at])) + ")"});
  }
  return html + "</table>\n";
}

std::string Files(const std::string& folder) {
  std::string html = "<h2>Files</h2>\n<p>Folder: " + MarkupText(folder) + "</p>\n<table>\n";
  html += Row({"File", "Bytes", "Last written"}, "th");
  // Goes by the list of known file names, not by the directory contents, so other files in the
  // folder are not shown.
  for (const RunFile* file : RunFiles::kEveryFile) {
    const std::string name = file->name;
    const fs::path path = fs::path(folder) / name;
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    // A file that is missing or whose size cannot be read gets no row. A failure to read only the
    // time, further down, keeps the row with an empty last cell.
    if (error) continue;
    const auto written = fs::last_write_time(path, error);
    std::string when;
    if (!error) {
      // The file clock may count from another epoch than the system clock, so the time is carried
      // over as a distance from now: a file written ten seconds ago becomes the system time less
      // ten seconds. The two clocks are read one after the other, which shifts the result by a
      // negligible amount.
      const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
      const std::time_t t = std::chrono::system_clock::to_time_t(system);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
      when = text;
    }
    html += Row({name, std::to_string(size), when});
  }
  return html + "</table>\n";
}

}  // namespace

std::string TestReport::Html(const RunSeries& series, const ReportSources& sources) {
  // Without a model in the sources the heading shows the folder, even if a project file is read
  // from that folder further down.
  const std::string name = sources.model ? sources.model->projectName : sources.folder;
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
      MarkupText(sources.program + " test report: " + name) +
      "</title>\n<style>\n"
      "body { font-family: sans-serif; margin: 2em; color: #202020; }\n"
      "table { border-collapse: collapse; margin: 0.5em 0 1em; }\n"
      "td, th { border: 1px solid #c0c0c0; padding: 2px 8px; text-align: left; }\n"
      "table.matrix td { text-align: right; font-family: monospace; }\n"
      "figure { margin: 0.5em 0; }\n"
      "ol.log { font-family: monospace; }\n"
      "</style>\n</head>\n<body>\n";
  html += "<h1>" + MarkupText(sources.program + " test report: " + name) + "</h1>\n";
  html += RunSection(sources, series);
  // Declared at this level because model may point to it until the page is done; inside the if it
  // would be gone before ModelSummary uses it.
  ProjectModel folderModel;
  std::string folderProblem;
  const ProjectModel* model = sources.model;
  if (!model && ReadFolderModel(sources.folder, folderModel, folderProblem)) model = &folderModel;
  if (model) {
    html += ModelSummary(*model, series.Outline().boundary, sources.figures.units);
    // The derived parameters above are the mean of the patterns: doubts about them come first.
    if (sources.model) html += Lines("Evaluation warnings", model->evaluationWarnings);
  } else {
    // Reached only when reading the folder failed, so folderProblem holds the reason. The other
    // sections do not need the model and still follow.
    html += "<h2>Model</h2>\n<p>" + MarkupText(folderProblem) + "</p>\n";
  }
  html += Exchanges(series);
  html += Peaks(series, sources.figures.units);
  html += Plots(series, sources);
  if (sources.compared)
    html += Comparison(series, *sources.compared, sources.comparedFolder, sources.figures.units);
  html += Lines("Status box", sources.statusLines);
  html += Lines("Messages", sources.messages);
  html += Files(sources.folder);
  return html + "</body>\n</html>\n";
}

std::string TestReport::Write(const std::string& path, const RunSeries& series,
                              const ReportSources& sources) {
  // The page is complete in memory before Create is called, so an exception while building it
  // leaves a file already at the path untouched. The failure object tests true when writing
  // failed.
  if (const FileFailure failure = TextFile::Create(path, Html(series, sources)))
    return path + ": " + failure.Reason();
  return {};
}
