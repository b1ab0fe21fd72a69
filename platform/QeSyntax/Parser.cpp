/*
 * Cuts a text into words and separator tokens in one pass from left to right. The setters store
 * plain separators, token separators, comment marks and quote characters, and Rebuild condenses
 * them into flags per character, so a change to them needs a Rebuild before the next Parse. Parse
 * looks up each character's flags, tries comment, quote, token separator and plain separator in
 * that order, and passes finished pieces to Emit, which stores the token and looks up its keyword.
 * Tokens live in m_tokens, of which the first m_count are valid. Keywords have their own sorted
 * index, kept by SetKeywords.
 */
#include "QeSyntax/Parser.h"

#include <algorithm>
#include <iterator>

#include "QeBase/ProgramError.h"
#include "QeBase/FileManager.h"

namespace {
// Folds a to z onto A to Z (97 - 32 = 65); other characters, accented letters included, stay as
// they are.
wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}
// Something other than a letter or digit: after "16#" there must be digits for the "#" to stay.
bool IsSpecialStart(wchar_t c)
{
    return !(IsDigit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'));
}
} // namespace

int CParser::CompareWords(std::wstring_view a, std::wstring_view b, bool ignoreCase)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const wchar_t x = ignoreCase ? FoldAscii(a[i]) : a[i];
        const wchar_t y = ignoreCase ? FoldAscii(b[i]) : b[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one word is a prefix of the other, the shorter sorts first: "AB" comes before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

CParser::CParser()
{
    Rebuild();
}

// Mind the order of the characters: c1 is the second quote, c2 the main quote and c3 the escape.
CParser::CParser(const wchar_t* text, wchar_t c1, wchar_t c2, wchar_t c3, const std::vector<std::wstring>* keywords)
    : m_quote(c2), m_escape(c3), m_quote2(c1)
{
    if (keywords)
        SetKeywords(*keywords);
    // The initializer list bypasses the setters, so the character table must be built here, before
    // Parse reads it.
    Rebuild();
    if (text)
        Parse(text);
}

void CParser::SetSeps(const wchar_t* chars)
{
    m_seps = chars ? chars : L"";
    Rebuild();
}

void CParser::AddTokSep(const wchar_t* text)
{
    // An empty separator would match without consuming any input, so it is refused.
    if (!text || !*text)
        return;
    const std::wstring sep(text);
    if (std::find(m_tokSeps.begin(), m_tokSeps.end(), sep) != m_tokSeps.end())
        return;
    // Longest first, so that ":=" wins over ":" whatever order the caller adds them in.
    auto at = std::find_if(m_tokSeps.begin(), m_tokSeps.end(),
                           [&](const std::wstring& other) { return other.size() < sep.size(); });
    m_tokSeps.insert(at, sep);
    // The lists per character hold indexes into m_tokSeps, which the insertion may just have
    // shifted.
    Rebuild();
}

void CParser::ClearTokSeps()
{
    m_tokSeps.clear();
    Rebuild();
}

void CParser::AddComm(const wchar_t* start, const wchar_t* end)
{
    if (!start || !*start)
        return;
    Comment comment{start, end ? end : L""};
    // An empty end means "up to the end of the line"; a null end and a single line feed are both
    // brought to that form.
    if (comment.end == L"\n")
        comment.end.clear();
    // Longer starts first, so that "(*" is not mistaken for a shorter start sharing its first character.
    auto at = std::find_if(m_comments.begin(), m_comments.end(),
                           [&](const Comment& other) { return other.start.size() < comment.start.size(); });
    m_comments.insert(at, std::move(comment));
    Rebuild();
}

void CParser::ClearComments()
{
    m_comments.clear();
    Rebuild();
}

// A zero switches the role off: Rebuild does not mark it and Parse skips the escape test.
void CParser::SetCharSettings(wchar_t quote, wchar_t escape, wchar_t secondQuote)
{
    m_quote = quote;
    m_escape = escape;
    m_quote2 = secondQuote;
    Rebuild();
}

void CParser::SetQuoteChar(wchar_t quote)
{
    SetCharSettings(quote, m_escape, m_quote2);
}
void CParser::SetEscapeChar(wchar_t escape)
{
    SetCharSettings(m_quote, escape, m_quote2);
}
void CParser::SetSecondQuoteChar(wchar_t secondQuote)
{
    SetCharSettings(m_quote, m_escape, secondQuote);
}

void CParser::SetIgnoreCase(bool on)
{
    m_ignoreCase = on;
    // The sort order depends on case: "Z" (90) precedes "a" (97) when case counts but follows it
    // when case is ignored. Without a new sort the binary search in FindKeyword could miss words.
    // Separators and comment marks are matched exactly either way.
    SetKeywords(std::vector<std::wstring>(m_keywords));
}

void CParser::SetOptions(bool numberLiterals, bool ignoreCase)
{
    SetNumberLiterals(numberLiterals);
    SetIgnoreCase(ignoreCase);
}

// Keeps the words in the caller's order and sorts only a list of indexes, so a token's keyword
// number is the position in the caller's list. {"VAR", "AND"} gives the order {1, 0}, and
// FindKeyword("AND") returns 1. Tokens already stored keep the numbers they got from the earlier
// list.
void CParser::SetKeywords(const std::vector<std::wstring>& keywords)
{
    m_keywords = keywords;
    m_keywordOrder.resize(m_keywords.size());
    for (size_t i = 0; i < m_keywordOrder.size(); ++i)
        m_keywordOrder[i] = static_cast<int>(i);
    std::stable_sort(m_keywordOrder.begin(), m_keywordOrder.end(),
                     [&](int a, int b) { return CompareWords(m_keywords[a], m_keywords[b], m_ignoreCase) < 0; });
}

// Takes one keyword per line, trimmed at both ends; blank lines and lines starting with a
// semicolon are skipped. If the file cannot be read, the current keywords stay in force.
bool CParser::LoadKeywordFile(const std::wstring& path)
{
    std::wstring text;
    if (!CFileManager::ReadFullFile(path, text))
        return false;
    std::vector<std::wstring> words;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t eol = text.find(L'\n', pos);
        if (eol == std::wstring::npos)
            eol = text.size();
        std::wstring line = text.substr(pos, eol - pos);
        const size_t first = line.find_first_not_of(L" \t\r");
        const size_t last = line.find_last_not_of(L" \t\r");
        if (first != std::wstring::npos && line[first] != L';')
            words.push_back(line.substr(first, last - first + 1));
        // After the last line this moves pos beyond text.size(), which ends the loop even when the
        // text has no final line feed.
        pos = eol + 1;
    }
    SetKeywords(words);
    return true;
}

