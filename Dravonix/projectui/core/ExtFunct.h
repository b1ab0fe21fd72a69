#pragma once
// The program's functions that extensions call by name ("extfunct.<name>"): plain functions that take and
// return Variants, listed in the program's export table (QE_PROGRAM_EXPORT). They reach the running IDE through
// CExtFunctHost, which the program installs (the tests install a recording one); without a host every function
// answers its empty or false value.
//
// Addresses never cross as numbers: callbacks, windows and the communication lock are handles of the process's
// HandleTable (QeShell's HANDLES.md), resolved with their module and kind; a forged or stale handle is "none".
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "os/Dispatch.h"
#include "os/Variant.h"

class CPrjManager;
class CPrsDefFile;

class CExtFunctHost {
public:
    virtual ~CExtFunctHost() = default;
    virtual CPrjManager* GetPrjManager() = 0; // the main frame's; null without one
    virtual CPrsDefFile* GetCatalogue() = 0;
    // A function handle of the calling extension (kind "function:int()"), null when it names none.
    virtual int (*ResolveFunction(const qe::Variant& handle))() = 0;
    // Window handles (kind "wxWindow"): false when the handle names no window.
    virtual std::optional<bool> IsWindowIconic(const qe::Variant& handle) = 0;
    virtual std::optional<bool> ShowWindowCmd(const qe::Variant& handle, int command) = 0;
    virtual void SelectOutputTab(int tab) = 0;
    virtual bool ToolbarRemoveButton(int toolbar, int command) = 0;
    virtual bool ToolbarAddButton(int toolbar, int command, int index) = 0;
    // File dialogs: the chosen path, nullopt when cancelled.
    virtual std::optional<std::wstring> FileDialog(bool save, const std::wstring& filter, const std::wstring& ext,
                                                   const std::wstring& fileName, const std::wstring& folder) = 0;
    virtual std::optional<std::wstring> BrowseFolder() = 0;
    virtual bool IsGlobalVarsModified(const std::wstring& group) = 0;
    virtual bool IsGlobalVarsIECDeclarationValid(const std::wstring& group) = 0;
    virtual void ReloadGlobalVars(const std::wstring& group) = 0;
    virtual void UpdateWorkspaceGlobalVariables() = 0;
    virtual bool AddExternalPrjSaveFunc(const qe::Variant& save, const qe::Variant& needsSave) = 0;
    virtual bool InitCatalogExtension() = 0;
};

namespace extfunct {
void SetHost(CExtFunctHost* host);
CExtFunctHost* GetHost();

// The OLE message filter's settings, kept for the message loop that consults them.
struct MessageFilter {
    std::uint32_t retryReply = 0;
    std::uint32_t pendingDelay = 0;
    bool busyDialog = true;
    bool notRespondingDialog = true;
};
MessageFilter GetMessageFilter();
bool IsGroupParameterSupported();

// Module and kind under which the communication lock's handle is registered.
inline constexpr const wchar_t* kHandleModule = L"Dravonix";
inline constexpr const wchar_t* kCommLockKind = L"std::recursive_mutex";

// The internal password of source archives (the decoded resource); empty when it cannot be had.
std::wstring InternalArchivePassword();
// CRC-32 of ISO-HDLC and zip over the bytes.
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes);
} // namespace extfunct

// The Variant-form exports (C++ linkage; listed in the program's export table). "Init" answers the integer 1 as
// a VT_I4, since every function of the table is called in the Variant form.
qe::Variant ExtInit();
qe::Variant SetOnDownloadCallback(qe::Variant callback);
qe::Variant ResetCatalogCache();
qe::Variant ReloadCatalogCache();
qe::Variant QueryCatalog(qe::Variant query);
qe::Variant SaveProjectToRSMInternalPsw(qe::Variant fileName);
qe::Variant SaveProjectToRSMDownloadSourcePsw(qe::Variant fileName);
qe::Variant SelectOutputTab(qe::Variant tab);
qe::Variant InitCatalogExtension();
qe::Variant UpdateWorkspaceGlobalVariables();
qe::Variant SetGroupParameterSupported(qe::Variant on);
qe::Variant IsGlobalVarsModified(qe::Variant group);
qe::Variant IsGlobalVarsIECDeclarationValid(qe::Variant group);
qe::Variant ReloadGlobalVars(qe::Variant group);
qe::Variant AddExternalPrjSaveFunc(qe::Variant save, qe::Variant needsSave);
qe::Variant LibsUpdatedOnOpen();
qe::Variant SetOleMessageFilter(qe::Variant retryReply, qe::Variant delay, qe::Variant busy, qe::Variant notResponding);
qe::Variant GetCommCriticalSection();
qe::Variant SetResourcesPCNHashFilter(qe::Variant first, qe::Variant second);
qe::Variant ToolbarRemoveButton(qe::Variant toolbar, qe::Variant command);
qe::Variant ToolbarAddButton(qe::Variant toolbar, qe::Variant command, qe::Variant index);
qe::Variant GetUseLastPort();
qe::Variant ShowOpenFileDlg(qe::Variant filter, qe::Variant ext);
qe::Variant ShowSaveFileDlg(qe::Variant filter, qe::Variant ext, qe::Variant fileName);
qe::Variant ShowOpenFileDlgEx(qe::Variant filter, qe::Variant ext, qe::Variant folder);
qe::Variant ShowSaveFileDlgEx(qe::Variant filter, qe::Variant ext, qe::Variant fileName, qe::Variant folder);
qe::Variant ShowBrowseFolderDlg();
qe::Variant sleep(qe::Variant milliseconds);
qe::Variant EncodeFileToBase64(qe::Variant path);
qe::Variant DecodeBase64ToFile(qe::Variant text, qe::Variant path);
qe::Variant IsWindowIconic(qe::Variant window);
qe::Variant ShowWindowCmd(qe::Variant window, qe::Variant command);
qe::Variant FloatToInt(qe::Variant number);
qe::Variant CalcCRC32ForFile(qe::Variant path);
