#pragma once
// CListEditCtrl: the in-place edit over a cell of a list (the tree grid's cells, and the designer's grids).
// It opens with the cell's text, the list's font and the focus, the selection from `selectionStart` to the end.
// Enter or focus loss ends it with the text, Escape without; the owner hears the end once, then the control
// destroys itself. It grows to the right while the text outgrows it, up to its parent's width.
#include <functional>
#include <string>

#include <wx/textctrl.h>

#include "Dravonix/debugwin/core/ListEditRules.h"

class CListEditCtrl : public wxTextCtrl {
public:
    // text: null when cancelled.
    using EndHandler = std::function<void(int row, int column, const std::wstring* text)>;

    CListEditCtrl(wxWindow* parent, int id, int row, int column, const wxRect& cell, const std::wstring& text,
                  int selectionStart, EndHandler onEnd);
    int GetRow() const { return m_session.Item(); }
    int GetColumn() const { return m_session.Column(); }

private:
    void Finish(bool keep);
    void Grow();

    listedit::Session m_session;
    EndHandler m_onEnd;
};