int CParser::FindKeyword(std::wstring_view word) const
{
    auto it = std::lower_bound(m_keywordOrder.begin(), m_keywordOrder.end(), word, [&](int k, std::wstring_view w) {
        return CompareWords(m_keywords[k], w, m_ignoreCase) < 0;
    });
    // lower_bound gives just the first entry not less than the word, so equality still has to be
    // checked. Among duplicates the one listed first is found, because the sort is stable.
    if (it != m_keywordOrder.end() && CompareWords(m_keywords[*it], word, m_ignoreCase) == 0)
        return *it;
    return -1;
}

// Replaces separators and comments but leaves the quote characters and keywords as they were. The
// line feed is a plain separator here, so line ends produce no token.
void CParser::CreateILtokenizer()
{
    m_seps = L" \t\r\n";
    m_tokSeps.clear();
    m_comments.clear();
    for (const wchar_t* sep : {L":=", L"=>", L"(", L")", L",", L":"})
        AddTokSep(sep);
    AddComm(L"(*", L"*)");
    AddComm(L"/*", L"*/");
    m_escape = L'$';
    m_numberLiterals = true;
    Rebuild();
}

// Signs are token separators here, so number literals rely on KeepsInWord: "1.5E-3" stays one word
// while "a-3" becomes three tokens. A single dot is no separator, so "1.5" is one word but "1..5"
// splits into "1", ".." and "5".
void CParser::CreateSTtokenizer()
{
    m_seps = L" \t\r\n";
    m_tokSeps.clear();
    m_comments.clear();
    for (const wchar_t* sep : {L":=", L"=>", L"..", L"**", L"<=", L">=", L"<>", L"(", L")", L"[", L"]",
                               L",",  L";",  L":",  L"+",  L"-",  L"*",  L"/",  L"<", L">", L"=", L"&"})
        AddTokSep(sep);
    AddComm(L"(*", L"*)");
    AddComm(L"/*", L"*/");
    AddComm(L"//", nullptr);
    m_escape = L'$';
    m_numberLiterals = true;
    Rebuild();
}

