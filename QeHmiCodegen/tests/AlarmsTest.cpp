// The message handler of alarm pages, its refresh dispatcher, the global timer and the expressions resolver:
// goldens in data/alarms/ (reviewed by hand) with waiting, save-screen and mono-task refresh on and off;
// every block body parses with the compiler's Structured Text parser (waiting statement enabled).
#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "StBodyJudge.h"
#include "QeHmiModel/ExpressionsManager.h"
#include "QeTranslator/PlcObjList.h"

using namespace gentest;

namespace {

// Main opens nothing; Fault (MSGID 200) and Warn (MSGID 31) are alarm pages; globals gCount, gA, gB; the
// expression Ready; the timer procedure Tick.
struct AlarmProject : Project {
    CPlcObjList vars{false, L"project"};
    CExpressionsManager expressions;
    AlarmProject()
    {
        Page(L"Main");
        Page(L"Fault", 1, 200)->m_x = 10;
        Page(L"Warn", 1, 31);
        for (const wchar_t* name : {L"gCount", L"gA", L"gB"})
            vars.AddTail(new CPlcVar(name, name == std::wstring(L"gCount") ? L"INT" : L"BOOL"));
        Gen().AssignPlcVars(&vars);
        expressions.AddItem(L"Ready", L"gA AND gB", L"BOOL");
        Gen().AssignExpressionsMng(&expressions);
        Gen().AddGeneratedGlobalVar(L"$$varExpr_Ready", L"BOOL", 0);
        Procedure(L"", L"Tick", L"IF gA THEN\n\tgCount := gCount + 1;\nEND_IF;\n\n\t ");
        Procedure(L"", L"Quiet", L"res := 0;");
        Gen().AssignGlobTimProc(L"Tick");
    }
    std::wstring Blocks()
    {
        EXPECT_TRUE(Gen().AssignHandles());
        EXPECT_TRUE(Gen().BuildCallTree());
        std::wstring out;
        EXPECT_TRUE(Gen().GenerateAlarmWnds(out));
        EXPECT_TRUE(Gen().GenerateGlobTimer(out));
        EXPECT_TRUE(Gen().GenerateExpressionsResolver(out));
        return out;
    }
};

// The parser's messages for every block body of the text.
std::string BodyMessages(const std::wstring& text)
{
    return StBodyMessages(text, StPouKind::FunctionBlock, L"END_FUNCTION_BLOCK");
}

} // namespace

TEST(Alarms, BlocksByTargetOptions)
{
    struct Case {
        const char* golden;
        bool waiting, saveScreen, monoTask;
    };
    for (const Case& c : {Case{"plain", false, false, false}, Case{"waiting_savescreen", true, true, false},
                          Case{"monotask", false, false, true}}) {
        AlarmProject p;
        p.Gen().SetUseWaiting(c.waiting);
        p.Gen().SetSaveScrSupp(c.saveScreen);
        p.Gen().SetPageNotifyEvents(c.saveScreen);
        p.Gen().SetRefreshMonoTask(c.monoTask);
        const std::wstring out = p.Blocks();
        ExpectGolden(out, "alarms", c.golden);
        EXPECT_EQ(BodyMessages(out), "") << c.golden;
        EXPECT_EQ(out.find(L"FUNCTION_BLOCK RefrMsgHandler") == std::wstring::npos, c.monoTask) << c.golden;
        EXPECT_EQ(out.find(L"bPageDone") != std::wstring::npos, c.waiting) << c.golden;
        EXPECT_TRUE(p.Errors().empty());
    }
}

TEST(Alarms, WithoutAlarmPagesTimerGlobalsOrExpressions)
{
    Project p;
    p.Page(L"Main");
    CPlcObjList vars{false, L"project"};
    p.Gen().AssignPlcVars(&vars);
    p.Procedure(L"", L"Quiet", L"res := 0;");
    p.Gen().AssignGlobTimProc(L"Quiet");
    ASSERT_TRUE(p.Gen().AssignHandles());
    ASSERT_TRUE(p.Gen().BuildCallTree());
    std::wstring out;
    ASSERT_TRUE(p.Gen().GenerateAlarmWnds(out));
    EXPECT_EQ(out, L"");
    ASSERT_TRUE(p.Gen().GenerateExpressionsResolver(out));
    EXPECT_EQ(out, L"");
    ASSERT_TRUE(p.Gen().GenerateGlobTimer(out));
    EXPECT_EQ(out.find(L"VAR_EXTERNAL"), std::wstring::npos) << "a timer without globals";
    EXPECT_NE(out.find(L"ProcName: Quiet *)\n\nres := 0;\n\n\t(* End of associated procedure *)\nEND_FUNCTION_BLOCK"),
              std::wstring::npos)
        << Narrow(out);

    // A timer procedure that does not exist.
    Project missing;
    missing.Page(L"Main");
    missing.Gen().AssignGlobTimProc(L"Gone");
    std::wstring none;
    EXPECT_FALSE(missing.Gen().GenerateGlobTimer(none));
    EXPECT_EQ(missing.Errors(), std::vector<std::string>{"V2306 Gone"});
}
