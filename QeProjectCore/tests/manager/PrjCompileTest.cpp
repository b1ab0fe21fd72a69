// The compile request and the library side of project preprocessing.
#include <gtest/gtest.h>

#include "IdeTestSupport.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeProjectCore/manager/CatalogQueryIntf.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PlcObject.h"

namespace {
using namespace idetest;

// Every test starts from a fresh copy of the example project. Libraries are linked through an IDE
// of their own that is closed before the test opens the saved project, so the test sees what an
// ordinary opening finds on disk.
class PrjCompile : public ExampleProjectTest {
protected:
    // Links a library file to the project and saves it.
    void LinkLibrary(const std::string& file, const std::string& text)
    {
        dir.Write(file, text);
        HeadlessIde ide;
        // Opened without preprocessing: no task runs that would have to be waited for, and a
        // library that clashes with the project can still be linked and saved.
        ASSERT_TRUE(ide.UiOpen(path, false));
        // A failing ASSERT inside the lambda leaves just the lambda, not the test around it; the
        // same holds for the other lambdas run through Ui.
        ide.Ui([&] {
            ASSERT_TRUE(ide.manager->GetWorkspace().AddLibraryFile(dir(file), L"", true, false, false));
            ide.manager->SetModifiedFlag(true);
            ASSERT_TRUE(ide.manager->SaveProject());
        });
    }
};

TEST_F(PrjCompile, RefusedWhilePreprocessingRunsAndWithoutImage)
{
    HeadlessIde ide;
    // Opening and compiling share one call on the user-interface thread. With two calls the end of
    // preprocessing could be handled in between, and the request would no longer meet a running
    // task.
    ide.Ui([&] {
        ASSERT_TRUE(ide.manager->Open(path, true, false, CPrjManager::RESTORE_NEVER));
        // The task's end needs this thread: it is still running.
        ASSERT_TRUE(ide.manager->IsCompiling());
        ide.ClearEvents();
        EXPECT_FALSE(ide.manager->Compile());
    });
    // Events Open posted may still arrive; the refused request adds none of a compilation.
    for (unsigned code : ide.Codes())
        EXPECT_TRUE(code != prj::PRJEVT_COMPILE_REQUEST && code != prj::PRJEVT_COMPILE_START &&
                    code != prj::PRJEVT_BUILD_END && code != prj::PRJEVT_COMPILED_CHECK)
            << code;
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));

    // An image description that does not load: its position and 20013, no task.
    dir.Write("prj/conveyor.imgx", "<imgx version='1.0'><targetFlags extendedHeader='maybe'/>");
    // The description written over the example's leaves its root element open, so it is not
    // well-formed XML. Compile has to give up before it starts a task, which is why IsCompiling is
    // checked at once and without waiting.
    ide.Ui([&] {
        EXPECT_FALSE(ide.manager->Compile());
        EXPECT_FALSE(ide.manager->IsCompiling());
    });
    const std::wstring output = ide.output.Text();
    EXPECT_NE(output.find(qe::store::LoadString(20013)), std::wstring::npos);
    EXPECT_NE(output.find(L"conveyor.imgx"), std::wstring::npos);
}

TEST_F(PrjCompile, ThePreprocessingOfAnOpeningIsSeenUntilItsEnd)
{
    // The opening's event 7 arrives while another thread fills the modules: windows that walk them (the project
    // tree) must see it, and no longer once event 26 came.
    HeadlessIde ide;
    // Both checks stay in the call that opens the project: this thread cannot handle the task's
    // end before the lambda returns, so the result does not depend on how fast the worker is.
    ide.Ui([&] {
        ASSERT_TRUE(ide.manager->Open(path, true, false, CPrjManager::RESTORE_NEVER));
        // Until its end has been handled on this thread, whatever the worker has done meanwhile.
        EXPECT_TRUE(ide.manager->IsPreprocessing() && !ide.manager->IsPreProcessed());
    });
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    ide.Ui([&] {
        EXPECT_FALSE(ide.manager->IsCompiling() || ide.manager->IsPreprocessing());
        EXPECT_TRUE(ide.manager->IsPreProcessed());
    });
}

