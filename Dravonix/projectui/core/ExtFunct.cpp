/*
 * Lets extensions drive the running IDE through functions that take and return Variants. An
 * exported call checks the types of its arguments, forwards them to the installed host, or to the
 * project manager or catalogue got from that host, and wraps the outcome in a Variant. Arguments
 * of the wrong type end in an empty or false answer or leave a setting alone. The shared state is
 * the host pointer, the message filter settings and the group switch; the last two are guarded by
 * one mutex. The host must be installed before extensions call in, and must stay alive while they
 * can.
 */
#include "Dravonix/projectui/core/ExtFunct.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <zlib.h>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "QeBase/Base64.h"
#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "os/HandleTable.h"
#include "os/Library.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;
using qe::Variant;

namespace {
// Borrowed, not owned: nothing here deletes it. It is read without g_lock, so set it before
// extensions run and clear it only after they have stopped.
CExtFunctHost* g_host = nullptr;
// Guards g_filter and g_groupParameter only. It is not recursive, so a function that holds it must
// not call GetMessageFilter or IsGroupParameterSupported.
std::mutex g_lock;
extfunct::MessageFilter g_filter;
// Off at the start, so group names are ignored until an extension calls
// SetGroupParameterSupported.
bool g_groupParameter = false;

// The internal archive password as base64 text (string 1913); the program's own value when the resource
// catalogue has none.
constexpr const wchar_t* kInternalPasswordBase64 = L"UWVEcnZ4MjY=";

Variant False()
{
    return Variant::FromBool(false);
}

// Only a BSTR counts as text. A number is not converted, so a numeric file name or query is
// refused.
bool IsText(const Variant& value)
{
    return value.Type() == qe::VT_BSTR;
}

// A text argument, or "" for any other type.
std::wstring TextOr(const Variant& value)
{
    return IsText(value) ? value.GetText() : std::wstring();
}

// Null both without a host and when the host has no manager, so callers need a single check.
CPrjManager* Manager()
{
    return g_host ? g_host->GetPrjManager() : nullptr;
}

// Files read whole (CRC, base64): at most this many bytes, so that an extension cannot make the IDE hold a
// file of any size in memory (four times over as base64 text).
constexpr std::uintmax_t kMaxWholeFileBytes = 256u << 20;

// Gives nullopt for a file that is missing, not regular, too large or cannot be opened. An empty
// file is a success with an empty vector, so callers can tell the two apart.
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::wstring& path)
{
    std::error_code ec;
    const fs::path file = qe::PathFromWide(path);
    // The size is tested before anything is read. When file_size fails it returns the largest
    // uintmax_t, which the comparison already refuses. A file of exactly 268435456 bytes still
    // passes.
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxWholeFileBytes || ec)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The group name argument of the global-variable functions: used only while the group parameter is on.
std::wstring GroupArgument(const Variant& group)
{
    // The host gets an empty group name in three cases: the switch is off, the argument is not
    // text, or the text is empty. Only otherwise is the name converted to its IEC form.
    if (!extfunct::IsGroupParameterSupported() || !IsText(group) || group.GetText().empty())
        return L"";
    return CPlcVarGroup::GetIECGroupName(group.GetText());
}

// A cancelled dialog becomes an empty Variant, not empty text, so the extension can tell it from a
// path.
Variant Path(const std::optional<std::wstring>& path)
{
    return path ? Variant::FromText(*path) : Variant();
}

// Both archive exports end here. It needs an open project and a file name that is not empty; an
// empty password is passed on as it is, so a caller that must have one checks first.
bool SaveArchive(const Variant& fileName, const std::wstring& password)
{
    CPrjManager* manager = Manager();
    if (!manager || !manager->IsOpen() || !IsText(fileName) || fileName.GetText().empty())
        return false;
    return manager->GetWorkspace().SaveSourceModuleFormat(fileName.GetText(), password);
}
} // namespace

