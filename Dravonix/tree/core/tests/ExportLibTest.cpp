// Library export: the refusals of the older text format, the comment check, versions (beside dpkg's order), the
// overwrite question's three answers, protection, replacement and global variables; every library written is
// read back with the project store's own reader, XML libraries also checked by xmllint.
#include "Dravonix/tree/core/ExportLib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/tests/graph/GraphFixtures.h"

namespace {

// Supplies the two folder arguments itself, which makes the manager default-constructible so that
// Project can hold one as a plain member.
class Manager : public CPrjManager {
public:
    Manager() : CPrjManager(L"/opt/dravonix", L"/tmp/qe") {}
};

// Changes the given object in place and returns the same pointer, so a call can wrap a new
// expression inside AddObject or take the address of a local object, as LineComments does.
// Ownership stays with the caller.
CPlcProgram* Pou(CPlcProgram* pou, int language, const std::wstring& body)
{
    pou->SetLanguage(language);
    pou->SetSourceText(body);
    return pou;
}

// Returns a raw pointer that the caller must hand on, here to AddVar. An empty group makes a
// variable that belongs to no group, the case checked with "loose".
CPlcVar* Var(const std::wstring& name, const std::wstring& group)
{
    auto* var = new CPlcVar(name, L"INT");
    var->SetGroupName(group);
    return var;
}

// One complete project per instance. dir is declared before manager, so it is destroyed after it
// and the folder outlives the workspace using it. main only points into what manager holds.
struct Project {
    TempFolder dir;
    Manager manager;
    CPlcModule* main = nullptr;
    // Every question asked, as "id:answer"; answers taken from the front of `answers` (else the first button).
    std::vector<int> answers;
    std::vector<std::wstring> asked;
    // Written only when the version dialog is called, so a test that expects no dialog has to
    // clear it first.
    std::wstring versionProposed;

    Project()
    {
        // A static setting, not one of this project; it is made before any object is created or
        // looked up by name.
        CPlcObject::SetCaseSensitivity(true);
        manager.GetWorkspace().Init(dir("plant.plcprj"));
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        // Here "//" stands only inside a block comment, while Noted below ends in a real line
        // comment. The text library tests depend on that difference.
        module->AddObject(Pou(new CPlcFunction(L"Twice"), TYSRC_ST, L"Twice := x * 2; (* // not a comment *)"));
        module->AddObject(Pou(new CPlcFunctionBlock(L"Valve"), TYSRC_ST, L"open := cmd;"));
        module->AddObject(Pou(new CPlcProgram(L"Ladder"), TYSRC_LD2, L""));
        module->AddObject(Pou(new CPlcProgram(L"Diagram"), TYSRC_FBD, treetest_fbd()));
        module->AddObject(Pou(new CPlcFunction(L"Noted"), TYSRC_ST, L"Noted := 1; // trailing"));
        auto* itf = new CPlcInterface(L"IRun");
        itf->AddPrototype(new CPlcMethodPrototype(L"Start"));
        module->AddObject(itf);
        module->GetGlobalVars().AddVar(Var(L"speed", L"Drives"));
        module->GetGlobalVars().AddVar(Var(L"loose", L""));
        manager.SetMainModule(std::move(module));
        // module is empty after the move, so the pointer has to come from the manager.
        main = manager.GetMainModule();
    }
    static std::wstring treetest_fbd() { return graphtest::FbdFixture()->Serialize(false, false); }

    // Finds functions, programs and interfaces alike with one mask. Export falls back to the
    // global variables where this returns null.
    CPlcObject* Find(const std::wstring& name) { return main->FindObject(name, 0xFFFFFFFFu); }

