// The extension manager with the test extension loaded by name: start-up calls, events, functions by name,
// handles in 32-bit slots and the routing of the frame's messages.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "QeBase/QeInvoke.h"
#include "QeBase/XmlNodeList.h"
#include "QeTest/TempFolder.h"
#include "QeShellTest/ShellTestApp.h"
#include "os/ClassRegistry.h"
#include "os/HandleTable.h"
#include "os/MessageTarget.h"
#include "os/Utf8.h"

using namespace qe;
using namespace qe::shell;
using namespace qe::shell::test;

namespace {
// Drives one extension manager through a TestApp, whose log records what extensions ask of the
// host, while app.Ext calls the loaded test extension and reads back what it recorded. Two program
// functions and two small automation objects give the manager further targets: functions by name,
// a second extension and a command object. The fixture loads the test extension before each of its
// tests, so the log holds the start-up calls until a test clears it. Differences in TraceCount
// tell a reported failure from a quiet one. Tests of lists and deferred loading build their own
// TestApp, because they must begin with nothing loaded.
Variant Concat(Variant a, Variant b)
{
    // A call by name may pass fewer arguments than the function takes, and the rest arrive marked
    // as missing. Concat called with just "a" therefore gives "a<omitted>", which tells a missing
    // b from an empty one.
    return Variant(a.GetText() + (b.IsMissing() ? std::wstring(L"<omitted>") : b.GetText()));
}
// The 2 bounds the arguments of a call: CallFunction accepts one or two here and refuses three.
QE_PROGRAM_EXPORT(Concat, 2);

// The exception must end inside the manager: CallFunction then answers false, adds one trace and
// leaves the caller's result as it was.
Variant Throwing()
{
    throw std::runtime_error("program function fault");
}
QE_PROGRAM_EXPORT(Throwing, 0);

// A second extension, over an automation object: records the events it gets.
class Recorder : public DispatchImpl<Recorder> {
public:
    Recorder();
    HRESULT Veto(DispatchCall& call)
    {
        calls.push_back(L"Veto");
        // The cast turns 0x80000000 into the signed value -2147483648. Its negative sign makes it
        // a veto, and FireEvent hands this very number back to whoever fired the event.
        call.SetResult(Variant(static_cast<std::int32_t>(0x80000000u)));
        return S_OK;
    }
    // Sets no result, which counts as 0: no veto, and FireEvent answers 0.
    HRESULT ChangeTarget(DispatchCall&)
    {
        calls.push_back(L"ChangeTarget");
        return S_OK;
    }
    static const Member kMembers[];
    std::vector<std::wstring> calls;
};
// A handler is found by the event's name behind OnMessage_, so the event "veto" lands in
// OnMessage_Veto. An event without an entry here, such as simulationMode, leaves calls empty and
// counts as no objection.
const Recorder::Member Recorder::kMembers[] = {
    {L"OnMessage_Veto", 1, DISPATCH_METHOD, &Recorder::Veto},
    {L"OnMessage_ChangeTarget", 2, DISPATCH_METHOD, &Recorder::ChangeTarget},
};
Recorder::Recorder() : DispatchImpl(kMembers) {}

// The automation object "dravonix." calls reach.
class FakeCommand : public DispatchImpl<FakeCommand> {
public:
    FakeCommand();
    HRESULT CommString(DispatchCall& call)
    {
        call.SetResult(Variant(comm));
        return S_OK;
    }
    // Takes the last argument as the new value, so at least one must be passed; with a single
    // argument that is Arg(0).
    HRESULT PutCommString(DispatchCall& call)
    {
        comm = call.Arg(call.ArgCount() - 1).GetText();
        return S_OK;
    }
    // Kept between calls, so a value put through one call by name can be read back by a later one.
    std::wstring comm = L"TCP:10.0.0.7";
    static const Member kMembers[];
};
// Both entries share the name and the id 1; the property flag alone tells reading from writing.
// The get_ and put_ prefixes in names given to CallFunction choose between them.
const FakeCommand::Member FakeCommand::kMembers[] = {
    {L"CommString", 1, DISPATCH_PROPERTYGET, &FakeCommand::CommString},
    {L"CommString", 1, DISPATCH_PROPERTYPUT, &FakeCommand::PutCommString},
};
FakeCommand::FakeCommand() : DispatchImpl(kMembers) {}

// GoogleTest builds a new fixture object for each test, so no log, loaded extension or save pair
// carries over from one test to the next.
class ExtensionMngTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may take the extension
    // as loaded.
    void SetUp() override { ASSERT_TRUE(mng.LoadExtension(kTestExt)); }
    TestApp app;
    // Must stay below app: members are initialised in the order of declaration, and this reference
    // is taken from the finished app.
    CExtensionMng& mng = app.GetExtensionMng();
};

