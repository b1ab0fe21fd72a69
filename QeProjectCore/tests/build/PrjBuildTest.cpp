// The build proper: task assignments and periods, the pipeline on the example project and its outputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cwchar>
#include <functional>
#include <fstream>
#include <atomic>
#include <thread>

#include "BuildTestSupport.h"
#include "QeProjectCore/build/ProgramToTaskAssignments.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcTask.h"

namespace {
using namespace idetest;
using namespace buildtest;

// Both programs run in the task Fast, and one body is IL while the other is ST, so a build goes
// through both languages. Other tests rely on the exact text: one cuts out the two lines with
// "WITH Fast;" and several replace the body of Main, with or without its variable n.
const wchar_t* const kBuildMain = LR"(CONFIGURATION Conveyor
	RESOURCE Cpu1 ON ArmCortex
	END_RESOURCE
END_CONFIGURATION
PROGRAM Main WITH Fast;
PROGRAM Second WITH Fast;
VAR_GLOBAL
	speed : INT := 5;
END_VAR
PROGRAM Main
VAR
	n : INT;
END_VAR
{CODE:IL}
	LD speed
	ST n
END_PROGRAM
PROGRAM Second
VAR
	x : INT;
END_VAR
{CODE:ST}
x := x + 1;
END_PROGRAM
)";

// Gives every test its own temporary folder with a freshly written project, so outputs of one test
// cannot be taken for those of another.
class PrjBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The case sensitivity is a static setting of CPlcObject, shared by the whole process. It
        // is saved before anything is opened and put back in TearDown, so that later tests are not
        // affected.
        savedCase = CPlcObject::GetCaseSensitivity();
        path = MakeProject(dir, kBuildMain);
        ASSERT_FALSE(path.empty());
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(savedCase); }
    // Opens, preprocesses and builds; true when event 2 arrived.
    bool OpenAndBuild(HeadlessIde& ide)
    {
        // Preprocessing has to be over before Compile is called, so its end event is awaited
        // first.
        if (!ide.UiOpen(path) || !ide.WaitFor(prj::PRJEVT_PREPROCESS_END))
            return false;
        // Clears the events of opening, so that the wait below is answered by this build alone.
        ide.ClearEvents();
        bool started = false;
        ide.Ui([&] {
            started = ide.manager->Compile();
            // Noted right after the build was started, for the later check that the process's
            // current folder did not move.
            folderAtStart = fs::current_path();
        });
        return started && ide.WaitFor(prj::PRJEVT_BUILD_END);
    }
    // Changes the project's compiler options on disk.
    void SaveOptions(const std::function<void(CCompilerOptions&)>& change)
    {
        // This IDE lives just for the function. It is gone before the test opens the project in an
        // IDE of its own, which then reads the options from disk.
        HeadlessIde ide;
        ASSERT_TRUE(ide.UiOpen(path, false));
        ide.Ui([&] {
            change(ide.manager->GetWorkspace().GetCompilerOptions());
            // The options are changed through a reference, past the manager, so the modified flag
            // is set by hand before saving.
            ide.manager->SetModifiedFlag(true);
            ASSERT_TRUE(ide.manager->SaveProject());
        });
    }
    // The argument is appended as it stands, dot included. That allows suffixes such as "_dyn.lst"
    // and ".cod.saved" besides plain extensions.
    std::string Out(const char* extension) const { return Narrow(dir("prj/conveyor")) + extension; }

    TempFolder dir;
    std::wstring path;
    bool savedCase = false;
    fs::path folderAtStart;
};

