/*
 * Colours ST and IL source through one shared line scanner and keeps the word to highlight for the
 * current selection. Each language's ParseLine passes in its word characters and a function that
 * classifies a finished word; the scanner itself handles comments, strings and directives and
 * returns the state for the next line. UpdateSmartHighlight runs on a selection change and stores
 * the highlight word, which later ParseLine calls compare with every word they classify. Keywords
 * come from the fixed tables here, and the other reserved words from the compiler's lists.
 */
#include "text/core/SourceLanguages.h"

#include <cwctype>
#include <functional>

#include "QeTranslator/PlcObject.h"
#include "os/NoCase.h"
#include "text/core/TextView.h"

using namespace srclang;

// The closing nullptr is what InList stops at, so new entries must go before it.
const wchar_t* const CILLanguage::kKeywords[] = {
    L"LD",  L"LDN",  L"ST",    L"STN", L"S",   L"R",    L"AND",   L"ANDN", L"OR",    L"ORN",
    L"XOR", L"XORN", L"NOT",   L"ADD", L"SUB", L"MUL",  L"DIV",   L"MOD",  L"GT",    L"GE",
    L"EQ",  L"NE",   L"LE",    L"LT",  L"JMP", L"JMPC", L"JMPCN", L"CAL",  L"CALC",  L"CALCN",
    L"RET", L"RETC", L"RETCN", L"&",   L")",   L"SHR",  L"SHL",   L"MOVE", L"IMOVE", nullptr};

const wchar_t* const CSTLanguage::kKeywords[] = {
    L"AND",    L"OR",        L"XOR",      L"NOT",   L"MOD",        L"IF",   L"THEN",   L"ELSE", L"ELSIF",
    L"END_IF", L"CASE",      L"END_CASE", L"OF",    L"FOR",        L"DO",   L"TO",     L"BY",   L"END_FOR",
    L"WHILE",  L"END_WHILE", L"REPEAT",   L"UNTIL", L"END_REPEAT", L"EXIT", L"RETURN", nullptr};

// Used in place of kKeywords when the wait extension is on; it adds WAITING and END_WAITING, and a
// keyword common to both must be entered in both.
const wchar_t* const CSTLanguage::kWaitKeywords[] = {
    L"AND",         L"OR",     L"XOR",    L"NOT",        L"MOD",      L"IF",        L"THEN",
    L"ELSE",        L"ELSIF",  L"END_IF", L"CASE",       L"END_CASE", L"OF",        L"FOR",
    L"DO",          L"TO",     L"BY",     L"END_FOR",    L"WHILE",    L"END_WHILE", L"WAITING",
    L"END_WAITING", L"REPEAT", L"UNTIL",  L"END_REPEAT", L"EXIT",     L"RETURN",    nullptr};

// Entries are compared as whole words, so VAR may stand after VAR_INPUT without hiding it.
const wchar_t* const CIECVarLanguage::kDeclKeywords[] = {L"PROGRAM",    L"FUNCTION",  L"FUNCTION_BLOCK",
                                                         L"METHOD",     L"VAR_INPUT", L"VAR_OUTPUT",
                                                         L"VAR_IN_OUT", L"VAR_TEMP",  L"VAR_EXTERNAL",
                                                         L"VAR_GLOBAL", L"END_VAR",   L"VAR",
                                                         L"NON_RETAIN", L"RETAIN",    L"R_EDGE",
                                                         L"F_EDGE",     L"ARRAY",     L"OF",
                                                         L"CONSTANT",   L"FALSE",     L"TRUE",
                                                         L"SINT",       L"DINT",      L"LINT",
                                                         L"USINT",      L"UINT",      L"UDINT",
                                                         L"ULINT",      L"LREAL",     L"REAL",
                                                         L"INT",        L"STRING",    L"BOOL",
                                                         L"BYTE",       L"WORD",      L"DWORD",
                                                         L"LWORD",      L"AT",        nullptr};

