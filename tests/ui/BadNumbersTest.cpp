#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <memory>

#include "ModalDriver.h"
#include "ScriptedFileChooser.h"
#include "project/ProjectModel.h"
#include "project/Variant.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"
#include "ui/CDampingDlg.h"
#include "ui/CEditConnectionDlg.h"
#include "ui/CEditExloadsDlg.h"
#include "ui/CInitialKDlg.h"
#include "ui/CIntergrationDlg.h"
#include "ui/CMassDlg.h"
#include "ui/CSEvalDlg.h"
#include "ui/ExloadsType.h"

namespace {

struct Fixture {
  Fixture() {
    model.SetDofCount(1);
    model.projectFolder = folder.Path().string();
    model.dampingRatio1 = 0.05;
    model.dampingRatio2 = 0.02;
    model.rayleighDefined = 1;
    model.SetIntegration({0, "CentralDifference", {}});
    model.interval = 0.01;
    model.steps = 100;
  }
  TempFolder folder;
  ProjectModel model;
  RecordingOperator op;
  ScriptedFileChooser chooser;
};

// A dialog, the field a bad number goes into (after `prepare` made it editable), and the model
// value that Save stores from it. Cells built at run time read by the leading-number rule.
struct Case {
  const char* name;
  bool cell;
  std::function<std::unique_ptr<QDialog>(Fixture&)> open;
  std::function<void(QDialog&)> prepare;
  const char* field;
  std::function<double(const ProjectModel&)> stored;
};

const Case kCases[] = {
    {"damping ratio", false,
     [](Fixture& f) { return std::make_unique<CDampingDlg>(f.model, f.op); }, [](QDialog&) {},
     "xi2Field", [](const ProjectModel& m) { return m.dampingRatio2; }},
    {"damping matrix cell", true,
     [](Fixture& f) { return std::make_unique<CDampingDlg>(f.model, f.op); },
     [](QDialog& d) { Child<QRadioButton>(d, "constantOption")->click(); }, "damping_1_1",
     [](const ProjectModel& m) { return m.dampingDefined == 1 ? m.damping(1, 1) : -1.0; }},
    {"time step", false,
     [](Fixture& f) {
       return std::make_unique<CIntergrationDlg>(f.model, Variant::Pelvaro(), f.op);
     },
     [](QDialog&) {}, "intervalField", [](const ProjectModel& m) { return m.interval; }},
    {"constant load", false,
     [](Fixture& f) {
       return std::make_unique<CEditExloadsDlg>(f.model, f.op, 1, "ET-1",
                                                *ExloadsType::Find("Constants"));
     },
     [](QDialog&) {}, "fEdit",
     [](const ProjectModel& m) {
       return m.exloadsTypeCount == 1 ? m.exloadsTypes[0].values[0] : -1.0;
     }},
    {"connection point", true,
     [](Fixture& f) { return std::make_unique<CEditConnectionDlg>(f.model, f.op, 1, "ET-1", 0); },
     [](QDialog& d) { Child<QSpinBox>(d, "pointEdit")->setValue(1); }, "f1",
     [](const ProjectModel& m) {
       return m.exloadsTypeCount == 1 ? m.exloadsTypes[0].values[1] : -1.0;
     }},
    {"mass", true, [](Fixture& f) { return std::make_unique<CMassDlg>(f.model, f.op); },
     [](QDialog&) {}, "mass1",
     [](const ProjectModel& m) { return m.massDefined == 1 ? m.mass[0] : -1.0; }},
    {"displacement pattern", true,
     [](Fixture& f) {
       return std::make_unique<CSEvalDlg>(f.model, Variant::Pelvaro(), f.op, f.chooser);
     },
     [](QDialog& d) { SetText(d, "stepsField", "1"); }, "pattern_1_1",
     [](const ProjectModel& m) { return m.patternCount == 1 ? m.sePatterns(1, 1) : -1.0; }},
    {"equivalent stiffness", true,
     [](Fixture& f) { return std::make_unique<CInitialKDlg>(f.model, f.op); }, [](QDialog&) {},
     "keq_1_1",
     [](const ProjectModel& m) {
       return m.equivalentStiffnessDefined == 1 ? m.equivalentStiffness(1, 1) : -1.0;
     }},
};

// Save with a text that is not a number is refused with the prompt, and so is a number written
// with digit groups or a decimal comma (its leading number alone would be far too small); the
// dialog stays open and the model keeps what it held. The corrected number is then stored and
// closes the dialog. Cells keep the leading-number rule for other text ("10 kN" is 10).
TEST(BadNumbers, ARefusedNumberKeepsTheDialogOpenAndTheModelAsItWas) {
  for (const Case& c : kCases) {
    std::vector<const char*> refused = {"1,200", "1 000", "0,5"};
    if (!c.cell) refused.insert(refused.end(), {"abc", "10 kN", ""});
    for (const char* bad : refused) {
      SCOPED_TRACE(std::string(c.name) + ": '" + bad + "'");
      Fixture f;
      const double before = c.stored(f.model);
      std::unique_ptr<QDialog> dialog = c.open(f);
      c.prepare(*dialog);
      WhenModal<QDialog>([&](QDialog& shown) {
        SetText(shown, c.field, bad);
        Click(shown, "saveButton");
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(c.stored(f.model), before);
        ASSERT_EQ(f.op.messages.size(), 1u);
        EXPECT_EQ(f.op.messages[0].text, "Please enter a number.");
        SetText(shown, c.field, "2.5");
        Click(shown, "saveButton");
      });
      EXPECT_EQ(dialog->exec(), QDialog::Accepted);
      EXPECT_EQ(c.stored(f.model), 2.5);
      EXPECT_EQ(f.op.messages.size(), 1u);
    }
  }
}

}  // namespace
