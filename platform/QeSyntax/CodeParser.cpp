/*
 * Runs a table-driven, backtracking recursive descent parse over a list of tokens. ParseLine
 * resets the run state, checks the grammar tables, has the tokenizer split the text and then walks
 * the root table; ParseFile reads a file and feeds it to ParseLine. WalkTable applies the rows in
 * order, MatchRow tests one row against the token at m_pos, and MatchSubState enters a nested
 * table and so calls WalkTable again. Handlers are called while the walk is still trying things
 * out, and backtracking resets only m_pos, so they may hear of matches that are later given up. A
 * failed walk ends in at most one message from the driver, normally about the farthest token
 * reached.
 */
#include "QeSyntax/CodeParser.h"

#include <algorithm>
#include <cwchar>

#include <filesystem>
#include <system_error>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"

namespace {
// Deeper nesting than any real grammar needs; it keeps a left-recursive table or a hostile input from
// exhausting the stack.
constexpr int kMaxDepth = 1000;
// A table without its end row would run on through memory; no real table comes near this.
constexpr int kMaxRows = 10000;

// Sorting and searching the keywords both go through this one comparison, since a binary search
// works only in the order the list was sorted by.
int Compare(std::wstring_view a, std::wstring_view b, bool ignoreCase)
{
    return CParser::CompareWords(a, b, ignoreCase);
}

// Makes text fit for a message: abc gains double quotes, 'abc' stays as it is because it already
// starts with a quote, and a newline becomes words because it would break the message.
std::wstring Quoted(std::wstring_view text)
{
    if (text == L"\n")
        return L"the line end";
    if (!text.empty() && (text.front() == L'"' || text.front() == L'\''))
        return std::wstring(text); // already quoted
    return L"\"" + std::wstring(text) + L"\"";
}
} // namespace

CCodeParser::CCodeParser() = default;

CCodeParser::CCodeParser(CParser* tokenizer, const PRS_ELEM* root, const wchar_t* name)
    : m_tokenizer(tokenizer), m_root(root), m_name(name ? name : L"")
{}

CCodeParser::CCodeParser(CParser* tokenizer, const PRS_ELEM* root, const std::vector<std::wstring>& keywords,
                         CStateParser* handler, CMsgParser* sink)
    : m_tokenizer(tokenizer), m_root(root), m_handler(handler), m_sink(sink)
{
    SetKeywords(keywords);
}

// Keeps the list sorted under the current case mode, which IsReserved relies on for its binary
// search.
void CCodeParser::SetKeywords(const std::vector<std::wstring>& keywords)
{
    m_keywords = keywords;
    std::sort(m_keywords.begin(), m_keywords.end(),
              [&](const std::wstring& a, const std::wstring& b) { return Compare(a, b, m_ignoreCase) < 0; });
}

// The sort order depends on the case mode, so the keywords are sorted again whenever the mode is
// set.
void CCodeParser::SetIgnoreCase(bool on)
{
    m_ignoreCase = on;
    SetKeywords(std::vector<std::wstring>(m_keywords));
}

const CParserToken* CCodeParser::GetCurrentToken() const
{
    return (m_pos >= 0 && m_pos < static_cast<int>(m_tokens.size())) ? &m_tokens[m_pos] : nullptr;
}

bool CCodeParser::SameText(const std::wstring& token, const wchar_t* text) const
{
    if (!m_ignoreCase)
        return std::wcscmp(token.c_str(), text) == 0;
    return Compare(token, text, true) == 0;
}

bool CCodeParser::IsStatementEnd(const wchar_t* text) const
{
    for (const std::wstring& end : m_statementEnds)
        if (SameText(end, text))
            return true;
    return false;
}

