#pragma once
// The tasks configuration's rows and rules, without a window: one row per task the target defines (hidden
// tasks left out), "Set period" and the period per row, every period checked by the project manager's task
// rules, the extensions asked through "validateTasks", and on OK the changed periods written as the project's
// task overrides. The dialog (Dravonix/projectui/gui) shows the rows in a CEditGrid; this class is the grid's
// data and colour interface.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "QeBase/Enum.h"
#include "QeCellGrid/EditGridIntf.h"
#include "QeProjectCore/manager/PrjManager.h"

class CPlcResource;
class CPlcTask;

namespace taskconf {

// What the rows need from the open project; CPrjTaskConfHost is the project manager's.
class CTaskConfHost {
public:
    virtual ~CTaskConfHost() = default;
    // The target's tasks, each with its default period.
    virtual CPlcResource* TargetTasks() = 0;
    // The project's task list (overrides looked up by name); null when the project has none.
    virtual CPlcResource* ProjectTasks() = 0;
    virtual bool IsPeriodConfigurable(std::uint16_t taskId) = 0;
    // The project manager's period rules; false with the failing rule's text.
    virtual bool ValidatePeriod(const CPlcTask& task, int period, bool configured,
                                const std::vector<CPrjManager::CTaskConfData>& all, std::wstring& message) = 0;
    virtual void SetModified() = 0;
};

class CPrjTaskConfHost : public CTaskConfHost {
public:
    explicit CPrjTaskConfHost(CPrjManager& manager) : m_manager(manager) {}
    CPlcResource* TargetTasks() override;
    CPlcResource* ProjectTasks() override;
    bool IsPeriodConfigurable(std::uint16_t taskId) override;
    bool ValidatePeriod(const CPlcTask& task, int period, bool configured,
                        const std::vector<CPrjManager::CTaskConfData>& all, std::wstring& message) override;
    void SetModified() override;

private:
    CPrjManager& m_manager;
};

// A period in microseconds as the dialog shows it: whole milliseconds with "%i", else "%.3f" ms.
std::wstring PeriodText(long long microseconds);
// A typed period in milliseconds: a decimal number with nothing after it (blanks around it allowed), rounded
// to the nearest microsecond; false for other text, for a negative number, NaN, infinity or a period beyond
// the 32-bit range.
bool ParsePeriod(const std::wstring& text, int& microseconds);

// One row.
struct CTaskConfData {
    bool customised = false;
    int period = 0;
    CPlcTask* task = nullptr;
    bool configurable = false;
    CEnum allowed; // allowed periods: value in microseconds, its text
};

enum Column : int { ColId = 0, ColName, ColType, ColSetPeriod, ColPeriod, ColDescription, ColCount };

class CTasksConfModel : public CEditGridDataIntf, public CEditGridViewIntf {
public:
    explicit CTasksConfModel(CTaskConfHost& host);

    // Builds the rows from the target's tasks and the project's overrides; the row of the preselected task
    // (by name) is answered by PreselectedRow.
    void Load(const CPlcTask* preselect = nullptr);
    int PreselectedRow() const { return m_preselected; }
    const std::vector<CTaskConfData>& Rows() const { return m_rows; }
    // The grid's columns in order (captions, widths, types).
    static std::vector<EG_COLUMN> Columns();

    // Shows a refused period's message (the dialog's message box); refusals are also kept for tests.
    std::function<void(const std::wstring&)> m_warn;
    // Asks the extensions ("validateTasks" with one 32-bit period per row); a negative answer vetoes. Unset:
    // no extension is asked.
    std::function<std::int32_t(std::span<const std::int32_t>)> m_fireValidateTasks;
    // The grid reads the row again (after "Set period" off put the default back).
    std::function<void(int row)> m_refreshRow;

    // OK: validates every row (the first refusal ends it), asks the extensions, writes the overrides and
    // marks the project modified. False keeps the dialog open.
    bool Apply();

    // ---- grid data interface
    int GetColType(int row, int col) override;
    const CEnum* GetEnum(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int SetElemI(int row, int col, int value, int flag) override;
    int GetElemI(int row, int col, int& value) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override;
    int GetRecordNum() override { return static_cast<int>(m_rows.size()); }
    // ---- grid view interface
    int GetCellTextColor(int row, int col, qe::COLORREF& colour) override;

    // Sets a row's period when the rules take it (the message shown otherwise).
    bool SetPeriod(int row, int period);

private:
    bool Validate(std::size_t row, int period);
    std::vector<CPrjManager::CTaskConfData> AllRows() const;
    CTaskConfData* Row(int row);

    CTaskConfHost& m_host;
    std::vector<CTaskConfData> m_rows;
    int m_preselected = -1;
    CEnum m_types, m_yesNo;
};

} // namespace taskconf
