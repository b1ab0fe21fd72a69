#pragma once
// Reduces the samples of a visible x range to at most four per pixel column: the column's first, lowest,
// highest and last sample, in sample order. A line through them looks as the line through every sample
// does at that width, so drawing costs the plot's width, not the sample count.
#include <cstddef>
#include <functional>
#include <vector>

#include "QeDrawing/Track.h"

namespace qe::drawing {
struct ColumnPoint {
    int column = 0; // -1: the sample just left of the range, `columns`: the one just right of it
    Sample sample;
};

// The samples at(first) .. at(last - 1), in x order, over [x0, x1] split into `columns` columns. The
// sample before the range and the one after it (when the range does not reach the ends) are kept as
// columns -1 and `columns`, so that the line runs to the plot's edges. NaN values are left out.
void Decimate(const std::function<const Sample&(size_t)>& at, size_t first, size_t last, size_t size, double x0,
              double x1, int columns, std::vector<ColumnPoint>& out);
// The same over a ring (the visible part found by binary search when its x are in order).
void DecimateRing(const SampleRing& ring, double x0, double x1, int columns, std::vector<ColumnPoint>& out);
} // namespace qe::drawing
