#include "QeTranslator/st/StLexer.h"

#include <algorithm>
#include <array>

#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PPlcPragma.h"

namespace st {
namespace {

// ASCII digits only, so digits of other scripts never start a number or count as a bit number.
inline bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}
// ASCII letters only. Classify relies on this: a word that passes has a first letter whose upper
// case minus "A" lies in 0..25, the range of the keyword index.
inline bool IsLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}
// Characters of a name: "$" starts generated names ("$$varExpr_1", "$waitRefresh").
inline bool IsNameChar(wchar_t c)
{
    return IsLetter(c) || IsDigit(c) || c == L'_' || c == L'$';
}
// Changes a to z only and passes other characters through: "i" (105) becomes "I" (73), and "_"
// stays as it is.
inline wchar_t Upper(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
}

// ASCII letters compare regardless of case.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    return CParser::CompareWords(a, b, true) == 0;
}

// One spelling and its keyword. The text must be upper case and start with A to Z, since its first
// letter indexes the buckets and a case-sensitive lookup compares it as written. A row longer than
// kLongestKeyword would never be found.
struct KeywordRow {
    const wchar_t* text;
    Kw keyword;
};
// clang-format off
const KeywordRow g_keywords[] = {
    {L"IF", Kw::If}, {L"THEN", Kw::Then}, {L"ELSIF", Kw::Elsif}, {L"ELSE", Kw::Else}, {L"END_IF", Kw::EndIf},
    {L"CASE", Kw::Case}, {L"OF", Kw::Of}, {L"END_CASE", Kw::EndCase},
    {L"FOR", Kw::For}, {L"TO", Kw::To}, {L"BY", Kw::By}, {L"DO", Kw::Do}, {L"END_FOR", Kw::EndFor},
    {L"WHILE", Kw::While}, {L"END_WHILE", Kw::EndWhile}, {L"REPEAT", Kw::Repeat}, {L"UNTIL", Kw::Until},
    {L"END_REPEAT", Kw::EndRepeat}, {L"WAITING", Kw::Waiting}, {L"END_WAITING", Kw::EndWaiting},
    {L"EXIT", Kw::Exit}, {L"RETURN", Kw::Return},
    {L"AND", Kw::And}, {L"OR", Kw::Or}, {L"XOR", Kw::Xor}, {L"NOT", Kw::Not}, {L"MOD", Kw::Mod},
    {L"TRUE", Kw::True}, {L"FALSE", Kw::False}, {L"THIS", Kw::This}, {L"SUPER", Kw::Super},
    // Reserved words that are never names in a body.
    {L"ACTION", Kw::Reserved}, {L"ANY", Kw::Reserved}, {L"ARRAY", Kw::Reserved}, {L"AT", Kw::Reserved},
    {L"CONFIGURATION", Kw::Reserved}, {L"CONSTANT", Kw::Reserved}, {L"END_ACTION", Kw::Reserved},
    {L"END_CONFIGURATION", Kw::Reserved}, {L"END_FUNCTION", Kw::Reserved}, {L"END_FUNCTION_BLOCK", Kw::Reserved},
    {L"END_INTERFACE", Kw::Reserved}, {L"END_METHOD", Kw::Reserved}, {L"END_PROGRAM", Kw::Reserved},
    {L"END_RESOURCE", Kw::Reserved}, {L"END_STEP", Kw::Reserved}, {L"END_STRUCT", Kw::Reserved},
    {L"END_TRANSITION", Kw::Reserved}, {L"END_TYPE", Kw::Reserved}, {L"END_VAR", Kw::Reserved},
    {L"EXTENDS", Kw::Reserved}, {L"FINAL", Kw::Reserved}, {L"FROM", Kw::Reserved}, {L"FUNCTION", Kw::Reserved},
    {L"FUNCTION_BLOCK", Kw::Reserved}, {L"IMPLEMENTS", Kw::Reserved}, {L"INITIAL_STEP", Kw::Reserved},
    {L"INTERFACE", Kw::Reserved}, {L"INTERNAL", Kw::Reserved}, {L"METHOD", Kw::Reserved}, {L"ON", Kw::Reserved},
    {L"OVERRIDE", Kw::Reserved}, {L"PRIVATE", Kw::Reserved}, {L"PROGRAM", Kw::Reserved},
    {L"PROTECTED", Kw::Reserved}, {L"PUBLIC", Kw::Reserved}, {L"READ_ONLY", Kw::Reserved},
    {L"READ_WRITE", Kw::Reserved}, {L"REF_TO", Kw::Reserved}, {L"REFERENCE", Kw::Reserved},
    {L"RESOURCE", Kw::Reserved}, {L"RETAIN", Kw::Reserved}, {L"STEP", Kw::Reserved}, {L"STRUCT", Kw::Reserved},
    {L"TASK", Kw::Reserved}, {L"TRANSITION", Kw::Reserved}, {L"TYPE", Kw::Reserved}, {L"VAR", Kw::Reserved},
    {L"VAR_ACCESS", Kw::Reserved}, {L"VAR_CONFIG", Kw::Reserved}, {L"VAR_EXTERNAL", Kw::Reserved},
    {L"VAR_GLOBAL", Kw::Reserved}, {L"VAR_IN_OUT", Kw::Reserved}, {L"VAR_INPUT", Kw::Reserved},
    {L"VAR_OUTPUT", Kw::Reserved}, {L"VAR_TEMP", Kw::Reserved}, {L"WITH", Kw::Reserved},
    {L"ABSTRACT", Kw::Reserved},
};
// clang-format on
constexpr size_t kLongestKeyword = 18; // "END_FUNCTION_BLOCK"

