#pragma once
// The Structured Text compiler: parses a POU's ST body (CStParser), checks names and types over the tree
// and lowers it to the IL records the back ends read (CPlcInstr in the POU's instruction list, jump
// targets in its label list), the same records the IL compiler makes for an IL body.
//
//   CStCompiler compiler(&errors, &module, projectModules);
//   compiler.CompilePOU(pou);            // or CompileModule(): every ST body of the module
//
// Lowering: expressions become accumulator IL with "(" deferral ("a + b * c" -> LD a; ADD( b; MUL c; ));
// function actuals after the first, MOD and "**" operands and subscripts that are no variable or constant
// go through temporaries "$$tmp..." of the POU's internal list, so that every operand is a variable or a
// constant. Control statements become labels "$$L..." and JMP/JMPC/JMPCN; CASE a chain of compares; FOR
// keeps its bound and step in "$$for..." variables of the POU's data (a BY that is no constant is tested
// for its sign at run time); RETURN is RET to "$$END". Function calls are code 22 with the accumulator
// as the first actual and named actuals put in parameter order; "**" is a call of POW; a STRING result
// is stored at once. Block calls store the inputs, CAL the instance and read the "=>" outputs. "{IL}"
// blocks compile through CIlCompiler::AppendText. Macro calls are expanded before parsing.
//
// WAITING (wait extension): a program or block with WAITING gets "$$wait" (DINT) in its data and a
// dispatch on it at the start of its body. "WAITING c DO body END_WAITING" tests c at its head and
// leaves when it holds; otherwise it runs the body, stores its number in "$$wait" and returns, which
// ends the task's pass; the next call resumes at the head. "$$wait" is 0 whenever the POU runs to its
// end or returns; EXIT leaves the WAITING.
//
// Each statement's first instruction carries the line reference pragma ("__LINE_n", n the body line
// from 1) and a source reference with the line (from 0).
//
// ADR(x) is "?x"; SIZEOF(x) a constant: the bytes of a variable or element of an elementary type (arrays of
// them whole) or of an elementary type name (structures and blocks are laid out by the back end: 1299).
//
// Messages ('S' unless said): 1285 WAITING in a function or method, 1286 an assignment without IL
// meaning (STRING and numbers, numbers into BOOL, structures and scalars), 1299 SIZEOF of anything else,
// 1300 (warning) a function result ignored, 1301 positional actuals of a block or "=>" of a function,
// 1302 a parameter of a named call not given, 1303 a statement that is an expression but no call,
// 1305 unknown function, 1306 named and positional actuals mixed, 1307 unknown formal, 1309 the lowered
// body passes the record bound, 1310 a call of something that is no block instance or function,
// 1313 CASE range low > high, 1314 overlapping CASE values, 1315 too many actuals, 1316 too few
// positional actuals (a standard function without any), 1319 "?=" (no interfaces here), 1322 an output
// that the block does not have; 'C' 4354 a store to a constant, 4355 the address of a numeric constant,
// 4359 bit access ("x.3: bit access is not supported"), 4360 an undefined name (once per name and POU).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/IlCompiler.h"

class CPlcErrors;
class CPlcModule;
class CPlcObjList;
class CPlcProgram;
class CStParser;

// Seconds spent in the phases of the ST bodies compiled so far.
struct StCompileTimes {
    double parse = 0; // macro expansion and parsing
    double check = 0; // names and types
    double emit = 0;  // IL records
    std::size_t lines = 0;
};

class CStCompiler {
public:
    // A bound on the records one body lowers to (1309 beyond it).
    static constexpr std::size_t MaxInstructions = 100000;

    CStCompiler(CPlcErrors* errors, CPlcModule* module, const std::vector<CPlcModule*>& project = {});
    ~CStCompiler();
    CStCompiler(const CStCompiler&) = delete;
    CStCompiler& operator=(const CStCompiler&) = delete;

    // WAITING / END_WAITING are keywords (the wait extension; off by default).
    void SetWaitExtension(bool on) { m_wait = on; }
    void SetExpandMacros(bool on) { m_expandMacros = on; }
    // The bound on one body's records (MaxInstructions by default; at most that).
    void SetRecordLimit(std::size_t limit) { m_recordLimit = limit < MaxInstructions ? limit : MaxInstructions; }

    // The ST bodies of the list's POUs (other languages are skipped). False when any had errors.
    bool Compile(const CPlcObjList& pous);
    // Every ST body of the module: programs, blocks, functions and methods.
    bool CompileModule();
    bool CompilePOU(CPlcProgram* pou);
    // The text as the POU's ST body; an erroneous body leaves no instructions.
    bool CompileText(CPlcProgram* pou, const std::wstring& text);
    // One expression whose value is stored into target (a variable the POU sees, as ST writes it),
    // appended to the compiled form another compiler builds for the POU (graphic bodies): temporaries
    // "$$tmp..." already there are reused, labels are added, no line pragma is set, and every
    // instruction and message carries ref. Text that is not one expression gives 1288; on errors
    // nothing is appended.
    bool AppendExpression(CPlcProgram* pou, const std::wstring& expression, const std::wstring& target,
                          const CSourceRef& ref);

    int GetErrorCount() const { return m_errorCount; }
    const StCompileTimes& GetTimes() const { return m_times; }

private:
    class Impl;
    friend class Impl;
    CPlcErrors* m_errors;
    CPlcModule* m_module;
    std::vector<CPlcModule*> m_project;
    CIlCompiler m_il;
    std::unique_ptr<CStParser> m_parser;
    StCompileTimes m_times;
    int m_errorCount = 0;
    std::size_t m_recordLimit = MaxInstructions;
    bool m_wait = false;
    bool m_expandMacros = true;
};
