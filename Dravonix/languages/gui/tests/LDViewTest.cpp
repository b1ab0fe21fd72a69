// The ladder view under a display, on the every-kind LD body (a rung of the four contact kinds into a coil, the
// five other coil kinds, a function block): the "Force value" road of a watched contact or coil in live mode
// through a scripted watch, the trigger position record (flags 6, a 300-character identity refused with nothing
// written past the record), debug marks by identity switching the document read-only, and the ladder's rule for
// a dragged junction (one on the rung keeps the rung row, any other ends below it).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <wx/frame.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphHints.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/GraphPrint.h"
#include "Dravonix/languages/LDViewRules.h"
#include "Dravonix/languages/gui/GraphPrintout.h"
#include "Dravonix/languages/gui/LDDoc.h"
#include "Dravonix/languages/gui/LDView.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/tests/LDFixtures.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Utf8.h"
#include "os/gui/PrintToPdf.h"

namespace {
// Refused ladder insertions are written down instead of shown.
class ViewDoc : public graphdoctest::PathsDoc<CLDDoc> {
public:
    std::vector<unsigned> ruleMessages;

protected:
    void ShowRuleMessage(unsigned id) override { ruleMessages.push_back(id); }
};

// The watch manager as the ladder view sees it, with states the test sets.
struct ScriptedWatch : ldview::CLDWatchIntf {
    struct Item {
        std::wstring name;
        void* owner;
        bool state = false;
    };
    std::vector<Item> items;
    bool MsgFlagActive() override { return false; }
    void ResetMsgFlag() override {}
    int GetItemCount() const override { return static_cast<int>(items.size()); }
    bool IsMine(int) const override { return true; }
    std::vector<void*> GetOwners(int i) const override { return {items[static_cast<std::size_t>(i)].owner}; }
    std::wstring GetVarText(int) override { return {}; }
    bool GetVarState(int i) override { return items[static_cast<std::size_t>(i)].state; }
    bool AddItem(const std::wstring& name, const std::wstring&, void* owner, bool) override
    {
        items.push_back({name, owner});
        return true;
    }
    int FindItemIndex(void* owner) const override
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].owner == owner)
                return static_cast<int>(i);
        return -1;
    }
    void RemoveItem(int i) override { items.erase(items.begin() + i); }
};

std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

struct Forced {
    std::wstring name, value;
    int item = -1;
};

struct LDViewFixture {
    CObjectDocPaths paths;
    CPlcProgram pou;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "ladder", wxDefaultPosition, wxSize(900, 500));
    ViewDoc* doc = new ViewDoc;
    CLDView* view = new CLDView;
    CLDManager* engine = nullptr;
    ScriptedWatch* watch = nullptr;
    std::vector<Forced> forced;
    explicit LDViewFixture(const std::wstring& name = L"Main") : pou(name, TYSRC_LD)
    {
        CLDView::s_liveWatchFactory = [this] {
            auto fake = std::make_unique<ScriptedWatch>();
            watch = fake.get();
            return std::unique_ptr<ldview::CLDWatchIntf>(std::move(fake));
        };
        CLDView::s_forceHook = [this](const std::wstring& n, const std::wstring& value, int item) {
            forced.push_back({n, value, item});
        };
        pou.SetSourceText(ldtest::EveryKindBody()->Serialize(false, true));
        doc->paths = &paths;
        doc->varsPou = &pou;
        view->SetDocument(doc);
        EXPECT_TRUE(view->AttachTo(frame));
        frame->Show();
        EXPECT_TRUE(doc->OnOpenDocument(paths.Path(L"/work/p/", &pou)));
        engine = doc->GetLDEngine();
        Pump();
    }
    ~LDViewFixture()
    {
        CLDView::s_liveWatchFactory = nullptr;
        CLDView::s_forceHook = nullptr;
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
    CNetworkWnd* Network(int index) const { return engine->GetNetworkAt(index); }
    CGraphBlock* Element(int network, int type, const std::wstring& text) const
    {
        for (CGraphBlock* block : *engine->GetBlockList(Network(network)))
            if (block->GetType() == type && (block->GetText() == text || block->GetDisplayText() == text))
                return block;
        return nullptr;
    }
    void Select(CGraphObj* object)
    {
        engine->ClearSelection();
        if (object)
            engine->AddToSelection(object);
    }
    std::intptr_t Send(unsigned message, void* record)
    {
        return view->OnFrameMessage(message, 0, reinterpret_cast<std::intptr_t>(record));
    }
    // The client pixel of a grid node.
    qe::CPoint Client(int column, int row) const
    {
        const qe::CSize cell = engine->GetGridCellSize();
        return {column * cell.cx, row * cell.cy};
    }
    CNetworkGrid* Grid(int index) const { return static_cast<CScreenNetwork*>(Network(index))->EnsureWindow()->Grid(); }
    // Presses the junction (twice: the first press highlights it, the second starts its drag), moves the
    // pointer to the grid node and releases it there.
    void DragJunction(CCrossConnection* junction, int column, int row)
    {
        CNetworkWnd* network = junction->GetNetwork();
        CNetworkGrid* grid = Grid(network->GetNumber() - 1);
        const qe::CPoint at = junction->GetGridPos();
        const qe::CPoint screen = grid->ClientToScreen(Client(at.x, at.y));
        view->OnGridLButtonDown(network, grid, screen);
        if (!view->IsTrackingIn(grid))
            view->OnGridLButtonDown(network, grid, screen);
        ASSERT_TRUE(view->IsTrackingIn(grid));
        view->TrackMove(grid, Client(column, row));
        view->TrackButtonUp(grid, Client(column, row));
        view->ClearHighlight();
    }
};
} // namespace

