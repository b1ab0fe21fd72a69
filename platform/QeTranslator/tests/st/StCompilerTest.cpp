#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <fmt/xchar.h>

#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PPlcPragma.h"
#include "../support/IlChecks.h"
#include "StTestSupport.h"

namespace {

// Holds no MAIN, so a test can append either the one from Program() or POUs of its own. LIMIT_HI
// is the global counterpart of the local constant K in MAIN.
const wchar_t* const g_decls = LR"(
FUNCTION_BLOCK Motor
VAR_INPUT
	speed : INT;
	enable : BOOL;
END_VAR
VAR_OUTPUT
	running : BOOL;
END_VAR
{CODE:ST}
running := enable AND speed > 0;
END_FUNCTION_BLOCK

FUNCTION Add3 : INT
VAR_INPUT
	x : INT;
	y : INT;
	z : INT;
END_VAR
{CODE:ST}
Add3 := x + y + z;
END_FUNCTION

VAR_GLOBAL CONSTANT
	LIMIT_HI : INT := 90;
END_VAR
)";

std::wstring Program(const std::wstring& body)
{
    return std::wstring(g_decls) + LR"(
PROGRAM MAIN
VAR
	a, b, c, d, i, n : INT;
	x : DINT;
	p : POINTER TO DINT;
	m : Motor;
	on : BOOL;
	s : STRING[20];
END_VAR
VAR CONSTANT
	K : INT := 4;
END_VAR
{CODE:ST}
)" + body + L"\nEND_PROGRAM\n";
}

// "code mnemonic operands" per instruction, labels on lines of their own.
std::vector<std::wstring> Golden(CPlcProgram& pou)
{
    std::vector<std::wstring> out;
    CPlcObjList& instrs = pou.GetInstrList();
    // Goes one step past the last instruction, because a label may stand at the very end: in the
    // CASE golden, $$L1 follows the last ST. Stopping at the count would lose it.
    for (std::size_t i = 0; i <= instrs.GetCount(); ++i) {
        // Labels are written before the instruction they point to. $$END is left out of the list,
        // though a RET may still name it as its operand.
        for (CPlcObject* o : pou.GetLabelList())
            if (static_cast<CPlcLabel*>(o)->GetInstrIndex() == static_cast<int>(i) && o->GetName() != L"$$END")
                out.push_back(o->GetName() + L":");
        if (i < instrs.GetCount()) {
            auto* instr = static_cast<CPlcInstr*>(instrs[i]);
            // The opcode number and the IL text are both compared, so a change in either one
            // shows.
            out.push_back(fmt::format(L"{} {}", instr->GetOpCode(), instr->ToILText()));
        }
    }
    return out;
}

struct GoldenCase {
    const char* what;
    const wchar_t* body;
    std::vector<std::wstring> il;
};