TEST_F(PrjCompile, CancelledByTheIdeAfterTheSymbolTableWasReplaced)
{
    HeadlessIde ide;
    ASSERT_TRUE(ide.UiOpen(path));
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    // The value is what the event handler returns to the manager: -1 refuses the compilation, 0
    // lets it go on. It must be set before Compile, which asks while it runs.
    ide.Answer(prj::PRJEVT_COMPILE_REQUEST, -1);
    // Without this the events of the opening would stand in front of the three that are compared
    // below.
    ide.ClearEvents();
    ide.Ui([&] {
        EXPECT_FALSE(ide.manager->Compile());
        EXPECT_FALSE(ide.manager->IsCompiling());
        ASSERT_NE(ide.manager->GetSymbolTable(), nullptr);
        // An empty table, not a null one: the new table is already in place when the IDE is asked,
        // and the refusal does not bring the old one back.
        EXPECT_EQ(ide.manager->GetSymbolTable()->GetCount(), 0u);
    });
    // The exact list also shows that a refused compilation sends no build end, so a window must
    // not wait for one after the request was turned down.
    EXPECT_EQ(ide.Codes(),
              (std::vector<unsigned>{prj::PRJEVT_SHOW_OUTPUT, prj::PRJEVT_COMPILE_START, prj::PRJEVT_COMPILE_REQUEST}));
    // Accepted: the build task runs and ends with event 2; this main source assigns no program to a task
    // (2068), so the build counts as failed and nothing claims to be compiled.
    ide.Answer(prj::PRJEVT_COMPILE_REQUEST, 0);
    ide.Ui([&] { EXPECT_TRUE(ide.manager->Compile()); });
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_BUILD_END));
    // The build end arrives for a failed build as well, so the event alone says nothing about
    // success; the state has to be asked for.
    ide.Ui([&] {
        EXPECT_FALSE(ide.manager->IsCompiling());
        EXPECT_FALSE(ide.manager->IsCodeUpToDate());
    });
    EXPECT_NE(ide.output.Text().find(L"1 error"), std::wstring::npos);
}

TEST_F(PrjCompile, IncrementalBaseIsTheTargetTableUnlessAFullRebuildIsDue)
{
    HeadlessIde ide;
    ASSERT_TRUE(ide.UiOpen(path));
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    // The refusal stops Compile after it has chosen its base and before a build task starts. Both
    // calls below therefore return false, and the chosen table can be looked at in peace.
    ide.Answer(prj::PRJEVT_COMPILE_REQUEST, -1);
    ide.Ui([&] {
        CPrjManager& m = *ide.manager;
        // A target table of the application the target runs (both code ids 0 here).
        CSymbolTable table;
        CSymbol symbol;
        symbol.path = L"speed";
        symbol.type = L"INT";
        table.AddTail(symbol);
        // The table goes through the file under the manager's own target symbol name, so the load
        // that follows takes the usual way from disk.
        ASSERT_TRUE(table.WriteFile(m.GetTargSymFilename(true), L""));
        ASSERT_TRUE(ide.manager->LoadTargetSymbolTable(true));
        EXPECT_FALSE(m.Compile());
        // The base is the target table object itself, not a copy of it.
        EXPECT_EQ(m.GetRebuildSymbolTable(), m.GetTargetSymbolTable());
        // Deleting the streams makes a full rebuild due. The target table was accepted as the base
        // a moment ago, and the next Compile leaves the base null.
        m.DeleteStreams();
        EXPECT_FALSE(m.Compile());
        EXPECT_EQ(m.GetRebuildSymbolTable(), nullptr);
    });
}

