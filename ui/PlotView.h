#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>

#include "monitor/PlotFigure.h"
#include "monitor/SeriesFigures.h"

class FileChooser;
class Operator;

// One plot of the monitor, drawn with QPainter from the figure its builder makes for the view's
// size and zoom. The wheel zooms around the pointer (with Shift along time only), dragging pans,
// a double click fits the data again; while fitted the plot follows the run. The context menu
// saves the plot as PNG or SVG.
class PlotView : public QWidget {
 public:
  using Builder = std::function<PlotFigure(const FigureView&)>;

  PlotView(FileChooser& chooser, Operator& op, QWidget* parent = nullptr);

  void SetBuilder(Builder builder);
  // Builds the figure again from the data and repaints.
  void Refresh();
  void FitToData();
  // Zoom by `factor` (< 1 closer) around the data point under pixel `at`.
  void Zoom(double factor, QPointF at, bool timeOnly = false);
  void SaveAs(const std::string& path);
  // Asks for a file and saves, PNG or SVG by its ending.
  void SaveWithChooser();

  const PlotFigure& Figure() const { return figure_; }
  bool Fitted() const { return !view_.x && !view_.y; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  FigureView ViewForSize(int width, int height) const;
  QRectF PlotArea() const;

  FileChooser& chooser_;
  Operator& op_;
  Builder builder_;
  FigureView view_;
  PlotFigure figure_;
  QPoint dragFrom_;
  PlotRange dragX_, dragY_;
};