    // Adds the named objects, installs scripted dialogs and runs the export. Pass mng to read
    // LastMessage afterwards or to bring objects already added; these stay in its list ahead of
    // the names. The installed callbacks refer to this Project, so mng must not export again once
    // the Project is gone.
    bool Export(std::initializer_list<const wchar_t*> names, LIBEXPORTREC record, CExportLibMng* mng = nullptr)
    {
        CExportLibMng local;
        CExportLibMng& m = mng ? *mng : local;
        m.m_manager = &manager;
        for (const wchar_t* name : names)
            m.AddObject(Find(name) ? Find(name) : main->GetGlobalVars().FindVar(name));
        m.Ask = [this, &m](const std::wstring& text, unsigned type) {
            // The mask leaves only the button set. OK and OK/Cancel default to OK, everything else
            // to Yes.
            int answer = (type & prj::MB_TYPEMASK) == prj::MB_OKCANCEL ? prj::IDOK
                         : (type & prj::MB_TYPEMASK) == prj::MB_OK  ? prj::IDOK
                                                                    : prj::IDYES;
            // A message with only an OK button uses up no scripted answer, so `answers` lists real
            // choices only, in the order they are asked.
            if ((type & prj::MB_TYPEMASK) != prj::MB_OK && !answers.empty()) {
                answer = answers.front();
                answers.erase(answers.begin());
            }
            // Plain messages are recorded too. An overwrite question answered Yes becomes "1485:6
            // " plus its text, which is why the tests compare the first seven characters.
            asked.push_back(std::to_wstring(m.LastMessage()) + L":" + std::to_wstring(answer) + L" " + text);
            return answer;
        };
        // Stands in for the version dialog by accepting the proposal. It adds nothing to `asked`,
        // so the dialog never shifts the indexes there.
        m.AskVersion = [this](const std::wstring& current, std::wstring& next) {
            versionProposed = libexport::ProposedVersion(current);
            next = versionProposed;
            return true;
        };
        // record is a by-value parameter, so moving it leaves the caller's own record usable for
        // another export.
        return m.Export(std::move(record));
    }

