/*
 * Checks that charts turned into IL behave as expected over several cycles, and that faulty ones
 * are refused with a message pointing at the right element. A test usually draws a Chart, puts its
 * text into a POU of a Project with Body(), calls Execute(), and then either runs the module in a
 * CIlInterpreter or searches the error list. That order matters, because Execute() compiles
 * whatever text the POU holds at that moment. The damaged-chart test leaves out Execute() and
 * calls graph::CompileSfcBody directly, so one project can serve hundreds of texts. A
 * CaseRuleGuard stands at the start of each run, before the Project is read, so that reading and
 * compiling see the same case rule.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "../TestSupport.h"
#include "../support/IlChecks.h"
#include "../support/IlInterpreter.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/lower/SfcLowering.h"
#include "GraphLoweringSupport.h"
#include "SfcLoweringFixtures.h"

// SFC charts compiled to IL, run cycle by cycle through the test interpreter and read through the live
// names the SFC view watches.

using sfctest::Chart;
using sfctest::Project;

namespace {

// The body is only the SFC marker; each test fills it through Project::Body(). The declared
// variables are shared by all charts on this program, so a new case can use them in conditions and
// actions without its own declarations.
const wchar_t* const g_main = L"PROGRAM Main\nVAR\n a : BOOL;\n b : BOOL;\n x : BOOL;\n y : BOOL;\n n : INT;\n"
                              L" m : INT;\n p : INT;\n q : INT;\nEND_VAR\n{CODE:SFC}\nEND_PROGRAM\n";

// Splits at white space, so an empty string gives no words. A row with empty inputs therefore
// changes nothing, while a row whose expected text names no top step demands that none is active.
std::vector<std::wstring> Split(const std::wstring& text)
{
    std::wistringstream in(text);
    std::vector<std::wstring> words;
    for (std::wstring w; in >> w;)
        words.push_back(w);
    return words;
}

// One cycle: "var=value" inputs set before it; after it, the top chart's active steps (exactly these),
// "Chart/Step" steps of nested charts that must be active, and "var=value" values.
struct Row {
    // Inputs keep their value until a later row sets them again: after "a=1", an empty row still
    // runs with a = 1.
    const wchar_t* inputs;
    const wchar_t* expected;
};

// steps must list every step of the top chart: RunTrace reads only the names given here, so an
// active step left out of the list would go unnoticed. flags goes to the compiler as sfcFlags; the
// hold and reset case sets it to 1.
struct TraceCase {
    const char* what;
    std::function<void(Chart&)> build;
    std::vector<std::wstring> steps; // the top chart's steps
    std::vector<Row> rows;
    std::uint32_t flags = 0;
};

// Builds a fresh project for each case, so no variable or step state passes from one to the next.
// A failed ASSERT leaves only this function, and the caller goes on with the next case.
void RunTrace(const TraceCase& c)
{
    SCOPED_TRACE(c.what);
    CaseRuleGuard rule(true);
    Project project(g_main);
    ASSERT_TRUE(project.readOk) << ErrorsOf(project.errors);
    Chart chart;
    c.build(chart);
    project.Body(L"Main", chart.Text());
    ASSERT_TRUE(project.Execute(c.flags)) << ErrorsOf(project.errors);
    // The form of the generated code is checked before it is run, so a malformed body shows up as
    // such and not only as a wrong trace.
    EXPECT_TRUE(CheckCompiledForm(*project.Pou(L"Main")).empty());
    CIlInterpreter run(project.module);
    ASSERT_TRUE(run.AddProgram(L"Main"));
    int cycle = 0;
    for (const Row& row : c.rows) {
        ++cycle;
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        for (const std::wstring& in : Split(row.inputs)) {
            std::size_t eq = in.find(L'=');
            // The names are not limited to those declared in g_main: SFC_HOLD and SFC_RESET are
            // set the same way, as members of Main.
            run.SetInt(L"Main." + in.substr(0, eq), std::stoll(in.substr(eq + 1)));
        }
        // Expectations are read after the cycle, so a transition that fires in it already shows
        // its target: with Init active and a=1, the row expects S1.
        ASSERT_TRUE(run.RunCycle()) << run.GetFault();
        std::set<std::wstring> wanted;
        // A word with "=" is a value, one with "/" a nested step, and a bare word a step of the
        // top chart. Nested steps are only checked for being active; a row that leaves out "Sub/B"
        // says nothing about it.
        for (const std::wstring& word : Split(row.expected)) {
            std::size_t eq = word.find(L'='), slash = word.find(L'/');
            if (eq != std::wstring::npos)
                EXPECT_EQ(run.GetInt(L"Main." + word.substr(0, eq)), std::stoll(word.substr(eq + 1))) << word;
            else if (slash != std::wstring::npos)
                EXPECT_EQ(run.GetInt(L"Main." +
                                     SFCGet_ActionN_VarName(L"Main/" + word.substr(0, slash), word.substr(slash + 1))),
                          1)
                    << word;
            else
                wanted.insert(word);
        }
        // The set is built from all listed steps and compared as a whole, so a step that wrongly
        // stays active fails the row just as a missing one does.
        std::set<std::wstring> active;
        for (const std::wstring& step : c.steps)
            if (run.GetInt(L"Main." + SFCGet_ActionN_VarName(L"Main", step)))
                active.insert(step);
        EXPECT_EQ(active, wanted);
        // The active flag of the top chart is expected to stay 1 in every cycle, also while the
        // chart is held or reset.
        EXPECT_EQ(run.GetInt(L"Main." + SFCGet_ActiveScheme_VarName(L"Main")), 1);
    }
}

// An LD network: contact a -> coil x.
std::wstring LdBody()
{
    using namespace graphtest;
    // The network is serialized to text because a code body of a chart is stored as source text,
    // the same as for ST and IL. The rail feeds the contact and the contact the coil, so x follows
    // a in each cycle the action runs.
    CPlcFBDCode code;
    auto* n = new CPlcLDNetwork;
    code.AddNetwork(n);
    n->SetOrder(1);
    auto* rail = Box<CPlcLDPowerRail>(n, L"PR:1", L"", 0, 0);
    auto* contact = Box<CPlcLDContact>(n, L"CN:1", L"a", 2, 0);
    auto* coil = Box<CPlcLDCoil>(n, L"CL:1", L"x", 20, 0);
    Connect(n, rail, L"out", contact, L"in");
    Connect(n, contact, L"out", coil, L"in");
    return code.Serialize(false, true);
}

// An FBD network: y := a AND b.
std::wstring FbdBody()
{
    using namespace graphtest;
    // Direction 1 marks the variables that feed the operator and 2 the one that takes its result.
    // The pins of AND are numbered through inputs and then outputs, so with two inputs the result
    // leaves at "2".
    CPlcFBDCode code;
    auto* n = new CPlcFBDNetwork;
    code.AddNetwork(n);
    n->SetOrder(1);
    auto* a = Box<CPlcFBDVariable>(n, L"V:1", L"a", 1, 1);
    a->SetDirection(1);
    auto* b = Box<CPlcFBDVariable>(n, L"V:2", L"b", 1, 3);
    b->SetDirection(1);
    auto* op = Box<CPlcFBDOperator>(n, L"F:1", L"AND", 8, 1);
    auto* y = Box<CPlcFBDVariable>(n, L"V:3", L"y", 16, 1);
    y->SetDirection(2);
    Connect(n, a, L"", op, L"0");
    Connect(n, b, L"", op, L"1");
    Connect(n, op, L"2", y, L"");
    return code.Serialize(false, false);
}

// Init --a--> S1 --b--> S2 --back--> jump Init.
void ThreeSteps(Chart& c, const wchar_t* back)
{
    // With back = TRUE, S2 lasts one cycle. With FALSE the chart cannot leave S2 by itself, so the
    // hold and reset case sees only the flags act: b=1 is ignored under SFC_HOLD and moves S1 to
    // S2 once the hold ends, and SFC_RESET keeps Init active although a is still 1.
    auto* init = c.Step(L"Init", true);
    auto* s1 = c.Step(L"S1");
    auto* s2 = c.Step(L"S2");
    c.Then(init, 1, L"a", s1);
    c.Then(s1, 2, L"b", s2);
    c.Then(s2, 3, back, c.Jump(1, L"Init"));
}

} // namespace

// The tables rest on one timing rule: a step active at the start of a cycle runs its actions
// first, then its outgoing condition is tested, and the next step's actions wait for the next
// cycle. A token thus moves at most one transition per cycle.
TEST(SfcLowering, TracesMatchTheHandMadeTables)
{
    const TraceCase cases[] = {
        {"sequence with a jump back",
         [](Chart& c) { ThreeSteps(c, L"TRUE"); },
         {L"Init", L"S1", L"S2"},
         {{L"", L"Init"}, {L"a=1", L"S1"}, {L"a=0", L"S1"}, {L"b=1", L"S2"}, {L"b=0", L"Init"}, {L"", L"Init"}}},
        {"alternative branch, left first, and its convergence",
         [](Chart& c) {
             // Both conditions hold in the first cycle and the left branch wins. The second pass
             // starts with x=0 and y=1 and takes S2, which then waits for b, while S1 left at once
             // through its TRUE input. Each input of the convergence has its own condition.
             auto* init = c.Step(L"Init", true);
             auto* div = c.Transition(1, SFCBranchKind::AlternativeDivergence, 1, 2);
             c.Link(init, L"O0", div, L"I0");
             auto* s1 = c.Step(L"S1");
             auto* s2 = c.Step(L"S2");
             c.Condition(div, L"O1", L"x");
             c.Condition(div, L"O2", L"y");
             c.Link(div, L"O1", s1, L"I0");
             c.Link(div, L"O2", s2, L"I0");
             auto* conv = c.Transition(2, SFCBranchKind::AlternativeConvergence, 2, 1);
             c.Condition(conv, L"I0", L"TRUE", 1);
             c.Condition(conv, L"I1", L"b");
             c.Link(s1, L"O0", conv, L"I0");
             c.Link(s2, L"O0", conv, L"I1");
             auto* s3 = c.Step(L"S3");
             c.Link(conv, L"O2", s3, L"I0");
             c.Then(s3, 3, L"a", c.Jump(1, L"Init"));
         },
         {L"Init", L"S1", L"S2", L"S3"},
         {{L"x=1 y=1", L"S1"},
          {L"x=0", L"S3"},
          {L"", L"S3"},
          {L"a=1 y=1", L"Init"},
          {L"a=0", L"S2"},
          {L"", L"S2"},
          {L"b=1", L"S3"}}},
        {"simultaneous branch with its join",
         [](Chart& c) {
             // Here the join has one condition, on I0, for both inputs. It must wait until A2 and
             // B2 are both active: A2 is reached in cycle 3, B2 in cycle 5, and End only in cycle
             // 6.
             auto* init = c.Step(L"Init", true);
             auto* div = c.Transition(1, SFCBranchKind::SimultaneousDivergence, 1, 2);
             c.Condition(div, L"I0", L"x");
             c.Link(init, L"O0", div, L"I0");
             auto* sa = c.Step(L"A");
             auto* sb = c.Step(L"B");
             c.Link(div, L"O1", sa, L"I0");
             c.Link(div, L"O2", sb, L"I0");
             auto* a2 = c.Step(L"A2");
             auto* b2 = c.Step(L"B2");
             c.Then(sa, 2, L"a", a2);
             c.Then(sb, 3, L"b", b2);
             auto* join = c.Transition(4, SFCBranchKind::SimultaneousConvergence, 2, 1);
             c.Condition(join, L"I0", L"TRUE", 1);
             c.Link(a2, L"O0", join, L"I0");
             c.Link(b2, L"O0", join, L"I1");
             auto* end = c.Step(L"End");
             c.Link(join, L"O2", end, L"I0");
             c.Then(end, 5, L"FALSE", c.Jump(1, L"Init"));
         },
         {L"Init", L"A", L"B", L"A2", L"B2", L"End"},
         {{L"", L"Init"},
          {L"x=1", L"A B"},
          {L"a=1", L"A2 B"},
          {L"", L"A2 B"},
          {L"b=1", L"A2 B2"},
          {L"", L"End"},
          {L"", L"End"}}},
        {"N and P actions in ST and IL, P once per activation",
         [](Chart& c) {
             // In cycle 3 CountN still runs before a=1 leaves Init, so n=3, while Busy has not run
             // and m=0. Init is entered again in cycle 4 but acts only in cycle 5, where n becomes
             // 4 and the P action runs a second time, giving p=2.
             auto* init = c.Step(L"Init", true, L"CountN", L"CountP");
             auto* s1 = c.Step(L"S1", false, L"Busy");
             c.Then(init, 1, L"a", s1);
             c.Then(s1, 2, L"b", c.Jump(1, L"Init"));
             c.Code(L"CountN", false, TYSRC_ST, L"n := n + 1;");
             c.Code(L"CountP", false, TYSRC_IL, L"\tLD\tp\n\tADD\t1\n\tST\tp\n");
             c.Code(L"Busy", false, TYSRC_IL, L"\tLD\tm\n\tADD\t1\n\tST\tm\n");
         },
         {L"Init", L"S1"},
         {{L"", L"Init n=1 p=1"},
          {L"", L"Init n=2 p=1"},
          {L"a=1", L"S1 n=3 p=1 m=0"},
          {L"a=0 b=1", L"Init n=3 p=1 m=1"},
          {L"b=0", L"Init n=4 p=2 m=1"}}},
        {"conditions TRUE, FALSE, variable, expression and code",
         [](Chart& c) {
             // Shows that conditions see the result of the action run in the same cycle: Inc makes
             // n=3 in cycle 4 and "n > 2" fires at once. TrGo assigns to its own name, and that
             // value can be read as a member of Main: 0 with m=1, 1 with m=2.
             auto* init = c.Step(L"Init", true);
             auto* s1 = c.Step(L"S1", false, L"Inc");
             auto* s2 = c.Step(L"S2", false, L"IncM");
             auto* s3 = c.Step(L"S3");
             auto* s4 = c.Step(L"S4");
             c.Then(init, 1, L"TRUE", s1);
             c.Then(s1, 2, L"n > 2", s2, 4);
             c.Then(s2, 3, L"TrGo", s3, 5);
             c.Then(s3, 4, L"FALSE", s4);
             c.Then(s4, 5, L"TRUE", c.Jump(1, L"Init"));
             c.Code(L"Inc", false, TYSRC_ST, L"n := n + 1;");
             c.Code(L"IncM", false, TYSRC_IL, L"\tLD\tm\n\tADD\t1\n\tST\tm\n");
             c.Code(L"TrGo", true, TYSRC_ST, L"TrGo := m > 1;");
         },
         {L"Init", L"S1", L"S2", L"S3", L"S4"},
         {{L"", L"S1"},
          {L"", L"S1 n=1"},
          {L"", L"S1 n=2"},
          {L"", L"S2 n=3"},
          {L"", L"S2 m=1 TrGo=0"},
          {L"", L"S3 m=2 TrGo=1"},
          {L"", L"S3"}}},
        {"nested SFC action with its own ST action",
         [](Chart& c) {
             // The inner chart runs as the N action of Init, so it advances only while Init is
             // active: q goes 0, 1, 2 and then rests at 2 in S1. Count stops at 2 because it
             // returns when q > 1. In cycle 6 the RETURN must not keep the outer chart from moving
             // on to S1.
             Chart sub;
             auto* sa = sub.Step(L"A", true);
             auto* sb = sub.Step(L"B", false, L"Count");
             sub.Then(sa, 1, L"TRUE", sb);
             sub.Then(sb, 2, L"FALSE", sub.Jump(1, L"A"));
             sub.Code(L"Count", false, TYSRC_ST, L"IF q > 1 THEN RETURN; END_IF;\nq := q + 1;");
             auto* init = c.Step(L"Init", true, L"Sub");
             auto* s1 = c.Step(L"S1");
             c.Then(init, 1, L"a", s1);
             c.Then(s1, 2, L"b", c.Jump(1, L"Init"));
             c.Code(L"Sub", false, TYSRC_SFC, sub.Text());
         },
         {L"Init", L"S1"},
         {{L"", L"Init Sub/B q=0"},
          {L"", L"Init Sub/B q=1"},
          {L"a=1", L"S1 Sub/B q=2"},
          {L"a=0", L"S1 q=2"},
          {L"b=1", L"Init q=2"},
          {L"a=1", L"S1 Sub/B q=2"}}},
        {"actions in LD and FBD",
         [](Chart& c) {
             // An action that no longer runs leaves its outputs as they were: x stays 1 in cycle 3
             // although a=0, because Ladder belongs to Init. Back in Init, a=0 clears x in cycle
             // 5, while y keeps the 1 that Blocks wrote in S1.
             auto* init = c.Step(L"Init", true, L"Ladder");
             auto* s1 = c.Step(L"S1", false, L"Blocks");
             c.Then(init, 1, L"x", s1);
             c.Then(s1, 2, L"y", c.Jump(1, L"Init"));
             c.Code(L"Ladder", false, TYSRC_LD, LdBody());
             c.Code(L"Blocks", false, TYSRC_FBD, FbdBody());
         },
         {L"Init", L"S1"},
         {{L"", L"Init x=0"},
          {L"a=1", L"S1 x=1 y=0"},
          {L"a=0", L"S1 x=1 y=0"},
          {L"a=1 b=1", L"Init y=1"},
          {L"a=0", L"Init x=0 y=1"}}},
        {"control flags: hold, then reset",
         [](Chart& c) { ThreeSteps(c, L"FALSE"); },
         {L"Init", L"S1", L"S2"},
         {{L"a=1", L"S1"},
          {L"SFC_HOLD=1 b=1", L"S1"},
          {L"", L"S1"},
          {L"SFC_HOLD=0", L"S2"},
          {L"SFC_RESET=1", L"Init"},
          {L"", L"Init"},
          {L"SFC_RESET=0", L"S1"}},
         1},
    };
    for (const TraceCase& c : cases)
        RunTrace(c);
}

namespace {

// Init --a--> S1 --TRUE--> jump Init, and room for one fault.
struct Base {
    // Handles to the parts that the cases below change after the sound chart is drawn. The chart's
    // network holds the objects, so these pointers must not be used once the Chart is gone.
    CPlcSFCAction *init, *s1;
    CPlcSFCTransition* t1;
};
// Gives a chart that is complete as long as initial is true; without it there is no initial step,
// which is the fault of the 1538 case. The transition numbers 1 and 2 are taken, so additions use
// 8 and 9.
Base Sequence(Chart& c, bool initial = true)
{
    Base b;
    b.init = c.Step(L"Init", initial);
    b.s1 = c.Step(L"S1");
    b.t1 = c.Then(b.init, 1, L"a", b.s1);
    c.Then(b.s1, 2, L"TRUE", c.Jump(1, L"Init"));
    return b;
}

// Rewinds the list first, because GetNext() continues from the last position. Both number and
// letter must match; other messages may stand beside the wanted one, so a case does not have to
// produce its error alone.
const PLCERRREC* Find(CPlcErrors& errors, int number, wchar_t letter)
{
    errors.GoTop();
    for (PLCERRREC* r = errors.GetNext(); r; r = errors.GetNext())
        if (r->number == number && r->letter == letter)
            return r;
    return nullptr;
}

} // namespace

// Each check of a chart once, with its element's code reference in the PLC link.
TEST(SfcLowering, ChartErrorsPointAtTheirElement)
{
    struct Case {
        int number;
        const wchar_t* codeRef;
        std::function<void(Chart&)> build;
    };
    // Each entry starts from Sequence() and adds or changes something. Wiring a pin a second time
    // replaces its reference, so an addition that uses Init or S1 again also takes that step away
    // from its old transition.
    const Case cases[] = {
        {1537, L"1$ACT:Init", [](Chart& c) { Sequence(c).s1->SetObjectName(L"Init"), c.Step(L"S1"); }},
        {1538, L"1$ACT:Init", [](Chart& c) { Sequence(c, false); }},
        {1539, L"1$ACT:S9",
         [](Chart& c) {
             auto b = Sequence(c);
             auto* s9 = c.Step(L"S9");
             auto* t = c.Transition(9);
             c.Condition(t, L"I0", L"TRUE", 1);
             c.Link(b.s1, L"O0", t, L"I0"); // S1 now feeds two transitions: only the last wire counts
             c.Link(t, L"O1", s9, L"I0");
         }},
        {1540, L"1$ACT:S9",
         [](Chart& c) {
             // A step wired straight to a step, with no transition in between.
             auto b = Sequence(c);
             auto* s9 = c.Step(L"S9");
             c.Link(s9, L"O0", b.s1, L"I0");
         }},
        {1541, L"1$TR:9",
         [](Chart& c) {
             // The counterpart of the case above: a transition wired straight to a transition.
             auto b = Sequence(c);
             auto* t = c.Transition(9);
             c.Condition(t, L"I0", L"TRUE", 1);
             c.Link(t, L"O1", b.t1, L"I0");
         }},
        {1542, L"1$ACT:S9",
         [](Chart& c) {
             // S9 has a way out but no wire into it, and it is not the initial step, so it could
             // never become active.
             Sequence(c);
             auto* s9 = c.Step(L"S9");
             c.Then(s9, 9, L"TRUE", c.Jump(9, L"Init"));
         }},
        {1543, L"1$TR:9",
         [](Chart& c) {
             // Only the output of transition 9 is wired; no step leads into it.
             Sequence(c);
             auto* t = c.Transition(9);
             c.Condition(t, L"I0", L"TRUE", 1);
             c.Link(t, L"O1", c.Jump(9, L"Init"), L"I0");
         }},
        {1544, L"1$ACT:Init", [](Chart& c) { Sequence(c).init->SetActionN(L"Missing"); }},
        {1545, L"1$TR:1",
         [](Chart& c) {
             // Turns the condition "a" from a variable into a code reference. The chart has no
             // transition code of that name, so the lookup must fail even though a variable a
             // exists.
             auto b = Sequence(c);
             auto* pin = static_cast<CPlcSFCPin*>(b.t1->GetInputs()[0]);
             pin->GetConditions().front()->variable = false;
             pin->GetConditions().front()->code = true;
         }},
        {1546, L"1$TR:9",
         [](Chart& c) {
             // An alternative divergence needs a condition on each output, since that is how a
             // branch is chosen. The last Then() makes S9 reachable, so the missing condition is
             // the fault under test.
             auto b = Sequence(c);
             auto* s9 = c.Step(L"S9");
             auto* t = c.Transition(9, SFCBranchKind::AlternativeDivergence, 1, 2);
             c.Condition(t, L"O1", L"x"); // no condition on O2
             c.Link(s9, L"O0", t, L"I0");
             c.Link(t, L"O1", b.init, L"I0");
             c.Link(t, L"O2", c.Jump(9, L"S1"), L"I0");
             c.Then(b.s1, 8, L"FALSE", s9);
         }},
        {1547, L"1$J:9",
         [](Chart& c) {
             // Jump() accepts any target name, so a target that is not in the chart only comes to
             // light in the compiler.
             auto b = Sequence(c);
             auto* s9 = c.Step(L"S9");
             c.Then(b.init, 9, L"x", s9);
             c.Then(s9, 8, L"TRUE", c.Jump(9, L"Nowhere"));
         }},
        {1548, L"1$ACT:S1",
         [](Chart& c) {
             // Either use of Work would be fine alone; the fault is one code object used as an N
             // action and as a P action. The message goes to S1, the second user.
             auto b = Sequence(c);
             b.init->SetActionN(L"Work");
             b.s1->SetActionP(L"Work");
             c.Code(L"Work", false, TYSRC_ST, L"n := 1;");
         }},
        {1549, L"1$ACT:S9", [](Chart& c) { Sequence(c), c.Step(L"S9"); }},
        // An expression condition is one expression: no statements slip in through it.
        {1288, L"1$TR:1",
         [](Chart& c) {
             // Put between parentheses, this text would read "(a); n := (5)", which is well formed
             // as text but holds a second statement. The condition therefore has to be checked as
             // a single expression before it is placed in any code.
             auto b = Sequence(c);
             auto* pin = static_cast<CPlcSFCPin*>(b.t1->GetInputs()[0]);
             pin->GetConditions().front()->variable = false;
             pin->GetConditions().front()->expression = true;
             pin->GetConditions().front()->text = L"a); n := (5";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        CaseRuleGuard rule(true);
        Project project(g_main);
        Chart chart;
        c.build(chart);
        project.Body(L"Main", chart.Text());
        EXPECT_FALSE(project.Execute());
        // Every chart check reports with the letter S, including 1288 for the expression.
        const PLCERRREC* found = Find(project.errors, c.number, L'S');
        ASSERT_NE(found, nullptr) << ErrorsOf(project.errors);
        EXPECT_EQ(found->link, L"PRG:" + project.Pou(L"Main")->GetModuleName() + L":Main^" + c.codeRef);
        enuPLCObjType kind;
        std::wstring module, second, name;
        // Takes the link apart again, as a consumer of the message would. The second part keeps
        // its leading "^", which has to be dropped before the network number is read; "1$ACT:Init"
        // then gives network 1, the only one a Chart has.
        ASSERT_TRUE(CPlcObject::GetSIDInfo(found->link, kind, module, second, name));
        EXPECT_EQ(second, std::wstring(L"^") + c.codeRef);
        EXPECT_EQ(name, L"Main");
        EXPECT_EQ(CPPlcPragma::GetNetworkFromPragmaGraphDesc(second.substr(1)), 1);
        // A refused chart must leave no instructions behind, not even those of its sound steps.
        EXPECT_TRUE(project.Pou(L"Main")->GetInstrList().IsEmpty());
    }
}

// What the compiler refuses as a whole: SFC in a function, WAITING in SFC code, a body that does not
// read, SFC code nested past the bound. Messages of code bodies point at the code object.
TEST(SfcLowering, RefusalsAndMessagesOfCodeBodies)
{
    CaseRuleGuard rule(true);
    // All refusals of a whole body share number 1537, so the message text tells them apart. rfind
    // with position 0 tests for a prefix only. The ASSERT inside returns from the lambda, not from
    // the test.
    auto refused = [](Project& project, const std::wstring& pou, const std::wstring& linkStart,
                      const std::wstring& text) {
        EXPECT_FALSE(project.Execute());
        const PLCERRREC* found = Find(project.errors, 1537, L'S');
        ASSERT_NE(found, nullptr) << ErrorsOf(project.errors);
        EXPECT_EQ(found->link.rfind(linkStart, 0), 0u) << found->link;
        EXPECT_NE(found->message.find(text), std::wstring::npos) << found->message;
        EXPECT_TRUE(project.Pou(pou)->GetInstrList().IsEmpty());
    };
    {
        Project project(L"FUNCTION F : BOOL\nVAR_INPUT a : BOOL; END_VAR\n{CODE:SFC}\nEND_FUNCTION\n");
        Chart chart;
        Sequence(chart);
        project.Body(L"F", chart.Text());
        refused(project, L"F", L"FUN::F", L"function");
    }
    {
        Project project(g_main);
        Chart chart;
        Sequence(chart).init->SetActionN(L"Wait");
        chart.Code(L"Wait", false, TYSRC_ST, L"WAITING a DO\n n := n + 1;\nEND_WAITING;");
        project.Body(L"Main", chart.Text());
        refused(project, L"Main", L"PRG::Main/Wait", L"WAITING");
        // A refused WAITING must not leave its helper variable among the members of Main.
        EXPECT_EQ(project.Pou(L"Main")->FindVariable(L"$$wait"), nullptr);
    }
    {
        Project project(g_main);
        // Written by hand, because Chart can only produce tags that the reader knows.
        project.Body(L"Main", L"$N:1^ 10,10\n@step name=\"A\" initial=1\n@nosuchtag\n$E\n");
        refused(project, L"Main", L"PRG::Main", L"Main");
    }
    {
        // Each level's action is the next level's chart.
        std::wstring text;
        // The text grows from the inside out: level 0 has no action, and each later level wraps
        // the previous text as the SFC action Deeper. The result is SFCMaxCompileDepth + 2 charts,
        // one inside the other, which is past the bound. The expected link is only a prefix, so
        // the test does not fix the level at which the compiler stops.
        for (int level = 0; level < graph::SFCMaxCompileDepth + 2; ++level) {
            Chart chart;
            auto* a = chart.Step(L"A", true, text.empty() ? L"" : L"Deeper");
            chart.Then(a, 1, L"FALSE", chart.Jump(1, L"A"));
            if (!text.empty())
                chart.Code(L"Deeper", false, TYSRC_SFC, text);
            text = chart.Text();
        }
        Project project(g_main);
        project.Body(L"Main", text);
        refused(project, L"Main", L"PRG::Main/", L"nested");
    }
    {
        // A message of an action's code names the code object and its line.
        Project project(g_main);
        Chart chart;
        Sequence(chart).init->SetActionN(L"Fill");
        chart.Code(L"Fill", false, TYSRC_ST, L"n := 1;\nnosuch := 2;");
        project.Body(L"Main", chart.Text());
        EXPECT_FALSE(project.Execute());
        const PLCERRREC* found = Find(project.errors, 4360, L'C');
        ASSERT_NE(found, nullptr) << ErrorsOf(project.errors);
        // Lines are counted from 0 within the code object: the unknown name is on the second line
        // of Fill, hence "#1".
        EXPECT_EQ(found->link, L"PRG::Main/Fill#1");
    }
}

// Hidden members are made once; a second Execute gives the same code; two IL actions keep their own
// labels; the SFC timer counts.
TEST(SfcLowering, SecondExecuteGivesTheSameCode)
{
    // With this rule the names of the POU and its code objects appear in upper case, so the
    // program is looked up as MAIN and labels start with MAIN/ONE. The label "done" and the step
    // name in the code reference keep their spelling.
    CaseRuleGuard rule(false);
    Project project(g_main);
    Chart chart;
    auto b = Sequence(chart);
    b.init->SetActionN(L"One");
    b.s1->SetActionN(L"Two");
    // Both actions use the label "done" on purpose. They end up in one instruction list, so each
    // label needs the path of its action to stay unique. The RET may end only this action, so it
    // becomes a jump to the action's own end label.
    chart.Code(L"One", false, TYSRC_IL, L"\tLD\tn\n\tEQ\t0\n\tJMPC\tdone\n\tLD\t1\n\tST\tm\ndone:\n\tRET\n");
    chart.Code(L"Two", false, TYSRC_IL, L"\tLD\tn\n\tJMPC\tdone\n\tLD\t2\n\tST\tm\ndone:\n");
    project.Body(L"Main", chart.Text());
    // Includes the code references and the variable names as well as the instructions, so a hidden
    // member added twice would make the two listings differ. The "|" after each instruction lets
    // the searches below match a whole operand and not just its beginning.
    auto listing = [&] {
        std::wstring text;
        CPlcProgram* pou = project.Pou(L"MAIN");
        for (CPlcObject* o : pou->GetInstrList())
            text += static_cast<CPlcInstr*>(o)->ToILText() + L"|" + static_cast<CPlcInstr*>(o)->GetPragma() + L"\n";
        for (CPlcObject* o : pou->GetVariableList())
            text += o->GetName() + L"\n";
        return text;
    };
    ASSERT_TRUE(project.Execute()) << ErrorsOf(project.errors);
    std::wstring first = listing();
    EXPECT_GE(project.timers[PPT_SFC], 0.0);
    ASSERT_TRUE(project.Execute()) << ErrorsOf(project.errors);
    EXPECT_EQ(listing(), first);
    EXPECT_NE(first.find(L"JMPC\tMAIN/ONE/done|"), std::wstring::npos) << first;
    EXPECT_NE(first.find(L"JMPC\tMAIN/TWO/done|"), std::wstring::npos) << first;
    EXPECT_NE(first.find(L"JMP\tMAIN/ONE/$$END|"), std::wstring::npos) << first; // its RET
    EXPECT_NE(first.find(L"|1$ACT:Init"), std::wstring::npos) << first;
}

// One chart per block instance: the chart's members are the instance's.
TEST(SfcLowering, EachBlockInstanceKeepsItsOwnChart)
{
    CaseRuleGuard rule(true);
    Project project(L"FUNCTION_BLOCK Seq\nVAR_INPUT go : BOOL; END_VAR\n{CODE:SFC}\nEND_FUNCTION_BLOCK\n"
                    L"PROGRAM Main\nVAR\n s1 : Seq;\n s2 : Seq;\n a : BOOL;\nEND_VAR\n"
                    L"\tCAL\ts1(go := a)\n\tCAL\ts2(go := FALSE)\nEND_PROGRAM\n");
    ASSERT_TRUE(project.readOk) << ErrorsOf(project.errors);
    Chart chart;
    auto* idle = chart.Step(L"Idle", true);
    auto* run = chart.Step(L"Run");
    chart.Then(idle, 1, L"go", run);
    chart.Then(run, 2, L"FALSE", chart.Jump(1, L"Idle"));
    project.Body(L"Seq", chart.Text());
    ASSERT_TRUE(project.Execute()) << ErrorsOf(project.errors);
    CIlInterpreter interp(project.module);
    ASSERT_TRUE(interp.AddProgram(L"Main"));
    // Only s1 is called with go = a, so only its chart may leave Idle. If the two instances shared
    // their step members, s2 would show Run as well.
    interp.SetInt(L"Main.a", 1);
    ASSERT_TRUE(interp.Run(2)) << interp.GetFault();
    // The path goes through the instance, but the member name is formed with the block type Seq,
    // so it is the same in both instances.
    auto state = [&](const wchar_t* instance, const wchar_t* step) {
        return interp.GetInt(std::wstring(L"Main.") + instance + L"." + SFCGet_ActionN_VarName(L"Seq", step));
    };
    EXPECT_EQ(state(L"s1", L"Run"), 1);
    EXPECT_EQ(state(L"s1", L"Idle"), 0);
    EXPECT_EQ(state(L"s2", L"Run"), 0);
    EXPECT_EQ(state(L"s2", L"Idle"), 1);
}

// The latches: a step's latch once it was active in a call, a condition's latch once it fired; the view
// clears them and they stay cleared until the next time.
TEST(SfcLowering, LatchesAreSetByActiveStepsAndFiredConditions)
{
    CaseRuleGuard rule(true);
    Project project(g_main);
    Chart chart;
    auto* init = chart.Step(L"Init", true);
    auto* s1 = chart.Step(L"S1");
    auto* s2 = chart.Step(L"S2");
    auto* s3 = chart.Step(L"S3");
    chart.Then(init, 1, L"a", s1);
    chart.Then(s1, 2, L"n = 0", s2, 4);
    chart.Then(s2, 3, L"TrGo", s3, 5);
    chart.Then(s3, 4, L"FALSE", chart.Jump(1, L"Init"));
    chart.Code(L"TrGo", true, TYSRC_IL, L"\tLD\tb\n\tST\tTrGo\n");
    project.Body(L"Main", chart.Text());
    ASSERT_TRUE(project.Execute()) << ErrorsOf(project.errors);
    CIlInterpreter run(project.module);
    ASSERT_TRUE(run.AddProgram(L"Main"));
    auto get = [&](const std::wstring& name) { return run.GetInt(L"Main." + name); };
    // A variable or code condition gives its latch the name of the variable or code object, while
    // an expression has no name and is identified by transition number and pin, here "2" and "I0".
    const std::wstring stepLatch = SFCGet_Action_DebugVarName(L"Main", L"S2");
    const std::wstring varLatch = SFCGet_Transition_DebugVarName(L"Main", L"a");
    const std::wstring exprLatch = SFCGet_Expr_DebugVarName(L"Main", L"2", L"I0");
    const std::wstring codeLatch = SFCGet_Transition_DebugVarName(L"Main", L"TrGo");
    ASSERT_TRUE(run.Run(2)) << run.GetFault();
    EXPECT_EQ(get(SFCGet_Action_DebugVarName(L"Main", L"Init")), 1);
    // One check for four latches: the sum is 0 only if none of them has been set while the chart
    // waits in Init.
    EXPECT_EQ(get(varLatch) + get(exprLatch) + get(stepLatch) + get(codeLatch), 0);
    run.SetInt(L"Main." + SFCGet_Action_DebugVarName(L"Main", L"Init"), 0); // the view clears it
    run.SetInt(L"Main.a", 1);
    ASSERT_TRUE(run.RunCycle()) << run.GetFault(); // Init -> S1
    EXPECT_EQ(get(varLatch), 1);
    EXPECT_EQ(get(exprLatch), 0);
    ASSERT_TRUE(run.RunCycle()) << run.GetFault(); // S1 -> S2 (n = 0)
    EXPECT_EQ(get(exprLatch), 1);
    EXPECT_EQ(get(SFCGet_Expr_VarName(L"Main", L"2", L"I0")), 1);
    // S2 became active at the end of this call, but its latch is set only by a call that finds it
    // active, which is the next one.
    EXPECT_EQ(get(stepLatch), 0);
    ASSERT_TRUE(run.RunCycle()) << run.GetFault(); // S2 active, TrGo false
    EXPECT_EQ(get(stepLatch), 1);
    EXPECT_EQ(get(codeLatch), 0);
    run.SetInt(L"Main.b", 1);
    ASSERT_TRUE(run.RunCycle()) << run.GetFault(); // S2 -> S3
    EXPECT_EQ(get(codeLatch), 1);
    EXPECT_EQ(get(SFCGet_ActionN_VarName(L"Main", L"S3")), 1);
    EXPECT_EQ(get(SFCGet_Action_DebugVarName(L"Main", L"Init")), 1); // set before Init left, not since
}

// Damaged charts (lines dropped or repeated, numbers changed) are compiled or refused with messages; what
// compiles is a sound body that runs.
TEST(SfcLowering, DamagedChartsNeverBreakTheCompiler)
{
    CaseRuleGuard rule(true);
    Project project(g_main);
    Chart chart;
    // The sound chart makes a full round in four cycles when a = 1: n reaches 3 in the third,
    // which selects S1, and the fourth passes the join and jumps to Init. Tr never fires, because
    // m stays at 1.
    auto* init = chart.Step(L"Init", true, L"Count", L"Once");
    auto* div = chart.Transition(1, SFCBranchKind::AlternativeDivergence, 1, 2);
    chart.Condition(div, L"O1", L"n > 2", 4);
    chart.Condition(div, L"O2", L"Tr", 5);
    chart.Link(init, L"O0", div, L"I0");
    auto* s1 = chart.Step(L"S1");
    auto* s2 = chart.Step(L"S2");
    chart.Link(div, L"O1", s1, L"I0");
    chart.Link(div, L"O2", s2, L"I0");
    auto* join = chart.Transition(2, SFCBranchKind::AlternativeConvergence, 2, 1);
    chart.Condition(join, L"I0", L"a");
    chart.Condition(join, L"I1", L"TRUE", 1);
    chart.Link(s1, L"O0", join, L"I0");
    chart.Link(s2, L"O0", join, L"I1");
    chart.Link(join, L"O2", chart.Jump(1, L"Init"), L"I0");
    chart.Code(L"Count", false, TYSRC_ST, L"n := n + 1;");
    chart.Code(L"Once", false, TYSRC_IL, L"\tLD\t1\n\tST\tm\n");
    chart.Code(L"Tr", true, TYSRC_ST, L"Tr := m > 5;");
    const std::vector<std::wstring> lines = [&] {
        std::vector<std::wstring> all;
        std::wistringstream in(chart.Text());
        for (std::wstring line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }();
    CPlcProgram& pou = *project.Pou(L"Main");
    // Calls the compiler directly with the module and the error list that Execute() would
    // otherwise be given.
    graph::SfcBuild build{&project.module, {}, &project.errors};
    // A fixed seed gives the same damage on every run, so the round number printed by a failing
    // check is enough to find its text again.
    std::uint32_t seed = 12345;
    // A linear congruential generator whose unsigned overflow wraps by definition. The low eight
    // bits are dropped because they repeat with short periods. bound must not be 0; three
    // deletions at most cannot empty the list of lines.
    auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    int compiled = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::wstring> damaged = lines;
        // edits is drawn once, in the initializer, and gives one to three edits per round.
        for (int edit = 0, edits = 1 + int(next(3)); edit < edits; ++edit) {
            std::size_t at = next(std::uint32_t(damaged.size()));
            switch (next(3)) {
            case 0:
                damaged.erase(damaged.begin() + long(at));
                break;
            case 1:
                // The inserted value is an element of the same vector, which std::vector allows
                // for a single-element insert.
                damaged.insert(damaged.begin() + long(at), damaged[at]);
                break;
            default:
                // Each digit is changed with a chance of one in two, to a digit from 0 to 3,
                // possibly the same one. Such small numbers often hit another existing object or
                // pin, which makes wrong but plausible references and not just unknown ones.
                for (wchar_t& ch : damaged[at])
                    if (ch >= L'0' && ch <= L'9' && next(2))
                        ch = wchar_t(L'0' + next(4));
            }
        }
        std::wstring text;
        for (const std::wstring& line : damaged)
            text += line + L"\n";
        pou.SetSourceText(text);
        // Without the reset, messages of earlier rounds would satisfy the check that a refusal
        // reports something.
        project.errors.Reset();
        if (!graph::CompileSfcBody(pou, build)) {
            EXPECT_GT(project.errors.NumErrors(), 0) << round;
            // The same POU is used in every round, so this also shows that code from an earlier
            // successful round is cleared.
            EXPECT_TRUE(pou.GetInstrList().IsEmpty());
            continue;
        }
        ++compiled;
        // An ASSERT, because running a body of broken form in the interpreter would tell nothing
        // more.
        ASSERT_TRUE(CheckCompiledForm(pou).empty()) << round;
        CIlInterpreter run(project.module);
        ASSERT_TRUE(run.AddProgram(L"Main"));
        run.SetInt(L"Main.a", 1);
        EXPECT_TRUE(run.Run(4)) << round << ": " << run.GetFault();
    }
    // If every round were refused, the checks on compiled bodies would never run and the test
    // would pass without them.
    EXPECT_GT(compiled, 0);
}
