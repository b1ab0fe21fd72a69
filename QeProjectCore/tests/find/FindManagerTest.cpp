// Find in project over a small project read from IEC text: which objects each search reaches, what it
// records, the report in the find pane and the results document (judged by xmllint).
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>

#include "../manager/ManagerTestSupport.h"
#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/find/FindManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeSyntax/MsgParser.h"
#include "QeTest/RunCommand.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {
namespace fs = std::filesystem;
using namespace prj;

// Parses the test project from IEC text into a new module. If the parser refuses it, its errors
// become test failures and the result is null, which SetUp turns into a stop.
std::unique_ptr<CPlcModule> ReadProject(const std::wstring& name)
{
    std::wstring text;
    CFileManager::ReadFullFile(qe::WideFromUtf8((fs::path(QE_TEST_DATA) / "find" / "project.st").string()), text);
    auto module = std::make_unique<CPlcModule>(name);
    CMsgParser messages;
    CPlcResource resource;
    CPlcErrors errors;
    // The reader fills the module through a raw pointer while the unique_ptr keeps ownership. The
    // lists it reports into are declared before it and so outlive it.
    CPPlcModule reader(module.get(), &resource, &messages, &errors);
    if (!reader.PreProcessModule(text, L"project.st")) {
        // The error list is read through a cursor, which has to be at the top before
        // GetNextErrorString walks it.
        errors.GoTop();
        for (std::size_t i = 0; i < errors.GetCount(); ++i)
            ADD_FAILURE() << qe::Utf8FromWide(errors.GetNextErrorString());
        return nullptr;
    }
    return module;
}

class FindManagerTest : public ::testing::Test {
protected:
    // Adds to the parsed project the objects that the text alone does not give: a group led by its
    // declaration text, a graphic, an encoded and an odd POU, a library, a target module and two
    // elementary types. The tests count records exactly, so a new object containing one of the
    // searched words changes their expectations.
    void SetUp() override
    {
        m_oldSensitivity = CPlcObject::GetCaseSensitivity();
        CPlcObject::SetCaseSensitivity(true);
        auto module = ReadProject(L"MAIN");
        ASSERT_TRUE(module);
        // Taken before the module is moved into the manager. The move changes the owner and not
        // the address, so Object() can go on using it.
        m_module = module.get();
        // A group whose declaration text is the master.
        CPlcVarGroup* motors = module->GetGlobalVars().GetGroup(std::wstring_view(L"Motors"));
        ASSERT_TRUE(motors);
        // The tab and the trailing comment matter: the motorCnt case expects this line back
        // exactly as written here.
        motors->GetIECDeclaration().SetIECDeclarationString(
            L"VAR_GLOBAL\n\tmotorOn : BOOL;\n\tmotorCnt : DINT; (* counted *)\nEND_VAR\n");
        motors->GetIECDeclaration().SetIECDeclarationActive(true);
        // A graphic POU: its declarations are searched, its body not yet.
        auto* ladder = new CPlcProgram(L"Ladder", TYSRC_FBD);
        ladder->AddVariable(new CPlcVar(L"lamp", L"BOOL"), PLCVARLIST_LOCAL);
        // Both words are searched for by tests below. A hit in this body would add a Ladder record
        // to the lamp case.
        ladder->SetSourceText(L"lamp motorOn");
        module->AddObject(ladder);
        // An encoded POU is not searched at all.
        auto* secret = new CPlcProgram(L"Secret", TYSRC_ST);
        // Holds gSpeed on purpose: the report test expects exactly one find for that word, so a
        // look into this body would make it two.
        secret->SetSourceText(L"gSpeed := 1;");
        secret->setEncoded(true);
        module->AddObject(secret);
        // A body line holding a control character.
        auto* odd = new CPlcFunction(L"Odd", TYSRC_ST);
        // XML 1.0 does not allow the character 1, so xmllint would reject the results document if
        // the line were written out raw. The space after the escape also ends it; a hexadecimal
        // digit there would become part of the number.
        odd->SetSourceText(L"x := 1;\nmark\x01 := oddity;\n");
        module->AddObject(odd);
        m_manager.SetMainModule(std::move(module));

        auto library = std::make_unique<CPlcModule>(L"LIB");
        library->GetGlobalVars().AddVar(new CPlcVar(L"libVar", L"INT"));
        m_manager.AddLibModule(std::move(library));
        // The expected record text "Util library" follows the file name given here, not the module
        // name LIB.
        m_manager.GetWorkspace().AppendLibrary({L"/libs/Util.lib", L"", true});
        auto target = std::make_unique<CPlcModule>(L"TGT");
        target->GetGlobalVars().AddVar(new CPlcVar(L"tgtVar", L"INT"));
        m_manager.SetTargetModule(std::move(target));
        for (int code : {TYVAR_INT, TYVAR_BOOL}) {
            auto* type = new CPlcType(code);
            // The name comes from the type code, which lets Object() find INT in the embedded list
            // by name.
            type->SetName(CPlcType::GetTypeName(code));
            m_manager.GetEmbeddedTypes().AddTail(type);
        }
        m_manager.SetFindWindow(&m_pane);
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_oldSensitivity); }

    // Returns the first object of that name, going through the lists in the order written.
    // Variables and variable groups are not covered, and an unknown name gives null, which the
    // caller has to check.
    CPlcObject* Object(const wchar_t* name)
    {
        for (CPlcObjList* list : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions(),
                                  &m_module->GetEnums(), &m_module->GetTypeDefs(), &m_manager.GetEmbeddedTypes()})
            if (CPlcObject* found = list->FindEl(name))
                return found;
        return nullptr;
    }
    CFindManager& Engine() { return *m_manager.GetFindManager(); }
    // Each record as "object|text".
    std::vector<std::wstring> Records()
    {
        std::vector<std::wstring> out;
        for (std::size_t i = 0; i < Engine().GetCount(); ++i) {
            const PLCERRREC* r = Engine().FindIndex(i);
            // The object is the one the record points to, which for a declaration is the variable
            // itself: "speed|Block variable", not "Main|...". A record without an object shows as
            // a question mark.
            out.push_back((r->ref.GetObject() ? r->ref.GetObject()->GetName() : L"?") + L"|" + r->argument);
        }
        return out;
    }

    TestPrjManager m_manager;
    RecordingPane m_pane;
    CPlcModule* m_module = nullptr;
    bool m_oldSensitivity = true;
};

