#pragma once
// The run-time status pane without a toolkit: the application's status and error description, the cells of a
// task's row, the column widths by what the monitor supports, the tasks the pane lists, and when the monitor
// stops and starts again around a download. The pane (Dravonix/debugwin/gui/RuntimeStatusBar.h) shows them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CPlcResource;
class CRuntimeStatus;

namespace rtstatus {

// The description of a run-time error code; "???" for a code without one.
std::wstring ErrorDescription(std::uint16_t code);

struct PlcStatus {
    std::wstring status;      // the status label
    std::wstring description; // the description label (cleared when the application is fine or stopped)
};
// What the two labels show for the application's state: "OK" while it runs well, "STOPPED" when stopped
// without error, else "LOAD ERR", "EXEC ERR" or "USER ERR" with the whole code, and the code's description.
PlcStatus ShowPlcStatus(bool running, bool applicationOk, std::uint16_t code);

// A time in microseconds as milliseconds with "%.3g"; "n/a" when the monitor has no value.
std::wstring FormatMs(std::optional<std::uint32_t> microseconds);
std::wstring FormatCount(std::optional<std::uint32_t> count);

// What the monitor says of one task.
struct TaskFigures {
    bool readyKnown = false; // IsTaskReady answered
    bool ready = false;
    std::optional<std::uint32_t> period, time, count, maxTime;
};
TaskFigures ReadTaskFigures(const CRuntimeStatus& monitor, std::uint16_t task);
// Columns 1 to 5 of a row: ready, period, time, count, max. A task that is not ready shows "No" and nothing else.
std::vector<std::wstring> TaskRowCells(const TaskFigures& figures);

enum Column { kTask = 0, kReady, kPeriod, kTime, kCount, kMax, kColumns };
inline constexpr int kColumnWidths[kColumns] = {160, 70, 100, 100, 100, 100};
// The width a count or max column gets: hidden (0) without support, 100 when it was hidden, else unchanged.
int AdjustedWidth(int current, bool supported);

struct ListedTask {
    std::wstring name;
    std::uint16_t number = 0;
};
// The tasks of the resource the pane lists, in the resource's order: those whose target flag byte is 0.
std::vector<ListedTask> ListedTasks(const CPlcResource& resource);

// The pane's running state around downloads and disconnections.
class CMonitorState {
public:
    bool IsRunning() const { return m_running; }
    void Started() { m_running = true; }
    void Stopped() { m_running = false; }
    // A download is asked for: true when the monitor must stop now (and start again when it ended).
    bool OnDownloadRequest()
    {
        m_restart = m_running;
        return m_running;
    }
    // The download ended: true when the monitor must start again.
    bool OnDownloadEnded()
    {
        const bool restart = m_restart;
        m_restart = false;
        return restart;
    }
    bool RestartPending() const { return m_restart; }

    // The monitor starts by itself while the pane shows on a connected target with a monitor, unless the user
    // stopped it; showing the pane again or connecting again lets it start by itself again.
    bool StartsByItself(bool shown, bool connected, bool hasMonitor) const
    {
        return shown && connected && hasMonitor && !m_running && !m_userStopped;
    }
    void UserStopped() { m_userStopped = true; }
    void AllowStartByItself() { m_userStopped = false; }

private:
    bool m_running = false;
    bool m_restart = false;
    bool m_userStopped = false;
};

// The reset-max command for a task.
inline constexpr std::uint16_t ResetMaxCommand(std::uint16_t task)
{
    return static_cast<std::uint16_t>(0x4600 + task);
}

} // namespace rtstatus
