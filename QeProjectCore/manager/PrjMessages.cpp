// Project events, task ends and the dispatcher of command-line mode.
#include <exception>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/comm/BackGndTransfer.h"
#include "QeProjectCore/manager/BackGndTasks.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "os/MessageTarget.h"

namespace {
// One callback serves the whole process, whichever manager sends. It is atomic because it can be
// replaced while another thread sends an event; SendPrjEvent loads it once into a local, so the
// pointer it tests is the pointer it calls.
std::atomic<prj::MessageCallback> g_callback{nullptr};

// Events of the connection watcher and the debug-id check: for the main window only.
bool MainWindowOnly(unsigned code)
{
    return code == prj::PRJEVT_CONNECTION_CHANGED || code == prj::PRJEVT_PLC_APP_STOPPED ||
           code == prj::PRJEVT_DEBUG_ID_CHANGED || code == prj::PRJEVT_DEBUG_ID_LOST;
}
} // namespace

void CPrjManager::SetMainWindow(qe::MessageTarget* window, unsigned eventMessage, unsigned taskMessage,
                                bool systemModal)
{
    m_mainWindow = window;
    m_eventMessage = eventMessage;
    m_taskMessage = taskMessage;
    m_systemModal = systemModal;
}

void CPrjManager::SetMessageCallbackFunc(prj::MessageCallback callback)
{
    g_callback.store(callback);
}

prj::MessageCallback CPrjManager::GetMessageCallbackFunc()
{
    return g_callback.load();
}

long CPrjManager::SendPrjEvent(unsigned code, long value)
{
    // These codes are sorted out before the callback is looked at, so an installed callback does
    // not see them; without a main window they are dropped with 0.
    if (MainWindowOnly(code)) {
        if (!m_mainWindow)
            return 0;
        // The stop of the PLC application needs the window's answer, so it goes out with Send and
        // its result is returned. The other three codes are notifications and report 0.
        if (code == prj::PRJEVT_PLC_APP_STOPPED)
            return static_cast<long>(m_mainWindow->Send(m_eventMessage, code, value));
        m_mainWindow->SendNotify(m_eventMessage, code, value);
        return 0;
    }
    // A callback takes the place of the main window: once one is installed, the window no longer
    // receives these events.
    if (prj::MessageCallback callback = g_callback.load())
        return callback(m_eventMessage, code, value);
    if (m_mainWindow)
        return static_cast<long>(m_mainWindow->Send(m_eventMessage, code, value));
    return 0;
}

int CPrjManager::PostMessageW(unsigned message, unsigned wParam, long lParam)
{
    // In command-line mode nothing is posted, even if a window is set. Outside it, a missing
    // window counts as success (1), so 0 then means that the window refused the message.
    if (m_cmdLineMode)
        return 0;
    if (m_mainWindow)
        return m_mainWindow->Post(message, wParam, lParam) ? 1 : 0;
    return 1;
}

void CPrjManager::SetCmdLineCompFlag(bool on)
{
    m_cmdLineMode = on;
    // The dispatcher is created on the first switch to command-line mode and kept: switching off
    // clears the flag but leaves it running, and switching on again reuses it.
    if (on && !m_msgLoop) {
        m_msgLoop = std::make_unique<CBackGndMsgLoop>(this);
        // Must precede Start, because RunTask tests m_stop first and would return at once if it
        // were set.
        m_msgLoop->m_stop.store(false);
        if (!m_msgLoop->Start())
            ProgramError("PrjManager", __LINE__, L"the dispatcher of task ends cannot be started");
    }
}

