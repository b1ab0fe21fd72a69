// Program-to-task assignments, task period checks and protected POUs of the project manager.
#include <algorithm>

#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcTask.h"

namespace {
// Texts for ValidateTaskPeriod. Their placeholders must match the arguments passed there:
// multiple, greater and less take the task, the other task, a value and its unit; minimum and
// maximum take the task, a value and its unit; invalid takes the task alone.
constexpr unsigned kMsgMinimum = 20201;
constexpr unsigned kMsgMaximum = 20202;
constexpr unsigned kMsgMultiple = 20203;
constexpr unsigned kMsgInvalid = 20204;
constexpr unsigned kMsgGreater = 20205;
constexpr unsigned kMsgLess = 20206;

// A period as shown in messages: milliseconds below one second, else seconds.
struct ShownPeriod {
    int value;
    const wchar_t* unit;
};
// Takes microseconds and keeps whole units only: 20000 is shown as 20 ms and 2000000 as 2 s.
ShownPeriod Shown(long long us)
{
    if (us < 1000000)
        return {int(us / 1000), L"ms"};
    return {int(us / 1000000), L"s"};
}

const CPrjManager::CTaskConfData* EntryOf(int id, const std::vector<CPrjManager::CTaskConfData>& all)
{
    // A negative id stands for no related task, and the null result makes the caller skip that
    // check.
    if (id < 0)
        return nullptr;
    for (const auto& entry : all)
        if (entry.task && entry.task->GetID() == id)
            return &entry;
    return nullptr;
}
} // namespace

// The modules are read in a fixed sequence: auxiliary modules with an order number, ascending,
// then the main module, the remaining auxiliary modules and the libraries. Auxiliary orders 0, 5
// and 2 thus give the third, the second, main, the first.
CProgramToTaskAssignments CPrjManager::GetProgramToTaskAssignments()
{
    const auto& sources = m_workspace.GetAuxSources();
    std::vector<std::pair<int, CPlcModule*>> ordered;
    std::vector<CPlcModule*> others;
    for (std::size_t i = 0; i < m_auxModules.size(); ++i) {
        // Sources and modules are matched by index; a module without a source entry counts as
        // unordered.
        const int order = i < sources.size() ? sources[i].m_order : 0;
        if (order != 0)
            ordered.emplace_back(order, m_auxModules[i].get());
        else
            others.push_back(m_auxModules[i].get());
    }
    // Stable, so modules with equal order numbers stay in project order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CPlcModule*> modules;
    for (const auto& [order, module] : ordered)
        modules.push_back(module);
    modules.push_back(m_mainModule.get());
    modules.insert(modules.end(), others.begin(), others.end());
    for (const auto& module : m_libModules)
        modules.push_back(module.get());
    // The main module's tasks are read into the project's resource.
    CProgramToTaskAssignments table;
    for (CPlcModule* module : modules) {
        // The resource's tasks go in just ahead of the main module's own. Without a main module
        // both pointers are null, and the resource's tasks are still added.
        if (module == m_mainModule.get() && m_resource2)
            table.AddTasks(m_resource2->GetTaskList());
        if (module)
            table.AddTasks(module->GetTasks());
    }
    return table;
}