TEST(StCompiler, GoldenIl)
{
    // In the CASE golden a range takes two tests. With a = 3, EQ 1 and LT 2 both fail, LE 5 holds
    // and jumps to $$L4, where b becomes 2. In the FOR golden the limit is copied to $$forEnd1
    // once, before the loop, and the negative step makes LT the leaving test: with a = 7, i runs
    // through 10 and 8 and leaves at 6. In the call golden the first actual is loaded last, right
    // before the call; computed later actuals wait in temporaries.
    const GoldenCase cases[] = {
        {"deferral", L"a := b + c * d;", {L"1 LD\tb", L"8 ADD(\tc", L"10 MUL\td", L"21 )", L"2 ST\ta"}},
        {"CASE with a range",
         L"CASE a OF\n1: b := 1;\n2..5: b := 2;\nELSE b := 3;\nEND_CASE;",
         {L"1 LD\ta",      L"14 EQ\tINT#1", L"18 JMPC\t$$L3", L"1 LD\ta", L"17 LT\tINT#2", L"18 JMPC\t$$L5",
          L"1 LD\ta",      L"16 LE\tINT#5", L"18 JMPC\t$$L4", L"$$L5:",   L"18 JMP\t$$L2", L"$$L3:",
          L"1 LD\tINT#1",  L"2 ST\tb",      L"18 JMP\t$$L1",  L"$$L4:",   L"1 LD\tINT#2",  L"2 ST\tb",
          L"18 JMP\t$$L1", L"$$L2:",        L"1 LD\tINT#3",   L"2 ST\tb", L"$$L1:"}},
        {"FOR with BY",
         L"FOR i := 10 TO a BY -2 DO n := n + i; END_FOR;",
         {L"1 LD\tINT#10", L"2 ST\ti", L"1 LD\ta", L"2 ST\t$$forEnd1", L"$$L1:", L"1 LD\ti", L"17 LT\t$$forEnd1",
          L"18 JMPC\t$$L3", L"$$L2:", L"1 LD\tn", L"8 ADD\ti", L"2 ST\tn", L"1 LD\ti", L"8 ADD\tINT#-2", L"2 ST\ti",
          L"18 JMP\t$$L1", L"$$L3:"}},
        {"block call with named parameters",
         L"m(speed := a * 2, enable := TRUE, running => on);",
         {L"1 LD\ta", L"10 MUL\tINT#2", L"2 ST\tm.speed", L"1 LD\tTRUE", L"2 ST\tm.enable", L"19 CAL\tm",
          L"1 LD\tm.running", L"2 ST\ton"}},
        {"pointer and address", L"@p := ?x;", {L"25 ADDR\tx", L"2 ST\t@p"}},
        {"function with temporaries",
         L"a := Add3(b, c * 2, Add3(d, 1, 2));",
         {L"1 LD\tc", L"10 MUL\tINT#2", L"2 ST\t$$tmp1", L"1 LD\td", L"22 Add3\tINT#1, INT#2", L"2 ST\t$$tmp2",
          L"1 LD\tb", L"22 Add3\t$$tmp1, $$tmp2", L"2 ST\ta"}},
    };
    for (const GoldenCase& c : cases) {
        StModule m(Program(c.body));
        // An ASSERT leaves the whole test, so the cases after a text that does not compile are not
        // run.
        ASSERT_TRUE(m.read && m.compiled) << c.what << "\n" << testing::PrintToString(m.Text());
        EXPECT_EQ(Golden(*m.Pou(L"MAIN")), c.il) << c.what;
        EXPECT_EQ(CheckCompiledForms(m.module), std::vector<std::string>{}) << c.what;
    }
}

// The body needs both a temporary for c * 2 and a stored FOR limit. A second compilation that
// declared these again would raise the variable count or change the names in the records.
TEST(StCompiler, RecompilingGivesTheSameRecords)
{
    StModule m(Program(L"a := Add3(b, c * 2, d);\nFOR i := 0 TO a DO n := n + 1; END_FOR;"));
    ASSERT_TRUE(m.compiled) << testing::PrintToString(m.Text());
    CPlcProgram& pou = *m.Pou(L"MAIN");
    // Taken as text before the second run, because that run compiles into the same POU.
    std::vector<std::wstring> first = Golden(pou);
    std::size_t vars = pou.GetVariableCount();
    CStCompiler again(&m.errors, &m.module);
    ASSERT_TRUE(again.CompilePOU(&pou));
    EXPECT_EQ(Golden(pou), first);
    EXPECT_EQ(pou.GetVariableCount(), vars);
}

TEST(StCompiler, StatementsCarryTheirLines)
{
    StModule m(Program(L"a := 1;\nIF a > 0 THEN\n\tb := 2;\nEND_IF;\n\nc := 3;"));
    ASSERT_TRUE(m.compiled) << testing::PrintToString(m.Text());
    std::vector<std::pair<int, std::wstring>> lines;
    for (CPlcObject* o : m.Pou(L"MAIN")->GetInstrList()) {
        auto* instr = static_cast<CPlcInstr*>(o);
        if (!instr->GetPragma().empty())
            lines.emplace_back(instr->GetLine(), instr->GetPragma());
    }
    std::vector<std::pair<int, std::wstring>> expected = {
        {0, CPPlcPragma::MkPragmaLineRef(1)},
        {1, CPPlcPragma::MkPragmaLineRef(2)},
        {2, CPPlcPragma::MkPragmaLineRef(3)},
        {5, CPPlcPragma::MkPragmaLineRef(6)},
    };
    EXPECT_EQ(lines, expected);
}

// The list is compared as a whole, so the order and repeated messages count too. An empty list
// means that no message may appear.
struct MessageCase {
    const char* what;
    const wchar_t* body;
    std::vector<std::pair<int, int>> messages; // (number, body line from 1)
};

