// What the source views decide for live values (the switch, the refusals, the watch request of an instance),
// where a found position goes, the wheel, the SFC action test and a refused keyword placed at its macro call.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMacroProcess.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "text/core/SourceLogic.h"

TEST(SourceLive, SwitchFollowsTheAskedStateTheObjectAndTheFrame)
{
    struct Row {
        bool on, force, current, capable, hidden;
        LiveSwitch result;
    };
    const Row rows[] = {
        {true, false, false, true, false, LiveSwitch::TurnOn},
        {true, false, false, false, false, LiveSwitch::Stop},  // a function shows no live values
        {true, false, false, true, true, LiveSwitch::Stop},    // another tab is shown: stays off
        {true, true, false, true, true, LiveSwitch::ResetInstancePath},
        {true, false, true, true, true, LiveSwitch::TurnOff},  // its tab left
        {true, true, true, true, false, LiveSwitch::Stop},     // already on
        {false, false, true, false, false, LiveSwitch::TurnOff},
        {false, false, false, true, false, LiveSwitch::Stop},
        {false, true, false, true, false, LiveSwitch::ResetInstancePath},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DecideLiveDebug(r.on, r.force, r.current, r.capable, r.hidden), r.result)
            << r.on << r.force << r.current << r.capable << r.hidden;
}

TEST(SourceLive, RefusalNeedsSymbolsAndATarget)
{
    EXPECT_EQ(LiveDebugRefusal(false, 0, true, 7), kStrNoSymbols);
    EXPECT_EQ(LiveDebugRefusal(true, 7, true, 7), 0);
    EXPECT_EQ(LiveDebugRefusal(true, 7, true, 0), 0); // connected: the watch checks the code itself
    EXPECT_EQ(LiveDebugRefusal(true, 7, false, 7), kStrDeviceDisconnected);
    EXPECT_EQ(LiveDebugRefusal(true, 0, false, 0), 0);
}

TEST(SourceLive, WatchRequestOfAnInstance)
{
    // A program: the expression in the root object's scope, the user may be asked for an instance.
    SourceWatchRequest r = MakeSourceWatchRequest(L"a.b[i]", L"MAIN", 8, L"", L"", true);
    EXPECT_EQ(r.expression, L"a.b[i]");
    EXPECT_EQ(r.scope, L"MAIN");
    EXPECT_TRUE(r.chooseInstance);
    // A function block opened for an instance: the instance's path in front, its owner as scope.
    r = MakeSourceWatchRequest(L"value", L"RAMP", 64, L"accel", L"BELTCONTROL", false);
    EXPECT_EQ(r.expression, L"accel.value");
    EXPECT_EQ(r.scope, L"BELTCONTROL");
    EXPECT_FALSE(r.chooseInstance);
    // A method: only the data tip takes the instance.
    EXPECT_EQ(MakeSourceWatchRequest(L"x", L"RAMP", 0x20000, L"accel", L"MAIN", true).expression, L"accel.x");
    EXPECT_EQ(MakeSourceWatchRequest(L"x", L"RAMP", 0x20000, L"accel", L"MAIN", false).expression, L"x");
    // A function block without instance: as a program.
    EXPECT_EQ(MakeSourceWatchRequest(L"x", L"RAMP", 64, L"", L"", false).scope, L"RAMP");
}

TEST(SourceLive, FoundPositionWheelAndLines)
{
    struct Row {
        bool hasText;
        int firstLine, line;
        bool columns;
        int answer, placed;
        bool select;
    };
    const Row rows[] = {
        {true, 4, 0, false, 1, 3, true},   // a text result on its first line: the whole line
        {true, 0, 0, false, 0, 0, false},  // nothing to place
        {false, 0, 0, true, 0, 0, false},  // line 0 places nothing
        {false, 0, 7, false, 1, 6, false}, // no columns: the caret at the line's start
        {false, 0, 7, true, 1, 6, true},
        {true, 2, 5, false, 1, 4, false},  // a line given wins over the first line
    };
    for (const Row& r : rows) {
        const FoundPlace p = PlaceFoundPosition(r.hasText, r.firstLine, r.line, r.columns);
        EXPECT_EQ(p.answer, r.answer) << r.line;
        if (p.answer) {
            EXPECT_EQ(p.line, r.placed);
            EXPECT_EQ(p.selectLine, r.select);
        }
    }
    EXPECT_EQ(WheelTopLine(10, 3, true, 100), 13);
    EXPECT_EQ(WheelTopLine(2, 3, false, 100), 0);
    EXPECT_EQ(WheelTopLine(98, 3, true, 100), 99);
    EXPECT_EQ(WheelTopLine(0, 3, true, 0), 0);
}

namespace {
// A chart of two networks whose steps run the given N and P actions, as its body text.
std::wstring ChartBody(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& steps)
{
    CPlcSFCParseResult result;
    int number = 0;
    for (const auto& [n, p] : steps) {
        auto* network = new CPlcSFCNetwork;
        result.GetSFCCode()->AddNetwork(network);
        network->SetNumber(std::uint32_t(++number));
        auto* step = new CPlcSFCAction;
        step->SetObjectName(L"S" + std::to_wstring(number));
        step->SetInitial(number == 1);
        step->SetActionN(n);
        step->SetActionP(p);
        network->AddNetworkObject(step);
    }
    return CPlcSFCCode::SerializeSFC(result, false);
}
} // namespace

TEST(SourceLive, SfcActionOfSeveralSteps)
{
    CPlcProgram chart(L"Chart", TYSRC_SFC);
    chart.SetSourceText(ChartBody({{L"Fill", L""}, {L"Drain", L"Fill"}, {L"Drain", L""}}));
    EXPECT_TRUE(IsSfcActionOfMultipleSteps(chart, L"Fill"));  // an N and a P action
    EXPECT_TRUE(IsSfcActionOfMultipleSteps(chart, L"fill") || CPlcObject::GetCaseSensitivity());
    chart.SetSourceText(ChartBody({{L"Fill", L""}, {L"Drain", L""}}));
    EXPECT_FALSE(IsSfcActionOfMultipleSteps(chart, L"Fill"));
    EXPECT_FALSE(IsSfcActionOfMultipleSteps(chart, L""));
    chart.SetSourceText(L"not a chart");
    EXPECT_FALSE(IsSfcActionOfMultipleSteps(chart, L"Fill"));
}

TEST(SourceLive, RefusedKeywordInAMacroIsPlacedAtItsCall)
{
    CPlcObjList macros;
    auto* bad = new CPlcMacro(L"BAD", TYSRC_ST);
    bad->SetSourceText(L"x := 1;\nVAR_INPUT\n");
    ASSERT_TRUE(bad->ProcessMacro()) << bad->GetProcessError().size();
    macros.AddTail(bad);
    CPlcMacroProcess process({&macros});
    std::wstring expanded;
    const std::wstring body = L"y := 2;\nz := 3;\nBAD();\nw := 4;";
    ASSERT_TRUE(process.Expand(body, TYSRC_ST, expanded, nullptr, CSourceRef()));
    ASSERT_TRUE(process.HasExpanded());
    const SourceCheckResult got = CheckSourceKeywords(expanded, kSourceST, true, &process);
    EXPECT_EQ(got.result, SourceCheck::IllegalKeyword);
    EXPECT_EQ(got.word, L"VAR_INPUT");
    EXPECT_EQ(got.line, 3);
    // Without the processor the line is that of the expanded text.
    EXPECT_GT(CheckSourceKeywords(expanded, kSourceST, true).line, 3);
}
