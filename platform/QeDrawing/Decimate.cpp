/*
 * Thins samples to a few per pixel column before they are drawn. DecimateWith walks an index range
 * once, gathers the current column's extremes and emits them when the column changes; Decimate and
 * DecimateRing both feed it. A ring in x order goes through in one call, an unordered one run by
 * run.
 */
#include "QeDrawing/Decimate.h"

#include <cmath>

namespace qe::drawing {
namespace {
// Sample indices, not values, so that the picks can be put out in sample order.
struct Column {
    size_t first = 0, low = 0, high = 0, last = 0;
    bool used = false;
};

template <class At>
void DecimateWith(const At& at, size_t first, size_t last, size_t size, double x0, double x1, int columns,
                  std::vector<ColumnPoint>& out)
{
    out.clear();
    if (columns <= 0 || !(x1 > x0))
        return;
    // The neighbours outside the range, so that the line reaches the edges.
    for (size_t i = first; i-- > 0;)
        if (!std::isnan(at(i).y)) {
            out.push_back({-1, at(i)});
            break;
        }
    const double perColumn = columns / (x1 - x0);
    Column current;
    int currentColumn = -1;
    auto flush = [&] {
        if (!current.used)
            return;
        size_t picks[4] = {current.first, current.low < current.high ? current.low : current.high,
                           current.low < current.high ? current.high : current.low, current.last};
        // The picks never decrease, so comparing with the previous one removes all duplicates. A
        // column rising from sample 10 to 14 has picks 10, 10, 14, 14 and yields two points.
        size_t previous = size_t(-1);
        for (size_t p : picks)
            if (p != previous) {
                out.push_back({currentColumn, at(p)});
                previous = p;
            }
        current = Column();
    };
    for (size_t i = first; i < last; ++i) {
        const Sample& s = at(i);
        if (std::isnan(s.y) || std::isnan(s.x))
            continue;
        const double position = (s.x - x0) * perColumn;
        // A sample exactly at x1 lands on `columns` and is put into the last column. With 100
        // columns over 0 to 50, x = 25 gives column 50 and x = 50 gives 99 instead of 100.
        const int column = position < 0 ? 0 : position >= columns ? columns - 1 : int(position);
        if (column != currentColumn) {
            flush();
            currentColumn = column;
        }
        if (!current.used) {
            current = {i, i, i, i, true};
            continue;
        }
        // Strict comparisons keep the earliest of equal extremes.
        if (s.y < at(current.low).y)
            current.low = i;
        if (s.y > at(current.high).y)
            current.high = i;
        current.last = i;
    }
    flush();
    for (size_t i = last; i < size; ++i)
        if (!std::isnan(at(i).y)) {
            out.push_back({columns, at(i)});
            break;
        }
}
} // namespace

void Decimate(const std::function<const Sample&(size_t)>& at, size_t first, size_t last, size_t size, double x0,
              double x1, int columns, std::vector<ColumnPoint>& out)
{
    DecimateWith(at, first, last, size, x0, x1, columns, out);
}

void DecimateRing(const SampleRing& ring, double x0, double x1, int columns, std::vector<ColumnPoint>& out)
{
    auto at = [&ring](size_t i) -> const Sample& { return ring.At(i); };
    if (ring.Sorted()) {
        DecimateWith(at, ring.LowerBound(x0), ring.UpperBound(x1), ring.Size(), x0, x1, columns, out);
        return;
    }
    // Abscissas out of order: every sample inside the range, in sample order; no neighbours.
    out.clear();
    std::vector<ColumnPoint> part;
    size_t i = 0;
    while (i < ring.Size()) {
        size_t j = i;
        // Extends the run while samples stay inside the range. A NaN abscissa fails both
        // comparisons and so ends it.
        while (j < ring.Size() && ring.At(j).x >= x0 && ring.At(j).x <= x1)
            ++j;
        if (j > i) {
            DecimateWith(at, i, j, i, x0, x1, columns, part); // size i: no right neighbour
            // Each call may add a left neighbour as column -1, which is dropped here because it is
            // not part of the visible run.
            for (const ColumnPoint& p : part)
                if (p.column >= 0)
                    out.push_back(p);
        }
        // Sample j is outside the range or past the end, so the search resumes behind it.
        i = j + 1;
    }
}
} // namespace qe::drawing
