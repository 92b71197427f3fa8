/*
 * Checks that loads and assignments entered through the dialogs give the same project file, byte
 * for byte, as the same data put straight into a model. Each variant gets two models with equal
 * settings in separate temporary folders. One is filled by clicking, including a deletion and a
 * later edit, and the other directly with the final state. Both are then written and their texts
 * compared.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "ModalDriver.h"
#include "project/ProjectFile.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"
#include "ui/CAssignExloadsDlg.h"
#include "ui/CCreateExloadsDlg.h"
#include "ui/CEditExloadsBaseDlg.h"
#include "ui/CExloadsManagerDlg.h"

namespace {

ProjectModel EmptyProject(const QTemporaryDir& folder) {
  ProjectModel model;
  model.SetProjectName("Frame");
  model.SetProjectFolder(folder.path().toStdString());
  model.SetDofCount(3);
  model.interval = 0.01;
  model.steps = 100;
  // The path comes from the model, so name and folder must be set first. The temporary stream
  // creates an empty file and closes it at once.
  std::ofstream(ProjectFilePath(model), std::ios::binary);  // New Project has made the file
  return model;
}

std::string Written(const ProjectModel& model, const Variant& variant) {
  RecordingOperator op;
  WriteProjectFile(model, variant, op);
  EXPECT_TRUE(op.messages.empty());
  // Binary mode keeps line endings as written, so the comparison covers every byte.
  std::ifstream file(ProjectFilePath(model), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void Create(CExloadsManagerDlg& manager, const QString& name, int typeRow,
            std::function<void(CEditExloadsBaseDlg&)> fill) {
  // The edit dialog's handler is queued inside this one, just before "Continue" opens that dialog.
  WhenModal<CCreateExloadsDlg>([=](CCreateExloadsDlg& create) {
    SetText(create, "nameEdit", name);
    Child<QListWidget>(create, "typeList")->setCurrentRow(typeRow);
    WhenModal<CEditExloadsBaseDlg>([fill](CEditExloadsBaseDlg& edit) {
      fill(edit);
      Click(edit, "saveButton");
    });
    Click(create, "continueButton");
  });
  Click(manager, "createButton");
}

// Loads and assignments entered only through the dialogs, as an operator would.
void EnterThroughDialogs(ProjectModel& model, const Variant& variant) {
  RecordingOperator op;
  {
    CExloadsManagerDlg manager(model, op);
    // This load is deleted again below and must leave no trace in the file.
    Create(manager, "Gone", 0, [](CEditExloadsBaseDlg&) {});
    Create(manager, "Ramp", 2, [](CEditExloadsBaseDlg& edit) {
      SetText(edit, "aEdit", "1.5");
      SetText(edit, "bEdit", "-2");
    });
    Create(manager, "Pulse", 1, [](CEditExloadsBaseDlg& edit) {
      Child<QSpinBox>(edit, "pointEdit")->setValue(3);
      const char* texts[] = {"0", "0", "0.5", "12.25", "1", "0"};
      const char* names[] = {"t1", "f1", "t2", "f2", "t3", "f3"};
      for (int i = 0; i < 6; ++i) SetText(edit, names[i], texts[i]);
    });
    // The other two coefficients keep their initial 0, matching the zeros in EnterDirectly.
    Create(manager, "Wave", 5, [](CEditExloadsBaseDlg& edit) {
      SetText(edit, "aEdit", "2");
      SetText(edit, "bEdit", "3.14159");
    });
    Child<QListWidget>(manager, "exloadsList")->setCurrentRow(0);
    Click(manager, "deleteButton");
    // Row 0 was "Gone"; after the deletion it is "Ramp", whose first coefficient now changes from
    // 1.5 to 2.5.
    Child<QListWidget>(manager, "exloadsList")->setCurrentRow(0);
    WhenModal<CEditExloadsBaseDlg>([](CEditExloadsBaseDlg& edit) {
      SetText(edit, "aEdit", "2.5");
      Click(edit, "saveButton");
    });
    Click(manager, "editButton");
  }
  CAssignExloadsDlg assign(model, op, variant);
  // Indexes into the remaining loads Ramp, Pulse, Wave: 1, 0, 2 assigns Pulse, Ramp and Wave to
  // nodes 1 to 3.
  const int choice[] = {1, 0, 2};
  for (int node = 1; node <= 3; ++node)
    Child<QComboBox>(assign, QString("load%1").arg(node).toLatin1())
        ->setCurrentIndex(choice[node - 1]);
  if (!variant.boundary) {
    // Ticking all and then clearing the second leaves 1, 0, 1, the vector EnterDirectly sets.
    Child<QCheckBox>(assign, "gmAllCheck")->click();
    Child<QCheckBox>(assign, "gm2")->click();
  }
  Click(assign, "saveButton");
  EXPECT_TRUE(op.messages.empty());
}

// Must repeat the end state of EnterThroughDialogs, including the order of the loads; change both
// together.
void EnterDirectly(ProjectModel& model, const Variant& variant) {
  model.AddExloadsType({"Ramp", "FunctionLinear", Vector(std::vector<double>{2.5, -2.0})});
  model.AddExloadsType(
      {"Pulse", "Connection", Vector(std::vector<double>{0.0, 0.0, 0.5, 12.25, 1.0, 0.0})});
  model.AddExloadsType(
      {"Wave", "FunctionSine", Vector(std::vector<double>{2.0, 3.14159, 0.0, 0.0})});
  model.SetExloadsAssignment({"Pulse", "Ramp", "Wave"});
  if (!variant.boundary) {
    model.groundMotionDOFs = IndexVector(std::vector<int32_t>{1, 0, 1});
    model.groundMotionAssigned = 1;
  }
}

}  // namespace

TEST(ExloadsProjectFile, DialogEntriesWriteTheSameFileAsTheModel) {
  for (const Variant& variant : {Variant::Pelvaro(), Variant::Zivudideduz()}) {
    SCOPED_TRACE(variant.program);
    // Both models have the same project name, so one shared folder would make them write to the
    // same file.
    QTemporaryDir viaDialogs, direct;
    ASSERT_TRUE(viaDialogs.isValid() && direct.isValid());
    ProjectModel entered = EmptyProject(viaDialogs);
    ProjectModel built = EmptyProject(direct);
    EnterThroughDialogs(entered, variant);
    EnterDirectly(built, variant);

    const std::string expected = Written(built, variant);
    // Guards against two files that agree only because both lack the loads. The 3 is the point
    // count, followed by the time and value pairs.
    EXPECT_NE(expected.find("Pulse,Connection,3,0.000000,0.000000,0.500000,12.250000"),
              std::string::npos);
    EXPECT_EQ(Written(entered, variant), expected);
  }
}
