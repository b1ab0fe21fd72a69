/*
 * The loop sleeps for a period and then runs one cycle, which answers a pause, skips, or polls the
 * target. Pausing is a handshake: another thread sets m_pauseRequest, and the next cycle to start
 * answers with m_pauseAck, so the acknowledgement never comes in the middle of a read. Once the
 * request is withdrawn, the following cycle clears the acknowledgement and resumes.
 */
#include "QeProjectCore/watch/WatchThread.h"

#include <chrono>
#include <thread>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"

CWatchThread::~CWatchThread()
{
    // Set before waiting, since the loop ends only when it sees this flag.
    m_stop.store(true);
    WaitEnd(10, 100, false);
}

void CWatchThread::RunTask()
{
    if (!m_records || !m_comm) {
        ProgramError("WatchThread", __LINE__, L"the watch thread has no records");
        return;
    }
    while (!m_stop.load()) {
        // Sleep the period in short steps so that a stop is honoured at once.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_period.load());
        while (!m_stop.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(
                std::min(std::chrono::milliseconds(5),
                         std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()) +
                             std::chrono::milliseconds(1)));
        if (m_stop.load())
            break;
        Cycle();
    }
}

bool CWatchThread::Cycle()
{
    if (m_pauseAck.load()) {
        if (m_pauseRequest.load())
            return false;
        m_pauseAck.store(false);
        // Arms every window, so each gets fresh values after the pause.
        SetAllMsgFlags(true);
    }
    if (m_pauseRequest.load()) {
        m_pauseAck.store(true);
        return false;
    }
    // With no window waiting, the target is not accessed.
    if (!CheckMsgFlags())
        return false;
    m_error.store(false);
    const bool codeOk = m_manager ? m_manager->CheckDebugId() : true;
    ReadUnderLock(codeOk);
    m_readCycles.fetch_add(1);
    Msg(nullptr, false);
    return true;
}

void CWatchThread::ReadUnderLock(bool codeOk)
{
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    CCommLock hold(*m_comm, L"CWatchThread");
    if (m_triggers != nullptr) {
        for (auto& [trigger, counter] : *m_triggers) {
            if (!codeOk) {
                // Marks the counter as unknown and leaves the trigger's target addresses alone.
                counter.store(kNone);
                continue;
            }
            const std::uint8_t off = 0;
            // An address of kNone means there is no enable byte to write.
            if (trigger->GetEnableAddr() != kNone && !m_comm->WriteVar(&off, trigger->GetEnableAddr(), 1, 1)) {
                m_error.store(true);
                break;
            }
        }
    }
    if (m_error.load())
        return;
    CWatchManager::ReadAllRecords(*m_comm, *m_records, codeOk, m_blockReads, m_recordPause.load());
    // Without matching code the first loop disabled nothing, so nothing needs enabling again.
    if (m_triggers == nullptr || !codeOk)
        return;
    for (auto& [trigger, counter] : *m_triggers) {
        std::uint32_t count = 0;
        if (trigger->GetExeStateAddr() != kNone) {
            if (!m_comm->ReadVar(&count, trigger->GetExeStateAddr(), 4, 1)) {
                m_error.store(true);
                return;
            }
            counter.store(count);
        }
        const std::uint8_t on = 1;
        if (trigger->GetEnableAddr() != kNone && !m_comm->WriteVar(&on, trigger->GetEnableAddr(), 1, 1)) {
            m_error.store(true);
            return;
        }
    }
}
