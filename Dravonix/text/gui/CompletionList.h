#pragma once
// The completion popup of the text views and of single-line edits: CAutoCompleteList (a list of names with
// icons over a CCompletionList, placed in its host's window below or above the caret line), the tip window
// CToolTip2 (bold parts marked "<b>") and CAutoCompleteEdit (a text control with completion).
#include <functional>
#include <memory>
#include <string>

#include <wx/textctrl.h>
#include <wx/vlbox.h>

#include "text/gui/IconListBox.h"
#include "text/model/Completion.h"

class CPrjManager;

class CToolTip2 : public wxWindow {
public:
    explicit CToolTip2(wxWindow* parent);
    // Shows the text (with "<b>" parts) with its top left at the point; an empty text hides the tip.
    void DisplayAt(const std::wstring& text, wxPoint at);
    const std::wstring& Text() const { return m_text; }

private:
    void OnPaint(wxPaintEvent& event);
    wxSize Measure();
    std::wstring m_text;
};

class CAutoCompleteList : public CIconListBox {
public:
    CAutoCompleteList(wxWindow* parent, CAutoCompleteInterface& host, CPrjManager* manager);
    ~CAutoCompleteList() override;

    CCompletionList& Model() { return m_model; }
    CToolTip2& Tip() { return *m_tip; }
    // Starts a completion at a point of the parent (just below the caret line).
    void OpenList(const std::wstring& expression, const std::wstring& word, int kind, int paramIndex, wxPoint at);
    void CloseList(bool insert);
    bool IsOpen() const { return IsShown(); }
    // A character typed while the list is open (true: handled, the host must not type it itself; the list
    // forwards what the host types).
    bool HandleChar(wchar_t c);
    // Arrow and page keys while open; true when taken.
    bool HandleKey(int keyCode);
    // The host keeps the keyboard: it hands the list its keys.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    // The rows of the model, drawn by the icon list.
    std::wstring ItemText(size_t n) const override;
    std::uint32_t ItemData(size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnSelect(wxCommandEvent& event);
    void OnDoubleClick(wxCommandEvent& event);
    void ShowItemTip();
    void SyncSelection();

    CAutoCompleteInterface& m_host;
    CCompletionList m_model;
    CToolTip2* m_tip;
    wxFont m_font;
    int m_charWidth = 8, m_rowHeight = 16;
    wxRect m_rect;
};

// A single-line edit with completion (kinds 1, 2 and 8); the hosting dialog sets the context object.
class CAutoCompleteEdit : public wxTextCtrl, public CAutoCompleteInterface {
public:
    CAutoCompleteEdit(wxWindow* parent, wxWindowID id, const wxString& value, CPrjManager* manager,
                      const wxSize& size = wxDefaultSize, long style = 0);
    // The project the list looks names up in (before the first completion).
    void SetPrjManager(CPrjManager* manager) { m_manager = manager; }
    CPlcObject* contextObject = nullptr;
    CPlcObject* editedObject = nullptr;
    std::wstring contextPrefix;
    std::uint32_t allowedKinds = kDefaultCompletionKinds;

    void InsertCompletion(const std::wstring& text, int typedLength) override;
    CPlcObject* GetScopeObject() override { return contextObject; }
    CPlcObject* GetEditedObject() override { return editedObject; }
    void ShowCompletion(int kind) override;
    void DeleteCharBefore() override;
    CAutoCompleteList* List() const { return m_list; }

private:
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    CPrjManager* m_manager;
    CAutoCompleteList* m_list = nullptr;
};
