#pragma once
// The designer's output window: a read-only text window (multi-line, both scroll bars, no wrapping, a thin border,
// the profile's font "OutWFontName"/"OutWFontDim" of section "Settings", default Courier at 10 points) showing
// the COutputText the page manager and the frame write to from any thread. Written text is taken on the
// user-interface thread at most once per event-loop turn, a chunk of lines at a time, and the view then shows its
// end. A double click selects the line under the pointer (its text, without the line break) and notifies
// NM_DBLCLK; below the last line it does nothing. A right button release notifies NM_RCLICK. Ctrl+C copies.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <wx/textctrl.h>
#include <wx/timer.h>

#include "SkevoraStudio/shell/core/OutputText.h"

namespace skevora {

// Lines written into the window in one turn of the event loop at most.
inline constexpr std::size_t kChunkLines = 512;

// The notification codes the window sends (as WM_NOTIFY codes).
inline constexpr int kNmDblClk = -3, kNmRClick = -5;

class CDockOutputWnd : public wxTextCtrl {
public:
    // code: kNmDblClk or kNmRClick; the window's control id.
    using NotifyFunc = std::function<void(int code, int controlId)>;

    CDockOutputWnd(wxWindow* parent, int controlId, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);
    ~CDockOutputWnd() override;

    // The output interface handed to the page manager.
    COutputText& Output() { return m_output; }
    // Brings the window up to date now (the user-interface thread); whether it changed.
    bool Sync();
    // Selects the line at the client point and notifies a double click; false (nothing) below the last line.
    bool SelectLineAt(const wxPoint& client);
    void SetNotify(NotifyFunc notify) { m_notify = std::move(notify); }
    // The font of the profile's "OutWFontName" and "OutWFontDim" (tenths of a point).
    static wxFont ProfileFont();

private:
    void ScheduleSync();
    bool Apply(const COutputViewSync::Step& step);
    void RememberSelection();

    COutputText m_output;
    // A smaller chunk than the IDE's tabs: a turn of the loop stays short on a busy machine.
    COutputViewSync m_sync{kChunkLines};
    wxTimer m_more;
    std::atomic<bool> m_syncPending{false};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    NotifyFunc m_notify;
};

} // namespace skevora
