/*
 * Sends numbered project events through OnPrjEvent to a frame that plays the shell, then compares
 * the frame's log with the expected calls, entry by entry and in order. The frame answers the
 * hub's questions from values the test sets beforehand, so a state such as a batch run is just a
 * set of queries. In the usual path an event causes its own reactions, then the broadcast, then
 * the call to the watch manager. Cancelled events, faults and batch endings stop earlier, which
 * shows as a shorter log. Events that carry a record or a text hand its ownership to the hub.
 */
#include "Dravonix/shell/core/PrjEventHub.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "QeProjectCore/manager/PrjEvents.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

using namespace hub;

namespace {
// A frame that writes down what the hub asks of it.
struct RecordingFrame : IPrjEventFrame {
    // The queries answered with true; those absent are answered with false. HasPrjManager is there
    // from the start because without it the hub reports a fault and does nothing else, so tests
    // insert into this set instead of replacing it.
    std::set<Query> yes{Query::HasPrjManager};
    // The answer to each extension event. Zero lets the event go on; a negative one cancels events
    // 1 and 19 and turns "postbuild" into a build error.
    long extensionResult = 0;
    // One answer serves all boxes of a test, so where two boxes follow each other both get it.
    int boxAnswer = kIdYes;
    int canDownload = 0;
    bool treeTakes = true;
    bool connects = true;
    bool targetChanges = true;
    std::vector<std::string> log;
    // A copy of the path given with PostOpenProject, since the log shows that value just as "ptr".
    std::wstring postedPath;

    bool Ask(Query query) override { return yes.count(query) != 0; }
    void Do(Reaction reaction, std::intptr_t value) override
    {
        // For this reaction the value is the address of a wide string. The text is copied during
        // the call, so the test can read it after OnPrjEvent has returned.
        if (reaction == Reaction::PostOpenProject)
            postedPath = *reinterpret_cast<const std::wstring*>(value);
        // The wait cursor stays out of the log, so the expected rows don't have to name it.
        if (reaction == Reaction::WaitCursor)
            return;
        // A zero value is left out of the entry. Event 52 therefore logs ResetCrossRef bare, while
        // event 53 logs it with "=1".
        log.push_back("do" + std::to_string(static_cast<int>(reaction)) + (value ? "=" + Value(value) : ""));
    }
    long FireExtensionEvent(const wchar_t* name, const ExtensionValue& value) override
    {
        // An empty value adds nothing, but a value of zero still prints. That keeps
        // "ext:connect=0" of event 10 apart from "ext:prebuild", which carries no value. The name
        // is narrowed character by character, which suits the plain ASCII names used here.
        log.push_back("ext:" + std::string(name, name + std::wcslen(name)) +
                      (value.kind == ExtensionValue::Empty ? "" : "=" + std::to_string(value.value)));
        return extensionResult;
    }
    int MessageBox(unsigned stringId, unsigned, unsigned) override
    {
        log.push_back("box" + std::to_string(stringId));
        return boxAnswer;
    }
    bool AddObjectToTree(CPlcObject*, int position) override
    {
        log.push_back("tree+" + std::to_string(position));
        return treeTakes;
    }
    bool ConnectBatchTarget() override
    {
        log.push_back("connect");
        return connects;
    }
    bool ChangeOrRefreshTarget() override
    {
        log.push_back("target");
        return targetChanges;
    }
    bool ShowFoundObject(std::intptr_t) override { return true; }
    int CanDownload() override { return canDownload; }
    bool OnBreakpointHit(std::intptr_t) override { return true; }
    void Broadcast(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        // The lParam is reduced to "obj" or "0" because an address differs from run to run. This
        // is enough to show that event 8 passes the object with kObjListChanged but sends its own
        // broadcast with lParam 0.
        log.push_back("bc" + std::to_string(message) + "," + std::to_string(wParam) + "," +
                      (lParam ? std::string("obj") : std::string("0")));
    }
    void SendToTriggerWindows(unsigned code, std::intptr_t) override { log.push_back("trig" + std::to_string(code)); }
    void WatchManagerOnPrjChange(unsigned code, std::intptr_t) override { log.push_back("watch" + std::to_string(code)); }
    void InternalFault(int) override { log.push_back("fault"); }
    void SendEventToSelf(unsigned code, std::intptr_t) override { log.push_back("self" + std::to_string(code)); }

