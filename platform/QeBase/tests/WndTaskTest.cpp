/*
 * Tests a background task base class whose RunTask body runs on a worker thread. Small derived
 * tasks send texts, sleep, throw, run a process or restart themselves, and the tests watch what
 * arrives through message loops or through callbacks with a context pointer. A report with wParam
 * 1 carries a text, and one with wParam 0 is the end of a run, with the task's kind in lParam.
 * Callbacks can run on the worker thread, so what they share with the test is mostly atomic or
 * locked. The end report may come after WaitEnd has returned, so callback tests usually poll for
 * it for a limited time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "QeTest/TempFolder.h"
#include "QeBase/ConsoleIO.h"
#include "QeBase/ProgramError.h"
#include "QeBase/WndTask.h"

namespace {
constexpr qe::UINT kTaskMessage = 0x426;

// Sends its texts, then sleeps, then throws if asked to, so the texts are out before the body
// fails.
class CCountTask : public CWndTask {
public:
    CCountTask(int texts, int sleepMs = 0)
        : CWndTask(L"CBackGndExecute", 3, kTaskMessage), m_texts(texts), m_sleepMs(sleepMs)
    {}
    // The wait belongs in this destructor and not just in the base: RunTask reads members of this
    // class, which are gone by the time the base destructor runs.
    ~CCountTask() override { WaitEnd(10, 500, false); }
    void RunTask() override
    {
        for (int i = 0; i < m_texts; ++i) {
            std::wstring text = L"line " + std::to_wstring(i);
            Msg(text.c_str(), true);
        }
        if (m_sleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_sleepMs));
        if (m_throw)
            throw std::runtime_error("broken body");
    }
    // A plain bool that the worker reads, so set it before Start.
    bool m_throw = false;

private:
    int m_texts;
    int m_sleepMs;
};

struct Event {
    unsigned wParam;
    long lParam;
    std::wstring text;
};

struct Recorder {
    std::mutex lock;
    std::vector<Event> events;
    // Copies the text, since the pointer belongs to the sender, and stores a null pointer as an
    // empty string. The lock is needed because callbacks add events while the test thread counts
    // ends.
    void Add(unsigned w, long l, const wchar_t* text)
    {
        std::lock_guard<std::mutex> g(lock);
        events.push_back({w, l, text ? text : L""});
    }
    int Ends()
    {
        std::lock_guard<std::mutex> g(lock);
        int n = 0;
        for (const Event& e : events)
            n += e.wParam == 0;
        return n;
    }
};

// Reads the events without the recorder's lock, so call it once the end has been recorded. The
// exact size check, 201 events for 200 texts, catches a lost text as well as a second end, and
// leaves the function before a bad index could be used.
void ExpectTextsThenOneEnd(const std::vector<Event>& events, int texts, long kind)
{
    ASSERT_EQ(events.size(), static_cast<size_t>(texts) + 1);
    for (int i = 0; i < texts; ++i) {
        EXPECT_EQ(events[i].wParam, 1u);
        EXPECT_EQ(events[i].text, L"line " + std::to_wstring(i));
    }
    EXPECT_EQ(events.back().wParam, 0u);
    EXPECT_EQ(events.back().lParam, kind);
}
} // namespace

TEST(WndTask, TextsThenOneEndThroughAMessageTarget)
{
    Recorder rec;
    qe::MessageLoop window([&](qe::UINT message, qe::WPARAM w, qe::LPARAM l) -> qe::LRESULT {
        EXPECT_EQ(message, kTaskMessage);
        // For a text, lParam is a pointer, so it is recorded as 0 and the string is copied while
        // the message is handled.
        rec.Add(static_cast<unsigned>(w), static_cast<long>(w == 1 ? 0 : l),
                w == 1 ? reinterpret_cast<const wchar_t*>(l) : nullptr);
        return 0;
    });
    CCountTask task(200);
    task.AddWnd(&window);
    ASSERT_TRUE(task.Start());
    ASSERT_TRUE(window.RunUntil([&] { return rec.Ends() > 0; }));
    window.PumpFor(100); // a second end would arrive here
    EXPECT_TRUE(task.WaitEnd(10, 100, false));
    ExpectTextsThenOneEnd(rec.events, 200, 3);
}

TEST(WndTask, TextsThenOneEndThroughCallbacks)
{
    Recorder rec;
    CCountTask task(200);
    task.SetCallbackMsg(
        [](const wchar_t* text, bool flag, void* ctx) {
            EXPECT_TRUE(flag);
            static_cast<Recorder*>(ctx)->Add(1, 0, text);
            return 0;
        },
        &rec);
    task.SetCallbackEv(
        [](unsigned w, long l, void* ctx) {
            static_cast<Recorder*>(ctx)->Add(w, l, nullptr);
            return 0;
        },
        &rec);
    ASSERT_TRUE(task.Start());
    EXPECT_TRUE(task.WaitEnd(10, 500, false));
    // Waits up to 100 times 10 ms for the end event, which may still be on its way when WaitEnd
    // returns; the check below needs the list to be complete.
    for (int i = 0; i < 100 && rec.Ends() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ExpectTextsThenOneEnd(rec.events, 200, 3);

    // A second run reports its own end once more.
    ASSERT_TRUE(task.Start());
    EXPECT_TRUE(task.WaitEnd(10, 500, false));
    for (int i = 0; i < 100 && rec.Ends() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(rec.Ends(), 2);
}

TEST(WndTask, WaitEndIsBoundedAndStartRefusesARunningTask)
{
    CCountTask task(0, 400);
    ASSERT_TRUE(task.Start());
    EXPECT_FALSE(task.Start());
    EXPECT_TRUE(task.IsRunning());
    auto before = std::chrono::steady_clock::now();
    // The body sleeps 400 ms, so this wait has to give up while the task still runs. The 300 ms
    // limit below leaves room for slow scheduling and still proves that the call did not sit out
    // the body.
    EXPECT_FALSE(task.WaitEnd(10, 5, false));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    int pumped = 0;
    // The pump is set on the class, not on this task, and refers to a local counter, so it is
    // cleared again right after the wait that uses it.
    CWndTask::SetWaitPump([&] { ++pumped; });
    EXPECT_TRUE(task.WaitEnd(10, 100, true));
    CWndTask::SetWaitPump(nullptr);
    EXPECT_GT(pumped, 0);
    EXPECT_FALSE(task.IsRunning());
}

TEST(WndTask, ThrowingBodyIsReportedAndStillEnds)
{
    std::vector<qe::ProgramErrorInfo> errors;
    // The reporter is set for the whole program and writes to the local list, so the previous one
    // is kept and put back below.
    auto previous = qe::SetProgramErrorReporter([&](const qe::ProgramErrorInfo& i) { errors.push_back(i); });
    std::atomic<int> ends{0};
    CCountTask task(1);
    task.m_throw = true;
    task.SetCallbackMsg([](const wchar_t*, bool, void*) { return 0; }, nullptr);
    // The comma operator adds to the counter and then returns 0 as the callback's result.
    task.SetCallbackEv([](unsigned, long, void* ctx) { return ++*static_cast<std::atomic<int>*>(ctx), 0; }, &ends);
    ASSERT_TRUE(task.Start());
    EXPECT_TRUE(task.WaitEnd(10, 500, false));
    // Polling for the end before the reporter is put back keeps the local one in place for as long
    // as the run may still report.
    for (int i = 0; i < 100 && ends == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    qe::SetProgramErrorReporter(previous);
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(L"broken body"), std::wstring::npos);
}

// Once the end callback has been called, the task must not touch its own members, because the
// callback may have destroyed them.
TEST(WndTask, TaskMayBeDeletedFromItsEndCallback)
{
    std::atomic<bool> deleted{false};
    struct Ctx {
        CWndTask* task;
        std::atomic<bool>* deleted;
    };
    // Has no WaitEnd in a destructor, unlike the other started tasks: here the destructor runs
    // inside the end callback, where a wait would be for the run that is making the call.
    class CQuick : public CWndTask {
    public:
        CQuick() : CWndTask(L"CBackGndDownload", 4) {}
        void RunTask() override {}
    };
    auto* task = new CQuick;
    Ctx ctx{task, &deleted};
    task->SetCallbackEv(
        [](unsigned, long, void* c) {
            auto* ctx = static_cast<Ctx*>(c);
            // The flag is set after the delete, so seeing it true proves that the destructor came
            // back.
            delete ctx->task;
            *ctx->deleted = true;
            return 0;
        },
        &ctx);
    ASSERT_TRUE(task->Start());
    for (int i = 0; i < 200 && !deleted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(deleted);
}

namespace {
// Opens NotifyArmedWindows to the test. The task is never started, so the notifications are sent
// from the test's own thread.
class CPollTask : public CWndTask {
public:
    CPollTask(CWndMap* map) : CWndTask(map, 0x401) {}
    void RunTask() override {}
    void Notify() { NotifyArmedWindows(nullptr, false); }
};
} // namespace

TEST(WndTask, ArmedWindowsAreNotifiedOnceUntilRearmed)
{
    std::atomic<int> aSeen{0}, bSeen{0};
    qe::MessageLoop a(
        [&](qe::UINT m, qe::WPARAM w, qe::LPARAM) -> qe::LRESULT { return m == 0x401 && w == 1 ? ++aSeen : 0; });
    qe::MessageLoop b(
        [&](qe::UINT m, qe::WPARAM w, qe::LPARAM) -> qe::LRESULT { return m == 0x401 && w == 1 ? ++bSeen : 0; });
    // The map pairs a window with its armed flag. A notification reaches the armed windows and
    // disarms them; a window added with AddWnd starts out armed, so the first Notify reaches both.
    CWndMap shared{{&a, true}};
    CPollTask task(&shared);
    task.AddWnd(&b);
    EXPECT_EQ(shared.size(), 2u); // the owner's map is the task's map
    EXPECT_TRUE(task.GetMsgFlag(&a));
    EXPECT_TRUE(task.CheckMsgFlags());

    task.Notify();
    task.Notify(); // nobody armed: nothing more
    a.Pump();
    b.Pump();
    EXPECT_EQ(aSeen, 1);
    EXPECT_EQ(bSeen, 1);
    EXPECT_FALSE(task.CheckMsgFlags());

    // Arms b alone, so the next Notify raises bSeen to 2 while aSeen stays at 1.
    task.SetMsgFlag(&b, true);
    EXPECT_FALSE(task.GetMsgFlag(&a));
    task.Notify();
    a.Pump();
    b.Pump();
    EXPECT_EQ(aSeen, 1);
    EXPECT_EQ(bSeen, 2);

    task.SetAllMsgFlags(true);
    EXPECT_TRUE(task.GetMsgFlag(&a) && task.GetMsgFlag(&b));
    // A window that is not in the map counts as not armed.
    EXPECT_FALSE(task.GetMsgFlag(nullptr));
    task.RemoveWnd(&a);
    EXPECT_EQ(shared.size(), 1u);

    // A null map is accepted, and such a task has nobody armed.
    CPollTask empty(nullptr);
    EXPECT_FALSE(empty.CheckMsgFlags());
}

TEST(WndTask, ConstructorsKeepTheirValues)
{
    class CTask : public CWndTask {
    public:
        using CWndTask::CWndTask;
        void RunTask() override {}
    };
    CWndMap map;
    // The rows build their CTask directly in the member, so the task needs no copy or move.
    // Whatever a constructor does not take keeps its default: kind 0, message 0, an empty name and
    // no command line.
    struct Case {
        CTask task;
        const wchar_t* name;
        int kind;
        qe::UINT message;
        bool commandLine;
    } cases[] = {
        {CTask(L"CBackGndParsing", 2), L"CBackGndParsing", 2, 0, false},
        {CTask(nullptr, 0x401, L"CBackgroundRuntimeMonitor"), L"CBackgroundRuntimeMonitor", 0, 0x401, false},
        {CTask(nullptr, 0x401), L"", 0, 0x401, false},
        {CTask(&map, 0x500), L"", 0, 0x500, false},
        {CTask(qe::WM_USER, L"CBckGndRealGraph"), L"CBckGndRealGraph", 0, 0x400, false},
        {CTask(true, 0x8001), L"", 0, 0x8001, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.task.GetName(), c.name);
        EXPECT_EQ(c.task.GetKind(), c.kind) << c.name;
        EXPECT_EQ(c.task.GetTaskMessage(), c.message) << c.name;
        EXPECT_EQ(c.task.IsCommandLine(), c.commandLine) << c.name;
    }
}

namespace {
// The shape of the external-command task: a worker task that runs a console process and passes its
// output on as task texts.
class CExecuteTask : public CWndTask, public CConsoleIO {
public:
    explicit CExecuteTask(std::wstring command)
        : CWndTask(L"CBackGndExecute", 3, kTaskMessage), m_command(std::move(command))
    {}
    ~CExecuteTask() override
    {
        // The wait comes before Stop because RunTask is still asking about the process until it
        // returns. Both come before the members and the Output override of this class go away.
        WaitEnd(10, 1000, false);
        Stop();
    }
    void RunTask() override
    {
        if (!RunRedirectedProcess(m_command)) {
            std::wstring error = L"start error " + std::to_wstring(GetLastError());
            Msg(error.c_str(), true);
            return;
        }
        // The end is reported after RunTask returns, so the body stays here until the process is
        // done; leaving earlier could put the end ahead of the remaining output.
        while (ProcessRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    void Output(const wchar_t* chars, unsigned count) override
    {
        // The characters come with a count, while Msg takes just a pointer, so the copy supplies
        // the terminating null.
        std::wstring text(chars, count);
        Msg(text.c_str(), true);
    }

private:
    std::wstring m_command;
};
} // namespace

TEST(WndTask, ProcessOutputArrivesBeforeTheEndOfItsTask)
{
    TempFolder temp;
    auto script = temp.path() / "exec.bat";
    {
        // The inner scope closes the file, so the script is completely written before the process
        // starts.
        std::ofstream out(script);
        // Writes 300 numbered lines to standard output and then one to standard error, which must
        // arrive as well, and last.
        out << "i=0\nwhile [ $i -lt 300 ]; do echo \"line $i\"; i=$((i+1)); done\necho last 1>&2\n";
    }
    std::wstring received;
    std::atomic<int> ends{0};
    std::mutex lock;
    qe::MessageLoop window([&](qe::UINT, qe::WPARAM w, qe::LPARAM l) -> qe::LRESULT {
        std::lock_guard<std::mutex> g(lock);
        if (w == 1)
            received += reinterpret_cast<const wchar_t*>(l);
        else if (w == 0) {
            EXPECT_EQ(l, 3);
            EXPECT_TRUE(received.ends_with(L"last\n")); // all output before the end
            ++ends;
        }
        return 0;
    });
    {
        // The path is quoted because a temporary folder may have spaces in its name. The scope
        // destroys the task before the totals are checked, so nothing can still be added to them.
        CExecuteTask task(L"\"" + script.wstring() + L"\"");
        task.AddWnd(&window);
        ASSERT_TRUE(task.Start());
        ASSERT_TRUE(window.RunUntil([&] { return ends > 0; }));
        window.PumpFor(100);
    }
    EXPECT_EQ(ends, 1);
    // 300 numbered lines and the last one make 301 line ends.
    EXPECT_EQ(std::count(received.begin(), received.end(), L'\n'), 301);

    CExecuteTask missing(L"/no/such/program");
    std::wstring text;
    missing.SetCallbackMsg(
        [](const wchar_t* t, bool, void* ctx) {
            *static_cast<std::wstring*>(ctx) += t;
            return 0;
        },
        &text);
    ASSERT_TRUE(missing.Start());
    EXPECT_TRUE(missing.WaitEnd(10, 500, false));
    // Error 2 is the code for a file that was not found. The body sends it as an ordinary text and
    // returns, so a failed start still ends normally.
    EXPECT_EQ(text, L"start error 2");
}

namespace {
class CRepeatTask : public CWndTask {
public:
    CRepeatTask() : CWndTask(L"CBackGndMsgLoop", 6) {}
    ~CRepeatTask() override { WaitEnd(10, 500, false); }
    void RunTask() override { ++runs; }
    std::atomic<int> runs{0};
};
} // namespace

// A periodic task starts its next run from the report of the previous end, on the task's own thread.
TEST(WndTask, StartFromItsOwnEndReport)
{
    struct Ctx {
        CRepeatTask* task;
        std::atomic<int> ends{0};
        std::atomic<int> refused{0};
    };
    CRepeatTask task;
    Ctx ctx{&task};
    task.SetCallbackEv(
        [](unsigned, long, void* c) {
            auto* ctx = static_cast<Ctx*>(c);
            // The test starts the first run and the callback starts four more, at ends 1 to 4; at
            // the fifth the comparison fails and Start is not called. Start must therefore accept
            // a call from inside the end report, when the run counts as over.
            if (++ctx->ends < 5 && !ctx->task->Start())
                ++ctx->refused;
            return 0;
        },
        &ctx);
    ASSERT_TRUE(task.Start());
    // Counts the ends first, because WaitEnd alone could return in the gap between two runs.
    for (int i = 0; i < 500 && ctx.ends < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(task.WaitEnd(10, 500, false));
    EXPECT_EQ(ctx.ends, 5);
    EXPECT_EQ(task.runs, 5);
    EXPECT_EQ(ctx.refused, 0);
}

// Two threads starting one task at once: one of them runs it, and every run reports its end once.
TEST(WndTask, ConcurrentStartsRunTheBodyOnce)
{
    CRepeatTask task;
    std::atomic<int> ends{0};
    task.SetCallbackEv([](unsigned, long, void* c) { return ++*static_cast<std::atomic<int>*>(c), 0; }, &ends);
    int started = 0;
    for (int round = 0; round < 300; ++round) {
        // The previous round has to be over, or both starts could be refused and the check for at
        // least one would fail.
        ASSERT_TRUE(task.WaitEnd(10, 500, false));
        std::atomic<int> ready{0};
        std::atomic<int> accepted{0};
        auto starter = [&] {
            ++ready;
            // Holds each thread until both have arrived, so that the two Start calls come as close
            // together as possible.
            while (ready < 2) {
            }
            accepted += task.Start() ? 1 : 0;
        };
        std::thread a(starter), b(starter);
        a.join();
        b.join();
        // Both starts may be accepted: the body is so short that the first run can be over before
        // the second call.
        EXPECT_GE(accepted, 1);
        started += accepted;
    }
    ASSERT_TRUE(task.WaitEnd(10, 500, false));
    for (int i = 0; i < 200 && ends < started; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Compares totals over the 300 rounds: an accepted start stands for exactly one run and one
    // end, and a refused one for neither.
    EXPECT_EQ(task.runs, started);
    EXPECT_EQ(ends, started);
}