TEST_F(PrjCompile, LibraryAndAuxiliaryPreprocessingEndWithTheirEvents)
{
    LinkLibrary("libs/fine.pll", SmallFunction("Twice"));
    HeadlessIde ide;
    // Waits for the opening's preprocessing and drops its events, so that the list at the end of
    // the test holds those of the two direct calls alone.
    OpenPreprocessed(ide, path);
    ide.Ui([&] {
        CPrjManager& m = *ide.manager;
        ASSERT_TRUE(
            m.GetWorkspace().AddAuxSource(L"helpers.plc", qe::WideFromUtf8(SmallFunction("Helper")), false, 0, true));
        // Run here (not threaded): the end is handled before the call returns.
        EXPECT_TRUE(m.PreProcessingAuxSources(false));
        ASSERT_EQ(m.GetAuxModules().size(), 1u);
        CPlcObject* helper = m.FindObj(L"Helper", nullptr, nullptr, PLCOBJ_FUNCTION, false);
        ASSERT_NE(helper, nullptr);
        EXPECT_TRUE(helper->IsReadOnly());
        EXPECT_TRUE(helper->IsHidden());
        EXPECT_TRUE(m.LoadLibraries(false));
        EXPECT_TRUE(m.IsModified());
        // The opening has already loaded this library, so loading again must replace its module
        // and not add a second one.
        ASSERT_EQ(m.GetLibModules().size(), 1u);
        EXPECT_TRUE(m.GetLibModules()[0]->IsPreprocessed());
        EXPECT_FALSE(m.IsCompiling());
    });
    // Each begin is followed by its own end before the next begin, in the order of the calls. No
    // wait is needed because both ran unthreaded.
    EXPECT_EQ(ide.Codes(), (std::vector<unsigned>{prj::PRJEVT_AUX_PREPROCESS_BEGIN, prj::PRJEVT_AUX_PREPROCESS_END,
                                                  prj::PRJEVT_LIBS_PREPROCESS_BEGIN, prj::PRJEVT_LIBS_PREPROCESS_END}));
}

// The first case meets all five conditions and each later one breaks a single condition, so a
// failing row points to the condition that is not honoured.
TEST_F(PrjCompile, SourcePasswordWarningNeedsAllFiveConditions)
{
    HeadlessIde ide;
    ASSERT_TRUE(ide.UiOpen(path, false));
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(dir("prj/conveyor.imgx")));
    struct Case {
        const char* what;
        int downloadTime;
        bool separateSource, disabled;
        const wchar_t* password;
        bool protocol, warns;
    } cases[] = {
        {"all", CDownloadTime::onPLCApplicationDownload, true, false, L"pw", true, true},
        {"download never", CDownloadTime::never, true, false, L"pw", true, false},
        {"no separate source download", CDownloadTime::onPLCApplicationDownload, false, false, L"pw", true, false},
        {"password disabled", CDownloadTime::beforeDisconnection, true, true, L"pw", true, false},
        {"empty password", CDownloadTime::onPLCApplicationDownload, true, false, L"", true, false},
        {"protocol without password", CDownloadTime::onPLCApplicationDownload, true, false, L"pw", false, false},
    };
    // The flags as loaded are kept and each case starts from them, so a bit cleared for one row
    // does not stay cleared for the next. The first row relies on the example's image having the
    // separate download flag set.
    const std::uint32_t flags = image.GetExtendedFlags();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ide.Ui([&] {
            CWorkspaceFileSystem& wks = ide.manager->GetWorkspace();
            CDownloadTime time;
            time = c.downloadTime;
            wks.SetSourceCodeDownloadTime(time);
            wks.SetDisablePassword(c.disabled);
            wks.SetPassword(c.password);
            // The test manager's override of TargetUsesSourcePassword returns this switch, so no
            // real protocol is needed.
            ide.manager->usesSourcePassword = c.protocol;
            image.SetExtendedFlags(c.separateSource ? flags : flags & ~CImgFile::XF_SEPARATE_SOURCE_DOWNLOAD);
            EXPECT_EQ(ide.manager->SourcePasswordWarningDue(image), c.warns);
        });
    }
}