    // Values from 1 to 99 are printed as numbers and the rest as "ptr", so tab numbers and exit
    // codes can be compared while addresses stay out of the log. A reaction value of 100 or more
    // would also read "ptr".
    static std::string Value(std::intptr_t value) { return value > 0 && value < 100 ? std::to_string(value) : "ptr"; }
};

// Builds the entry that Do writes. The value is text so that a test can expect "ptr"; leaving it
// out matches a reaction with value 0.
std::string R(Reaction reaction, const char* value = nullptr)
{
    return "do" + std::to_string(static_cast<int>(reaction)) + (value ? std::string("=") + value : "");
}
// The broadcast of an event with lParam 0. A row that passes an object and still expects this
// entry proves that the object is not sent along.
std::string Bc(unsigned code)
{
    return "bc" + std::to_string(kPrjEventMessage) + "," + std::to_string(code) + ",0";
}
std::string W(unsigned code)
{
    return "watch" + std::to_string(code);
}

using Log = std::vector<std::string>;
} // namespace

// One row per code: the reaction, the broadcast with lParam 0, the watch manager, the answer.
TEST(PrjEventHub, TableOfReactions)
{
    // The program must outlive the loop below, as the rows hold its address. With 0 as second
    // argument, event 18 closes the object's document; DeletedObjects shows the other case with 7.
    CPlcProgram program(L"Main", 0);
    const auto obj = reinterpret_cast<std::intptr_t>(&program);
    const std::string objList = "bc" + std::to_string(kObjListChanged);
    // The queries of a row are added to HasPrjManager, not put in its place. A code has several
    // rows where the state changes the reaction: event 26 does nothing of its own until
    // PreProcessed is set, and then its ending depends on the batch and target queries.
    const struct {
        unsigned code;
        std::intptr_t lParam;
        std::set<Query> yes;
        long answer;
        Log log;
    } rows[] = {
        {1, 0, {}, 0, {R(Reaction::SelectOutputTab), Bc(1), W(1)}},
        {1, 0, {Query::HasExtensions}, 0,
         {R(Reaction::SelectOutputTab, "3"), "ext:prebuild", R(Reaction::SelectOutputTab), Bc(1), W(1)}},
        {2, 0, {}, 0, {R(Reaction::ClearDownloadAfterBuild), Bc(2), W(2)}},
        {2, 0, {Query::PreProcessed, Query::DownloadAfterBuild, Query::Compiled}, 0,
         {R(Reaction::RefreshTreeBuildState), R(Reaction::RunDownload), R(Reaction::ClearDownloadAfterBuild), Bc(2),
          W(2)}},
        {4, 0, {}, 0, {R(Reaction::AfterConnectionChange), W(4)}},
        {5, 0, {}, 0, {R(Reaction::ProjectClosing), Bc(5), W(5)}},
        {6, 2, {}, 0, {R(Reaction::ShowOutputTab, "2"), Bc(6), W(6)}},
        {7, 0, {}, 0, {R(Reaction::ProjectOpened), Bc(7), W(7)}},
        {8, obj, {}, 0, {objList + ",2,obj", R(Reaction::RemoveObjectItem, "ptr"), Bc(8), W(8)}},
        {9, 0, {Query::HasExtensions}, 0, {"ext:connect=1", Bc(9), W(9)}},
        {10, 0, {Query::HasExtensions}, 0, {"ext:connect=0", Bc(10), W(10)}},
        {11, 0, {}, 0, {Bc(11), W(11)}},
        {13, 0, {}, 0, {R(Reaction::LibrariesReloading), R(Reaction::SelectOutputTab), Bc(13), W(13)}},
        {14, 0, {Query::HasErrors, Query::HasExtensions}, 0,
         {"box381", R(Reaction::RebuildOperatorsTree), R(Reaction::RebuildProjectTree), "ext:reloadLibraries", Bc(14),
          W(14)}},
        {16, 0, {}, 0, {R(Reaction::PreprocessBegin), Bc(16), W(16)}},
        {18, obj, {}, 0,
         {R(Reaction::CloseObjectDocumentByNumber, "ptr"), R(Reaction::DropObjectHandle, "ptr"), Bc(18), W(18)}},
        {19, 0, {}, 0,
         {R(Reaction::SelectOutputTab), R(Reaction::RefreshStatus), R(Reaction::ClearAskingTriggers), Bc(19), W(19)}},
        {20, 7, {Query::HasExtensions, Query::BatchDownload}, 0,
         {"ext:postdownload=7", R(Reaction::RefreshStatus), R(Reaction::PostClose), Bc(20), W(20)}},
        {26, 0, {}, 0, {Bc(26), W(26)}},
        {26, 0, {Query::PreProcessed, Query::HasResources}, 0,
         {R(Reaction::PreprocessEnd), R(Reaction::OpenResourcesDocument), R(Reaction::CloseLocalVarsPane), Bc(26),
          W(26)}},
        {26, 0, {Query::PreProcessed, Query::BatchDownload}, 0,
         {R(Reaction::PreprocessEnd), "connect", R(Reaction::CloseLocalVarsPane), R(Reaction::PostDownloadCommand),
          Bc(26), W(26)}},
        {26, 0, {Query::PreProcessed, Query::ChangeTargetRun}, 0,
         {R(Reaction::PreprocessEnd), R(Reaction::CloseLocalVarsPane), "target", R(Reaction::PostClose), Bc(26),
          W(26)}},
        {28, 0, {}, 0, {Bc(28), W(28)}},
        {29, 0, {}, 0, {R(Reaction::ShowDocumentTriggers), Bc(29), W(29)}},
        {30, obj, {}, 1, {Bc(30), W(30)}},
        {31, 0, {}, 0, {Bc(31), W(31)}},
        {31, 0, {Query::AreDocumentsModified}, 1, {Bc(31), W(31)}},
        {32, 1, {}, 0, {R(Reaction::SetDocumentsReadOnly, "1"), Bc(32), W(32)}},
        {34, 0, {}, 0, {Bc(34), W(34)}},
        {34, 0, {Query::IsPrjModified}, 0, {R(Reaction::SaveModifiedProjectNoAsk), Bc(34), W(34)}},
        {36, 0, {}, 0, {"box1762", Bc(36), W(36)}},
        {37, obj, {}, 0, {R(Reaction::LibraryRemoved, "ptr"), Bc(37), W(37)}},
        {40, 0, {}, 0, {R(Reaction::SelectOutputTab), Bc(40), W(40)}},
        {41, 0, {}, 0, {"box1884", Bc(41), W(41)}},
        {44, 0, {}, 0, {R(Reaction::UpdateObjectItem), Bc(44), W(44)}},
        {45, 0, {}, 0, {R(Reaction::RefreshTaskNode), Bc(45), W(45)}},
        {47, 0, {}, 0, {R(Reaction::RebuildLibraryTabs), Bc(47), W(47)}},
        {48, 0, {}, 0, {Bc(48), W(48)}},
        {50, 0, {}, kIdYes, {"box228"}},
        {52, 0, {}, 0, {R(Reaction::ResetCrossRef), Bc(52), W(52)}},
        {53, 0, {}, 0, {R(Reaction::ResetCrossRef, "1"), R(Reaction::DropAllObjectHandles), Bc(53), W(53)}},
        {54, obj, {}, 0, {R(Reaction::ShowProperties, "ptr"), Bc(54), W(54)}},
        {56, obj, {}, 0, {R(Reaction::ObjectDeleting, "ptr"), Bc(56), W(56)}},
        {57, obj, {}, 0, {"self29", R(Reaction::ShowActiveBreakpoint), Bc(57), W(57)}},
        {58, 0, {}, 0, {R(Reaction::ShowActiveBreakpoint), Bc(58), W(58)}},
        {59, 0, {}, 0, {"box116", W(59)}},
        {60, 0, {}, 0, {"box107", W(60)}},
    };
    // Each row gets a new frame, so no log entry or answer carries over from the row before. The
    // trace names the code when a row fails.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        RecordingFrame frame;
        frame.yes.insert(row.yes.begin(), row.yes.end());
        EXPECT_EQ(row.answer, OnPrjEvent(frame, row.code, row.lParam));
        EXPECT_EQ(row.log, frame.log);
    }
}

