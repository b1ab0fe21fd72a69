/*
 * Checks how work passes from other threads to the UI thread, and how key codes and key state are
 * translated. The test body itself runs on the UI thread, so what workers queue waits until the
 * test pumps events; several tests rely on this to fix what is in the queue before handling
 * begins. Posts return at once, while a Send from a worker blocks until the handler has answered
 * or the window is gone. The last test applies the same pattern to error reports, which are
 * gathered into one notice.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QeBase/ProgramError.h"
#include "QeBase/System.h"
#include "QeTest/GuiTest.h"
#include "os/gui/ErrorNotice.h"
#include "os/gui/Keys.h"
#include "os/gui/WindowMessageTarget.h"

using namespace qe;

TEST(WindowMessageTarget, PostsFromFourThreadsArriveInPerThreadOrder)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "posts");
    std::vector<std::vector<int>> seen(4);
    // This flag and the lists need no lock: the handler is expected on the UI thread, the thread
    // that also reads them here, and the flag records any call made elsewhere.
    bool onUiThread = true;
    WindowMessageTarget target(frame, [&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        onUiThread = onUiThread && wxIsMainThread();
        seen[w].push_back(int(l));
        return 0;
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&target, t] {
            for (int i = 0; i < 1000; ++i)
                target.Post(WM_USER, WPARAM(t), LPARAM(i));
        });
    // Joining before the first pump works only because Post does not wait for the UI thread;
    // otherwise both sides would wait for each other.
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(qetest::PumpUntil([&] {
        size_t n = 0;
        for (auto& s : seen)
            n += s.size();
        return n == 4000;
    }));
    EXPECT_TRUE(onUiThread);
    // How the four threads interleave is left open; only the order within each thread's own 1000
    // numbers is fixed.
    for (auto& s : seen)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(s[i], i);
    // Destroy on a top-level window defers the deletion, so the pump after it lets the frame
    // really go before the next test.
    frame->Destroy();
    qetest::Pump();
}

TEST(WindowMessageTarget, WorkerSendGetsTheResultAndSendNotifyGoesFirst)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "send");
    std::vector<UINT> order;
    WindowMessageTarget target(frame, [&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        order.push_back(msg);
        return LRESULT(w * 2);
    });
    // With no thread change the handler runs inside the call and returns 4 * 2. Its entry is then
    // cleared from the record, which is to show the queued messages only.
    EXPECT_EQ(target.Send(WM_USER, 4, 0), 8) << "direct on the UI thread";
    order.clear();
    std::thread([&] {
        target.Post(WM_USER + 1, 0, 0);
        target.SendNotify(WM_USER + 2, 0, 0);
    }).join();
    // The handler returns w * 2, here 42, so -1 can only mean that no answer has come yet.
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = target.Send(WM_USER + 3, 21, 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the send is queued before anything is handled
    ASSERT_TRUE(qetest::PumpUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    // The post was queued first but is handled last: sent messages go ahead of posted ones and
    // keep their own order among themselves.
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 2, WM_USER + 3, WM_USER + 1}));
    frame->Destroy();
    qetest::Pump();
}

TEST(WindowMessageTarget, DestroyingTheWindowReleasesAWaitingSender)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "gone");
    WindowMessageTarget target(frame, [](UINT, WPARAM, LPARAM) -> LRESULT { return 7; });
    std::atomic<bool> done{false};
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> started{false};
    std::thread worker([&] {
        started = true;
        result = target.Send(WM_USER, 0, 0);
        done = true;
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the send is queued, nobody pumps
    // Deleted directly rather than through Destroy, so the window is gone at once and no events
    // are pumped that could deliver the message.
    delete frame;
    const auto start = std::chrono::steady_clock::now();
    // Waits without pumping: the release has to come from the destruction of the window itself.
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.join();
    EXPECT_TRUE(done.load());
    // The handler would have answered 7, so 0 shows that the sender was released without it having
    // run.
    EXPECT_EQ(result.load(), 0);
    // The target outlives its window here; later calls report failure at once instead of queueing
    // or blocking.
    EXPECT_FALSE(target.Post(WM_USER, 0, 0));
    EXPECT_EQ(target.Send(WM_USER, 0, 0), 0);
    qetest::Pump();
}

// A handler that waits by pumping the UI thread's events (as a build started by a call from another process
// waits for its worker) still gets the messages queued before it and those posted or sent while it waits.
TEST(WindowMessageTarget, AHandlerThatPumpsGetsTheMessagesThatFollowIt)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "nested");
    std::vector<UINT> order;
    std::atomic<bool> waiting{false};
    bool waitEnded = false;
    std::unique_ptr<WindowMessageTarget> target;
    // Runs inside a handler, so it yields to the active event loop if there is one and otherwise
    // processes the pending events directly. The time limit turns a message that never arrives
    // into a failed check instead of an endless wait.
    auto pumpUntil = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_ALL);
            else
                wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    target = std::make_unique<WindowMessageTarget>(frame, [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        order.push_back(msg);
        if (msg == WM_USER) {
            // Set before the wait begins, so that the worker's post and send fall into the time
            // the handler is pumping.
            waiting = true;
            // Four entries are this message itself and the three it waits for, recorded by nested
            // calls of the same handler.
            waitEnded = pumpUntil([&] { return order.size() == 4; });
        }
        return LRESULT(msg - WM_USER);
    });
    // WM_USER waits for three others: one queued behind it, one posted and one sent while it waits.
    std::thread([&] {
        // The thread is joined before anything is pumped, so both messages are queued in this
        // order when handling starts.
        target->Post(WM_USER, 0, 0);
        target->Post(WM_USER + 1, 0, 0);
    }).join();
    std::atomic<LRESULT> sent{-1};
    std::thread worker([&] {
        while (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        target->Post(WM_USER + 2, 0, 0);
        sent = target->Send(WM_USER + 3, 0, 0);
    });
    ASSERT_TRUE(qetest::PumpUntil([&] { return sent.load() != -1; }, 30000));
    worker.join();
    EXPECT_TRUE(waitEnded);
    EXPECT_EQ(sent.load(), 3);
    // (A send goes ahead of the posts still queued.)
    ASSERT_EQ(order.size(), 4u);
    // The send may overtake WM_USER + 2, so only the first two places are fixed and the last two
    // are sorted before comparing.
    std::sort(order.begin() + 2, order.end());
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3}));

    // A pumping handler that destroys the target: the messages after it are dropped, nothing else happens.
    order.clear();
    target = std::make_unique<WindowMessageTarget>(frame, [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        order.push_back(msg);
        if (msg == WM_USER) {
            // The target holds this very handler, so after the reset none of its captures may be
            // used; the message is recorded before it.
            target.reset();
            // Gives the queued WM_USER + 1 a chance to be delivered wrongly while the handler is
            // still running; the pump after the wait does the same once it has returned.
            qetest::Pump();
        }
        return 0;
    });
    std::thread([&] {
        target->Post(WM_USER, 0, 0);
        target->Post(WM_USER + 1, 0, 0);
    }).join();
    ASSERT_TRUE(qetest::PumpUntil([&] { return !target; }));
    qetest::Pump();
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER}));
    frame->Destroy();
    qetest::Pump();
}

TEST(Keys, VirtualKeysMapBothWays)
{
    // Virtual key on the left, wx code on the right. Letters and digits have the same value in
    // both; F1 to F12 run from 0x70 to 0x70 + 11 = 0x7B.
    const std::pair<int, int> rows[] = {{0x10, WXK_SHIFT},   {0x11, WXK_CONTROL}, {0x12, WXK_ALT},   {0x2E, WXK_DELETE},
                                        {'A', 'A'},          {'7', '7'},          {0x70, WXK_F1},    {0x7B, WXK_F12},
                                        {0x63, WXK_NUMPAD3}, {0x25, WXK_LEFT},    {0x0D, WXK_RETURN}};
    for (auto [vk, wx] : rows) {
        EXPECT_EQ(WxKeyFromVirtualKey(vk), wx) << vk;
        EXPECT_EQ(VirtualKeyFromWxKey(wx), vk) << vk;
    }
    // Letter keys are known by their capital, so a lower-case code maps one way only and does not
    // belong in the table above.
    EXPECT_EQ(VirtualKeyFromWxKey('q'), 'Q');
    EXPECT_EQ(WxKeyFromVirtualKey(0xFF), 0);
}

TEST(Keys, ShiftHeldByXdotoolIsSeen)
{
    InstallKeyStateQuery();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "keys");
    frame->Show();
    qetest::Pump();
    EXPECT_FALSE(CSystem::IsKeyPressed(CSystem::VK_SHIFT));
    ASSERT_EQ(qetest::RunPumping("xdotool keydown shift").exitCode, 0);
    // An EXPECT rather than an ASSERT, so that a failure here still reaches the keyup below;
    // otherwise shift would stay held on the display for whatever runs next.
    EXPECT_TRUE(qetest::PumpUntil([] { return CSystem::IsKeyPressed(CSystem::VK_SHIFT); }, 2000));
    ASSERT_EQ(qetest::RunPumping("xdotool keyup shift").exitCode, 0);
    EXPECT_TRUE(qetest::PumpUntil([] { return !CSystem::IsKeyPressed(CSystem::VK_SHIFT); }, 2000));
    frame->Destroy();
    qetest::Pump();
}

TEST(ErrorNotice, OneNoticePerBurstFromAnyThread)
{
    std::vector<ErrorBurst> shown;
    InstallProgramErrorNotice([&](const ErrorBurst& b) { shown.push_back(b); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 10; ++i)
                QE_PROGRAM_ERROR_TEXT(L"broken");
        });
    for (auto& t : threads)
        t.join();
    // All 40 reports are made by now, yet none has called the notice, since the UI thread has not
    // pumped.
    EXPECT_TRUE(shown.empty()) << "reporters never wait for the UI";
    qetest::PumpUntil([&] { return !shown.empty(); });
    // One more pump after the first notice, so that a second one for the same burst would show up
    // in the count.
    qetest::Pump();
    // The installed function refers to the local list, so it is removed before the first ASSERT
    // that could leave the test.
    RemoveProgramErrorNotice();
    ASSERT_EQ(shown.size(), 1u);
    // Four threads with ten reports each, all counted in the one burst.
    EXPECT_EQ(shown[0].count, 40u);
    EXPECT_NE(shown[0].firstText.find(L"broken"), std::wstring::npos);
}
