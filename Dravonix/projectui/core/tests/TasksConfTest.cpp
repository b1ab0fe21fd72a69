// The tasks configuration's rows: texts, typed periods, "Set period", locked and hidden tasks, the overrides OK
// writes, and the extensions' veto.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Dravonix/projectui/core/TasksConf.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

using namespace taskconf;

namespace {

// The target's tasks: Fast (1, 10 ms, allowed 0.5/1/10 ms), Slow (2, 100 ms, free), Locked (3, not
// configurable), Hidden (4, hidden on the target). The project's list holds an override of Slow (200 ms).
struct Fixture : CTaskConfHost {
    Fixture() : manager(L"/opt/dravonix", std::filesystem::temp_directory_path().wstring())
    {
        auto add = [&](const wchar_t* name, int id, int period, bool hidden, int type) {
            auto* task = new CPlcTask(name, static_cast<std::uint16_t>(id));
            task->SetPeriod(static_cast<std::uint32_t>(period));
            task->SetHidden(hidden);
            task->SetTaskType(type);
            task->SetDescription(std::wstring(name) + L" task");
            target.AddTask(task);
            return task;
        };
        add(L"Fast", 1, 10000, false, CPlcTask::TaskCyclic)->SetValidPeriods({500, 1000, 10000});
        add(L"Slow", 2, 100000, false, CPlcTask::TaskCyclic);
        add(L"Locked", 3, 50000, false, CPlcTask::TaskSingle);
        add(L"Hidden", 4, 1000, true, CPlcTask::TaskCyclic);
        auto* slow = new CPlcTask(L"Slow", 2);
        slow->SetPeriod(200000);
        project.AddTask(slow);
    }
    CPlcResource* TargetTasks() override { return &target; }
    CPlcResource* ProjectTasks() override { return &project; }
    bool IsPeriodConfigurable(std::uint16_t id) override { return id != 3; }
    bool ValidatePeriod(const CPlcTask& task, int period, bool configured,
                        const std::vector<CPrjManager::CTaskConfData>& all, std::wstring& message) override
    {
        return manager.ValidateTaskPeriod(task, period, configured, all, &message);
    }
    void SetModified() override { ++modified; }

    CPrjManager manager;
    CPlcResource target, project;
    int modified = 0;
};

struct TasksConfRows : ::testing::Test {
    TasksConfRows() : model(host)
    {
        model.m_warn = [this](const std::wstring& message) { warnings.push_back(message); };
        model.Load();
    }
    std::wstring Text(int row, int col)
    {
        std::wstring text;
        model.GetElemS(row, col, text);
        return text;
    }
    int Int(int row, int col)
    {
        int value = -99;
        model.GetElemI(row, col, value);
        return value;
    }
    Fixture host;
    CTasksConfModel model;
    std::vector<std::wstring> warnings;
};

} // namespace

TEST(TasksConf, PeriodTextsAndTypedPeriods)
{
    EXPECT_EQ(PeriodText(10000), L"10");
    EXPECT_EQ(PeriodText(500), L"0.500");
    EXPECT_EQ(PeriodText(1001), L"1.001");
    EXPECT_EQ(PeriodText(0), L"0");
    const struct {
        const wchar_t* text;
        bool ok;
        int us;
    } cases[] = {
        {L"2.5", true, 2500},   {L"1.001", true, 1001}, // (int)(1.001 * 1000) would give 1000
        {L"0.0015", true, 2},   {L" 10 ", true, 10000},  {L"10ms", false, 0}, {L"", false, 0},
        {L"-1", false, 0},      {L"nan", false, 0},      {L"inf", false, 0},  {L"0x10", false, 0},
        {L"1e3", true, 1000000}, {L"3000000", false, 0}, // beyond the 32-bit microseconds
    };
    for (const auto& c : cases) {
        int us = 0;
        EXPECT_EQ(ParsePeriod(c.text, us), c.ok) << std::wstring(c.text).size();
        if (c.ok)
            EXPECT_EQ(us, c.us);
    }
}

TEST_F(TasksConfRows, LoadShowsVisibleTasksWithTheirOverrides)
{
    ASSERT_EQ(model.GetRecordNum(), 3); // Hidden is left out
    EXPECT_EQ(Text(0, ColId), L"1");
    EXPECT_EQ(Text(0, ColName), L"Fast");
    EXPECT_EQ(Text(0, ColDescription), L"Fast task");
    EXPECT_EQ(Text(0, ColPeriod), L"10");
    EXPECT_EQ(Int(0, ColSetPeriod), 0);
    // Fast offers its allowed periods as a choice, by their texts.
    EXPECT_EQ(model.GetColType(0, ColPeriod), 0);
    const CEnum* allowed = model.GetEnum(0, ColPeriod);
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->GetString(0), L"0.500");
    EXPECT_EQ(allowed->GetString(2), L"10");
    EXPECT_EQ(Int(0, ColPeriod), 2); // the index of 10 ms
    // Slow: a free cell, customised by the project's override.
    EXPECT_EQ(model.GetColType(1, ColPeriod), 1);
    EXPECT_EQ(Int(1, ColSetPeriod), 1);
    EXPECT_EQ(Text(1, ColPeriod), L"200");
    EXPECT_EQ(model.GetEnum(2, ColType)->GetString(Int(2, ColType)), L"Single");

    // Hidden appears when an override that is not hidden exists.
    auto* shown = new CPlcTask(L"Hidden", 4);
    host.project.AddTask(shown);
    model.Load(host.target.FindTask(L"Slow"));
    EXPECT_EQ(model.GetRecordNum(), 4);
    EXPECT_EQ(model.PreselectedRow(), 1);
}

