/*
 * Shows a small text popup once the mouse has rested in a hot rectangle. SetText arms a tip and
 * starts its one-shot timer; OnTimer asks the owner's handshake and calls Show on a non-zero
 * answer. Created tips stand in one shared list, through which a single event filter passes on
 * mouse moves, keys and clicks, and through which Show hides the others. Create has to come first,
 * as SetText does nothing without an owner.
 */
#include "Dravonix/debugwin/gui/DataTip.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/eventfilter.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
// In milliseconds and shared by all tips; a change counts from the next start of a timer.
int g_hoverDelay = 500;

// The application-wide filter: every tip hears the mouse, the keys and the clicks.
class CTipFilter : public wxEventFilter {
public:
    // Not owned: a tip enters itself in Create and leaves in its destructor.
    std::vector<TFXDataTip*> tips;
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MOTION) {
            const wxPoint at = wxGetMousePosition();
            // Walks a copy, because hiding a tip calls its owner, whose code may change the list.
            for (TFXDataTip* tip : std::vector<TFXDataTip*>(tips))
                tip->OnMouseAt(at);
        } else if (type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN ||
                   type == wxEVT_MOUSEWHEEL) {
            for (TFXDataTip* tip : std::vector<TFXDataTip*>(tips))
                tip->OnKeyOrClick();
        }
        // Lets the event go on to its normal handling; the filter only listens.
        return Event_Skip;
    }
};

CTipFilter& Filter()
{
    static CTipFilter filter;
    return filter;
}
} // namespace

TFXDataTip::TFXDataTip() : m_timer(this)
{
    Bind(wxEVT_TIMER, &TFXDataTip::OnTimer, this);
}

TFXDataTip::~TFXDataTip()
{
    m_timer.Stop();
    auto& tips = Filter().tips;
    const auto it = std::find(tips.begin(), tips.end(), this);
    if (it != tips.end()) {
        tips.erase(it);
        // The last tip takes the filter away.
        if (tips.empty())
            wxEvtHandler::RemoveFilter(&Filter());
    }
    if (m_popup)
        m_popup->Destroy();
}

void TFXDataTip::SetHoverDelay(int ms)
{
    g_hoverDelay = std::max(ms, 1);
}

bool TFXDataTip::Create(wxWindow* owner, Handshake handshake)
{
    if (!owner || m_owner)
        return false;
    m_owner = owner;
    m_handshake = std::move(handshake);
    m_popup = new wxPopupWindow(owner, wxBORDER_SIMPLE);
    m_popup->SetName("dataTip");
    m_popup->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    m_label = new wxStaticText(m_popup, wxID_ANY, "");
    m_label->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_label, 0, wxALL, 3);
    m_popup->SetSizer(sizer);
    auto& tips = Filter().tips;
    // Only the first tip registers the filter, matching the removal by the last one.
    if (tips.empty())
        wxEvtHandler::AddFilter(&Filter());
    tips.push_back(this);
    return true;
}

void TFXDataTip::SetText(const wxString& text, const wxRect& hotScreen, const wxPoint& mouseScreen)
{
    if (!m_owner)
        return;
    // The same rectangle leaves a visible tip alone, which avoids flicker; the new text is then
    // ignored.
    if (IsShown() && hotScreen == m_hot)
        return;
    Hide();
    m_text = text;
    m_hot = hotScreen;
    m_mouse = mouseScreen;
    m_armed = true;
    m_timer.StartOnce(g_hoverDelay);
}

void TFXDataTip::SetTipText(const wxString& text)
{
    m_text = text;
    if (m_label) {
        m_label->SetLabel(text);
        m_popup->Layout();
        m_popup->Fit();
        // As wide as the longest line and 8 pixels.
        int widest = 0;
        // The zero as escape character keeps backslashes in the text as they are.
        for (const wxString& line : wxSplit(text, '\n', '\0'))
            widest = std::max(widest, m_label->GetTextExtent(line).x);
        m_popup->SetSize(widest + 8, m_popup->GetSize().y);
    }
}

void TFXDataTip::Show()
{
    if (!m_popup || m_text.empty())
        return;
    // One tip in the whole program.
    for (TFXDataTip* other : std::vector<TFXDataTip*>(Filter().tips))
        if (other != this && other->IsShown())
            other->Hide();
    SetTipText(m_text);
    m_popup->Move(m_mouse + wxPoint(12, 18));
    m_popup->Show();
}

void TFXDataTip::Hide()
{
    m_timer.Stop();
    // Taken before hiding, so the owner hears 0 only if a popup was really visible; cancelling a
    // waiting tip is silent.
    const bool wasShown = IsShown();
    m_armed = false;
    if (m_popup && wasShown)
        m_popup->Hide();
    if (wasShown && m_handshake)
        m_handshake(0);
}

bool TFXDataTip::IsShown() const
{
    return m_popup && m_popup->IsShown();
}

void TFXDataTip::OnMouseAt(const wxPoint& screen)
{
    if ((m_armed || IsShown()) && !m_hot.Contains(screen)) {
        Hide();
        return;
    }
    // The mouse must rest: every move inside the hot rectangle starts the wait again.
    if (m_armed && !IsShown() && screen != m_mouse) {
        m_mouse = screen;
        m_timer.StartOnce(g_hoverDelay);
    }
}

void TFXDataTip::OnKeyOrClick()
{
    if (m_armed || IsShown())
        Hide();
}

void TFXDataTip::OnTimer(wxTimerEvent&)
{
    // Checks the position again, since the mouse may have left without a motion event reaching
    // this program.
    if (!m_armed || !m_owner || !m_hot.Contains(wxGetMousePosition()))
        return;
    // Kept because the handshake may empty the text; if it is empty afterwards, the text given to
    // SetText is shown.
    const wxString given = m_text;
    if (!m_handshake || m_handshake(1) == 0)
        return;
    if (m_text.empty())
        m_text = given;
    Show();
}