// lower_bound gives the first keyword not less than the word, which may be a different, later one,
// so equality still has to be tested.
bool CCodeParser::IsReserved(const std::wstring& word) const
{
    auto it =
        std::lower_bound(m_keywords.begin(), m_keywords.end(), word,
                         [&](const std::wstring& k, const std::wstring& w) { return Compare(k, w, m_ignoreCase) < 0; });
    return it != m_keywords.end() && Compare(*it, word, m_ignoreCase) == 0;
}

CSourceRef CCodeParser::RefAt(int index) const
{
    CSourceRef ref = m_origin ? *m_origin : CSourceRef();
    const int firstLine = m_origin ? m_origin->GetLine() : 0;
    const int count = static_cast<int>(m_tokens.size());
    if (index >= 0 && index < count) {
        ref.SetLine(firstLine + m_tokens[index].line);
        ref.SetRange(m_tokens[index].start, m_tokens[index].end);
    } else if (count > 0) {
        // The end of the text: just after the last token.
        ref.SetLine(firstLine + m_tokens[count - 1].line);
        ref.SetRange(m_tokens[count - 1].end, m_tokens[count - 1].end);
    } else {
        ref.SetLine(firstLine);
        ref.SetRange(0, 0);
    }
    return ref;
}

// Walks all tables reachable from the root with an explicit work list instead of recursion. The
// matching code relies on what is checked here: choices that are closed, token rows with text and
// sub-states with a table.
bool CCodeParser::CheckTables(const PRS_ELEM* root, std::wstring& problem) const
{
    std::vector<const PRS_ELEM*> seen;
    std::vector<std::pair<const PRS_ELEM*, std::wstring>> work{{root, m_name}};
    while (!work.empty()) {
        auto [table, state] = work.back();
        work.pop_back();
        // Grammars may refer to themselves, so a table that was already visited is skipped;
        // without this the loop would not end. A table shared by several states is named in
        // messages after the state that was visited first.
        if (std::find(seen.begin(), seen.end(), table) != seen.end())
            continue;
        seen.push_back(table);
        const std::wstring where = L"table " + Quoted(state);
        int rows = 0;
        for (const PRS_ELEM* row = table; row->kind != PRS_END; ++row) {
            if (++rows > kMaxRows) {
                problem = where + L" has no end row";
                return false;
            }
            const std::wstring at = where + L", row " + std::to_wstring(rows);
            switch (row->option) {
            case PRS_ONCE:
            case PRS_GUARD:
            case PRS_OPT:
            case PRS_REP:
            case PRS_LAST:
                break;
            case PRS_ALT:
                // Looking one row ahead is enough: each further alternative is checked in its own
                // turn, so a run is accepted only if it reaches a PRS_LAST row. WalkTable looks
                // for that row without a bound of its own.
                if (row[1].option != PRS_ALT && row[1].option != PRS_LAST) {
                    problem = at + L": a choice does not end with a last alternative";
                    return false;
                }
                break;
            default:
                problem = at + L": unknown option " + std::to_wstring(row->option);
                return false;
            }
            switch (row->kind) {
            case PRS_TOKEN:
                if (!row->text || !*row->text) {
                    problem = at + L": token row without text";
                    return false;
                }
                break;
            case PRS_ELEMENT:
                break;
            case PRS_SUBSTATE:
                if (!row->table) {
                    problem = at + L": sub-state " + Quoted(row->name ? row->name : L"") + L" without table";
                    return false;
                }
                work.emplace_back(row->table, row->name ? row->name : L"");
                break;
            default:
                problem = at + L": unknown row kind " + std::to_wstring(row->kind);
                return false;
            }
        }
    }
    return true;
}

// Has to be asked after handler calls, because a handler can lock the sink or request an abort at
// any of them. Once it has returned true it stays true for the rest of the run.
bool CCodeParser::Stopped()
{
    if (m_stopped)
        return true;
    // Relaxed order is enough because the flag carries no other data; the parse only has to notice
    // it at some later check.
    if (m_abortRequest.load(std::memory_order_relaxed)) {
        ReportStop(PRS_ERR_ABORTED, m_pos, L"parsing was aborted");
        return true;
    }
    if (m_activeSink->IsLocked()) {
        // A handler posted a final error: its message stands.
        m_stopped = true;
        m_reported = true;
        return true;
    }
    return false;
}

