/*
 * Answers what a POU text editor has to decide without a window: whether a text may be stored,
 * which expression or word lies at a position, where marks go and what a live-value request leads
 * to. The free functions keep no state between calls. CSourceMarks works on its view's own buffer,
 * fetched anew when needed, and does nothing when there is none; its m_executionLine remembers the
 * execution line so that moving it can clear the old mark first. Buffer lines count from 0, lines
 * in messages and search results from 1; SourceLineOf and PlaceFoundPosition convert between the
 * two.
 */
#include "text/core/SourceLogic.h"

#include <algorithm>
#include <memory>
#include <cwchar>
#include <unordered_set>

#include "QeSyntax/Parser.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/PlcMacroProcess.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "text/core/SourceLanguages.h"
#include "text/core/TextStrings.h"
#include "text/core/TextView.h"

// An unknown mark type gives 0, which ChangeFlag takes as nothing to do, so SetDebugMark needs no
// check of its own.
std::uint32_t DebugMarkFlag(int markType)
{
    switch (markType) {
    case 1:
        return kFlagTrigger;
    case 2:
        return kFlagGraphTrigger;
    case 4:
        return kFlagBreakpoint;
    case 8:
        return kFlagExecution;
    default:
        return 0;
    }
}

namespace {
// A compiler keyword list as a set under the compiler's case rule (upper-cased words when case does not
// count); the tokens are looked up instead of compared with every entry.
class CKeywordSet {
public:
    // The case rule is read once, here, and holds for the life of the set. Entries in skipped are
    // compared by exact spelling, before any upper-casing. A null list gives an empty set that
    // contains nothing.
    CKeywordSet(const wchar_t* const* list, std::initializer_list<std::wstring_view> skipped)
        : m_ignoreCase(!CPlcObject::GetCaseSensitivity())
    {
        for (; list && *list; ++list)
            if (std::find(skipped.begin(), skipped.end(), std::wstring_view(*list)) == skipped.end()) {
                m_words.insert(Key(*list));
                m_longest = std::max(m_longest, std::wcslen(*list));
            }
    }
    // The list's spelling of the token, or null.
    bool Contains(const std::wstring& token, std::wstring& key) const
    {
        // A token longer than the longest entry cannot match, so it is turned away before a key is
        // built; key then keeps its former value. Past this test key is overwritten even when the
        // token is not found, so it means something only after true.
        if (token.empty() || token.size() > m_longest)
            return false;
        key = Key(token);
        return m_words.count(key) != 0;
    }

private:
    // Entries and tokens both pass through this function; the lookup is an exact comparison and
    // works only while both sides are folded alike.
    std::wstring Key(std::wstring_view word) const
    {
        std::wstring key(word);
        if (m_ignoreCase)
            CPlcObject::ToUpperAscii(key);
        return key;
    }
    bool m_ignoreCase;
    size_t m_longest = 0;
    std::unordered_set<std::wstring> m_words;
};
} // namespace

namespace {
// The line (from 1) a token of the checked text stands for: a token of expanded macro text is placed at its call.
int SourceLineOf(const CParserToken& token, const CPlcMacroProcess* macros)
{
    // Token lines count from 0. The macro processor corrects the reference while it still counts
    // that way, and the 1 is added last.
    CSourceRef ref;
    ref.SetLine(token.line);
    if (macros)
        macros->AdjustMacroRefs(ref);
    return ref.GetLine() + 1;
}
} // namespace

