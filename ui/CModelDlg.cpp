/*
 * Builds the page on which the project model is edited, with buttons that open dialogs and
 * read-only boxes that show the state of its parts. The boundary program gets other frames than
 * the ordinary one, so some widget pointers stay null, and Show and Enable pass over them. The
 * page holds its own DOF count and ground-motion path; CommitControlDofs and OnBnClickedGmLoad
 * carry them into the model. ResetModelPage, RefreshModelPage, EvaluationCompleted and ShowRun
 * bring the page into step with the project, its evaluation and a run.
 */
#include "CModelDlg.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "CAssignExloadsDlg.h"
#include "CDampingDlg.h"
#include "CExloadsManagerDlg.h"
#include "CFigureDlg.h"
#include "CFreqDlg.h"
#include "CInitialKDlg.h"
#include "CIntergrationDlg.h"
#include "CLimitsDlg.h"
#include "CMassDlg.h"
#include "CStiffnessDlg.h"
#include "CUnitsDlg.h"
#include "DialogFields.h"
#include "FieldExchange.h"
#include "FieldWriteGuard.h"
#include "FileChooser.h"
#include "InterruptedClick.h"
#include "project/ProjectFile.h"
#include "project/ProjectModel.h"

namespace {

const QString kDefined = QStringLiteral("Defined");
const QString kUndefined = QStringLiteral("Undefined");
const QString kAvailable = QStringLiteral("Available");
const QString kUnavailable = QStringLiteral("Unavailable");
// Evaluated, but the stiffness changed with the pattern.
const QString kVaries = QStringLiteral("Varies");

// A flag other than 1 counts as clear.
const QString& ByFlag(int flag) { return flag == 1 ? kDefined : kUndefined; }

// Null is accepted because callers loop over the boxes of both programs, while a page builds only
// those of its own.
void Show(QLineEdit* state, const QString& text) {
  if (state) state->setText(text);
}

void Enable(QPushButton* button, bool enabled) {
  if (button) button->setEnabled(enabled);
}

// Hands back the frame and, through the reference, its grid. The caller fills the grid and then
// passes both to Finish.
QFrame* Frame(QGridLayout*& grid) {
  auto* frame = new QFrame;
  frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  grid = new QGridLayout(frame);
  return frame;
}

// A frame's controls keep their own size in its top left corner: the space left over goes to
// this column, which notes and the ground-motion rows span.
constexpr int kSpareColumn = 4;
constexpr int kFullWidth = kSpareColumn + 1;

QFrame* Finish(QFrame* frame, QGridLayout* grid) {
  grid->setColumnStretch(kSpareColumn, 1);
  // rowCount is the index just past the last row in use: with rows 0 to 2 filled, row 3 takes the
  // spare height. Finish therefore has to run after the last row is added.
  grid->setRowStretch(grid->rowCount(), 1);
  return frame;
}

QLabel* Note(const char* text) {
  auto* note = new QLabel(text);
  note->setWordWrap(true);
  note->setTextFormat(Qt::PlainText);
  return note;
}

}  // namespace

CModelDlg::CModelDlg(ProjectModel& model, const Variant& variant, Operator& op,
                     FileChooser& chooser, QWidget* parent)
    : QWidget(parent), model_(model), variant_(variant), op_(op), chooser_(chooser) {
  setObjectName("modelPage");
  auto* layout = new QGridLayout(this);
  // Collects the widgets that ShowRun disables during a run. The integration frame is not passed
  // through it, because its Limits button has to stay usable.
  const auto editor = [this](QWidget* widget) {
    editors_.push_back(widget);
    return widget;
  };
  if (variant_.boundary) {
    layout->addWidget(editor(DofFrame("(ControlDOFs at the boundary)")), 0, 0);
    layout->addWidget(editor(EquKFrame()), 0, 1);
    layout->addWidget(IntegrationFrame("(Intergration for updating movement parameters at the "
                                       "boundary)"),
                      1, 0);
    layout->addWidget(editor(LoadsFrame("(External force at the boundary)")), 1, 1);
  } else {
    layout->addWidget(editor(DofFrame(nullptr)), 0, 0);
    layout->addWidget(editor(StructureFrame()), 0, 1);
    layout->addWidget(IntegrationFrame(nullptr), 1, 0);
    layout->addWidget(editor(LoadsFrame(nullptr)), 1, 1);
  }
  layout->setColumnStretch(1, 1);
}