// Ends the run with a final message. Setting m_reported keeps ReportFailure from adding a second
// one when the stop reaches ParseLine.
void CCodeParser::ReportStop(int code, int index, const std::wstring& text)
{
    m_stopped = true;
    m_reported = true;
    m_failIndex = index;
    m_activeSink->Error(code, RefAt(index), text.c_str(), true);
}

// Called for failures that may still be backtracked over, so it only remembers and sends nothing.
// After a stop the record is frozen.
void CCodeParser::NoteFailure(int index, Reason reason, const wchar_t* expected)
{
    if (m_stopped)
        return;
    // The farthest failure is what a user needs to see; at the same token the more specific reason wins.
    if (index > m_failIndex || (index == m_failIndex && reason > m_failReason)) {
        m_failIndex = index;
        m_failReason = reason;
        m_failExpected = expected;
    } else if (index == m_failIndex && reason == m_failReason && !m_failExpected) {
        m_failExpected = expected;
    }
}

void CCodeParser::ReportFailure()
{
    if (m_reported || m_activeSink->IsError())
        return; // the message of whoever stopped the parse, or of a handler, is more precise
    const int count = static_cast<int>(m_tokens.size());
    // m_failIndex is -1 if nothing was noted, which becomes 0 here. With 5 tokens, index 5 means
    // the text ran out, and the reason is then forced to kEnd because there is no token to quote.
    const int index = std::min(std::max(m_failIndex, 0), count);
    Reason reason = m_failReason;
    if (index >= count)
        reason = kEnd;
    else if (reason == kEnd || reason == kNone)
        reason = kToken;
    const std::wstring expected = m_failExpected ? L" where " + Quoted(m_failExpected) + L" was expected" : L"";
    int code = PRS_ERR_INVALID_TOKEN;
    std::wstring text;
    switch (reason) {
    case kEnd:
        // A handler's error code of zero means that the default code is used.
        code = m_codes.unexpectedEnd ? m_codes.unexpectedEnd : PRS_ERR_END_OF_TEXT;
        text = m_failExpected ? L"the text ends" + expected : L"the text ends too early";
        break;
    case kKeyword:
        code = PRS_ERR_KEYWORD;
        text = Quoted(m_tokens[index].text) + L" is a reserved keyword";
        break;
    case kElement:
        code = m_codes.invalidElement ? m_codes.invalidElement : PRS_ERR_ELEMENT;
        text = Quoted(m_tokens[index].text) + L" is not valid here";
        break;
    default:
        code = m_codes.invalidToken ? m_codes.invalidToken : PRS_ERR_INVALID_TOKEN;
        text = m_failExpected ? Quoted(m_tokens[index].text) + L" found" + expected
                              : Quoted(m_tokens[index].text) + L" is unexpected here";
        break;
    }
    m_failIndex = index;
    m_activeSink->Error(code, RefAt(index), text.c_str(), false);
}

