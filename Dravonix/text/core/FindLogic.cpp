/*
 * Carries out what the find and replace dialogs ask for, working straight on the view. A find
 * logic steps from match to match with its own search position and hands its settings to the view
 * when it is cancelled. A replace logic needs Begin first, which fixes the block and the starting
 * point, then takes find and replace steps in any order, and End writes the settings back. Those
 * steps share found: while it is true, the match at searchPosition is the one selected, so a
 * replace without a hit only searches.
 */
#include "text/core/FindLogic.h"

#include "os/Profile.h"
#include "text/core/EditView.h"
#include "text/core/TextStrings.h"

namespace {
const wchar_t* const kFind = L"TextEdit\\Find";
const wchar_t* const kReplace = L"TextEdit\\Replace";
} // namespace

// Missing entries give false and an empty text. The direction is not read and keeps its value.
void CFindTextLogic::ReadProfile()
{
    qe::Profile& profile = qe::Profile::Application();
    matchCase = profile.GetInt(kFind, L"MatchCase", 0) != 0;
    wholeWord = profile.GetInt(kFind, L"WholeWord", 0) != 0;
    findText = profile.GetString(kFind, L"FindWhat", L"");
}

// Going down, the position moves on by one character only, so overlapping matches count: "aa" in
// "aaa" can be found at 0 and then at 1.
bool CFindTextLogic::FindNext()
{
    if (!view || findText.empty())
        return false;
    const int flags = (matchCase ? FIND_MATCH_CASE : 0) | (wholeWord ? FIND_WHOLE_WORD : 0) |
                      (direction == 0 ? FIND_DIRECTION_UP : 0);
    CTextPosition result;
    if (!view->SearchText(findText, searchPosition, flags, true, result)) {
        view->ShowMessage(FormatTextString(IDS_CANNOT_FIND_STRING, findText));
        return false;
    }
    view->SelectFound(result, int(findText.size()));
    // Down, the next press continues after the start of this match; up, before it.
    searchPosition = direction == 0 ? result : CTextPosition(result.x + 1, result.y);
    return true;
}

void CFindTextLogic::Cancel()
{
    // Set before the call below, because no member may be touched once the view has deleted this
    // object. Without a view the object lives on and closed is the only sign of the cancel.
    closed = true;
    if (view)
        view->StoreLastSearch(findText, matchCase, wholeWord, direction == 0); // deletes this
}

void CEditReplaceLogic::Begin()
{
    qe::Profile& profile = qe::Profile::Application();
    matchCase = profile.GetInt(kReplace, L"MatchCase", 0) != 0;
    wholeWord = profile.GetInt(kReplace, L"WholeWord", 0) != 0;
    findText = profile.GetString(kReplace, L"FindWhat", L"");
    replaceText = profile.GetString(kReplace, L"ReplaceWith", L"");
    CTextPosition start, end;
    view->GetSelection(start, end);
    // Without a selection the search starts at the cursor but may cover the whole file; with one,
    // both start and limits come from the selection.
    if (start == end) {
        startPosition = view->GetCursorPos();
        scope = 1;
        selectionPossible = false;
    } else {
        view->BeginReplaceTracking(start, end);
        startPosition = blockStart = start;
        blockEnd = end;
        scope = 0;
        selectionPossible = true;
    }
    searchPosition = startPosition;
    found = false;
}

void CEditReplaceLogic::End()
{
    view->EndReplaceTracking();
    qe::Profile& profile = qe::Profile::Application();
    profile.WriteInt(kReplace, L"MatchCase", matchCase ? 1 : 0);
    profile.WriteInt(kReplace, L"WholeWord", wholeWord ? 1 : 0);
    profile.WriteString(kReplace, L"FindWhat", findText);
    profile.WriteString(kReplace, L"ReplaceWith", replaceText);
}

bool CEditReplaceLogic::Highlight(bool notify)
{
    const int flags = (matchCase ? FIND_MATCH_CASE : 0) | (wholeWord ? FIND_WHOLE_WORD : 0);
    CTextPosition from = blockStart, to = blockEnd;
    if (scope != 0) {
        const int last = view->GetLineCount() - 1;
        from = CTextPosition(0, 0);
        to = CTextPosition(view->GetLineLength(last), last);
    }
    CTextPosition result;
    if (view->SearchBlock(findText, searchPosition, from, to, flags, false, result)) {
        searchPosition = result;
        view->SelectFound(result, int(findText.size()));
        return true;
    }
    if (notify)
        view->ShowMessage(FormatTextString(IDS_CANNOT_FIND_STRING, findText));
    // The next press starts over from the top of the file or block. After a run of hits the end is
    // reached silently, and only a fresh search that fails shows the message.
    startPosition = scope != 0 ? CTextPosition(0, 0) : blockStart;
    return false;
}

void CEditReplaceLogic::OnFindNext()
{
    if (findText.empty())
        return;
    if (found) {
        ++searchPosition.x;
        found = Highlight(false);
    } else {
        searchPosition = startPosition;
        found = Highlight(true);
    }
}

// Needs the match at searchPosition to be selected. Block ends behind it on the same line move
// with the text: replacing "ab" by "abcd" shifts a blockEnd.x of 10 to 12. The position then skips
// the inserted text, so replacing "a" by "aa" in a loop never meets its own output.
void CEditReplaceLogic::ReplaceFound()
{
    view->ReplaceSelection(replaceText);
    const int growth = int(replaceText.size()) - int(findText.size());
    if (selectionPossible) {
        if (blockStart.y == searchPosition.y && blockStart.x > searchPosition.x)
            blockStart.x += growth;
        if (blockEnd.y == searchPosition.y && blockEnd.x > searchPosition.x)
            blockEnd.x += growth;
    }
    searchPosition.x += int(replaceText.size());
}

void CEditReplaceLogic::OnReplace()
{
    if (findText.empty())
        return;
    if (found) {
        ReplaceFound();
        found = Highlight(false);
    } else {
        searchPosition = startPosition;
        found = Highlight(true);
    }
}

void CEditReplaceLogic::OnReplaceAll()
{
    if (findText.empty())
        return;
    // With a match already selected, replacing goes on from there and leaves earlier matches
    // alone.
    if (!found) {
        searchPosition = CTextPosition(0, 0);
        found = Highlight(true);
        if (!found)
            return;
    }
    while (found) {
        ReplaceFound();
        found = Highlight(false);
    }
}
