#pragma once
// Collects the texts of the program errors reported while it lives (instead of the installed reporter).
#include <string>
#include <vector>

#include "QeBase/ProgramError.h"

class ProgramErrorCatcher {
public:
    ProgramErrorCatcher()
        : m_previous(
              qe::SetProgramErrorReporter([this](const qe::ProgramErrorInfo& info) { texts.push_back(info.text); }))
    {}
    ~ProgramErrorCatcher() { qe::SetProgramErrorReporter(m_previous); }
    ProgramErrorCatcher(const ProgramErrorCatcher&) = delete;
    ProgramErrorCatcher& operator=(const ProgramErrorCatcher&) = delete;

    std::vector<std::wstring> texts;

private:
    qe::ProgramErrorReporter m_previous;
};