// Matches the rows of one table from m_pos on. Fail lets the caller go back and try something
// else, while Stop is passed up through all levels without a retry. On Fail m_pos may have moved,
// so whoever retries must restore it.
CCodeParser::Match CCodeParser::WalkTable(const PRS_ELEM* table, CStateParser* handler, const wchar_t* state)
{
    bool committed = false;
    // A failure after a guard matched is final: turn it into a stop that nothing retries.
    auto failed = [&]() {
        if (!committed)
            return Match::Fail;
        m_stopped = true;
        return Match::Stop;
    };
    const PRS_ELEM* row = table;
    while (row->kind != PRS_END) {
        const int start = m_pos;
        // Alternatives are tried in table order from the same token and the first match wins. It
        // is not revisited if a later row fails, so a longer alternative must stand before a
        // shorter one that is its prefix.
        if (row->option == PRS_ALT || row->option == PRS_LAST) {
            Match result = Match::Fail;
            const PRS_ELEM* alternative = row;
            for (;; ++alternative) {
                result = MatchRow(*alternative, handler, state);
                if (result != Match::Fail)
                    break;
                m_pos = start;
                if (alternative->option == PRS_LAST)
                    break;
            }
            // Skips the whole choice whichever alternative matched. With alternatives in rows 2, 3
            // and 4, a match in row 3 continues at row 5.
            while (row->option != PRS_LAST)
                ++row;
            ++row;
            if (result == Match::Stop)
                return result;
            if (result == Match::Fail)
                return failed();
            continue;
        }
        const Match result = MatchRow(*row, handler, state);
        if (result == Match::Stop)
            return result;
        switch (row->option) {
        case PRS_OPT:
            if (result == Match::Fail)
                m_pos = start;
            break;
        case PRS_REP:
            if (result == Match::Fail) {
                m_pos = start;
                break;
            }
            // More of the same while it matches and makes progress.
            for (int before = start; m_pos > before;) {
                before = m_pos;
                const Match again = MatchRow(*row, handler, state);
                if (again == Match::Stop)
                    return again;
                if (again == Match::Fail) {
                    m_pos = before;
                    break;
                }
            }
            break;
        default:
            if (result == Match::Fail)
                return failed();
            // From here on a failing required row or choice in this table stops the whole parse,
            // so outer alternatives are not tried and the error stays at this place.
            if (row->option == PRS_GUARD)
                committed = true;
            break;
        }
        ++row;
    }
    return Match::Ok;
}

// Tests a single row and moves m_pos past a token only on a match. Failures are noted here, but
// going back is left to WalkTable.
CCodeParser::Match CCodeParser::MatchRow(const PRS_ELEM& row, CStateParser* handler, const wchar_t* state)
{
    const int count = static_cast<int>(m_tokens.size());
    const CParserToken* token = m_pos < count ? &m_tokens[m_pos] : nullptr;
    switch (row.kind) {
    case PRS_TOKEN: {
        const bool matched = token && SameText(token->text, row.text);
        // A statement end also matches at the end of the text, so the last statement may omit it.
        // No token is consumed then, and m_pos stays at the token count.
        const bool endOfStatement = !token && IsStatementEnd(row.text);
        PRS_ELLOG log;
        log.row = &row;
        log.token = token;
        log.tokenIndex = m_pos;
        log.state = state;
        // The handler is told of failed tries as well, with false. The log is a local, so the
        // pointer to it is valid only during this call.
        handler->TokenMatchedEx(row.text, matched || endOfStatement, &log);
        if (Stopped())
            return Match::Stop;
        if (matched)
            ++m_pos;
        if (matched || endOfStatement)
            return Match::Ok;
        NoteFailure(m_pos, token ? kToken : kEnd, row.text);
        return Match::Fail;
    }
    case PRS_ELEMENT: {
        if (!token) {
            NoteFailure(m_pos, kEnd, nullptr);
            return Match::Fail;
        }
        if (token->isSep) {
            NoteFailure(m_pos, kToken, nullptr);
            return Match::Fail;
        }
        // The keyword test comes first because m_reserved is filled only when there are keywords.
        if (!m_keywords.empty() && m_reserved[m_pos]) {
            NoteFailure(m_pos, kKeyword, nullptr);
            return Match::Fail;
        }
        // The handler decides whether the word fits the element; a refusal is an ordinary failure
        // that can be backtracked over.
        const bool accepted = handler->StateElem(token->text, row.element);
        if (Stopped())
            return Match::Stop;
        if (!accepted) {
            NoteFailure(m_pos, kElement, nullptr);
            return Match::Fail;
        }
        ++m_pos;
        return Match::Ok;
    }
    case PRS_SUBSTATE:
        return MatchSubState(row, handler);
    default:
        return Match::Fail; // CheckTables lets no other kind through
    }
}

