#pragma once
// CPLCVarsEditView: the declaration text tab of a variables view. An edit view over the variables data's
// declaration buffer, coloured as IEC declarations, in the editors' colours and the declaration font. It
// names the identifier path under the caret (go to definition), scrolls by the desktop's wheel step without
// leaving the text, hands the text to the variables when it loses the focus, and asks the owning document's
// save question on Ctrl+S.
#include <functional>
#include <string>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "text/gui/EditViewWnd.h"

class CPLCVarsEditView : public CEditViewWnd, public ISymbolAtFocus {
public:
    CPLCVarsEditView(wxWindow* parent, wxWindowID id, CPLCVarsDocument* data);
    ~CPLCVarsEditView() override;

    // The data goes: the buffer is let go.
    void ReleaseData()
    {
        AttachBuffer(nullptr);
        m_data = nullptr;
    }
    // Takes the data's text font again (after the text options changed).
    void ApplyTextFont();

    void GoToLine(int line);
    void SelectLine(int line);
    // Selects the line holding the character offset (a line break counts one character); nothing past the text.
    void GoToTextOffset(int offset);
    bool GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression) override;
    int LinesPerNotch() const { return m_linesPerNotch; }

    // The tab view's hooks: leaving the text by focus (apply with comparison), Create multiple, the context
    // menu's commands go to the tab view.
    std::function<void()> onFocusLost;
    std::function<void(wxCommandEvent&)> onCommand;
    std::function<bool(int id)> isCommandEnabled;

private:
    void ApplyEditorColours();
    void OnWheel(wxMouseEvent& event);
    void OnButtonDown(wxMouseEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnTextContextMenu(wxContextMenuEvent& event);

    CPLCVarsDocument* m_data;
    int m_linesPerNotch = 3;
};