TEST_F(TasksConfRows, EditingRulesAndColours)
{
    qe::COLORREF colour = 0;
    // Locked: neither cell editable, both grey.
    EXPECT_EQ(model.AllowEdit(2, ColSetPeriod), 0);
    EXPECT_EQ(model.AllowEdit(2, ColPeriod), 0);
    ASSERT_TRUE(model.GetCellTextColor(2, ColPeriod, colour));
    EXPECT_EQ(colour, qe::RGB(128, 128, 128));
    // Slow is customised: period editable and blue.
    EXPECT_EQ(model.AllowEdit(1, ColPeriod), 1);
    model.GetCellTextColor(1, ColPeriod, colour);
    EXPECT_EQ(colour, qe::RGB(0, 0, 255));
    EXPECT_EQ(model.SetElemS(1, ColPeriod, L"2.5", 0), 1);
    EXPECT_EQ(model.Rows()[1].period, 2500);
    EXPECT_EQ(model.SetElemS(1, ColPeriod, L"1.001", 0), 1);
    EXPECT_EQ(model.Rows()[1].period, 1001);
    EXPECT_EQ(model.SetElemS(1, ColPeriod, L"abc", 0), 0);
    EXPECT_EQ(model.Rows()[1].period, 1001);
    EXPECT_TRUE(warnings.empty());
    // "Set period" off: the default back at once, the cell read-only and black.
    int refreshed = -1;
    model.m_refreshRow = [&](int row) { refreshed = row; };
    EXPECT_EQ(model.SetElemI(1, ColSetPeriod, 0, 0), 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(Text(1, ColPeriod), L"100");
    EXPECT_EQ(model.AllowEdit(1, ColPeriod), 0);
    model.GetCellTextColor(1, ColPeriod, colour);
    EXPECT_EQ(colour, qe::RGB(0, 0, 0));
    // A choice outside the allowed list is refused with the project manager's message; the cell keeps 10.
    model.SetElemI(0, ColSetPeriod, 1, 0);
    EXPECT_EQ(model.SetElemS(0, ColPeriod, L"2", 0), 1);
    EXPECT_EQ(model.Rows()[0].period, 10000);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"Fast"), std::wstring::npos);
    EXPECT_EQ(model.SetElemI(0, ColPeriod, 0, 0), 1); // the first allowed period, 0.5 ms
    EXPECT_EQ(model.Rows()[0].period, 500);
}

TEST_F(TasksConfRows, OkWritesAndRemovesOverridesAndAsksTheExtensions)
{
    std::vector<std::int32_t> asked;
    std::int32_t answer = -1;
    model.m_fireValidateTasks = [&](std::span<const std::int32_t> periods) {
        asked.assign(periods.begin(), periods.end());
        return answer;
    };
    model.SetElemI(0, ColSetPeriod, 1, 0);
    model.SetElemI(0, ColPeriod, 1, 0); // 1 ms
    model.SetElemS(1, ColPeriod, L"100", 0);  // Slow back to its default while still "customised"
    // The veto keeps everything as it was.
    EXPECT_FALSE(model.Apply());
    EXPECT_EQ(asked, (std::vector<std::int32_t>{1000, 100000, 50000}));
    EXPECT_EQ(host.modified, 0);
    EXPECT_FALSE(host.project.FindTask(L"Fast"));
    answer = 0;
    ASSERT_TRUE(model.Apply());
    EXPECT_EQ(host.modified, 1);
    ASSERT_TRUE(host.project.FindTask(L"Fast"));
    EXPECT_EQ(host.project.FindTask(L"Fast")->GetPeriod(), 1000u);
    // Slow's override equals the default now: removed.
    EXPECT_FALSE(host.project.FindTask(L"Slow"));
}

TEST_F(TasksConfRows, AnOverrideThatCarriesProgramsStays)
{
    host.project.FindTask(L"Slow")->AddProgram(L"Main");
    model.SetElemI(1, ColSetPeriod, 0, 0);
    ASSERT_TRUE(model.Apply());
    ASSERT_TRUE(host.project.FindTask(L"Slow"));
    EXPECT_EQ(host.project.FindTask(L"Slow")->GetPeriod(), 100000u);
    EXPECT_EQ(host.project.FindTask(L"Slow")->GetProgramCount(), 1u);
}

TEST_F(TasksConfRows, OkStopsAtTheFirstRefusedRow)
{
    // Fast must stay faster than Slow (a rule of the target): Slow at 5 ms is refused on OK.
    host.target.FindTask(L"Slow")->SetFasterTaskID(1);
    model.Load();
    warnings.clear();
    // The edit itself is refused already.
    EXPECT_EQ(model.SetElemS(1, ColPeriod, L"5", 0), 1);
    EXPECT_EQ(model.Rows()[1].period, 200000);
    EXPECT_EQ(warnings.size(), 1u);
    // A row that becomes invalid through another row's change stops OK: Fast at 300 ms passes its own
    // rules, then Slow (200 ms) is no longer slower than Fast.
    host.target.FindTask(L"Fast")->SetValidPeriods({});
    model.Load();
    model.SetElemI(0, ColSetPeriod, 1, 0);
    EXPECT_TRUE(model.SetPeriod(0, 300000));
    warnings.clear();
    EXPECT_FALSE(model.Apply());
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(host.modified, 0);
    EXPECT_FALSE(host.project.FindTask(L"Fast"));
}
