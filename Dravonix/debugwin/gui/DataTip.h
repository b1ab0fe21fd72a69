#pragma once
// TFXDataTip: the data tip of the editors. The owner arms it with a hot rectangle (screen coordinates) and the
// mouse position; when the mouse rests there for the hover delay the tip asks its owner through the
// WM_APP_DATATIP handshake (lParam 1: may the tip show; the owner sets the text and answers non-zero) and
// shows the text in a small popup beside the mouse. Leaving the hot rectangle, a key or a click hides it and
// tells the owner (lParam 0). One application-wide event filter watches the mouse for every tip.
#include <functional>

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/popupwin.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class wxPopupTransientWindow;
class wxPopupWindow;
class wxStaticText;
class wxWindow;

// Between a tip and its owner view (the one definition of the message: graph and text views take it from here).
inline constexpr unsigned WM_APP_DATATIP = 0x8017;

class TFXDataTip : public wxEvtHandler {
public:
    // The owner's answer to WM_APP_DATATIP (lParam 1 or 0).
    using Handshake = std::function<long(int lParam)>;
    TFXDataTip();
    ~TFXDataTip() override;
    bool Create(wxWindow* owner, Handshake handshake);
    // Arms the hover timer for the hot rectangle; a non-empty text is shown as it is without asking the owner
    // for one (the owner is still asked whether the tip may show).
    void SetText(const wxString& text, const wxRect& hotScreen, const wxPoint& mouseScreen);
    // The text shown (the owner sets it while answering the handshake).
    void SetTipText(const wxString& text);
    const wxString& GetTipText() const { return m_text; }
    void Show();
    void Hide();
    bool IsShown() const;
    static void SetHoverDelay(int ms);

    // The filter's part: the mouse moved to a screen point, or a key or a click arrived.
    void OnMouseAt(const wxPoint& screen);
    void OnKeyOrClick();

private:
    void OnTimer(wxTimerEvent&);
    wxWindow* m_owner = nullptr;
    Handshake m_handshake;
    // The owner window may destroy the popup first (it is its child).
    wxWeakRef<wxPopupWindow> m_popup;
    wxStaticText* m_label = nullptr;
    wxTimer m_timer;
    wxString m_text;
    wxRect m_hot;
    wxPoint m_mouse;
    bool m_armed = false;
};
