/*
 * Reads a resource element and its tasks from XML into a CPlcResource. ReadResource checks the
 * names and then hands over to ReadTasks, which has ReadTask build each task on its own and only
 * then adds it to the list or merges it into the task with the same id. Text passes through
 * Attribute and the two parsers, which accept malformed input and never fail. Invalid tasks go to
 * ReportInvalid and do not stop the rest.
 */
#include "QeProjectCore/build/TargetDescriptionReader.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "QeBase/Utf8.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

namespace {
constexpr int kErrInvalidTask = 2081;

// An absent attribute and an empty one both give an empty text, so callers cannot tell them apart
// and treat them alike.
std::wstring Attribute(pugi::xml_node element, const char* name)
{
    return qe::Utf8ToWide(element.attribute(name).as_string());
}

// Folds only A to Z, so the result does not depend on the locale.
bool EqualNoCaseAscii(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = wchar_t(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = wchar_t(y - L'A' + L'a');
        if (x != y)
            return false;
    }
    return true;
}

// Needed because ParseDecimal can return values beyond 32 signed bits: 4294967295 becomes
// 2147483647, and -4294967295 becomes -2147483648.
std::int32_t Clamp32(std::int64_t value)
{
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(value < lo ? lo : value > hi ? hi : value);
}
} // namespace

// Skips spaces and tabs, takes one optional sign and stops at the first character that is not a
// digit: " -12ms" gives -12, while "abc" and "+-5" give 0.
std::int64_t CTargetDescriptionReader::ParseDecimal(std::wstring_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    // Every field is 32 bits at most: a longer digit run saturates there instead of overflowing.
    constexpr std::int64_t limit = std::numeric_limits<std::uint32_t>::max();
    std::int64_t value = 0;
    // The value is capped after each digit, so the largest intermediate result is 4294967295 * 10
    // + 9, which fits easily in 64 bits.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min(limit, value * 10 + (text[i] - L'0'));
    return negative ? -value : value;
}

bool CTargetDescriptionReader::ParseFlag(std::wstring_view text)
{
    return EqualNoCaseAscii(text, L"true") || EqualNoCaseAscii(text, L"yes") || text == L"1";
}

bool CTargetDescriptionReader::ReadResource(CPlcResource* resource)
{
    if (!m_target || !resource)
        return false;
    // Looking up a child of a missing node gives another empty node, so one check covers both
    // levels. If there are several resource elements, the first is used.
    pugi::xml_node element = m_target.child("resources").child("resource");
    if (!element)
        return false;
    const std::wstring name = Attribute(element, "name");
    const std::wstring processor = Attribute(element, "processor");
    // Both texts are checked before the first setter runs, which keeps a refused resource
    // unchanged.
    if (name.empty() || processor.empty())
        return false;
    resource->SetName(name);
    resource->SetTypeName(processor);
    ReadTasks(element, resource);
    return true;
}

void CTargetDescriptionReader::ReportInvalid(const std::wstring& name)
{
    // Without an error list the report is dropped, and the task is still skipped.
    if (m_errors)
        m_errors->AddError(kErrInvalidTask, L'P', nullptr, name);
}

