#pragma once
// A document window of the main frame's client area that shows an HTML page (the designer's welcome page) in an
// HTML view filling it. When it goes it tells its owner (the frame clears its reference and may open a new one).
#include <functional>

#include <wx/aui/tabmdi.h>
#include <wx/html/htmlwin.h>

namespace skevora {

class CHtmlChildWnd : public wxAuiMDIChildFrame {
public:
    CHtmlChildWnd(wxAuiMDIParentFrame* parent, const wxString& title);
    ~CHtmlChildWnd() override;

    // Shows the page of that file or address; false when it cannot be loaded.
    bool Navigate(const wxString& location);
    wxHtmlWindow* Browser() const { return m_browser; }
    // Called once when the window is destroyed.
    void SetOnGone(std::function<void()> gone) { m_gone = std::move(gone); }

private:
    wxHtmlWindow* m_browser = nullptr;
    std::function<void()> m_gone;
};

} // namespace skevora
