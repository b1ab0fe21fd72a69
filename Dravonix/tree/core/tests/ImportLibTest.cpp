// Library import on a copy of the example project opened in the project manager's headless IDE: merge rules
// read from an INI python's configparser wrote; clashes resolved by the rules (automatic rename, identical
// variables, do nothing, take from library) with the merge log checked line by line; the plain import's stop
// at a clash and the refused save; group merges; the conversion of old graphic bodies (xmllint, read back); the
// import dialog's refusals. Libraries are written as IEC text with the compiler core's own writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#undef QE_TEST_DATA
// Set ahead of IdeTestSupport.h so that a use of the macro there or further down expands to the
// project core's test data. The #undef before it keeps a value already given by the build from
// causing a redefinition conflict.
#define QE_TEST_DATA QE_PRJCORE_TEST_DATA
#include "IdeTestSupport.h"

#include "Dravonix/tree/core/FolderDoc.h"
#include "Dravonix/tree/core/ImportLibMng.h"
#include "QeBase/EncDecode.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "QeTranslator/tests/graph/GraphFixtures.h"
#include "os/Profile.h"

namespace {
using namespace idetest;

// Source of the project that each fixture test opens. The tests depend on its details: speed has
// an initial value, level is an INT, Motor and Main are taken names of two different object kinds,
// and byteA and tiny occupy the first byte of the two data blocks that AddDataBlocks creates.
// Changing a name, type or address here changes which library objects clash.
const wchar_t* const kMain = LR"(VAR_GLOBAL
	speed : INT := 5;
	level : INT;
	byteA AT %MB60000.0 : BYTE;
	tiny AT %MB60011.0 : BYTE;
END_VAR
FUNCTION_BLOCK Motor
VAR_INPUT
	run : BOOL;
END_VAR
{CODE:ST}
run := run;
END_FUNCTION_BLOCK
PROGRAM Main
VAR
	a : INT;
END_VAR
{CODE:IL}
LD 1
END_PROGRAM
)";

// Reads the file byte for byte. A file that can't be opened gives an empty string instead of an
// error, so a log that was not written shows up in the caller's own checks.
std::string ReadFile(const std::wstring& path)
{
    std::ifstream in(WideToUtf8String(path), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Splits at line feeds and drops them. Empty lines in the middle are kept, but a final line feed
// adds no extra entry: "a\n\nb\n" gives "a", "" and "b". The log checks use fixed indexes and rely
// on this.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Opens a new project for each test. A test builds a CPlcModule in memory, Library writes it to a
// file, Manager supplies an import manager whose questions and dialogs are answered from the
// members below, and ImportAll loads the file and runs the import. The callbacks record what they
// were asked in the same members, so a test sets answers and saveAnswer before the import and
// reads asked, dialogs and reloads after it.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Case sensitivity is a static setting shared by the whole process. It is saved before the
        // project opens and put back in TearDown, so one test can't change name lookups in the
        // next.
        m_case = CPlcObject::GetCaseSensitivity();
        path = MakeProject(dir, kMain);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use ide and
        // the main module without checking them again.
        ASSERT_FALSE(path.empty());
        ide = std::make_unique<HeadlessIde>();
        ASSERT_TRUE(ide->UiOpen(path));
        // The tests look up objects of the main module straight away, so SetUp waits until
        // preprocessing has ended.
        ASSERT_TRUE(ide->WaitFor(prj::PRJEVT_PREPROCESS_END));
    }
    void TearDown() override
    {
        // The IDE goes first, while the project folder still exists and before the static setting
        // is restored beneath it.
        ide.reset();
        CPlcObject::SetCaseSensitivity(m_case);
    }
    CPlcModule& Main() { return *ide->manager->GetMainModule(); }
    // Null when the name is absent, which the tests use to show that an object was not imported.
    // One call serves both function blocks and programs.
    CPlcObject* Find(const std::wstring& name) { return Main().FindObject(name, 0xFFFFFFFFu); }

    // A text library of the module's objects.
    std::wstring Library(CPlcModule& module, const std::string& name = "lib.pll")
    {
        // The module is written out and later read back by LoadLibrary, so the import works on
        // parsed objects and not on the ones the test built. A test that needs a second library
        // passes another file name.
        CPlcSource writer(true);
        writer.SaveModule(module, nullptr);
        dir.Write(name, WideToUtf8String(writer.GetSourceText()));
        return dir(name);
    }
    // Returns a raw pointer that the caller passes on to AddVar. The group name is set before
    // that, and it is the name under which GetGroup finds the variable's group once the library is
    // loaded.
    static CPlcVar* Var(const std::wstring& name, const std::wstring& type, const std::wstring& group,
                        const std::wstring& description = {})
    {
        auto* var = new CPlcVar(name, type);
        var->SetGroupName(group);
        var->SetDescription(description);
        return var;
    }
    // An import manager with a frozen clock and scripted answers.
    std::unique_ptr<CImportLibMng> Manager()
    {
        auto mng = std::make_unique<CImportLibMng>(ide->manager.get());
        // std::tm counts months from 0 and years from 1900, so month 2 and year 124 mean March
        // 2024. The log header therefore reads 05-03-2024 14:15:02 and the file name ends in
        // 05032024_141502.
        mng->Clock = [] {
            std::tm when{};
            when.tm_mday = 5;
            when.tm_mon = 2;
            when.tm_year = 124;
            when.tm_hour = 14;
            when.tm_min = 15;
            when.tm_sec = 2;
            return when;
        };
        // Serves the save question as well as the closing notice, so asked holds both kinds of
        // text in order. saveAnswer is read at the time of the call, so a test may change it after
        // creating the manager. The callbacks capture the fixture, and the manager must not
        // outlive it.
        mng->Ask = [this](const std::wstring& text, unsigned) {
            asked.push_back(text);
            return saveAnswer;
        };
        // Plays back answers from the front, one for each dialog. An empty text leaves the name as
        // the import passed it in, and a dialog beyond the scripted ones is cancelled, so an
        // unexpected clash can't hang the test. A null library object is recorded as "-".
        mng->ImportDialog = [this](CPlcObject*, CPlcObject* library, bool overwrite, std::wstring& name) {
            dialogs.push_back(library ? library->GetName() : L"-");
            overwriteOffered.push_back(overwrite);
            if (answers.empty())
                return libimport::kDlgCancel;
            auto [result, text] = answers.front();
            answers.erase(answers.begin());
            if (!text.empty())
                name = text;
            return result;
        };
        mng->AfterImport = [this](pugi::xml_document*) { ++reloads; };
        return mng;
    }
    // Loads the library and imports every object of it through ImportObjects.
    int ImportAll(CImportLibMng& mng, const std::wstring& library, const CImportMergeRules* rules, bool interactive)
    {
        // Stays -1 when the library does not load, which keeps a failed load apart from the 0 that
        // the tests expect of a successful import.
        int result = -1;
        ide->Ui([&] {
            if (mng.LoadLibrary(library) != CImportLibMng::LoadOk)
                return;
            CPlcModule& lib = *mng.GetLibrary();
            // Queues the objects one by one; nothing is merged until ImportObjects runs. Variables
            // are queued singly out of their groups, so this path does not offer a group as a
            // whole. The group tests queue the CPlcVarGroup themselves.
            for (CPlcObjList* list : {&lib.GetFunctions(), &lib.GetPrograms(), &lib.GetFunctionBlocks()})
                for (CPlcObject* object : *list)
                    mng.ImportObject(object);
            for (CPlcObject* group : lib.GetGlobalVars().GetVarGroups())
                for (CPlcObject* var : static_cast<CPlcVarGroup*>(group)->GetVarList())
                    mng.ImportObject(var);
            result = mng.ImportObjects(rules, interactive);
        });
        return result;
    }
    // Gives the four clash rules the same action, and tests that need a mixture overwrite single
    // fields afterwards. pastedMappedVar keeps its default.
    static CImportMergeRules Rules(int action)
    {
        CImportMergeRules rules;
        rules.enabled = 1;
        rules.diffTypeObjExists = rules.otherPlcObjExists = rules.variableExists = rules.variableOverlaps = action;
        return rules;
    }
    // The project path without its extension plus the stamp of the frozen clock. Each merge in a
    // test therefore writes to the same name, and tests that run several merges remove the old log
    // in between.
    std::wstring LogPath() const
    {
        return std::filesystem::path(path).replace_extension().wstring() + L"_merge_05032024_141502.log";
    }

    // Declared before ide, so it is destroyed after it: members are destroyed in reverse order and
    // the folder must outlast the IDE that has the project open.
    TempFolder dir;
    std::wstring path;
    std::unique_ptr<HeadlessIde> ide;
    std::vector<std::wstring> asked, dialogs;
    std::vector<bool> overwriteOffered;
    // Scripted dialog results, each with the name to enter. An empty name keeps the proposed one.
    std::vector<std::pair<int, std::wstring>> answers;
    int saveAnswer = prj::IDYES;
    int reloads = 0;

private:
    bool m_case = false;
};

