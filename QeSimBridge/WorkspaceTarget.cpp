/*
 * Loads a workspace file as XML, compares the target it names with the project's, and rewrites
 * that one element when they differ. Each way out has its own result, so the caller can decide
 * which ones stop the activation.
 */
#include "QeSimBridge/WorkspaceTarget.h"

#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeLogging/AltTrace.h"
#include "QeSimBridge/SimBridgeStrings.h"
#include "os/NoCase.h"

namespace {
std::wstring FileNamePart(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
} // namespace

WorkspaceTargetKind CheckAndFixTargetSimWorskpace(const std::wstring& workspacePath,
                                                  const std::wstring& simulatorTarget,
                                                  const std::function<void(const std::wstring&)>& notice)
{
    if (workspacePath.empty()) {
        QE_PROGRAM_ERROR_TEXT(L"no simulator workspace to check");
        return WorkspaceTargetKind::Unreadable;
    }
    CXmlDocument document;
    if (!document.LoadFile(workspacePath)) {
        AltTraceInN(1, L"QeSimBridge: workspace %s does not load: %s", workspacePath.c_str(),
                    document.LastError().c_str());
        return WorkspaceTargetKind::Unreadable;
    }
    pugi::xml_node target = document.DocumentElement().child("TargetFileName");
    if (!target)
        return WorkspaceTargetKind::NoTargetElement;
    // Folders are left out of the comparison: "C:\old\Panel.xml" and "/new/panel.xml" match, and
    // the file keeps its old path.
    if (qe::EqualsNoCase(FileNamePart(qe::xml::GetText(target)), FileNamePart(simulatorTarget)))
        return WorkspaceTargetKind::Matches;
    if (notice)
        notice(SimBridgeString(IDS_SIM_TARGET_WILL_BE_FIXED));
    // The whole path is written, not just the compared name. The change is in memory until
    // SaveFile succeeds, and by then the notice has already been given.
    qe::xml::SetText(target, simulatorTarget);
    if (!document.SaveFile(workspacePath)) {
        AltTraceInN(1, L"QeSimBridge: workspace %s not saved: %s", workspacePath.c_str(), document.LastError().c_str());
        return WorkspaceTargetKind::NotSaved;
    }
    return WorkspaceTargetKind::Fixed;
}