// Follows one build with target files switched on from its events to its packages. Programs
// outside the code under test judge the results: a separate reader for the code and package files,
// xmllint, cmp and unzip.
TEST_F(PrjBuild, WritesTheOutputsThatOutsideReadersAccept)
{
    SaveOptions([](CCompilerOptions& o) { o.SetGenerateTargetFiles(true); });
    HeadlessIde ide;
    ASSERT_TRUE(OpenAndBuild(ide)) << Narrow(ide.output.Text());
    // The build writes every file under its full path and leaves the process's current folder alone.
    EXPECT_EQ(fs::current_path(), folderAtStart);
    // The manager is queried through Ui, as in the other tests, so the checks run on the thread
    // that works with it.
    ide.Ui([&] {
        EXPECT_EQ(ide.manager->GetErrorNum(), 0) << Narrow(ide.output.Text());
        EXPECT_FALSE(ide.manager->IsCompiling());
    });
    const auto codes = ide.Codes();
    // Waiting shows that the end event arrived; the count shows that it was sent once and not,
    // say, once per phase.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), unsigned(prj::PRJEVT_BUILD_END)), 1);
    for (const char* extension : {".cod", ".sym.xml", ".lst", "_dyn.lst", ".tsc", ".tds"})
        EXPECT_TRUE(fs::exists(Out(extension))) << extension;
    // Judges we did not write.
    const std::string& reader = kReader;
    EXPECT_EQ(Shell(reader + " cod '" + Out(".cod") + "' > /dev/null"), 0);
    EXPECT_EQ(Shell(reader + " tsc '" + Out(".tsc") + "' > /dev/null"), 0);
    EXPECT_EQ(Shell(reader + " tds '" + Out(".tds") + "' > /dev/null"), 0);
    EXPECT_EQ(Shell("xmllint --noout '" + Out(".sym.xml") + "'"), 0);
    std::ifstream symbols(Out(".sym.xml"));
    const std::string text((std::istreambuf_iterator<char>(symbols)), {});
    EXPECT_NE(text.find("DRSymTab.xsl"), std::string::npos);
    EXPECT_NE(text.find("$$CODESIZE$$"), std::string::npos);
    // The table stays as the debugger reads the file, and the address generator it refers to lives as long.
    ide.Ui([&] {
        const CSymbolTable* table = ide.manager->GetSymbolTable();
        ASSERT_NE(table, nullptr);
        // The table must still be usable after the build: it is valid, finds the code size symbol
        // exactly once, and it and its address generator point at each other.
        EXPECT_TRUE(table->IsValid());
        EXPECT_EQ(table->FindSymbol(L"$$CODESIZE$$", L"", false, true).size(), 1u);
        ASSERT_NE(table->GetAddressGen(), nullptr);
        EXPECT_EQ(table->GetAddressGen()->GetSymbolTable(), table);
    });

    // The download copies: the binary is the code file's download stream, the packages are copied whole.
    const std::string download = Narrow(dir("prj/Download/"));
    const std::string stream = Narrow(dir("stream.bin"));
    EXPECT_EQ(Shell(reader + " cod '" + Out(".cod") + "' --stream le '" + stream + "' > /dev/null"), 0);
    EXPECT_EQ(Shell("cmp -s '" + download + "conveyor.bin' '" + stream + "'"), 0);
    EXPECT_EQ(Shell("cmp -s '" + download + "conveyor_source.bin' '" + Out(".tsc") + "'"), 0);
    EXPECT_EQ(Shell("cmp -s '" + download + "conveyor_debug.bin' '" + Out(".tds") + "'"), 0);

    // The debug-symbol package holds exactly the symbol file and this build's listing.
    CPlcTargetDebugSymbolsFile package;
    // The package is loaded and its contents are saved as a plain zip archive, which unzip can
    // then examine.
    ASSERT_TRUE(package.Load(qe::WideFromUtf8(Out(".tds")).c_str()));
    const std::string zip = Narrow(dir("tds.zip"));
    ASSERT_TRUE(package.SaveContentsOnly(qe::WideFromUtf8(zip).c_str()));
    const std::string password = Narrow(CCustomOption::GetCustomID());
    const std::string names = Narrow(dir("names.txt"));
    // Listing the names works without the password; the content test at the end needs it.
    ASSERT_EQ(Shell("unzip -Z1 '" + zip + "' > '" + names + "'"), 0);
    std::ifstream listed(names);
    std::vector<std::string> entries;
    for (std::string line; std::getline(listed, line);)
        entries.push_back(line);
    // Compares the whole list, so an additional file or another order would fail too.
    EXPECT_EQ(entries, (std::vector<std::string>{"conveyor.sym.xml", "conveyor.lst"}));
    // With -t unzip decrypts every entry and checks its checksum without writing files.
    EXPECT_EQ(Shell("unzip -P '" + password + "' -t '" + zip + "' > /dev/null"), 0);
}

