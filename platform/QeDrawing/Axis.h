#pragma once
// Axis arithmetic of the strip chart: 1-2-5 steps, fitting a value range into a band, and the numbers as the
// chart and its file print them.
#include <string>

namespace qe::drawing {
// Vertical divisions of a track's band (the offset stands on the middle one).
inline constexpr int kVerticalDivisions = 8;
// Horizontal divisions across the plot.
inline constexpr int kHorizontalDivisions = 10;

// The smallest value of the form {1, 2, 5} x 10^k that is at least `value` (> 0, finite); 1 otherwise.
double NiceStepAtLeast(double value);
// The next 1-2-5 step above or below `step`.
double NextNiceStep(double step);
double PreviousNiceStep(double step);
// Whether the value is a 1-2-5 step (within rounding).
bool IsNiceStep(double value);

struct VerticalFit {
    double valuePerDivision = 1;
    double offset = 0; // the value on the band's middle line
};
// A 1-2-5 value per division and an offset (a multiple of it) that put [minimum, maximum] inside the band,
// a quarter division clear of its edges. Equal ends give a band around the value; non-finite ends give 1/0.
VerticalFit FitRange(double minimum, double maximum);

// The shortest text that reads back to the same double ("0.1", "1e+300"); "NaN", "INF", "-INF".
std::string ShortestText(double value);
// printf's "%g" of the value, as wide text.
std::wstring FormatG(double value);
} // namespace qe::drawing
