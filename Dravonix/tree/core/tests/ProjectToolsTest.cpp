// The project tools' rules: find in project (search expression, recent texts, locations, restriction lists,
// the small dialogs' checks), the rename front end over a fixture project, the cross reference's model over
// a scripted source, and the project library list over a real project store.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Dravonix/tree/core/CrossRefModel.h"
#include "Dravonix/tree/core/FindInPrjRules.h"
#include "Dravonix/tree/core/PrjLibList.h"
#include "Dravonix/tree/core/RefactoringHelper.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeShell/core/FrameworkAppCore.h"
#include "os/Dispatch.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;

namespace {

// Used for failure messages and for the tables that the python scripts read as UTF-8.
std::string Narrow(const std::wstring& text)
{
    return qe::Utf8FromWide(text);
}

// Binary mode keeps "\n" as written, so byte comparisons hold. The stream closes on return, which
// matters because scripts read the file straight afterwards.
void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A project manager whose open, read-only and debug states the tests set.
class ToolsPrjManager : public CPrjManager {
public:
    // The setters below write the inherited state flags directly, so a test can produce an open or
    // debugging project without loading one.
    ToolsPrjManager() : CPrjManager(L"/opt/dravonix", qe::WideFromUtf8(fs::temp_directory_path().string())) {}
    void SetOpen(bool on) { m_open = on; }
    void SetDebug(bool on) { m_debugMode = on; }
};

} // namespace

// ---- find in project

TEST(FindInPrj, SearchExpressionEscapesEveryMetacharacterOnlyWhenRegexIsOff)
{
    // The "-" is escaped outside brackets too, so "[0-9]" becomes "\[0\-9\]", while "_" and ":"
    // stay as they are. The entry with "c:" holds a backslash and the letter t, not a tab, and so
    // does not upset the tab-separated table built below.
    struct Case {
        const wchar_t* text;
        const wchar_t* plain; // regular expressions off
    } cases[] = {
        {L"a.b", L"a\\.b"},           {L"a{2}", L"a\\{2\\}"},     {L"^x", L"\\^x"},
        {L"x$", L"x\\$"},             {L"(a|b)", L"\\(a\\|b\\)"}, {L"[0-9]", L"\\[0\\-9\\]"},
        {L"a+b*c?", L"a\\+b\\*c\\?"}, {L"c:\\t", L"c:\\\\t"},     {L"plain_Name1", L"plain_Name1"},
        {L"", L""},
    };
    std::string table;
    for (const Case& c : cases) {
        EXPECT_EQ(findprj::MakeSearchExpression(c.text, false), c.plain) << Narrow(c.text);
        EXPECT_EQ(findprj::MakeSearchExpression(c.text, true), c.text) << "unchanged with regular expressions";
        // The empty text stays out of the table: an empty expression matches anywhere, so its row
        // would prove nothing.
        if (*c.text)
            table += Narrow(findprj::MakeSearchExpression(c.text, false)) + "\t" + Narrow(c.text) + "\n";
    }
    // An outside judge: each escaped expression finds its text literally inside a longer line, and "a{2}"
    // does not find "aa".
    TempFolder dir;
    WriteFile(dir.path() / "table.txt", table);
    WriteFile(dir.path() / "judge.py",
              "import re, sys\n"
              "bad = 0\n"
              "for line in open(sys.argv[1], encoding='utf-8').read().splitlines():\n"
              "    expr, text = line.split('\\t')\n"
              "    if not re.search(expr, 'xx ' + text + ' yy'): bad += 1; print('missed', expr)\n"
              "    if re.fullmatch(expr, text) is None: bad += 1; print('not literal', expr)\n"
              "if re.search(r'a\\{2\\}', 'aa'): bad += 1; print('a{2} found aa')\n"
              "print('bad', bad)\n");
    const std::string out =
        RunCommand(Python() + " " + (dir.path() / "judge.py").string() + " " + (dir.path() / "table.txt").string());
    // The script prints a line for each failure before the total, so this exact text means that
    // every row passed both the search inside a longer line and the full match.
    EXPECT_EQ(out, "bad 0\n");
}

TEST(FindInPrj, RecentTextsAndOptionsInTheProfile)
{
    TempFolder dir;
    const fs::path ini = dir.path() / "Dravonix.ini";
    // All the history objects below share this profile, so what one stores another can load.
    qe::Profile profile(ini);
    findprj::CFindHistory history(profile);
    // The file does not exist yet; loading must leave an empty history and not create it.
    history.Load();
    EXPECT_EQ(history.Open(L""), L"");
    EXPECT_FALSE(history.Store(L"", {})) << "an empty text searches nothing";
    EXPECT_FALSE(fs::exists(ini)) << "and writes nothing";

    for (const wchar_t* text : {L"t1", L"t2", L"t3", L"t4", L"t5"})
        ASSERT_TRUE(history.Store(text, {}));
    // "t2" is fourth (t5 t4 t3 t2 t1): it moves to the front without a copy.
    findprj::Options options;
    // The whole-word option stays off on purpose: the file and the reloaded options must show a 0
    // between two 1s, which would expose swapped keys.
    options.matchCase = true;
    options.regex = true;
    options.pouList = L"Main Motor";
    history.Store(L"t2", options);
    EXPECT_EQ(history.Recent(), (std::vector<std::wstring>{L"t2", L"t5", L"t4", L"t3", L"t1"}));
    // Six new texts join the five present, which makes eleven. The list holds ten, so "t1", the
    // last one, falls out and "t3" ends the list.
    for (int i = 6; i <= 11; ++i)
        history.Store(L"t" + std::to_wstring(i), options);
    ASSERT_EQ(history.Recent().size(), 10u);
    EXPECT_EQ(history.Recent().back(), L"t3") << "the eleventh text drops the oldest";

    // The profile as an INI reader we did not write sees it.
    WriteFile(dir.path() / "read.py", "import configparser, sys\n"
                                      "c = configparser.ConfigParser(interpolation=None)\n"
                                      "c.optionxform = str\n"
                                      "c.read(sys.argv[1])\n"
                                      "s = c['Search']\n"
                                      "print(','.join(s['MRFind%d' % i] for i in range(10)))\n"
                                      "print(s['MatchCase'], s['WordOnly'], s['Regex'], s['PousList'])\n"
                                      "print(sum(1 for k in s if k.startswith('MRFind')))\n");
    // The script switches off interpolation and the lowering of key names, so it sees keys and
    // values exactly as they are in the file.
    const std::string out =
        RunCommand(Python() + " " + (dir.path() / "read.py").string() + " " + ini.string());
    // The texts sit under MRFind0 to MRFind9, newest first. The final 10 counts the keys, which
    // shows that the dropped text left no MRFind10 behind.
    EXPECT_EQ(out, "t11,t10,t9,t8,t7,t6,t2,t5,t4,t3\n1 0 1 Main Motor\n10\n");

    // A new dialog reads them back; the word at the caret goes to the front.
    findprj::CFindHistory again(profile);
    again.Load();
    EXPECT_TRUE(again.GetOptions().matchCase);
    EXPECT_FALSE(again.GetOptions().wholeWord);
    EXPECT_EQ(again.GetOptions().pouList, L"Main Motor");
    // "t4" was already in the list, at index 8, so it moves to the front and the size stays 10.
    EXPECT_EQ(again.Open(L"t4"), L"t4");
    EXPECT_EQ(again.ComboTexts().front(), L"t4");
    EXPECT_EQ(again.ComboTexts().size(), 10u);
    findprj::CFindHistory plain(profile);
    plain.Load();
    // The "t4" opened above did not get here: Open changes the list of its own object, and the
    // profile changes with Store.
    EXPECT_EQ(plain.Open(L""), L"t11") << "without a word the most recent text is shown";
}

