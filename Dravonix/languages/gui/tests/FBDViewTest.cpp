// The FBD view under a display, on the every-kind FBD body in a short window (only network 1 shows): live values
// through a fake watch (only visible networks registered, a scroll re-registering after the timer, values
// shown, off clearing), the trigger location record, the insert commands' enabling and their temporary constant,
// and the FBD rules through the view's update handlers.
#include <gtest/gtest.h>

#include <map>

#include <wx/frame.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/gui/GraphViewInsert.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/gui/FBDView.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/tests/FBDFixtures.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcProgram.h"

namespace {
using ViewDoc = graphdoctest::PathsDoc<CFBDDoc>;

class FakeWatch : public CGraphWatchIntf {
public:
    struct Item {
        std::wstring name, scope;
        void* owner;
    };
    std::vector<Item> items;
    std::map<std::wstring, std::wstring> values;
    bool paused = false;
    int resumes = 0;
    bool AddItem(const std::wstring& name, const std::wstring& scope, void* owner, bool) override
    {
        EXPECT_TRUE(paused);
        items.push_back({name, scope, owner});
        return true;
    }
    int FindItem(void* owner) const override
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].owner == owner)
                return static_cast<int>(i);
        return -1;
    }
    void RemoveItem(int index) override { items.erase(items.begin() + index); }
    int GetItemCount() const override { return static_cast<int>(items.size()); }
    bool IsMine(int) const override { return true; }
    void* GetOwner(int index) const override { return items[static_cast<std::size_t>(index)].owner; }
    std::wstring GetVarText(int index) override
    {
        auto it = values.find(items[static_cast<std::size_t>(index)].name);
        return it == values.end() ? L"" : it->second;
    }
    void Pause() override { paused = true; }
    void Resume() override
    {
        paused = false;
        ++resumes;
    }
    void Forget() override { items.clear(); }
    std::vector<std::wstring> Names() const
    {
        std::vector<std::wstring> names;
        for (const Item& item : items)
            names.push_back(item.name);
        std::sort(names.begin(), names.end());
        return names;
    }
};

struct FBDViewFixture {
    CObjectDocPaths paths;
    CPlcProgram pou;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "fbd", wxDefaultPosition, wxSize(700, 120));
    ViewDoc* doc = new ViewDoc;
    CFBDView* view = new CFBDView;
    CGraphManager* engine = nullptr;
    FakeWatch* watch = nullptr;
    explicit FBDViewFixture(const std::wstring& name = L"Main") : pou(name, TYSRC_FBD)
    {
        wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
            if (!cond.Contains("0x7fff"))
                ADD_FAILURE() << file << ":" << line << " " << cond << " " << msg;
        });
        CGraphView::s_watchFactory = [this](CGraphView&) {
            auto fake = std::make_unique<FakeWatch>();
            watch = fake.get();
            return std::unique_ptr<CGraphWatchIntf>(std::move(fake));
        };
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
    ~FBDViewFixture()
    {
        CGraphView::s_watchFactory = nullptr;
        engine->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        delete view;
    }
    void Pump(int ms = 0)
    {
        const wxLongLong end = wxGetLocalTimeMillis() + ms;
        do {
            wxTheApp->ProcessPendingEvents();
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            if (ms)
                wxMilliSleep(10);
        } while (wxGetLocalTimeMillis() < end);
    }
    bool Enabled(int id)
    {
        wxUpdateUIEvent update(id);
        view->ProcessEvent(update);
        return update.GetEnabled();
    }
    CGraphSmallBlock* Variable(int network, const std::wstring& name)
    {
        for (CGraphBlock* block : *engine->GetBlockList(engine->GetNetworkAt(network)))
            if (block->GetType() == FBDOBJ_VARIABLE && block->GetText() == name)
                return dynamic_cast<CGraphSmallBlock*>(block);
        return nullptr;
    }
};
} // namespace

