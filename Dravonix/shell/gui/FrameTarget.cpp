// The main frame's target commands: Project > Select target and Refresh current target, and the batch target
// change of the command line. The steps are Dravonix/shell/core/TargetChange.h; this file answers them with
// the catalogue, the project manager and the HMI framework document.
#include <filesystem>
#include <map>
#include <tuple>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/core/TargetChange.h"
#include "Dravonix/tree/gui/CrossRefView.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "Dravonix/tree/gui/ExportLibDialogs.h"
#include "Dravonix/tree/gui/NewObjectDialogs.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "Dravonix/shell/gui/DravonixApp.h"
#include "Dravonix/debugwin/gui/DebugDialogs.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "QeBase/Utf8.h"
#include "os/Utf8.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeShell/core/FrameworkDoc.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"

namespace {
// Menu command ids. AppendTargetMenuItems and AppendRewindLogsItem give them to the menu entries
// and BindTargetCommands binds its handlers to the same constants, so an entry and its handler
// stay together as long as both use the name.
constexpr int kSelectTarget = 32844, kRefreshTarget = 33041, kImportFromTarget = 33040, kRewindLogs = 33079,
              kViewAllPous = 33080, kViewAllGlobalVars = 33081, kPrjOptions = 32929, kDownloadOptions = 33043;
// The object browser's categories.
constexpr int kBrowsePrograms = 1, kBrowseBlocks = 2, kBrowseFunctions = 4, kBrowseVariables = 8, kObjectBrowser = 32837;
// The ids of the three "New ..." entries. BindTargetCommands pairs each with its PLCOBJ_ kind in
// one table, so a further kind needs an id here, a menu entry and a row there.
constexpr int kNewProgram = 32968, kNewFunctionBlock = 32969, kNewFunction = 32970;
// The folder name is shared by Backup, which has the workspace write there, and TakeBack, which
// looks there for the image file. Both must use the same name or the image is not found again.
constexpr const wchar_t* kBackupFolder = L"ChangeTargetBackup";

// The part after the last slash or backslash, whichever comes later: "a/b\c.res" gives "c.res". A
// name without separator comes back whole, and a path ending in a separator gives an empty string.
std::wstring FileNameOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
} // namespace

// Answers the questions of the target change steps for one command. ChangeTarget and RefreshTarget
// each create it as a local object, so what SaveProject remembers lasts for that one run and is
// there when TakeBack has to undo it.
class CFrameTargetHost : public targetchange::CTargetHost {
public:
    // Binds the project manager by reference, so the frame's m_prj must not be null here. Both
    // callers test the manager, the open project and the catalogue before they construct the host.
    CFrameTargetHost(CMainFrame& frame, CPrsDefFile& catalogue) : f(frame), c(catalogue), m(*frame.m_prj) {}

