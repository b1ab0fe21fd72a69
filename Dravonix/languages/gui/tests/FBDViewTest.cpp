// The FBD view under a display, on the every-kind FBD body in a short window (only network 1 shows): live values
// through a fake watch (only visible networks registered, a scroll re-registering after the timer, values
// shown, off clearing), the trigger location record, the insert commands' enabling and their temporary constant,
// and the FBD rules through the view's update handlers.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <wx/frame.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/gui/GraphViewInsert.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/gui/FBDView.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/tests/FBDFixtures.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeProjectCore/manager/PrjEvents.h"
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
    CFBDView* view;
    CGraphManager* engine = nullptr;
    FakeWatch* watch = nullptr;
    // The project the view asks: open, compiled, connected, tool tips on; the messages it would have shown.
    std::shared_ptr<CGraphLiveProjectState> project = std::make_shared<CGraphLiveProjectState>();
    std::vector<unsigned> messages;
    explicit FBDViewFixture(const std::wstring& name = L"Main", CFBDView* ownView = nullptr)
        : pou(name, TYSRC_FBD), view(ownView ? ownView : new CFBDView)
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
        CGraphView::s_projectFactory = [this] {
            return std::unique_ptr<CGraphLiveProject>(std::make_unique<CGraphLiveProjectState>(*project));
        };
        CGraphView::s_liveMessageHook = [this](unsigned message) { messages.push_back(message); };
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
        CGraphView::s_projectFactory = nullptr;
        CGraphView::s_liveMessageHook = nullptr;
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
    void Hint(int number, void* data)
    {
        CDocHint hint(number, data);
        doc->UpdateAllViews(nullptr, &hint);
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
    // A variable box is found by the identity the compiler gives it ("1$V:<number>").
    CGraphSmallBlock* start = f.Variable(0, L"start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->GetIdentity(), L"");
    record.SetCodeRef(L"1$" + GraphElementIdentity(FBDOBJ_VARIABLE, {}, start->GetNumber()));
    EXPECT_EQ(f.view->ShowFoundObject(&record), 1);
    EXPECT_EQ(f.view->GetSingleSelection(), start);
    // The selected object is what the frame's go to symbol and refactoring look up: the variable, the call by its
    // instance, in the POU; nothing for several objects.
    auto symbol = [&]() {
        std::wstring name, expression;
        CPlcObject* scope = nullptr;
        auto* canvas = dynamic_cast<ISymbolAtFocus*>(f.view->GetCanvas());
        if (!canvas || !canvas->GetSymbolAtCaret(name, scope, expression))
            return std::wstring(L"-");
        return name + L"@" + (scope ? scope->GetName() : std::wstring(L"project"));
    };
    EXPECT_EQ(symbol(), L"start@Main");
    ASSERT_TRUE(f.engine->AddToSelection(block));
    EXPECT_EQ(symbol(), L"-");
    ASSERT_TRUE(f.engine->RemoveFromSelection(start));
    EXPECT_EQ(symbol(), L"T1@Main");
    // No place, or a network the body lacks: nothing moves.
    record.SetCodeRef(L"99$");
    EXPECT_EQ(f.view->ShowFoundObject(&record), 0);
    EXPECT_EQ(f.view->ShowFoundObject(nullptr), 0);
    EXPECT_EQ(f.engine->GetActiveNetwork(), f.engine->GetNetworkAt(0));
}

TEST(FBDView, LiveValuesNeedTheProjectsSymbolsAndTheFlagStaysSetAfterARefusal)
{
    FBDViewFixture f;
    // A closed project, or one being downloaded: the request is ignored.
    f.project->open = false;
    f.view->SwitchLiveValues(true, false);
    f.project->open = true;
    f.project->downloading = true;
    f.view->SwitchLiveValues(true, false);
    EXPECT_FALSE(f.view->IsLiveDebug());
    EXPECT_TRUE(f.messages.empty());
    f.project->downloading = false;
    // Not compiled: 1553, nothing registered, the flag set; asking again shows nothing more.
    f.project->symbols = false;
    f.view->SwitchLiveValues(true, false);
    EXPECT_EQ(f.messages, (std::vector<unsigned>{1553}));
    EXPECT_TRUE(f.view->IsLiveDebug());
    EXPECT_TRUE(f.watch == nullptr || f.watch->items.empty());
    f.project->symbols = true;
    f.view->SwitchLiveValues(true, false);
    EXPECT_EQ(f.messages.size(), 1u);
    EXPECT_TRUE(f.watch == nullptr || f.watch->items.empty());
    // Switched off once, it starts: network 1's boxes registered.
    f.view->SwitchLiveValues(false, false);
    f.view->SwitchLiveValues(true, false);
    ASSERT_NE(f.watch, nullptr);
    EXPECT_EQ(f.watch->items.size(), 4u);
    f.view->SwitchLiveValues(false, false);
    // Symbols of a code the disconnected target would have to be given: 1874.
    f.project->connected = false;
    f.project->symbolsCodeId = 7;
    f.view->SwitchLiveValues(true, false);
    EXPECT_EQ(f.messages, (std::vector<unsigned>{1553, 1874}));
    EXPECT_TRUE(f.watch->items.empty());
}

TEST(FBDView, ABuildMessageMovesToItsNetworkOnlyWhenCompiledSinceTheLastEdit)
{
    FBDViewFixture f;
    CSourceRef record;
    record.SetCodeRef(f.engine->GetNetworkAt(2)->GetIdentity());
    f.doc->SetActiveNetwork(f.engine->GetNetworkAt(0));
    // Edited after opening: the editor is only activated (1), nothing moves.
    f.doc->SetModifiedFlag(true);
    EXPECT_EQ(f.view->ShowFoundObject(&record), 1);
    EXPECT_EQ(f.engine->GetActiveNetwork(), f.engine->GetNetworkAt(0));
    // A compile request broadcast by the frame (other project events change nothing): it moves.
    f.view->OnFrameMessage(graphmsg::PRJ_EVENT_MESSAGE, prj::PRJEVT_BUILD_END, 0);
    EXPECT_FALSE(f.view->IsCompiledSinceEdit());
    f.view->OnFrameMessage(graphmsg::PRJ_EVENT_MESSAGE, prj::PRJEVT_COMPILE_REQUEST, 0);
    EXPECT_TRUE(f.view->IsCompiledSinceEdit());
    EXPECT_EQ(f.view->ShowFoundObject(&record), 1);
    EXPECT_EQ(f.engine->GetActiveNetwork(), f.engine->GetNetworkAt(2));
    // An undo is an edit too; a record without a place answers 0 whatever the edits.
    f.doc->SetModifiedFlag(true);
    record.SetCodeRef(f.engine->GetNetworkAt(1)->GetIdentity());
    EXPECT_EQ(f.view->ShowFoundObject(&record), 1);
    EXPECT_EQ(f.engine->GetActiveNetwork(), f.engine->GetNetworkAt(2));
    record.SetCodeRef(L"");
    EXPECT_EQ(f.view->ShowFoundObject(&record), 0);
}

TEST(FBDView, ADebugMarkHintMarksAnObjectOrAHeaderAndMakesTheDocumentReadOnly)
{
    FBDViewFixture f;
    CGraphBlock* timer = nullptr;
    for (CGraphBlock* candidate : *f.engine->GetBlockList(f.engine->GetNetworkAt(0)))
        if (candidate->GetType() == FBDOBJ_FUNCTIONBLOCK)
            timer = candidate;
    ASSERT_NE(timer, nullptr);
    // An identity that names nothing: no mark, still editable.
    std::wstring identity = L"1$FB:nothing";
    f.Hint(graphhint::kTriggerMark, &identity);
    EXPECT_FALSE(f.doc->IsReadOnly());
    // The block's identity: marked (trigger), the document read-only.
    identity = timer->GetIdentity();
    f.Hint(graphhint::kTriggerMark, &identity);
    EXPECT_NE(timer->GetDebugMarks() & GRAPHMARK_TRIGGER1, 0u);
    EXPECT_TRUE(f.doc->IsReadOnly());
    f.doc->SetReadOnly(false);
    // A network's identity marks its header.
    identity = f.engine->GetNetworkAt(1)->GetIdentity();
    f.Hint(graphhint::kTriggerMark, &identity);
    EXPECT_NE(f.engine->GetNetworkAt(1)->GetMarks() & GRAPHMARK_TRIGGER1, 0u);
    EXPECT_TRUE(f.doc->IsReadOnly());
}

TEST(FBDView, DataTipsFollowTheProjectsToolTipSetting)
{
    // The tip's text as the view would find it in the project.
    struct TipView : CFBDView {
        std::wstring GetDataTipText(CGraphObj* object) override { return L"tip of " + object->GetText(); }
    };
    FBDViewFixture f(L"Main", new TipView);
    CGraphSmallBlock* start = f.Variable(0, L"start");
    ASSERT_NE(start, nullptr);
    const std::wstring expected = L"tip of start";
    f.project->tooltips = false;
    f.view->ShowDataTip(start, {10, 10});
    EXPECT_TRUE(f.view->DataTip().GetTipText().empty());
    f.project->tooltips = true;
    f.view->ShowDataTip(start, {10, 10});
    EXPECT_EQ(f.view->DataTip().GetTipText().ToStdWstring(), expected);
    // A mouse move over the block's body reaches the view's tip through the engine.
    f.view->DataTip().SetTipText(wxString());
    start->HitWindow().OnMouseMove(0, {2, 2});
    EXPECT_EQ(f.view->DataTip().GetTipText().ToStdWstring(), expected);
}
