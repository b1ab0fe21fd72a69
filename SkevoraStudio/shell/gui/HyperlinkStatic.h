#pragma once
// A static text that opens its link target (a file or an address) when clicked over its text: underlined, blue,
// red while the pointer is over the text, centred in its area on its parent's background. Only the text's width
// (centred, full height) is the link: a click beside it does nothing. The link goes to the desktop's opener
// (ShellExecute "open": xdg-open).
#include <wx/control.h>

namespace skevora {

class CHyperlinkStatic : public wxControl {
public:
    CHyperlinkStatic(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& position = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);

    void SetLinkTarget(const wxString& target) { m_target = target; }
    const wxString& GetLinkTarget() const { return m_target; }
    void SetLabel(const wxString& text) override;
    // The part of the client area that is the link: the text's width, centred, full height.
    wxRect HitArea() const;
    bool IsHovering() const { return m_hover; }
    bool HasTransparentBackground() override { return true; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    wxFont UnderlinedFont() const;
    wxSize TextExtent() const;

    wxString m_text;
    wxString m_target;
    bool m_hover = false;
};

} // namespace skevora