TEST_F(ExtensionMngTest, InitMakesItsCallsInOrderAndTerminateRunsAtShutDown)
{
    std::vector<std::wstring> expected = {L"GetProgramFolder", L"GetCatalogFolder", L"extfunct.GetUseLastPort",
                                          L"RegisterFrame",    L"AddToolBar:Page",  L"AddToolBar:Objects",
                                          L"AddToolBar:Layout"};
    // Eleven equal entries follow the first seven, and one more closes the list, so Init must make
    // exactly 19 logged calls. An added or reordered host call in the test extension has to be
    // matched here.
    expected.insert(expected.end(), 11, L"AddDocTemplate");
    expected.push_back(L"extfunct.AddExternalPrjSaveFunc");
    EXPECT_EQ(app.log, expected);

    // The two handles resolved: the needs-save function answers true, so the save runs.
    EXPECT_TRUE(mng.SaveExternalProjects());
    EXPECT_EQ(app.Ext(L"SaveCount").GetInt(), 1);
    EXPECT_FALSE(mng.LoadExtension(kTestExt)) << "a name already loaded";

    // Drops the start-up calls, so that the comparison after TerminateAll sees what shutting down
    // logs and nothing else.
    app.log.clear();
    mng.TerminateAll();
    EXPECT_EQ(app.log, std::vector<std::wstring>{L"Terminate"});
    EXPECT_EQ(mng.ExtensionCount(), 0u);
}

// The extension's pair stays registered however often it is asked, answers a failed save, and goes with the
// extension's Terminate (its code goes with the library); the program's own pair stays.
TEST_F(ExtensionMngTest, SavePairsLiveUntilTheirExtensionTerminates)
{
    int ownSaves = 0;
    // The null owner marks the pair as the program's own, which is why TerminateAll leaves it. The
    // save function counts its calls and succeeds each time, since ++ownSaves is at least 1.
    mng.AddExternalSave(nullptr, [] { return true; }, [&] { return ++ownSaves > 0; });
    // One pair came from the extension's Init during SetUp, the other was added just above.
    ASSERT_EQ(mng.ExternalSaveCount(), 2u);
    EXPECT_TRUE(mng.AnyExternalNeedsSave());
    EXPECT_TRUE(mng.SaveExternalProjects());
    EXPECT_TRUE(mng.SaveExternalProjects());
    EXPECT_EQ(app.Ext(L"SaveCount").GetInt(), 2);
    EXPECT_EQ(ownSaves, 2);

    // The setting stays in the extension for later saves; the result turns true again below
    // because the failing pair is removed, not because the setting is reset.
    app.Ext(L"SetSaveFails", {Variant::FromBool(true)});
    EXPECT_FALSE(mng.SaveExternalProjects());
    EXPECT_EQ(ownSaves, 3) << "a failed save does not keep the others from saving";

    mng.TerminateAll();
    EXPECT_EQ(mng.ExternalSaveCount(), 1u);
    EXPECT_TRUE(mng.SaveExternalProjects());
    EXPECT_EQ(ownSaves, 4);
    // An empty function answers false: nothing to save, nothing failed.
    mng.AddExternalSave(nullptr, {}, {});
    EXPECT_TRUE(mng.SaveExternalProjects());
}

TEST_F(ExtensionMngTest, ForgedSaveFunctionHandlesAreRefused)
{
    // Called from outside an extension, or with numbers that are no function handles of the caller.
    EXPECT_FALSE(mng.AddExternalPrjSaveFunc(Variant::FromUInt(VT_UINT, 1), Variant::FromUInt(VT_UINT, 2)));
    // Two numbers that were never handed out as handles. Looking them up must fail without
    // treating them as addresses.
    Variant args[] = {Variant::FromUInt(VT_UINT, 0x12345), Variant::FromUInt(VT_UINT, 0x54321)};
    Variant result;
    ASSERT_TRUE(mng.CallExtension(kTestExt, L"IsCompiled", {}, result));
    // Taken after the IsCompiled call, so that the single trace expected below can come from the
    // refusal alone.
    std::size_t before = mng.TraceCount();
    EXPECT_FALSE(mng.AddExternalPrjSaveFunc(args[0], args[1]));
    EXPECT_EQ(mng.TraceCount(), before + 1);
}