void CPrjManager::Message(unsigned wParam, long lParam)
{
    if (wParam == 1) {
        if (m_outWindow && lParam)
            m_outWindow->AddText(reinterpret_cast<const wchar_t*>(lParam));
        return;
    }
    if (wParam != 0)
        return;
    // An end counts only while its task object exists. After a first TASK_EXECUTE end,
    // OnEndBckExecute has emptied m_executeTask, so a second one leaves m_taskRunning alone, which
    // may by then belong to another task.
    bool handled = false;
    switch (lParam) {
    case prj::TASK_PARSING:
        if ((handled = m_buildTask != nullptr))
            OnEndBckParser();
        break;
    case prj::TASK_EXECUTE:
        if ((handled = m_executeTask != nullptr))
            OnEndBckExecute();
        break;
    case prj::TASK_DOWNLOAD:
        if ((handled = m_downloadTask != nullptr))
            OnEndBckDownload();
        break;
    case prj::TASK_UPLOAD:
        if ((handled = m_uploadTask != nullptr))
            OnEndBckUpload();
        break;
    default:
        break;
    }
    if (handled)
        m_taskRunning.store(false);
}

// The command end releases its ended task, so that the next command may start; the build task's end is
// OnEndBckParser (PrjCompile.cpp), the transfer ends are OnEndBckDownload (PrjDownload.cpp) and
// OnEndBckUpload (PrjUpload.cpp).
void CPrjManager::OnEndBckExecute()
{
    m_executeTask.reset();
}

int CPrjManager::TaskMessage(const wchar_t* text, bool, void* manager)
{
    if (!manager) {
        ProgramError("PrjManager", 508);
        return 0;
    }
    // Text is delivered at once in the caller's thread, while TaskEvent queues its pair for later.
    // The pointer travels as a long, which must therefore be wide enough to hold it.
    static_cast<CPrjManager*>(manager)->Message(1, reinterpret_cast<long>(text));
    return 0;
}

int CPrjManager::TaskEvent(unsigned wParam, long lParam, void* manager)
{
    if (!manager) {
        ProgramError("PrjManager", 523);
        return 0;
    }
    static_cast<CPrjManager*>(manager)->SetMsgParam(wParam, lParam);
    return 0;
}

void CPrjManager::GetMsgParam(unsigned* wParam, long* lParam)
{
    std::lock_guard hold(m_pendingLock);
    unsigned w = static_cast<unsigned>(-1);
    long l = -1;
    // Pairs leave in the order they came. A pair is taken off the queue even if the caller passes
    // null for one of the results.
    if (!m_pending.empty()) {
        std::tie(w, l) = m_pending.front();
        m_pending.pop_front();
    }
    if (wParam)
        *wParam = w;
    if (lParam)
        *lParam = l;
}

void CPrjManager::SetMsgParam(unsigned wParam, long lParam)
{
    std::lock_guard hold(m_pendingLock);
    // A pair of -1 means "none": nothing to queue.
    if (wParam == static_cast<unsigned>(-1))
        return;
    // Queued before the wake, so the woken dispatcher finds it. Without a dispatcher the pair
    // waits here until GetMsgParam is called.
    m_pending.emplace_back(wParam, lParam);
    if (m_msgLoop)
        m_msgLoop->Wake();
}

void CBackGndMsgLoop::RunTask()
{
    while (!m_stop.load()) {
        m_wake.Wait(kPeriodMs);
        // One wake may stand for several pairs, so the queue is emptied before the next wait.
        // GetMsgParam has released the queue lock by the time Message runs, so an end handler may
        // queue further pairs.
        for (;;) {
            if (m_stop.load())
                return;
            unsigned wParam = 0;
            long lParam = 0;
            m_manager->GetMsgParam(&wParam, &lParam);
            if (wParam == static_cast<unsigned>(-1))
                break;
            // A failing end handler must not take the dispatcher down with it: later ends would never arrive.
            try {
                m_manager->Message(wParam, lParam);
            } catch (const std::exception& e) {
                ProgramError("PrjManager", __LINE__, L"task end handler failed: " + qe::Utf8ToWide(e.what()));
            } catch (...) {
                ProgramError("PrjManager", __LINE__, L"task end handler failed");
            }
        }
    }
}
