// HMI project profiles and the PLC project's messages, in temporary folders: the stored paths (relative, absolute),
// the merged mode's checksum against Python's zlib, the library files the host hands over, the default profile's
// project opened (and made from its target when missing) on load and made with a new PLC project, the combo box of
// the enabled profiles, save as into the same and into a foreign folder, the profiles dialog's OK, and the frame's
// side of the build events and the script correction dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <pugixml.hpp>

#include "FrameTestSupport.h"
#include "QeTest/RunCommand.h"
#include "QeTranslator/PlcErrors.h"
#include "SkevoraStudio/shell/core/FrameCommands.h"
#include "SkevoraStudio/shell/core/HmiProfiles.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "os/Dispatch.h"

using namespace skevora;
using namespace skevora::test;
using qe::Variant;

namespace {
std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// zlib.crc32 of Python over the files in order (the second continued from the first), or "missing".
std::uint32_t PythonChecksum(const fs::path& first, const fs::path& second)
{
    const std::string script = "import sys, zlib\n"
                               "value = 0\n"
                               "for name in sys.argv[1:]:\n"
                               "    try:\n"
                               "        value = zlib.crc32(open(name, 'rb').read(), value)\n"
                               "    except OSError:\n"
                               "        value = 0xFFFFFFFF\n"
                               "print(value)\n";
    const std::string out =
        RunCommand("python3 -c \"" + script + "\" '" + first.string() + "' '" + second.string() + "'");
    return static_cast<std::uint32_t>(std::stoul(out));
}

class RecordingOutput : public qe::hmi::COutWindow {
public:
    void AppendText(const std::wstring& value) override { text += value; }
    std::wstring text;
};

// The IDE's automation object as the designer calls it: the communication string and the project's libraries.
class FakeIde : public qe::DispatchImpl<FakeIde> {
public:
    FakeIde();
    qe::HRESULT CommString(qe::DispatchCall& call)
    {
        call.SetResult(Variant(L"SIM:target=cell"));
        return qe::S_OK;
    }
    qe::HRESULT GetLibrariesList(qe::DispatchCall& call)
    {
        std::vector<Variant> names;
        for (const auto& [name, text] : libraries)
            names.emplace_back(name);
        call.SetResult(Variant::FromArray(qe::SafeArray(qe::VT_VARIANT, std::move(names))));
        return qe::S_OK;
    }
    qe::HRESULT GetLibraryContent(qe::DispatchCall& call)
    {
        for (const auto& [name, text] : libraries)
            if (name == call.Arg(0).GetText()) {
                call.SetResult(Variant(text));
                return qe::S_OK;
            }
        return qe::DISP_E_MEMBERNOTFOUND;
    }
    static const Member kMembers[];
    std::vector<std::pair<std::wstring, std::wstring>> libraries = {
        {L"Motion", L"<?xml version=\"1.0\"?>\n<plcLibrary/>\n"},
        {L"Utils", L"FUNCTION Twice : INT VAR_INPUT x : INT; END_VAR Twice := x * 2; END_FUNCTION\n"},
        {L"../escape", L"FUNCTION f : INT END_FUNCTION\n"},
    };

private:
    std::wstring SourceName() const override { return L"Dravonix"; }
};
const FakeIde::Member FakeIde::kMembers[] = {
    {L"CommString", 1, qe::DISPATCH_PROPERTYGET, &FakeIde::CommString},
    {L"GetLibrariesList", 2, qe::DISPATCH_METHOD, &FakeIde::GetLibrariesList},
    {L"GetLibraryContent", 3, qe::DISPATCH_METHOD, &FakeIde::GetLibraryContent},
};
FakeIde::FakeIde() : DispatchImpl(kMembers) {}

// A PLC project open in the recording host (its framework document holds the named values), the designer loaded.
class Profiles : public DesignerHost {
protected:
    void SetUp() override
    {
        DesignerHost::SetUp();
        plc = temp.path() / "plc" / "Line.plcprj";
        fs::create_directories(plc.parent_path());
        std::ofstream(plc) << "<plcProject/>\n";
        resources.append_child("resources");
        app.OpenFrameworkDoc(resources.document_element(), qe::WideFromPath(plc));
        ide = qe::MakeRef<FakeIde>();
        app.automation = ide;
        ASSERT_TRUE(Load());
        Manager().SetOutWindow(&output);
    }
    void AddProfile(std::int32_t id, const wchar_t* name, const wchar_t* key, std::int32_t flags,
                    const wchar_t* target = L"ConveyorPanel", const wchar_t* folder = L"HMI")
    {
        ASSERT_TRUE(Call(L"AddHMIPrjProfile", {Variant::FromInt(qe::VT_I4, id), Variant(name), Variant(folder),
                                               Variant(key), Variant(target), Variant::FromInt(qe::VT_I4, flags),
                                               Variant(L"")})
                        .GetBool());
    }
    std::wstring HostText(const wchar_t* key) { return qe::VariantToText(app.GetExtensionMng().GetValue(key)); }
    bool Preprocessed() { return PumpUntil([&] { return !Manager().IsBckOperationRunning(); }) && Manager().IsOpen(); }