TEST(FBDView, LiveValuesOfTheVisibleNetworksOnlyAndAScrollReRegistersAfterTheTimer)
{
    FBDViewFixture f;
    ASSERT_EQ(f.engine->GetNetworkCount(), 3);
    const std::vector<bool> visible = f.view->VisibleNetworkFlags();
    ASSERT_EQ(visible, (std::vector<bool>{true, false, false}));
    f.view->SwitchLiveValues(true, false);
    ASSERT_TRUE(f.view->IsLiveDebug());
    ASSERT_NE(f.watch, nullptr);
    // Network 1's variable boxes, by their plain names in the POU's scope.
    EXPECT_EQ(f.watch->Names(), (std::vector<std::wstring>{L"a", L"done", L"r", L"start"}));
    EXPECT_EQ(f.watch->items.front().scope, f.doc->GetRootObjectName());
    // Values: TRUE and FALSE shown by the boxes they belong to.
    f.watch->values = {{L"start", L"TRUE"}, {L"done", L"FALSE"}};
    f.view->OnWatchRefresh();
    EXPECT_EQ(f.Variable(0, L"start")->GetLiveValue(), L"TRUE");
    EXPECT_EQ(f.Variable(0, L"done")->GetLiveValue(), L"FALSE");
    // Scrolled to the end: nothing changes until the timer fires about 300 ms after the last scroll.
    f.view->GetCanvas()->ScrollTo(0, 100000);
    f.view->ArrangeNetworks();
    f.view->RestartVisibilityTimer();
    EXPECT_TRUE(f.view->IsVisibilityTimerRunning());
    EXPECT_EQ(f.watch->Names().size(), 4u);
    f.Pump(450);
    EXPECT_FALSE(f.view->IsVisibilityTimerRunning());
    const std::vector<bool> now = f.view->VisibleNetworkFlags();
    EXPECT_FALSE(now[0]);
    std::vector<std::wstring> expected;
    if (now[1])
        expected.push_back(L"done");
    if (now[2])
        expected.push_back(L"a");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(f.watch->Names(), expected);
    EXPECT_EQ(f.Variable(0, L"start")->GetLiveValue(), L"") << "a box scrolled out shows no value";
    // Off: the view forgotten, the values cleared; switching on again registers anew.
    f.view->SwitchLiveValues(false, false);
    EXPECT_FALSE(f.view->IsLiveDebug());
    EXPECT_TRUE(f.watch->items.empty());
    EXPECT_EQ(f.Variable(0, L"done")->GetLiveValue(), L"");
}

TEST(FBDView, TriggerLocationRecordAndMarks)
{
    FBDViewFixture f;
    DEBUGPOSREC record{};
    // Nothing selected and no header selected: no place.
    f.engine->ClearSelection();
    f.engine->GetNetworkAt(0)->SetHeaderSelected(false);
    EXPECT_FALSE(f.view->FillTriggerLocation(record));
    // The header of network 1 selected: flags 6 and the network's identity.
    f.doc->SetActiveNetwork(f.engine->GetNetworkAt(0));
    f.engine->GetNetworkAt(0)->SetHeaderSelected(true);
    ASSERT_TRUE(f.view->FillTriggerLocation(record));
    EXPECT_EQ(record.flags, 6);
    EXPECT_EQ(std::wstring(record.position), f.engine->GetNetworkAt(0)->GetIdentity());
    EXPECT_EQ(std::wstring(record.position).back(), L'$');
    EXPECT_EQ(std::wstring(record.pouPath), L"Main");
    // A mark record for the header: the network takes the bits; an unknown identity changes nothing.
    DEBUGPOSREC mark{};
    mark.flags = kDebugPosGraphic;
    std::wcscpy(mark.position, record.position);
    mark.markType = kMarkBreakpoint;
    EXPECT_TRUE(f.view->OnDebugMarkRecord(mark));
    EXPECT_EQ(f.engine->GetNetworkAt(0)->GetMarks() & kMarkBreakpoint, kMarkBreakpoint);
    std::wcscpy(mark.position, L"99$");
    f.view->OnDebugMarkRecord(mark);
    EXPECT_EQ(f.engine->GetNetworkAt(1)->GetMarks(), 0u);
    // An identity that fills its whole field without a terminator is read up to the field's end only.
    std::fill(std::begin(mark.position), std::end(mark.position), L'x');
    f.view->OnDebugMarkRecord(mark);
}

