/*
 * Compares the run delivered by shown_ with a second run read from a folder. Compare loads the
 * second run and calls Refresh, as does a change of quantity or DOF; Refresh brings the DOF list
 * and the table up to date before it redraws the plots. The plots' builders read shown_, compared_
 * and the drop-downs when they are called, so these must be current first. An empty
 * comparedFolder_ stands for no second run.
 */
#include "ComparisonPage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "PlotView.h"
#include "monitor/ResultFolder.h"
#include "monitor/RunComparison.h"
#include "monitor/SeriesFigures.h"
#include "project/NumberFormat.h"
#include "project/Operator.h"

namespace {
// Also the order of the drop-down's entries, through which ChosenQuantity maps an index back to a
// quantity.
constexpr Quantity kQuantities[] = {Quantity::Displacement, Quantity::Velocity,
                                    Quantity::Acceleration, Quantity::RestoringForce};
constexpr const char* kOtherName = "the other run";
}  // namespace

ComparisonPage::ComparisonPage(ShownRun shown, const ProjectUnits& units, FileChooser& chooser,
                               Operator& op, QWidget* parent)
    : QWidget(parent), shown_(std::move(shown)), units_(units), op_(op) {
  setObjectName("comparisonPage");
  source_ = new QLabel;
  source_->setObjectName("comparisonSource");
  source_->setWordWrap(true);
  quantity_ = new QComboBox;
  quantity_->setObjectName("comparisonQuantity");
  for (Quantity q : kQuantities) quantity_->addItem(SeriesFigures::QuantityName(q));
  dof_ = new QComboBox;
  dof_->setObjectName("comparisonDof");
  overlay_ = new PlotView(chooser, op_);
  overlay_->setObjectName("comparisonOverlay");
  overlay_->SetBuilder([this](const FigureView& view) {
    return RunComparison::Overlay(shown_(), compared_, ChosenQuantity(), dof_->currentIndex(),
                                  kOtherName, view, units_);
  });
  difference_ = new PlotView(chooser, op_);
  difference_->setObjectName("comparisonDifference");
  difference_->SetBuilder([this](const FigureView& view) {
    // Each DOF in the drop-down, 0-based, whichever is chosen; ShowDofs sets how many there are.
    std::vector<int> dofs;
    for (int i = 0; i < dof_->count(); ++i) dofs.push_back(i);
    return RunComparison(shown_(), compared_, ChosenQuantity())
        .DifferenceFigure(dofs, kOtherName, view, units_);
  });
  table_ = new QTableWidget(0, 3);
  table_->setObjectName("comparisonTable");
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setMaximumWidth(300);

  // Connected only now, with the plots and the table built: adding the first quantity moves the
  // index from -1 to 0, which would have run this handler on members not yet set.
  for (QComboBox* box : {quantity_, dof_})
    connect(box, &QComboBox::currentIndexChanged, this, [this] {
      overlay_->FitToData();
      difference_->FitToData();
      Refresh();
    });

  auto* choices = new QHBoxLayout;
  choices->addWidget(new QLabel("Quantity"));
  choices->addWidget(quantity_);
  choices->addSpacing(12);
  choices->addWidget(new QLabel("DOF"));
  choices->addWidget(dof_);
  choices->addStretch();
  auto* plots = new QVBoxLayout;
  plots->addWidget(overlay_, 1);
  plots->addWidget(difference_, 1);
  auto* body = new QHBoxLayout;
  body->addLayout(plots, 1);
  body->addWidget(table_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(source_);
  layout->addLayout(choices);
  layout->addLayout(body, 1);
  Refresh();
}

Quantity ComparisonPage::ChosenQuantity() const {
  // With no entry chosen the index is -1 and gives the first quantity; 3 is the last index of
  // kQuantities and must follow its length.
  return kQuantities[std::clamp(quantity_->currentIndex(), 0, 3)];
}

bool ComparisonPage::Compare(const std::string& folder) {
  // Read into a local, so a failed read leaves compared_ and its folder untouched.
  RunSeries series;
  if (const std::string error = ResultFolder::Read(folder, series); !error.empty()) {
    op_.ShowMessage(error, Operator::Icon::Warning);
    return false;
  }
  compared_ = std::move(series);
  comparedFolder_ = folder;
  overlay_->FitToData();
  difference_->FitToData();
  Refresh();
  return true;
}

void ComparisonPage::ShowDofs(int dofs) {
  if (dof_->count() == dofs) return;
  // Taken before clear() resets it. If index 4 was chosen and there are now 3 DOFs, the choice
  // becomes index 2, the last; with 0 DOFs it becomes -1, no selection.
  const int chosen = dof_->currentIndex();
  // Clearing and refilling change the index; unblocked, the handler would call Refresh, which
  // calls this method again.
  dof_->blockSignals(true);
  dof_->clear();
  for (int i = 0; i < dofs; ++i) dof_->addItem("DOF " + QString::number(i + 1));
  // The roof first, as in the histories.
  dof_->setCurrentIndex(chosen >= 0 && chosen < dofs ? chosen : dofs - 1);
  dof_->blockSignals(false);
}

void ComparisonPage::Refresh() {
  const std::string unit = SeriesFigures::QuantityUnit(ChosenQuantity(), units_);
  table_->setHorizontalHeaderLabels(
      {"DOF", QString::fromStdString("Largest difference" + ProjectUnits::After(unit)), "at step"});
  if (comparedFolder_.empty()) {
    source_->setText("No other run: File > Compare with results... chooses its folder.");
    ShowDofs(0);
    table_->setRowCount(0);
    return;
  }
  const RunSeries& shown = shown_();
  const RunComparison comparison(shown, compared_, ChosenQuantity());
  source_->setText(QString("The other run: %1. Differences are its values less this run's, at "
                           "the %2 steps both committed (this run %3, the other %4).")
                       .arg(QString::fromStdString(comparedFolder_))
                       .arg(comparison.Steps())
                       .arg(shown.Count())
                       .arg(compared_.Count()));
  ShowDofs(comparison.Dofs());
  table_->setRowCount(comparison.Dofs());
  for (int i = 0; i < comparison.Dofs(); ++i) {
    // Step 0 marks a DOF without a largest difference; its two cells stay blank instead of showing
    // a 0.
    const RunComparison::Largest& largest = comparison.LargestAt(i);
    const QString cells[3] = {
        QString::number(i + 1),
        largest.step ? QString::fromStdString(NumberFormat::Fixed(largest.difference)) : "",
        largest.step ? QString::number(largest.step) : ""};
    // The table owns its items and deletes the one replaced, so repeated refreshes do not pile
    // them up.
    for (int c = 0; c < 3; ++c) table_->setItem(i, c, new QTableWidgetItem(cells[c]));
  }
  // Last, because the builders read the DOF choice that ShowDofs has just set.
  overlay_->Refresh();
  difference_->Refresh();
}