    pugi::xml_document resources;
    fs::path plc;
    qe::RefPtr<FakeIde> ide;
    RecordingOutput output;
};
} // namespace

TEST(ProfilePaths, RelativeValuesAreTakenInThePlcProjectsFolder)
{
    struct Row {
        const char* why;
        const wchar_t* value;
        const char* expected;
    };
    const Row rows[] = {
        {"relative with a backslash", L"HMI\\Panel.pajx", "/w/Prj/HMI/Panel.pajx"},
        {"relative with a slash", L"HMI/Panel.pajx", "/w/Prj/HMI/Panel.pajx"},
        {"a leading separator: used as it stands", L"\\srv\\Panel.pajx", "/srv/Panel.pajx"},
        {"a leading slash", L"/opt/Panel.pajx", "/opt/Panel.pajx"},
        {"a drive letter, colon and separator", L"C:\\Work\\Panel.pajx", "C:/Work/Panel.pajx"},
        {"a drive letter without separator is relative", L"C:Panel.pajx", "/w/Prj/C:Panel.pajx"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ResolveProfilePath(row.value, "/w/Prj/Line.ppjx").generic_string(), row.expected) << row.why;
    HMIPrjProfile profile;
    profile.folder = L"HMI";
    EXPECT_EQ(ProfileRelativePath(profile, L"Line"), L"HMI\\Line.pajx");
    EXPECT_EQ(ExportedVariablesFile("/w/Prj/Line.ppjx").generic_string(), "/w/Prj/Line.exp");
}

TEST(ProfileFiles, TheMergedChecksumIsZlibsCrcOverBothFiles)
{
    TempFolder temp;
    const fs::path project = temp.path() / "p.pajx", source = temp.path() / "p.pagx";
    std::ofstream(project, std::ios::binary) << "<pagProject name=\"p\"/>\n";
    std::ofstream(source, std::ios::binary) << std::string(70000, 'x') << "\xff\x00\x01";
    EXPECT_EQ(ProjectChecksum(project, source), PythonChecksum(project, source));
    // A missing source: 0xFFFFFFFF; an empty one leaves the project's value.
    EXPECT_EQ(ProjectChecksum(project, temp.path() / "none.pagx"), 0xFFFFFFFFu);
    std::ofstream(source, std::ios::trunc).close();
    EXPECT_EQ(ProjectChecksum(project, source), ContinueChecksum(0, project));
    EXPECT_EQ(ContinueChecksum(0, temp.path()), 0xFFFFFFFFu) << "a folder is read as nothing";
}

TEST(ProfileFiles, LibrariesAreWrittenAsUtf8WithAMarkUnderTheirKindsExtension)
{
    TempFolder temp;
    EXPECT_EQ(WriteLibraryFile(temp.path(), L"Motion", L"  <?xml version=\"1.0\"?><plcLibrary/>"), L"Motion.plclib");
    EXPECT_EQ(WriteLibraryFile(temp.path(), L"Utils", L"FUNCTION f : INT END_FUNCTION \u00e4"), L"Utils.pll");
    EXPECT_EQ(Bytes(temp.path() / "Utils.pll"), "\xEF\xBB\xBF" "FUNCTION f : INT END_FUNCTION \xC3\xA4");
    EXPECT_EQ(Bytes(temp.path() / "Motion.plclib").substr(0, 5), "\xEF\xBB\xBF  ");
    // A library name that is no plain file name writes nothing.
    for (const wchar_t* bad : {L"../x", L"a/b", L"a\\b", L"", L"..", L"C:x"})
        EXPECT_EQ(WriteLibraryFile(temp.path(), bad, L"x"), L"") << qe::Utf8FromWide(bad);
}

// The default profile's page project is opened when the PLC project loads; missing, it is made from the profile's
// target first. A profile without a value is not in the combo box.
TEST_F(Profiles, LoadingOpensTheDefaultProfilesProjectMadeFromItsTarget)
{
    AddProfile(1, L"Panel", L"HMI_PRJ", PROFILE_DEFAULT | PROFILE_COMM | PROFILE_PLCLIBS);
    AddProfile(2, L"Remote", L"HMI_REMOTE", 0);
    app.GetExtensionMng().SetValue(L"HMI_PRJ", Variant(L"HMI\\Panel.pajx"));
    EXPECT_EQ(Call(L"OnLoad", {Variant(qe::WideFromPath(plc))}).Type(), qe::VT_EMPTY);
    const fs::path page = plc.parent_path() / "HMI" / "Panel.pajx";
    ASSERT_TRUE(Preprocessed()) << qe::Utf8FromWide(output.text);
    EXPECT_TRUE(fs::exists(page));
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), page);
    EXPECT_NE(output.text.find(L"New project created in"), std::wstring::npos);
    EXPECT_EQ(qe::VariantToText(Call(L"GetCurrentHMIPrjProfile")), L"1");
    EXPECT_EQ(ui->combo, (std::vector<std::pair<std::wstring, std::int32_t>>{{L"Panel", 1}}));
    EXPECT_EQ(ui->comboSelected, 0);
    // Flag 1: the PLC project's communication string; flag 0x10: its libraries, written and loaded.
    EXPECT_EQ(Manager().GetCommConfStr(), L"SIM:target=cell");
    EXPECT_EQ(Bytes(page.parent_path() / "Utils.pll").substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_TRUE(fs::exists(page.parent_path() / "Motion.plclib"));
    EXPECT_FALSE(fs::exists(plc.parent_path() / "escape.pll"));
    EXPECT_EQ(Manager().GetLibPlcFileNum(), 2);
    // "reloadLibraries" with flag 0x10: loaded again, the project modified.
    Manager().SetModifiedFlag(false);
    Call(L"OnMessage_ReloadLibraries");
    EXPECT_TRUE(Manager().IsModified());

    // The current profile's project closed meanwhile: choosing the profile opens it again.
    boxes.answers = {kIdNo};
    ASSERT_TRUE(Frame().CloseHmiProject());
    EXPECT_FALSE(Manager().IsOpen());
    window.Post(WM_HMI_SELECT_PROFILE, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return Manager().IsOpen(); }));
    EXPECT_TRUE(Preprocessed());
}

