#pragma once
// The watch thread: once per period, while some window waits for news, it reads every read record under
// one hold of the communication lock and then notifies the armed windows (after the lock is free).
#include <atomic>
#include <vector>

#include "QeBase/WndTask.h"

class CCommManager;
class CPrjManager;
struct WV_ADDR;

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

    // Set before Start.
    std::vector<WV_ADDR>* m_records = nullptr;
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
