/*
 * Tests a message queue with one handler, run by a thread of its own after Start or by the thread
 * that calls Pump or RunUntil. Send waits for the handler's answer, Post and SendNotify return
 * without it, and sent messages are handled before posted ones. Once the loop is stopped, a sender
 * gets 0 and a post is refused.
 */
#include "os/MessageTarget.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace qe;

TEST(MessageLoop, SendFromWorkersRunsOnTheLoopThreadAndReturnsTheResult)
{
    std::thread::id loopThread;
    MessageLoop loop([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        loopThread = std::this_thread::get_id();
        return msg == 0x8020 ? static_cast<LRESULT>(w) + l : -1;
    });
    loop.Start();
    std::vector<std::thread> workers;
    std::atomic<int> right{0};
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&, i] {
            for (int k = 0; k < 50; ++k)
                if (loop.Send(0x8020, static_cast<WPARAM>(i), k) == i + k)
                    ++right;
        });
    for (auto& w : workers)
        w.join();
    // 8 workers with 50 sends each make 400, counted only where the answer was the sender's own i
    // + k.
    EXPECT_EQ(right, 400);
    EXPECT_NE(loopThread, std::this_thread::get_id());
    loop.Stop();
    EXPECT_EQ(loop.Send(0x8020, 1, 1), 0) << "a stopped loop answers 0 instead of blocking";
    EXPECT_FALSE(loop.Post(0x426, 0, 2));
}

TEST(MessageLoop, PumpedLoopHandlesPostsInOrderAndSentMessagesFirst)
{
    std::vector<UINT> seen;
    MessageLoop loop([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(msg);
        return 0;
    });
    EXPECT_TRUE(loop.Post(1, 0, 0));
    EXPECT_TRUE(loop.Post(2, 0, 0));
    // Joined before the pump, so 0x801F arrives last and must still be handled first.
    std::thread notifier([&] { EXPECT_TRUE(loop.SendNotify(0x801F, 0, 0)); });
    notifier.join(); // SendNotify does not wait for the handler
    EXPECT_EQ(loop.Pump(), 3u);
    EXPECT_EQ(seen, (std::vector<UINT>{0x801F, 1, 2}));
    EXPECT_EQ(loop.Pump(), 0u);
}

TEST(MessageLoop, WaitingWithPumpingLetsAWorkerSendToTheWaitingThread)
{
    std::atomic<bool> workerDone{false};
    int ends = 0;
    MessageLoop loop([&](UINT msg, WPARAM, LPARAM l) -> LRESULT {
        ends += msg == 0x426 && l == 2;
        return msg == 0x8020 ? 7 : 0;
    });
    LRESULT answer = 0;
    std::thread worker([&] {
        answer = loop.Send(0x8020, 0, 0); // would deadlock if the waiting thread did not pump
        loop.Post(0x426, 0, 2);
        workerDone = true;
    });
    EXPECT_TRUE(loop.RunUntil([&] { return workerDone.load(); }));
    worker.join();
    EXPECT_EQ(answer, 7);
    // The post may still be queued when RunUntil sees workerDone; this pump handles it then, so
    // ends is 1 either way.
    loop.Pump();
    EXPECT_EQ(ends, 1) << "the end message posted by the worker";
}

TEST(MessageLoop, StoppingReleasesASenderWhoseMessageWasNeverHandled)
{
    MessageLoop loop([&](UINT, WPARAM, LPARAM) -> LRESULT { return 5; });
    // Starts at -1, which is neither the handler's 5 nor the 0 of a stopped loop, so the final
    // check proves what Send returned.
    std::atomic<LRESULT> answer{-1};
    std::thread sender([&] { answer = loop.Send(1, 0, 0); });
    // Nobody pumps this loop: the sender waits until the loop stops (or is refused if it stopped first).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loop.Stop();
    sender.join();
    EXPECT_EQ(answer, 0);
}

TEST(MessageLoop, SendOnTheLoopThreadItselfRunsDirectly)
{
    MessageLoop* loopPtr = nullptr;
    LRESULT inner = 0;
    MessageLoop loop([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == 1)
            inner = loopPtr->Send(2, 0, 0); // handler sending to its own loop must not wait for itself
        return msg == 2 ? 22 : 0;
    });
    // Set before the first post, as the handler follows this pointer.
    loopPtr = &loop;
    loop.Post(1, 0, 0);
    // Only the posted message counts; the nested send runs inside its handler and doesn't raise
    // the result to 2.
    EXPECT_EQ(loop.Pump(), 1u);
    EXPECT_EQ(inner, 22);
}
