/*
 * Runs the page designer as a frame inside the IDE and keeps its page project in step with the PLC
 * project open there. Profiles tie the two: a non-empty text that the host holds under a profile's
 * key enables the profile and names its page project. Messages about the PLC project lead to
 * opening, creating, copying or retargeting page projects, and SyncWithPlcProject then brings over
 * variables, parameters, communication settings and libraries. In the other direction,
 * notifications of the page manager become host events that can be vetoed. m_currentProfile is set
 * after a successful open and stays set on closing, so it speaks of an open project only together
 * with IsProjectOpen.
 */
#include "SkevoraStudio/shell/core/MainFrameGUI.h"

#include <chrono>
#include <thread>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/Utf8.h"

namespace skevora {
namespace {
// Milliseconds OpenTemporary sleeps between two looks at whether the opened project's task has
// ended.
constexpr int kTemporaryPollMs = 100;

// Two existing folders are compared by what they are on disk, so a symbolic link equals its
// target. If either is missing only the spelling counts, after normalising: "/prj/old/../HMI"
// equals "/prj/HMI".
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // The overloads taking an error code answer false on a failure where the plain ones would
    // throw.
    std::error_code error;
    if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error))
        return std::filesystem::equivalent(a, b, error);
    return a.lexically_normal() == b.lexically_normal();
}

// A missing path, a plain file and a folder that cannot be listed all answer false: on an error
// the iterator is built as the end iterator, which makes the two sides equal.
bool IsNonEmptyFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder, error) &&
           std::filesystem::directory_iterator(folder, error) != std::filesystem::directory_iterator();
}

// The folder as text with a closing slash, "/prj/HMI" giving "/prj/HMI/". An empty path stays
// empty, since a lone slash would name the root.
std::wstring FolderText(const std::filesystem::path& folder)
{
    std::wstring text = qe::WideFromPath(folder);
    if (!text.empty() && text.back() != L'/')
        text += L'/';
    return text;
}
} // namespace

// ---- the hosted initialisation

bool CMainFrameGUI::Initialise()
{
    qe::shell::IExtensionHost* host = m_app.Host();
    // Both are needed for a usable frame. The page manager comes first because the port setting
    // below is written straight into it.
    if (!host || !CreatePageManager(m_ui->NotificationTarget()))
        return false;
    qe::Variant useLastPort;
    // The port setting is switched on only by a boolean true. A failed call or an answer of
    // another type leaves the page manager as it was made.
    if (host->CallFunction(L"extfunct.GetUseLastPort", &useLastPort, 0, nullptr) &&
        useLastPort.Type() == qe::VT_BOOL && useLastPort.GetBool())
        m_pageManager->SetUseLastPort(true);
    // The host gets the application's router, not this frame itself.
    host->RegisterFrame(&m_app.FrameRouter());
    m_app.LoadStyle();
    // Without a page project the panes and toolbars have nothing to show: the host keeps them hidden (those it
    // makes later too) until one opens, and the IDE's own panes keep their room. The toolbars are made when they
    // are first needed (see MakeToolBars).
    host->ShowExtensionBars(false);
    return true;
}

// Called on the opening of a project and from SetMerged, whichever comes first; the flag makes
// later calls do nothing. Without a host the flag stays false, so a later call can still make the
// bars.
void CMainFrameGUI::MakeToolBars()
{
    if (m_toolBarsMade || !m_app.Host())
        return;
    // Set before the bars are made, so that a nested call returns at once and does not dock a
    // second set.
    m_toolBarsMade = true;
    DockToolBar(m_ui->CreateToolBar(kPageToolBar, Text(IDS_HMI_PAGE_BAR)), Text(IDS_HMI_PAGE_BAR));
    DockToolBar(m_ui->CreateToolBar(kProjectToolBar, Text(IDS_HMI_PROJECT_BAR)), Text(IDS_HMI_PROJECT_BAR));
    DockToolBar(m_ui->CreateToolBar(kProfilesToolBar, Text(IDS_HMI_PROFILES_BAR)), Text(IDS_HMI_PROFILES_BAR));
    // The profiles' combo box gets the rows it would have been given had it been there.
    FillProfileCombo();
}

void CMainFrameGUI::OnProjectOpened()
{
    // The toolbars show with a page project: made now, withheld by the host until it shows the extension's bars.
    MakeToolBars();
    CMainFrame::OnProjectOpened();
    if (m_app.Host())
        m_app.Host()->ShowExtensionBars(true);
}

// Only hides the bars. They stay made, and the next opened project shows the same ones again.
void CMainFrameGUI::OnProjectClosed()
{
    if (m_app.Host())
        m_app.Host()->ShowExtensionBars(false);
}

void CMainFrameGUI::ShowOutput()
{
    const qe::Variant tab = qe::Variant::FromInt(qe::VT_INT, kHostHmiOutputTab);
    qe::Variant ignored;
    if (m_app.Host())
        m_app.Host()->CallFunction(L"extfunct.SelectOutputTab", &ignored, 1, &tab);
}

