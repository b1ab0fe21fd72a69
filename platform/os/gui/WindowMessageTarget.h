#pragma once
// Messages to a window from any thread, with the rules of the headless MessageLoop: Post queues (through
// wxQueueEvent), Send runs the handler at once on the UI thread and waits for it from other threads,
// SendNotify goes ahead of queued posts without waiting. Once the window is destroyed (or this object is),
// Post and SendNotify answer false, Send answers 0, and senders still waiting are released with 0.
// A handler that pumps the UI thread's events itself (a wait, a modal dialog) gets the messages queued behind it
// and those that arrive meanwhile from that inner loop. Main windows and every window that workers notify own one.
#include <functional>
#include <memory>

#include "os/MessageTarget.h"

class wxWindow;

namespace qe {
class WindowMessageTarget : public MessageTarget {
public:
    using Handler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

    // Create and destroy on the UI thread. The handler runs on the UI thread only.
    WindowMessageTarget(wxWindow* window, Handler handler);
    ~WindowMessageTarget() override;
    WindowMessageTarget(const WindowMessageTarget&) = delete;
    WindowMessageTarget& operator=(const WindowMessageTarget&) = delete;

    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool SendNotify(UINT message, WPARAM wParam, LPARAM lParam) override;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};
} // namespace qe
