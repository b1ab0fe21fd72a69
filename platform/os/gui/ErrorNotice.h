#pragma once
// Program errors (QE_PROGRAM_ERROR) reported to the user: whatever thread reports, the report goes on as
// before (stderr and trace) and a notice is shown on the UI thread, one per burst - reports that arrive
// while a notice is pending are counted into it. The reporting thread never waits.
#include <functional>
#include <string>

namespace qe {
struct ProgramErrorInfo;

struct ErrorBurst {
    unsigned count = 0;     // reports in the burst
    std::wstring firstText; // "<source>(<line>): <text>" of the first
};
// How the notice is shown (default: a warning in wx's log window). Runs on the UI thread.
using ErrorNoticeShow = std::function<void(const ErrorBurst&)>;

// Installs the reporter (keeping the previous one as well); `show` replaces the default notice.
void InstallProgramErrorNotice(ErrorNoticeShow show = {});
// Back to the reporter that was there before the installation.
void RemoveProgramErrorNotice();
} // namespace qe
