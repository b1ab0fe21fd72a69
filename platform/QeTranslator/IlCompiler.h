#pragma once
// The IL compiler: turns the Instruction List body of a POU into its compiled form, one CPlcInstr per IL
// line in the POU's instruction list and its jump targets in the label list.
//
// Dialect: one instruction per line ("\tLD\t\tx (* comment *)"), optional "label:" before it or on a
// line of its own, blank and comment lines. Operators LD LDN ST STN S R AND(N) OR(N) XOR(N) "&" "&N"
// ADD SUB MUL DIV GT GE EQ NE LE LT with an optional "(" deferral closed by ")", NOT, MOD, SHL, SHR
// (lowered to calls of the standard functions), JMP(C)(N), CAL(C)(N), RET(C)(N), MOVE and IMOVE with a
// source and a destination, ADDR (also ADR), and a function name as operator ("f a, b": the accumulator
// is the first actual). "CAL fb(in := x, out => y)" becomes member stores, CAL and member reads.
// Operands: variables of the POU (of the block for a method), of the module and of the project's other
// modules, "a.b" members, subscripts "x[i, 2]" whose indexes are variables or constants, located
// names "%MD9990.28" (one generated variable per address), "@p" dereference, enumeration values
// ("Color#Red", or the bare element) and literals. Literals and enumeration values become constants of
// the module: strings named "_" + text, REALs by their "%f" text, others "TYPE#value" ("DINT#1").
//
// Macro calls in the body are expanded first (CPlcMacroProcess). Errors go to the error list with the
// line of the IL text; an erroneous POU keeps no instructions. Numbers: 'G' 25 a subscript that is no
// variable or constant (or a constant out of range), 43 an actual that is no variable or constant, 50
// unbalanced "(" and ")", 54 N without C on JMP, CAL, RET; 'C' 7 comment not closed, 4353 duplicate
// label, 4354 a constant stored to, 4355 the address of a constant, 4356 too many subscripts, 4359
// invalid operand, 4360 undefined identifier, 4361 undefined label, 4362 unknown operator or function,
// 4363 operand expected, 4364 operand not allowed, 4365 no block instance, 4366 wrong number of
// actuals, 4367 unknown block parameter, 4609-4614 bad literal, 16389 syntax error, 32-34 macro calls.
//
// Every instruction gets the POU as context and a source reference (line from 0, the POU's name); the
// first instruction of each line carries the line reference pragma ("__LINE_n", n from 1). RET, RETC
// and RETCN name the label "$$END" that stands behind the last instruction.
#include <cstddef>
#include <string>
#include <vector>

class CPlcErrors;
class CPlcFunction;
class CPlcModule;
class CPlcObject;
class CPlcObjList;
class CPlcProgram;

class CIlCompiler {
public:
    // module: the module the POUs belong to (functions, blocks, global variables, constants); project:
    // further modules searched after it (libraries, the target). The error list may be null.
    CIlCompiler(CPlcErrors* errors, CPlcModule* module, const std::vector<CPlcModule*>& project = {});
    ~CIlCompiler();
    CIlCompiler(const CIlCompiler&) = delete;
    CIlCompiler& operator=(const CIlCompiler&) = delete;

    // Compiles the IL bodies of the list's POUs (other languages are skipped). False when any had errors.
    bool Compile(const CPlcObjList& programs);
    // Compiles every IL body of the module: programs, function blocks, functions and methods.
    bool CompileModule();
    // Compiles one POU's IL body (its source text); false on errors.
    bool CompilePOU(CPlcProgram* pou);
    // Compiles an IL text as the body of the POU (the POU's source text is not used).
    bool CompileText(CPlcProgram* pou, const std::wstring& text);
    // Compiles an IL fragment of a POU whose compiled form is being built (the IL blocks of Structured
    // Text): the instructions are appended to the POU's list, lines count from firstLine (from 0), labels
    // are shared with the POU's label list and RET goes to its "$$END". Nothing is appended on errors.
    bool AppendText(CPlcProgram* pou, const std::wstring& text, int firstLine);

    // Macro calls are expanded before compiling (on by default).
    void SetExpandMacros(bool on) { m_expandMacros = on; }
    // Number of errors found by the last Compile* call.
    int GetErrorCount() const { return m_errorCount; }

    // The standard function of that name (ABS, SQRT, TO_INT, LEN, ...), flagged as system function;
    // null for other names. The objects live for the whole process.
    static CPlcFunction* GetStandardFunction(const std::wstring& name);

    // The IL operators as the editors and the name checks know them.
    static bool IsILOperator(const std::wstring& word);
    // An IL operator that no function of that name can stand for: a line with it is always the operator (LD, ADD,
    // JMP ...; SHL and SHR are function lines, which call a project's function of that name).
    static bool IsOperatorOnly(const std::wstring& word);

private:
    friend class CIlOperandResolver;
    class Impl;
    CPlcErrors* m_errors;
    CPlcModule* m_module;
    std::vector<CPlcModule*> m_project;
    int m_errorCount = 0;
    bool m_expandMacros = true;
};
