/*
 * Runs a loop that sleeps on a wake event and polls the target while a connection exists and no
 * pause is set. A poll has two halves: under the communication lock it reads the code id, run
 * state, breakpoint mask and waiting log records; after releasing the lock it stores the remaining
 * results, prints the records and sends events. m_connected carries the outcome of one poll to the
 * next, which is how a returning connection is noticed.
 */
#include "QeProjectCore/comm/BackGndPing.h"

#include <vector>

#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "os/Profile.h"

CBackGndPing::CBackGndPing(CPrjManager* manager, CCommManager* comm, std::atomic<std::uint32_t>* targetCodeId,
                           std::atomic<bool>* plcRunning, std::atomic<std::uint32_t>* breakpointStatus,
                           std::atomic<bool>* breakpointsCapable, std::atomic<bool>* runningQueryOption,
                           std::atomic<bool>* remoteLogging)
    : CWndTask(L"CBackGndPing", kTaskKind), m_manager(manager), m_comm(comm), m_targetCodeId(targetCodeId),
      m_plcRunning(plcRunning), m_breakpointStatus(breakpointStatus), m_breakpointsCapable(breakpointsCapable),
      m_runningQueryOption(runningQueryOption), m_remoteLogging(remoteLogging)
{}

CBackGndPing::~CBackGndPing()
{
    // Stop wakes the body as well as setting the flag; otherwise it could sleep on until its
    // period ends while the destructor waits.
    Stop();
    WaitEnd(10, 100, false);
}

void CBackGndPing::ReadProfile()
{
    if (m_readMaxSet.load())
        return;
    const std::int64_t value =
        qe::Profile::Application().GetInt(L"Settings", L"RemoteLogs_ReadMax", kDefaultRemoteLogsReadMax);
    // A damaged value neither stops the reading nor lets one poll hold the lock for ever.
    const int count = value < 1 ? 1 : value > 4096 ? 4096 : static_cast<int>(value);
    // Checked a second time because SetRemoteLogsReadMax may have run while the profile was being
    // read, and its limit takes precedence. From the profile, 0 becomes 1, 10 stays 10 and 5000
    // becomes 4096.
    if (!m_readMaxSet.load())
        m_readMax.store(count);
}

void CBackGndPing::RunTask()
{
    ReadProfile();
    while (!m_stop.load()) {
        m_wake.Wait(m_period.load());
        // Stop ends the sleep too, so the flag is tested again here; without this one more poll
        // would start during shutdown.
        if (m_stop.load())
            break;
        if (m_pause.load() || !m_comm || !m_comm->IsConnected()) {
            m_noCycleSinceWake.store(true);
            m_connected.store(false);
            m_idle.store(true);
            // Starting again from 0 makes the first good poll after a pause or a lost connection
            // announce the change.
            m_failedPolls.store(0);
            continue;
        }
        Poll();
    }
}

void CBackGndPing::Poll()
{
    if (!m_comm)
        return;
    const bool wasConnected = m_connected.load();
    bool logsPending = false;
    bool running = false;
    bool runningOk = false;
    bool connected = false;
    std::uint32_t codeId = 0;
    std::vector<_PLCREMOTELOG> records;
    // Taken before the target is read, so that a Wake or a pause arriving during the poll shows as
    // a different number at the end.
    const unsigned serial = m_wakeSerial.load();
    m_idle.store(false);
    {
        // One hold spans the whole group of reads, so no other thread's operation gets between
        // them. The forwards called inside lock again on the same thread, which only raises the
        // depth.
        CCommLock hold(*m_comm, L"");
        connected = m_comm->GetCodeId(codeId);
        if (connected)
            runningOk = m_comm->IsPlcApplicationRunning(running, logsPending,
                                                        m_runningQueryOption && m_runningQueryOption->load());
        if (m_breakpointsCapable && m_breakpointsCapable->load() && m_manager && m_manager->GetDebugState()) {
            // A mask that could not be read leaves the last one read: a halted target is not shown running for
            // one missed poll.
            unsigned long mask = 0;
            const bool maskRead = m_comm->GetBreakpointMask(mask);
            connected = maskRead && connected;
            if (maskRead && m_breakpointStatus)
                m_breakpointStatus->store(static_cast<std::uint32_t>(mask));
        } else if (m_breakpointStatus) {
            m_breakpointStatus->store(0);
        }
        // An unread breakpoint mask also clears connected, so log records are left for a later
        // poll.
        if (connected && logsPending && m_remoteLogging && m_remoteLogging->load()) {
            const int readMax = m_readMax.load();
            _PLCREMOTELOG record{};
            while (static_cast<int>(records.size()) < readMax && m_comm->GetRemoteLog(&record))
                records.push_back(record);
        }
    }
    m_connected.store(connected);
    m_codeIdRead.store(connected);
    if (m_stop.load())
        return; // being stopped: whoever stops it may be the receiver of the events below
    m_lastPollOk.store(connected);
    if (connected) {
        if (m_targetCodeId)
            m_targetCodeId->store(codeId);
        if (runningOk) {
            // Sent on the change from running to stopped, not on each poll that finds the
            // application stopped. The old flag must therefore be compared before the new value is
            // stored.
            if (m_plcRunning && running != m_plcRunning->load() && !running && m_manager)
                m_manager->SendPrjEvent(prj::PRJEVT_PLC_APP_STOPPED, 0);
            if (m_plcRunning)
                m_plcRunning->store(running);
        } else if (m_plcRunning) {
            m_plcRunning->store(true);
        }
        // With one miss the count is 1 and the return stays silent; after two misses it is 2 and
        // the event goes out. A count of 0 means a first connection or one after a pause, which is
        // announced as well.
        if (!wasConnected) {
            // A single missed poll is not worth telling the user about.
            const int failed = m_failedPolls.load();
            if ((failed == 0 || failed > 1) && m_manager)
                m_manager->SendPrjEvent(prj::PRJEVT_CONNECTION_CHANGED, 0);
            m_failedPolls.store(0);
        }
        if (!records.empty()) {
            bool attention = false;
            {
                // Held across the loop so that SetLogPrinter cannot replace the printer between
                // two records.
                std::lock_guard hold(m_printerLock);
                for (const _PLCREMOTELOG& record : records) {
                    if (m_printer)
                        m_printer(record);
                    attention = attention || record.kind == 0;
                }
            }
            if (attention && m_manager)
                m_manager->SendPrjEvent(prj::PRJEVT_SHOW_OUTPUT, 2);
        }
    } else {
        m_failedPolls.fetch_add(1);
    }
    // A poll that began before a wake-up or a pause tells nothing about the state after it.
    if (m_wakeSerial.load() == serial)
        m_noCycleSinceWake.store(false);
    m_cycles.fetch_add(1);
}
