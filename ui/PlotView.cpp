#include "PlotView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "FileChooser.h"
#include "monitor/SvgPlot.h"
#include "project/Operator.h"
#include "project/TextFile.h"

namespace {
QColor Colour(uint32_t rgb) { return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }
}  // namespace

PlotView::PlotView(FileChooser& chooser, Operator& op, QWidget* parent)
    : QWidget(parent), chooser_(chooser), op_(op) {
  setMinimumSize(320, 180);
  // Qt skips erasing the background for an opaque widget, so paintEvent must go on filling the
  // whole rectangle first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotView::SetBuilder(Builder builder) {
  builder_ = std::move(builder);
  // A new builder starts fitted, since ranges zoomed on the former figure need not suit its data.
  view_.x.reset();
  view_.y.reset();
  Refresh();
}

FigureView PlotView::ViewForSize(int width, int height) const {
  FigureView view = view_;
  // Held at 1 or more, so a widget smaller than its margins still gives the builder a positive
  // size.
  view.width = std::max(1, width - PlotFigure::kLeft - PlotFigure::kRight);
  view.height = std::max(1, height - PlotFigure::kTop - PlotFigure::kBottom);
  return view;
}

void PlotView::Refresh() {
  // Without a builder the present figure stays and is only repainted.
  if (builder_) figure_ = builder_(ViewForSize(width(), height()));
  update();
}

void PlotView::FitToData() {
  view_.x.reset();
  view_.y.reset();
  Refresh();
}

QRectF PlotView::PlotArea() const {
  return QRectF(PlotFigure::kLeft, PlotFigure::kTop,
                width() - PlotFigure::kLeft - PlotFigure::kRight,
                height() - PlotFigure::kTop - PlotFigure::kBottom);
}

void PlotView::Zoom(double factor, QPointF at, bool timeOnly) {
  const QRectF area = PlotArea();
  if (area.width() <= 0 || area.height() <= 0) return;
  const double cx = figure_.x.min + (at.x() - area.left()) / area.width() * figure_.x.Span();
  const double cy = figure_.y.min + (area.bottom() - at.y()) / area.height() * figure_.y.Span();
  view_.x = DrawableRange({cx - (cx - figure_.x.min) * factor, cx + (figure_.x.max - cx) * factor});
  if (!timeOnly)
    view_.y =
        DrawableRange({cy - (cy - figure_.y.min) * factor, cy + (figure_.y.max - cy) * factor});
  Refresh();
}

void PlotView::SaveAs(const std::string& path) {
  const QString file = QString::fromStdString(path);
  bool saved = false;
  if (file.endsWith(".svg", Qt::CaseInsensitive)) {
    // The figure again at the widget's size, as it is shown.
    const std::string svg =
        SvgPlot(builder_ ? builder_(ViewForSize(width(), height())) : figure_, width(), height());
    // Create returns a failure that tests false on success, hence the negation.
    saved = !TextFile::Create(path, svg);
  } else {
    // Any other ending, or none, gets a PNG of the widget as drawn; the path is used unchanged.
    saved = grab().save(file, "PNG");
  }
  if (!saved) op_.ShowMessage("The plot could not be saved to " + path, Operator::Icon::Warning);
}

void PlotView::SaveWithChooser() {
  const std::optional<std::string> path =
      chooser_.SaveFile({"PNG picture (*.png)", "SVG drawing (*.svg)"}, "plot.png");
  if (path) SaveAs(*path);
}

