/*
 * Runs a task body on a thread of its own and delivers its texts and its end to callbacks or
 * windows. Start claims m_running, disposes of the previous thread and launches ThreadMain, which
 * runs RunTask, clears m_running, wakes WaitEnd and finally calls ReportEnd. m_stateLock guards
 * the running flag and the thread handle, m_lock guards windows, flags and callbacks, and no
 * method here holds both at once. Deliveries copy what they need under m_lock and call out after
 * releasing it, so a receiver can call back into the task.
 */
#include "QeBase/WndTask.h"

#include <chrono>
#include <exception>
#include <vector>

#include <pthread.h>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeLogging/AltTrace.h"

namespace {
std::mutex g_pumpLock;
std::function<void()> g_pump;
} // namespace

// A null name becomes an empty one, because a std::wstring cannot be built from null; ThreadMain
// then leaves the thread unnamed.
CWndTask::CWndTask(const wchar_t* name, int kind, qe::UINT message)
    : m_name(name ? name : L""), m_kind(kind), m_message(message)
{}

CWndTask::CWndTask(CWndMap* windows, qe::UINT message, const wchar_t* name)
    : m_name(name ? name : L""), m_message(message), m_sharedWindows(windows)
{}

CWndTask::CWndTask(qe::UINT message, const wchar_t* name) : m_name(name ? name : L""), m_message(message) {}

CWndTask::CWndTask(bool commandLine, qe::UINT message) : m_message(message), m_commandLine(commandLine) {}

CWndTask::~CWndTask()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // The handle is moved out so that the join happens without the lock. The ending thread
        // takes m_stateLock to clear m_running, and joining under it would deadlock.
        thread = std::move(m_thread);
    }
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // deleted from its own end report; the thread touches nothing after it
    else
        thread.join();
}

void CWndTask::SetWaitPump(std::function<void()> pump)
{
    std::lock_guard<std::mutex> guard(g_pumpLock);
    g_pump = std::move(pump);
}

void CWndTask::RunWaitPump()
{
    std::function<void()> pump;
    {
        std::lock_guard<std::mutex> guard(g_pumpLock);
        // Run from a copy, so the pump works without the lock and may itself install another pump.
        pump = g_pump;
    }
    if (pump)
        pump();
}

bool CWndTask::Start()
{
    std::thread previous;
    {
        // Claimed under the lock, so of two starters at once only one goes on.
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (m_running)
            return false;
        m_running = true;
        // Taken over here because assigning to a std::thread that is still joinable would
        // terminate the program.
        previous = std::move(m_thread);
    }
    // The earlier run is past its body; wait until its end is reported. Started from that report itself
    // (a periodic task), the thread is this one: it touches nothing after the report, so let it go.
    if (previous.joinable()) {
        if (previous.get_id() == std::this_thread::get_id())
            previous.detach();
        else
            previous.join();
    }
    {
        // The new thread needs this lock to clear m_running, so m_thread is assigned before the
        // end can be announced and a receiver can start or delete the task.
        std::lock_guard<std::mutex> guard(m_stateLock);
        try {
            m_thread = std::thread(&CWndTask::ThreadMain, this);
            return true;
        } catch (const std::exception&) {
            // Gives the claim back, so that a later Start can try again; the signal below wakes
            // those who began waiting in the meantime.
            m_running = false;
        }
    }
    m_endSignal.notify_all();
    ProgramError(__FILE__, __LINE__, L"cannot create the thread of task " + m_name); // outside the lock
    return false;
}

void CWndTask::ThreadMain()
{
    if (!m_name.empty()) {
        // pthread_setname_np refuses a longer name altogether. The cut is by bytes and may split a
        // multi-byte character.
        std::string name = WideToUtf8String(m_name).substr(0, 15); // the kernel keeps 15 bytes
        pthread_setname_np(pthread_self(), name.c_str());
    }
    AltTraceInN(0x200, L"Task %ls started", m_name);
    // An exception that left the thread function would terminate the program. Caught here, it is
    // reported and the end still goes out.
    try {
        RunTask();
    } catch (const std::exception& e) {
        ProgramError(__FILE__, __LINE__, L"task " + m_name + L" ended by an exception: " + qe::Utf8ToWide(e.what()));
    } catch (...) {
        ProgramError(__FILE__, __LINE__, L"task " + m_name + L" ended by an exception");
    }
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // Cleared before the report, so that a receiver can call Start again from within it.
        m_running = false;
    }
    m_endSignal.notify_all();
    // Last: the receiver may delete the task as soon as it learns of the end.
    ReportEnd();
}