// The pointer must have started as a wxWindow* when it became void*: the cast back does not adjust
// an address taken from another base class.
void CMainFrameGUI::DockToolBar(void* toolBar, const std::wstring& title)
{
    if (m_app.Host())
        m_app.Host()->AddToolBar(static_cast<wxWindow*>(toolBar), title.c_str(), 0);
}

// ---- events to the host

bool CMainFrameGUI::Fire(const wchar_t* event, const std::wstring& text)
{
    qe::shell::IExtensionHost* host = m_app.Host();
    // True means vetoed. Without a host nothing can veto, so callers go on as if the event had
    // been accepted.
    return host && host->FireMessage(event, qe::Variant(text), 1) == qe::shell::kEventVeto;
}

// A missing host, an empty name and a value that is not text all come back as empty text, which
// IsEnabled reads as "profile off".
std::wstring CMainFrameGUI::HostText(const std::wstring& name)
{
    if (!m_app.Host() || name.empty())
        return {};
    const qe::Variant value = m_app.Host()->GetValue(name.c_str(), 0);
    return value.Type() == qe::VT_BSTR ? value.GetText() : std::wstring();
}

// Empty when neither source knows a project; PlaceOfNewProject and OnNewProjectMade take that as
// "no PLC project" and fall back to the frame's own ways.
std::filesystem::path CMainFrameGUI::HostProjectPath()
{
    qe::shell::IExtensionHost* host = m_app.Host();
    if (!host)
        return {};
    std::wstring path = host->GetProjectPath();
    // A PLC project without resources has no framework document, whose path the host answers: the IDE's
    // automation object knows the open project all the same.
    qe::Variant answer;
    if (path.empty() && host->CallFunction(L"dravonix.get_ProjectPath", &answer, 0, nullptr) &&
        answer.Type() == qe::VT_BSTR)
        path = answer.GetText();
    return StoredPath(path);
}

// Answers -1 for a veto and 0 otherwise. Codes without a case here go to the window-mode table of
// the base class.
qe::LRESULT CMainFrameGUI::OnPageManagerNotify(unsigned code, qe::LPARAM value)
{
    switch (code) {
    case PGMEVT_BEFORE_SAVE: {
        const bool vetoed = Fire(L"HMI_BeforeSave", m_pageManager->GetFullPrjName());
        // Run even after a veto: the two results are combined only afterwards, so what is being
        // edited in the documents is committed in either case.
        const bool committed = m_app.CommitAllDocuments();
        return vetoed || !committed ? -1 : 0;
    }
    case PGMEVT_MODIFIED:
        UpdateTitle();
        // The host's project holds the page project: its flag follows every change, set or cleared.
        if (m_merged && m_app.Host())
            m_app.Host()->SetModified(1);
        return 0;
    case PGMEVT_CODE_GENERATED: {
        const HMIPrjProfile* profile = CurrentProfile();
        if (profile && profile->Has(PROFILE_RSM)) {
            std::filesystem::path archive = StoredPath(m_pageManager->GetFullPrjName());
            // The archive lies beside the project file and differs in the extension only:
            // "pump.xyz" gives "pump.RSM". The name must be set before GenerateFileRSM is called.
            archive.replace_extension(L".RSM");
            m_pageManager->SetRsmFile(qe::WideFromPath(archive));
            m_pageManager->GenerateFileRSM(true);
        }
        return Fire(L"HMI_PostCodeGen", m_pageManager->GetPLCProjectName()) ? -1 : 0;
    }
    case PGMEVT_AFTER_SAVE:
        // In merged mode the host keeps a checksum of the page project under the merged key. It is
        // taken after the save, so it covers the files as just written.
        if (m_merged && !m_mergedKey.empty() && m_app.Host()) {
            const std::filesystem::path project = StoredPath(m_pageManager->GetFullPrjName());
            const std::filesystem::path source =
                StoredPath(m_pageManager->GetPrjPath()) / StoredPath(m_pageManager->GetSourceFile());
            const std::uint32_t checksum = ProjectChecksum(project, source);
            // The unsigned checksum is stored as a signed integer with the same bits: 0xFFFFFFFF
            // arrives as -1. A reader has to convert it back before comparing.
            m_app.Host()->SetValue(m_mergedKey.c_str(), 0,
                                   qe::Variant::FromInt(qe::VT_INT, static_cast<std::int32_t>(checksum)));
        }
        return Fire(L"HMI_AfterSave", m_pageManager->GetFullPrjName()) ? -1 : 0;
    case PGMEVT_COMPILED:
        return Fire(L"HMI_PostBuild", m_pageManager->GetPLCProjectName()) ? -1 : 0;
    default:
        return CMainFrame::OnPageManagerNotify(code, value);
    }
}

// ---- commands

