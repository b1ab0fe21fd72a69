// The run-time monitor against the simulated target's task words.
#include "CommTestSupport.h"
#include "RecordingTarget.h"

#include <algorithm>
#include <memory>

#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/debug/RuntimeStatus.h"
#include "QeTest/SimTargetLink.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

using namespace commtest;

namespace {

// Gives the monitor a description that differs from the target on purpose: task 3 offers less than
// it could, and task 5 exists in the project alone. The changes go into the fixture's own image,
// while the simulated target keeps its tasks.
class RuntimeMonitor : public SimTargetTest {
protected:
    void SetUp() override
    {
        SimTargetTest::SetUp();
        manager.GetPing()->SetPause(true);
        image = engine->Image();
        // The records are edited in a separate list and take effect with SetTaskRecs below.
        std::vector<_PLCIEC_TASKDEF> tasks = image.GetTaskRecs();
        // The flags are replaced, not extended: task 3 loses the variable period and the execution
        // count, which the test later expects to be refused.
        for (_PLCIEC_TASKDEF& task : tasks)
            if (task.taskId == 3)
                task.flags = TASKDEF_EXEC_PERIOD | TASKDEF_EXEC_TIME; // the fixed period only
        _PLCIEC_TASKDEF absent{};
        absent.taskId = 5; // offers everything, but the target does not run it
        absent.flags = TASKDEF_EXEC_PERIOD | TASKDEF_EXEC_VPERIOD | TASKDEF_EXEC_TIME | TASKDEF_EXEC_COUNT |
                       TASKDEF_EXEC_STATUS | TASKDEF_MAX_EXEC_TIME;
        tasks.push_back(absent);
        image.SetTaskRecs(tasks);
        // The ids must match those of the image's task records, because the tests ask the monitor
        // for tasks by id.
        for (std::uint16_t id : {2, 3, 5})
            resource.AddTask(new CPlcTask(L"T" + std::to_wstring(id), id));
    }
    int Commands(std::uint32_t command) const
    {
        // The log holds commands in decimal, so 0xC103 is looked up as "cmd 49411". Whole entries
        // are compared, and a longer number with the same beginning does not count.
        const std::vector<std::string> log = AccessLog();
        return int(std::count(log.begin(), log.end(), "cmd " + std::to_string(command)));
    }

    CImgFile image;
    CPlcResource resource{L"R", L"CPU"};
};

TEST_F(RuntimeMonitor, TasksAreAskedOnceAndPolledByWhatTheyOffer)
{
    CRuntimeStatus monitor(resource, image, &comm);
    monitor.SetPollingPeriod(5);
    // A refused start leaves the monitor usable: the same object starts normally once the
    // connection is there.
    EXPECT_FALSE(monitor.Start()) << "not connected";
    EXPECT_FALSE(monitor.IsActive());

    ASSERT_TRUE(ConnectTo());
    ASSERT_TRUE(monitor.Start());
    EXPECT_TRUE(monitor.IsActive());
    EXPECT_TRUE(monitor.GetExecutionCountSupport());
    EXPECT_TRUE(monitor.GetMaxExecutionTimeSupport());
    RecordingTarget window(&comm);
    monitor.RegisterObserver(&window); // registered while active: gets the next notification
    // Three notifications mean that several rounds have passed, which gives the command counts
    // below their weight.
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return window.Count(1) >= 3; }));
    for (const RecordingTarget::Entry& entry : window.Entries())
        EXPECT_EQ(entry.message, 0x401u);

    // Preset to true, so the false must come from the call. The return value says that the task is
    // known, the argument whether it is ready.
    bool ready = true;
    EXPECT_TRUE(monitor.IsTaskReady(5, ready));
    EXPECT_FALSE(ready);
    // A command is the group plus the task id, for example 0xC100 + 5 = 0xC105.
    for (std::uint32_t group : {0xC100u, 0x4100u, 0x4200u, 0x4300u, 0x4400u, 0x4500u})
        EXPECT_EQ(Commands(group + 5), 0) << "nothing is asked of a task that is not ready: " << group;
    // One request after at least three notifications: the value is kept and not asked for again.
    EXPECT_EQ(Commands(0xC103), 1) << "the fixed period is read once";
    std::uint32_t period = 0;
    EXPECT_TRUE(monitor.GetTaskExecutionPeriod(3, period));
    EXPECT_EQ(period, 100000u) << "microseconds: the pane shows 100 ms";
    EXPECT_TRUE(monitor.GetTaskExecutionPeriod(2, period)) << "the variable period is polled";
    EXPECT_EQ(period, 10000u);
    std::uint32_t count = 0;
    EXPECT_FALSE(monitor.GetTaskExecutionCount(3, count)) << "not offered";
    // A program whose tasks 2 and 3 run: five cycles of task 2 in 50 ms of the target's clock.
    {
        // The program goes in over a second link that lives in this block, while the monitor goes
        // on polling over comm.
        CDeviceMng link{false};
        ASSERT_TRUE(link.Open(kCommString));
        ASSERT_TRUE(Download(link, MakeTaskProgram(0xC0DE0005, engine->Image().GetExeMemoID(), {{2, 10}, {3, 100}})));
    }
    // Task 2 has a period of 10 ms, so 50 ms give 50 / 10 = 5 cycles. The count can be exact
    // because it follows the target's clock; the wait is needed because the monitor fetches it on
    // its own schedule.
    engine->StepClock(50);
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return monitor.GetTaskExecutionCount(2, count) && count == 5; }));
    EXPECT_FALSE(monitor.GetTaskExecutionPeriod(9, period)) << "unknown task";
    monitor.Stop();
    EXPECT_FALSE(monitor.IsActive());
}

TEST_F(RuntimeMonitor, AnUnregisteredWindowHearsNothingMore)
{
    CRuntimeStatus monitor(resource, image, &comm);
    monitor.SetPollingPeriod(2);
    ASSERT_TRUE(ConnectTo());
    // Held by a pointer so that it can be destroyed in the middle of the test, while the monitor
    // is polling.
    auto gone = std::make_unique<RecordingTarget>(&comm);
    RecordingTarget staying(&comm);
    monitor.RegisterObserver(gone.get()); // before the start: taken by the polling task when it starts
    monitor.RegisterObserver(&staying);
    ASSERT_TRUE(monitor.Start());
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return gone->Count(1) >= 2; }));
    // A window that goes away while the monitor polls: unregistered, then destroyed at once.
    monitor.UnregisterObserver(gone.get());
    const std::size_t heard = gone->Entries().size();
    // From the return of UnregisterObserver on, no message may be under way to this window, since
    // a late one would reach a destroyed object.
    gone.reset();
    const std::size_t before = staying.Entries().size();
    // Three more messages to the other window prove that polling went on after the destruction and
    // did not touch the window that is gone.
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return staying.Entries().size() >= before + 3; }));
    // Stopped and started again: the polling task made by the new start does not take the window back.
    monitor.Stop();
    auto later = std::make_unique<RecordingTarget>(&comm);
    monitor.RegisterObserver(later.get());
    // Registered and removed while no polling task exists, so the removal has to reach the list
    // that the next start takes over.
    monitor.UnregisterObserver(later.get());
    ASSERT_TRUE(monitor.Start());
    const std::size_t restarted = staying.Entries().size();
    // Two further rounds give a wrongly kept window the chance to be notified before its list is
    // checked.
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return staying.Entries().size() >= restarted + 2; }));
    EXPECT_TRUE(later->Entries().empty());
    EXPECT_GE(heard, 2u);
    monitor.Stop();
}

} // namespace