TEST(FindInPrj, LocationsFlagsAndRestrictions)
{
    const auto six = findprj::Locations(L"");
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six[4].text, L"Aux. Sources");
    // Row and value differ: row 4 carries 6 and row 5 carries 0. Callers must pass on the value,
    // not the row number.
    EXPECT_EQ(six[4].value, 6);
    EXPECT_EQ(six[5].text, L"POUs list");
    EXPECT_EQ(six[5].value, 0);
    const auto seven = findprj::Locations(L"Drives");
    // The folder's row is added at the end, so the six fixed rows keep their places.
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[6].text, L"Current folder: Drives");
    EXPECT_EQ(seven[6].value, 1);

    findprj::Filters all;
    // A default Filters object has everything on, which gives the nine low bits.
    EXPECT_EQ(findprj::SearchFlagsOf(all), 0x1FFu);
    findprj::Filters some;
    some.programs = some.inTypes = some.macros = false;
    // Three filters switched off clear three bits: 0x1FF without 0x121 leaves 0xDE.
    EXPECT_EQ(findprj::SearchFlagsOf(some), 0x1FFu & ~0x1u & ~0x20u & ~0x100u);

    // Leading, doubled and trailing blanks must not produce empty names.
    EXPECT_EQ(findprj::SplitPouList(L" Main  Motor "), (std::vector<std::wstring>{L"Main", L"Motor"}));

    ToolsPrjManager manager;
    // The tree is filled through raw pointers before the module moves into the manager. After the
    // move the local module is null, but group, main and other still point to objects the
    // manager's module holds.
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    auto* group = new CPlcVarGroup(L"Belt");
    module->GetGlobalVars().AddGroup(group);
    group->AddVar(new CPlcVar(L"speed", L"INT"));
    group->AddVar(new CPlcVar(L"run", L"BOOL"));
    auto* main = new CPlcProgram(L"Main", TYSRC_ST);
    auto* other = new CPlcProgram(L"Other", TYSRC_ST);
    module->AddObject(main);
    module->AddObject(other);
    manager.SetMainModule(std::move(module));
    // Unknown names are skipped; each object found goes to the head; a group name is no POU.
    EXPECT_EQ(findprj::PouListObjects(manager, L"Main nothing Other Belt"),
              (std::vector<CPlcObject*>{other, main}));
    EXPECT_TRUE(findprj::PouListObjects(manager, L"").empty()) << "an empty list restricts nothing";
    // With a variable group given, the result is the group's variables in the order they were
    // added.
    const auto vars = findprj::FolderObjects(manager, -1, group);
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0]->GetName(), L"speed");
    EXPECT_TRUE(findprj::FolderObjects(manager, 12345, nullptr).empty()) << "no such folder";

    // The small dialogs.
    const std::pair<const wchar_t*, int> lines[] = {{L"", 0}, {L"abc", 0}, {L"42", 42}, {L" 7x", 7}, {L"-3", 0}};
    // 0 stands for "no line". Leading blanks are skipped and text after the digits is ignored, so
    // " 7x" gives 7, while "-3" is not a valid line and gives 0.
    for (const auto& [text, line] : lines)
        EXPECT_EQ(findprj::ParseGotoLine(text), line) << Narrow(text);
    // The first name is refused because the group was added above, the second because it starts
    // with a digit. 0 means the name can be used.
    EXPECT_EQ(findprj::CheckNewGroupName(&manager, L"Belt"), 1571);
    EXPECT_EQ(findprj::CheckNewGroupName(&manager, L"1bad"), 1646);
    EXPECT_EQ(findprj::CheckNewGroupName(&manager, L"Conveyor"), 0);
}

// ---- the rename front end

namespace {

// The main frame as the helper sees it: records the calls, answers the preview with a scripted name.
class ScriptedFrame : public IRefactoringFrame {
public:
    bool modified = false;
    std::wstring previewAnswer; // empty: cancelled
    // Runs while the preview is up, after the search and before any replacement, so a test can
    // alter the list the helper is about to work through.
    std::function<void(const OccurrenceList&)> duringPreview;
    // One log for all calls, so a test can check their order as well as their number.
    std::vector<std::string> calls;
    // Takes over the record, so that a test can read it after Rename has returned.
    std::unique_ptr<CObjectRefactoredRecord> record;
    unsigned previewTotal = 0;