namespace extfunct {
void SetHost(CExtFunctHost* host)
{
    g_host = host;
}
CExtFunctHost* GetHost()
{
    return g_host;
}
MessageFilter GetMessageFilter()
{
    // The settings are copied out under the lock, so the reader gets one consistent set even while
    // SetOleMessageFilter runs on another thread.
    std::lock_guard lock(g_lock);
    return g_filter;
}
bool IsGroupParameterSupported()
{
    std::lock_guard lock(g_lock);
    return g_groupParameter;
}

std::wstring InternalArchivePassword()
{
    std::wstring encoded = GetResourceString(nullptr, 1913);
    if (encoded.empty())
        encoded = kInternalPasswordBase64;
    std::vector<std::uint8_t> bytes;
    // Text that does not decode, or decodes to no bytes, gives an empty password, which
    // SaveProjectToRSMInternalPsw takes as a reason not to save.
    if (!qe::DecodeBase64(encoded, bytes) || bytes.empty())
        return L"";
    // ANSI bytes: the code page's first 256 code points are Latin-1 for the password's characters.
    return std::wstring(bytes.begin(), bytes.end());
}

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes)
{
    // The cast to zlib's uInt loses nothing for vectors from ReadBytes, whose limit is far below
    // 32 bits. The bytes of "123456789" give 0xCBF43926, and an empty vector gives 0.
    return static_cast<std::uint32_t>(::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}
} // namespace extfunct

// Exported as "Init", a name that differs from the C++ one, so its table entry is written out by
// hand.
Variant ExtInit()
{
    return Variant::FromInt(qe::VT_I4, 1);
}

// The callback arrives as a handle that the host turns into a function pointer. A handle that
// names no function leaves the present callback in place, so this call cannot clear it, and the
// empty answer does not tell whether it was set.
Variant SetOnDownloadCallback(Variant callback)
{
    CPrjManager* manager = Manager();
    if (manager && g_host) {
        if (int (*function)() = g_host->ResolveFunction(callback))
            manager->SetCallbackFunc(0, function);
    }
    return Variant();
}

Variant ResetCatalogCache()
{
    CPrsDefFile* catalogue = g_host ? g_host->GetCatalogue() : nullptr;
    return Variant::FromBool(catalogue && catalogue->ResetCache());
}

// Only LoadOk counts as success; every other result of Load is reported as false, without its
// reason.
Variant ReloadCatalogCache()
{
    CPrsDefFile* catalogue = g_host ? g_host->GetCatalogue() : nullptr;
    return Variant::FromBool(catalogue && catalogue->Load() == CPrsDefFile::LoadOk);
}

// No catalogue, a query that is not text and a query without a result all give the same empty
// Variant.
Variant QueryCatalog(Variant query)
{
    CPrsDefFile* catalogue = g_host ? g_host->GetCatalogue() : nullptr;
    if (!catalogue || !IsText(query))
        return Variant();
    qe::RefPtr<qe::IDispatch> result = catalogue->Query(query.GetText());
    return result ? Variant::FromDispatch(result.Get()) : Variant();
}

Variant SaveProjectToRSMInternalPsw(Variant fileName)
{
    // An empty password stops the save before SaveArchive is reached, so that no archive is
    // written without one under this name.
    const std::wstring password = extfunct::InternalArchivePassword();
    return Variant::FromBool(!password.empty() && SaveArchive(fileName, password));
}

Variant SaveProjectToRSMDownloadSourcePsw(Variant fileName)
{
    CPrjManager* manager = Manager();
    // The manager is checked here because its workspace is used before SaveArchive makes its own
    // checks. Unlike the internal form, this one may save with an empty password, as it does when
    // the workspace has its password disabled.
    if (!manager)
        return False();
    const CWorkspaceFileSystem& workspace = manager->GetWorkspace();
    return Variant::FromBool(SaveArchive(fileName, workspace.isDisablePassword() ? L"" : workspace.GetPassword()));
}

Variant SelectOutputTab(Variant tab)
{
    if (g_host && tab.IsIntegerType())
        g_host->SelectOutputTab(static_cast<int>(tab.GetInt()));
    return Variant();
}

Variant InitCatalogExtension()
{
    if (g_host)
        g_host->InitCatalogExtension();
    return Variant::FromBool(true);
}

// The host is asked first and the check follows, so a missing manager or main module is reported
// but does not hold the request back.
Variant UpdateWorkspaceGlobalVariables()
{
    if (g_host)
        g_host->UpdateWorkspaceGlobalVariables();
    CPrjManager* manager = Manager();
    if (!g_host || !manager || !manager->GetMainModule())
        ProgramError("MainFrm", 1833);
    return Variant();
}

