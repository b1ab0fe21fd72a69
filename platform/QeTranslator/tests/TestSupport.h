#pragma once
// Helpers shared by the model tests.
#include <string>

#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcObject.h"

// Restores the process-wide case rule when a test ends.
class CaseRuleGuard {
public:
    explicit CaseRuleGuard(bool sensitive) : m_saved(CPlcObject::GetCaseSensitivity())
    {
        CPlcObject::SetCaseSensitivity(sensitive);
    }
    ~CaseRuleGuard() { CPlcObject::SetCaseSensitivity(m_saved); }

private:
    bool m_saved;
};

// Every message of an error list, one per line (for test failure output).
inline std::wstring ErrorsOf(CPlcErrors& errors)
{
    std::wstring all;
    errors.GoTop();
    for (std::wstring line = errors.GetNextErrorString(); !line.empty(); line = errors.GetNextErrorString())
        all += line + L"\n";
    return all;
}