    bool IsPrjModified() override
    {
        calls.push_back("modified?");
        return modified;
    }
    bool ShowPreview(const std::wstring& oldName, const OccurrenceList& occurrences, std::wstring& newName) override
    {
        calls.push_back("preview " + Narrow(oldName));
        // Counts as the real preview does: Summarize leaves silent occurrences out, so this may be
        // lower than the helper's own number.
        previewTotal = refactoring::Summarize(occurrences).total;
        if (duringPreview)
            duringPreview(occurrences);
        newName = previewAnswer;
        return !previewAnswer.empty();
    }
    void ObjectRefactored(std::unique_ptr<CObjectRefactoredRecord> r, const std::vector<CPlcObject*>&) override
    {
        calls.push_back("event 55");
        record = std::move(r);
    }
    void SaveProjectWithoutAsking() override { calls.push_back("save"); }
    // The helper reports this way when a replacement breaks off; a completed rename goes through
    // ObjectRefactored instead.
    void ObjectChanged(CPlcObject* object, const std::vector<CPlcObject*>&) override
    {
        calls.push_back("changed " + Narrow(object->GetName()));
    }
};

// An occurrence whose replacement fails (as a graphic body that cannot be read back does).
struct FailingOccurrence : prj::CPlcObjectOccurrence {
    using prj::CPlcObjectOccurrence::CPlcObjectOccurrence;
    // Throws in the middle of the replacing. The text matters, because the helper's own message
    // starts with it.
    void Replace(const std::wstring&) override
    {
        throw prj::CPlcObjectOccurrenceFinderException(std::string("Could not find '.' in method call"));
    }
};

class RenameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting is shared by all objects, so it is saved here and put back in TearDown. It
        // is switched on so that names are compared exactly as written.
        m_case = CPlcObject::GetCaseSensitivity();
        CPlcObject::SetCaseSensitivity(true);
        manager.GetWorkspace().GetCompilerOptions().SetBExtCheck(false);
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        group = new CPlcVarGroup(L"G");
        module->GetGlobalVars().AddGroup(group);
        group->AddVar(new CPlcVar(L"speed", L"INT"));
        // Also serves as the name already taken in the validation test.
        group->AddVar(new CPlcVar(L"count", L"INT"));
        group->AddVar(new CPlcVar(L"unused", L"INT"));
        // The declaration text is kept apart from the variable list, so a rename has to update
        // both; the tests look at each.
        group->GetIECDeclaration().SetIECDeclarationString(
            L"VAR_GLOBAL\n  speed : INT;\n  count : INT;\n  unused : INT;\nEND_VAR\n");
        // One program in ST and one in IL, so a rename has to find its uses in both languages.
        main = new CPlcProgram(L"Main", TYSRC_ST);
        main->SetSourceText(L"speed := speed + 1;\ncount := speed;\n");
        module->AddObject(main);
        other = new CPlcProgram(L"Other", TYSRC_IL);
        other->SetSourceText(L"LD speed\nST count\n");
        module->AddObject(other);
        // Nothing refers to this structure, which gives the case of a rename without occurrences.
        lonely = new CPlcStruct(L"Lonely");
        lonely->AddMember(new CPlcVar(L"m", L"INT"));
        module->AddObject(lonely);
        // The raw pointers kept in the fixture stay valid after the move, as the manager now holds
        // the module they belong to.
        manager.SetMainModule(std::move(module));
        manager.SetTargetModule(std::make_unique<CPlcModule>(L"TARGET"));
        manager.SetOpen(true);
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_case); }
    // Looks up by the current name, so after a successful rename the variable must be asked for by
    // its new one.
    CPlcVar* Var(const wchar_t* name) { return static_cast<CPlcVar*>(group->GetVarList().FindEl(name)); }

    ToolsPrjManager manager;
    CPlcVarGroup* group = nullptr;
    CPlcProgram *main = nullptr, *other = nullptr;
    CPlcStruct* lonely = nullptr;
    bool m_case = true;
};

} // namespace

TEST_F(RenameFixture, ResultCodesAndRefusalsBeforeAnyDialog)
{
    ScriptedFrame frame;
    // An answer is ready, so a result of 0 in the first three cases cannot come from a cancelled
    // preview.
    frame.previewAnswer = L"velocity";
    EXPECT_EQ(CRefactoringHelper(Var(L"speed"), nullptr, &frame).Rename(L""), 0) << "no project manager";
    manager.SetOpen(false);
    EXPECT_EQ(CRefactoringHelper(Var(L"speed"), &manager, &frame).Rename(L""), 0) << "no open project";
    manager.SetOpen(true);
    manager.SetDebug(true);
    EXPECT_EQ(CRefactoringHelper(Var(L"speed"), &manager, &frame).Rename(L""), 0) << "debug mode";
    manager.SetDebug(false);
    // These three refusals come before the frame is asked anything, even whether the project is
    // modified.
    EXPECT_TRUE(frame.calls.empty());

    frame.modified = true;
    // 3 stands for a project with unsaved changes. The check comes before the search and the
    // preview, so the log holds a single entry.
    EXPECT_EQ(CRefactoringHelper(Var(L"speed"), &manager, &frame).Rename(L""), 3);
    EXPECT_EQ(frame.calls, std::vector<std::string>{"modified?"}) << "refused before the preview";
    frame.modified = false;
    manager.SetModifiedFlag(true);
    EXPECT_EQ(CRefactoringHelper(Var(L"speed"), &manager, nullptr).Rename(L"x"), 3) << "automation asks the manager";
    // Cleared again, or each later rename in this test would stop with 3.
    manager.SetModifiedFlag(false);

    frame.calls.clear();
    // 4 stands for a missing object.
    EXPECT_EQ(CRefactoringHelper(nullptr, &manager, &frame).Rename(L""), 4);

    frame.calls.clear();
    // A named helper, because the number of occurrences is read from it after Rename.
    CRefactoringHelper none(lonely, &manager, &frame);
    EXPECT_EQ(none.Rename(L""), 1);
    EXPECT_EQ(none.GetOccurrences(), 0u);
    EXPECT_EQ(frame.calls, std::vector<std::string>{"modified?"}) << "no preview without occurrences";

    // Automation: the current name or an empty one does nothing, without any dialog.
    CRefactoringHelper same(Var(L"speed"), &manager, nullptr);
    EXPECT_EQ(same.Rename(L"speed"), 0);
    // The uses were counted even though the result is 0, so the search runs before the new name is
    // compared with the old one.
    EXPECT_GT(same.GetOccurrences(), 0u);
    EXPECT_EQ(CRefactoringHelper(Var(L"speed"), &manager, nullptr).Rename(L""), 0);
    // The preview cancelled.
    frame.previewAnswer.clear();
    EXPECT_EQ(CRefactoringHelper(Var(L"speed"), &manager, &frame).Rename(L""), 0);
    // Cancelling must leave no trace: the name, the source text and the modified flag are as
    // before.
    EXPECT_EQ(Var(L"speed")->GetName(), L"speed");
    EXPECT_EQ(main->GetSourceText(), L"speed := speed + 1;\ncount := speed;\n");
    EXPECT_FALSE(manager.IsModified());
}