// Keyword rows by first letter, for a lookup without allocation.
struct KeywordIndex {
    // Holds pointers into g_keywords, which lives as long as the program, so the rows are not
    // copied.
    std::array<std::vector<const KeywordRow*>, 26> byLetter;
    KeywordIndex()
    {
        for (const KeywordRow& row : g_keywords)
            byLetter[row.text[0] - L'A'].push_back(&row);
    }
};
// Built on the first call and shared by all lexers afterwards; the language makes the
// initialization of a local static thread-safe, and the index is only read from then on.
const KeywordIndex& Keywords()
{
    static const KeywordIndex index;
    return index;
}

} // namespace

CStLexer::CStLexer()
{
    m_tokenizer.SetCharSettings(L'\'', L'$', L'"');
    m_tokenizer.CreateSTtokenizer();
    m_tokenizer.AddTokSep(L"{");
    m_tokenizer.AddTokSep(L"}");
}

// Looks only at the rows that share the word's first letter. With caseSensitive set just the
// upper-case spelling is a keyword: "if" then gives Kw::None although it lands in the same bucket
// as "IF".
Kw CStLexer::Classify(std::wstring_view word, const LexOptions& options)
{
    // The length check spares long names the search, and the letter check guards the array index:
    // "$$tmp", "%IX0.1" and the bit number "3" leave here as names.
    if (word.empty() || word.size() > kLongestKeyword || !IsLetter(word[0]))
        return Kw::None;
    for (const KeywordRow* row : Keywords().byLetter[Upper(word[0]) - L'A']) {
        const std::wstring_view text(row->text);
        const bool same = options.caseSensitive ? word == text : EqualsNoCase(word, text);
        if (!same)
            continue;
        // Without the extension WAITING and END_WAITING remain usable as ordinary names, so
        // existing bodies that declare them still parse.
        if ((row->keyword == Kw::Waiting || row->keyword == Kw::EndWaiting) && !options.waitExtension)
            return Kw::None;
        return row->keyword;
    }
    return Kw::None;
}

// Tokens hold views into body and no copies, so the caller must keep the text alive and unchanged
// while the tokens are in use. The token list is cleared first, but messages are appended to what
// the list already holds.
void CStLexer::Tokenize(std::wstring_view body, const LexOptions& options, std::vector<Token>& tokens,
                        std::vector<Message>& messages)
{
    m_body = body;
    m_options = options;
    m_tokens = &tokens;
    m_messages = &messages;
    m_lineScanPos = 0;
    m_lineScanLine = 0;
    m_lineScanLineStart = 0;
    tokens.clear();
    Segment(0);
    // An empty span behind the last character. It is added after errors too, so the list is never
    // empty and the parser can rely on finding an end.
    Token end;
    end.kind = TokKind::End;
    end.span = SpanAt(static_cast<int>(body.size()), static_cast<int>(body.size()));
    tokens.push_back(end);
}