namespace {
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// What the shared line parse needs of a language.
struct ParseRules {
    bool il;
    std::function<bool(wchar_t)> isWordChar;
    std::function<void(std::wstring_view word, int start, TEXTBLOCK* blocks, int& count)> classify;
};

// A position before the last block's is dropped, which keeps positions from decreasing. An equal
// one is accepted: a word at the start of a line adds its block at 0 right after the line's
// opening block at 0.
void AddBlock(TEXTBLOCK* blocks, int& count, int pos, int color, int bg = kBgNormal)
{
    if (!blocks)
        return;
    if (count == 0 || pos >= blocks[count - 1].m_nCharPos) {
        blocks[count].m_nCharPos = pos;
        blocks[count].m_nColorIndex = color;
        blocks[count].m_nBgColorIndex = bg;
        ++count;
    }
}

unsigned ParseSourceLine(const ParseRules& rules, unsigned cookie, const std::wstring& text, TEXTBLOCK* blocks,
                         int& count)
{
    const bool il = rules.il;
    const unsigned parenComment = il ? 0x02 : 0x01;
    const unsigned commentBits = il ? 0x02 : 0x07;
    const int length = int(text.size());
    // No character can close anything here, so an open comment passes through, while string and
    // directive states are dropped.
    if (length == 0)
        return cookie & (il ? 0x02u : 0x07u);
    // True while a "#" may still open a directive. Characters inside a carried-over comment do not
    // clear it, so in a line that starts inside a comment, "x *) #a" still opens a directive after
    // the comment.
    bool blankStart = il ? (cookie == 0 || cookie == 0x02) : (cookie & ~0x03u) == 0;
    // The order matters: a comment inside a directive sets both bits and shows as a comment, and
    // once its bit is cleared the directive colour returns.
    const auto stateColor = [&] {
        if (cookie & commentBits)
            return kComment;
        if (cookie & 0x30)
            return kString;
        if (cookie & 0x08)
            return kPreproc;
        return kNormal;
    };
    AddBlock(blocks, count, 0, stateColor());
    int wordStart = -1;
    // Classifies the word from wordStart up to but not including at. The result tells the caller
    // whether a word was open and the colour has to be set back behind it.
    const auto endWord = [&](int at) {
        if (wordStart < 0)
            return false;
        rules.classify(std::wstring_view(text).substr(size_t(wordStart), size_t(at - wordStart)), wordStart, blocks,
                       count);
        wordStart = -1;
        return true;
    };
    for (int i = 0; i < length; ++i) {
        const wchar_t c = text[size_t(i)];
        const wchar_t before = i > 0 ? text[size_t(i - 1)] : 0;
        if (cookie & 0x30) {
            const wchar_t quote = (cookie & 0x10) ? L'"' : L'\'';
            // A quote right after a backslash does not close the string.
            if (c == quote && (i == 0 || before != L'\\')) {
                cookie &= ~0x30u;
                AddBlock(blocks, count, i + 1, stateColor());
            }
            continue;
        }
        if (cookie & parenComment) {
            if (c == L')' && before == L'*') {
                cookie &= ~parenComment;
                AddBlock(blocks, count, i + 1, stateColor());
            }
            continue;
        }
        if (!il && (cookie & 0x02)) {
            if (c == L'/' && before == L'*') {
                cookie &= ~0x02u;
                AddBlock(blocks, count, i + 1, stateColor());
            }
            continue;
        }
        // Nothing on this line can end a "//" comment, so the remaining characters need no look.
        if (!il && (cookie & 0x04))
            break;
        // In a directive only "(*" is recognised; quotes, words and the other comment forms keep
        // the directive colour.
        if (cookie & 0x08) {
            if (c == L'*' && before == L'(') {
                cookie |= parenComment;
                AddBlock(blocks, count, i - 1, kComment);
            }
            continue;
        }
        if (c == L'"' || c == L'\'') {
            cookie |= c == L'"' ? 0x10u : 0x20u;
            AddBlock(blocks, count, i, kString);
            continue;
        }
        // Comment openings are noticed at their second character, so the block goes back by one.
        // In "a(*" the "(" first ends the word and adds a normal block at 1, then the "*" adds the
        // comment block at 1 too, which AddBlock accepts.
        if (c == L'*' && before == L'(') {
            cookie |= parenComment;
            AddBlock(blocks, count, i - 1, kComment);
            continue;
        }
        if (!il && c == L'*' && before == L'/') {
            cookie |= 0x02;
            AddBlock(blocks, count, i - 1, kComment);
            continue;
        }
        if (!il && c == L'/' && before == L'/') {
            cookie |= 0x04;
            AddBlock(blocks, count, i - 1, kComment);
            continue;
        }
        if (blankStart) {
            if (c == L'#') {
                cookie |= 0x08;
                AddBlock(blocks, count, i, kPreproc);
                continue;
            }
            if (!std::iswspace(c))
                blankStart = false;
        }
        // Words never change the cookie, so a call that only wants the state skips them.
        if (!blocks)
            continue;
        // For the ST line "IF x" the space at 2 ends the word: classify adds a keyword block at 0
        // and a normal block follows at 2. Without that second block the keyword colour would run
        // on.
        if (rules.isWordChar(c)) {
            if (wordStart < 0)
                wordStart = i;
        } else if (endWord(i)) {
            AddBlock(blocks, count, i, stateColor());
        }
    }
    // A word that reaches the end of the line has no character after it to finish it.
    if (blocks)
        endWord(length);
    // A trailing backslash continues the line, so an open string, directive or "//" comment stays
    // open too. Otherwise only comments that need a closing mark survive the line end.
    if (text.back() == L'\\')
        return cookie;
    return cookie & (il ? 0x02u : 0x03u);
}

// The highlight rule's steps 1-6: the selected word, or false (cleared) when the selection is no whole word.
bool SelectedWord(CCrystalTextView* owner, int startChar, int startLine, int endChar, int endLine,
                  const std::function<bool(wchar_t)>& isWordChar, std::wstring& word)
{
    // The selection must lie within one existing line, and its columns are checked against that
    // line's length before any character is read. Its two ends may come in either order.
    if (!owner || startChar == endChar || startLine != endLine || startLine < 0 || startLine >= owner->GetLineCount())
        return false;
    const std::wstring line = owner->GetLineText(startLine);
    const int length = int(line.size());
    if (length < startChar || length < endChar || startChar < 0 || endChar < 0)
        return false;
    const int first = std::min(startChar, endChar), end = std::max(startChar, endChar);
    // A word character on either side means only part of a word is selected, such as "ab" in
    // "abc".
    if (first > 0 && isWordChar(line[size_t(first - 1)]))
        return false;
    if (end < length && isWordChar(line[size_t(end)]))
        return false;
    word = line.substr(size_t(first), size_t(end - first));
    return true;
}
// The smart-highlight rule of both languages: the selected whole word unless it is refused; a number, or a
// word of word characters only, becomes the highlight word. True when the word changed.
bool UpdateHighlightWord(CCrystalTextView* owner, std::wstring& highlight, int startChar, int startLine, int endChar,
                         int endLine, unsigned char& flag, const std::function<bool(wchar_t)>& isWordChar,
                         const std::function<bool(const std::wstring&)>& refused,
                         const std::function<bool(const std::wstring&)>& isNumber)
{
    flag = 0;
    const std::wstring previous = highlight;
    std::wstring word;
    bool take = SelectedWord(owner, startChar, startLine, endChar, endLine, isWordChar, word) && !refused(word);
    // The edge test alone would let "a b" through, so every character is checked. Numbers are
    // exempt, because "1.5" contains a point that is no word character.
    if (take && !isNumber(word))
        for (wchar_t c : word)
            take = take && isWordChar(c);
    highlight = take ? word : std::wstring();
    flag = take ? 1 : 0;
    return highlight != previous;
}
} // namespace

