/*
 * Shows an HTML page in a tabbed child frame and runs the owner's callback as the frame is
 * destroyed.
 */
#include "SkevoraStudio/shell/gui/HtmlChildWnd.h"

#include <wx/filename.h>
#include <wx/sizer.h>

namespace skevora {

CHtmlChildWnd::CHtmlChildWnd(wxAuiMDIParentFrame* parent, const wxString& title)
    : wxAuiMDIChildFrame(parent, wxID_ANY, title)
{
    m_browser = new wxHtmlWindow(this, 0, wxPoint(0, 0), wxSize(300, 300), wxHW_DEFAULT_STYLE, "htmlChild");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_browser, 1, wxEXPAND);
    SetSizer(sizer);
}

CHtmlChildWnd::~CHtmlChildWnd()
{
    // The callback is moved out of the member before it runs, so it cannot be run a second time.
    if (auto gone = std::move(m_gone))
        gone();
}

bool CHtmlChildWnd::Navigate(const wxString& location)
{
    if (wxFileName::FileExists(location))
        return m_browser->LoadFile(wxFileName(location));
    return m_browser->LoadPage(location);
}

} // namespace skevora