TEST(StCompiler, MessagesWithLines)
{
    const MessageCase cases[] = {
        {"undefined names once each, no follow-up",
         L"FOR idx := 0 TO 3 DO\n\tres := errorRes + idx;\n\tIF res > 0 THEN errorRes := idx; END_IF;\nEND_FOR;",
         {{4360, 1}, {4360, 2}, {4360, 2}}},
        {"CASE range low > high and overlap",
         L"CASE a OF\n5..2: b := 1;\n1, 3: b := 2;\n3..4: b := 3;\nK: b := 4;\nEND_CASE;",
         {{1313, 2}, {1314, 4}, {1314, 5}}},
        {"store to a constant, address of a number",
         L"K := 1;\nLIMIT_HI := 2;\nx := ?K;",
         {{4354, 1}, {4354, 2}, {4355, 3}}},
        {"STRING and numbers", L"a := s;\ns := a;\ns := 'ok';", {{1286, 1}, {1286, 2}}},
        {"function calls",
         L"a := Nope(1);\na := Add3(1, 2);\na := Add3(x := 1, y := 2, w := 3);\na := Add3(1, 2, 3, 4);",
         {{1305, 1}, {1316, 2}, {1307, 3}, {1315, 4}}},
        {"a named call without a parameter", L"a := Add3(x := 1, y := 2);", {{1302, 1}}},
        {"a number is no BOOL",
         L"on := a;\na := on;\non := a > 0;\non := TO_BOOL(a);\non := 1;",
         {{1286, 1}, {1286, 5}}},
        {"bit access", L"on := TO_BOOL(a);\non := a.3;", {{4359, 2}}},
        {"ADR and SIZEOF",
         L"x := ADR(5);\nx := ADR(a, b);\na := TO_INT(SIZEOF(m));\nx := ADR(a);",
         {{4355, 1}, {1316, 2}, {1299, 3}}},
        {"block calls",
         L"a(speed := 1);\nm(speed := 1, stopped => on);\nm(nothing := 1);\nm(3);",
         {{1310, 1}, {1322, 2}, {1307, 3}, {1301, 4}}},
        {"a function result ignored is a warning", L"Add3(1, 2, 3);", {{1300, 1}}},
        {"?=", L"p ?= m;", {{1319, 1}}},
        {"a standard function without actuals", L"a := ABS();", {{1316, 1}}},
    };
    for (const MessageCase& c : cases) {
        StModule m(Program(c.body));
        // Only reading must succeed, since these bodies are wrong on purpose.
        ASSERT_TRUE(m.read) << c.what;
        EXPECT_EQ(m.Messages(), c.messages) << c.what << "\n" << testing::PrintToString(m.Text());
    }
}

// The address of a constant: texts, arrays and structures have their values in memory; elementary
// numeric constants are folded into the code and have no address (4355). Writing stays refused (4354).
TEST(StCompiler, AddressOfAConstantOnlyWhenItLiesInMemory)
{
    // These go in front of the shared declarations. The expected lines stay small all the same, as
    // they count within the body of MAIN.
    const std::wstring decls = LR"(
TYPE Pt :
STRUCT
	x : INT;
END_STRUCT;
END_TYPE
VAR_GLOBAL CONSTANT
	kTab : ARRAY[0..2] OF INT := [1, 2, 3];
	kName : STRING[8] := 'nm';
	kPt : Pt := (x := 4);
	kPi : REAL := 3.5;
END_VAR
)";
    // An element with a variable subscript, kTab[i], has an address as well. The last case shows
    // that lying in memory does not make a constant writable, neither by element nor by member.
    const MessageCase cases[] = {
        {"arrays, texts, structures", L"x := ADR(kTab);\nx := ?kTab;\nx := ADR(kTab[i]);\nx := ADR(kName);\nx := ADR(kPt);",
         {}},
        {"elementary constants", L"x := ADR(kPi);\nx := ?K;\nx := ADR(LIMIT_HI);", {{4355, 1}, {4355, 2}, {4355, 3}}},
        {"no writes", L"kTab[0] := 1;\nkPt.x := 2;", {{4354, 1}, {4354, 2}}},
    };
    for (const MessageCase& c : cases) {
        StModule m(decls + Program(c.body));
        ASSERT_TRUE(m.read) << c.what;
        EXPECT_EQ(m.Messages(), c.messages) << c.what << "\n" << testing::PrintToString(m.Text());
        // Ties the result to the messages: a text without any must compile, and one with any must
        // not.
        EXPECT_EQ(m.compiled, c.messages.empty()) << c.what;
    }
}