// Without listings the debug-symbol package still goes out, with this build's listing (written aside, under the
// listing's name); a listing an earlier build left beside the project stays as it was and is not packed.
TEST_F(PrjBuild, ListingOffStillMakesTheDebugPackageWithThisBuildsListing)
{
    SaveOptions([](CCompilerOptions& o) { o.SetGenerateListing(false); });
    // Planted before the build under the name a listing would get. Its text serves as a marker: it
    // must not appear in the package and must still be there afterwards.
    std::ofstream(Out(".lst")) << "; an earlier build\n";
    HeadlessIde ide;
    ASSERT_TRUE(OpenAndBuild(ide));
    EXPECT_TRUE(fs::exists(Out(".cod")));
    // Message 2079 must not appear, even though listings are switched off.
    EXPECT_EQ(ide.output.Text().find(L"2079"), std::wstring::npos);
    ASSERT_TRUE(fs::exists(Out(".tds")));
    CPlcTargetDebugSymbolsFile package;
    ASSERT_TRUE(package.Load(qe::WideFromUtf8(Out(".tds")).c_str()));
    const std::string zip = Narrow(dir("tds.zip"));
    ASSERT_TRUE(package.SaveContentsOnly(qe::WideFromUtf8(zip).c_str()));
    const std::string password = Narrow(CCustomOption::GetCustomID());
    const std::string listing = Narrow(dir("packed.lst"));
    // With -p unzip writes the contents of this one entry to its output, from where they go into a
    // file.
    ASSERT_EQ(Shell("unzip -P '" + password + "' -p '" + zip + "' conveyor.lst > '" + listing + "'"), 0);
    std::ifstream packed(listing);
    const std::string text((std::istreambuf_iterator<char>(packed)), std::istreambuf_iterator<char>());
    // Rules out an empty listing, for which the following check would pass without meaning
    // anything.
    EXPECT_GT(text.size(), 100u);
    EXPECT_EQ(text.find("an earlier build"), std::string::npos);
    std::ifstream stale(Out(".lst"));
    std::string first;
    std::getline(stale, first);
    EXPECT_EQ(first, "; an earlier build");
}

// Builds once with success, then breaks the program and builds again. The code file of the first
// build must survive, and the failure must be reported.
TEST_F(PrjBuild, FailedPreprocessingLeavesThePreviousCodeFile)
{
    HeadlessIde ide;
    ASSERT_TRUE(OpenAndBuild(ide));
    const std::string saved = Out(".cod.saved");
    fs::copy_file(Out(".cod"), saved);
    // Without this the end event of the first build would satisfy the wait below before the second
    // build has finished.
    ide.ClearEvents();
    ide.output.Clear();
    ide.Ui([&] {
        auto* main = dynamic_cast<CPlcProgram*>(ide.manager->FindObj(L"Main", nullptr, nullptr, PLCOBJ_PROGRAM, false));
        ASSERT_NE(main, nullptr);
        // The unknown name makes preprocessing fail. Only the object in memory is changed; the
        // project on disk keeps its good source.
        main->SetSourceText(L"\tLD nothing_known\n\tST n\n");
        // Compile reports that the build was started, not that it succeeded: it returns true here
        // and the errors show up in GetErrorNum after the end event.
        EXPECT_TRUE(ide.manager->Compile());
    });
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_BUILD_END));
    ide.Ui([&] { EXPECT_GT(ide.manager->GetErrorNum(), 0); });
    EXPECT_EQ(Shell("cmp -s '" + Out(".cod") + "' '" + saved + "'"), 0);
    // The failure is told once.
    const std::wstring output = ide.output.Text(), failed = qe::store::LoadString(20011);
    std::size_t shown = 0;
    // Counts occurrences that do not overlap by moving on by the length of the message. The
    // message text must not be empty, or the loop would not advance.
    for (std::size_t at = 0; (at = output.find(failed, at)) != std::wstring::npos; at += failed.size())
        ++shown;
    EXPECT_EQ(shown, 1u) << Narrow(output);
}

