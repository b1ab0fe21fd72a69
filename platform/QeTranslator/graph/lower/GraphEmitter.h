#pragma once
// Common ground of the graphic body compilers (FBD, LD, LD2): a body is written as IL text line by
// line, each line tagged with the code reference of the element it comes from and the listing position
// it belongs to, then compiled by CIlCompiler in one go. Expression boxes are lowered by CStCompiler
// and spliced in before the line that needs them. Every instruction then gets a source reference in
// code-reference mode ("3$FB:T1") whose line is its position less one, and the first instruction of a
// position carries the position's identity as pragma ("3$", "3$FB:T1"); messages of the IL and ST
// compilers are filed at the element too.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/IlOperandResolver.h"

class CPlcErrors;
class CPlcModule;
class CPlcProgram;
class CPlcVar;

namespace graphlower {

// What a name or literal of a graphic element stands for.
struct OperandInfo {
    bool found = false;
    bool constant = false;
    int cls = 0;                      // TYVAR_...
    std::wstring type;                // type text ("BOOL", "TON")
    CPlcObject* definition = nullptr; // the function block of an instance
};

class CBodyEmitter {
public:
    CBodyEmitter(CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project, CPlcErrors* errors);
    ~CBodyEmitter();

    CPlcProgram* GetPOU() const { return m_pou; }

    // A new listing position (a network, a call block); identity is its pragma.
    void BeginPosition(const std::wstring& identity);
    // The element the following lines come from.
    void SetElement(const std::wstring& codeRef) { m_codeRef = codeRef; }
    const std::wstring& GetElement() const { return m_codeRef; }
    // One IL line ("\tLD\tx" is written as Line(L"LD", L"x")).
    void Line(const std::wstring& op, const std::wstring& operand = {});
    void Label(const std::wstring& name);
    // A label of ours, unique in the body.
    std::wstring NewLabel();
    // The ST expression stored into target, run before the next line.
    void Expression(const std::wstring& text, const std::wstring& target);

    // A hidden member "$$..." of the POU (made once; a later build finds it again).
    std::wstring Hidden(const std::wstring& name, const std::wstring& type);
    // A temporary of the type, free again after ReleaseTemps (the end of a network).
    std::wstring Temp(const std::wstring& type);
    void ReleaseTemps() { m_tempsUsed.clear(); }

    // Names, literals and call targets as the IL compiler resolves them.
    OperandInfo Lookup(const std::wstring& text);
    CPlcFunction* FindFunction(const std::wstring& name);
    CPlcObject* FindDefinition(const std::wstring& typeName);

    // A message at an element (code reference "3$FB:T1").
    void Error(int number, wchar_t letter, const std::wstring& codeRef, const std::wstring& text);
    int GetErrors() const { return m_errors; }

    // Compiles what was written into the POU's compiled form; false on errors (nothing is kept then).
    bool Finish();

private:
    struct LineTag {
        std::wstring codeRef;
        int position = 0;
    };
    struct ExprRequest {
        std::size_t line;
        std::wstring text, target, codeRef;
        int position;
    };
    CSourceRef RefAt(const std::wstring& codeRef, int position) const;
    void Remove(const std::wstring& prefix);

    CPlcProgram* m_pou;
    CPlcModule* m_module;
    std::vector<CPlcModule*> m_project;
    CPlcErrors* m_errorList;
    CIlCompiler m_il;
    std::unique_ptr<CIlOperandResolver> m_resolver;
    std::wstring m_text;
    std::vector<LineTag> m_lines;
    std::vector<ExprRequest> m_exprs;
    std::map<int, std::wstring> m_positionIds; // position -> identity
    std::map<std::wstring, std::vector<std::wstring>> m_temps;
    std::map<std::wstring, std::size_t> m_tempsUsed;
    std::unordered_map<std::wstring, OperandInfo> m_lookups;
    mutable CSourceRef m_baseRef; // what every reference of the body shares
    std::wstring m_codeRef;
    int m_position = 0;
    int m_labels = 0;
    int m_errors = 0;
};

// Registers the FBD, LD and LD2 compilers with the module preprocessor (done once when the library loads).
bool RegisterLadderAndFbd();

// Compile one POU body of the language (used by the registration, the tests and the benchmark).
bool CompileFbdBody(CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project, CPlcErrors* errors,
                    bool ladder);
bool CompileLd2Body(CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project, CPlcErrors* errors);

// A function's result type; a generic standard function (MAX, LIMIT) gives its operands' type.
std::wstring ResultType(CPlcFunction* fn, const std::wstring& operands);

// A pin that names an output of the function other than its result: the compilers take only the result
// of a function (as IL and ST call them), so such a pin is refused.
bool IsFunctionOutput(CPlcFunction* fn, const std::wstring& pin);

// "3$FB:T1": the element's code reference in network n.
std::wstring CodeRef(std::uint32_t network, const std::wstring& identity);
// A name part usable in a "$$" member name: every character that is no letter or digit becomes '_'.
std::wstring NamePart(const std::wstring& text);

} // namespace graphlower
