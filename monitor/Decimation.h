#pragma once

#include <vector>

#include "PlotFigure.h"
#include "RunSeries.h"

// The points of a curve an area of width x height pixels can show, in data coordinates. y is
// mapped through `transform` first when given (log10 for the corrections). A point whose x or y
// is NaN or infinite (as given or as transformed) is left out.
//
// Over x in step order (time histories) the curve is reduced to the first, lowest, highest and
// last point of each pixel column within the x range (plus one point beyond each end), so no peak
// is lost. Over x in any order (hysteresis) a point is kept once it lies a pixel away from the
// last kept one, and at most about kMostLoopPoints of them are kept (evenly thinned, the last one
// always), so a redraw stays within its budget however wildly the loop jumps.
constexpr size_t kMostLoopPoints = 20000;
std::vector<PlotPoint> DecimateInOrder(const SeriesColumn& x, const SeriesColumn& y,
                                       const PlotRange& xRange, int width,
                                       double (*transform)(double) = nullptr);
std::vector<PlotPoint> DecimateAnyOrder(const SeriesColumn& x, const SeriesColumn& y,
                                        const PlotRange& xRange, const PlotRange& yRange, int width,
                                        int height);