// Each case opens the project again, prepares one cause of trouble and builds. A release name that
// is too long still yields a code file, while an unwritable code file or an absent processor
// plug-in does not.
TEST_F(PrjBuild, FailurePaths)
{
    struct Case {
        const char* what;
        std::function<void(CPrjManager&)> prepare;
        // Null stands for a build without the release message; the loop then requires that P2072
        // is absent.
        const wchar_t* expected;
        bool codeFile;
        // For the release of 11 characters the expected text ends with the closing quote directly
        // after J. It would not match if the K had been kept, so this proves the cut to 10.
        const char* inCode; // text the reader shows of the code file
        bool noProcessor = false;
    } cases[] = {
        {"release of 10 characters", [](CPrjManager& m) { m.GetWorkspace().SetRelease(L"ABCDEFGHIJ"); }, nullptr, true,
         "ABCDEFGHIJ"},
        {"release of 11 characters", [](CPrjManager& m) { m.GetWorkspace().SetRelease(L"ABCDEFGHIJK"); }, L"P2072",
         true, "ABCDEFGHIJ\""},
        {"code file cannot be written", [this](CPrjManager&) { fs::create_directories(Out(".cod")); }, L"2060", false,
         nullptr},
        {"no processor plug-in", [](CPrjManager&) {}, L"2062", false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // The case that blocks the code file leaves a folder under this name, hence remove_all
        // instead of remove.
        fs::remove_all(Out(".cod"), ec);
        fs::remove(Out(".sym.xml"), ec);
        // Declared before the IDE and so destroyed after it: the folder exists for as long as the
        // IDE uses it.
        TempFolder empty; // a program folder without plug-in configuration
        HeadlessIde ide(c.noProcessor ? qe::WideFromUtf8(empty.path().string()) : ProgramFolder());
        ASSERT_TRUE(ide.UiOpen(path));
        ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
        ide.output.Clear();
        // Listings older than this build do not count (the temporary folder is shared).
        const auto started = fs::file_time_type::clock::now() - std::chrono::seconds(1);
        ide.Ui([&] {
            c.prepare(*ide.manager);
            EXPECT_TRUE(ide.manager->Compile());
        });
        ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_BUILD_END));
        const std::wstring output = ide.output.Text();
        if (c.expected)
            EXPECT_NE(output.find(c.expected), std::wstring::npos) << Narrow(output);
        else
            EXPECT_EQ(output.find(L"P2072"), std::wstring::npos) << Narrow(output); // not "free 262072" of the report
        // A folder of that name exists in the blocked case, so asking whether the path exists
        // would give the wrong answer; it has to be a regular file.
        EXPECT_EQ(fs::is_regular_file(Out(".cod")), c.codeFile);
        if (c.inCode) {
            EXPECT_NE(ReadTargetFile("cod", Out(".cod")).find(c.inCode), std::string::npos)
                << ReadTargetFile("cod", Out(".cod"));
        }
        // Without the plug-in the build stops before the symbol file, but the preprocessors have
        // run by then and must have left fresh listings in the temporary folder.
        if (c.noProcessor) {
            EXPECT_FALSE(fs::exists(Out(".sym.xml")));
            for (const char* listing : {"DRGraphPreProc.lst", "DRSTPreProc.lst", "DRSFCPreProc.lst",
                                        "DRMacroPreProc.lst", "DRD2PreProc.lst"}) {
                const fs::path file = fs::temp_directory_path() / listing;
                ASSERT_TRUE(fs::exists(file)) << listing;
                EXPECT_GE(fs::last_write_time(file), started) << listing;
            }
        }
    }
}

// Every case writes a project of its own, optionally edits the image description and checks the
// build through the output window and the code file. A null pointer in a column means that this
// check is skipped.
TEST_F(PrjBuild, TasksAndMemoryReport)
{
    const std::wstring main(kBuildMain);
    // Derived from the common source so that the two cannot drift apart. Both lines must occur in
    // it exactly as written here, line break included, since erase throws when find returns npos.
    const std::wstring withoutTasks = [&] {
        std::wstring text = main;
        for (const wchar_t* line : {L"PROGRAM Main WITH Fast;\n", L"PROGRAM Second WITH Fast;\n"})
            text.erase(text.find(line), std::wcslen(line));
        return text;
    }();
    struct Case {
        const char* what;
        std::wstring source;
        // Two attributes are switched. With allTasksInCode the code file holds 2 tasks instead of
        // the 1 in use; with relocatableLayout the report gives used sizes and no "Code memory"
        // line.
        const char* imageEdit; // sed expression applied to the image description
        const wchar_t* error;
        const char* inCode;   // in the reader's summary of the code file
        const wchar_t* shown; // in the output window
        const wchar_t* notShown;
    } cases[] = {
        {"used tasks only", main, nullptr, nullptr, "\"numTask\": 1", L"Code memory: used", L"Code size:"},
        {"every target task", main, "s/allTasksInCode=\"false\"/allTasksInCode=\"true\"/", nullptr, "\"numTask\": 2",
         nullptr, nullptr},
        {"data area size given by the application", main, "s/relocatableLayout=\"false\"/relocatableLayout=\"true\"/",
         nullptr, nullptr, L"Data used:", L"Code memory: used"},
        {"no task", withoutTasks, nullptr, L"2068", nullptr, nullptr, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate subfolder, case0 to case3, keeps an edited image and the outputs away from
        // the following cases.
        const std::string sub = "case" + std::to_string(n++);
        const std::wstring project = MakeProject(dir, c.source, sub);
        ASSERT_FALSE(project.empty());
        if (c.imageEdit) {
            const std::string image = Narrow(dir(sub + "/conveyor.imgx"));
            // Has to happen before the project is opened, since the edit is made on disk. A sed
            // expression that matches nothing also ends with 0; such a case would fail later, at
            // the expected text.
            ASSERT_EQ(Shell("sed -i '" + std::string(c.imageEdit) + "' '" + image + "'"), 0);
        }
        HeadlessIde ide;
        ASSERT_TRUE(ide.UiOpen(project));
        ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
        ide.Ui([&] { EXPECT_TRUE(ide.manager->Compile()); });
        ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_BUILD_END));
        const std::wstring output = ide.output.Text();
        const std::string code = Narrow(dir(sub + "/conveyor.cod"));
        // With no task assigned to a program the build reports 2068 and must not leave a code
        // file.
        if (c.error) {
            EXPECT_NE(output.find(c.error), std::wstring::npos) << Narrow(output);
            EXPECT_FALSE(fs::exists(code));
        }
        if (c.inCode) {
            EXPECT_NE(ReadTargetFile("cod", code).find(c.inCode), std::string::npos) << ReadTargetFile("cod", code);
        }
        if (c.shown) {
            EXPECT_NE(output.find(c.shown), std::wstring::npos) << Narrow(output);
        }
        if (c.notShown) {
            EXPECT_EQ(output.find(c.notShown), std::wstring::npos) << Narrow(output);
        }
    }
}