void CParser::CreateIecDeclarationTokenizer()
{
    // Must come first, since it clears the token separators.
    CreateSTtokenizer();
    AddTokSep(L"{");
    AddTokSep(L"}");
}

// One character can carry several flags: with the ST settings "/" is both a token separator and a
// possible comment start. Characters from 128 up have no table entry; m_highChars merely tells
// ClassOf that it must search for them.
void CParser::Rebuild()
{
    std::fill(std::begin(m_class), std::end(m_class), std::uint8_t(0));
    for (auto& list : m_tokSepsByChar)
        list.clear();
    m_highChars = false;
    auto mark = [&](wchar_t c, std::uint8_t flag) {
        if (c == 0)
            return;
        if (static_cast<unsigned>(c) < 128)
            m_class[c] |= flag;
        else
            m_highChars = true;
    };
    for (wchar_t c : m_seps)
        mark(c, kSep);
    for (size_t i = 0; i < m_tokSeps.size(); ++i) {
        const wchar_t c = m_tokSeps[i][0];
        mark(c, kTokSep);
        // Filled in the order of m_tokSeps, so each list is longest first too and MatchTokSep can
        // take the first hit.
        if (static_cast<unsigned>(c) < 128)
            m_tokSepsByChar[c].push_back(static_cast<int>(i));
    }
    for (const Comment& comment : m_comments)
        mark(comment.start[0], kComment);
    mark(m_quote, kQuote);
    mark(m_quote2, kQuote);
}

std::uint8_t CParser::ClassOf(wchar_t c) const
{
    if (static_cast<unsigned>(c) < 128)
        return m_class[c];
    if (!m_highChars)
        return 0;
    std::uint8_t cls = 0;
    if (m_seps.find(c) != std::wstring::npos)
        cls |= kSep;
    for (const std::wstring& sep : m_tokSeps)
        if (sep[0] == c)
            cls |= kTokSep;
    for (const Comment& comment : m_comments)
        if (comment.start[0] == c)
            cls |= kComment;
    if (c == m_quote || c == m_quote2)
        cls |= kQuote;
    return cls;
}

int CParser::MatchTokSep(std::wstring_view text, size_t at) const
{
    const wchar_t c = text[at];
    // compare clips at the end of the text, so a separator longer than what is left does not
    // match.
    auto matches = [&](const std::wstring& sep) { return text.compare(at, sep.size(), sep) == 0; };
    if (static_cast<unsigned>(c) < 128) {
        for (int index : m_tokSepsByChar[c])
            if (matches(m_tokSeps[index]))
                return index;
        return -1;
    }
    for (size_t i = 0; i < m_tokSeps.size(); ++i)
        if (matches(m_tokSeps[i]))
            return static_cast<int>(i);
    return -1;
}

int CParser::MatchComment(std::wstring_view text, size_t at) const
{
    for (size_t i = 0; i < m_comments.size(); ++i)
        if (text.compare(at, m_comments[i].start.size(), m_comments[i].start) == 0)
            return static_cast<int>(i);
    return -1;
}