TEST_F(Profiles, AProfileWithoutValueOpensNothingAndAnAbsoluteValueIsUsedAsItStands)
{
    AddProfile(1, L"Panel", L"HMI_PRJ", PROFILE_DEFAULT);
    Call(L"OnLoad", {Variant(qe::WideFromPath(plc))});
    EXPECT_FALSE(Manager().IsOpen());
    EXPECT_TRUE(ui->combo.empty());
    EXPECT_EQ(Call(L"GetCurrentHMIPrjProfile").Type(), qe::VT_EMPTY);

    const fs::path elsewhere = MakeProject("elsewhere");
    app.GetExtensionMng().SetValue(L"HMI_PRJ", Variant(qe::WideFromPath(elsewhere)));
    Call(L"OnLoad", {Variant(qe::WideFromPath(plc))});
    ASSERT_TRUE(Preprocessed());
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), elsewhere);
}

// A new PLC project for the default profile's panel: its page project is made beside it and its relative path
// stored. A PLC project for another device (a controller without display) gets none.
TEST_F(Profiles, ANewPlcProjectGetsTheDefaultProfilesPageProject)
{
    AddProfile(1, L"Remote", L"HMI_REMOTE", 0);
    AddProfile(2, L"Panel", L"HMI_PRJ", PROFILE_DEFAULT | PROFILE_EXPVARS);
    auto newPlcProject = [&](const char* folder, const char* name, const char* target) {
        const fs::path path = temp.path() / folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plcProject><resources>"
                            << "<target id=\"" << target << "\" name=\"two_tasks.tgt\"/></resources></plcProject>\n";
        return path;
    };
    const fs::path controller = newPlcProject("line", "Line.plcprj", "ArmCortex");
    EXPECT_FALSE(Call(L"OnMessage_CreateNewProject", {Variant(qe::WideFromPath(controller))}).GetBool());
    EXPECT_FALSE(fs::exists(controller.parent_path() / "HMI"));
    EXPECT_EQ(HostText(L"HMI_PRJ"), L"");

    const fs::path cell = newPlcProject("cell", "Cell.plcprj", "ConveyorPanel");
    EXPECT_TRUE(Call(L"OnMessage_CreateNewProject", {Variant(qe::WideFromPath(cell))}).GetBool());
    EXPECT_TRUE(fs::exists(cell.parent_path() / "HMI" / "Cell.pajx"));
    EXPECT_EQ(HostText(L"HMI_PRJ"), L"HMI\\Cell.pajx");
    EXPECT_EQ(HostText(L"HMI_REMOTE"), L"");
    // The project exists already: only the path is stored.
    app.GetExtensionMng().SetValue(L"HMI_PRJ", Variant());
    EXPECT_TRUE(Call(L"OnMessage_CreateNewProject", {Variant(qe::WideFromPath(cell))}).GetBool());
    EXPECT_EQ(HostText(L"HMI_PRJ"), L"HMI\\Cell.pajx");
}