// The command after the build runs in a shell whose environment describes the project. One run
// prints these variables, and a second run, with a broken program, must not start the command.
TEST_F(PrjBuild, PostBuildCommandSeesTheProjectVariables)
{
    HeadlessIde ide;
    ASSERT_TRUE(ide.UiOpen(path));
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    // Sets the command, builds and returns the output of this build. Output and events are cleared
    // at the start because the same IDE is used twice.
    const auto build = [&](const wchar_t* command) {
        ide.output.Clear();
        ide.ClearEvents();
        ide.Ui([&] {
            ide.manager->GetWorkspace().SetPostBuild(command);
            EXPECT_TRUE(ide.manager->Compile());
        });
        EXPECT_TRUE(ide.WaitFor(prj::PRJEVT_BUILD_END));
        return ide.output.Text();
    };
    // The target definition file is named only for a project of several files: not for this XML project.
    ::unsetenv("TARGETDEFNAME");
    // Two commands separated by a Windows line break, the second of which prints one itself.
    // Neither carriage return may show: the output must contain "second" and "line" with plain
    // line feeds.
    std::wstring output = build(
        L"env | grep -E '^(PRJ|IMGNAME|TARGETDEFNAME|APPLPATH|SIMUL)' | sort\r\nprintf 'second\\r\\nline\\n'\r\n");
    EXPECT_NE(output.find(L"PRJTITLE=conveyor"), std::wstring::npos) << Narrow(output);
    EXPECT_NE(output.find(L"SIMUL=0"), std::wstring::npos);
    EXPECT_EQ(output.find(L"TARGETDEFNAME="), std::wstring::npos);
    EXPECT_NE(output.find(L"IMGNAME="), std::wstring::npos);
    EXPECT_NE(output.find(L"second\nline\n"), std::wstring::npos) << Narrow(output);
    EXPECT_EQ(output.find(L"\r"), std::wstring::npos);

    // Not after a build that left an error.
    ide.Ui([&] {
        // An unknown name makes the next build fail. Main is looked up again by name and changed
        // on the thread of the manager.
        auto* main = dynamic_cast<CPlcProgram*>(ide.manager->FindObj(L"Main", nullptr, nullptr, PLCOBJ_PROGRAM, false));
        ASSERT_NE(main, nullptr);
        main->SetSourceText(L"\tLD nothing_known\n");
    });
    output = build(L"echo ran-anyway");
    EXPECT_EQ(output.find(L"ran-anyway"), std::wstring::npos);
}