QPushButton* CModelDlg::AddButton(QGridLayout* grid, int row, int column, const char* text,
                                  const char* name, void (CModelDlg::*handler)()) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  button->setAutoDefault(false);
  // The lambda drops the checked flag that clicked carries, so handlers take no argument.
  connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  grid->addWidget(button, row, column);
  return button;
}

QLineEdit* CModelDlg::AddState(QGridLayout* grid, int row, int column, const char* name) {
  auto* state = new QLineEdit;
  state->setObjectName(name);
  state->setReadOnly(true);
  state->setFocusPolicy(Qt::NoFocus);
  // "Unavailable" is the longest of the state words, so no change of state outgrows the box.
  state->setFixedWidth(fontMetrics().horizontalAdvance("Unavailable") + 24);
  grid->addWidget(state, row, column);
  return state;
}

QLabel* CModelDlg::AddEvaluationWarnings(QGridLayout* grid, int row) {
  QLabel* warnings = Note("");
  warnings->setObjectName("evaluationWarnings");
  warnings->hide();
  grid->addWidget(warnings, row, 0, 1, kFullWidth);
  return warnings;
}

void CModelDlg::ShowEvaluationWarnings(const std::vector<std::string>& warnings) {
  // The warnings are joined one per line and shown both in the label and as the tooltip of the
  // stiffness box. An empty list clears both and hides the label.
  QString text;
  for (const std::string& warning : warnings)
    text += (text.isEmpty() ? "" : "\n") + QString::fromStdString("Warning: " + warning);
  if (evaluationWarnings_) {
    evaluationWarnings_->setText(text);
    evaluationWarnings_->setVisible(!text.isEmpty());
  }
  // Each program has its own box for the evaluated stiffness, and that box carries the warnings.
  QLineEdit* state = variant_.boundary ? equKState_ : stiffnessState_;
  if (state) state->setToolTip(text);
  // The word is replaced only when there are warnings. Without any, the box keeps what the caller
  // wrote, so callers set the state before they call this.
  if (!text.isEmpty()) Show(state, kVaries);
}

QFrame* CModelDlg::DofFrame(const char* note) {
  QGridLayout* grid;
  QFrame* frame = Frame(grid);
  grid->addWidget(new QLabel("ControlDOFs"), 0, 0);
  dofField_ = new QLineEdit;
  dofField_->setObjectName("dofField");
  dofField_->setMaximumWidth(90);
  // Typing only edits the text: a count of 1 on the way to 12 would already clear the model.
  connect(dofField_, &QLineEdit::editingFinished, this, [this] {
    // Read before the commit, which may open a message box during which the mouse button can be
    // let go. Only a click already under way is passed on to DropIfReleased.
    const bool clicking = InterruptedClick::ButtonDown();
    CommitControlDofs();
    if (clicking) InterruptedClick::DropIfReleased();
  });
  grid->addWidget(dofField_, 1, 0);
  if (note) grid->addWidget(Note(note), 2, 0, 1, kFullWidth);
  return Finish(frame, grid);
}