TEST_F(RenameFixture, RenameThroughThePreviewNotifiesOnceAndSaves)
{
    ScriptedFrame frame;
    frame.previewAnswer = L"velocity";
    CRefactoringHelper helper(Var(L"speed"), &manager, &frame);
    // 2 stands for a completed rename; the new name comes from the preview, since the argument
    // carries none.
    ASSERT_EQ(helper.Rename(L""), 2);
    EXPECT_EQ(main->GetSourceText(), L"velocity := velocity + 1;\ncount := velocity;\n");
    EXPECT_EQ(other->GetSourceText(), L"LD velocity\nST count\n");
    EXPECT_NE(group->GetIECDeclaration().GetIECDeclarationString().find(L"velocity : INT;"), std::wstring::npos);
    EXPECT_EQ(Var(L"velocity"), group->GetVarList().FindEl(L"velocity"));
    // The frame's save just records the call, so the flag set by the rename is still there to be
    // seen.
    EXPECT_TRUE(manager.IsModified());
    // The event comes before the save, and each occurs once although two programs and a
    // declaration changed.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"modified?", "preview speed", "event 55", "save"}));
    ASSERT_TRUE(frame.record);
    // By the time the record arrives the object already has its new name, so the old one has to
    // travel as text.
    EXPECT_EQ(frame.record->oldName, L"speed");
    EXPECT_EQ(frame.record->object->GetName(), L"velocity");
    EXPECT_EQ(helper.GetOccurrences(), 5u) << "the declaration, three uses in Main, one in Other";
    EXPECT_LE(frame.previewTotal, helper.GetOccurrences());
}

// An extension over an automation object: records the text of each "refactoring" event it gets.
class RefactoringRecorder : public qe::DispatchImpl<RefactoringRecorder> {
public:
    // Defined after the table, where the size of kMembers is known, and hands that table to the
    // base.
    RefactoringRecorder();
    qe::HRESULT Refactoring(qe::DispatchCall& call)
    {
        texts.push_back(call.Arg(0).GetText());
        return qe::S_OK;
    }
    static const Member kMembers[];
    std::vector<std::wstring> texts;
};
// The extension's method is found by this name, so it must match the name the refactoring event is
// sent under.
const RefactoringRecorder::Member RefactoringRecorder::kMembers[] = {
    {L"OnMessage_Refactoring", 1, qe::DISPATCH_METHOD, &RefactoringRecorder::Refactoring},
};
RefactoringRecorder::RefactoringRecorder() : DispatchImpl(kMembers) {}

TEST_F(RenameFixture, EventFiftyFiveTellsTheExtensionsTheSymbolIdAndBothNames)
{
    qe::shell::CQeFrameworkAppCore app;
    // Counted reference: the test keeps its own, so the recorded texts can still be read while the
    // extension holds the recorder too.
    auto recorder = qe::MakeRef<RefactoringRecorder>();
    // Declared with the base type because AddExtension is given the unique_ptr variable itself;
    // the test does not use it afterwards.
    std::unique_ptr<qe::shell::CExtension> extension = std::make_unique<qe::shell::CCOMExtension>(L"recorder", recorder);
    ASSERT_TRUE(app.GetExtensionMng().AddExtension(extension));

    // The frame's event 55 as the main frame runs it: the record goes to the extensions, then is freed.
    struct ExtensionFrame : ScriptedFrame {
        // Must be set before the first rename, since ObjectRefactored dereferences it without a
        // check.
        qe::shell::CExtensionMng* extensions = nullptr;
        void ObjectRefactored(std::unique_ptr<CObjectRefactoredRecord> r, const std::vector<CPlcObject*>&) override
        {
            calls.push_back("event 55");
            refactoring::FireRefactored(*extensions, *r);
        }
    } frame;
    frame.extensions = &app.GetExtensionMng();
    frame.previewAnswer = L"velocity";
    // The pointer is taken before the rename and stays good after it: the same object gets a new
    // name. Looking it up by "speed" afterwards would fail.
    CPlcVar* speed = Var(L"speed");
    ASSERT_EQ(CRefactoringHelper(speed, &manager, &frame).Rename(L""), 2);
    ASSERT_EQ(recorder->texts.size(), 1u) << "one event for one rename";
    EXPECT_FALSE(speed->GetObjectSID().empty());
    // The message is the object's symbol id, the old name and the new name, joined by commas
    // without blanks.
    EXPECT_EQ(recorder->texts[0], speed->GetObjectSID() + L",speed,velocity");

    // Refusals fire nothing; a record without an object fires nothing either.
    frame.previewAnswer.clear();
    EXPECT_EQ(CRefactoringHelper(Var(L"count"), &manager, &frame).Rename(L""), 0);
    EXPECT_EQ(refactoring::FireRefactored(app.GetExtensionMng(), CObjectRefactoredRecord{}), 0);
    // Still the one text from the first rename, so neither the cancelled rename nor the empty
    // record reached the recorder.
    EXPECT_EQ(recorder->texts.size(), 1u);
    // Ends the extensions while the application object and the recorder still exist.
    app.GetExtensionMng().TerminateAll();
}