// Waiting for an outside command with pumping asked for, the user-interface thread still answers: a request
// sent to it while the command runs is handled before the wait ends.
TEST_F(PrjBuild, AWaitThatPumpsKeepsAnsweringWhileTheCommandRuns)
{
    HeadlessIde ide;
    TempFolder folder;
    const fs::path started = folder.path() / "started";
    // Written on one thread and read on another, hence atomic.
    std::atomic<bool> returned{false}, answeredWhileWaiting{false};
    // A second thread is needed because Ui returns to its caller when the function is done, here
    // after the command has ended. The test thread stays free to send another request meanwhile.
    std::thread waiting([&] {
        ide.Ui([&] {
            const std::wstring file =
                ide.manager->GenTmpBatFile(qe::WideFromUtf8("touch '" + started.string() + "'; sleep 2"), L"wait.bat");
            EXPECT_TRUE(ide.manager->RunExternal(file, true, true));
            returned = true;
        });
    });
    // Polls for at most 1000 times 10 ms, about ten seconds, so a command that does not start
    // cannot hang the test here.
    for (int i = 0; i < 1000 && !fs::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Does not leave the function on failure: destroying a thread that has not been joined would
    // terminate the whole test program.
    EXPECT_TRUE(fs::exists(started)) << "the command did not start";
    // If the waiting thread did not handle requests, this one would run after RunExternal, find
    // returned already true and store false.
    ide.Ui([&] { answeredWhileWaiting = !returned.load(); });
    waiting.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(answeredWhileWaiting.load());
}

// Blocks the folder for batch files and then goes through the usual two steps. The failure shows
// in an empty file name and in message 20126, while RunExternal itself still returns true.
TEST_F(PrjBuild, BatchFileThatCannotBeWrittenRunsNothing)
{
    HeadlessIde ide;
    ide.Ui([&] {
        const std::wstring folder = ide.manager->GetPrivateTempFolder();
        // Stops before the removal below if there is no folder, so that remove_all is not handed
        // an empty path.
        ASSERT_FALSE(folder.empty());
        // A plain file where the folder was: nothing can be written below it (whoever runs the test).
        fs::remove_all(qe::Utf8FromWide(folder));
        std::ofstream(qe::Utf8FromWide(folder)) << "in the way";
        const std::wstring file = ide.manager->GenTmpBatFile(L"echo should-not-run", L"postbuild.bat");
        EXPECT_TRUE(file.empty());
        // An empty name must be accepted quietly: nothing is run and the result is still true.
        EXPECT_TRUE(ide.manager->RunExternal(file, true, true));
    });
    const std::wstring output = ide.output.Text();
    EXPECT_EQ(output.find(L"should-not-run"), std::wstring::npos);
    EXPECT_NE(output.find(qe::store::FormatString(20126, 0)), std::wstring::npos) << Narrow(output);
}

// Two facades on the same temporary folder write a batch file of the same name. Their paths must
// differ, each folder must be open to its owner alone, and a link at the old shared place must not
// be followed.
TEST(PrjExternal, BatchFilesLieInAFolderOfTheFacadesOwn)
{
    // A link planted under the shared name in the shared temporary folder is never written through.
    const fs::path shared = fs::temp_directory_path() / "postbuild.bat";
    // symlink_status looks at the link itself, so a dangling link counts as present. If anything
    // lies there already, the test leaves it alone, neither planting nor removing.
    const bool planted = !fs::exists(fs::symlink_status(shared));
    TempFolder victim;
    const fs::path victimFile = victim.path() / "victim.txt";
    std::ofstream(victimFile) << "keep";
    if (planted)
        fs::create_symlink(victimFile, shared);
    // Declared outside the block so that the folder names outlive the two facades, whose
    // destructors are to remove the folders.
    std::string first, second;
    {
        TestPrjManager one(ProgramFolder(), qe::WideFromUtf8(fs::temp_directory_path().string()));
        TestPrjManager two(ProgramFolder(), qe::WideFromUtf8(fs::temp_directory_path().string()));
        const std::wstring a = one.GenTmpBatFile(L"echo one", L"postbuild.bat");
        const std::wstring b = two.GenTmpBatFile(L"echo two", L"postbuild.bat");
        first = Narrow(one.GetPrivateTempFolder());
        second = Narrow(two.GetPrivateTempFolder());
        EXPECT_NE(first, second);
        // The returned name is already enclosed in double quotes, ready for a command line. To
        // open the file directly the test builds the path from the folder instead.
        EXPECT_EQ(a, L"\"" + one.GetPrivateTempFolder() + L"/postbuild.bat\"");
        EXPECT_EQ(b, L"\"" + two.GetPrivateTempFolder() + L"/postbuild.bat\"");
        for (const std::string& folder : {first, second})
            EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
        std::ifstream written(first + "/postbuild.bat");
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(written)), {}), "echo one");
    }
    // Each facade removes its folder.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    std::ifstream kept(victimFile);
    // The content behind the link must be what the test wrote, which shows that neither facade
    // wrote through it.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "keep");
    if (planted)
        fs::remove(shared);
}