bool CTargetDescriptionReader::ReadTasks(pugi::xml_node resourceElement, CPlcResource* resource)
{
    CPlcObjList& tasks = resource->GetTaskList();
    std::size_t count = 0;
    for (pugi::xml_node element : resourceElement.children("task")) {
        // Invalid tasks count towards the limit as well. Element 4097 is reported and ends the
        // loop, so there is one report however many follow.
        if (++count > kMaxTasks) {
            ReportInvalid(Attribute(element, "name"));
            break;
        }
        std::unique_ptr<CPlcTask> task = ReadTask(element);
        if (!task)
            continue;
        CPlcTask* listed = resource->FindTaskByID(task->GetID());
        if (!listed) {
            // The list receives the raw pointer, and release keeps the unique_ptr from deleting
            // the task at the end of the pass.
            tasks.AddTail(task.release());
            continue;
        }
        // The described task replaces the listed definition in its place; the programs the project
        // assigned to it stay.
        const std::wstring oldName = listed->GetName();
        // Name, programs and owner are saved first because the assignment below overwrites the
        // whole object. Programs and owner are put back afterwards; the old name is needed for
        // Rename.
        const std::vector<std::wstring> programs = listed->GetPrograms();
        CPlcObject* owner = listed->GetOwner();
        *listed = *task;
        listed->SetPrograms(programs);
        listed->SetOwner(owner);
        // The object changed its name while in the list, so the list has to be told the former
        // one.
        if (oldName != listed->GetName())
            tasks.Rename(listed, oldName);
    }
    return true;
}

// Starts from a default task and sets only what the element provides. A fault clears valid but
// reading goes on, so a task with several faults is reported once, at the end, with whatever name
// it has.
std::unique_ptr<CPlcTask> CTargetDescriptionReader::ReadTask(pugi::xml_node element)
{
    auto task = std::make_unique<CPlcTask>();
    const std::wstring name = Attribute(element, "name");
    bool valid = !name.empty();
    if (valid)
        task->SetName(name);
    const std::wstring id = Attribute(element, "id");
    if (id.empty())
        valid = false;
    else
        task->SetID(std::uint16_t(ParseDecimal(id)));
    const std::wstring period = Attribute(element, "period");
    if (period.empty())
        valid = false;
    else
        task->SetPeriod(std::uint32_t(ParseDecimal(period)));
    if (const std::wstring text = Attribute(element, "descr"); !text.empty())
        task->SetDescription(text);
    // The flag is parsed only when there is text, because ParseFlag would turn an empty text into
    // false and override the default.
    if (const std::wstring text = Attribute(element, "lineDisplay"); !text.empty())
        task->SetLineDisplay(ParseFlag(text));
    if (const std::wstring text = Attribute(element, "hidden"); !text.empty())
        task->SetHidden(ParseFlag(text));
    if (const std::wstring type = Attribute(element, "type"); !type.empty()) {
        if (type == L"cyclic")
            task->SetTaskType(CPlcTask::TaskCyclic);
        else if (type == L"single")
            task->SetTaskType(CPlcTask::TaskSingle);
        else
            valid = false;
    }
    if (pugi::xml_node constraints = element.child("constraints")) {
        if (const std::wstring text = Attribute(constraints, "minPeriod"); !text.empty())
            task->SetMinPeriod(Clamp32(ParseDecimal(text)));
        if (const std::wstring text = Attribute(constraints, "maxPeriod"); !text.empty())
            task->SetMaxPeriod(Clamp32(ParseDecimal(text)));
        if (const std::wstring text = Attribute(constraints, "multipleOfTask"); !text.empty())
            task->SetBaseTaskID(Clamp32(ParseDecimal(text)));
        if (const std::wstring text = Attribute(constraints, "greaterThanTask"); !text.empty())
            task->SetFasterTaskID(Clamp32(ParseDecimal(text)));
        if (const std::wstring text = Attribute(constraints, "lessThanTask"); !text.empty())
            task->SetSlowerTaskID(Clamp32(ParseDecimal(text)));
        // Starts from the periods a new task already has, and these count towards the limit too.
        // Entries keep their order in the file, and duplicates are not removed.
        std::vector<int> periods = task->GetValidPeriods();
        for (pugi::xml_node entry : constraints.child("validPeriods").children("period")) {
            if (periods.size() >= kMaxValidPeriods)
                break;
            periods.push_back(Clamp32(ParseDecimal(qe::Utf8ToWide(entry.child_value()))));
        }
        task->SetValidPeriods(periods);
    }
    if (!valid) {
        ReportInvalid(name);
        return nullptr;
    }
    return task;
}