TEST_F(PrjCompile, LibraryClashingWithTheProjectIsDropped)
{
    // The main source has a function block Motor of its own, so this library brings a second
    // object of that name. The clash is noticed when the project is preprocessed, not when the
    // library is linked.
    LinkLibrary("libs/clash.pll", "FUNCTION_BLOCK Motor\nVAR_INPUT\n\tx : INT;\nEND_VAR\n{CODE:ST}\nx := x;\n"
                                  "END_FUNCTION_BLOCK\n");
    LinkLibrary("libs/fine.pll", SmallFunction("Twice"));
    HeadlessIde ide;
    OpenPreprocessed(ide, path);
    ide.Ui([&] {
        CPrjManager& m = *ide.manager;
        EXPECT_TRUE(m.IsOpen());
        // Dropping a library changes the project, which must be marked so that the user is asked
        // to save or can save the shorter list.
        EXPECT_TRUE(m.IsModified());
        // The clashing library was linked first, yet index 0 now holds the other one: the entry is
        // gone from the workspace and not merely left unloaded.
        ASSERT_EQ(m.GetWorkspace().GetNumLibs(), 1);
        EXPECT_NE(m.GetWorkspace().GetLibraryFileName(0).find(L"fine.pll"), std::wstring::npos);
        ASSERT_EQ(m.GetLibModules().size(), 1u);
        EXPECT_NE(m.FindObj(L"Twice", nullptr, nullptr, PLCOBJ_FUNCTION, false), nullptr);
    });
    EXPECT_NE(ide.output.Text().find(L"2057"), std::wstring::npos);
}

TEST_F(PrjCompile, NewerLinkedLibraryIsTakenOver)
{
    LinkLibrary("libs/std.pll", SmallFunction("Once"));
    // Only the file on disk grows; the project still holds the copy with Once alone. Whether Later
    // can be found thus tells which of the two copies was used.
    dir.Write("libs/std.pll", SmallFunction("Once") + SmallFunction("Later"));
    {
        // Asked first (20136); "no" keeps the project's copy.
        HeadlessIde ide;
        // Queued before opening, because the question comes up during it. An empty queue would
        // give the box's default button instead.
        ide.boxAnswers.push_back(prj::IDNO);
        ASSERT_TRUE(ide.UiOpen(path));
        ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
        ASSERT_EQ(ide.boxes.size(), 1u);
        EXPECT_NE(ide.boxes[0].find(L"std.pll"), std::wstring::npos);
        // The mask keeps the low twelve bits, which hold buttons, icon and default button, and
        // ignores higher flags. The second button is the default, so a careless Enter means "no".
        EXPECT_EQ(ide.boxFlags[0] & 0xFFF, prj::MB_YESNO | prj::MB_ICONWARNING | prj::MB_DEFBUTTON2);
        ide.Ui([&] {
            EXPECT_FALSE(ide.manager->LibsUpdatedOnOpen());
            EXPECT_EQ(ide.manager->FindObj(L"Later", nullptr, nullptr, PLCOBJ_FUNCTION, false), nullptr);
        });
    }
    // The block above has ended the first IDE. Two must not live at once: the wait pump is shared
    // by all tasks, and the destructor of one IDE clears it for the other as well.
    HeadlessIde ide;
    // Set before the opening, since the question it replaces is asked there. The update is then
    // made without a box and leaves a line in the output instead.
    ide.manager->SetAutoUpdateLibs(true);
    ASSERT_TRUE(ide.UiOpen(path));
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    EXPECT_TRUE(ide.boxes.empty());
    ide.Ui([&] {
        EXPECT_TRUE(ide.manager->LibsUpdatedOnOpen());
        EXPECT_TRUE(ide.manager->IsModified());
        EXPECT_NE(ide.manager->FindObj(L"Later", nullptr, nullptr, PLCOBJ_FUNCTION, false), nullptr);
    });
    EXPECT_NE(ide.output.Text().find(qe::store::FormatString(20135, dir("libs/std.pll"))), std::wstring::npos);
}