// Returns the 0-based line of a position and leaves the start of that line in m_lineScanLineStart,
// which SpanAt and Segment read right after the call. The moving cursor keeps a whole body at
// about one pass instead of a scan from the start for each position.
int CStLexer::LineAt(int pos)
{
    // Positions asked for grow within one Tokenize, except after an error; then count from the start.
    if (pos < m_lineScanPos) {
        m_lineScanPos = 0;
        m_lineScanLine = 0;
        m_lineScanLineStart = 0;
    }
    for (; m_lineScanPos < pos; ++m_lineScanPos)
        if (m_body[m_lineScanPos] == L'\n') {
            ++m_lineScanLine;
            m_lineScanLineStart = m_lineScanPos + 1;
        }
    return m_lineScanLine;
}

SourceSpan CStLexer::SpanAt(int start, int end)
{
    const int line = LineAt(start);
    return SourceSpan{line + 1, start - m_lineScanLineStart, start, end};
}

void CStLexer::Report(int number, wchar_t letter, int start, int end)
{
    // Counts the whole list, including messages that were there before this body.
    if (m_messages->size() > MaxMessages)
        return; // the parser stops at its own limit; more would only cost memory
    Message message;
    message.number = number;
    message.letter = letter;
    message.span = SpanAt(start, end);
    m_messages->push_back(message);
}

// Tokenizes the body from a character position on. An IL block or a pragma ends the segment when the
// tokenizer's view of the text after it may differ from the tokens it gave (the IL text may open a
// comment that swallows its end marker): the text after it is tokenized afresh.
void CStLexer::Segment(int from)
{
    // Another round happens only after an IL block, and it starts behind that block, so "from"
    // grows each time and the loop ends.
    while (from >= 0 && from <= static_cast<int>(m_body.size())) {
        m_segStart = from;
        m_segLine = LineAt(from);
        m_segLineStart = m_lineScanLineStart;
        // The tokenizer sees only the rest of the body, so its offsets count from the segment's
        // start; m_segStart is added wherever a body position is needed.
        const bool complete = m_tokenizer.Parse(m_body.substr(from));
        const int count = m_tokenizer.GetSize();
        int next = -1;
        for (int i = 0; i < count;) {
            const CParserToken& word = m_tokenizer[i];
            if (word.isSep && word.text == L"{") {
                int nextIndex = i + 1;
                next = Brace(i, nextIndex);
                // The remaining tokens of this round are dropped, since they were read with a
                // wrong view of the text; the next round produces them again from "next".
                if (next >= 0)
                    break;
                i = nextIndex;
                continue;
            }
            if (word.isSep)
                Add(TokKind::Op, word.start, word.end, word);
            else
                SplitWord(word);
            ++i;
        }
        if (next >= 0) {
            from = next;
            continue;
        }
        // Reached only when the tokens of the segment were used to the end. After a restart the
        // tokenizer's complaint is ignored, because it may concern a comment opened inside IL
        // text.
        if (!complete) {
            // The body ends inside a comment: one message, and a token the parser stops at quietly.
            const int at = from + m_tokenizer.GetErrorPos();
            Report(1312, L'S', at, at + 2);
            Token token;
            token.kind = TokKind::Bad;
            token.span = SpanAt(at, static_cast<int>(m_body.size()));
            m_tokens->push_back(token);
        }
        return;
    }
}

