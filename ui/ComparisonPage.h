#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "monitor/RunSeries.h"
#include "project/ProjectUnits.h"

class FileChooser;
class Operator;
class PlotView;
class QComboBox;
class QLabel;
class QTableWidget;

// The monitor's "Comparison" tab: the run it shows beside another run's results (a folder, an
// earlier run in the project's archive/ for example): one quantity of one DOF of both runs, that
// quantity's difference (the other run less this one) at every DOF, and the largest difference
// per DOF in a table.
class ComparisonPage : public QWidget {
 public:
  using ShownRun = std::function<const RunSeries&()>;

  // The plots' axes and the table's header say `units`, the project's.
  ComparisonPage(ShownRun shown, const ProjectUnits& units, FileChooser& chooser, Operator& op,
                 QWidget* parent = nullptr);

  // Reads the results of `folder` as the other run; false (and the reason shown) when it holds
  // none, and the run compared before stays.
  bool Compare(const std::string& folder);
  // Draws and tabulates again from the shown run and the other one.
  void Refresh();

  const RunSeries* Compared() const { return comparedFolder_.empty() ? nullptr : &compared_; }
  const std::string& ComparedFolder() const { return comparedFolder_; }
  PlotView& OverlayPlot() const { return *overlay_; }
  PlotView& DifferencePlot() const { return *difference_; }
  QTableWidget& Table() const { return *table_; }
  QComboBox& QuantityChoice() const { return *quantity_; }
  QComboBox& DofChoice() const { return *dof_; }

 private:
  Quantity ChosenQuantity() const;
  // The DOF choice for the DOFs both runs have, keeping the one chosen.
  void ShowDofs(int dofs);

  ShownRun shown_;
  const ProjectUnits& units_;
  Operator& op_;
  RunSeries compared_;
  std::string comparedFolder_;
  QLabel* source_;
  QComboBox* quantity_;
  QComboBox* dof_;
  PlotView* overlay_;
  PlotView* difference_;
  QTableWidget* table_;
};
