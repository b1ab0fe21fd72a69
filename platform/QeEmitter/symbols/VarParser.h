#pragma once
// Watch expressions: a variable path ("MAIN.t2.count", "ARR[1,2]", "ARR[i,2]", "p^", "%MD9990.27") split
// into its parts, each with up to three subscripts (numbers, or the path of an index variable) and the last
// one possibly dereferenced ("^"). An array named without subscripts gets placeholders "#1", "#2", ...
// that the user fills in (ReplaceUndefinedIndexes), after which the parsed string names the element.
#include <set>
#include <string>
#include <vector>

// Results of a parse and of a look-up.
enum : int {
    VARPARSER_CONTINUE = 4096,          // the expression is complete
    VARPARSER_SYNTAX = 4097,            // not a variable path
    VARFIND_AMBIGUOUS = 4134,           // the name lies in several instances
    VARPARSER_UNDEFINED_INDEXES = 4136, // an array is named without its subscripts
    VARFIND_UNKNOWN = 4138,             // no symbol of that name
};

class CVarParser {
public:
    static constexpr std::size_t MaxSubscripts = 3;
    static constexpr std::size_t MaxLength = 1024;
    static constexpr std::size_t MaxParts = 32;

    struct Part {
        std::wstring name;
        std::vector<std::wstring> subscripts; // decimal numbers, index variable paths, or "#n" while undefined
        bool deref = false;                   // "p^": the value the pointer points at (last part only)
    };

    explicit CVarParser(const std::wstring& expression);

    int GetMainError() const { return m_error; }
    // A look-up that follows the parse records why it cannot continue.
    void SetMainError(int code) { m_error = code; }
    const std::vector<Part>& GetParts() const { return m_parts; }
    // The parts joined by '.', without subscripts.
    std::wstring GetPath() const;
    // The path up to and including part i, without subscripts.
    std::wstring GetPath(std::size_t i) const;
    // The part (an array of that many dimensions) was named without subscripts: placeholders are added.
    void SetUndefinedIndexes(std::size_t part, std::size_t dimensions);
    // The placeholders, in order ("#1", "#2", ...); the result is their number.
    int GetUndefinedIndexes(std::vector<std::wstring>& placeholders) const;
    // Puts values in the placeholders' places; false (nothing changed) when the count differs or a value
    // is not a number.
    bool ReplaceUndefinedIndexes(const std::vector<std::wstring>& values);
    // The expression as parsed, placeholders included: "ARR[#1,#2]".
    std::wstring GetParsedString() const;
    // The subscripts of part i as numbers; false while one is undefined or a variable.
    bool GetIndexes(std::size_t i, std::vector<long>& indexes) const;
    // Whether a subscript is the path of an index variable (not a number, not a placeholder).
    static bool IsVariableSubscript(const std::wstring& subscript);
    bool HasVariableSubscripts() const;
    // The last part is dereferenced ("p^").
    bool IsDereferenced() const { return !m_parts.empty() && m_parts.back().deref; }

private:
    bool Parse(const std::wstring& text);

    std::vector<Part> m_parts;
    int m_error = VARPARSER_CONTINUE;
    int m_placeholders = 0;
};

// The names the address generator may resolve watch expressions against (the project's variables).
class CSymbolContext {
public:
    // Adds the names; replace drops the earlier ones; without case sensitivity they compare upper-cased.
    void AddToContext(const std::vector<std::wstring>& names, bool replace, bool caseSensitive);
    bool Contains(const std::wstring& name) const;
    bool IsEmpty() const { return m_names.empty(); }

private:
    std::set<std::wstring> m_names;
    bool m_caseSensitive = false;
};