// Save as: the new relative paths stored first; then the current profile's project copied into the new PLC
// project's folder, or, where that folder is another one already holding files, left alone with a line in the
// output.
TEST_F(Profiles, SaveAsCopiesThePageProjectButNeverEmptiesAForeignFolder)
{
    AddProfile(1, L"Panel", L"HMI_PRJ", PROFILE_DEFAULT);
    app.GetExtensionMng().SetValue(L"HMI_PRJ", Variant(L"HMI\\Line.pajx"));
    Call(L"OnLoad", {Variant(qe::WideFromPath(plc))});
    ASSERT_TRUE(Preprocessed());

    // Into the same folder under a new name.
    const fs::path renamed = plc.parent_path() / "Line2.plcprj";
    Call(L"OnMessage_PreSaveAs", {Variant(qe::WideFromPath(renamed))});
    EXPECT_EQ(HostText(L"HMI_PRJ"), L"HMI\\Line2.pajx");
    Call(L"OnMessage_PostSaveAs", {Variant(qe::WideFromPath(renamed))});
    EXPECT_TRUE(fs::exists(plc.parent_path() / "HMI" / "Line2.pajx")) << qe::Utf8FromWide(output.text);

    // Into a foreign folder that holds a file of its own.
    const fs::path foreign = temp.path() / "foreign" / "Line3.plcprj";
    fs::create_directories(foreign.parent_path() / "HMI");
    std::ofstream(foreign.parent_path() / "HMI" / "keep.txt") << "mine\n";
    output.text.clear();
    Call(L"OnMessage_PostSaveAs", {Variant(qe::WideFromPath(foreign))});
    EXPECT_TRUE(fs::exists(foreign.parent_path() / "HMI" / "keep.txt"));
    EXPECT_FALSE(fs::exists(foreign.parent_path() / "HMI" / "Line3.pajx"));
    EXPECT_EQ(output.text.rfind(L"HMI SaveAs error: ", 0), 0u) << qe::Utf8FromWide(output.text);
}

