/*
 * Drives the figure dialog through its edit fields and "Plot" button, and the painter behind it
 * through an off-screen image. A model carrying a sine record goes into the dialog, which derives
 * a scale from it. The tests then read that scale back in three ways: as field texts, as label
 * positions and as pixels of the grabbed widget. Editing a scale field drops the curve and leaves
 * labels and grid, and "Plot" brings the curve back, so the order of edits and clicks matters. A
 * recording operator collects the prompts, so each test can also tell when none was shown.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

#include "ModalDriver.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"
#include "ui/CFigureDlg.h"
#include "ui/FigurePainter.h"

namespace {

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGrey = qRgb(105, 105, 105);
const QRgb kBackground = qRgb(200, 200, 200);

// The sine advances 0.05 rad per sample, so 2000 points cover about 16 periods and the largest
// sample lies close to the peak. At an interval of 0.01 they last 20 time units, which is 2 per
// division over ten divisions.
ProjectModel ModelWithRecord(int points, double interval, double peak = 6.0) {
  ProjectModel model;
  std::vector<double> record;
  for (int i = 0; i < points; ++i) record.push_back(peak * std::sin(i * 0.05));
  model.SetGroundMotion(Vector(record));
  model.interval = interval;
  return model;
}

// Stops at the end of the label list, so a painter with too few labels gives a shorter list and a
// failed comparison instead of a read past the end.
QStringList LabelTexts(const FigurePainter& painter, size_t first, size_t count) {
  QStringList texts;
  const auto labels = painter.ScaleLabels();
  for (size_t i = first; i < first + count && i < labels.size(); ++i) texts << labels[i].text;
  return texts;
}

QStringList Labels(std::initializer_list<const char*> texts) {
  QStringList list;
  for (const char* text : texts) list << text;
  return list;
}

// Black pixels strictly inside the frame of a plot area.
int CurvePixelsInsideFrame(const QImage& image, const QRect& area) {
  // The frame is inset by 50 pixels on the left, right and bottom of the area, while its top edge
  // is the area's own top row. The loops leave out the edges themselves, because the top and
  // bottom edges are black like the curve.
  const int x0 = area.x() + 50, x1 = area.x() + area.width() - 50;
  const int y0 = area.y() + area.height() - 50, top = area.y();
  int count = 0;
  for (int x = x0 + 1; x < x1; ++x)
    for (int y = top + 1; y < y0; ++y) count += image.pixel(x, y) == kBlack ? 1 : 0;
  return count;
}

}  // namespace

TEST(FigureDlg, OpensWithTheRecordsScale) {
  ProjectModel model = ModelWithRecord(2000, 0.01);
  RecordingOperator op;
  CFigureDlg dialog(model, op);
  EXPECT_EQ(dialog.windowTitle(), "Figure");
  const char* fields[][2] = {{"xUnitsEdit", "2"}, {"xMinEdit", "0"},  {"xMaxEdit", "20"},
                             {"yUnitsEdit", "2"}, {"yMinEdit", "-8"}, {"yMaxEdit", "8"}};
  for (const auto& [name, text] : fields) EXPECT_EQ(Text(dialog, name), text) << name;
  // The range fields follow from the units per division, so the operator cannot type into them.
  for (const char* range : {"xMinEdit", "xMaxEdit", "yMinEdit", "yMaxEdit"})
    EXPECT_TRUE(Child<QLineEdit>(dialog, range)->isReadOnly()) << range;
  EXPECT_EQ(dialog.Layers(), FigurePainter::Layers::LabelsGridAndCurve);
}

// The value range opens fitted to the record, at round units per division.
TEST(FigureDlg, OpensWithTheRecordDrawnWithinItsRange) {
  // The axis has four divisions above zero, so a quarter of the peak is rounded up to a round
  // step: 981 / 4 = 245.25 gives 250 and a range of 1000, and 0.35 / 4 = 0.0875 gives 0.1 and 0.4.
  // A record of zeros has no peak to fit and gets 2 per division.
  const struct {
    double peak;
    const char* perDiv;
    const char* max;
  } cases[] = {{0.35, "0.1", "0.4"},
               {3.0, "1", "4"},
               {6.0, "2", "8"},
               {981.0, "250", "1000"},
               {0.0, "2", "8"}};
  for (const auto& c : cases) {
    ProjectModel model = ModelWithRecord(2000, 0.01, c.peak);
    RecordingOperator op;
    CFigureDlg dialog(model, op);
    dialog.show();
    EXPECT_EQ(Text(dialog, "yUnitsEdit"), c.perDiv) << c.peak;
    EXPECT_EQ(Text(dialog, "yMaxEdit"), c.max) << c.peak;
    EXPECT_EQ(Text(dialog, "yMinEdit"), QString("-") + c.max) << c.peak;
    // Drawn without "Plot", and inside the frame.
    const QImage image = dialog.grab().toImage();
    const QRect area = dialog.PlotArea();
    EXPECT_GT(CurvePixelsInsideFrame(image, area), 100) << c.peak;
    const int frameTop = area.y(), frameBottom = area.y() + area.height() - 50;
    // Right of the value labels, which reach a little into the frame.
    for (int x = area.x() + 65; x < area.x() + area.width() - 50; ++x) {
      // The rows just outside the frame must be free of black, which shows that the fitted range
      // holds the whole curve. The painter does not clip, so a range too small would leave curve
      // pixels here.
      EXPECT_NE(image.pixel(x, frameTop - 1), kBlack) << c.peak << " above the frame at " << x;
      EXPECT_NE(image.pixel(x, frameBottom + 1), kBlack) << c.peak << " below the frame at " << x;
    }
  }
}

TEST(FigureDlg, PlotSetsRangesAndLabels) {
  ProjectModel model = ModelWithRecord(2000, 0.01);
  RecordingOperator op;
  CFigureDlg dialog(model, op);
  Click(dialog, "plotButton");
  EXPECT_EQ(dialog.Layers(), FigurePainter::Layers::LabelsGridAndCurve);
  // A second painter built from the dialog's area and scale gives the label texts, so they need
  // not be read from pixels. Labels 0 to 10 belong to the time axis and 11 to 19 to the value
  // axis, from bottom to top.
  FigurePainter painter(dialog.PlotArea(), dialog.Scale());
  EXPECT_EQ(LabelTexts(painter, 0, 11), Labels({"0.00", "2.00", "4.00", "6.00", "8.00", "10.00",
                                                "12.00", "14.00", "16.00", "18.00", "20.00"}));
  EXPECT_EQ(LabelTexts(painter, 11, 9),
            Labels({"-8.00", "-6.00", "-4.00", "-2.00", "0.00", "2.00", "4.00", "6.00", "8.00"}));

  // Four divisions of 0.5 on either side of zero give the range -2 to 2.
  SetText(dialog, "yUnitsEdit", "0.5");
  Click(dialog, "plotButton");
  EXPECT_EQ(Text(dialog, "yMinEdit"), "-2");
  EXPECT_EQ(Text(dialog, "yMaxEdit"), "2");
  EXPECT_EQ(LabelTexts(FigurePainter(dialog.PlotArea(), dialog.Scale()), 11, 9),
            Labels({"-2.00", "-1.50", "-1.00", "-0.50", "0.00", "0.50", "1.00", "1.50", "2.00"}));
  EXPECT_TRUE(op.messages.empty());
}

TEST(FigureDlg, LabelsSitOnTheDivisions) {
  FigureScale scale{1.5, 2, 0, 15, -8, 8};
  const auto labels = FigurePainter(QRect(10, 20, 610, 450), scale).ScaleLabels();
  ASSERT_EQ(labels.size(), 20u);
  // c = (610 - 100) div 10 = 51; X0 = 60, Y0 = 420, row height (420 - 20) div 8 = 50.
  EXPECT_EQ(labels[0].topLeft, QPoint(55, 422));
  EXPECT_EQ(labels[10].topLeft, QPoint(565, 422));
  EXPECT_EQ(labels[10].text, "15.00");
  // Value labels start at the area's left edge, 5 pixels above their row: 420 - 5 = 415 for the
  // lowest and 420 - 8 * 50 - 5 = 15 for the highest.
  EXPECT_EQ(labels[11].topLeft, QPoint(10, 415));
  EXPECT_EQ(labels[19].topLeft, QPoint(10, 15));
}

TEST(FigureDlg, ScaleChangesRedrawTheGridWithoutTheCurve) {
  ProjectModel model = ModelWithRecord(2000, 0.01);
  RecordingOperator op;
  CFigureDlg dialog(model, op);
  Click(dialog, "plotButton");

  // The new scale acts as soon as the text changes, without "Plot": ten divisions of 3 end at 30,
  // and the curve is taken away until the next plot.
  SetText(dialog, "xUnitsEdit", "3");
  EXPECT_EQ(dialog.Layers(), FigurePainter::Layers::LabelsAndGrid);
  EXPECT_EQ(Text(dialog, "xMaxEdit"), "30");
  SetText(dialog, "yUnitsEdit", "1");
  EXPECT_EQ(Text(dialog, "yMinEdit"), "-4");
  EXPECT_EQ(Text(dialog, "xUnitsEdit"), "3");
  EXPECT_TRUE(op.messages.empty());

  // Not a number or empty: prompt; zero, as on the way from "0" to "0.5": no prompt while
  // typing. Either way the ranges follow the value held before.
  for (const char* text : {"abc", "", "0", "0.0"}) {
    SetText(dialog, "xUnitsEdit", text);
    EXPECT_EQ(dialog.Scale().xPerDiv, 3) << text;
    EXPECT_EQ(Text(dialog, "xMaxEdit"), "30") << text;
  }
  // Two of the four texts prompt, "abc" and the empty one; the two zeros add nothing.
  ASSERT_EQ(op.messages.size(), 2u);
  for (const auto& message : op.messages) EXPECT_EQ(message.text, "Please enter a number.");
  EXPECT_EQ(dialog.Layers(), FigurePainter::Layers::LabelsAndGrid);

  // "Plot" refuses the zero scale with the prompt; the held value stays and is shown again.
  Click(dialog, "plotButton");
  ASSERT_EQ(op.messages.size(), 3u);
  EXPECT_EQ(op.messages.back().text, "Please enter a number.");
  EXPECT_EQ(dialog.Scale().xPerDiv, 3);
  EXPECT_EQ(Text(dialog, "xUnitsEdit"), "3");

  // A valid value takes over from the held 3 at once, 10 * 0.5 = 5, and the count of prompts stays
  // at three.
  SetText(dialog, "xUnitsEdit", "0.5");
  EXPECT_EQ(Text(dialog, "xMaxEdit"), "5");
  EXPECT_EQ(op.messages.size(), 3u);
}

TEST(FigureDlg, WithoutARecordPlotDrawsLabelsAndGridOnly) {
  ProjectModel model;
  model.interval = 0.01;
  RecordingOperator op;
  CFigureDlg dialog(model, op);
  // Without a record the duration is zero, and so is the time scale. "Plot" accepts this zero
  // without a prompt, unlike a zero typed over a usable scale.
  EXPECT_EQ(Text(dialog, "xUnitsEdit"), "0");
  dialog.show();
  Click(dialog, "plotButton");
  EXPECT_TRUE(op.messages.empty());
  // The layers tell what was asked for, not what was drawn: the curve is part of them although
  // there is no record, and the pixel count below is zero.
  EXPECT_EQ(dialog.Layers(), FigurePainter::Layers::LabelsGridAndCurve);
  const QImage image = dialog.grab().toImage();
  const QRect area = dialog.PlotArea();
  EXPECT_EQ(image.pixel(area.x() + 50, area.y() + 10), kRed);
  EXPECT_EQ(CurvePixelsInsideFrame(image, area), 0);
}

TEST(FigureDlg, TheDrawingStaysAcrossRepaints) {
  ProjectModel model = ModelWithRecord(2000, 0.01);
  RecordingOperator op;
  CFigureDlg dialog(model, op);
  dialog.show();
  const QRect area = dialog.PlotArea();
  EXPECT_GT(CurvePixelsInsideFrame(dialog.grab().toImage(), area), 100);

  Click(dialog, "plotButton");
  dialog.repaint();
  const QImage plotted = dialog.grab().toImage();
  EXPECT_EQ(plotted.pixel(area.x() + 50, area.y() + 10), kRed);
  EXPECT_GT(CurvePixelsInsideFrame(plotted, area), 100);

  // Changing the scale must take the curve off the widget as well as out of the layer setting, and
  // the repaint must not bring it back.
  SetText(dialog, "xUnitsEdit", "4");
  dialog.repaint();
  const QImage gridOnly = dialog.grab().toImage();
  EXPECT_EQ(gridOnly.pixel(area.x() + 50, area.y() + 10), kRed);
  EXPECT_EQ(CurvePixelsInsideFrame(gridOnly, area), 0);
}

TEST(FigurePainter, DrawsFrameGridAndCurveWhereTheGeometryPutsThem) {
  // L 0, T 100, R 600, B 550: X0 50, X1 550, Y0 500, Ym 300; 50 pixels per unit both ways.
  const QRect area(0, 100, 600, 450);
  const FigureScale scale{1, 1, 0, 10, -4, 4};
  // With an interval of 1, sample i lies at column 50 + 50 * i. Equal neighbours make level
  // stretches whose row can be checked: samples 1 and 2 span columns 100 to 150, samples 3 and 4
  // span 200 to 250, and samples 5 to 7 span 300 to 400.
  const Vector record(std::vector<double>{0, 1.5, 1.5, 5.5, 5.5, 0.01, 0.01, 0.01});
  auto render = [&](FigurePainter::Layers layers) {
    // The image is larger than the plot area and filled with a colour the painter does not use, so
    // an untouched pixel differs from the white fill inside the frame.
    QImage image(700, 600, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    FigurePainter(area, scale).Paint(painter, layers, record, 1.0);
    return image;
  };

  const QImage image = render(FigurePainter::Layers::LabelsGridAndCurve);
  EXPECT_EQ(image.pixel(75, 120), kWhite);       // fill
  EXPECT_EQ(image.pixel(45, 120), kBackground);  // left of the frame
  EXPECT_EQ(image.pixel(75, 100), kBlack);       // top edge
  EXPECT_EQ(image.pixel(75, 500), kBlack);       // bottom edge
  EXPECT_EQ(image.pixel(50, 120), kRed);         // left edge
  EXPECT_EQ(image.pixel(550, 120), kRed);        // right edge
  EXPECT_EQ(image.pixel(551, 120), kBackground);
  EXPECT_EQ(image.pixel(75, 501), kBackground);
  EXPECT_EQ(image.pixel(75, 300), kGrey);  // solid middle line

  int dotted = 0;  // the vertical grid line at X0 + W div 10
  // Rows 101 to 499 are 399 pixels. A count between 100 and 399 rules out both a missing line and
  // a solid one.
  for (int y = 101; y < 500; ++y) dotted += image.pixel(100, y) == kGrey ? 1 : 0;
  EXPECT_GT(dotted, 100);
  EXPECT_LT(dotted, 399);

  // (1, 1.5)-(2, 1.5) at row (1.5 + 4) * -50 + 500 = 225.
  for (int x = 105; x < 150; x += 5) EXPECT_EQ(image.pixel(x, 225), kBlack) << x;
  // Above the range: drawn outside the frame, row 25.
  for (int x = 205; x < 250; x += 5) EXPECT_EQ(image.pixel(x, 25), kBlack) << x;
  // 0.01 falls at 299.5, truncated to row 299, just above the middle line.
  for (int x = 310; x < 400; x += 10) {
    EXPECT_EQ(image.pixel(x, 299), kBlack) << x;
    EXPECT_EQ(image.pixel(x, 300), kGrey) << x;
  }

  const QImage grid = render(FigurePainter::Layers::LabelsAndGrid);
  // Both pixels lay on the curve in the full drawing and lie on no grid line, so they now show the
  // fill and the untouched background.
  EXPECT_EQ(grid.pixel(120, 225), kWhite);
  EXPECT_EQ(grid.pixel(225, 25), kBackground);
  EXPECT_EQ(grid.pixel(50, 120), kRed);

  const QImage nothing = render(FigurePainter::Layers::None);
  // Without layers not even the white fill is painted.
  EXPECT_EQ(nothing.pixel(75, 120), kBackground);
}