    // An empty id gives -1 without asking the catalogue.
    int FindDevice(const std::wstring& id) override { return id.empty() ? -1 : c.FindDevice(id); }
    std::wstring TargetFile(int device) override { return c.GetTargetFile(device); }
    // Collects what the catalogue knows of a device into the record that Switch later hands to the
    // project manager. Without withResources the resources file and the template project of the
    // record stay as the caller left them.
    void FillRecord(int device, const std::wstring& id, bool withResources, CNewProjectData& record) override
    {
        record.m_targetFile = c.GetTargetFile(device);
        record.m_targetXmlFile = c.GetTargetXMLFile(device);
        record.m_targetId = id;
        record.m_imageFile = c.GetImageFile(device);
        if (withResources) {
            record.m_resourcesFile = c.GetResourcesFile(device);
            record.m_template = c.GetTemplateProject(device);
        }
        c.GetFiles(device, record.m_extraFiles);
        c.GetLibraries(device, record.m_libraries);
        // The optional libraries go into a list of their own, apart from the device's regular
        // libraries.
        c.GetOptionalLibraries(device, record.m_librariesToRefresh);
    }
    bool DeviceHasResources(int device) override { return !c.GetResourcesFile(device).empty(); }
    bool ResourcesCompatible(int newDevice, int currentDevice) override
    {
        // The order matters: the new device comes first, the current one second, as in
        // RetemplateResources.
        return c.CanChangeTarget(newDevice, currentDevice);
    }
    // Points the framework document at the new device's resources. Each element whose template
    // attribute names the current device's resources file gets the new file's name; with "old.xml"
    // and "new.xml", template="old.xml" becomes template="new.xml", while any other template value
    // stays.
    void RetemplateResources(int newDevice, int currentDevice) override
    {
        // A project without framework document has no template attributes to change.
        qe::shell::CFrameworkDoc* doc = f.App().GetFrameworkDocBase();
        if (!doc)
            return;
        // Only the bare file names are compared, without their folders, and converted to UTF-8
        // because the XML attributes are read and written as narrow strings. The comparison is
        // exact, including upper and lower case.
        const std::string from = qe::Utf8FromWide(FileNameOf(c.GetResourcesFile(currentDevice)));
        const std::string to = qe::Utf8FromWide(FileNameOf(c.GetResourcesFile(newDevice)));
        for (const pugi::xpath_node& node : doc->Root().select_nodes("//*[@template]"))
            if (pugi::xml_attribute name = node.node().attribute("template"); from == name.value())
                name.set_value(to.c_str());
        // The flag is set even when no attribute matched; it marks the document as changed for the
        // save that follows.
        doc->SetModifiedFlag(true);
        f.SaveModifiedProject(false);
    }
    std::wstring CurrentTargetId() override { return m.GetWorkspace().GetTargetID(); }
    bool ProjectHasResources() override { return m.GetWorkspace().HasResourcesPCN(); }
    // Saves the project and passes on the result of SaveModifiedProject. It also remembers where
    // the project and its image are, which TakeBack needs.
    int SaveProject() override
    {
        // Copied before anything is switched or closed: TakeBack closes the project first and can
        // then no longer rely on the workspace for these values.
        m_path = m.GetWorkspace().GetPathName();
        m_folder = m.GetWorkspace().GetPrjPath();
        m_image = m.GetWorkspace().GetImageFile();
        return f.SaveModifiedProject(false);
    }
    void Backup() override { m.GetWorkspace().GenerateBackup(kBackupFolder); }
    // Lets the extensions refuse the change. Only the exact result 0x80000000 of the
    // "changeTarget" event counts as a veto; every other value lets the change go on.
    bool Vetoed(const std::wstring& id) override
    {
        // Without framework document the event is not fired, so nothing can veto.
        if (!f.App().GetFrameworkDocBase())
            return false;
        // The cast to unsigned makes the comparison with 0x80000000 work on the bit pattern, since
        // as a signed 32-bit number that value would be negative.
        return std::uint32_t(f.App().GetExtensionMng().FireEvent(L"changeTarget", qe::Variant(id))) == 0x80000000u;
    }
    bool Switch(const CNewProjectData& record, bool replaceResources) override
    {
        return m.ChangeTarget(record, replaceResources);
    }
    void Reopen() override { f.ReopenProject(); }
    // Undoes a change that did not go through: close the project, put the image file back, then
    // open the project again if asked. SaveProject must have run before, as the paths come from
    // there. The project has to be closed first so that the reopened one is read from disk.
    void TakeBack(bool reopen) override
    {
        // What the store changed in memory goes with the project; an image it moved aside comes back.
        f.CloseProject(false);
        // An empty name means that the project had no image file, so there is nothing to put back.
        if (!m_image.empty()) {
            namespace fs = std::filesystem;
            // With an error code the file system calls report a failure instead of throwing, so a
            // failed copy does not keep the project from being opened again.
            std::error_code ec;
            const fs::path folder = qe::PathFromWide(m_folder);
            const fs::path image = folder / qe::PathFromWide(m_image);
            const fs::path kept = folder / qe::PathFromWide(kBackupFolder) / qe::PathFromWide(m_image);
            // The copy is made only when the image is missing from the project folder and the
            // backup folder has one. An image still in place is never overwritten.
            if (!fs::exists(image, ec) && fs::exists(kept, ec))
                fs::copy_file(kept, image, ec);
        }
        // Without reopen the project stays closed.
        if (reopen)
            f.OpenProject(m_path);
    }
    int Ask(unsigned id, unsigned flags) override { return f.AskBox(LoadTranslatedString(id), flags); }
    void Error(unsigned id, const std::wstring& argument) override
    {
        // An empty argument selects the plain translated text; otherwise the argument is formatted
        // into the text.
        f.AskBox(argument.empty() ? LoadTranslatedString(id) : FormatTranslatedString(id, nullptr, argument),
                 targetchange::kIconError);
    }

private:
    // References only, nothing is owned: the frame, the catalogue and the manager must outlive the
    // host, which they do while it is a local of a frame method.
    CMainFrame& f;
    CPrsDefFile& c;
    CPrjManager& m;
    // Empty until SaveProject fills them. TakeBack reads them after the project is closed.
    std::wstring m_path, m_folder, m_image;
};