// Merged mode: each change of the modified flag marks the host's project; each save stores the checksum.
TEST_F(Profiles, MergedModeMarksTheHostAndStoresTheChecksumAfterEachSave)
{
    AddProfile(1, L"Panel", L"HMI_PRJ", PROFILE_DEFAULT);
    app.GetExtensionMng().SetValue(L"HMI_PRJ", Variant(L"HMI\\Line.pajx"));
    Call(L"OnLoad", {Variant(qe::WideFromPath(plc))});
    ASSERT_TRUE(Preprocessed());
    Call(L"SetMerged_HMI_PLC_Project", {Variant::FromBool(true), Variant(L"HMI_SUM")});
    app.GetFrameworkDocBase()->SetModifiedFlag(false);
    Manager().SetModifiedFlag(true);
    EXPECT_TRUE(app.GetFrameworkDocBase()->IsModified());
    ASSERT_TRUE(Frame().SaveHmiProject());
    const Variant sum = app.GetExtensionMng().GetValue(L"HMI_SUM");
    ASSERT_EQ(sum.Type(), qe::VT_INT);
    const fs::path project = qe::PathFromWide(Manager().GetFullPrjName());
    const fs::path source = project.parent_path() / qe::PathFromWide(Manager().GetSourceFile());
    EXPECT_EQ(static_cast<std::uint32_t>(sum.GetInt()), PythonChecksum(project, source));
}

// The profiles dialog's OK: the current and the default profile stay; checking a profile whose project exists only
// stores its path; a creation that fails leaves its profile and the walk goes on; unchecking empties the value.
TEST_F(Profiles, TheProfilesDialogsOkEnablesAndDisablesProfiles)
{
    AddProfile(1, L"Panel", L"HMI_PRJ", PROFILE_DEFAULT);
    AddProfile(2, L"Broken", L"HMI_BROKEN", 0, L"NoSuchTarget", L"BrokenHMI");
    AddProfile(3, L"Existing", L"HMI_EXISTING", 0);
    AddProfile(4, L"Remote", L"HMI_REMOTE", 0);
    AddProfile(5, L"Old", L"HMI_OLD", 0);
    app.GetExtensionMng().SetValue(L"HMI_PRJ", Variant(L"HMI\\Line.pajx"));
    app.GetExtensionMng().SetValue(L"HMI_OLD", Variant(L"HMI\\Line.pajx"));
    Call(L"OnLoad", {Variant(qe::WideFromPath(plc))});
    ASSERT_TRUE(Preprocessed());
    std::vector<ProfileChoice> offered;
    dialogs.profiles = [&](std::vector<ProfileChoice>& rows) {
        offered = rows;
        for (ProfileChoice& row : rows)
            row.checked = !row.checked; // every check turned over (the locked ones cannot be)
        return true;
    };
    boxes.answers = {kIdOk};
    ASSERT_TRUE(Frame().OnFrameCommand(ID_PROFILES));
    ASSERT_EQ(offered.size(), 5u);
    EXPECT_EQ(offered[0].caption, L"Panel (current) (default)");
    EXPECT_TRUE(offered[0].locked);
    EXPECT_EQ(offered[2].caption, L"Existing");
    EXPECT_FALSE(offered[2].checked);
    EXPECT_TRUE(offered[4].checked);
    EXPECT_EQ(HostText(L"HMI_PRJ"), L"HMI\\Line.pajx") << "the current profile stays";
    EXPECT_EQ(HostText(L"HMI_BROKEN"), L"") << "its creation failed";
    EXPECT_TRUE(boxes.Saw(L"Error while creating new project"));
    EXPECT_EQ(HostText(L"HMI_EXISTING"), L"HMI\\Line.pajx") << "the project exists: only the path";
    EXPECT_EQ(HostText(L"HMI_REMOTE"), L"HMI\\Line.pajx");
    EXPECT_EQ(HostText(L"HMI_OLD"), L"");
    EXPECT_EQ(ui->combo.size(), 3u);

    // Cancel changes no value.
    dialogs.profiles = [](std::vector<ProfileChoice>& rows) {
        rows.clear();
        return false;
    };
    Frame().OnFrameCommand(ID_PROFILES);
    EXPECT_EQ(HostText(L"HMI_REMOTE"), L"HMI\\Line.pajx");
}

