#pragma once
// Name and operand resolution of the compiler core, shared by the IL compiler and the Structured Text
// lowering: one POU's view of its variables (the POU, the block of a method, the module, the project's
// other modules), its functions (the module's, then the standard functions), its structures, blocks and
// enumerations, and the module constants that literals become.
//
// Operand() reads an IL operand text ("a", "fb.q", "arr[i, 2]", "@p", "%MW3.2", "Color#Red", "DINT#5",
// "'text'") into a CPlcOprRef; errors go to the compiler's error list with the line given (from 0).
#include <string>

#include "QeSyntax/SourceRef.h"

class CIlCompiler;
class CPlcFunction;
class CPlcObject;
class CPlcObjList;
class CPlcOprRef;
class CPlcProgram;
class CPlcVar;

class CIlOperandResolver {
public:
    CIlOperandResolver(CIlCompiler& owner, CPlcProgram* pou) : m_owner(owner), m_pou(pou) {}
    virtual ~CIlOperandResolver() = default;
    CIlOperandResolver(const CIlOperandResolver&) = delete;
    CIlOperandResolver& operator=(const CIlOperandResolver&) = delete;

    // An operand as IL writes it; null (reported) when it is none. contextError: the 'G' number to give
    // for a text that is no operand at all (25 subscripts, 43 actuals).
    CPlcOprRef* Operand(const std::wstring& text, int line, int contextError = 0);
    // A literal as a module constant; null when the text is no literal (failed: it was one, but bad).
    CPlcVar* Literal(const std::wstring& text, int line, bool& failed);
    // A located name ("%MD9990.28"): one generated variable of the POU per address.
    CPlcVar* Located(const std::wstring& text);
    // "Type#Element" or a bare element name of an enumeration: a constant of the element's value.
    CPlcVar* EnumValue(const std::wstring& text);
    CPlcVar* FindVar(const std::wstring& name) const;
    CPlcVar* FindMember(CPlcVar* var, const std::wstring& name) const;
    // The structure or function block of a type name.
    CPlcObject* FindDefinition(const std::wstring& typeName) const;
    // Whether a type name names a subrange of the build's modules (its values are its base type's numbers).
    bool IsSubrange(const std::wstring& typeName) const;
    CPlcFunction* FindFunction(const std::wstring& name) const;
    // A variable or constant without subscripts or members; reports with errNumber.
    CPlcVar* SimpleOperand(const std::wstring& text, int line, int errNumber);
    static CPlcObject* FindIn(const CPlcObjList& list, const std::wstring& name);

    // VAR_IN_OUT are references: the 4-byte slot holds the address of the caller's variable. Inside the
    // block the in-out is reached through its slot; from outside, "fb.io" means a hidden cell of the
    // instance ("$$cell_io") that calls which don't bind the in-out point the slot at.
    bool IsOwnInOut(const CPlcVar* var) const;
    // The in-out's target: an operand whose pointer operand is the slot. With members or subscripts
    // ("io.x", "io[i]") the operand names the in-out and its path, and the slot stands in for the place
    // of the in-out itself.
    CPlcOprRef* InOutTarget(CPlcVar* inout, const std::wstring& text);
    // The block's own slot of an in-out, read as a pointer.
    static CPlcOprRef* OwnInOutSlot(CPlcVar* inout, const std::wstring& text);
    // The slot of an instance's in-out as a pointer-typed member operand (to store an address in).
    static CPlcOprRef* InOutSlot(const CPlcOprRef& instance, CPlcVar* inout);
    // The instance's hidden cell of an in-out (made on first use).
    CPlcVar* InOutCell(CPlcVar* instance, CPlcVar* inout);

    CPlcProgram* GetPOU() const { return m_pou; }
    int GetErrors() const { return m_errors; }

protected:
    // Counts and reports an error at a line of the body (from 0).
    virtual void Error(int number, wchar_t letter, int line, const std::wstring& text);
    virtual CSourceRef MakeRef(int line) const;

    CIlCompiler& m_owner;
    CPlcProgram* m_pou;
    int m_errors = 0;
};
