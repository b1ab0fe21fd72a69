/*
 * Decides how the declaration text and the grid of variables give way to each other, and finds
 * symbols and lines in a text. CanLeaveTab steers the switch: towards the text it regenerates the
 * declaration from the data, towards the grid it goes through LeaveTextForGrid, which asks the
 * user and has ApplyDeclarationText parse the text back. Both sides share the document m_data. The
 * user interface is reached through hooks that may be unset; an unset permission counts as
 * refused, an unset confirmation as given.
 */
#include "Dravonix/decl/core/DeclTextLogic.h"

#include <algorithm>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "QeBase/ProgramError.h"
#include "QeSyntax/Parser.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"

namespace decltext {
namespace {
bool IsNotSymbolKeyword(const std::wstring& word)
{
    for (const wchar_t* const* keyword = CPlcObject::GetKeywords(TYKEYWD_NOTSYMBOL); keyword && *keyword; ++keyword)
        if (CPlcObject::CompareStrings(word, *keyword))
            return true;
    return false;
}
} // namespace

// Starts at the token under the column and walks left. In a[i].speed, a column on speed gives the
// whole a[i].speed, while one on i gives only i, because the open bracket is met at depth 0. Other
// separators end the path.
bool SymbolPathAt(const std::wstring& line, int column, std::wstring& path)
{
    path.clear();
    CParser parser;
    parser.CreateSTtokenizer();
    parser.AddTokSep(L".");
    parser.AddTokSep(L"#");
    if (!parser.Parse(line))
        return false;
    const int at = parser.FindTokenAt(column);
    if (at < 0)
        return false;
    const CParserToken& token = parser[at];
    if (token.isSep || IsNotSymbolKeyword(token.text))
        return false;
    path = token.text;
    int depth = 0;
    for (int i = at - 1; i >= 0; --i) {
        const CParserToken& previous = parser[i];
        if (!previous.isSep) {
            path.insert(0, previous.text);
            continue;
        }
        if (previous.text == L"." || previous.text == L"#") {
            path.insert(0, previous.text);
        } else if (previous.text == L"]") {
            ++depth;
            path.insert(0, previous.text);
        } else if (previous.text == L"[") {
            if (depth == 0)
                break;
            --depth;
            path.insert(0, previous.text);
        } else {
            break;
        }
    }
    return true;
}

int LineOfOffset(int lineCount, const std::function<int(int line)>& lineLength, int offset)
{
    if (offset < 0)
        return -1;
    long long start = 0;
    for (int line = 0; line < lineCount; ++line) {
        const long long end = start + lineLength(line); // the line break after it belongs to the line
        if (offset <= end)
            return line;
        start = end + 1;
    }
    return -1;
}

int WheelTopLine(int topLine, int linesPerNotch, int delta, int lineCount)
{
    if (lineCount <= 0)
        return 0;
    const int step = std::max(1, linesPerNotch);
    // Only the sign of delta counts. The sum is made in long long so that it cannot overflow
    // before the clamp.
    const long long wanted = delta < 0 ? (long long)topLine + step : (long long)topLine - step;
    return int(std::clamp<long long>(wanted, 0, lineCount - 1));
}
} // namespace decltext

bool CVarsTabLogic::LoadRegeneratedText()
{
    std::wstring text;
    if (!m_data.RegenerateDeclarationText(text))
        return false;
    m_data.LoadDeclarationText();
    return true;
}

bool CVarsTabLogic::LeaveTextForGrid()
{
    if (m_data.IsDeclarationTextActive()) {
        if (m_hooks.confirm && !m_hooks.confirm(DeclString(340)))
            return false;
        if (!ApplyDeclarationText(false))
            return false;
        // Cleared last: after a No or a failed parse the text stays the active form.
        m_data.SetDeclarationTextActive(false);
    }
    return true;
}

bool CVarsTabLogic::CanLeaveTab(int from, int to)
{
    if (from == to)
        return true;
    // The text belongs to a POU or a group; the whole global list has none.
    const bool hasText = m_data.GetPOU() || m_data.GetGroup();
    if (to == VARSTAB_TEXT && (!hasText || !m_hooks.textTabAllowed || !m_hooks.textTabAllowed()))
        return false;
    if (to == VARSTAB_TARGET && (!m_hooks.connected || !m_hooks.connected()))
        return false;
    switch (from) {
    case VARSTAB_GRID:
        return !hasText || LoadRegeneratedText();
    case VARSTAB_TEXT:
        if (to == VARSTAB_TARGET)
            return ApplyDeclarationText(false);
        return LeaveTextForGrid();
    case VARSTAB_TARGET:
        if (to == VARSTAB_TEXT)
            return m_data.IsDeclarationTextActive() || LoadRegeneratedText();
        return !hasText || LeaveTextForGrid();
    default:
        return true;
    }
}

// With compare set, a text equal to the stored declaration is left alone, and a failed parse
// reloads the rows without a message. Otherwise a failure keeps the rows and reports the error.
bool CVarsTabLogic::ApplyDeclarationText(bool compare)
{
    if (!m_data.GetPOU() && !m_data.GetGroup()) {
        QE_PROGRAM_ERROR();
        return false;
    }
    const std::wstring text = m_hooks.text ? m_hooks.text() : m_data.GetDeclarationText();
    const CPlcVarIECDeclaration& stored =
        m_data.GetPOU() ? m_data.GetPOU()->GetIECDeclaration() : m_data.GetGroup()->GetIECDeclaration();
    if (compare && !text.empty() && CPlcObject::CompareStrings(text, stored.GetIECDeclarationString()))
        return true;
    std::wstring error;
    const bool parsed = m_data.ParseDeclarationText(text, error);
    if (parsed || compare) {
        // The rows follow the text; the snapshot of the last save stays, so No on close still restores it.
        if (m_data.GetPOU())
            m_data.LoadFromPOU(m_data.GetPOU(), false);
        else
            m_data.LoadFromGroup(m_data.GetGroup(), false);
        if (m_hooks.rowsReloaded)
            m_hooks.rowsReloaded();
    }
    if (!parsed && !compare && m_hooks.error)
        m_hooks.error(fmt::sprintf(DeclString(347), error));
    return parsed;
}