TEST(StCompiler, WaitingOnlyInProgramsAndBlocks)
{
    // WAITING carries on in a later cycle, while a FUNCTION keeps no variables between calls. The
    // message points to the second line of the function's own body.
    StModule m(std::wstring(g_decls) + LR"(
FUNCTION Waits : INT
VAR_INPUT
	v : INT;
END_VAR
{CODE:ST}
Waits := v;
WAITING v > 0 DO Waits := 1; END_WAITING;
END_FUNCTION
)");
    EXPECT_FALSE(m.compiled);
    EXPECT_EQ(m.Messages(), (std::vector<std::pair<int, int>>{{1285, 2}}));
}

// The {IL} marker switches to instruction lines and the next one switches back. The literal of the
// IL part stays as written, ADD 2, while those of the ST part become typed, INT#1.
TEST(StCompiler, IlBlocksShareLabelsAndLines)
{
    StModule m(Program(L"a := 1;\n{IL}\n\tLD\ta\n\tADD\t2\n\tST\tb\n\tRET\n{IL}\nc := 3;"));
    ASSERT_TRUE(m.compiled) << testing::PrintToString(m.Text());
    CPlcProgram& pou = *m.Pou(L"MAIN");
    std::vector<std::wstring> il = Golden(pou);
    EXPECT_EQ(il, (std::vector<std::wstring>{L"1 LD\tINT#1", L"2 ST\ta", L"1 LD\ta", L"8 ADD\t2", L"2 ST\tb",
                                             L"20 RET\t$$END", L"1 LD\tINT#3", L"2 ST\tc"}));
    // Record 5 is the RET. The body has 8 records, numbered 0 to 7, so a target of 8 lies just
    // behind the last one: the RET skips c := 3 as well.
    auto* ret = static_cast<CPlcInstr*>(pou.GetInstrList()[5]);
    EXPECT_EQ(ret->GetOperand(0)->GetLabel()->GetInstrIndex(), 8); // the POU's own end
    // Record 2 is the LD a on the third line of the body, which is 2 when counted from 0; the
    // marker line counts too.
    EXPECT_EQ(static_cast<CPlcInstr*>(pou.GetInstrList()[2])->GetLine(), 2);
}

} // namespace