QFrame* CModelDlg::StructureFrame() {
  QGridLayout* grid;
  QFrame* frame = Frame(grid);
  mass_ = AddButton(grid, 0, 0, "Mass", "massButton", &CModelDlg::OnBnClickedMass);
  massState_ = AddState(grid, 1, 0, "massState");
  damping_ = AddButton(grid, 0, 1, "Damping", "dampingButton", &CModelDlg::OnBnClickedDamping);
  dampingState_ = AddState(grid, 1, 1, "dampingState");
  stiffness_ =
      AddButton(grid, 0, 2, "Stiffness", "stiffnessButton", &CModelDlg::OnBnClickedStiffness);
  stiffnessState_ = AddState(grid, 1, 2, "stiffnessState");
  frequency_ =
      AddButton(grid, 0, 3, "Frequency", "frequencyButton", &CModelDlg::OnBnClickedFrequency);
  frequencyState_ = AddState(grid, 1, 3, "frequencyState");
  evaluationWarnings_ = AddEvaluationWarnings(grid, 2);
  // Only a completed evaluation offers the stiffness and the frequencies.
  stiffness_->setEnabled(false);
  frequency_->setEnabled(false);
  return Finish(frame, grid);
}

QFrame* CModelDlg::EquKFrame() {
  QGridLayout* grid;
  QFrame* frame = Frame(grid);
  equK_ = AddButton(grid, 0, 0, "Equ-K", "equKButton", &CModelDlg::OnBnClickedEquK);
  equKState_ = AddState(grid, 1, 0, "equKState");
  grid->addWidget(Note("(Equivalent stiffness for iteration at the boundary)"), 2, 0, 1,
                  kFullWidth);
  evaluationWarnings_ = AddEvaluationWarnings(grid, 3);
  // Enabled by EvaluationCompleted, like the stiffness and frequency buttons of the other program.
  equK_->setEnabled(false);
  return Finish(frame, grid);
}

QFrame* CModelDlg::IntegrationFrame(const char* note) {
  QGridLayout* grid;
  QFrame* frame = Frame(grid);
  // Registered button by button: disabling the whole frame during a run would take the Limits
  // button with it.
  editors_.push_back(AddButton(grid, 0, 0, "Intergration", "integrationButton",
                               &CModelDlg::OnBnClickedIntergration));
  integrationState_ = AddState(grid, 1, 0, "integrationState");
  AddButton(grid, 0, 1, "Limits", "limitsButton", &CModelDlg::OnBnClickedLimits);
  limitsState_ = AddState(grid, 1, 1, "limitsState");
  // A modal dialog: not offered during a run, so Hold and Stop stay within reach.
  editors_.push_back(AddButton(grid, 0, 2, "Units", "unitsButton", &CModelDlg::OnBnClickedUnits));
  unitsState_ = AddState(grid, 1, 2, "unitsState");
  if (note) grid->addWidget(Note(note), 2, 0, 1, kFullWidth);
  return Finish(frame, grid);
}

QFrame* CModelDlg::LoadsFrame(const char* note) {
  QGridLayout* grid;
  QFrame* frame = Frame(grid);
  AddButton(grid, 0, 0, "Exforce", "exforceButton", &CModelDlg::OnBnClickedExforce);
  AddButton(grid, 0, 1, "Assign", "assignButton", &CModelDlg::OnBnClickedAssign);
  assignState_ = AddState(grid, 1, 0, "assignState");
  // The constructor passes a note only in the boundary program, so the ground-motion controls
  // exist only in the other one.
  if (note) {
    grid->addWidget(Note(note), 2, 0, 1, kFullWidth);
  } else {
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel("GM"));
    gmFileField_ = new QLineEdit;
    gmFileField_->setObjectName("gmFileField");
    // Text set by WriteFields must not count as an edit, or refreshing the page would turn Load on
    // and Plot off.
    connect(gmFileField_, &QLineEdit::textChanged, this, [this] {
      if (!writing_) OnEnChangeGmFile();
    });
    file->addWidget(gmFileField_, 1);
    grid->addLayout(file, 2, 0, 1, kFullWidth);
    auto* buttons = new QGridLayout;
    AddButton(buttons, 0, 0, "Open", "gmOpenButton", &CModelDlg::OnBnClickedGmOpen);
    gmLoad_ = AddButton(buttons, 0, 1, "Load", "gmLoadButton", &CModelDlg::OnBnClickedGmLoad);
    gmPlot_ = AddButton(buttons, 0, 2, "Plot", "gmPlotButton", &CModelDlg::OnBnClickedGmPlot);
    buttons->setColumnStretch(3, 1);
    grid->addLayout(buttons, 3, 0, 1, kFullWidth);
  }
  return Finish(frame, grid);
}

