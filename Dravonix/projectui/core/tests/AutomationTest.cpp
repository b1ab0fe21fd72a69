// The automation back end in its own-manager mode on a copy of the example project, the automation object's
// argument decoding and the variable objects, driven through their dispatch tables as a client drives them.
#include "Dravonix/projectui/core/AutomationMng.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/projectui/core/QeCOMPlcVar.h"
#include "Dravonix/projectui/core/QeCommand.h"
#include "Dravonix/tree/core/RefactoringHelper.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;
using qe::HRESULT;
using qe::Variant;

namespace {
std::wstring ProgramFolder()
{
    return qe::WideFromUtf8(QE_BIN_DIR);
}

// Waits while the project manager preprocesses or builds.
void WaitIdle(CPrjManager* manager)
{
    // Up to 3000 waits of 10 ms, about 30 seconds, then it returns even if the manager is still
    // busy. A null manager ends the loop at once.
    for (int i = 0; i < 3000 && manager && manager->IsCompiling(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A client's view of a dispatch object: members by name.
Variant Call(qe::IDispatch* object, const wchar_t* name, std::vector<Variant> args = {},
             std::uint16_t flags = qe::DISPATCH_METHOD | qe::DISPATCH_PROPERTYGET, HRESULT* hr = nullptr)
{
    // The name is turned into an id first, as a late-bound client does. The lookup's own result is
    // not looked at: the id goes on to Invoke, whose code reaches the caller through hr.
    qe::DISPID id = qe::DISPID_UNKNOWN;
    std::wstring member = name;
    object->GetIDsOfNames({&member, 1}, &id);
    Variant result;
    qe::ExcepInfo excep;
    const HRESULT code = object->Invoke(id, flags, args, &result, &excep);
    if (hr)
        *hr = code;
    return result;
}

// The new value is the last argument and an index comes before it, as in {L"Fast", 20.0} for
// TaskPeriod. The call's code is not handed on, so tests read the property again to see whether
// the value was taken.
void Put(qe::IDispatch* object, const wchar_t* name, std::vector<Variant> args)
{
    Call(object, name, std::move(args), qe::DISPATCH_PROPERTYPUT);
}

// Recording doubles of the library import, export and rename.
class RecordingTools : public CAutomationTools {
public:
    std::vector<std::wstring> log;
    std::vector<std::wstring> libraryNames = {L"Known", L"Other"};
    // The same object stands for each known library name, because the tests count imports and do
    // not look at what is imported.
    CPlcVar libraryObject{L"Known"};
    int loadResult = 0;
    bool throwOnRename = false;

    int LoadLibrary(CPrjManager&, const std::wstring& file) override
    {
        log.push_back(L"load " + file);
        return loadResult;
    }
    CPlcObject* FindInLibrary(const std::wstring& name) override
    {
        for (const auto& known : libraryNames)
            if (known == name)
                return &libraryObject;
        return nullptr;
    }
    int ImportObject(CPlcObject*) override
    {
        log.push_back(L"import");
        return 0;
    }
    int ImportObjects() override
    {
        log.push_back(L"import all");
        return 0;
    }
    void FreeLibrary() override { log.push_back(L"free"); }
    bool ExportObjects(CPrjManager&, const std::vector<CPlcObject*>& objects, const std::wstring& file) override
    {
        log.push_back(L"export " + std::to_wstring(objects.size()) + L" " + file);
        return true;
    }
    int Rename(CPrjManager&, CPlcObject& object, const std::wstring& name) override
    {
        if (throwOnRename)
            throw std::runtime_error("rename failed");
        log.push_back(L"rename " + object.GetName() + L" " + name);
        // The code for a done rename, although the object keeps its name; tests that need a real
        // rename install the default tools.
        return 2;
    }
};

class AutomationTest : public ::testing::Test {
protected:
    // Leaves each test with an open copy of the example project that it may change and save. The
    // tools are set before the project is opened, and WaitIdle runs before the last check because
    // the manager may still be preprocessing after Open returns.
    void SetUp() override
    {
        CAutomationMng::SetProgramFolder(ProgramFolder());
        fs::copy(fs::path(QE_SOURCE_ROOT) / "examples" / "conveyor", temp.path() / "prj", fs::copy_options::recursive);
        path = qe::WideFromUtf8((temp.path() / "prj" / "conveyor.plcprj").string());
        mng = std::make_shared<CAutomationMng>();
        auto recording = std::make_unique<RecordingTools>();
        // The plain pointer is taken before the move hands the object over. It serves only until a
        // test installs other tools with SetTools.
        tools = recording.get();
        mng->SetTools(std::move(recording));
        ASSERT_TRUE(mng->CreateOwnPrjManager());
        ASSERT_TRUE(mng->Open(path, true));
        WaitIdle(mng->GetPrjManager());
        ASSERT_TRUE(mng->IsOpen());
    }
    // Goes through the file on disk, so what a test finds afterwards was really written and read
    // again. Objects of the project fetched earlier, such as tasks or variables, must be fetched
    // anew after it.
    void Reopen()
    {
        ASSERT_EQ(mng->Save(), 0);
        ASSERT_TRUE(mng->Close());
        ASSERT_TRUE(mng->Open(path, true));
        WaitIdle(mng->GetPrjManager());
    }

    // Declared first and so destroyed last: the fixture lets go of the back end before its folder
    // object ends.
    TempFolder temp;
    std::wstring path;
    std::shared_ptr<CAutomationMng> mng;
    RecordingTools* tools = nullptr;
};
} // namespace

// Periods here are milliseconds as a client gives them, while a CPlcTask holds microseconds. The
// rows run one after another on the same project, so each expected period also depends on the rows
// before it.
TEST_F(AutomationTest, TaskPeriodsAndHiddenFlags)
{
    CPrjManager* manager = mng->GetPrjManager();
    auto projectTasks = [&] { return manager->GetTaskConfiguration()->GetTaskList().GetCount(); };
    const std::size_t before = projectTasks();
    bool fromTarget = true;
    EXPECT_FLOAT_EQ(mng->GetTaskPeriod(L"Fast", &fromTarget), 10.0f);
    EXPECT_FLOAT_EQ(mng->GetTaskPeriod(L"NoSuchTask"), -1.0f);

    // The refused periods expect 1.001 because that is what the first row left behind; the fourth
    // row then brings the task back to 10.
    struct Row {
        const char* why;
        const wchar_t* task;
        double period;
        bool result;
        float after;
    } rows[] = {
        {"1.001 ms rounds to 1001 us, not cut to 1000", L"Fast", 1.001, true, 1.001f},
        {"a negative period is refused", L"Fast", -5.0, false, 1.001f},
        {"NaN is refused", L"Fast", std::nan(""), false, 1.001f},
        {"the target's period", L"Fast", 10.0, true, 10.0f},
        {"0 on a task taking the target's period changes nothing", L"Fast", 0.0, true, 10.0f},
        {"an unknown task", L"NoSuchTask", 5.0, false, -1.0f},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(mng->SetTaskPeriod(row.task, row.period), row.result) << row.why;
        EXPECT_FLOAT_EQ(mng->GetTaskPeriod(row.task), row.after) << row.why;
    }
    auto* fast = static_cast<CPlcTask*>(manager->GetTaskConfiguration()->GetTaskList().FindElNoCase(L"Fast"));
    ASSERT_NE(fast, nullptr); // it still runs a program: the setting stays
    // This is 10.0 ms in microseconds. The entry keeps its place in the project with the target's
    // period written into it, so the number of tasks is the same as before.
    EXPECT_EQ(fast->GetPeriod(), 10000u);
    EXPECT_EQ(projectTasks(), before);

    // The hidden flag survives a save and a reopen.
    EXPECT_FALSE(mng->GetTaskHidden(L"Slow"));
    EXPECT_TRUE(mng->SetTaskHidden(L"Slow", true));
    // A fraction of a millisecond, 250500 us, shows that the way through the file does not cut the
    // period to whole milliseconds.
    EXPECT_TRUE(mng->SetTaskPeriod(L"Slow", 250.5));
    Reopen();
    EXPECT_TRUE(mng->GetTaskHidden(L"Slow"));
    EXPECT_FLOAT_EQ(mng->GetTaskPeriod(L"Slow"), 250.5f);
    EXPECT_TRUE(mng->SetTaskHidden(L"Slow", false));
    EXPECT_FALSE(mng->GetTaskHidden(L"Slow"));
}

TEST_F(AutomationTest, GlobalVariables)
{
    struct Row {
        const char* why;
        const wchar_t* name;
        const wchar_t* type;
        const wchar_t* block;
        bool added;
        const wchar_t* location;
    } rows[] = {
        {"AUTO in capitals allocates nothing", L"autoVar", L"INT", L"AUTO", true, L""},
        {"a text beginning with % is an address", L"placed", L"WORD", L"%MW100.4", true, L"%MW100.4"},
        {"a name the name check refuses", L"1bad", L"INT", L"", false, L""},
        {"an empty name", L"", L"INT", L"", false, L""},
        {"a data block the project does not have", L"inBlock", L"INT", L"NoSuchBlock", false, L""},
    };
    for (const Row& row : rows) {
        CPlcVar* var = mng->AddGlobalVariable(row.name, row.type, row.block, L"Automation", CVarDims(1, 0, 0), 0, L"");
        ASSERT_EQ(var != nullptr, row.added) << row.why;
        if (var) {
            // AUTO leaves an empty address, while the text with % comes back unchanged as the
            // location.
            EXPECT_EQ(var->GetLocation().ToString(), row.location) << row.why;
            EXPECT_EQ(var->GetGroupName(), L"Automation");
        }
    }
    EXPECT_EQ(mng->GetTypeBitSize(L"BeltMode"), 32u); // an enumeration: the 32-bit integer's size
    EXPECT_EQ(mng->GetTypeBitSize(L"INT"), 16u);
    EXPECT_EQ(mng->GetTypeBitSize(L""), 0u);
    EXPECT_EQ(mng->GetTypeBitSize(L"NoSuchType"), 0u);
    Reopen();
    // The search runs on the reopened project, so finding exactly one symbol shows that the
    // variable was saved, and saved once.
    auto found = mng->QuerySymbols(2, 1, L"placed", L"");
    ASSERT_TRUE(found && found->GetCount() == 1);
}

TEST_F(AutomationTest, ProgramsLibrariesAndSources)
{
    struct Row {
        long filter;
        std::size_t count;
    } rows[] = {{0, 5}, {1, 4}, {2, 1}, {3, 0}}; // BeltControl, Lift, the FBD program Sorter, the LD Starter; the SFC Stepper in no task
    // The counts of filters 1 and 2 add up to that of filter 0, 4 + 1 = 5, and filter 3 matches
    // nothing in this project.
    for (const Row& row : rows) {
        const auto names = mng->GetProgramsList(row.filter);
        // Reading an optional without a value is undefined, so the test stops here rather than go
        // on to size().
        ASSERT_TRUE(names.has_value()) << row.filter;
        EXPECT_EQ(names->size(), row.count) << row.filter;
    }
    EXPECT_TRUE(mng->GetProgramsList(99)->empty()); // not null: an empty list
    // "*" removes every auxiliary source.
    mng->GetPrjManager()->GetWorkspace().AddAuxSource(L"a.plc", L"VAR_GLOBAL x : INT; END_VAR", false, 0, false);
    mng->GetPrjManager()->GetWorkspace().AddAuxSource(L"b.plc", L"VAR_GLOBAL y : INT; END_VAR", false, 0, false);
    EXPECT_TRUE(mng->RemoveAuxSource(L"*"));
    EXPECT_EQ(mng->GetPrjManager()->GetWorkspace().GetNumAuxes(), 0);
    EXPECT_EQ(mng->GetObjectSource(L"NoSuchPou"), L"");
    EXPECT_NE(mng->GetObjectSource(L"Lift"), L"");
}

TEST_F(AutomationTest, ImportExportAndRefactorThroughTheTools)
{
    EXPECT_EQ(mng->ImportObjectsFromLibrary(L"lib.pll", {}), CAutomationMng::ImportNoNames);
    EXPECT_EQ(mng->ImportObjectsFromLibrary(L"lib.pll", {L"Known", L"Missing", L"Other"}),
              CAutomationMng::ImportNameMissing);
    // Trace of both calls: without names the first ends before the load, so it adds nothing. The
    // second loads, imports Known, finds Missing absent and stops: Other is not imported and
    // "import all" is not reached, but the library is still freed.
    EXPECT_EQ(tools->log, (std::vector<std::wstring>{L"load lib.pll", L"import", L"free"}));
    tools->log.clear();
    EXPECT_EQ(mng->ImportObjectsFromLibrary(L"lib.pll", {L"Known", L"Other"}), 0);
    EXPECT_EQ(tools->log, (std::vector<std::wstring>{L"load lib.pll", L"import", L"import", L"import all", L"free"}));
    tools->log.clear();
    tools->loadResult = 6;
    EXPECT_EQ(mng->ImportObjectsFromLibrary(L"lib.pll", {L"Known"}), 6);

    // Unknown SIDs are skipped; an empty list or file exports nothing.
    CPlcVar* var = mng->AddGlobalVariable(L"exported", L"INT", L"", L"", CVarDims(1, 0, 0), 0, L"");
    ASSERT_NE(var, nullptr);
    tools->log.clear();
    // Two ids go in and one is known, so the log must say "export 1": the count is of the objects
    // found, not of the ids given.
    EXPECT_TRUE(mng->ExportObjectsToLibrary({var->GetObjectSID(), L"no such sid"}, L"out.pll"));
    EXPECT_FALSE(mng->ExportObjectsToLibrary({}, L"out.pll"));
    EXPECT_FALSE(mng->ExportObjectsToLibrary({var->GetObjectSID()}, L""));
    // The two refused calls add nothing, so they ended before the tools were asked.
    EXPECT_EQ(tools->log, (std::vector<std::wstring>{L"export 1 out.pll"}));

    // The tools' code goes through; a rename that throws did nothing: 0, not the success code 2.
    EXPECT_EQ(mng->Refactor(var, L"renamed"), 2);
    EXPECT_EQ(mng->Refactor(nullptr, L"renamed"), 4);
    // A rename gave 2 just above, so the 0 comes from the exception, which must not reach the
    // caller.
    tools->throwOnRename = true;
    EXPECT_EQ(mng->Refactor(var, L"again"), 0);
}

// Uses the default tools, so objects and files really change, and walks through the answer codes
// 0, 1, 3 and 2. The order matters: the successful rename comes last, because the earlier steps
// expect the variable to be called beltSpeed still.
TEST_F(AutomationTest, RefactorRenamesThroughTheHelperAndAnswersItsCodes)
{
    mng->SetTools(MakeDefaultAutomationTools());
    CPrjManager* manager = mng->GetPrjManager();
    CPlcVarGroup* belt = manager->GetMainModule()->GetGlobalVars().GetGroup(L"Belt");
    ASSERT_NE(belt, nullptr);
    CPlcObject* speed = belt->GetVarList().FindEl(L"beltSpeed");
    ASSERT_NE(speed, nullptr);
    // Unsaved changes alone would make Refactor answer 3, so the checks below need a project
    // without any.
    ASSERT_FALSE(manager->IsModified());

    // Nothing done: the current name, an empty one (no preview without a window), a used name (the
    // validation's exception), all without touching the project.
    EXPECT_EQ(mng->Refactor(speed, L"beltSpeed"), 0);
    EXPECT_EQ(mng->Refactor(speed, L""), 0);
    EXPECT_EQ(mng->Refactor(speed, L"itemCount"), 0);
    EXPECT_EQ(speed->GetName(), L"beltSpeed");
    EXPECT_FALSE(manager->IsModified());

    // A variable nobody uses: 1 before the name is looked at.
    CPlcVar* unused = mng->AddGlobalVariable(L"unusedVar", L"INT", L"", L"", CVarDims(1, 0, 0), 0, L"");
    ASSERT_NE(unused, nullptr);
    ASSERT_EQ(mng->Save(), 0);
    EXPECT_EQ(mng->Refactor(unused, L""), 1);

    // Unsaved changes: 3, nothing renamed.
    manager->SetModifiedFlag(true);
    EXPECT_EQ(mng->Refactor(speed, L"conveyorSpeed"), 3);
    EXPECT_EQ(speed->GetName(), L"beltSpeed");
    ASSERT_EQ(mng->Save(), 0);

    // Done: 2, the object and its uses renamed and the project saved with them.
    EXPECT_EQ(mng->Refactor(speed, L"conveyorSpeed"), 2);
    EXPECT_EQ(speed->GetName(), L"conveyorSpeed");
    // No Save is called after the rename: Refactor itself has to leave the project saved.
    EXPECT_FALSE(manager->IsModified());
    std::ifstream file(temp.path() / "prj" / "conveyor.plcprj");
    // Read from disk, since the object in memory could carry the new name without the file or the
    // other uses having it. The new name does not contain the old one, so the second search cannot
    // find beltSpeed inside conveyorSpeed.
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("conveyorSpeed"), std::string::npos);
    EXPECT_EQ(saved.find("beltSpeed"), std::string::npos) << "every use renamed";
}

TEST_F(AutomationTest, DownloadAndCreationRefusals)
{
    // Not connected: no download. An unknown target id creates nothing and leaves the open project open.
    EXPECT_FALSE(mng->Download(true));
    EXPECT_FALSE(
        mng->CreateNewProject(L"New", qe::WideFromPath(temp.path() / "new"), L"NoSuchTarget", false, true, true));
    EXPECT_TRUE(mng->IsOpen());
    // The refusal has to come before anything is written, so not even the folder may exist.
    EXPECT_FALSE(fs::exists(temp.path() / "new"));
}

// ---- the automation object over the same back end

class QeCommandTest : public AutomationTest {
protected:
    // The base class comes first because it makes mng. The back end must then be in place before
    // the object is made, as a CQeCommand without arguments takes the shared one; here that is the
    // fixture's, so tests can look at the same project from both sides.
    void SetUp() override
    {
        AutomationTest::SetUp();
        CAutomationApp::Get().Reset();
        CAutomationApp::Get().shared = mng;
        command = qe::MakeRef<CQeCommand>();
    }
    void TearDown() override
    {
        // The object goes before the application state is reset, because its end still changes
        // that state: it gives back its external lock.
        command.Reset();
        CAutomationApp::Get().Reset();
    }
    qe::RefPtr<CQeCommand> command;
};

TEST_F(QeCommandTest, ArgumentDecoding)
{
    qe::IDispatch* c = command.Get();
    // arraySize: a number, an array read up to its third element, a short array, a text that is no number.
    qe::SafeArray two(qe::VT_VARIANT, {Variant(std::int32_t(3)), Variant(L"4")});
    // The array mixes a number and the text "4", and both must arrive as numbers: Dims answers two
    // elements, the second of them 4.
    Variant arr = Call(c, L"AddGlobalVariable",
                       {L"twoDims", L"DINT", L"", L"", Variant::FromArray(two), Variant(), std::int32_t(0), L""});
    ASSERT_EQ(arr.Type(), qe::VT_DISPATCH);
    ASSERT_NE(arr.GetDispatch(), nullptr);
    Variant dims = Call(arr.GetDispatch(), L"Dims");
    ASSERT_TRUE(dims.IsArray());
    ASSERT_EQ(dims.GetArray()->Size(), 2u);
    EXPECT_EQ(dims.GetArray()->Elements()[1].GetInt(), 4);
    Variant scalar = Call(c, L"AddGlobalVariable",
                          {L"counter4", L"DINT", L"", L"", std::int32_t(1), std::int32_t(7), std::int32_t(0), L"desc"});
    ASSERT_NE(scalar.GetDispatch(), nullptr);
    EXPECT_DOUBLE_EQ(Call(scalar.GetDispatch(), L"InitValue").GetReal(), 7.0);
    EXPECT_EQ(Call(scalar.GetDispatch(), L"Description").GetText(), L"desc");
    qe::SafeArray bad(qe::VT_VARIANT, {Variant(L"many")});
    Variant refused = Call(c, L"AddGlobalVariable",
                           {L"badDims", L"INT", L"", L"", Variant::FromArray(bad), Variant(), std::int32_t(0), L""});
    EXPECT_EQ(refused.GetDispatch(), nullptr);
    EXPECT_EQ(Call(c, L"AddGlobalVariable", {L"badText", L"INT", L"", L"", L"x", Variant(), std::int32_t(0), L""})
                  .GetDispatch(),
              nullptr);

    // ImportObjectFromLibrary: a number is no name (10).
    EXPECT_EQ(Call(c, L"ImportObjectFromLibrary", {L"lib.pll", std::int32_t(5)}).GetInt(), 10);
    // ExportObjectsToLibrary without an array: an invalid-argument error.
    HRESULT hr = qe::S_OK;
    // Only a text is given where the array belongs. Invoke answers DISP_E_EXCEPTION when the
    // member itself reports an error; the details travel in the ExcepInfo, which Call does not
    // hand on.
    Call(c, L"ExportObjectsToLibrary", {L"sid", L"out.pll"}, qe::DISPATCH_METHOD, &hr);
    EXPECT_EQ(hr, qe::DISP_E_EXCEPTION);
    // CreateNewProject: openNow not a boolean counts as true; an unknown target fails either way.
    EXPECT_FALSE(Call(c, L"CreateNewProject", {L"N", L"/nonexistent", L"NoSuch", false, std::int32_t(0)}).GetBool());
    // GetProgramsList 0/1/2 and 3.
    EXPECT_EQ(Call(c, L"GetProgramsList", {std::int32_t(0)}).GetArray()->Size(), 5u);
    EXPECT_EQ(Call(c, L"GetProgramsList", {std::int32_t(3)}).GetArray()->Size(), 0u);
    // TaskPeriod through the property.
    Put(c, L"TaskPeriod", {L"Fast", Variant::FromReal(qe::VT_R4, 20.0)});
    EXPECT_FLOAT_EQ(Call(c, L"TaskPeriod", {L"Fast"}, qe::DISPATCH_PROPERTYGET).GetR4(), 20.0f);
    // Refactor with an object that is no variable object: 4.
    EXPECT_EQ(Call(c, L"Refactor", {Variant::FromDispatch(c), L"x"}).GetInt(), 4);
    // The recording tools answer 2 without renaming, so this checks that the variable object is
    // accepted and the code handed through, not that a name changed.
    EXPECT_EQ(Call(c, L"Refactor", {scalar, L"renamedVar"}).GetInt(), 2) << "the rename's code: done";
}

// Adds the same block once per row with another mode argument. The stored mode is 1 for "r", 2 for
// "w" and 3 for "rw"; a missing argument, another text and the number 9 all end as 3 too.
TEST_F(QeCommandTest, ApplicationDataBlockModes)
{
    qe::IDispatch* c = command.Get();
    struct Row {
        const char* why;
        Variant mode;
        int expected;
    } rows[] = {
        {"r", Variant(L"r"), 1},
        {"w", Variant(L"w"), 2},
        {"rw", Variant(L"rw"), 3},
        {"other text", Variant(L"x"), 3},
        {"missing", Variant::Missing(), 3},
        {"number 2", Variant(std::int32_t(2)), 2},
        {"number 9", Variant(std::int32_t(9)), 3},
    };
    auto& options = mng->GetPrjManager()->GetWorkspace().GetCompilerOptions();
    for (const Row& row : rows) {
        // Each row starts without blocks, so the new one is the only one and has index 0.
        options.RemoveAllApplDataBlock();
        EXPECT_TRUE(Call(c, L"AddApplicationDB", {std::int32_t(7), L"M", L"W", std::int32_t(16), row.mode}).GetBool())
            << row.why;
        PRJUSERDB block;
        ASSERT_EQ(options.GetNumApplDataBlocks(), 1) << row.why;
        ASSERT_TRUE(options.GetApplDataBlock(0, block));
        EXPECT_EQ(block.rw, row.expected) << row.why;
    }
}

// A client may hold on to a variable object longer than the project is open. The test uses one
// object before and after Close and expects empty answers then, not a crash.
TEST_F(QeCommandTest, VariableObjectsAfterClose)
{
    qe::IDispatch* c = command.Get();
    Variant var = Call(c, L"GetGlobalVariable", {L"beltSpeed"});
    ASSERT_NE(var.GetDispatch(), nullptr);
    qe::RefPtr<qe::IDispatch> kept(var.GetDispatch());
    EXPECT_EQ(Call(kept.Get(), L"Name").GetText(), L"beltSpeed");
    EXPECT_EQ(Call(kept.Get(), L"NumBits").GetInt(), 16);
    // A refused name restores the old one.
    Put(kept.Get(), L"Name", {L"1 bad name"});
    EXPECT_EQ(Call(kept.Get(), L"Name").GetText(), L"beltSpeed");
    // Disconnected: ReadValue is empty.
    EXPECT_EQ(Call(kept.Get(), L"ReadValue").Type(), qe::VT_EMPTY);
    // Item(Length) is null; a negative index is an error.
    Variant list = Call(c, L"GetProjectVariables");
    ASSERT_NE(list.GetDispatch(), nullptr);
    const auto length = Call(list.GetDispatch(), L"Length").GetInt();
    EXPECT_GT(length, 0);
    // The first index past the end gives a null object, so a client can count up until it gets
    // none. Index -1 raises an error instead, which is why hr is asked for there.
    EXPECT_EQ(Call(list.GetDispatch(), L"Item", {std::int32_t(length)}).GetDispatch(), nullptr);
    HRESULT hr = qe::S_OK;
    Call(list.GetDispatch(), L"Item", {std::int32_t(-1)}, qe::DISPATCH_PROPERTYGET, &hr);
    EXPECT_EQ(hr, qe::DISP_E_EXCEPTION);
    // Kept across Close: every getter answers the empty value, every setter does nothing.
    EXPECT_EQ(Call(c, L"Close").GetInt(), 0);
    EXPECT_EQ(Call(kept.Get(), L"Name").GetText(), L"");
    // The empty value depends on the member: an empty text for Name, -1 for Attribute, an empty
    // Variant for Dims.
    EXPECT_EQ(Call(kept.Get(), L"Attribute").GetInt(), -1);
    EXPECT_EQ(Call(kept.Get(), L"Dims").Type(), qe::VT_EMPTY);
    Put(kept.Get(), L"Description", {L"after close"});
    EXPECT_EQ(Call(c, L"Close").GetInt(), 0); // no project: still 0
    EXPECT_EQ(Call(c, L"Save").GetInt(), 5);
}

// The application counts objects that hold a lock, not lock calls. Two calls on the first object
// give 1, the second object makes it 2, and releasing that one brings it back to 1.
TEST_F(QeCommandTest, LocksCountOncePerObject)
{
    qe::IDispatch* c = command.Get();
    Call(c, L"LockExternalApp");
    Call(c, L"LockExternalApp");
    EXPECT_EQ(CAutomationApp::Get().externalLocks, 1);
    auto second = qe::MakeRef<CQeCommand>();
    Call(second.Get(), L"LockExternalApp");
    EXPECT_EQ(CAutomationApp::Get().externalLocks, 2);
    // Dropping the last reference destroys the object, which gives back its lock without an unlock
    // call.
    second.Reset();
    EXPECT_EQ(CAutomationApp::Get().externalLocks, 1);
}

TEST_F(QeCommandTest, EveryMemberTracesAtMaskFour)
{
    const std::filesystem::path file = temp.path() / "trace.log";
    // The mask is remembered and put back, because trace settings are not part of the fixture and
    // would carry over to later tests.
    const std::uint32_t mask = qe::trace::GetMask();
    ASSERT_TRUE(qe::trace::SetOutputFile(file));
    qe::trace::SetMask(4);
    qe::IDispatch* c = command.Get();
    Call(c, L"Opened");
    // The project does not exist; the line must be there even for a call that fails. It carries
    // the arguments, with true written as 1.
    Call(c, L"Open", {L"/no/such/project.plcprj", true});
    Call(c, L"GetTypeBitSize", {L"INT"});
    qe::trace::SetMask(mask);
    qe::trace::SetOutputToStderr();
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("OLE: CQeCommand::GetOpened"), std::string::npos) << text;
    EXPECT_NE(text.find("OLE: CQeCommand::Open /no/such/project.plcprj 1"), std::string::npos) << text;
    EXPECT_NE(text.find("OLE: CQeCommand::GetTypeBitSize INT"), std::string::npos) << text;
}

// Every member writes its line at mask 4 ("Get"/"Set" before a property's name), even without a project; the
// setter of SuppressQuestions, QueryPrjSymbols and ExportObjectsToLibrary write none.
TEST(QeCommandTrace, EveryMemberAtMaskFour)
{
    TempFolder temp;
    CAutomationApp::Get().Reset();
    auto command = qe::MakeRef<CQeCommand>();
    const std::filesystem::path file = temp.path() / "trace.log";
    const std::uint32_t mask = qe::trace::GetMask();
    ASSERT_TRUE(qe::trace::SetOutputFile(file));
    qe::trace::SetMask(4);
    // The members come from the object's own table, so a new one is covered without a change here.
    // They are called without arguments, so each has to cope with missing ones.
    for (const auto& member : CQeCommand::Members()) {
        // A member without the method flag is a property and is read, not called; the same test
        // below decides whether the line has "Get".
        const bool property = !(member.kinds & qe::DISPATCH_METHOD);
        Variant result;
        command->Invoke(member.id, property ? qe::DISPATCH_PROPERTYGET : qe::DISPATCH_METHOD, {}, &result, nullptr);
    }
    qe::trace::SetMask(mask);
    qe::trace::SetOutputToStderr();
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const auto& member : CQeCommand::Members()) {
        const std::string name = qe::Utf8FromWide(member.name);
        const bool property = !(member.kinds & qe::DISPATCH_METHOD);
        const std::string line = "OLE: CQeCommand::" + std::string(property ? "Get" : "") + name;
        const bool silent = name == "QueryPrjSymbols" || name == "ExportObjectsToLibrary";
        // Compares both ways: a silent member that begins to trace fails as well as another that
        // stops.
        EXPECT_EQ(text.find(line) != std::string::npos, !silent) << line;
    }
    command.Reset();
    CAutomationApp::Get().Reset();
}