namespace {

TEST(StCompiler, NextLinesFromTheListing)
{
    StModule m(Program(LR"(a := 0;
IF a > 0 THEN
	b := 1;
ELSIF a < 0 THEN
	b := 2;
ELSE
	b := 3;
END_IF;
WHILE a < 3 DO
	a := a + 1;
END_WHILE;
FOR i := 1 TO 3 DO
	n := n + i;
END_FOR;
IF n > 100 THEN
	RETURN;
END_IF;
c := 1;)"));
    ASSERT_TRUE(m.compiled) << testing::PrintToString(m.Text());
    CPlcProgram& pou = *m.Pou(L"MAIN");
    codegen::CFastCodeGenerationListing listing;
    listing.Reset();
    listing.BeginModule(pou.GetName());
    unsigned long address = 0x400;
    // Gives each record one 4-byte nop, the first at 0x400 and the next at 0x404, so the addresses
    // rise in the order of the records and no two blocks overlap.
    for (CPlcObject* o : pou.GetInstrList()) {
        codegen::AsmInstructionDataList code;
        codegen::AsmInstructionData& data = code.Add(address, L"nop");
        for (int k = 0; k < 4; ++k)
            data.AddByte(0);
        listing.AddBlock(*static_cast<CPlcInstr*>(o), address, L"INT", code);
        address += 4;
    }
    // Done after the loop, when the blocks of all records are in the listing.
    listing.AddLabels(pou);
    const int none = plc::NextSTLine::UNDEFINED_NEXT_LINE;
    // Lines count from 1. Where a condition splits the path, first is the line taken when it holds
    // and second the one taken when it fails; elsewhere second is none.
    const struct {
        int line, first, second;
    } cases[] = {
        {2, 3, 4},                          // IF: the THEN branch, the ELSIF
        {4, 5, 7},                          // ELSIF: its branch, the ELSE branch
        {3, 9, none},                       // the end of a branch: after END_IF
        {10, 9, none},                      // the last statement of a WHILE body: the WHILE
        {9, 10, 12},                        // WHILE: the body, after END_WHILE
        {12, 13, 15},                       // FOR: the body, after END_FOR
        {13, 12, none},   {16, none, none}, // RETURN
        {18, none, none},                   // the last line
    };
    for (const auto& c : cases) {
        auto next = listing.GetNextLines(L"MAIN", CPPlcPragma::MkPragmaLineRef(c.line));
        EXPECT_EQ(next.first.GetLine(), c.first) << "line " << c.line;
        EXPECT_EQ(next.second.GetLine(), c.second) << "line " << c.line;
    }
}

} // namespace

namespace {

TEST(StCompiler, ConversionsAndPointers)
{
    // TO_POINTER gives a pointer; a pointer takes a UDINT or DWORD, an address, or another pointer.
    StModule m(Program(L"p := TO_POINTER(x);\np := ?x;\nx := TO_DINT(p);\np := 16#1000;\n@p := @p + 1;"));
    // One refused conversion among the five statements is enough to fail here.
    ASSERT_TRUE(m.compiled) << testing::PrintToString(m.Text());
    EXPECT_EQ(CIlCompiler::GetStandardFunction(L"TO_POINTER")->GetReturnType().GetTypeClass(), TYVAR_POINTER);
}

TEST(StCompiler, LoweredSizeIsBounded)
{
    StModule m(Program(L"a := 1;"));
    CStCompiler compiler(&m.errors, &m.module);
    compiler.SetRecordLimit(20);
    // Drops what the first compilation may have reported, so that only messages from CompileText()
    // are compared.
    m.errors.Reset();
    std::wstring body;
    for (int i = 0; i < 30; ++i)
        body += L"a := a + 1;\n";
    EXPECT_FALSE(compiler.CompileText(m.Pou(L"MAIN"), body));
    EXPECT_EQ(m.Messages(), (std::vector<std::pair<int, int>>{{1309, 7}}));
    // A refused body leaves no records at all, neither its first 18 nor those of the a := 1
    // compiled before.
    EXPECT_EQ(m.Pou(L"MAIN")->GetInstrList().GetCount(), 0u);
}

// THIS.speed and plain speed lower to the same operand, and the method's result is stored in a
// variable with the method's name.
TEST(StCompiler, MethodsAreCheckedAndKept)
{
    StModule m(std::wstring(g_decls) + LR"(
FUNCTION_BLOCK Drive
VAR
	speed : INT;
END_VAR
METHOD Faster : INT
VAR_INPUT
	by : INT;
END_VAR
{CODE:ST}
THIS.speed := speed + by;
Faster := THIS.speed;
END_METHOD
{CODE:ST}
speed := 0;
END_FUNCTION_BLOCK
)");
    ASSERT_TRUE(m.compiled) << testing::PrintToString(m.Text());
    auto* fb = static_cast<CPlcFunctionBlock*>(m.Pou(L"Drive"));
    CPlcProgram* method = fb->FindMethod(L"Faster");
    // Golden() takes a reference, so the pointer has to be checked first.
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(Golden(*method), (std::vector<std::wstring>{L"1 LD\tspeed", L"8 ADD\tby", L"2 ST\tspeed", L"1 LD\tspeed",
                                                          L"2 ST\tFaster"}));
}

} // namespace

TEST(StCompiler, PrintedMessagesGiveTheLinesOfTheBodies)
{
    // Undefined names on lines 7 and 12 of the text, lines 2 and 2 of the bodies: the messages print the
    // lines as the POUs' editors show them (the text may be a generated one the user never sees).
    StModule m(L"PROGRAM First\nVAR\n\ta : INT;\nEND_VAR\n{CODE:ST}\na := 1;\na := nope;\nEND_PROGRAM\n"
               L"PROGRAM Second\n{CODE:ST}\n\nb := 2;\nEND_PROGRAM\n");
    ASSERT_TRUE(m.read);
    EXPECT_EQ(m.Messages(), (std::vector<std::pair<int, int>>{{4360, 2}, {4360, 2}}));
    const std::wstring text = m.Text();
    EXPECT_NE(text.find(L"First(2)"), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_NE(text.find(L"Second(2)"), std::wstring::npos) << testing::PrintToString(text);
    // A POU of a source file of its own names the file first.
    m.Pou(L"First")->SetSourceFileName(L"extra.st");
    CSourceRef ref;
    ref.SetObject(m.Pou(L"First"));
    // Set as 4 and printed as 5, because the reference counts lines from 0.
    ref.SetLine(4);
    m.errors.AddError(4360, L'C', &ref, L"x");
    EXPECT_NE(m.Text().find(L"extra.st: First(5): error C4360"), std::wstring::npos)
        << testing::PrintToString(m.Text());
}