// A null list or an empty word gives false. Case counts only if the compiler's setting says so,
// and the setting is read again on each call, so a change takes effect with the next word.
bool srclang::InList(const wchar_t* const* list, std::wstring_view word)
{
    if (!list || word.empty())
        return false;
    const bool ignoreCase = !CPlcObject::GetCaseSensitivity();
    for (; *list; ++list) {
        const std::wstring_view entry(*list);
        if (entry == word || (ignoreCase && qe::EqualsNoCase(entry, word)))
            return true;
    }
    return false;
}

bool srclang::InCompilerList(int kind, std::wstring_view word)
{
    return InList(CPlcObject::GetKeywords(TYKEYWD(kind)), word);
}

// ---- ST

bool CSTLanguage::IsKeyword(std::wstring_view word) const
{
    return InList(m_waitExtension ? kWaitKeywords : kKeywords, word);
}

bool CSTLanguage::IsReservedWord(std::wstring_view word) const
{
    return InCompilerList(TYKEYWD_BODY, word);
}

bool CSTLanguage::IsExtraReservedWord(std::wstring_view word) const
{
    return InCompilerList(TYKEYWD_BODYSECOND, word);
}

// The first character must be a digit, so "1E5" and "16#10" pass and "E5" does not. The order of
// the characters after it is not checked.
bool CSTLanguage::IsNumber(std::wstring_view word) const
{
    if (word.empty() || !IsDigit(word[0]))
        return false;
    for (wchar_t c : word.substr(1))
        if (!IsDigit(c) && c != L'#' && c != L'+' && c != L'-' && c != L'.' && c != L'E' && c != L'e')
            return false;
    return true;
}

// "$" and "@" are delimiters here although ParseLine takes them into its words, so a selection
// containing one does not become the highlight word.
bool CSTLanguage::IsDelimiter(wchar_t c) const
{
    return !(std::iswalnum(c) || c == L'_');
}