// The trigger windows get the event with its lParam in debug mode only; 4, 59 and 60 never reach them.
TEST(PrjEventHub, TriggerWindowsInDebugModeOnly)
{
    for (unsigned code : {2u, 4u, 29u, 59u, 60u}) {
        SCOPED_TRACE(code);
        RecordingFrame frame;
        frame.yes.insert(Query::DebugMode);
        OnPrjEvent(frame, code, 0);
        // Searches for the whole entry, so "trig2" is not mistaken for "trig29". Its place among
        // the other entries is left open.
        const bool reached = std::find(frame.log.begin(), frame.log.end(), "trig" + std::to_string(code)) !=
                             frame.log.end();
        // The expectation comes from the hub's own predicate: 2 and 29 must reach the windows,
        // while 4, 59 and 60 must not.
        EXPECT_EQ(!IsNeverBroadcast(code), reached);
    }
}

TEST(PrjEventHub, NegativeExtensionAnswerCancelsWithoutBroadcast)
{
    // With the answer 0 these events would go on to their broadcast and the watch manager. With -1
    // the hub stops right after asking and returns the negative answer to its caller.
    for (unsigned code : {1u, 19u}) {
        RecordingFrame frame;
        frame.yes.insert(Query::HasExtensions);
        frame.extensionResult = -1;
        EXPECT_EQ(-1, OnPrjEvent(frame, code, 0));
        EXPECT_EQ(2u, frame.log.size()) << code; // tab 3 and the event, nothing after
    }
}

