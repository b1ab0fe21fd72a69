// The entry that lowers one Structured Text expression into a body another compiler builds (expression
// boxes of the graphic languages, SFC expression conditions).
#include <gtest/gtest.h>

#include <string>

#include "../st/StTestSupport.h"
#include "../support/IlChecks.h"
#include "../support/IlInterpreter.h"

namespace {

const wchar_t* const g_source = LR"(
FUNCTION Twice : INT
VAR_INPUT v : INT; END_VAR
{CODE:ST}
Twice := v * 2;
END_FUNCTION

PROGRAM MAIN
VAR a, b, y, z : INT; ok : BOOL; END_VAR
{CODE:IL}
	LD	7
	ST	a
	LD	3
	ST	b
END_PROGRAM
)";

CSourceRef RefAt(CPlcProgram* pou, int line, const std::wstring& codeRef)
{
    CSourceRef ref;
    ref.SetLine(line);
    ref.SetObject(pou);
    ref.SetSourceName(pou->GetName());
    ref.SetCodeRef(codeRef);
    return ref;
}

// Appended expressions run after the body's own code, share their temporaries and carry the reference given.
TEST(StExpressionEntry, AppendsToABodyBuiltElsewhere)
{
    StModule m(g_source);
    ASSERT_TRUE(m.read && m.compiled) << m.Text();
    CPlcProgram* main = m.Pou(L"MAIN");
    CStCompiler st(&m.errors, &m.module);
    std::size_t before = main->GetInstrList().GetCount();
    ASSERT_TRUE(st.AppendExpression(main, L"Twice(a) + MAX(b, a + 1) // why", L"y", RefAt(main, 4, L"2$E:1")))
        << m.Text();
    ASSERT_TRUE(st.AppendExpression(main, L"(a - b) MOD 3 + MIN(a, b * 2)", L"z", RefAt(main, 5, L"2$E:2")))
        << m.Text();
    ASSERT_TRUE(st.AppendExpression(main, L"a > b AND NOT (b = 0)", L"ok", RefAt(main, 6, L"3$E:1"))) << m.Text();
    ASSERT_GT(main->GetInstrList().GetCount(), before);
    int temps = 0;
    for (CPlcObject* o : main->GetInternalVars())
        temps += o->GetName().rfind(L"$$tmp", 0) == 0;
    // The actuals share one temporary; the comparison under NOT is kept in a BOOL one before AND.
    EXPECT_EQ(temps, 2) << "the actuals share one temporary";
    for (std::size_t i = before; i < main->GetInstrList().GetCount(); ++i) {
        auto* instr = static_cast<CPlcInstr*>(main->GetInstrList()[i]);
        EXPECT_TRUE(instr->GetPragma().empty());
        EXPECT_TRUE(instr->GetSourceRef().IsCodeRefMode());
        EXPECT_EQ(instr->GetSourceRef().GetCodeRef().substr(1, 1), L"$");
    }
    // The end label still stands behind the last instruction for the interpreter's returns.
    static_cast<CPlcLabel*>(main->GetLabelList().FindEl(L"$$END"))->SetInstrIndex(int(main->GetInstrList().GetCount()));
    EXPECT_EQ(CheckCompiledForms(m.module), std::vector<std::string>{});
    CIlInterpreter run(m.module);
    ASSERT_TRUE(run.AddProgram(L"MAIN"));
    ASSERT_TRUE(run.Run(1)) << run.GetFault();
    EXPECT_EQ(run.GetInt(L"MAIN.y"), 14 + 8);
    EXPECT_EQ(run.GetInt(L"MAIN.z"), 1 + 6);
    EXPECT_EQ(run.GetInt(L"MAIN.ok"), 1);
}

// Bad expressions are reported at the reference given and append nothing, not even half a statement.
TEST(StExpressionEntry, RefusesWhatIsNoSingleExpression)
{
    struct Case {
        const wchar_t* expression;
        int number;
    };
    const Case cases[] = {
        {L"a) ; b := (1", 1288},              // closes the parenthesis and goes on with a statement
        {L"nosuch + 1", 4360},   {L"a +", 0}, // a syntax error of the parser
        {L"'text'", 1286},                    // a STRING into an INT
        {L"a (* open", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.expression)));
        StModule m(g_source);
        ASSERT_TRUE(m.read && m.compiled) << m.Text();
        CPlcProgram* main = m.Pou(L"MAIN");
        std::size_t instrs = main->GetInstrList().GetCount(), labels = main->GetLabelList().GetCount();
        CStCompiler st(&m.errors, &m.module);
        std::size_t errorsBefore = m.errors.GetCount();
        EXPECT_FALSE(st.AppendExpression(main, c.expression, L"y", RefAt(main, 9, L"4$E:7")));
        EXPECT_EQ(main->GetInstrList().GetCount(), instrs);
        EXPECT_EQ(main->GetLabelList().GetCount(), labels);
        ASSERT_GT(m.errors.GetCount(), errorsBefore);
        PLCERRREC* rec = m.errors.FindIndex(errorsBefore);
        if (c.number != 0) {
            EXPECT_EQ(rec->number, c.number) << m.Text();
        }
        EXPECT_TRUE(rec->ref.IsCodeRefMode()) << m.Text();
        EXPECT_EQ(rec->ref.GetCodeRef(), L"4$E:7");
    }
}

} // namespace
