// Page scripts and page procedures: writing and loading script code, the retry through the user, template
// variables and the distribution of a PLC code file over the pages.
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "HmiFixture.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeTest/ProgramErrors.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcCodes.h"

namespace {

// Variables of each section and two procedures, as a page script holds them.
void FillScript(CPlcObjList& variables, CPlcObjList& procedures)
{
    // One variable for each section: plain, retained, constant. The order matters, since the first
    // test finds the retained one at position 1 and the constant one at position 2 after loading.
    variables.AddTail(new CPlcVar(L"HmiSpeed", L"INT"));
    auto* retained = new CPlcVar(L"HmiTotal", L"DINT");
    retained->SetAttribute(ATTVAR_RETAIN);
    variables.AddTail(retained);
    auto* constant = new CPlcVar(L"HmiLimit", L"INT");
    constant->SetAttribute(ATTVAR_CONSTANT);
    constant->SetInit(CPlcInit(L"100"));
    variables.AddTail(constant);
    auto* open = new CPlcProgram(L"HmiOnOpen", TYSRC_ST);
    open->SetSourceText(L"HmiSpeed := HmiLimit;\nHmiTotal := HmiTotal + 1;\n");
    procedures.AddTail(open);
    auto* close = new CPlcProgram(L"HmiOnClose", TYSRC_ST);
    close->SetSourceText(L"HmiSpeed := 0;\n");
    procedures.AddTail(close);
}

// Keeps the order of the list, so one comparison of the result covers number, names and sequence.
std::vector<std::wstring> NamesOf(const CPlcObjList& list)
{
    std::vector<std::wstring> names;
    for (CPlcObject* object : list)
        names.push_back(object->GetName());
    return names;
}

TEST(ScriptTest, GeneratedScriptLoadsBackIntoTheLists)
{
    CPlcObjList variables, procedures;
    FillScript(variables, procedures);
    const std::wstring script = CPageCode::GenerateScriptCode(&variables, &procedures);

    CPlcObjList loadedVars, loadedProcs;
    CPlcErrors errors;
    ASSERT_TRUE(CPageCode::LoadScriptCode(&loadedVars, &loadedProcs, script, &errors));
    EXPECT_EQ(errors.NumErrors(), 0);
    EXPECT_EQ(NamesOf(loadedVars), (std::vector<std::wstring>{L"HmiSpeed", L"HmiTotal", L"HmiLimit"}));
    EXPECT_EQ(NamesOf(loadedProcs), (std::vector<std::wstring>{L"HmiOnOpen", L"HmiOnClose"}));
    EXPECT_TRUE(static_cast<CPlcVar*>(loadedVars[1])->IsRetain());
    EXPECT_TRUE(static_cast<CPlcVar*>(loadedVars[2])->IsConstant());
    // Looks for one statement and leaves the white space around it open; the exact check is the
    // second generation below, which must give the same script again.
    EXPECT_NE(static_cast<CPlcProgram*>(loadedProcs[0])->GetSourceText().find(L"HmiTotal := HmiTotal + 1;"),
              std::wstring::npos);
    EXPECT_EQ(CPageCode::GenerateScriptCode(&loadedVars, &loadedProcs), script);

    // An empty text leaves the lists; null lists fail.
    EXPECT_TRUE(CPageCode::LoadScriptCode(&loadedVars, &loadedProcs, L"", nullptr));
    EXPECT_EQ(loadedVars.GetCount(), 3u);
    EXPECT_FALSE(CPageCode::LoadScriptCode(nullptr, &loadedProcs, script, nullptr));
}

TEST(ScriptTest, ABrokenScriptIsRetriedWhenTheUserRepairsIt)
{
    HmiSettings settings;
    CPlcObjList variables, procedures;
    FillScript(variables, procedures);
    const std::wstring good = CPageCode::GenerateScriptCode(&variables, &procedures);
    // Works on a copy, because the user who repairs the script later hands back the good text. The
    // replaced declaration is 15 characters long; if it were not found, replace would throw and
    // fail the test.
    std::wstring broken = good;
    // A declaration without type: the script does not read.
    broken.replace(broken.find(L"HmiSpeed : INT;"), 15, L"HmiSpeed : ;");

    CPlcObjList keptVars, keptProcs;
    // A marker variable: if a failed load cleared or filled the list, the names would no longer be
    // just Old.
    keptVars.AddTail(new CPlcVar(L"Old", L"BOOL"));
    // Without a callback: false, lists unchanged.
    qe::hmi::SetUserInteraction(nullptr);
    EXPECT_FALSE(CPageCode::LoadScriptCodeWithRetry(&keptVars, &keptProcs, broken));
    EXPECT_EQ(NamesOf(keptVars), std::vector<std::wstring>{L"Old"});

    // A user who gives up: asked once, lists unchanged.
    FakeUserInteraction user;
    qe::hmi::SetUserInteraction(&user);
    EXPECT_FALSE(CPageCode::LoadScriptCodeWithRetry(&keptVars, &keptProcs, broken));
    // Asserted and not just expected, because the next line reads the first question.
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_FALSE(user.questions[0].messages.empty()) << "the errors are shown to the user";
    EXPECT_EQ(NamesOf(keptVars), std::vector<std::wstring>{L"Old"});

    // A user who repairs the text: the second try succeeds.
    user.questions.clear();
    // The answer changes the script through the reference and returns true to ask for another try.
    // The fake without an answer set makes the load give up.
    user.answer = [&good](std::wstring& script) {
        script = good;
        return true;
    };
    EXPECT_TRUE(CPageCode::LoadScriptCodeWithRetry(&keptVars, &keptProcs, broken));
    EXPECT_EQ(user.questions.size(), 1u);
    // The recorded question holds the text as it was shown, before the answer replaced it.
    EXPECT_EQ(user.questions[0].script, broken);
    // The list of procedures was empty until now, so both names come from the repaired text.
    EXPECT_EQ(NamesOf(keptProcs), (std::vector<std::wstring>{L"HmiOnOpen", L"HmiOnClose"}));
}

TEST(ScriptTest, PageScriptGoesThroughTheProcedureManager)
{
    HmiSettings settings;
    CPageCode::SetVersion(CurrentFileVersion);
    CPageCode code;
    CPageProcManager procs;
    BuildFixture(code, procs);
    // A correct project text serves as the base; the test damages one declaration in it and leaves
    // the rest readable.
    const std::string text = WriteProject(code, &procs);

    // A broken script on reading: the user is asked; given up, the page reads and keeps the script as it was
    // written (noted), so that writing the project back loses none of it.
    std::string broken = text;
    const std::size_t at = broken.find("HmiLoads : INT;");
    // Guards the replace below, which would throw on a position that does not exist. The text
    // searched for is 15 characters long, the number replaced.
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, 15, "HmiLoads : ;");
    FakeUserInteraction user;
    qe::hmi::SetUserInteraction(&user);
    CPageCode failed;
    CPageProcManager failedProcs;
    {
        // The notes object is created before the reading, so that the note about the script lands
        // in it.
        qe::hmi::CReadNotes notes;
        EXPECT_TRUE(ReadProject(failed, broken, &failedProcs));
        EXPECT_EQ(user.questions.size(), 1u);
        ASSERT_EQ(notes.Notes().size(), 1u);
        EXPECT_EQ(notes.Notes()[0].kind, qe::hmi::ReadNoteKind::ScriptNotRead);
        // The broken declaration must come back literally, which a script generated anew from the
        // loaded lists could not give.
        EXPECT_NE(WriteProject(failed, &failedProcs).find("HmiLoads : ;"), std::string::npos);
    }