// Runs two passes over the same text, each with its own separators and keyword list, and returns
// at the first refusal. The first pass knows the comment marks and finds unclosed comments; the
// second has them removed from the comment list and splits at them as separators instead.
SourceCheckResult CheckSourceKeywords(const std::wstring& text, int sourceLanguage, bool xmlProject,
                                      const CPlcMacroProcess* macros)
{
    SourceCheckResult out;
    CParser parser;
    parser.SetSeps(L"\n\r \t");
    for (const wchar_t* sep : {L"\n", L",", L";", L":", L":=", L"[", L"]", L"{", L"}", L".."})
        parser.AddTokSep(sep);
    parser.AddComm(L"(*", L"*)");
    parser.AddComm(L"/*", L"*/");
    const bool st = sourceLanguage == kSourceST;
    // Only ST in an XML project has "//" registered as a comment. In other ST projects it stays in
    // the token list, where the loop below refuses it.
    if (st && xmlProject)
        parser.AddComm(L"//", nullptr);
    if (!parser.Parse(text)) {
        out.result = SourceCheck::UnbalancedComment;
        return out;
    }
    // ":" is a separator of this pass and comes back as a token of its own, so leaving it in the
    // set would refuse ordinary declarations and labels. The line feed is skipped along with it.
    const CKeywordSet body(CPlcObject::GetKeywords(TYKEYWD_BODY), {L":", L"\n"});
    std::wstring key;
    for (const CParserToken& token : parser.GetTokens()) {
        if (st && !xmlProject && token.text.starts_with(L"//")) {
            out.result = SourceCheck::LineCommentRefused;
            out.line = SourceLineOf(token, macros);
            return out;
        }
        if (body.Contains(token.text, key)) {
            out = {SourceCheck::IllegalKeyword, key, SourceLineOf(token, macros)};
            return out;
        }
    }
    // The parser is reused, so the separators and comments of the first pass must be replaced or
    // cleared before the second parse; otherwise tokens would still be cut the old way.
    parser.SetSeps(L" \n\r\t");
    parser.ClearTokSeps();
    for (const wchar_t* sep : {L",", L"^", L"*", L"!", L"}", L":", L"(*", L"*)"})
        parser.AddTokSep(sep);
    parser.ClearComments();
    parser.Parse(text);
    const CKeywordSet second(CPlcObject::GetKeywords(TYKEYWD_BODYSECOND), {});
    for (const CParserToken& token : parser.GetTokens())
        if (second.Contains(token.text, key)) {
            out = {SourceCheck::IllegalKeyword, key, SourceLineOf(token, macros)};
            return out;
        }
    return out;
}

std::wstring SourceCheckMessage(const SourceCheckResult& check)
{
    switch (check.result) {
    case SourceCheck::IllegalKeyword: {
        std::wstring text = LoadTextString(1616);
        if (const size_t at = text.find(L"%s"); at != std::wstring::npos)
            text.replace(at, 2, check.word);
        if (const size_t at = text.find(L"%d"); at != std::wstring::npos)
            text.replace(at, 2, std::to_wstring(check.line));
        return text;
    }
    case SourceCheck::UnbalancedComment:
        return LoadTextString(1617);
    case SourceCheck::LineCommentRefused:
        return LoadTextString(318);
    default:
        return {};
    }
}

// Finds the token that covers index, then walks left and puts the tokens it belongs to in front.
// In "x := a.b[i].c" an index on c gives a.b[i].c, on b gives a.b, and on i just i. Nothing to the
// right of the token is taken. On false the expression is empty.
bool GetSTExpressionAt(const std::wstring& line, int index, std::wstring& expression)
{
    expression.clear();
    CParser parser;
    parser.SetCharSettings(L'\'', L'\\', 0);
    parser.CreateSTtokenizer();
    // "." and "#" become tokens of their own, so that the index picks a single name and the walk
    // to the left can step over them.
    parser.AddTokSep(L".");
    parser.AddTokSep(L"#");
    if (!parser.Parse(line) || parser.GetSize() == 0)
        return false;
    const auto tokens = parser.GetTokens();
    int found = -1;
    for (int i = 0; i < int(tokens.size()); ++i)
        if (tokens[size_t(i)].Contains(index)) {
            found = i;
            break;
        }
    if (found < 0)
        return false;
    const CParserToken& token = tokens[size_t(found)];
    if (token.isSep || srclang::InList(CPlcObject::GetKeywords(TYKEYWD_NOTSYMBOL), token.text))
        return false;
    expression = token.text;
    // Counts the closed brackets met on the way left. From c in a.b[i].c the "]" raises it to 1
    // and the "[" brings it back to 0, so the index stays part of the expression.
    int depth = 0;
    for (int i = found - 1; i >= 0; --i) {
        const CParserToken& t = tokens[size_t(i)];
        if (t.isSep) {
            if (t.text == L"." || t.text == L"#") {
            } else if (t.text == L"]") {
                ++depth;
            } else if (t.text == L"[") {
                // An opening bracket at depth 0 means the walk began inside the index: for i in
                // b[i] the expression ends here and b is left out.
                if (depth == 0)
                    break;
                --depth;
            } else {
                break;
            }
        }
        expression.insert(0, t.text);
    }
    return true;
}

namespace {
// Plain ASCII on purpose of the range tests, independent of the locale: a letter such as "Ä" ends
// a word.
bool IsPointWordChar(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
}
} // namespace