// Null when the application is not a CDravonixApp. ChangeTarget, RefreshTarget and the Select
// target command then do nothing.
CPrsDefFile* CMainFrame::Catalogue()
{
    auto* app = dynamic_cast<CDravonixApp*>(&App());
    return app ? &app->GetCatalogue() : nullptr;
}

// Used by the menu command (quiet false, reopen true) and by the batch run (quiet true, reopen
// false). False also when no project is open or there is no catalogue, before any step has run.
bool CMainFrame::ChangeTarget(const std::wstring& targetId, bool quiet, bool reopen)
{
    CPrsDefFile* catalogue = Catalogue();
    if (!m_prj || !m_prj->IsOpen() || !catalogue)
        return false;
    CFrameTargetHost host(*this, *catalogue);
    return targetchange::ChangeTarget(host, targetId, quiet, reopen);
}

// The same preconditions as ChangeTarget, but without a target id, as the project keeps the device
// it has.
bool CMainFrame::RefreshTarget(bool silent, bool reopen)
{
    CPrsDefFile* catalogue = Catalogue();
    if (!m_prj || !m_prj->IsOpen() || !catalogue)
        return false;
    CFrameTargetHost host(*this, *catalogue);
    return targetchange::RefreshTarget(host, silent, reopen);
}

void CMainFrame::ReopenProject()
{
    if (!m_prj || !m_prj->IsOpen())
        return;
    // A copy, taken before the close, because the workspace belongs to the project being closed.
    // If CloseProject returns false the project is not opened again.
    const std::wstring path = m_prj->GetWorkspace().GetPathName();
    if (CloseProject(true))
        OpenProject(path);
}

// Compares the requested id with the project's own: the same id refreshes the current target, a
// different one changes to it. For a project on "A", a request for "A" refreshes and one for "B"
// changes.
bool CMainFrame::ChangeOrRefreshTarget()
{
    if (!m_prj || !m_prj->IsOpen())
        return false;
    // The batch run: quiet, and the project stays open for the close that saves it.
    if (m_changeTargetId == m_prj->GetWorkspace().GetTargetID())
        return RefreshTarget(true, false);
    return ChangeTarget(m_changeTargetId, true, false);
}

void CMainFrame::AppendTargetMenuItems(wxMenu* project)
{
    project->AppendSeparator();
    project->Append(kSelectTarget, "Select t&arget...", "Bind the project to another target device");
    project->Append(kRefreshTarget, "Refres&h current target", "Take the project's target device from the catalogue again");
    project->Append(kImportFromTarget, "I&mport project from target", "Read a project from the source kept on a target");
    project->AppendSeparator();
    project->Append(kPrjOptions, "&Options...", "The project's options");
    project->Append(kDownloadOptions, "Do&wnload options...", "The project's download options");
    // This id is the kConfigureTask of FrameTasks.cpp; its handler is bound in BindTaskCommands,
    // not in BindTargetCommands.
    project->Append(33039, "Tasks co&nfiguration...", "Override the execution period of the target's tasks");
    project->AppendSeparator();
    project->Append(kNewProgram, "New &program...", "Create a program");
    project->Append(kNewFunctionBlock, "New function bloc&k...", "Create a function block");
    project->Append(kNewFunction, "New &function...", "Create a function");
    project->AppendSeparator();
    project->Append(kObjectBrowser, "Object &Browser...", "Browse, delete and open the project's objects");
    project->Append(kViewAllPous, "Vi&ew all POUs", "List the project's programs, function blocks and functions");
    project->Append(kViewAllGlobalVars, "View all &global vars", "List the project's global variables");
}

