#pragma once
// Helpers shared by the model tests.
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