// The device catalogue offers the newer copy of a library the project links.
class Catalogue : public CCatalogQueryIntf {
public:
    int GetLibraries(int device, std::vector<std::wstring>& libraries) override
    {
        // Only device 3, the one that FindDevice gives for "ArmCortex", has a library. A manager
        // that passed on another index would get none, and the test would fail.
        if (device != 3)
            return 0;
        libraries.push_back(library);
        return 1;
    }
    int GetOptionalLibraries(int, std::vector<std::wstring>&) override { return 0; }
    // Keeps the id it was asked for, so that the test can check that the manager looked up the
    // project's processor. An unknown id gives -1.
    int FindDevice(const std::wstring& id) override
    {
        asked = id;
        return id == L"ArmCortex" ? 3 : -1;
    }
    int GetFiles(int, std::vector<std::wstring>&) override { return 0; }
    // Four devices, so that index 3 is a valid one.
    int GetDeviceCount() const override { return 4; }
    std::wstring GetDeviceID(int) const override { return {}; }
    std::wstring GetCaption(int) const override { return {}; }
    std::wstring GetTargetFile(int) const override { return {}; }
    std::wstring GetTargetXMLFile(int) const override { return {}; }
    std::wstring GetImageFile(int) const override { return {}; }
    std::wstring GetTemplateProject(int) const override { return {}; }
    std::wstring GetResourcesFile(int) const override { return {}; }
    bool IsDefaultInNewPrj(int) const override { return false; }
    std::wstring GetTemplatePath(int, bool) const override { return {}; }
    bool CanChangeTarget(int, int) const override { return false; }
    bool IsVisible(int) const override { return true; }
    int GetOrderInNewPrj(int) const override { return 2147483647; }
    std::wstring GetSimTarget(int) const override { return {}; }
    int GetCompatibleTargets(int, std::vector<std::wstring>&) const override { return 0; }
    std::wstring GetAlternativeTargetID(int) const override { return {}; }
    std::wstring library;
    std::wstring asked;
};

TEST_F(PrjCompile, CatalogueOffersTheNewerCopy)
{
    LinkLibrary("libs/std.pll", SmallFunction("Once"));
    // The newer copy lies in another folder and the linked file stays unchanged, so Later can come
    // from the catalogue alone.
    dir.Write("catalogue/std.pll", SmallFunction("Once") + SmallFunction("Later"));
    Catalogue catalogue;
    catalogue.library = dir("catalogue/std.pll");
    HeadlessIde ide;
    // The catalogue has to be known before the opening, which is when the manager asks it for
    // newer libraries.
    ide.manager->SetCatalogQueryIntf(&catalogue);
    ide.manager->SetAutoUpdateLibs(true);
    ASSERT_TRUE(ide.UiOpen(path));
    ASSERT_TRUE(ide.WaitFor(prj::PRJEVT_PREPROCESS_END));
    EXPECT_EQ(catalogue.asked, L"ArmCortex");
    ide.Ui([&] {
        EXPECT_NE(ide.manager->FindObj(L"Later", nullptr, nullptr, PLCOBJ_FUNCTION, false), nullptr);
        ASSERT_EQ(ide.manager->GetWorkspace().GetNumLibs(), 1);
        // The link itself moves to the catalogue's file. The count of 1 shows that the old entry
        // was replaced and not joined by a second one.
        EXPECT_EQ(ide.manager->GetWorkspace().GetLibraryFileName(0), dir("catalogue/std.pll"));
        // The manager holds a pointer to a local of this test, so it is taken away on the
        // manager's own thread before the locals go.
        ide.manager->SetCatalogQueryIntf(nullptr);
    });
}
} // namespace
