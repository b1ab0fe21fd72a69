// Event procedures copied inline (page variables prefixed, lines broken after ";", "OF" and "DO"), the
// variable lookup over its sets in their order, member resolution and the split of a name and its index.
// Judge: the command-line compiler builds the rebuilt procedures as an auxiliary source of a copy of the
// example project.
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "DravonixcJudge.h"
#include "GeneratorFixture.h"
#include "QeBase/XmlNode.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"

using namespace gentest;
namespace fs = std::filesystem;

namespace {

const std::wstring kHead = L"(* Object: P - Event: OnLoad - ProcName: Proc *)\n";
const std::wstring kTail = L"\n(* End of associated procedure *)";

// Page P with the variables x : INT, r : REAL, s : STRING and i : INT, and its OnLoad bound to Proc.
struct EventProject : Project {
    CPageCodeWnd* page;
    EventProject()
    {
        page = Page(L"P");
        for (auto [name, type] : {std::pair{L"x", L"INT"}, {L"r", L"REAL"}, {L"s", L"STRING"}, {L"i", L"INT"}})
            PageVar(L"P", name, type);
        page->SetEventCode(L"OnLoad", L"Proc");
    }
    // The code of Proc with that text, inlined for OnLoad.
    std::wstring Inline(const std::wstring& text, bool expectOk = true)
    {
        procs.GetPagePLCModule(L"P")->RemoveProc(procs.GetProc(L"P", L"Proc"));
        Procedure(L"P", L"Proc", text);
        std::wstring out;
        EXPECT_EQ(Gen().EventProcedureCode(L"OnLoad", page, page, out), expectOk) << Narrow(text);
        return out;
    }
};

} // namespace

TEST(EventProcedures, PageProceduresAreRebuiltTokenByToken)
{
    EventProject p;
    p.Gen();
    CPlcCodeGenerator::Indent() = L"\t\t";
    struct Case {
        std::wstring text;
        std::wstring body;
    };
    const std::vector<Case> cases = {
        {L"x := x + 1;", L"P_x := P_x + 1 ;"},
        {L"x := 2.0E-1;", L"P_x := 2.0E-1 ;"},
        {L"x := 16#FF - INT#-5;", L"P_x := 16#FF - INT#-5 ;"},
        {L"s := 'C:\\'; x := 1;", L"P_s := 'C:\\' ;\nP_x := 1 ;"},
        {L"s := 'It$'s'; x := 1;", L"P_s := 'It$'s' ;\nP_x := 1 ;"},
        {L"(* note *) x := 1; // end\n", L"P_x := 1 ;"},
        {L"CASE x OF 1: y := 2; END_CASE;", L"CASE P_x OF\n\t\t1 : y := 2 ;\nEND_CASE ;"},
        {L"for i := 1 to 3 do x := i; end_for;", L"for P_i := 1 to 3 do\n\t\tP_x := P_i ;\nend_for ;"},
        {L"p := @x;", L"p := @P_x ;"},
        {L"x.a := s[2];", L"P_x.a := P_s [ 2 ] ;"},
        {L"\n\n", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.Inline(c.text), kHead + c.body + kTail) << Narrow(c.text);
    EXPECT_TRUE(p.Errors().empty());
}

TEST(EventProcedures, GlobalProceduresMissingOnesAndPagesWithoutProcedures)
{
    EventProject p;
    // A global procedure is taken as it stands; only its end is trimmed.
    p.page->SetEventCode(L"OnClick", L"Glob");
    p.Procedure(L"", L"Glob", L"  y:=x+1;(*keep*)  \n\t\n");
    std::wstring out;
    ASSERT_TRUE(p.Gen().EventProcedureCode(L"OnClick", p.page, p.page, out));
    EXPECT_EQ(out, L"(* Object: P - Event: OnClick - ProcName: Glob *)\n  y:=x+1;(*keep*)" + kTail);

    // No event, or an event without procedure: nothing, true.
    out.clear();
    p.page->SetEventCode(L"OnTimer", L"");
    EXPECT_TRUE(p.Gen().EventProcedureCode(L"OnTimer", p.page, p.page, out));
    EXPECT_TRUE(p.Gen().EventProcedureCode(L"OnUnload", p.page, p.page, out));
    EXPECT_EQ(out, L"");

    p.page->SetEventCode(L"OnClick", L"Missing");
    EXPECT_FALSE(p.Gen().EventProcedureCode(L"OnClick", p.page, p.page, out));
    EXPECT_EQ(p.Errors(), (std::vector<std::string>{"V2306 Missing"}));

    CPageCodeWnd* bare = p.Page(L"Bare");
    p.procs.RemovePagePLCModule(L"Bare");
    bare->SetEventCode(L"OnLoad", L"Proc");
    EXPECT_FALSE(p.Gen().EventProcedureCode(L"OnLoad", bare, bare, out));
    EXPECT_EQ(p.Errors(), (std::vector<std::string>{"V2306 Missing", "V2312"}));
    EXPECT_EQ(out, L"");

    // Without a page or procedures: an internal error.
    EXPECT_FALSE(p.Gen().EventProcedureCode(L"OnLoad", bare, nullptr, out));
}

TEST(EventProcedures, FindVarSearchesItsSetsInOrder)
{
    EventProject p;
    CPlcObjList project(false, L"project"), target(false, L"target"), library(false, L"library");
    p.PageVar(L"P", L"v", L"BOOL");
    p.procs.GetGlobVarsList()->AddTail(new CPlcVar(L"v", L"SINT"));
    project.AddTail(new CPlcVar(L"v", L"INT"));
    target.AddTail(new CPlcVar(L"v", L"DINT"));
    library.AddTail(new CPlcVar(L"v", L"REAL"));
    CPlcCodeGenerator& g = p.Gen();
    g.AssignPlcVars(&project);
    g.AssignTargVars(&target);
    g.AddLibVars(&library);
    g.AddGeneratedGlobalVar(L"v", L"LREAL", 0);
    // Bits 1, 2, 8, 4, 32, 16: each answer is the first set of the mask that holds the name.
    int mask = CPlcCodeGenerator::kVarAll;
    for (auto [bit, type] : {std::pair{1, L"BOOL"}, {2, L"SINT"}, {8, L"INT"}, {4, L"DINT"}, {32, L"REAL"},
                             {16, L"LREAL"}}) {
        CPlcVar* var = g.FindVar(L"v[1].m", p.page, mask, false);
        ASSERT_NE(var, nullptr) << bit;
        EXPECT_EQ(var->GetTypeName(), type) << bit;
        mask &= ~bit;
    }
    EXPECT_EQ(g.FindVar(L"v", p.page, 0, false), nullptr);
    // Without a page the page's own set is not searched; a leading "[" does not cut.
    EXPECT_EQ(g.FindVar(L"x", nullptr, CPlcCodeGenerator::kVarAll, false), nullptr);
    EXPECT_NE(g.FindVar(L"x", p.page, CPlcCodeGenerator::kVarPage, false), nullptr);
    EXPECT_EQ(g.FindVar(L"[x]", p.page, CPlcCodeGenerator::kVarPage, false), nullptr);
    EXPECT_TRUE(g.isLocalVar(L"x[2]", p.page));
    EXPECT_FALSE(g.isLocalVar(L"y", p.page));
}

TEST(EventProcedures, MembersOfUserTypesResolveThroughTheModuleSymbols)
{
    EventProject p;
    CPlcModule module(L"project");
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    ASSERT_TRUE(reader.PreProcessPlcString(L"TYPE Motor : STRUCT speed : REAL; on : BOOL; END_STRUCT; END_TYPE\n",
                                           L"types.plc"));
    p.PageVar(L"P", L"m", L"Motor");
    CPlcCodeGenerator& g = p.Gen();
    g.SetPlcModule(&module);
    CPlcVar* member = g.FindVar(L"m.speed", p.page, CPlcCodeGenerator::kVarPage, true);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->GetName(), L"m.speed");
    EXPECT_EQ(member->GetTypeName(), L"REAL");
    // Without resolution the variable itself; an unknown member leaves it too.
    EXPECT_EQ(g.FindVar(L"m.speed", p.page, CPlcCodeGenerator::kVarPage, false)->GetName(), L"m");
    EXPECT_EQ(g.FindVar(L"m.none", p.page, CPlcCodeGenerator::kVarPage, true)->GetName(), L"m");
}

