// The memory report of a build from its figures: which lines, which low-memory warnings.
#include <gtest/gtest.h>

#include "QeBase/Utf8.h"
#include "QeProjectCore/build/MemoryReport.h"
#include "QeProjectCore/store/ProjectStrings.h"

namespace {
using qe::build::MemoryFigures;
using qe::store::FormatString;

// Figures with room everywhere: 1000 code units of 4000, a data area of 8192 with 4096 free, bit data 64
// of 64 free, retained 256 of 512 free, no auxiliary area.
MemoryFigures Roomy()
{
    MemoryFigures f;
    // The code pair is used and free, 1000 + 3000 = 4000, whereas the data, bit and retained pairs
    // below are size and free. Mixing them up would change the expected figures without a compile
    // error.
    f.code = {1000, 3000};
    f.codeFreeForWarning = 3000;
    f.maxCodeSize = 4000;
    f.usedData = 4096;
    f.data = {8192, 4096};
    f.bit = {64, 64};
    f.retained = {512, 256};
    return f;
}

// The message number of each line, told by the first characters of the message texts; 0 for the closing
// line.
std::vector<unsigned> Messages(const std::vector<std::wstring>& lines)
{
    // A line is recognised by the first 8 characters of a message, so the eight messages must
    // differ within them. The closing line matches none and keeps 0.
    std::vector<unsigned> numbers;
    for (const std::wstring& line : lines) {
        unsigned number = 0;
        for (unsigned n : {20018u, 20019u, 20207u, 20208u, 20209u, 20210u, 20211u, 20239u})
            if (line.rfind(qe::store::LoadString(n).substr(0, 8), 0) == 0)
                number = n;
        numbers.push_back(number);
    }
    return numbers;
}

// The cases are deltas: every one starts from a fresh set of roomy figures, so no change leaks
// into the next. The changes are plain function pointers, hence lambdas without captures.
TEST(MemoryReport, LinesAndWarningsPerArea)
{
    struct Case {
        const char* what;
        void (*change)(MemoryFigures&);
        std::vector<unsigned> lines; // message numbers, 0 the closing line
        std::vector<int> warnings;
    } cases[] = {
        {"room everywhere", [](MemoryFigures&) {}, {20018, 20019, 20209, 20210, 0}, {}},
        {"code area 95 % used",
         [](MemoryFigures& f) {
             // The limit is a tenth of the maximum: 400 of 4000. With 200 free the warning comes;
             // with exactly 400, in the next case, it does not.
             f.code = {3800, 200};
             f.codeFreeForWarning = 200;
         },
         {20018, 20019, 20209, 20210, 0},
         {2063}},
        {"exactly a tenth free is enough",
         [](MemoryFigures& f) { f.codeFreeForWarning = 400; },
         {20018, 20019, 20209, 20210, 0},
         {}},
        {"maximum code size 0: no code warning",
         [](MemoryFigures& f) {
             f.codeFreeForWarning = 0;
             f.maxCodeSize = 0;
         },
         {20018, 20019, 20209, 20210, 0},
         {}},
        {"the code area selected last decides",
         [](MemoryFigures& f) {
             f.moreCode = {{10, 990}, {95, 5}};
             f.codeFreeForWarning = 5;
             f.maxCodeSize = 100;
         },
         {20018, 20239, 20239, 20019, 20209, 20210, 0},
         {2063}},
        {"every data area nearly full, in the warning order",
         [](MemoryFigures& f) {
             // All four fall below a tenth, the retained area by the smallest margin: 50 free
             // against 51.2 of 512. The warning numbers are expected in area order, not sorted.
             f.data = {8192, 10};
             f.aux = {1024, 1};
             f.bit = {64, 0};
             f.retained = {512, 50};
         },
         {20018, 20019, 20211, 20209, 20210, 0},
         {2064, 2075, 2065, 2066}},
        {"areas the target lacks: no line, no warning",
         [](MemoryFigures& f) {
             f.bit = {0, 0};
             f.retained = {0, 0};
         },
         {20018, 20019, 0},
         {}},
        {"data area size given by the application: used sizes only",
         [](MemoryFigures& f) {
             // The auxiliary area is given a size here to show that its line is dropped as well in
             // this mode.
             f.usedSizesOnly = true;
             f.aux = {1024, 512};
         },
         {20207, 20208, 0},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFigures f = Roomy();
        c.change(f);
        const auto report = qe::build::ReportMemory(f);
        EXPECT_EQ(Messages(report.lines), c.lines);
        EXPECT_EQ(report.warnings, c.warnings);
    }
}

TEST(MemoryReport, FiguresAndUnits)
{
    MemoryFigures f = Roomy();
    // Changes the unit of the code lines to Word; the data lines must stay with Byte.
    f.codeByWords = true;
    f.moreCode = {{2048, 1024}};
    f.aux = {4096, 1024};
    const auto report = qe::build::ReportMemory(f);
    ASSERT_EQ(report.lines.size(), 7u);
    // Every amount is followed by its whole multiples of 1024, rounded down: 1000 gives 0, 3000
    // gives 2 and 4000 gives 3. The last amount is the sum of used and free.
    EXPECT_EQ(report.lines[0], FormatString(20018, 1000, 0, L"Word", 3000, 2, L"Word", 4000, 3, L"Word"));
    // The leading 1 is the number of the further area, repeated before each amount: 2048 used,
    // 1024 free, 3072 together.
    EXPECT_EQ(report.lines[1], FormatString(20239, 1, 2048, 2, L"Word", 1, 1024, 1, L"Word", 1, 3072, 3, L"Word"));
    EXPECT_EQ(report.lines[2], FormatString(20019, 4096, 4, L"Byte", 4096, 4, L"Byte", 8192, 8, L"Byte"));
    EXPECT_EQ(report.lines[3], FormatString(20211, 4096, 4, L"Byte", 1024, 1, L"Byte"));
    EXPECT_EQ(report.lines[4], FormatString(20209, 64, 0, L"Byte", 64, 0, L"Byte"));
    // The used amount is derived, size 512 less 256 free. All three are under 1024 and so show 0.
    EXPECT_EQ(report.lines[5], FormatString(20210, 256, 0, L"Byte", 256, 0, L"Byte", 512, 0, L"Byte"));
    EXPECT_EQ(report.lines[6], L"\n");
}

} // namespace
