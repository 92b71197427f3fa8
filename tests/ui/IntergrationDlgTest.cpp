/*
 * Drives the dialog that edits a project's integration algorithm, its parameters, the time
 * interval and the step count. The explicit and implicit options filter the algorithm list, the
 * chosen algorithm decides which parameter rows are shown, and Save writes the result into the
 * project model. Several tests then open a second dialog on the same model, so a value has to
 * survive the way into the model and back into the fields. Refused input ends in a message at the
 * recording operator, with the model left as it was.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include "DialogTestSupport.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"
#include "ui/CIntergrationDlg.h"

namespace {

// Keeps the order of the list, so a comparison also fails when the entries are right but
// rearranged.
QStringList Entries(const QComboBox* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
  return entries;
}

// The dialog's widgets by their names.
struct Fields {
  // Looks the widgets up once, by object name. The pointers and the reference belong to the
  // dialog, so a Fields object must not be used after its dialog is gone.
  explicit Fields(const QDialog& d)
      : explicitOption(Child<QRadioButton>(d, "explicitOption")),
        implicitOption(Child<QRadioButton>(d, "implicitOption")),
        list(Child<QComboBox>(d, "algorithmList")),
        alphaRow(Child<QWidget>(d, "alphaRow")),
        betaRow(Child<QWidget>(d, "betaRow")),
        gammaRow(Child<QWidget>(d, "gammaRow")),
        alpha(Child<QLineEdit>(d, "alphaField")),
        beta(Child<QLineEdit>(d, "betaField")),
        gamma(Child<QLineEdit>(d, "gammaField")),
        interval(Child<QLineEdit>(d, "intervalField")),
        steps(Child<QLineEdit>(d, "stepsField")),
        loadTime(Child<QLineEdit>(d, "loadTimeField")),
        save(Child<QPushButton>(d, "saveButton")),
        dialog(d) {}
  // Tells whether the row would be visible if the dialog were, so tests can check rows without
  // showing the dialog. A plain isVisible() would be false for every row of a dialog that is not
  // shown.
  bool Shown(const QWidget* row) const { return row->isVisibleTo(&dialog); }

  QRadioButton* explicitOption;
  QRadioButton* implicitOption;
  QComboBox* list;
  QWidget* alphaRow;
  QWidget* betaRow;
  QWidget* gammaRow;
  QLineEdit* alpha;
  QLineEdit* beta;
  QLineEdit* gamma;
  QLineEdit* interval;
  QLineEdit* steps;
  QLineEdit* loadTime;
  QPushButton* save;
  const QDialog& dialog;
};

TEST(IntergrationDialog, OpensEmptyWithoutASetting) {
  ProjectModel model;
  RecordingOperator op;
  CIntergrationDlg dialog(model, Variant::Pelvaro(), op);
  Fields f(dialog);
  EXPECT_EQ(dialog.windowTitle(), "Intergration");
  // With neither option chosen the list is unfiltered and holds the algorithms of both kinds.
  EXPECT_EQ(Entries(f.list), (QStringList{"CentralDifference", "ExplicitNewmark", "Newmarkbeita",
                                          "AlphaOS", "ChenRicles"}));
  EXPECT_EQ(f.list->currentIndex(), -1);
  EXPECT_FALSE(f.explicitOption->isChecked());
  EXPECT_FALSE(f.implicitOption->isChecked());
  // With no algorithm selected the beta and gamma rows are shown and the alpha row is hidden.
  EXPECT_FALSE(f.Shown(f.alphaRow));
  EXPECT_TRUE(f.Shown(f.betaRow));
  EXPECT_TRUE(f.Shown(f.gammaRow));
  for (QLineEdit* field : {f.beta, f.gamma, f.interval, f.steps, f.loadTime})
    EXPECT_EQ(field->text(), "0") << field->objectName().toStdString();
  EXPECT_TRUE(f.loadTime->isReadOnly());
}

TEST(IntergrationDialog, NewmarkbeitaIsStoredAsImplicitAndShownAgain) {
  ProjectModel model;
  RecordingOperator op;
  {
    CIntergrationDlg dialog(model, Variant::Pelvaro(), op);
    Fields f(dialog);
    f.implicitOption->click();
    EXPECT_EQ(Entries(f.list), QStringList{"Newmarkbeita"});
    // Filtering refills the list and leaves nothing selected, even when a single entry remains, so
    // the algorithm still has to be picked.
    EXPECT_EQ(f.list->currentIndex(), -1);
    f.list->setCurrentIndex(0);
    f.beta->setText("0.25");
    f.gamma->setText("0.5");
    f.interval->setText("0.01");
    // The field opens with "0". Selecting it first makes the typed digits replace that zero
    // instead of following it, and real key strokes send the field through "1", "10" and "100" on
    // the way to 1000.
    f.steps->selectAll();
    QTest::keyClicks(f.steps, "1000");
    f.save->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(model.intergrationDefined, 1);
  // Type 1 stands for an implicit algorithm and 0 for an explicit one; the parameters are stored
  // with beta before gamma.
  EXPECT_EQ(model.integration.type, 1);
  EXPECT_EQ(model.integration.name, "Newmarkbeita");
  EXPECT_EQ(model.integration.params, Vector(std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(model.interval, 0.01);
  EXPECT_EQ(model.steps, 1000);

  // The first dialog is already destroyed here, so what this one shows can come from the model
  // alone.
  CIntergrationDlg reopened(model, Variant::Pelvaro(), op);
  Fields f(reopened);
  EXPECT_TRUE(f.implicitOption->isChecked());
  // Selecting the option while opening does not filter the list.
  EXPECT_EQ(f.list->count(), 5);
  EXPECT_EQ(f.list->currentText(), "Newmarkbeita");
  EXPECT_EQ(f.beta->text(), "0.25");
  EXPECT_EQ(f.gamma->text(), "0.5");
  EXPECT_EQ(f.interval->text(), "0.01");
  EXPECT_EQ(f.steps->text(), "1000");
  // The load time is not among the stored values checked above; it is worked out on opening as
  // 0.01 * 1000 = 10.
  EXPECT_EQ(f.loadTime->text(), "10");
  EXPECT_TRUE(op.messages.empty());
}

TEST(IntergrationDialog, EachAlgorithmShowsAndStoresItsParameters) {
  struct Case {
    const char* name;
    // Which parameter rows the algorithm shows. The same flags decide which values end up in
    // params, in the order alpha, beta, gamma.
    bool alpha, beta, gamma;
    int type;
    std::vector<double> params;
  };
  for (const Case& c : {Case{"CentralDifference", false, false, false, 0, {}},
                        Case{"ExplicitNewmark", false, false, true, 0, {0.6}},
                        Case{"Newmarkbeita", false, true, true, 1, {0.3, 0.6}},
                        Case{"AlphaOS", true, false, false, 0, {-0.1}},
                        Case{"ChenRicles", false, false, false, 0, {}}}) {
    ProjectModel model;
    RecordingOperator op;
    CIntergrationDlg dialog(model, Variant::Pelvaro(), op);
    Fields f(dialog);
    // No option is clicked here, so the stored type has to come from the algorithm itself.
    f.list->setCurrentIndex(f.list->findText(c.name));
    EXPECT_EQ(f.Shown(f.alphaRow), c.alpha) << c.name;
    EXPECT_EQ(f.Shown(f.betaRow), c.beta) << c.name;
    EXPECT_EQ(f.Shown(f.gammaRow), c.gamma) << c.name;
    // All three fields are filled, hidden ones too, so that params shows which of them Save takes:
    // ExplicitNewmark stores 0.6 alone, and CentralDifference stores nothing.
    f.alpha->setText("-0.1");
    f.beta->setText("0.3");
    f.gamma->setText("0.6");
    f.save->click();
    EXPECT_TRUE(op.messages.empty()) << c.name;
    EXPECT_EQ(model.integration.name, c.name);
    EXPECT_EQ(model.integration.type, c.type) << c.name;
    EXPECT_EQ(model.integration.params, Vector(c.params)) << c.name;

    CIntergrationDlg reopened(model, Variant::Pelvaro(), op);
    Fields shown(reopened);
    EXPECT_EQ(shown.list->currentText(), c.name);
    EXPECT_EQ(shown.Shown(shown.alphaRow), c.alpha) << c.name;
    EXPECT_EQ(shown.Shown(shown.betaRow), c.beta) << c.name;
    EXPECT_EQ(shown.Shown(shown.gammaRow), c.gamma) << c.name;
    // A reopened field is compared only where the algorithm stored a value for it.
    if (c.gamma) {
      EXPECT_EQ(shown.gamma->text(), "0.6") << c.name;
    }
    if (c.alpha) {
      EXPECT_EQ(shown.alpha->text(), "-0.1") << c.name;
    }
  }
}

TEST(IntergrationDialog, ExplicitFiltersTheListAndSaveWithoutAnAlgorithmIsRefused) {
  ProjectModel model;
  model.SetIntegration({1, "Newmarkbeita", Vector(std::vector<double>{0.25, 0.5})});
  model.interval = 0.02;
  RecordingOperator op;
  CIntergrationDlg dialog(model, Variant::Pelvaro(), op);
  dialog.show();
  Fields f(dialog);
  // The stored algorithm is implicit, so switching to explicit removes it from the list and clears
  // the selection. Save then has no algorithm to store.
  f.explicitOption->click();
  EXPECT_EQ(Entries(f.list),
            (QStringList{"CentralDifference", "ExplicitNewmark", "AlphaOS", "ChenRicles"}));
  EXPECT_EQ(f.list->currentIndex(), -1);
  f.interval->setText("0.05");
  f.save->click();
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Encountered an improper argument.");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(model.integration.name, "Newmarkbeita");
  // The refusal covers the whole dialog: the valid interval of 0.05 is not stored either.
  EXPECT_EQ(model.interval, 0.02);

  // Once an algorithm is chosen the same dialog saves.
  f.list->setCurrentIndex(0);
  // The first entry of the filtered list is CentralDifference. The 0.05 typed before the refusal
  // is still in its field and is stored now.
  f.save->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(model.integration.name, "CentralDifference");
  EXPECT_EQ(model.integration.type, 0);
  EXPECT_EQ(model.interval, 0.05);
}

TEST(IntergrationDialog, LoadTimeFollowsOnlyTheStepsField) {
  ProjectModel model;
  RecordingOperator op;
  CIntergrationDlg dialog(model, Variant::Pelvaro(), op);
  Fields f(dialog);
  f.interval->setText("0.01");
  f.steps->setText("1000");
  EXPECT_EQ(f.loadTime->text(), "10");
  f.interval->setText("0.02");
  // A new interval alone does not recompute the load time, so it still shows 0.01 * 1000.
  EXPECT_EQ(f.loadTime->text(), "10");
  // 500 * 0.02 is 10 again, which cannot be told from a stale value. The next step count can: 501
  // * 0.02 = 10.02 needs both a new computation and the new interval.
  f.steps->setText("500");
  EXPECT_EQ(f.loadTime->text(), "10");
  f.steps->setText("501");
  EXPECT_EQ(f.loadTime->text(), "10.02");
  f.list->setCurrentIndex(0);
  f.save->click();
  EXPECT_EQ(model.steps, 501);
  EXPECT_EQ(model.interval, 0.02);
  EXPECT_TRUE(op.messages.empty());
}

TEST(IntergrationDialog, FieldsThatAreNotNumbersAreRefusedAndKeepTheirValue) {
  ProjectModel model;
  model.SetIntegration({0, "CentralDifference", Vector()});
  model.interval = 0.01;
  model.steps = 100;
  RecordingOperator op;
  CIntergrationDlg dialog(model, Variant::Pelvaro(), op);
  Fields f(dialog);
  f.interval->setText("abc");
  // The bad interval is noticed when the steps change, because computing the load time reads the
  // interval first. That makes one message, and writing the held values back into the fields adds
  // no other.
  f.steps->setText("200");
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Please enter a number.");
  // The refused interval and the steps read after it keep their values; the fields show them.
  EXPECT_EQ(f.interval->text(), "0.01");
  EXPECT_EQ(f.steps->text(), "100");
  // The load time matches the restored values, 0.01 * 100 = 1.
  EXPECT_EQ(f.loadTime->text(), "1");

  f.steps->setText("12.5");
  ASSERT_EQ(op.messages.size(), 2u);
  EXPECT_EQ(op.messages[1].text, "Please enter an integer.");
  EXPECT_EQ(f.steps->text(), "100");

  // Emptying the field is refused like any other text that is not an integer.
  f.steps->clear();
  ASSERT_EQ(op.messages.size(), 3u);
  EXPECT_EQ(op.messages[2].text, "Please enter an integer.");
  EXPECT_EQ(f.steps->text(), "100");

  // A number followed by other characters is refused as a whole; the leading 0.5 is not taken.
  f.interval->setText("0.5x");
  f.save->click();
  EXPECT_EQ(op.messages.back().text, "Please enter a number.");
  EXPECT_EQ(model.interval, 0.01);
  EXPECT_EQ(model.steps, 100);
}

// The stored type still selects the explicit option, but the unknown name is neither added to the
// list nor replaced by another entry. The rows are those of an empty selection, and the load time
// is 0.01 * 10 = 0.1.
TEST(IntergrationDialog, AStoredNameOutsideTheListSelectsNothing) {
  ProjectModel model;
  model.SetIntegration({0, "HHT", Vector()});
  model.interval = 0.01;
  model.steps = 10;
  RecordingOperator op;
  CIntergrationDlg dialog(model, Variant::Pelvaro(), op);
  Fields f(dialog);
  EXPECT_EQ(f.list->count(), 5);
  EXPECT_EQ(f.list->findText("HHT"), -1);
  EXPECT_EQ(f.list->currentIndex(), -1);
  EXPECT_TRUE(f.explicitOption->isChecked());
  EXPECT_TRUE(f.Shown(f.betaRow));
  EXPECT_TRUE(f.Shown(f.gammaRow));
  EXPECT_EQ(f.loadTime->text(), "0.1");
}

// AlphaOS is unconditionally stable only for alpha in [-1/3, 0]: another value is refused with
// the reason, nothing is stored and the dialog stays open for another.
TEST(IntergrationDialog, AlphaOutsideItsRangeIsRefusedOnSave) {
  struct Case {
    // Kept as text because it is typed into the field and must come back unchanged in the message.
    const char* alpha;
    bool stored;
  };
  // Two values lie just or clearly outside the range and two lie at its ends. -0.333333 is
  // slightly greater than -1/3 and so still inside, and 0 is itself allowed.
  for (const Case& c :
       {Case{"-0.5", false}, Case{"0.01", false}, Case{"-0.333333", true}, Case{"0", true}}) {
    SCOPED_TRACE(c.alpha);
    ProjectModel model;
    RecordingOperator op;
    CIntergrationDlg dialog(model, Variant::Pelvaro(), op);
    // The dialog has to be shown, or isVisible() would be false in every case and could not tell a
    // refusal from a save.
    dialog.show();
    Fields f(dialog);
    f.list->setCurrentIndex(f.list->findText("AlphaOS"));
    f.alpha->setText(c.alpha);
    f.save->click();
    EXPECT_EQ(model.intergrationDefined == 1, c.stored);
    // The dialog stays open exactly when nothing was stored.
    EXPECT_NE(dialog.isVisible(), c.stored);
    if (c.stored) {
      EXPECT_TRUE(op.messages.empty());
      EXPECT_EQ(model.integration.params, Vector(1, std::stod(c.alpha)));
    } else {
      ASSERT_EQ(op.messages.size(), 1u);
      EXPECT_EQ(op.messages[0].text, std::string("The AlphaOS parameter alpha is ") + c.alpha +
                                         ": it must lie between -1/3 and 0.");
    }
  }
}

// The boundary coordinator keeps its own iteration: it offers none of the algorithms of one
// target per step.
TEST(IntergrationDialog, TheBoundaryCoordinatorOffersOnlyTheIteratingAlgorithms) {
  ProjectModel model;
  RecordingOperator op;
  CIntergrationDlg dialog(model, Variant::Zivudideduz(), op);
  Fields f(dialog);
  EXPECT_EQ(Entries(f.list), (QStringList{"CentralDifference", "ExplicitNewmark", "Newmarkbeita"}));
  // The option filters the shorter list of this program, so AlphaOS and ChenRicles do not come
  // back with it.
  f.explicitOption->click();
  EXPECT_EQ(Entries(f.list), (QStringList{"CentralDifference", "ExplicitNewmark"}));
}

}  // namespace
