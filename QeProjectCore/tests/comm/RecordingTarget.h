#pragma once
// A window for the background-task tests: records every message with the depth of the communication lock
// held by the thread that delivered it, and answers at once on that thread.
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "QeProjectCore/comm/CommManager.h"
#include "os/MessageTarget.h"

namespace commtest {

class RecordingTarget : public qe::MessageTarget {
public:
    enum class Way { Post, Send, Notify };
    struct Entry {
        Way way;
        qe::UINT message;
        qe::WPARAM wParam;
        qe::LPARAM lParam;
        int lockDepth;
    };

    explicit RecordingTarget(CCommManager* comm = nullptr) : m_comm(comm) {}

    bool Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        Record(Way::Post, message, wParam, lParam);
        return true;
    }
    qe::LRESULT Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        Record(Way::Send, message, wParam, lParam);
        return answer ? answer(Entry{Way::Send, message, wParam, lParam, 0}) : 0;
    }
    bool SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        Record(Way::Notify, message, wParam, lParam);
        return true;
    }

    std::vector<Entry> Entries() const
    {
        std::lock_guard hold(m_lock);
        return m_entries;
    }
    void Clear()
    {
        std::lock_guard hold(m_lock);
        m_entries.clear();
    }
    // How many messages carried this wParam (an event code, for the project manager's event message).
    int Count(qe::WPARAM wParam) const
    {
        std::lock_guard hold(m_lock);
        int count = 0;
        for (const Entry& entry : m_entries)
            count += entry.wParam == wParam ? 1 : 0;
        return count;
    }
    // Waits (generously) until the condition holds; false when it never did.
    template <class Condition> static bool WaitFor(Condition condition, int milliseconds = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    void Record(Way way, qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
    {
        const Entry entry{way, message, wParam, lParam, m_comm ? m_comm->GetLockDepth() : 0};
        {
            std::lock_guard hold(m_lock);
            m_entries.push_back(entry);
        }
        if (onRecord)
            onRecord(entry);
    }

public:
    // Runs on the delivering thread after each message is recorded.
    std::function<void(const Entry&)> onRecord;
    // The answer of a send (0 without one).
    std::function<qe::LRESULT(const Entry&)> answer;

private:
    CCommManager* m_comm;
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

} // namespace commtest
