/*
 * Compiles instruction list (IL) source held in module objects and checks the result:
 * instructions, labels, constants and errors. Describe turns an instruction into a short text, so
 * that a whole body is compared as a list of strings, while ErrorLines does the same for errors.
 * PatchFixture compiles generated debugger patches, and ProgramFixture compiles texts put into a
 * ready MAIN program with a block, functions and macros around it. Names are resolved during
 * Compile, so variables and module objects must be added before it. The last tests pass compiled
 * bodies on to the listing, the copying of a POU and the front end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fmt/printf.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include "QeBase/XmlHelpers.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcStruct.h"
#include "TestSupport.h"

namespace {
// "code[N][C][(] operand,operand": the fields the back end reads, in one line per instruction.
std::wstring Describe(const CPlcInstr& instr)
{
    // The operation stands as its number. The expected lists below show the ones met most: 1
    // loads, 2 stores, 8 adds, 9 subtracts, 14 compares for equal, 18 jumps, 19 calls a block, 20
    // returns and 22 calls a function.
    std::wstring text = std::to_wstring(instr.GetOpCode());
    if (instr.IsNegate())
        text += L"N";
    // The letters come in a fixed order, so JMPCN reads 18NC and a deferred ADD( reads 8(.
    if (instr.IsConditional())
        text += L"C";
    if (instr.IsDeferred())
        text += L"(";
    for (std::size_t i = 0; i < instr.GetNumOperands(); ++i) {
        const CPlcOprRef* opr = instr.GetOperand(i);
        text += i == 0 ? L" " : L",";
        // An operand with a variable is named by it, a label or function by the referenced object;
        // the order matters, as the variable is tried first.
        if (const CPlcVar* var = opr->GetVar()) {
            text += opr->HasMembers() ? opr->GetBaseVar()->GetName() + L"." + var->GetName() : var->GetName();
        } else if (opr->GetRefObj() != nullptr) {
            text += opr->GetRefObj()->GetName();
        } else {
            text += L"?";
        }
        // Subscripts come behind the complete name wherever they stood in the source: pts[i].x
        // reads pts.x[i]. A constant subscript shows the name of its constant, such as DINT#3.
        for (std::size_t k = 0; k < opr->GetNumIndexes(); ++k)
            text += L"[" + opr->GetIndex(k)->GetRefVar()->GetName() + L"]";
    }
    return text;
}

std::vector<std::wstring> Describe(CPlcProgram& pou)
{
    std::vector<std::wstring> out;
    for (CPlcObject* o : pou.GetInstrList())
        out.push_back(Describe(*static_cast<CPlcInstr*>(o)));
    return out;
}

CPlcLabel* FindLabel(CPlcProgram& pou, const std::wstring& name)
{
    // A label that is not found stays a null pointer through the cast, so callers can test for it.
    return static_cast<CPlcLabel*>(pou.GetLabelList().FindEl(name));
}

// The errors of the list as (number, line counted from 1).
std::vector<std::pair<int, int>> ErrorLines(CPlcErrors& errors)
{
    std::vector<std::pair<int, int>> out;
    // GetNext moves a position kept in the list itself, so reading has to start from the top; the
    // records count lines from 0.
    errors.GoTop();
    while (PLCERRREC* rec = errors.GetNext())
        out.emplace_back(rec->number, rec->GetLine() + 1);
    return out;
}

// Builds the trigger patch text with the patch code's own pieces (B = 9990, L = 32).
std::wstring TriggerText(int id, const std::wstring& condition, bool firstCompile, bool incr, bool decr,
                         const std::vector<std::pair<std::wstring, int>>& vars)
{
    // The last four words of the 32 have fixed uses: 28 counts the runs, 29 is read in the
    // first-compile part, 30 is the incrementing counter and 31 the decrementing one. Copied
    // variables go to the words given in `vars`.
    const int B = 9990, L = 32;
    std::wstring E = fmt::sprintf(L"endofpatch_%d", id), X = fmt::sprintf(L"execpatch_%d", id);
    std::wstring t;
    // When the condition is false, the jump leaves out the rest of the patch, counters included.
    if (!condition.empty())
        t += L"\n\t(* Codice di condizione utente *)\n\n" + condition + L"\n" + fmt::sprintf(L"\tJMPCN\t\t%ls\n", E);
    if (firstCompile) {
        t += L"\n\t(* Codice eseguito alla prima compilazione *)\n\n" + fmt::sprintf(L"\tLD\t\t%%MB%d.%d\n", B, L - 3);
        // A counter that is switched off is still named by a load here, so that its located
        // variable comes into being; one that is switched on is named by its own part below.
        if (!incr)
            t += fmt::sprintf(L"\tLD\t\t%%MD%d.%d\n", B, L - 2);
        if (!decr)
            t += fmt::sprintf(L"\tLD\t\t%%MD%d.%d\n", B, L - 1);
    }
    // Starting from 0 the counter becomes 1, equals 1, is set back to 0 and the copying goes on;
    // any other value jumps to the end label.
    if (incr)
        t += L"\n\t(* Codice contatore incrementale *)\n\n" +
             fmt::sprintf(L"\tLD\t\t%%MD%d.%d\n\tADD\t\t1\n", B, L - 2) +
             fmt::sprintf(L"\tST\t\t%%MD%d.%d\n", B, L - 2) + fmt::sprintf(L"\tEQ\t\t1\n\tJMPCN\t\t%ls\n", E) +
             fmt::sprintf(L"\tLD\t\t0\n\tST\t\t%%MD%d.%d\n", B, L - 2);
    // Counts down and copies until the value gets to -1. Starting from 2, the runs with 1 and 0
    // jump to the execpatch label and copy; the third gets -1, sets the word back to 0 and jumps
    // to the end.
    if (decr)
        t += L"\n\t(* Codice contatore decrementale *)\n\n" +
             fmt::sprintf(L"\tLD\t\t%%MD%d.%d\n\tSUB\t\t1\n", B, L - 1) +
             fmt::sprintf(L"\tST\t\t%%MD%d.%d\n", B, L - 1) + fmt::sprintf(L"\tEQ\t\t-1\n\tJMPCN\t\t%ls\n", X) +
             fmt::sprintf(L"\tLD\t\t0\n\tST\t\t%%MD%d.%d\n", B, L - 1) + fmt::sprintf(L"\tJMP\t\t%ls\n", E) +
             fmt::sprintf(L"%ls:\n", X);
    // Reached just by runs that passed the condition and the counters, so word 28 counts the runs
    // that copied something.
    t += fmt::sprintf(L"\tLD\t\t%%MD%d.%d\n\tADD\t\t1\n\tST\t\t%%MD%d.%d\n", B, L - 4, B, L - 4);
    t += L"\n\t(* Segmento di copiatura variabili *)\n\n";
    // The target is a double word whatever the type of the variable.
    for (const auto& [name, word] : vars)
        t += fmt::sprintf(L"\tLD\t\t%ls\n", name) + fmt::sprintf(L"\tST\t\t%%M%ls%d.%d\n", L"D", B, word);
    // The end label has no instruction behind it, so its index will be the number of instructions.
    t += fmt::sprintf(L"endofpatch_%d:\n", id);
    return t;
}

struct PatchFixture {
    CPlcErrors errors;
    CPlcModule module{L"Module TRIGGER_3"};
    CPlcProgram* program = nullptr;

    CPlcProgram* AddPatch(const std::wstring& text, const std::wstring& name, int dataBlock, int words)
    {
        program = new CPlcProgram(text, name, name, L"dbgSavedAcc", TYVAR_INT, dataBlock, words, 0, -1, 3, 3);
        module.AddObject(program);
        return program;
    }
    bool Compile()
    {
        // Only the programs of the module are compiled here; a function such as the firmware's
        // breakpoint call serves by its declaration alone.
        CIlCompiler compiler(&errors, &module);
        return compiler.Compile(module.GetPrograms());
    }
};
} // namespace

TEST(IlCompilerPatches, TriggerWithoutConditionOrCounters)
{
    PatchFixture f;
    CPlcProgram* p = f.AddPatch(TriggerText(3, L"", true, false, false, {{L"x", 0}}), L"TRIGGER_3", 9990, 27);
    // The text of the patch already names x, but it is not looked up before Compile, so adding the
    // variable now is early enough.
    p->AddVariable(new CPlcVar(L"x", L"INT"), PLCVARLIST_LOCAL);
    ASSERT_TRUE(f.Compile()) << f.errors.GetNextErrorString();
    // With both counters off, words 30 and 31 are each loaded once and no jump appears. Comments,
    // blank lines and the label make no instructions.
    std::vector<std::wstring> expected = {
        L"1 %MB9990.29", L"1 %MD9990.30", L"1 %MD9990.31", L"1 %MD9990.28",
        L"8 DINT#1",     L"2 %MD9990.28", L"1 x",          L"2 %MD9990.0",
    };
    EXPECT_EQ(Describe(*p), expected);
    CPlcLabel* end = FindLabel(*p, L"endofpatch_3");
    ASSERT_NE(end, nullptr);
    // The eight instructions have the indexes 0 to 7, so 8 means behind the last one.
    EXPECT_EQ(end->GetInstrIndex(), 8);
    // The patch's own text asks for no store warnings.
    EXPECT_EQ(static_cast<CPlcInstr*>(p->GetInstrList()[7])->GetOperand(0)->GetSourcePos(), 0u);
    // Located names become variables of the patch program, typed by their size letter.
    CPlcVar* counter = p->FindVariable(L"%MD9990.28");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetTypeClass(), TYVAR_DWORD);
    EXPECT_EQ(counter->GetLocation().GetDataBlock(), 9990);
    EXPECT_EQ(counter->GetLocation().GetIndex(), 28);
    EXPECT_EQ(p->FindVariable(L"%MB9990.29")->GetTypeClass(), TYVAR_BYTE);
    // The constant lives in the module's constant list with its value.
    CPlcVar* one = static_cast<CPlcVar*>(f.module.GetConstants().FindEl(L"DINT#1"));
    // An untyped decimal number becomes a DINT constant whose name is made of type and value; the
    // value itself is kept as a floating-point number.
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->IsConstant());
    EXPECT_EQ(one->GetInit()[0].Value, 1.0);
    // Each line's instruction carries its line.
    const auto* first = static_cast<CPlcInstr*>(p->GetInstrList()[0]);
    EXPECT_EQ(first->GetLine(), 3);
    EXPECT_EQ(first->GetPragma(), L"__LINE_4");
    EXPECT_EQ(first->GetPOU(), p);
}

TEST(IlCompilerPatches, TriggerWithConditionAndCountersUpperCased)
{
    // Names are compared without regard to case here, in step with the text converted to upper
    // case below.
    CaseRuleGuard guard(false);
    struct Case {
        bool incr, decr;
        std::vector<std::wstring> expected;
    } cases[] = {
        {true,
         false,
         {L"1 COND", L"18NC ENDOFPATCH_7", L"1 %MB9990.29", L"1 %MD9990.31", L"1 %MD9990.30", L"8 DINT#1",
          L"2 %MD9990.30", L"14 DINT#1", L"18NC ENDOFPATCH_7", L"1 DINT#0", L"2 %MD9990.30", L"1 %MD9990.28",
          L"8 DINT#1", L"2 %MD9990.28", L"1 $$ACCUMULATOR$$", L"2 %MD9990.0"}},
        {false,
         true,
         {L"1 COND", L"18NC ENDOFPATCH_7", L"1 %MB9990.29", L"1 %MD9990.30", L"1 %MD9990.31", L"9 DINT#1",
          L"2 %MD9990.31", L"14 DINT#-1", L"18NC EXECPATCH_7", L"1 DINT#0", L"2 %MD9990.31", L"18 ENDOFPATCH_7",
          L"1 %MD9990.28", L"8 DINT#1", L"2 %MD9990.28", L"1 $$ACCUMULATOR$$", L"2 %MD9990.0"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own module, as both patches have the same name and would meet in one
        // list.
        PatchFixture f;
        std::wstring text = TriggerText(7, L"\tLD\t\tcond", true, c.incr, c.decr, {{L"$$Accumulator$$", 0}});
        CPlcObject::ToUpperAscii(text); // a case-insensitive project upper-cases the whole patch text
        CPlcProgram* p = f.AddPatch(text, L"TRIGGER_7", 9990, 27);
        // Declared in upper case, because that is how the converted text names them.
        p->AddVariable(new CPlcVar(L"COND", L"BOOL"), PLCVARLIST_LOCAL);
        p->AddVariable(new CPlcVar(L"$$ACCUMULATOR$$", L"INT"), PLCVARLIST_LOCAL);
        ASSERT_TRUE(f.Compile()) << f.errors.GetNextErrorString();
        EXPECT_EQ(Describe(*p), c.expected);
        EXPECT_NE(FindLabel(*p, L"ENDOFPATCH_7"), nullptr);
        if (c.decr) {
            // Twelve instructions come before the label: two for the condition, three loads and
            // seven for the counter. So the label points at the load of word 28, where the copying
            // part begins.
            EXPECT_EQ(FindLabel(*p, L"EXECPATCH_7")->GetInstrIndex(), 12);
        }
    }
}

TEST(IlCompilerPatches, BreakpointCallsTheFirmwareFunction)
{
    PatchFixture f;
    // The compiler takes an unknown operation word for a function call if the module has a
    // function of that name, so it must be added before compiling.
    auto* fn = new CPlcFunction(L"_plcbreakpoint", TYSRC_EMBEDDED);
    fn->SetReturnType(L"BOOL");
    fn->AddVariable(new CPlcVar(L"breakNo", L"INT"), PLCVARLIST_INPUT);
    fn->AddVariable(new CPlcVar(L"breakAddr", L"DWORD"), PLCVARLIST_INPUT);
    f.module.AddObject(fn);
    // The first parameter travels in the accumulator: the load of 2 supplies breakNo, and the
    // operand of the call is breakAddr. The hexadecimal literal 16#008001A4 becomes the DWORD
    // constant 8389028, unlike the decimal 2, which is a DINT.
    std::wstring text = fmt::sprintf(L"\tLD\t\t%d\n", 2) + fmt::sprintf(L"\t_plcbreakpoint 16#%08X\n", 0x8001A4);
    CPlcProgram* p = f.AddPatch(text, L"BREAKPOINT_2", 9990, 27);
    ASSERT_TRUE(f.Compile()) << f.errors.GetNextErrorString();
    std::vector<std::wstring> expected = {L"1 DINT#2", L"22 _plcbreakpoint,DWORD#8389028"};
    EXPECT_EQ(Describe(*p), expected);
    const auto* call = static_cast<CPlcInstr*>(p->GetInstrList()[1]);
    // Operand 0 of a call is the function itself; the arguments written in the text follow from 1.
    EXPECT_EQ(call->GetOperand(0)->GetRefObj(), fn);
    EXPECT_EQ(call->GetOperand(1)->GetVar()->GetTypeClass(), TYVAR_DWORD);
}

TEST(IlCompilerPatches, GraphicTriggerInCounterMode)
{
    PatchFixture f;
    const unsigned samples = 332;
    std::wstring A = L"$$startAcq", C = L"$$decrCnt", I = L"$$idx";
    // Once acquisition has started, the first jump goes straight to testcnt and the condition is
    // no longer looked at. Before that, the result of the condition is stored as the start flag,
    // and a false one ends the patch.
    std::wstring t = fmt::sprintf(L"\tLD\t\t%ls\n\tJMPC\t\t%ls\n", A, L"testcnt");
    t += L"\n\t(* Codice di condizione utente *)\n\n\tLD\t\tgo\n" + fmt::sprintf(L"\tST\t\t%ls\n", A);
    t += fmt::sprintf(L"\tJMPCN\t\t%ls\n", L"graphpatchend");
    // Each run takes one from the remaining count. While the result is not -1 the jump leads to
    // the index test; at -1 the count is set back to 0 and nothing is copied any more.
    t += L"\n\t(* Codice contatore campioni richiesti *)\n\n" + std::wstring(L"testcnt") + L":\n" +
         fmt::sprintf(L"\tLD\t\t%ls\n\tSUB\t\t1\n\tST\t\t%ls\n", C, C) +
         fmt::sprintf(L"\tNE\t\t-1\n\tJMPC\t\t%ls\n", L"testidx") + fmt::sprintf(L"\tLD\t\t0\n\tST\t\t%ls\n", C) +
         fmt::sprintf(L"\tJMP\t\t%ls\n", L"graphpatchend");
    // An index of 332 or more leaves the patch, so the store below touches just the elements 0 to
    // 331. The jump has no line break of its own; the next piece begins with one.
    t += L"\n\t(* Test indice *)\n" + std::wstring(L"testidx") + L":\n" +
         fmt::sprintf(L"\tLD\t\t%ls\n\tGE\t\t16#%X\n\tJMPC\t\t%ls", I, samples, L"graphpatchend");
    t += L"\n\n\t(* Segmento di copiatura variabili *)\n" +
         fmt::sprintf(L"\tLD\t\t%ls\n\tST\t\t%ls[%ls]\n", L"y", L"$$buff0", I);
    // The index moves on after the copy, so the first sample lands in element 0.
    t += L"\n\t(* Incremento indice *)\n\n" + fmt::sprintf(L"\tLD\t\t%ls\n\tADD\t\t1\n\tST\t\t%ls\n", I, I) +
         std::wstring(L"graphpatchend") + L":\n";

    CPlcProgram* p = f.AddPatch(t, L"graphpatch", 9991, 996);
    p->AddVariable(new CPlcVar(L"go", L"BOOL"), PLCVARLIST_LOCAL);
    p->AddVariable(new CPlcVar(L"y", L"DINT"), PLCVARLIST_LOCAL);
    auto* buff = new CPlcVar(L"$$buff0", L"DINT");
    // The buffer has as many elements as the limit in the index test; if the two differ, the store
    // could run past its end.
    buff->SetDims(CVarDims(int(samples)));
    p->AddVariable(buff, PLCVARLIST_LOCAL);
    p->AddVariable(new CPlcVar(I, L"UINT"), PLCVARLIST_LOCAL);
    p->AddVariable(new CPlcVar(C, L"DINT"), PLCVARLIST_LOCAL);
    p->AddVariable(new CPlcVar(A, L"BOOL"), PLCVARLIST_LOCAL);
    ASSERT_TRUE(f.Compile()) << f.errors.GetNextErrorString();
    std::vector<std::wstring> expected = {
        L"1 $$startAcq",
        L"18C testcnt",
        L"1 go",
        L"2 $$startAcq",
        L"18NC graphpatchend",
        L"1 $$decrCnt",
        L"9 DINT#1",
        L"2 $$decrCnt",
        L"15 DINT#-1",
        L"18C testidx",
        L"1 DINT#0",
        L"2 $$decrCnt",
        L"18 graphpatchend",
        L"1 $$idx",
        L"13 DWORD#332",
        L"18C graphpatchend",
        L"1 y",
        L"2 $$buff0[$$idx]",
        L"1 $$idx",
        L"8 DINT#1",
        L"2 $$idx",
    };
    EXPECT_EQ(Describe(*p), expected);
    // Instruction 17 is the store into the buffer. With a single dimension the index counts
    // elements directly, factor 1, and the second factor is the 4 bytes of a DINT.
    const auto* store = static_cast<CPlcInstr*>(p->GetInstrList()[17]);
    const CPlcIndexRef* index = store->GetOperand(0)->GetIndex(0);
    EXPECT_EQ(index->GetDimCount(), int(samples));
    EXPECT_EQ(index->GetMulFactor(), 1);
    EXPECT_EQ(index->GetAbsMulFactor(), 4);
    // The 21 instructions end at index 20, so the label stands behind the increment.
    EXPECT_EQ(FindLabel(*p, L"graphpatchend")->GetInstrIndex(), 21);
}

namespace {
// A module with a block type, a function, a macro and a program with variables of every kind used below.
struct ProgramFixture {
    CPlcErrors errors;
    CPlcModule module{L"Project"};
    CPlcProgram* program = nullptr;

    ProgramFixture()
    {
        // The block and the functions have declarations but no source: Compile below hands over
        // just the programs, and calls need no more than the parameter lists. A test that compiles
        // their bodies sets the source itself.
        auto* counter = new CPlcFunctionBlock(L"Counter");
        counter->AddVariable(new CPlcVar(L"IN", L"BOOL"), PLCVARLIST_INPUT);
        counter->AddVariable(new CPlcVar(L"PV", L"INT"), PLCVARLIST_INPUT);
        counter->AddVariable(new CPlcVar(L"Q", L"BOOL"), PLCVARLIST_OUTPUT);
        counter->AddVariable(new CPlcVar(L"CV", L"INT"), PLCVARLIST_OUTPUT);
        module.AddObject(counter);
        auto* scale = new CPlcFunction(L"Scale");
        scale->SetReturnType(L"INT");
        scale->AddVariable(new CPlcVar(L"v", L"INT"), PLCVARLIST_INPUT);
        scale->AddVariable(new CPlcVar(L"k", L"INT"), PLCVARLIST_INPUT);
        module.AddObject(scale);
        // In-outs: the first in the accumulator, by the address the line before loads.
        auto* nudge = new CPlcFunction(L"Nudge");
        nudge->SetReturnType(L"INT");
        nudge->AddVariable(new CPlcVar(L"k", L"INT"), PLCVARLIST_INPUT);
        nudge->AddVariable(new CPlcVar(L"v", L"INT"), PLCVARLIST_INOUT);
        module.AddObject(nudge);
        auto* bump = new CPlcFunction(L"Bump");
        bump->SetReturnType(L"INT");
        bump->AddVariable(new CPlcVar(L"v", L"INT"), PLCVARLIST_INOUT);
        module.AddObject(bump);
        auto* swap = new CPlcMacro(L"SWAP", TYSRC_IL);
        swap->AddParameter(new CPlcVar(L"p1", L"INT"));
        swap->AddParameter(new CPlcVar(L"p2", L"INT"));
        // The macro uses tmp without having it as a parameter, so the name is looked up in the
        // calling program; MAIN must declare it.
        swap->SetSourceText(L"\tLD\tp1\n\tST\ttmp\n\tLD\tp2\n\tST\tp1\n\tLD\ttmp\n\tST\tp2");
        module.AddObject(swap);
        auto* deep = new CPlcMacro(L"DEEP", TYSRC_IL);
        // Calls itself, which has to end in an error instead of an endless expansion.
        deep->SetSourceText(L"\tDEEP");
        module.AddObject(deep);
        // A global variable, to be found from the program without a declaration there.
        module.GetGlobalVars().AddVar(new CPlcVar(L"g", L"DINT"));

        program = new CPlcProgram(L"MAIN", TYSRC_IL);
        for (const wchar_t* name : {L"a", L"b", L"c", L"i", L"tmp"})
            program->AddVariable(new CPlcVar(name, L"INT"), PLCVARLIST_LOCAL);
        program->AddVariable(new CPlcVar(L"flag", L"BOOL"), PLCVARLIST_LOCAL);
        program->AddVariable(new CPlcVar(L"cnt", L"Counter"), PLCVARLIST_LOCAL);
        program->AddVariable(new CPlcVar(L"p", L"POINTER TO INT"), PLCVARLIST_LOCAL);
        program->AddVariable(new CPlcVar(L"w", L"WORD"), PLCVARLIST_LOCAL);
        auto* arr = new CPlcVar(L"arr", L"INT");
        // Four rows of five elements: a step in the first subscript skips 5 elements, or 10 bytes
        // for INT.
        arr->SetDims(CVarDims(4, 5));
        program->AddVariable(arr, PLCVARLIST_LOCAL);
        module.AddObject(program);
    }
    bool Compile(const std::wstring& text)
    {
        // Replaces the whole source of MAIN, while its variables and the rest of the module stay,
        // so a test can compile several texts in turn.
        program->SetSourceText(text);
        CIlCompiler compiler(&errors, &module);
        return compiler.Compile(module.GetPrograms());
    }
};
} // namespace

// ADDR of a constant: texts, arrays and structures have their values in memory and so an address;
// elementary numeric constants are folded into the code and have none (4355). Stores stay refused.
TEST(IlCompiler, AddressOfAConstantOnlyWhenItLiesInMemory)
{
    struct Case {
        const wchar_t* text;
        int error; // 0: compiles
    };
    const Case cases[] = {
        {L"\tADDR\tkTab\n\tST\tp", 0},
        {L"\tADDR\tkTab[1]\n\tST\tp", 0},
        {L"\tADDR\tkName\n\tST\tp", 0},
        {L"\tADDR\tkPt\n\tST\tp", 0},
        {L"\tADDR\tkN\n\tST\tp", 4355},
        {L"\tLD\t1\n\tST\tkTab[0]", 4354},
        {L"\tLD\t1\n\tST\tkPt.x", 4354},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that the first error in the list belongs to this text.
        ProgramFixture f;
        auto* pt = new CPlcStruct(L"Pt");
        pt->AddMember(new CPlcVar(L"x", L"INT"));
        f.module.AddObject(pt);
        auto constant = [&](const wchar_t* name, const wchar_t* type, int elements) {
            auto* v = new CPlcVar(name, type);
            // Only kTab becomes an array. The length of kName belongs to its type, STRING[8], and
            // is no dimension.
            if (elements > 1)
                v->SetDims(CVarDims(elements));
            v->SetAttribute(ATTVAR_CONSTANT);
            f.module.GetGlobalVars().AddVar(v);
        };
        constant(L"kTab", L"INT", 3);
        constant(L"kName", L"STRING[8]", 1);
        constant(L"kPt", L"Pt", 1);
        constant(L"kN", L"INT", 1);
        const bool compiled = f.Compile(c.text);
        EXPECT_EQ(compiled, c.error == 0) << testing::PrintToString(c.text);
        const auto errors = ErrorLines(f.errors);
        if (c.error != 0) {
            ASSERT_FALSE(errors.empty());
            // Just the first error is compared; others may follow it.
            EXPECT_EQ(errors[0].first, c.error) << testing::PrintToString(c.text);
        }
    }
}

// Literals become constants of the module under their own names. Creating them renames nothing: a rename
// would make every large list rebuild its name index, once per literal of the project.
TEST(IlCompiler, LiteralConstantsAreNamedWithoutARename)
{
    ProgramFixture f;
    // Taken after the fixture is built, so that whatever its construction did to the stamp doesn't
    // count.
    const std::uint64_t stamp = CPlcObject::GetRenameStamp();
    ASSERT_TRUE(f.Compile(L"\tLD\t1\n\tADD\t2\n\tST\ta\n\tLD\t16#FF\n\tST\tw\n"))
        << ErrorLines(f.errors).size() << " errors";
    EXPECT_EQ(CPlcObject::GetRenameStamp(), stamp);
    // The way a number is written decides its type: 1 and 2 become DINT constants, 16#FF becomes
    // DWORD#255.
    for (const wchar_t* name : {L"DINT#1", L"DINT#2", L"DWORD#255"}) {
        const CPlcObject* constant = f.module.GetConstants().FindEl(name);
        ASSERT_NE(constant, nullptr) << name;
        EXPECT_EQ(constant->GetName(), name);
    }
    EXPECT_EQ(f.module.GetConstants().GetCount(), 3u);
}

TEST(IlCompiler, EveryOperatorCompiles)
{
    ProgramFixture f;
    const wchar_t* text = LR"(	LD	a	(* load *)
	LDN	flag
	ST	b
	STN	flag
	S	flag
	R	flag
	AND	flag
	ANDN	flag
	&	flag
	OR	flag
	ORN	flag
	XOR	flag
	XORN	flag
	NOT
	LD	a
	ADD	1
	SUB	b
	MUL	c
	DIV	2
	MOD	3
	GT	a
	GE	a
	EQ	a
	NE	a
	LE	a
	LT	a
	ADD(	b
	MUL	c
	)
	SUB(
	LD	c
	)
	SHL	2
	SHR	1
	MOVE	a, b
	IMOVE	arr[i, 2], c
	ADDR	g
	LD	a
	Scale	b
again:	JMP	next
next:
	JMPC	again
	JMPCN	again
	CAL	cnt
	CALC	cnt
	CALCN	cnt(IN := flag, PV := 10, CV => c)
	LD	@p
	RETC
	RETCN
	SWAP	a, b
	RET
)";
    ASSERT_TRUE(f.Compile(text)) << f.errors.GetNextErrorString();
    std::vector<std::wstring> got = Describe(*f.program);
    // Not each line gives one instruction of its own. AND and & share number 5, while NOT, MOD,
    // SHL and SHR become function calls, 22. SUB( without an operand takes the one of the load
    // that follows, giving 9( c. The returns name the label $$END, which the compiler adds.
    std::vector<std::wstring> expected = {
        L"1 a", L"1N flag", L"2 b", L"2N flag", L"3 flag", L"4 flag", L"5 flag", L"5N flag", L"5 flag", L"6 flag",
        L"6N flag", L"7 flag", L"7N flag", L"22 NOT", L"1 a", L"8 DINT#1", L"9 b", L"10 c", L"11 DINT#2",
        L"22 MOD,DINT#3", L"12 a", L"13 a", L"14 a", L"15 a", L"16 a", L"17 a", L"8( b", L"10 c", L"21", L"9( c", L"21",
        L"22 SHL,DINT#2", L"22 SHR,DINT#1", L"0 a,b", L"0 arr[i][DINT#2],c", L"25 g", L"1 a", L"22 Scale,b", L"18 next",
        L"18C again", L"18NC again", L"19 cnt", L"19C cnt",
        // CALCN with parameters: skip unless FALSE, stores, call, output read, skip label.
        L"18C $$CALSKIP1", L"1 flag", L"2 cnt.IN", L"1 DINT#10", L"2 cnt.PV", L"19 cnt", L"1 cnt.CV", L"2 c", L"1 @p",
        L"20C $$END", L"20NC $$END",
        // The macro's body in place of the call.
        L"1 a", L"2 tmp", L"1 b", L"2 a", L"1 tmp", L"2 b", L"20 $$END"};
    // Not fatal, so that the loop below still runs over the shorter length and shows the first
    // instruction that differs.
    EXPECT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < std::min(got.size(), expected.size()); ++k)
        EXPECT_EQ(got[k], expected[k]) << "instruction " << k;

    // The fixed positions used from here on refer to the expected list above; adding or removing
    // an instruction there shifts them.
    auto instr = [&](std::size_t i) { return static_cast<CPlcInstr*>(f.program->GetInstrList()[i]); };
    // Subscripts: factors for a 4 x 5 INT array, the constant index is a constant.
    const CPlcOprRef* moved = instr(34)->GetOperand(0);
    ASSERT_EQ(moved->GetNumIndexes(), 2u);
    // One step of the first subscript passes a row of 5 elements, and with 2 bytes for an INT that
    // makes 10 bytes.
    EXPECT_EQ(moved->GetIndex(0)->GetMulFactor(), 5);
    EXPECT_EQ(moved->GetIndex(0)->GetAbsMulFactor(), 10);
    EXPECT_EQ(moved->GetIndex(0)->GetDimCount(), 4);
    EXPECT_TRUE(moved->GetIndex(1)->IsConstant());
    EXPECT_EQ(moved->GetIndex(1)->GetConstValue(), 2);
    // A function call names the user function; the instance's block is known after CAL.
    EXPECT_EQ(instr(37)->GetOperand(0)->GetRefObj(), f.module.FindObject(L"Scale"));
    EXPECT_FALSE(static_cast<CPlcFunction*>(instr(13)->GetOperand(0)->GetRefObj())->GetName().empty());
    EXPECT_TRUE(static_cast<CPlcFunction*>(instr(13)->GetOperand(0)->GetRefObj())->IsSystemFunction());
    EXPECT_EQ(f.program->FindVariable(L"cnt")->GetBaseObject(), f.module.FindObject(L"Counter"));
    // "@p": the pointer operand and a variable of the pointed type.
    const CPlcOprRef* deref = instr(51)->GetOperand(0);
    ASSERT_NE(deref->GetPointerOpr(), nullptr);
    EXPECT_EQ(deref->GetPointerOpr()->GetVar()->GetName(), L"p");
    EXPECT_EQ(deref->GetVar()->GetTypeClass(), TYVAR_INT);
    // Labels stand before their instruction; the end label behind the last one.
    EXPECT_EQ(FindLabel(*f.program, L"again")->GetInstrIndex(), 38);
    EXPECT_EQ(FindLabel(*f.program, L"next")->GetInstrIndex(), 39);
    EXPECT_EQ(FindLabel(*f.program, L"$$END")->GetInstrIndex(), int(got.size()));
    // The call with parameters takes the instructions 43 to 50. Its first one jumps to 51 when the
    // accumulator is true, past the parameter stores, the call and the output read.
    EXPECT_EQ(FindLabel(*f.program, L"$$CALSKIP1")->GetInstrIndex(), 51);
    // Operands of the user's text carry their position (store warnings).
    EXPECT_EQ(instr(2)->GetOperand(0)->GetSourcePos(), 3u);
    // The final RET needs no code; the conditional ones do.
    EXPECT_TRUE(instr(got.size() - 1)->IsNoCode());
    EXPECT_FALSE(instr(52)->IsNoCode());
    // Macro lines keep the line of the call; only the first instruction of a line carries the line pragma.
    EXPECT_EQ(instr(54)->GetLine(), 49);
    EXPECT_EQ(instr(59)->GetLine(), 49);
    EXPECT_EQ(instr(43)->GetPragma(), L"__LINE_46");
    EXPECT_TRUE(instr(44)->GetPragma().empty());
}

TEST(IlCompiler, ErrorsGiveTheirNumberAndLine)
{
    struct Case {
        const wchar_t* text;
        int number;
        int line; // counted from 1
    } cases[] = {
        {L"\tLD\ta\n\tLD\tnothere", 4360, 2},
        {L"\tLD\tarr[i+1, 0]", 25, 1},
        {L"\tLD\tarr[9, 0]", 25, 1},
        {L"\tLD\ta\n\tScale\ta+1", 43, 2},
        {L"\tLD\ta\n\tADD(\tb\n\tST\tc", 50, 2},
        {L"\tLD\ta\n\t)", 50, 2},
        {L"\tCALN\tcnt", 54, 1},
        {L"\n\tJMPN\tsomewhere", 54, 2},
        {L"\tRETN", 54, 1},
        {L"\tJMP\tnowhere", 4361, 1},
        {L"\tFOO\ta", 4362, 1},
        {L"\tLD", 4363, 1},
        {L"\tNOT\ta", 4364, 1},
        {L"\tCAL\ta", 4365, 1},
        {L"\tLD\ta\n\tScale\tb, c", 4366, 2},
        {L"\tLD\ta\n\tBump", 1301, 2},
        {L"\tLD\t1\n\tNudge\t5", 4354, 2},
        {L"\tCAL\tcnt(XX := a)", 4367, 1},
        {L"l1:\n\tLD\ta\nl1:\tST\tb", 4353, 3},
        {L"\tLD\ta\n\tST\t5", 4354, 2},
        {L"\tLD\ta\n\tMOVE\ta, 7", 4354, 2},
        {L"\tADDR\t5", 4355, 1},
        {L"\tLD\t16#FG", 4611, 1},
        {L"\tSWAP\ta, b, c", 32, 1},
        {L"\tLD\ta\n\tSWAP\ta", 33, 2},
        {L"\tDEEP", 34, 1},
        {L"\tLD\ta\n\tST\tb (* not closed\n\tST\tc", 7, 2},
    };
    for (const Case& c : cases) {
        // A new module and an empty error list for each text; otherwise errors[0] would still be
        // the error of the first case.
        ProgramFixture f;
        EXPECT_FALSE(f.Compile(c.text)) << c.number;
        auto errors = ErrorLines(f.errors);
        ASSERT_FALSE(errors.empty()) << c.number;
        EXPECT_EQ(errors[0].first, c.number) << c.text;
        EXPECT_EQ(errors[0].second, c.line) << c.text;
        // An erroneous body keeps no compiled form.
        EXPECT_EQ(f.program->GetInstrList().GetCount(), 0u) << c.text;
    }
}

TEST(IlCompiler, RecompilingReplacesTheCompiledFormAndSkipsOtherLanguages)
{
    ProgramFixture f;
    ASSERT_TRUE(f.Compile(L"\tLD\ta\n\tST\tb"));
    // One instruction after a body of two shows that the old list is dropped and not extended.
    ASSERT_TRUE(f.Compile(L"\tLD\tb"));
    EXPECT_EQ(f.program->GetInstrList().GetCount(), 1u);
    auto* st = new CPlcProgram(L"ST_PRG", TYSRC_ST);
    // Would give errors if it were compiled. Its language makes the compiler pass it over, and the
    // result still counts as success.
    st->SetSourceText(L"this is no IL");
    f.module.AddObject(st);
    EXPECT_TRUE(f.Compile(L"\tLD\tb"));
    EXPECT_EQ(st->GetInstrList().GetCount(), 0u);
}

TEST(IlCompiler, EnumerationValuesAndWholeModule)
{
    ProgramFixture f;
    auto* color = new CPlcEnum(L"Color");
    color->AddElement(L"Red", 0);
    color->AddElement(L"Blue", 7);
    f.module.AddObject(color);
    auto* scale = static_cast<CPlcFunction*>(f.module.FindObject(L"Scale"));
    // A function returns its result by storing into the variable that bears its own name.
    scale->SetSourceText(L"\tLD\tv\n\tMUL\tk\n\tST\tScale");
    auto* counter = static_cast<CPlcFunctionBlock*>(f.module.FindObject(L"Counter"));
    counter->SetSourceText(L"\tLD\tCV\n\tADD\t1\n\tST\tCV\n\tGE\tPV\n\tST\tQ");
    // A value can be named with its enumeration or alone; both end up as constants under the full
    // name, so Red reads Color#Red.
    f.program->SetSourceText(L"\tLD\tColor#Blue\n\tEQ\tRed\n\tST\tflag");
    // CompileModule goes through functions and blocks as well as programs, which is why Scale and
    // Counter were given source above.
    CIlCompiler compiler(&f.errors, &f.module);
    ASSERT_TRUE(compiler.CompileModule()) << f.errors.GetNextErrorString();
    EXPECT_EQ(Describe(*f.program), (std::vector<std::wstring>{L"1 Color#Blue", L"14 Color#Red", L"2 flag"}));
    EXPECT_EQ(static_cast<CPlcVar*>(f.module.GetConstants().FindEl(L"Color#Blue"))->GetInit()[0].Value, 7.0);
    // The function stores its result variable; the block reads its own members.
    EXPECT_EQ(Describe(*scale), (std::vector<std::wstring>{L"1 v", L"10 k", L"2 Scale"}));
    EXPECT_EQ(counter->GetInstrList().GetCount(), 5u);
}

TEST(IlCompiler, CompiledBodyFeedsTheFastListing)
{
    ProgramFixture f;
    // Line 1 jumps to line 4 when flag is set; line 3 returns; "$$END" has no line of its own.
    ASSERT_TRUE(f.Compile(L"\tLD\tflag\n\tJMPC\tskip\n\tRETC\nskip:\tLD\ta\n\tST\tb\n\tRET"));
    codegen::CFastCodeGenerationListing listing;
    listing.Reset();
    listing.BeginModule(f.program->GetName());
    // Made-up machine code: each instruction takes four bytes from 0x400 on, so the address of a
    // block tells which instruction it came from.
    unsigned long address = 0x400;
    for (CPlcObject* o : f.program->GetInstrList()) {
        codegen::AsmInstructionDataList code;
        codegen::AsmInstructionData& data = code.Add(address, L"nop");
        for (int k = 0; k < 4; ++k)
            data.AddByte(0);
        listing.AddBlock(*static_cast<CPlcInstr*>(o), address, L"INT", code);
        address += 4;
    }
    // Comes after the blocks of the module, when the lines the labels point to are in the listing.
    listing.AddLabels(*f.program);
    // The listing counts lines from 1, so a label on the fourth line of the source gives 4.
    EXPECT_EQ(listing.GetSharpNumber(L"MAIN", L"skip"), 4);
    EXPECT_EQ(listing.GetSharpNumber(L"MAIN", L"__LINE_2"), 2);
    auto next = listing.GetNextLines(L"MAIN", L"__LINE_2");
    // For a conditional jump both ways on are given: first the next line, then the line of the
    // jump target.
    EXPECT_EQ(next.first.GetLine(), 3);
    EXPECT_EQ(next.second.GetLine(), 4);
    ASSERT_TRUE(listing.Seek(L"MAIN", 4));
    codegen::CFastCodeGenerationBlock block;
    ASSERT_TRUE(listing.GetNextBlock(block));
    // LD a is the fourth instruction: 0x400 plus three times four bytes. Its text comes without
    // the label that shares the line.
    EXPECT_EQ(block.GetStartAddress(), 0x40Cu);
    EXPECT_EQ(block.GetILTexts().front(), L"LD\ta");
}

TEST(IlCompilerPatches, ParseCodeOfTheFrontEndCompilesATrigger)
{
    CaseRuleGuard guard(false);
    PatchFixture f;
    std::wstring text = TriggerText(3, L"", true, false, false, {{L"X", 0}});
    CPlcObject::ToUpperAscii(text);
    CPlcProgram* p = f.AddPatch(text, L"TRIGGER_3", 9990, 27);
    p->AddVariable(new CPlcVar(L"X", L"REAL"), PLCVARLIST_LOCAL);
    CPPlcModule front(&f.module, nullptr, nullptr, &f.errors);
    // The front end takes the same program list as the compiler, so a patch built in memory needs
    // no file.
    ASSERT_TRUE(front.ParseCode(f.module.GetPrograms())) << f.errors.GetNextErrorString();
    // The same eight instructions as for the patch without condition or counters; only the case of
    // the variable's name differs.
    std::vector<std::wstring> expected = {
        L"1 %MB9990.29", L"1 %MD9990.30", L"1 %MD9990.31", L"1 %MD9990.28",
        L"8 DINT#1",     L"2 %MD9990.28", L"1 X",          L"2 %MD9990.0",
    };
    EXPECT_EQ(Describe(*p), expected);
    EXPECT_EQ(FindLabel(*p, L"ENDOFPATCH_3")->GetInstrIndex(), 8);
}

TEST(IlCompiler, MembersOfStructuresAndBlocks)
{
    ProgramFixture f;
    auto* point = new CPlcStruct(L"Point");
    point->AddMember(new CPlcVar(L"x", L"INT"));
    point->AddMember(new CPlcVar(L"y", L"INT"));
    f.module.AddObject(point);
    // An array of structures, so one operand needs a subscript for the base and a member name
    // behind it.
    auto* pts = new CPlcVar(L"pts", L"Point");
    pts->SetDims(CVarDims(8));
    f.program->AddVariable(pts, PLCVARLIST_LOCAL);
    ASSERT_TRUE(f.Compile(L"\tLD\tpts[i].x\n\tST\tcnt.PV\n\tLD\tcnt.Q\n\tST\tpts[3].y"))
        << f.errors.GetNextErrorString();
    EXPECT_EQ(Describe(*f.program),
              (std::vector<std::wstring>{L"1 pts.x[i]", L"2 cnt.PV", L"1 cnt.Q", L"2 pts.y[DINT#3]"}));
    const CPlcOprRef* first = static_cast<CPlcInstr*>(f.program->GetInstrList()[0])->GetOperand(0);
    EXPECT_EQ(first->GetBaseVar(), pts);
    // Level 0 ties the subscript to pts and not to the member x, although the description prints
    // it behind both names.
    EXPECT_EQ(first->GetIndex(0)->GetLevel(), 0);
    EXPECT_EQ(first->GetIndex(0)->GetDimCount(), 8);
    // The element size of a structure is the address generator's to know.
    EXPECT_EQ(first->GetIndex(0)->GetAbsMulFactor(), 0);

    // In turn: a member the structure lacks, an array used without its subscript, a member of a
    // plain INT, and a dot with no name behind it.
    for (const wchar_t* bad : {L"\tLD\tpts[i].z", L"\tLD\tpts.x", L"\tLD\ta.x", L"\tLD\tpts[i]."}) {
        ProgramFixture g;
        // The originals were added to the first fixture's module and program, so each new fixture
        // gets copies.
        g.module.AddObject(new CPlcStruct(*point));
        auto* copy = new CPlcVar(*pts);
        g.program->AddVariable(copy, PLCVARLIST_LOCAL);
        EXPECT_FALSE(g.Compile(bad)) << bad;
    }
}

TEST(IlCompiler, ACopiedPOUsCompiledFormPointsIntoTheCopy)
{
    ProgramFixture f;
    // Each instruction refers to something in another way: an array with a variable subscript, a
    // located variable made by the compiler, a label and a pointer. A copy must redirect all of
    // these.
    ASSERT_TRUE(f.Compile(L"again:\tLD\tarr[i, 1]\n\tST\t%MW5.2\n\tJMPC\tagain\n\tLD\t@p"));
    std::unique_ptr<CPlcProgram> copy(static_cast<CPlcProgram*>(f.program->CreateCopy()));
    f.module.RemoveObject(f.program); // the original is gone
    auto instr = [&](std::size_t i) { return static_cast<CPlcInstr*>(copy->GetInstrList()[i]); };
    // Compares addresses, not names: a reference still aimed at the original would have the right
    // name and yet fail here.
    EXPECT_EQ(instr(0)->GetOperand(0)->GetVar(), copy->FindVariable(L"arr"));
    EXPECT_EQ(instr(0)->GetOperand(0)->GetIndex(0)->GetRefVar(), copy->FindVariable(L"i"));
    EXPECT_EQ(instr(1)->GetOperand(0)->GetVar(), copy->FindVariable(L"%MW5.2"));
    EXPECT_EQ(instr(2)->GetOperand(0)->GetLabel(), copy->GetLabelList().FindEl(L"again"));
    EXPECT_EQ(instr(3)->GetOperand(0)->GetPointerOpr()->GetVar(), copy->FindVariable(L"p"));
    EXPECT_EQ(instr(3)->GetOperand(0)->GetBaseVar(), copy->FindVariable(L"p"));
    // The way back must be redirected too: the instruction names its POU both directly and through
    // its source reference.
    EXPECT_EQ(instr(0)->GetPOU(), copy.get());
    EXPECT_EQ(instr(0)->GetSourceRef().GetObject(), copy.get());
}

// Messages of a body print its line as the POU's editor shows it, whatever file it was read from: the bad
// instructions on lines 7 and 30 of a file (as grep finds them) are lines 1 and 4 of the first and the fifth
// POU's bodies, in text and in XML (a project's section is written out again before it is read, so its lines
// are no lines the user sees).
TEST(IlCompiler, PrintedLinesAreTheLinesOfTheBodies)
{
    CaseRuleGuard rule(true);
    const std::string text = "(* five programs *)\n"
                             "PROGRAM First\nVAR\n\ta : INT;\nEND_VAR\n{CODE:IL}\n\tFIRSTBAD\ta\n\tLD\ta\nEND_PROGRAM\n"
                             "PROGRAM Second\n{CODE:IL}\n\tLD\t1\nEND_PROGRAM\n"
                             "PROGRAM Third\n{CODE:IL}\n\tLD\t1\nEND_PROGRAM\n"
                             "PROGRAM Fourth\n{CODE:IL}\n\tLD\t1\nEND_PROGRAM\n"
                             "PROGRAM Fifth\nVAR\n\tb : INT;\nEND_VAR\n{CODE:IL}\n\tLD\tb\n\n\tST\tb\n"
                             "\tFIFTHBAD\tb\nEND_PROGRAM\n";
    TempFolder dir;
    dir.Write("five.plc", text);
    // Gives the line of the first match, since grep prints it before a colon where atoi stops.
    // Without a match, or if grep can't be started, the result is 0.
    auto grepLine = [&](const char* word, const std::string& file) {
        std::string command = "grep -n " + std::string(word) + " '" + (dir.path() / file).string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[256] = {};
        std::string out = pipe && std::fgets(buffer, sizeof buffer, pipe) ? buffer : "";
        if (pipe)
            ::pclose(pipe);
        return std::atoi(out.c_str());
    };
    // Reads the number behind the first opening bracket of each message, the printed line. An
    // empty text marks the end of the list.
    auto printedLines = [](CPlcErrors& errors) {
        std::vector<int> lines;
        errors.GoTop();
        for (std::wstring line = errors.GetNextErrorString(); !line.empty(); line = errors.GetNextErrorString())
            lines.push_back(std::stoi(line.substr(line.find(L'(') + 1)));
        return lines;
    };
    const int first = grepLine("FIRSTBAD", "five.plc"), fifth = grepLine("FIFTHBAD", "five.plc");
    // Checks the test's own text first: if someone adds a line to it, this fails before the
    // comparisons below can mislead.
    ASSERT_EQ(first, 7);
    ASSERT_EQ(fifth, 30);

    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule front(&module, nullptr, nullptr, &errors);
    // Reading the file succeeds in spite of the bad instructions; these are found when ParseCode
    // compiles the bodies.
    ASSERT_TRUE(front.PreProcessPlc(dir(std::string("five.plc"))));
    EXPECT_FALSE(front.ParseCode(module.GetPrograms()));
    EXPECT_EQ(printedLines(errors), (std::vector<int>{1, 4}));
    // The places within the bodies stay as editors and links count them.
    errors.GoTop();
    // Links count from 0 where the messages count from 1. The empty line in the fifth body counts
    // too: load, empty line, store, then the bad instruction at 3.
    EXPECT_EQ(errors.GetNext()->link, L"PRG::First#0");
    EXPECT_EQ(errors.GetNext()->link, L"PRG::Fifth#3");

    // The same bodies stored in a project's XML section.
    pugi::xml_document doc;
    CPlcSource writer(true);
    // The module still has the source texts after the failed compilation, so they can be written
    // out. Narrowing letter by letter works as the text is plain ASCII.
    std::wstring xml = XmlGetFormattedString(writer.XMLSaveModule(module, nullptr, doc), true, true);
    dir.Write("five.xml", std::string(xml.begin(), xml.end()));
    CPlcModule fromXml;
    CPlcErrors xmlErrors;
    CPPlcModule xmlFront(&fromXml, nullptr, nullptr, &xmlErrors);
    // Reads the XML from the string; the file written above is there for grep.
    ASSERT_TRUE(xmlFront.PreProcessModule(xml, L"five.xml"));
    EXPECT_FALSE(xmlFront.ParseCode(fromXml.GetPrograms()));
    // Shows that the line in the XML file differs from the one in the body, so the 4 expected next
    // can't be a line of the file.
    EXPECT_GT(grepLine("FIFTHBAD", "five.xml"), 4);
    EXPECT_EQ(printedLines(xmlErrors), (std::vector<int>{1, 4}));
}
