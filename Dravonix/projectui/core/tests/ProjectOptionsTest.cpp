// The project options' values: loading and storing them, where each change lands, the name rule, the build
// event texts and the reload questions.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "Dravonix/projectui/core/ProjectOptions.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcObject.h"

using namespace prjopt;

namespace {

// Gives each test a manager whose workspace already holds known settings, so that a value lost in
// `Load` or reset by `Apply` shows up. Tests adjust `support` and `host` before calling `Store`,
// which passes both on.
struct ProjectOptionsFixture : ::testing::Test {
    ProjectOptionsFixture() : manager(L"/opt/dravonix", std::filesystem::temp_directory_path().wstring())
    {
        support.defaultNames = {L"Plant.bin", L"Plant_source.bin", L"Plant_debug.bin"};
        // With both flags on, the two download times take part in loading and storing.
        // `WhereChangesLand` turns them off later to check the opposite.
        support.sourceSeparately = support.symbolsSeparately = true;
        CWorkspaceFileSystem& w = manager.GetWorkspace();
        w.SetAuthor(L"Ann");
        w.SetPassword(L"secret");
        // The workspace keeps CR LF between commands, while the loaded values use LF alone.
        w.SetPostBuild(L"echo one\r\necho two");
        w.Set_WatchRefresh(250);
        w.SetSourceCodeDownloadTime(CDownloadTime() = 1);
        CCompilerOptions& o = w.GetCompilerOptions();
        o.AddMaskedWarning(L"W1");
        o.SetCheckPointers(true);
        o.SetCrossReferenceOptions(0x41);
        // Case sensitivity is a static setting of `CPlcObject`, shared by the whole process. It is
        // remembered here and put back in the destructor, because `ReloadQuestions` leaves it
        // switched and later tests would inherit that.
        caseSensitive = CPlcObject::GetCaseSensitivity();
    }
    ~ProjectOptionsFixture() override { CPlcObject::SetCaseSensitivity(caseSensitive); }
    ApplyResult Store(const CValues& v) { return Apply(v, support, manager, host); }
    CWorkspaceFileSystem& W() { return manager.GetWorkspace(); }
    CCompilerOptions& O() { return manager.GetWorkspace().GetCompilerOptions(); }

    CPrjManager manager;
    CSupport support;
    CApplyHost host;
    bool caseSensitive;
};

} // namespace

TEST_F(ProjectOptionsFixture, ApplyWithoutChangesKeepsEverySetting)
{
    const CValues loaded = Load(manager, support);
    EXPECT_EQ(loaded.author, L"Ann");
    EXPECT_EQ(loaded.postBuild, L"echo one\necho two");
    EXPECT_EQ(loaded.watchRefresh, L"250");
    EXPECT_EQ(loaded.sourceTime, 1);
    // The defaults serve as the displayed text here. Storing them unchanged must not count as
    // choosing custom names, which the check of `IsGenerateCustomFiles()` below confirms.
    EXPECT_EQ(loaded.names, support.defaultNames); // no custom names: the defaults are shown
    EXPECT_EQ(Store(loaded), ApplyResult::Stored);
    EXPECT_EQ(Load(manager, support), loaded);
    // The LF form shown in the dialog has been turned back into CR LF, so the stored commands
    // equal the original text.
    EXPECT_EQ(W().GetPostBuild(), L"echo one\r\necho two");
    EXPECT_FALSE(O().IsGenerateCustomFiles());
    EXPECT_EQ(O().GetCrossReferenceOptions(), 0x41ul);
}

