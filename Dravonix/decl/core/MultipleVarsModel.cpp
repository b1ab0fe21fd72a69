/*
 * Turns a prefix, counter and suffix into a list of variable names and adds one variable per name.
 * The counter test gates counting, name generation and the example text alike. CheckOk reports the
 * first failing condition as a message id and calls the caller's predicate only on a complete
 * series. CreateMultipleVariables works on a finished name list and does not repeat those checks.
 */
#include "Dravonix/decl/core/MultipleVarsModel.h"

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "QeTranslator/PlcVar.h"

bool CMultipleVarsModel::CountersValid() const
{
    return from >= 0 && to >= 0 && step > 0 && from < to;
}

long long CMultipleVarsModel::CountNames() const
{
    if (!CountersValid())
        return 0;
    // The division drops a partial last step: 1 to 10 by 4 gives 9 / 4 + 1 = 3 names (1, 5, 9). In
    // int, 0 to INT_MAX by 1 would overflow at the + 1.
    return (static_cast<long long>(to) - from) / step + 1;
}

bool CMultipleVarsModel::GetNames(std::vector<std::wstring>& names, int limit) const
{
    names.clear();
    if (!CountersValid() || prefix.empty())
        return false;
    // The counter in 64 bits: the step after the last name may pass INT_MAX.
    for (long long n = from; n <= to && int(names.size()) < limit; n += step)
        names.push_back(prefix + std::to_wstring(n) + suffix);
    // Judges the whole series, not the part generated: 1 to 10 with limit 5 fills five names and
    // still answers true, while 0 to 10000 by 1 fills 10000 names and answers false.
    return CountNames() <= kMaxNames;
}

std::wstring CMultipleVarsModel::ExampleLine() const
{
    if (!CountersValid() || prefix.empty())
        return {};
    std::wstring text;
    // The length is tested before each name is appended, so the last one may carry the text past
    // 30. Prefix "Var" from 1 stops after "Var6 ", at exactly 30 characters.
    for (long long n = from; n <= to && text.size() < 30; n += step)
        text += prefix + std::to_wstring(n) + suffix + L" ";
    return text;
}

unsigned CMultipleVarsModel::CheckOk(const std::function<bool(const std::wstring&)>& valid,
                                     std::wstring& badName) const
{
    if (prefix.empty())
        return kNoName;
    if (typeName.empty())
        return kNoType;
    if (!CountersValid())
        return kBadCounters;
    if (CountNames() > kMaxNames)
        return kTooMany;
    std::vector<std::wstring> names;
    // The result can be ignored: each case in which GetNames answers false has been refused above.
    GetNames(names);
    for (const std::wstring& name : names)
        if (!valid(name)) {
            badName = name;
            return kNameExists;
        }
    return 0;
}

int CreateMultipleVariables(CPLCVarsDocument& data, const std::vector<std::wstring>& names,
                            const std::wstring& typeName, int attribute, std::wstring& failed)
{
    failed.clear();
    CPlcVar model(L"", typeName);
    model.SetAttribute(attribute);
    int added = 0;
    // One model serves all names; only its name changes between calls. If the second of three
    // names is refused, the answer is 1 and failed holds that second name.
    for (const std::wstring& name : names) {
        model.SetName(name);
        if (!data.AddVariable(&model, nullptr, false)) {
            failed = name;
            break;
        }
        ++added;
    }
    return added;
}
