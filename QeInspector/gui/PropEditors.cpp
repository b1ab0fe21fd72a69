#include "QeInspector/gui/PropEditors.h"

#include <wx/button.h>
#include <wx/settings.h>

#include "QeInspector/PropertiesGrid.h"

namespace skevora {

// ---- CEditProp

CEditProp::CEditProp(wxWindow* parent, wxWindowID id, Report report)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_PROCESS_ENTER | wxBORDER_NONE | wxWANTS_CHARS),
      m_report(std::move(report))
{
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    Hide();
    Bind(wxEVT_KEY_DOWN, &CEditProp::OnKeyDown, this);
    Bind(wxEVT_KILL_FOCUS, &CEditProp::OnKillFocus, this);
    // Enter is a key press here (wxTE_PROCESS_ENTER keeps it from the dialog's default button).
    Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
}

void CEditProp::Open(const wxRect& rect, const std::wstring& text)
{
    SetSize(rect);
    ChangeValue(wxString(text));
    m_dismissed = false;
    Show();
    SetFocus();
    SelectAll();
    ShowPosition(GetLastPosition());
    // The toolkit places the caret when the focus arrives, after this: the text is selected again then.
    CallAfter([this] {
        if (!m_dismissed)
            SelectAll();
    });
}

void CEditProp::Withdraw()
{
    m_dismissed = true;
    Hide();
}

void CEditProp::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        CallAfter([this] {
            if (!m_dismissed)
                m_report(kEditorCommit);
        });
        return;
    }
    if (key == WXK_ESCAPE) {
        CallAfter([this] {
            if (!m_dismissed)
                m_report(kEditorCancel);
        });
        return;
    }
    // The clipboard keys go to the edit itself, not to accelerators of the application.
    if (event.ControlDown() && !event.AltDown()) {
        switch (key) {
        case 'C':
            Copy();
            return;
        case 'V':
            Paste();
            return;
        case 'X':
            Cut();
            return;
        default:
            break;
        }
    }
    event.Skip();
}

void CEditProp::OnKillFocus(wxFocusEvent& event)
{
    event.Skip();
    if (m_dismissed || !IsShown())
        return;
    // The browse button beside the edit takes the focus without ending the edit.
    if (auto* mix = dynamic_cast<CEditMix*>(GetParent())) {
        mix->FocusLeft(event.GetWindow());
        return;
    }
    m_report(kEditorCommit);
}

// ---- CEditMix

CEditMix::CEditMix(wxWindow* parent, wxWindowID id, Report report, Browse browse)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS), m_report(std::move(report)),
      m_browse(std::move(browse))
{
    Hide();
    SetBackgroundColour(*wxWHITE);
    m_edit = new CEditProp(this, kEditId, [this](int code) {
        if (code == kEditorCommit)
            m_report(kEditorCommit); // forwarded as a sent commit
        else if (code == kEditorCancel)
            CallAfter([this] { m_report(kEditorCancel); });
    });
    m_edit->SetBackgroundColour(*wxWHITE);
    m_button = new wxButton(this, kButtonId, "..", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_button->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // Leaving the browse edit from its button ends the edit as leaving the edit does.
        FocusLeft(event.GetWindow());
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { ArrangeChildren(); });
}

void CEditMix::ArrangeChildren()
{
    const wxSize size = GetClientSize();
    const int edit = std::max(0, size.x - kButtonWidth);
    m_edit->SetSize(0, 0, edit, size.y);
    m_button->SetSize(edit, 0, std::min(kButtonWidth, size.x), size.y);
}

void CEditMix::Open(const wxRect& rect, const std::wstring& text, bool editable)
{
    SetSize(rect);
    ArrangeChildren();
    Show();
    m_edit->SetEditable(editable);
    m_edit->Open(wxRect(0, 0, std::max(0, rect.width - kButtonWidth), rect.height), text);
}

void CEditMix::Withdraw()
{
    m_edit->Withdraw();
    Hide();
}

std::wstring CEditMix::GetText() const
{
    return m_edit->GetValue().ToStdWstring();
}

void CEditMix::FocusLeft(wxWindow* next)
{
    // The browse dialog takes the focus while it runs: the edit waits for its answer.
    if (m_browsing || !IsShown())
        return;
    if (next) {
        if (next != m_edit && next != m_button)
            m_report(kEditorCommit);
        return;
    }
    // The toolkit does not always name the window the focus goes to (a click on the button gives it the focus
    // before the click ends): looked at once the focus arrived, so that the click still finds the button shown.
    CallAfter([this] {
        if (!m_browsing && IsShown() && !HoldsFocus())
            m_report(kEditorCommit);
    });
}

bool CEditMix::HoldsFocus() const
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == m_edit || focus == m_button || focus == this);
}

void CEditMix::OnBrowse()
{
    std::wstring text = GetText();
    m_browsing = true;
    const bool chosen = m_browse(text);
    m_browsing = false;
    if (!chosen) {
        // Cancelled: the edit goes on where it was.
        if (IsShown())
            m_edit->SetFocus();
        return;
    }
    m_edit->ChangeValue(wxString(text));
    CallAfter([this] {
        if (IsShown())
            m_report(kEditorCommit);
    });
}

// ---- CComboProp

CComboProp::CComboProp(wxWindow* parent, wxWindowID id, bool editable, Report report)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           (editable ? wxTE_PROCESS_ENTER : wxCB_READONLY) | wxBORDER_SIMPLE | wxWANTS_CHARS),
      m_editable(editable), m_report(std::move(report))
{
    Hide();
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        Post(kListSelected);
        Post(kEditorCommit);
    });
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (m_editable && IsShown())
            Post(kListTextChanged);
    });
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Post(kEditorCommit, GetValue().ToStdWstring(), true); });
    Bind(wxEVT_KEY_DOWN, &CComboProp::OnKeyDown, this);
    if (wxTextCtrl* text = GetTextCtrl())
        text->Bind(wxEVT_KEY_DOWN, &CComboProp::OnKeyDown, this);
}

void CComboProp::Post(int code, std::wstring typed, bool withText)
{
    CallAfter([this, code, typed, withText] {
        if (IsShown())
            m_report(code, withText ? &typed : nullptr);
    });
}

void CComboProp::OnKeyDown(wxKeyEvent& event)
{
    if (IsPopupShown()) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        Post(kEditorCancel);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        Post(kEditorCommit, GetValue().ToStdWstring(), m_editable);
        return;
    case WXK_BACK:
        // In the editable list Backspace corrects the typed text; in the fixed one it goes to the first entry.
        if (!m_editable) {
            Post(kListBackspace);
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}

void CComboProp::Open(const wxRect& rect, const std::vector<std::wstring>& shown, int selection,
                      const std::wstring& text)
{
    Clear();
    for (const std::wstring& entry : shown)
        Append(wxString(entry));
    SetSize(rect);
    if (m_editable)
        ChangeValue(wxString(text));
    else if (selection >= 0)
        SetSelection(selection);
    else
        SetSelection(wxNOT_FOUND);
    Show();
    SetFocus();
}

void CComboProp::Withdraw()
{
    if (IsPopupShown())
        wxOwnerDrawnComboBox::Dismiss();
    Hide();
}

} // namespace skevora
