#include "os/gui/WindowMessageTarget.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <wx/event.h>
#include <wx/thread.h>
#include <wx/window.h>

namespace qe {
namespace {
struct Reply {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    LRESULT result = 0;
    void Finish(LRESULT r)
    {
        std::lock_guard<std::mutex> guard(lock);
        result = r;
        finished = true;
        done.notify_all();
    }
};

struct Item {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool sent; // Send or SendNotify: ahead of posts
    std::shared_ptr<Reply> reply;
};
} // namespace

struct WindowMessageTarget::Core : wxEvtHandler {
    Handler handler;
    wxWindow* window = nullptr;
    std::mutex lock;
    std::deque<Item> queue;
    bool closed = false;
    bool drainQueued = false;
    std::weak_ptr<Core> weakSelf;

    // Under the lock. The drain event wakes the UI thread once for everything queued meanwhile.
    bool Enqueue(Item item)
    {
        if (closed)
            return false;
        if (item.sent) {
            auto it = queue.begin();
            while (it != queue.end() && it->sent)
                ++it;
            queue.insert(it, std::move(item));
        } else {
            queue.push_back(std::move(item));
        }
        if (!drainQueued) {
            drainQueued = true;
            wxQueueEvent(this, new wxThreadEvent());
        }
        return true;
    }

    // A handler may pump the UI thread's events itself (a wait for a worker, a modal dialog): what is queued
    // before or while it runs must reach the handler from that inner loop, as on a message loop of its own.
    // So each item leaves a wake-up behind while others wait, and a post during the handler queues one.
    void Drain(wxThreadEvent&)
    {
        // The target may be destroyed by a handler that pumps: the core outlives this call.
        std::shared_ptr<Core> self = weakSelf.lock();
        for (;;) {
            Item item;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (queue.empty() || closed) {
                    drainQueued = false;
                    return;
                }
                item = std::move(queue.front());
                queue.pop_front();
                drainQueued = !queue.empty();
                if (drainQueued)
                    wxQueueEvent(this, new wxThreadEvent());
            }
            const LRESULT r = handler(item.message, item.wParam, item.lParam);
            if (item.reply)
                item.reply->Finish(r);
        }
    }

    void Close()
    {
        std::deque<Item> dropped;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (closed)
                return;
            closed = true;
            dropped.swap(queue);
        }
        for (Item& item : dropped)
            if (item.reply)
                item.reply->Finish(0);
        if (window) {
            window->Unbind(wxEVT_DESTROY, &Core::OnDestroy, this);
            window = nullptr;
        }
    }

    void OnDestroy(wxWindowDestroyEvent& event)
    {
        event.Skip();
        if (event.GetEventObject() == window)
            Close();
    }
};

WindowMessageTarget::WindowMessageTarget(wxWindow* window, Handler handler) : m_core(std::make_shared<Core>())
{
    m_core->handler = std::move(handler);
    m_core->window = window;
    m_core->weakSelf = m_core;
    m_core->Bind(wxEVT_THREAD, &Core::Drain, m_core.get());
    if (window)
        window->Bind(wxEVT_DESTROY, &Core::OnDestroy, m_core.get());
}

WindowMessageTarget::~WindowMessageTarget()
{
    m_core->Close();
    // Senders may still hold the replies; the core itself goes with us (on the UI thread, as wx wants).
}

bool WindowMessageTarget::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> guard(m_core->lock);
    return m_core->Enqueue(Item{message, wParam, lParam, false, nullptr});
}

LRESULT WindowMessageTarget::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wxIsMainThread()) {
        {
            std::lock_guard<std::mutex> guard(m_core->lock);
            if (m_core->closed)
                return 0;
        }
        return m_core->handler(message, wParam, lParam);
    }
    auto reply = std::make_shared<Reply>();
    {
        std::lock_guard<std::mutex> guard(m_core->lock);
        if (!m_core->Enqueue(Item{message, wParam, lParam, true, reply}))
            return 0;
    }
    std::unique_lock<std::mutex> wait(reply->lock);
    reply->done.wait(wait, [&] { return reply->finished; });
    return reply->result;
}

bool WindowMessageTarget::SendNotify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wxIsMainThread()) {
        {
            std::lock_guard<std::mutex> guard(m_core->lock);
            if (m_core->closed)
                return false;
        }
        m_core->handler(message, wParam, lParam);
        return true;
    }
    std::lock_guard<std::mutex> guard(m_core->lock);
    return m_core->Enqueue(Item{message, wParam, lParam, true, nullptr});
}
} // namespace qe