// Live mode: a watched contact or coil opens "Force value" with its name, "TRUE" or "FALSE" from the watched
// state and its watch item; LD object properties takes the same road. Other elements, an unwatched contact and
// any element outside live mode do not.
TEST(LDView, ForceValueForAWatchedContactOrCoilInLiveModeOnly)
{
    LDViewFixture f;
    CGraphBlock* stop = f.Element(0, FBDOBJ_CONTACT, L"stop");
    CGraphBlock* motor = f.Element(0, FBDOBJ_COIL, L"motor");
    CGraphBlock* timer = f.Element(2, FBDOBJ_FUNCTIONBLOCK, L"T1");
    ASSERT_TRUE(stop && motor && timer);
    EXPECT_FALSE(f.view->ForceValue(stop)) << "not in live mode";

    f.view->SetLiveDebug(true);
    ASSERT_TRUE(f.view->IsLiveDebug());
    ASSERT_NE(f.watch, nullptr);
    const int stopItem = f.watch->FindItemIndex(stop);
    ASSERT_GE(stopItem, 0);
    EXPECT_EQ(f.watch->items[static_cast<std::size_t>(stopItem)].name, L"stop");
    // The negated contact's variable is FALSE: the value given is the variable's, not the contact's power.
    EXPECT_TRUE(f.view->ForceValue(stop));
    f.watch->items[static_cast<std::size_t>(stopItem)].state = true;
    f.Select(stop);
    EXPECT_TRUE(f.view->EditSelectedProperties());
    const int motorItem = f.watch->FindItemIndex(motor);
    ASSERT_GE(motorItem, 0);
    EXPECT_TRUE(f.view->ForceValue(motor));
    ASSERT_EQ(f.forced.size(), 3u);
    EXPECT_EQ(f.forced[0].name, L"stop");
    EXPECT_EQ(f.forced[0].value, L"FALSE");
    EXPECT_EQ(f.forced[0].item, stopItem);
    EXPECT_EQ(f.forced[1].value, L"TRUE");
    EXPECT_EQ(f.forced[1].item, stopItem);
    EXPECT_EQ(f.forced[2].name, L"motor");
    EXPECT_EQ(f.forced[2].item, motorItem);

    // A function block is never forced here; a contact the watch does not know is not either.
    EXPECT_FALSE(f.view->ForceValue(timer));
    f.watch->RemoveItem(f.watch->FindItemIndex(stop));
    EXPECT_FALSE(f.view->ForceValue(stop));
    EXPECT_FALSE(f.view->ForceValue(nullptr));
    // Live mode off: nothing is forced.
    f.view->SetLiveDebug(false);
    EXPECT_FALSE(f.view->ForceValue(motor));
    EXPECT_EQ(f.forced.size(), 3u);
}

