// The driver parses the lines a code generator emits by the hundred thousand: once warm, a parse must not
// allocate, backtracking included. Counted by replacing the global allocation functions in this binary.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "QeSyntax/CodeParser.h"

#include "QeTest/AllocationCounter.h"

namespace {
// A line is a call "name(values)" or an assignment "name = values". The call is tried first: every
// assignment makes the driver back out of it after the name.
constexpr PRS_ELEM nextValue[] = {PrsToken(L","), PrsElement(2), PrsEnd()};
constexpr PRS_ELEM call[] = {PrsElement(1),          PrsToken(L"("),
                             PrsElement(2, PRS_OPT), PrsSub(L"nextValue", nextValue, PRS_REP),
                             PrsToken(L")"),         PrsEnd()};
constexpr PRS_ELEM assignment[] = {PrsElement(1), PrsToken(L"="), PrsElement(2),
                                   PrsSub(L"nextValue", nextValue, PRS_REP), PrsEnd()};
constexpr PRS_ELEM lineShape[] = {PrsSub(L"call", call, PRS_ALT), PrsSub(L"assignment", assignment, PRS_LAST),
                                  PrsEnd()};

// Counts what it is handed, without allocating.
class CCountingHandler : public CStateParser {
public:
    long names = 0;
    long values = 0;
    bool StateElem(const std::wstring& text, int element) override
    {
        (element == 1 ? names : values) += 1;
        return !text.empty();
    }
};

TEST(Allocation, WarmParsesAllocateNothing)
{
    if (!QE_COUNT_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
    CParser tokenizer(nullptr, 0, L'\'', L'\\');
    for (const wchar_t* sep : {L",", L"=", L"(", L")"})
        tokenizer.AddTokSep(sep);
    CCountingHandler handler;
    CMsgParser sink;
    CCodeParser driver;
    driver.SetTokenizer(&tokenizer);
    driver.SetRootTable(lineShape);
    driver.SetHandler(&handler);
    driver.SetMsgParser(&sink);
    const wchar_t* lines[] = {
        L"start(motor, 'fast', 3)",
        L"speed = 1500",
        L"limits = 1, 2, 3, 4, 5, 6, 7, 8",
        L"stop()",
        L"mode = 'a longer text value than a short string holds'",
    };
    for (const wchar_t* line : lines)
        ASSERT_TRUE(driver.ParseLine(line)) << sink.GetCode();

    bool all = true;
    long parsing = 0;
    {
        qe::test::CountAllocations count;
        for (int round = 0; round < 10; ++round)
            for (const wchar_t* line : lines)
                all = driver.ParseLine(line) && all;
        parsing = count.Count();
    }
    EXPECT_TRUE(all);
    EXPECT_EQ(parsing, 0);

    // The counter does see allocations (so the zero above means something).
    long probing = 0;
    std::wstring* probe = nullptr;
    {
        qe::test::CountAllocations count;
        probe = new std::wstring(100, L'x');
        probing = count.Count();
    }
    delete probe;
    EXPECT_GE(probing, 1);
}
} // namespace
