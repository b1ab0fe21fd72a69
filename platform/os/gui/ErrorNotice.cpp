/*
 * Gathers program errors from all threads into bursts and shows each burst on the UI thread.
 * Report counts the error, passes it to the earlier reporter and queues ShowPending, which takes
 * the burst and shows it. The state is shared under one lock, which is released before any
 * reporter or notice is called.
 */
#include "os/gui/ErrorNotice.h"

#include <cstdio>
#include <mutex>

#include <wx/app.h>
#include <wx/log.h>

#include "QeBase/ProgramError.h"
#include "os/Utf8.h"

namespace qe {
namespace {
struct NoticeState {
    std::mutex lock;
    ErrorBurst pending;
    bool queued = false;
    ErrorNoticeShow show;
    ProgramErrorReporter previous;
    bool installed = false;
};
NoticeState& State()
{
    static NoticeState state;
    return state;
}

void ShowPending()
{
    NoticeState& s = State();
    ErrorBurst burst;
    ErrorNoticeShow show;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Burst and flag are reset together, so an error reported while the notice is showing
        // starts a new burst and queues its own notice.
        burst = s.pending;
        s.pending = {};
        s.queued = false;
        show = s.show;
    }
    if (burst.count == 0)
        return;
    if (show) {
        show(burst);
        return;
    }
    wxString text = wxString::Format("Internal program error: %s", wxString(burst.firstText));
    // Three reports give the first text and "(and 2 more)".
    if (burst.count > 1)
        text += wxString::Format(" (and %u more)", burst.count - 1);
    wxLogWarning("%s", text);
}

void Report(const ProgramErrorInfo& info)
{
    NoticeState& s = State();
    ProgramErrorReporter previous;
    bool queue = false;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        previous = s.previous;
        if (s.pending.count++ == 0)
            s.pending.firstText =
                WideFromUtf8(info.sourceName) + L"(" + std::to_wstring(info.line) + L"): " + info.text;
        // Reports made before the application object exists are only counted; the first one after
        // that queues the notice for all of them.
        if (!s.queued && wxTheApp) {
            s.queued = true;
            queue = true;
        }
    }
    // Called outside the lock: the mutex is not recursive, so a reporter that led back here would
    // block.
    if (previous)
        previous(info);
    else
        std::fprintf(stderr, "Program error in %s(%d)%s%ls\n", info.sourceName.c_str(), info.line,
                     info.text.empty() ? "" : ": ", info.text.c_str());
    if (queue)
        wxTheApp->CallAfter(&ShowPending);
}
} // namespace

void InstallProgramErrorNotice(ErrorNoticeShow show)
{
    NoticeState& s = State();
    ProgramErrorReporter previous = SetProgramErrorReporter(&Report);
    std::lock_guard<std::mutex> guard(s.lock);
    s.show = std::move(show);
    // On a repeated installation the reporter just replaced is Report itself; saving it would make
    // Report call itself without end. The new notice function is still taken.
    if (!s.installed)
        s.previous = std::move(previous);
    s.installed = true;
}

void RemoveProgramErrorNotice()
{
    NoticeState& s = State();
    ProgramErrorReporter previous;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Without this, a removal with nothing installed would set an empty reporter over the
        // current one.
        if (!s.installed)
            return;
        s.installed = false;
        previous = std::move(s.previous);
        // A notice already queued still runs after the removal, in its default form.
        s.show = {};
    }
    SetProgramErrorReporter(previous);
}
} // namespace qe