TEST(ImportMergeRules, NamesAndCodesBothWaysFromAnIniWrittenByConfigparser)
{
    TempFolder dir;
    const std::string ini = WideToUtf8String(dir("rules.ini"));
    // The file comes from Python's own configparser so that Load is tested against that writer's
    // spacing and layout. Setting optionxform to str keeps the keys as written, since the parser
    // otherwise lower-cases them. The test needs python3 on the path.
    const std::string script = "import configparser\n"
                               "p = configparser.ConfigParser()\n"
                               "p.optionxform = str\n"
                               "p['Import merge'] = {'enabled': '1', 'diff_type_obj_exists': 'autorename',\n"
                               "  'variable_overlaps': 'autorealloc', 'variable_exists': 'get_external',\n"
                               "  'other_plc_obj_exists': 'nonsense', 'pasted_mapped_var': ''}\n"
                               "p.write(open('" + ini + "', 'w'))\n";
    dir.Write("write.py", script);
    ASSERT_EQ(std::system(("python3 " + WideToUtf8String(dir("write.py"))).c_str()), 0);
    // The braces matter: with parentheses this line would declare a function taking a path named
    // ini, and not an object.
    qe::Profile profile{std::filesystem::path(ini)};
    CImportMergeRules rules;
    rules.Load(profile);
    EXPECT_TRUE(rules.IsEnabled());
    EXPECT_EQ(rules.diffTypeObjExists, CImportMergeRules::AutoRename);
    EXPECT_EQ(rules.variableOverlaps, CImportMergeRules::AutoRealloc);
    EXPECT_EQ(rules.variableExists, CImportMergeRules::GetExternal);
    // Unknown and empty names read as ask.
    EXPECT_EQ(rules.otherPlcObjExists, CImportMergeRules::Ask);
    EXPECT_EQ(rules.pastedMappedVar, CImportMergeRules::Ask);
    const wchar_t* names[] = {L"do_nothing", L"ask", L"autorename", L"autorealloc", L"get_external"};
    // The position in names is the action code, so this pins both the order of the codes and the
    // two conversions: 0 is do_nothing and 4 is get_external. Codes on either side of that range
    // give an empty name.
    for (int code = 0; code < 5; ++code) {
        EXPECT_EQ(CImportMergeRules::ActionName(code), names[code]);
        EXPECT_EQ(CImportMergeRules::ActionFromName(names[code]), code);
    }
    EXPECT_EQ(CImportMergeRules::ActionName(5), L"");
    EXPECT_EQ(CImportMergeRules::ActionName(-1), L"");
}

