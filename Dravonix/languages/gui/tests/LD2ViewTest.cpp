// The LD2 view under a display, on a rung of three series contacts driving a set coil: letter keys, Shift+Tab and
// the kind commands through the view's handlers, undo, the parallel contact on part of a series group, paste at
// the first assignment, a drag moving and copying a contact, and live values through a fake watch (a negated
// contact on while its variable is FALSE).
#include <gtest/gtest.h>

#include <map>

#include <wx/frame.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/languages/LD2GraphObjects.h"
#include "Dravonix/languages/LD2ViewRules.h"
#include "Dravonix/languages/gui/LD2Doc.h"
#include "Dravonix/languages/gui/LD2View.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/tests/LD2Fixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeTranslator/PlcProgram.h"

using ld2test::Dump;
using ld2test::Text;

namespace {
using ViewDoc = graphdoctest::PathsDoc<CLD2Doc>;

constexpr const wchar_t* kRung =
    L"<LD2>\n<network order=\"N:1\" width=\"0\" height=\"0\" error=\"false\" label=\"\">\n"
    L"<assignment><input><series id=\"1\"><contact id=\"2\" name=\"a\"/><contact id=\"3\" name=\"b\" kind=\"1\"/>"
    L"<contact id=\"4\" name=\"c\"/></series></input><outputs><coil id=\"5\" name=\"q\" kind=\"5\"/></outputs>"
    L"</assignment>\n</network>\n</LD2>\n";

class FakeWatch : public CGraphWatchIntf {
public:
    struct Item {
        std::wstring name;
        void* owner;
    };
    std::vector<Item> items;
    std::map<std::wstring, std::wstring> values;
    bool AddItem(const std::wstring& name, const std::wstring&, void* owner, bool) override
    {
        items.push_back({name, owner});
        return true;
    }
    int FindItem(void* owner) const override
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].owner == owner)
                return int(i);
        return -1;
    }
    void RemoveItem(int index) override { items.erase(items.begin() + index); }
    int GetItemCount() const override { return int(items.size()); }
    bool IsMine(int) const override { return true; }
    void* GetOwner(int index) const override { return items[std::size_t(index)].owner; }
    std::wstring GetVarText(int index) override
    {
        auto it = values.find(items[std::size_t(index)].name);
        return it == values.end() ? L"" : it->second;
    }
    void Pause() override {}
    void Resume() override {}
    void Forget() override { items.clear(); }
};

struct LD2ViewFixture {
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_LD2};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "ld2", wxDefaultPosition, wxSize(800, 300));
    ViewDoc* doc = new ViewDoc;
    CLD2View* view = new CLD2View;
    CLD2Manager* engine = nullptr;
    FakeWatch* watch = nullptr;
    explicit LD2ViewFixture(const std::wstring& body = kRung)
    {
        CGraphView::s_watchFactory = [this](CGraphView&) {
            auto fake = std::make_unique<FakeWatch>();
            watch = fake.get();
            return std::unique_ptr<CGraphWatchIntf>(std::move(fake));
        };
        // The project the live switch asks: open, compiled and connected.
        CGraphView::s_projectFactory = [] { return std::unique_ptr<CGraphLiveProject>(new CGraphLiveProjectState); };
        pou.SetSourceText(body);
        doc->paths = &paths;
        doc->varsPou = &pou;
        view->SetDocument(doc);
        view->Attach(frame);
        frame->Show();
        doc->OnOpenDocument(paths.Path(L"/work/p/", &pou));
        engine = doc->GetLD2Engine();
        Pump();
    }
    ~LD2ViewFixture()
    {
        CGraphView::s_watchFactory = nullptr;
        CGraphView::s_projectFactory = nullptr;
        CGraphView::s_popupHook = nullptr;
        engine->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        delete view;
    }
    void Pump()
    {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
    }
    std::string Rung() { return Text(Dump(doc->GetCode()->GetNetworks().front())); }
    CGraphBlock* Named(const std::wstring& name, int type = FBDOBJ_CONTACT)
    {
        for (CGraphBlock* block : *engine->GetBlockList(engine->GetNetworkAt(0)))
            if (block->GetType() == type && block->GetText() == name)
                return block;
        return nullptr;
    }
    void Select(const std::wstring& name, int type = FBDOBJ_CONTACT)
    {
        engine->ClearSelection();
        doc->SetActiveNetwork(engine->GetNetworkAt(0));
        CGraphBlock* block = Named(name, type);
        ASSERT_NE(block, nullptr) << Text(name);
        ASSERT_TRUE(engine->AddToSelection(block));
    }
    bool Enabled(unsigned id)
    {
        wxUpdateUIEvent update{int(id)};
        view->ProcessEvent(update);
        return update.GetEnabled();
    }
    void Run(unsigned id)
    {
        wxCommandEvent command(wxEVT_MENU, int(id));
        view->ProcessEvent(command);
        Pump();
    }
    int Kind(const std::wstring& name, int type = FBDOBJ_CONTACT)
    {
        auto* leaf = dynamic_cast<CPlcLD2Leaf*>(LD2ModelOf(Named(name, type)));
        return leaf ? leaf->GetKind() : -1;
    }
};
} // namespace