// A character that a number literal keeps although it is a token separator: the sign of an exponent
// ("1.5E-3"), the sign after a type prefix ("INT#-5") and the "#" after a base ("16#FF"). The word so far is
// text[wordStart, at).
bool CParser::KeepsInWord(std::wstring_view text, int wordStart, size_t at) const
{
    // Without an open word there is nothing to extend: a leading "-5" gives "-" and "5".
    if (!m_numberLiterals || wordStart < 0)
        return false;
    const wchar_t c = text[at];
    const std::wstring_view word = text.substr(wordStart, at - wordStart);
    if (word.empty())
        return false;
    auto allDigits = [](std::wstring_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](wchar_t d) { return IsDigit(d); });
    };
    if (c == L'#')
        return allDigits(word) && at + 1 < text.size() && !IsSpecialStart(text[at + 1]);
    if (c != L'+' && c != L'-')
        return false;
    if (word.back() == L'#')
        return true;
    // The word must start with a digit, so the "E" that ends a name is no exponent: "SCALE-1" is
    // split at the sign.
    if ((word.back() != L'E' && word.back() != L'e') || !IsDigit(word.front()))
        return false;
    // Checks everything before the "E". In "16#1E-3" the "#" fails the test, so that "E" counts as
    // a digit of the base and the minus stays a separator.
    for (size_t i = 0; i + 1 < word.size(); ++i)
        if (!IsDigit(word[i]) && word[i] != L'.' && word[i] != L'_')
            return false;
    return at + 1 < text.size() && IsDigit(text[at + 1]);
}

void CParser::Emit(std::wstring_view text, int start, int end, int line, int lineStart, bool isSep, bool quoted,
                   bool unclosed)
{
    // Token objects are reused from one parse to the next, so the vector may be longer than
    // m_count; it grows only when all are in use.
    if (m_count == static_cast<int>(m_tokens.size()))
        m_tokens.emplace_back();
    CParserToken& token = m_tokens[m_count++];
    // The text is copied as written, with quotes and escape characters still in it.
    token.text.assign(text.data() + start, end - start);
    token.start = start;
    token.end = end;
    token.line = line;
    token.column = start - lineStart;
    token.isSep = isSep;
    token.isQuoted = quoted;
    token.unclosed = unclosed;
    token.keyword = (!isSep && !m_keywords.empty()) ? FindKeyword(token.text) : -1;
}

