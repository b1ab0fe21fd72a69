#pragma once
// The tokenizer: splits a text into words and separator tokens by a configurable set of characters.
//
//   CParser parser(nullptr, 0, L'\'', L'\\');   // no second quote, quote ', escape backslash
//   parser.CreateSTtokenizer();
//   if (parser.Parse(L"x := a.b[i].c;"))
//       for (int i = 0; i < parser.GetSize(); ++i) use(parser[i].text, parser[i].start);
//
// Rules, in the order they are tried at each character:
//  - a comment start (AddComm) drops everything up to its end mark; a comment whose end is "\n" (or empty)
//    runs to the end of the line and leaves the line feed in place. A comment that is not closed makes
//    Parse fail (the tokens before it stay available);
//  - a quote character (the quote or the second quote) starts a quoted text that runs to the same
//    character; inside it the escape character takes the next character with it. The quoted text keeps
//    its quotes and belongs to the word around it ("T#'x'" is one token). A quoted text does not cross a
//    line end: an unclosed one ends there (CParserToken::unclosed);
//  - a token separator (AddTokSep) is a token of its own; the longest one that matches wins;
//  - a separator character (SetSeps) ends the word and is dropped;
//  - anything else belongs to the current word.
// Positions are character indexes into the parsed text; lines count line feeds from 0.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CParserToken {
    std::wstring text;
    int start = 0;         // index of the first character
    int end = 0;           // index one past the last character
    int line = 0;          // line of the first character, counted from 0
    int column = 0;        // start minus the index where that line begins
    int keyword = -1;      // index in the tokenizer's keyword list, or -1
    bool isSep = false;    // made by a token separator
    bool isQuoted = false; // holds a quoted text
    bool unclosed = false; // holds a quoted text that the line end cut off

    int Length() const { return end - start; }
    // Index of the last character (ranges that include both ends).
    int Last() const { return end - 1; }
    bool Contains(int pos) const { return pos >= start && pos < end; }
};

class CParser {
public:
    CParser();
    // c1: the second quote character, c2: the quote character, c3: the escape character (0 = none); a
    // text, when given, is parsed at once with the default settings.
    CParser(const wchar_t* text, wchar_t c1, wchar_t c2, wchar_t c3,
            const std::vector<std::wstring>* keywords = nullptr);
    CParser(const CParser&) = default;
    CParser& operator=(const CParser&) = default;
    virtual ~CParser() = default;

    // Characters that separate words and are dropped. Default: blank, tab, carriage return, line feed.
    void SetSeps(const wchar_t* chars);
    const std::wstring& GetSeps() const { return m_seps; }
    // A text that is a token of its own wherever it occurs. Adding one twice changes nothing.
    void AddTokSep(const wchar_t* text);
    void ClearTokSeps();
    // A comment from start to end; an end of null, "" or "\n" means to the end of the line.
    void AddComm(const wchar_t* start, const wchar_t* end);
    void ClearComments();

    // The three character settings, in the order quote, escape, second quote; 0 switches one off.
    void SetCharSettings(wchar_t quote, wchar_t escape, wchar_t secondQuote);
    void SetQuoteChar(wchar_t quote);
    void SetEscapeChar(wchar_t escape);
    void SetSecondQuoteChar(wchar_t secondQuote);
    wchar_t GetQuoteChar() const { return m_quote; }
    wchar_t GetEscapeChar() const { return m_escape; }
    wchar_t GetSecondQuoteChar() const { return m_quote2; }

    // Option 1 (number literals): number literals stay one word even where their characters are token
    // separators: the "#" after a base ("16#FF", "2#1010"), the sign of an exponent ("1.5E-3") and the sign
    // after a type prefix ("INT#-5", "T#-2s").
    void SetNumberLiterals(bool on) { m_numberLiterals = on; }
    bool GetNumberLiterals() const { return m_numberLiterals; }
    // Option 2 (ignore case): keywords are recognised regardless of ASCII letter case.
    void SetIgnoreCase(bool on);
    bool GetIgnoreCase() const { return m_ignoreCase; }
    // Both options at once, in that order.
    void SetOptions(bool numberLiterals, bool ignoreCase);