int CStLexer::Brace(int index, int& nextIndex)
{
    const CParserToken& open = m_tokenizer[index];
    const int count = m_tokenizer.GetSize();
    const int openAt = m_segStart + open.start;
    auto tokenIs = [&](int i, std::wstring_view text, bool isSep) {
        return i < count && m_tokenizer[i].isSep == isSep && EqualsNoCase(m_tokenizer[i].text, text);
    };
    if (tokenIs(index + 1, L"IL", false) && tokenIs(index + 2, L"}", true)) {
        const int textStart = m_segStart + m_tokenizer[index + 2].end;
        // The end marker: the next "{IL}" in the text, in any letter case.
        int close = -1;
        // Searches characters and not tokens, because a comment or quote in the IL text may have
        // hidden the marker from the tokenizer. The marker must be four adjacent characters.
        for (size_t at = m_body.find(L'{', textStart); at != std::wstring_view::npos; at = m_body.find(L'{', at + 1))
            if (at + 4 <= m_body.size() && EqualsNoCase(m_body.substr(at, 4), L"{IL}")) {
                close = static_cast<int>(at);
                break;
            }
        Token token;
        token.kind = TokKind::IlBlock;
        const int end = close >= 0 ? close + 4 : static_cast<int>(m_body.size());
        token.span = SpanAt(openAt, end);
        // The text between the markers, without either of them. For an unclosed block it runs to
        // the end of the body.
        token.text = m_body.substr(textStart, (close >= 0 ? close : end) - textStart);
        token.textLine = token.span.line;
        if (close < 0) {
            Report(1321, L'S', openAt, textStart);
            token.kind = TokKind::Bad;
        }
        m_tokens->push_back(token);
        // The unclosed block has taken the whole rest, so the next segment starts at the body's
        // end and is empty.
        if (close < 0)
            return end;
        // When the tokenizer saw the end marker as tokens, it was between tokens there and its tokens
        // after the marker stand as they are; otherwise (a comment or text of the IL swallowed the
        // marker) the text after the marker is tokenized afresh.
        const int closeRel = close - m_segStart;
        // In "{IL}LD a{IL}x" the end marker is at 8 and the tokens are { IL } LD a { IL } x. The
        // search starts at LD (index 3), stops at the second "{" (index 5), and nextIndex becomes
        // 8, the "x". If the IL opened a comment, no token starts at 8 and position 12 is returned
        // instead.
        int j = index + 3;
        while (j < count && m_tokenizer[j].start < closeRel)
            ++j;
        if (j + 2 < count && m_tokenizer[j].start == closeRel && tokenIs(j, L"{", true) &&
            tokenIs(j + 1, L"IL", false) && tokenIs(j + 2, L"}", true)) {
            nextIndex = j + 3;
            return -1;
        }
        return end;
    }
    // A pragma: up to the next "}" token of the segment.
    int closeIndex = index + 1;
    while (closeIndex < count && !(m_tokenizer[closeIndex].isSep && m_tokenizer[closeIndex].text == L"}"))
        ++closeIndex;
    Token token;
    token.kind = TokKind::Pragma;
    if (closeIndex >= count) {
        const int end = static_cast<int>(m_body.size());
        token.kind = TokKind::Bad;
        token.span = SpanAt(openAt, end);
        Report(5632, L'C', openAt, openAt + 1); // the body ends inside a pragma
        m_tokens->push_back(token);
        nextIndex = count;
        return -1;
    }
    const int closeAt = m_segStart + m_tokenizer[closeIndex].end;
    token.span = SpanAt(openAt, closeAt);
    // closeAt lies behind the "}", so 2 comes off for both braces: "{3$}" at 0 has closeAt 4 and a
    // text of length 2, "3$". Blanks at the ends stay in token.text; only the local view is
    // trimmed for the checks.
    token.text = m_body.substr(openAt + 1, closeAt - openAt - 2);
    // Pragmas a body holds: line references and network descriptors the compiler writes.
    std::wstring_view inner = token.text;
    while (!inner.empty() && (inner.front() == L' ' || inner.front() == L'\t'))
        inner.remove_prefix(1);
    while (!inner.empty() && (inner.back() == L' ' || inner.back() == L'\t'))
        inner.remove_suffix(1);
    const std::wstring_view line(CPPlcPragma::LinePrefix);
    // A network descriptor is the network number and "$" ("3$").
    const bool network = !inner.empty() && inner.back() == L'$' && IsDigit(inner.front());
    if (inner.starts_with(line) || network) {
        const bool valid = network ? CPPlcPragma::GetNetworkFromPragmaGraphDesc(inner) >= 0
                                   : CPPlcPragma::GetLineFromPragmaLineRef(inner) >= 0;
        const std::wstring_view digits = network ? inner.substr(0, inner.size() - 1) : inner.substr(line.size());
        const bool allDigits =
            !digits.empty() && std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return IsDigit(c); });
        if (!valid || !allDigits) {
            Report(5633, L'C', openAt, closeAt);
            token.kind = TokKind::Bad;
        }
    } else {
        Report(5632, L'C', openAt, closeAt);
        token.kind = TokKind::Bad;
    }
    m_tokens->push_back(token);
    nextIndex = closeIndex + 1;
    return -1;
}

