// The run-time status pane's rules: the status and description table, the figures of a row, the column widths,
// the listed tasks and the monitor's restart around a download.
#include <gtest/gtest.h>

#include "Dravonix/debugwin/core/RuntimeStatusRules.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

using namespace rtstatus;

TEST(RuntimeStatus, StatusAndDescriptionTable)
{
    // The high byte selects the kind of error (0 LOAD, 1 EXEC, 2 USER, 3 an empty status), and the
    // number shown is the whole code in decimal: 0x0105 is 261. `ok` hides a code only while
    // `running` is also set, so 0x0107 on a stopped target is still shown as an error.
    struct Case {
        bool running, ok;
        std::uint16_t code;
        const wchar_t* status;
        const wchar_t* description;
    } cases[] = {
        {true, false, 0x0105, L"EXEC ERR 261", L"Bad pointer"},
        {true, false, 0x0101, L"EXEC ERR 257", L"Division by 0"},
        {true, false, 0x0203, L"USER ERR 515", L"???"},
        {true, false, 0x0305, L"", L"???"},
        {true, false, 0x0007, L"LOAD ERR 07", L"Invalid task ID"},
        {false, false, 0x0012, L"LOAD ERR 18", L"Invalid data requirements"},
        {false, true, 0x0107, L"EXEC ERR 263", L"Null reference"},
        {false, false, 0x0108, L"EXEC ERR 264", L"???"},
        // A clean state clears the description an earlier error left.
        {false, false, 0, L"STOPPED", L""},
        {true, true, 0x0101, L"OK", L""},
    };
    for (const Case& c : cases) {
        const PlcStatus s = ShowPlcStatus(c.running, c.ok, c.code);
        EXPECT_EQ(s.status, c.status) << std::hex << c.code;
        EXPECT_EQ(s.description, c.description) << std::hex << c.code;
    }
    EXPECT_EQ(ErrorDescription(5), L"?");
    EXPECT_EQ(ErrorDescription(0), L"???");
    EXPECT_EQ(ErrorDescription(19), L"???");
}

TEST(RuntimeStatus, RowCells)
{
    // The figures are in microseconds and shown in milliseconds: 1500 becomes 1.5, and 123456
    // loses its decimals and becomes 123.
    EXPECT_EQ(FormatMs(1500), L"1.5");
    EXPECT_EQ(FormatMs(10000), L"10");
    EXPECT_EQ(FormatMs(123456), L"123");
    EXPECT_EQ(FormatMs(std::nullopt), L"n/a");
    EXPECT_EQ(FormatCount(4294967295u), L"4294967295");

    TaskFigures ready;
    ready.readyKnown = ready.ready = true;
    ready.period = 100000;
    ready.time = 37;
    ready.maxTime = 1500;
    // The figure that was not set above shows as "n/a" and keeps its place, so the maximum stays
    // in the last cell.
    EXPECT_EQ(TaskRowCells(ready), (std::vector<std::wstring>{L"Yes", L"100", L"0.037", L"n/a", L"1.5"}));
    TaskFigures notReady = ready;
    notReady.ready = false;
    // A task that is not ready still gives five cells, empty after the first, so its old figures
    // do not stay visible.
    EXPECT_EQ(TaskRowCells(notReady), (std::vector<std::wstring>{L"No", L"", L"", L"", L""}));
    TaskFigures unknown = ready;
    unknown.readyKnown = false;
    // `ready` is still true here; without `readyKnown` it does not count.
    EXPECT_EQ(TaskRowCells(unknown)[0], L"No");
}

TEST(RuntimeStatus, CountAndMaxColumnsFollowSupport)
{
    // An unsupported column is hidden by a width of 0. When support returns, 0 becomes 100, while
    // a width that is not 0, such as 140, is kept.
    EXPECT_EQ(AdjustedWidth(100, false), 0);
    EXPECT_EQ(AdjustedWidth(0, true), 100);
    EXPECT_EQ(AdjustedWidth(140, true), 140);
    EXPECT_EQ(ResetMaxCommand(2), 0x4602);
}

TEST(RuntimeStatus, ListsTasksWithoutTargetFlags)
{
    CPlcResource resource(L"R", L"CPU");
    const struct {
        const wchar_t* name;
        std::uint16_t id;
        std::uint8_t flags;
    } tasks[] = {{L"Fast", 1, 0}, {L"System", 7, 1}, {L"Slow", 2, 0}};
    for (const auto& t : tasks) {
        auto* task = new CPlcTask();
        task->SetName(t.name);
        task->SetID(t.id);
        task->SetTargetFlags(t.flags);
        ASSERT_TRUE(resource.AddTask(task));
    }
    // "System" is left out because its target flags are not 0; the others keep the order in which
    // they were added.
    const auto listed = ListedTasks(resource);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, L"Fast");
    EXPECT_EQ(listed[0].number, 1);
    EXPECT_EQ(listed[1].name, L"Slow");
    EXPECT_EQ(listed[1].number, 2);
}

TEST(RuntimeStatus, DownloadStopsAndRestartsOnlyARunningMonitor)
{
    CMonitorState state;
    state.Started();
    EXPECT_TRUE(state.OnDownloadRequest());
    state.Stopped();
    // The request noted that the monitor was running, and Stopped does not erase that note. The
    // end of the download uses it up, so a second end returns false even though the monitor is
    // running again.
    EXPECT_TRUE(state.OnDownloadEnded());
    state.Started();
    EXPECT_FALSE(state.OnDownloadEnded()) << "a second end restarts nothing";

    CMonitorState stopped;
    EXPECT_FALSE(stopped.OnDownloadRequest());
    EXPECT_FALSE(stopped.OnDownloadEnded());
}

TEST(RuntimeStatus, TheMonitorStartsByItselfUnlessTheUserStoppedIt)
{
    CMonitorState state;
    EXPECT_TRUE(state.StartsByItself(true, true, true)) << "shown on a connected target with a monitor";
    EXPECT_FALSE(state.StartsByItself(false, true, true)) << "a hidden pane";
    EXPECT_FALSE(state.StartsByItself(true, false, true)) << "not connected";
    EXPECT_FALSE(state.StartsByItself(true, true, false)) << "no monitor (no build yet)";
    state.Started();
    EXPECT_FALSE(state.StartsByItself(true, true, true)) << "running already";
    // Stopped comes first so that the monitor no longer counts as running; the refusal below then
    // comes from UserStopped alone.
    state.Stopped();
    state.UserStopped();
    EXPECT_FALSE(state.StartsByItself(true, true, true)) << "the user's Stop holds";
    state.AllowStartByItself(); // shown again, or connected again
    EXPECT_TRUE(state.StartsByItself(true, true, true));
}