TEST(PrjEventHub, WithoutProjectManagerAFaultAndNothingElse)
{
    RecordingFrame frame;
    // Takes away HasPrjManager, which makes the hub leave before it looks at the event. The text
    // handed over still has to be freed on that early way out.
    frame.yes.clear();
    EXPECT_EQ(0, OnPrjEvent(frame, prj::PRJEVT_PROJECT_ABORTED, prj::GiveText(L"/p/a.plcprj"))); // freed (ASan)
    EXPECT_EQ(Log{"fault"}, frame.log);
}

// Event 3: the record is freed on every path (ASan), the notify flag decides the broadcast.
TEST(PrjEventHub, ObjectAdded)
{
    CPlcProgram program(L"Main", 0);
    CPlcVar var(L"v");
    // Makes a new record for each call, because the hub deletes the one it receives and a second
    // use would read freed memory. The fixed position 4 is what appears as "tree+4" in the logs.
    auto record = [](CPlcObject* object, std::uint8_t show, std::uint8_t open) {
        auto* r = new prj::PRJ_ADDED_OBJECT;
        r->object = object;
        r->position = 4;
        r->show = show;
        r->open = open;
        return reinterpret_cast<std::intptr_t>(r);
    };
    {
        RecordingFrame frame; // without notify: tree only, then nobody
        EXPECT_EQ(0, OnPrjEvent(frame, 3, record(&program, 0, 0)));
        EXPECT_EQ(Log{"tree+4"}, frame.log);
    }
    {
        RecordingFrame frame;
        OnPrjEvent(frame, 3, record(&program, 1, 1));
        // The tree takes the object before others hear of it. Then kObjListChanged goes out with 1
        // for an added object (event 8 sends 2 for a deleted one), the document opens, and the
        // event itself follows last.
        EXPECT_EQ((Log{"tree+4", "bc" + std::to_string(kObjListChanged) + ",1,obj",
                       R(Reaction::OpenObjectDocument, "ptr"), Bc(3), W(3)}),
                  frame.log);
    }
    {
        RecordingFrame frame; // the tree refuses: passes on only
        // Both flags are set, yet the refusal suppresses the list change and the opening of the
        // document. Listeners still get the event.
        frame.treeTakes = false;
        OnPrjEvent(frame, 3, record(&program, 1, 1));
        EXPECT_EQ((Log{"tree+4", Bc(3), W(3)}), frame.log);
    }
    {
        RecordingFrame frame; // a variable without a group is a fault
        OnPrjEvent(frame, 3, record(&var, 1, 0));
        EXPECT_EQ(Log{"fault"}, frame.log);
    }
    {
        // A hidden object is not even offered to the tree, so there is no "tree+4", but the event
        // is still passed on. The flag is reset afterwards because the blocks share this program.
        program.SetHidden(true);
        RecordingFrame frame;
        OnPrjEvent(frame, 3, record(&program, 1, 1));
        EXPECT_EQ((Log{Bc(3), W(3)}), frame.log);
        program.SetHidden(false);
    }
    {
        RecordingFrame frame;
        // A null record must be caught before it is read; it counts as a fault and nobody is told.
        OnPrjEvent(frame, 3, 0);
        EXPECT_EQ(Log{"fault"}, frame.log);
    }
}

