// The edit entry case and the button case of a page block: goldens in data/input/ (reviewed by hand) for
// touch, key, joypad and waiting targets, key 11 present or "kKEY_NULL"; each parses with the compiler's
// Structured Text parser inside the message switch. A key list without the keys the edit mode needs is a
// user error (V2375 with the position), not a file that does not compile.
#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "PageBlockJudges.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeTextBox.h"

using namespace gentest;

namespace {

std::vector<std::wstring> Keys(std::size_t count)
{
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(L"kKEY_" + std::to_wstring(i));
    return names;
}

// Main: edit E, text box T (OnChange), combo box C, check box K (OnClick), button B (OnPress, OnClick,
// OnRelease and an action opening Child), a close box; Child a pop-up.
struct InputProject : Project {
    std::vector<std::wstring> keys = Keys(15);
    std::vector<std::uint8_t> codes = std::vector<std::uint8_t>(15, 1);
    CPageCodeWnd* main;
    InputProject()
    {
        main = Page(L"Main");
        Page(L"Child", 1);
        main->m_titleBar = L"Yes";
        main->m_sysMenu = L"Yes";
        PageVar(L"Main", L"checked", L"BOOL");
        Control<CPageCodeEdit>(main, L"E")->SetEventCode(L"OnChange", L"EChanged");
        Control<CPageCodeTextBox>(main, L"T")->SetEventCode(L"OnChange", L"TChanged");
        Control<CPageCodeComboBox>(main, L"C");
        auto* box = Control<CPageCodeCheckBox>(main, L"K");
        box->m_variable = L"checked";
        box->SetEventCode(L"OnClick", L"KClicked");
        CPageCodeButton* button = Button(main, L"B");
        button->SetEventCode(L"OnPress", L"BPressed");
        button->SetEventCode(L"OnClick", L"BClicked");
        button->SetEventCode(L"OnRelease", L"BReleased");
        button->m_action = new CPageCodeAction;
        button->m_action->m_actionId = 1;
        button->m_action->m_text = L"Child";
        main->SetEventCode(L"OnUnload", L"Unload");
        for (auto [name, text] : {std::pair{L"EChanged", L"checked := TRUE;"},
                                  {L"TChanged", L"checked := FALSE;\ncheckedToo := 1;"},
                                  {L"KClicked", L"checked := NOT checked;"},
                                  {L"BPressed", L"res := 1;"},
                                  {L"BClicked", L"res := 2;"},
                                  {L"BReleased", L"res := 3;\nres := 4;"},
                                  {L"Unload", L"res := 5;"}})
            Procedure(L"Main", name, text);
        Gen().AssignKeyNames(&keys);
        Gen().AssignKeyCodes(&codes);
    }
    std::wstring Cases()
    {
        EXPECT_TRUE(Gen().AssignHandles());
        EXPECT_TRUE(Gen().BuildCallTree());
        CPlcCodeGenerator::Indent() = L"\t\t";
        std::wstring edit, buttons;
        EXPECT_TRUE(Gen().GenerateEnterEditCode(edit, main, false));
        EXPECT_TRUE(Gen().GenerateSelectionButtons(buttons, main));
        EXPECT_EQ(CPlcCodeGenerator::Indent(), L"\t\t") << "the prefix comes back";
        CPlcCodeGenerator::Indent().clear();
        return L"(* ---- GenerateEnterEditCode ---- *)" + edit + L"(* ---- GenerateSelectionButtons ---- *)\n" +
               buttons;
    }
};

} // namespace

TEST(InputEvents, EditAndButtonCasesByTarget)
{
    struct Case {
        const char* golden;
        bool joypad, waiting, key11;
    };
    for (const Case& c : {Case{"touch", false, false, true}, Case{"touch_no_key11", false, false, false},
                          Case{"joypad", true, false, true}, Case{"waiting", false, true, true}}) {
        InputProject p;
        p.Gen().SetUseJoyPad(c.joypad);
        p.Gen().SetUseWaiting(c.waiting);
        if (!c.key11)
            p.keys[11] = L"kKEY_NULL";
        const std::wstring out = p.Cases();
        ExpectGolden(out, "input", c.golden);
        EXPECT_TRUE(p.Errors().empty()) << c.golden;
        // The edit case stands in the message switch; the button case is one more arm of it (its statements
        // alone on a joypad target).
        // The switch runs in the events loop, which the close box leaves.
        std::wstring body = L"CASE ev OF\nkWM_KEY:\n" + out + L"\nEND_CASE;\n";
        // The button's action leaves the events loop too (EXIT).
        if (c.waiting)
            body = L"WAITING bEndEvents DO\n" + body + L"END_WAITING;\n";
        else
            body = L"WHILE TRUE DO\n" + body + L"END_WHILE;\n";
        EXPECT_EQ(StMessages(body), "") << c.golden << "\n" << Narrow(body);
        EXPECT_NE(out.find(L"iNextSel = 16#7FFF THEN"), std::wstring::npos) << "close box";
        EXPECT_EQ(out.find(L"IF res <> 0 THEN") == std::wstring::npos, c.joypad) << c.golden;
        EXPECT_EQ(out.find(L"kKEY_NULL"), std::wstring::npos) << "an absent key is never named";
    }
}

TEST(InputEvents, KeyListsTheEditModeCannotUse)
{
    // Twelve names: positions 12 to 14 are absent, which only a waiting target needs (14).
    InputProject twelve;
    twelve.keys = Keys(12);
    const std::wstring out = twelve.Cases();
    EXPECT_TRUE(twelve.Errors().empty());
    EXPECT_NE(out.find(L"UNTIL res <> kKEY_11"), std::wstring::npos);

    struct Case {
        std::size_t count;
        bool waiting;
        const char* error;
    };
    for (const Case& c : {Case{5, false, "V2375 5"}, Case{13, true, "V2375 14"}, Case{6, false, "V2375 6"}}) {
        InputProject p;
        p.keys = Keys(c.count);
        p.Gen().SetUseWaiting(c.waiting);
        ASSERT_TRUE(p.Gen().AssignHandles());
        ASSERT_TRUE(p.Gen().BuildCallTree());
        std::wstring edit;
        EXPECT_FALSE(p.Gen().GenerateEnterEditCode(edit, p.main, false)) << c.error;
        EXPECT_EQ(p.Errors(), std::vector<std::string>{c.error});
        EXPECT_EQ(edit, L"");
    }

    // A page without edit, text or combo boxes, and a pop-up without buttons or close box: nothing.
    InputProject empty;
    std::wstring none;
    ASSERT_TRUE(empty.Gen().AssignHandles());
    ASSERT_TRUE(empty.Gen().BuildCallTree());
    CPageCodeWnd* popup = nullptr;
    for (CPageCodeObj* object : empty.code.m_pages)
        if (object->m_name == L"Child")
            popup = static_cast<CPageCodeWnd*>(object);
    ASSERT_TRUE(empty.Gen().GenerateEnterEditCode(none, popup, false));
    ASSERT_TRUE(empty.Gen().GenerateSelectionButtons(none, popup));
    EXPECT_EQ(none, L"");
}
