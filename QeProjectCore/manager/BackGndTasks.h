#pragma once
// Background tasks of the project manager besides the transfers: the build or preprocessing task (kind 2),
// the external command (kind 3) and the dispatcher of task ends in command-line mode (kind 6).
#include <atomic>

#include <string>

#include "QeBase/ConsoleIO.h"
#include "QeBase/WndTask.h"
#include "QeProjectCore/build/BackGndParsing.h"
#include "QeProjectCore/comm/WakeEvent.h"

class CPrjManager;

// A post-build or download command run as a batch file; its output goes line by line to the output window.
class CBackGndExecute : public CWndTask, public CConsoleIO {
public:
    static constexpr int kTaskKind = 3;
    CBackGndExecute(CPrjManager* manager, qe::UINT taskMessage)
        : CWndTask(L"CBackGndExecute", kTaskKind, taskMessage), m_manager(manager)
    {}
    ~CBackGndExecute() override { WaitEnd(10, 100, false); }

    void RunTask() override;
    void Output(const wchar_t* chars, unsigned count) override;
    void SetCommandLine(const std::wstring& commandLine) { m_commandLine = commandLine; }
    void SetLineEndTranslation(bool on) { m_translate = on; }
    bool Succeeded() const { return m_succeeded.load(); }

protected:
    std::atomic<bool> m_succeeded{false};
    CPrjManager* m_manager;
    std::wstring m_commandLine;
    bool m_translate = true;
};

// Hands every queued task end to CPrjManager::Message on its own thread, as soon as it is queued (Wake) and every
// 100 ms, until stopped.
class CBackGndMsgLoop : public CWndTask {
public:
    static constexpr int kTaskKind = 6;
    static constexpr int kPeriodMs = 100;

    explicit CBackGndMsgLoop(CPrjManager* manager) : CWndTask(L"CBackGndMsgLoop", kTaskKind), m_manager(manager) {}
    ~CBackGndMsgLoop() override
    {
        Stop();
        WaitEnd(10, 100, false);
    }
    void RunTask() override;
    void Stop()
    {
        m_stop.store(true);
        m_wake.Set();
    }
    // A task end was queued: handed on now rather than at the next period (a command-line build would otherwise
    // stand idle half a period, on average, after each of its tasks).
    void Wake() { m_wake.Set(); }

    std::atomic<bool> m_stop{false};

private:
    CPrjManager* m_manager;
    CWakeEvent m_wake;
};