void CModelDlg::WriteFields() {
  FieldWriteGuard guard(writing_);
  ShowCount();
  if (gmFileField_) gmFileField_->setText(QString::fromStdString(groundMotionFile_));
}

// Also serves to undo a refused entry, or one written differently, by putting back the count held.
void CModelDlg::ShowCount() { dofField_->setText(DialogFields::Integer(count_)); }

// The two buttons usually alternate: an edited path has to be loaded before it can be plotted, and
// a loaded one needs no second load.
void CModelDlg::SetLoadPlot(bool load, bool plot) {
  Enable(gmLoad_, load);
  Enable(gmPlot_, plot);
}

void CModelDlg::ShowMassState() { Show(massState_, ByFlag(model_.massDefined)); }

void CModelDlg::ShowDampingState() {
  // Counts how many of the two flags are set. Rayleigh damping alone gives 1 and shows Defined;
  // both together give 2 and show Available.
  const int defined = (model_.rayleighDefined == 1) + (model_.dampingDefined == 1);
  Show(dampingState_, defined == 2 ? kAvailable : defined == 1 ? kDefined : kUndefined);
}

void CModelDlg::ShowAssignState() { Show(assignState_, ByFlag(model_.exloadsAssigned)); }

void CModelDlg::ShowIntegrationState() {
  Show(integrationState_, ByFlag(model_.intergrationDefined));
}

void CModelDlg::ShowLimitsState() {
  // Limits in a file that could not be read are not in use.
  Show(limitsState_, !model_.limitsUnreadable.empty() ? kUnavailable
                     : model_.limits.Active()         ? kDefined
                                                      : kUndefined);
  // Called each time the state is shown, even if the limits are the same; the callback may be
  // unset.
  if (limitsChanged_) limitsChanged_();
}

// Sets the page to that of an empty project without touching the model. The limits state is still
// read from the model, so the model has to be reset first.
void CModelDlg::ResetModelPage() {
  count_ = 0;
  groundMotionFile_.clear();
  for (QLineEdit* state : {massState_, dampingState_, integrationState_, assignState_})
    Show(state, kUndefined);
  for (QLineEdit* state : {stiffnessState_, frequencyState_, equKState_}) Show(state, kUnavailable);
  // An empty list removes old warnings and leaves the Unavailable just written in place.
  ShowEvaluationWarnings({});
  for (QPushButton* button : {stiffness_, frequency_, equK_}) Enable(button, false);
  SetLoadPlot(false, false);
  ShowLimitsState();
  Show(unitsState_, kUndefined);
  WriteFields();
}

// Takes the count, path and states from the model. Evaluation results show as unavailable and
// their buttons stay off until EvaluationCompleted runs.
void CModelDlg::RefreshModelPage() {
  count_ = model_.dofCount;
  groundMotionFile_ = model_.groundMotionFile;
  ShowMassState();
  // Even both flags together show only Defined here, unlike in ShowDampingState.
  Show(dampingState_,
       model_.rayleighDefined == 1 || model_.dampingDefined == 1 ? kDefined : kUndefined);
  for (QLineEdit* state : {stiffnessState_, frequencyState_, equKState_}) Show(state, kUnavailable);
  ShowEvaluationWarnings({});
  ShowIntegrationState();
  // Needs the load types defined as well as assigned, while ShowAssignState looks at the
  // assignment alone.
  Show(assignState_,
       model_.exloadsTypesDefined == 1 && model_.exloadsAssigned == 1 ? kDefined : kUndefined);
  for (QPushButton* button : {stiffness_, frequency_, equK_}) Enable(button, false);
  SetLoadPlot(false, true);
  ShowLimitsState();
  Show(unitsState_, model_.units.Any() ? kDefined : kUndefined);
  WriteFields();
}

