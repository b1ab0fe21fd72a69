/*
 * Exercises the text form of variable declarations. Commit parses such a text into the variable
 * lists of a POU, a method or a global group, Update writes the lists back as text, and the static
 * AddVar, DeleteVar and RenameVar turn one text into another without touching an object. The first
 * test is one long sequence: each edit works on the text the edit before returned, and the later
 * commits go into the same POU, so its steps can't be reordered. The error test relies on Commit
 * throwing a parser exception with number, line and column, and on the POU keeping its old
 * variables then.
 */
#include <gtest/gtest.h>

#include "QeTranslator/IECTextVarManager.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcProgram.h"
#include "TestSupport.h"

using plc::CIECTextVarManager;

namespace {

// Joins the names in list order, without blanks, so one comparison checks both which variables
// exist and their order; an empty list gives an empty text.
std::wstring Names(const CPlcObjList& list)
{
    std::wstring names;
    for (CPlcObject* o : list)
        names += (names.empty() ? L"" : L",") + o->GetName();
    return names;
}

const wchar_t* const kUserText = L"PROGRAM main\n"
                                 L"(* inputs first *)\n"
                                 L"VAR\n"
                                 L"\tzeta : INT := 5; (* last letter *)\n"
                                 L"\talpha, beta : BOOL; // pair\n"
                                 L"\tlabel : STRING[12] := 'x'; {DE:\"shown\"}\n"
                                 L"END_VAR\n"
                                 L"VAR CONSTANT\n"
                                 L"\tLIMIT : INT := 10;\n"
                                 L"END_VAR\n";

} // namespace

TEST(IECTextVarManager, CommitKeepsTextOrderAndComments)
{
    CaseRuleGuard rule(true);
    CPlcProgram pou(L"main");
    // `old` is not declared in the text, so the commit has to remove it: the list expected below
    // starts with zeta.
    pou.AddVariable(new CPlcVar(L"old", L"INT"), PLCVARLIST_LOCAL);
    CIECTextVarManager manager;
    try {
        manager.Commit(kUserText, &pou);
    } catch (const parser::CParserException& e) {
        FAIL() << std::string(e.GetMessage().begin(), e.GetMessage().end()) << " " << e.GetLineStart() << ":"
               << e.GetColStart();
    }
    EXPECT_EQ(Names(pou.GetLocalVars()), L"zeta,alpha,beta,label");
    EXPECT_EQ(Names(pou.GetConstantVars()), L"LIMIT");
    EXPECT_EQ(pou.FindVariable(L"label")->GetDescription(), L"shown");
    EXPECT_EQ(pou.FindVariable(L"zeta")->GetInit().GetInitString(), L"5");

    // Edits touch only their declaration: the comments and the order of the others stay.
    std::wstring text = CIECTextVarManager::DeleteVar(kUserText, L"zeta");
    std::wstring expected = kUserText;
    // zeta is declared alone, so its whole line goes, together with the comment at its end.
    expected.erase(expected.find(L"\tzeta"), std::wstring(L"\tzeta : INT := 5; (* last letter *)\n").size());
    EXPECT_EQ(text, expected);
    // alpha shares its declaration with beta: just the name and its comma go, and the line keeps
    // its type and comment.
    text = CIECTextVarManager::DeleteVar(text, L"alpha");
    EXPECT_NE(text.find(L"\tbeta : BOOL; // pair\n"), std::wstring::npos) << text;
    // The new name comes before the old one in the arguments.
    text = CIECTextVarManager::RenameVar(text, L"caption", L"label");
    EXPECT_NE(text.find(L"\tcaption : STRING[12] := 'x'; {DE:\"shown\"}\n"), std::wstring::npos) << text;
    CPlcVar added(L"speed", L"REAL");
    // The class selects the section: a local variable lands at the end of the plain VAR section,
    // not in VAR CONSTANT.
    added.SetClass(VARCLASS_LOCAL);
    text = CIECTextVarManager::AddVar(text, added);
    EXPECT_EQ(text, L"PROGRAM main\n"
                    L"(* inputs first *)\n"
                    L"VAR\n"
                    L"\tbeta : BOOL; // pair\n"
                    L"\tcaption : STRING[12] := 'x'; {DE:\"shown\"}\n"
                    L"\tspeed : REAL;\n"
                    L"END_VAR\n"
                    L"VAR CONSTANT\n"
                    L"\tLIMIT : INT := 10;\n"
                    L"END_VAR\n");
    // Remembered before the commit, to see afterwards that the commit updated this object instead
    // of replacing it.
    CPlcVar* beta = pou.FindVariable(L"beta");
    manager.Commit(text, &pou);
    EXPECT_EQ(Names(pou.GetLocalVars()), L"beta,caption,speed");
    // Variables that keep their name stay the same objects.
    EXPECT_EQ(pou.FindVariable(L"beta"), beta);

    // A variable of a section the text lacks gets a section of its own.
    CPlcVar input(L"enable", L"BOOL");
    input.SetClass(VARCLASS_INPUT);
    text = CIECTextVarManager::AddVar(text, input);
    // The new section goes behind the last END_VAR of the text, here that of the constants.
    EXPECT_TRUE(text.ends_with(L"END_VAR\nVAR_INPUT\n\tenable : BOOL;\nEND_VAR\n")) << text;
    manager.Commit(text, &pou);
    EXPECT_EQ(Names(pou.GetInputVars()), L"enable");
}

