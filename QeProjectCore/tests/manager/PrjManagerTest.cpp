/*
 * Exercises the project manager facade without a real IDE: its start state, library folders, event
 * routing, the queue of task ends and the choice of message box. Recorders take the place of the
 * callback, the main window, the output pane and the box host, and their distinct answers show
 * which of them was asked. The callback and the application's box are set through static functions
 * and outlive a manager, so a test that installs one must also remove it. Posted messages and
 * dispatched task ends arrive later, which is why the tests poll for them with WaitFor, whereas
 * sent events are checked at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "ManagerTestSupport.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/manager/BackGndTasks.h"
#include "QeTest/TempFolder.h"
#include "os/MessageTarget.h"
#include "os/Profile.h"

using namespace std::chrono_literals;

namespace {

// Polls the condition about every 2 ms and gives up with false once the limit has passed. The
// condition is tried at least once, even with a limit of zero, and runs on the calling thread, so
// it must lock whatever other threads write.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s)
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The facade's simple state, as the IDE and batch runs rely on it.
TEST(PrjManager, FacadeEdgeCases)
{
    // One manager per case: it is built from the two folders, changed by act and inspected by
    // check. A null act is skipped, but check is called without a test and must be set.
    struct Case {
        const char* what;
        std::wstring appPath, tempDir;
        std::function<void(TestPrjManager&)> act;
        std::function<void(TestPrjManager&)> check;
    };
    const Case cases[] = {
        {"trailing slash of the program folder", L"/opt/dravonix/", L"/tmp/qe", nullptr,
         [](TestPrjManager& m) {
             // The trailing slash is dropped when the folder is stored, so joining the
             // configuration file name gives one separator and not two.
             EXPECT_EQ(m.GetAppPath(), L"/opt/dravonix");
             EXPECT_EQ(m.GetExtConfigPath(), L"/opt/dravonix/DRExtConfig.xml");
         }},
        {"trailing backslash of the program folder", L"/opt/dravonix\\", L"/tmp/qe", nullptr,
         [](TestPrjManager& m) { EXPECT_EQ(m.GetExtConfigPath(), L"/opt/dravonix/DRExtConfig.xml"); }},
        {"empty temporary folder", L"/opt/dravonix", L"", nullptr,
         [](TestPrjManager& m) {
             // An empty temporary folder falls back to the program folder, and files placed in the
             // temporary folder follow it there.
             EXPECT_EQ(m.GetTempDir(), L"/opt/dravonix");
             EXPECT_EQ(m.GetHTMLObjPropFile(), L"/opt/dravonix/htmlObjInfo.html");
         }},
        {"command-line mode is not interactive", L"/opt/dravonix", L"/tmp/qe",
         [](TestPrjManager& m) {
             EXPECT_TRUE(m.IsInteractive());
             m.SetCmdLineCompFlag(true);
         },
         [](TestPrjManager& m) {
             EXPECT_FALSE(m.IsInteractive());
             EXPECT_TRUE(m.IsCmdLineComp());
         }},
        {"binary files off keeps no folder or name", L"/opt/dravonix", L"/tmp/qe",
         [](TestPrjManager& m) {
             // Switched on with one pair of names and then off with another: afterwards neither
             // "/out" from the first call nor "/elsewhere" from the second may remain.
             m.SetBinFilesGeneration(true, L"/out", L"app");
             m.SetBinFilesGeneration(false, L"/elsewhere", L"other");
         },
         [](TestPrjManager& m) {
             EXPECT_FALSE(m.IsGenerateBinFile());
             EXPECT_EQ(m.GetBinDestPath(), L"");
             EXPECT_EQ(m.GetBinCustomName(), L"");
         }},
        {"debug mode makes a writable project read-only", L"/opt/dravonix", L"/tmp/qe",
         [](TestPrjManager& m) {
             // Checked before the switch, so that the read-only answer afterwards can only come
             // from debug mode and not from the project itself.
             EXPECT_FALSE(m.IsReadOnly());
             m.SetDebugMode(true);
         },
         [](TestPrjManager& m) { EXPECT_TRUE(m.IsReadOnly()); }},
        {"a modified project is not up to date", L"/opt/dravonix", L"/tmp/qe",
         [](TestPrjManager& m) {
             // The status is forced before the flag is set, so the case shows that a modification
             // outweighs a status forced earlier.
             m.ForceUpdateStatus();
             m.SetModifiedFlag(true);
         },
         [](TestPrjManager& m) {
             EXPECT_TRUE(m.IsModified());
             EXPECT_FALSE(m.IsCodeUpToDate());
         }},
        {"a new facade: no project, PLC application running, ids 0", L"/opt/dravonix", L"/tmp/qe", nullptr,
         [](TestPrjManager& m) {
             EXPECT_FALSE(m.IsOpen());
             EXPECT_TRUE(m.IsPlcApplicationRunning());
             EXPECT_EQ(m.GetTargetCodeId(), 0u);
             EXPECT_EQ(m.GetCurrentCodeId(), 0u);
             EXPECT_EQ(m.GetEventMessage(), 0u);
             EXPECT_EQ(m.GetTaskMessage(), 0u);
             // The watcher runs from construction on, whereas the dispatcher loop is still null
             // here. It comes into being with SetCmdLineCompFlag(true).
             EXPECT_TRUE(m.GetPing() && m.GetPing()->IsRunning());
             EXPECT_EQ(m.GetMsgLoop(), nullptr);
             EXPECT_EQ(m.GetDebugManager()->GetOwner(), &m);
             EXPECT_EQ(m.GetDebugManager()->GetComm(), m.GetComm());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPrjManager manager(c.appPath, c.tempDir);
        if (c.act)
            c.act(manager);
        c.check(manager);
    }
}

TEST(PrjManager, LibraryFoldersFromTheProfile)
{
    TempFolder folder;
    qe::Profile profile(folder.path() / "Dravonix.ini");
    // Starts with an entry that must vanish: loading replaces the list and does not append to it,
    // even when the profile has no keys at all.
    std::vector<std::wstring> folders{L"stale"};
    CPrjManager::LoadLibPath(folders, profile);
    EXPECT_TRUE(folders.empty());
    // LibNum is a count and the keys start at 0, so 3 covers Lib0 to Lib2. The empty Lib1 is
    // skipped without ending the walk, which leaves two folders.
    ASSERT_TRUE(profile.WriteInt(L"Settings\\Library", L"LibNum", 3));
    profile.WriteString(L"Settings\\Library", L"Lib0", L"/libs/std");
    profile.WriteString(L"Settings\\Library", L"Lib1", L"");
    profile.WriteString(L"Settings\\Library", L"Lib2", L"/libs/motion");
    CPrjManager::LoadLibPath(folders, profile);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"/libs/std", L"/libs/motion"}));
    // A damaged count does not make the reader walk billions of keys.
    profile.WriteInt(L"Settings\\Library", L"LibNum", 4000000000LL);
    // 4000000000 lies above the signed 32-bit maximum of 2147483647. The load still has to return
    // the same two folders, and within a reasonable time.
    CPrjManager::LoadLibPath(folders, profile);
    EXPECT_EQ(folders.size(), 2u);
}

// Facades come and go with their watcher and dispatcher threads (run under ASan and TSan too).
TEST(PrjManager, ManyFacadesStopTheirThreads)
{
    for (int i = 0; i < 50; ++i) {
        auto manager = std::make_unique<CPrjManager>(L"/opt/dravonix", L"");
        // Must come before the loop is used below, because GetMsgLoop() is null until command-line
        // mode has been switched on.
        manager->SetCmdLineCompFlag(true);
        ASSERT_TRUE(manager->GetPing()->IsRunning());
        ASSERT_TRUE(manager->GetMsgLoop()->IsRunning());
        // In rounds 0, 7, 14 and so on up to 49 the watcher is woken right before the destruction,
        // so its stop also meets a thread that has just become active.
        if (i % 7 == 0)
            manager->GetPing()->Wake();
        // Two bounded waits that both ran out would add up to 2 x 10 x 100 ms = 2 s, which is just
        // what the limit below rules out.
        const auto start = std::chrono::steady_clock::now();
        manager.reset();
        // Both threads are woken by their stop: far below the bounded wait of 10 x 100 ms each.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    }
}

// ---- events

struct Received {
    // One message as its receiver saw it. The defaulted comparison lets whole lists be checked
    // with a single EXPECT_EQ.
    unsigned message, code;
    long value;
    bool operator==(const Received&) const = default;
};

// The callback is a plain function pointer and cannot carry any state, so its record is global.
// The lock has to be held for each access, since events may be sent from more than one thread.
std::mutex g_callbackLock;
std::vector<Received> g_callbackSeen;

// Answers -1 to a compile request and 5 to anything else, so a test can see that the callback's
// own result came back through SendPrjEvent.
long RecordingCallback(unsigned message, unsigned code, long value)
{
    std::lock_guard hold(g_callbackLock);
    g_callbackSeen.push_back({message, code, value});
    return code == prj::PRJEVT_COMPILE_REQUEST ? -1 : 5;
}

// Installs the callback for one scope. The destructor removes it even when an ASSERT leaves the
// test early; otherwise the events of later tests would still go to the callback.
struct CallbackGuard {
    CallbackGuard()
    {
        // The record is global and may hold entries of an earlier test. It is emptied before the
        // callback is installed, so no new event gets lost.
        std::lock_guard hold(g_callbackLock);
        g_callbackSeen.clear();
        CPrjManager::SetMessageCallbackFunc(&RecordingCallback);
    }
    ~CallbackGuard() { CPrjManager::SetMessageCallbackFunc(nullptr); }
};

// Plays the main window with a real message loop. It keeps what it receives and answers 9, a value
// the recording callback does not use.
class WindowRecorder {
public:
    WindowRecorder()
        : loop([this](qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) -> qe::LRESULT {
              std::lock_guard hold(lock);
              seen.push_back({message, static_cast<unsigned>(wParam), static_cast<long>(lParam)});
              return 9;
          })
    {
        // Started in the constructor body, when all members exist, because the handler uses the
        // lock and the list as soon as a message arrives.
        loop.Start();
    }
    // Returns a copy made under the lock, so callers can walk through it while the loop goes on
    // recording.
    std::vector<Received> Seen()
    {
        std::lock_guard hold(lock);
        return seen;
    }

    std::mutex lock;
    std::vector<Received> seen;
    // Declared last and therefore destroyed first: the lock and the list that the handler uses are
    // still there while the loop goes away.
    qe::MessageLoop loop;
};

TEST(PrjManager, EventsGoToTheCallbackExceptTheWatchersOnes)
{
    // Declared before the manager, so that it is destroyed after it: the manager keeps working
    // with the loop it was given.
    WindowRecorder window;
    TestPrjManager manager;
    manager.SetMainWindow(&window.loop, prj::kIdeEventMessage, prj::kIdeTaskMessage, false);
    CallbackGuard callback;

    EXPECT_EQ(manager.SendPrjEvent(prj::PRJEVT_COMPILE_REQUEST), -1);
    EXPECT_EQ(manager.SendPrjEvent(prj::PRJEVT_SHOW_OUTPUT, 2), 5);
    // The answer 9 comes from the window although a callback is installed, so this event passes
    // the callback by.
    EXPECT_EQ(manager.SendPrjEvent(prj::PRJEVT_PLC_APP_STOPPED), 9); // a send straight to the window
    for (unsigned code : {prj::PRJEVT_CONNECTION_CHANGED, prj::PRJEVT_DEBUG_ID_CHANGED, prj::PRJEVT_DEBUG_ID_LOST})
        EXPECT_EQ(manager.SendPrjEvent(code), 0); // notifies: no answer
    {
        std::lock_guard hold(g_callbackLock);
        // Exactly the first two events, in order and with their values: {code 1, value 0} and
        // {code 6, value 2}. None of the four later ones may show up here.
        EXPECT_EQ(g_callbackSeen, (std::vector<Received>{{0x8020, 1, 0}, {0x8020, 6, 2}}));
    }
    // One sent event and three notifications make four. The notifications do not wait for the
    // window, so their arrival has to be polled for.
    ASSERT_TRUE(WaitFor([&] { return window.Seen().size() == 4; }));
    std::vector<unsigned> codes;
    for (const Received& r : window.Seen()) {
        EXPECT_EQ(r.message, 0x8020u);
        codes.push_back(r.code);
    }
    // Sorted before the comparison, so the test asks which codes arrived and not in what order.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<unsigned>{4, 48, 59, 60}));
}

TEST(PrjManager, WithoutWindowOrCallbackEveryQuestionAnswersZero)
{
    // Relies on no callback being installed, which holds as long as each test that sets one also
    // removes it.
    TestPrjManager manager;
    for (unsigned code : {prj::PRJEVT_COMPILE_REQUEST, prj::PRJEVT_DOWNLOAD_REQUEST, prj::PRJEVT_DOWNLOAD_CONFIRM,
                          prj::PRJEVT_ASK_SOURCE_DOWNLOAD, prj::PRJEVT_PLC_APP_STOPPED, prj::PRJEVT_CONNECTION_CHANGED})
        EXPECT_EQ(manager.SendPrjEvent(code), 0) << code;
}

TEST(PrjManager, PostsGoToTheMainWindowOutsideCommandLineMode)
{
    TestPrjManager manager;
    // The result is 1 without a window as well as after a successful post, so it does not prove
    // delivery. That is what the wait for the window's record below is for.
    EXPECT_EQ(manager.PostMessageW(prj::kIdeTaskMessage, 0, prj::TASK_UPLOAD), 1); // no window
    {
        WindowRecorder window;
        manager.SetMainWindow(&window.loop, prj::kIdeEventMessage, prj::kIdeTaskMessage, false);
        EXPECT_EQ(manager.PostMessageW(prj::kIdeTaskMessage, 0, prj::TASK_UPLOAD), 1);
        ASSERT_TRUE(WaitFor([&] { return window.Seen().size() == 1; }));
        EXPECT_EQ(window.Seen()[0], (Received{0x426, 0, prj::TASK_UPLOAD}));
        manager.SetCmdLineCompFlag(true);
        // In command-line mode the post is answered with 0 although the window is still set.
        EXPECT_EQ(manager.PostMessageW(prj::kIdeTaskMessage, 0, prj::TASK_UPLOAD), 0);
        // The manager outlives this block, but the window does not. Its loop is stopped and the
        // manager's reference to it is cleared before the recorder goes out of scope.
        window.loop.Stop();
        manager.SetMainWindow(nullptr, 0, 0, false);
    }
}

TEST(PrjManager, EventsWithoutCallbackAreSentToTheMainWindow)
{
    WindowRecorder window;
    TestPrjManager manager;
    manager.SetMainWindow(&window.loop, prj::kIdeEventMessage, prj::kIdeTaskMessage, false);
    EXPECT_EQ(manager.SendPrjEvent(prj::PRJEVT_DOWNLOAD_CONFIRM), 9);
    // Needs no waiting: the answer 9 was the handler's return value, and the handler records a
    // message before it answers.
    EXPECT_EQ(window.Seen(), (std::vector<Received>{{0x8020, 28, 0}}));
}

// ---- task messages

TEST(PrjManager, MessageCases)
{
    struct Case {
        const char* what;
        std::function<void(TestPrjManager&)> prepare;
        unsigned wParam;
        // Its meaning depends on wParam: with 0 it is the kind of task that ended, with 1 the
        // address of a text for the output window, where 0 stands for no text.
        long lParam;
        // Compared with IsTaskEnded(), which gives true here as long as the flag set by
        // SetTaskRunning(true) stands. Only the end of a download task that is present clears it.
        bool taskRunningAfter;
        std::wstring output;
        std::function<void(TestPrjManager&)> check;
    };
    static const wchar_t kText[] = L"Compiling MAIN\n";
    const Case cases[] = {
        {"an end whose task is gone", nullptr, 0, prj::TASK_DOWNLOAD, true, L"",
         [](TestPrjManager& m) { EXPECT_EQ(m.downloadEnds.load(), 0); }},
        // A task that never ran did not succeed; without a project there is no symbol file to copy.
        {"the end of a present download task", [](TestPrjManager& m) { m.AdoptDownloadTask(); }, 0, prj::TASK_DOWNLOAD,
         false, L"0 warning(s), 1 error(s)\nThe symbol file .sym.xml could not be copied to .syt.xml (error 2).\n",
         [](TestPrjManager& m) {
             // The end is handled once and takes the task away, so IsDownloading() is false
             // afterwards.
             EXPECT_EQ(m.downloadEnds.load(), 1);
             EXPECT_FALSE(m.IsDownloading());
         }},
        {"an end of another kind", [](TestPrjManager& m) { m.AdoptDownloadTask(); }, 0, prj::TASK_UPLOAD, true, L"",
         [](TestPrjManager& m) { EXPECT_TRUE(m.IsDownloading()); }},
        {"the end of the watcher's kind", nullptr, 0, prj::TASK_PING, true, L"", nullptr},
        {"wParam 1 appends to the output window", nullptr, 1, reinterpret_cast<long>(kText), true, kText, nullptr},
        {"wParam 1 without text", nullptr, 1, 0, true, L"", nullptr},
        {"wParam 7 does nothing", [](TestPrjManager& m) { m.AdoptDownloadTask(); }, 7, prj::TASK_DOWNLOAD, true, L"",
         [](TestPrjManager& m) { EXPECT_TRUE(m.IsDownloading()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the manager that writes to it, so the pane still exists while the
        // manager is destroyed.
        RecordingPane output;
        TestPrjManager manager;
        manager.SetOutputWindow(&output);
        // Set for each case, so that a flag found cleared afterwards was cleared by this message.
        manager.SetTaskRunning(true);
        if (c.prepare)
            c.prepare(manager);
        manager.Message(c.wParam, c.lParam);
        EXPECT_EQ(manager.IsTaskEnded(), c.taskRunningAfter);
        EXPECT_EQ(output.Text(), c.output);
        if (c.check)
            c.check(manager);
    }
}

TEST(PrjManager, TaskEndsQueueInOrder)
{
    TestPrjManager manager;
    unsigned w = 0;
    long l = 0;
    // An empty queue is reported with -1 in both values, which reads as the largest unsigned
    // number in the first. The caller can thereby tell it from a real end, whose first value is 0
    // here.
    manager.GetMsgParam(&w, &l);
    EXPECT_EQ(w, static_cast<unsigned>(-1));
    EXPECT_EQ(l, -1);

    // TaskEvent is static and finds its manager through the last argument. Without command-line
    // mode no dispatcher is running, so the ends stay queued until the test fetches them.
    EXPECT_EQ(CPrjManager::TaskEvent(0, prj::TASK_PARSING, &manager), 0);
    std::this_thread::sleep_for(10ms);
    CPrjManager::TaskEvent(0, prj::TASK_DOWNLOAD, &manager);
    // Each call takes one entry out, the oldest first: PARSING, then DOWNLOAD, then the pair that
    // stands for an empty queue.
    manager.GetMsgParam(&w, &l);
    EXPECT_EQ(std::make_pair(w, l), std::make_pair(0u, long(prj::TASK_PARSING)));
    manager.GetMsgParam(&w, &l);
    EXPECT_EQ(std::make_pair(w, l), std::make_pair(0u, long(prj::TASK_DOWNLOAD)));
    manager.GetMsgParam(&w, &l);
    EXPECT_EQ(std::make_pair(w, l), std::make_pair(static_cast<unsigned>(-1), -1L));
}

// Two ends within one period of the dispatcher are both handled, in order.
TEST(PrjManager, DispatcherHandlesEveryQueuedEnd)
{
    TestPrjManager manager;
    // Both tasks are in place before the dispatcher starts and the ends are queued, because the
    // end of a task that is not there is ignored.
    manager.AdoptDownloadTask();
    manager.AdoptUploadTask();
    manager.SetCmdLineCompFlag(true);
    CBackGndMsgLoop* loop = manager.GetMsgLoop();
    manager.SetCmdLineCompFlag(true);
    EXPECT_EQ(manager.GetMsgLoop(), loop); // one loop

    CPrjManager::TaskEvent(0, prj::TASK_DOWNLOAD, &manager);
    std::this_thread::sleep_for(10ms);
    CPrjManager::TaskEvent(0, prj::TASK_UPLOAD, &manager);
    // Waiting for the upload is enough: it was queued second, so the download must have been
    // handled by the time its counter is read.
    ASSERT_TRUE(WaitFor([&] { return manager.uploadEnds.load() == 1; }));
    EXPECT_EQ(manager.downloadEnds.load(), 1);
    EXPECT_TRUE(manager.uploadAfterDownload.load());
}

TEST(PrjManager, TaskTextsReachTheOutputWindow)
{
    RecordingPane output;
    TestPrjManager manager;
    manager.SetOutputWindow(&output);
    EXPECT_EQ(CPrjManager::TaskMessage(L"step 1\n", false, &manager), 0);
    EXPECT_EQ(output.Text(), L"step 1\n");
}

// ---- message boxes

class ScriptedBox : public CMessageBoxHost {
public:
    explicit ScriptedBox(int answer) : m_answer(answer) {}
    // Keeps just the last call and returns the fixed answer whatever buttons the flags ask for. A
    // text that is still empty shows that the box was not used.
    int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags) override
    {
        lastText = text;
        lastCaption = caption;
        lastFlags = flags;
        return m_answer;
    }
    std::wstring lastText, lastCaption;
    unsigned lastFlags = 0;

private:
    int m_answer;
};

// Message loop and box host in one object. SetMainWindow takes it as the main window, and
// MessageBoxW must still reach its box. The answer 42 is none of the button ids the other cases
// expect, so it can only come from here.
class BoxWindow : public qe::MessageLoop, public ScriptedBox {
public:
    BoxWindow() : qe::MessageLoop([](qe::UINT, qe::WPARAM, qe::LPARAM) { return qe::LRESULT(0); }), ScriptedBox(42) {}
};

TEST(PrjManager, MessageBoxRouting)
{
    using namespace prj;
    {
        SCOPED_TRACE("nobody to ask: the text goes to the output, the default button answers");
        RecordingPane output;
        TestPrjManager manager;
        manager.SetOutputWindow(&output);
        // Asks through the CUserInteraction interface, the way code that knows nothing of the
        // manager would, so the override is covered as well as MessageBoxW.
        CUserInteraction& user = manager;
        // The buttons are Yes and No and the second one is the default, hence IDNO. The text
        // reaches the output with a line break added.
        EXPECT_EQ(user.MessageBox(L"Overwrite the library?", L"Dravonix", MB_YESNO | MB_DEFBUTTON2), IDNO);
        EXPECT_EQ(output.Text(), L"Overwrite the library?\n");
        // The default flag counts through the buttons of the box: the third of Yes, No and Cancel
        // is IDCANCEL. Icon bits, as in the last row, must not disturb the choice.
        const std::pair<unsigned, int> defaults[] = {
            {MB_OK, IDOK},
            {MB_YESNO, IDYES},
            {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
            {MB_OKCANCEL | MB_DEFBUTTON4, IDOK}, // no fourth button: the first
            {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
            {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3 | MB_ICONWARNING, IDCONTINUE},
        };
        for (const auto& [flags, answer] : defaults)
            EXPECT_EQ(manager.MessageBoxW(L"?", nullptr, flags), answer) << flags;
    }
    {
        SCOPED_TRACE("the application's box, without caption");
        ScriptedBox app(IDYES);
        CPrjManager::SetAppMessageBox(&app);
        TestPrjManager manager;
        EXPECT_EQ(manager.MessageBoxW(L"Save?", L"Dravonix", MB_YESNO), IDYES);
        EXPECT_EQ(app.lastText, L"Save?");
        EXPECT_EQ(app.lastCaption, L"");
        // The pointer is shared by all managers, so it must be cleared before the box on the stack
        // disappears.
        CPrjManager::SetAppMessageBox(nullptr);
    }
    {
        SCOPED_TRACE("the main window's box, system modal");
        BoxWindow window;
        ScriptedBox app(IDYES);
        // Both boxes are installed, so the case shows which one wins: the window answers and the
        // application's box is never called.
        CPrjManager::SetAppMessageBox(&app);
        TestPrjManager manager;
        // The last argument is true here, unlike in the other tests, and is what adds
        // MB_SYSTEMMODAL to the flags the window's box receives.
        manager.SetMainWindow(&window, kIdeEventMessage, kIdeTaskMessage, true);
        EXPECT_EQ(manager.MessageBoxW(L"Save?", L"Dravonix", MB_YESNO), 42);
        EXPECT_EQ(window.lastCaption, L"Dravonix");
        EXPECT_EQ(window.lastFlags, MB_YESNO | MB_SYSTEMMODAL);
        EXPECT_EQ(app.lastText, L"");
        CPrjManager::SetAppMessageBox(nullptr);
    }
}

TEST(PrjManager, WindowsReachTheCommunicationManager)
{
    struct Messages : CMsgWindow {
        void ShowText(const std::wstring& text, unsigned flags) override { shown.emplace_back(text, flags); }
        std::vector<std::pair<std::wstring, unsigned>> shown;
    } messages;
    RecordingPane output;
    TestPrjManager manager;
    // A message without a window is dropped and not kept for later: "lost" must be missing from
    // the list checked at the end.
    manager.ErrorMessage(L"lost"); // no window: nothing
    manager.SetOutputWindow(&output);
    manager.SetMessagesWindow(&messages);
    // Setting a window on the manager has to pass it on to the communication manager too, so that
    // both write to the same place.
    EXPECT_EQ(manager.GetComm()->GetOutputWindow(), &output);
    EXPECT_EQ(manager.GetComm()->GetMsgWindow(), &messages);
    manager.ErrorMessage(L"Target not found");
    EXPECT_EQ(messages.shown, (std::vector<std::pair<std::wstring, unsigned>>{{L"Target not found", 16u}}));
}

} // namespace
