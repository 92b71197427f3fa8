/*
 * Lets the operator choose a time-integration algorithm and enter its parameters, time step and
 * number of steps. The edited values live in members of the dialog: ReadFields takes them from the
 * field texts and WriteFields puts them back. The project is written only by a Save that passes
 * its checks. While the code itself changes widgets, writing_ is raised, so the signals this
 * causes do not run the handlers meant for the operator's input.
 */
#include "CIntergrationDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "DialogButtons.h"
#include "DialogFields.h"
#include "FieldExchange.h"
#include "FieldWriteGuard.h"
#include "project/IntegrationAlgorithm.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "project/Variant.h"

namespace {

// The catalogue's algorithms the program offers, of one type (0 explicit, 1 implicit) or of
// both for -1.
QStringList AlgorithmNames(int type, bool boundary) {
  QStringList names;
  // Only the name goes into the list; later steps get back to the algorithm by passing that name
  // to Find.
  for (const IntegrationAlgorithm* algorithm : IntegrationAlgorithm::All())
    if ((type < 0 || algorithm->type == type) && algorithm->OfferedBy(boundary))
      names << algorithm->name;
  return names;
}

// The match is exact, so the spellings used here and in ParameterValue must be those of the
// catalogue.
bool Takes(const IntegrationAlgorithm& algorithm, const std::string& parameter) {
  const std::vector<IntegrationAlgorithm::Parameter>& parameters = algorithm.parameters;
  return std::any_of(parameters.begin(), parameters.end(),
                     [&](const IntegrationAlgorithm::Parameter& p) { return p.name == parameter; });
}

// A captioned number field on its own row, so caption and field show and hide together.
QWidget* NumberRow(const QString& caption, const QString& name, QLineEdit*& field) {
  // The row has no parent yet; the dialog takes ownership when the row is added to its layout. The
  // field comes back through the reference, named "alphaField" inside "alphaRow" for the name
  // "alpha".
  auto* row = new QWidget;
  row->setObjectName(name + "Row");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(caption);
  label->setMinimumWidth(60);
  layout->addWidget(label);
  field = new QLineEdit;
  field->setObjectName(name + "Field");
  layout->addWidget(field);
  return row;
}

// Rewriting an unchanged text would move the caret of the field being typed in.
void Show(QLineEdit* field, const QString& text) {
  if (field->text() != text) field->setText(text);
}

}  // namespace