    // Reads the file from disk with a new reader on each call, so nothing from the export run is
    // reused. Text and errors are dropped; the tests judge by the pointer, which the caller owns.
    std::unique_ptr<CPlcModule> Load(const std::string& file)
    {
        CWorkspaceFileSystem reader;
        CPlcErrors errors;
        std::wstring text;
        return std::unique_ptr<CPlcModule>(reader.LoadLibraryObj(dir(file), text, &errors));
    }
    // Gives 0 only if xmllint ran and found the file well-formed; a machine without xmllint fails
    // the check as well.
    int XmlLint(const std::string& file)
    {
        return std::system(("xmllint --noout '" + (dir.path() / file).string() + "'").c_str());
    }
};

LIBEXPORTREC Record(const std::wstring& path, const std::wstring& version = L"1.0.0")
{
    LIBEXPORTREC record;
    record.path = path;
    record.version = version;
    record.description = L"Plant blocks";
    return record;
}

// Each row pairs the harmless Twice with one object the text format cannot take. The same pair
// must then pass as an XML library, which shows that the format decides and not the objects.
TEST(ExportLib, TextLibrariesRefuseWhatOnlyXmlCarries)
{
    struct Case {
        const wchar_t* name;
        unsigned message;
    } cases[] = {{L"Ladder", 384}, {L"Diagram", 316}, {L"Noted", 411}};
    for (const Case& c : cases) {
        SCOPED_TRACE(qe::Utf8FromWide(c.name));
        // A new project for each row, so `asked` starts empty and no out.pll is left from the row
        // before.
        Project p;
        CExportLibMng mng;
        EXPECT_FALSE(p.Export({L"Twice", c.name}, Record(p.dir("out.pll")), &mng));
        EXPECT_EQ(mng.LastMessage(), c.message);
        ASSERT_EQ(p.asked.size(), 1u);
        EXPECT_NE(p.asked[0].find(L"(.plclib)"), std::wstring::npos) << "names the XML library extension";
        EXPECT_FALSE(std::filesystem::exists(p.dir.path() / "out.pll"));
        // The same objects into an XML library are fine.
        EXPECT_TRUE(p.Export({L"Twice", c.name}, Record(p.dir("out.plclib"))));
        EXPECT_EQ(p.XmlLint("out.plclib"), 0);
        auto lib = p.Load("out.plclib");
        ASSERT_TRUE(lib);
        EXPECT_TRUE(lib->FindObject(c.name, 0xFFFFFFFFu));
        EXPECT_EQ(lib->GetLibraryVersion(), L"1.0.0");
        EXPECT_EQ(lib->GetDescription(), L"Plant blocks");
    }
    // "//" only inside a block comment: the text library takes it.
    Project p;
    EXPECT_TRUE(p.Export({L"Twice", L"Valve"}, Record(p.dir("ok.pll"))));
    auto lib = p.Load("ok.pll");
    ASSERT_TRUE(lib);
    EXPECT_TRUE(lib->GetFunctions().FindEl(L"Twice"));
    EXPECT_TRUE(lib->GetFunctionBlocks().FindEl(L"Valve"));
}

// "//" inside either block comment style or a string does not count. An unclosed block comment is
// reported as found although it holds no "//", and an IL body is not reported even when it starts
// with one.
TEST(ExportLib, LineComments)
{
    struct Case {
        const wchar_t* body;
        int language;
        bool found;
    } cases[] = {
        {L"a := 1; // x", TYSRC_ST, true},
        {L"a := 1; (* // x *)", TYSRC_ST, false},
        {L"a := 1; /* // x */", TYSRC_ST, false},
        {L"s := '//';", TYSRC_ST, false},
        {L"a := 1; (* never closed", TYSRC_ST, true},
        {L"// x", TYSRC_IL, false},
    };
    for (const Case& c : cases) {
        CPlcFunction fn(L"F");
        Pou(&fn, c.language, c.body);
        EXPECT_EQ(CExportLibMng::ContainsLineComments(&fn), c.found) << qe::Utf8FromWide(c.body);
    }
    EXPECT_FALSE(CExportLibMng::ContainsLineComments(nullptr));
}

// Needs dpkg on the machine: without it both commands fail, expected becomes 1, and the lower and
// equal pairs fail. Parts compare as numbers: 1.10.0 against 1.9.0 must give 1, since 10 is above
// 9, where a text comparison would say the opposite.
TEST(ExportLib, VersionsOrderAsDpkgDoes)
{
    const std::pair<const wchar_t*, const wchar_t*> pairs[] = {
        {L"1.0.0", L"1.2.0"}, {L"1.2.0", L"1.2.0"}, {L"2.0.0", L"1.9.9"}, {L"1.10.0", L"1.9.0"},
        {L"0.0.1", L"0.0.0"}, {L"3.2.1", L"3.2.10"}, {L"10.0.0", L"9.99.99"}};
    for (const auto& [a, b] : pairs) {
        const std::string cmd =
            "dpkg --compare-versions " + qe::Utf8FromWide(a) + " lt " + qe::Utf8FromWide(b);
        const std::string eq = "dpkg --compare-versions " + qe::Utf8FromWide(a) + " eq " + qe::Utf8FromWide(b);
        const int expected = std::system(cmd.c_str()) == 0 ? -1 : std::system(eq.c_str()) == 0 ? 0 : 1;
        EXPECT_EQ(libexport::CompareVersions(a, b), expected) << qe::Utf8FromWide(a) << " " << qe::Utf8FromWide(b);
    }
    EXPECT_TRUE(libexport::ValidVersion(L"1.2.3"));
    // A version needs exactly three numeric parts; fewer, more, letters or nothing at all are
    // refused.
    for (const wchar_t* bad : {L"1.2", L"1.2.x", L"", L"1.2.3.4", L"a.b.c"})
        EXPECT_FALSE(libexport::ValidVersion(bad)) << qe::Utf8FromWide(bad);
    // Only the last part goes up by one. An empty version is treated like 1.0.0 and gives 1.0.1.
    EXPECT_EQ(libexport::ProposedVersion(L"1.2.3"), L"1.2.4");
    EXPECT_EQ(libexport::ProposedVersion(L""), L"1.0.1");
    // 290 reports a malformed version, 288 one that is not above the library's, equal included,
    // and 0 accepts.
    EXPECT_EQ(libexport::CheckNewVersion(L"1.2.0", L"1.2"), 290u);
    EXPECT_EQ(libexport::CheckNewVersion(L"1.2.0", L"1.1.9"), 288u);
    EXPECT_EQ(libexport::CheckNewVersion(L"1.2.0", L"1.2.0"), 288u);
    EXPECT_EQ(libexport::CheckNewVersion(L"1.2.0", L"1.2.1"), 0u);
    EXPECT_EQ(libexport::CheckExportRequest(L"/x/a.plclib", L"1.2", false), 290u);
    EXPECT_EQ(libexport::CheckExportRequest(L"/x/a.plclib", L"1.2.0", false), 0u);
    EXPECT_TRUE(libexport::IsXmlLibraryPath(L"/x/a.PLCLIB"));
    EXPECT_FALSE(libexport::IsXmlLibraryPath(L"/x/a.pll"));
}

TEST(ExportLib, ExistingXmlLibraryVersionAndOverwrite)
{
    Project p;
    ASSERT_TRUE(p.Export({L"Twice", L"IRun"}, Record(p.dir("lib.plclib"), L"1.2.0")));
    // Drops what the first export recorded, so the indexes below count from the second one.
    p.asked.clear();

    // 1.0.0 requested on a 1.2.0 library: the version dialog proposes 1.2.1. The interface changed in the project;
    // Yes replaces its contents (prototypes too).
    auto* itf = static_cast<CPlcInterface*>(p.Find(L"IRun"));
    itf->AddPrototype(new CPlcMethodPrototype(L"Stop"));
    static_cast<CPlcProgram*>(p.Find(L"Twice"))->SetSourceText(L"Twice := x + x;");
    // Questions follow the order of the names: Yes goes to IRun, No to Twice.
    p.answers = {prj::IDYES, prj::IDNO};
    ASSERT_TRUE(p.Export({L"IRun", L"Twice"}, Record(p.dir("lib.plclib"), L"1.0.0")));
    EXPECT_EQ(p.versionProposed, L"1.2.1");
    ASSERT_EQ(p.asked.size(), 3u);
    // The digit after the colon is the answer: 6 is Yes, 7 is No, 1 is OK.
    EXPECT_EQ(p.asked[0].substr(0, 7), L"1485:6 ");
    EXPECT_NE(p.asked[0].find(L"'IRun'"), std::wstring::npos);
    EXPECT_EQ(p.asked[1].substr(0, 7), L"1485:7 ");
    EXPECT_EQ(p.asked[2].substr(0, 7), L"1487:1 ");
    EXPECT_EQ(p.XmlLint("lib.plclib"), 0);
    auto lib = p.Load("lib.plclib");
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->GetLibraryVersion(), L"1.2.1");
    auto* libItf = static_cast<CPlcInterface*>(lib->GetInterfaces().FindEl(L"IRun"));
    ASSERT_TRUE(libItf);
    EXPECT_TRUE(libItf->FindPrototype(L"Stop")) << "an overwritten interface carries its new prototypes";
    auto* libTwice = static_cast<CPlcProgram*>(lib->GetFunctions().FindEl(L"Twice"));
    ASSERT_TRUE(libTwice);
    EXPECT_EQ(libTwice->GetSourceText().find(L"x + x"), std::wstring::npos) << "No kept the library's body";