// A new project from the catalogue's device: with openNow it replaces the open one, without it is only created.
TEST_F(AutomationTest, CreateNewProjectFromTheCatalogue)
{
    CPrsDefFile catalogue;
    ASSERT_TRUE(catalogue.Init(qe::WideFromUtf8(QE_SOURCE_ROOT "/Catalog")));
    ASSERT_EQ(catalogue.Load(), CPrsDefFile::LoadOk);
    // The back end is given a plain pointer to a local object, so it is taken back at the end. The
    // steps between use EXPECT and not ASSERT, since an early return would leave the pointer
    // behind.
    CAutomationMng::SetCatalogue(&catalogue);
    const std::wstring folder = qe::WideFromPath(temp.path() / "made");
    EXPECT_TRUE(mng->CreateNewProject(L"Quiet", folder, L"ArmCortex", false, false, true));
    EXPECT_EQ(mng->GetProjectPath(), path); // only created: the open project stays
    EXPECT_TRUE(mng->CreateNewProject(L"Fresh", folder + L"2", L"ArmCortex", false, true, true));
    WaitIdle(mng->GetPrjManager());
    EXPECT_TRUE(mng->IsOpen());
    EXPECT_NE(mng->GetProjectPath(), path);
    EXPECT_NE(mng->GetProjectPath().find(L"Fresh"), std::wstring::npos) << qe::Utf8FromWide(mng->GetProjectPath());
    CAutomationMng::SetCatalogue(nullptr);
}

