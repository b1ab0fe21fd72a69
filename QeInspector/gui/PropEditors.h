#pragma once
// The property grid's in-place editors, laid over the value of the current item: a single-line edit
// (CEditProp), an edit with a ".." browse button (CEditMix) and a drop-down list, editable or fixed
// (CComboProp). Each is made the first time an item of its type is opened and hidden between uses; they report
// to the grid by the codes of PropEditorCode, posted (queued) or sent (called at once) as each message says.
#include <functional>
#include <string>
#include <vector>

#include <wx/odcombo.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

class wxButton;

namespace skevora {

class CEditProp : public wxTextCtrl {
public:
    // `report` receives the codes: commit (posted on Enter, sent when the edit loses the focus), cancel (posted
    // on Escape).
    using Report = std::function<void(int code)>;
    CEditProp(wxWindow* parent, wxWindowID id, Report report);

    // Shows the edit with the text, all of it selected and the caret in view, and gives it the focus.
    void Open(const wxRect& rect, const std::wstring& text);
    // Hides the edit without the commit of its focus loss.
    void Withdraw();

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    Report m_report;
    bool m_dismissed = true;
};

class CEditMix : public wxPanel {
public:
    static constexpr int kEditId = 100;
    static constexpr int kButtonId = 101;
    static constexpr int kButtonWidth = 25;
    // `report` receives commit and cancel; `browse` is the sent browse request with the edit's text in and the
    // chosen value out (true when one was chosen).
    using Report = std::function<void(int code)>;
    using Browse = std::function<bool(std::wstring& text)>;
    CEditMix(wxWindow* parent, wxWindowID id, Report report, Browse browse);

    void Open(const wxRect& rect, const std::wstring& text, bool editable);
    void Withdraw();
    std::wstring GetText() const;
    CEditProp* Edit() const { return m_edit; }
    wxButton* Button() const { return m_button; }
    // The focus left the edit or the button for `next` (null: the toolkit did not say): the edit ends (commit)
    // unless the focus stays within the pair or a browse dialog runs.
    void FocusLeft(wxWindow* next);

private:
    void ArrangeChildren();
    void OnBrowse();
    bool HoldsFocus() const;

    CEditProp* m_edit = nullptr;
    wxButton* m_button = nullptr;
    Report m_report;
    Browse m_browse;
    bool m_browsing = false;
};

class CComboProp : public wxOwnerDrawnComboBox {
public:
    // `report` receives the list's codes: an entry selected (then a close), close on Enter (with the typed text of
    // an editable list), cancel on Escape, Backspace in a fixed list.
    using Report = std::function<void(int code, const std::wstring* typed)>;
    CComboProp(wxWindow* parent, wxWindowID id, bool editable, Report report);

    void Open(const wxRect& rect, const std::vector<std::wstring>& shown, int selection, const std::wstring& text);
    void Withdraw();
    bool IsEditableList() const { return m_editable; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void Post(int code, std::wstring typed = {}, bool withText = false);

    bool m_editable;
    Report m_report;
};

} // namespace skevora
