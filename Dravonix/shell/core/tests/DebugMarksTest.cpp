#include "Dravonix/shell/core/DebugMarks.h"

#include <gtest/gtest.h>

using namespace marks;

namespace {
std::vector<int> Codes(const std::vector<MarkHint>& hints)
{
    std::vector<int> codes;
    for (const MarkHint& hint : hints)
        codes.push_back(hint.hint);
    return codes;
}

DebugPoints SomePoints()
{
    DebugPoints points;
    points.triggerLines = {3, 7};
    points.breakpointLines = {9};
    points.activeLines = {9};
    // A point set at a line has an empty position text: the graphic editors get none for it.
    points.triggerPositions = {L"", L"N1.B2"};
    points.breakpointPositions = {L"N4.B1"};
    points.activePositions = {L"N4.B1", L""};
    return points;
}
} // namespace

// Each editor kind gets the marks it can show: lines for IL and ST, position texts for the graphic editors,
// only the module name for the others (an SFC's marks go to its code documents).
TEST(DebugMarks, TriggerMarksByEditorKind)
{
    const DebugPoints points = SomePoints();
    const struct {
        const wchar_t* suffix;
        std::vector<int> codes;
    } rows[] = {
        {L".$$ST$$", {34, 32, 32, 37}},
        {L".$$il$$", {34, 32, 32, 37}},
        {L".$$FBD$$", {34, 35, 38}},
        {L".$$LD2$$", {34, 35, 38}},
        {L".$$SFC$$", {34}},
        {L".$$STRUCT$$", {34}},
    };
    for (const auto& row : rows) {
        const auto hints = TriggerMarkHints(MarkDocKindOfSuffix(row.suffix), L"MAIN", points);
        EXPECT_EQ(row.codes, Codes(hints)) << std::wstring(row.suffix).size();
        EXPECT_EQ(L"MAIN", hints.front().text);
        EXPECT_FALSE(hints.front().readOnly);
        for (std::size_t i = 1; i < hints.size(); ++i)
            EXPECT_TRUE(hints[i].readOnly); // a document with a debug point is not edited
    }
    const auto text = TriggerMarkHints(MarkDocKind::Text, L"MAIN", points);
    EXPECT_EQ(7, text[2].line);
    const auto graphic = TriggerMarkHints(MarkDocKind::Graphic, L"MAIN", points);
    EXPECT_EQ(L"N1.B2", graphic[1].text);
}

TEST(DebugMarks, HaltedMarksResetFirstAndLeaveTheReadOnlyState)
{
    const DebugPoints points = SomePoints();
    const auto text = ActiveBreakpointHints(MarkDocKind::Text, points);
    EXPECT_EQ((std::vector<int>{41, 39}), Codes(text));
    EXPECT_EQ(9, text[1].line);
    const auto graphic = ActiveBreakpointHints(MarkDocKind::Graphic, points);
    EXPECT_EQ((std::vector<int>{41, 40}), Codes(graphic));
    for (const MarkHint& hint : graphic)
        EXPECT_FALSE(hint.readOnly);
    EXPECT_EQ((std::vector<int>{41}), Codes(ActiveBreakpointHints(MarkDocKind::Other, {})));
}