// Runs each row as a search of its own and compares the complete list of records, including their
// order and repeats.
TEST_F(FindManagerTest, WhatEachSearchFinds)
{
    struct Case {
        const char* what;
        const wchar_t* pattern;
        bool matchCase;
        bool wholeWord;
        unsigned flags;
        std::vector<const wchar_t*> objects; // empty: the query chooses
        std::vector<std::wstring> expected;
    };
    // A record stands for one match, not one line. Searching speed without case or whole word in
    // "speed := Scale(x := gSpeed);" matches at 0 and again inside gSpeed at 21, so the line is
    // listed twice. The same holds for motorCnt, which stands twice in its statement.
    const Case cases[] = {
        {"a program by its exact name", L"Main", true, false, Programs, {}, {L"Main|Main"}},
        {"not by a part of it", L"Mai", true, false, Programs, {}, {}},
        {"enum member by whole name in any case", L"running", false, false, 0, {L"Mode"}, {L"Mode|RUNNING"}},
        {"no enum member by a part", L"runn", false, false, 0, {L"Mode"}, {}},
        {"the enumeration's own name", L"mode", false, false, 0, {L"Mode"}, {L"Mode|Definitions"}},
        {"name and type text: two results",
         L"speed",
         false,
         false,
         0,
         {L"Main"},
         {L"Main|speed := Scale(x := gSpeed);", L"Main|speed := Scale(x := gSpeed);", L"speed|Block variable",
          L"speed|Block variable"}},
        {"UserTypes alone searches every kind",
         L"motorCnt",
         true,
         true,
         UserTypes,
         {},
         {L"motorCnt|Global vars", L"Main|motorCnt := motorCnt + 1;", L"Main|motorCnt := motorCnt + 1;",
          L"Motors|\tmotorCnt : DINT; (* counted *)"}},
        {"Programs with UserTypes: programs only",
         L"motorCnt",
         true,
         true,
         Programs | UserTypes,
         {},
         {L"Main|motorCnt := motorCnt + 1;", L"Main|motorCnt := motorCnt + 1;"}},
        // Kind mask 0 also lists the variable groups: the variable again, through its group.
        {"a library variable", L"libVar", true, true, 0, {}, {L"libVar|Util library", L"libVar|Block variable"}},
        {"a target variable", L"tgtVar", true, true, 0, {}, {L"tgtVar|Target vars", L"tgtVar|Block variable"}},
        {"elementary types by whole name", L"int", false, false, FindInTypes, {L"INT", L"Speed_T"}, {L"INT|"}},
        {"descriptions, multi-line cut",
         L"motor",
         false,
         false,
         FunctionBlocks | FindInDescriptions,
         {L"Motor"},
         {L"start|start the motor", L"Motor|Drives one motor..."}},
        {"an encoded POU is skipped", L"Secret", true, false, Programs, {L"Secret"}, {}},
        {"FBD declarations, not the body", L"lamp", true, false, Programs, {L"Ladder"}, {L"lamp|Block variable"}},
        {"IL body of a function", L"x", true, true, Functions, {L"Scale"}, {L"Scale|\tLD x", L"x|Block variable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPlcObjList objects(true);
        for (const wchar_t* name : c.objects) {
            CPlcObject* object = Object(name);
            ASSERT_TRUE(object) << qe::Utf8FromWide(name);
            objects.AddTail(object);
        }
        // The list is passed even when it is empty, and the query then chooses the objects itself,
        // as it does for the null pointer in the other tests.
        const int found =
            m_manager.FindInPrj(c.pattern, c.matchCase, c.wholeWord, c.flags, SYMLOC_ANY, &objects, L"test");
        EXPECT_EQ(Records(), c.expected);
        // The returned number must be that of the stored records, repeats included.
        EXPECT_EQ(found, int(c.expected.size()));
    }
}

TEST_F(FindManagerTest, ReportCounterAndInvalidPattern)
{
    // This search only leaves something behind for the next one to replace: afterwards the total
    // is 1 rather than a sum, the pane starts with the new heading, and the results id has gone up
    // by one.
    m_manager.FindInPrj(L"motorOn", true, true, Programs, SYMLOC_ANY, nullptr, L"motorOn");
    const int first = m_manager.GetCurFindResultsID();
    EXPECT_EQ(m_manager.FindInPrj(L"gSpeed", true, true, Programs, SYMLOC_ANY, nullptr, L"gSpeed"), 1);
    EXPECT_EQ(m_manager.GetTotFindResults(), 1);
    EXPECT_EQ(m_manager.GetCurFindResultsID(), first + 1);
    const std::wstring report = m_pane.Text();
    const std::wstring head = qe::store::FormatString(20086, std::wstring(L"gSpeed"));
    const std::wstring tail = qe::store::FormatString(20087, 1);
    // An empty heading would let the prefix comparison below pass for whatever the pane holds.
    ASSERT_FALSE(head.empty());
    EXPECT_EQ(report.substr(0, head.size()), head);
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
    EXPECT_NE(report.find(L"Main(2): speed := Scale(x := gSpeed); [Main]"), std::wstring::npos)
        << qe::Utf8FromWide(report);
    // Opening a find goes to its link.
    EXPECT_TRUE(m_manager.OpenFindResult(0));
    // Index 1 lies just past the only find. The call must fail without following a link, hence the
    // single entry in links.
    EXPECT_FALSE(m_manager.OpenFindResult(1));
    ASSERT_EQ(m_manager.links.size(), 1u);
    EXPECT_EQ(m_manager.links[0], L"PRG::Main#1");

    // A pattern that is no regular expression: said in the pane, no find, no exception.
    EXPECT_EQ(m_manager.FindInPrj(L"a(", false, false, 0, SYMLOC_ANY, nullptr, L"a("), 0);
    // A failed search also replaces the earlier result, so the total falls from 1 to 0.
    EXPECT_EQ(m_manager.GetTotFindResults(), 0);
    EXPECT_NE(m_pane.Text().find(L"Invalid search pattern \"a(\""), std::wstring::npos);
    // The closing lines for 0 and 1 finds are equally long, one digit each, so the old tail length
    // can be used again. Both sides leave out the first character.
    EXPECT_EQ(m_pane.Text().substr(m_pane.Text().size() - tail.size() + 1),
              qe::store::FormatString(20087, 0).substr(1));
}

TEST_F(FindManagerTest, ResultsDocument)
{
    // Global variable, group declaration text, ST body, IL body, FBD declaration, a type, a control character.
    m_manager.FindInPrj(L"motorOn|Speed_T|x|lamp|oddity|Mode", true, true, 0, SYMLOC_ANY, nullptr, L"t");
    const std::wstring xml = m_manager.GetFindResults_XMLString();
    TempFolder dir;
    const fs::path file = dir.path() / "find.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xmllint opens the file. Binary mode keeps the bytes as encoded.
    std::ofstream(file, std::ios::binary) << qe::Utf8FromWide(xml);
    int status = 0;
    // Only the exit status counts here: with --noout, xmllint parses the document and prints
    // nothing but its complaints.
    RunCommand("xmllint --noout '" + file.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << qe::Utf8FromWide(xml);
    // Evaluates a counting XPath expression on the saved file. The expression goes to the shell in
    // single quotes, so names inside it must use double quotes. If xmllint prints no number,
    // std::stoi throws and the test fails.
    auto count = [&](const std::string& xpath) {
        int s = 0;
        const std::string out = RunCommand("xmllint --xpath '" + xpath + "' '" + file.string() + "'", s);
        return std::stoi(out);
    };
    // Six children in total, and one of each of the six names below, together rule out a repeated
    // or foreign group.
    EXPECT_EQ(count("count(/findResults/*)"), 6);
    for (const char* group : {"programs", "functionBlocks", "functions", "variables", "descriptions", "userTypes"})
        EXPECT_EQ(count(std::string("count(/findResults/") + group + ")"), 1) << group;
    // ST body: the line within the body; a block variable: its owner as code reference.
    EXPECT_EQ(count("count(//programs/findResult[@name=\"Main\" and @srcline=\"1\"])"), 1);
    // The pattern has no alternative that matches the name speed, so this record can only come
    // from the variable's type, Speed_T.
    EXPECT_EQ(count("count(//variables/findResult[@name=\"Main.speed\" and @srcline=\"Main\"])"), 1);
    EXPECT_EQ(count("count(//userTypes/findResult[@name=\"Mode\"])"), 1);
    EXPECT_EQ(count("count(//descriptions/findResult[@name=\"Motors\"])"), 1);
    // The word oddity stands on the second line of the body, behind the control character, so this
    // also shows that the line was kept and not dropped.
    EXPECT_EQ(count("count(//functions/findResult[@name=\"Odd\" and @srcline=\"2\"])"), 1);

    // Ids count every record; those without a decodable link (a global variable found by name: its code
    // reference is empty) are left out, so the ids skip them.
    auto doc = Engine().GetResultsXML();
    // The nodes are handles into doc, which must therefore stay alive while the ids are read.
    std::vector<int> ids;
    for (pugi::xml_node r : qe::xml::SelectNodes(doc->DocumentElement(), L"//findResult"))
        ids.push_back(r.attribute("id").as_int());
    std::sort(ids.begin(), ids.end());
    // Exactly one record, the global variable found by name, is missing from the document.
    EXPECT_EQ(int(ids.size()), int(Engine().GetCount()) - 1);
    int globalIndex = -1;
    for (std::size_t i = 0; i < Engine().GetCount(); ++i)
        if (Engine().FindIndex(i)->argument == L"Global vars")
            globalIndex = int(i);
    // Without this record the loop below would expect an id for each index and point at the wrong
    // cause.
    ASSERT_GE(globalIndex, 0);
    // Ties each id to the index of its record: it appears once, and the index of the global
    // variable not at all. Numbering only the written records would close that gap and fail here.
    for (int i = 0; i < int(Engine().GetCount()); ++i)
        EXPECT_EQ(std::count(ids.begin(), ids.end(), i), i == globalIndex ? 0 : 1) << i;
}

} // namespace
