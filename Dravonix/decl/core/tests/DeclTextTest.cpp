// The declaration text tab without a window: the identifier path under the caret, the line of a text offset,
// the wheel step, and the tab rules on a real project (the text tab only where allowed, a syntax error keeps
// the text tab with its message, the grid's question, the snapshot of the last save kept).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Dravonix/decl/core/DeclTextLogic.h"
#include "VarsTestSupport.h"

using namespace varstest;

TEST(DeclText, SymbolPathUnderTheCaret)
{
    const std::wstring line = L"x := a.b[i].c + T#5s; (* VAR *)";
    struct Case {
        int column;
        const wchar_t* path; // null: refused
    } cases[] = {
        {12, L"a.b[i].c"}, // on c
        {9, L"i"},         // on i: the walk stops at its own "["
        {7, L"a.b"},       // on b
        {0, L"x"},
        {3, nullptr},      // on ":="
        {14, nullptr},     // on "+"
        {16, L"T"},
        {18, L"T#5s"},
        {27, nullptr},     // inside the comment
        {200, nullptr},    // past the line
    };
    for (const Case& c : cases) {
        std::wstring path;
        EXPECT_EQ(decltext::SymbolPathAt(line, c.column, path), c.path != nullptr) << c.column;
        if (c.path)
            EXPECT_EQ(path, c.path) << c.column;
    }
    std::wstring path;
    EXPECT_FALSE(decltext::SymbolPathAt(L"VAR_INPUT", 2, path)) << "a keyword";
    EXPECT_FALSE(decltext::SymbolPathAt(L"  a : INT; (* open", 2, path)) << "a comment left open";
    EXPECT_TRUE(decltext::SymbolPathAt(L"v := t[a[1]].c;", 13, path));
    EXPECT_EQ(path, L"t[a[1]].c");
}

TEST(DeclText, OffsetsAndWheel)
{
    const std::vector<std::wstring> lines = {L"ab", L"cde", L""};
    auto length = [&](int line) { return int(lines[size_t(line)].size()); };
    const int expected[][2] = {{0, 0}, {2, 0}, {3, 1}, {6, 1}, {7, 2}, {8, -1}, {-1, -1}, {1 << 30, -1}};
    for (const auto& e : expected)
        EXPECT_EQ(decltext::LineOfOffset(3, length, e[0]), e[1]) << e[0];
    EXPECT_EQ(decltext::WheelTopLine(0, 3, 120, 50), 0) << "a notch up at the first line stays";
    EXPECT_EQ(decltext::WheelTopLine(0, 3, -120, 50), 3);
    EXPECT_EQ(decltext::WheelTopLine(48, 3, -120, 50), 49);
    EXPECT_EQ(decltext::WheelTopLine(5, 0, 120, 50), 4) << "no wheel setting: one line";
    EXPECT_EQ(decltext::WheelTopLine(0, 3, -120, 0), 0);
}

namespace {
struct TabHooks {
    bool allowed = true, connected = false, answer = true;
    std::vector<std::wstring> questions, errors;
    int reloads = 0;
    CVarsTabLogic::Hooks Make()
    {
        CVarsTabLogic::Hooks hooks;
        hooks.textTabAllowed = [this] { return allowed; };
        hooks.connected = [this] { return connected; };
        hooks.confirm = [this](const std::wstring& text) {
            questions.push_back(text);
            return answer;
        };
        hooks.error = [this](const std::wstring& text) { errors.push_back(text); };
        hooks.rowsReloaded = [this] { ++reloads; };
        return hooks;
    }
};
} // namespace