std::wstring WordAt(const std::wstring& line, int index, int* start, int* end)
{
    // An index equal to the line's length counts as no word, so a position behind the last
    // character finds nothing. Both bounds are then set to index, an empty range.
    if (index < 0 || index >= int(line.size()) || !IsPointWordChar(line[size_t(index)])) {
        if (start)
            *start = index;
        if (end)
            *end = index;
        return {};
    }
    // For "ab+cd" and index 4, first moves back to 3 and last forward to 5, giving "cd" as [3, 5).
    int first = index, last = index;
    while (first > 0 && IsPointWordChar(line[size_t(first - 1)]))
        --first;
    while (last < int(line.size()) && IsPointWordChar(line[size_t(last)]))
        ++last;
    if (start)
        *start = first;
    if (end)
        *end = last;
    return line.substr(size_t(first), size_t(last - first));
}

std::wstring JoinSourceLines(const CCrystalTextBuffer& buffer)
{
    std::wstring text;
    for (int i = 0; i < buffer.GetLineCount(); ++i) {
        // The LF goes in front of each line but the first, so an empty last line still shows as a
        // final LF: the lines "A" and "" give "A" plus LF.
        if (i > 0)
            text += L'\n';
        text += buffer.GetLineText(i);
    }
    return text;
}

int LineOfTriggerHint(const std::wstring& hint)
{
    const size_t colon = hint.find(L':');
    if (colon == std::wstring::npos || colon + 1 >= hint.size())
        return -1;
    // std::stoi throws when no number follows the colon or it does not fit an int; both end as -1.
    // Text after the digits is ignored, so "POU:12 x" gives 12.
    try {
        return std::stoi(hint.substr(colon + 1));
    } catch (...) {
        return -1;
    }
}

// ---- marks

void CSourceMarks::ChangeFlag(int line, std::uint32_t flag, bool set)
{
    // The empty buffer must be turned away before the clamp, whose upper bound would otherwise be
    // -1 and lie below the lower one. A line past the end marks the last line.
    CCrystalTextBuffer* buffer = m_view.FindOwnBuffer();
    if (!buffer || !flag || buffer->GetLineCount() == 0)
        return;
    line = std::clamp(line, 0, buffer->GetLineCount() - 1);
    // The last argument leaves the flag on other lines alone, so several lines can carry a
    // breakpoint at once.
    buffer->ChangeLineFlag(line, flag, set, false);
}

void CSourceMarks::SetDebugMark(int line, int markType)
{
    ChangeFlag(std::max(line, 0), DebugMarkFlag(markType), true);
}

void CSourceMarks::ClearMark(int line, std::uint32_t flag)
{
    // The range is tested here because ChangeFlag clamps: a line number past the end would
    // otherwise clear the mark of the last line.
    CCrystalTextBuffer* buffer = m_view.FindOwnBuffer();
    if (buffer && line >= 0 && line < buffer->GetLineCount())
        ChangeFlag(line, flag, false);
}

void CSourceMarks::ClearAllDebugMarks()
{
    CCrystalTextBuffer* buffer = m_view.FindOwnBuffer();
    if (!buffer)
        return;
    // ChangeLineFlag ignores a value with more than one bit, hence one call for each flag. The
    // execution mark is not among them and stays.
    for (int i = 0; i < buffer->GetLineCount(); ++i)
        if (buffer->GetLineFlags(i) & (kFlagTrigger | kFlagGraphTrigger | kFlagBreakpoint))
            for (std::uint32_t flag : {kFlagTrigger, kFlagGraphTrigger, kFlagBreakpoint})
                buffer->ChangeLineFlag(i, flag, false, false);
}

void CSourceMarks::ClearAllExecutionMarks()
{
    CCrystalTextBuffer* buffer = m_view.FindOwnBuffer();
    if (!buffer)
        return;
    for (int i = 0; i < buffer->GetLineCount(); ++i)
        if (buffer->GetLineFlags(i) & kFlagExecution)
            buffer->ChangeLineFlag(i, kFlagExecution, false, false);
}

void CSourceMarks::SetExecutionLine(int line)
{
    CCrystalTextBuffer* buffer = m_view.FindOwnBuffer();
    if (!buffer)
        return;
    // A line outside the text falls back to the first line, and that line is what gets marked,
    // remembered and shown. A mark set earlier on another line is not removed here;
    // MoveExecutionLine does that.
    if (line < 0 || line >= buffer->GetLineCount())
        line = 0;
    ChangeFlag(line, kFlagExecution, true);
    m_executionLine = line;
    m_view.SetCursorPos(CTextPosition(0, line));
    m_view.EnsureVisible(CTextPosition(0, line));
}