// Appends one token from offsets relative to the segment. An Op token without a given op is looked
// up by its text, and only Ident tokens are classified as keywords.
void CStLexer::Add(TokKind kind, int start, int end, const CParserToken& word, Op op)
{
    Token token;
    token.kind = kind;
    token.op = op;
    const int absStart = m_segStart + start;
    const int absEnd = m_segStart + end;
    token.text = m_body.substr(absStart, absEnd - absStart);
    // Line and column come from the tokenizer's word, which saves a LineAt scan per token.
    token.span.line = m_segLine + word.line + 1;
    // On the segment's first line the tokenizer's column would count from the segment's start,
    // which may be in the middle of a line, so the column is taken from the real line start. On
    // later lines the word's column holds and only the offset inside the word is added: "b" of
    // "a.b" at column 4 gets column 6.
    if (word.line == 0)
        token.span.column = absStart - m_segLineStart;
    else {
        token.span.column = word.column + (start - word.start);
    }
    token.span.start = absStart;
    token.span.end = absEnd;
    if (kind == TokKind::Op && op == Op::None) {
        static const struct {
            const wchar_t* text;
            Op op;
        } ops[] = {{L":=", Op::Assign},   {L"=>", Op::Arrow},     {L"..", Op::Range},   {L"**", Op::Power},
                   {L"<=", Op::LessEq},   {L">=", Op::GreaterEq}, {L"<>", Op::NotEq},   {L"(", Op::LParen},
                   {L")", Op::RParen},    {L"[", Op::LBracket},   {L"]", Op::RBracket}, {L",", Op::Comma},
                   {L";", Op::Semicolon}, {L":", Op::Colon},      {L"+", Op::Plus},     {L"-", Op::Minus},
                   {L"*", Op::Star},      {L"/", Op::Slash},      {L"<", Op::Less},     {L">", Op::Greater},
                   {L"=", Op::Equal},     {L"&", Op::Amp}};
        for (const auto& row : ops)
            if (token.text == row.text) {
                token.op = row.op;
                break;
            }
        if (token.op == Op::None) { // a "}" outside a pragma
            Report(1312, L'S', absStart, absEnd);
            token.kind = TokKind::Bad;
        }
        // "?=": a "?" word right before "=".
        if (token.op == Op::Equal && !m_tokens->empty()) {
            // "?" arrives through SplitWord and "=" as a separator, so the two are joined here by
            // widening the earlier token. Only adjacent characters join: "? =" stays two tokens.
            // The "=" itself is not appended.
            Token& last = m_tokens->back();
            if (last.kind == TokKind::Question && last.span.end == absStart) {
                last.kind = TokKind::QueryAssign;
                last.span.end = absEnd;
                last.text = m_body.substr(last.span.start, absEnd - last.span.start);
                return;
            }
        }
    }
    if (kind == TokKind::Ident)
        token.keyword = Classify(token.text, m_options);
    m_tokens->push_back(token);
}

// Add must run first: the check reads the text of the token just appended. The parsed value is
// discarded and only the status is used, which serves directly as the message number.
void CStLexer::AddLiteral(TokKind kind, int start, int end, const CParserToken& word)
{
    Add(kind, start, end, word);
    CPlcLiteral literal;
    const int status = CPPlcConst::ParseLiteral(m_tokens->back().text, literal);
    if (status != PLCCONST_OK)
        Report(status, L'C', m_segStart + start, m_segStart + end);
}