TEST_F(VarsTest, TabRulesAndTheDeclarationText)
{
    auto doc = Doc(POU(L"Motor"));
    TabHooks hooks;
    CVarsTabLogic tabs(*doc, hooks.Make());

    hooks.allowed = false;
    EXPECT_FALSE(tabs.CanLeaveTab(VARSTAB_GRID, VARSTAB_TEXT)) << "no user-folder XML project";
    EXPECT_FALSE(tabs.CanLeaveTab(VARSTAB_GRID, VARSTAB_TARGET)) << "not connected";
    EXPECT_TRUE(hooks.questions.empty() && hooks.errors.empty()) << "refused silently";
    auto list = ListDoc();
    CVarsTabLogic listTabs(*list, hooks.Make());
    hooks.allowed = true;
    EXPECT_FALSE(listTabs.CanLeaveTab(VARSTAB_GRID, VARSTAB_TEXT)) << "the whole global list has no text";

    ASSERT_TRUE(tabs.CanLeaveTab(VARSTAB_GRID, VARSTAB_TEXT));
    const std::wstring generated = doc->GetDeclarationText();
    const size_t target = generated.find(L"target : INT;");
    ASSERT_NE(target, std::wstring::npos) << qe::Utf8FromWide(generated);
    const int targetLine = int(std::count(generated.begin(), generated.begin() + target, L'\n')) + 1;
    // Back to the grid without editing: nothing asked.
    EXPECT_TRUE(tabs.CanLeaveTab(VARSTAB_TEXT, VARSTAB_GRID));
    EXPECT_TRUE(hooks.questions.empty());

    // A syntax error keeps the text tab with the message, line and column.
    ASSERT_TRUE(tabs.CanLeaveTab(VARSTAB_GRID, VARSTAB_TEXT));
    std::wstring broken = generated;
    broken.replace(target, 13, L"target INT;");
    doc->GetTextBuffer().LoadFromString(broken);
    doc->GetTextBuffer().SetModified(true);
    ASSERT_TRUE(doc->IsDeclarationTextActive());
    hooks.answer = false;
    EXPECT_FALSE(tabs.CanLeaveTab(VARSTAB_TEXT, VARSTAB_GRID)) << "No to the grid question";
    EXPECT_EQ(hooks.questions.size(), 1u);
    EXPECT_TRUE(hooks.errors.empty());
    hooks.answer = true;
    EXPECT_FALSE(tabs.CanLeaveTab(VARSTAB_TEXT, VARSTAB_GRID));
    ASSERT_EQ(hooks.errors.size(), 1u);
    EXPECT_TRUE(hooks.errors[0].starts_with(L"Error in IEC textual declaration: ")) << qe::Utf8FromWide(hooks.errors[0]);
    EXPECT_NE(hooks.errors[0].find(L"near line " + std::to_wstring(targetLine) + L", column"), std::wstring::npos)
        << qe::Utf8FromWide(hooks.errors[0]);
    EXPECT_TRUE(hooks.errors[0].ends_with(L"."));
    EXPECT_TRUE(doc->IsDeclarationTextActive()) << "still held as text";

    // Leaving by focus compares and shows nothing; a text equal to the stored one is taken as it is.
    EXPECT_TRUE(tabs.ApplyDeclarationText(true)) << "equal to the stored text";
    EXPECT_EQ(hooks.errors.size(), 1u);

    // A good text applies: the rows follow, the text is no longer active.
    std::wstring good = generated;
    good.replace(target, 13, L"target : INT;\n\tspare : DINT;");
    doc->GetTextBuffer().LoadFromString(good);
    const int reloads = hooks.reloads;
    EXPECT_TRUE(tabs.CanLeaveTab(VARSTAB_TEXT, VARSTAB_GRID)) << qe::Utf8FromWide(hooks.errors.back());
    EXPECT_GT(hooks.reloads, reloads);
    EXPECT_FALSE(doc->IsDeclarationTextActive());
    EXPECT_EQ(Names(POU(L"Motor")->GetInputVars()), L"run target spare gain");
    EXPECT_GE(doc->FindRowByName(L"spare"), 0);

    // The snapshot of the last save stays: discarding puts the old inputs back.
    ASSERT_TRUE(doc->StoreWorkingCopy());
    EXPECT_EQ(Names(POU(L"Motor")->GetInputVars()), L"run target gain");
}
