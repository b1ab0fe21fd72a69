#pragma once
// CCrystalEditView: the text view made editable, without a toolkit: typing in insert and overwrite mode,
// Enter with automatic indentation, Delete, Backspace, Tab and Shift+Tab on lines and blocks, cut, paste,
// undo and redo with their menu texts, replacing the selection, deleting the line, the replace command
// and the logic of dragging text out of the view and dropping text into it. Every change goes through the
// buffer's recording operations with an action code and the undo grouping users expect (a run of typing is
// one step, a space starts the next; paste, indent, Enter and a move by drag and drop are one step each).
#include <memory>

#include "text/core/TextView.h"

class CEditReplaceLogic;

enum class DropEffect { None, Copy, Move };

class CCrystalEditView : public CCrystalTextView {
public:
    CCrystalEditView();
    ~CCrystalEditView() override;

    bool IsEditable() const { return m_buffer && !m_buffer->IsReadOnly(); }
    void ClearViewState() override;
    void OnBufferChange(CTextBufferClient* source, const CUpdateContext* context, unsigned flags, int line) override;
    void AfterEditStep(ActionKind action, const std::wstring& text) override;
    void CheckLineCompleted(int line) override;

    // --- typing and editing keys
    void OnChar(wchar_t c);
    void OnEditDelete();
    void OnEditDeleteBack();
    void OnEditTab();
    void OnEditUntab();
    void OnEditSwitchOverwrite();
    bool IsOverwrite() const { return m_overwrite; }
    bool GetAutoIndent() const { return m_autoIndent; }
    void SetAutoIndent(bool on) { m_autoIndent = on; }
    void Cut();
    void Paste();
    void Undo();
    void Redo();
    bool DeleteCurrentSelection();
    bool ReplaceSelection(const std::wstring& text);
    void DeleteCurrentLine();
    // "&Undo Typing\tCtrl+Z" and the others.
    std::wstring UndoMenuText() const;
    std::wstring RedoMenuText() const;

    // --- replace
    void OnEditReplace();
    // Runs the replace dialog modally over the logic (the window implements it).
    virtual void RunReplaceDialog(CEditReplaceLogic&) {}
    void BeginReplaceTracking(CTextPosition start, CTextPosition end);
    void EndReplaceTracking();

    // --- drag and drop
    // Runs the drag of the text (the window's modal drag loop) and answers its effect.
    virtual DropEffect RunDragDrop(const std::wstring& /*text*/) { return DropEffect::None; }
    void BeginDrag() override;
    void AfterDragFromView(DropEffect effect);
    bool IsDragSource() const { return m_dragSource; }
    // Drop target side: the effect to offer at the point (ctrl: copy).
    DropEffect OnDragOver(qe::CPoint point, bool ctrl);
    void OnDragLeave() { HideDropIndicator(); }
    // Inserts at the point; refused (false) inside the view's own dragged selection. Text from other
    // programs (foreign) has its lone LF turned into CR LF first.
    bool InsertDroppedText(const std::wstring& text, qe::CPoint point, bool foreign);
    void ShowDropIndicator(qe::CPoint point);
    void HideDropIndicator();
    void ScrollForDrop(qe::CPoint point);
    // Gives the window the keyboard focus (after a drop).
    virtual void TakeFocus() {}

    // --- commands
    bool OnCommand(int id) override;
    bool IsCommandEnabled(int id) override;
    bool IsCommandChecked(int id) override;
    bool HandlesCommand(int id) const override;

protected:
    void PlaceCursorAfter(CTextPosition position);
    // Block Tab (indent) and Shift+Tab over the selection's lines, one undo step.
    void ShiftBlock(CTextPosition start, CTextPosition end, bool indent);

    bool m_dropIndicatorShown = false;
    CTextPosition m_savedCursor;
    CTextPosition m_dropPosition;
    bool m_replaceTracking = false;
    CTextPosition m_savedSelStart, m_savedSelEnd;
    bool m_autoIndent = true;
};

// Text from other programs ends its lines with LF alone: each lone LF becomes CR LF (an LF right after a CR
// stays as it is).
std::wstring NormalizeForeignLineEnds(const std::wstring& text);
