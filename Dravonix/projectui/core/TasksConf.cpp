/*
 * Builds one row per visible target task and answers a cell grid's reads and edits from those
 * rows. Load merges the target's tasks with the project's entries of the same name; edits then
 * change only the rows, and Apply writes them to the project. Periods are kept as whole
 * microseconds, while the user sees and types milliseconds. A typed or chosen period goes through
 * the host's rules with the other rows beside it, and Apply runs the rules again over every row
 * before it writes. The rows borrow the target's task objects, so Load has to run again if those
 * are replaced.
 */
#include "Dravonix/projectui/core/TasksConf.h"

#include <cmath>
#include <cwchar>
#include <limits>

#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "os/Gdi.h"

namespace taskconf {

CPlcResource* CPrjTaskConfHost::TargetTasks()
{
    return m_manager.GetPlcResource();
}

CPlcResource* CPrjTaskConfHost::ProjectTasks()
{
    return m_manager.GetTaskConfiguration();
}

bool CPrjTaskConfHost::IsPeriodConfigurable(std::uint16_t taskId)
{
    return m_manager.IsTaskExecutionPeriodConfigurable(taskId);
}

bool CPrjTaskConfHost::ValidatePeriod(const CPlcTask& task, int period, bool configured,
                                      const std::vector<CPrjManager::CTaskConfData>& all, std::wstring& message)
{
    return m_manager.ValidateTaskPeriod(task, period, configured, all, &message);
}

void CPrjTaskConfHost::SetModified()
{
    m_manager.SetModifiedFlag(true);
}

std::wstring PeriodText(long long microseconds)
{
    wchar_t text[64];
    // Whole milliseconds lose the decimals: 10000 gives "10", 1500 gives "1.500" and 1001 gives
    // "1.001".
    if (microseconds % 1000 == 0)
        std::swprintf(text, 64, L"%i", static_cast<int>(microseconds / 1000));
    else
        std::swprintf(text, 64, L"%.3f", static_cast<double>(microseconds) / 1000.0);
    return text;
}

bool ParsePeriod(const std::wstring& text, int& microseconds)
{
    const wchar_t* begin = text.c_str();
    while (*begin == L' ' || *begin == L'\t')
        ++begin;
    // Only plain decimal numbers: no hexadecimal, "inf" or "nan" spellings that wcstod would take.
    for (const wchar_t* p = begin; *p; ++p)
        if (!((*p >= L'0' && *p <= L'9') || *p == L'.' || *p == L'-' || *p == L'+' || *p == L'e' ||
              *p == L'E' || *p == L' ' || *p == L'\t'))
            return false;
    wchar_t* end = nullptr;
    const double ms = std::wcstod(begin, &end);
    // Nothing was converted, as for an empty text, blanks alone or "e5".
    if (end == begin)
        return false;
    while (*end == L' ' || *end == L'\t')
        ++end;
    // Text left behind the number refuses it, as in "1 2" or "1e". A text such as "1e999" passes
    // the character check but converts to infinity, so the finite test is still needed.
    if (*end != 0 || !std::isfinite(ms) || ms < 0)
        return false;
    // Rounding keeps 1.001 ms at 1001 us even if the product lies just below it. The range check
    // has to come before the cast; 2147483.647 ms gives 2147483647, the largest value taken.
    const double us = std::round(ms * 1000.0);
    if (us > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return false;
    microseconds = static_cast<int>(us);
    return true;
}

CTasksConfModel::CTasksConfModel(CTaskConfHost& host) : m_host(host)
{
    m_types.Add(CPlcTask::TaskCyclic, L"Cyclic");
    m_types.Add(CPlcTask::TaskEvent, L"Event");
    m_types.Add(CPlcTask::TaskInterrupt, L"Interrupt");
    m_types.Add(CPlcTask::TaskSingle, L"Single");
    m_types.SetDefault(L"---");
    // "No" is added first so that value and list index agree, which lets GetElemI and SetElemI use
    // 0 and 1 without a lookup.
    m_yesNo.Add(0, L"No");
    m_yesNo.Add(1, L"Yes");
}

std::vector<EG_COLUMN> CTasksConfModel::Columns()
{
    std::vector<EG_COLUMN> columns(ColCount);
    // The entries stand in the order of the Column enumeration, since the loop pairs them by
    // index; a new column needs its entry at the same place.
    const struct {
        int width;
        EG_TYC type;
        const wchar_t* caption;
    } rows[] = {{40, EG_TYC_TEXT, L"ID"},           {120, EG_TYC_TEXT, L"Name"},
                {70, EG_TYC_ENUM, L"Type"},         {96, EG_TYC_ENUM, L"Set period"},
                {96, EG_TYC_PERCELL_KIND, L"Period (ms)"}, {500, EG_TYC_TEXT, L"Description"}};
    for (int i = 0; i < ColCount; ++i) {
        columns[std::size_t(i)].width = rows[i].width;
        columns[std::size_t(i)].type = rows[i].type;
        columns[std::size_t(i)].caption = rows[i].caption;
    }
    return columns;
}

void CTasksConfModel::Load(const CPlcTask* preselect)
{
    m_rows.clear();
    m_preselected = -1;
    CPlcResource* target = m_host.TargetTasks();
    CPlcResource* project = m_host.ProjectTasks();
    if (!target)
        return;
    for (CPlcObject* object : target->GetTaskList()) {
        auto* task = dynamic_cast<CPlcTask*>(object);
        if (!task)
            continue;
        // The project's entry, when there is one, decides alone whether the task is hidden: a
        // visible entry shows a task that the target hides.
        const CPlcTask* override = project ? project->FindTask(task->GetName()) : nullptr;
        if (override ? override->IsHidden() : task->IsHidden())
            continue;
        CTaskConfData row;
        row.task = task;
        for (int period : task->GetValidPeriods())
            row.allowed.Add(period, PeriodText(period));
        row.configurable = m_host.IsPeriodConfigurable(task->GetID());
        // A project task with period 0 runs at the target's period.
        const int defaultPeriod = static_cast<int>(task->GetPeriod());
        // Only a period that differs from the default counts as customised: with a default of
        // 10000, an entry of 1001 is customised and one of 10000 is not.
        if (override && override->GetPeriod() != 0 && static_cast<int>(override->GetPeriod()) != defaultPeriod) {
            row.customised = true;
            row.period = static_cast<int>(override->GetPeriod());
        } else {
            row.period = defaultPeriod;
        }
        // The row is not stored yet, so the present size is the index it is about to get. A hidden
        // preselected task never gets here and leaves -1.
        if (preselect && preselect->GetName() == task->GetName())
            m_preselected = static_cast<int>(m_rows.size());
        m_rows.push_back(std::move(row));
    }
}

CTaskConfData* CTasksConfModel::Row(int row)
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? &m_rows[std::size_t(row)] : nullptr;
}

std::vector<CPrjManager::CTaskConfData> CTasksConfModel::AllRows() const
{
    std::vector<CPrjManager::CTaskConfData> all;
    for (const CTaskConfData& row : m_rows)
        all.push_back({row.customised ? 1 : 0, static_cast<std::uint32_t>(row.period), row.task});
    return all;
}

bool CTasksConfModel::Validate(std::size_t row, int period)
{
    // The rules see the row with its new period among the others.
    std::vector<CPrjManager::CTaskConfData> all = AllRows();
    // Only the copy takes the new period, so a refusal leaves the stored row as it was.
    all[row].period = static_cast<std::uint32_t>(period);
    std::wstring message;
    if (m_host.ValidatePeriod(*m_rows[row].task, period, m_rows[row].customised, all, message))
        return true;
    if (m_warn)
        m_warn(message);
    return false;
}

bool CTasksConfModel::SetPeriod(int row, int period)
{
    CTaskConfData* data = Row(row);
    if (!data || !Validate(std::size_t(row), period))
        return false;
    data->period = period;
    return true;
}

// Works in three passes: the rules for each row, the extensions' answer, then the writing. The
// project is touched only in the last, so a refusal in the first two leaves it unchanged.
bool CTasksConfModel::Apply()
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (!Validate(i, m_rows[i].period))
            return false;
    if (m_fireValidateTasks) {
        std::vector<std::int32_t> periods;
        for (const CTaskConfData& row : m_rows)
            periods.push_back(row.period);
        if (m_fireValidateTasks(periods) < 0)
            return false;
    }
    CPlcResource* project = m_host.ProjectTasks();
    for (CTaskConfData& row : m_rows) {
        const int defaultPeriod = static_cast<int>(row.task->GetPeriod());
        CPlcTask* override = project ? project->FindTask(row.task->GetName()) : nullptr;
        // A row marked customised but still at the default takes the other branch, like one that
        // was switched off.
        if (row.customised && row.period != defaultPeriod) {
            if (!project)
                continue;
            if (!override) {
                // The override starts as the target's task without its programs.
                override = new CPlcTask(*row.task);
                override->SetPrograms({});
                if (!project->AddTask(override)) {
                    delete override;
                    continue;
                }
            }
            override->SetPeriod(static_cast<std::uint32_t>(row.period));
        } else if (override) {
            // The default is written before the removal test, because an entry that stays must no
            // longer carry the old period.
            override->SetPeriod(static_cast<std::uint32_t>(defaultPeriod));
            // The project's task also carries the programs it runs: only an entry that holds nothing else
            // than the period goes.
            if (override->IsHidden() == row.task->IsHidden() && override->GetProgramCount() == 0)
                project->GetTaskList().Remove(override, true);
        }
    }
    m_host.SetModified();
    return true;
}