// With a main frame, Save answers 5 when the project is still modified after the frame's save command.
TEST_F(AutomationTest, SaveThroughTheFrameChecksTheResult)
{
    struct Frame : CAutomationFrame {
        CPrjManager* manager = nullptr;
        bool saves = false;
        int saveCommands = 0;
        CPrjManager* GetPrjManager() override { return manager; }
        bool PostOpenProject(const std::wstring&, bool) override { return true; }
        bool PostCreateProject(const std::wstring&, const std::wstring&, const std::wstring&, bool) override
        {
            return true;
        }
        void CloseProjectCommand() override {}
        void SaveProjectCommand() override
        {
            ++saveCommands;
            if (saves)
                manager->SaveProject();
        }
        void ConnectCommand() override {}
        void DownloadCode(bool) override {}
        bool ChangeTarget(const std::wstring&) override { return true; }
        // Reads the live flag of the manager; a fixed answer would hide whether the save worked.
        bool IsPrjModified() override { return manager->IsModified(); }
        bool OpenObject(CPlcObject*) override { return true; }
        void SendPrjEvent(unsigned, CPlcObject*) override {}
        void CloseLibraryEditors() override {}
        void CloseLibraryDocuments(CPlcObject*) override {}
        bool ReloadGlobalVars() override { return true; }
        bool GetSuppressQuestions() override { return false; }
        void SetSuppressQuestions(bool) override {}
    } frame;
    // The manager belongs to the fixture's back end and is only borrowed; frame is declared before
    // framed and so outlives it.
    frame.manager = mng->GetPrjManager();
    CAutomationMng framed;
    framed.BindToFrame(&frame);
    frame.manager->SetModifiedFlag(true);
    EXPECT_EQ(framed.Save(), 5); // the command did not save (a refused question, a failed write)
    frame.saves = true;
    EXPECT_EQ(framed.Save(), 0);
    // One command for each Save: the back end does not try again after the first left the project
    // modified.
    EXPECT_EQ(frame.saveCommands, 2);
}

