#pragma once
// The connection watcher: a worker task (kind 1) that runs from the project manager's construction to its
// destruction. While nothing is connected, or while it is paused, it sleeps until woken or until its period
// ends; with a connection it polls the target once per period (Poll), under one hold of the communication
// lock, and writes what it read through the project manager's pointers. Its events (connection changed,
// application stopped, show the debug messages) are sent only after the lock is left.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "QeBase/WndTask.h"
#include "QeProjectCore/comm/WakeEvent.h"

class CCommManager;
class CPrjManager;
struct _PLCREMOTELOG;

class CBackGndPing : public CWndTask {
public:
    static constexpr int kTaskKind = 1;
    static constexpr int kPeriodMs = 1000;
    // Remote log records read in one poll unless the profile ("Settings", "RemoteLogs_ReadMax") says otherwise.
    static constexpr int kDefaultRemoteLogsReadMax = 10;

    using LogPrinter = std::function<void(const _PLCREMOTELOG&)>;

    // breakpointsCapable: the debug-mode flag read before the breakpoint mask is asked;
    // runningQueryOption: the run-state enable flag; remoteLogging: remote logs are read.
    CBackGndPing(CPrjManager* manager, CCommManager* comm, std::atomic<std::uint32_t>* targetCodeId,
                 std::atomic<bool>* plcRunning, std::atomic<std::uint32_t>* breakpointStatus,
                 std::atomic<bool>* breakpointsCapable, std::atomic<bool>* runningQueryOption,
                 std::atomic<bool>* remoteLogging);
    ~CBackGndPing() override;

    void RunTask() override;
    // One poll of a connected target (the body's cycle; a test may call it on its own thread).
    void Poll();

    // Ends the body: sets the stop flag and wakes it.
    void Stop()
    {
        m_stop.store(true);
        m_wake.Set();
    }
    // Wakes the body; until it has polled a connection again, m_noCycleSinceWake holds (a poll that was
    // already running when woken does not count).
    void Wake()
    {
        MarkNoCycle();
        m_wake.Set();
    }
    void SetPause(bool pause)
    {
        m_pause.store(pause);
        if (pause)
            MarkNoCycle();
        m_wake.Set();
    }
    // The period between polls (tests shorten it).
    void SetPeriod(int milliseconds) { m_period.store(milliseconds > 0 ? milliseconds : 1); }
    // Replaces the profile's read limit (at least 1).
    void SetRemoteLogsReadMax(int count)
    {
        m_readMax.store(count > 0 ? count : 1);
        m_readMaxSet.store(true);
    }
    int GetRemoteLogsReadMax() const { return m_readMax.load(); }
    // Who prints the remote log records; without one they are read and dropped.
    void SetLogPrinter(LogPrinter printer)
    {
        std::lock_guard hold(m_printerLock);
        m_printer = std::move(printer);
    }

    bool IsConnected() const { return m_connected.load(); }
    bool IsIdle() const { return m_idle.load(); }
    int GetFailedPolls() const { return m_failedPolls.load(); }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    // No cycle with a connection has run since the start, the last Wake or the last pause.
    std::atomic<bool> m_noCycleSinceWake{true};
    // The last cycle read the code id; the last poll succeeded.
    std::atomic<bool> m_codeIdRead{false};
    std::atomic<bool> m_lastPollOk{false};
    // Cycles run with a connection (for the owner's checks).
    std::atomic<unsigned> m_cycles{0};

private:
    void ReadProfile();
    void MarkNoCycle()
    {
        m_wakeSerial.fetch_add(1);
        m_noCycleSinceWake.store(true);
    }

    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_idle{true};
    std::atomic<unsigned> m_wakeSerial{0};
    std::atomic<int> m_failedPolls{0};
    std::atomic<int> m_period{kPeriodMs};
    std::atomic<int> m_readMax{kDefaultRemoteLogsReadMax};
    std::atomic<bool> m_readMaxSet{false};
    CPrjManager* m_manager;
    CCommManager* m_comm;
    std::atomic<std::uint32_t>* m_targetCodeId;
    std::atomic<bool>* m_plcRunning;
    std::atomic<std::uint32_t>* m_breakpointStatus;
    std::atomic<bool>* m_breakpointsCapable;
    std::atomic<bool>* m_runningQueryOption;
    std::atomic<bool>* m_remoteLogging;
    std::mutex m_printerLock;
    LogPrinter m_printer;
    CWakeEvent m_wake;
};