// Answers 0 for a period cell with a list of allowed periods and 1 otherwise. GetEnum hands out
// that list under the same condition, so the two must change together.
int CTasksConfModel::GetColType(int row, int col)
{
    const CTaskConfData* data = Row(row);
    return col == ColPeriod && data && !data->allowed.IsEmpty() ? 0 : 1;
}

const CEnum* CTasksConfModel::GetEnum(int row, int col)
{
    switch (col) {
    case ColType:
        return &m_types;
    case ColSetPeriod:
        return &m_yesNo;
    case ColPeriod:
        // The pointer leads into m_rows, so it holds only until the next Load.
        if (const CTaskConfData* data = Row(row); data && !data->allowed.IsEmpty())
            return &data->allowed;
        return nullptr;
    default:
        return nullptr;
    }
}

int CTasksConfModel::SetElemS(int row, int col, const std::wstring& text, int)
{
    if (col != ColPeriod || !Row(row))
        return 0;
    int period = 0;
    if (!ParsePeriod(text, period))
        return 0;
    // The text was understood, so the cell counts as handled even when the rules refuse the period
    // and the old one stays.
    SetPeriod(row, period);
    return 1;
}

// The grid exchanges choices as list indices: "Set period" is 0 or 1; the period of a row with allowed
// periods is the index of its allowed period.
int CTasksConfModel::SetElemI(int row, int col, int value, int)
{
    CTaskConfData* data = Row(row);
    if (!data)
        return 0;
    if (col == ColSetPeriod) {
        data->customised = value != 0;
        if (!data->customised) {
            // The default goes in without asking the rules; Apply checks it later with the other
            // rows. The row is read again because its period cell changed along with the edited
            // one.
            data->period = static_cast<int>(data->task->GetPeriod());
            if (m_refreshRow)
                m_refreshRow(row);
        }
        return 1;
    }
    if (col == ColPeriod) {
        if (!data->allowed.IsEmpty()) {
            if (value < 0 || value >= data->allowed.GetSize())
                return 1;
            // From here value is a period in microseconds and no longer an index: with allowed
            // periods 1000 and 2000, index 1 becomes 2000.
            value = data->allowed.GetVal(value);
        }
        SetPeriod(row, value);
        return 1;
    }
    return 0;
}

