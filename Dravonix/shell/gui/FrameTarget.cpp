// The main frame's target commands: Project > Select target and Refresh current target, and the batch target
// change of the command line. The steps are Dravonix/shell/core/TargetChange.h; this file answers them with
// the catalogue, the project manager and the HMI framework document.
#include <filesystem>

#include <wx/menu.h>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/core/TargetChange.h"
#include "Dravonix/shell/gui/DravonixApp.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "QeBase/Utf8.h"
#include "os/Utf8.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeShell/core/FrameworkDoc.h"
#include "QeShell/gui/FrameworkApp.h"

namespace {
constexpr int kSelectTarget = 32844, kRefreshTarget = 33041;
constexpr const wchar_t* kBackupFolder = L"ChangeTargetBackup";

std::wstring FileNameOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
} // namespace

class CFrameTargetHost : public targetchange::CTargetHost {
public:
    CFrameTargetHost(CMainFrame& frame, CPrsDefFile& catalogue) : f(frame), c(catalogue), m(*frame.m_prj) {}

    int FindDevice(const std::wstring& id) override { return id.empty() ? -1 : c.FindDevice(id); }
    std::wstring TargetFile(int device) override { return c.GetTargetFile(device); }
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
        c.GetOptionalLibraries(device, record.m_librariesToRefresh);
    }
    bool DeviceHasResources(int device) override { return !c.GetResourcesFile(device).empty(); }
    bool ResourcesCompatible(int newDevice, int currentDevice) override
    {
        return c.CanChangeTarget(newDevice, currentDevice);
    }
    void RetemplateResources(int newDevice, int currentDevice) override
    {
        qe::shell::CFrameworkDoc* doc = f.App().GetFrameworkDocBase();
        if (!doc)
            return;
        const std::string from = qe::Utf8FromWide(FileNameOf(c.GetResourcesFile(currentDevice)));
        const std::string to = qe::Utf8FromWide(FileNameOf(c.GetResourcesFile(newDevice)));
        for (const pugi::xpath_node& node : doc->Root().select_nodes("//*[@template]"))
            if (pugi::xml_attribute name = node.node().attribute("template"); from == name.value())
                name.set_value(to.c_str());
        doc->SetModifiedFlag(true);
        f.SaveModifiedProject(false);
    }
    std::wstring CurrentTargetId() override { return m.GetWorkspace().GetTargetID(); }
    bool ProjectHasResources() override { return m.GetWorkspace().HasResourcesPCN(); }
    int SaveProject() override
    {
        m_path = m.GetWorkspace().GetPathName();
        m_folder = m.GetWorkspace().GetPrjPath();
        m_image = m.GetWorkspace().GetImageFile();
        return f.SaveModifiedProject(false);
    }
    void Backup() override { m.GetWorkspace().GenerateBackup(kBackupFolder); }
    bool Vetoed(const std::wstring& id) override
    {
        if (!f.App().GetFrameworkDocBase())
            return false;
        return std::uint32_t(f.App().GetExtensionMng().FireEvent(L"changeTarget", qe::Variant(id))) == 0x80000000u;
    }
    bool Switch(const CNewProjectData& record, bool replaceResources) override
    {
        return m.ChangeTarget(record, replaceResources);
    }
    void Reopen() override { f.ReopenProject(); }
    void TakeBack(bool reopen) override
    {
        // What the store changed in memory goes with the project; an image it moved aside comes back.
        f.CloseProject(false);
        if (!m_image.empty()) {
            namespace fs = std::filesystem;
            std::error_code ec;
            const fs::path folder = qe::PathFromWide(m_folder);
            const fs::path image = folder / qe::PathFromWide(m_image);
            const fs::path kept = folder / qe::PathFromWide(kBackupFolder) / qe::PathFromWide(m_image);
            if (!fs::exists(image, ec) && fs::exists(kept, ec))
                fs::copy_file(kept, image, ec);
        }
        if (reopen)
            f.OpenProject(m_path);
    }
    int Ask(unsigned id, unsigned flags) override { return f.AskBox(LoadTranslatedString(id), flags); }
    void Error(unsigned id, const std::wstring& argument) override
    {
        f.AskBox(argument.empty() ? LoadTranslatedString(id) : FormatTranslatedString(id, nullptr, argument),
                 targetchange::kIconError);
    }

private:
    CMainFrame& f;
    CPrsDefFile& c;
    CPrjManager& m;
    std::wstring m_path, m_folder, m_image;
};

CPrsDefFile* CMainFrame::Catalogue()
{
    auto* app = dynamic_cast<CDravonixApp*>(&App());
    return app ? &app->GetCatalogue() : nullptr;
}

bool CMainFrame::ChangeTarget(const std::wstring& targetId, bool quiet, bool reopen)
{
    CPrsDefFile* catalogue = Catalogue();
    if (!m_prj || !m_prj->IsOpen() || !catalogue)
        return false;
    CFrameTargetHost host(*this, *catalogue);
    return targetchange::ChangeTarget(host, targetId, quiet, reopen);
}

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
    const std::wstring path = m_prj->GetWorkspace().GetPathName();
    if (CloseProject(true))
        OpenProject(path);
}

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
    project->Append(kSelectTarget, "&Select target...", "Bind the project to another target device");
    project->Append(kRefreshTarget, "Refresh current target", "Take the project's target device from the catalogue again");
}

void CMainFrame::BindTargetCommands()
{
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
            const bool ok = m_selectTargetDialogHook ? m_selectTargetDialogHook(dialog) : dialog.DoModal() == kDlgOk;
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
}
