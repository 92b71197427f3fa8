/*
 * Writes a PlotFigure as one SVG picture and returns its text. The parts are appended in painting
 * order, later ones covering earlier ones: background, title, grid with tick labels, frame, axis
 * labels, curves, limit lines, marker and legend. The figure's ranges have to be settled and have
 * a span above zero beforehand, since the scales divide by it. Texts taken from the figure go
 * through MarkupText before they join the markup.
 */
#include "SvgPlot.h"

#include <cmath>
#include <cstdio>

#include "MarkupText.h"

namespace {

// The mask leaves 24 bits, so the text is at most six digits, which with the # and the end mark
// fill the eight characters.
std::string Colour(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffffu);
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

std::string SvgPlot(const PlotFigure& figure, int width, int height) {
  const double left = PlotFigure::kLeft, top = PlotFigure::kTop;
  const double right = width - PlotFigure::kRight, bottom = height - PlotFigure::kBottom;
  // Pixels per unit: with x from 0 to 10 over 500 pixels, sx is 50 and the value 4 lies 200 pixels
  // right of the left edge.
  const double sx = (right - left) / figure.x.Span();
  const double sy = (bottom - top) / figure.y.Span();
  auto px = [&](double x) { return HeldOnSurface(left + (x - figure.x.min) * sx); };
  // SVG counts y downwards, so the distance is taken off the bottom edge: y.min falls on the
  // bottom, y.max on the top.
  auto py = [&](double y) { return HeldOnSurface(bottom - (y - figure.y.min) * sy); };

  // An id of its own per picture, since a report holds many in one page.
  static int pictures = 0;
  // The counter is not reset, so two calls with the same figure return texts that differ in this
  // id.
  const std::string clip = "plotArea" + std::to_string(++pictures);

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) +
                    "\" font-family=\"sans-serif\" font-size=\"11\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<clipPath id=\"" + clip + "\"><rect x=\"" + Number(left) + "\" y=\"" + Number(top) +
         "\" width=\"" + Number(right - left) + "\" height=\"" + Number(bottom - top) +
         "\"/></clipPath>\n";
  svg += "<text x=\"" + Number(left) + "\" y=\"17\" font-size=\"13\" font-weight=\"bold\">" +
         MarkupText(figure.title) + "</text>\n";
  // A note takes the place of the whole plot: only the title is kept, and the picture is closed
  // here.
  if (!figure.note.empty())
    return svg + "<text x=\"" + Number((left + right) / 2) + "\" y=\"" +
           Number((top + bottom) / 2) + "\" text-anchor=\"middle\" fill=\"#606060\">" +
           MarkupText(figure.note) + "</text>\n</svg>\n";

  for (const AxisTick& tick : AxisTicks(figure.x, 8)) {
    const std::string x = Number(px(tick.value));
    svg += "<line x1=\"" + x + "\" y1=\"" + Number(top) + "\" x2=\"" + x + "\" y2=\"" +
           Number(bottom) + "\" stroke=\"#e0e0e0\"/>\n";
    svg += "<text x=\"" + x + "\" y=\"" + Number(bottom + 14) + "\" text-anchor=\"middle\">" +
           MarkupText(tick.label) + "</text>\n";
  }
  for (const AxisTick& tick : AxisTicks(figure.y, 6, figure.yTicks)) {
    const std::string y = Number(py(tick.value));
    svg += "<line x1=\"" + Number(left) + "\" y1=\"" + y + "\" x2=\"" + Number(right) + "\" y2=\"" +
           y + "\" stroke=\"#e0e0e0\"/>\n";
    svg += "<text x=\"" + Number(left - 4) + "\" y=\"" + Number(py(tick.value) + 4) +
           "\" text-anchor=\"end\">" + MarkupText(tick.label) + "</text>\n";
  }
  svg += "<rect x=\"" + Number(left) + "\" y=\"" + Number(top) + "\" width=\"" +
         Number(right - left) + "\" height=\"" + Number(bottom - top) +
         "\" fill=\"none\" stroke=\"#404040\"/>\n";
  svg += "<text x=\"" + Number((left + right) / 2) + "\" y=\"" + Number(height - 6.0) +
         "\" text-anchor=\"middle\">" + MarkupText(figure.xLabel) + "</text>\n";
  svg += "<text transform=\"translate(12," + Number((top + bottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">" + MarkupText(figure.yLabel) + "</text>\n";

  // The clip keeps curves, limit lines and marker inside the frame when the view is zoomed in.
  // Without fill="none" a polyline would be painted as a filled area, so the texts and the marker
  // in this group set a fill of their own.
  svg += "<g clip-path=\"url(#" + clip + ")\" fill=\"none\" stroke-width=\"1.2\">\n";
  for (const PlotCurve& curve : figure.curves) {
    if (curve.points.empty()) continue;
    svg += "<polyline stroke=\"" + Colour(curve.rgb) + "\" points=\"";
    for (const PlotPoint& p : curve.points) svg += Number(px(p.x)) + "," + Number(py(p.y)) + " ";
    svg += "\"/>\n";
  }
  for (const PlotLevel& level : figure.levels) {
    // Both strings begin with the quote that closes the attribute before them. Only stroke also
    // ends its element; fill leaves it open for further attributes.
    const std::string stroke =
        "\" stroke=\"" + Colour(level.rgb) + "\" stroke-dasharray=\"6 4\"/>\n";
    const std::string fill = "\" fill=\"" + Colour(level.rgb) + "\" stroke=\"none\"";
    if (level.vertical) {
      const std::string x = Number(px(level.value));
      svg += "<line x1=\"" + x + "\" y1=\"" + Number(top) + "\" x2=\"" + x + "\" y2=\"" +
             Number(bottom) + stroke;
      svg += "<text x=\"" + Number(px(level.value) + 3) + "\" y=\"" + Number(top + 12) + fill +
             ">" + MarkupText(level.name) + "</text>\n";
    } else {
      const std::string y = Number(py(level.value));
      svg += "<line x1=\"" + Number(left) + "\" y1=\"" + y + "\" x2=\"" + Number(right) +
             "\" y2=\"" + y + stroke;
      // The name sits below its line, at the right end inside the frame. The negative line of a
      // limit has an empty name and so shows no text.
      svg += "<text x=\"" + Number(right - 4) + "\" y=\"" + Number(py(level.value) + 12) + fill +
             " text-anchor=\"end\">" + MarkupText(level.name) + "</text>\n";
    }
  }
  // Comes last in the group so that it lies on top of the curves and limit lines.
  if (figure.marker)
    svg += "<circle cx=\"" + Number(px(figure.marker->x)) + "\" cy=\"" +
           Number(py(figure.marker->y)) + "\" r=\"4\" fill=\"#000000\"/>\n";
  svg += "</g>\n";

  // The legend is laid from the right edge leftwards, so the curves are taken in reverse and read
  // in their own order from left to right.
  double legendX = right - 4;
  for (auto it = figure.curves.rbegin(); it != figure.curves.rend(); ++it) {
    svg += "<text x=\"" + Number(legendX) + "\" y=\"17\" text-anchor=\"end\" fill=\"" +
           Colour(it->rgb) + "\">" + MarkupText(it->name) + "</text>\n";
    // The width of a name is estimated, not measured: 7 pixels per byte and a gap of 14, so DOF 1
    // with its five characters moves the next name 49 pixels left.
    legendX -= 7.0 * static_cast<double>(it->name.size()) + 14.0;
  }
  return svg + "</svg>\n";
}
