// The fit-to-page scale of a printed chart, degenerate pages and charts included.
#include <cmath>

#include <gtest/gtest.h>

#include "Dravonix/languages/sfc/SFCPrint.h"

// Works out the print scale for a table of page and chart sizes and compares it with a value
// worked out by hand. A fitted chart gets the smaller of its width and height ratios, at most 1,
// times 0.9; without a fit, or with an impossible size, the scale is 1.0.
TEST(SfcPrint, FitScaleTable)
{
    using sfcprint::FitInput;
    struct Case {
        FitInput in;
        // For the tall chart, 460 rows of cell 10 are 4600 against 2300 of height: ratio 0.5,
        // scale 0.45.
        double expected;
        const char* what;
    };
    // Page 2100 wide, body 2800 high with a 500 footer: 2300 of height; cell 10, one network (1 digit).
    const Case cases[] = {
        {{true, 1, 50, 20, 10, 2100, 2800, 500}, 0.9 * 1.0, "narrow and short: the height ratio stays 1"},
        {{true, 1, 400, 20, 10, 2100, 2800, 500}, 0.9 * (1990.0 / 4000.0), "wide chart: the width decides"},
        {{true, 1, 50, 460, 10, 2100, 2800, 500}, 0.9 * (2300.0 / 4600.0), "tall chart: the height decides"},
        {{true, 12, 50, 20, 10, 2100, 2800, 500}, 0.9 * 1.0, "two digits of networks"},
        {{false, 1, 400, 460, 10, 2100, 2800, 500}, 1.0, "no fit: 1.0"},
        {{true, 1, 0, 20, 10, 2100, 2800, 500}, 1.0, "an empty chart (W = 0)"},
        {{true, 1, 50, 20, 10, 80, 2800, 500}, 1.0, "a page narrower than the margin"},
        {{true, 1, 50, 20, 10, 2100, 400, 500}, 1.0, "a footer taller than the body"},
        {{true, 1, 50, 20, 0, 2100, 2800, 500}, 1.0, "a cell of no size"},
    };
    for (const Case& c : cases) {
        const double scale = sfcprint::FitScale(c.in);
        EXPECT_NEAR(scale, c.expected, 1e-9) << c.what;
        // A zero width, a zero cell or a body of 400 under a footer of 500 must not come through
        // as an infinite or negative scale.
        EXPECT_TRUE(std::isfinite(scale) && scale > 0) << c.what;
    }
}