// Event 8 and 18: variables and languages without an editor.
TEST(PrjEventHub, DeletedObjects)
{
    CPlcVar var(L"v");
    CPlcProgram st(L"P", 7);
    RecordingFrame frame;
    // A variable that belongs to no group stops event 8 with a fault, before the tree item is
    // removed or anything is broadcast.
    EXPECT_EQ(0, OnPrjEvent(frame, 8, reinterpret_cast<std::intptr_t>(&var)));
    EXPECT_EQ(Log{"fault"}, frame.log);
    frame.log.clear();
    // The table's program with 0 also gets CloseObjectDocumentByNumber here. With 7 there is no
    // document to close, so the hub just drops the handle and passes the event on.
    OnPrjEvent(frame, 18, reinterpret_cast<std::intptr_t>(&st));
    EXPECT_EQ((Log{R(Reaction::DropObjectHandle, "ptr"), Bc(18), W(18)}), frame.log);
}

// Batch endings and event 35 outside batch runs.
TEST(PrjEventHub, BatchEndingsAndAbortedOpening)
{
    // The batch endings below differ by the value of EndProcess: 1 for an aborted opening, 2 for a
    // failed build, 3 for a failed connection and 5 for a failed target change. Each is the last
    // entry of its log, so no broadcast follows the end of the process.
    const std::string close = R(Reaction::CloseProjectNoQuestions);
    {
        RecordingFrame frame;
        frame.yes.insert(Query::BatchRun);
        EXPECT_EQ(0, OnPrjEvent(frame, 35, prj::GiveText(L"/p/a.plcprj")));
        EXPECT_EQ((Log{close, R(Reaction::EndProcess, "1")}), frame.log);
    }
    // Two ways for a build to fail: compiled but with errors, and preprocessed but not compiled.
    // Both end at once with 2, without the ClearDownloadAfterBuild that event 2 logs in a normal
    // run.
    for (const std::set<Query>& state : {std::set<Query>{Query::BatchRun, Query::PreProcessed, Query::Compiled,
                                                         Query::HasErrors},
                                         std::set<Query>{Query::BatchRun, Query::PreProcessed}}) {
        RecordingFrame frame;
        frame.yes.insert(state.begin(), state.end());
        OnPrjEvent(frame, 2, 0);
        EXPECT_EQ((Log{close, R(Reaction::EndProcess, "2")}), frame.log);
    }
    {
        RecordingFrame frame; // a negative "postbuild" in a batch download
        frame.yes.insert({Query::BatchRun, Query::BatchDownload, Query::PreProcessed, Query::Compiled,
                          Query::HasExtensions});
        // The build itself succeeded, but the negative answer turns it into a failure: an error is
        // added, the code file is deleted and the pending download is cleared before the process
        // ends with 2. A download therefore can't follow.
        frame.extensionResult = -5;
        OnPrjEvent(frame, 2, 0);
        EXPECT_EQ((Log{R(Reaction::RefreshTreeBuildState), "ext:postbuild", R(Reaction::AddPostBuildError),
                       R(Reaction::DeleteCodeFile), R(Reaction::ClearDownloadAfterBuild), close,
                       R(Reaction::EndProcess, "2")}),
                  frame.log);
    }
    {
        RecordingFrame frame; // connection failure of a batch download
        frame.yes.insert({Query::PreProcessed, Query::BatchDownload});
        // The hub tries the connection after PreprocessEnd. When it fails, the download command is
        // not posted and the local variables pane is left alone.
        frame.connects = false;
        OnPrjEvent(frame, 26, 0);
        EXPECT_EQ((Log{R(Reaction::PreprocessEnd), "connect", R(Reaction::CloseProjectAsking),
                       R(Reaction::EndProcess, "3")}),
                  frame.log);
    }
    {
        RecordingFrame frame; // failed target change
        frame.yes.insert({Query::PreProcessed, Query::ChangeTargetRun});
        frame.targetChanges = false;
        OnPrjEvent(frame, 26, 0);
        // Just the last entry is checked, which is enough to show that nothing is broadcast after
        // the process was told to end.
        EXPECT_EQ(R(Reaction::EndProcess, "5"), frame.log.back());
    }
    {
        RecordingFrame frame; // normal run: start page
        OnPrjEvent(frame, 35, prj::GiveText(L"/p/a.plcprj"));
        EXPECT_EQ((Log{"box151", R(Reaction::ProjectAborted), R(Reaction::ShowWelcomePage), Bc(35), W(35)}),
                  frame.log);
    }
    {
        RecordingFrame frame; // after an automatic library update: the retry
        frame.yes.insert({Query::LibsUpdatedOnOpen, Query::AutoUpdateLibs});
        // This OK answers box 270, the offer to try again. It leads to automatic updating being
        // switched off before the project is posted for opening, so that the second attempt
        // doesn't run into the same update.
        frame.boxAnswer = kIdOk;
        OnPrjEvent(frame, 35, prj::GiveText(L"/p/a.plcprj"));
        EXPECT_EQ((Log{"box151", R(Reaction::ProjectAborted), "box270", R(Reaction::SwitchAutoUpdateOff),
                       R(Reaction::PostOpenProject, "ptr"), Bc(35), W(35)}),
                  frame.log);
        // The log can't show which path was posted, so the copy made by the frame proves that the
        // text given with the event reached the new opening.
        EXPECT_EQ(L"/p/a.plcprj", frame.postedPath);
    }
}