// Does nothing while no execution line is remembered. The flag is cleared on the line passed in,
// so callers pass the remembered line to remove its mark.
void CSourceMarks::ClearExecutionLine(int line)
{
    if (m_executionLine < 0)
        return;
    ClearMark(line, kFlagExecution);
    m_executionLine = -1;
}

void CSourceMarks::MoveExecutionLine(int line)
{
    // Clearing comes first because SetExecutionLine overwrites m_executionLine, and the old line's
    // number would be lost.
    ClearExecutionLine(m_executionLine);
    SetExecutionLine(line);
}

// ---- live values

LiveSwitch DecideLiveDebug(bool on, bool force, bool current, bool debugCapable, bool hidden)
{
    // Only switching on needs a capable object; a request to switch off passes on.
    if (on && !debugCapable)
        return LiveSwitch::Stop;
    // A hidden view turns the request into "off" before the comparison with the current state, so
    // a hidden view whose values are on gets TurnOff even when asked to switch on.
    if (hidden)
        on = false;
    if (on == current)
        return on || !force ? LiveSwitch::Stop : LiveSwitch::ResetInstancePath;
    return on ? LiveSwitch::TurnOn : LiveSwitch::TurnOff;
}

int LiveDebugRefusal(bool hasSymbols, std::uint32_t symbolsCodeId, bool connected, std::uint32_t currentCodeId)
{
    if (!hasSymbols)
        return kStrNoSymbols;
    // Without a connection the target counts as code 0. Symbols of code 7 then give the
    // disconnected error, while symbols of code 0 are accepted. With a connection the answer is 0
    // even when the code ids differ.
    const std::uint32_t target = connected ? currentCodeId : 0;
    if (target == symbolsCodeId || target != 0 || connected)
        return 0;
    return kStrDeviceDisconnected;
}

SourceWatchRequest MakeSourceWatchRequest(const std::wstring& expression, const std::wstring& rootName,
                                          int objectKind, const std::wstring& instanceVariable,
                                          const std::wstring& instanceOwner, bool methodsToo)
{
    SourceWatchRequest request{expression, rootName, true};
    // With the instance variable "fb1" and the expression "x" the watch becomes "fb1.x" in the
    // owner's scope. Without an instance variable the root scope and the question for an instance
    // remain.
    const bool block = objectKind == 64 || (methodsToo && objectKind == 0x20000);
    if (block && !instanceVariable.empty()) {
        request.expression = instanceVariable + L"." + expression;
        request.scope = instanceOwner;
        request.chooseInstance = false;
    }
    return request;
}

FoundPlace PlaceFoundPosition(bool hasText, int firstLine, int line, bool columnsSet)
{
    FoundPlace place;
    if (hasText && line == 0) {
        if (firstLine <= 0)
            return place;
        place = {1, firstLine - 1, true};
        return place;
    }
    if (line <= 0)
        return place;
    place = {1, line - 1, columnsSet};
    return place;
}

int WheelTopLine(int topLine, int step, bool towardsUser, int lineCount)
{
    const int top = towardsUser ? topLine + step : topLine - step;
    return std::clamp(top, 0, std::max(lineCount - 1, 0));
}

bool IsSfcActionOfMultipleSteps(const CPlcProgram& chart, const std::wstring& action)
{
    // The deserialized result belongs to the caller, and the unique_ptr frees it on each return.
    std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(chart.GetSourceText(), nullptr));
    if (!result || !result->GetSFCCode() || action.empty())
        return false;
    int steps = 0;
    for (size_t n = 0; n < result->GetSFCCode()->GetNetworks().GetCount(); ++n)
        for (CPlcObject* object : result->GetSFCCode()->GetNetwork(n)->GetSteps()) {
            // The cast is unchecked and relies on the step list holding CPlcSFCAction objects. A
            // step that names the action as both N and P counts once, because the two comparisons
            // share one condition.
            const auto* step = static_cast<const CPlcSFCAction*>(object);
            if (CPlcObject::CompareStrings(step->GetActionN(), action) ||
                CPlcObject::CompareStrings(step->GetActionP(), action))
                ++steps;
        }
    return steps > 1;
}
