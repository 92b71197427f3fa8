/*
 * Edits a table of patterns, one row per step and one column per DOF, and hands it to PatternTable
 * to be stored in the model. Typing a step count or loading the defaults replaces the whole grid,
 * so cell values typed before are dropped. Save reads the cells back and checks them first;
 * reading a file bypasses the grid, stores its values directly and closes the dialog.
 */
#include "CSEvalDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "DialogButtons.h"
#include "DialogFields.h"
#include "FieldExchange.h"
#include "FieldGrid.h"
#include "FieldWriteGuard.h"
#include "FileChooser.h"
#include "execution/PatternTable.h"
#include "project/Operator.h"
#include "project/Printed.h"
#include "project/ProjectModel.h"

CSEvalDlg::CSEvalDlg(ProjectModel& model, const Variant& variant, Operator& op,
                     FileChooser& chooser, QWidget* parent)
    : QDialog(parent), model_(model), op_(op), chooser_(chooser) {
  setWindowTitle("Initial Stiffness");
  setObjectName("seEvalDialog");
  setModal(true);

  stepsField_ = new QLineEdit(DialogFields::Integer(patternCount_));
  stepsField_->setObjectName("stepsField");
  // Connected after the first text is set, so building the dialog does not rebuild a grid that
  // does not exist yet.
  connect(stepsField_, &QLineEdit::textChanged, this, [this] {
    if (!writing_) OnEnChangeSteps();
  });
  auto* stepsRow = new QHBoxLayout;
  stepsRow->addWidget(new QLabel("Steps"));
  stepsRow->addWidget(stepsField_);
  stepsRow->addStretch();

  QPushButton* save = DialogButtons::Make("Save", "saveButton", true);
  QPushButton* cancel = DialogButtons::Make("Cancel", "cancelButton");
  connect(save, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  gridPlace_ = new QVBoxLayout;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(stepsRow);
  layout->addLayout(gridPlace_);
  if (variant.boundary) {
    layout->addLayout(DialogButtons::Row({save, cancel}));
  } else {
    QPushButton* defaults = DialogButtons::Make("Default", "defaultButton");
    QPushButton* readFile = DialogButtons::Make("ReadFile", "readFileButton");
    connect(defaults, &QPushButton::clicked, this, [this] { OnBnClickedDefault(); });
    connect(readFile, &QPushButton::clicked, this, [this] { OnBnClickedReadFile(); });
    layout->addLayout(DialogButtons::Row({defaults, readFile, save, cancel}));
  }

  // Only the reference label until "Steps" is changed: the project's table is not shown.
  grid_ = new FieldGrid("NO./DOF", 0, 0, "pattern", this);
  grid_->setObjectName("patternGrid");
  gridPlace_->addWidget(grid_);
}

// The old grid is deleted, so a pointer taken from Grid() earlier is no longer valid. A negative
// DOF count gives a table with no columns.
void CSEvalDlg::RebuildGrid() {
  delete grid_;
  const int n = model_.dofCount > 0 ? model_.dofCount : 0;
  grid_ = new FieldGrid("NO./DOF", patternCount_, n, "pattern", this);
  grid_->setObjectName("patternGrid");
  gridPlace_->addWidget(grid_);
  // A table added to the open dialog stays hidden unless shown; the dialog grows to fit it, and
  // a large table scrolls.
  grid_->show();
  // The new grid has to count in the size hint before it is used below. The dialog only grows: at
  // 400 x 300 with a hint of 350 x 500 it becomes 400 x 500.
  layout()->activate();
  resize(size().expandedTo(sizeHint()));
}

// Runs at each change of the text, so typing 12 builds a table for 1 and then another for 12.
void CSEvalDlg::OnEnChangeSteps() {
  FieldExchange exchange(op_);
  exchange.Integer(stepsField_, patternCount_);
  RebuildGrid();
}

void CSEvalDlg::OnBnClickedDefault() {
  const Matrix patterns = PatternTable::DefaultPatterns(model_.dofCount > 0 ? model_.dofCount : 0);
  patternCount_ = patterns.Rows();
  {
    // The guard keeps this setText from running OnEnChangeSteps, which would build the grid a
    // second time.
    FieldWriteGuard guard(writing_);
    stepsField_->setText(DialogFields::Integer(patternCount_));
  }
  RebuildGrid();
  // Must follow RebuildGrid, which would throw the values away with the old grid.
  grid_->SetValues(patterns);
}

void CSEvalDlg::OnBnClickedSave() {
  FieldExchange exchange(op_);
  const Matrix patterns = grid_->Values(exchange);
  // A cell that could not be read leaves the dialog open and the model untouched.
  if (exchange.Failed()) return;
  // Patterns that measure nothing are not stored: the dialog stays open for the values.
  if (const std::string refusal = PatternTable::PatternRefusal(patterns); !refusal.empty()) {
    op_.ShowMessage(refusal, Operator::Icon::Warning);
    return;
  }
  PatternTable::StorePatterns(model_, patterns, op_);
  accept();
}

void CSEvalDlg::OnBnClickedReadFile() {
  std::error_code error;
  // With the error code the call does not throw; if the folder cannot be found, the chooser gets
  // an empty start path.
  const std::string start = std::filesystem::current_path(error).string();
  const std::optional<std::string> path =
      chooser_.OpenFile({"TXT (*.txt)", "DATA (*.dat)", "All Files (*)"}, start);
  if (!path) return;
  const std::optional<std::vector<double>> values = PatternTable::ReadPatternFile(*path, op_);
  if (!values) return;
  if (const std::string refusal = PatternTable::PatternValuesRefusal(*values); !refusal.empty()) {
    op_.ShowMessage(refusal, Operator::Icon::Warning);
    return;
  }
  op_.ShowMessage(Printed("SEStep = %d", static_cast<int>(values->size())));
  // The file of applied values is written only when the patterns were stored.
  if (PatternTable::StorePatterns(
          model_,
          PatternTable::PatternsFromValues(*values, model_.dofCount > 0 ? model_.dofCount : 0),
          op_))
    PatternTable::WriteApplyDis(model_.projectFolder, *values, op_);
  accept();
}