namespace {
// The command dialogs of New project and Open project, scripted; every other answers Cancel.
class ProjectDialogs : public ICommandDialogs {
public:
    bool NewProject(CNewProjectForm& form) override
    {
        shown = form;
        return newProject && newProject(form);
    }
    bool SaveAs(std::wstring&, std::wstring&) override { return false; }
    bool SelectTarget(CSelectTargetForm&) override { return false; }
    bool Rsm(CRsmForm&) override { return false; }
    void ParametersManagement(CParManage&) override {}
    bool PlcLibraries(CPlcLibList&) override { return false; }
    void ShowDocumentation(const std::wstring&) override {}
    bool OpenFile(const std::wstring& filter, const std::wstring&, std::wstring& path) override
    {
        filters.push_back(filter);
        path = chosen;
        return !chosen.empty();
    }
    bool SaveFile(const std::wstring&, const std::wstring&, std::wstring&) override { return false; }

    std::function<bool(CNewProjectForm&)> newProject;
    CNewProjectForm shown;
    std::wstring chosen;
    std::vector<std::wstring> filters;
};
} // namespace

// HMI > Project > New project with a PLC project open: the dialog proposes the PLC project's name in the profile's
// folder beside it, on the panel; the project made is tied to the PLC project (the profile's value) and opens as
// that profile's, the PLC project staying open. Open project opens any page project chosen as ".pajx".
TEST_F(Profiles, NewProjectMakesThePlcProjectsPageProjectAndOpenProjectOpensAPajx)
{
    AddProfile(1, L"Operator panel", L"HMI_PRJ", PROFILE_COMM | PROFILE_DEFAULT);
    ProjectDialogs dialogs;
    dialogs.newProject = [](CNewProjectForm&) { return true; };
    ICommandDialogs* before = SetCommandDialogs(&dialogs);
    ASSERT_TRUE(Frame().OnFrameCommand(ID_NEW_PROJECT));
    EXPECT_EQ(dialogs.shown.Name(), L"Line");
    EXPECT_EQ(StoredPath(dialogs.shown.FolderText()), plc.parent_path() / "HMI");
    ASSERT_GE(dialogs.shown.Selected(), 0);
    EXPECT_EQ(dialogs.shown.Entries()[std::size_t(dialogs.shown.Selected())], L"Conveyor operator panel 1.0");
    EXPECT_EQ(HostText(L"HMI_PRJ"), L"HMI\\Line.pajx");
    ASSERT_TRUE(Preprocessed());
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), plc.parent_path() / "HMI" / "Line.pajx");
    EXPECT_EQ(Call(L"GetCurrentHMIPrjProfile").GetInt(), 1);
    EXPECT_EQ(ui->combo.size(), 1u);
    EXPECT_EQ(Manager().GetCommConfStr(), L"SIM:target=cell") << "flag 1: the PLC project's communication";
    EXPECT_EQ(qe::PathFromWide(app.GetProjectPath()), plc) << "the PLC project stays open";

    // Open project: the designer's own file dialog on page projects; the chosen one opens.
    const fs::path elsewhere = MakeProject("elsewhere");
    dialogs.chosen = qe::WideFromPath(elsewhere);
    ASSERT_TRUE(Frame().OnFrameCommand(ID_OPEN_PROJECT));
    ASSERT_EQ(dialogs.filters.size(), 1u);
    EXPECT_NE(dialogs.filters[0].find(L"*.pajx"), std::wstring::npos);
    ASSERT_TRUE(Preprocessed());
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), elsewhere);
    SetCommandDialogs(before);
}

