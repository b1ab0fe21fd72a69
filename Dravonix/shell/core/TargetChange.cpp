/*
 * Puts another device's record, or a fresh one of the same device, into the project through
 * CTargetHost. ChangeTarget and RefreshTarget both look the device up, fill the record, save and
 * back up, and ask the extensions before Switched makes the change. The backup has to come before
 * the switch, because a refused switch is undone from it.
 */
#include "Dravonix/shell/core/TargetChange.h"

#include "QeLogging/AltTrace.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"

namespace targetchange {

namespace {
// Saved (a failed save stops: the backup and the switch need the project as the user sees it) and backed up.
bool SavedAndBackedUp(CTargetHost& host)
{
    if (host.SaveProject() != kIdYes)
        return false;
    host.Backup();
    return true;
}

// The switch; a refusal takes the project back from its saved file.
bool Switched(CTargetHost& host, const CNewProjectData& record, bool replaceResources, bool quiet, bool reopen)
{
    if (!host.Switch(record, replaceResources)) {
        host.TakeBack(!quiet);
        if (!quiet)
            host.Error(str::kFailed);
        return false;
    }
    if (reopen)
        host.Reopen();
    return true;
}
} // namespace

bool ChangeTarget(CTargetHost& host, const std::wstring& targetId, bool quiet, bool reopen)
{
    AltTraceIn0(2, L"Entering CMainFrame::ChangeTarget");
    const int device = host.FindDevice(targetId);
    if (device < 0)
        return false;
    const std::wstring currentId = host.CurrentTargetId();
    // Stays -1 when the project has no target or the catalogue does not know it. The change can
    // still go on, but the resources then cannot be compared.
    const int current = currentId.empty() ? -1 : host.FindDevice(currentId);
    if (targetId == currentId || host.TargetFile(device).empty())
        return false;
    if (!quiet && host.Ask(str::kSaveFirst, kYesNo | kIconQuestion) != kIdYes)
        return false;
    CNewProjectData record;
    host.FillRecord(device, targetId, true, record);
    if (!SavedAndBackedUp(host))
        return false;
    // Cleared only when both sides have resources and these are compatible. With current at -1 the
    // user is asked instead, and a quiet run replaces them without asking.
    bool replaceResources = true;
    if (host.DeviceHasResources(device) && host.ProjectHasResources()) {
        if (current >= 0 && host.ResourcesCompatible(device, current)) {
            host.RetemplateResources(device, current);
            replaceResources = false;
        } else if (!quiet && host.Ask(str::kResourcesLost, kYesNo | kIconWarning) != kIdYes) {
            return false;
        }
    }
    if (host.Vetoed(targetId))
        return false;
    return Switched(host, record, replaceResources, quiet, reopen);
}

bool RefreshTarget(CTargetHost& host, bool silent, bool reopen)
{
    AltTraceIn0(2, L"Entering CMainFrame::RefreshTarget");
    const std::wstring id = host.CurrentTargetId();
    const int device = id.empty() ? -1 : host.FindDevice(id);
    if (device < 0) {
        if (!silent)
            host.Error(str::kNotInCatalog, id);
        return false;
    }
    if (host.TargetFile(device).empty())
        return false;
    if (!silent && host.Ask(str::kSaveFirst, kYesNo | kIconQuestion) != kIdYes)
        return false;
    CNewProjectData record;
    host.FillRecord(device, id, false, record);
    // The order matters: the extensions are asked only after the save and backup succeeded.
    if (!SavedAndBackedUp(host) || host.Vetoed(id))
        return false;
    // The false keeps the project's resources, matching the record filled without any.
    return Switched(host, record, false, silent, reopen);
}

} // namespace targetchange