TEST(PrjEventHub, SourceDownloadQuestion)
{
    // No ends the matter after the first box. After Yes the result of CanDownload decides: 0 goes
    // ahead silently, while 1, 5 and 6 each show their own box and give No. For example Yes with 5
    // shows box 1778 and returns kIdNo although the boxes were answered with Yes. Only 2 is a
    // second question, so its Yes is the result.
    const struct {
        int box, canDownload;
        long answer;
        Log shown;
    } rows[] = {
        {kIdNo, 0, kIdNo, {"box1914"}},           {kIdYes, 0, kIdYes, {"box1914"}},
        {kIdYes, 1, kIdNo, {"box1914", "box1772"}}, {kIdYes, 5, kIdNo, {"box1914", "box1778"}},
        {kIdYes, 6, kIdNo, {"box1914", "box1774"}}, {kIdYes, 2, kIdYes, {"box1914", "box1773"}},
    };
    for (const auto& row : rows) {
        RecordingFrame frame;
        frame.boxAnswer = row.box;
        frame.canDownload = row.canDownload;
        EXPECT_EQ(row.answer, OnPrjEvent(frame, 46, 0));
        Log expected = row.shown;
        // The event is passed on whatever the answer was, so these two entries end each row.
        expected.push_back(Bc(46));
        expected.push_back(W(46));
        EXPECT_EQ(expected, frame.log);
    }
}

// Event 41 (no communication settings) tells the user; a batch run, which nobody watches, shows nothing (its
// connection fails and ends it).
TEST(PrjEventHub, NoCommunicationSettingsIsABoxOutsideBatchRuns)
{
    RecordingFrame user;
    OnPrjEvent(user, prj::PRJEVT_NO_COMM_SETTINGS, 0);
    EXPECT_NE(std::find(user.log.begin(), user.log.end(), "box" + std::to_string(kStrNoComm)), user.log.end());
    RecordingFrame batch;
    // The same event with BatchRun set; the test looks for the absence of the box and leaves the
    // other entries open.
    batch.yes.insert(Query::BatchRun);
    OnPrjEvent(batch, prj::PRJEVT_NO_COMM_SETTINGS, 0);
    EXPECT_EQ(std::find(batch.log.begin(), batch.log.end(), "box" + std::to_string(kStrNoComm)), batch.log.end());
}