TEST_F(RenameFixture, ValidationFailureChangesNothing)
{
    ScriptedFrame frame;
    // The fixture already has a global variable of this name.
    frame.previewAnswer = L"count";
    try {
        CRefactoringHelper(Var(L"speed"), &manager, &frame).Rename(L"");
        // Reached when no exception came; FAIL records the failure and leaves the test.
        FAIL() << "a used name must be refused";
    } catch (const dravonix::CRefactoringHelperException& e) {
        EXPECT_FALSE(e.GetErrorMessage().empty());
    }
    // The new name is validated before the first replacement, so not even part of the text may
    // have changed.
    EXPECT_EQ(main->GetSourceText(), L"speed := speed + 1;\ncount := speed;\n");
    EXPECT_FALSE(manager.IsModified());
}

TEST_F(RenameFixture, PartialReplacementLeavesTheProjectModifiedAndTellsTheFrame)
{
    ScriptedFrame frame;
    frame.previewAnswer = L"velocity";
    // An occurrence that fails, replaced after the others (the bank replaces the last stored first).
    frame.duringPreview = [this](const OccurrenceList& occurrences) {
        // The preview gets the list as const, and the cast lets the test add to the very list the
        // helper goes on to replace. Placed at the front, the failing entry has its turn last,
        // when the real uses are already rewritten.
        const_cast<OccurrenceList&>(occurrences).push_front(std::make_shared<FailingOccurrence>(L"speed", other));
    };
    try {
        CRefactoringHelper(Var(L"speed"), &manager, &frame).Rename(L"");
        FAIL() << "the replacement failure must be reported";
    } catch (const dravonix::CRefactoringHelperException& e) {
        // The helper takes the occurrence's own message and adds the part after the colon, so the
        // user learns both the cause and the state of the project.
        EXPECT_EQ(e.GetErrorMessage(), "Could not find '.' in method call: refactoring only partially executed");
    }
    EXPECT_EQ(Var(L"speed")->GetName(), L"speed") << "the object keeps its name";
    EXPECT_NE(main->GetSourceText().find(L"velocity"), std::wstring::npos) << "what was replaced stays";
    EXPECT_TRUE(manager.IsModified()) << "a half-renamed project must not look clean";
    // The last report is a plain change under the old name, since the object itself was not
    // renamed. The open editors still have to learn that texts were rewritten.
    EXPECT_EQ(frame.calls.back(), "changed speed");
    EXPECT_EQ(std::count(frame.calls.begin(), frame.calls.end(), "save"), 0) << "nothing is saved";
}

TEST(RefactoringPreview, NameRules)
{
    // The pattern "[A-Za-z]|[A-Za-z][A-Za-z0-9_]+" checked by python's re.fullmatch over the same table.
    const std::pair<const wchar_t*, bool> names[] = {
        {L"x", true},     {L"x_1", true},  {L"Speed2", true}, {L"_x", false}, {L"1x", false},
        {L"a-b", false},  {L"", false},    {L"a b", false},   {L"ab_", true}, {L"\u00e4bc", false},
    };
    // The same names go through the C++ check and into this table, so the script judges the
    // expected values themselves and not just the code.
    std::string table;
    for (const auto& [name, valid] : names) {
        // The old name "old" matches no entry, so the refusal for an unchanged name cannot mix
        // into the results.
        EXPECT_EQ(refactoring::CheckPreviewName(name, L"old") == 0, valid) << Narrow(name);
        if (!valid)
            EXPECT_EQ(refactoring::CheckPreviewName(name, L"old"), 1646);
        // The row for the empty name is a tab and "0". The script therefore splits at line ends
        // and drops just the piece after the last one, instead of skipping blank-looking rows.
        table += Narrow(name) + "\t" + (valid ? "1" : "0") + "\n";
    }
    TempFolder dir;
    WriteFile(dir.path() / "names.txt", table);
    WriteFile(dir.path() / "judge.py",
              "import re, sys\n"
              "for line in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
              "    name, valid = line.split('\\t')\n"
              "    ok = re.fullmatch(r'[A-Za-z]|[A-Za-z][A-Za-z0-9_]+', name, re.ASCII) is not None\n"
              "    if ok != (valid == '1'): print('differs', repr(name))\n"
              "print('done')\n");
    EXPECT_EQ(RunCommand(Python() + " " + (dir.path() / "judge.py").string() + " " + (dir.path() / "names.txt").string()),
              "done\n");
    // The comparison with the old name ignores case, so "SPEED" for "speed" is refused as no
    // change.
    EXPECT_EQ(refactoring::CheckPreviewName(L"SPEED", L"speed"), 330);
    // "WHILE" fits the pattern for names, so it gets past the first rule and is caught as a
    // keyword.
    EXPECT_EQ(refactoring::CheckPreviewName(L"WHILE", L"speed"), 332);
    // The keyword message includes the name; the one for an unchanged name ignores the argument.
    EXPECT_EQ(refactoring::PreviewMessage(332, L"WHILE"), L"Provided name WHILE is a keyword");
    EXPECT_EQ(refactoring::PreviewMessage(330, L"x"), L"Please provide a different identifier than the original one");
}

TEST(RefactoringPreview, SummaryLeavesSilentOccurrencesOut)
{
    // The occurrences point to these two programs, which are declared before the list and so
    // outlive it.
    CPlcProgram main(L"Main", TYSRC_ST), other(L"Other", TYSRC_ST);
    struct Plain : prj::CPlcObjectOccurrence {
        using prj::CPlcObjectOccurrence::CPlcObjectOccurrence;
        void Replace(const std::wstring&) override {}
    };
    // Differs from Plain in the silent flag alone, so any difference in the counts comes from that
    // flag.
    struct Silent : Plain {
        using Plain::Plain;
        bool IsSilent() const override { return true; }
    };
    OccurrenceList list;
    list.push_back(std::make_shared<Plain>(L"g", &main));
    list.push_back(std::make_shared<Silent>(L"g", &other));
    list.push_back(std::make_shared<Plain>(L"g", &main));
    list.push_back(std::make_shared<Plain>(L"g", &other));
    const refactoring::Summary summary = refactoring::Summarize(list);
    // Four entries less the silent one make 3: two in Main and one in Other. Other keeps its row
    // because its second entry is not silent.
    EXPECT_EQ(summary.total, 3u);
    ASSERT_EQ(summary.rows.size(), 2u);
    EXPECT_EQ(summary.rows[0].count, 2u);
    EXPECT_EQ(summary.rows[1].count, 1u);
    EXPECT_EQ(summary.rows[0].type, L"PROGRAM");
    // Main appears twice in the list and Other twice, but each parent is returned once.
    EXPECT_EQ(refactoring::Parents(list).size(), 2u);
}

