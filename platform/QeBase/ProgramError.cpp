#include "QeBase/ProgramError.h"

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
    qe::ProgramErrorReporter reporter;
    {
        std::lock_guard<std::mutex> lock(g_reporterLock);
        reporter = g_reporter;
    }
    if (reporter)
        reporter(info);
    else
        DefaultReport(info);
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
