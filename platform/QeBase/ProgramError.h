#pragma once
// Report of an internal inconsistency ("cannot happen" states). The caller goes on or fails on its own;
// the report never blocks, so it is safe on worker threads.
#include <functional>
#include <string>

void ProgramError(const char* sourceName, int line);
void ProgramError(const char* sourceName, int line, const std::wstring& text);

namespace qe {
// What a program error report looks like once it is taken apart; handed to the installed reporter.
struct ProgramErrorInfo {
    std::string sourceName;
    int line = 0;
    std::wstring text;
};
// Replaces where reports go (default: a line on stderr and a trace). Returns the previous reporter.
// The reporter is called on the reporting thread; it must not wait for a user interface.
using ProgramErrorReporter = std::function<void(const ProgramErrorInfo&)>;
ProgramErrorReporter SetProgramErrorReporter(ProgramErrorReporter reporter);
// Number of reports since the process started (tests check that nothing inconsistent happened).
unsigned ProgramErrorCount();
} // namespace qe

#define QE_PROGRAM_ERROR() ::ProgramError(__FILE__, __LINE__)
#define QE_PROGRAM_ERROR_TEXT(text) ::ProgramError(__FILE__, __LINE__, (text))
