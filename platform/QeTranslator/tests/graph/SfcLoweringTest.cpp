#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "../TestSupport.h"
#include "../support/IlChecks.h"
#include "../support/IlInterpreter.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/lower/SfcLowering.h"
#include "SfcLoweringFixtures.h"

// SFC charts compiled to IL, run cycle by cycle through the test interpreter and read through the live
// names the SFC view watches.

using sfctest::Chart;
using sfctest::Project;

namespace {

const wchar_t* const g_main = L"PROGRAM Main\nVAR\n a : BOOL;\n b : BOOL;\n x : BOOL;\n y : BOOL;\n n : INT;\n"
                              L" m : INT;\n p : INT;\n q : INT;\nEND_VAR\n{CODE:SFC}\nEND_PROGRAM\n";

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
    const wchar_t* inputs;
    const wchar_t* expected;
};

struct TraceCase {
    const char* what;
    std::function<void(Chart&)> build;
    std::vector<std::wstring> steps; // the top chart's steps
    std::vector<Row> rows;
    std::uint32_t flags = 0;
};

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
    EXPECT_TRUE(CheckCompiledForm(*project.Pou(L"Main")).empty());
    CIlInterpreter run(project.module);
    ASSERT_TRUE(run.AddProgram(L"Main"));
    int cycle = 0;
    for (const Row& row : c.rows) {
        ++cycle;
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        for (const std::wstring& in : Split(row.inputs)) {
            std::size_t eq = in.find(L'=');
            run.SetInt(L"Main." + in.substr(0, eq), std::stoll(in.substr(eq + 1)));
        }
        ASSERT_TRUE(run.RunCycle()) << run.GetFault();
        std::set<std::wstring> wanted;
        for (const std::wstring& word : Split(row.expected)) {
            std::size_t eq = word.find(L'='), slash = word.find(L'/');
            if (eq != std::wstring::npos)
                EXPECT_EQ(run.GetInt(L"Main." + word.substr(0, eq)), std::stoll(word.substr(eq + 1))) << word;
            else if (slash != std::wstring::npos)
                EXPECT_EQ(run.GetInt(L"Main." + SFCGet_ActionN_VarName(L"Main/" + word.substr(0, slash),
                                                                       word.substr(slash + 1))),
                          1)
                    << word;
            else
                wanted.insert(word);
        }
        std::set<std::wstring> active;
        for (const std::wstring& step : c.steps)
            if (run.GetInt(L"Main." + SFCGet_ActionN_VarName(L"Main", step)))
                active.insert(step);
        EXPECT_EQ(active, wanted);
        EXPECT_EQ(run.GetInt(L"Main." + SFCGet_ActiveScheme_VarName(L"Main")), 1);
    }
}

} // namespace

TEST(SfcLowering, TracesMatchTheHandMadeTables)
{
    const TraceCase cases[] = {
        {"sequence with a jump back",
         [](Chart& c) {
             auto* init = c.Step(L"Init", true);
             auto* s1 = c.Step(L"S1");
             auto* s2 = c.Step(L"S2");
             c.Then(init, 1, L"a", s1);
             c.Then(s1, 2, L"b", s2);
             c.Then(s2, 3, L"TRUE", c.Jump(1, L"Init"));
         },
         {L"Init", L"S1", L"S2"},
         {{L"", L"Init"}, {L"a=1", L"S1"}, {L"a=0", L"S1"}, {L"b=1", L"S2"}, {L"b=0", L"Init"}, {L"", L"Init"}}},
        {"alternative branch, left first, and its convergence",
         [](Chart& c) {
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
        {"control flags: hold, then reset",
         [](Chart& c) {
             auto* init = c.Step(L"Init", true);
             auto* s1 = c.Step(L"S1");
             auto* s2 = c.Step(L"S2");
             c.Then(init, 1, L"a", s1);
             c.Then(s1, 2, L"b", s2);
             c.Then(s2, 3, L"FALSE", c.Jump(1, L"Init"));
         },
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
