#pragma once
// The fit-to-page scale of a printed SFC chart (no toolkit): the chart's single network is scaled to the width
// the page leaves beside the network number and to the body's height above the footer, and then 10 % smaller.
// A chart lower than the page keeps the height ratio at 1. Degenerate inputs never give an infinite, zero or
// negative scale: an empty chart (no width), a cell of no size, or a page leaving no room print at 1.0.
namespace sfcprint {

struct FitInput {
    bool fitToPage = true;
    int networkCount = 1;  // its decimal digits take room beside the chart
    int chartWidth = 0;    // cells
    int chartHeight = 0;   // cells
    int cell = 0;          // the print cell's side
    int pageWidth = 0;
    int bodyHeight = 0;
    int footerHeight = 0;
};

double FitScale(const FitInput& input);

} // namespace sfcprint
