#pragma once
// The table driver: matches the tokens of a text against a grammar of PRS_ELEM tables (PrsElem.h) and
// tells a handler (CStateParser) what it recognised.
//
//   CCodeParser driver;
//   driver.SetTokenizer(&tokenizer);
//   driver.SetRootTable(root);
//   driver.SetHandler(&handler);
//   driver.SetMsgParser(&sink);
//   bool ok = driver.ParseLine(text);   // true only when the whole text matched the root table
//
// Walk, for every row of the current table, with H the current handler:
//  - sub-state row: S = H->GetStateParser(name) (null stops the parse with "Parser not specified");
//    S->InitState(name); S's table is walked with S as the current handler; on success S->EndState(name)
//    (false counts as failure) and H->SubStateDone(name, true); on failure S->TabFailure(name) and
//    H->SubStateDone(name, false). Every InitState is answered by exactly one EndState or TabFailure.
//  - token row: the input token is compared with the row's text and H->TokenMatchedEx(rowText, matched,
//    log) reports the outcome either way; it matches on equal text (separator or word alike).
//  - element row: matches one word (not a separator token, not a reserved keyword) for which
//    H->StateElem(word, element) answers true.
// The root table is walked as the sub-state named by the driver's name ("" when it has none), through the
// handler installed with SetHandler; it has no SubStateDone. A text is accepted only when the root table
// matched and used every token.
//
// Matching is ordered and greedy: alternatives are tried in order and the first that matches is taken,
// optional and repeated items take what they can; a failed item consumes nothing, and a choice once made
// is not reconsidered. A guard row (PRS_GUARD) makes a later failure of its table final.
//
// Errors go to the message sink, which every parse resets first. When a parse fails and no handler has
// posted an error of its own, the driver posts one at the farthest token the grammar got to: its code
// (below, or the owner's PRS_ERRCODES), the position of that token and a text saying what was found and
// what was expected there. A handler stops the parse by posting a final error (the sink then stays
// locked); Abort stops it from another thread.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "QeSyntax/MsgParser.h"
#include "QeSyntax/Parser.h"
#include "QeSyntax/PrsElem.h"
#include "QeSyntax/SourceRef.h"
#include "QeSyntax/StateParser.h"

// The driver's message codes.
enum PRS_ERROR : int {
    PRS_ERR_NOT_INITIALIZED = 1, // no tokenizer
    PRS_ERR_INVALID_TOKEN = 2,   // a token the grammar does not allow there (also: a comment not closed)
    PRS_ERR_FILE_SPEC = 3,       // no file name, or it names a folder
    PRS_ERR_OPEN_FILE = 4,       // the file cannot be read
    PRS_ERR_TABLE = 5,           // no grammar table, or a malformed one
    PRS_ERR_NO_HANDLER = 6,      // no handler, or none for a sub-state
    PRS_ERR_END_OF_TEXT = 7,     // the text ends where the grammar wants more
    PRS_ERR_KEYWORD = 9,         // a reserved keyword where an element is expected
    PRS_ERR_ELEMENT = 10,        // a handler refused an element (or a state)
    PRS_ERR_ABORTED = 11,        // Abort was called
};

class CCodeParser {
public:
    CCodeParser();
    CCodeParser(CParser* tokenizer, const PRS_ELEM* root, const wchar_t* name);
    CCodeParser(CParser* tokenizer, const PRS_ELEM* root, const std::vector<std::wstring>& keywords,
                CStateParser* handler, CMsgParser* sink);
    CCodeParser(const CCodeParser&) = delete;
    CCodeParser& operator=(const CCodeParser&) = delete;
    virtual ~CCodeParser() = default;

    // Null: the handler's tokenizer and root table (CStateParser::SetTokenizer, SetRootTable) are used.
    void SetTokenizer(CParser* tokenizer) { m_tokenizer = tokenizer; }
    CParser* GetTokenizer() const { return m_tokenizer; }
    void SetRootTable(const PRS_ELEM* root) { m_root = root; }
    const PRS_ELEM* GetRootTable() const { return m_root; }
    void SetName(const wchar_t* name) { m_name = name ? name : L""; }
    const std::wstring& GetName() const { return m_name; }
    void SetHandler(CStateParser* handler) { m_handler = handler; }
    CStateParser* GetHandler() const { return m_handler; }
    // Null: a sink of the driver's own.
    void SetMsgParser(CMsgParser* sink) { m_sink = sink; }
    CMsgParser* GetMsgParser() { return m_sink ? m_sink : &m_ownSink; }

