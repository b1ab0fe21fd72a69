/*
 * Translates calls that carry Variant arguments into calls on the application's frame. Each export
 * fetches the frame afresh through Frame() or HostedFrame(), tests the argument types it cares
 * about, forwards the plain values and wraps the result in a Variant. Nothing is cached here, so
 * the state lives in the frame and its page manager. The builds, the build state queries, the
 * panes and the project name work with either kind of frame, while profiles and project messages
 * need the hosted one.
 */
#include "SkevoraStudio/shell/core/DesignerExports.h"

#include <algorithm>
#include <iterator>

#include "QeShell/core/ExtensionMng.h"
#include "SkevoraStudio/shell/core/MainFrameGUI.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/HandleTable.h"

namespace skevora::exports {
namespace {
qe::Variant False()
{
    return qe::Variant::FromBool(false);
}

qe::Variant Bool(bool value)
{
    return qe::Variant::FromBool(value);
}

bool IsI4(const qe::Variant& value)
{
    return value.Type() == qe::VT_I4;
}

bool IsText(const qe::Variant& value)
{
    return value.Type() == qe::VT_BSTR;
}

bool IsBool(const qe::Variant& value)
{
    return value.Type() == qe::VT_BOOL;
}

// The BOOL arguments of the build exports and of merged mode: true only as a VT_BOOL that is not zero.
bool TrueBool(const qe::Variant& value)
{
    // The type is tested first, so a VT_I4 holding 1 counts as false. An argument of the wrong
    // type therefore switches the option off instead of refusing the call.
    return value.Type() == qe::VT_BOOL && value.GetBoolValue() != 0;
}

// The open page project's manager, or null.
CPageManager* OpenManager()
{
    CMainFrame* frame = Frame();
    CPageManager* manager = frame ? frame->GetPageManager() : nullptr;
    // A manager without an open project is treated like no manager, which makes GetFullPrjName
    // answer VT_EMPTY rather than a name.
    return manager && manager->IsOpen() ? manager : nullptr;
}

struct ExportArity {
    const char* name;
    int parameters;
};
// Each count must equal the number of Variant parameters the export takes, since ParameterCount
// answers from this table alone. A new or changed export needs its row updated too; without a row
// its name is answered with -1.
constexpr ExportArity kExports[] = {
    {"Terminate", 0},
    {"GetPrjObjWnd", 1},
    {"GetPropertiesWnd", 1},
    {"GetActionsWnd", 1},
    {"GetOutputWnd", 1},
    {"GetTemplatesWnd", 1},
    {"GetParametersWnd", 1},
    {"GetMainMenubar", 0},
    {"OnLoad", 1},
    {"OnClose", 0},
    {"AddHMIPrjProfile", 7},
    {"IsHMIPrjProfileEnabled", 1},
    {"GetCurrentHMIPrjProfile", 0},
    {"SetLocalParametersFile", 2},
    {"SetMerged_HMI_PLC_Project", 2},
    {"GetMerged_HMI_PLC_Project", 0},
    {"GetFullPrjName", 0},
    {"OnMessage_AfterSave", 0},
    {"OnMessage_CreateNewProject", 1},
    {"OnMessage_PreSaveAs", 1},
    {"OnMessage_PostSaveAs", 1},
    {"OnMessage_ConfigComm", 1},
    {"OnMessage_SimulationMode", 1},
    {"OnMessage_ChangeTarget", 1},
    {"OnMessage_ReloadLibraries", 0},
    {"Compile", 1},
    {"CompileAndDownload", 2},
    {"GenerateIECCode", 1},
    {"IsCompiled", 0},
    {"IsIECGenerated", 0},
    {"IsBckOperationRunning", 0},
};
} // namespace

CMainFrame* Frame()
{
    // The application is asked on every call, so a frame that appears or goes away later is
    // noticed at once. The cast gives null when the main frame is of a class not derived from
    // CMainFrame.
    CPageBuilderAppBase* app = TheApp();
    return app ? dynamic_cast<CMainFrame*>(app->GetMainFrame()) : nullptr;
}

CMainFrameGUI* HostedFrame()
{
    // No null test is needed, because dynamic_cast of a null pointer is null again.
    return dynamic_cast<CMainFrameGUI*>(Frame());
}

int ParameterCount(std::string_view name)
{
    // The comparison is by content and exact case: "Compile" gives 1 and "CompileAndDownload"
    // gives 2, but "compile" gives -1.
    auto row = std::find_if(std::begin(kExports), std::end(kExports),
                            [name](const ExportArity& e) { return name == e.name; });
    return row == std::end(kExports) ? -1 : row->parameters;
}

// ---- life cycle and windows

qe::Variant GetPane(int paneKind, const qe::Variant& parent)
{
    CMainFrame* frame = Frame();
    if (!frame)
        return {};
    // The parent is the host's handle, read from the value whatever its type.
    void* window = qe::HandleTable::Process().Resolve(static_cast<qe::Handle32>(parent.GetRawValue32()),
                                                      qe::shell::kHostModule, qe::shell::kKindWindow);
    const qe::Handle32 handle = frame->CreatePaneHandle(static_cast<PaneKind>(paneKind), window);
    // A handle of 0 means that no pane was made and becomes VT_EMPTY, so the host never receives a
    // zero handle as a value.
    return handle ? qe::Variant::FromUInt(qe::VT_UINT, handle) : qe::Variant();
}

qe::Variant OnLoad(const qe::Variant& path)
{
    // The path goes through VariantToText without a type check, so unlike most text arguments here
    // a value that is not VT_BSTR still reaches the frame.
    if (CMainFrameGUI* frame = HostedFrame())
        frame->OnPlcProjectLoaded(qe::VariantToText(path));
    return {};
}

qe::Variant OnClose()
{
    if (CMainFrameGUI* frame = HostedFrame())
        frame->OnPlcProjectClosed();
    return {};
}

// ---- profiles

qe::Variant AddHMIPrjProfile(const qe::Variant& id, const qe::Variant& name, const qe::Variant& folder,
                             const qe::Variant& key, const qe::Variant& targetId, const qe::Variant& flags,
                             const qe::Variant& conversion)
{
    CMainFrameGUI* frame = HostedFrame();
    // All seven types are checked before anything is read, so one wrong argument refuses the whole
    // call and no partly filled profile is added.
    if (!frame || !IsI4(id) || !IsText(name) || !IsText(folder) || !IsText(key) || !IsText(targetId) ||
        !IsI4(flags) || !IsText(conversion))
        return False();
    HMIPrjProfile profile;
    profile.id = static_cast<std::int32_t>(id.GetInt());
    profile.name = name.GetText();
    profile.folder = folder.GetText();
    // Trailing separators are cut so that the folder is stored in one form: "C:\Work\\" becomes
    // "C:\Work", and "/" alone becomes empty. The empty test must come first in the loop, because
    // back() on an empty string is undefined.
    while (!profile.folder.empty() && (profile.folder.back() == L'\\' || profile.folder.back() == L'/'))
        profile.folder.pop_back();
    profile.key = key.GetText();
    profile.targetId = targetId.GetText();
    profile.flags = static_cast<std::int32_t>(flags.GetInt());
    profile.conversionFunction = conversion.GetText();
    frame->AddProfile(std::move(profile));
    // TRUE says only that the arguments passed the checks and the profile was handed to the frame.
    return Bool(true);
}

qe::Variant IsHMIPrjProfileEnabled(const qe::Variant& id)
{
    CMainFrameGUI* frame = HostedFrame();
    if (!frame || !IsI4(id))
        return False();
    const HMIPrjProfile* profile = frame->FindProfile(static_cast<std::int32_t>(id.GetInt()));
    // An unknown id is kept apart from a disabled profile: it answers VT_EMPTY, whereas a known
    // one answers TRUE or FALSE.
    if (!profile)
        return {};
    return Bool(frame->IsEnabled(*profile));
}

qe::Variant GetCurrentHMIPrjProfile()
{
    CMainFrameGUI* frame = HostedFrame();
    // The test is for the presence of an id, not for its value, so a current profile with id 0 is
    // still reported.
    if (!frame || !frame->CurrentProfileId())
        return {};
    return qe::Variant::FromInt(qe::VT_INT, *frame->CurrentProfileId());
}

qe::Variant SetLocalParametersFile(const qe::Variant& file, const qe::Variant& deviceId)
{
    CMainFrameGUI* frame = HostedFrame();
    if (frame && IsText(file) && IsI4(deviceId))
        frame->SetLocalParametersFile(file.GetText(), static_cast<std::int32_t>(deviceId.GetInt()));
    return {};
}

qe::Variant SetMerged_HMI_PLC_Project(const qe::Variant& merged, const qe::Variant& key)
{
    // The key is taken from the value whatever its type.
    if (CMainFrameGUI* frame = HostedFrame())
        frame->SetMerged(TrueBool(merged), IsText(key) ? key.GetText() : qe::VariantToText(key));
    return {};
}

qe::Variant GetMerged_HMI_PLC_Project()
{
    CMainFrameGUI* frame = HostedFrame();
    return Bool(frame && frame->IsMerged());
}

qe::Variant GetFullPrjName()
{
    CPageManager* manager = OpenManager();
    return manager ? qe::Variant(manager->GetFullPrjName()) : qe::Variant();
}

// ---- the IDE's messages

qe::Variant OnMessage_AfterSave()
{
    if (CMainFrameGUI* frame = HostedFrame())
        frame->OnPlcProjectSaved();
    return {};
}

qe::Variant OnMessage_CreateNewProject(const qe::Variant& path)
{
    CMainFrameGUI* frame = HostedFrame();
    if (!frame || !IsText(path))
        return False();
    // The frame's own result is passed on here, so FALSE can mean a refused argument as well as a
    // project that was not created.
    return Bool(frame->OnPlcProjectCreated(path.GetText()));
}

qe::Variant OnMessage_PreSaveAs(const qe::Variant& path)
{
    CMainFrameGUI* frame = HostedFrame();
    if (frame && IsText(path))
        frame->OnPlcProjectPreSaveAs(path.GetText());
    return {};
}

qe::Variant OnMessage_PostSaveAs(const qe::Variant& path)
{
    CMainFrameGUI* frame = HostedFrame();
    if (frame && IsText(path))
        frame->OnPlcProjectPostSaveAs(path.GetText());
    return {};
}

qe::Variant OnMessage_ConfigComm(const qe::Variant& commString)
{
    CMainFrameGUI* frame = HostedFrame();
    if (frame && IsText(commString))
        frame->OnCommunicationString(commString.GetText());
    return {};
}

qe::Variant OnMessage_SimulationMode(const qe::Variant& on)
{
    CMainFrameGUI* frame = HostedFrame();
    // A value that is not VT_BOOL leaves the mode as it is. TrueBool would be wrong here, because
    // it would turn such a value into a request to switch the simulation off.
    if (frame && IsBool(on))
        frame->OnSimulationMode(on.GetBool());
    return {};
}

qe::Variant OnMessage_ChangeTarget(const qe::Variant& targetId)
{
    CMainFrameGUI* frame = HostedFrame();
    if (frame && IsText(targetId))
        frame->OnChangeTarget(targetId.GetText());
    return {};
}

qe::Variant OnMessage_ReloadLibraries()
{
    if (CMainFrameGUI* frame = HostedFrame())
        frame->OnReloadLibraries();
    return {};
}

// ---- builds

qe::Variant Compile(const qe::Variant& wait)
{
    CMainFrame* frame = Frame();
    // Without a frame the && stops before Build, so nothing is started and the answer is FALSE.
    return Bool(frame && frame->Build(COMPILE, true, TrueBool(wait)));
}

qe::Variant CompileAndDownload(const qe::Variant& wait, const qe::Variant& variant)
{
    CMainFrame* frame = Frame();
    // An omitted or non-BOOL variant selects COMPILE_DOWNLOAD; only a VT_BOOL that is not zero
    // selects COMPILE_DOWNLOAD_ALT.
    return Bool(frame && frame->Build(TrueBool(variant) ? COMPILE_DOWNLOAD_ALT : COMPILE_DOWNLOAD, true,
                                      TrueBool(wait)));
}

qe::Variant GenerateIECCode(const qe::Variant& wait)
{
    CMainFrame* frame = Frame();
    // This is the one build export that passes false as Build's second argument.
    return Bool(frame && frame->Build(GENERATE_ONLY, false, TrueBool(wait)));
}

qe::Variant IsCompiled()
{
    CMainFrame* frame = Frame();
    // Only the manager's presence is tested, not whether a project is open as OpenManager() does,
    // so the answer for a closed project is the manager's own.
    return Bool(frame && frame->GetPageManager() && frame->GetPageManager()->IsCompiled());
}

qe::Variant IsIECGenerated()
{
    CMainFrame* frame = Frame();
    return Bool(frame && frame->GetPageManager() && frame->GetPageManager()->IsIECGenerated());
}

qe::Variant IsBckOperationRunning()
{
    CMainFrame* frame = Frame();
    return Bool(frame && frame->IsTaskRunning());
}

} // namespace skevora::exports
