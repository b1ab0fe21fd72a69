#pragma once
// The designer's main frame hosted in the IDE (no window of its own): the hosted initialisation (page manager on the
// IDE's main window, the frame registered, the three toolbars handed to the host), the events to the host around
// saves and builds, the HMI project profiles that tie page projects to the open PLC project, merged mode, and the
// reactions to the IDE's messages (load, close, save, save as, new project, communication, simulation, target
// change, libraries). The exports (DesignerExports.h) call these.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SkevoraStudio/shell/core/HmiProfiles.h"
#include "SkevoraStudio/shell/core/MainFrame.h"

namespace skevora {

// The host's commands the hosted frame sends in merged mode, and the button merged mode adds.
inline constexpr int kHostCompileCommand = 32878;
inline constexpr int kHostDownloadCommand = 32779;
inline constexpr int kHostConnectCommand = 32775;
inline constexpr int kProjectToolBar = 5223;
inline constexpr int kPageToolBar = 5105;
inline constexpr int kProfilesToolBar = 5721;
// The HMI output tab of the host's output pane ("extfunct.SelectOutputTab").
inline constexpr int kHostHmiOutputTab = 4;

class CMainFrameGUI : public CMainFrame {
public:
    using CMainFrame::CMainFrame;

    // The hosted initialisation; false when the page manager cannot be made (the frame is then dropped).
    bool Initialise() override;

    // The page, project and profiles toolbars handed to the host, once: when a page project opens or merged mode
    // changes the project toolbar (they are hidden without a page project, so the start does not make them).
    void MakeToolBars();
    bool ToolBarsMade() const { return m_toolBarsMade; }

    void ShowOutput() override;
    void DockToolBar(void* toolBar, const std::wstring& title) override;
    bool ShowsLibraryTabs() const override { return false; }
    bool ClosesDocumentsOnClose() const override { return false; }
    bool IsHosted() const override { return true; }

    // ---- profiles
    void AddProfile(HMIPrjProfile profile) { m_profiles.push_back(std::move(profile)); }
    const std::vector<HMIPrjProfile>& Profiles() const { return m_profiles; }
    const HMIPrjProfile* FindProfile(std::int32_t id) const;
    const HMIPrjProfile* CurrentProfile() const;
    std::optional<std::int32_t> CurrentProfileId() const { return m_currentProfile; }
    // Enabled: the host holds a non-empty text under the profile's key.
    bool IsEnabled(const HMIPrjProfile& profile);
    // The combo box of the profiles toolbar: the enabled profiles, the current one selected.
    void FillProfileCombo();
    // Opens the page project of the profile (the PLC project's path, else the host's); true when it is open.
    bool OpenProfileProject(std::int32_t id, const std::optional<std::wstring>& plcProject = std::nullopt);
    // A new page project of the HMI target in the folder; true on success ("New project created in ...").
    bool CreateNewHmiProject(const std::wstring& name, const std::wstring& folder, const std::wstring& targetId,
                             const std::wstring& expVarsFile);
    // Follows the PLC project (after opening: initial; after the PLC project's save).
    void SyncWithPlcProject(bool initial);
    // The PLC libraries of the host written into the page project's folder and loaded.
    void ReloadPlcLibraries();
    // The profiles dialog (command 36163): the rows offered, the host's values changed after OK.
    void RunProfilesDialog();
    // The dialog's OK on the rows as the user left them (entry i for profile i).
    void ApplyProfileChoices(const std::vector<ProfileChoice>& rows);

    // ---- merged mode and the local parameters file
    void SetMerged(bool merged, const std::wstring& key);
    bool IsMerged() const { return m_merged; }
    const std::wstring& MergedKey() const { return m_mergedKey; }
    void SetLocalParametersFile(const std::wstring& file, std::int32_t deviceId)
    {
        m_localParametersFile = file;
        m_localParametersDevice = deviceId;
    }
    std::int32_t LocalParametersDevice() const { return m_localParametersDevice; }

    // ---- the IDE's messages
    void OnPlcProjectLoaded(const std::wstring& plcProject);
    void OnPlcProjectClosed();
    void OnPlcProjectSaved();
    bool OnPlcProjectCreated(const std::wstring& plcProject);
    void OnPlcProjectPreSaveAs(const std::wstring& newPlcProject);
    void OnPlcProjectPostSaveAs(const std::wstring& newPlcProject);
    void OnCommunicationString(const std::wstring& commString);
    void OnSimulationMode(bool on);
    void OnChangeTarget(const std::wstring& plcTargetId);
    void OnReloadLibraries();

protected:
    qe::LRESULT OnPageManagerNotify(unsigned code, qe::LPARAM value) override;
    // The host shows the designer's panes and toolbars only while a page project is open.
    void OnProjectOpened() override;
    void OnProjectClosed() override;
    void OnSelectProfile(std::int32_t id) override { OpenProfileProject(id); }
    // With a PLC project open, "New project" makes its page project: in the folder of the profile it is made for
    // (ProfileForNewProject) beside the PLC project, named as the PLC project, on the profile's target; once made,
    // the profile names it in the PLC project and it opens as that profile's project.
    bool PlaceOfNewProject(NewProjectPlace& place) override;
    void OnNewProjectMade(const std::wstring& path) override;
    bool OnOwnCommand(int command) override;
    bool OwnCommandState(int command, bool& enabled, bool& checked) override;

private:
    // An event to the host with a text; true when a handler vetoed.
    bool Fire(const wchar_t* event, const std::wstring& text);
    // The host's text under a name; empty when it holds none or another type.
    std::wstring HostText(const std::wstring& name);
    std::filesystem::path HostProjectPath();
    // The profile a page project made for the open PLC project joins: the current one, else the first default
    // one, else the first; null without profiles.
    const HMIPrjProfile* ProfileForNewProject() const;
    // The HMI target of a PLC target for a profile: its conversion function's answer when it names one, else the
    // PLC target itself.
    std::wstring HmiTargetOf(const HMIPrjProfile& profile, const std::wstring& plcTargetId);
    // Selects the profile's item in the combo box (none: nothing happens).
    void SelectProfileInCombo(std::int32_t id);
    // The record of an HMI target of the catalogue ("as in target selection"); false when the target is absent
    // or names no target file.
    bool FillTargetRecord(const std::wstring& hmiTargetId, CNewPrjData& record);
    // Another profile's page project handled in a page manager of its own (command-line mode, no window); false
    // with the reason in the output when it did not open or preprocess.
    std::unique_ptr<CPageManager> OpenTemporary(const std::filesystem::path& project);
    void SaveProjectAs(CPageManager& manager, const HMIPrjProfile& profile, const std::filesystem::path& destination,
                       const std::wstring& newTitle, const std::filesystem::path& oldExp,
                       const std::filesystem::path& newExp);

    std::vector<HMIPrjProfile> m_profiles;
    std::optional<std::int32_t> m_currentProfile;
    bool m_merged = false;
    bool m_toolBarsMade = false;
    std::wstring m_mergedKey;
    std::wstring m_localParametersFile;
    std::int32_t m_localParametersDevice = 0;
};

} // namespace skevora