TEST(LD2View, KeysKindsAndUndoThroughTheViewsHandlers)
{
    LD2ViewFixture f;
    ASSERT_EQ(f.Rung(), "[S(C:a C:b C:c) => L:q]");
    EXPECT_FALSE(f.doc->IsModified());
    // Shift+C on b: a series contact after it, selected.
    f.Select(L"b");
    EXPECT_TRUE(f.view->OnViewKey('C', false, true));
    f.Pump();
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:? C:c) => L:q]");
    EXPECT_TRUE(f.doc->IsModified());
    ASSERT_EQ(f.engine->GetSelectionCount(), 1);
    EXPECT_EQ(f.engine->GetSelected(0)->GetText(), L"?");
    // Set and Reset on a contact change nothing (S and R are disabled there); N makes it a falling edge.
    f.Select(L"a");
    EXPECT_FALSE(f.Enabled(ld2view::kSet));
    f.view->OnViewKey('S', false, false);
    EXPECT_EQ(f.Kind(L"a"), 0);
    f.view->OnViewKey('N', false, false);
    EXPECT_EQ(f.Kind(L"a"), 3);
    // Shift+Tab: contact 3 -> 0, coil 5 -> 0.
    f.view->OnViewKey(WXK_TAB, false, true);
    EXPECT_EQ(f.Kind(L"a"), 0);
    f.Select(L"q", FBDOBJ_COIL);
    EXPECT_EQ(f.Kind(L"q", FBDOBJ_COIL), 5);
    f.view->OnViewKey(WXK_TAB, false, true);
    EXPECT_EQ(f.Kind(L"q", FBDOBJ_COIL), 0);
    // Undo through the command: the coil set again; redo: plain.
    ASSERT_TRUE(f.Enabled(ld2view::kUndo));
    f.Run(ld2view::kUndo);
    EXPECT_EQ(f.Kind(L"q", FBDOBJ_COIL), 5);
    ASSERT_TRUE(f.Enabled(ld2view::kRedo));
    f.Run(ld2view::kRedo);
    EXPECT_EQ(f.Kind(L"q", FBDOBJ_COIL), 0);
    // Shift+O: a coil; Space toggles nothing (no connection mode in LD2).
    f.Select(L"c");
    f.view->OnViewKey('O', false, true);
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:? C:c) => L:q L:?]");
    EXPECT_TRUE(f.view->OnViewChar(' '));
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    // Watch mode is disabled without a connection.
    EXPECT_FALSE(f.Enabled(ld2view::kWatchMode));
}