Variant SetGroupParameterSupported(Variant on)
{
    std::lock_guard lock(g_lock);
    // Only the low 16 bits count, the width of a VARIANT_BOOL, whose true is 0xFFFF. An integer 1
    // also switches on, while 0x10000 masks to 0 and switches off.
    g_groupParameter = (on.GetRawValue32() & 0xFFFF) != 0;
    return Variant();
}

Variant IsGlobalVarsModified(Variant group)
{
    return Variant::FromBool(g_host && g_host->IsGlobalVarsModified(GroupArgument(group)));
}

Variant IsGlobalVarsIECDeclarationValid(Variant group)
{
    return Variant::FromBool(g_host && g_host->IsGlobalVarsIECDeclarationValid(GroupArgument(group)));
}

Variant ReloadGlobalVars(Variant group)
{
    if (g_host)
        g_host->ReloadGlobalVars(GroupArgument(group));
    return Variant::FromBool(true);
}

// Both arguments reach the host unresolved, unlike SetOnDownloadCallback, which has its handle
// resolved first.
Variant AddExternalPrjSaveFunc(Variant save, Variant needsSave)
{
    return Variant::FromBool(g_host && g_host->AddExternalPrjSaveFunc(save, needsSave));
}

Variant LibsUpdatedOnOpen()
{
    CPrjManager* manager = Manager();
    return Variant::FromBool(manager && manager->LibsUpdatedOnOpen());
}

Variant SetOleMessageFilter(Variant retryReply, Variant delay, Variant busy, Variant notResponding)
{
    std::lock_guard lock(g_lock);
    // Each argument is taken only if its type fits, and otherwise its setting stays as it was. An
    // extension can thus change one setting by passing empty Variants for the others. A 16-bit
    // integer does not fit.
    auto isInteger = [](const Variant& v) { return v.Type() == qe::VT_I4 || v.Type() == qe::VT_UI4; };
    if (isInteger(retryReply))
        g_filter.retryReply = static_cast<std::uint32_t>(retryReply.GetUInt());
    if (isInteger(delay))
        g_filter.pendingDelay = static_cast<std::uint32_t>(delay.GetUInt());
    if (busy.Type() == qe::VT_BOOL)
        g_filter.busyDialog = busy.GetBool();
    if (notResponding.Type() == qe::VT_BOOL)
        g_filter.notRespondingDialog = notResponding.GetBool();
    return Variant();
}

Variant GetCommCriticalSection()
{
    CPrjManager* manager = Manager();
    if (!manager) {
        ProgramError("ExtFunct", 261);
        return Variant();
    }
    // A handle of the lock, never its address: an extension resolves it with the module and kind.
    const qe::Handle32 handle = qe::HandleTable::Process().Register(&manager->GetComm()->GetCriticalSection(),
                                                                    extfunct::kHandleModule, extfunct::kCommLockKind);
    return Variant::FromUInt(qe::VT_UI4, handle);
}

namespace {
// A list argument: a SAFEARRAY of BSTR or of VARIANT (elements converted to text); anything else is no list.
std::optional<std::vector<std::wstring>> StringList(const Variant& value)
{
    // An empty array gives an empty list, not nullopt. Elements that cannot become text are left
    // out, so the list may be shorter than the array and positions may shift.
    if (!value.IsArray() || !value.GetArray())
        return std::nullopt;
    std::vector<std::wstring> list;
    for (const Variant& element : value.GetArray()->Elements()) {
        Variant text;
        if (qe::VariantChangeType(text, element, qe::VT_BSTR) == qe::S_OK)
            list.push_back(text.GetText());
    }
    return list;
}
} // namespace

Variant SetResourcesPCNHashFilter(Variant first, Variant second)
{
    CPrjManager* manager = Manager();
    if (!manager || !manager->IsOpen()) {
        ProgramError("ExtFunct", 291);
        return Variant();
    }
    const auto include = StringList(first);
    const auto exclude = StringList(second);
    // Null stands for "no list given" and differs from a pointer to an empty list. The pointers
    // lead into the two locals above, which end with this function.
    manager->SetResourcesPCNHashFilter(include ? &*include : nullptr, exclude ? &*exclude : nullptr);
    return Variant();
}

Variant ToolbarRemoveButton(Variant toolbar, Variant command)
{
    return Variant::FromBool(g_host && toolbar.IsIntegerType() && command.IsIntegerType() &&
                             g_host->ToolbarRemoveButton(int(toolbar.GetInt()), int(command.GetInt())));
}