// A library added to a multiple-file project is copied into the project folder, but not onto itself.
TEST(AutomationLibraries, ALibraryInTheProjectFolderIsNotCopiedOntoItself)
{
    TempFolder temp;
    fs::copy(fs::path(QE_SOURCE_ROOT) / "testsupport" / "QeHmiTest" / "hmitarget", temp.path() / "prj",
             fs::copy_options::recursive);
    const std::string library = "FUNCTION Twice : INT\nVAR_INPUT\n\tx : INT;\nEND_VAR\n{CODE:ST}\nTwice := x * 2;\n"
                                "END_FUNCTION\n";
    temp.Write("prj/own.pll", library);
    temp.Write("elsewhere/other.pll", library);
    CAutomationMng::SetProgramFolder(qe::WideFromUtf8(QE_BIN_DIR));
    CAutomationMng mng;
    ASSERT_TRUE(mng.CreateOwnPrjManager());
    ASSERT_TRUE(mng.Open(qe::WideFromPath(temp.path() / "prj" / "hmi.ppjx"), false));
    // Source and destination are the same file here. Copying would open it for writing while it is
    // also the source, which can leave it empty, so its text is compared with what was written
    // above.
    mng.AddLibrary(qe::WideFromPath(temp.path() / "prj" / "own.pll"), false, true);
    EXPECT_EQ(temp.Read("prj/own.pll"), library); // the same file: left as it is
    mng.AddLibrary(qe::WideFromPath(temp.path() / "elsewhere" / "other.pll"), false, true);
    EXPECT_EQ(temp.Read("prj/other.pll"), library); // another file: copied beside the project
}