// Slow occurs in both modules. It keeps the place where it was first met and collects P1 and then
// P2, while Fast is listed although it has no program.
TEST(ProgramToTaskAssignments, KeepsFirstMetOrderAndAppendsPrograms)
{
    CPlcModule first(L"A"), second(L"B");
    auto add = [](CPlcModule& module, const wchar_t* name, std::vector<std::wstring> programs) {
        auto* task = new CPlcTask(name);
        task->SetPrograms(programs);
        module.GetTasks().AddTail(task);
    };
    add(first, L"Slow", {L"P1"});
    add(first, L"Fast", {});
    add(second, L"Slow", {L"P2"});
    CProgramToTaskAssignments table({&first, &second});
    std::vector<std::wstring> names, programs, none;
    table.GetTaskNames(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Slow", L"Fast"}));
    table.GetProgramNames(L"Slow", programs);
    EXPECT_EQ(programs, (std::vector<std::wstring>{L"P1", L"P2"}));
    // An unknown task is no error; the list simply stays empty.
    table.GetProgramNames(L"Other", none);
    EXPECT_TRUE(none.empty());
}

// A facade whose modules the test sets up.
class ModulesManager : public TestPrjManager {
public:
    ModulesManager() : TestPrjManager(ProgramFolder(), qe::WideFromUtf8(fs::temp_directory_path().string())) {}
    static std::unique_ptr<CPlcModule> WithTask(const wchar_t* name, const wchar_t* task,
                                                std::vector<std::wstring> programs)
    {
        auto module = std::make_unique<CPlcModule>(name);
        auto* t = new CPlcTask(task);
        t->SetPrograms(programs);
        module->GetTasks().AddTail(t);
        return module;
    }
    void Main(std::unique_ptr<CPlcModule> module) { m_mainModule = std::move(module); }
    void Aux(std::unique_ptr<CPlcModule> module, int order)
    {
        // The source is registered under the module's name with its order number. The name has to
        // be read before the next statement moves the module away.
        m_workspace.AddAuxSource(module->GetName(), L"", false, order, false);
        m_auxModules.push_back(std::move(module));
    }
    void Library(std::unique_ptr<CPlcModule> module) { m_libModules.push_back(std::move(module)); }
};

// The numbers are not in the order of adding. The expected lists give the walk: a1 with 1, a2 with
// 2, the main module, a0 with 0, then the library. Positive orders thus come before the main
// module in rising order, and 0 comes after it.
TEST(ProgramToTaskAssignments, ModuleOrderAndEmptyTasks)
{
    ModulesManager manager;
    manager.Main(ModulesManager::WithTask(L"MAIN", L"T", {L"M"}));
    manager.Aux(ModulesManager::WithTask(L"a2.plc", L"T", {L"A2"}), 2);
    manager.Aux(ModulesManager::WithTask(L"a0.plc", L"T", {L"A0"}), 0);
    manager.Aux(ModulesManager::WithTask(L"a1.plc", L"Empty", {}), 1);
    manager.Library(ModulesManager::WithTask(L"lib", L"T", {L"L"}));
    std::vector<std::wstring> programs;
    manager.GetProgramToTaskAssignments().GetProgramNames(L"T", programs);
    EXPECT_EQ(programs, (std::vector<std::wstring>{L"A2", L"M", L"A0", L"L"}));
    std::vector<std::wstring> names;
    manager.GetProgramToTaskAssignments().GetTaskNames(names);
    // Empty stands first because a1 is visited before a2, the first module to name T.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Empty", L"T"}));

    // These objects do not belong to any module, so the answer comes from their names. A task that
    // no module knows counts as empty, but a null pointer does not.
    const CPlcTask used(L"T"), empty(L"Empty"), unknown(L"Nope");
    EXPECT_FALSE(manager.TaskIsEmpty(&used));
    EXPECT_TRUE(manager.TaskIsEmpty(&empty));
    EXPECT_TRUE(manager.TaskIsEmpty(&unknown));
    EXPECT_FALSE(manager.TaskIsEmpty(nullptr));
}

// Checks one task against a base task of 10000 and against its own limits. The values are
// microseconds: 10000 must be shown as 10 ms and 2000000 as 2 s.
TEST(TaskPeriod, RulesAndTheirMessages)
{
    TestPrjManager manager(ProgramFolder(), qe::WideFromUtf8(fs::temp_directory_path().string()));
    CPlcTask base(L"Base", 1), other(L"Other", 2);
    base.SetPeriod(10000);
    std::vector<CPrjManager::CTaskConfData> all = {{0, 10000, &base}, {1, 0, &other}};
    struct Case {
        const char* what;
        // A value of -1 switches a rule off. The ids name another task: with a base the period
        // must be a larger multiple, so 10000 fails and 20000 passes; with a faster task it must
        // be greater, with a slower one less. Id 9 matches no task and has no effect.
        int baseId, faster, slower, minimum, maximum;
        std::vector<int> valid;
        int period;
        // An unconfigured period skips the minimum, the maximum and the list of valid values: 100
        // passes in spite of 5000 as minimum. The comparison with other tasks still applies, as
        // the rejected 5000 shows.
        bool configured, ok;
        std::vector<std::wstring> shown;
    } cases[] = {
        {"multiple equal to base", 1, -1, -1, -1, -1, {}, 10000, true, false, {L"10", L"ms"}},
        {"multiple of base", 1, -1, -1, -1, -1, {}, 20000, true, true, {}},
        {"unknown id ignored", 9, 9, 9, -1, -1, {}, 3, true, true, {}},
        {"greater than", -1, 1, -1, -1, -1, {}, 5000, false, false, {L"10", L"ms"}},
        {"less than", -1, -1, 1, -1, -1, {}, 20000, false, false, {}},
        {"unconfigured skips minimum", -1, -1, -1, 5000, 6000, {7}, 100, false, true, {}},
        {"minimum", -1, -1, -1, 5000, -1, {}, 100, true, false, {L"5", L"ms"}},
        {"maximum in seconds", -1, -1, -1, -1, 2000000, {}, 3000000, true, false, {L"2", L"s"}},
        {"valid list", -1, -1, -1, -1, -1, {1000, 2000}, 1500, true, false, {}},
        {"in valid list", -1, -1, -1, -1, -1, {1000, 2000}, 2000, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All six rules are set anew in every round, because the same task object is used and a
        // rule left over would distort the next case.
        other.SetBaseTaskID(c.baseId);
        other.SetFasterTaskID(c.faster);
        other.SetSlowerTaskID(c.slower);
        other.SetMinPeriod(c.minimum);
        other.SetMaxPeriod(c.maximum);
        other.SetValidPeriods(c.valid);
        std::wstring message;
        EXPECT_EQ(manager.ValidateTaskPeriod(other, c.period, c.configured, all, &message), c.ok);
        // The message is filled exactly when the period is rejected, so a caller can show it
        // without asking further.
        EXPECT_EQ(message.empty(), c.ok);
        for (const std::wstring& part : c.shown)
            EXPECT_NE(message.find(part), std::wstring::npos) << Narrow(message);
    }
}

// Follows one program through protection and back, then decodes a whole module in which one
// function cannot be decoded.
TEST(PouProtection, EncodeDecodeCases)
{
    TestPrjManager manager(ProgramFolder(), qe::WideFromUtf8(fs::temp_directory_path().string()));
    CPlcProgram pou(L"F");
    pou.SetSourceText(L"body");
    // An empty password reports success but protects nothing.
    EXPECT_EQ(manager.EncodePOU(&pou, L""), encdecOk);
    EXPECT_FALSE(pou.isEncoded());
    ASSERT_EQ(manager.EncodePOU(&pou, L"pw"), encdecOk);
    EXPECT_TRUE(pou.isEncoded());
    EXPECT_TRUE(pou.IsReadOnly());
    // The plain source is dropped from the object; from here on it can be had back only from the
    // encoded text and the password.
    EXPECT_TRUE(pou.GetSourceText().empty());
    const std::wstring encoded = pou.GetEncodedText();
    EXPECT_EQ(manager.EncodePOU(&pou, L"other"), encdecOk); // already encoded: unchanged
    EXPECT_EQ(pou.GetEncodedText(), encoded);
    // A wrong password has to leave the program as it was, still encoded, so that another try is
    // possible.
    EXPECT_EQ(manager.DecodePOU(&pou, L"wrong", false), encdecWrongPassword);
    EXPECT_TRUE(pou.isEncoded());
    // With true the source becomes readable while the program stays encoded; with false, below,
    // the protection is removed altogether, with the read-only state and the encoded text.
    ASSERT_EQ(manager.DecodePOU(&pou, L"pw", true), encdecOk);
    EXPECT_EQ(pou.GetSourceText(), L"body");
    EXPECT_TRUE(pou.isEncoded());
    ASSERT_EQ(manager.DecodePOU(&pou, L"pw", false), encdecOk);
    EXPECT_FALSE(pou.isEncoded());
    EXPECT_FALSE(pou.IsReadOnly());
    EXPECT_TRUE(pou.GetEncodedText().empty());

    // The walk stops at the second function and leaves the blocks alone.
    CPlcModule module(L"M");
    // Gives a program a source and encodes it, so an empty source later on means that the program
    // was not decoded.
    auto protect = [&](CPlcProgram* p, const wchar_t* password) {
        p->SetSourceText(L"x");
        manager.EncodePOU(p, password);
        return p;
    };
    CPlcProgram* f1 = protect(new CPlcFunction(L"F1"), L"pw");
    CPlcProgram* f2 = protect(new CPlcFunction(L"F2"), L"pw");
    // Replaces valid encoded text, so decoding fails for F2 although the password is right.
    f2->SetEncodedText(L"garbage");
    CPlcProgram* fb = protect(new CPlcFunctionBlock(L"B"), L"pw");
    // The order matters: F1 must come before the damaged F2 to show that what was decoded before
    // the stop remains decoded.
    module.GetFunctions().AddTail(f1);
    module.GetFunctions().AddTail(f2);
    module.GetFunctionBlocks().AddTail(fb);
    EXPECT_NE(manager.DecodeAllPOUs(&module, L"pw", true), encdecOk);
    EXPECT_EQ(f1->GetSourceText(), L"x");
    EXPECT_TRUE(fb->GetSourceText().empty());
}

} // namespace
