#include "QeBase/ProgramError.h"

#include "QeLogging/AltTrace.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_reporterLock;
qe::ProgramErrorReporter g_reporter;
std::atomic<unsigned> g_count{0};

void DefaultReport(const qe::ProgramErrorInfo& info)
{
    std::fprintf(stderr, "Program error in %s(%d)%s%ls\n", info.sourceName.c_str(), info.line,
                 info.text.empty() ? "" : ": ", info.text.c_str());
}

void Report(qe::ProgramErrorInfo info)
{
    ++g_count;
    // Every report also goes to the trace, whatever reporter is installed, so a trace file shows the
    // fault among the lines that led to it. Any enabled channel shows it.
    AltTraceInN(0xFFFFFFFFu, L"Program error in %s(%d)%s%s",
                std::wstring(info.sourceName.begin(), info.sourceName.end()), info.line,
                info.text.empty() ? L"" : L": ", info.text);
    qe::ProgramErrorReporter reporter;
    {
        std::lock_guard<std::mutex> lock(g_reporterLock);
        reporter = g_reporter;
    }
    if (reporter)
        reporter(info);
    else if (!(qe::trace::GetMask() != 0 && qe::trace::GetOutputFile().empty()))
        DefaultReport(info); // not already on stderr through the trace
}
} // namespace

void ProgramError(const char* sourceName, int line)
{
    Report({sourceName ? sourceName : "", line, {}});
}

void ProgramError(const char* sourceName, int line, const std::wstring& text)
{
    Report({sourceName ? sourceName : "", line, text});
}

namespace qe {
ProgramErrorReporter SetProgramErrorReporter(ProgramErrorReporter reporter)
{
    std::lock_guard<std::mutex> lock(g_reporterLock);
    std::swap(g_reporter, reporter);
    return reporter;
}

unsigned ProgramErrorCount()
{
    return g_count.load();
}
} // namespace qe