// openNow of CreateNewProject: missing or not a boolean counts as true (the new project opens); false only creates.
TEST_F(QeCommandTest, CreateNewProjectOpenNowDecoding)
{
    CPrsDefFile catalogue;
    ASSERT_TRUE(catalogue.Init(qe::WideFromUtf8(QE_SOURCE_ROOT "/Catalog")));
    ASSERT_EQ(catalogue.Load(), CPrsDefFile::LoadOk);
    CAutomationMng::SetCatalogue(&catalogue);
    CAutomationApp::Get().startedByCom = true;
    qe::IDispatch* c = command.Get();
    struct Row {
        const char* why;
        const wchar_t* name;
        std::vector<Variant> openNow; // empty: the argument is missing
        bool opens;
    } rows[] = {
        {"false only creates", L"OnlyMade", {Variant(false)}, false},
        {"missing opens", L"Missing", {}, true},
        {"a number is no boolean: opens", L"Number", {Variant(std::int32_t(0))}, true},
        {"true opens", L"Opened", {Variant(true)}, true},
    };
    for (const Row& row : rows) {
        // The rows share one back end and the open project changes on the way, so the path to
        // compare with is taken anew.
        const std::wstring before = mng->GetProjectPath();
        // The name is joined to the last folder name without a separator, giving madeOnlyMade,
        // madeMissing and so on: a new folder for each row.
        const std::wstring folder = qe::WideFromPath(temp.path() / "made") + row.name;
        std::vector<Variant> args = {row.name, folder, L"ArmCortex", false};
        // An empty list adds nothing, so the missing case is a call with four arguments instead of
        // five.
        args.insert(args.end(), row.openNow.begin(), row.openNow.end());
        EXPECT_TRUE(Call(c, L"CreateNewProject", args).GetBool()) << row.why;
        WaitIdle(mng->GetPrjManager());
        EXPECT_TRUE(fs::exists(qe::PathFromWide(folder) / (std::wstring(row.name) + L".plcprj"))) << row.why;
        EXPECT_EQ(mng->GetProjectPath() != before, row.opens) << row.why;
    }
    CAutomationMng::SetCatalogue(nullptr);
}

