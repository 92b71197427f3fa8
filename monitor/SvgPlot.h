#pragma once

#include <string>

#include "PlotFigure.h"

// A figure as a standalone SVG picture of width x height pixels: frame, grid, tick labels,
// title, legend, the curves clipped to the plot area and the marked point.
std::string SvgPlot(const PlotFigure& figure, int width, int height);