TEST(EventProcedures, ExtractIdxSplitsNameAndIndex)
{
    struct Case {
        std::wstring text, name, index;
    };
    const std::vector<Case> cases = {
        {L"v[ i ]", L"v", L" i "}, {L"v", L"v", L""},          {L"a[3].b", L"a[3].b", L""},
        {L"arr[2] \n", L"arr", L"2"}, {L"m[1][2]", L"m", L"1][2"}, {L"q[4]'", L"q", L"4"},
    };
    for (const Case& c : cases) {
        std::wstring name = L"old", index = L"old";
        CPlcCodeGenerator::ExtractIdx(c.text, name, index);
        EXPECT_EQ(name, c.name) << Narrow(c.text);
        EXPECT_EQ(index, c.index) << Narrow(c.text);
    }
}

TEST(EventProcedures, DravonixcBuildsTheRebuiltProcedures)
{
    if (!fs::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    EventProject p;
    const std::vector<std::wstring> procedures = {
        L"x := x + 1;",
        L"r := 2.0E-1 * r; x := 16#FF - INT#-5;",
        L"s := 'C:\\'; x := 1; s := 'It$'s';",
        L"CASE x OF 1: x := 2; 2, 3: x := 4; ELSE x := 0; END_CASE;",
        L"FOR i := 1 TO 3 DO x := x + i; END_FOR; WHILE x > 10 DO x := x - 1; END_WHILE;",
        L"IF x <> 0 AND r >= 1.5 THEN x := x MOD 3; (* a comment *) END_IF; // done",
    };
    std::wstring bodies;
    for (const std::wstring& text : procedures)
        bodies += p.Inline(text) + L"\n";
    // The page variables as the page block declares them, and the bodies in a program of the project.
    const std::wstring source = L"VAR_GLOBAL\n\tP_x : INT;\n\tP_r : REAL;\n\tP_s : STRING;\n\tP_i : INT;\nEND_VAR\n\n"
                                L"PROGRAM HmiEvents\n\n{CODE:ST}\n" +
                                bodies + L"END_PROGRAM\n";
    TempFolder temp;
    judge::ExpectDravonixcBuilds(temp.path(), source, "HmiEvents.plc");
}
