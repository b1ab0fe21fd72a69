#pragma once
// The Structured Text front end of the compiler core: a hand-written recursive-descent parser that
// turns a POU body into a syntax tree (StTree.h) and the syntax-level messages (letter 'S', plus the
// literal messages 4609-4614 and the pragma messages 5632/5633 of letter 'C').
//
//   CStParser parser;
//   StParseOptions options;
//   options.pouKind = StPouKind::Method;
//   const CStTree& tree = parser.Parse(body, options);   // body must outlive the tree
//   for (const st::Message& m : tree.messages) ...       // lines are 1-based within the body
//   parser.Report(errors, ref, bodyLine);                // or into a message list, with file lines
//
// Dialect: IF/ELSIF/ELSE, CASE with lists, ranges and ELSE, FOR/TO/BY, WHILE, REPEAT/UNTIL, EXIT,
// RETURN, WAITING ... DO ... END_WAITING (wait extension only; otherwise WAITING is a name), "{IL}" ...
// "{IL}" blocks, pragmas, assignments, "?=", calls with positional, ":=" and "=>" actuals. Expressions
// bind, tightest first: "**"; unary "-" and NOT; "*" "/" MOD; "+" "-"; "<" ">" "<=" ">="; "=" "<>";
// "&"/AND; XOR; OR. Also "?name", "?'text'" (address of), "@p" (content of a pointer), THIS/SUPER,
// members, indexes, calls of methods. After "." and as a formal before ":=" or "=>" a keyword-spelled
// word is a name (control blocks have an input named "type").
//
// Limits, so that hostile bodies can't exhaust the stack or the time:
//   - MaxNesting levels of nested parentheses, operators, calls, indexes and statements: beyond it one
//     1282 ends the body's parse;
//   - MaxMessages messages per body: beyond it the parse stops.
// Recovery: after an error the parser skips to the next ";" or statement keyword, so every independent
// error of a body is reported, one message per place.
#include <string_view>
#include <vector>

#include "QeTranslator/st/StLexer.h"
#include "QeTranslator/st/StTree.h"

class CPlcErrors;
class CPlcMacroProcess;
class CSourceRef;

enum class StPouKind : std::uint8_t { Program, FunctionBlock, Function, Method };

struct StParseOptions {
    StPouKind pouKind = StPouKind::Program; // THIS and SUPER need a method
    bool waitExtension = false;             // WAITING / END_WAITING are keywords
    bool caseSensitive = false;             // keywords then only in upper case
};

// A parsed body: the statements, the messages (in order of position) and the arena behind them.
class CStTree {
public:
    st::Stmt* body = nullptr;
    std::vector<st::Message> messages;
    bool aborted = false; // nesting or message limit reached: the tree is incomplete
    st::CStArena arena;
};

class CStParser {
public:
    static constexpr int MaxNesting = 100;
    static constexpr int MaxMessages = 100;

    CStParser();
    ~CStParser();
    CStParser(const CStParser&) = delete;
    CStParser& operator=(const CStParser&) = delete;

    // Parses a body. The tree lives until the next Parse and refers to the text, which the caller keeps.
    const CStTree& Parse(std::wstring_view body, const StParseOptions& options);
    const CStTree& GetTree() const { return m_tree; }

    // Adds the last parse's messages to a list. ref names the body; its line is set per message to the
    // body line (0-based, through the macro expansion's line map when given). bodyLine: the file line
    // (0-based) where the body starts; when not negative, the printed location shows the file line.
    void Report(CPlcErrors& errors, const CSourceRef& ref, int bodyLine = -1,
                const CPlcMacroProcess* macros = nullptr) const;

private:
    class Impl;
    CStTree m_tree;
    st::CStLexer m_lexer;
    std::vector<st::Token> m_tokens;
};
