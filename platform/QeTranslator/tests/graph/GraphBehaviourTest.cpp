// Edges, set and reset coils, EN/ENO, in-outs, jumps and returns of graphic bodies, cycle by cycle.
#include <gtest/gtest.h>

#include <functional>

#include "GraphLoweringSupport.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"

namespace {

using namespace graphtest;

// The variables are global so that the table can set and read them by plain name. Main's empty ST
// body only lets the module compile until the graphic body replaces it.
const wchar_t* const g_decls = LR"(
FUNCTION_BLOCK Bump
VAR_IN_OUT io : INT; END_VAR
VAR_OUTPUT n : INT; END_VAR
{CODE:ST}
io := io + 1;
n := n + 1;
END_FUNCTION_BLOCK

VAR_GLOBAL
	x, r, f, rc, fc, set, rst, latch, en, eno, skip, stop, neg : BOOL;
	a, b, sum, v, w, cnt, cnt2 : INT;
END_VAR
PROGRAM Main
VAR bump : Bump; END_VAR
{CODE:ST}
;
END_PROGRAM
)";

CPlcFBDNetwork* NewNetwork(CPlcFBDCode& code, bool ladder, const std::wstring& label = {})
{
    CPlcFBDNetwork* n = ladder ? new CPlcLDNetwork : new CPlcFBDNetwork;
    // Counted before the network is added, so the first one gets order 1 and the orders follow the
    // sequence of calls.
    n->SetOrder(std::uint32_t(code.GetNetworks().GetCount() + 1));
    n->SetLabel(label);
    code.AddNetwork(n);
    return n;
}

// rail -> contact(var, kind) -> coil(out, coilKind)
void Rung(CPlcFBDCode& code, const std::wstring& var, int contactKind, const std::wstring& out, int coilKind)
{
    CPlcFBDNetwork* n = NewNetwork(code, true);
    auto* rail = Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
    auto* c = Box<CPlcLDContact>(n, L"CN:1", var, 2, 0);
    // As the table below uses them: 0 is an open contact, 1 a closed one, 2 passes power for one
    // cycle on a rising edge and 3 on a falling edge.
    c->SetKind(contactKind);
    auto* coil = Box<CPlcLDCoil>(n, L"CL:1", out, 8, 0);
    // As the table below uses them: 0 stores the power, 1 its negation, 2 and 3 its rising and
    // falling edge, 4 resets and 5 sets.
    coil->SetKind(coilKind);
    Connect(n, rail, L"out", c, L"in");
    Connect(n, c, L"out", coil, L"in");
}

CPlcFBDVariable* Var(CPlcFBDNetwork* n, const std::wstring& id, const std::wstring& name, bool written, int x)
{
    auto* v = Box<CPlcFBDVariable>(n, id, name, x, 0);
    // Direction 2 is a written variable, 1 a read one.
    v->SetDirection(written ? 2 : 1);
    return v;
}

// cnt := cnt + 1 as an FBD network.
void Count(CPlcFBDCode& code, const std::wstring& var, const std::wstring& label = {})
{
    // The variable appears as two boxes, one read and one written, so the network holds no loop
    // although it updates its own input. The label, if given, makes the network a jump target.
    CPlcFBDNetwork* n = NewNetwork(code, false, label);
    auto* add = Box<CPlcFBDOperator>(n, L"O:1", L"ADD", 5, 0);
    Connect(n, Var(n, L"V:1", var, false, 0), L"", add, L"0");
    Connect(n, Box<CPlcFBDConst>(n, L"C:1", L"1", 0, 2), L"", add, L"1");
    Connect(n, add, L"2", Var(n, L"V:2", var, true, 9), L"");
}

// One cycle: the values in set are stored before it, those in expect compared after it. Variables
// not named in set keep what the previous cycle left, so an empty set just runs one more cycle.
struct Step {
    std::vector<std::pair<const wchar_t*, int>> set, expect;
};
// The language decides which builder is called: ld2 for TYSRC_LD2, build for the others. The
// unused one stays empty and must not be called, since an empty std::function throws.
struct Case {
    const char* what;
    int language;
    std::function<void(CPlcFBDCode&)> build;
    std::vector<Step> steps;
    std::function<void(CPlcLD2Code&)> ld2 = {};
};

CPlcLD2Assignment* Assignment(CPlcLD2Code& code, CPlcLD2Object* input)
{
    // The network is created with the first assignment, so all assignments of a case share network
    // 1 and stand in the order of the calls.
    if (code.GetNetworks().empty()) {
        auto* n = new CPlcLD2Network;
        n->SetOrder(1);
        code.AddNetwork(n);
    }
    auto* a = new CPlcLD2Assignment;
    // The caller attaches the outputs to the returned assignment; a box that writes through its
    // own pins needs none.
    a->SetInput(input);
    code.GetNetworks().back()->AddAssignment(a);
    return a;
}

