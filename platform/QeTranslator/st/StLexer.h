#pragma once
// Tokens of a Structured Text body for the ST parser. The words come from the editors' tokenizer
// (CParser::CreateSTtokenizer with "{" and "}" added), so positions agree with what the editors show;
// this layer splits its words further, keeping positions: designators ("a.b", ".c" after "]"), ranges
// ("16#80..16#FF"), the "?" and "@" prefixes, typed literals ("T#1s", "INT#5"), and it cuts out
// "{IL}" ... "{IL}" blocks and pragmas by character position.
//
// Lexical messages go to the message list as they are found: malformed literals 4609-4614 (the token
// stays usable, so the statement around it parses on), a text or comment the body ends in, an
// unknown character, an unclosed IL block (1321), an unknown pragma (5632/5633).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "QeSyntax/Parser.h"
#include "QeTranslator/st/StTree.h"

namespace st {

enum class TokKind : std::uint8_t {
    End,
    Ident,       // name (also keyword-spelled words, see `keyword`)
    Number,      // 12, 1.5E3, 16#FF
    Typed,       // T#1s, INT#5, Colors#Red, STRING#'x'
    String,      // 'text'
    WString,     // "text"
    Op,          // see Op
    Dot,         // "." of a designator
    Question,    // "?" (address of)
    QueryAssign, // "?="
    At,          // "@" (content of a pointer)
    IlBlock,     // {IL} ... {IL}
    Pragma,      // { ... }
    Bad,         // already reported; the parser recovers silently
};

enum class Op : std::uint8_t {
    None,
    Assign,    // :=
    Arrow,     // =>
    Range,     // ..
    Power,     // **
    LessEq,    // <=
    GreaterEq, // >=
    NotEq,     // <>
    LParen,
    RParen,
    LBracket,
    RBracket,
    Comma,
    Semicolon,
    Colon,
    Plus,
    Minus,
    Star,
    Slash,
    Less,
    Greater,
    Equal,
    Amp,
};

// Words the parser treats as keywords. Reserved stands for the other reserved words of the language
// that can't be names (VAR, TYPE, ...); type names, ADR and SIZEOF stay names (calls and conversions).
enum class Kw : std::uint8_t {
    None,
    If,
    Then,
    Elsif,
    Else,
    EndIf,
    Case,
    Of,
    EndCase,
    For,
    To,
    By,
    Do,
    EndFor,
    While,
    EndWhile,
    Repeat,
    Until,
    EndRepeat,
    Waiting,
    EndWaiting,
    Exit,
    Return,
    And,
    Or,
    Xor,
    Not,
    Mod,
    True,
    False,
    This,
    Super,
    Reserved,
};

struct Token {
    TokKind kind = TokKind::End;
    Op op = Op::None;
    Kw keyword = Kw::None;     // for Ident
    bool unclosedText = false; // Bad: a text the line end cut off
    SourceSpan span;
    std::wstring_view text;
    int textLine = 0; // IlBlock: line of its text's first character
};

struct Message {
    int number = 0;
    wchar_t letter = L'S';
    SourceSpan span;
};

struct LexOptions {
    bool waitExtension = false;
    bool caseSensitive = false;
};

class CStLexer {
public:
    // Messages kept per body beyond the parser's limit (CStParser::MaxMessages).
    static constexpr size_t MaxMessages = 101;
    CStLexer();
    // Splits the body into tokens (the last is End); messages are appended to `messages`.
    void Tokenize(std::wstring_view body, const LexOptions& options, std::vector<Token>& tokens,
                  std::vector<Message>& messages);

    // Keyword of a word under the options, Kw::None for a name.
    static Kw Classify(std::wstring_view word, const LexOptions& options);

private:
    void Segment(int from);
    void SplitWord(const CParserToken& word);
    void AddLiteral(TokKind kind, int start, int end, const CParserToken& word);
    void Add(TokKind kind, int start, int end, const CParserToken& word, Op op = Op::None);
    void Report(int number, wchar_t letter, int start, int end);
    // Handles "{" at the segment's token index; returns the character position to go on from, or -1
    // to go on with the next token of the segment.
    int Brace(int index, int& nextIndex);
    SourceSpan SpanAt(int start, int end);
    int LineAt(int pos);

    CParser m_tokenizer;
    std::wstring_view m_body;
    LexOptions m_options;
    std::vector<Token>* m_tokens = nullptr;
    std::vector<Message>* m_messages = nullptr;
    int m_segStart = 0;     // character where the segment being tokenized starts
    int m_segLine = 0;      // its line (0-based)
    int m_segLineStart = 0; // where that line starts
    int m_lineScanPos = 0;  // LineAt's cursor
    int m_lineScanLine = 0; // line (0-based) at the cursor
    int m_lineScanLineStart = 0;
};

} // namespace st