TEST_F(ExtensionMngTest, Events)
{
    // The test keeps its own reference beside the one given to the extension, so it can read and
    // clear calls while the manager owns the wrapper.
    auto recorder = MakeRef<Recorder>();
    std::unique_ptr<CExtension> second = std::make_unique<CCOMExtension>(L"recorder", recorder);
    // The unique_ptr is passed by reference and is emptied when the manager accepts the extension.
    // On refusal, as with the second one of the same name, it keeps its object.
    ASSERT_TRUE(mng.AddExtension(second));
    std::unique_ptr<CExtension> again = std::make_unique<CCOMExtension>(L"recorder", recorder);
    EXPECT_FALSE(mng.AddExtension(again));
    EXPECT_TRUE(again) << "a refused extension stays with the caller";

    std::vector<Variant> periods = {Variant(10), Variant(250)};
    // Each row fires one event at both extensions, the test extension first because SetUp loaded
    // it first. An event nobody handles answers 0 without a trace; a handler that throws also
    // answers 0 but adds one trace, so a fault never counts as a veto.
    struct Case {
        const wchar_t* event;
        Variant argument;
        std::int32_t answer;
        std::wstring lastEvent; // what the test extension recorded ("" to skip)
        std::vector<std::wstring> recorder;
        std::size_t traces;
    } cases[] = {
        {L"changeTarget", Variant(L"PLC_2p1"), 0, L"ChangeTarget:PLC_2p1", {L"ChangeTarget"}, 0},
        // The first extension vetoes: the second is not called.
        {L"veto", Variant(), static_cast<std::int32_t>(0x80000000u), L"Veto", {}, 0},
        {L"noSuchEvent", Variant(), 0, L"", {}, 0},
        {L"validateTasks", Variant::FromArray(SafeArray(VT_VARIANT, periods)), 0, L"ValidateTasks:10,250,", {}, 0},
        {L"throw", Variant(), 0, L"", {}, 1},
        {L"simulationMode", Variant(true), 0, L"SimulationMode:1", {}, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Recorded calls pile up otherwise: the ChangeTarget of the first row would still be there
        // when the veto row expects an empty list.
        recorder->calls.clear();
        std::size_t traces = mng.TraceCount();
        EXPECT_EQ(mng.FireEvent(c.event, c.argument), c.answer);
        if (!c.lastEvent.empty()) {
            EXPECT_EQ(app.Ext(L"LastEvent").GetText(), c.lastEvent);
        }
        EXPECT_EQ(recorder->calls, c.recorder);
        EXPECT_EQ(mng.TraceCount() - traces, c.traces);
    }
}

TEST_F(ExtensionMngTest, EventsFromAnExtensionReachTheApplicationThenTheOthers)
{
    auto recorder = MakeRef<Recorder>();
    std::unique_ptr<CExtension> second = std::make_unique<CCOMExtension>(L"recorder", recorder);
    ASSERT_TRUE(mng.AddExtension(second));
    app.log.clear();
    // The extension passes the part after "fire:" on to the host as the event name. The
    // application is asked first and logs it with "app:" in front.
    EXPECT_EQ(app.Ext(L"Host", {Variant(L"fire:HMI_BeforeSave"), Variant(L"/p/panel.hmiprj")}), Variant(0));
    EXPECT_EQ(app.log, std::vector<std::wstring>{L"app:HMI_BeforeSave"});
    // The sender does not get its own event; the other extension's veto comes back.
    EXPECT_EQ(app.Ext(L"Host", {Variant(L"fire:veto"), Variant()}), Variant(static_cast<std::int32_t>(0x80000000u)));
    EXPECT_EQ(recorder->calls, std::vector<std::wstring>{L"Veto"});
    EXPECT_EQ(app.Ext(L"LastEvent").GetText(), L"") << "the sender's own handler did not run";
    // The application's veto stops the extensions.
    recorder->calls.clear();
    // Differs from the recorder's -2147483648 on purpose: getting -1 back shows that the answer
    // came from the application, and the empty recorder shows that the round ended there.
    app.appEventAnswer = -1;
    EXPECT_EQ(app.Ext(L"Host", {Variant(L"fire:veto"), Variant()}), Variant(-1));
    EXPECT_TRUE(recorder->calls.empty());

    // Typed events.
    app.appEventAnswer = 0;
    // Plain integers go in, and the handler still sees an array argument of the same form as in
    // the untyped event: 5 and 100 are recorded as "5,100,".
    const std::int32_t periods[] = {5, 100};
    EXPECT_EQ(mng.FireValidateTasks(periods), 0);
    EXPECT_EQ(app.Ext(L"LastEvent").GetText(), L"ValidateTasks:5,100,");
    // The extension's veto on request comes back negative.
    app.Ext(L"VetoValidateTasks", {Variant(true)});
    EXPECT_LT(mng.FireValidateTasks(periods), 0);
    app.Ext(L"VetoValidateTasks", {Variant(false)});
    EXPECT_EQ(mng.FireValidateTasks(periods), 0);
}

TEST_F(ExtensionMngTest, ProjectLifeCycleThroughTheHost)
{
    auto resources = pugi::xml_document();
    resources.append_child("resources");
    // Opening the document does not tell the extensions by itself here; the test fires OnLoad in
    // the next step.
    CFrameworkDoc* doc = app.OpenFrameworkDoc(resources.document_element(), L"/home/plant/plant.prj");
    mng.FireOnLoad(L"/home/plant/plant.prj");
    EXPECT_EQ(app.Ext(L"LastEvent").GetText(), L"OnLoad:/home/plant/plant.prj");
    EXPECT_EQ(app.Ext(L"Host", {Variant(L"projectPath"), Variant()}), Variant(L"/home/plant/plant.prj"));
    // Checked before the extension reports a change, so that the flag seen afterwards can come
    // from that call alone.
    EXPECT_FALSE(doc->IsModified());
    app.Ext(L"Host", {Variant(L"modified"), Variant()});
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(app.Ext(L"Host", {Variant(L"help"), Variant()}), Variant(false)) << "no help manager";
    // Closing both fires OnClose and drops the application's document, so doc must not be used
    // from here on.
    app.CloseFrameworkDoc();
    EXPECT_EQ(app.Ext(L"LastEvent").GetText(), L"OnClose");
    EXPECT_EQ(app.GetFrameworkDocBase(), nullptr);
}

TEST_F(ExtensionMngTest, ExportsRunOnTheUserInterfaceThread)
{
    // The loop belongs to the thread that runs the test, which thereby plays the user interface
    // thread. Its messages go through the application's main window handler, where the manager
    // picks up its own.
    MessageLoop window([this](UINT m, WPARAM w, LPARAM l) {
        LRESULT r = 0;
        app.HandleMainWindowMessage(m, w, l, r);
        return r;
    });
    mng.SetUiThread(&window);
    std::atomic<bool> done = false;
    std::thread worker([&] {
        mng.FireEvent(L"thread", Variant());
        done = true;
    });
    // Pumping has to come before the join: the worker's call is carried out by this thread, so
    // joining first would leave both waiting for each other.
    EXPECT_TRUE(window.RunUntil([&] { return done.load(); }));
    worker.join();
    // The manager's own message number posted by anyone else runs nothing.
    window.Post(kRunOnUiMessage, 0, 0x1234);
    // The count of 1 shows that the message was taken from the queue and handled; the unknown
    // 0x1234 in it must be rejected by the manager, not used as a pointer.
    EXPECT_EQ(window.Pump(), 1u);
    EXPECT_EQ(app.Ext(L"LastThread").GetUInt(), std::hash<std::thread::id>()(std::this_thread::get_id()));
}

TEST_F(ExtensionMngTest, CallFunction)
{
    auto command = MakeRef<FakeCommand>();
    // What the application hands out when the manager asks for the automation object behind the
    // "dravonix." prefix.
    app.automation = command;

    HRESULT hr = S_OK;
    RefPtr<IDispatch> catalogServer = ClassRegistry::Process().CreateObject(L"QeCatalogHost4.CatalogInterface", &hr);
    ASSERT_TRUE(catalogServer) << std::hex << hr;
    Variant loaded;
    ASSERT_TRUE(QeInvoke(catalogServer.Get(), DISPATCH_METHOD, L"Load", &loaded, 1, WideFromUtf8(QE_CATALOG_FIXTURE)));
    // Under the name "catalog" the server becomes an extension like any other, so "catalog.Query"
    // is routed to its Query member.
    std::unique_ptr<CExtension> catalog = std::make_unique<CCOMExtension>(L"catalog", catalogServer);
    ASSERT_TRUE(mng.AddExtension(catalog));

    // The rows run in order and share state: CommString is read, set to COM3 and read again.
    // Unknown names, members and surplus arguments fail without a trace, while the two functions
    // that throw add one each.
    struct Case {
        const wchar_t* name;
        std::vector<Variant> args;
        bool ok;
        Variant result;
        std::size_t traces;
    } cases[] = {
        {L"extfunct.Concat", {Variant(L"a"), Variant(L"b")}, true, Variant(L"ab"), 0},
        {L"extfunct.Concat", {Variant(L"a")}, true, Variant(L"a<omitted>"), 0},
        {L"dravonix.get_CommString", {}, true, Variant(L"TCP:10.0.0.7"), 0},
        {L"dravonix.put_CommString", {Variant(L"COM3")}, true, Variant(), 0},
        {L"dravonix.get_CommString", {}, true, Variant(L"COM3"), 0},
        {L"dravonix.NoSuchMember", {}, false, Variant(), 0},
        {L"catalog.Query", {Variant(L"//deviceinfo[targetdef and @deviceid]")}, true, Variant(), 0},
        {L"QeShellTestExt.GetMerged_HMI_PLC_Project", {}, true, Variant(false), 0},
        {L"NoSuchFunction", {}, false, Variant(), 0},
        {L"nosuch.Member", {}, false, Variant(), 0},
        {L"QeShellTestExt.NoSuchExport", {}, false, Variant(), 0},
        {L"extfunct.Concat", {Variant(L"a"), Variant(L"b"), Variant(L"c")}, false, Variant(), 0},
        {L"QeShellTestExt.Throw", {}, false, Variant(), 1},
        {L"extfunct.Throwing", {}, false, Variant(), 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t traces = mng.TraceCount();
        // A marker that no function returns. A failed call must leave it in place, and a
        // successful one must replace it, even with an empty value as the property put does.
        Variant result = Variant(L"untouched");
        EXPECT_EQ(mng.CallFunction(c.name, &result, c.args), c.ok);
        EXPECT_EQ(mng.TraceCount() - traces, c.traces);
        if (!c.ok) {
            EXPECT_EQ(result, Variant(L"untouched"));
        } else if (std::wstring(c.name) == L"catalog.Query") {
            // Fatal on purpose, because the next step takes the interface out of the result and
            // needs it to hold one.
            ASSERT_EQ(result.Type(), VT_DISPATCH);
            auto list = RefPtr<IDispatch>(result.GetDispatch()).Query<xml::IXmlNodeList>(xml::IID_IXmlNodeList);
            ASSERT_TRUE(list);
            EXPECT_EQ(list->Length(), 2u);
        } else {
            EXPECT_EQ(result, c.result);
        }
    }
    // Four rows go through "dravonix.", yet one creation is logged: the manager keeps the object
    // after first use, also when a member is not found.
    EXPECT_EQ(std::count(app.log.begin(), app.log.end(), L"CreateAutomationObject:QePlc.QeCommand"), 1)
        << "the automation object is taken once";
}

TEST_F(ExtensionMngTest, PaneAnswersMustBeWindowHandlesOfTheExtension)
{
    // Just supplies a non-null address as the parent window.
    int parent = 0;
    struct Case {
        int mode;
        const char* what;
        bool pane;
    } cases[] = {
        {0, "a window handle", true}, {1, "VT_EMPTY", false},        {2, "0", false},
        {3, "a BSTR", false},         {4, "a forged number", false}, {5, "a menu handle", false},
        {6, "a stale handle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.Ext(L"SetPaneMode", {Variant(c.mode)});
        // Read after SetPaneMode, so the difference covers the request for the pane and nothing
        // else. Each refused answer, even an empty one or 0, adds one trace.
        std::size_t traces = mng.TraceCount();
        void* pane = mng.GetExtensionPane(kTestExt, L"GetPrjObjWnd", &parent);
        EXPECT_EQ(pane != nullptr, c.pane);
        EXPECT_EQ(mng.TraceCount() - traces, c.pane ? 0u : 1u);
    }
    // A menu handle is valid here although mode 5 was refused as a pane: the kind of the handle is
    // checked as well as its existence.
    EXPECT_NE(mng.GetExtensionMenu(kTestExt), nullptr);
}

TEST_F(ExtensionMngTest, FrameMessagesReachTheRegisteredFrame)
{
    MessageLoop window([this](UINT m, WPARAM w, LPARAM l) {
        // Stays -1 when the application does not handle the message, which is how numbers outside
        // the range are recognised below.
        LRESULT r = -1;
        app.HandleMainWindowMessage(m, w, l, r);
        return r;
    });
    std::atomic<LRESULT> sent[5] = {};
    // The first and third numbers are the ends of the accepted range, 0x2B10 and 0x2B31; the last
    // two lie one below and one above it. The frame answers with the number plus 1, so 0x2B10
    // gives 0x2B11.
    const UINT numbers[5] = {0x2B10, 0x2B2E, 0x2B31, 0x2B0F, 0x2B32};
    std::thread sender([&] {
        for (int i = 0; i < 5; ++i) {
            window.Post(numbers[i], 2, 0);
            sent[i] = window.Send(numbers[i], 1, 0);
        }
    });
    // Pumped here until the sender is through.
    window.RunUntil([&] { return sent[4].load() != 0; });
    sender.join();
    // Posted messages may still be queued when the sender is through; without this the extension's
    // list could lack some of them.
    window.Pump();
    EXPECT_EQ(sent[0].load(), 0x2B11);
    EXPECT_EQ(sent[1].load(), 0x2B2F);
    EXPECT_EQ(sent[2].load(), 0x2B32);
    EXPECT_EQ(sent[3].load(), -1) << "not a frame message";
    EXPECT_EQ(sent[4].load(), -1) << "not a frame message";
    // Each frame message arrives once posted and once sent; a send from another thread may overtake the post
    // queued before it, so the order between the two is not fixed.
    std::vector<std::wstring> received;
    const std::wstring text = app.Ext(L"TakeFrameMessages").GetText();
    // Every entry ends with a comma, so "2b10,2b2e," yields two entries and no empty one at the
    // end.
    for (std::size_t start = 0, comma; (comma = text.find(L',', start)) != std::wstring::npos; start = comma + 1)
        received.push_back(text.substr(start, comma - start));
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::wstring>{L"2b10", L"2b10", L"2b2e", L"2b2e", L"2b31", L"2b31"})) << text;
}

TEST(ExtensionList, Parsing)
{
    // An accepted text gives one entry for each line that is neither blank nor a comment, and a
    // refused one leaves no entries. Fields may be empty in some places but not absent:
    // "defer|A.dll|" passes with an empty title, "defer|A.dll" does not. The last row is a single
    // comment that would be skipped at a normal size, so its length alone refuses it.
    struct Case {
        std::string text;
        bool ok;
        std::size_t entries;
    } cases[] = {
        {"# comment\n\nload|QeShellTestExt.dll\r\n", true, 1},
        {"load|A.dll\ncall|A.dll|AddHMIPrjProfile|i:1|s:Panel|s:hmi|s:Key|s:T1|i:2|s:\n", true, 2},
        {"load|\n", false, 0},
        {"load|A.dll|extra\n", false, 0},
        {"call|A.dll\n", false, 0},
        {"call|A.dll|F|x:1\n", false, 0},
        {"call|A.dll|F|i:99999999999\n", false, 0},
        {"call|A.dll|F|i:1|i:2|i:3|i:4|i:5|i:6|i:7|i:8|i:9\n", false, 0},
        {"defer|A.dll|HMI|GetMainMenubar|GetOutputWnd\n", true, 1},
        {"defer|A.dll|\ncall|A.dll|F|s:x\n", true, 2},
        {"defer|A.dll\n", false, 0},
        {"defer||HMI\n", false, 0},
        {"defer|A.dll|HMI||GetOutputWnd\n", false, 0},
        {"defer|A.dll|HMI|E1|E2|E3|E4|E5|E6|E7|E8|E9\n", false, 0},
        {"unload|A.dll\n", false, 0},
        {"load|" + std::string(1025, 'x') + "\n", false, 0},
        {std::string(kExtensionListMaxBytes + 1, '#'), false, 0},
    };
    std::string many;
    // The <= makes one line more than the limit allows, each with its own name, so the number of
    // entries is what fails.
    for (std::size_t i = 0; i <= kExtensionListMaxEntries; ++i)
        many += "load|E" + std::to_string(i) + ".dll\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        std::vector<ExtensionListEntry> entries;
        std::wstring error;
        EXPECT_EQ(ParseExtensionList(c.text, entries, error), c.ok);
        EXPECT_EQ(entries.size(), c.entries);
        EXPECT_EQ(error.empty(), c.ok);
    }
    std::vector<ExtensionListEntry> entries;
    std::wstring error;
    EXPECT_FALSE(ParseExtensionList(many, entries, error)) << "more entries than the limit";
}