bool CMainFrameGUI::OnOwnCommand(int command)
{
    switch (command) {
    case ID_PROFILES:
        RunProfilesDialog();
        return true;
    case ID_GENERATE:
        // Outside merged mode false leaves the command to the handling both frames share. In
        // merged mode the IDE's own compile command is sent instead, and the same goes for the
        // download below.
        if (!m_merged)
            return false;
        m_ui->SendHostCommand(kHostCompileCommand);
        return true;
    case ID_DOWNLOAD:
        if (!m_merged)
            return false;
        m_ui->SendHostCommand(kHostDownloadCommand);
        return true;
    case ID_HELP_INDEX:
        if (m_app.Host())
            m_app.Host()->ShowHelp(3, 0);
        return true;
    default:
        return false;
    }
}

bool CMainFrameGUI::OwnCommandState(int command, bool& enabled, bool& checked)
{
    // Reset before the switch, so the caller's flag is cleared even when the command is not one of
    // these.
    checked = false;
    switch (command) {
    case ID_PROFILES:
    case ID_HELP_INDEX:
        enabled = true;
        return true;
    case ID_DOWNLOAD: {
        const HMIPrjProfile* profile = CurrentProfile();
        // With no current profile an open, idle project is enough. A current profile must also
        // have the communication flag, as without it the connection is not taken from the PLC
        // project.
        enabled = IsProjectOpen() && !IsTaskRunning() && (!profile || profile->Has(PROFILE_COMM));
        return true;
    }
    default:
        return false;
    }
}

// ---- profiles

const HMIPrjProfile* CMainFrameGUI::FindProfile(std::int32_t id) const
{
    // The first profile with the id wins. The pointer leads into m_profiles and is good only while
    // that vector is unchanged, which is why callers that go on to open or close projects copy the
    // profile.
    for (const HMIPrjProfile& profile : m_profiles)
        if (profile.id == id)
            return &profile;
    return nullptr;
}

// Null when no profile was chosen, and also when the chosen id is no longer in the list.
// OnCommunicationString tells these two cases apart.
const HMIPrjProfile* CMainFrameGUI::CurrentProfile() const
{
    return m_currentProfile ? FindProfile(*m_currentProfile) : nullptr;
}

// The host is asked on each call and nothing is cached, so a SetValue on the key takes effect at
// the next test.
bool CMainFrameGUI::IsEnabled(const HMIPrjProfile& profile)
{
    return !HostText(profile.key).empty();
}

void CMainFrameGUI::FillProfileCombo()
{
    std::vector<std::pair<std::wstring, std::int32_t>> items;
    // The index counts rows of the combo box, not profiles. With three profiles, the first
    // disabled and the third current, the rows are the second and third and the answer is 1. It
    // stays -1 when the current profile is disabled or there is none.
    int selected = -1;
    for (const HMIPrjProfile& profile : m_profiles) {
        if (!IsEnabled(profile))
            continue;
        if (m_currentProfile && profile.id == *m_currentProfile && selected < 0)
            selected = static_cast<int>(items.size());
        items.emplace_back(profile.name, profile.id);
    }
    m_ui->FillProfileCombo(items, selected);
}

void CMainFrameGUI::SelectProfileInCombo(std::int32_t)
{
    // The combo box lists the enabled profiles in order: filling it again selects the current one.
    FillProfileCombo();
}

// Closes the open project, finds the profile's file, creates it if it is missing, opens it and
// syncs it. The PLC project's path is passed in by OnPlcProjectLoaded; otherwise the host is asked
// for it.
bool CMainFrameGUI::OpenProfileProject(std::int32_t id, const std::optional<std::wstring>& plcProject)
{
    // Only a project that is still open counts: the current profile's project may have been closed meanwhile.
    if (m_currentProfile && *m_currentProfile == id && IsProjectOpen())
        return true;
    const HMIPrjProfile* found = FindProfile(id);
    if (!found)
        return false;
    // A copy, because closing, creating and opening below run a lot of other code, and a pointer
    // into m_profiles would dangle if the list changed meanwhile.
    const HMIPrjProfile profile = *found;
    if (IsProjectOpen() && !CloseHmiProject()) {
        // The user may have picked another profile in the combo box; as the old project stays
        // open, the selection goes back to it.
        if (m_currentProfile)
            SelectProfileInCombo(*m_currentProfile);
        return false;
    }
    const std::wstring value = HostText(profile.key);
    // The profile is not enabled. The earlier project has been closed by now, so this and the
    // later failures end with no page project open.
    if (value.empty())
        return false;
    const std::filesystem::path base = plcProject ? StoredPath(*plcProject) : HostProjectPath();
    const std::filesystem::path path = ResolveProfilePath(value, base);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        const std::wstring expVars =
            profile.Has(PROFILE_EXPVARS) ? qe::WideFromPath(ExportedVariablesFile(base)) : std::wstring();
        // Name and folder are taken from the wanted path, so the new file should land where
        // OpenHmiProject looks next: "/prj/HMI/pump.xyz" gives the name "pump" and the folder
        // "/prj/HMI".
        if (!CreateNewHmiProject(qe::WideFromPath(path.stem()), qe::WideFromPath(path.parent_path()), profile.targetId,
                                 expVars)) {
            Output(fmt::sprintf(L"Error creating HMI project: %s\n", qe::WideFromPath(path)));
            return false;
        }
    }
    if (!OpenHmiProject(qe::WideFromPath(path))) {
        Output(L"HMI project open failed\n");
        return false;
    }
    // Set only once the project is open, and before the combo box is filled, since
    // FillProfileCombo reads this member to find the row to select.
    m_currentProfile = id;
    SelectProfileInCombo(id);
    SyncWithPlcProject(true);
    return true;
}