    // 2.0.0 is taken without the dialog; Cancel on the question leaves the file as it was.
    p.versionProposed.clear();
    p.answers = {prj::IDYES};
    ASSERT_TRUE(p.Export({L"Twice"}, Record(p.dir("lib.plclib"), L"2.0.0")));
    EXPECT_TRUE(p.versionProposed.empty());
    EXPECT_EQ(p.Load("lib.plclib")->GetLibraryVersion(), L"2.0.0");
    EXPECT_EQ(p.Load("lib.plclib")->GetFunctions().FindEl(L"Twice") ? 1 : 0, 1);
    const std::string before = p.dir.Read("lib.plclib");
    p.answers = {prj::IDCANCEL};
    // 3.0.0 is above the library's 2.0.0, so the version is no reason to refuse; the false comes
    // from Cancel.
    EXPECT_FALSE(p.Export({L"Twice"}, Record(p.dir("lib.plclib"), L"3.0.0")));
    EXPECT_EQ(p.dir.Read("lib.plclib"), before);

    // Replace: asked first (OK), then only the listed objects remain.
    LIBEXPORTREC replace = Record(p.dir("lib.plclib"), L"4.0.0");
    replace.replace = true;
    p.asked.clear();
    // The Cancel above was used up, so `answers` is empty and the replace question gets its
    // default, OK.
    ASSERT_TRUE(p.Export({L"Valve"}, replace));
    EXPECT_EQ(p.asked.front().substr(0, 7), L"1939:1 ");
    lib = p.Load("lib.plclib");
    ASSERT_TRUE(lib);
    EXPECT_TRUE(lib->GetFunctionBlocks().FindEl(L"Valve"));
    EXPECT_FALSE(lib->GetFunctions().FindEl(L"Twice"));
    EXPECT_FALSE(lib->GetInterfaces().FindEl(L"IRun"));
    // Cancel on the replace question changes nothing.
    const std::string replaced = p.dir.Read("lib.plclib");
    p.answers = {prj::IDCANCEL};
    EXPECT_FALSE(p.Export({L"Twice"}, replace));
    EXPECT_EQ(p.dir.Read("lib.plclib"), replaced);
}

