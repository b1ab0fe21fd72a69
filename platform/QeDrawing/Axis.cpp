/*
 * Does the arithmetic behind the chart's scales. Steps are split into a mantissa of 1, 2 or 5 and
 * a power of ten, moved up or down, and put together again; FitRange uses them to choose a scale
 * and a middle value for a range. The two text functions print numbers.
 */
#include "QeDrawing/Axis.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qe::drawing {
namespace {
// Mantissa (1, 2 or 5) and exponent of a 1-2-5 step.
void SplitStep(double step, int& mantissa, int& exponent)
{
    exponent = int(std::floor(std::log10(step)));
    const double m = step / std::pow(10.0, exponent);
    mantissa = m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10;
    // A mantissa of 7.5 or more rounds up into the next decade: 8 becomes 1 x 10^1.
    if (mantissa == 10) {
        mantissa = 1;
        ++exponent;
    }
}

double MakeStep(int mantissa, int exponent)
{
    // Negative exponents divide by a positive power, which is exact for small exponents, so 0.1
    // comes out as 1/10 and not as a rounded product.
    return exponent >= 0 ? mantissa * std::pow(10.0, exponent) : mantissa / std::pow(10.0, -exponent);
}
} // namespace

double NiceStepAtLeast(double value)
{
    if (!(value > 0) || !std::isfinite(value))
        return 1.0;
    const int exponent = int(std::floor(std::log10(value)));
    // Starts one decade low in case the logarithm was rounded up. For 30 it passes 1, 2, 5, 10 and
    // 20 and returns 50.
    for (int e = exponent - 1; e <= exponent + 1; ++e)
        for (int m : {1, 2, 5}) {
            const double step = MakeStep(m, e);
            // A relative tolerance, so that 0.3 (stored a little above) still gives 0.5 and 2 stays 2.
            if (step >= value * (1 - 1e-12))
                return step;
        }
    return MakeStep(1, exponent + 2);
}

double NextNiceStep(double step)
{
    int m, e;
    SplitStep(step, m, e);
    return m == 1 ? MakeStep(2, e) : m == 2 ? MakeStep(5, e) : MakeStep(1, e + 1);
}

double PreviousNiceStep(double step)
{
    int m, e;
    SplitStep(step, m, e);
    return m == 5 ? MakeStep(2, e) : m == 2 ? MakeStep(1, e) : MakeStep(5, e - 1);
}

bool IsNiceStep(double value)
{
    if (!(value > 0) || !std::isfinite(value))
        return false;
    int m, e;
    SplitStep(value, m, e);
    return std::fabs(MakeStep(m, e) - value) <= 1e-9 * value;
}

VerticalFit FitRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum)
        return {};
    // Eight divisions give 4 - 0.25 = 3.75 on each side.
    constexpr double half = kVerticalDivisions / 2.0 - 0.25; // usable divisions each side of the middle
    if (minimum == maximum) {
        const double step = NiceStepAtLeast(minimum == 0 ? 1.0 : std::fabs(minimum) / half);
        return {step, minimum};
    }
    double step = NiceStepAtLeast((maximum - minimum) / (2 * half));
    // Rounding the offset to a multiple of the step can push an end out of the band, and then the
    // next step is tried. For 0 to 7.5, step 1 gives offset 4 and a lower limit of 0.25, which
    // misses 0; step 2 gives offset 4 and covers -3.5 to 11.5.
    for (int tries = 0; tries < 8; ++tries, step = NextNiceStep(step)) {
        const double offset = std::round((minimum + maximum) / 2 / step) * step;
        if (minimum >= offset - half * step && maximum <= offset + half * step)
            return {step, offset};
    }
    return {step, (minimum + maximum) / 2};
}

std::string ShortestText(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null, so the length comes from its end pointer.
    return std::string(buffer, result.ptr);
}

std::wstring FormatG(double value)
{
    wchar_t buffer[64];
    std::swprintf(buffer, 64, L"%g", value);
    return buffer;
}
} // namespace qe::drawing
