#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "project/Variant.h"

class CLimitsDlg;
class FileChooser;
class Operator;
class ProjectModel;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Model" page: the number of control DOFs, the buttons that open the model dialogs, and
// beside each a state field ("Defined", "Undefined", "Available", "Unavailable"). The dynamic
// coordinator adds mass, damping, stiffness, frequencies and the ground-motion record; the
// boundary coordinator has the equivalent stiffness ("Equ-K") instead. The page keeps no model
// data of its own.
class CModelDlg : public QWidget {
 public:
  CModelDlg(ProjectModel& model, const Variant& variant, Operator& op, FileChooser& chooser,
            QWidget* parent = nullptr);

  // A new project: count 0, no ground-motion file, nothing defined.
  void ResetModelPage();
  // An opened project: the fields and states from the model.
  void RefreshModelPage();
  // The last pattern of an evaluation was done.
  void EvaluationCompleted();
  // Tells whether a run is active: the DOF count is not changed under a running test.
  void SetRunActive(std::function<bool()> runActive) { runActive_ = std::move(runActive); }
  // A run began or ended. During a run the model is not changed under the exchanges: only the
  // limits are offered, in a dialog that leaves the "Command" group within reach.
  void ShowRun(bool active);
  // The ControlDOFs field, which should not keep the keyboard focus when a run moves it there.
  QLineEdit* DofField() const { return dofField_; }
  // Called after the limits may have changed (the Limits dialog closed, the DOF count changed).
  void SetLimitsChanged(std::function<void()> changed) { limitsChanged_ = std::move(changed); }

  // ControlDOFs after Return or the loss of focus: the typed count, once it is an integer and
  // the operator agrees to clear the model's data, is set on the project.
  void CommitControlDofs();
  void OnBnClickedMass();
  void OnBnClickedDamping();
  void OnBnClickedStiffness();
  void OnBnClickedFrequency();
  void OnBnClickedEquK();
  void OnBnClickedIntergration();
  void OnBnClickedLimits();
  // The project's units (NAME.units).
  void OnBnClickedUnits();
  void OnBnClickedExforce();
  void OnBnClickedAssign();
  void OnEnChangeGmFile();
  void OnBnClickedGmOpen();
  void OnBnClickedGmLoad();
  void OnBnClickedGmPlot();

 private:
  QPushButton* AddButton(QGridLayout* grid, int row, int column, const char* text, const char* name,
                         void (CModelDlg::*handler)());
  QLineEdit* AddState(QGridLayout* grid, int row, int column, const char* name);
  // Below the evaluated stiffness: what the evaluation found doubtful, hidden when nothing.
  QLabel* AddEvaluationWarnings(QGridLayout* grid, int row);
  void ShowEvaluationWarnings(const std::vector<std::string>& warnings);
  QFrame* DofFrame(const char* note);
  QFrame* StructureFrame();
  QFrame* EquKFrame();
  QFrame* IntegrationFrame(const char* note);
  QFrame* LoadsFrame(const char* note);
  void ShowMassState();
  void ShowDampingState();
  void ShowIntegrationState();
  void ShowAssignState();
  // State fields and buttons after the count changed: what the cleared model still holds.
  void ShowStatesLeft();
  void ShowLimitsState();
  void WriteFields();
  // Writes the count held over what is typed in ControlDOFs.
  void ShowCount();
  void SetLoadPlot(bool load, bool plot);

  ProjectModel& model_;
  Variant variant_;
  Operator& op_;
  FileChooser& chooser_;
  std::function<bool()> runActive_;
  std::function<void()> limitsChanged_;
  bool writing_ = false;
  int count_ = 0;
  std::string groundMotionFile_;

  // What a run disables; their own enabled states are kept for after the run.
  std::vector<QWidget*> editors_;
  // The Limits dialog opened during a run, which does not block the window.
  QPointer<CLimitsDlg> runLimits_;
  QLineEdit* dofField_ = nullptr;
  // Dynamic coordinator only.
  QPushButton* mass_ = nullptr;
  QPushButton* damping_ = nullptr;
  QPushButton* stiffness_ = nullptr;
  QPushButton* frequency_ = nullptr;
  QLineEdit* massState_ = nullptr;
  QLineEdit* dampingState_ = nullptr;
  QLineEdit* stiffnessState_ = nullptr;
  QLineEdit* frequencyState_ = nullptr;
  QLineEdit* gmFileField_ = nullptr;
  QPushButton* gmLoad_ = nullptr;
  QPushButton* gmPlot_ = nullptr;
  // Boundary coordinator only.
  QPushButton* equK_ = nullptr;
  QLineEdit* equKState_ = nullptr;
  QLabel* evaluationWarnings_ = nullptr;
  // Both.
  QLineEdit* integrationState_ = nullptr;
  QLineEdit* limitsState_ = nullptr;
  QLineEdit* unitsState_ = nullptr;
  QLineEdit* assignState_ = nullptr;
};
