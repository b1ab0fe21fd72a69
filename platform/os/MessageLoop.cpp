/*
 * Runs a handler over a locked queue of messages, either on a thread started here or on a thread
 * that pumps. Enqueue adds items and wakes Take; Take hands them to Handle, which calls the
 * handler and fills the sender's SendSlot through Finish. m_lock guards the queue, the stop flag
 * and the runner's id, and it is released before the handler runs, so a handler may itself post or
 * send. Stopping is final: new items are refused and senders still queued are answered with 0.
 */
#include "os/MessageTarget.h"

#include <chrono>

namespace qe {
// Shared by the waiting sender and the queued item, so it lives until both let go. The flag is
// separate from the result because 0 is also a valid answer.
struct SendSlot {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    LRESULT result = 0;
};

namespace {
void Finish(SendSlot& slot, LRESULT result)
{
    std::lock_guard<std::mutex> lock(slot.lock);
    slot.result = result;
    slot.finished = true;
    slot.done.notify_all();
}
} // namespace

MessageLoop::MessageLoop(Handler handler) : m_handler(std::move(handler)) {}

MessageLoop::~MessageLoop()
{
    Stop();
}

bool MessageLoop::OnOwnThread() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_runner == std::this_thread::get_id();
}

bool MessageLoop::Enqueue(Item item, bool front)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Tested under the lock with which Stop sets the flag and empties the queue: an item is
        // either refused here or found by Stop, so no sender is left behind.
        if (m_stopped)
            return false;
        if (front) {
            // Sent messages go before posted ones but keep their own order among themselves.
            auto it = m_queue.begin();
            // With S1, S2, P1 queued (S sent, P posted), a new S3 goes in before P1.
            while (it != m_queue.end() && it->reply)
                ++it;
            m_queue.insert(it, std::move(item));
        } else {
            m_queue.push_back(std::move(item));
        }
    }
    m_wake.notify_all();
    return true;
}

bool MessageLoop::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    return Enqueue(Item{message, wParam, lParam, nullptr}, false);
}

LRESULT MessageLoop::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Waiting here would block the very thread that has to answer. The direct call overtakes the
    // queue, and an exception from the handler reaches the caller.
    if (OnOwnThread())
        return m_handler(message, wParam, lParam);
    auto slot = std::make_shared<SendSlot>();
    if (!Enqueue(Item{message, wParam, lParam, slot}, true))
        return 0;
    std::unique_lock<std::mutex> lock(slot->lock);
    slot->done.wait(lock, [&] { return slot->finished; });
    return slot->result;
}

bool MessageLoop::SendNotify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (OnOwnThread()) {
        m_handler(message, wParam, lParam);
        return true;
    }
    // Marked as sent (ahead of posts) with a slot nobody waits on.
    return Enqueue(Item{message, wParam, lParam, std::make_shared<SendSlot>()}, true);
}

bool MessageLoop::Take(Item& item, int waitMs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto ready = [&] { return m_stopped || !m_queue.empty(); };
    if (waitMs < 0)
        m_wake.wait(lock, ready);
    else if (waitMs > 0)
        m_wake.wait_for(lock, std::chrono::milliseconds(waitMs), ready);
    if (m_stopped || m_queue.empty())
        return false;
    item = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void MessageLoop::Handle(Item& item)
{
    LRESULT result = 0;
    try {
        result = m_handler(item.message, item.wParam, item.lParam);
    } catch (...) {
        // A failing handler must not leave a sender waiting forever nor end the loop.
        result = 0;
    }
    if (item.reply)
        Finish(*item.reply, result);
}

namespace {
// Marks the calling thread as the loop's runner for the time of a pump (pumps may nest).
class RunnerScope {
public:
    RunnerScope(std::mutex& lock, std::thread::id& runner, int& depth) : m_lock(lock), m_runner(runner), m_depth(depth)
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Only the outermost pump sets and clears the id: a pump inside a handler goes from depth
        // 1 to 2 and back, leaving the outer loop's id in place.
        if (m_depth++ == 0)
            m_runner = std::this_thread::get_id();
    }
    ~RunnerScope()
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (--m_depth == 0)
            m_runner = std::thread::id();
    }

private:
    std::mutex& m_lock;
    std::thread::id& m_runner;
    int& m_depth;
};
} // namespace

size_t MessageLoop::Pump()
{
    RunnerScope scope(m_lock, m_runner, m_pumpDepth);
    size_t count = 0;
    size_t queued;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The limit is fixed before the first message, so Pump ends even if each handler posts
        // another.
        queued = m_queue.size();
    }
    Item item;
    while (count < queued && Take(item, 0)) {
        Handle(item);
        ++count;
    }
    return count;
}

void MessageLoop::PumpFor(int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    RunUntil([&] { return std::chrono::steady_clock::now() >= end; }, 5);
}

bool MessageLoop::RunUntil(const std::function<bool()>& done, int pollMs)
{
    RunnerScope scope(m_lock, m_runner, m_pumpDepth);
    Item item;
    while (!done()) {
        {
            // Take answers false for a time-out as well as for a stop, so the flag is read
            // separately.
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stopped)
                return false;
        }
        if (Take(item, pollMs))
            Handle(item);
    }
    return true;
}

void MessageLoop::ThreadMain()
{
    RunnerScope scope(m_lock, m_runner, m_pumpDepth);
    Item item;
    while (Take(item, -1))
        Handle(item);
}

void MessageLoop::Start()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_thread.joinable() || m_stopped)
        return;
    // The new thread's RunnerScope waits for m_lock, so m_thread is assigned before any handler
    // runs on it.
    m_thread = std::thread([this] { ThreadMain(); });
}

void MessageLoop::Stop()
{
    std::deque<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopped = true;
        dropped.swap(m_queue);
    }
    m_wake.notify_all();
    for (auto& item : dropped)
        if (item.reply)
            Finish(*item.reply, 0);
    if (m_thread.joinable()) {
        if (m_thread.get_id() != std::this_thread::get_id())
            m_thread.join();
        else
            m_thread.detach(); // stopped from its own handler: the thread ends after this message
    }
}
} // namespace qe