// "Build/Download Events": OK writes the four commands back and marks the project, even unchanged; Cancel
// changes nothing. "Fix script errors": the errors in order, the script's "\r\n" back to "\n"; Cancel stops.
TEST_F(Profiles, TheBuildEventsAndScriptDialogsWorkOnThePageProject)
{
    AddProfile(1, L"Panel", L"HMI_PRJ", PROFILE_DEFAULT);
    app.GetExtensionMng().SetValue(L"HMI_PRJ", Variant(L"HMI\\Line.pajx"));
    Call(L"OnLoad", {Variant(qe::WideFromPath(plc))});
    ASSERT_TRUE(Preprocessed());
    Manager().GetPlcPrjData().m_postBuild = L"post.sh";
    Manager().SetModifiedFlag(false);
    BuildEvents seen;
    dialogs.buildEvents = [&](BuildEvents& events) {
        seen = events;
        return false;
    };
    Frame().OnFrameCommand(ID_BUILD_EVENTS);
    EXPECT_EQ(seen.postBuild, L"post.sh");
    EXPECT_FALSE(Manager().IsModified());
    dialogs.buildEvents = [](BuildEvents& events) {
        events.preDownload = L"pre.sh $PRJPATH";
        return true;
    };
    Frame().OnFrameCommand(ID_BUILD_EVENTS);
    EXPECT_EQ(Manager().GetPlcPrjData().m_preDownload, L"pre.sh $PRJPATH");
    EXPECT_EQ(Manager().GetPlcPrjData().m_postBuild, L"post.sh");
    EXPECT_TRUE(Manager().IsModified());
    dialogs.buildEvents = [](BuildEvents&) { return true; };
    Manager().SetModifiedFlag(false);
    Frame().OnFrameCommand(ID_BUILD_EVENTS);
    EXPECT_TRUE(Manager().IsModified()) << "OK marks the project also when nothing changed";

    CPlcErrors errors;
    errors.AddError(2000, L'E', nullptr, L"first error");
    errors.AddError(2001, L'E', nullptr, L"second error");
    std::wstring shown;
    dialogs.fixScript = [&](const std::wstring& text, std::wstring& script) {
        shown = text;
        script += L"\r\nx := 1;\r\n";
        return true;
    };
    std::wstring script = L"VAR x : INT; END_VAR\n";
    EXPECT_TRUE(Frame().RetryScript(errors, script));
    EXPECT_EQ(script, L"VAR x : INT; END_VAR\n\nx := 1;\n");
    const std::size_t first = shown.find(L"first error"), second = shown.find(L"second error");
    EXPECT_NE(first, std::wstring::npos);
    EXPECT_NE(second, std::wstring::npos);
    EXPECT_LT(first, second);
    dialogs.fixScript = [](const std::wstring&, std::wstring& script) {
        script = L"changed";
        return false;
    };
    EXPECT_FALSE(Frame().RetryScript(errors, script));
    EXPECT_EQ(script, L"VAR x : INT; END_VAR\n\nx := 1;\n") << "Cancel leaves the script";
}