    // Words equal to one of these get its index in CParserToken::keyword.
    void SetKeywords(const std::vector<std::wstring>& keywords);
    // One keyword per line (blank lines and lines starting with ';' skipped); false when unreadable.
    bool LoadKeywordFile(const std::wstring& path);
    const std::vector<std::wstring>& GetKeywords() const { return m_keywords; }
    // Index of the keyword, or -1.
    int FindKeyword(std::wstring_view word) const;
    // Orders two words as keyword lookups do: by character, optionally regardless of ASCII letter case.
    static int CompareWords(std::wstring_view a, std::wstring_view b, bool ignoreCase);

    // Presets. Each replaces separators, token separators and comments, and makes "$" the escape
    // character: IEC 61131-3 strings escape with it ('It$'s'), and a backslash in them is an ordinary
    // character ('C:\temp\'). The quote characters stay.
    // IL: words, ":=", "=>", parentheses, commas and ":" (labels); block comments.
    void CreateILtokenizer();
    // ST: ":=" and the operators are tokens, "." and "#" are not (a.b, 16#FF, T#1s stay words), nor "^"
    // and "@"; "(*" "*)", "/*" "*/" and "//" comments; number literals keep their exponent sign.
    void CreateSTtokenizer();
    // Declarations: as ST, with "{" and "}" (pragmas) as tokens.
    void CreateIecDeclarationTokenizer();

    // Splits the text. False when a comment is not closed; GetErrorPos then tells where it starts.
    bool Parse(std::wstring_view text);
    bool Parse(const wchar_t* text) { return Parse(text ? std::wstring_view(text) : std::wstring_view()); }
    bool Parse(const std::wstring& text) { return Parse(std::wstring_view(text)); }

    int GetSize() const { return m_count; }
    const CParserToken& operator[](int index) const;
    std::span<const CParserToken> GetTokens() const { return {m_tokens.data(), static_cast<size_t>(m_count)}; }
    // Index of the token that holds the character position, or -1.
    int FindTokenAt(int pos) const;
    // Where the unclosed comment of the last failed Parse starts (character index and line), or -1.
    int GetErrorPos() const { return m_errorPos; }
    int GetErrorLine() const { return m_errorLine; }

private:
    struct Comment {
        std::wstring start;
        std::wstring end; // empty: to the end of the line
    };
    enum : std::uint8_t { kSep = 1, kTokSep = 2, kComment = 4, kQuote = 8 };

    void Rebuild();
    std::uint8_t ClassOf(wchar_t c) const;
    int MatchTokSep(std::wstring_view text, size_t at) const;
    int MatchComment(std::wstring_view text, size_t at) const;
    bool KeepsInWord(std::wstring_view text, int wordStart, size_t at) const;
    void Emit(std::wstring_view text, int start, int end, int line, int lineStart, bool isSep, bool quoted,
              bool unclosed);

    std::wstring m_seps = L" \t\r\n";
    std::vector<std::wstring> m_tokSeps; // longest first, in order of adding among equal lengths
    std::vector<Comment> m_comments;
    wchar_t m_quote = 0;
    wchar_t m_escape = 0;
    wchar_t m_quote2 = 0;
    bool m_numberLiterals = false;
    bool m_ignoreCase = false;
    std::vector<std::wstring> m_keywords;
    std::vector<int> m_keywordOrder; // indexes into m_keywords, sorted for lookup

    // Lookup tables for characters below 128; others go through the lists.
    std::uint8_t m_class[128] = {};
    std::vector<int> m_tokSepsByChar[128];
    bool m_highChars = false; // some setting uses a character above 127

    std::vector<CParserToken> m_tokens; // kept between parses so their strings are reused
    int m_count = 0;
    int m_errorPos = -1;
    int m_errorLine = -1;
};