// An index that is not an integer does not fail the call: the host gets -1 in its place. A toolbar
// or command of the wrong type does, and the host is then not called.
Variant ToolbarAddButton(Variant toolbar, Variant command, Variant index)
{
    return Variant::FromBool(g_host && toolbar.IsIntegerType() && command.IsIntegerType() &&
                             g_host->ToolbarAddButton(int(toolbar.GetInt()), int(command.GetInt()),
                                                      index.IsIntegerType() ? int(index.GetInt()) : -1));
}

Variant GetUseLastPort()
{
    CPrjManager* manager = Manager();
    return Variant::FromBool(manager && manager->GetUseLastPort());
}

// The four file dialogs share the host's FileDialog: its first argument picks open or save, and
// what a form does not take is passed as empty text. An argument that is not text also counts as
// empty.
Variant ShowOpenFileDlg(Variant filter, Variant ext)
{
    return g_host ? Path(g_host->FileDialog(false, TextOr(filter), TextOr(ext), L"", L"")) : Variant();
}

Variant ShowSaveFileDlg(Variant filter, Variant ext, Variant fileName)
{
    return g_host ? Path(g_host->FileDialog(true, TextOr(filter), TextOr(ext), TextOr(fileName), L"")) : Variant();
}

Variant ShowOpenFileDlgEx(Variant filter, Variant ext, Variant folder)
{
    return g_host ? Path(g_host->FileDialog(false, TextOr(filter), TextOr(ext), L"", TextOr(folder))) : Variant();
}

Variant ShowSaveFileDlgEx(Variant filter, Variant ext, Variant fileName, Variant folder)
{
    return g_host ? Path(g_host->FileDialog(true, TextOr(filter), TextOr(ext), TextOr(fileName), TextOr(folder)))
                  : Variant();
}

Variant ShowBrowseFolderDlg()
{
    return g_host ? Path(g_host->BrowseFolder()) : Variant();
}

Variant sleep(Variant milliseconds)
{
    // A value that is no 32-bit unsigned number does not sleep; nothing is thrown across the export.
    Variant number;
    if (qe::VariantChangeType(number, milliseconds, qe::VT_UI4) != qe::S_OK)
        return Variant();
    // Blocks the calling thread for the whole time. No upper limit is set: the largest number,
    // 4294967295, is about 49.7 days.
    std::this_thread::sleep_for(std::chrono::milliseconds(number.GetUInt()));
    return Variant();
}

// An empty file gives empty text, while a file that cannot be read gives an empty Variant.
Variant EncodeFileToBase64(Variant path)
{
    if (!IsText(path) || path.GetText().empty())
        return Variant();
    const auto bytes = ReadBytes(path.GetText());
    if (!bytes)
        return Variant();
    return Variant::FromText(qe::EncodeBase64(*bytes));
}

Variant DecodeBase64ToFile(Variant text, Variant path)
{
    if (!IsText(text) || !IsText(path) || text.GetText().empty() || path.GetText().empty())
        return False();
    // Decoded first, written to a temporary file beside the target and renamed over it: a text that does not
    // decode, or a failed write, leaves an existing file as it was.
    std::vector<std::uint8_t> bytes;
    if (!qe::DecodeBase64(text.GetText(), bytes))
        return False();
    const fs::path target = qe::PathFromWide(path.GetText());
    fs::path temp = target;
    // Keeping the folder keeps the rename within one file system. For "a.bin" the temporary file
    // is "a.bin.decoding"; a file already of that name is overwritten.
    temp += ".decoding";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return False();
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test because the last buffered bytes are written only now, so a full
        // disk may show up here and not at write. The file must also be closed before it is
        // renamed or removed on Windows.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(temp, ec);
            return False();
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        // This overwrites the rename's error code, which has already decided the answer.
        fs::remove(temp, ec);
        return False();
    }
    return Variant::FromBool(true);
}

// False also stands for a handle that names no window, so the answer alone does not prove that a
// window exists.
Variant IsWindowIconic(Variant window)
{
    const auto iconic = g_host ? g_host->IsWindowIconic(window) : std::nullopt;
    return Variant::FromBool(iconic.value_or(false));
}

Variant ShowWindowCmd(Variant window, Variant command)
{
    if (!command.IsIntegerType())
        return False();
    const auto shown = g_host ? g_host->ShowWindowCmd(window, int(command.GetInt())) : std::nullopt;
    return Variant::FromBool(shown.value_or(false));
}