void CMainFrame::ShowObjectOverview(int categories)
{
    if (!m_prj || !m_prj->IsOpen())
        return;
    // The object browser in its manage mode: delete, export and open the listed objects.
    CDlgObjBrowser dialog(this, m_prj.get(), BROWSE_MANAGE, unsigned(categories), unsigned(categories));
    // The dialog reaches the frame's editors through these callbacks. They capture the frame and
    // the dialog is a local run modally, so neither outlives the other's use.
    dialog.OpenObject = [this](CPlcObject* object) { OpenObjectDocument(object); };
    dialog.CloseEditor = [this](CPlcObject* object) { CloseObjectDocument(object); };
    dialog.ExportObjects = [this](const std::vector<CPlcObject*>& objects) {
        ExportObjectsToLibrary(this, *m_prj, objects);
    };
    dialog.DoModal();
}

// Binds each command together with a UI update handler that enables or greys its menu entry.
void CMainFrame::BindTargetCommands()
{
    // Captured by value in the update handlers below, since this local is gone when they run. It
    // holds only the frame pointer, so each call sees the current state of the project.
    auto writable = [this] { return m_prj && m_prj->IsOpen() && !m_prj->IsReadOnly(); };
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnProjectSelectTarget");
            CPrsDefFile* catalogue = Catalogue();
            if (!m_prj || !m_prj->IsOpen() || !catalogue)
                return;
            CDlgPrjSelTarget dialog(catalogue, this);
            dialog.m_presetTargetId = m_prj->GetWorkspace().GetTargetID();
            // A hook, when set, stands in for the modal dialog and its result counts as the OK
            // button.
            const bool ok = m_selectTargetDialogHook ? m_selectTargetDialogHook(dialog) : dialog.DoModal() == kDlgOk;
            // Changes only for a chosen entry (index 0 or higher) with another id than the preset
            // one. Choosing the current target again does nothing here; taking it anew from the
            // catalogue is the Refresh command's work.
            if (ok && dialog.m_index >= 0 && dialog.m_targetId != dialog.m_presetTargetId)
                ChangeTarget(dialog.m_targetId, false, true);
        },
        kSelectTarget);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnProjectRefreshTarget");
            RefreshTarget(false, true);
        },
        kRefreshTarget);
    Bind(wxEVT_UPDATE_UI, [this, writable](wxUpdateUIEvent& e) { e.Enable(writable()); },
         kSelectTarget);
    Bind(wxEVT_UPDATE_UI, [writable](wxUpdateUIEvent& e) { e.Enable(writable()); }, kRefreshTarget);

    // Import project from target: the extension and connection chosen, then the upload task with its progress
    // dialog "Upload in progress" (the project it makes opens when it ends).
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnImportPrjFromSources");
            if (!m_prj)
                return;
            CDlgTargetSource dialog(m_prj->GetComm(), this);
            dialog.m_projectTargetId = m_prj->GetTargetID();
            // Here the hook returns true to go on, so its result is negated, while the dialog is
            // compared with kDlgOk directly.
            if (m_targetSourceDialogHook ? !m_targetSourceDialogHook(dialog) : dialog.DoModal() != kDlgOk)
                return;
            ShowPane(ids::kPaneOutput, false);
            if (GetOutputText(ids::kOutBuild))
                GetOutputText(ids::kOutBuild)->AddText(LoadTranslatedString(175) + L"\n");
            // The progress dialog appears only if the upload could be started.
            if (m_prj->ImportSourceFromTarget(dialog.m_extension, dialog.m_connection))
                CDlgWaitTransfer(this, m_prj.get(), LoadTranslatedString(175)).ShowModal();
        },
        kImportFromTarget);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            // The list is asked for at each UI update. Without project manager it stays empty,
            // which disables the entry; a running upload disables it as well.
            std::map<std::wstring, std::wstring> extensions;
            if (m_prj)
                m_prj->GetComm()->GetListOfExtensionsForSourcecodeDownload(extensions);
            e.Enable(!extensions.empty() && !(m_prj && m_prj->IsUploading()));
        },
        kImportFromTarget);
    // Read all logs again: the target's remote logs from their start, into the messages.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnRewindRemoteLogs");
            if (!m_prj || !m_prj->IsConnected())
                return;
            if (CDockOutputWnd* out = GetOutputText(ids::kOutBuild))
                out->AddText(L"---- Reading back all remote logs ...\n");
            m_prj->GetComm()->RewindRemoteLogs();
        },
        kRewindLogs);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) { e.Enable(m_prj && m_prj->IsConnected() && m_prj->HasRemoteLogging()); },
        kRewindLogs);
    // The project option sheet at its first page or at the Download page.
    for (const auto& [id, page, handler] : {std::tuple{kPrjOptions, 0, L"OnPrjOption"},
                                           std::tuple{kDownloadOptions, 3, L"OnDownloadOptions"}}) {
        // The init-captures copy page and handler into the lambda, because the loop's structured
        // bindings no longer exist when the command arrives.
        Bind(
            wxEVT_MENU,
            [this, page = page, handler = handler](wxCommandEvent&) {
                AltTraceIn0(2, (std::wstring(L"Entering CMainFrame::") + handler).c_str());
                if (!m_prj || !m_prj->IsOpen())
                    return;
                CPrjPSOptions sheet(this);
                sheet.m_manager = m_prj.get();
                sheet.m_caption = LoadTranslatedString(1519);
                sheet.m_startPage = page;
                sheet.m_run = m_projectOptionsHook;
                sheet.m_reload = [this] {
                    // The path is copied first because it is needed after the project is closed.
                    // The project is saved before the close and opened again only if the close
                    // succeeds.
                    const std::wstring path = m_prj->GetWorkspace().GetPathName();
                    SaveModifiedProject(false);
                    if (CloseProject(false))
                        OpenProject(path);
                };
                // These two callbacks are static members of the sheet class, set again each time
                // before the sheet runs. They capture nothing, so they can stay set after the
                // sheet is gone.
                CPrjPSOptions::s_crossRefPage = [](wxWindow* parent, bool generate, std::uint32_t options) {
                    return static_cast<wxWindow*>(new CPrjPPCrossRef(parent, generate, options));
                };
                CPrjPSOptions::s_crossRefValues = [](wxWindow* page, bool& generate, unsigned long& options) {
                    // A page of another type leaves both values as they were.
                    if (auto* crossRef = dynamic_cast<CPrjPPCrossRef*>(page)) {
                        generate = crossRef->Generate();
                        options = crossRef->Options();
                    }
                };
                if (sheet.DoModal() == kDlgOk)
                    SetProjectTitle(false);
            },
            id);
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_prj && m_prj->IsOpen()); }, id);
    }
    // The categories are bits: 1 | 2 | 4 = 7 lists programs, function blocks and functions, but no
    // variables.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowObjectOverview(kBrowsePrograms | kBrowseBlocks | kBrowseFunctions); },
         kViewAllPous);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowObjectOverview(kBrowseVariables); }, kViewAllGlobalVars);
    // The low four bits of 0x30F are the four categories above (1 + 2 + 4 + 8 = 15); the mask also
    // sets 0x100 and 0x200.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ShowObjectOverview(0x30F); }, kObjectBrowser);
    for (const auto& [id, kind] : {std::pair{kNewProgram, int(PLCOBJ_PROGRAM)},
                                   std::pair{kNewFunctionBlock, int(PLCOBJ_FUNCTIONBLOCK)},
                                   std::pair{kNewFunction, int(PLCOBJ_FUNCTION)}}) {
        Bind(
            wxEVT_MENU,
            [this, kind = kind](wxCommandEvent&) {
                if (!CanCreateObject())
                    return;
                // The last argument is false for a program and true for a function block or a
                // function.
                CDlgNewPou dialog(this, *m_prj, kind, kind != PLCOBJ_PROGRAM);
                // Only a new program makes the tree rebuild its tasks; the other two kinds leave
                // them alone.
                if (dialog.DoModal() == wxID_OK && kind == PLCOBJ_PROGRAM && m_tree)
                    m_tree->Tree().RebuildTasks();
            },
            id);
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(CanCreateObject()); }, id);
    }
    for (int id : {kObjectBrowser, kViewAllPous, kViewAllGlobalVars})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_prj && m_prj->IsOpen()); }, id);
}

// The handler for this entry is bound in BindTargetCommands, although the entry stands in another
// menu.
void CMainFrame::AppendRewindLogsItem(wxMenu* online)
{
    online->AppendSeparator();
    online->Append(kRewindLogs, "Read all &logs again", "Read the target's remote logs again from their start");
}