CIntergrationDlg::CIntergrationDlg(ProjectModel& model, const Variant& variant, Operator& op,
                                   QWidget* parent)
    : QDialog(parent), model_(model), boundary_(variant.boundary), op_(op) {
  setWindowTitle("Intergration");
  setObjectName("intergrationDialog");
  setModal(true);

  explicit_ = new QRadioButton("Explicit");
  explicit_->setObjectName("explicitOption");
  implicit_ = new QRadioButton("Implicit");
  implicit_->setObjectName("implicitOption");
  auto* options = new QButtonGroup(this);
  options->addButton(explicit_, 0);
  options->addButton(implicit_, 1);
  algorithm_ = new QComboBox;
  algorithm_->setObjectName("algorithmList");
  alphaRow_ = NumberRow("α=", "alpha", alphaField_);
  betaRow_ = NumberRow("β=", "beta", betaField_);
  gammaRow_ = NumberRow("γ=", "gamma", gammaField_);
  QWidget* intervalRow = NumberRow("interval", "interval", intervalField_);
  QWidget* stepsRow = NumberRow("steps", "steps", stepsField_);
  QWidget* loadTimeRow = NumberRow("load time", "loadTime", loadTimeField_);
  // The load time is derived from steps and interval, so it cannot be typed.
  loadTimeField_->setReadOnly(true);
  QPushButton* save = DialogButtons::Make("Save", "saveButton", true);
  QPushButton* cancel = DialogButtons::Make("Cancel", "cancelButton");

  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(explicit_);
  typeRow->addWidget(implicit_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Intergration"));
  layout->addLayout(typeRow);
  layout->addWidget(new QLabel("intergration algorithm"));
  layout->addWidget(algorithm_);
  for (QWidget* row : {alphaRow_, betaRow_, gammaRow_, intervalRow, stepsRow, loadTimeRow})
    layout->addWidget(row);
  layout->addLayout(DialogButtons::Row({save, cancel}));

  connect(explicit_, &QRadioButton::clicked, this, [this] { OnBnClickedExplicit(); });
  connect(implicit_, &QRadioButton::clicked, this, [this] { OnBnClickedImplicit(); });
  connect(algorithm_, &QComboBox::currentIndexChanged, this, [this] {
    if (!writing_) OnCbnSelchangeAlgorithm();
  });
  connect(stepsField_, &QLineEdit::textChanged, this, [this] {
    if (!writing_) OnEnChangeSteps();
  });
  connect(save, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Until an algorithm is picked, beta and gamma show and alpha does not; ShowParameterFields then
  // settles all three rows.
  alphaRow_->setVisible(false);
  FillAlgorithms(AlgorithmNames(-1, boundary_));
  if (model_.intergrationDefined == 1) {
    const IntegrationSetting setting = model_.GetIntegration();
    // setChecked emits no clicked signal, so the list is not refilled and the search below still
    // covers the algorithms of both types.
    if (setting.type == 0) explicit_->setChecked(true);
    if (setting.type == 1) implicit_->setChecked(true);
    const QString name = QString::fromStdString(setting.name);
    const int index = algorithm_->findText(name);
    const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(setting.name);
    // A stored algorithm missing from the list leaves it without a selection, while the interval
    // and steps are still loaded.
    if (index >= 0 && algorithm != nullptr) {
      FieldWriteGuard guard(writing_);
      algorithm_->setCurrentIndex(index);
      // The guard mutes the list's change handler, so the parameter rows have to be updated by
      // hand.
      ShowParameterFields(name);
      const std::vector<IntegrationAlgorithm::Parameter>& parameters = algorithm->parameters;
      // Stored values belong to parameters by position. The loop ends at the shorter of the two
      // lists, so one stored value for two parameters leaves the second at 0.0.
      for (int i = 0; i < setting.params.Size() && i < static_cast<int>(parameters.size()); ++i)
        *ParameterValue(parameters[static_cast<size_t>(i)].name) = setting.params[i];
    }
    interval_ = model_.interval;
    steps_ = model_.steps;
    loadTime_ = steps_ * interval_;
  }
  WriteFields();
}

void CIntergrationDlg::FillAlgorithms(const QStringList& names) {
  // Adding items to an empty combo box selects the first one. The guard hides these index changes
  // from the handler, and the final -1 makes the operator choose.
  FieldWriteGuard guard(writing_);
  algorithm_->clear();
  algorithm_->addItems(names);
  algorithm_->setCurrentIndex(-1);
}

void CIntergrationDlg::ShowParameterFields(const QString& name) {
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(name.toStdString());
  // An unknown name leaves the rows as they are.
  if (algorithm == nullptr) return;
  alphaRow_->setVisible(Takes(*algorithm, "alpha"));
  betaRow_->setVisible(Takes(*algorithm, "beta"));
  gammaRow_->setVisible(Takes(*algorithm, "gamma"));
}

// Gives access to the member itself, so the constructor can store through it and Save can read
// from it. Any name other than alpha and beta ends at gamma_, so a further catalogue parameter
// needs its own member and branch here.
double* CIntergrationDlg::ParameterValue(const std::string& parameter) {
  if (parameter == "alpha") return &alpha_;
  return parameter == "beta" ? &beta_ : &gamma_;
}

void CIntergrationDlg::OnBnClickedExplicit() { FillAlgorithms(AlgorithmNames(0, boundary_)); }

void CIntergrationDlg::OnBnClickedImplicit() { FillAlgorithms(AlgorithmNames(1, boundary_)); }

void CIntergrationDlg::OnCbnSelchangeAlgorithm() { ShowParameterFields(algorithm_->currentText()); }

void CIntergrationDlg::OnEnChangeSteps() {
  // Only the steps field has a change handler, so reading all fields first picks up an interval
  // typed before. An interval of 0.02 with 500 steps gives a load time of 10.
  ReadFields();
  loadTime_ = steps_ * interval_;
  WriteFields();
}

bool CIntergrationDlg::ReadFields() {
  // One exchange handles the six fields, so a single Failed call answers for all of them.
  FieldExchange exchange(op_);
  exchange.Number(alphaField_, alpha_);
  exchange.Number(betaField_, beta_);
  exchange.Number(gammaField_, gamma_);
  exchange.Number(intervalField_, interval_);
  exchange.Integer(stepsField_, steps_);
  exchange.Number(loadTimeField_, loadTime_);
  return !exchange.Failed();
}

void CIntergrationDlg::WriteFields() {
  // Without the guard, setting the steps text would call OnEnChangeSteps, which calls this method
  // again.
  FieldWriteGuard guard(writing_);
  Show(alphaField_, DialogFields::General(alpha_));
  Show(betaField_, DialogFields::General(beta_));
  Show(gammaField_, DialogFields::General(gamma_));
  Show(intervalField_, DialogFields::General(interval_));
  Show(stepsField_, DialogFields::Integer(steps_));
  Show(loadTimeField_, DialogFields::General(loadTime_));
}

// Each refusal returns before the first write to the model, so a failed Save leaves the project as
// it was.
void CIntergrationDlg::OnBnClickedSave() {
  if (!ReadFields()) return;
  if (algorithm_->currentIndex() < 0) {
    DialogFields::ReportInvalidArgument(op_);
    return;
  }
  IntegrationSetting setting;
  setting.name = algorithm_->currentText().toStdString();
  // The list is filled with names from the catalogue, which is why the result is used without a
  // null check.
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(setting.name);
  // The type comes from the catalogue rather than from the option buttons, so it always agrees
  // with the chosen algorithm.
  setting.type = algorithm->type;
  std::vector<double> params;
  // The values are stored in catalogue order, the order in which the constructor reads them back.
  for (const IntegrationAlgorithm::Parameter& parameter : algorithm->parameters)
    params.push_back(*ParameterValue(parameter.name));
  if (!params.empty()) setting.params = Vector(std::move(params));
  // A test could not start with it; the dialog stays open for another value.
  if (const std::string refusal = algorithm->ParameterRefusal(setting.params); !refusal.empty()) {
    op_.ShowMessage(refusal, Operator::Icon::Warning);
    return;
  }
  model_.SetIntegration(setting);
  model_.interval = interval_;
  model_.steps = steps_;
  accept();
}
