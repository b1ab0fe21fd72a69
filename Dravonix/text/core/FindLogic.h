#pragma once
// The logic of the find dialog (8601) and the replace dialog (8602), without their windows: what their
// buttons do to the view, what they read from and write to the profile sections "TextEdit\Find" and
// "TextEdit\Replace". The wx dialogs (text/gui/FindDialogs.h) show these members in their controls.
// A find logic without a view serves as a modal question for a search text (the graphic editors).
#include <string>

#include "text/core/TextBuffer.h"

class CCrystalTextView;
class CCrystalEditView;

class CFindTextLogic {
public:
    explicit CFindTextLogic(CCrystalTextView* view) : view(view) {}

    CCrystalTextView* view;
    CTextPosition searchPosition;
    int direction = 1; // 0 up, 1 down
    bool matchCase = false;
    std::wstring findText;
    bool wholeWord = false;
    bool closed = false;

    // Match case, whole word and the text from "TextEdit\Find".
    void ReadProfile();
    bool CanFind() const { return !findText.empty(); }
    // "Find Next": selects the next match from the search position (wrapping) or shows the message.
    bool FindNext();
    // "Cancel": stores the search in the view, which then destroys the dialog and this logic.
    void Cancel();
};

class CEditReplaceLogic {
public:
    explicit CEditReplaceLogic(CCrystalEditView* view) : view(view) {}

    CCrystalEditView* view;
    bool found = false;
    CTextPosition searchPosition;
    bool selectionPossible = true;
    CTextPosition startPosition;
    CTextPosition blockStart, blockEnd;
    bool matchCase = false;
    bool wholeWord = false;
    std::wstring findText;
    std::wstring replaceText;
    int scope = -1; // 0 selection, 1 whole file

    // Reads "TextEdit\Replace" and takes the view's selection as the block (or the whole file without one).
    void Begin();
    // Writes "TextEdit\Replace" and selects the tracked block again.
    void End();
    bool CanFind() const { return !findText.empty(); }
    void OnFindNext();
    void OnReplace();
    void OnReplaceAll();
    // Selects the next match in the block from the search position; never wraps.
    bool Highlight(bool notify);

private:
    void ReplaceFound();
};