    // Words that element rows refuse (token rows still match them).
    void SetKeywords(const std::vector<std::wstring>& keywords);
    const std::vector<std::wstring>& GetKeywords() const { return m_keywords; }
    // Tokens that end a statement; at the end of the text a token row of one of them matches without
    // input, so that the last line of a line-oriented text needs no line feed.
    void SetStatementEnds(const std::vector<std::wstring>& ends) { m_statementEnds = ends; }
    const std::vector<std::wstring>& GetStatementEnds() const { return m_statementEnds; }
    // Token rows and keywords compare regardless of ASCII letter case.
    void SetIgnoreCase(bool on);
    bool GetIgnoreCase() const { return m_ignoreCase; }

    // Parses the whole text. `origin` (may be null) gives the names and the first line of the positions
    // reported: token lines are added to its line.
    bool ParseLine(std::wstring_view text, const CSourceRef* origin = nullptr);
    bool ParseLine(const wchar_t* text, const CSourceRef* origin = nullptr)
    {
        return ParseLine(text ? std::wstring_view(text) : std::wstring_view(), origin);
    }
    bool ParseLine(const std::wstring& text, const CSourceRef* origin = nullptr)
    {
        return ParseLine(std::wstring_view(text), origin);
    }
    // Reads the file (by its byte order mark; else UTF-8 when valid, else Windows-1252) and parses it;
    // positions carry the path.
    bool ParseFile(const std::wstring& path);
    // Asks a running parse to stop (any thread); it ends with "Aborted by user".
    void Abort() { m_abortRequest.store(true, std::memory_order_relaxed); }

    // While a parse runs (for handlers): the token the driver is at (null at the end) and its position.
    int GetTokenIndex() const { return m_pos; }
    const CParserToken* GetCurrentToken() const;
    CSourceRef GetCurrentRef() const { return RefAt(m_pos); }
    bool IsParsing() const { return m_parsing; }

    // After a failed parse: the index of the token reported (the token count when the text ended).
    int GetErrorTokenIndex() const { return m_failIndex; }

private:
    enum class Match { Fail, Ok, Stop };
    enum Reason : int { kNone = 0, kToken, kEnd, kKeyword, kElement };

    Match WalkTable(const PRS_ELEM* table, CStateParser* handler, const wchar_t* state);
    Match MatchRow(const PRS_ELEM& row, CStateParser* handler, const wchar_t* state);
    Match MatchSubState(const PRS_ELEM& row, CStateParser* handler);
    bool Stopped();
    void NoteFailure(int index, Reason reason, const wchar_t* expected);
    void ReportFailure();
    void ReportStop(int code, int index, const std::wstring& text);
    bool CheckTables(const PRS_ELEM* root, std::wstring& problem) const;
    bool SameText(const std::wstring& token, const wchar_t* text) const;
    bool IsStatementEnd(const wchar_t* text) const;
    bool IsReserved(const std::wstring& word) const;
    CSourceRef RefAt(int index) const;

    CParser* m_tokenizer = nullptr;
    const PRS_ELEM* m_root = nullptr;
    std::wstring m_name;
    CStateParser* m_handler = nullptr;
    CMsgParser* m_sink = nullptr;
    CMsgParser m_ownSink;
    std::vector<std::wstring> m_keywords; // sorted for lookup
    std::vector<std::wstring> m_statementEnds;
    bool m_ignoreCase = false;
    const PRS_ELEM* m_checkedRoot = nullptr;

    // State of the running parse.
    std::span<const CParserToken> m_tokens;
    std::vector<std::uint8_t> m_reserved; // per token; kept between parses
    const CSourceRef* m_origin = nullptr;
    CMsgParser* m_activeSink = nullptr;
    PRS_ERRCODES m_codes;
    int m_pos = 0;
    int m_depth = 0;
    bool m_parsing = false;
    bool m_stopped = false;  // a Stop is unwinding
    bool m_reported = false; // the driver posted the stop's error itself
    int m_failIndex = -1;    // farthest failure
    Reason m_failReason = kNone;
    const wchar_t* m_failExpected = nullptr;
    std::atomic<bool> m_abortRequest{false};
};
