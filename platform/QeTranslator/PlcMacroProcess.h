#pragma once
// Expansion of macro calls in IL and ST bodies. An IL call is a line whose operator is the macro's
// name ("\tSWAP a, b"); an ST call is the macro's name with its actuals in parentheses ("SWAP(a, b);").
// The body replaces the call with every parameter (a whole word outside comments and strings) replaced
// by its actual; macros may call macros, up to MaxDepth levels. Lines of the expanded text are mapped
// back to the line of the call, so errors and line references point at the body the user wrote.
//
// Errors (class 'C', at the line of the call): 32 more actuals than parameters, 33 fewer actuals than
// parameters or a macro whose body can't be processed, 34 calls nested too deep.
#include <cstddef>
#include <string>
#include <vector>

class CPlcErrors;
class CPlcMacro;
class CPlcObjList;
class CSourceRef;

class CPlcMacroProcess {
public:
    static constexpr int MaxDepth = 8;
    // Characters an expanded body may reach: macros that call macros many times each would otherwise
    // multiply a small text beyond memory. Beyond it the calls fail with 34.
    static constexpr std::size_t MaxExpandedSize = 4u << 20;

    // Macros are looked up in the lists in order (the module's, then the project's).
    explicit CPlcMacroProcess(const std::vector<const CPlcObjList*>& macroLists = {});
    void AddMacroList(const CPlcObjList* list) { m_lists.push_back(list); }

    // Expands the calls of a body in the language (TYSRC_IL or TYSRC_ST) into out. ref names the body
    // in messages (its line is set per error). False when an error was reported; out then holds what
    // could be expanded.
    bool Expand(const std::wstring& text, int language, std::wstring& out, CPlcErrors* errors, const CSourceRef& ref);
    bool HasExpanded() const { return m_expanded; }

    // The source line (from 0) of a line of the expanded text.
    int GetSourceLine(int expandedLine) const;
    // Points a reference at the call's line when its line lies in expanded text.
    void AdjustMacroRefs(CSourceRef& ref) const;
    // The same for every instruction and label of a list (CPlcInstr, CPlcLabel elements).
    void AdjustMacroRefs(CPlcObjList& objects) const;

    // Splits a list of actuals at the commas outside brackets, parentheses and strings (trimmed); an
    // empty text gives none. The IL compiler splits its operand lists the same way.
    static std::vector<std::wstring> SplitActuals(const std::wstring& text);

    // The macro of that name with a body in the language; null when none.
    CPlcMacro* FindMacro(const std::wstring& name, int language) const;

private:
    bool ExpandLines(const std::vector<std::wstring>& lines, const std::vector<int>& origin, int language, int depth,
                     std::vector<std::wstring>& outLines, std::vector<int>& outOrigin, CPlcErrors* errors,
                     const CSourceRef& ref);
    // Body of the macro with the actuals in place; false (error reported) on a parameter count mismatch.
    bool Instantiate(CPlcMacro* macro, const std::vector<std::wstring>& actuals, std::wstring& body, int line,
                     CPlcErrors* errors, const CSourceRef& ref);

    std::vector<const CPlcObjList*> m_lists;
    std::vector<int> m_lineMap;
    bool m_expanded = false;
    std::size_t m_outSize = 0; // characters of the expanded lines so far
    bool m_tooLarge = false;   // the size limit was reported
};