// Returns false only for a comment that is not closed; m_errorPos and m_errorLine then give its
// start, and the tokens before it remain available. An unclosed quote does not fail the parse but
// marks its token. Lines and columns count from 0.
bool CParser::Parse(std::wstring_view text)
{
    m_count = 0;
    m_errorPos = -1;
    m_errorLine = -1;
    const size_t n = text.size();
    int line = 0;
    int lineStart = 0;
    int wordStart = -1; // start of the word being collected, -1 between words
    int wordLine = 0;
    int wordLineStart = 0;
    bool wordQuoted = false;
    bool wordUnclosed = false;

    auto flush = [&](size_t at) {
        if (wordStart >= 0)
            Emit(text, wordStart, static_cast<int>(at), wordLine, wordLineStart, false, wordQuoted, wordUnclosed);
        wordStart = -1;
        wordQuoted = false;
        wordUnclosed = false;
    };
    // Does nothing while a word is open, so the word keeps the position of its first character.
    auto beginWord = [&](size_t at) {
        if (wordStart < 0) {
            wordStart = static_cast<int>(at);
            wordLine = line;
            wordLineStart = lineStart;
        }
    };
    auto newLine = [&](size_t at) {
        ++line;
        lineStart = static_cast<int>(at) + 1;
    };

    size_t i = 0;
    while (i < n) {
        const wchar_t c = text[i];
        const std::uint8_t cls = ClassOf(c);
        if (cls == 0) {
            beginWord(i);
            ++i;
            continue;
        }
        if (cls & kComment) {
            const int index = MatchComment(text, i);
            if (index >= 0) {
                // A comment ends the word before it: "a(*x*)b" gives the two words "a" and "b".
                flush(i);
                const Comment& comment = m_comments[index];
                if (comment.end.empty()) {
                    const size_t eol = text.find(L'\n', i);
                    // Stops at the line feed, not after it, so that the main loop still counts the
                    // line and can emit a token for it.
                    i = eol == std::wstring_view::npos ? n : eol;
                    continue;
                }
                // The search starts after the opening mark, so "(*)" does not close itself.
                // Comments do not nest: the first end mark closes.
                const size_t close = text.find(comment.end, i + comment.start.size());
                if (close == std::wstring_view::npos) {
                    m_errorPos = static_cast<int>(i);
                    m_errorLine = line;
                    return false;
                }
                const size_t after = close + comment.end.size();
                // Line feeds inside the comment must be counted, or later tokens would get wrong
                // lines and columns.
                for (size_t k = i; k < after; ++k)
                    if (text[k] == L'\n')
                        newLine(k);
                i = after;
                continue;
            }
        }
        if ((cls & kQuote) && (c == m_quote || c == m_quote2)) {
            // Quoted text joins a word already open, and plain characters after the closing quote
            // continue it: "ab'c d'e" is a single token.
            beginWord(i);
            wordQuoted = true;
            size_t k = i + 1;
            bool closed = false;
            while (k < n && text[k] != L'\n') {
                // Steps over the escaped character, so with "$" as escape the text 'a$'b' is one
                // string. An escape before a line feed is not applied, since the line feed must
                // still end the string.
                if (m_escape != 0 && text[k] == m_escape && k + 1 < n && text[k + 1] != L'\n') {
                    k += 2;
                    continue;
                }
                // Only the character that opened the string closes it; the other quote character
                // is ordinary content.
                if (text[k] == c) {
                    closed = true;
                    ++k;
                    break;
                }
                ++k;
            }
            if (!closed)
                wordUnclosed = true;
            i = k;
            continue;
        }
        if (cls & kTokSep) {
            const int index = MatchTokSep(text, i);
            if (index >= 0 && !KeepsInWord(text, wordStart, i)) {
                flush(i);
                const std::wstring& sep = m_tokSeps[index];
                // Emitted before its line feeds are counted, so a line feed token belongs to the
                // line it ends.
                Emit(text, static_cast<int>(i), static_cast<int>(i + sep.size()), line, lineStart, true, false, false);
                for (size_t k = 0; k < sep.size(); ++k)
                    if (sep[k] == L'\n')
                        newLine(i + k);
                i += sep.size();
                continue;
            }
        }
        if (cls & kSep) {
            flush(i);
            if (c == L'\n')
                newLine(i);
            ++i;
            continue;
        }
        // A character whose special role did not apply here (a comment start or token separator prefix
        // that did not match, or a kept sign) is part of the word.
        beginWord(i);
        if (c == L'\n')
            newLine(i);
        ++i;
    }
    // The end of the text closes the last word; no separator follows it to do so.
    flush(n);
    return true;
}

const CParserToken& CParser::operator[](int index) const
{
    // Checked against m_count, because the vector may still hold tokens of an earlier, longer
    // text.
    if (index < 0 || index >= m_count) {
        ProgramError(__FILE__, __LINE__, L"token index out of range");
        static const CParserToken none;
        return none;
    }
    return m_tokens[index];
}

int CParser::FindTokenAt(int pos) const
{
    // Tokens are in ascending order of position.
    auto tokens = GetTokens();
    // Finds the first token that starts after pos; the one before it is the sole candidate. With
    // tokens starting at 0 and 3, position 4 leads to the second. Contains then rejects positions
    // in gaps.
    auto it = std::upper_bound(tokens.begin(), tokens.end(), pos,
                               [](int p, const CParserToken& token) { return p < token.start; });
    if (it == tokens.begin())
        return -1;
    --it;
    return it->Contains(pos) ? static_cast<int>(it - tokens.begin()) : -1;
}
