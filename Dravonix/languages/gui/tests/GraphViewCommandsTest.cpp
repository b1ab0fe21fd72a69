// The graphic view's editing commands under a display, on the every-kind FBD body: Delete with the header
// selected removes the network and renumbers the rest, undo and redo step through the snapshots, copy and
// paste of a network and of objects (placement mode), the grid's and the header's context menus with their
// enabling, a block's menu only on blocks that have properties.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/tests/FBDFixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeTranslator/PlcProgram.h"

namespace {
using ViewDoc = graphdoctest::PathsDoc<CFBDDoc>;

struct ViewFixture {
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_FBD};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(700, 400));
    ViewDoc* doc = new ViewDoc;
    CGraphView* view = new CGraphView;
    CGraphManager* engine = nullptr;
    ViewFixture()
    {
        // The system's command ids (57634 ...) lie above the range wx's menus check for, as in the IDE.
        wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
            if (!cond.Contains("0x7fff"))
                ADD_FAILURE() << file << ":" << line << " " << cond << " " << msg;
        });
        pou.SetSourceText(fbdtest::EveryKindBody(true)->Serialize(false, false));
        doc->paths = &paths;
        doc->varsPou = &pou;
        view->SetDocument(doc);
        view->Attach(frame);
        frame->Show();
        doc->OnOpenDocument(paths.Path(L"/work/p/", &pou));
        engine = doc->GetEngine();
        Pump();
    }
    ~ViewFixture()
    {
        CGraphView::s_popupHook = nullptr;
        CGraphView::s_copyErrorHook = nullptr;
        engine->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        delete view;
    }
    void Pump()
    {
        for (int i = 0; i < 3; ++i) {
            wxTheApp->ProcessPendingEvents();
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
        }
    }
    bool Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        return view->ProcessEvent(event);
    }
    bool Enabled(int id)
    {
        wxUpdateUIEvent update(id);
        view->ProcessEvent(update);
        return update.GetEnabled();
    }
    std::vector<std::wstring> Labels() const
    {
        std::vector<std::wstring> labels;
        for (CNetworkWnd* network : engine->GetNetworkList())
            labels.push_back(network->GetLabel());
        return labels;
    }
    std::vector<int> Numbers() const
    {
        std::vector<int> numbers;
        for (CNetworkWnd* network : engine->GetNetworkList())
            numbers.push_back(network->GetNumber());
        return numbers;
    }
};

constexpr int kDelete = 32799, kCut = 57635, kCopy = 57634, kPaste = 57637, kUndo = 57643, kRedo = 57644;
} // namespace

TEST(GraphViewCommands, DeleteTheHeaderSelectedNetworkThenUndoAndRedo)
{
    ViewFixture f;
    const int count = f.engine->GetNetworkCount();
    ASSERT_GE(count, 2);
    const std::vector<std::wstring> labels = f.Labels();
    // Nothing selected and the header not selected: Delete does nothing.
    f.engine->ClearSelection();
    f.view->SelectCurrentNetwork();
    f.engine->GetActiveNetwork()->SetActive(false);
    EXPECT_FALSE(f.Enabled(kDelete));
    EXPECT_FALSE(f.view->DeleteSelection());
    EXPECT_EQ(f.engine->GetNetworkCount(), count);
    // The first network's header selected: Delete removes it and renumbers.
    f.view->SelectCurrentNetwork();
    ASSERT_TRUE(f.engine->GetActiveNetwork()->IsHeaderSelected());
    EXPECT_TRUE(f.Enabled(kDelete));
    EXPECT_TRUE(f.Enabled(kCopy));
    EXPECT_TRUE(f.Command(kDelete));
    EXPECT_EQ(f.engine->GetNetworkCount(), count - 1);
    std::vector<int> expected;
    for (int i = 1; i < count; ++i)
        expected.push_back(i);
    EXPECT_EQ(f.Numbers(), expected);
    EXPECT_TRUE(f.doc->IsModified());
    // Undo brings it back, redo removes it again; at the list's ends the commands are disabled.
    ASSERT_TRUE(f.Enabled(kUndo));
    f.Command(kUndo);
    f.Pump();
    EXPECT_EQ(f.engine->GetNetworkCount(), count);
    EXPECT_EQ(f.Labels(), labels);
    EXPECT_TRUE(f.Enabled(kRedo));
    f.Command(kRedo);
    f.Pump();
    EXPECT_EQ(f.engine->GetNetworkCount(), count - 1);
    EXPECT_FALSE(f.Enabled(kRedo));
}

TEST(GraphViewCommands, CopyPasteOfANetworkAndOfObjects)
{
    ViewFixture f;
    const int count = f.engine->GetNetworkCount();
    std::vector<unsigned> errors;
    CGraphView::s_copyErrorHook = [&](unsigned message) { errors.push_back(message); };
    f.view->SelectCurrentNetwork();
    ASSERT_TRUE(f.Command(kCopy));
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(f.Enabled(kPaste));
    f.Command(kPaste);
    EXPECT_EQ(f.engine->GetNetworkCount(), count + 1); // a network pastes at once
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    // Objects: paste placement; Escape returns to edit mode without pasting.
    f.view->SelectFirstObject();
    ASSERT_EQ(f.engine->GetSelectionCount(), 1);
    ASSERT_TRUE(f.Command(kCopy));
    f.Command(kPaste);
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_PASTE);
    EXPECT_FALSE(f.Enabled(kPaste));
    EXPECT_FALSE(f.Enabled(kDelete));
    f.view->OnEscape();
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    EXPECT_EQ(f.engine->GetNetworkCount(), count + 1);
    EXPECT_TRUE(errors.empty());
}