// The trigger position: a contact answers flags 6 with the POU's name and its identity; a function block whose
// identity (its 300-character instance name) does not fit the record is refused, and nothing is written past
// the record; nothing selected answers 0.
TEST(LDView, TriggerPositionRecordRefusesWhatDoesNotFit)
{
    LDViewFixture f;
    CGraphBlock* stop = f.Element(0, FBDOBJ_CONTACT, L"stop");
    ASSERT_NE(stop, nullptr);
    f.Select(stop);
    DEBUGPOSREC record{};
    record.flags = kDebugPosAll;
    ASSERT_EQ(f.Send(graphmsg::WM_APP_GETTRIGGERPOS, &record), 1);
    EXPECT_EQ(record.flags, 6);
    EXPECT_EQ(std::wstring(record.pouPath), L"Main");
    EXPECT_EQ(std::wstring(record.position), stop->GetIdentity());

    // A power rail is no place the base view marks; the ladder view answers for any selected element.
    CGraphBlock* rail = f.Element(0, FBDOBJ_POWERRAIL, L"");
    if (rail && !rail->GetIdentity().empty()) {
        f.Select(rail);
        DEBUGPOSREC railRecord{};
        EXPECT_EQ(f.Send(graphmsg::WM_APP_GETTRIGGERPOS, &railRecord), 1);
        EXPECT_EQ(railRecord.flags, 6);
    }

    auto* timer = dynamic_cast<CGraphFuncBlock*>(f.Element(2, FBDOBJ_FUNCTIONBLOCK, L"T1"));
    ASSERT_NE(timer, nullptr);
    timer->SetSecondText(std::wstring(300, L'T'));
    ASSERT_GT(timer->GetIdentity().size(), 300u);
    f.Select(timer);
    struct Guarded {
        DEBUGPOSREC record{};
        wchar_t guard[8];
    } guarded;
    std::fill(std::begin(guarded.guard), std::end(guarded.guard), L'#');
    EXPECT_EQ(f.Send(graphmsg::WM_APP_GETTRIGGERPOS, &guarded.record), 0);
    EXPECT_EQ(guarded.record.flags, 0);
    EXPECT_EQ(guarded.record.pouPath[0], L'\0');
    EXPECT_EQ(guarded.record.position[0], L'\0');
    for (wchar_t c : guarded.guard)
        EXPECT_EQ(c, L'#');

    f.Select(nullptr);
    f.Network(0)->SetHeaderSelected(false);
    DEBUGPOSREC none{};
    EXPECT_EQ(f.Send(graphmsg::WM_APP_GETTRIGGERPOS, &none), 0);
    EXPECT_EQ(f.Send(graphmsg::WM_APP_GETTRIGGERPOS, nullptr), 0);
}

// A debug mark (0x8019) for an element's identity marks it and switches the document read-only; an identity
// the view does not show answers 0 and leaves the document writable.
TEST(LDView, ADebugMarkByIdentityMarksTheElementAndMakesTheDocumentReadOnly)
{
    LDViewFixture f;
    CGraphBlock* coil = f.Element(1, FBDOBJ_COIL, L"q3");
    ASSERT_NE(coil, nullptr);
    DEBUGPOSREC mark{};
    mark.flags = kDebugPosGraphic;
    mark.markType = kMarkGraphTrigger;
    std::wcscpy(mark.position, L"2CN:99");
    EXPECT_EQ(f.Send(graphmsg::WM_APP_DEBUGMARK, &mark), 0);
    EXPECT_FALSE(f.doc->IsReadOnly());
    // A record that is no graphic position is no mark either.
    DEBUGPOSREC line{};
    line.flags = kDebugPosLine;
    const std::wstring identity = coil->GetIdentity();
    std::copy(identity.begin(), identity.end(), line.position);
    EXPECT_EQ(f.Send(graphmsg::WM_APP_DEBUGMARK, &line), 0);
    EXPECT_FALSE(f.doc->IsReadOnly());

    std::fill(std::begin(mark.position), std::end(mark.position), L'\0');
    std::copy(identity.begin(), identity.end(), mark.position);
    EXPECT_EQ(f.Send(graphmsg::WM_APP_DEBUGMARK, &mark), 1);
    EXPECT_EQ(coil->GetDebugMarks() & kMarkGraphTrigger, static_cast<std::uint32_t>(kMarkGraphTrigger));
    EXPECT_TRUE(f.doc->IsReadOnly());
    // Read-only: the ladder commands change nothing.
    f.Select(coil);
    EXPECT_FALSE(f.view->SetSelectedKind(LDKIND_NORMAL));
    // An identity that fills the whole field without a terminator is read up to the field's end only.
    std::fill(std::begin(mark.position), std::end(mark.position), L'x');
    EXPECT_EQ(f.Send(graphmsg::WM_APP_DEBUGMARK, &mark), 0);
}