void PlotView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QRectF area = PlotArea();
  if (area.width() <= 0 || area.height() <= 0) return;
  const PlotFigure& f = figure_;
  const double sx = area.width() / f.x.Span();
  const double sy = area.height() / f.y.Span();
  auto toPixel = [&](const PlotPoint& p) {
    return QPointF(HeldOnSurface(area.left() + (p.x - f.x.min) * sx),
                   HeldOnSurface(area.bottom() - (p.y - f.y.min) * sy));
  };

  QFont font = painter.font();
  font.setPixelSize(11);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  if (!f.note.empty()) {
    // Nothing to plot: the title and why, no axes that would suggest values.
    painter.setPen(Qt::black);
    painter.drawText(QPointF(area.left(), 17), QString::fromStdString(f.title));
    painter.setPen(QColor(0x60, 0x60, 0x60));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QString::fromStdString(f.note));
    return;
  }
  painter.setPen(QColor(0xe0, 0xe0, 0xe0));
  for (const AxisTick& tick : AxisTicks(f.x, 8)) {
    const double x = toPixel({tick.value, f.y.min}).x();
    painter.setPen(QColor(0xe0, 0xe0, 0xe0));
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    const QString label = QString::fromStdString(tick.label);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(x - metrics.horizontalAdvance(label) / 2.0, area.bottom() + 14),
                     label);
  }
  for (const AxisTick& tick : AxisTicks(f.y, 6, f.yTicks)) {
    const double y = toPixel({f.x.min, tick.value}).y();
    painter.setPen(QColor(0xe0, 0xe0, 0xe0));
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    const QString label = QString::fromStdString(tick.label);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(area.left() - 4 - metrics.horizontalAdvance(label), y + 4), label);
  }
  painter.setPen(QColor(0x40, 0x40, 0x40));
  painter.drawRect(area);

  QFont bold = font;
  bold.setPixelSize(13);
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(area.left(), 17), QString::fromStdString(f.title));
  painter.setFont(font);
  const QString xLabel = QString::fromStdString(f.xLabel);
  painter.drawText(
      QPointF(area.center().x() - metrics.horizontalAdvance(xLabel) / 2.0, height() - 6), xLabel);
  painter.save();
  painter.translate(12, area.center().y());
  painter.rotate(-90);
  const QString yLabel = QString::fromStdString(f.yLabel);
  painter.drawText(QPointF(-metrics.horizontalAdvance(yLabel) / 2.0, 0), yLabel);
  painter.restore();

  double legendX = area.right() - 4;
  for (auto it = f.curves.rbegin(); it != f.curves.rend(); ++it) {
    const QString name = QString::fromStdString(it->name);
    legendX -= metrics.horizontalAdvance(name);
    painter.setPen(Colour(it->rgb));
    painter.drawText(QPointF(legendX, 17), name);
    legendX -= 14;
  }

  // Thin cosmetic lines without antialiasing take the rasteriser's fast path: the exchanges
  // share this thread.
  painter.setClipRect(area);
  for (const PlotCurve& curve : f.curves) {
    if (curve.points.empty()) continue;
    QPolygonF line;
    line.reserve(static_cast<int>(curve.points.size()));
    for (const PlotPoint& p : curve.points) line << toPixel(p);
    QPen pen(Colour(curve.rgb), 0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawPolyline(line);
  }
  for (const PlotLevel& level : f.levels) {
    QPen pen(Colour(level.rgb), 0, Qt::DashLine);
    pen.setCosmetic(true);
    painter.setPen(pen);
    const QString name = QString::fromStdString(level.name);
    if (level.vertical) {
      const double x = toPixel({level.value, f.y.min}).x();
      painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
      painter.drawText(QPointF(x + 3, area.top() + 12), name);
    } else {
      const double y = toPixel({f.x.min, level.value}).y();
      painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
      // Below the line, clear of the legend above the area.
      painter.drawText(QPointF(area.right() - 4 - metrics.horizontalAdvance(name), y + 12), name);
    }
  }
  painter.setRenderHint(QPainter::Antialiasing);
  if (f.marker) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(toPixel(*f.marker), 4.0, 4.0);
  }
}

void PlotView::resizeEvent(QResizeEvent*) { Refresh(); }

void PlotView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0.0) return;
  // With a power, opposite turns cancel out: one notch forward scales the range by 0.8, one back
  // by 1.25. Fractions of a notch work too.
  Zoom(std::pow(0.8, notches), event->position(), event->modifiers() & Qt::ShiftModifier);
  event->accept();
}

void PlotView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragFrom_ = event->pos();
  // The ranges at the press are kept because each move is measured from the press, not from the
  // previous move; rounding therefore does not add up during a drag.
  dragX_ = figure_.x;
  dragY_ = figure_.y;
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const QRectF area = PlotArea();
  if (area.width() <= 0 || area.height() <= 0) return;
  const QPoint moved = event->pos() - dragFrom_;
  const double dx = moved.x() / area.width() * dragX_.Span();
  const double dy = moved.y() / area.height() * dragY_.Span();
  view_.x = DrawableRange({dragX_.min - dx, dragX_.max - dx});
  view_.y = DrawableRange({dragY_.min + dy, dragY_.max + dy});
  Refresh();
}

void PlotView::mouseDoubleClickEvent(QMouseEvent*) { FitToData(); }

void PlotView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction("Fit to data", this, [this] { FitToData(); });
  menu.addSeparator();
  menu.addAction("Save plot as PNG or SVG...", this, [this] { SaveWithChooser(); });
  // exec returns only once the menu has closed, so the menu can live on the stack.
  menu.exec(event->globalPos());
}