TEST(GraphViewCommands, ContextMenusOfTheGridAndTheHeader)
{
    ViewFixture f;
    std::vector<std::pair<int, bool>> items;
    int answer = wxID_NONE;
    CGraphView::s_popupHook = [&](wxMenu& menu) {
        items.clear();
        std::vector<wxMenu*> menus = {&menu};
        while (!menus.empty()) {
            wxMenu* current = menus.back();
            menus.pop_back();
            for (wxMenuItem* item : current->GetMenuItems())
                if (item->IsSubMenu())
                    menus.push_back(item->GetSubMenu());
                else if (!item->IsSeparator())
                    items.emplace_back(item->GetId(), item->IsEnabled());
        }
        return answer;
    };
    auto* network = static_cast<CScreenNetwork*>(f.engine->GetNetworkAt(0));
    f.engine->ClearSelection();
    f.view->OnGridRButtonDown(network, network->Grid(), {300, 200});
    // Paste follows the clipboard, which other tests of this process may have filled.
    const bool paste = f.engine->CanPaste();
    const std::vector<std::pair<int, bool>> grid = {{32788, true}, {32782, true}, {32843, true}, {kCut, false},
                                                     {kCopy, false}, {kPaste, paste}, {kDelete, false}};
    EXPECT_EQ(items, grid);
    // The header's menu: New network > Top puts an empty network first.
    const int count = f.engine->GetNetworkCount();
    answer = 32866;
    f.view->ShowNetworkMenu(network, {4, 4});
    EXPECT_EQ(items.size(), 4u);
    EXPECT_EQ(f.engine->GetNetworkCount(), count + 1);
    EXPECT_LE(f.engine->GetBlockCount(f.engine->GetNetworkAt(0)), 1); // at most its label block
    EXPECT_EQ(f.engine->GetNetworkAt(1), network);
    // Connection mode from the grid's menu.
    answer = 32782;
    f.view->OnGridRButtonDown(network, network->Grid(), {300, 200});
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_CONNECT);
}

TEST(GraphViewCommands, PinsEnEnoJumpNegationAndTheBlocksMenus)
{
    ViewFixture f;
    auto find = [&](int type) -> CGraphBlock* {
        for (CNetworkWnd* network : f.engine->GetNetworkList())
            for (int i = 0; i < f.engine->GetBlockCount(network); ++i)
                if (f.engine->GetBlock(network, i)->GetType() == type)
                    return f.engine->GetBlock(network, i);
        return nullptr;
    };
    std::vector<int> shown;
    int answer = wxID_NONE;
    bool menuShown = false;
    CGraphView::s_popupHook = [&](wxMenu& menu) {
        menuShown = true;
        shown.clear();
        for (wxMenuItem* item : menu.GetMenuItems())
            if (!item->IsSeparator())
                shown.push_back(item->GetId());
        return answer;
    };
    // A constant's right click opens no menu.
    CGraphBlock* constant = find(FBDOBJ_CONST);
    ASSERT_NE(constant, nullptr);
    f.view->OnObjectContextMenu(constant, {10, 10});
    EXPECT_FALSE(menuShown);

    // The operator's menu: one more input, wired to nothing, then one fewer.
    CGraphBlock* adder = find(FBDOBJ_OPERATOR);
    ASSERT_NE(adder, nullptr);
    const int inputs = adder->GetInputCount();
    answer = 32807;
    f.view->OnObjectContextMenu(adder, {10, 10});
    EXPECT_EQ(shown, (std::vector<int>{32804, 32814, 32807, 32808}));
    EXPECT_EQ(adder->GetInputCount(), inputs + 1);
    EXPECT_TRUE(f.doc->IsModified());
    answer = 32808;
    f.view->OnObjectContextMenu(adder, {10, 10});
    EXPECT_EQ(adder->GetInputCount(), inputs);
    // EN/ENO on and off again.
    const bool enEno = adder->HasEnEno();
    answer = 32814;
    f.view->OnObjectContextMenu(adder, {10, 10});
    EXPECT_NE(adder->HasEnEno(), enEno);
    f.view->OnObjectContextMenu(adder, {10, 10});
    EXPECT_EQ(adder->HasEnEno(), enEno);

    // The jump's menu negates its input, and again plain.
    CGraphBlock* jump = find(FBDOBJ_JUMP);
    ASSERT_NE(jump, nullptr);
    ASSERT_NE(jump->GetPin(0), nullptr);
    const int kind = jump->GetPin(0)->GetKind();
    answer = 32824;
    f.view->OnObjectContextMenu(jump, {10, 10});
    EXPECT_EQ(shown, (std::vector<int>{32824}));
    EXPECT_NE(jump->GetPin(0)->GetKind(), kind);
    f.view->OnObjectContextMenu(jump, {10, 10});
    EXPECT_EQ(jump->GetPin(0)->GetKind(), kind);
}