namespace {
// The IDE's frame as automation sees it: the project manager it shows and its side of a rename.
class RefactoringFrameDouble : public IRefactoringFrame {
public:
    std::vector<std::wstring> calls;
    bool IsPrjModified() override { return false; }
    bool ShowPreview(const std::wstring&, const OccurrenceList&, std::wstring&) override
    {
        calls.push_back(L"preview");
        return false;
    }
    void ObjectRefactored(std::unique_ptr<CObjectRefactoredRecord> record, const std::vector<CPlcObject*>&) override
    {
        // The record holds the old name and the object already has the new one, so the logged text
        // also shows that the call comes after the rename. The record is owned here and ends with
        // the method.
        calls.push_back(L"refactored " + record->oldName + L" " + record->object->GetName());
    }
    void SaveProjectWithoutAsking() override { calls.push_back(L"save"); }
    void ObjectChanged(CPlcObject*, const std::vector<CPlcObject*>&) override { calls.push_back(L"changed"); }
};

class FrameDouble : public CAutomationFrame {
public:
    CPrjManager* manager = nullptr;
    RefactoringFrameDouble refactoring;
    CPrjManager* GetPrjManager() override { return manager; }
    bool PostOpenProject(const std::wstring&, bool) override { return false; }
    bool PostCreateProject(const std::wstring&, const std::wstring&, const std::wstring&, bool) override { return false; }
    void CloseProjectCommand() override {}
    void SaveProjectCommand() override {}
    void ConnectCommand() override {}
    void DownloadCode(bool) override {}
    bool ChangeTarget(const std::wstring&) override { return false; }
    bool IsPrjModified() override { return false; }
    bool OpenObject(CPlcObject*) override { return false; }
    void SendPrjEvent(unsigned, CPlcObject*) override {}
    void CloseLibraryEditors() override {}
    void CloseLibraryDocuments(CPlcObject*) override {}
    bool ReloadGlobalVars() override { return false; }
    bool GetSuppressQuestions() override { return false; }
    void SetSuppressQuestions(bool) override {}
    // The frame of the Save test leaves this member to the base class; overriding it is what gives
    // the rename a frame to tell.
    IRefactoringFrame* GetRefactoringFrame() override { return &refactoring; }
};
} // namespace