TEST_F(ImportTest, AutorenameGivesMotor0ThenMotor1AndTheLogSaysSo)
{
    CPlcModule lib(L"LIB");
    // Same kind and name as the project's Motor but with another body, so the rule for objects of
    // the same type applies.
    auto* motor = new CPlcFunctionBlock(L"Motor", TYSRC_ST);
    motor->SetSourceText(L"run := NOT run;");
    lib.AddObject(motor);
    const std::wstring library = Library(lib);
    const CImportMergeRules rules = Rules(CImportMergeRules::AutoRename);
    auto first = Manager();
    ASSERT_EQ(ImportAll(*first, library, &rules, true), 0);
    EXPECT_NE(Find(L"Motor_0"), nullptr);
    const std::string log = ReadFile(LogPath());
    const auto lines = Lines(log);
    // Fixed layout of the log: a header, the "Actions:" title, four rule lines, a blank line, the
    // column titles, and from index 8 one row for each object. The size is asserted first because
    // the checks below index directly.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Executed merge on import (05-03-2024 14:15:02 )");
    EXPECT_EQ(lines[1], "Actions:");
    EXPECT_EQ(lines[2], "\tObjects with different types (same name): autorename");
    EXPECT_EQ(lines[3], "\tObject with same type (same name, not variables): autorename");
    EXPECT_EQ(lines[4], "\tVariables with the same name: autorename");
    EXPECT_EQ(lines[5], "\tVariables overlapped: autorename");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "| Object in project | Object in library | Object overlapped | Object imported");
    // The third cell is filled with underscores because nothing was overlapped. The fourth shows
    // the name after the rename.
    EXPECT_EQ(lines[8], "|Function block Motor( desc:  )|Function block Motor( desc:  )|______|"
                        "Function block Motor_0( desc:  )|");
    // The notice names the count and the log.
    ASSERT_EQ(asked.size(), 1u);
    // A single entry also shows that no save question came up for the unmodified project.
    EXPECT_EQ(asked[0], L"Import performed on 1 objects. See " + LogPath() + L" for details.");
    EXPECT_EQ(reloads, 1);

    // The second merge writes to the same log name, so the first log is removed. The modified flag
    // that the first import left behind is cleared, so the second run does not start with a save
    // question.
    std::filesystem::remove(WideToUtf8String(LogPath()));
    ide->Ui([&] { ide->manager->SetModifiedFlag(false); });
    auto second = Manager();
    ASSERT_EQ(ImportAll(*second, library, &rules, true), 0);
    // Motor_0 is taken by the first run, so the rename goes on to the next number.
    EXPECT_NE(Find(L"Motor_1"), nullptr);
}

TEST_F(ImportTest, IdenticalVariableIsLeftAloneButCountedAndDoNothingLogsTwoCells)
{
    CPlcModule lib(L"LIB");
    // speed as the project declares it (identical), level of another type (a clash), fresh one new.
    lib.GetGlobalVars().AddVar(Var(L"speed", L"INT", L"Ungrouped_vars"));
    lib.GetGlobalVars().AddVar(Var(L"level", L"DINT", L"Ungrouped_vars"));
    lib.GetGlobalVars().AddVar(Var(L"fresh", L"BOOL", L"Ungrouped_vars"));
    CPlcVar* speed = Main().GetGlobalVars().FindVar(L"speed");
    ASSERT_NE(speed, nullptr);
    // The project declares speed with an initial value of 5 and Var sets none. Without copying it
    // the two variables would differ and speed would count as a clash, not as identical.
    lib.GetGlobalVars().FindVar(L"speed")->SetInit(speed->GetInit());
    const std::wstring library = Library(lib);
    const CImportMergeRules rules = Rules(CImportMergeRules::DoNothing);
    auto mng = Manager();
    ASSERT_EQ(ImportAll(*mng, library, &rules, true), 0);
    EXPECT_EQ(Main().GetGlobalVars().FindVar(L"level")->GetTypeName(), L"INT");
    EXPECT_NE(Main().GetGlobalVars().FindVar(L"fresh"), nullptr);
    ASSERT_EQ(asked.size(), 1u);
    // The count covers the queued objects, including the two that left the project unchanged.
    EXPECT_NE(asked[0].find(L"Import performed on 3 objects."), std::wstring::npos) << asked[0];
    const auto lines = Lines(ReadFile(LogPath()));
    int two = 0, four = 0;
    for (std::size_t i = 8; i < lines.size(); ++i) {
        // Each cell is closed by a bar and the row opens with one, so the cells are the bars less
        // one: "|a|b|" has three bars and two cells, and a full row has five bars and four cells.
        const auto cells = std::count(lines[i].begin(), lines[i].end(), '|') - 1;
        (cells == 2 ? two : four) += 1;
        // A search from the end limited to position 0 is a starts-with test. The first cell is a
        // placeholder because the project has no object named fresh.
        if (lines[i].find("fresh") != std::string::npos)
            EXPECT_EQ(lines[i].rfind("|______|", 0), 0u) << lines[i];
    }
    EXPECT_EQ(two, 2);  // speed (identical) and level (do nothing)
    EXPECT_EQ(four, 1); // fresh
}

