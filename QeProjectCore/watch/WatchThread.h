#pragma once
// The watch thread: once per period, while some window waits for news, it reads every read record under
// one hold of the communication lock and then notifies the armed windows (after the lock is free).
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "QeBase/WndTask.h"

class CCommManager;
class CPrjManager;
class CRealDebug;
struct WV_ADDR;

// Each trigger that owns an item, with the execution counter the thread read last (-1: the target does
// not run the project's code).
using CTriggerCounters = std::map<CRealDebug*, std::atomic<std::uint32_t>>;

class CWatchThread : public CWndTask {
public:
    CWatchThread(CWndMap* windows, unsigned notificationMessage) : CWndTask(windows, notificationMessage) {}
    ~CWatchThread() override;

    void RunTask() override;
    // Notifies every armed window (disarming it) and the text callback.
    int Msg(const wchar_t* text, bool send) override
    {
        NotifyArmedWindows(text, send);
        return 0;
    }
    // One cycle (the body's; a test may run it on its own thread). False when the cycle ended early.
    bool Cycle();
    // Under the lock: the triggers' enable bytes 0 (the patches stop writing their words), the records
    // read, then each trigger's counter read and its enable byte 1 again. A failed trigger access sets the
    // error flag.
    void ReadUnderLock(bool codeOk);

    // Set before Start.
    std::vector<WV_ADDR>* m_records = nullptr;
    CTriggerCounters* m_triggers = nullptr;
    CPrjManager* m_manager = nullptr;
    CCommManager* m_comm = nullptr;
    bool m_blockReads = true;
    std::atomic<unsigned> m_period{20};
    std::atomic<unsigned> m_recordPause{0};

    std::atomic<bool> m_pauseAck{false};
    std::atomic<bool> m_pauseRequest{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_error{false};
    // Cycles that read the records (for the owner's checks).
    std::atomic<unsigned> m_readCycles{0};
};