TEST(ExtensionList, LoadsAndMakesTheStartUpCalls)
{
    TempFolder folder;
    folder.Write("extensions.lst", "load|QeShellTestExt.dll\n"
                                   "call|QeShellTestExt.dll|AddHMIPrjProfile|i:1|s:Panel|s:hmi|s:Key|s:T1|i:2|s:\n"
                                   "load|NoSuchExtension.dll\n");
    // The first line is valid and the padding alone takes the file over the byte limit, so loading
    // anything from it would show that the size was checked too late.
    folder.Write("large.lst", "load|QeShellTestExt.dll\n" + std::string(kExtensionListMaxBytes, '#'));
    TestApp app;
    CExtensionMng& mng = app.GetExtensionMng();
    EXPECT_FALSE(mng.LoadExtensionList(folder.path() / "large.lst"));
    EXPECT_EQ(mng.ExtensionCount(), 0u) << "nothing of a list over the limit is loaded";
    // One failing line makes the whole answer false without undoing the others: the first
    // extension stays loaded and its call has been made.
    EXPECT_FALSE(mng.LoadExtensionList(folder.path() / "extensions.lst")) << "one did not load";
    EXPECT_EQ(mng.ExtensionCount(), 1u);
    EXPECT_EQ(app.Ext(L"ProfileCount").GetInt(), 1);
    EXPECT_FALSE(mng.LoadExtensionList(folder.path() / "missing.lst")) << "a list named but missing";
}

