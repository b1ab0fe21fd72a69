#pragma once
// Changing the project's target device, and taking its own device again from the catalogue (refresh), without
// windows: the questions, the save and backup before the switch, the resources kept or replaced, the
// extensions' veto, the project manager's switch and the reopening. The frame (Dravonix/shell/gui/
// FrameTarget.cpp) answers through CTargetHost with the catalogue, the project manager and its dialogs; the
// batch target change of the command line runs the same steps quietly.
//
// A switch the store refuses has already changed part of the project in memory (and moved files beside it):
// the project is then taken back from the file saved before the switch (closed without saving, and reopened
// unless the run is quiet), so that no later save writes a half-changed target.
#include <string>

struct CNewProjectData;

namespace targetchange {

// The strings of the target commands.
namespace str {
inline constexpr unsigned kNotInCatalog = 205;     // "Error: current target '%s' not found in catalog!"
inline constexpr unsigned kSaveFirst = 1699;       // "This operation requires to save the project..."
inline constexpr unsigned kFailed = 1700;          // "Fail to change target file."
inline constexpr unsigned kResourcesLost = 1892;   // "The resources of the new target are not compatible..."
} // namespace str

inline constexpr unsigned kYesNo = 0x4, kIconError = 0x10, kIconQuestion = 0x20, kIconWarning = 0x30;
inline constexpr int kIdYes = 6;

class CTargetHost {
public:
    virtual ~CTargetHost() = default;
    // The catalogue: a device's index (-1 when it does not know the id), its target definition file.
    virtual int FindDevice(const std::wstring& id) = 0;
    virtual std::wstring TargetFile(int device) = 0;
    // The record of the device: target definition, XML definition, id, image, target files, libraries; with
    // resources also the resources and the template project.
    virtual void FillRecord(int device, const std::wstring& id, bool withResources, CNewProjectData& record) = 0;
    virtual bool DeviceHasResources(int device) = 0;
    // Both devices have a resources class and the new one accepts the old one's.
    virtual bool ResourcesCompatible(int newDevice, int currentDevice) = 0;
    // The HMI framework document's elements of the old device's resources template take the new one's; the
    // project is saved again.
    virtual void RetemplateResources(int newDevice, int currentDevice) = 0;

    // The project.
    virtual std::wstring CurrentTargetId() = 0;
    virtual bool ProjectHasResources() = 0;
    // SaveModifiedProject without asking: kIdYes when saved (or nothing to save).
    virtual int SaveProject() = 0;
    virtual void Backup() = 0; // the project's files into "ChangeTargetBackup"
    // "changeTarget" to the extensions (only with an HMI framework document); true for their veto.
    virtual bool Vetoed(const std::wstring& id) = 0;
    // CPrjManager::ChangeTarget with the replace-resources flag; false when refused.
    virtual bool Switch(const CNewProjectData& record, bool replaceResources) = 0;
    // Closes (asking to save) and opens the project's file again.
    virtual void Reopen() = 0;
    // After a refused switch: the project closed without saving, its files beside it put back from the backup,
    // and (unless quiet) opened again from its file.
    virtual void TakeBack(bool reopen) = 0;

    // A question (kIdYes or another answer) and an error box.
    virtual int Ask(unsigned stringId, unsigned flags) = 0;
    virtual void Error(unsigned stringId, const std::wstring& argument = {}) = 0;
};

// Select target's change (quiet: no question and no failure message, for batch runs; reopen: the project is
// opened again after the change). True when the target was changed.
bool ChangeTarget(CTargetHost& host, const std::wstring& targetId, bool quiet, bool reopen);
// The project's own device taken again from the catalogue (its resources kept). True when refreshed.
bool RefreshTarget(CTargetHost& host, bool silent, bool reopen);

} // namespace targetchange