TEST_F(AutomationTest, RefactorWithTheIdeFrameLetsTheFrameFollowAndSave)
{
    // A second back end bound to a frame that shows the project of the first.
    FrameDouble frame;
    frame.manager = mng->GetPrjManager();
    CAutomationMng bound;
    // The default tools do the real rename, while the frame only records what it is told.
    bound.SetTools(MakeDefaultAutomationTools());
    bound.BindToFrame(&frame);
    CPlcVarGroup* belt = frame.manager->GetMainModule()->GetGlobalVars().GetGroup(L"Belt");
    ASSERT_NE(belt, nullptr);
    CPlcObject* speed = belt->GetVarList().FindEl(L"beltSpeed");
    ASSERT_NE(speed, nullptr);
    // An empty name never opens the frame's preview from automation.
    EXPECT_EQ(bound.Refactor(speed, L""), 0);
    // The step before must leave no entry in the frame: the list compared below starts with this
    // rename, so no preview was asked for.
    EXPECT_EQ(bound.Refactor(speed, L"conveyorSpeed"), 2);
    EXPECT_EQ(speed->GetName(), L"conveyorSpeed");
    // The frame updated its trees and documents, told the extensions, and saved (not the helper alone).
    EXPECT_EQ(frame.refactoring.calls, (std::vector<std::wstring>{L"refactored beltSpeed conveyorSpeed", L"save"}));
}