unsigned CSTLanguage::ParseLine(unsigned cookie, int, const std::wstring& text, TEXTBLOCK* blocks, int& count)
{
    ParseRules rules{false, [](wchar_t c) { return std::iswalnum(c) || c == L'$' || c == L'@' || c == L'_'; },
                     [this](std::wstring_view word, int start, TEXTBLOCK* out, int& n) {
                         // Compared with exact case, even when keywords ignore it. The tests below
                         // run in order and the first hit decides; a plain word adds no block and
                         // keeps the normal colour already in force.
                         const bool highlighted = !m_highlight.empty() && word == m_highlight;
                         if (IsKeyword(word))
                             AddBlock(out, n, start, kKeyword);
                         else if (IsNumber(word))
                             AddBlock(out, n, start, kNumber, highlighted ? kBgHighlight : kBgNormal);
                         else if (IsReservedWord(word))
                             AddBlock(out, n, start, kReserved,
                                      m_declarationMode && highlighted ? kBgHighlight : kBgNormal);
                         else if (IsExtraReservedWord(word))
                             AddBlock(out, n, start, kReserved);
                         else if (highlighted)
                             AddBlock(out, n, start, kHighlight, kBgHighlight);
                     }};
    return ParseSourceLine(rules, cookie, text, blocks, count);
}

bool CSTLanguage::UpdateSmartHighlight(int startChar, int startLine, int endChar, int endLine, unsigned char& flag)
{
    return UpdateHighlightWord(
        m_owner, m_highlight, startChar, startLine, endChar, endLine, flag,
        [this](wchar_t c) { return !IsDelimiter(c); },
        [this](const std::wstring& word) {
            // In declaration mode nothing is refused, which is why ParseLine gives reserved words
            // the highlight background in that mode only.
            return !m_declarationMode && (IsReservedWord(word) || IsExtraReservedWord(word) || IsKeyword(word));
        },
        [this](const std::wstring& word) { return IsNumber(word); });
}

// One leading "@" is ignored, so "@var_input" matches VAR_INPUT, and "@" alone is no word. Case is
// ignored here whatever the compiler's setting.
bool CIECVarLanguage::IsReservedWord(std::wstring_view word) const
{
    if (!word.empty() && word[0] == L'@')
        word.remove_prefix(1);
    if (word.empty())
        return false;
    for (const wchar_t* const* entry = kDeclKeywords; *entry; ++entry)
        if (qe::EqualsNoCase(*entry, word))
            return true;
    return false;
}

// ---- IL

bool CILLanguage::IsILKeyword(std::wstring_view word)
{
    return InList(kKeywords, word);
}

bool CILLanguage::IsILNumber(std::wstring_view word)
{
    // "0x1F" is a number. "0x" alone is too short for this branch and fails below, since "x" is
    // not among the characters allowed there. The limit of 0x7F keeps out wide characters that
    // iswxdigit might accept.
    if (word.size() > 2 && word[0] == L'0' && word[1] == L'x') {
        for (wchar_t c : word.substr(2))
            if (!std::iswxdigit(c) || c > 0x7F)
                return false;
        return true;
    }
    if (word.empty() || !IsDigit(word[0]))
        return false;
    for (wchar_t c : word.substr(1))
        if (!IsDigit(c) && c != L'+' && c != L'-' && c != L'.' && c != L'E' && c != L'e')
            return false;
    return true;
}

unsigned CILLanguage::ParseLine(unsigned cookie, int, const std::wstring& text, TEXTBLOCK* blocks, int& count)
{
    // Unlike in ST, a point belongs to the word, so "1.5" reaches IsILNumber in one piece and
    // "a.b" is looked up as a single name.
    ParseRules rules{true,
                     [](wchar_t c) { return std::iswalnum(c) || c == L'$' || c == L'.' || c == L'@' || c == L'_'; },
                     [this](std::wstring_view word, int start, TEXTBLOCK* out, int& n) {
                         const bool highlighted = !m_highlight.empty() && word == m_highlight;
                         if (IsILKeyword(word))
                             AddBlock(out, n, start, kKeyword);
                         else if (IsILNumber(word))
                             AddBlock(out, n, start, kNumber, highlighted ? kBgHighlight : kBgNormal);
                         else if (InCompilerList(TYKEYWD_BODY, word) || InCompilerList(TYKEYWD_BODYSECOND, word))
                             AddBlock(out, n, start, kReserved);
                         else if (highlighted)
                             AddBlock(out, n, start, kHighlight, kBgHighlight);
                     }};
    return ParseSourceLine(rules, cookie, text, blocks, count);
}

bool CILLanguage::UpdateSmartHighlight(int startChar, int startLine, int endChar, int endLine, unsigned char& flag)
{
    return UpdateHighlightWord(
        m_owner, m_highlight, startChar, startLine, endChar, endLine, flag,
        [](wchar_t c) { return std::iswalnum(c) || c == L'_'; },
        [](const std::wstring& word) {
            // Keywords and reserved words are never highlighted in IL, so ParseLine gives them no
            // highlight background.
            return InCompilerList(TYKEYWD_BODY, word) || InCompilerList(TYKEYWD_BODYSECOND, word) || IsILKeyword(word);
        },
        [](const std::wstring& word) { return IsILNumber(word); });
}
