/*
 * Turns a chart's size in cells and the page's free room into one print scale, taking the tighter
 * of the width and height ratios.
 */
#include "Dravonix/languages/sfc/SFCPrint.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sfcprint {

double FitScale(const FitInput& in)
{
    if (!in.fitToPage || in.chartWidth <= 0 || in.cell <= 0)
        return 1.0;
    const int digits = static_cast<int>(std::to_string(std::max(0, in.networkCount)).size());
    const double availableWidth = double(in.pageWidth) - double(in.cell) * digits - 100.0;
    const double availableHeight = double(in.bodyHeight) - double(in.footerHeight);
    if (availableWidth <= 0 || availableHeight <= 0)
        return 1.0;
    const double widthRatio = availableWidth / (double(in.cell) * in.chartWidth);
    const double heightRatio = availableHeight / std::max(double(in.cell) * std::max(0, in.chartHeight), availableHeight);
    // As heightRatio is at most 1, a fitted scale never exceeds 0.9: cell 20, width 1000, one
    // network and 22 columns give 880 / 440 = 2, yet 0.9.
    const double scale = 0.9 * std::min(widthRatio, heightRatio);
    return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

} // namespace sfcprint