TEST_F(ImportTest, TakeFromLibraryReplacesTheProjectObject)
{
    CPlcModule lib(L"LIB");
    auto* motor = new CPlcFunctionBlock(L"Motor", TYSRC_ST);
    motor->SetSourceText(L"run := FALSE;");
    lib.AddObject(motor);
    const CImportMergeRules rules = Rules(CImportMergeRules::GetExternal);
    auto mng = Manager();
    ASSERT_EQ(ImportAll(*mng, Library(lib), &rules, true), 0);
    auto* now = dynamic_cast<CPlcProgram*>(Find(L"Motor"));
    ASSERT_NE(now, nullptr);
    // The project's own body is "run := run;", so FALSE can only have come from the library.
    EXPECT_NE(now->GetSourceText().find(L"FALSE"), std::wstring::npos);
    // The object taken over must belong to the project and no longer carry the library mark.
    EXPECT_FALSE(now->IsLibrary());
}

TEST_F(ImportTest, PlainImportStopsAtAClashWithADistinctCodeAndKeepsWhatItAdded)
{
    CPlcModule lib(L"LIB");
    lib.AddObject(new CPlcFunctionBlock(L"Fan", TYSRC_ST));
    lib.AddObject(new CPlcFunctionBlock(L"Motor", TYSRC_ST));
    lib.AddObject(new CPlcFunctionBlock(L"Pump", TYSRC_ST));
    auto mng = Manager();
    // Without rules and without interaction nobody can resolve the clash, so the import ends at
    // Motor. Fan came before it and stays; Pump comes after it and is not counted, which leaves
    // one imported object.
    EXPECT_EQ(ImportAll(*mng, Library(lib), nullptr, false), libimport::kStoppedAtClash);
    EXPECT_NE(Find(L"Fan"), nullptr);
    // The project was reloaded for what was added.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(mng->LastImportedCount(), 1);
}

TEST_F(ImportTest, InteractiveClashAnswers)
{
    CPlcModule lib(L"LIB");
    lib.AddObject(new CPlcFunctionBlock(L"Motor", TYSRC_ST));
    lib.AddObject(new CPlcProgram(L"Main", TYSRC_ST));
    lib.AddObject(new CPlcFunctionBlock(L"Pump", TYSRC_ST));
    const std::wstring library = Library(lib);
    // Motor renamed in the dialog, Main skipped with Escape: Pump still arrives.
    answers = {{libimport::kDlgOk, L"Motor2"}, {libimport::kDlgEscape, L""}};
    auto mng = Manager();
    CImportMergeRules off;
    ASSERT_EQ(ImportAll(*mng, library, &off, true), 0);
    // Default rules leave both clashes to the dialog. Pump has no counterpart in the project, so
    // it causes no third call.
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_NE(Find(L"Motor2"), nullptr);
    EXPECT_NE(Find(L"Motor"), nullptr);
    EXPECT_NE(Find(L"Pump"), nullptr);
    EXPECT_EQ(Find(L"Main")->GetObjType(), PLCOBJ_PROGRAM);
}

