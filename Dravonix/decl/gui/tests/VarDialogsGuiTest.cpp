// The variable dialogs under Xvfb: New variable typed by keys (a STRING's 33-character initial value refused
// with the dialog kept open, 32 accepted and the variable added), the initial value dialog's Retry and Cancel,
// the size dialog of a STRING offering only the length. Screenshots of the dialogs are probed.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/radiobox.h>
#include <wx/textctrl.h>

#include "Dravonix/decl/core/tests/VarsTestSupport.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "Dravonix/decl/gui/VarDialogs.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcInit.h"

using namespace varstest;

namespace {
// Lives outside the fixture because the message hook captures nothing and the tests' lambdas read
// it too. It outlasts a single test, so SetUp empties it.
std::vector<std::wstring> g_messages;
// What the hook answers at the moment a message comes up. A test may change it between two clicks
// to give the same refusal a different outcome.
int g_answer = wxOK;

class VarDialogsGui : public VarsTest {
protected:
    void SetUp() override
    {
        VarsTest::SetUp();
        g_messages.clear();
        g_answer = wxOK;
        CPLCVarsView::s_messageHook = [](const std::wstring& text, long) {
            g_messages.push_back(text);
            return g_answer;
        };
    }
    void TearDown() override
    {
        CPLCVarsView::s_messageHook = nullptr;
        VarsTest::TearDown();
    }
    // Finds the open dialog of the wanted class from inside a callback that runs while ShowModal
    // blocks the test body. Returns null if none appears within the limit, so callers check the
    // pointer before using it.
    template <class Dialog> static Dialog* Shown()
    {
        Dialog* dialog = nullptr;
        qetest::PumpUntil([&] {
            // The list is walked again on every poll, and the cast picks the dialog by class, so
            // other top-level windows do not matter.
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* found = dynamic_cast<Dialog*>(top); found && found->IsShownOnScreen())
                    dialog = found;
            return dialog != nullptr;
        }, 5000);
        qetest::RunPumping("sleep 0.3");
        return dialog;
    }
    // Clicks the middle of the control with the real pointer, which also gives it the keyboard
    // focus for the Keys that follow. xdotool takes screen positions: a 200 by 24 control whose
    // client area starts at (300, 100) is clicked at (400, 112).
    static void ClickInto(wxWindow* control)
    {
        const wxSize size = control->GetClientSize();
        const wxPoint at = control->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
        Keys("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    }
    // The text is pasted into a command line, so an argument with quotes or parentheses must carry
    // its own shell quoting.
    static void Keys(const std::string& keys)
    {
        qetest::RunPumping("xdotool " + keys);
        qetest::Pump();
    }
    static void Shot(wxWindow* window, const char* name)
    {
        if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
            qetest::WriteImage(qetest::Screenshot(window), std::string(folder) + "/" + name);
    }
};
} // namespace

TEST_F(VarDialogsGui, NewStringVariableTypedByKeys)
{
    bool ok = false;
    CDlgNewVar* shown = nullptr;
    // Queued before the dialog exists, because ShowModal does not return until the dialog closes:
    // its event loop runs this script. The locals captured by reference are still alive then.
    wxTheApp->CallAfter([&] {
        CDlgNewVar* dialog = shown = Shown<CDlgNewVar>();
        ASSERT_NE(dialog, nullptr);
        ClickInto(dialog->NameEdit());
        Keys("type --delay 20 label");
        ClickInto(dialog->TypeEdit());
        Keys("type --delay 20 STRING");
        ClickInto(dialog->InitEdit());
        // The outer double quotes are for the shell; the apostrophes inside them reach the field
        // as part of the STRING literal.
        Keys("type --delay 10 \"'" + std::string(33, 'x') + "'\"");
        Shot(dialog, "new_variable.png");
        Keys("key Return");
        qetest::PumpUntil([] { return !g_messages.empty(); });
        EXPECT_EQ(g_messages, std::vector<std::wstring>{L"Initialization exceeding string length"});
        EXPECT_TRUE(dialog->IsShown()) << "the dialog stays";
        ClickInto(dialog->InitEdit());
        // The click leaves the caret inside the text, so End comes first. The field holds an
        // apostrophe, 33 x and an apostrophe; two BackSpace remove the closing apostrophe and one
        // x, and the next line types the apostrophe again, leaving 32 characters between them.
        Keys("key End BackSpace BackSpace");
        Keys("type \"'\"");
        Keys("key Return");
    });
    CDlgNewVar dialog(nullptr, ide->manager.get(), ATTVAR_NONE, nullptr);
    ok = dialog.ShowModal() == wxID_OK;
    // The last refusal explains a failure; the empty check is needed because back() on an empty
    // vector is undefined.
    ASSERT_TRUE(ok) << (g_messages.empty() ? "" : qe::Utf8FromWide(g_messages.back()));
    CPlcVar* added = Main().GetGlobalVars().FindVar(L"label");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added, dialog.GetAdded());
    EXPECT_EQ(added->GetInit().GetInitString(), L"'" + std::wstring(32, L'x') + L"'");
    // The type was typed without a length, so 32 is the length the variable gets by default, and
    // the limit the 33 characters broke.
    EXPECT_EQ(added->GetDims().GetStringLen(), 32);
}

