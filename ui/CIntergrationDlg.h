#pragma once

#include <QDialog>
#include <QString>
#include <string>

class Operator;
class ProjectModel;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;
struct Variant;

// The time-integration algorithm with its parameters, the time step and the number of steps.
// Offers the algorithms of the catalogue the program offers; "HHT" is not offered, since no
// integrator exists for it and a test could not start with it. A parameter outside its range
// is refused on Save with the reason.
class CIntergrationDlg : public QDialog {
 public:
  CIntergrationDlg(ProjectModel& model, const Variant& variant, Operator& op,
                   QWidget* parent = nullptr);

 private:
  void OnBnClickedExplicit();
  void OnBnClickedImplicit();
  void OnCbnSelchangeAlgorithm();
  void OnEnChangeSteps();
  void OnBnClickedSave();
  void FillAlgorithms(const QStringList& names);
  void ShowParameterFields(const QString& name);
  // The field value of a catalogue parameter, "alpha", "beta" or "gamma".
  double* ParameterValue(const std::string& parameter);
  // False when a field was refused.
  bool ReadFields();
  void WriteFields();

  ProjectModel& model_;
  bool boundary_;
  Operator& op_;
  bool writing_ = false;
  double alpha_ = 0.0;
  double beta_ = 0.0;
  double gamma_ = 0.0;
  double interval_ = 0.0;
  int steps_ = 0;
  double loadTime_ = 0.0;
  QRadioButton* explicit_;
  QRadioButton* implicit_;
  QComboBox* algorithm_;
  QWidget* alphaRow_;
  QWidget* betaRow_;
  QWidget* gammaRow_;
  QLineEdit* alphaField_;
  QLineEdit* betaField_;
  QLineEdit* gammaField_;
  QLineEdit* intervalField_;
  QLineEdit* stepsField_;
  QLineEdit* loadTimeField_;
};