// The order of choice is the current profile, the first one marked as default, then the first in
// the list. Null only for an empty list.
const HMIPrjProfile* CMainFrameGUI::ProfileForNewProject() const
{
    if (const HMIPrjProfile* current = CurrentProfile())
        return current;
    for (const HMIPrjProfile& profile : m_profiles)
        if (profile.Has(PROFILE_DEFAULT))
            return &profile;
    return m_profiles.empty() ? nullptr : &m_profiles.front();
}

// The profile can name a host function that turns a PLC target into a panel target. Without such a
// function, without a host, or when the call fails or gives no text, the PLC target's id is used
// unchanged.
std::wstring CMainFrameGUI::HmiTargetOf(const HMIPrjProfile& profile, const std::wstring& plcTargetId)
{
    if (!profile.conversionFunction.empty() && m_app.Host()) {
        const qe::Variant argument(plcTargetId);
        qe::Variant converted;
        if (m_app.Host()->CallFunction(profile.conversionFunction.c_str(), &converted, 1, &argument) &&
            converted.Type() == qe::VT_BSTR)
            return converted.GetText();
    }
    return plcTargetId;
}

bool CMainFrameGUI::PlaceOfNewProject(NewProjectPlace& place)
{
    const std::filesystem::path plc = HostProjectPath();
    if (plc.empty())
        return false;
    const HMIPrjProfile* profile = ProfileForNewProject();
    // Without a profile the project goes into the folder "HMI" beside the PLC project.
    place.folder = qe::WideFromPath(PlcFolder(plc) / StoredPath(profile ? profile->folder : L"HMI"));
    place.name = PlcTitle(plc);
    // The panel the PLC project is made for, else the profile's own.
    const std::wstring plcTarget = PlcProjectTargetId(plc);
    const std::wstring hmiTarget = profile && !plcTarget.empty() ? HmiTargetOf(*profile, plcTarget) : plcTarget;
    // A target the catalogue lacks is replaced by the profile's own, or by none when there is no
    // profile.
    place.targetId = m_app.Catalog().FindTarget(hmiTarget) >= 0 ? hmiTarget
                                                                : (profile ? profile->targetId : std::wstring());
    return true;
}

void CMainFrameGUI::OnNewProjectMade(const std::wstring& path)
{
    const std::filesystem::path plc = HostProjectPath();
    // Without a PLC project there is nothing to tie the new project to, and the base class just
    // opens it.
    const HMIPrjProfile* found = plc.empty() ? nullptr : ProfileForNewProject();
    if (!found || !m_app.Host()) {
        CMainFrame::OnNewProjectMade(path);
        return;
    }
    const HMIPrjProfile profile = *found;
    // On a failed open neither the current profile nor the host's value is touched, so the earlier
    // tie stays.
    if (!OpenHmiProject(path))
        return;
    // Set before SetValue: if that call leads back to OnPlcProjectLoaded for this profile,
    // OpenProfileProject finds it current with a project open and returns early instead of closing
    // and reopening it.
    m_currentProfile = profile.id;
    // The PLC project keeps the tie: the profile's value names the new project (and the PLC project is modified).
    // The host may take it as the PLC project's load (its resources made now): the profile's project is open then.
    m_app.Host()->SetValue(profile.key.c_str(), 0, qe::Variant(ProfileValueOf(StoredPath(path), plc)));
    FillProfileCombo();
    SyncWithPlcProject(true);
}

// Used for a change of target. It fails without a message when the catalogue lacks the target or
// its files, whereas CreateNewHmiProject shows a box for an unknown target.
bool CMainFrameGUI::FillTargetRecord(const std::wstring& hmiTargetId, CNewPrjData& record)
{
    CPrsDefFile& catalog = m_app.Catalog();
    const int target = catalog.FindTarget(hmiTargetId);
    if (target < 0 || catalog.GetTarget(target).empty())
        return false;
    if (!catalog.GetTargetFiles(target, &record))
        return false;
    catalog.GetTargetValues(target, L"HMIdef/plclibs/optionalPlclib", record.m_optionalPlcLibFiles, true);
    return true;
}

