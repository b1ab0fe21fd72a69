#pragma once
// The designer's exports as the host calls them by name, without a toolkit: each checks its arguments' types,
// reaches the application object, its hosted frame or the frame's page manager, and packs the answer. A wrong type
// is no error: the export does nothing and answers its negative value, VT_BOOL FALSE where it answers a BOOL and
// VT_EMPTY otherwise; so does every export while there is no frame (its start-up failed, or before Init and after
// Terminate). The plug-in's extern "C" functions (Exports.cpp) call these; headless tests call them the same way
// through the extension manager.
//
// The window exports (Get*Wnd) answer a handle of the pane (HANDLES.md of the framework), GetMainMenubar one of
// the "HMI" menu; the plug-in makes those (they need a toolkit).
#include <string_view>

#include "os/Variant.h"

namespace skevora {

class CMainFrameGUI;
class CMainFrame;

namespace exports {

// The hosted frame of the loaded designer, or null.
CMainFrameGUI* HostedFrame();
// Either frame, or null.
CMainFrame* Frame();

// The number of Variant parameters of an export, -1 for a name that is no export. The host asks before it calls
// (QeExportParameterCount): a call with fewer arguments gets the rest as omitted, one with more is refused.
int ParameterCount(std::string_view name);

qe::Variant GetPane(int paneKind, const qe::Variant& parent);
qe::Variant OnLoad(const qe::Variant& path);
qe::Variant OnClose();

qe::Variant AddHMIPrjProfile(const qe::Variant& id, const qe::Variant& name, const qe::Variant& folder,
                             const qe::Variant& key, const qe::Variant& targetId, const qe::Variant& flags,
                             const qe::Variant& conversion);
qe::Variant IsHMIPrjProfileEnabled(const qe::Variant& id);
qe::Variant GetCurrentHMIPrjProfile();
qe::Variant SetLocalParametersFile(const qe::Variant& file, const qe::Variant& deviceId);
qe::Variant SetMerged_HMI_PLC_Project(const qe::Variant& merged, const qe::Variant& key);
qe::Variant GetMerged_HMI_PLC_Project();
qe::Variant GetFullPrjName();

qe::Variant OnMessage_AfterSave();
qe::Variant OnMessage_CreateNewProject(const qe::Variant& path);
qe::Variant OnMessage_PreSaveAs(const qe::Variant& path);
qe::Variant OnMessage_PostSaveAs(const qe::Variant& path);
qe::Variant OnMessage_ConfigComm(const qe::Variant& commString);
qe::Variant OnMessage_SimulationMode(const qe::Variant& on);
qe::Variant OnMessage_ChangeTarget(const qe::Variant& targetId);
qe::Variant OnMessage_ReloadLibraries();

qe::Variant Compile(const qe::Variant& wait);
qe::Variant CompileAndDownload(const qe::Variant& wait, const qe::Variant& variant);
qe::Variant GenerateIECCode(const qe::Variant& wait);
qe::Variant IsCompiled();
qe::Variant IsIECGenerated();
qe::Variant IsBckOperationRunning();

} // namespace exports
} // namespace skevora
