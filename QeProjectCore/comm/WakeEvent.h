#pragma once
// An auto-reset event: Set wakes one waiter (or the next Wait, when nobody waits yet).
#include <chrono>
#include <condition_variable>
#include <mutex>

class CWakeEvent {
public:
    void Set()
    {
        {
            std::lock_guard hold(m_lock);
            m_set = true;
        }
        m_cv.notify_one();
    }
    // True when the event was set (and is reset again), false after the time-out.
    bool Wait(int milliseconds)
    {
        std::unique_lock hold(m_lock);
        const bool set = m_cv.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return m_set; });
        m_set = false;
        return set;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_set = false;
};
