#pragma once
// The recursive-descent reader of IEC 61131-3 source text into the object model, over the QeSyntax
// tokenizer. Used by the front end (CPPlcModule) for whole sources and by the declaration text manager
// (CIECTextVarManager) for VAR sections. Bodies stay text: the reader captures them verbatim.
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "QeSyntax/Parser.h"

class CPlcModule;
class CPlcResource;
class CPlcProgram;
class CPlcVar;
class CPlcObjList;

namespace plc {

// Message numbers of the reader.
enum : int {
    IECERR_UNEXPECTED_EOF = 7,
    IECERR_RESERVED = 9,
    IECERR_INVALID_TYPE = 4097,
    IECERR_INVALID_LOCATION = 4099,
    IECERR_DUPLICATE_VAR = 4102,
    IECERR_ARRAY_DIM = 4104,
    IECERR_STRING_SIZE = 4106,
    IECERR_DUPLICATE_TYPE = 4112,
    IECERR_SUBSCRIPTS = 4356,
    IECERR_ARRAY_BASE = 4358,
    IECERR_DUPLICATE_FUNCTION = 4864,
    IECERR_FUNCTION_TYPE = 4865,
    IECERR_DUPLICATE_PROGRAM = 5120,
    IECERR_DUPLICATE_FB = 5376,
    IECERR_PRAGMA = 5632,
    IECERR_PRAGMA_VALUE = 5633,
    IECERR_DUPLICATE_MACRO = 5889,
    IECERR_DUPLICATE_MACRO_PARAM = 5890,
    IECERR_TASK_ID = 6144,
    IECERR_TYPE_DIMS = 8194,        // class G
    IECERR_NO_ENUM_ELEMENTS = 8197, // class G
    IECERR_UNEXPECTED_TOKEN = 16388,
    IECERR_SYNTAX = 16389,
    IECERR_HEADER_LINE = 16390,
    IECERR_INIT_LINE = 16391,
    IECERR_DESCRIPTION = 16392,
    IECERR_POU_NAME = 16393,
    IECERR_MISSING_HEADER = 16394,
};

struct IecReadError {
    int number = 0;
    wchar_t letter = L'C'; // message class
    int line = 1;          // 1-based
    int column = 1;        // 1-based
    int position = 0;
    std::wstring text;
};

// A token of the text: a view into it with its place. Quoted texts keep their quotes.
struct IecToken {
    std::wstring_view text;
    int start = 0;  // index of the first character in the whole text
    int line = 0;   // from 0
    int column = 0; // from 0
    bool isSep = false;
    bool isQuoted = false;
    int End() const { return start + int(text.size()); } // one past the last character
    int Length() const { return int(text.size()); }
};

// The tokens of a text. A large text (a whole source) keeps them in whole blocks of the records' pool,
// handed back when the list is cleared or goes: the pages the tokens touched then hold the IL records that
// the compiler makes next instead of new ones. A small text keeps them in one array of its own.
class IecTokenList {
public:
    IecTokenList() = default;
    IecTokenList(const IecTokenList&) = delete;
    IecTokenList& operator=(const IecTokenList&) = delete;
    ~IecTokenList() { clear(); }

    // Empties the list for a text of about expected tokens.
    void Start(std::size_t expected);
    void clear();
    void push_back(const IecToken& token)
    {
        if (!m_large)
            m_small.push_back(token);
        else if ((m_count & BlockMask) != 0)
            new (m_blocks.back() + (m_count & BlockMask)) IecToken(token);
        else
            AddBlock(token);
        ++m_count;
    }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const IecToken& operator[](std::size_t i) const
    {
        return m_large ? m_blocks[i >> BlockShift][i & BlockMask] : m_small[i];
    }

private:
    static constexpr std::size_t BlockShift = 16; // 65 536 tokens of 32 bytes: one 2 MiB block
    static constexpr std::size_t BlockMask = (std::size_t(1) << BlockShift) - 1;
    void AddBlock(const IecToken& first);

    std::vector<IecToken> m_small;
    std::vector<IecToken*> m_blocks;
    std::size_t m_count = 0;
    bool m_large = false;
};

// One VAR ... END_VAR section of a declaration text.
struct IecVarSection {
    int code = 0;          // PlcSourceVarType; 9 VAR_TEMP, 10 VAR RETAIN
    int retention = 0;     // CPlcVar::RETENTION_NON_RETAIN or _PERSISTENT of the section keyword
    int keywordToken = -1; // index of the section keyword
    int endToken = -1;     // index of END_VAR
    std::vector<std::unique_ptr<CPlcVar>> vars;
    std::vector<std::pair<int, int>> varTokens; // first and last token of each declaration
};

class CIecReader {
public:
    // The reader and its tokens view the text: it must outlive them.
    CIecReader(std::wstring_view text, std::wstring sourceName);
    ~CIecReader();

    // Declaration-text rules: initial values on the name's line, descriptions of at most 1024 characters,
    // stop at the first error.
    void SetDeclarationMode(bool on) { m_declMode = on; }

    // Reads a whole source into the module (tasks into the resource when given, else the module).
    bool ReadModule(CPlcModule& module, CPlcResource* resource);
    // Reads a declaration text: an optional POU header (kind 0 none, else the header found: its kind in
    // headerKind and name in headerName), then VAR sections up to the end of the text.
    bool ReadDeclarations(std::vector<IecVarSection>& sections, int& headerKind, std::wstring& headerName,
                          int& headerToken);

    const std::vector<IecReadError>& GetErrors() const { return m_errors; }
    bool HasErrors() const { return !m_errors.empty(); }
    const IecTokenList& GetTokens() const { return m_tokens; }
    std::wstring_view GetText() const { return m_text; }

    // Sets a variable's type and dimensions from a declared type text ("ARRAY[0..9] OF STRING[20]");
    // 0 or the message number.
    static int ParseDeclType(std::wstring_view text, CPlcVar& var);
    // The same for a type text of ASCII characters as bytes (as an XML attribute holds it).
    static int ParseDeclType(std::string_view ascii, CPlcVar& var);

private:
    friend struct IecReaderImpl;
    // ParseDeclType(ascii) for a text not among the recent ones, which it joins once read.
    [[gnu::noinline]] static int ParseRecentType(std::string_view ascii, CPlcVar& var);
    std::wstring_view m_text;
    std::wstring m_sourceName;
    std::unique_ptr<CParser> m_tok;
    IecTokenList m_tokens;
    std::vector<IecReadError> m_errors;
    bool m_declMode = false;
};

} // namespace plc
