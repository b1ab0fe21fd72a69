/*
 * Turns error codes and monitor readings into the texts of the status pane. ShowPlcStatus takes
 * its description from ErrorDescription; ReadTaskFigures collects one task's readings and
 * TaskRowCells formats them, so a reading the monitor lacks travels as an empty optional and ends
 * as "n/a". Nothing is remembered between calls.
 */
#include "Dravonix/debugwin/core/RuntimeStatusRules.h"

#include <cstdio>

#include "QeProjectCore/debug/RuntimeStatus.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

namespace rtstatus {

std::wstring ErrorDescription(std::uint16_t code)
{
    static const wchar_t* const kLoad[] = {
        L"Invalid code",
        L"Wrong tasks number",
        L"Different target ID",
        L"Different memory ID",
        L"?",
        L"Invalid task header",
        L"Invalid task ID",
        L"Datablock patch failed",
        L"Embedded functions patch failed",
        L"Invalid PLC checksum",
        L"Invalid PLC version information",
        L"Embedded functions relocation failed",
        L"Embedded datablocks relocation failed",
        L"Invalid task configuration",
        L"Wrong data alignment",
        L"Memory access patch failed",
        L"Download request missing",
        L"Invalid data requirements",
    };
    static const wchar_t* const kExec[] = {L"Division by 0", L"Bad array index", L"Fault", L"Overtime",
                                           L"Bad pointer",   L"Null interface",  L"Null reference"};
    // The ranges mirror the table sizes: code 18 is the last entry of kLoad and 0x107 the last of
    // kExec, so a new text needs its range widened here.
    if (code >= 1 && code <= 18)
        return kLoad[code - 1];
    if (code >= 0x101 && code <= 0x107)
        return kExec[code - 0x101];
    return L"???";
}

PlcStatus ShowPlcStatus(bool running, bool applicationOk, std::uint16_t code)
{
    static const wchar_t* const kPrefix[] = {L"LOAD ERR", L"EXEC ERR", L"USER ERR"};
    std::wstring error;
    // The high byte picks the prefix, but the whole code is printed in decimal: 0x0102 gives "EXEC
    // ERR 258". A high byte of 3 or more leaves the status text empty.
    if (const unsigned high = code >> 8; high < 3) {
        wchar_t text[64];
        std::swprintf(text, 64, L"%ls %02u", kPrefix[high], unsigned(code));
        error = text;
    }
    // An earlier error's description goes when the application is fine again or stopped cleanly.
    if (running)
        return applicationOk ? PlcStatus{L"OK", L""} : PlcStatus{error, ErrorDescription(code)};
    if (code != 0)
        return {error, ErrorDescription(code)};
    return {L"STOPPED", L""};
}

std::wstring FormatMs(std::optional<std::uint32_t> microseconds)
{
    if (!microseconds)
        return L"n/a";
    wchar_t text[32];
    // Three significant digits: 12345 gives "12.3", 1234567 gives "1.23e+03".
    std::swprintf(text, 32, L"%.3g", double(*microseconds) / 1000.0);
    return text;
}

std::wstring FormatCount(std::optional<std::uint32_t> count)
{
    return count ? std::to_wstring(*count) : L"n/a";
}

TaskFigures ReadTaskFigures(const CRuntimeStatus& monitor, std::uint16_t task)
{
    TaskFigures f;
    f.readyKnown = monitor.IsTaskReady(task, f.ready);
    // The readings share this variable, and it is copied only after a getter returned true, so a
    // failed one cannot pass on the previous number.
    std::uint32_t value = 0;
    if (monitor.GetTaskExecutionPeriod(task, value))
        f.period = value;
    if (monitor.GetTaskExecutionTime(task, value))
        f.time = value;
    if (monitor.GetTaskExecutionCount(task, value))
        f.count = value;
    if (monitor.GetTaskMaxExecutionTime(task, value))
        f.maxTime = value;
    return f;
}

std::vector<std::wstring> TaskRowCells(const TaskFigures& f)
{
    // An unanswered readiness counts as not ready; the empty cells keep the row at five.
    if (!f.readyKnown || !f.ready)
        return {L"No", L"", L"", L"", L""};
    return {L"Yes", FormatMs(f.period), FormatMs(f.time), FormatCount(f.count), FormatMs(f.maxTime)};
}

int AdjustedWidth(int current, bool supported)
{
    if (!supported)
        return 0;
    return current == 0 ? 100 : current;
}

std::vector<ListedTask> ListedTasks(const CPlcResource& resource)
{
    std::vector<ListedTask> tasks;
    for (CPlcObject* object : resource.GetTaskList())
        if (const auto* task = dynamic_cast<const CPlcTask*>(object); task && task->GetTargetFlags() == 0)
            tasks.push_back({task->GetName(), task->GetID()});
    return tasks;
}

} // namespace rtstatus