// Only creates the files; opening is left to the caller. An empty expVarsFile leaves the record's
// own value in place.
bool CMainFrameGUI::CreateNewHmiProject(const std::wstring& name, const std::wstring& folder,
                                        const std::wstring& targetId, const std::wstring& expVarsFile)
{
    if (!m_pageManager) {
        ProgramError("MainFrm", __LINE__, L"no page manager");
        return false;
    }
    CPrsDefFile& catalog = m_app.Catalog();
    const int target = catalog.FindTarget(targetId);
    if (target < 0) {
        Box(Text(IDS_CREATE_PROJECT_ERROR), kMbOk | kMbIconError);
        return false;
    }
    CNewPrjData record;
    if (!catalog.GetTargetFiles(target, &record))
        return false;
    record.m_projectName = name;
    std::wstring destination = folder;
    // Closing separators of both kinds are stripped, so "/prj/HMI//" and "/prj/HMI" give the same
    // destination.
    while (!destination.empty() && (destination.back() == L'/' || destination.back() == L'\\'))
        destination.pop_back();
    record.m_destinationFolder = destination;
    if (!expVarsFile.empty())
        record.m_expVarsFile = expVarsFile;
    std::wstring newPath;
    const std::wstring error = m_pageManager->CreateNewProject(record, newPath);
    // The page manager reports success by an empty error text; newPath is read only after that.
    if (!error.empty()) {
        Box(error, kMbOk | kMbIconError);
        return false;
    }
    Output(m_app.FormatTranslatedString(IDS_NEW_PROJECT_CREATED, newPath));
    return true;
}

// Runs with initial set after a project was opened and without it after the PLC project was saved.
// Each part is guarded by its own profile flag, so a profile takes over only what it asks for.
void CMainFrameGUI::SyncWithPlcProject(bool initial)
{
    const HMIPrjProfile* current = CurrentProfile();
    if (!current || !IsProjectOpen())
        return;
    const HMIPrjProfile profile = *current;
    if (profile.Has(PROFILE_EXPVARS) && !m_pageManager->GetExpVarsFile().empty()) {
        m_pageManager->UpdateExpVarsFile(m_pageManager->GetExpVarsFile(), false);
        RefreshPlcVarsTab();
    }
    if (profile.Has(PROFILE_LOCALPARAMS) && !m_localParametersFile.empty()) {
        const std::filesystem::path file = StoredPath(m_localParametersFile);
        // The parameters file is looked for under the page project's folder. An absolute path
        // replaces that folder, as joining paths does.
        const std::wstring full = qe::WideFromPath(StoredPath(m_pageManager->GetPrjPath()) / file);
        const wchar_t* realFormat = m_pageManager->GetTargetDef().GetDefaultRealFormat();
        CDeviceParam* device = m_pageManager->GetDevices().CreateOrLoadDeviceParamFromFile(
            full, qe::WideFromPath(file.stem()), m_pageManager->GetPrjPath(), realFormat ? realFormat : L"", -1);
        if (device) {
            device->SetDevId(m_localParametersDevice);
            // If the device has no tab that could be refreshed, the whole pane is.
            if (!RefreshDeviceTab(m_localParametersDevice))
                RefreshParametersPane();
        }
    }
    if (profile.Has(PROFILE_COMM) && m_app.Host()) {
        qe::Variant comm;
        if (m_app.Host()->CallFunction(L"dravonix.get_CommString", &comm, 0, nullptr))
            m_pageManager->SetCommConfStr(qe::VariantToText(comm), false);
    }
    // Left out after a mere save: the reload fetches all library texts from the host and writes
    // them to files again.
    if (initial && profile.Has(PROFILE_PLCLIBS))
        ReloadPlcLibraries();
}

void CMainFrameGUI::ReloadPlcLibraries()
{
    qe::shell::IExtensionHost* host = m_app.Host();
    if (!host || !IsProjectOpen())
        return;
    qe::Variant list;
    // Checked before anything is reset: if the host gives no list, the libraries loaded so far
    // stay.
    if (!host->CallFunction(L"dravonix.GetLibrariesList", &list, 0, nullptr) ||
        list.Type() != (qe::VT_ARRAY | qe::VT_VARIANT) || !list.GetArray())
        return;
    // The order matters: the old list is emptied, the files are written and added one by one, then
    // the list is loaded once and the types are updated from what was loaded.
    m_pageManager->ResetLibPlcFiles();
    const std::filesystem::path folder = StoredPath(m_pageManager->GetPrjPath());
    for (const qe::Variant& element : list.GetArray()->Elements()) {
        const std::wstring name = qe::VariantToText(element);
        const qe::Variant argument(name);
        qe::Variant content;
        // A library without text content is skipped and the others still load; the same holds
        // below for one that cannot be written.
        if (!host->CallFunction(L"dravonix.GetLibraryContent", &content, 1, &argument) ||
            content.Type() != qe::VT_BSTR)
            continue;
        const std::wstring file = WriteLibraryFile(folder, name, content.GetText());
        if (file.empty()) {
            Output(L"HMI library not written: " + name + L"\n");
            continue;
        }
        m_pageManager->AddLibPlcFile(file);
    }
    m_pageManager->LoadLibPlcFiles();
    m_pageManager->UpdatePlcTypes();
}