// Checks the period first against related tasks, then against the task's own limits, and stops at
// the first violation. All periods are in microseconds; those of the other tasks come from all,
// not from the task objects. The message is optional and stays unchanged on success.
bool CPrjManager::ValidateTaskPeriod(const CPlcTask& task, int period, bool configured,
                                     const std::vector<CTaskConfData>& all, std::wstring* message)
{
    const auto fail = [&](unsigned number, auto... args) {
        if (message)
            *message = qe::store::FormatString(number, args...);
        return false;
    };
    const std::wstring& name = task.GetName();
    if (const CTaskConfData* base = EntryOf(task.GetBaseTaskID(), all); base && base->period > 0) {
        const long long p = base->period;
        // The period must be a true multiple of the base: with 10000, a period of 20000 passes,
        // while 10000 itself and 25000 are refused.
        if (period <= p || period % p != 0) {
            const ShownPeriod shown = Shown(p);
            return fail(kMsgMultiple, name, base->task->GetName(), shown.value, shown.unit);
        }
    }
    if (const CTaskConfData* faster = EntryOf(task.GetFasterTaskID(), all); faster && faster->period > 0) {
        // Equal periods are refused here and in the next check, so the order of the tasks stays
        // strict.
        if (period <= (long long)(faster->period)) {
            const ShownPeriod shown = Shown(faster->period);
            return fail(kMsgGreater, name, faster->task->GetName(), shown.value, shown.unit);
        }
    }
    if (const CTaskConfData* slower = EntryOf(task.GetSlowerTaskID(), all); slower && slower->period > 0) {
        if (period >= (long long)(slower->period)) {
            const ShownPeriod shown = Shown(slower->period);
            return fail(kMsgLess, name, slower->task->GetName(), shown.value, shown.unit);
        }
    }
    // An unconfigured task has to respect its neighbours only; its own limits are not looked at.
    if (!configured)
        return true;
    // A negative minimum means none is set; the limit of 1 then still rules out zero and negative
    // periods.
    const int minimum = task.GetMinPeriod() < 0 ? 1 : task.GetMinPeriod();
    if (period < minimum) {
        const ShownPeriod shown = Shown(minimum);
        return fail(kMsgMinimum, name, shown.value, shown.unit);
    }
    // A negative maximum means that there is no upper limit.
    if (task.GetMaxPeriod() >= 0 && period > task.GetMaxPeriod()) {
        const ShownPeriod shown = Shown(task.GetMaxPeriod());
        return fail(kMsgMaximum, name, shown.value, shown.unit);
    }
    const std::vector<int>& valid = task.GetValidPeriods();
    // An empty list allows every period within the limits; otherwise the period must match an
    // entry exactly.
    if (valid.empty() || std::find(valid.begin(), valid.end(), period) != valid.end())
        return true;
    return fail(kMsgInvalid, name);
}

bool CPrjManager::TaskIsEmpty(const CPlcTask* task)
{
    if (!task)
        return false;
    const CProgramToTaskAssignments assignments = GetProgramToTaskAssignments();
    std::vector<std::wstring> names;
    assignments.GetTaskNames(names);
    // A task that the table does not know has no programs either, so it counts as empty.
    if (std::find(names.begin(), names.end(), task->GetName()) == names.end())
        return true;
    std::vector<std::wstring> programs;
    assignments.GetProgramNames(task->GetName(), programs);
    return programs.empty();
}

enuEncDecodeResult CPrjManager::EncodePOU(CPlcProgram* pou, const std::wstring& password)
{
    // Nothing is done in these cases, yet the result is encdecOk; whether the POU is encoded has
    // to be asked of the POU itself.
    if (!pou || pou->isEncoded() || password.empty())
        return encdecOk;
    std::wstring encoded;
    const enuEncDecodeResult result = m_encoder.EncodeString(pou->GetSourceText(), password, encoded);
    // The encoder wrote to a local string, so a failure leaves the POU as it was.
    if (result != encdecOk)
        return result;
    pou->SetEncodedText(encoded);
    pou->SetReadOnly(true);
    pou->setEncoded(true);
    // The plain text is dropped only once the encoded text is stored.
    pou->SetSourceText(L"");
    return encdecOk;
}

enuEncDecodeResult CPrjManager::DecodePOU(CPlcProgram* pou, const std::wstring& password, bool keepProtection)
{
    if (!pou || !pou->isEncoded())
        return encdecOk;
    std::wstring text;
    const enuEncDecodeResult result = m_encoder.DecodeString(pou->GetEncodedText(), password, text);
    if (result != encdecOk)
        return result;
    pou->SetSourceText(text);
    // Otherwise the POU stays encoded and read-only but holds its plain text beside the encoded
    // one.
    if (!password.empty() && !keepProtection) {
        pou->SetEncodedText(L"");
        pou->setEncoded(false);
        pou->SetReadOnly(false);
    }
    return encdecOk;
}

enuEncDecodeResult CPrjManager::DecodeAllPOUs(CPlcModule* module, const std::wstring& password, bool keepProtection)
{
    if (!module)
        return encdecOk;
    for (CPlcObjList* list : {&module->GetFunctions(), &module->GetFunctionBlocks(), &module->GetPrograms()}) {
        for (CPlcObject* object : *list) {
            auto* pou = dynamic_cast<CPlcProgram*>(object);
            if (!pou || pou->IsEmbedded())
                continue;
            const enuEncDecodeResult result = DecodePOU(pou, password, keepProtection);
            // The first failure ends the run; POUs handled before it stay decoded.
            if (result != encdecOk)
                return result;
            // Also reached for POUs that were not encoded, as DecodePOU reports encdecOk for them.
            if (!CPlcObject::GetCaseSensitivity())
                pou->MakeUpper();
        }
    }
    return encdecOk;
}