// Cuts one word of the tokenizer into tokens from left to right, choosing the kind by the
// character at i. Every branch moves i forward by at least one, so the loop ends.
void CStLexer::SplitWord(const CParserToken& word)
{
    const std::wstring_view text = m_body.substr(m_segStart + word.start, word.end - word.start);
    if (word.unclosed) {
        // A text the line end cut off ('It's'): one message, and the parser skips the rest of the line.
        Add(TokKind::Bad, word.start, word.end, word);
        m_tokens->back().unclosedText = true;
        Report(PLCCONST_ERR_STRING, L'C', m_segStart + word.start, m_segStart + word.end);
        return;
    }
    const size_t n = text.size();
    size_t i = 0;
    // Skips a quoted text starting at i; returns the index after its closing quote.
    auto quoted = [&](size_t at) {
        // "$" takes the next character with it, so in 'a$'b' the middle quote does not close the
        // text and the scan returns 6, the index behind the last quote. Without a closing quote it
        // returns the word's length.
        const wchar_t quote = text[at];
        size_t k = at + 1;
        while (k < n) {
            if (text[k] == L'$' && k + 1 < n) {
                k += 2;
                continue;
            }
            if (text[k++] == quote)
                break;
        }
        return k;
    };
    while (i < n) {
        const wchar_t c = text[i];
        const int start = word.start + static_cast<int>(i);
        if (c == L'\'' || c == L'"') {
            const size_t k = quoted(i);
            AddLiteral(c == L'\'' ? TokKind::String : TokKind::WString, start, word.start + static_cast<int>(k), word);
            i = k;
        } else if (IsDigit(c)) {
            // A dot belongs to the number only before a digit, so "1..5" gives 1, the range and 5,
            // while "1.5" stays whole. A sign belongs to it only right after an E, as in "1.5E-3".
            // Letters run on as well: "12ab" is one Number that ParseLiteral judges, and not a
            // number followed by a name.
            size_t k = i + 1;
            while (k < n) {
                const wchar_t d = text[k];
                if (IsNameChar(d) || d == L'#')
                    ++k;
                else if (d == L'.' && k + 1 < n && IsDigit(text[k + 1]))
                    ++k;
                else if ((d == L'+' || d == L'-') && (text[k - 1] == L'E' || text[k - 1] == L'e'))
                    ++k;
                else
                    break;
            }
            AddLiteral(TokKind::Number, start, word.start + static_cast<int>(k), word);
            i = k;
        } else if (IsLetter(c) || c == L'_' || c == L'$' || c == L'%') {
            size_t k = i + 1;
            if (c == L'%') // a located name: %IX0.1, %MW10
                while (k < n && (IsNameChar(text[k]) || (text[k] == L'.' && k + 1 < n && IsDigit(text[k + 1]))))
                    ++k;
            else
                while (k < n && IsNameChar(text[k]))
                    ++k;
            if (k < n && text[k] == L'#' && c != L'%') {
                // A typed literal runs to the end of the word (or a range).
                size_t e = k + 1;
                // "INT#1..INT#5" stops at the two dots and gives two literals with a range between
                // them, while the single dot of "T#1.5s" stays inside. A quoted part is skipped
                // whole, so the dots in STRING#'a..b' do not cut it.
                while (e < n && !(text[e] == L'.' && e + 1 < n && text[e + 1] == L'.')) {
                    if (text[e] == L'\'' || text[e] == L'"')
                        e = quoted(e);
                    else
                        ++e;
                }
                AddLiteral(TokKind::Typed, start, word.start + static_cast<int>(e), word);
                i = e;
            } else {
                Add(TokKind::Ident, start, word.start + static_cast<int>(k), word);
                i = k;
            }
        } else if (c == L'.') {
            // Tested before the single dot, or a range would become two Dot tokens.
            if (i + 1 < n && text[i + 1] == L'.') {
                Add(TokKind::Op, start, start + 2, word, Op::Range);
                i += 2;
            } else {
                Add(TokKind::Dot, start, start + 1, word);
                ++i;
                // A bit number after a dot is a member name, not a number: x.3
                if (i < n && IsDigit(text[i])) {
                    // Takes digits only, so "x.1.2" becomes x, dot, 1, dot, 2; the number branch
                    // would read "1.2" as one literal.
                    size_t k = i;
                    while (k < n && IsDigit(text[k]))
                        ++k;
                    Add(TokKind::Ident, word.start + static_cast<int>(i), word.start + static_cast<int>(k), word);
                    i = k;
                }
            }
        } else if (c == L'?') {
            Add(TokKind::Question, start, start + 1, word);
            ++i;
        } else if (c == L'@') {
            Add(TokKind::At, start, start + 1, word);
            ++i;
        } else {
            // An unknown character: one message for the run of them.
            size_t k = i + 1;
            // The run stops at characters other branches take up, so a valid name, text or dot
            // after the unknown characters still becomes a token.
            while (k < n && !IsNameChar(text[k]) && text[k] != L'.' && text[k] != L'\'' && text[k] != L'"' &&
                   text[k] != L'?' && text[k] != L'@')
                ++k;
            Add(TokKind::Bad, start, word.start + static_cast<int>(k), word);
            Report(1312, L'S', m_segStart + start, m_segStart + word.start + static_cast<int>(k));
            i = k;
        }
    }
}

} // namespace st