// Runs a nested table with the handler that the current one supplies for the state. Once InitState
// was called, the parent gets exactly one SubStateDone, and on failure or stop the state gets
// TabFailure before it, which is its chance to drop what it collected.
CCodeParser::Match CCodeParser::MatchSubState(const PRS_ELEM& row, CStateParser* handler)
{
    const wchar_t* name = row.name ? row.name : L"";
    // m_depth counts the sub-states being run: 1000 may be open at once, and entering one more
    // stops the parse.
    if (m_depth >= kMaxDepth) {
        ReportStop(PRS_ERR_INVALID_TOKEN, m_pos, L"the text is nested too deeply at " + Quoted(name));
        return Match::Stop;
    }
    CStateParser* state = handler->GetStateParser(name);
    if (!state) {
        ReportStop(PRS_ERR_NO_HANDLER, m_pos, L"no handler for the state " + Quoted(name));
        return Match::Stop;
    }
    if (Stopped())
        return Match::Stop;
    // The links are set before InitState so that the state can already reach the driver and its
    // parent there.
    state->m_codeParser = this;
    state->m_link = handler;
    ++m_depth;
    const int start = m_pos;
    state->InitState(name);
    Match result = Stopped() ? Match::Stop : WalkTable(row.table, state, name);
    if (result == Match::Ok && !state->EndState(name)) {
        // Blames the last token the state consumed. Starting at 3 and ending at 7 gives token 6;
        // if nothing was consumed, it is the starting token.
        NoteFailure(std::max(start, m_pos - 1), kElement, nullptr);
        result = Match::Fail;
    }
    if (result == Match::Ok) {
        handler->SubStateDone(name, true);
    } else {
        state->TabFailure(name);
        handler->SubStateDone(name, false);
    }
    --m_depth;
    // TabFailure and SubStateDone are handler calls too and may have stopped the parse after the
    // result was known.
    if (result != Match::Stop && Stopped())
        result = Match::Stop;
    return result;
}