// ---- the profiles dialog

void CMainFrameGUI::RunProfilesDialog()
{
    // One row for each profile in the order of m_profiles. ApplyProfileChoices pairs them by
    // index, so the dialog must keep the order.
    std::vector<ProfileChoice> rows;
    for (const HMIPrjProfile& profile : m_profiles) {
        ProfileChoice row;
        const bool current = m_currentProfile && *m_currentProfile == profile.id;
        row.caption = profile.name + (current ? L" (current)" : L"") +
                      (profile.Has(PROFILE_DEFAULT) ? L" (default)" : L"");
        row.checked = IsEnabled(profile);
        // The current and the default profiles cannot be unticked in the dialog.
        row.locked = current || profile.Has(PROFILE_DEFAULT);
        rows.push_back(row);
    }
    if (m_ui->Dialogs().ProjectProfiles(rows))
        ApplyProfileChoices(rows);
}

void CMainFrameGUI::ApplyProfileChoices(const std::vector<ProfileChoice>& rows)
{
    qe::shell::IExtensionHost* host = m_app.Host();
    if (!host)
        return;
    bool changed = false;
    // Stops at the shorter of the two lists, so rows that do not match the profiles in number are
    // never read past their end.
    for (std::size_t i = 0; i < m_profiles.size() && i < rows.size(); ++i) {
        const HMIPrjProfile profile = m_profiles[i];
        const bool enabled = IsEnabled(profile);
        // Locked rows count as ticked whatever the dialog returned, so a current or default
        // profile is not switched off here.
        const bool checked = rows[i].checked || rows[i].locked;
        if (enabled && !checked) {
            // Empty text is what IsEnabled reads as disabled. The page project's files stay on
            // disk, and ticking the profile again finds them.
            host->SetValue(profile.key.c_str(), 0, qe::Variant(std::wstring()));
            changed = true;
        } else if (!enabled && checked) {
            const std::filesystem::path plc = HostProjectPath();
            const std::wstring title = PlcTitle(plc);
            const std::wstring relative = ProfileRelativePath(profile, title);
            const std::filesystem::path full = PlcFolder(plc) / StoredPath(relative);
            std::error_code error;
            // An existing project is taken over as it is. If a missing one cannot be made, the
            // profile stays disabled and the next row follows.
            if (!std::filesystem::exists(full, error)) {
                const std::wstring expVars =
                    profile.Has(PROFILE_EXPVARS) ? qe::WideFromPath(ExportedVariablesFile(plc)) : std::wstring();
                if (!CreateNewHmiProject(title, qe::WideFromPath(PlcFolder(plc) / StoredPath(profile.folder)),
                                         profile.targetId, expVars))
                    continue;
            }
            host->SetValue(profile.key.c_str(), 0, qe::Variant(relative));
            changed = true;
        }
    }
    if (!changed)
        return;
    FillProfileCombo();
    // With no page project open the profile just enabled opens its project: the profiles' toolbar, where it
    // could be chosen, shows only while a page project is open.
    if (!IsProjectOpen())
        for (const HMIPrjProfile& profile : std::vector<HMIPrjProfile>(m_profiles))
            if (IsEnabled(profile) && OpenProfileProject(profile.id))
                break;
}

// ---- merged mode

void CMainFrameGUI::SetMerged(bool merged, const std::wstring& key)
{
    // Kept even without a host, since the commands and notifications test it later. Only the
    // toolbar button below needs the host.
    m_merged = merged;
    m_mergedKey = key;
    if (!m_app.Host())
        return;
    // The button goes onto the project toolbar: it is made first if it is not yet.
    MakeToolBars();
    const qe::Variant args[] = {qe::Variant::FromInt(qe::VT_INT, kProjectToolBar),
                                qe::Variant::FromInt(qe::VT_INT, kHostConnectCommand),
                                qe::Variant::FromInt(qe::VT_INT, 12)};
    qe::Variant ignored;
    m_app.Host()->CallFunction(L"extfunct.ToolbarAddButton", &ignored, 3, args);
}

// ---- the IDE's messages

void CMainFrameGUI::OnPlcProjectLoaded(const std::wstring& plcProject)
{
    // Only the first default profile is opened; without one, no page project opens on its own.
    for (const HMIPrjProfile& profile : m_profiles) {
        if (!profile.Has(PROFILE_DEFAULT))
            continue;
        // Filled before the opening, because the keys' values may differ in the newly loaded PLC
        // project, and the opening may fail before it fills the list itself.
        FillProfileCombo();
        OpenProfileProject(profile.id, plcProject);
        return;
    }
}

void CMainFrameGUI::OnPlcProjectClosed()
{
    if (IsProjectOpen())
        CloseHmiProject();
}

void CMainFrameGUI::OnPlcProjectSaved()
{
    // False skips the PLC libraries and refreshes the exported variables, the local parameters and
    // the communication string.
    SyncWithPlcProject(false);
}