// ---- the cross reference

namespace {
// Answers from maps the test fills and logs each reference lookup and each link opened. The model
// is tested against these logs, so they show what it asked for as well as what it shows.
class ScriptedSource : public ICrossRefSource {
public:
    std::map<std::wstring, bool> symbols;
    std::map<std::wstring, std::map<std::wstring, bool>> contexts;
    std::map<std::pair<std::wstring, std::wstring>, std::list<REF_TO_VIEW>> references;
    std::vector<std::wstring> queries, links;
    bool caseSensitive = true;

    void GetAllSymbolsName(std::map<std::wstring, bool>& names) override { names = symbols; }
    void GetAllContextFromName(const std::wstring& name, std::map<std::wstring, bool>& out) override
    {
        // Looking up an unscripted name yields an empty set, so a test need not list symbols
        // without contexts.
        out = contexts[name];
    }
    void GetAllReferencesFromName(std::list<REF_TO_VIEW>& out, const std::wstring& name,
                                  const std::wstring& context) override
    {
        // Logged as "name@context" exactly as received, which exposes the case and the context key
        // the model used.
        queries.push_back(name + L"@" + context);
        out = references[{name, context}];
    }
    bool GoToPLCLink(const std::wstring& link) override
    {
        links.push_back(link);
        return true;
    }
    bool IsCaseSensitive() override { return caseSensitive; }
    bool IsGenerated() override { return generated; }
    bool generated = true;
};

// Derives the texts from the number: Ref(L"Belt", L"RD", 3) has the location text "Row: 3" and the
// position "Belt#3", which is the link OpenRow must pass on.
REF_TO_VIEW Ref(const wchar_t* object, const wchar_t* op, int number, std::uint32_t kind = PLCOBJ_PROGRAM)
{
    REF_TO_VIEW r;
    r.objectName = object;
    r.operation = op;
    r.number = number;
    r.locationText = L"Row: " + std::to_wstring(number);
    r.objectType = kind;
    r.position = std::wstring(object) + L"#" + std::to_wstring(number);
    return r;
}
} // namespace

TEST(CrossRef, SymbolsContextsRowsAndRequests)
{
    ScriptedSource source;
    source.symbols = {{L"SPEED", true}, {L"RUN", true}};
    source.contexts[L"SPEED"] = {{L"Main", true}, {CCrossReferenceQuery::kGlobalContext, true}, {L"Belt", true}};
    // Out of order on purpose, with a location in lower case, two entries equal in location and
    // number but of different kinds, and one kind that is unknown.
    source.references[{L"SPEED", CCrossReferenceQuery::kGlobalContext}] = {
        Ref(L"main", L"RD", 4), Ref(L"Main", L"WR", 9), Ref(L"Main", L"RD", 2), Ref(L"Belt", L"DECL", 1, 0x12345),
        Ref(L"Main", L"RD", 2, PLCOBJ_FUNCTIONBLOCK)};
    source.references[{L"SPEED", L"Belt"}] = {Ref(L"Belt", L"RD", 3)};
    CCrossRefModel model;
    model.SetSource(&source);
    model.FillSymbolList(true);
    EXPECT_TRUE(model.Symbols().empty()) << "clear only";
    model.FillSymbolList(false);
    EXPECT_EQ(model.Symbols(), (std::vector<std::wstring>{L"RUN", L"SPEED"}));

    // From here on a typed "speed" has to find "SPEED".
    source.caseSensitive = false;
    EXPECT_FALSE(model.ShowReferences(L"", L"")) << "an empty name does nothing";
    EXPECT_FALSE(model.ShowReferences(L"nothing", L"")) << "an unknown name does nothing";
    // The refused names did not even cause a lookup.
    EXPECT_TRUE(source.queries.empty());
    ASSERT_TRUE(model.ShowReferences(L"speed", L"")) << "upper-cased without case sensitivity";
    // The global context comes first under its display name. With no context asked for, the first
    // one is taken, so the query below carries the global key.
    EXPECT_EQ(model.Contexts(), (std::vector<std::wstring>{L"Global", L"Belt", L"Main"}));
    EXPECT_EQ(model.ContextIndex(), 0);
    EXPECT_EQ(source.queries, std::vector<std::wstring>{L"SPEED@$$CrossReferenceGlobal"});
    // By location (ordinal: upper case first), then number; equal keys keep their order.
    const auto& rows = model.Rows();
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::wstring> order;
    for (const CrossRefRow& row : rows)
        order.push_back(row.location + L":" + std::to_wstring(row.number) + L":" + row.access);
    // "M" sorts before "m", so main:4 ends up after Main:9 although its number is lower.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"Belt:1:DECL", L"Main:2:RD", L"Main:2:RD", L"Main:9:WR",
                                                L"main:4:RD"}));
    EXPECT_EQ(rows[1].objectKind, PLCOBJ_PROGRAM);
    EXPECT_EQ(rows[2].objectKind, PLCOBJ_FUNCTIONBLOCK) << "stable: the later equal row stays after";
    // The kind before it is taken in the source's order, not the sorted one: this entry came
    // fourth, after the program entry Main:9, yet it is shown first, where no row precedes it.
    EXPECT_EQ(rows[0].objectKind, PLCOBJ_PROGRAM) << "an unknown kind takes the icon of the entry before";

    EXPECT_FALSE(model.ShowReferences(L"SPEED", L"")) << "the pair shown is not rebuilt";
    // One build so far: neither the refused names nor the repeated request rebuilt the rows.
    EXPECT_EQ(model.Builds(), 1u);
    EXPECT_FALSE(model.ShowReferences(L"speed", L"belt")) << "\"BELT\" is no context: the first one, shown";
    source.caseSensitive = true;
    // With case sensitivity on, "Belt" is taken as written and now matches the context.
    ASSERT_TRUE(model.ShowReferences(L"SPEED", L"Belt"));
    EXPECT_EQ(model.Contexts()[std::size_t(model.ContextIndex())], L"Belt");
    ASSERT_EQ(model.Rows().size(), 1u);
    EXPECT_TRUE(model.OpenRow(0));
    // An index past the end is refused and opens nothing, so the log below holds the single link
    // of row 0.
    EXPECT_FALSE(model.OpenRow(5));
    EXPECT_EQ(source.links, std::vector<std::wstring>{L"Belt#3"});

    // The combos: a symbol chosen shows its first context; "Global" stands for the global context.
    model.SelectSymbol(0);
    // Index 0 is "RUN", for which no contexts were scripted, so the rows of the symbol shown
    // before must go away.
    EXPECT_TRUE(model.Contexts().empty());
    EXPECT_TRUE(model.Rows().empty());
    model.SelectSymbol(1);
    // Index 1 is "SPEED"; its first context is the global one, with the five references from
    // above.
    EXPECT_EQ(model.Rows().size(), 5u);
    model.SelectContext(2);
    // Index 2 is "Main". No references are scripted for it, but the lookup shows which key the
    // model used.
    EXPECT_EQ(source.queries.back(), L"SPEED@Main");
    EXPECT_EQ(CCrossRefModel::ContextKey(L"Global"), L"$$CrossReferenceGlobal");
    // Only the exact display name is translated; another spelling passes through as an ordinary
    // context name.
    EXPECT_EQ(CCrossRefModel::ContextKey(L"global"), L"global");
}

