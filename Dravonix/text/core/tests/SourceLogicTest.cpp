// The source string, the keyword check before a body is stored, the ST expression under a position, the
// trigger hint, and the debug marks and execution line of a source view.
#include <string>

#include <gtest/gtest.h>

#include "QeTranslator/PlcObject.h"
#include "TestView.h"
#include "text/core/SourceLogic.h"
#include "text/core/SourceString.h"

TEST(SourceString, GrowsByBlocksAndRefusesWhileLocked)
{
    CSourceString s;
    EXPECT_EQ(s.GetCapacity(), 4095);
    // 4095 characters grow it once, to 8190, terminated.
    EXPECT_TRUE(s.Append(std::wstring(4095, L'a')));
    // The capacity has to hold the terminating zero too: 4095 characters plus the zero do not fit
    // in 4095, so one more block of 4095 is added, which gives 8190.
    EXPECT_EQ(s.GetCapacity(), 8190);
    EXPECT_EQ(s.GetLength(), 4095);
    EXPECT_EQ(s.GetText()[4095], 0);
    // A shorter Set reads back shorter; an empty Set keeps the content.
    EXPECT_TRUE(s.Set(L"abc"));
    EXPECT_EQ(std::wstring(s.GetText()), L"abc");
    EXPECT_TRUE(s.Set(L""));
    EXPECT_EQ(std::wstring(s.GetText()), L"abc");
    // The append goes on right behind "abc", so the shorter Set has moved the end back from 4095
    // and the empty Set has left it there.
    EXPECT_TRUE(s.Append(L"de"));
    EXPECT_EQ(std::wstring(s.GetText()), L"abcde");
    // Locked: every change refused, the content kept.
    s.SetLocked(true);
    EXPECT_FALSE(s.Set(L"x"));
    EXPECT_FALSE(s.Append(L"x"));
    EXPECT_FALSE(s.Grow(1));
    EXPECT_EQ(std::wstring(s.GetText()), L"abcde");
    EXPECT_EQ(s.GetCapacity(), 8190);
    // A long Set grows enough at once.
    CSourceString t;
    EXPECT_TRUE(t.Set(std::wstring(10000, L'x')));
    // The comparison is strict because the zero at index 10000 needs a place beyond the 10000
    // characters.
    EXPECT_GT(t.GetCapacity(), 10000);
    EXPECT_EQ(t.GetText()[10000], 0);
}

TEST(SourceLogic, CheckSourceKeywords)
{
    struct Row {
        const wchar_t* text;
        int language;
        // False refuses a // comment in ST, as in the row ending in "// c". The IL row passes with
        // the same value, and so does a // that stands inside (* *).
        bool xml;
        SourceCheck result;
        const wchar_t* word;
        int line;
    };
    const Row rows[] = {
        {L"x := 1;\ny := 2;", kSourceST, true, SourceCheck::Ok, L"", 0},
        {L"x := 1;\n  VAR_INPUT\n", kSourceST, true, SourceCheck::IllegalKeyword, L"VAR_INPUT", 2},
        {L"x := 1;\nEND_VAR", kSourceST, true, SourceCheck::IllegalKeyword, L"END_VAR", 2},
        {L"x := 1; (* open", kSourceST, true, SourceCheck::UnbalancedComment, L"", 0},
        {L"x := 1; // c", kSourceST, false, SourceCheck::LineCommentRefused, L"", 1},
        {L"x := 1; // VAR", kSourceST, true, SourceCheck::Ok, L"", 0},
        {L"x := 1; (* // VAR *)", kSourceST, false, SourceCheck::Ok, L"", 0},
        {L"LD a // b", kSourceIL, false, SourceCheck::Ok, L"", 0},
        {L"x := 1;\n\nx: CONSTANT", kSourceST, true, SourceCheck::IllegalKeyword, L"CONSTANT", 3},
        {L"CASE x OF 1: y := 2; END_CASE", kSourceST, true, SourceCheck::Ok, L"", 0},
    };
    for (const Row& r : rows) {
        const SourceCheckResult got = CheckSourceKeywords(r.text, r.language, r.xml);
        EXPECT_EQ(got.result, r.result) << std::wstring(r.text).size();
        EXPECT_EQ(got.word, r.word);
        EXPECT_EQ(got.line, r.line);
    }
    EXPECT_EQ(SourceCheckMessage({SourceCheck::IllegalKeyword, L"VAR", 4}), L"Illegal keyword: 'VAR' at line 4");
    EXPECT_EQ(SourceCheckMessage({SourceCheck::UnbalancedComment, L"", 0}), L"Unbalanced comments in source code");
}

