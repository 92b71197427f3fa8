#pragma once

#include <QRect>
#include <QString>
#include <vector>

#include "numerics/Vector.h"

class QPainter;

// The scale of the ground-motion figure: units per division and the ranges shown.
struct FigureScale {
  double xPerDiv = 0.0;
  double yPerDiv = 0.0;
  double xMin = 0.0;
  double xMax = 0.0;
  double yMin = 0.0;
  double yMax = 0.0;
};

// Draws the ground-motion figure onto any painter, in the coordinates of the plot area's
// rectangle: a frame of 10 x 8 divisions, its scale labels, and the record as a line through
// (i * interval, record[i]). The axes' units are printed where given.
class FigurePainter {
 public:
  enum class Layers { None, LabelsAndGrid, LabelsGridAndCurve };

  FigurePainter(const QRect& plotArea, const FigureScale& scale, QString timeUnit = {},
                QString valueUnit = {});

  void Paint(QPainter& painter, Layers layers, const Vector& record, double interval) const;

  struct Label {
    QPoint topLeft;
    QString text;
  };
  // The eleven time labels under the frame, then the nine value labels left of it.
  std::vector<Label> ScaleLabels() const;

  void DrawLabels(QPainter& painter) const;
  void DrawFrameAndGrid(QPainter& painter) const;
  // Nothing is drawn for an empty range: its scale factor would be infinite.
  void DrawCurve(QPainter& painter, const Vector& record, double interval) const;

 private:
  void DrawTextAt(QPainter& painter, int x, int top, const QString& text) const;

  // The plot area as left, top, right, bottom edges (right and bottom just outside it).
  int left_, top_, right_, bottom_;
  // The graph frame inside it.
  int x0_, x1_, y0_, y1_, width_, middle_;
  FigureScale scale_;
  QString timeUnit_, valueUnit_;
};