// What a first day meets: a project whose builds write no cross reference says so in the empty pane; the
// compiler's "$$" names are not offered; rows read as the editor's lines; a typed name is looked up.
TEST(CrossRef, HintsRowsAsEditorLinesAndTypedNames)
{
    ScriptedSource source;
    source.caseSensitive = false;
    source.generated = false;
    CCrossRefModel model;
    // Asked before a source is set. The hints below change step by step with the state: builds
    // without a cross reference, nothing built yet, symbols ready.
    EXPECT_NE(model.EmptyHint(false).find(L"Open a project"), std::wstring::npos);
    model.SetSource(&source);
    model.FillSymbolList(false);
    EXPECT_NE(model.EmptyHint(true).find(L"\"Generate cross-reference\""), std::wstring::npos);
    // The cross reference is switched on now, but the source still has no symbols, so the advice
    // changes to building.
    source.generated = true;
    EXPECT_NE(model.EmptyHint(true).find(L"build the project"), std::wstring::npos);

    source.symbols = {{L"$$TMP1", true}, {L"BELTAXIS", true}, {L"$$CrossReferenceGlobal", true}};
    source.contexts[L"BELTAXIS"] = {{L"BELTCONTROL", true}};
    // The file counts a body's lines from 0: its row 17 is the editor's line 18.
    source.references[{L"BELTAXIS", L"BELTCONTROL"}] = {Ref(L"BELTCONTROL", L"WR", 17), Ref(L"BELTCONTROL", L"RD", 0),
                                                        Ref(CCrossReferenceQuery::kGlobalContext, L"DECL", -1)};
    // The list was filled while the source was empty and has to be read again. The two names
    // starting with "$$" are left out, even the one that is a context key elsewhere.
    model.FillSymbolList(false);
    EXPECT_EQ(model.Symbols(), std::vector<std::wstring>{L"BELTAXIS"});
    EXPECT_NE(model.EmptyHint(true).find(L"Type or choose a name"), std::wstring::npos);

    EXPECT_FALSE(model.FindTyped(L"nothing"));
    // The failed name is kept for the hint until a later lookup succeeds.
    EXPECT_EQ(model.EmptyHint(true), L"The cross reference has no symbol named nothing.");
    ASSERT_TRUE(model.FindTyped(L" beltAxis ")) << "trimmed, without case in a project without case";
    ASSERT_EQ(model.Rows().size(), 3u);
    // The numbers 0 and 17 are shown as 1 and 18, and the lower one comes first although the
    // source listed it second.
    EXPECT_EQ(model.Rows()[0].reference, L"Row: 1");
    EXPECT_EQ(model.Rows()[1].reference, L"Row: 18");
    EXPECT_EQ(model.Rows()[1].access, L"WR");
    // The global declaration's location is the context's name, not the compiler's.
    EXPECT_EQ(model.Rows()[2].location, L"Global");
    EXPECT_EQ(model.Rows()[2].access, L"DECL");
    // With rows on show there is nothing to explain.
    EXPECT_EQ(model.EmptyHint(true), L"");
    source.caseSensitive = true;
    EXPECT_FALSE(model.FindTyped(L"beltAxis")) << "a case-sensitive project takes the name as written";
}

TEST(CrossRef, OptionsPageKeepsForeignBits)
{
    // The start value mixes two bits the table does not have, 0x80000000 and 0x20, with one that
    // it has, 0x1.
    std::uint32_t options = 0x80000000u | 0x20u | 0x1u;
    for (const CrossRefOption& option : CrossRefOptions())
        options = SetCrossRefOption(options, option.bit, true);
    // "&" binds before "|", so the expression is 0xF0000FFF with bit 0x20 taken out and put back.
    // That is 16 bits, of which two are foreign, which leaves the 14 of the table.
    EXPECT_EQ(options, 0xF0000FFFu & ~0x20u | 0x20u | 0x80000000u);
    for (const CrossRefOption& option : CrossRefOptions())
        options = SetCrossRefOption(options, option.bit, false);
    // The initial 0x1 is gone as well, because it belongs to an option in the table.
    EXPECT_EQ(options, 0x80000000u | 0x20u) << "bits outside the table pass through";
    EXPECT_EQ(CrossRefOptions().size(), 14u);
}

// ---- the project library list

namespace {
class LibListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Project and libraries lie side by side under one folder, which is why the links read
        // "../libs/" and the file name.
        project = dir.path() / "prj";
        fs::create_directories(project);
        libs = dir.path() / "libs";
        fs::create_directories(libs);
        for (const char* name : {"motion.pll", "timers.pll", "io.pll"})
            WriteFile(libs / name, std::string("FUNCTION ") + name + " : INT\nEND_FUNCTION\n");
    }
    // Gives the workspace just a path; the file need not exist. The extension decides the kind of
    // project: "ppjx" makes one of multiple files.
    void Open(const char* projectFile)
    {
        manager.GetWorkspace().Init(qe::WideFromUtf8((project / projectFile).string()));
    }
    std::wstring Lib(const char* name) const { return qe::WideFromUtf8((libs / name).string()); }

    // Declared first and so destroyed last: the folder is removed after the manager that refers to
    // it.
    TempFolder dir;
    fs::path project, libs;
    ToolsPrjManager manager;
};
} // namespace