TEST_F(ProjectOptionsFixture, WhereChangesLand)
{
    CValues v = Load(manager, support);
    // One name differing from its default is enough to switch custom file names on. Index 2 is the
    // debug symbols file, read back below through `GetCustomTdsFileName()`.
    v.names[2] = L"Other_debug.bin";
    // The empty row is dropped and the placeholder is stored like any other text. "W1", already
    // masked by the fixture, appears once, and the rows keep their order: sorted, "Enter..." would
    // come before "W1".
    v.maskedWarnings = {L"W1", kWarningPlaceholder, L""};
    v.protect = false;
    v.password.clear();
    v.preDownload = L"a\nb\nc";
    v.symbolsTime = 0;
    // Number fields are read up to the first character that does not fit: "12x" gives 12 and
    // "none" gives 0.
    v.watchMaxArray = L"12x";
    v.watchVarRefresh = L"none";
    Store(v);
    EXPECT_TRUE(O().IsGenerateCustomFiles());
    EXPECT_EQ(O().GetCustomTdsFileName(), L"Other_debug.bin");
    EXPECT_EQ(std::vector<std::wstring>(O().GetMaskedWarnings().begin(), O().GetMaskedWarnings().end()),
              (std::vector<std::wstring>{L"W1", L"Enter warning code here..."}));
    EXPECT_TRUE(W().isDisablePassword());
    EXPECT_EQ(W().GetPassword(), L"");
    EXPECT_EQ(W().GetPreDownload(), L"a\r\nb\r\nc");
    EXPECT_EQ(int(W().GetDebugSymbolsDownloadTime()), 0);
    EXPECT_EQ(W().Get_Watch_MaxArray(), 12);
    EXPECT_EQ(W().Get_WatchVarSleepRefr(), 0);

    // Without separate downloads the times are neither loaded nor stored.
    support.sourceSeparately = support.symbolsSeparately = false;
    v = Load(manager, support);
    // The workspace still holds 1, so the 2 is a value that `Load` supplies when the source is not
    // downloaded separately. Storing must not write it, nor the 0 set next, over the 1.
    EXPECT_EQ(v.sourceTime, 2);
    v.sourceTime = 0;
    Store(v);
    EXPECT_EQ(int(W().GetSourceCodeDownloadTime()), 1);

    // Run-time checks: pointer checks are stored on a target that checks pointers only.
    support.runtimeChecks = false;
    support.pointerChecks = true;
    v = Load(manager, support);
    EXPECT_TRUE(v.pointers);
    v.pointers = false;
    // Set to true to show that a check the target does not support is not stored, even when the
    // values ask for it.
    v.arrayBounds = true;
    Store(v);
    EXPECT_FALSE(O().IsCheckPointers());
    EXPECT_FALSE(O().IsCheckArrayBounds());
}