// A dragged junction: one on the rung row may move sideways but keeps the rung row; any other may not end on or
// above the rung and goes one row below it; lower rows are kept. The document is modified by a real move only.
TEST(LDView, AJunctionOnTheRungKeepsItsRowAndAnyOtherEndsBelowTheRung)
{
    LDViewFixture f;
    CNetworkWnd* network = f.Network(0);
    f.doc->SetActiveNetwork(network, true);
    ASSERT_EQ(f.doc->GetMainLineRow(network), 3);
    // A contact in parallel to "stop" splits the rung with a junction on each side of it.
    f.Select(f.Element(0, FBDOBJ_CONTACT, L"stop"));
    ASSERT_TRUE(f.view->InsertContact(false));
    CCrossConnection* onRung = nullptr;
    for (CCrossConnection* junction : *f.engine->GetCrossConnectionList(network))
        if (junction->GetGridPos().y == 3 && !onRung)
            onRung = junction;
    ASSERT_NE(onRung, nullptr);
    f.doc->SetModifiedFlag(false);
    const qe::CPoint rungAt = onRung->GetGridPos();
    f.DragJunction(onRung, rungAt.x, rungAt.y + 3);
    EXPECT_EQ(onRung->GetGridPos(), rungAt) << "down from the rung: it stays";
    EXPECT_FALSE(f.doc->IsModified());

    // A junction below the rung.
    auto* free = new CCrossConnection;
    free->SetNetwork(network);
    free->MoveTo(22, 6);
    ASSERT_TRUE(f.engine->AddCrossConnection(network, free, true));
    f.DragJunction(free, 23, 1);
    EXPECT_EQ(free->GetGridPos(), qe::CPoint(23, 4)) << "above the rung: one row below it";
    EXPECT_TRUE(f.doc->IsModified());
    f.DragJunction(free, 21, 3);
    EXPECT_EQ(free->GetGridPos(), qe::CPoint(21, 4)) << "on the rung row: one row below it";
    f.DragJunction(free, 20, 7);
    EXPECT_EQ(free->GetGridPos(), qe::CPoint(20, 7)) << "below the rung: where it was dropped";
    EXPECT_EQ(network->GetNumber(), 1);
}

// File > Print of the three-network body: the printout the LD document prints with (the ladder printer lent the
// view's engine) written to a PDF; pdfinfo counts the pages the printer counted, pdftotext finds the POU's name,
// the contacts, the coils and the function block's instance; the view's engine is still the view's afterwards.
TEST(LDView, PrintingTheBodyGivesTheCountedPagesWithItsNames)
{
    LDViewFixture f;
    ASSERT_EQ(f.engine->GetNetworkCount(), 3);
    TempFolder temp;
    const std::filesystem::path pdf = temp.path() / "ladder.pdf";
    std::shared_ptr<CFBDPrintManager> printer = MakeGraphPrinter(*f.doc, *f.engine);
    ASSERT_NE(dynamic_cast<CLDPrintManager*>(printer.get()), nullptr);
    CGraphPrintout printout(printer, "Main");
    std::string error;
    ASSERT_TRUE(qe::PrintToPdf(printout, pdf, &error)) << error;
    ASSERT_GT(printout.Pages(), 0);
    const std::string info = Shell("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.find("Pages:           " + std::to_string(printout.Pages()) + "\n"), std::string::npos) << info;
    const std::string text = Shell("pdftotext -layout '" + pdf.string() + "' -");
    for (const char* word : {"Main", "start", "stop", "down", "motor", "q5", "T1"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    printer.reset();
    EXPECT_EQ(f.doc->GetLDEngine(), f.engine);
    EXPECT_EQ(f.engine->GetNetworkCount(), 3) << "the lent engine keeps its networks";
}

// An AND operator dropped on the rung between the last contact and the coil is wired into the rung by the
// ladder's rule alone: it stands on the rung, every wire of the network has both ends and the model reads the
// network back.
TEST(LDView, ABlockDroppedOnTheRungIsWiredIntoItOnce)
{
    LDViewFixture f;
    CNetworkWnd* network = f.Network(0);
    f.doc->SetActiveNetwork(network, true);
    CLDView::s_enEnoHook = [] { return wxNO; };
    CPlcOperator op(L"AND", 2, 2, TYVAR_BOOL);
    const int wiresBefore = f.engine->GetConnectionList(network)->GetSize();
    ASSERT_TRUE(f.view->InsertDroppedObject(network, {19, 3}, &op, -1)) << (f.doc->ruleMessages.empty() ? 0u : f.doc->ruleMessages.front());
    EXPECT_TRUE(f.doc->ruleMessages.empty());
    CLDView::s_enEnoHook = nullptr;
    CGraphBlock* block = f.Element(0, FBDOBJ_OPERATOR, L"AND");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetGridPos().y, 3);
    EXPECT_TRUE(f.doc->IsOnMainLine(network, block));
    for (CConnection* wire : *f.engine->GetConnectionList(network))
        EXPECT_FALSE(wire->IsDangling()) << qe::Utf8FromWide(wire->GetIdentity());
    EXPECT_EQ(f.engine->GetConnectionList(network)->GetSize(), wiresBefore + 1) << "one wire more: the rung cut once";
    std::unique_ptr<CPlcFBDNetwork> model(f.engine->BuildNetworkModel(network));
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->ResolveReferences());
    EXPECT_TRUE(f.doc->IsModified());
}