void CModelDlg::EvaluationCompleted() {
  for (QLineEdit* state : {stiffnessState_, frequencyState_, equKState_}) Show(state, kAvailable);
  // Rayleigh damping the evaluation could not derive is still only defined: the status box has
  // said why, and a test is refused until it is derived.
  Show(dampingState_, model_.rayleighFailure.empty() ? kAvailable : kDefined);
  for (QPushButton* button : {stiffness_, frequency_, equK_}) Enable(button, true);
  // Comes last, because warnings replace the Available written above with Varies.
  ShowEvaluationWarnings(model_.evaluationWarnings);
}

void CModelDlg::CommitControlDofs() {
  // editingFinished also comes when the field merely loses focus; unchanged text ends here without
  // a question.
  if (dofField_->text() == DialogFields::Integer(count_)) return;
  // Resizing the per-DOF data under a running test would pull it from under the exchanges.
  if (runActive_ && runActive_()) {
    op_.ShowMessage("Stop the run before changing the number of control DOFs.",
                    Operator::Icon::Warning);
    ShowCount();
    return;
  }
  // A refused text keeps the count held before; the count held, written otherwise ("03"),
  // changes nothing.
  const int held = count_;
  // The number goes straight into count_, so each later refusal must restore it from held. With 3
  // held and 12 typed, answering No takes count_ from 3 to 12 and back to 3.
  FieldExchange(op_).Integer(dofField_, count_);
  if (count_ == held) {
    ShowCount();
    return;
  }
  if (count_ > kMaxDofCount) {
    // Its n x n matrices would not fit in memory.
    op_.ShowMessage(
        "The number of control DOFs is limited to " + std::to_string(kMaxDofCount) + ".",
        Operator::Icon::Warning);
    count_ = held;
    ShowCount();
    return;
  }
  const char* cleared = variant_.boundary
                            ? "the equivalent stiffness, the loads, their assignments"
                            : "the masses, damping, stiffness, loads, their assignments";
  // The question is asked only if there is per-DOF data to lose; otherwise the change goes ahead
  // at once.
  if (model_.HoldsPerDofData() &&
      !op_.Ask(std::string("Changing the number of control DOFs clears ") + cleared +
                   " and the limits of each DOF. Change it?",
               Operator::Answer::No)) {
    count_ = held;
    ShowCount();
    return;
  }
  // The model changes first, since ShowStatesLeft reads the flags that remain afterwards.
  model_.ChangeDofCount(count_);
  ShowStatesLeft();
}

// Shows what is left after a change of the DOF count: inputs by the model's flags, evaluation
// results as unavailable until the next evaluation. Units and ground-motion controls are not
// touched.
void CModelDlg::ShowStatesLeft() {
  ShowMassState();
  ShowDampingState();
  for (QLineEdit* state : {stiffnessState_, frequencyState_, equKState_}) Show(state, kUnavailable);
  ShowEvaluationWarnings({});
  for (QPushButton* button : {stiffness_, frequency_, equK_}) Enable(button, false);
  ShowIntegrationState();
  ShowAssignState();
  ShowLimitsState();
}

void CModelDlg::OnBnClickedMass() {
  // exec returns once the dialog is closed, and the state is then read from the model, so it is
  // right after Save and Cancel alike.
  CMassDlg(model_, op_, this).exec();
  ShowMassState();
}

void CModelDlg::OnBnClickedDamping() {
  CDampingDlg(model_, op_, this).exec();
  ShowDampingState();
}

void CModelDlg::OnBnClickedStiffness() { CStiffnessDlg(model_, this).exec(); }