TEST(IECTextVarManager, UpdateWritesWhatCommitReads)
{
    CaseRuleGuard rule(true);
    CPlcFunctionBlock block(L"Valve");
    block.AddVariable(new CPlcVar(L"open", L"BOOL"), PLCVARLIST_INPUT);
    block.AddVariable(new CPlcVar(L"state", L"INT"), PLCVARLIST_OUTPUT);
    auto* kept = new CPlcVar(L"hours", L"UDINT");
    // The attribute becomes part of the section header, so this local variable is written under
    // VAR RETAIN.
    kept->SetAttribute(ATTVAR_RETAIN);
    block.AddVariable(kept, PLCVARLIST_LOCAL);
    CIECTextVarManager manager;
    std::wstring text = manager.Update(&block);
    EXPECT_EQ(text, L"FUNCTION_BLOCK Valve\n\nVAR_INPUT\n\topen : BOOL;\nEND_VAR\nVAR_OUTPUT\n\tstate : INT;\nEND_VAR\n"
                    L"VAR RETAIN\n\thours : UDINT;\nEND_VAR\n");
    CPlcFunctionBlock copy(L"Valve");
    manager.Commit(text, &copy);
    // A round trip: what Update wrote, committed into an empty block of the same name, must give
    // the same text again.
    EXPECT_EQ(manager.Update(&copy), text);

    auto* method = new CPlcMethod(L"Open");
    method->SetVisibility(CPlcMethod::Private);
    method->SetReturnType(L"BOOL");
    method->AddVariable(new CPlcVar(L"force", L"BOOL"), PLCVARLIST_INPUT);
    ASSERT_TRUE(block.AddMethod(method));
    text = manager.Update(method);
    EXPECT_EQ(text, L"METHOD PRIVATE Open : BOOL\n\nVAR_INPUT\n\tforce : BOOL;\nEND_VAR\n");
    // Update wrote no section for the empty local list, so one is appended here before the text
    // goes back into the method.
    manager.Commit(text + L"VAR\n\tcount : INT;\nEND_VAR\n", method);
    EXPECT_EQ(Names(method->GetLocalVars()), L"count");

    CPlcGlobalVars globals;
    auto* group = new CPlcVarGroup(L"Drives");
    ASSERT_EQ(globals.AddGroup(group), CPlcGlobalVars::GroupAccepted);
    manager.Commit(L"VAR_GLOBAL\n\ta : INT;\nEND_VAR\nVAR_GLOBAL CONSTANT\n\tK : INT := 3;\nEND_VAR\n", group);
    // Plain and constant variables of a group share one list in text order; the section shows up
    // as the attribute of each.
    EXPECT_EQ(Names(group->GetVarList()), L"a,K");
    CPlcVar* a = globals.FindVar(L"a");
    // K is missing from this text and must vanish, while a stays the same object with a new type
    // and attribute.
    manager.Commit(L"VAR_GLOBAL RETAIN\n\ta : DINT := 4;\nEND_VAR\n", group);
    EXPECT_EQ(globals.FindVar(L"a"), a);
    EXPECT_EQ(a->GetAttribute(), ATTVAR_RETAIN);
    EXPECT_EQ(a->GetTypeClass(), TYVAR_DINT);
    EXPECT_EQ(globals.FindVar(L"K"), nullptr);
    // Brings K back and takes RETAIN from a again, which the text written by Update below proves.
    manager.Commit(L"VAR_GLOBAL\n\ta : INT;\nEND_VAR\nVAR_GLOBAL CONSTANT\n\tK : INT := 3;\nEND_VAR\n", group);
    EXPECT_EQ(globals.FindVar(L"K")->GetAttribute(), ATTVAR_CONSTANT);
    EXPECT_EQ(manager.Update(group),
              L"VAR_GLOBAL\n\ta : INT;\nEND_VAR\nVAR_GLOBAL CONSTANT\n\tK : INT := 3;\nEND_VAR\n");
}

