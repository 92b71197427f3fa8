/*
 * Draws a ground-motion record as a curve in a labelled grid. The constructor turns the plot area
 * into pixel edges, which the drawing methods share with the scale and do not change. Paint goes
 * from labels to frame to curve, and the curve must come last because the frame is filled with
 * white. Labels are computed from the units per division but the curve from the ranges, so the
 * caller must give a scale in which the two agree.
 */
#include "FigurePainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <cstdio>

#include "monitor/PlotFigure.h"

namespace {
const QColor kGridGrey(105, 105, 105);

QString Format(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return QString::fromLatin1(text);
}

// Truncates toward zero; coordinates far off the surface are held where the raster engine
// still copes with them.
int ToPixel(double v) { return static_cast<int>(HeldOnSurface(v)); }
}  // namespace

// Members are set in the order the header declares them, so the edges must stay declared before
// the frame values computed from them. An area at (0, 0) of 600 x 450 gives x0_ 50, x1_ 550, y0_
// 400, y1_ 0, width_ 500 and middle_ 200.
FigurePainter::FigurePainter(const QRect& plotArea, const FigureScale& scale, QString timeUnit,
                             QString valueUnit)
    : left_(plotArea.x()),
      top_(plotArea.y()),
      right_(plotArea.x() + plotArea.width()),
      bottom_(plotArea.y() + plotArea.height()),
      x0_(left_ + 50),
      x1_(right_ - 50),
      y0_(bottom_ - 50),
      y1_(top_),
      width_(x1_ - x0_),
      middle_((top_ + y0_) / 2),
      scale_(scale),
      timeUnit_(std::move(timeUnit)),
      valueUnit_(std::move(valueUnit)) {}

void FigurePainter::Paint(QPainter& painter, Layers layers, const Vector& record,
                          double interval) const {
  if (layers == Layers::None) return;
  DrawLabels(painter);
  DrawFrameAndGrid(painter);
  if (layers == Layers::LabelsGridAndCurve) DrawCurve(painter, record, interval);
}

void FigurePainter::DrawTextAt(QPainter& painter, int x, int top, const QString& text) const {
  // Text is placed by its top-left corner.
  painter.drawText(x, top + QFontMetrics(painter.font()).ascent(), text);
}

std::vector<FigurePainter::Label> FigurePainter::ScaleLabels() const {
  std::vector<Label> labels;
  // The 100 is the two side margins of 50. For an area 600 wide starting at 0, c is 50 and label 2
  // stands at 2 * 50 + 50 - 5 = 145.
  const int c = (right_ - left_ - 100) / 10;
  for (int i = 0; i <= 10; ++i)
    labels.push_back({QPoint(i * c + x0_ - 5, y0_ + 2), Format(i * scale_.xPerDiv)});
  const int rowHeight = (y0_ - top_) / 8;
  // Values run from -4 divisions at the bottom to +4 at the top, with 0 at j = 4; at 0.5 per
  // division the labels go from -2.00 to 2.00.
  for (int j = 0; j <= 8; ++j)
    labels.push_back({QPoint(left_, y0_ - j * rowHeight - 5), Format((j - 4) * scale_.yPerDiv)});
  return labels;
}

void FigurePainter::DrawLabels(QPainter& painter) const {
  painter.setPen(Qt::black);
  for (const Label& label : ScaleLabels())
    DrawTextAt(painter, label.topLeft.x(), label.topLeft.y(), label.text);
}

void FigurePainter::DrawFrameAndGrid(QPainter& painter) const {
  painter.fillRect(QRect(x0_, y1_, x1_ - x0_, y0_ - y1_), QColor(255, 255, 255));

  painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  painter.drawLine(x0_, y0_, x1_, y0_);
  painter.drawLine(x0_, y1_, x1_, y1_);

  painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::SolidLine));
  painter.drawLine(x0_, y0_, x0_, y1_);
  painter.drawLine(x1_, y0_, x1_, y1_);

  painter.setPen(QPen(kGridGrey, 1, Qt::SolidLine));
  painter.drawLine(x0_, middle_, x1_, middle_);

  painter.setPen(QPen(kGridGrey, 1, Qt::DotLine));
  for (int k = 1; k <= 3; ++k) {
    // Negative, as y1_ lies above y0_, but a line goes on both sides of the middle, so the sign
    // does not matter.
    const int offset = (k * (y1_ - y0_)) / 8;
    painter.drawLine(x0_, middle_ + offset, x1_, middle_ + offset);
    painter.drawLine(x0_, middle_ - offset, x1_, middle_ - offset);
  }
  for (int k = 1; k <= 9; ++k) {
    const int x = x0_ + (k * width_) / 10;
    painter.drawLine(x, y0_, x, y1_);
  }

  painter.setPen(Qt::black);
  DrawTextAt(painter, (left_ + right_) / 2, y0_ + 30,
             timeUnit_.isEmpty() ? QStringLiteral("time") : "time (" + timeUnit_ + ")");
  DrawTextAt(painter, x0_ - 30, middle_, QStringLiteral("GM"));
  // Under the name, ending at the frame.
  if (!valueUnit_.isEmpty()) {
    const QString unit = "(" + valueUnit_ + ")";
    DrawTextAt(painter, x0_ - 4 - QFontMetrics(painter.font()).horizontalAdvance(unit),
               middle_ + QFontMetrics(painter.font()).height(), unit);
  }
}

void FigurePainter::DrawCurve(QPainter& painter, const Vector& record, double interval) const {
  const double sx = (right_ - left_ - 100) / (scale_.xMax - scale_.xMin);
  // Negative, so larger values lie higher. With y0_ 400, y1_ 0 and a range of -2 to 2, sy is -100
  // and a value of 1 lands at (1 + 2) * -100 + 400 = 100.
  const double sy = (y1_ - y0_) / (scale_.yMax - scale_.yMin);
  if (!std::isfinite(sx) || !std::isfinite(sy) || record.Size() < 2) return;
  QPolygon curve;
  curve.reserve(record.Size());
  for (int i = 0; i < record.Size(); ++i) {
    const double t = i * interval;
    curve << QPoint(ToPixel((t - scale_.xMin) * sx + x0_),
                    ToPixel((record[i] - scale_.yMin) * sy + y0_));
  }
  painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  painter.drawPolyline(curve);
}