TEST(LD2View, ParallelContactOnTwoOfThreeAndOnAllThree)
{
    {
        LD2ViewFixture f;
        f.Select(L"a");
        ASSERT_TRUE(f.engine->AddToSelection(f.Named(L"b")));
        ASSERT_EQ(f.engine->GetSelectionCount(), 2);
        const std::wstring oldId = f.engine->GetCommonGroup()->GetID();
        ASSERT_TRUE(f.Enabled(ld2view::kParallelAfter));
        f.Run(ld2view::kParallelAfter);
        EXPECT_EQ(f.Rung(), "[S(P(S(C:a C:b)|C:?) C:c) => L:q]");
        auto* outer = static_cast<CPlcLD2Group*>(f.doc->GetCode()->GetNetworks().front()->GetAssignments().front()->GetInput());
        EXPECT_NE(outer->GetID(), oldId) << "the old series group got a new identity";
    }
    {
        LD2ViewFixture f;
        f.Select(L"a");
        ASSERT_TRUE(f.engine->AddToSelection(f.Named(L"b")));
        ASSERT_TRUE(f.engine->AddToSelection(f.Named(L"c")));
        ASSERT_EQ(f.engine->GetSelectionCount(), 3);
        f.Run(ld2view::kParallelAfter);
        EXPECT_EQ(f.Rung(), "[P(S(C:a C:b C:c)|C:?) => L:q]");
    }
}

TEST(LD2View, PasteGoesToTheFirstAssignmentAndADragMovesOrCopies)
{
    LD2ViewFixture f;
    // Copy a, nothing selected: the paste goes to the first assignment (after its logic).
    f.Select(L"a");
    ASSERT_TRUE(f.view->CopySelection());
    f.engine->ClearSelection();
    ASSERT_TRUE(f.Enabled(ld2view::kPaste));
    ASSERT_TRUE(f.view->Paste());
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:c C:a) => L:q]");
    // Several selected and no junction: no insertion point, nothing pasted.
    f.Select(L"a");
    ASSERT_TRUE(f.engine->AddToSelection(f.Named(L"b")));
    EXPECT_FALSE(f.view->Paste());
    // A drag of c released over b: moved after b; with Ctrl a copy stays.
    f.Select(L"c");
    CGraphBlock* target = f.Named(L"b");
    const qe::CRect rect = target->GetRectInNetwork();
    ASSERT_TRUE(f.view->HitTestDropTarget(f.engine->GetNetworkAt(0), {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}));
    EXPECT_EQ(f.view->GetDropTarget(), target);
    ASSERT_TRUE(f.view->DropSelection(f.engine->GetNetworkAt(0), false));
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:c C:a) => L:q]") << "c moved right behind b";
    f.Select(L"a");
    target = f.Named(L"c");
    const qe::CRect at = target->GetRectInNetwork();
    ASSERT_TRUE(f.view->HitTestDropTarget(f.engine->GetNetworkAt(0), {(at.left + at.right) / 2, (at.top + at.bottom) / 2}));
    ASSERT_TRUE(f.view->DropSelection(f.engine->GetNetworkAt(0), true));
    EXPECT_EQ(f.Rung(), "[S(C:a C:b C:c C:a C:a) => L:q]");
    EXPECT_TRUE(f.doc->IsModified());
}

TEST(LD2View, LiveValuesOfContactsAndCoils)
{
    LD2ViewFixture f;
    f.view->SwitchLiveValues(true, false);
    ASSERT_TRUE(f.view->IsLiveDebug());
    ASSERT_NE(f.watch, nullptr);
    std::vector<std::wstring> names;
    for (const auto& item : f.watch->items)
        names.push_back(item.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b", L"c", L"q"}));
    f.watch->values = {{L"a", L"TRUE"}, {L"b", L"FALSE"}, {L"c", L"FALSE"}, {L"q", L"TRUE"}};
    f.view->OnWatchRefresh();
    auto state = [&](const std::wstring& name, int type = FBDOBJ_CONTACT) {
        auto* live = dynamic_cast<CLD2LiveState*>(f.Named(name, type));
        return live ? live->GetLiveState() : -2;
    };
    EXPECT_EQ(state(L"a"), 1);
    EXPECT_EQ(state(L"b"), 1) << "a negated contact is on while its variable is FALSE";
    EXPECT_EQ(state(L"c"), 0);
    EXPECT_EQ(state(L"q", FBDOBJ_COIL), 1);
    f.view->SetLiveDebug(false);
    EXPECT_EQ(state(L"a"), -1);
}