// Prepares the page project of the first default profile and ties it to the new PLC project,
// without opening it. True means the file is there and the tie was passed to the host, if there is
// one.
bool CMainFrameGUI::OnPlcProjectCreated(const std::wstring& plcProject)
{
    for (const HMIPrjProfile& profile : m_profiles) {
        if (!profile.Has(PROFILE_DEFAULT))
            continue;
        const std::filesystem::path plc = StoredPath(plcProject);
        // Only a PLC project made for the profile's panel gets its page project: a controller without a display
        // has no use for one, and the default profile could not be switched off for it.
        if (HmiTargetOf(profile, PlcProjectTargetId(plc)) != profile.targetId)
            return false;
        const std::wstring title = PlcTitle(plc);
        const std::wstring relative = ProfileRelativePath(profile, title);
        const std::filesystem::path path = PlcFolder(plc) / StoredPath(relative);
        std::error_code error;
        if (!std::filesystem::exists(path, error)) {
            const std::wstring expVars =
                profile.Has(PROFILE_EXPVARS) ? qe::WideFromPath(ExportedVariablesFile(plc)) : std::wstring();
            if (!CreateNewHmiProject(title, qe::WideFromPath(PlcFolder(plc) / StoredPath(profile.folder)),
                                     profile.targetId, expVars))
                return false;
        }
        // Written after the file is known to exist, so the key does not name a project that could
        // not be made.
        if (m_app.Host())
            m_app.Host()->SetValue(profile.key.c_str(), 0, qe::Variant(relative));
        return true;
    }
    return false;
}

// The first half of a "save as": the keys are given the names the page projects will have under
// the new title. OnPlcProjectPostSaveAs then copies the projects themselves.
void CMainFrameGUI::OnPlcProjectPreSaveAs(const std::wstring& newPlcProject)
{
    if (!IsProjectOpen() || !m_app.Host())
        return;
    const std::wstring title = PlcTitle(StoredPath(newPlcProject));
    for (const HMIPrjProfile& profile : m_profiles)
        if (IsEnabled(profile))
            m_app.Host()->SetValue(profile.key.c_str(), 0, qe::Variant(ProfileRelativePath(profile, title)));
}

// Opens a project in a page manager of its own, so the frame's open project is not disturbed. The
// caller owns the result; null means it could not be opened or preprocessed, which the output
// window tells.
std::unique_ptr<CPageManager> CMainFrameGUI::OpenTemporary(const std::filesystem::path& project)
{
    auto manager = std::make_unique<CPageManager>(m_app.GetProgramFolder(), nullptr, nullptr, L"", 0, 0);
    // Set before Open, so that it already holds for the task that opening starts.
    manager->SetCmdLineCompFlag(true);
    const enuPageMngError result = manager->Open(qe::WideFromPath(project));
    if (result != PGMERR_DONE) {
        Output(fmt::sprintf(L"HMI Open error: %i\n", static_cast<int>(result)));
        return nullptr;
    }
    // Sleeps on the calling thread without letting messages flow, unlike WaitForTask, so the
    // interface stands still until the project is ready.
    while (!manager->IsTaskEnded())
        std::this_thread::sleep_for(std::chrono::milliseconds(kTemporaryPollMs));
    manager->WaitBckOperationEnd();
    // The end of the task does not mean success; this flag tells whether the project was really
    // processed.
    if (!manager->IsPreprocessed()) {
        Output(L"HMI Preprocess error\n");
        return nullptr;
    }
    return manager;
}

void CMainFrameGUI::SaveProjectAs(CPageManager& manager, const HMIPrjProfile& profile,
                                  const std::filesystem::path& destination, const std::wstring& newTitle,
                                  const std::filesystem::path& oldExp, const std::filesystem::path& newExp)
{
    // SaveAs without asking empties its destination: a folder of other files is left alone instead.
    if (!SameFolder(destination, StoredPath(manager.GetPrjPath())) && IsNonEmptyFolder(destination)) {
        Output(fmt::sprintf(L"HMI SaveAs error: %s\n",
                            L"the folder " + qe::WideFromPath(destination) + L" is not empty; nothing was copied"));
        return;
    }
    // Set before SaveAs, so that the saved project refers to the exported variables of the new PLC
    // project.
    if (profile.Has(PROFILE_EXPVARS))
        manager.SetExpVarsFile(qe::WideFromPath(newExp));
    const std::wstring error = manager.SaveAs(FolderText(destination), newTitle, false, nullptr);
    if (!error.empty())
        Output(fmt::sprintf(L"HMI SaveAs error: %s\n", error));
    if (profile.Has(PROFILE_EXPVARS)) {
        std::error_code copyError;
        // The variables' file also goes into the new folder under the new title, "mill" giving
        // "mill.exp", and replaces one already there. The error code keeps a failed copy from
        // throwing.
        std::filesystem::copy_file(oldExp, destination / (newTitle + L".exp"),
                                   std::filesystem::copy_options::overwrite_existing, copyError);
    }
}