// A deferred extension is hosted from its line alone until something needs it; then it is loaded and started once,
// its list calls run after its Init, and it behaves as one loaded at start.
TEST(DeferredExtension, LoadsWhenFirstNeededAndOnlyThen)
{
    TempFolder folder;
    folder.Write("extensions.lst", "defer|QeShellTestExt.dll|HMI|GetMainMenubar|GetOutputWnd\n"
                                   "call|QeShellTestExt.dll|AddHMIPrjProfile|i:1|s:Panel|s:hmi|s:Key|s:T1|i:2|s:\n");
    TestApp app;
    CExtensionMng& mng = app.GetExtensionMng();
    std::vector<std::wstring> told;
    // Called once per attempt to load, whichever way it ends; told therefore counts the attempts
    // as well as naming their outcome.
    mng.SetDeferredLoadHandler([&](CDeferredExtension& e) { told.push_back(e.IsLoaded() ? L"loaded" : L"failed"); });
    ASSERT_TRUE(mng.LoadExtensionList(folder.path() / "extensions.lst"));
    // Found by name without the .dll ending. The same object stays in the manager after the
    // library is loaded, so this pointer can be asked again later.
    auto* deferred = dynamic_cast<CDeferredExtension*>(mng.FindExtension(L"QeShellTestExt"));
    ASSERT_NE(deferred, nullptr);
    EXPECT_EQ(deferred->MenuTitle(), L"HMI");
    // What the host asks at start is answered from the list; a project closing never loads it.
    EXPECT_TRUE(deferred->HasMember(L"GetMainMenubar"));
    EXPECT_TRUE(deferred->HasMember(L"GetOutputWnd"));
    mng.FireOnClose();
    EXPECT_FALSE(deferred->IsLoaded());
    EXPECT_TRUE(app.log.empty()) << "no Init ran";
    EXPECT_TRUE(told.empty());

    // An event it may handle is a use: loaded, started, its list call made, then the event delivered.
    EXPECT_EQ(mng.FireEvent(L"changeTarget", Variant(std::wstring(L"T2"))), 0);
    EXPECT_TRUE(deferred->IsLoaded());
    ASSERT_FALSE(app.log.empty());
    EXPECT_EQ(app.log.front(), L"GetProgramFolder");
    EXPECT_EQ(app.log.back(), L"extfunct.AddExternalPrjSaveFunc") << "Init ran to its end";
    EXPECT_EQ(told, std::vector<std::wstring>{L"loaded"});
    EXPECT_EQ(app.Ext(L"ProfileCount").GetInt(), 1) << "the list's call ran after the Init";
    EXPECT_EQ(app.Ext(L"LastEvent").GetText(), L"ChangeTarget:T2") << "the event that loaded it reached it";
    // The save pair it handed over in its Init belongs to it, as with an extension loaded at start.
    EXPECT_EQ(mng.ExternalSaveCount(), 1u);
    // Asking for an extension that is already loaded succeeds without another load, and so without
    // another call of the handler.
    EXPECT_TRUE(mng.LoadDeferred(L"QeShellTestExt.dll"));
    EXPECT_EQ(told.size(), 1u) << "loaded once";

    app.log.clear();
    mng.TerminateAll();
    EXPECT_EQ(app.log, std::vector<std::wstring>{L"Terminate"});
    EXPECT_EQ(mng.ExternalSaveCount(), 0u);
}