TEST_F(LibListFixture, AddKeepsOrderReplacesALinkAndRemembersTheFolder)
{
    Open("conveyor.ppjs");
    qe::Profile profile(dir.path() / "Dravonix.ini");
    CPrjLibList list(&manager, profile);
    list.Load();
    EXPECT_TRUE(list.Rows().empty());
    // The result counts the libraries taken. Their rows keep the order chosen, so timers stays
    // before motion and nothing is sorted.
    EXPECT_EQ(list.Add({Lib("timers.pll"), Lib("motion.pll")}), 2);
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_NE(list.Rows()[0].name.find(L"timers.pll"), std::wstring::npos);
    EXPECT_NE(list.Rows()[1].name.find(L"motion.pll"), std::wstring::npos);
    EXPECT_EQ(list.LinkCell(0), L"../libs/timers.pll");
    // The folder the files came from is remembered with a closing slash.
    EXPECT_EQ(list.LastFolder(), qe::WideFromUtf8(libs.string()) + L"/");
    EXPECT_TRUE(list.IsChanged());
    // The workspace is changed along with the rows, not when the list is closed.
    EXPECT_EQ(manager.GetWorkspace().GetNumLibs(), 2);
    EXPECT_FALSE(fs::exists(project / "timers.pll")) << "a single-file project copies nothing";

    // The same library again: its link path is replaced, no second row.
    EXPECT_EQ(list.Add({Lib("timers.pll")}), 1);
    // The call above answered 1 although no row was added, so its result must not be read as the
    // number of new rows.
    EXPECT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(manager.GetWorkspace().GetNumLibs(), 2);

    // Buttons: UnLink only for one linked row.
    EXPECT_FALSE(list.ButtonsFor({}).remove);
    EXPECT_TRUE(list.ButtonsFor({0}).unlink);
    EXPECT_FALSE(list.ButtonsFor({0, 1}).unlink);
    EXPECT_TRUE(list.ButtonsFor({0, 1}).remove);
    // Unlinking clears the link but keeps the library: the row stays, and the button for it goes
    // off.
    list.UnLink({0});
    EXPECT_EQ(list.LinkCell(0), L"");
    EXPECT_FALSE(list.ButtonsFor({0}).unlink);
    EXPECT_FALSE(manager.GetWorkspace().IsLibraryFileLinked(0));

    EXPECT_EQ(list.Relink(Lib("io.pll")), CPrjLibList::Ignored) << "a library the project does not know";
    EXPECT_EQ(manager.GetWorkspace().GetNumLibs(), 2);
    // The library is recognised as the one in row 0, which gets its link back; a second row would
    // be wrong.
    EXPECT_EQ(list.Relink(Lib("timers.pll")), CPrjLibList::Relinked);
    EXPECT_EQ(list.LinkCell(0), L"../libs/timers.pll");

    std::vector<CPlcModule*> removed;
    list.onLibraryRemoved = [&](CPlcModule* module) { removed.push_back(module); };
    // Takes motion.pll out of the rows and the workspace together, leaving timers.pll.
    list.Remove({1});
    EXPECT_EQ(list.Rows().size(), 1u);
    EXPECT_EQ(manager.GetWorkspace().GetNumLibs(), 1);
}

TEST_F(LibListFixture, MultipleFileProjectCopiesAndNeverEmptiesItsOwnCopy)
{
    Open("conveyor.ppjx");
    // The copying checked below belongs to this kind of project, so the test stops if the
    // extension did not select it.
    ASSERT_TRUE(manager.GetWorkspace().IsMultipleFilePrj());
    qe::Profile profile(dir.path() / "Dravonix.ini");
    CPrjLibList list(&manager, profile);
    list.Load();
    EXPECT_EQ(list.Add({Lib("motion.pll"), Lib("io.pll")}), 2);
    // The library is copied into the project folder under its own name; the original stays where
    // it was.
    EXPECT_EQ(ReadFile(project / "motion.pll"), ReadFile(libs / "motion.pll"));
    EXPECT_EQ(ReadFile(project / "io.pll"), ReadFile(libs / "io.pll"));
    // Choosing the copy already in the project folder leaves it whole.
    const std::string before = ReadFile(project / "motion.pll");
    EXPECT_EQ(list.Add({qe::WideFromUtf8((project / "motion.pll").string())}), 1);
    // Here source and target are one file. Opening the target for writing before reading the
    // source would leave it empty.
    EXPECT_EQ(ReadFile(project / "motion.pll"), before);
    // A second opinion from outside the program: cmp prints nothing for equal files and succeeds,
    // so "same" is the whole output.
    EXPECT_EQ(RunCommand("cmp " + (project / "motion.pll").string() + " " + (libs / "motion.pll").string() +
                         " && echo same"),
              "same\n");
    // Relinking to the project's own copy meets the same case of source and target being one file.
    EXPECT_EQ(list.Relink(qe::WideFromUtf8((project / "io.pll").string())), CPrjLibList::Relinked);
    EXPECT_EQ(ReadFile(project / "io.pll"), ReadFile(libs / "io.pll"));
}

TEST_F(LibListFixture, RemoveAllSetsTheChangedFlagEvenWithoutLibraries)
{
    Open("conveyor.ppjs");
    qe::Profile profile(dir.path() / "Dravonix.ini");
    CPrjLibList list(&manager, profile);
    list.Load();
    // Loading alone is no change, so the flag seen below comes from RemoveAll.
    EXPECT_FALSE(list.IsChanged());
    list.RemoveAll();
    EXPECT_TRUE(list.IsChanged());
    EXPECT_TRUE(list.Rows().empty());
    // An empty path names no library and is ignored like an unknown one.
    EXPECT_EQ(list.Relink(L""), CPrjLibList::Ignored);
}
