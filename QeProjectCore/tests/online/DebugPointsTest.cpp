// Debug points through the facade: breakpoint halts read from the simulated target's status word, debug
// mode bound to the target by the debug id, and the refusals. The patches are placed by the ARM plug-in on
// the hand-made program of the patch tests; the oracles are the target's command log and its memory read
// back directly.
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "../debug/PatchFixture.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PPlcPragma.h"
#include "simtarget/SimParameters.h"
#include "os/MessageTarget.h"

namespace patchtest {
namespace {

constexpr std::uint32_t kDebugIdAddress = 0x01000080;

// Reaches what the facade keeps about the target and its capabilities.
class DebugPointsManager : public TestPrjManager {
public:
    using TestPrjManager::TestPrjManager;
    void SetBreakpointSupport(bool on) { m_capBreakpoints.store(on); }
    std::uint32_t ExpectedDebugId() const { return m_expectedDebugId; }
};

// The project events of the event callback (library-wide); the text of event 57 is copied at once.
struct Events {
    std::mutex lock;
    std::vector<std::pair<unsigned, long>> all;
    std::vector<std::wstring> hitModules;
};

Events& Recorded()
{
    static Events events;
    return events;
}

long Record(unsigned, unsigned code, long value)
{
    Events& e = Recorded();
    std::lock_guard hold(e.lock);
    e.all.emplace_back(code, value);
    if (code == prj::PRJEVT_BREAKPOINT_HIT)
        e.hitModules.emplace_back(reinterpret_cast<const wchar_t*>(value));
    return 0;
}

// The main window: records the message boxes with their captions.
class BoxWindow : public qe::MessageTarget, public CMessageBoxHost {
public:
    bool Post(qe::UINT, qe::WPARAM, qe::LPARAM) override { return true; }
    qe::LRESULT Send(qe::UINT, qe::WPARAM, qe::LPARAM) override { return 0; }
    bool SendNotify(qe::UINT, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        std::lock_guard hold(lock);
        notifies.emplace_back(unsigned(wParam), long(lParam));
        return true;
    }
    int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags) override
    {
        boxes.push_back({text, caption, flags});
        return prj::IDOK;
    }
    struct Box {
        std::wstring text, caption;
        unsigned flags;
    };
    std::vector<Box> boxes;
    std::mutex lock;
    std::vector<std::pair<unsigned, long>> notifies; // events 4, 59 and 60 come this way
};

class FacadeDebug : public PatchTarget {
protected:
    void SetUp() override
    {
        PatchTarget::SetUp();
        if (HasFatalFailure())
            return;
        // The same set-up on a facade that lets the tests switch breakpoint support on.
        debug->Reset();
        manager->SetDebugSymbolTableForTest(nullptr);
        comm->Close();
        auto facade = std::make_unique<DebugPointsManager>(dir(), dir("tmp"));
        m = facade.get();
        manager = std::move(facade);
        comm = manager->GetComm();
        debug = manager->GetDebugManager();
        ASSERT_TRUE(comm->Connect(commtest::kCommString, L"SIM", L"SIMTARGET", nullptr, false));
        comm->GetTargetComm()->SetCommandTiming(300, 1);
        debug->SetComm(comm);
        manager->GetWorkspace().SetImageFile(qe::WideFromUtf8(commtest::SimulatorImage()).c_str());
        manager->SetDebugSymbolTableForTest(debugSymbols.get());
        debug->SetListing(&listing);
        manager->SetMainWindow(&window, 0x8001, 0x8002, false);
        manager->SetDebugWindow(&pane);
        {
            std::lock_guard hold(Recorded().lock);
            Recorded().all.clear();
            Recorded().hitModules.clear();
        }
        CPrjManager::SetMessageCallbackFunc(&Record);
        LoadProgram(Arm32Program());
        UseProcessor(L"ARM32");
    }
    void TearDown() override
    {
        CPrjManager::SetMessageCallbackFunc(nullptr);
        if (manager)
            manager->SetMainWindow(nullptr, 0, 0, false);
        PatchTarget::TearDown();
    }

    std::vector<std::pair<unsigned, long>> TakeEvents()
    {
        std::lock_guard hold(Recorded().lock);
        std::vector<std::pair<unsigned, long>> events;
        events.swap(Recorded().all);
        return events;
    }
    static int CountOf(const std::vector<std::pair<unsigned, long>>& events, unsigned code)
    {
        int n = 0;
        for (const auto& e : events)
            n += e.first == code;
        return n;
    }
    bool Commanded(std::uint32_t command) const
    {
        for (const qe::sim::SimAccess& access : engine->GetAccessLog())
            if (access.Text() == "cmd " + std::to_string(command))
                return true;
        return false;
    }
    // The watcher's poll of the target (its status word), then the facade's processing of it.
    bool PollAndUpdate()
    {
        manager->GetPing()->Poll();
        return manager->UpdateDebugStatus();
    }
    // The symbol the debug id is written at.
    void AddDebugIdSymbol()
    {
        CSymbol symbol;
        symbol.path = L"$$DEBUGID$$";
        symbol.type = L"UDINT";
        symbol.typeCode = 10;
        symbol.address = kDebugIdAddress;
        symbol.size = 4;
        symbolTable.AddTail(symbol);
    }