TEST(SourceLogic, ExpressionAtEachPartOfAPath)
{
    const std::wstring line = L"x := a.b[i].c + IF;";
    //                          0123456789012345678
    struct Row {
        // A position inside a path yields the path up to and including the part under it: 7 is the
        // b and gives "a.b", 12 is the c and gives all of "a.b[i].c". Inside the brackets the
        // index stands alone, so 9 gives "i". The colon at 2, the dot at 6, the keyword IF at 16
        // and 30, beyond the 19 characters, give nothing.
        int index;
        bool ok;
        const wchar_t* expression;
    } rows[] = {
        {5, true, L"a"}, {7, true, L"a.b"}, {9, true, L"i"},  {12, true, L"a.b[i].c"}, {0, true, L"x"},
        {2, false, L""}, {6, false, L""},   {16, false, L""}, {30, false, L""},
    };
    for (const Row& r : rows) {
        // The old content makes sure that a refused position empties the output instead of leaving
        // what the caller had in it.
        std::wstring expression = L"stale";
        EXPECT_EQ(GetSTExpressionAt(line, r.index, expression), r.ok) << r.index;
        EXPECT_EQ(expression, r.expression) << r.index;
    }
    std::wstring expression;
    // Position 17 is the last c. Going left from there must pair the nested brackets, since
    // stopping at the first opening one would cut the path at "[2]".
    EXPECT_TRUE(GetSTExpressionAt(L"y := arr[a.b[2]].c", 17, expression));
    EXPECT_EQ(expression, L"arr[a.b[2]].c");
}

TEST(SourceLogic, JoinedLinesGiveTheBodyBackWithLfLineEnds)
{
    for (const std::wstring body : {L"", L"a", L"a\nb", L"a\nb\n", L"\n\n"}) {
        CCrystalTextBuffer buffer;
        buffer.LoadFromString(body);
        EXPECT_EQ(JoinSourceLines(buffer), body);
    }
    // A body written with CR LF or CR ends keeps no CR in its lines: saved with LF ends, saved again the same.
    for (const std::wstring body : {L"x := 1;\r\ny := 2;\r\n", L"x := 1;\ry := 2;\r"}) {
        CCrystalTextBuffer buffer;
        buffer.LoadFromString(body);
        const std::wstring saved = JoinSourceLines(buffer);
        EXPECT_EQ(saved, L"x := 1;\ny := 2;\n");
        buffer.LoadFromString(saved);
        EXPECT_EQ(JoinSourceLines(buffer), saved);
    }
}

TEST(SourceLogic, WordAtAndTriggerHint)
{
    int start = 0, end = 0;
    EXPECT_EQ(WordAt(L"  abc_1 + x", 4, &start, &end), L"abc_1");
    EXPECT_EQ(start, 2);
    // The end is exclusive: the five characters of "abc_1" take up columns 2 to 6.
    EXPECT_EQ(end, 7);
    EXPECT_EQ(WordAt(L"  abc", 1), L"");
    EXPECT_EQ(LineOfTriggerHint(L"POU:12"), 12);
    EXPECT_EQ(LineOfTriggerHint(L"POU:"), -1);
    EXPECT_EQ(LineOfTriggerHint(L"POU"), -1);
}

TEST(SourceLogic, DebugMarksAndExecutionLine)
{
    ViewFixture f(L"a\nb\nc\nd");
    CSourceMarks marks(f.view);
    marks.SetDebugMark(1, 1);
    marks.SetDebugMark(2, 4);
    marks.SetDebugMark(-3, 2);
    marks.SetDebugMark(3, 99);
    EXPECT_EQ(f.buffer.GetLineFlags(1), kFlagTrigger);
    EXPECT_EQ(f.buffer.GetLineFlags(2), kFlagBreakpoint);
    EXPECT_EQ(f.buffer.GetLineFlags(0), kFlagGraphTrigger);
    EXPECT_EQ(f.buffer.GetLineFlags(3), 0u);
    // Two triggers stay on their lines.
    marks.SetDebugMark(3, 1);
    EXPECT_EQ(f.buffer.GetLineFlags(1), kFlagTrigger);
    // No remembered line: ClearExecutionLine does nothing.
    f.buffer.ChangeLineFlag(2, kFlagExecution, true, false);
    marks.ClearExecutionLine(2);
    EXPECT_TRUE(f.buffer.GetLineFlags(2) & kFlagExecution);
    marks.ClearAllExecutionMarks();
    EXPECT_FALSE(f.buffer.GetLineFlags(2) & kFlagExecution);
    // Beyond the end: line 0, caret there.
    f.view.SetCursorPos(CTextPosition(0, 3));
    marks.SetExecutionLine(40);
    EXPECT_EQ(marks.GetExecutionLine(), 0);
    EXPECT_TRUE(f.buffer.GetLineFlags(0) & kFlagExecution);
    EXPECT_EQ(f.view.GetCursorPos().y, 0);
    marks.MoveExecutionLine(2);
    EXPECT_FALSE(f.buffer.GetLineFlags(0) & kFlagExecution);
    EXPECT_TRUE(f.buffer.GetLineFlags(2) & kFlagExecution);
    marks.ClearAllDebugMarks();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.buffer.GetLineFlags(i) & ~kFlagExecution, 0u) << i;
}
