// The type editors' grid view under Xvfb, driven as a user drives it (xdotool clicks and keys): rows selected 5
// then 2 with the mouse deleted by the Delete key in each editor with several rows (exactly those rows, the
// clipboard untouched); Copy in a structure judged by xclip (the private format and the name as text); rows
// copied from an editor that closed paste nothing; a refused cell shows its message; the new data type dialog
// typed into and confirmed. Screenshots with QE_SAVE_SHOTS=<folder>.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include "Dravonix/decl/core/tests/TypeTestSupport.h"
#include "Dravonix/decl/gui/NewTypeDialogs.h"
#include "Dravonix/decl/gui/TypeGridView.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeTest/GuiTest.h"
#include "os/gui/ClipboardBridge.h"

using namespace typetest;

namespace {
std::vector<std::wstring> g_messages;

class TypeViewGui : public TypeEditorsTest {
protected:
    void SetUp() override
    {
        TypeEditorsTest::SetUp();
        qe::InstallClipboardBridge();
        g_messages.clear();
        CTypeGridView::s_messageHook = [](const std::wstring& text, long) {
            g_messages.push_back(text);
            return int(wxOK);
        };
        window = new wxFrame(nullptr, wxID_ANY, "types", wxPoint(0, 0), wxSize(900, 300));
        window->Show();
        qetest::PumpUntil([&] { return window->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        Show(nullptr);
        window->Destroy();
        qetest::Pump();
        CTypeGridView::s_messageHook = nullptr;
        TypeEditorsTest::TearDown();
    }
    // Shows the data in a new view of the window (the former view goes).
    void Show(CTypeGridData* data)
    {
        if (view) {
            view->Destroy();
            view = nullptr;
            owner->listener = nullptr;
        }
        if (!data)
            return;
        view = new CTypeGridView(window, data);
        owner->listener = [this](int hint, void* object) { view->OnTypeHint(hint, object); };
        window->SendSizeEvent();
        qetest::Pump();
    }
    void Click(int row, int col, const std::string& modifiers = "")
    {
        wxGrid* grid = view->Grid().GetWindow();
        const wxRect cell = grid->CellToRect(row, col);
        const wxPoint at = grid->GetGridWindow()->ClientToScreen(
            grid->CalcScrolledPosition(wxPoint(cell.x + cell.width / 3, cell.y + cell.height / 2)));
        std::string command = "xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y);
        if (!modifiers.empty())
            command += " keydown " + modifiers;
        command += " click 1";
        if (!modifiers.empty())
            command += " keyup " + modifiers;
        qetest::RunPumping(command);
        qetest::Pump();
    }
    void Keys(const std::string& keys)
    {
        qetest::RunPumping("xdotool " + keys);
        qetest::Pump();
    }
    static std::string Xclip(const std::string& args)
    {
        return qetest::RunPumping("xclip -selection clipboard " + args).output;
    }
    void Shot(const std::string& name)
    {
        if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
            qetest::RunPumping("import -window root '" + std::string(folder) + "/" + name + "'");
    }

    wxFrame* window = nullptr;
    CTypeGridView* view = nullptr;
};
} // namespace

TEST_F(TypeViewGui, RowsSelectedFiveThenTwoAreDeletedByTheDeleteKey)
{
    auto s = Struct();
    auto e = Enum();
    CPlcMethodPrototype proto(L"Run");
    auto p = Data<CMethodPrototypeData>();
    ASSERT_TRUE(p->TakeWorkingCopy(&proto));
    for (int i = 0; i < 4; ++i) {
        s->InsertRow();
        e->InsertRow();
    }
    for (int i = 0; i < 6; ++i)
        p->InsertRow();
    struct Case {
        CTypeGridData* data;
        int name;
        const char* shot;
    };
    for (const Case& c : {Case{s.get(), 0, "type-struct.png"}, Case{e.get(), 0, "type-enum.png"},
                          Case{p.get(), CMethodPrototypeData::COL_NAME, "type-prototype.png"}}) {
        Show(c.data);
        const int rows = c.data->GetRowCount();
        ASSERT_EQ(view->Grid().GetNumRows(), rows);
        std::wstring five, two;
        c.data->GetElemS(5, c.name, five);
        c.data->GetElemS(2, c.name, two);
        qe::Clipboard::Process().Empty();
        Click(5, c.name);
        Click(2, c.name, "ctrl");
        Shot(c.shot);
        Keys("key Delete");
        EXPECT_TRUE(qetest::PumpUntil([&] { return c.data->GetRowCount() == rows - 2; }));
        EXPECT_EQ(view->Grid().GetNumRows(), rows - 2);
        EXPECT_EQ(c.data->FindRowByName(five), -1);
        EXPECT_EQ(c.data->FindRowByName(two), -1);
        EXPECT_FALSE(qe::Clipboard::Process().GetDataObject()); // the key does not copy
        // Cut (the Delete command after a copy) puts the row on the clipboard first.
        Click(0, c.name);
        view->OnCut();
        EXPECT_EQ(c.data->GetRowCount(), c.data == p.get() ? rows - 2 : rows - 3);
        EXPECT_TRUE(qe::Clipboard::Process().GetDataObject());
    }
    EXPECT_EQ(g_messages, std::vector<std::wstring>{L"Cannot delete the result variable"}); // the prototype's Cut
}

TEST_F(TypeViewGui, CopyReachesTheDesktopAndDiesWithTheEditor)
{
    {
        auto source = Struct();
        Show(source.get());
        Click(0, 0);
        Keys("key ctrl+c");
        EXPECT_TRUE(qetest::PumpUntil([] { return Xclip("-o -t TARGETS").find("ClpPlcStructObj") != std::string::npos; }));
        EXPECT_NE(Xclip("-o -t TARGETS").find("application/x-qe-ClpPlcStructObj"), std::string::npos);
        EXPECT_EQ(Xclip("-o"), "pos");
        // A name taken by another member is refused with its message.
        Click(1, 0);
        Keys("type --delay 30 POS");
        Keys("key Return");
        EXPECT_TRUE(qetest::PumpUntil([] { return !g_messages.empty(); }));
        EXPECT_EQ(g_messages.empty() ? L"" : g_messages.back(), L"Exists another field with this name");
        Show(nullptr);
    }
    // The copying editor is gone: its copies with it.
    auto target = Struct();
    Show(target.get());
    Click(0, 0);
    Keys("key ctrl+v");
    EXPECT_EQ(target->GetRowCount(), 3);
    EXPECT_EQ(view->Grid().GetNumRows(), 3);
    // Copied and pasted within one editor: a unique name, the cursor on the new row.
    Keys("key ctrl+c");
    Keys("key Escape");
    Keys("key ctrl+v");
    EXPECT_TRUE(qetest::PumpUntil([&] { return target->GetRowCount() == 4; }));
    Keys("key Escape");
    EXPECT_GE(target->FindRowByName(L"pos1"), 0);
}

TEST_F(TypeViewGui, NewStructureDialogTypedAndConfirmed)
{
    CDlgNewType::s_messageHook = [](const std::wstring& text) {
        g_messages.push_back(text);
        return true;
    };
    window->CallAfter([&] {
        CDlgNewType* dialog = nullptr;
        qetest::PumpUntil([&] {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* found = dynamic_cast<CDlgNewType*>(top); found && found->IsShownOnScreen())
                    dialog = found;
            return dialog != nullptr;
        }, 5000);
        ASSERT_NE(dialog, nullptr);
        qetest::RunPumping("sleep 0.3");
        const wxSize size = dialog->Field(1023)->GetClientSize();
        const wxPoint at = dialog->Field(1023)->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
        Keys("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
        Keys("type --delay 20 Main");
        // The version field, the fourth: a two-part version is refused, then corrected.
        dialog->Field(1316)->ChangeValue("1.2");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog->ProcessWindowEvent(ok); // "Main" is a program: refused
        dialog->Field(1023)->SetValue("Pallet");
        dialog->ProcessWindowEvent(ok); // the version
        dialog->Field(1316)->SetValue("1.2.3");
        Shot("type-new-struct.png");
        wxWindow* button = dialog->FindWindow(wxID_OK);
        const wxPoint okAt = button->ClientToScreen(wxPoint(button->GetClientSize().x / 2, button->GetClientSize().y / 2));
        Keys("mousemove " + std::to_string(okAt.x) + " " + std::to_string(okAt.y) + " click 1");
        if (dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    });
    CDlgNewType dialog(window, ide->manager.get(), TypeEditorKind::Struct);
    EXPECT_EQ(dialog.Field(1316)->GetValue(), "1.0.0");
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    CDlgNewType::s_messageHook = nullptr;
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0], L"Object name already exist");
    EXPECT_EQ(g_messages[1], L"Wrong version string, please insert it in the format 'x.y.z'.");
    auto* created = Find<CPlcStruct>(L"Pallet", PLCOBJ_STRUCT);
    ASSERT_TRUE(created);
    EXPECT_EQ(dialog.GetCreated(), created);
    EXPECT_EQ(created->GetVersion(), L"1.2.3");
}

// The cell buttons through the view (the dialogs answered by the hook): a browsed type empties the type
// definition's initial value, a cancelled initial value dialog leaves the modified flag as it was; a read-only
// editor refuses Insert with its message and its buttons do nothing.
TEST_F(TypeViewGui, CellButtonsAndReadOnly)
{
    auto* label = Find<CPlcTypeDef>(L"Label", PLCOBJ_TYPEDEF);
    ASSERT_NE(label, nullptr);
    auto t = Data<CTypeDefDocument>();
    ASSERT_TRUE(t->Attach(label));
    Show(t.get());
    label->GetInit().SetInitString(L"'ab'");
    static std::wstring answer;
    static bool confirm = true;
    CTypeGridView::s_choiceHook = [](const std::wstring&, std::wstring& chosen) {
        chosen = answer;
        return confirm;
    };
    confirm = false;
    EXPECT_EQ(view->OnCellButton(0, CTypeDefDocument::COL_INIT), 0);
    EXPECT_FALSE(owner->modified);
    answer = L"INT";
    confirm = true;
    EXPECT_EQ(view->OnCellButton(0, CTypeDefDocument::COL_TYPE), 1);
    EXPECT_EQ(label->GetTypeName(), L"INT");
    EXPECT_TRUE(label->GetInit().IsEmpty());
    EXPECT_TRUE(owner->modified);
    answer = L"2, 3";
    EXPECT_EQ(view->OnCellButton(0, CTypeDefDocument::COL_ARRAY), 1);
    EXPECT_EQ(label->StrDimensions(), L"2, 3");
    answer = L"x";
    EXPECT_EQ(view->OnCellButton(0, CTypeDefDocument::COL_ARRAY), 0); // "Invalid counters entered"
    EXPECT_EQ(g_messages.size(), 1u);

    auto e = Enum();
    Show(e.get());
    owner->readOnly = true;
    g_messages.clear();
    view->OnInsert();
    EXPECT_EQ(g_messages, std::vector<std::wstring>{L"Unable to insert a new variable in read-only mode"});
    EXPECT_EQ(e->GetRowCount(), 3);
    EXPECT_FALSE(view->CanDelete());
    CTypeGridView::s_choiceHook = nullptr;
}
