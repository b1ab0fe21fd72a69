#pragma once
// Worker task: a body (RunTask) run on a thread of its own, with two ways to reach the starter:
//  - windows (message targets) registered with AddWnd: Msg texts arrive as the task message with
//    wParam 1 and lParam the text, sent synchronously; the end is posted as the task message with
//    wParam 0 and lParam the task kind;
//  - callbacks: SetCallbackMsg receives the Msg texts, SetCallbackEv receives the end as (0, kind).
// A text goes to the text callback when one is set, else to the windows. The end goes to the event
// callback when one is set, else to every registered window. Either way every text given to Msg has
// been delivered before the end is reported, and the end is reported exactly once per Start.
//
// Each window also has an armed flag (true when added): a periodic task notifies only armed windows
// (NotifyArmedWindows) and each window re-arms itself once it has taken the news.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "os/MessageTarget.h"

using CWndMap = std::map<qe::MessageTarget*, bool>; // window -> armed flag

class CWndTask {
public:
    using MsgCallback = int (*)(const wchar_t* text, bool flag, void* context);
    using EvCallback = int (*)(unsigned wParam, long lParam, void* context);

    // Named task of a kind (the kind is the lParam of the end message); the message number may be
    // given later with SetTaskMessage.
    CWndTask(const wchar_t* name, int kind, qe::UINT message = 0);
    // Task sharing the window map of its owner (null: a map of its own), with its notification message.
    // The owner changes a shared map only while the task is paused or stopped.
    CWndTask(CWndMap* windows, qe::UINT message, const wchar_t* name = nullptr);
    // "No window map": without this, CWndTask(nullptr, message) would pick the (name, kind) form.
    // (The message is an int here so that a plain literal picks this form unambiguously.)
    CWndTask(std::nullptr_t, int message, const wchar_t* name = nullptr)
        : CWndTask(static_cast<CWndMap*>(nullptr), static_cast<qe::UINT>(message), name)
    {}
    CWndTask(qe::UINT message, const wchar_t* name);
    // Task of a host that may run without windows (command-line mode).
    CWndTask(bool commandLine, qe::UINT message);
    // Waits for a running body to end: a task must be stopped by its owner before it is deleted.
    virtual ~CWndTask();
    CWndTask(const CWndTask&) = delete;
    CWndTask& operator=(const CWndTask&) = delete;

    // Delivers a text (see above); text may be null for a pure notification. Returns the callback's
    // result, else the last window's answer, else 0.
    virtual int Msg(const wchar_t* text, bool flag);
    // Runs RunTask on a new thread, then reports the end. False when the body still runs from an
    // earlier Start or the thread cannot be created. May be called from the task's own end report.
    virtual bool Start();
    // The task's body. A starter may also call it directly on its own thread; no end is reported then.
    virtual void RunTask() = 0;

    // Waits up to count × intervalMs for the body to end; with pump, the wait pump (SetWaitPump) runs
    // between intervals so the waiting thread keeps handling its messages. True once the body has
    // ended; its end report may still be on its way (the destructor and the next Start wait for it).
    bool WaitEnd(int intervalMs, int count, bool pump);
    // True from Start until the body has ended.
    bool IsRunning() const;

    void AddWnd(qe::MessageTarget* window);
    void RemoveWnd(qe::MessageTarget* window);
    void SetCallbackMsg(MsgCallback callback, void* context);
    void SetCallbackEv(EvCallback callback, void* context);

    bool GetMsgFlag(qe::MessageTarget* window) const; // false for a window that is not registered
    void SetMsgFlag(qe::MessageTarget* window, bool armed);
    void SetAllMsgFlags(bool armed);
    bool CheckMsgFlags() const; // some registered window is armed

    const std::wstring& GetName() const { return m_name; }
    int GetKind() const { return m_kind; }
    bool IsCommandLine() const { return m_commandLine; }
    qe::UINT GetTaskMessage() const { return m_message; }
    void SetTaskMessage(qe::UINT message) { m_message = message; }

    // What WaitEnd runs between intervals when asked to pump (the GUI installs its event pump); may be
    // empty. Process-wide.
    static void SetWaitPump(std::function<void()> pump);
    // Runs the wait pump once (nothing when none is installed).
    static void RunWaitPump();

protected:
    // Every armed window is disarmed and notified with the task message (wParam 1, lParam text):
    // sent when send is set, else handed over without waiting. The text callback, when set, gets
    // (text, false). Texts given here must stay valid until the windows have handled them.
    void NotifyArmedWindows(const wchar_t* text, bool send);

private:
    void ThreadMain();
    void ReportEnd();
    CWndMap& Windows() { return m_sharedWindows ? *m_sharedWindows : m_ownWindows; }
    const CWndMap& Windows() const { return m_sharedWindows ? *m_sharedWindows : m_ownWindows; }

    std::wstring m_name;
    int m_kind = 0;
    qe::UINT m_message = 0;
    bool m_commandLine = false;

    mutable std::recursive_mutex m_lock; // windows, flags and callbacks
    CWndMap m_ownWindows;
    CWndMap* m_sharedWindows = nullptr;
    MsgCallback m_msgCallback = nullptr;
    void* m_msgContext = nullptr;
    EvCallback m_evCallback = nullptr;
    void* m_evContext = nullptr;

    mutable std::mutex m_stateLock;
    std::condition_variable m_endSignal;
    bool m_running = false;
    std::thread m_thread;
};