TEST_F(VarDialogsGui, InitialValueRetryAndCancelAndTheStringSize)
{
    // A free-standing variable: the dialog edits it directly, and nothing has to be looked up in
    // the project afterwards.
    CPlcVar var(L"limit", L"INT");
    var.GetInit().SetInitString(L"5");
    wxTheApp->CallAfter([&] {
        CDlgVarInit* dialog = Shown<CDlgVarInit>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetTitle(), "Init values for: limit (INT)");
        ClickInto(dialog->Edit());
        Keys("key ctrl+a");
        Keys("type --delay 20 '((('");
        Shot(dialog, "init_value.png");
        ClickInto(dialog->FindWindow(wxID_OK));
        qetest::PumpUntil([] { return !g_messages.empty(); });
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_TRUE(g_messages[0].starts_with(L"Invalid init value definition:"));
        EXPECT_TRUE(dialog->IsShown()) << "Retry returns to the edit";
        // The text is still invalid, so the second OK raises the message again. This time the hook
        // answers Cancel, which closes the dialog instead of returning to the edit.
        g_answer = wxCANCEL;
        ClickInto(dialog->FindWindow(wxID_OK));
    });
    CDlgVarInit dialog(nullptr, var, false);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(var.GetInit().GetInitString(), L"5") << "Cancel keeps the old value";

    CPlcVar text(L"name", L"STRING");
    text.GetDims().SetStringLen(20);
    // Never shown: the choices are already set up by the constructor and can be read from the
    // controls.
    CDlgVarSize size(nullptr, text);
    EXPECT_FALSE(size.Choice()->IsItemEnabled(0)) << "no scalar choice for a STRING";
    EXPECT_EQ(size.Choice()->GetString(1), "String");
    EXPECT_EQ(size.Choice()->GetSelection(), 1);
}

TEST_F(VarDialogsGui, MappedVariableFromABlockRow)
{
    // Must come before the dialog is opened, as its list is searched for one of these blocks.
    AddDataBlocks();
    wxTheApp->CallAfter([&] {
        CDlgMappedVar* dialog = Shown<CDlgMappedVar>();
        ASSERT_NE(dialog, nullptr);
        // The user clicks the "Bytes" row, names the variable and confirms with Return.
        wxListCtrl* blocks = dialog->Blocks();
        // FindItem gives -1 when no row has the text, and the row is then used for a rectangle,
        // hence the check.
        const long row = blocks->FindItem(-1, "Bytes");
        ASSERT_GE(row, 0);
        wxRect rect;
        blocks->GetItemRect(row, rect);
        // The rectangle is relative to the list, so it is converted to screen coordinates.
        // ClickInto would not do here: it hits the middle of the whole list, not this row.
        const wxPoint at = blocks->ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2));
        Keys("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
        // Selecting the row fills in the subindex, and the script waits for that before typing the
        // name. The 1 reappears as the end of the address %MB60000.1 checked below.
        qetest::PumpUntil([&] { return dialog->SubindexEdit()->GetValue() == "1"; });
        EXPECT_EQ(dialog->SubindexEdit()->GetValue(), "1");
        ClickInto(dialog->NameEdit());
        Keys("type --delay 20 ioByte");
        Shot(dialog, "mapped_variable.png");
        Keys("key Return");
    });
    CDlgMappedVar dialog(nullptr, ide->manager.get(), nullptr);
    ASSERT_EQ(dialog.ShowModal(), wxID_OK) << (g_messages.empty() ? "" : qe::Utf8FromWide(g_messages.back()));
    CPlcVar* added = Main().GetGlobalVars().FindVar(L"ioByte");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->StrAddress(), L"%MB60000.1");
}