// Gives the bit pattern of the number as a 32-bit float, not its rounded value: 1.0 becomes
// 0x3F800000, which is 1065353216, and 1.5 becomes 0x3FC00000.
Variant FloatToInt(Variant number)
{
    // A value that is already a single is taken unchanged. Others are converted under the US
    // English locale, so that text such as "1.5" reads the same whatever the user's decimal sign.
    Variant single;
    if (number.Type() == qe::VT_R4)
        single = number;
    else if (qe::VariantChangeType(single, number, qe::VT_R4, qe::LOCALE_EN_US) != qe::S_OK)
        return Variant();
    const float value = single.GetR4();
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Variant::FromUInt(qe::VT_UI4, bits);
}

Variant CalcCRC32ForFile(Variant path)
{
    if (!IsText(path) || path.GetText().empty())
        return Variant();
    const auto bytes = ReadBytes(path.GetText());
    if (!bytes)
        return Variant();
    // The CRC is returned as a signed number, so values from 0x80000000 up arrive negative:
    // 0xCBF43926 becomes -873187034. Adding 4294967296 gives the unsigned value back.
    return Variant::FromInt(qe::VT_INT, static_cast<std::int32_t>(extfunct::Crc32(*bytes)));
}

// The program's export table.
static const qe::ExportRegistrar qeExportRegistrar_Init(L"Init", reinterpret_cast<void*>(&ExtInit), 0);
// The number is the count of Variant parameters and must be changed together with the function's
// signature.
QE_PROGRAM_EXPORT(SetOnDownloadCallback, 1);
QE_PROGRAM_EXPORT(ResetCatalogCache, 0);
QE_PROGRAM_EXPORT(ReloadCatalogCache, 0);
QE_PROGRAM_EXPORT(QueryCatalog, 1);
QE_PROGRAM_EXPORT(SaveProjectToRSMInternalPsw, 1);
QE_PROGRAM_EXPORT(SaveProjectToRSMDownloadSourcePsw, 1);
QE_PROGRAM_EXPORT(SelectOutputTab, 1);
QE_PROGRAM_EXPORT(InitCatalogExtension, 0);
QE_PROGRAM_EXPORT(UpdateWorkspaceGlobalVariables, 0);
QE_PROGRAM_EXPORT(SetGroupParameterSupported, 1);
QE_PROGRAM_EXPORT(IsGlobalVarsModified, 1);
QE_PROGRAM_EXPORT(IsGlobalVarsIECDeclarationValid, 1);
QE_PROGRAM_EXPORT(ReloadGlobalVars, 1);
QE_PROGRAM_EXPORT(AddExternalPrjSaveFunc, 2);
QE_PROGRAM_EXPORT(LibsUpdatedOnOpen, 0);
QE_PROGRAM_EXPORT(SetOleMessageFilter, 4);
QE_PROGRAM_EXPORT(GetCommCriticalSection, 0);
QE_PROGRAM_EXPORT(SetResourcesPCNHashFilter, 2);
QE_PROGRAM_EXPORT(ToolbarRemoveButton, 2);
QE_PROGRAM_EXPORT(ToolbarAddButton, 3);
QE_PROGRAM_EXPORT(GetUseLastPort, 0);
QE_PROGRAM_EXPORT(ShowOpenFileDlg, 2);
QE_PROGRAM_EXPORT(ShowSaveFileDlg, 3);
QE_PROGRAM_EXPORT(ShowOpenFileDlgEx, 3);
QE_PROGRAM_EXPORT(ShowSaveFileDlgEx, 4);
QE_PROGRAM_EXPORT(ShowBrowseFolderDlg, 0);
// Written out by hand because the C library may declare a sleep of its own; the cast picks the
// overload that takes a Variant.
static const qe::ExportRegistrar
    qeExportRegistrar_sleep(L"sleep", reinterpret_cast<void*>(static_cast<Variant (*)(Variant)>(&sleep)), 1);
QE_PROGRAM_EXPORT(EncodeFileToBase64, 1);
QE_PROGRAM_EXPORT(DecodeBase64ToFile, 2);
QE_PROGRAM_EXPORT(IsWindowIconic, 1);
QE_PROGRAM_EXPORT(ShowWindowCmd, 2);
QE_PROGRAM_EXPORT(FloatToInt, 1);
QE_PROGRAM_EXPORT(CalcCRC32ForFile, 1);
