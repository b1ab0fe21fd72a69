/*
 * Checks how macro calls in ST and IL text are replaced by macro bodies and how lines of the
 * result lead back to the source. Each test fills a list of macros through a shared fixture,
 * builds a processor on that list and calls Expand, which writes the text and reports failures to
 * an error list. The line map and the adjusting of references describe the latest expansion, so
 * they are read only after Expand has succeeded.
 */
#include <gtest/gtest.h>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMacroProcess.h"
#include "QeTranslator/PlcOperator.h"

namespace {
struct MacroFixture {
    CPlcObjList macros;
    CPlcErrors errors;
    CSourceRef ref;

    // Parameters are all typed INT and keep the order given, which is the order call arguments are
    // matched in: INC(a, 5) puts a for v and 5 for delta.
    CPlcMacro* Add(const wchar_t* name, int language, const wchar_t* body, std::initializer_list<const wchar_t*> params)
    {
        auto* m = new CPlcMacro(name, language);
        for (const wchar_t* p : params)
            m->AddParameter(new CPlcVar(p, L"INT"));
        m->SetSourceText(body);
        macros.AddTail(m);
        return m;
    }
};
} // namespace

TEST(PlcMacroProcess, StCallsExpandInPlaceAndLinesMapBack)
{
    MacroFixture f;
    f.Add(L"INC", TYSRC_ST, L"v := v + delta; (* v stays *)\ncount := count + 1;", {L"v", L"delta"});
    f.Add(L"TWICE", TYSRC_ST, L"INC(w, 2);\nINC(w, 2);", {L"w"});
    f.Add(L"ILMAC", TYSRC_IL, L"\tLD\tx", {});
    CPlcMacroProcess process({&f.macros});
    std::wstring out;
    // The call's semicolon and the body's last one come out as a single one before END_IF. Calls
    // inside quotes or comments stay as text, and so does ILMAC, an IL macro named in ST text,
    // without making Expand fail.
    ASSERT_TRUE(
        process.Expand(L"a := 1;\nIF a > 0 THEN INC(a, 5); END_IF;\n'INC(a, 1)' (* INC(b, 1) *)\nTWICE(b);\nILMAC(x);",
                       TYSRC_ST, out, &f.errors, f.ref));
    EXPECT_EQ(out, L"a := 1;\n"
                   L"IF a > 0 THEN a := a + 5; (* v stays *)\n"
                   L"count := count + 1; END_IF;\n"
                   L"'INC(a, 1)' (* INC(b, 1) *)\n"
                   L"b := b + 2; (* v stays *)\n"
                   L"count := count + 1;\n"
                   L"b := b + 2; (* v stays *)\n"
                   L"count := count + 1;\n"
                   L"ILMAC(x);");
    EXPECT_TRUE(process.HasExpanded());
    const int lines[] = {0, 1, 1, 2, 3, 3, 3, 3, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(process.GetSourceLine(i), lines[i]) << i;

    // References into expanded text point at the call.
    CPlcObjList list;
    auto* instr = new CPlcInstr(L"LD", OPT_LD);
    instr->SetSourceLine(6);
    list.AddTail(instr);
    auto* label = new CPlcLabel(L"l");
    label->SetLine(5);
    list.AddTail(label);
    process.AdjustMacroRefs(list);
    EXPECT_EQ(instr->GetLine(), 3);
    EXPECT_EQ(label->GetLine(), 3);
}

TEST(PlcMacroProcess, IlCallKeepsItsLabelAndBadCallsReport)
{
    MacroFixture f;
    f.Add(L"CLR", TYSRC_IL, L"\tLD\t0\n\tST\tv\n", {L"v"});
    f.Add(L"LOOP", TYSRC_IL, L"\tLOOP", {});
    f.Add(L"BROKEN", TYSRC_IL, L"   ", {});
    CPlcMacroProcess process({&f.macros});
    std::wstring out;
    ASSERT_TRUE(process.Expand(L"start:\tCLR\tx (* reset *)\n\tJMP\tstart", TYSRC_IL, out, &f.errors, f.ref));
    // The label moves to a line of its own ahead of the body, so JMP still has its target. The
    // call's comment is dropped, and the line break ending the body adds no blank line.
    EXPECT_EQ(out, L"start:\n\tLD\t0\n\tST\tx\n\tJMP\tstart");
    EXPECT_EQ(process.GetSourceLine(3), 1);

    // The rows are too many arguments, a missing argument, a body of blanks, and a macro that
    // calls itself. Lines count from 0 in the calling text.
    struct Case {
        const wchar_t* text;
        int number;
        int line;
    } cases[] = {
        {L"\tCLR\ta, b", 32, 0},
        {L"\tLD\t1\n\tCLR", 33, 1},
        {L"\tBROKEN", 33, 0},
        {L"\n\n\tLOOP", 34, 2},
    };
    for (const Case& c : cases) {
        // A fresh list per row makes the first record this row's own, while the processor is
        // reused after failures.
        CPlcErrors errors;
        EXPECT_FALSE(process.Expand(c.text, TYSRC_IL, out, &errors, f.ref)) << c.text;
        errors.GoTop();
        PLCERRREC* rec = errors.GetNext();
        ASSERT_NE(rec, nullptr) << c.text;
        EXPECT_EQ(rec->number, c.number) << c.text;
        EXPECT_EQ(rec->letter, L'C');
        EXPECT_EQ(rec->GetLine(), c.line) << c.text;
    }
}

// Macros that call macros many times each multiply a small text: the expansion stops at its size limit
// with one error 34 instead of exhausting memory.
TEST(PlcMacroProcess, ExpansionThatOutgrowsItsLimitFailsOnce)
{
    for (int language : {TYSRC_IL, TYSRC_ST}) {
        MacroFixture f;
        // Six levels of 100 calls each: 10^12 lines if nothing stopped it.
        const std::wstring names[] = {L"M0", L"M1", L"M2", L"M3", L"M4", L"M5"};
        std::vector<std::wstring> bodies;
        for (int level = 0; level < 5; ++level) {
            std::wstring call = language == TYSRC_IL ? L"\t" + names[level + 1] : names[level + 1] + L"();";
            std::wstring body;
            for (int k = 0; k < 100; ++k)
                body += call + L"\n";
            bodies.push_back(body);
        }
        // Only M5 holds a plain line, a little over 400 characters long; the levels above it hold
        // nothing but calls.
        bodies.push_back(language == TYSRC_IL ? L"\tLD\t" + std::wstring(400, L'x')
                                              : std::wstring(400, L'x') + L" := 1;");
        for (int level = 0; level < 6; ++level)
            f.Add(names[level].c_str(), language, bodies[std::size_t(level)].c_str(), {});
        CPlcMacroProcess process({&f.macros});
        std::wstring out;
        EXPECT_FALSE(process.Expand(language == TYSRC_IL ? L"\tLD\ta\n\tM0" : L"a := 1;\nM0();", language, out,
                                    &f.errors, f.ref));
        EXPECT_LE(out.size(), CPlcMacroProcess::MaxExpandedSize + 1000);
        // Calls are nested when the limit is hit, yet the levels being left must not add errors of
        // their own.
        ASSERT_EQ(f.errors.GetCount(), 1u) << language;
        f.errors.GoTop();
        PLCERRREC* rec = f.errors.GetNext();
        EXPECT_EQ(rec->number, 34);
        EXPECT_EQ(rec->GetLine(), 1); // the call's line, from 0
    }
}