void CMainFrameGUI::OnPlcProjectPostSaveAs(const std::wstring& newPlcProject)
{
    if (!IsProjectOpen())
        return;
    // Taken as the path of the PLC project before the "save as", so this must run while the host
    // still answers with the old one.
    const std::filesystem::path previous = HostProjectPath();
    const std::filesystem::path next = StoredPath(newPlcProject);
    const std::wstring previousTitle = PlcTitle(previous);
    const std::wstring newTitle = PlcTitle(next);
    const std::filesystem::path oldExp = ExportedVariablesFile(previous);
    const std::filesystem::path newExp = ExportedVariablesFile(next);
    // Walks a copy of the list, so the loop stays valid should m_profiles change while projects
    // are opened and saved.
    for (const HMIPrjProfile& profile : std::vector<HMIPrjProfile>(m_profiles)) {
        if (!IsEnabled(profile))
            continue;
        const std::filesystem::path destination = PlcFolder(next) / StoredPath(profile.folder);
        // The current profile's project is open already, possibly with unsaved changes, so its own
        // page manager saves it. The other enabled profiles are opened just for the copy.
        if (m_currentProfile && profile.id == *m_currentProfile) {
            SaveProjectAs(*m_pageManager, profile, destination, newTitle, oldExp, newExp);
            continue;
        }
        // Built from the old title, not read from the key: OnPlcProjectPreSaveAs has by then put
        // the new name there.
        const std::filesystem::path project =
            PlcFolder(previous) / StoredPath(ProfileRelativePath(profile, previousTitle));
        std::error_code error;
        if (!std::filesystem::exists(project, error))
            continue;
        if (std::unique_ptr<CPageManager> other = OpenTemporary(project))
            SaveProjectAs(*other, profile, destination, newTitle, oldExp, newExp);
    }
}

void CMainFrameGUI::OnCommunicationString(const std::wstring& commString)
{
    const HMIPrjProfile* profile = CurrentProfile();
    // Taken when no profile was ever chosen, or when the current one has the communication flag. A
    // chosen profile that has left the list refuses it.
    if (IsProjectOpen() && (!m_currentProfile || (profile && profile->Has(PROFILE_COMM))))
        m_pageManager->SetCommConfStr(commString, true);
}

void CMainFrameGUI::OnSimulationMode(bool on)
{
    if (IsProjectOpen())
        SetSimulationMode(on);
}

void CMainFrameGUI::OnChangeTarget(const std::wstring& plcTargetId)
{
    // A second change is refused while a wait runs, since the messages that flow during
    // WaitForTask can bring another one here.
    if (!IsProjectOpen() || IsWaiting())
        return;
    // The project is tested again because it may have been closed during the wait. WaitForTask
    // must stand first: it answers false when the frame itself has gone, and then no member may be
    // touched.
    if (!WaitForTask(100) || !IsProjectOpen())
        return;
    const std::filesystem::path plc = HostProjectPath();
    for (const HMIPrjProfile& profile : std::vector<HMIPrjProfile>(m_profiles)) {
        if (!IsEnabled(profile))
            continue;
        // Converted for each profile, as one PLC target can mean different panels under different
        // profiles.
        const std::wstring hmiTargetId = HmiTargetOf(profile, plcTargetId);
        CNewPrjData record;
        if (!FillTargetRecord(hmiTargetId, record))
            return; // a target the catalogue lacks ends the walk
        // The files in the record come from the panel's target, while the id is that of the PLC
        // target.
        record.m_targetId = plcTargetId;
        record.m_hasExpVars = profile.Has(PROFILE_EXPVARS);
        auto change = [&](CPageManager& manager) {
            if (!manager.ChangeTarget(record, false))
                Box(Text(IDS_CHANGE_TARGET_FAILED), kMbOk | kMbIconError);
            const enuPageMngError saved = manager.Save(true);
            if (saved != PGMERR_DONE)
                Output(fmt::sprintf(L"HMI Save error: %i\n", static_cast<int>(saved)));
        };
        // As in the "save as", the open project is changed in place and the others through a
        // temporary page manager, which is destroyed at the end of its round.
        if (m_currentProfile && profile.id == *m_currentProfile) {
            change(*m_pageManager);
            continue;
        }
        const std::filesystem::path project = PlcFolder(plc) / StoredPath(ProfileRelativePath(profile, PlcTitle(plc)));
        std::error_code error;
        if (!std::filesystem::exists(project, error))
            continue;
        if (std::unique_ptr<CPageManager> other = OpenTemporary(project))
            change(*other);
    }
}

void CMainFrameGUI::OnReloadLibraries()
{
    const HMIPrjProfile* profile = CurrentProfile();
    if (!IsProjectOpen() || !profile || !profile->Has(PROFILE_PLCLIBS))
        return;
    ReloadPlcLibraries();
    // A reload asked for by the host counts as a change of the page project; the one done by
    // SyncWithPlcProject on opening does not set the flag here.
    m_pageManager->SetModifiedFlag(true);
}

} // namespace skevora
