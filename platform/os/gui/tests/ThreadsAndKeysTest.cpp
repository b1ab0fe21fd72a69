#include <atomic>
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
    for (auto& w : workers)
        w.join();
    ASSERT_TRUE(qetest::PumpUntil([&] {
        size_t n = 0;
        for (auto& s : seen)
            n += s.size();
        return n == 4000;
    }));
    EXPECT_TRUE(onUiThread);
    for (auto& s : seen)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(s[i], i);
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
    EXPECT_EQ(target.Send(WM_USER, 4, 0), 8) << "direct on the UI thread";
    order.clear();
    std::thread([&] {
        target.Post(WM_USER + 1, 0, 0);
        target.SendNotify(WM_USER + 2, 0, 0);
    }).join();
    std::atomic<LRESULT> result{-1};
    std::thread worker([&] { result = target.Send(WM_USER + 3, 21, 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the send is queued before anything is handled
    ASSERT_TRUE(qetest::PumpUntil([&] { return result.load() != -1; }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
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
    delete frame;
    const auto start = std::chrono::steady_clock::now();
    while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(target.Post(WM_USER, 0, 0));
    EXPECT_EQ(target.Send(WM_USER, 0, 0), 0);
    qetest::Pump();
}

TEST(Keys, VirtualKeysMapBothWays)
{
    const std::pair<int, int> rows[] = {{0x10, WXK_SHIFT},   {0x11, WXK_CONTROL}, {0x12, WXK_ALT},   {0x2E, WXK_DELETE},
                                        {'A', 'A'},          {'7', '7'},          {0x70, WXK_F1},    {0x7B, WXK_F12},
                                        {0x63, WXK_NUMPAD3}, {0x25, WXK_LEFT},    {0x0D, WXK_RETURN}};
    for (auto [vk, wx] : rows) {
        EXPECT_EQ(WxKeyFromVirtualKey(vk), wx) << vk;
        EXPECT_EQ(VirtualKeyFromWxKey(wx), vk) << vk;
    }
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
    EXPECT_TRUE(shown.empty()) << "reporters never wait for the UI";
    qetest::PumpUntil([&] { return !shown.empty(); });
    qetest::Pump();
    RemoveProgramErrorNotice();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].count, 40u);
    EXPECT_NE(shown[0].firstText.find(L"broken"), std::wstring::npos);
}