TEST(ProjectOptionNames, AgreeWithGrepAndRefuseDuplicates)
{
    // The position matters: name `i` becomes line `i + 1` of the file that grep reads. A name
    // containing a line feed would shift all later ones.
    const wchar_t* names[] = {L"Plant.bin", L"my plant.bin", L"a  b", L" lead", L"trail ", L"a/b", L"a\\b",
                              L"c:d",       L"x*",           L"q?",   L"\"q\"",  L"<a>",    L"a|b",  L"",
                              L"ok_name-1.bin", L"tab\there"};
    std::string input;
    for (const wchar_t* name : names) {
        std::string narrow;
        // The plain cast is enough because the names are ASCII; other characters would need a real
        // conversion.
        for (const wchar_t* c = name; *c; ++c)
            narrow += char(*c);
        input += narrow + "\n";
    }
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "prjopt_names.txt";
    {
        std::FILE* out = std::fopen(file.c_str(), "w");
        ASSERT_TRUE(out);
        std::fputs(input.c_str(), out);
        // Closing flushes the buffered text, so it has to happen before grep opens the file.
        std::fclose(out);
    }
    // The pattern accepts runs of permitted characters joined by one or more blanks. "a  b"
    // matches, " lead" and "trail " do not, and the tab in "tab\there" passes because it is not
    // among the excluded characters. `grep -n` writes "1:Plant.bin" and `cut` keeps the 1, so the
    // set ends up with the line numbers of the valid names.
    const std::string command =
        "grep -nE '^[^ \\\\/:*?\"<>|]+([ ]+[^ \\\\/:*?\"<>|]+)*$' " + file.string() + " | cut -d: -f1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::set<int> matching;
    int line = 0;
    while (std::fscanf(pipe, "%d", &line) == 1)
        matching.insert(line);
    // Waits for the commands to finish, so the file is removed only after grep is done with it.
    pclose(pipe);
    std::filesystem::remove(file);
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(IsValidOutputName(names[i]), matching.count(int(i) + 1) == 1) << i;

    // Of two equal names the later one is flagged and the first stays valid. Invalid names are
    // flagged on their own account, as the blank in front and the empty name show below.
    EXPECT_EQ(FailingOutputNames({L"a.bin", L"a.bin", L"b.bin"}), (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(FailingOutputNames({L"a.bin", L"b.bin", L"a.bin"}), (std::array<bool, 3>{false, false, true}));
    EXPECT_EQ(FailingOutputNames({L" a", L"", L"c"}), (std::array<bool, 3>{true, true, false}));
}

TEST(ProjectOptionRules, EnablingAndGeneralPage)
{
    CValues v;
    CSupport s;
    v.customWorkspace = v.useFBMethods = true;
    // A default `CSupport` has `xmlProject` off. The rules change the values themselves, so both
    // flags are cleared, not just disabled in the dialog.
    ApplyGeneralPageRules(v, s); // not an XML project file
    EXPECT_FALSE(v.customWorkspace);
    EXPECT_FALSE(v.useFBMethods);
    CEnabling e = Enabling(v, s);
    EXPECT_FALSE(e.customWorkspace || e.useLD2 || e.useFBMethods);
    EXPECT_FALSE(e.names);
    s.xmlProject = s.objectOrientedTarget = s.passwordLocked = true;
    v.targetFiles = true;
    v.disableWarnings = true;
    e = Enabling(v, s);
    EXPECT_TRUE(e.useFBMethods && e.names);
    EXPECT_FALSE(e.warningList);
    // A locked password disables the protection switch as well as the password field. After
    // unlocking, the field still stays disabled while `protect` is off.
    EXPECT_FALSE(e.protect || e.passwordEditable);
    s.passwordLocked = false;
    v.protect = false;
    EXPECT_FALSE(Enabling(v, s).passwordEditable);
    // A CR at the very end is dropped too, so it leaves no stray character in the edit field.
    EXPECT_EQ(CommandsForEdit(L"a\r\nb\nc\r"), L"a\nb\nc");
    // Mixed line ends become CR LF, and a pair that is already there is not doubled.
    EXPECT_EQ(CommandsForStore(L"a\nb\r\nc"), L"a\r\nb\r\nc");
    EXPECT_EQ(DecimalOf(L"-7 ms"), -7);
    EXPECT_EQ(DecimalOf(L"x"), 0);
}

TEST_F(ProjectOptionsFixture, ReloadQuestions)
{
    std::vector<std::wstring> asked;
    std::vector<bool> answers;
    std::vector<std::wstring> removed;
    int reloads = 0;
    // Records each question and takes the next prepared answer. When none is left it says yes, so
    // an unexpected question does not stop the test but still shows in `asked`.
    host.confirm = [&](const std::wstring& text) {
        asked.push_back(text);
        const bool answer = answers.empty() ? true : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    };
    host.removeFile = [&](const std::wstring& path) { removed.push_back(path); };
    // Just counts the call. Nothing is reloaded, so the workspace can be examined exactly as
    // `Apply` left it.
    host.saveAndReload = [&] { ++reloads; };

    // Case sensitivity toggled, Cancel: the new code settings stay, the global switch does not change.
    CValues v = Load(manager, support);
    v.caseSensitive = !caseSensitive;
    v.debugInfo = true;
    answers = {false};
    EXPECT_EQ(Store(v), ApplyResult::ReloadDeclined);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(L"saved and reloaded"), std::wstring::npos);
    EXPECT_TRUE(O().IsDebugInfo());
    EXPECT_EQ(CPlcObject::GetCaseSensitivity(), caseSensitive);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(reloads, 0);
    // OK: the switch is set, both symbol files are removed, the project reloads.
    answers = {true};
    // The same values can be stored again: the declined attempt left the global switch alone, so
    // it still differs from `v` and the question comes back.
    EXPECT_EQ(Store(v), ApplyResult::Reloaded);
    EXPECT_EQ(CPlcObject::GetCaseSensitivity(), !caseSensitive);
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_EQ(reloads, 1);

    // Customisable workspace on -> off asks both questions; No to the second restores both flags.
    W().SetIsUsingCustomWorkspace(true);
    W().SetUseObjectOriented(false);
    // Loaded after the switch has changed, so `v` agrees with the current case sensitivity and the
    // questions below come from the workspace flags alone.
    v = Load(manager, support);
    v.customWorkspace = false;
    v.useFBMethods = true;
    asked.clear();
    // The first answer accepts the reload, the second refuses to lose the customizations. That
    // single No is enough to decline the whole reload.
    answers = {true, false};
    EXPECT_EQ(Store(v), ApplyResult::ReloadDeclined);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].find(L"customizations will be lost"), std::wstring::npos);
    EXPECT_TRUE(W().IsUsingCustomWorkspace());
    EXPECT_FALSE(W().GetUseObjectOriented());
    answers = {true, true};
    EXPECT_EQ(Store(v), ApplyResult::Reloaded);
    EXPECT_FALSE(W().IsUsingCustomWorkspace());
    EXPECT_TRUE(W().GetUseObjectOriented());
    // One reload from the case switch and one from here; the declined attempts added none.
    EXPECT_EQ(reloads, 2);
}