TEST_F(ImportTest, ADeclinedOrFailedSaveStopsTheMergeBeforeAnythingChanges)
{
    CPlcModule lib(L"LIB");
    lib.AddObject(new CPlcFunctionBlock(L"Pump", TYSRC_ST));
    const std::wstring library = Library(lib);
    const CImportMergeRules rules = Rules(CImportMergeRules::AutoRename);
    // A modified project is what makes the merge ask for a save first. Both blocks below start
    // from this state.
    ide->Ui([&] { ide->manager->SetModifiedFlag(true); });
    bool closed = false;
    {
        saveAnswer = prj::IDNO;
        auto mng = Manager();
        // Closing the windows comes after a successful save. The flag shows that neither a "no"
        // nor a failed save gets that far.
        mng->CloseAllWindows = [&] { closed = true; };
        EXPECT_EQ(ImportAll(*mng, library, &rules, true), CImportLibMng::ImportNotSaved);
    }
    {
        saveAnswer = prj::IDYES;
        auto mng = Manager();
        // The question is answered with yes here, but the save itself fails. The result code is
        // the same as for a declined save.
        mng->SaveProject = [] { return false; };
        mng->CloseAllWindows = [&] { closed = true; };
        EXPECT_EQ(ImportAll(*mng, library, &rules, true), CImportLibMng::ImportNotSaved);
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(Find(L"Pump"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(WideToUtf8String(LogPath())));
}

TEST_F(ImportTest, GroupMergeAddsOnlyTheMissingVariablesAndRenameOffersItAgain)
{
    CPlcVarGroup* project = nullptr;
    ide->Ui([&] {
        // A fatal assertion inside a lambda leaves just the lambda, not the test. That is why
        // project is checked again after the call.
        ASSERT_EQ(ide->manager->NewVarGroup(L"Drives", -2, &project, 0), CPrjManager::NEWOBJ_OK);
        project->AddVar(Var(L"torque", L"INT", L"Drives"));
        // The group also keeps its declaration as text, and that text is active. A merge has to
        // extend both the variable list and the text, and the test checks each of them.
        project->GetIECDeclaration().SetIECDeclarationString(L"VAR_GLOBAL\n\ttorque : INT;\nEND_VAR\n");
        project->GetIECDeclaration().SetIECDeclarationActive(true);
    });
    ASSERT_NE(project, nullptr);
    CPlcModule lib(L"LIB");
    lib.GetGlobalVars().AddVar(Var(L"torque", L"INT", L"Drives"));
    lib.GetGlobalVars().AddVar(Var(L"ramp", L"INT", L"Drives"));
    const std::wstring library = Library(lib);
    answers = {{libimport::kDlgOk, L"Drives"}}; // overwrite: merge into the existing group
    auto mng = Manager();
    ide->Ui([&] {
        ASSERT_EQ(mng->LoadLibrary(library), 0);
        CPlcVarGroup* group = mng->GetLibrary()->GetGlobalVars().GetGroup(L"Drives");
        ASSERT_NE(group, nullptr);
        mng->ImportObject(group);
        CImportMergeRules off;
        EXPECT_EQ(mng->ImportObjects(&off, true), 0);
    });
    // torque exists on both sides and is kept once, ramp is added: two variables, not three.
    EXPECT_EQ(project->GetCount(), 2u);
    EXPECT_NE(project->FindEl(L"ramp"), nullptr);
    const std::wstring text = project->GetIECDeclaration().GetIECDeclarationString();
    EXPECT_NE(text.find(L"ramp"), std::wstring::npos) << WideToUtf8String(text);
    // The compiler's reader takes the extended text back: both variables, in one VAR_GLOBAL section.
    {
        plc::CIecReader reader(text, L"Drives");
        reader.SetDeclarationMode(true);
        std::vector<plc::IecVarSection> sections;
        int kind = 0, headerToken = -1;
        std::wstring header;
        EXPECT_TRUE(reader.ReadDeclarations(sections, kind, header, headerToken)) << WideToUtf8String(text);
        EXPECT_FALSE(reader.HasErrors()) << WideToUtf8String(text);
        std::vector<std::wstring> names;
        for (const plc::IecVarSection& section : sections)
            for (const auto& var : section.vars)
                names.push_back(var->GetName() + L":" + var->GetTypeName());
        // The order counts: the project's torque stays first and the library's ramp follows it.
        EXPECT_EQ(names, (std::vector<std::wstring>{L"torque:INT", L"ramp:INT"})) << WideToUtf8String(text);
    }

    // A rename in the dialog: the group is offered again under its new name and accepted.
    CPlcModule other(L"LIB2");
    other.GetGlobalVars().AddVar(Var(L"brake", L"BOOL", L"Drives"));
    const std::wstring second = Library(other, "lib2.pll");
    // Replaces the script for the second import, where the library again brings a group named
    // Drives that the project already has.
    answers = {{libimport::kDlgOk, L"Drives2"}};
    auto again = Manager();
    ide->Ui([&] {
        ASSERT_EQ(again->LoadLibrary(second), 0);
        again->ImportObject(again->GetLibrary()->GetGlobalVars().GetGroup(L"Drives"));
        CImportMergeRules off;
        EXPECT_EQ(again->ImportObjects(&off, true), 0);
    });
    ASSERT_NE(Main().GetGlobalVars().GetGroup(L"Drives2"), nullptr);
    EXPECT_NE(Main().GetGlobalVars().GetGroup(L"Drives2")->FindEl(L"brake"), nullptr);
}

TEST_F(ImportTest, AnOverwrittenVariableOfAGroupEndsTheGroupMerge)
{
    CPlcModule lib(L"LIB");
    // The project has no group Axis, but it does have an INT named speed in another place. The
    // clash therefore arises for a member while the group is being merged.
    lib.GetGlobalVars().AddVar(Var(L"speed", L"DINT", L"Axis"));
    lib.GetGlobalVars().AddVar(Var(L"accel", L"INT", L"Axis"));
    const std::wstring library = Library(lib);
    // speed clashes with the project's: overwrite it (the dialog keeps its name).
    answers = {{libimport::kDlgOk, L"speed"}};
    auto mng = Manager();
    ide->Ui([&] {
        ASSERT_EQ(mng->LoadLibrary(library), 0);
        mng->ImportObject(mng->GetLibrary()->GetGlobalVars().GetGroup(L"Axis"));
        CImportMergeRules off;
        EXPECT_EQ(mng->ImportObjects(&off, true), 0);
    });
    EXPECT_EQ(dialogs.size(), 1u); // asked once, not again and again
    EXPECT_EQ(Main().GetGlobalVars().FindVar(L"speed")->GetTypeName(), L"DINT");
    ASSERT_NE(Main().GetGlobalVars().GetGroup(L"Axis"), nullptr);
    // The member after the overwritten one must still arrive, so settling the clash does not cost
    // the rest of the group.
    EXPECT_NE(Main().GetGlobalVars().GetGroup(L"Axis")->FindEl(L"accel"), nullptr);
}

TEST_F(ImportTest, OldGraphicBodiesArriveAsXmlAndReadBackTheSame)
{
    CPlcModule lib(L"LIB");
    // The bodies are stored in the old text form. The second argument of Serialize tells ladder
    // from function block diagrams, and the comparison at the end must pass the same value to get
    // comparable text.
    const std::wstring fbdText = graphtest::FbdFixture()->Serialize(false, false);
    const std::wstring ldText = graphtest::LdFixture()->Serialize(false, true);
    auto sfc = graphtest::MakeSfc();
    const std::wstring sfcText = CPlcSFCCode::SerializeSFC(*sfc, false);
    struct {
        const wchar_t* name;
        int language;
        std::wstring body;
    } pous[] = {{L"Diagram", TYSRC_FBD, fbdText}, {L"Ladder", TYSRC_LD, ldText}, {L"Chart", TYSRC_SFC, sfcText},
                {L"Listed", TYSRC_IL, L"LD 1\nST a"},      {L"Texted", TYSRC_ST, L"a := 1;"}};
    for (const auto& p : pous) {
        auto* pou = new CPlcProgram(p.name, p.language);
        pou->SetSourceText(p.body);
        lib.AddObject(pou);
    }
    auto mng = Manager();
    CImportMergeRules off;
    ASSERT_EQ(ImportAll(*mng, Library(lib), nullptr, false), 0);
    for (const auto& p : pous) {
        auto* pou = dynamic_cast<CPlcProgram*>(Find(p.name));
        ASSERT_NE(pou, nullptr) << WideToUtf8String(p.name);
        const std::wstring body = pou->GetSourceText();
        // Textual languages serve as the counterpart: their bodies must come through unchanged.
        if (p.language == TYSRC_IL || p.language == TYSRC_ST) {
            EXPECT_EQ(body, p.body);
            continue;
        }
        // Checks that the body starts with a tag, so a body left in the old form fails here before
        // xmllint runs. The message shows at most 80 characters of it.
        EXPECT_EQ(body.rfind(L"<", 0), 0u) << WideToUtf8String(body.substr(0, 80));
        EXPECT_EQ(graphtest::XmlLint(body), 0);
        if (p.language == TYSRC_SFC) {
            std::unique_ptr<CPlcSFCParsingResult> back(CPlcSFCCode::Deserialize(body, pou));
            ASSERT_NE(back, nullptr);
            std::unique_ptr<CPlcSFCParsingResult> before(CPlcSFCCode::Deserialize(p.body, pou));
            // For a chart, both the converted and the old body are read and written again, so the
            // two results are compared in the same form.
            EXPECT_EQ(CPlcSFCCode::SerializeSFC(*back, false), CPlcSFCCode::SerializeSFC(*before, false));
        } else {
            const bool ladder = p.language == TYSRC_LD;
            std::unique_ptr<CPlcFBDCode> back(ladder ? CPlcFBDCode::DeserializeLD(body, nullptr)
                                                     : CPlcFBDCode::DeserializeFBD(body, nullptr));
            ASSERT_NE(back, nullptr);
            // Diagrams are compared with the original text directly: old text to XML, back to
            // objects, and out as old text again must give the same characters.
            EXPECT_EQ(back->Serialize(false, ladder), p.body);
        }
    }
}

// Data blocks of the target: "Bytes" (%MB60000, 64 bytes; byteA takes its first) and "Tiny" (one byte, taken).
void AddDataBlocks(HeadlessIde& ide)
{
    CPlcGlobalVars& target = ide.manager->GetTargetModule()->GetGlobalVars();
    const struct {
        const wchar_t *name, *location, *type, *description;
    } blocks[] = {
        {L"sysBytes", L"%MB60000.0", L"ARRAY[0..63] OF BYTE", L"Bytes"},
        {L"sysTiny", L"%MB60011.0", L"ARRAY[0..0] OF BYTE", L"Tiny"},
    };
    // The assertions end just this helper when they fail, not the calling test. AddVar receives
    // the released pointer, so the unique_ptr guards the variable up to that point.
    for (const auto& b : blocks) {
        auto var = std::make_unique<CPlcVar>(b.name);
        ASSERT_EQ(plc::CIecReader::ParseDeclType(b.type, *var), 0);
        CLocVar at;
        ASSERT_TRUE(at.FromString(b.location));
        var->SetLocation(at);
        var->SetDataBlock(true);
        var->SetDescription(b.description);
        ASSERT_TRUE(target.AddVar(var.release()));
    }
}

TEST_F(ImportTest, OverlappingLibraryVariables)
{
    AddDataBlocks(*ide);
    // Uses EXPECT because a lambda that returns a value can't contain a fatal assertion.
    auto located = [](const wchar_t* name, const wchar_t* where) {
        auto* var = Var(name, L"BYTE", L"Ungrouped_vars");
        CLocVar at;
        EXPECT_TRUE(at.FromString(where));
        var->SetLocation(at);
        return var;
    };
    // Expected result of each overlap rule. Taking from the library keeps the address although
    // byteA is there. Reallocation looks for a free place in the data block: .0 is occupied, so
    // "moved" lands on .1, while the one-byte block at 60011 has no room and "full" is not
    // imported. Doing nothing drops the variable. The cases share one project, so earlier imports
    // still occupy their bytes in later rounds.
    struct {
        int action;
        const wchar_t* name;
        const wchar_t* where;
        const wchar_t* expected; // null: not imported
    } cases[] = {
        {CImportMergeRules::GetExternal, L"kept", L"%MB60000.0", L"%MB60000.0"},
        {CImportMergeRules::AutoRealloc, L"moved", L"%MB60000.0", L"%MB60000.1"},
        {CImportMergeRules::AutoRealloc, L"full", L"%MB60011.0", nullptr},
        {CImportMergeRules::DoNothing, L"refused", L"%MB60000.0", nullptr},
    };
    int round = 0;
    for (const auto& c : cases) {
        CPlcModule lib(L"LIB");
        lib.GetGlobalVars().AddVar(located(c.name, c.where));
        const std::string file = "lib" + std::to_string(round++) + ".pll";
        const std::wstring library = Library(lib, file);
        // The names are new to the project, so the overlap rule set below decides the outcome.
        CImportMergeRules rules = Rules(CImportMergeRules::AutoRename);
        rules.variableOverlaps = c.action;
        // Makes sure that the log read at the end of the round was written by this round, as the
        // name is the same each time.
        std::filesystem::remove(WideToUtf8String(LogPath()));
        ide->Ui([&] { ide->manager->SetModifiedFlag(false); });
        auto mng = Manager();
        ASSERT_EQ(ImportAll(*mng, library, &rules, true), 0) << WideToUtf8String(c.name);
        CPlcVar* imported = Main().GetGlobalVars().FindVar(c.name);
        if (!c.expected) {
            EXPECT_EQ(imported, nullptr) << WideToUtf8String(c.name);
            continue;
        }
        ASSERT_NE(imported, nullptr) << WideToUtf8String(c.name);
        EXPECT_EQ(imported->GetLocation().ToString(), c.expected);
        // The log names the overlapped project variable.
        EXPECT_NE(ReadFile(LogPath()).find("Variable byteA: %MB60000.0"), std::string::npos);
    }
    // A refused overlap leaves the project variable of that name where it was (take-over refused).
    CPlcModule lib(L"LIB");
    auto* clash = located(L"tiny", L"%MB60000.0");
    // The project's tiny has no description, so this text would betray a take-over even if the
    // address stayed the same.
    clash->SetDescription(L"other");
    lib.GetGlobalVars().AddVar(clash);
    const std::wstring library = Library(lib, "tiny.pll");
    // Two rules meet here: the name clash says to take the library's variable, but its address
    // overlaps byteA and that rule says to do nothing. The overlap rule wins, and the project's
    // variable keeps its address and its empty description.
    CImportMergeRules rules = Rules(CImportMergeRules::GetExternal);
    rules.variableOverlaps = CImportMergeRules::DoNothing;
    std::filesystem::remove(WideToUtf8String(LogPath()));
    ide->Ui([&] { ide->manager->SetModifiedFlag(false); });
    auto mng = Manager();
    ASSERT_EQ(ImportAll(*mng, library, &rules, true), 0);
    CPlcVar* tiny = Main().GetGlobalVars().FindVar(L"tiny");
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->GetLocation().ToString(), L"%MB60011.0");
    EXPECT_EQ(tiny->GetDescription(), L"");
}

TEST(ImportConversion, AProtectedBodyStaysProtectedWithItsPassword)
{
    const std::wstring text = graphtest::FbdFixture()->Serialize(false, false);
    CEncDecode coder(CCustomOption::GetLibPrivateKey());
    std::wstring sealed;
    ASSERT_EQ(coder.EncodeString(text, L"s3cret", sealed), encdecOk);
    CPlcProgram pou(L"Sealed", TYSRC_FBD);
    pou.setEncoded(true);
    pou.SetEncodedText(sealed);
    // Works on a single object without a manager or project and returns whether the body was
    // converted. For an encoded body it has to decode, convert and encode again with the same
    // password.
    ASSERT_TRUE(CImportLibMng::ConvertGraphicSource(&pou));
    EXPECT_TRUE(pou.isEncoded());
    std::wstring plain, password;
    ASSERT_EQ(coder.DecodeStringAndPassword(pou.GetEncodedText(), plain, password), encdecOk);
    EXPECT_EQ(password, L"s3cret");
    // The decoded text, not the stored one, must be XML. Reading it back and writing the old form
    // has to give the text that was sealed at the start.
    EXPECT_EQ(plain.rfind(L"<", 0), 0u);
    std::unique_ptr<CPlcFBDCode> back(CPlcFBDCode::DeserializeFBD(plain, nullptr));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Serialize(false, false), text);
    // Another kind or language is left alone.
    CPlcProgram listed(L"Listed", TYSRC_IL);
    listed.SetSourceText(L"LD 1");
    EXPECT_FALSE(CImportLibMng::ConvertGraphicSource(&listed));
    EXPECT_EQ(listed.GetSourceText(), L"LD 1");
}