TEST(ExportLib, ProtectionGlobalsAndFailures)
{
    Project p;
    static_cast<CPlcProgram*>(p.Find(L"Twice"))->SetSourceText(L"Twice := x * 2;");
    CExportLibMng mng;
    // Valve enters the list with a password of its own before the helper adds the rest; Twice has
    // none and gets the record's.
    mng.AddObject(p.Find(L"Valve"), L"own-secret");
    LIBEXPORTREC record = Record(p.dir("safe.plclib"));
    record.password = L"record-secret";
    ASSERT_TRUE(p.Export({L"Twice", L"speed", L"loose"}, record, &mng));
    EXPECT_FALSE(p.Find(L"Twice")->isEncoded()) << "the project's objects never change";
    auto lib = p.Load("safe.plclib");
    ASSERT_TRUE(lib);
    auto* twice = static_cast<CPlcProgram*>(lib->GetFunctions().FindEl(L"Twice"));
    auto* valve = static_cast<CPlcProgram*>(lib->GetFunctionBlocks().FindEl(L"Valve"));
    ASSERT_TRUE(twice && valve);
    EXPECT_TRUE(twice->isEncoded());
    EXPECT_TRUE(valve->isEncoded());
    EXPECT_EQ(twice->GetSourceText().find(L"x * 2"), std::wstring::npos);
    // Each decodes with its own password only.
    std::wstring decoded;
    // The failed attempt must leave the object intact, because the next call decodes the same one.
    EXPECT_EQ(p.manager.DecodePOU(valve, L"record-secret", true), encdecWrongPassword);
    EXPECT_EQ(p.manager.DecodePOU(valve, L"own-secret", false), encdecOk);
    EXPECT_NE(valve->GetSourceText().find(L"open := cmd"), std::wstring::npos);
    EXPECT_EQ(p.manager.DecodePOU(twice, L"record-secret", false), encdecOk);
    // The grouped variable in its group, the one without a group in the default group.
    const CPlcGlobalVars& globals = lib->GetGlobalVars();
    ASSERT_TRUE(globals.GetGroup(L"Drives"));
    EXPECT_TRUE(globals.GetGroup(L"Drives")->FindEl(L"speed"));
    EXPECT_FALSE(globals.GetGroup(L""));
    ASSERT_TRUE(globals.GetGroup(CPlcGlobalVars::DefaultGroupName));
    EXPECT_TRUE(globals.GetGroup(CPlcGlobalVars::DefaultGroupName)->FindEl(L"loose"));

    // A group overwritten with Yes takes the project group's variables, not only its name.
    CPlcVarGroup* drives = p.main->GetGlobalVars().GetGroup(L"Drives");
    ASSERT_TRUE(drives);
    // The library written above holds Drives with speed only, so finding torque there later proves
    // that the contents were replaced.
    ASSERT_TRUE(p.main->GetGlobalVars().AddVar(Var(L"torque", L"Drives")));
    CExportLibMng group;
    // The helper looks up names among objects and variables, not groups, so the group is added by
    // pointer and the name list stays empty.
    group.AddObject(drives);
    p.answers = {prj::IDYES};
    p.asked.clear();
    ASSERT_TRUE(p.Export({}, Record(p.dir("safe.plclib")), &group));
    EXPECT_EQ(p.asked.front().substr(0, 7), L"1485:6 ");
    lib = p.Load("safe.plclib");
    ASSERT_TRUE(lib && lib->GetGlobalVars().GetGroup(L"Drives"));
    EXPECT_TRUE(lib->GetGlobalVars().GetGroup(L"Drives")->FindEl(L"torque"));
    EXPECT_TRUE(lib->GetGlobalVars().GetGroup(L"Drives")->FindEl(L"speed"));

    // A file that is no library: 1484 and nothing written; an unwritable place: 1920 with the extension.
    p.dir.Write("broken.plclib", "<nonsense");
    CExportLibMng broken;
    EXPECT_FALSE(p.Export({L"Twice"}, Record(p.dir("broken.plclib")), &broken));
    EXPECT_EQ(broken.LastMessage(), 1484u);
    EXPECT_EQ(p.dir.Read("broken.plclib"), "<nonsense");
    CExportLibMng unwritable;
    // The folders in this path are never created, so the file cannot be written.
    EXPECT_FALSE(p.Export({L"Twice"}, Record(p.dir("missing/folder/x.plclib")), &unwritable));
    EXPECT_EQ(unwritable.LastMessage(), 1920u);
    EXPECT_NE(p.asked.back().find(L".plclib format"), std::wstring::npos);
    // Nothing to export, or no manager: false without a word.
    CExportLibMng empty;
    // Called directly, because the helper would set m_manager.
    EXPECT_FALSE(empty.Export(Record(p.dir("e.plclib"))));
}

TEST(ExportLib, SilentExportAsksNothing)
{
    Project p;
    ASSERT_TRUE(p.Export({L"Twice"}, Record(p.dir("s.plclib"), L"1.2.0")));
    // Set up by hand, since the helper would install its own Ask.
    CExportLibMng mng;
    mng.m_silent = true;
    mng.m_manager = &p.manager;
    mng.AddObject(p.Find(L"Twice"));
    bool asked = false;
    mng.Ask = [&](const std::wstring&, unsigned) {
        asked = true;
        // Cancel makes a question that slips through also stop the export.
        return prj::IDCANCEL;
    };
    LIBEXPORTREC record = Record(p.dir("s.plclib"), L"1.0.0");
    // A lower version together with replace would bring up both the version dialog and the replace
    // question in a normal export.
    record.replace = true;
    EXPECT_TRUE(mng.Export(record));
    EXPECT_FALSE(asked);
    EXPECT_EQ(p.Load("s.plclib")->GetLibraryVersion(), L"1.2.0") << "a lower request keeps the library's";
}

} // namespace