TEST(DeferredExtension, NeverNeededIsNeverLoadedNorTerminated)
{
    TestApp app;
    CExtensionMng& mng = app.GetExtensionMng();
    // The name is taken from this moment on although no library has been opened, which is why both
    // later attempts to use it fail.
    ASSERT_TRUE(mng.AddDeferredExtension(L"QeShellTestExt.dll", L"HMI", {L"GetOutputWnd"}));
    EXPECT_FALSE(mng.AddDeferredExtension(L"QeShellTestExt.dll", L"HMI", {})) << "a name already taken";
    EXPECT_FALSE(mng.LoadExtension(L"QeShellTestExt.dll")) << "a name already taken";
    mng.TerminateAll();
    // The empty log covers both ends: no Init ran, and TerminateAll did not load the library just
    // to end it.
    EXPECT_TRUE(app.log.empty());
}

// A library that does not load when first needed: said once (trace, handler), then the extension answers nothing
// and nothing retries; its pending list calls are dropped.
TEST(DeferredExtension, ALibraryThatDoesNotLoadIsReportedOnceAndAnswersNoMore)
{
    TempFolder folder;
    folder.Write("extensions.lst", "defer|NoSuchExtension.dll|HMI|GetMainMenubar|GetOutputWnd\n"
                                   "call|NoSuchExtension.dll|AddHMIPrjProfile|i:1\n");
    TestApp app;
    CExtensionMng& mng = app.GetExtensionMng();
    int failures = 0;
    // Adds 100 for anything but a failure, so the expected total of 1 rules out a wrong report as
    // well as a repeated one.
    mng.SetDeferredLoadHandler([&](CDeferredExtension& e) { failures += e.Failed() ? 1 : 100; });
    ASSERT_TRUE(mng.LoadExtensionList(folder.path() / "extensions.lst")) << "nothing is loaded yet";
    auto* deferred = dynamic_cast<CDeferredExtension*>(mng.FindExtension(L"NoSuchExtension"));
    ASSERT_NE(deferred, nullptr);
    const std::size_t traces = mng.TraceCount();
    Variant answer;
    // The first real need of the library, so the load is tried and fails here. The two calls that
    // follow find the failure recorded and do not try again.
    EXPECT_EQ(mng.GetExtensionMenu(L"NoSuchExtension.dll"), nullptr);
    EXPECT_FALSE(mng.LoadDeferred(L"NoSuchExtension"));
    EXPECT_FALSE(mng.CallExtension(L"NoSuchExtension", L"AddHMIPrjProfile", {}, answer));
    EXPECT_TRUE(deferred->Failed());
    EXPECT_FALSE(deferred->LoadError().empty());
    // Before the attempt the listed names were answered from the list; once it has failed they are
    // withdrawn, so the host does not offer what cannot be called.
    EXPECT_FALSE(deferred->HasMember(L"GetOutputWnd")) << "what the list said no longer holds";
    EXPECT_EQ(failures, 1);
    EXPECT_GE(mng.TraceCount(), traces + 1);
    EXPECT_EQ(mng.FireEvent(L"changeTarget", Variant(std::wstring(L"T2"))), 0);
    mng.TerminateAll();
    EXPECT_EQ(failures, 1);
}
} // namespace