TEST(IECTextVarManager, CommitErrorsGiveNumberLineAndColumn)
{
    CaseRuleGuard rule(true);
    struct Case {
        const wchar_t* text;
        int number;
        int line;
        int column;
    };
    const Case cases[] = {
        {L"PROGRAM main\nVAR\n\ta : INT\nEND_VAR\n", 16388, 4, 1},
        {L"PROGRAM main\nVAR\n\ta : INT;\n", 16389, 3, 10},
        {L"VAR\n\ta : INT;\nEND_VAR\n", 16394, 1, 1},
        {L"\nPROGRAM main\nVAR\nEND_VAR\n", 16390, 2, 1},
        {L"PROGRAM other\nVAR\nEND_VAR\n", 16393, 1, 1},
        {L"FUNCTION_BLOCK main\nVAR\nEND_VAR\n", 16393, 1, 1},
        {L"PROGRAM main\nVAR\n\ta : INT :=\n\t\t5;\nEND_VAR\n", 16391, 4, 3},
        {L"PROGRAM main\nVAR\n\ta : INT;\n\tA : INT;\nEND_VAR\n", 4102, 4, 2},
        {L"PROGRAM main\nVAR_GLOBAL\n\ta : INT;\nEND_VAR\n", 16388, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // With names compared regardless of case, A repeats a in the case that expects 4102.
        CaseRuleGuard insensitive(false);
        CPlcProgram pou(L"main");
        // None of the texts declares `kept`, so a commit that changed the lists before failing
        // would lose it.
        pou.AddVariable(new CPlcVar(L"kept", L"INT"), PLCVARLIST_LOCAL);
        try {
            CIECTextVarManager().Commit(c.text, &pou);
            ADD_FAILURE() << "no exception";
        } catch (const parser::CParserException& e) {
            EXPECT_EQ(e.GetNumber(), c.number);
            EXPECT_EQ(e.GetLineStart(), c.line);
            EXPECT_EQ(e.GetColStart(), c.column);
            EXPECT_FALSE(e.GetMessage().empty());
        }
        // A failed commit leaves the variables as they were.
        EXPECT_EQ(Names(pou.GetLocalVars()), L"kept");
    }
    // A description of 1100 characters is too long and must be refused with an exception.
    std::wstring longText(1100, L'x');
    CPlcProgram pou(L"main");
    EXPECT_THROW(
        CIECTextVarManager().Commit(L"PROGRAM main\nVAR\n\ta : INT; {DE:\"" + longText + L"\"}\nEND_VAR\n", &pou),
        parser::CParserException);
}