TEST(FBDView, APathTooLongForTheRecordIsRefusedAndNothingWrittenPastIt)
{
    FBDViewFixture f(std::wstring(150, L'P'));
    struct Guarded {
        DEBUGPOSREC record{};
        wchar_t guard[8];
    } guarded;
    std::fill(std::begin(guarded.guard), std::end(guarded.guard), L'#');
    f.doc->SetActiveNetwork(f.engine->GetNetworkAt(0));
    f.engine->GetNetworkAt(0)->SetHeaderSelected(true);
    EXPECT_FALSE(f.view->FillTriggerLocation(guarded.record));
    EXPECT_EQ(guarded.record.pouPath[0], L'\0');
    for (wchar_t c : guarded.guard)
        EXPECT_EQ(c, L'#');
}

TEST(FBDView, InsertCommandsFollowTheModesAndReleaseTheirConstant)
{
    FBDViewFixture f;
    f.doc->SetActiveNetwork(f.engine->GetNetworkAt(0));
    EXPECT_TRUE(f.Enabled(fbdcmd::kNewVariable));
    EXPECT_TRUE(f.Enabled(fbdcmd::kNewConstant));
    f.view->SetWatchMode();
    EXPECT_FALSE(f.Enabled(fbdcmd::kNewVariable));
    EXPECT_FALSE(f.Enabled(fbdcmd::kNetTop));
    f.view->SetEditMode();
    // Connection mode: enabled, and the command leaves the mode before it starts.
    f.view->SetConnectMode();
    EXPECT_TRUE(f.Enabled(fbdcmd::kNewConstant));
    wxCommandEvent constant(wxEVT_MENU, fbdcmd::kNewConstant);
    f.view->ProcessEvent(constant);
    EXPECT_EQ(f.view->GetMode(), GRAPHVIEW_EDIT);
    EXPECT_EQ(f.view->GetInsertKind(), 8);
    EXPECT_TRUE(f.view->InsertState().OwnsPending());
    // Another start releases the temporary constant once; Escape ends insert mode.
    const int released = f.view->InsertState().ReleasedCount();
    wxCommandEvent variable(wxEVT_MENU, fbdcmd::kNewVariable);
    f.view->ProcessEvent(variable);
    EXPECT_EQ(f.view->InsertState().ReleasedCount(), released + 1);
    EXPECT_EQ(f.view->GetInsertKind(), 7);
    {
        wxUpdateUIEvent update(fbdcmd::kNewVariable);
        f.view->ProcessEvent(update);
        EXPECT_TRUE(update.GetChecked());
    }
    f.view->OnEscape();
    EXPECT_FALSE(f.view->IsInsertMode());
    // A comment by the command and a click at a grid point.
    f.view->StartInsertComment();
    const int before = f.engine->GetBlockCount(f.engine->GetNetworkAt(0));
    ASSERT_NE(f.view->InsertBlockAt(45, 20, true), nullptr);
    EXPECT_EQ(f.engine->GetBlockCount(f.engine->GetNetworkAt(0)), before + 1);
    EXPECT_FALSE(f.view->IsInsertMode());
}

TEST(FBDView, AFoundPlaceMakesItsNetworkCurrentAndSelectsItsObject)
{
    FBDViewFixture f;
    CSourceRef record;
    record.SetCodeRef(f.engine->GetNetworkAt(1)->GetIdentity());
    EXPECT_EQ(f.view->ShowFoundObject(&record), 1);
    EXPECT_EQ(f.engine->GetActiveNetwork(), f.engine->GetNetworkAt(1));
    // The timer block T1 of network 1 ("1$FB:T1").
    CGraphBlock* block = nullptr;
    for (CGraphBlock* candidate : *f.engine->GetBlockList(f.engine->GetNetworkAt(0)))
        if (candidate->GetType() == FBDOBJ_FUNCTIONBLOCK)
            block = candidate;
    ASSERT_NE(block, nullptr);
    record.SetCodeRef(block->GetIdentity());
    EXPECT_EQ(f.view->ShowFoundObject(&record), 1);
    EXPECT_EQ(f.engine->GetActiveNetwork(), f.engine->GetNetworkAt(0));
    EXPECT_EQ(f.view->GetSingleSelection(), block);
    // No place, or a network the body lacks: nothing moves.
    record.SetCodeRef(L"99$");
    EXPECT_EQ(f.view->ShowFoundObject(&record), 0);
    EXPECT_EQ(f.view->ShowFoundObject(nullptr), 0);
    EXPECT_EQ(f.engine->GetActiveNetwork(), f.engine->GetNetworkAt(0));
}
