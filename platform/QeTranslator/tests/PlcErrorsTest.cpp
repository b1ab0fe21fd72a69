/*
 * Checks how error, warning and find records are collected, worded and looked up again. A table
 * maps a packed code of number and letter to a text. CPlcErrors turns added records into printed
 * lines, which a cursor driven by GoTop and GetNextErrorString hands out one at a time, and a
 * printed line leads back to its record and link. Counts, masks and flags build up on one object
 * during a test, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcProgram.h"

namespace {
// Number 8193 appears twice with different letters, so a lookup that ignored the letter would give
// T8193 the text of G8193.
const PLCERR_TAB g_table[] = {
    {PLCERR_MAKECODE(4102, 'C'), L"Duplicate variable name"},
    {PLCERR_MAKECODE(8193, 'G'), L"Type definition of unknown data type"},
    {PLCERR_MAKECODE(8193, 'T'), L"Communication timeout"},
    {PLCERR_MAKECODE(1300, 'S'), L"Function return value ignored"},
};

// Rewinds the cursor and copies lines until the empty string that marks the end. The cursor stays
// at the end, so a caller must call GoTop before reading again.
std::vector<std::wstring> AllLines(CPlcErrors& errors)
{
    std::vector<std::wstring> lines;
    errors.GoTop();
    for (std::wstring line = errors.GetNextErrorString(); !line.empty(); line = errors.GetNextErrorString())
        lines.push_back(line);
    return lines;
}
} // namespace

TEST(PlcErrTab, CodeLayoutIsNumberHighLetterLow)
{
    // The number fills the upper 16 bits and the letter the lower ones: 1 gives 0x0001 and 'S' is
    // 0x53, together 0x00010053.
    EXPECT_EQ(PLCERR_MAKECODE(1, 'S'), 0x00010053u);
    EXPECT_EQ(PlcErrNumber(PLCERR_MAKECODE(2048, 'P')), 2048);
    EXPECT_EQ(PlcErrLetter(PLCERR_MAKECODE(2048, 'P')), L'P');
}

TEST(PlcErrors, TextComesFromTheInstalledTableByNumberAndLetter)
{
    CPlcErrors errors;
    errors.SetErrTab(g_table, std::size(g_table));
    errors.AddError(8193, 'T', nullptr, nullptr);
    errors.AddError(8193, 'G', nullptr, L"MYTYPE");
    errors.AddError(9999, 'C', nullptr, nullptr);
    auto lines = AllLines(errors);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(L"Communication timeout"), std::wstring::npos);
    EXPECT_NE(lines[0].find(L"T8193"), std::wstring::npos);
    EXPECT_NE(lines[1].find(L"MYTYPE => Type definition of unknown data type"), std::wstring::npos);
    // A number without row still prints.
    EXPECT_NE(lines[2].find(L"C9999"), std::wstring::npos);
    // A core number the installed table lacks prints the core's own text.
    errors.AddError(4611, 'C', nullptr, L"16#G");
    // AllLines left the cursor at the end. After the rewind three lines are skipped to reach the
    // record just added.
    errors.GoTop();
    for (int i = 0; i < 3; ++i)
        errors.GetNextErrorString();
    EXPECT_NE(errors.GetNextErrorString().find(L"16#G => Invalid hexadecimal constant"), std::wstring::npos);
    EXPECT_EQ(errors.NumErrors(), 4);
    EXPECT_EQ(errors.GetNextErrorString(), L"");
}

TEST(PlcErrors, MaskedWarningsAndNoWarningSwitchSuppress)
{
    CPlcErrors errors;
    errors.SetErrTab(g_table, std::size(g_table));
    // The mask takes the letter first, while AddWarning takes the number first.
    errors.AddMaskedWarning('S', 1300);
    errors.AddWarning(1300, 'S', nullptr, nullptr);
    EXPECT_EQ(errors.NumWarnings(), 0);
    EXPECT_TRUE(errors.IsEmpty());
    // Masks are per letter: the same number of another kind still shows.
    errors.AddWarning(1300, 'C', nullptr, nullptr);
    EXPECT_EQ(errors.NumWarnings(), 1);
    // The switch stops later warnings but keeps the one already counted. C4102 is not masked yet,
    // so the switch alone must hold it back.
    errors.SetNoWarnings(true);
    errors.AddWarning(4102, 'C', nullptr, nullptr);
    EXPECT_EQ(errors.NumWarnings(), 1);
    // Errors are never masked.
    errors.AddMaskedWarning('C', 4102);
    // The mask for C4102 and the warning switch are both in force here, and the error still
    // counts.
    errors.AddError(4102, 'C', nullptr, nullptr);
    EXPECT_EQ(errors.NumErrors(), 1);
}

TEST(PlcErrors, FindErrorRecordFindsThePrintedLineAndItsLink)
{
    CPlcErrors errors;
    errors.SetErrTab(g_table, std::size(g_table));
    CPlcProgram main(L"MAIN");
    CSourceRef ref;
    ref.SetObject(&main);
    ref.SetLine(12);
    errors.AddError(4102, 'C', &ref, L"X");
    errors.AddWarning(1300, 'S', nullptr, nullptr);
    auto lines = AllLines(errors);
    ASSERT_EQ(lines.size(), 2u);
    // Line 12 of the body counted from 0 is the body's 13th line: the message shows that.
    EXPECT_NE(lines[0].find(L"MAIN(13)"), std::wstring::npos) << lines[0];

    // A line break after the printed text must not hinder the match.
    PLCERRREC* rec = errors.FindErrorRecord(lines[0] + L"\r\n");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->number, 4102);
    EXPECT_EQ(rec->link, L"PRG::MAIN#12");
    EXPECT_EQ(rec->argument, L"X");
    // Comparing addresses shows that the lookup returns the stored record itself, not a copy.
    EXPECT_EQ(errors.FindErrorRecord(lines[1]), errors.FindIndex(1));
    EXPECT_FALSE(errors.FindIndex(1)->HasLink());
    EXPECT_EQ(errors.FindErrorRecord(L"no such line"), nullptr);
    EXPECT_EQ(errors.FindErrorRecord(L""), nullptr);

    // A body read from a file shows the line as the POU's editor shows it, not the file's; the link keeps the
    // line within the body.
    main.SetBodyLine(40);
    errors.AddError(4102, 'C', &ref, L"Y");
    EXPECT_NE(errors.FindIndex(2)->message.find(L"MAIN(13)"), std::wstring::npos) << errors.FindIndex(2)->message;
    EXPECT_EQ(errors.FindIndex(2)->link, L"PRG::MAIN#12");
}

TEST(PlcErrors, LineFlagFindsAddErrorsAndReset)
{
    CPlcErrors errors;
    const PLCERR_TAB findTab[] = {{PLCERR_MAKECODE(1, 'S'), L"Find"}};
    errors.SetErrTab(findTab, 1);
    CPlcProgram main(L"MAIN");
    CSourceRef ref;
    ref.SetObject(&main);
    ref.SetLine(3);
    // With the flag off, the finds below print the object name without the line held in ref.
    errors.SetLineFlag(false);
    errors.AddFind(1, 'S', &ref, L"x := 1;", L"MAIN");
    errors.AddFindType(1, 'S', &ref);
    EXPECT_EQ(errors.NumFinds(), 2);
    auto lines = AllLines(errors);
    EXPECT_EQ(lines[0], L"MAIN: x := 1; [MAIN]");
    EXPECT_EQ(lines[1], L"MAIN: Find"); // no text: the table's

    CPlcErrors other;
    other.AddError(5, 'C', nullptr, nullptr);
    other.AddWarning(6, 'C', nullptr, nullptr);
    errors.AddErrors(other);
    EXPECT_EQ(errors.NumErrors(), 1);
    EXPECT_EQ(errors.NumWarnings(), 1);
    // Two finds already present plus one error and one warning taken over make four.
    EXPECT_EQ(errors.GetCount(), 4u);

    errors.Reset();
    EXPECT_EQ(errors.NumErrors() + errors.NumWarnings() + errors.NumFinds(), 0);
    EXPECT_TRUE(errors.GetLineFlag());
    errors.GoTop();
    EXPECT_EQ(errors.GetNextErrorString(), L"");
}

TEST(ErrorString, ComposesTheHead)
{
    CErrorString head;
    EXPECT_EQ(head.Set(13, 'I', L"image.xml", 4, PLCERR_ERROR, false), L"image.xml(4): error I13:");
    EXPECT_EQ(head.Set(2322, 'V', L"PG:Main$BTN:Start", 0, PLCERR_WARNING, false),
              L"PG:Main$BTN:Start: warning V2322:");
    EXPECT_EQ(head.Set(7, 'C', L"", 0, PLCERR_ERROR, true), L"C7:");
}
