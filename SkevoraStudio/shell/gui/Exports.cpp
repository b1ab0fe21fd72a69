// The plug-in's exports besides Init and Terminate (PageBuilderAppGUI.cpp): thin functions the host finds by name.
// Each takes its arguments as Variants by value and answers one Variant; the work is the toolkit-free exports'
// (DesignerExports.h), and nothing thrown crosses them. QeExportParameterCount tells the host how many arguments
// each takes, so that a caller with too few or too many (an automation client, a line of the extension list) never
// reaches one.
#include <exception>

#include "QeLogging/AltTrace.h"
#include "SkevoraStudio/shell/core/DesignerExports.h"
#include "SkevoraStudio/shell/core/FrameUi.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "SkevoraStudio/shell/gui/PageBuilderAppGUI.h"
#include "os/Utf8.h"

using qe::Variant;
namespace ex = skevora::exports;

namespace {
// Runs the body of an export and turns an exception into a trace line and an empty Variant. The
// name serves the trace alone. A caller cannot tell a failure from a body that itself answered an
// empty Variant; only the trace shows the difference.
template <class Fn> Variant Guarded(const char* name, Fn fn)
{
    try {
        return fn();
    } catch (const std::exception& e) {
        qe::trace::Write(skevora::kTraceLevel,
                         L"SkevoraStudio: " + qe::WideFromUtf8(name) + L" failed: " + qe::WideFromUtf8(e.what()));
    } catch (...) {
        // Something not derived from std::exception carries no text to report, so the name is all
        // that is traced.
        qe::trace::Write(skevora::kTraceLevel, L"SkevoraStudio: " + qe::WideFromUtf8(name) + L" failed");
    }
    return {};
}
} // namespace

// C linkage keeps the symbol's name unmangled, so that a lookup by plain name finds it, and
// default visibility exports it even from a library built with hidden symbols.
#define SKEVORA_EXPORT extern "C" __attribute__((visibility("default")))
// The call is pasted into a lambda, so it is evaluated inside Guarded's try and not before it.
// EXPORT0(IsCompiled, ex::IsCompiled()) defines a function IsCompiled() that traces failures under
// "IsCompiled".
#define EXPORT0(name, call)                                                                                            \
    SKEVORA_EXPORT Variant name() { return Guarded(#name, [&] { return call; }); }
// The call expression must name its argument a, the parameter of the generated function. It is
// captured by reference, which holds because Guarded runs the lambda before the function returns.
#define EXPORT1(name, call)                                                                                            \
    SKEVORA_EXPORT Variant name(Variant a) { return Guarded(#name, [&] { return call; }); }
// Here the arguments are a and b, in the order the host passes them.
#define EXPORT2(name, call)                                                                                            \
    SKEVORA_EXPORT Variant name(Variant a, Variant b) { return Guarded(#name, [&] { return call; }); }

// Stands outside Guarded because it answers an int, not a Variant. A null name gives -1 without a
// lookup.
SKEVORA_EXPORT int QeExportParameterCount(const char* name)
{
    return name ? ex::ParameterCount(name) : -1;
}

// ---- windows
EXPORT1(GetPrjObjWnd, ex::GetPane(static_cast<int>(skevora::PaneKind::ProjectTree), a))
EXPORT1(GetPropertiesWnd, ex::GetPane(static_cast<int>(skevora::PaneKind::Properties), a))
EXPORT1(GetActionsWnd, ex::GetPane(static_cast<int>(skevora::PaneKind::Actions), a))
EXPORT1(GetOutputWnd, ex::GetPane(static_cast<int>(skevora::PaneKind::Output), a))
EXPORT1(GetTemplatesWnd, ex::GetPane(static_cast<int>(skevora::PaneKind::Templates), a))
EXPORT1(GetParametersWnd, ex::GetPane(static_cast<int>(skevora::PaneKind::Parameters), a))
EXPORT0(GetMainMenubar, ex::Frame() ? Variant::FromUInt(qe::VT_UINT, skevora::TheGuiApp().MainMenuHandle()) : Variant())
EXPORT1(OnLoad, ex::OnLoad(a))
EXPORT0(OnClose, ex::OnClose())

// ---- profiles
SKEVORA_EXPORT Variant AddHMIPrjProfile(Variant id, Variant name, Variant folder, Variant key, Variant target,
                                        Variant flags, Variant conversion)
{
    // Seven arguments are more than the macros take, so the function is written out and its trace
    // name given by hand.
    return Guarded("AddHMIPrjProfile",
                   [&] { return ex::AddHMIPrjProfile(id, name, folder, key, target, flags, conversion); });
}
EXPORT1(IsHMIPrjProfileEnabled, ex::IsHMIPrjProfileEnabled(a))
EXPORT0(GetCurrentHMIPrjProfile, ex::GetCurrentHMIPrjProfile())
EXPORT2(SetLocalParametersFile, ex::SetLocalParametersFile(a, b))
EXPORT2(SetMerged_HMI_PLC_Project, ex::SetMerged_HMI_PLC_Project(a, b))
EXPORT0(GetMerged_HMI_PLC_Project, ex::GetMerged_HMI_PLC_Project())
EXPORT0(GetFullPrjName, ex::GetFullPrjName())

// ---- the IDE's messages
EXPORT0(OnMessage_AfterSave, ex::OnMessage_AfterSave())
EXPORT1(OnMessage_CreateNewProject, ex::OnMessage_CreateNewProject(a))
EXPORT1(OnMessage_PreSaveAs, ex::OnMessage_PreSaveAs(a))
EXPORT1(OnMessage_PostSaveAs, ex::OnMessage_PostSaveAs(a))
EXPORT1(OnMessage_ConfigComm, ex::OnMessage_ConfigComm(a))
EXPORT1(OnMessage_SimulationMode, ex::OnMessage_SimulationMode(a))
EXPORT1(OnMessage_ChangeTarget, ex::OnMessage_ChangeTarget(a))
EXPORT0(OnMessage_ReloadLibraries, ex::OnMessage_ReloadLibraries())

// ---- builds
EXPORT1(Compile, ex::Compile(a))
EXPORT2(CompileAndDownload, ex::CompileAndDownload(a, b))
EXPORT1(GenerateIECCode, ex::GenerateIECCode(a))
EXPORT0(IsCompiled, ex::IsCompiled())
EXPORT0(IsIECGenerated, ex::IsIECGenerated())
EXPORT0(IsBckOperationRunning, ex::IsBckOperationRunning())