void CWndTask::ReportEnd()
{
    EvCallback callback;
    void* context;
    std::vector<qe::MessageTarget*> windows;
    // Everything used after the lock is copied to locals, because the callback may delete the task
    // on this very thread.
    const qe::UINT message = m_message;
    const long kind = m_kind;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        callback = m_evCallback;
        context = m_evContext;
        for (const auto& entry : Windows())
            windows.push_back(entry.first);
    }
    if (callback) {
        callback(0, kind, context);
        return;
    }
    for (qe::MessageTarget* window : windows)
        window->Post(message, 0, kind);
}

bool CWndTask::IsRunning() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_running;
}

bool CWndTask::WaitEnd(int intervalMs, int count, bool pump)
{
    if (intervalMs < 0)
        intervalMs = 0;
    // With count 3 and intervalMs 50 the waits add up to 150 ms at most, plus the time spent
    // pumping. A count of 0 or less gives one wait and at most one pump.
    for (int i = 0; i < count || count <= 0; ++i) {
        {
            std::unique_lock<std::mutex> guard(m_stateLock);
            // The predicate lets an end that came before the wait succeed at once, and it ignores
            // spurious wake-ups.
            if (m_endSignal.wait_for(guard, std::chrono::milliseconds(intervalMs), [this] { return !m_running; }))
                return true;
        }
        if (pump)
            RunWaitPump();
        if (count <= 0)
            break;
    }
    // Catches a body that ended during the last pump.
    return !IsRunning();
}

int CWndTask::Msg(const wchar_t* text, bool flag)
{
    MsgCallback callback;
    void* context;
    std::vector<qe::MessageTarget*> windows;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Copied so that m_lock is free during a Send: the receiving window may live on another
        // thread that needs the lock to change its flag, and both would wait for each other.
        callback = m_msgCallback;
        context = m_msgContext;
        for (const auto& entry : Windows())
            windows.push_back(entry.first);
    }
    if (callback)
        return callback(text, flag, context);
    int result = 0;
    // Sent, not posted: the text belongs to the caller, and it must arrive before the end.
    for (qe::MessageTarget* window : windows)
        result = static_cast<int>(window->Send(m_message, 1, reinterpret_cast<qe::LPARAM>(text)));
    return result;
}

void CWndTask::NotifyArmedWindows(const wchar_t* text, bool send)
{
    MsgCallback callback;
    void* context;
    std::vector<qe::MessageTarget*> armed;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        callback = m_msgCallback;
        context = m_msgContext;
        // A shared map is filled by its owner, so a null key is checked for here although AddWnd
        // refuses one.
        for (auto& entry : Windows())
            if (entry.first && entry.second) {
                // Disarmed before anything is sent. A window that re-arms itself while handling
                // the message keeps its flag, which clearing afterwards would wipe out.
                entry.second = false;
                armed.push_back(entry.first);
            }
    }
    for (qe::MessageTarget* window : armed) {
        if (send)
            window->Send(m_message, 1, reinterpret_cast<qe::LPARAM>(text));
        else
            window->SendNotify(m_message, 1, reinterpret_cast<qe::LPARAM>(text));
    }
    // Unlike in Msg, the callback comes in addition to the windows, not in their place.
    if (callback)
        callback(text, false, context);
}

void CWndTask::AddWnd(qe::MessageTarget* window)
{
    if (!window)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Windows().emplace(window, true); // a window already registered keeps its flag
}

void CWndTask::RemoveWnd(qe::MessageTarget* window)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    Windows().erase(window);
}

void CWndTask::SetCallbackMsg(MsgCallback callback, void* context)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Function and context change under one lock, so a delivery cannot pair a new function with an
    // old context.
    m_msgCallback = callback;
    m_msgContext = context;
}

void CWndTask::SetCallbackEv(EvCallback callback, void* context)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_evCallback = callback;
    m_evContext = context;
}

bool CWndTask::GetMsgFlag(qe::MessageTarget* window) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto it = Windows().find(window);
    return it != Windows().end() && it->second;
}

void CWndTask::SetMsgFlag(qe::MessageTarget* window, bool armed)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // Looked up with find, since operator[] would register an unknown window.
    auto it = Windows().find(window);
    if (it != Windows().end())
        it->second = armed;
}

void CWndTask::SetAllMsgFlags(bool armed)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (auto& entry : Windows())
        entry.second = armed;
}

bool CWndTask::CheckMsgFlags() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& entry : Windows())
        if (entry.second)
            return true;
    return false;
}
