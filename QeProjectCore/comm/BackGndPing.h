#pragma once
// The connection watcher: a worker task (kind 1) that runs from the project manager's construction to its
// destruction. While nothing is connected, or while it is paused, it sleeps until woken or until its period
// ends; with a connection it polls the target once per period and writes what it read through the
// project manager's pointers.
#include <atomic>
#include <cstdint>

#include "QeBase/WndTask.h"
#include "QeProjectCore/comm/WakeEvent.h"

class CCommManager;
class CPrjManager;

class CBackGndPing : public CWndTask {
public:
    static constexpr int kTaskKind = 1;
    static constexpr int kPeriodMs = 500;

    CBackGndPing(CPrjManager* manager, CCommManager* comm, std::atomic<std::uint32_t>* targetCodeId,
                 std::atomic<bool>* plcRunning, std::atomic<std::uint32_t>* breakpointStatus,
                 std::atomic<bool>* breakpointsCapable, std::atomic<bool>* runningQueryOption,
                 std::atomic<bool>* remoteLogging);
    ~CBackGndPing() override;

    void RunTask() override;

    // Ends the body: sets the stop flag and wakes it.
    void Stop()
    {
        m_stop.store(true);
        m_wake.Set();
    }
    void Wake()
    {
        m_noCycleSinceWake.store(true);
        m_wake.Set();
    }
    void SetPause(bool pause)
    {
        m_pause.store(pause);
        if (!pause)
            m_wake.Set();
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    // No cycle with a connection has run since the last Wake.
    std::atomic<bool> m_noCycleSinceWake{false};
    // The last cycle read the code id; the last poll succeeded.
    std::atomic<bool> m_codeIdRead{false};
    std::atomic<bool> m_lastPollOk{false};
    // Cycles run with a connection (for the owner's checks).
    std::atomic<unsigned> m_cycles{0};

private:
    void Cycle();

    CPrjManager* m_manager;
    CCommManager* m_comm;
    std::atomic<std::uint32_t>* m_targetCodeId;
    std::atomic<bool>* m_plcRunning;
    std::atomic<std::uint32_t>* m_breakpointStatus;
    std::atomic<bool>* m_breakpointsCapable;
    std::atomic<bool>* m_runningQueryOption;
    std::atomic<bool>* m_remoteLogging;
    CWakeEvent m_wake;
};