    DebugPointsManager* m = nullptr;
    BoxWindow window;
    RecordingPane pane;
};

// Two breakpoints halted in one change of the status word: the pane is shown once, each gets its message
// and event 57; a resume keeps the PLC halted until the next update, which reports both as left.
TEST_F(FacadeDebug, TwoHaltsInOneStatusChangeAndTheResume)
{
    CRealDebug* first = debug->AddBreakpoint(1, nullptr, L"MAIN");
    CRealDebug* second = debug->AddBreakpoint(2, nullptr, L"MAIN");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(manager->SetDebugState(true));
    m->SetBreakpointSupport(true);
    TakeEvents();
    EXPECT_TRUE(PollAndUpdate()) << "nothing halted yet";
    EXPECT_TRUE(TakeEvents().empty());

    engine->SetBreakpointStatus(1u << first->GetID() | 1u << second->GetID());
    ASSERT_TRUE(PollAndUpdate());
    const auto events = TakeEvents();
    EXPECT_EQ(CountOf(events, prj::PRJEVT_SHOW_OUTPUT), 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), std::make_pair(unsigned(prj::PRJEVT_SHOW_OUTPUT), 2L));
    EXPECT_EQ(CountOf(events, prj::PRJEVT_BREAKPOINT_HIT), 2);
    EXPECT_EQ(Recorded().hitModules, (std::vector<std::wstring>{L"MAIN", L"MAIN"}));
    EXPECT_EQ(manager->GetLastHitModName(), L"MAIN");
    {
        auto hold = manager->LockDebugMessages();
        CPlcErrors& list = manager->GetDebugMessages();
        ASSERT_EQ(list.GetCount(), 2u);
        EXPECT_EQ(list.FindIndex(0)->argument, qe::store::FormatString(20195, L"MAIN", 1));
        EXPECT_EQ(list.FindIndex(1)->argument, qe::store::FormatString(20195, L"MAIN", 2));
    }
    EXPECT_EQ(pane.Text(),
              qe::store::FormatString(20195, L"MAIN", 1) + L"\n" + qe::store::FormatString(20195, L"MAIN", 2) + L"\n");
    std::vector<std::uint16_t> lines;
    EXPECT_TRUE(manager->GetActiveBreakpointOnModule(L"main", lines));
    EXPECT_EQ(lines, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_TRUE(manager->IsHalted());

    engine->ClearAccessLog();
    ASSERT_TRUE(manager->TargetRun());
    EXPECT_TRUE(Commanded(qe::sim::CMD_BREAKPOINT_RESUME));
    EXPECT_TRUE(manager->IsHalted()) << "until the next update";
    EXPECT_FALSE(manager->GetActiveBreakpointOnModule(L"MAIN", lines));
    // Even a status word that still shows them halted reports both as left.
    engine->SetBreakpointStatus(1u << first->GetID() | 1u << second->GetID());
    ASSERT_TRUE(PollAndUpdate());
    const auto resumed = TakeEvents();
    ASSERT_EQ(resumed.size(), 2u);
    for (const auto& e : resumed)
        EXPECT_EQ(e, std::make_pair(unsigned(prj::PRJEVT_RUN_RESUMED), 0L));
    EXPECT_FALSE(manager->IsHalted());
    auto hold = manager->LockDebugMessages();
    EXPECT_EQ(manager->GetDebugMessages().GetCount(), 2u) << "a breakpoint left writes no message";
}

// A hit at line 0 refers to line 1 and prints 0; without breakpoint support or a poll nothing is sent.
TEST_F(FacadeDebug, HitAtLineZeroAndTheRefusals)
{
    CRealDebug* breakpoint = debug->AddBreakpoint(0, nullptr, L"MAIN");
    ASSERT_NE(breakpoint, nullptr);
    ASSERT_TRUE(manager->SetDebugState(true));
    engine->SetBreakpointStatus(1u << breakpoint->GetID());
    TakeEvents();
    manager->GetPing()->Poll();
    EXPECT_FALSE(manager->UpdateDebugStatus()) << "no breakpoint support";
    EXPECT_TRUE(TakeEvents().empty());

    m->SetBreakpointSupport(true);
    ASSERT_TRUE(PollAndUpdate());
    auto hold = manager->LockDebugMessages();
    CPlcErrors& list = manager->GetDebugMessages();
    ASSERT_EQ(list.GetCount(), 1u);
    const PLCERRREC* record = list.FindIndex(0);
    EXPECT_EQ(record->argument, qe::store::FormatString(20195, L"MAIN", 0));
    EXPECT_EQ(record->message, L"MAIN(1): " + record->argument) << "the reference is line 1";
    ASSERT_TRUE(record->hasRef);
    EXPECT_EQ(record->ref.GetLine(), 1);
    EXPECT_EQ(record->ref.GetPathName(), L"MAIN");
}

// Setting a debug point while the listing does not describe the target's code: message 20166 with caption
// 20165, null, and nothing goes to the target.
TEST_F(FacadeDebug, ListingMismatchRefusesEverySetter)
{
    const std::wstring label = CPPlcPragma::MkPragmaLineRef(1);
    const struct {
        const char* name;
        std::function<const void*()> set;
    } cases[] = {
        {"trigger at a line", [&] { return manager->SetTrigger(1, L"MAIN"); }},
        {"trigger at a label", [&] { return manager->SetTrigger(label.c_str(), L"MAIN"); }},
        {"breakpoint at a line", [&] { return manager->SetBreakpoint(1, L"MAIN"); }},
        {"breakpoint at a label", [&] { return manager->SetBreakpoint(label.c_str(), L"MAIN"); }},
        {"graphic trigger at a line", [&] { return manager->SetGraphTrigger(1, L"MAIN"); }},
        {"graphic trigger at a label", [&] { return manager->SetGraphTrigger(label.c_str(), L"MAIN"); }},
    };
    for (const auto& c : cases) {
        window.boxes.clear();
        engine->ClearAccessLog();
        EXPECT_EQ(c.set(), nullptr) << c.name;
        ASSERT_EQ(window.boxes.size(), 1u) << c.name;
        EXPECT_EQ(window.boxes[0].text, qe::store::LoadString(20166)) << c.name;
        EXPECT_EQ(window.boxes[0].caption, qe::store::LoadString(20165)) << c.name;
        EXPECT_EQ(window.boxes[0].flags, 16u) << c.name;
        EXPECT_TRUE(engine->GetAccessLog().empty()) << c.name;
    }
    EXPECT_EQ(manager->GetTriggerNum(), 0);
    EXPECT_EQ(manager->GetBreakpointNum(), 0);
    EXPECT_EQ(manager->GetGraphTrigger(), nullptr);
}

// Lookups out of range, removals with and without event 29.
TEST_F(FacadeDebug, LookupsAndRemovals)
{
    CRealDebug* trigger = debug->AddTrigger(1, nullptr, L"MAIN");
    CRealDebug* breakpoint = debug->AddBreakpoint(2, nullptr, L"MAIN");
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(breakpoint, nullptr);
    EXPECT_EQ(manager->GetTrigger(0), trigger);
    EXPECT_EQ(manager->GetTrigger(-1), nullptr);
    EXPECT_EQ(manager->GetTrigger(manager->GetTriggerNum()), nullptr);
    EXPECT_EQ(manager->GetBreakpoint(-1), nullptr);
    EXPECT_EQ(manager->GetBreakpoint(manager->GetBreakpointNum()), nullptr);
    EXPECT_EQ(manager->GetTriggerWnd(-1), nullptr);
    EXPECT_EQ(manager->GetTriggerWnd(0), nullptr) << "no window bound";
    EXPECT_TRUE(manager->TriggerExistAt(1, L"main"));
    EXPECT_EQ(manager->GetBreakpoint(2, L"MAIN"), breakpoint);
    // A breakpoint at a position text: found by it, in the module's list of positions.
    const std::wstring label = CPPlcPragma::MkPragmaLineRef(3);
    CRealDebug* atLabel = debug->AddBreakpoint(-1, label.c_str(), L"MAIN");
    ASSERT_NE(atLabel, nullptr);
    EXPECT_EQ(manager->GetBreakpoint(label.c_str(), L"main"), atLabel);
    EXPECT_TRUE(manager->BreakpointExistAt(label.c_str(), L"MAIN"));
    EXPECT_FALSE(manager->BreakpointExistAt(label.c_str(), L"OTHER"));
    EXPECT_FALSE(manager->TriggerExistAt(label.c_str(), L"MAIN"));
    EXPECT_FALSE(manager->GraphTriggerExistAt(label.c_str(), L"MAIN"));
    std::vector<std::wstring> positions;
    EXPECT_TRUE(manager->GetLineBreakpointOnModule(L"MAIN", positions));
    EXPECT_EQ(positions, (std::vector<std::wstring>{L"", label}));
    EXPECT_TRUE(manager->RemoveBreakpoint(atLabel, false));
    TakeEvents();

    // The breakpoint goes, its hook is taken out of the target, and no event is sent.
    EXPECT_TRUE(manager->RemoveBreakpoint(breakpoint, false));
    EXPECT_EQ(manager->GetBreakpointNum(), 0);
    EXPECT_EQ(At(kProgram + 4, 4), Arm32Program().code[2].bytes);
    EXPECT_EQ(CountOf(TakeEvents(), prj::PRJEVT_DEBUG_POINT_REMOVED), 0);
    // A removal that fails sends nothing either.
    EXPECT_FALSE(manager->RemoveBreakpoint(2, L"MAIN"));
    EXPECT_FALSE(manager->RemoveGraphTrigger());
    EXPECT_TRUE(TakeEvents().empty());
    // A trigger by its line: event 29 with 0.
    EXPECT_TRUE(manager->RemoveTrigger(1, L"MAIN"));
    EXPECT_EQ(TakeEvents(), (std::vector<std::pair<unsigned, long>>{{prj::PRJEVT_DEBUG_POINT_REMOVED, 0}}));
}

// Debug mode: refused while the target runs other code; on, it binds the target by the time written at
// "$$DEBUGID$$"; off, it releases the id and tells whether the project is read-only.
TEST_F(FacadeDebug, DebugStateBindsTheTargetByTheDebugId)
{
    AddDebugIdSymbol();
    ASSERT_TRUE(engine->Poke(kDebugIdAddress, {0, 0, 0, 0}));
    m->SetTargetCodeIdForTest(0x1234);
    engine->ClearAccessLog();
    EXPECT_FALSE(manager->CanEnableDebug());
    EXPECT_FALSE(manager->SetDebugState(true));
    EXPECT_FALSE(manager->GetDebugState());
    EXPECT_EQ(CountOf(TakeEvents(), prj::PRJEVT_READ_ONLY), 0);
    EXPECT_TRUE(engine->GetAccessLog().empty());
    m->SetTargetCodeIdForTest(manager->GetCurrentCodeId());

    const std::uint32_t before = std::uint32_t(std::time(nullptr));
    ASSERT_TRUE(manager->SetDebugState(true));
    const std::uint32_t after = std::uint32_t(std::time(nullptr));
    EXPECT_TRUE(manager->GetDebugState());
    EXPECT_EQ(TakeEvents(), (std::vector<std::pair<unsigned, long>>{{prj::PRJEVT_READ_ONLY, 1}}));
    const std::uint32_t id = Word(kDebugIdAddress);
    EXPECT_GE(id, before);
    EXPECT_LE(id, after);
    EXPECT_TRUE(manager->CheckDebugId());

    ASSERT_TRUE(manager->SetDebugState(false));
    EXPECT_EQ(Word(kDebugIdAddress), 0u) << "the id is released";
    EXPECT_EQ(TakeEvents(), (std::vector<std::pair<unsigned, long>>{{prj::PRJEVT_READ_ONLY, 0}}));
    manager->GetWorkspace().SetReadOnly(true);
    ASSERT_TRUE(manager->SetDebugState(false));
    EXPECT_EQ(TakeEvents(), (std::vector<std::pair<unsigned, long>>{{prj::PRJEVT_READ_ONLY, 1}}));
    manager->GetWorkspace().SetReadOnly(false);

    // Another debugger's id on the target: it stays, and the next check reports it.
    ASSERT_TRUE(engine->Poke(kDebugIdAddress, {0x78, 0x56, 0x34, 0x12}));
    ASSERT_TRUE(manager->SetDebugState(true));
    EXPECT_EQ(Word(kDebugIdAddress), 0x12345678u);
    EXPECT_NE(m->ExpectedDebugId(), 0x12345678u);
    EXPECT_FALSE(manager->CheckDebugId());
    {
        std::lock_guard hold(window.lock);
        EXPECT_EQ(window.notifies, (std::vector<std::pair<unsigned, long>>{{prj::PRJEVT_DEBUG_ID_CHANGED, 0}}));
    }

    // Without a connection debug mode cannot be switched on.
    ASSERT_TRUE(manager->SetDebugState(false));
    comm->Close();
    EXPECT_FALSE(manager->SetDebugState(true));
}

// Without a code listing of the project the next lines are unknown.
TEST_F(FacadeDebug, NextLinesWithoutListing)
{
    const auto next = manager->GetNextLines(CPPlcPragma::MkPragmaLineRef(1), L"MAIN");
    EXPECT_EQ(next.first.GetLine(), plc::NextSTLine::UNDEFINED_VALUE);
    EXPECT_EQ(next.second.GetLine(), plc::NextSTLine::UNDEFINED_VALUE);
}

} // namespace
} // namespace patchtest