TEST(ImportLoad, XmlLibraryIntoATextProjectIsRefusedAndAMissingFileIs3)
{
    TempFolder dir;
    TestPrjManager manager;
    // The manager gets just a workspace path with the single-file extension. That is enough for
    // LoadLibrary to tell that the project can't take an XML library.
    manager.GetWorkspace().Init(dir("plant" + WideToUtf8String(CCustomOption::GetSingleFileExt())));
    dir.Write("lib.plclib", "<plcLibrary/>");
    CImportLibMng mng(&manager);
    EXPECT_EQ(mng.LoadLibrary(dir("lib.plclib")), CImportLibMng::LoadRefused);
    EXPECT_EQ(mng.LoadLibrary(dir("none.pll")), CImportLibMng::LoadMissing);
    // Neither load succeeded, so there is no library and the queue is empty. Each of the two calls
    // reports its own code and must cope with the null argument.
    EXPECT_EQ(mng.ImportObject(nullptr), CImportLibMng::ImportNoLibrary);
    EXPECT_EQ(mng.ImportObjects(nullptr, true), CImportLibMng::ImportEmptyList);
}

TEST_F(ImportTest, ImportDialogRefusals)
{
    // A loose variable that belongs to no module, standing in for the library side of the clash
    // with the project's speed.
    CPlcVar library(L"speed", L"INT");
    CPlcVar* project = Main().GetGlobalVars().FindVar(L"speed");
    ASSERT_NE(project, nullptr);
    CPrjManager& manager = *ide->manager;
    // An empty name and one that starts with a digit share a message. A name used by an object of
    // another kind is refused too: Motor is a function block, the object being renamed a variable.
    // Zero means the name is accepted.
    EXPECT_EQ(libimport::CheckRename(manager, &library, project, L""), libimport::str::kEmptyName);
    EXPECT_EQ(libimport::CheckRename(manager, &library, project, L"1x"), libimport::str::kEmptyName);
    EXPECT_EQ(libimport::CheckRename(manager, &library, project, L"Motor"), libimport::str::kNameExists);
    EXPECT_EQ(libimport::CheckRename(manager, &library, project, L"speed2"), 0u);
    EXPECT_EQ(libimport::ClashQuestion(&library),
              L"PLC Object (Variable) 'speed' already exists.\n\nHow do you want to proceed?");
    EXPECT_EQ(libimport::MergeLogName(L"/p/Plant", [] {
                  std::tm t{};
                  t.tm_mday = 5;
                  t.tm_mon = 2;
                  t.tm_year = 124;
                  t.tm_hour = 14;
                  t.tm_min = 15;
                  t.tm_sec = 2;
                  return t;
              }()),
              L"/p/Plant_merge_05032024_141502.log");
}
TEST_F(ImportTest, AWholeLibraryHandsItsFolderDocumentOverWithTheRenamesOfTheImport)
{
    CPlcModule lib(L"LIB");
    lib.AddObject(new CPlcFunctionBlock(L"Motor", TYSRC_ST));
    lib.AddObject(new CPlcFunctionBlock(L"Pump", TYSRC_ST));
    const std::wstring library = Library(lib);
    // Motor clashes: renamed Motor2 in the dialog.
    answers = {{libimport::kDlgOk, L"Motor2"}};
    auto mng = Manager();
    bool userFolders = true;
    mng->UsesUserFolders = [&] { return userFolders; };
    pugi::xml_document handed;
    int handedOver = 0;
    // Replaces the callback set by Manager, so it has to count the reload itself. The folder
    // document is copied because the pointer is meant for the duration of the call, while the
    // checks come later.
    mng->AfterImport = [&](pugi::xml_document* folders) {
        ++reloads;
        if (folders) {
            handed.reset(*folders);
            ++handedOver;
        }
    };
    const char* kFolders = "<libWorkspace><folder name=\"Motors\"><Pou name=\"Motor\"/><Pou name=\"Pump\"/>"
                           "</folder></libWorkspace>";
    int result = -1;
    ide->Ui([&] {
        ASSERT_EQ(mng->LoadLibrary(library), 0);
        // The library carries the user folders it was exported with.
        ASSERT_TRUE(mng->GetLibrary()->GetFolderTree().load_string(kFolders));
        result = mng->ImportWholeLibrary();
    });
    EXPECT_EQ(result, 0);
    EXPECT_NE(Find(L"Motor2"), nullptr);
    EXPECT_NE(Find(L"Pump"), nullptr);
    // Exactly one call may bring a document, and its entries must follow the rename: Motor is
    // listed as Motor2 in the same folder and the old name is gone, while Pump is unchanged.
    ASSERT_EQ(handedOver, 1);
    EXPECT_TRUE(handed.select_node("/libWorkspace/folder/Pou[@name='Motor2']"));
    EXPECT_FALSE(handed.select_node("//Pou[@name='Motor']"));
    EXPECT_TRUE(handed.select_node("/libWorkspace/folder/Pou[@name='Pump']"));
    // The project's folder tree takes the library's folder in, renumbered.
    pugi::xml_document project;
    folders::CFolderDocument tree(project);
    ASSERT_TRUE(tree.ImportFolder(handed));
    const pugi::xml_node folder = tree.Root().child("folder");
    EXPECT_STREQ(folder.attribute("name").value(), "Motors");
    // The library's entries carried no id, so its presence shows that ImportFolder assigned one.
    EXPECT_TRUE(folder.select_node("Pou[@name='Motor2'][@id]"));
    EXPECT_TRUE(folder.select_node("Pou[@name='Pump'][@id]"));

    // A project without user folders gets no folder document.
    userFolders = false;
    CPlcModule other(L"LIB2");
    other.AddObject(new CPlcFunctionBlock(L"Fan", TYSRC_ST));
    const std::wstring second = Library(other, "lib2.pll");
    auto again = Manager();
    again->UsesUserFolders = [&] { return userFolders; };
    // Starts as true so that the test also fails when the callback is not called at all.
    bool withFolders = true;
    again->AfterImport = [&](pugi::xml_document* folders) { withFolders = folders != nullptr; };
    ide->Ui([&] {
        ASSERT_EQ(again->LoadLibrary(second), 0);
        // The library does have a folder tree here, so the null document can only come from the
        // project's setting.
        ASSERT_TRUE(again->GetLibrary()->GetFolderTree().load_string(kFolders));
        result = again->ImportWholeLibrary();
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(withFolders);
}
} // namespace

TEST_F(ImportTest, AVariableMovedOffAnOverlapMarksTheProjectAndIsSavedAtItsNewAddress)
{
    AddDataBlocks(*ide);
    CPlcModule lib(L"LIB");
    auto* var = Var(L"moved", L"BYTE", L"Ungrouped_vars");
    CLocVar at;
    ASSERT_TRUE(at.FromString(L"%MB60000.0"));
    var->SetLocation(at);
    lib.GetGlobalVars().AddVar(var);
    const std::wstring library = Library(lib, "moved.pll");
    CImportMergeRules rules = Rules(CImportMergeRules::AutoRename);
    rules.variableOverlaps = CImportMergeRules::AutoRealloc;
    // Cleared before the import so that a set flag afterwards is the import's doing.
    ide->Ui([&] { ide->manager->SetModifiedFlag(false); });
    auto mng = Manager();
    ASSERT_EQ(ImportAll(*mng, library, &rules, true), 0);
    EXPECT_EQ(reloads, 1);
    bool modified = false, saved = false;
    ide->Ui([&] {
        // Read before SaveProject, since saving may reset the flags. Either flag is enough,
        // because the change may concern the project alone.
        modified = ide->manager->IsModified() || ide->manager->IsModifiedPrjOnly();
        saved = ide->manager->SaveProject();
    });
    EXPECT_TRUE(modified);
    ASSERT_TRUE(saved);
    const std::string text = ReadFile(path);
    const auto where = text.find("name=\"moved\"");
    // The position must be valid before substr uses it, as an out-of-range start would throw.
    ASSERT_NE(where, std::string::npos) << text.substr(0, 4000);
    // Looks for the address within 200 characters after the name, so that a match belongs to this
    // variable's entry. byteA holds .0, hence .1.
    EXPECT_NE(text.substr(where, 200).find("%MB60000.1"), std::string::npos) << text.substr(where, 200);
}