CPlcLD2And* Series(std::initializer_list<CPlcLD2Object*> parts)
{
    // The operands keep the order of the list, which is the direction in which the power flows.
    auto* s = new CPlcLD2And;
    for (CPlcLD2Object* p : parts)
        s->AddOperand(p);
    return s;
}

TEST(GraphBehaviour, CyclesMatchTheTable)
{
    // Each case is a sequence and not a set of separate checks, as edge memory, latches and
    // counters carry over from step to step. The edge contacts show it: x of 0, 1, 1, 0, 0, 1
    // gives r of 0, 1, 0, 0, 0, 1. The edge coils start with x at 1 and expect a pulse at once, so
    // the edge memory has to start as false.
    const Case cases[] = {
        {"edge contacts",
         TYSRC_LD,
         [](CPlcFBDCode& c) { Rung(c, L"x", 2, L"r", 0), Rung(c, L"x", 3, L"f", 0); },
         {{{{L"x", 0}}, {{L"r", 0}, {L"f", 0}}},
          {{{L"x", 1}}, {{L"r", 1}, {L"f", 0}}},
          {{{L"x", 1}}, {{L"r", 0}, {L"f", 0}}},
          {{{L"x", 0}}, {{L"r", 0}, {L"f", 1}}},
          {{{L"x", 0}}, {{L"r", 0}, {L"f", 0}}},
          {{{L"x", 1}}, {{L"r", 1}, {L"f", 0}}}}},
        {"edge coils, negated coil and closed contact",
         TYSRC_LD,
         [](CPlcFBDCode& c) { Rung(c, L"x", 0, L"rc", 2), Rung(c, L"x", 0, L"fc", 3), Rung(c, L"x", 1, L"neg", 1); },
         {{{{L"x", 1}}, {{L"rc", 1}, {L"fc", 0}, {L"neg", 1}}},
          {{{L"x", 1}}, {{L"rc", 0}, {L"fc", 0}, {L"neg", 1}}},
          {{{L"x", 0}}, {{L"rc", 0}, {L"fc", 1}, {L"neg", 0}}},
          {{{L"x", 0}}, {{L"rc", 0}, {L"fc", 0}, {L"neg", 0}}}}},
        {"set and reset coils",
         TYSRC_LD,
         [](CPlcFBDCode& c) { Rung(c, L"set", 0, L"latch", 5), Rung(c, L"rst", 0, L"latch", 4); },
         {{{{L"set", 1}}, {{L"latch", 1}}},
          {{{L"set", 0}}, {{L"latch", 1}}},
          {{{L"rst", 1}}, {{L"latch", 0}}},
          {{{L"rst", 0}}, {{L"latch", 0}}}}},
        {"a contact left of a coil on its variable reads the value before the coil writes it",
         TYSRC_LD,
         [](CPlcFBDCode& c) {
             // The coil writing x stands left of the coil writing r and stores first, yet r must
             // get x as the contact saw it. In cycle 1 x is 0 when read, then becomes 1, and r
             // stays 0; reading x again at the second coil would give 1. Cycle 2 is the reverse: x
             // is read as 1, then cleared, and r is 1.
             CPlcFBDNetwork* n = NewNetwork(c, true);
             auto* rail = Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
             auto* read = Box<CPlcLDContact>(n, L"CN:1", L"x", 2, 0);
             auto* set = Box<CPlcLDContact>(n, L"CN:2", L"set", 1, 1);
             auto* write = Box<CPlcLDCoil>(n, L"CL:2", L"x", 5, 1);
             auto* out = Box<CPlcLDCoil>(n, L"CL:1", L"r", 10, 0);
             Connect(n, rail, L"out", read, L"in");
             Connect(n, rail, L"out", set, L"in");
             Connect(n, set, L"out", write, L"in");
             Connect(n, read, L"out", out, L"in");
         },
         {{{{L"x", 0}, {L"set", 1}}, {{L"x", 1}, {L"r", 0}}},
          {{{L"set", 0}}, {{L"x", 0}, {L"r", 1}}},
          {{}, {{L"x", 0}, {L"r", 0}}}}},
        {"LD2: the second coil of an assignment sees the power before the first stored",
         TYSRC_LD2,
         {},
         {{{{L"x", 1}}, {{L"x", 0}, {L"r", 1}}}, {{}, {{L"x", 1}, {L"r", 0}}}},
         [](CPlcLD2Code& c) {
             CPlcLD2Assignment* a = Assignment(c, new CPlcLD2Contact(L"x"));
             // A negated coil on the very variable the contact reads: with x at 1 it stores 0,
             // while r still has to get the power of 1. Evaluating the contact a second time would
             // give r = 0.
             a->AddOutput(new CPlcLD2Coil(L"x", 1));
             a->AddOutput(new CPlcLD2Coil(L"r"));
         }},
        {"EN false: the block does not run, ENO false, the output keeps its value",
         TYSRC_FBD,
         [](CPlcFBDCode& c) {
             CPlcFBDNetwork* n = NewNetwork(c, false);
             auto* add = Box<CPlcFBDOperator>(n, L"O:1", L"ADD", 5, 0);
             // EN and ENO are pins of their own and don't shift the numbering: the operands stay 0
             // and 1, the result 2.
             Connect(n, Var(n, L"V:1", L"en", false, 0), L"", add, L"EN");
             Connect(n, Var(n, L"V:2", L"a", false, 0), L"", add, L"0");
             Connect(n, Var(n, L"V:3", L"b", false, 0), L"", add, L"1");
             // Cycle 1 stores 1 + 2 = 3. In cycle 2 a is already 5 but EN is false, so 3 has to
             // remain; cycle 3 runs again and gives 5 + 2 = 7.
             Connect(n, add, L"2", Var(n, L"V:4", L"sum", true, 9), L"");
             Connect(n, add, L"ENO", Var(n, L"V:5", L"eno", true, 9), L"");
         },
         {{{{L"en", 1}, {L"a", 1}, {L"b", 2}}, {{L"sum", 3}, {L"eno", 1}}},
          {{{L"en", 0}, {L"a", 5}}, {{L"sum", 3}, {L"eno", 0}}},
          {{{L"en", 1}}, {{L"sum", 7}, {L"eno", 1}}}}},
        {"in-out bound by reference, read back through $out",
         TYSRC_FBD,
         [](CPlcFBDCode& c) {
             CPlcFBDNetwork* n = NewNetwork(c, false);
             auto* fb = Box<CPlcFBDFunctionBlock>(n, L"FB:bump", L"Bump", 5, 0);
             fb->SetInstance(L"bump");
             // An in-out is drawn as two pins, io$in for the variable bound to it and io$out for
             // reading it on. Bump raises v itself from 10 to 11, and the second cycle, which sets
             // nothing, goes on to 12; with a mere copy passed in, v would stay at 10.
             Connect(n, Var(n, L"V:1", L"v", false, 0), L"", fb, L"io$in");
             Connect(n, fb, L"io$out", Var(n, L"V:2", L"w", true, 9), L"");
         },
         {{{{L"v", 10}}, {{L"v", 11}, {L"w", 11}}}, {{}, {{L"v", 12}, {L"w", 12}}}}},
        {"a jump over a network to a label written with its colon, and a return",
         TYSRC_FBD,
         [](CPlcFBDCode& c) {
             // Five networks: the jump, cnt, cnt2 at the label, the return, cnt again. A plain
             // cycle adds 2 to cnt and 1 to cnt2. With skip set cnt gains only 1, with stop set as
             // well nothing, and with stop alone 1. That gives 2, 3, 3, 4 for cnt, while cnt2
             // rises by 1 each time.
             CPlcFBDNetwork* n = NewNetwork(c, false);
             Connect(n, Var(n, L"V:1", L"skip", false, 0), L"", Box<CPlcFBDJump>(n, L"J:1", L"Later:", 5, 0), L"");
             Count(c, L"cnt");
             Count(c, L"cnt2", L"Later");
             CPlcFBDNetwork* r = NewNetwork(c, false);
             Connect(r, Var(r, L"V:1", L"stop", false, 0), L"", Box<CPlcFBDReturn>(r, L"R:1", L"", 5, 0), L"");
             Count(c, L"cnt");
         },
         {{{}, {{L"cnt", 2}, {L"cnt2", 1}}},
          {{{L"skip", 1}}, {{L"cnt", 3}, {L"cnt2", 2}}},
          {{{L"stop", 1}}, {{L"cnt", 3}, {L"cnt2", 3}}},
          {{{L"skip", 0}}, {{L"cnt", 4}, {L"cnt2", 4}}}}},
        {"LD2: an operator box with EN in a series, ENO driving a coil",
         TYSRC_LD2,
         {},
         {{{{L"en", 1}, {L"a", 1}, {L"b", 2}}, {{L"sum", 3}, {L"eno", 1}}},
          {{{L"en", 0}, {L"a", 5}}, {{L"sum", 3}, {L"eno", 0}}},
          {{{L"en", 1}}, {{L"sum", 7}, {L"eno", 1}}}},
         [](CPlcLD2Code& c) {
             // With the last argument true the box has EN and ENO as its first pins, so the
             // operands are inputs 1 and 2 and the result is output 1. Without it, as in the next
             // case, they start at 0.
             auto* add = new CPlcLD2Operator(L"ADD", 2, false, true);
             add->SetID(L"5");
             add->GetInputPins()[1]->Connect(new CPlcLD2Variable(L"a"));
             add->GetInputPins()[2]->Connect(new CPlcLD2Variable(L"b"));
             add->GetOutputPins()[1]->Connect(new CPlcLD2Variable(L"sum"));
             // The contact's power enters the box at EN, and what leaves the series for the coil
             // is ENO, not the sum.
             Assignment(c, Series({new CPlcLD2Contact(L"en"), add}))->AddOutput(new CPlcLD2Coil(L"eno"));
         }},
        {"LD2: a block's in-out, an expression on an input, a branch and a set coil",
         TYSRC_LD2,
         {},
         {{{{L"v", 10}, {L"a", 3}, {L"b", 1}, {L"x", 1}},
           {{L"v", 11}, {L"w", 11}, {L"cnt", 7}, {L"latch", 1}, {L"r", 1}}},
          {{{L"x", 0}, {L"a", 4}}, {{L"v", 12}, {L"w", 12}, {L"cnt", 9}, {L"latch", 1}, {L"r", 0}}}},
         [](CPlcLD2Code& c) {
             auto* bump = new CPlcLD2FunctionBlock;
             bump->SetID(L"3");
             bump->SetTypeName(L"Bump");
             bump->SetInstanceName(L"bump");
             bump->AddInputPin(L"io", false)->Connect(new CPlcLD2Variable(L"v"));
             // The second pin has the same name but is an output; it hands on the value of the
             // in-out after the call, so w equals v.
             bump->AddPin(L"io", LD2PinDirection::Output, false)->Connect(new CPlcLD2Variable(L"w"));
             Assignment(c, bump);
             auto* add = new CPlcLD2Operator(L"ADD", 2, false, false);
             add->SetID(L"4");
             // The expression is evaluated before the sum: 3 * 2 + 1 = 7 in the first cycle, 4 * 2
             // + 1 = 9 in the second.
             add->GetInputPins()[0]->Connect(new CPlcLD2Expression(L"a * 2"));
             add->GetInputPins()[1]->Connect(new CPlcLD2Variable(L"b"));
             add->GetOutputPins()[0]->Connect(new CPlcLD2Variable(L"cnt"));
             Assignment(c, add);
             // The temporary stores the writer's power under identity 9, and the branch below
             // starts from that value by naming the same identity. The writer has to stand before
             // the branch.
             auto* tmp = new CPlcLD2TmpVar;
             tmp->SetID(L"9");
             CPlcLD2Assignment* writer = Assignment(c, new CPlcLD2Contact(L"x"));
             writer->AddOutput(tmp);
             writer->AddOutput(new CPlcLD2Coil(L"r"));
             CPlcLD2Assignment* branch = Assignment(c, new CPlcLD2Contact(L"x"));
             branch->SetBranchSource(L"9");
             // A set coil: latch stays 1 in the second cycle although the branch has no power,
             // while the plain coil on r drops to 0.
             branch->AddOutput(new CPlcLD2Coil(L"latch", 5));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new module for each case, so no variable or edge memory carries over from the case
        // before.
        StModule m(g_decls);
        ASSERT_TRUE(m.read && m.compiled) << m.Text();
        std::wstring body;
        if (c.language == TYSRC_LD2) {
            CPlcLD2Code code;
            c.ld2(code);
            // Only the serialized text leaves this block; the objects are gone before compiling
            // starts, so what runs is what was read back.
            body = code.XMLSerialize();
        } else {
            CPlcFBDCode code;
            c.build(code);
            body = code.Serialize(false, c.language == TYSRC_LD);
        }
        ASSERT_TRUE(CompileGraphic(m, L"Main", c.language, body)) << m.Text();
        EXPECT_EQ(CheckCompiledForms(m.module), std::vector<std::string>{});
        // One interpreter serves all steps of a case, since a new one for each cycle would lose
        // the state the steps build on.
        CIlInterpreter run(m.module);
        ASSERT_TRUE(run.AddProgram(L"Main"));
        int cycle = 0;
        for (const Step& step : c.steps) {
            ++cycle;
            for (const auto& [name, value] : step.set)
                run.SetInt(name, value);
            ASSERT_TRUE(run.RunCycle()) << run.GetFault();
            // Every expectation of a cycle is compared even after a mismatch, whereas a fault of
            // the interpreter ends the test.
            for (const auto& [name, value] : step.expect)
                EXPECT_EQ(run.GetInt(name), value)
                    << "cycle " << cycle << " " << testing::PrintToString(std::wstring(name)) << "\n"
                    << testing::PrintToString(StModule::Listing(*m.Pou(L"Main")));
        }
    }
}

} // namespace
