#pragma once
// Window messages between threads. Worker threads reach the user-interface side only through a MessageTarget:
// Post queues, Send waits for the handler's result, SendNotify hands over without waiting (or runs at once on
// the target's own thread). The GUI implements it on its event loop; MessageLoop is the headless form for
// command-line runs and tests.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qe {
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr UINT WM_USER = 0x0400;

struct SendSlot; // where a sender waits for its result

class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    // Queues the message; false when the target no longer takes messages.
    virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Runs the handler on the target's thread and answers its result (0 when the target is gone).
    virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // On the target's thread: handled at once. From another thread: queued ahead of posted messages, without
    // waiting. False when the target no longer takes messages.
    virtual bool SendNotify(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// A message queue with a handler, run either on a thread of its own (Start) or by a thread that pumps it
// (Pump / PumpFor / RunUntil); the thread that runs it is "the target's thread".
class MessageLoop : public MessageTarget {
public:
    using Handler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

    explicit MessageLoop(Handler handler);
    // Stops the loop: waiting senders are released with 0, queued messages are dropped.
    ~MessageLoop() override;

    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool SendNotify(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Runs the loop on a new thread until Stop.
    void Start();
    // Ends the loop (its thread, if started, is joined); later messages are refused.
    void Stop();

    // Pump mode: the calling thread becomes the target's thread while it pumps.
    // Handles every message queued now; returns how many.
    size_t Pump();
    // Handles messages as they come for up to `milliseconds`.
    void PumpFor(int milliseconds);
    // Handles messages until done() is true (checked after each message and at least every `pollMs`) or the
    // loop stops; true when done() became true.
    bool RunUntil(const std::function<bool()>& done, int pollMs = 10);
    // True on the thread that runs the loop now (its own thread, or a thread pumping it).
    bool OnOwnThread() const;

private:
    struct Item {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Set for Send: where the sender waits for the result.
        std::shared_ptr<SendSlot> reply;
    };
    bool Enqueue(Item item, bool front);
    // Takes one item (waiting up to `waitMs`, -1 forever); false on time-out or stop.
    bool Take(Item& item, int waitMs);
    void Handle(Item& item);
    void ThreadMain();

    Handler m_handler;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Item> m_queue;
    bool m_stopped = false;
    std::thread m_thread;
    std::thread::id m_runner; // the thread currently running the loop
    int m_pumpDepth = 0;
};
} // namespace qe
