#pragma once
// The handler base of the table driver: a grammar's owner derives from it and overrides the operations it
// needs. The driver calls them while it walks the grammar (see CodeParser.h for the exact order).
//
// Some owners also keep their grammar here: a tokenizer and a root table (and, optionally, their own codes
// for the driver's syntax failures) are used by a CCodeParser that has none of its own.
#include <string>

#include "QeSyntax/PrsElem.h"

class CCodeParser;
class CParser;

class CStateParser {
public:
    CStateParser() = default;
    CStateParser(const CStateParser&) = default;
    CStateParser& operator=(const CStateParser&) = default;
    virtual ~CStateParser() = default;

    // The handler for the sub-state `name` (the root asks with the driver's name, often ""); null means
    // there is none, and the parse stops with "Parser not specified".
    virtual CStateParser* GetStateParser(const wchar_t* name);
    // The sub-state `name` begins.
    virtual void InitState(const wchar_t* name);
    // The table of `name` has matched completely; false makes it count as not matched.
    virtual bool EndState(const wchar_t* name);
    // The table of `name` did not match (also after EndState refused it).
    virtual void TabFailure(const wchar_t* name);
    // A token row was compared with the input: `text` is the row's token, `matched` the outcome.
    virtual void TokenMatched(const wchar_t* text, bool matched);
    // The same with the row, the input token and the state (null when the driver has none to give);
    // forwards to TokenMatched.
    virtual void TokenMatchedEx(const wchar_t* text, bool matched, const PRS_ELLOG* extra);
    // A sub-state entered from a table of this handler has ended.
    virtual void SubStateDone(const wchar_t* name, bool succeeded);
    // An element row read `text`; true accepts it, false makes the element fail to match.
    virtual bool StateElem(const std::wstring& text, int element);

    // The driver that currently walks a grammar with this handler (null outside a parse).
    CCodeParser* GetCodeParser() const { return m_codeParser; }
    // The handler whose table entered the sub-state this handler serves last (null for the root).
    CStateParser* GetLink() const { return m_link; }

    void SetTokenizer(CParser* tokenizer) { m_tokenizer = tokenizer; }
    CParser* GetTokenizer() const { return m_tokenizer; }
    void SetRootTable(const PRS_ELEM* root) { m_root = root; }
    const PRS_ELEM* GetRootTable() const { return m_root; }
    void SetErrorCodes(const PRS_ERRCODES& codes) { m_errorCodes = codes; }
    const PRS_ERRCODES& GetErrorCodes() const { return m_errorCodes; }

private:
    friend class CCodeParser;
    CCodeParser* m_codeParser = nullptr;
    CStateParser* m_link = nullptr;
    CParser* m_tokenizer = nullptr;
    const PRS_ELEM* m_root = nullptr;
    PRS_ERRCODES m_errorCodes;
};