    // A page without name neither reads nor writes the project's global script.
    CPageProcManager globalProcs;
    // An empty page name addresses the global module. A page without a name could therefore mix
    // its script with the global one, and this procedure shows whether that happens.
    globalProcs.CreateProc(L"", L"GlobalStart");
    CXmlDocument nameless;
    // The PAGE element has no name attribute but a readable script, so a missing Stray below
    // cannot be put down to a syntax error.
    ASSERT_TRUE(nameless.LoadText(LR"(<PAGE><OBJECTS/><EVENTS/><ACTIONS/><SCRIPT><![CDATA[VAR_GLOBAL
    Stray : INT;
END_VAR
]]></SCRIPT></PAGE>)"));
    // The caller owns the returned control; the smart pointer deletes it at the end of the test.
    std::unique_ptr<CPageCodeObj> page(
        CPageCode::GenControlFromXML(nameless, nameless.document_element(), PAGEOBJ_WND, &globalProcs));
    ASSERT_TRUE(page);
    EXPECT_NE(globalProcs.GetProc(L"", L"GlobalStart"), nullptr);
    EXPECT_FALSE(globalProcs.ExistsVar(L"", L"Stray"));
    CXmlDocument written;
    page->SerializeXML(written, qe::xml::AppendElement(written, L"PAGE"), &globalProcs);
    // The manager does hold a global procedure at this point, so a SCRIPT element here would mean
    // that the page wrote the global script as its own.
    EXPECT_FALSE(written.document_element().child("SCRIPT"));

    // Without manager no script is written or read.
    CPageCode plain;
    // Uses the broken text on purpose: with no manager its script is not looked at, and the
    // project still reads.
    ASSERT_TRUE(ReadProject(plain, broken, nullptr));
    EXPECT_EQ(WriteProject(plain, nullptr).find("SCRIPT"), std::string::npos);
}

