/*
 * Checks the pieces the dialogs are built from: number formatting and parsing, the exchange that
 * reads bound fields, the write guard, the row and grid widgets, and the operators that show
 * message boxes. Widget tests fill fields in code and read them back, with a RecordingOperator
 * collecting any prompt instead of a box. The box tests are the exception: a real modal box blocks
 * its caller, so the reply has to be arranged before the call that opens it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "ModalDriver.h"
#include "tests/support/RecordingOperator.h"
#include "ui/DesktopOperator.h"
#include "ui/DialogFields.h"
#include "ui/FieldColumn.h"
#include "ui/FieldExchange.h"
#include "ui/FieldGrid.h"
#include "ui/FieldWriteGuard.h"
#include "ui/QtOperator.h"

namespace {

TEST(DialogFields, FormatsNumbersForBoundFieldsAndCells) {
  struct Case {
    double value;
    const char* general;
    const char* fixed;
  };
  // The two formats differ in precision: one third keeps 15 significant digits in the general form
  // but six decimals in the fixed one. Negative zero keeps its sign in both.
  for (const Case& c : {Case{2.5, "2.5", "2.500000"}, Case{0.01, "0.01", "0.010000"},
                        Case{1.0 / 3.0, "0.333333333333333", "0.333333"},
                        Case{1e20, "1e+20", "100000000000000000000.000000"},
                        Case{-0.0, "-0", "-0.000000"}, Case{INFINITY, "inf", "inf"}}) {
    EXPECT_EQ(DialogFields::General(c.value).toStdString(), c.general) << c.value;
    EXPECT_EQ(DialogFields::Fixed(c.value).toStdString(), c.fixed) << c.value;
  }
}

TEST(DialogFields, LeadingNumberRuleNeverFails) {
  struct Case {
    const char* text;
    double value;
  };
  // Leading white space is skipped and the longest numeric start counts, so "-3e2x" gives -300 and
  // "1,5" stops at the comma and gives 1. Text with no number at its start gives 0 instead of an
  // error.
  for (const Case& c :
       {Case{"2.5", 2.5}, Case{" \t\r\n12.5abc", 12.5}, Case{"abc", 0.0}, Case{"", 0.0},
        Case{"-3e2x", -300.0}, Case{"+.5", 0.5}, Case{"1,5", 1.0}, Case{"  ", 0.0}}) {
    EXPECT_EQ(DialogFields::LeadingNumber(c.text), c.value) << c.text;
  }
}

TEST(DialogFields, StrictReadingsOfBoundFields) {
  struct Case {
    const char* text;
    bool number;
    bool integer;
  };
  // Unlike the leading number rule, the whole text must be a number, apart from blanks around it.
  // "1e3" is a number but no integer, and 99999999999 fails as an integer because it exceeds the
  // 32-bit range.
  for (const Case& c :
       {Case{"0.25", true, false}, Case{" 12 ", true, true}, Case{"-7", true, true},
        Case{"1e3", true, false}, Case{"", false, false}, Case{"abc", false, false},
        Case{"12abc", false, false}, Case{"1 2", false, false}, Case{"99999999999", true, false}}) {
    // The -1 start values show that a refused reading leaves the output variable untouched.
    double number = -1.0;
    int integer = -1;
    EXPECT_EQ(DialogFields::ParseNumber(c.text, number), c.number) << c.text;
    EXPECT_EQ(DialogFields::ParseInteger(c.text, integer), c.integer) << c.text;
    if (!c.number) {
      EXPECT_EQ(number, -1.0) << c.text;
    }
    if (!c.integer) {
      EXPECT_EQ(integer, -1) << c.text;
    }
  }
  int value = 0;
  ASSERT_TRUE(DialogFields::ParseInteger(" 1000", value));
  EXPECT_EQ(value, 1000);
}

TEST(FieldExchange, FirstRefusedFieldAndTheFieldsAfterItKeepTheirValues) {
  RecordingOperator op;
  QLineEdit first("0.5"), bad("abc"), later("7");
  double a = 1.0, b = 2.0;
  int c = 3;
  FieldExchange exchange(op);
  // The order of these calls matters: 0.5 is stored before the failure, while "7" is valid but
  // comes after "abc", so c keeps 3. Only the first refusal prompts, hence one message.
  exchange.Number(&first, a);
  exchange.Number(&bad, b);
  exchange.Integer(&later, c);
  EXPECT_TRUE(exchange.Failed());
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(b, 2.0);
  EXPECT_EQ(c, 3);
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Please enter a number.");

  RecordingOperator intOp;
  QLineEdit steps("12.5");
  // A failed exchange stays failed, so the integer case needs a new one.
  FieldExchange integers(intOp);
  integers.Integer(&steps, c);
  EXPECT_EQ(c, 3);
  ASSERT_EQ(intOp.messages.size(), 1u);
  EXPECT_EQ(intOp.messages[0].text, "Please enter an integer.");
}

TEST(FieldWriteGuard, SuppressesOnlyDuringTheDialogsOwnWrites) {
  bool writing = false;
  int userEdits = 0;
  QLineEdit edit;
  // textChanged also fires for setText from code, so only the flag tells the dialog's own writes
  // from the user's.
  QObject::connect(&edit, &QLineEdit::textChanged, [&] {
    if (!writing) ++userEdits;
  });
  {
    FieldWriteGuard outer(writing);
    edit.setText("1");
    {
      // The inner guard must restore the value it found, not simply clear the flag; otherwise
      // writing "3" below would count as a user edit.
      FieldWriteGuard inner(writing);
      edit.setText("2");
    }
    EXPECT_TRUE(writing);
    edit.setText("3");
  }
  EXPECT_EQ(userEdits, 0);
  edit.setText("4");
  EXPECT_EQ(userEdits, 1);
}

TEST(FieldColumn, BuildsNamedRowsUnderEachHeader) {
  FieldColumn rows({{"Node", "node", false}, {"Period", "period", true}}, 3);
  EXPECT_EQ(rows.Count(), 3);
  EXPECT_EQ(rows.ColumnCount(), 2);
  EXPECT_EQ(rows.Header(1)->text(), "Period");
  // Field takes column, then row, both from 0, while object names count rows from 1: column 0, row
  // 2 is "node3".
  EXPECT_EQ(rows.Field(0, 2)->objectName(), "node3");
  EXPECT_EQ(rows.findChild<QLineEdit*>("period1"), rows.Field(1, 0));
  EXPECT_FALSE(rows.Field(0, 0)->isReadOnly());
  EXPECT_TRUE(rows.Field(1, 2)->isReadOnly());
  rows.SetReadOnly(0, true);
  EXPECT_TRUE(rows.Field(0, 1)->isReadOnly());
  EXPECT_THROW(rows.Field(0, 3), std::out_of_range);

  FieldColumn none({{"Mass", "mass", false}}, 0);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_TRUE(none.findChildren<QLineEdit*>().isEmpty());
}

TEST(FieldGrid, NumbersHeadersAndKeepsCellsRowByRow) {
  FieldGrid grid("NO./DOF", 2, 3, "pattern");
  EXPECT_EQ(grid.Corner()->text(), "NO./DOF");
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(grid.ColumnHeader(c)->text(), QString::number(c + 1));
    EXPECT_TRUE(grid.ColumnHeader(c)->isReadOnly());
  }
  EXPECT_EQ(grid.RowHeader(1)->text(), "2");
  EXPECT_TRUE(grid.RowHeader(1)->isReadOnly());
  // Cell indexes start at 0, but names and headers start at 1, so Cell(1, 0) is "pattern_2_1".
  EXPECT_EQ(grid.Cell(1, 0)->objectName(), "pattern_2_1");
  EXPECT_THROW(grid.Cell(2, 0), std::out_of_range);

  Matrix values(2, 3);
  // Matrix indexes start at 1, so values(1, 2) appears in Cell(0, 1).
  values(1, 2) = 1.5;
  values(2, 3) = -2.0;
  grid.SetValues(values);
  EXPECT_EQ(grid.Cell(0, 1)->text(), "1.500000");
  EXPECT_EQ(grid.Cell(1, 2)->text(), "-2.000000");
  RecordingOperator op;
  FieldExchange exchange(op);
  EXPECT_EQ(grid.Values(exchange), values);

  // Cells follow the leading number rule: " 4e1 kN" reads as 40, and "abc" and an empty cell read
  // as 0, all without a prompt.
  grid.Cell(0, 0)->setText(" 4e1 kN");
  grid.Cell(0, 1)->setText("abc");
  grid.Cell(1, 2)->clear();
  const Matrix read = grid.Values(exchange);
  EXPECT_EQ(read(1, 1), 40.0);
  EXPECT_EQ(read(1, 2), 0.0);
  EXPECT_EQ(read(2, 3), 0.0);
  EXPECT_TRUE(op.messages.empty());

  grid.SetCellsReadOnly(true);
  EXPECT_TRUE(grid.Cell(1, 1)->isReadOnly());
}

TEST(FieldGrid, ASmallerMatrixLeavesTheRemainingCellsAlone) {
  FieldGrid grid("Element", 2, 2, "k");
  grid.SetValues(Matrix(1, 1, 3.0));
  EXPECT_EQ(grid.Cell(0, 0)->text(), "3.000000");
  EXPECT_TRUE(grid.Cell(1, 1)->text().isEmpty());
  // An empty matrix has no cells to write, so the earlier text stays.
  grid.SetValues(Matrix());
  EXPECT_EQ(grid.Cell(0, 0)->text(), "3.000000");
}

// Answers the next modal message box with the given button and records what it showed.
struct BoxSeen {
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Call this before the code that opens the box: the zero timer fires inside the box's own event
// loop. The caller's seen is held by reference and must live until then. Text and icon are copied
// before the click, which closes the box.
void AnswerNextBox(QMessageBox::StandardButton button, BoxSeen& seen) {
  QTimer::singleShot(0, [button, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = {box->text(), box->icon()};
    box->button(button)->click();
  });
}

TEST(QtOperator, ShowsBoxesAsksAndForwardsStatusLines) {
  std::vector<std::string> lines;
  QtOperator op(nullptr, [&](const std::string& line) { lines.push_back(line); });
  op.AppendStatus("Zivudideduz: Stop");
  EXPECT_EQ(lines, std::vector<std::string>{"Zivudideduz: Stop"});

  BoxSeen seen;
  AnswerNextBox(QMessageBox::Ok, seen);
  op.ShowMessage("Error: SE Step", Operator::Icon::Warning);
  EXPECT_EQ(seen.text, "Error: SE Step");
  EXPECT_EQ(seen.icon, QMessageBox::Warning);

  // seen still holds Warning from the previous box, so NoIcon proves that this box was recorded.
  AnswerNextBox(QMessageBox::Ok, seen);
  op.ShowMessage("SEStep = 4");
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);

  // The clicked button is the opposite of the preset here and below, so the result must come from
  // the click.
  AnswerNextBox(QMessageBox::Yes, seen);
  EXPECT_TRUE(op.Ask("Save the project?", Operator::Answer::No));
  EXPECT_EQ(seen.text, "Save the project?");
  AnswerNextBox(QMessageBox::No, seen);
  EXPECT_FALSE(op.Ask("Save the project?", Operator::Answer::Yes));

  QtOperator silent;
  silent.AppendStatus("nobody listens");
}

// A question confirmed with Return, or with Space on the button that has the focus, gives the
// answer its asker preset: "NO" where "Yes" would discard or overwrite something. Both kinds of
// box: the plain question and the programs' own "Yes"/"NO" prompt.
TEST(Questions, ReturnAndSpaceGiveThePresetAnswer) {
  QtOperator plain;
  DesktopOperator desktop;
  for (Operator* op : std::initializer_list<Operator*>{&plain, &desktop}) {
    for (Operator::Answer preset : {Operator::Answer::No, Operator::Answer::Yes}) {
      for (BoxReplies::Reply key : {BoxReplies::Reply::Return, BoxReplies::Reply::Space}) {
        SCOPED_TRACE(std::string(op == &plain ? "plain" : "desktop") + ", preset " +
                     (preset == Operator::Answer::Yes ? "Yes" : "No") + ", " +
                     (key == BoxReplies::Reply::Return ? "Return" : "Space"));
        // Created before Ask, which blocks until answered, and anew in each pass, so texts holds
        // just this one question.
        BoxReplies replies(key);
        EXPECT_EQ(op->Ask("Delete it?", preset), preset == Operator::Answer::Yes);
        EXPECT_EQ(replies.texts, QStringList{"Delete it?"});
      }
    }
  }
}

}  // namespace