// Parses one text and returns true only if the root table matched all tokens and the top state
// accepted the end. Problems go to the sink, which is reset at the start, so messages of an
// earlier run must be fetched before the next call.
bool CCodeParser::ParseLine(std::wstring_view text, const CSourceRef* origin)
{
    // Tested before anything is reset, so that a refused call leaves the running parse untouched.
    if (m_parsing) {
        // A handler asked the driver that is calling it to start over: its state would be lost.
        ProgramError(__FILE__, __LINE__, L"nested parse on a running driver");
        return false;
    }
    m_activeSink = GetMsgParser();
    m_activeSink->Reset();
    m_origin = origin;
    m_tokens = {};
    m_pos = 0;
    m_depth = 0;
    m_stopped = false;
    m_reported = false;
    m_failIndex = -1;
    m_failReason = kNone;
    m_failExpected = nullptr;
    // Clears a request left over from an earlier run; an abort counts only if it is made after
    // this point.
    m_abortRequest.store(false, std::memory_order_relaxed);

    if (!m_handler) {
        ReportStop(PRS_ERR_NO_HANDLER, 0, L"no handler is installed");
        return false;
    }
    CParser* tokenizer = m_tokenizer ? m_tokenizer : m_handler->GetTokenizer();
    if (!tokenizer) {
        ReportStop(PRS_ERR_NOT_INITIALIZED, 0, L"no tokenizer is installed");
        return false;
    }
    const PRS_ELEM* root = m_root ? m_root : m_handler->GetRootTable();
    if (!root) {
        ReportStop(PRS_ERR_TABLE, 0, L"no grammar table is installed");
        return false;
    }
    // The check is done once per root pointer, so a table changed in place at the same address is
    // not checked again.
    if (root != m_checkedRoot) {
        std::wstring problem;
        if (!CheckTables(root, problem)) {
            ReportStop(PRS_ERR_TABLE, 0, problem);
            return false;
        }
        m_checkedRoot = root;
    }
    m_codes = m_handler->GetErrorCodes();

    if (!tokenizer->Parse(text)) {
        m_tokens = tokenizer->GetTokens();
        CSourceRef ref = RefAt(-1);
        ref.SetLine((origin ? origin->GetLine() : 0) + tokenizer->GetErrorLine());
        ref.SetRange(tokenizer->GetErrorPos(), static_cast<int>(text.size()));
        m_stopped = m_reported = true;
        m_activeSink->Error(PRS_ERR_INVALID_TOKEN, ref, L"a comment is not closed", false);
        return false;
    }
    m_tokens = tokenizer->GetTokens();
    const int count = static_cast<int>(m_tokens.size());
    // Reserved words are looked up once per token here, because backtracking can test the same
    // token many times.
    if (!m_keywords.empty()) {
        m_reserved.assign(count, 0);
        for (int i = 0; i < count; ++i)
            m_reserved[i] = !m_tokens[i].isSep && IsReserved(m_tokens[i].text);
    }

    m_parsing = true;
    // A handler that throws must not leave the driver marked as running: every later parse would fail.
    struct ParsingFlag {
        bool& flag;
        ~ParsingFlag() { flag = false; }
    } parsingFlag{m_parsing};
    m_handler->m_codeParser = this;
    m_handler->m_link = nullptr;
    Match result = Match::Stop;
    CStateParser* top = m_handler->GetStateParser(m_name.c_str());
    if (!top) {
        ReportStop(PRS_ERR_NO_HANDLER, 0, L"no handler for the state " + Quoted(m_name));
    } else {
        top->m_codeParser = this;
        top->m_link = nullptr;
        top->InitState(m_name.c_str());
        result = Stopped() ? Match::Stop : WalkTable(root, top, m_name.c_str());
        // A table can match just the beginning of the text, so tokens left over are a failure.
        if (result == Match::Ok && m_pos < count) {
            NoteFailure(m_pos, kToken, nullptr);
            result = Match::Fail;
        }
        if (result == Match::Ok && !top->EndState(m_name.c_str())) {
            NoteFailure(std::max(0, count - 1), kElement, nullptr);
            result = Match::Fail;
        }
        // A failed or stopped walk is announced to the top state here. A stop that its own
        // EndState causes while returning true is picked up only afterwards, without TabFailure.
        if (result != Match::Ok)
            top->TabFailure(m_name.c_str());
        if (result == Match::Ok && Stopped())
            result = Match::Stop;
    }
    m_parsing = false;
    if (result != Match::Ok)
        ReportFailure();
    return result == Match::Ok;
}

bool CCodeParser::ParseFile(const std::wstring& path)
{
    std::error_code error;
    // With an error code, is_directory returns false instead of throwing when the path can't be
    // examined. A missing file therefore goes on to the read and is reported as one that cannot be
    // opened, not as a bad name.
    const bool badName = path.empty() || std::filesystem::is_directory(std::filesystem::path(CFileManager::ToNativePath(path)), error);
    std::wstring text;
    if (badName || !CFileManager::ReadFullFile(path, text)) {
        m_activeSink = GetMsgParser();
        m_activeSink->Reset();
        CSourceRef ref;
        ref.SetPathName(path);
        if (badName)
            m_activeSink->Error(PRS_ERR_FILE_SPEC, ref, (Quoted(path) + L" is not a file name").c_str(), false);
        else
            m_activeSink->Error(PRS_ERR_OPEN_FILE, ref, (L"cannot open " + Quoted(path)).c_str(), false);
        return false;
    }
    CSourceRef origin;
    origin.SetPathName(path);
    return ParseLine(text, &origin);
}