TEST(ScriptTest, TemplateVariablesMustExistInTheModule)
{
    // The module holds just Level and Index; Missing and Other in the table stand for names it
    // lacks.
    CPagePlcModule module(L"Page");
    module.AddVar(new CPlcVar(L"Level", L"INT"));
    module.AddVar(new CPlcVar(L"Index", L"INT"));
    struct Case {
        const wchar_t* name;
        bool constants;
        const wchar_t* result;
    };
    // A name passes when the module has the variable and, for an array access, also the variable
    // used as index. "Level[Other]" fails on the index alone, while "Level[3]" passes even with
    // constants off, as that flag concerns a number standing on its own, such as "12".
    const Case cases[] = {
        {L"12", true, L"12"},
        {L"12", false, L""},
        {L"Level", false, L"Level"},
        {L"Missing", false, L""},
        {L"Level[Index]", false, L"Level[Index]"},
        {L"Level[Other]", false, L""},
        {L"Level[3]", false, L"Level[3]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPageCode::GetTemplateVar(c.name, &module, c.constants), c.result)
            << std::string(c.name, c.name + wcslen(c.name));
    // Without a module the result is empty, even for a call that accepts constants.
    EXPECT_EQ(CPageCode::GetTemplateVar(L"Level", nullptr, true), L"");

    // With nothing in front of the bracket there is no name to cut out, so the text comes back
    // whole.
    EXPECT_EQ(CPagePlcModule::GetNameWithoutArray(L"[3]"), L"[3]");
    EXPECT_EQ(CPagePlcModule::GetNameWithoutArray(L"Level[3]"), L"Level");
    EXPECT_EQ(CPagePlcModule::GetIndexNameOfArray(L"Level[Index]"), L"Index");
    // A numeric index gives an empty name, so there is no variable to look up for it.
    EXPECT_EQ(CPagePlcModule::GetIndexNameOfArray(L"Level[3]"), L"");
    // Both brackets are present but in the wrong order, so there is no index between them.
    EXPECT_EQ(CPagePlcModule::GetIndexNameOfArray(L"Level]x["), L"");

    // The page drops event procedures the module lacks.
    CPageCodeWnd page;
    page.SetEventCode(L"OnLoad", L"Known");
    page.SetEventCode(L"OnTimer", L"Unknown");
    // Has to come before TransformInTemplate, which compares the event procedures with what the
    // module holds at that moment.
    module.AddProc(new CPlcProgram(L"Known", TYSRC_ST));
    page.TransformInTemplate(&module);
    EXPECT_EQ(page.GetEventCode(L"OnLoad"), L"Known");
    EXPECT_EQ(page.GetEventCode(L"OnTimer"), L"");
}

// Follows one manager from creation through renaming to the reset. Each step builds on the one
// before: the procedure Open created in Main is looked for again after the refused replacement and
// after the move.
TEST(ScriptTest, ProcedureManagerModules)
{
    CPageProcManager procs;
    EXPECT_NE(procs.CreateProc(L"", L"Start"), nullptr) << "the global events";
    EXPECT_EQ(procs.GetGlobEventList()->GetCount(), 1u);
    EXPECT_EQ(procs.CreateProc(L"Nowhere", L"Start"), nullptr) << "a page without module";
    // The module has to exist first; the line above shows that creating a procedure does not
    // create it.
    ASSERT_NE(procs.CreatePagePLCModule(L"Main"), nullptr);
    ASSERT_NE(procs.CreateProc(L"Main", L"Open"), nullptr);
    EXPECT_EQ(procs.CreateProc(L"Main", L"Open"), nullptr) << "exists";
    // No language is passed to CreateProc; new procedures are in ST.
    EXPECT_EQ(static_cast<CPlcProgram*>(procs.GetProc(L"Main", L"Open"))->GetLanguage(), TYSRC_ST);
    // The global module is refused under its own name and under the empty name that stands for it.
    EXPECT_FALSE(procs.RemovePagePLCModule(L"$Global"));
    EXPECT_FALSE(procs.RemovePagePLCModule(L""));
    procs.SetPagePlcModule(L"", new CPagePlcModule(L"x")) /* not taken */;
    procs.SetPagePlcModule(L"Main", nullptr);
    // Passing null for Main must not remove its module, so the procedure is still found.
    EXPECT_NE(procs.GetPagePLCModule(L"Main")->GetProc(L"Open"), nullptr);

    // Renaming a page onto a stale module of the new name: the stale one goes, the moved one stays.
    procs.CreatePagePLCModule(L"Stale")->AddVar(new CPlcVar(L"Old", L"INT"));
    ASSERT_TRUE(procs.MovePagePLCModule(L"Main", L"Stale"));
    EXPECT_EQ(procs.GetPagePLCModule(L"Main"), nullptr);
    EXPECT_NE(procs.GetPagePLCModule(L"Stale")->GetProc(L"Open"), nullptr);
    // Old belonged to the module that was replaced. Finding it here would mean that the two
    // modules had been merged.
    EXPECT_EQ(procs.GetPagePLCModule(L"Stale")->GetVar(L"Old"), nullptr);
    EXPECT_FALSE(procs.MovePagePLCModule(L"Main", L"Other")) << "the old name has no module";

    CPlcVar* ev = procs.CreateVarInEv(L"EvVar");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(procs.CreateVarInEv(L"EvVar"), nullptr) << "the name is taken";
    CPlcVar* global = procs.CreateGlobalVar(L"G", TYVAR_INT);
    // Asserted because the next line dereferences the pointer.
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetType().GetTypeNameText(), L"INT");
    EXPECT_TRUE(procs.ExistsVar(L"", L"G"));

    procs.Reset();
    EXPECT_EQ(procs.GetGlobEventList()->GetCount(), 0u);
    EXPECT_EQ(procs.GetPagePLCModule(L"Stale"), nullptr);
    EXPECT_NE(procs.GetPagePLCModule(L""), nullptr) << "the global module survives";
}

// The name of each program decides where it goes. After the prefix PagEv, the text up to the first
// underscore is the page and the rest is the procedure: "PagEvMy_Page_Click" gives page My and
// procedure Page_Click, not page My_Page. PagVar carries the variables of a page, GlobEv_ a global
// procedure, and a program with none of these prefixes is left out.
TEST(ScriptTest, LoadDistributesProceduresAndVariablesByPrefix)
{
    TempFolder folder;
    folder.Write("hmi.plc", R"(VAR_GLOBAL
    GlobalCount : INT;
END_VAR
PROGRAM PagEvMy_Page_Click
HmiClicks := 1;
END_PROGRAM
PROGRAM PagEvMain_OnOpen
HmiClicks := 2;
END_PROGRAM
PROGRAM PagEvNoBar
HmiClicks := 3;
END_PROGRAM
PROGRAM PagVarMain
VAR
    HmiClicks : INT;
END_VAR
END_PROGRAM
PROGRAM GlobEv_OnStart
GlobalCount := 0;
END_PROGRAM
PROGRAM Other
GlobalCount := 1;
END_PROGRAM
)");
    CPageProcManager procs;
    {
        // Catches the report that loading without an error list raises, so that it can be counted.
        ProgramErrorCatcher catcher;
        EXPECT_FALSE(procs.Load(folder(("hmi.plc")))) << "no error list";
        EXPECT_EQ(catcher.texts.size(), 1u);
    }
    CPlcErrors errors;
    // Has to be set before Load. The list is a local of this test and is used by each load that
    // follows.
    procs.m_errors = &errors;
    // On failure the message shows the length of the first error text as a row of x characters.
    // GoTop comes first in the comma expression so that the reading starts at the first error.
    ASSERT_TRUE(procs.Load(folder("hmi.plc")))
        << (errors.GoTop(), std::string(errors.GetNextErrorString().size(), 'x'));
    ASSERT_NE(procs.GetPagePLCModule(L"My"), nullptr);
    EXPECT_NE(procs.GetPagePLCModule(L"My")->GetProc(L"Page_Click"), nullptr);
    // Main gets its procedure from one program and its variable from another further down in the
    // file, so both must end up in the same module.
    EXPECT_NE(procs.GetPagePLCModule(L"Main")->GetProc(L"OnOpen"), nullptr);
    EXPECT_NE(procs.GetPagePLCModule(L"Main")->GetVar(L"HmiClicks"), nullptr);
    EXPECT_EQ(procs.GetPagePLCModule(L"NoBar"), nullptr) << "a name without _ is skipped";
    EXPECT_NE(procs.GetProc(L"", L"OnStart"), nullptr);
    EXPECT_EQ(procs.GetProc(L"", L"Other"), nullptr);
    EXPECT_TRUE(procs.ExistsVar(L"", L"GlobalCount"));

    // The page name is complete, but nothing follows the underscore.
    folder.Write("empty_tail.plc", "PROGRAM PagEvMain_\nEND_PROGRAM\n");
    EXPECT_FALSE(procs.Load(folder("empty_tail.plc"))) << "an empty procedure name";
    EXPECT_FALSE(procs.Load(L""));
    // Clears what earlier loads may have left, so the count below belongs to broken.plc alone.
    errors.Reset();
    folder.Write("broken.plc", "PROGRAM PagEvMain_X\nVAR x : ; END_VAR\nEND_PROGRAM\n");
    EXPECT_FALSE(procs.Load(folder("broken.plc")));
    EXPECT_GT(errors.NumErrors(), 0);
}

// The judge: the generated script as an auxiliary source of the example project, built by Dravonixc.
TEST(ScriptTest, DravonixcBuildsTheGeneratedScriptAsAnAuxiliarySource)
{
    // The compiler is a separate program in the binary folder; where it is absent the test is
    // skipped and not failed.
    const std::filesystem::path dravonixc = std::filesystem::path(QE_BIN_DIR) / "dravonixc";
    if (!std::filesystem::exists(dravonixc))
        GTEST_SKIP() << "dravonixc is not built";
    CPlcObjList variables, procedures;
    FillScript(variables, procedures);
    const std::wstring script = CPageCode::GenerateScriptCode(&variables, &procedures);

    TempFolder folder;
    const std::filesystem::path project = folder.path() / "conveyor";
    // Works on a copy in the temporary folder, because the project file is changed and the build
    // writes its output next to it.
    std::filesystem::copy(std::filesystem::path(QE_TEST_DATA) / "../../../examples/conveyor", project,
                          std::filesystem::copy_options::recursive);
    std::ifstream in(project / "conveyor.plcprj", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The same file is written again below, so the reading stream is closed first.
    in.close();
    const std::size_t aux = text.find("<aux></aux>");
    ASSERT_NE(aux, std::string::npos);
    // The 11 characters are the empty aux element. CDATA lets the script stand unescaped, and the
    // conversion is needed because the script is a wide string while the project file is handled
    // as bytes.
    text.replace(aux, 11, "<aux><src name=\"PageScript.plc\"><![CDATA[" + qe::xml::ToUtf8(script) + "]]></src></aux>");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // compiler opens the file.
    std::ofstream(project / "conveyor.plcprj", std::ios::binary | std::ios::trunc) << text;

    const auto [status, output] = RunTool(dravonixc.string() + " " + (project / "conveyor.plcprj").string() + " /R /c");
    EXPECT_EQ(status, 0) << output;
    // No message line ("...: error C1234: ...", "warning G..."), and a clean summary: a refused auxiliary
    // source would be dropped and the run still end "done".
    EXPECT_FALSE(std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase))) << output;
    EXPECT_NE(output.find("Dravonixc: done (0 error(s), 0 warning(s)"), std::string::npos) << output;
    // If the listing is missing, the text stays empty and both searches below fail. The program
    // names appear there in upper case.
    std::ifstream listing(project / "conveyor.lst");
    const std::string code((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
    EXPECT_NE(code.find("; PROGRAM HMIONOPEN"), std::string::npos) << "the procedures were compiled";
    EXPECT_NE(code.find("; PROGRAM HMIONCLOSE"), std::string::npos);
}

} // namespace