int CTasksConfModel::GetElemI(int row, int col, int& value)
{
    const CTaskConfData* data = Row(row);
    if (!data)
        return 0;
    switch (col) {
    case ColType: {
        const int index = m_types.FindVal(data->task->GetTaskType());
        value = index;
        return index >= 0;
    }
    case ColSetPeriod:
        value = data->customised ? 1 : 0;
        return 1;
    case ColPeriod:
        if (!data->allowed.IsEmpty()) {
            // A period that is not among the allowed ones has no index and is reported as no
            // value; GetElemS can still give it as text.
            value = data->allowed.FindVal(data->period);
            return value >= 0;
        }
        value = data->period;
        return 1;
    default:
        return 0;
    }
}

int CTasksConfModel::GetElemS(int row, int col, std::wstring& text)
{
    const CTaskConfData* data = Row(row);
    if (!data)
        return 0;
    switch (col) {
    case ColId:
        text = std::to_wstring(data->task->GetID());
        return 1;
    case ColName:
        text = data->task->GetName();
        return 1;
    case ColPeriod:
        text = PeriodText(data->period);
        return 1;
    case ColDescription:
        text = data->task->GetDescription();
        return 1;
    default:
        return 0;
    }
}

int CTasksConfModel::AllowEdit(int row, int col)
{
    const CTaskConfData* data = Row(row);
    if (!data)
        return 0;
    if (col == ColSetPeriod)
        return data->configurable;
    // Apply puts the default back for a row that is not customised, so its period is not open to
    // edits.
    if (col == ColPeriod)
        return data->configurable && data->customised;
    return 0;
}

int CTasksConfModel::GetCellTextColor(int row, int col, qe::COLORREF& colour)
{
    const CTaskConfData* data = Row(row);
    if (!data || (col != ColSetPeriod && col != ColPeriod))
        return 0;
    // Grey wins over blue: a row that cannot be configured stays grey even if the project has a
    // period for it.
    if (!data->configurable)
        colour = qe::RGB(128, 128, 128);
    else if (col == ColPeriod && data->customised)
        colour = qe::RGB(0, 0, 255);
    else
        colour = qe::RGB(0, 0, 0);
    return 1;
}

} // namespace taskconf