void CModelDlg::OnBnClickedFrequency() { CFreqDlg(model_, this).exec(); }

void CModelDlg::OnBnClickedEquK() { CInitialKDlg(model_, op_, this).exec(); }

void CModelDlg::OnBnClickedIntergration() {
  CIntergrationDlg(model_, variant_, op_, this).exec();
  ShowIntegrationState();
}

// The editors come back only when the run has ended and the run's Limits dialog is closed,
// whichever is later. The dialog's finished handler calls this again for that reason.
void CModelDlg::ShowRun(bool active) {
  // A disabled frame keeps the enabled states of the buttons in it. The limits of a Limits
  // dialog still open are those of the model's present DOFs.
  for (QWidget* editor : editors_) editor->setEnabled(!active && !runLimits_);
}

void CModelDlg::OnBnClickedUnits() {
  CUnitsDlg(model_, op_, this).exec();
  Show(unitsState_, model_.units.Any() ? kDefined : kUndefined);
}

void CModelDlg::OnBnClickedLimits() {
  // Without a run the dialog is modal, and the state is refreshed once it closes.
  if (!(runActive_ && runActive_())) {
    CLimitsDlg(model_, variant_, op_, this).exec();
    ShowLimitsState();
    return;
  }
  // A run held at a limit goes on once the limit is widened; meanwhile Stop stays within reach.
  if (!runLimits_) {
    runLimits_ = new CLimitsDlg(model_, variant_, op_, this);
    // The dialog's constructor makes it modal, which has to be undone before it is shown, or it
    // would block the Stop button.
    runLimits_->setModal(false);
    // The dialog deletes itself when closed, so the finished handler must drop the pointer to it.
    runLimits_->setAttribute(Qt::WA_DeleteOnClose);
    connect(runLimits_, &QDialog::finished, this, [this] {
      ShowLimitsState();
      // Cleared before ShowRun, which keeps the editors disabled as long as this pointer is set.
      runLimits_ = nullptr;
      // Asked anew, because the run may have ended while the dialog was open. The callback is
      // certain to be set, as this branch is reached only through it.
      ShowRun(runActive_());
    });
  }
  runLimits_->show();
  runLimits_->raise();
  runLimits_->activateWindow();
}

void CModelDlg::OnBnClickedExforce() { CExloadsManagerDlg(model_, op_, this).exec(); }

void CModelDlg::OnBnClickedAssign() {
  CAssignExloadsDlg(model_, op_, variant_, this).exec();
  ShowAssignState();
}

// An edited path no longer stands for the loaded record, so it must be loaded before Plot is
// offered.
void CModelDlg::OnEnChangeGmFile() { SetLoadPlot(true, false); }

void CModelDlg::OnBnClickedGmOpen() {
  // With an error code current_path does not throw; on failure it returns an empty path and the
  // chooser gets an empty start folder.
  std::error_code error;
  const std::string start = std::filesystem::current_path(error).string();
  const std::optional<std::string> path =
      chooser_.OpenFile({"TXT (*.txt)", "DATA (*.dat)", "All Files (*)"}, start);
  if (path) {
    groundMotionFile_ = *path;
    WriteFields();
  }
  // WriteFields mutes the field's change handler, so the buttons are set here directly.
  SetLoadPlot(true, false);
}

void CModelDlg::OnBnClickedGmLoad() {
  // Typing changes only the field's text, so the path is fetched from there when it is needed.
  groundMotionFile_ = gmFileField_->text().toStdString();
  const std::optional<Vector> record =
      ReadGroundMotionRecord(groundMotionFile_, model_.projectFolder, op_);
  // A failed read leaves the model's path and record as they were, and Load stays available for
  // another try.
  if (!record) return;
  model_.SetGroundMotionFile(groundMotionFile_);
  model_.SetGroundMotion(*record);
  SetLoadPlot(false, true);
}

void CModelDlg::OnBnClickedGmPlot() { CFigureDlg(model_, op_, this).exec(); }
