// What the target tells about itself: its image description, the debug symbols and the sources of the
// application it runs, kept in step with the project, and a whole project imported from a target.
#include <filesystem>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArchive/ZipArchive.h"
#include "QeBase/FileManager.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/BackGndTransfer.h"
#include "QeProjectCore/debug/RuntimeStatus.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeProjectCore/store/ProjectStrings.h"

namespace {
constexpr std::uint32_t kTraceManager = 0x100;
constexpr unsigned kMsgFailed = 20002;
constexpr unsigned kMsgOk = 20009;
constexpr unsigned kMsgUploadingImage = 20012;
constexpr unsigned kMsgUpdatingImage = 20033;
constexpr unsigned kMsgImageSaved = 20034;
constexpr unsigned kMsgUploadingSymbols = 20143;
constexpr unsigned kMsgSymbolCopyFailed = 20159;
// The temporary project of a source package, in the system's temporary folder.
constexpr const wchar_t* kTmpRsmBaseName = L"DRTMPRSMTSC";

void Trace(const std::wstring& text)
{
    AltTraceIn0(kTraceManager, text.c_str());
}

// Replaces an existing destination. Failure comes back as the system's error number rather than as
// an exception, and 0 means success, so callers can test and print the result directly.
int CopyOver(const std::wstring& from, const std::wstring& to)
{
    std::error_code ec;
    std::filesystem::copy_file(CFileManager::ToNativePath(from), CFileManager::ToNativePath(to),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? (ec.value() != 0 ? ec.value() : EIO) : 0;
}
} // namespace

// ---- the image description

bool CPrjManager::CheckCompatibleTargetImage()
{
    // The local checks come first: the image file must load and be up to date before the target is
    // asked for its memory ID. Only equal IDs count as compatible, and every failure after this
    // guard writes its reason to the output.
    if (!m_comm.IsConnected() || !m_open)
        return false;
    WriteOutput(L"Verifying target compatibility\n", true);
    CImgFile image;
    const std::wstring file = m_workspace.GetImageFile(m_simulation, true);
    if (file.empty() || !image.LoadFile(file)) {
        WriteOutput(fmt::sprintf(L"Failed to open image file %s\n", file), true);
        return false;
    }
    if (!image.IsUpToDate()) {
        WriteOutput(fmt::sprintf(L"Target image file %s is not up-to-date\n", file), true);
        return false;
    }
    std::uint32_t targetId = 0;
    if (!m_comm.GetFullMemoId(targetId)) {
        WriteOutput(L"Unable to get info from target\n", true);
        return false;
    }
    const std::uint32_t fileId = image.GetFullMemoID();
    if (targetId != fileId) {
        WriteOutput(fmt::sprintf(L"Different memory IDs, target = %08X, file = %08X\n", targetId, fileId), true);
        return false;
    }
    WriteOutput(L"Code file is compatible with target\n", true);
    return true;
}

bool CPrjManager::UpdateTargetImage()
{
    if (!m_comm.IsConnected() || !m_open)
        return false;
    // Updating addresses makes sense only for an image that matches the target's memory. Otherwise
    // the whole image is fetched, without the begin and end events.
    if (!CheckCompatibleTargetImage())
        return UploadTargetImage(false);
    Trace(L"Updating target image");
    WriteOutput(qe::store::LoadString(kMsgUpdatingImage), true);
    // Cleared before the work starts, so a failed update leaves the code marked as not up to date;
    // SetCodeUpdateStatus is reached only on success.
    m_codeUpToDate = false;
    const std::wstring file = m_workspace.GetImageFile(m_simulation, true);
    Trace(fmt::sprintf(L"Target image will be saved to file %s", file));
    CImgFile image;
    const bool updated = m_comm.UpdateImageCodeAddress(file, image);
    // The log is fetched and shown before the result is tested, so the user sees it for a failed
    // update too.
    std::wstring log;
    m_comm.GetCommLog(log);
    WriteOutput(log, true);
    if (!updated) {
        WriteOutput(qe::store::LoadString(kMsgFailed), true);
        Trace(L"Target image update failed");
        return false;
    }
    WriteOutput(qe::store::FormatString(kMsgImageSaved, file.c_str()), true);
    SetCodeUpdateStatus();
    Trace(L"PRJ image file updated");
    return true;
}

// Fetches the image into the working folder under the default name for the current mode, then
// brings the project's state in line with it: file name, capabilities, runtime status, code ID,
// embedded types and functions. The code update status comes last, after all of these.
bool CPrjManager::UploadTargetImage(bool notify)
{
    if (!m_comm.IsConnected() || !m_open)
        return false;
    Trace(L"PRJ starting to upload image file");
    m_codeUpToDate = false;
    if (notify)
        SendPrjEvent(prj::PRJEVT_IMAGE_UPLOAD_BEGIN);
    WriteOutput(qe::store::LoadString(kMsgUploadingImage), false);
    const std::wstring name = m_workspace.GetDefaultImageFileName(m_simulation);
    const std::wstring path = m_workspace.GetWorkingDir() + name;
    Trace(fmt::sprintf(L"PRJ image file will be %s", path));
    CImgFile image;
    const bool uploaded = m_comm.UploadImage(path, image);
    std::wstring log;
    m_comm.GetCommLog(log);
    if (!uploaded) {
        // The end event is sent on this exit as well, so a listener that saw the begin event is
        // not left waiting.
        if (notify)
            SendPrjEvent(prj::PRJEVT_IMAGE_UPLOAD_END);
        WriteOutput(log, true);
        WriteOutput(qe::store::LoadString(kMsgFailed), false);
        Trace(L"PRJ filed to load image file from target");
        return false;
    }
    // The simulation build keeps its own image file under its own name.
    if (!m_simulation && m_workspace.GetImageFile() != name) {
        if (!m_workspace.GetImageFile().empty())
            m_workspace.SetImageFile(name.c_str());
        m_modified = true;
        m_codeUpToDate = false;
    }
    TakeImageCapabilities(image, true);
    // Shifts bind tighter than '&', so this tests bit 31 of the target flags and bit 9 of the
    // valid extended flags; both must be set.
    const bool monitorData = (image.GetTargetFlags() >> 31 & 1u) && (image.GetValidExtendedFlags() >> 9 & 1u);
    if (monitorData && m_runtimeStatus)
        m_runtimeStatus->UpdateTargetImage(image);
    WriteOutput(log, true);
    std::uint32_t codeId = 0;
    // A code ID that cannot be read is stored as 0. UpdateTargetSymbolTable takes 0 as unknown and
    // then does not upload symbols.
    m_targetCodeId.store(m_comm.GetCodeId(codeId) ? codeId : 0);
    WriteOutput(qe::store::FormatString(kMsgImageSaved, path.c_str()), false);
    if (notify)
        SendPrjEvent(prj::PRJEVT_IMAGE_UPLOAD_END);
    RefreshEmbeddedTypes(image);
    RefreshEmbeddedFunctions(image);
    SetCodeUpdateStatus();
    Trace(L"PRJ image file loaded");
    return true;
}

// ---- symbol tables

bool CPrjManager::UpdateTargetSymbolTable()
{
    // Tries three sources from cheapest to dearest: the target symbol table already there, the
    // project's own table copied over it, and last an upload from the target.
    CImgFile image;
    const std::wstring file = m_workspace.GetImageFile(m_simulation, true);
    if (file.empty() || !image.LoadFile(file))
        return false;
    const std::uint32_t codeId = m_targetCodeId.load();
    // A table fits only if it was made for this code ID and for both memory IDs of the image file;
    // a missing table never fits.
    auto describesTarget = [&](const CSymbolTable* table) {
        return table && table->TestApplicationInfo(codeId, image.GetDebugMemoID(false), image.GetFullMemoID());
    };
    LoadTargetSymbolTable(false);
    if (describesTarget(m_targetSymbolTable))
        return true;
    if (describesTarget(m_symbolTable)) {
        const std::wstring symbols = GetSymFilename(true);
        const std::wstring targetSymbols = GetTargSymFilename(true);
        if (const int error = CopyOver(symbols, targetSymbols)) {
            Print(qe::store::FormatString(kMsgSymbolCopyFailed, symbols.c_str(), targetSymbols.c_str(), error));
            return false;
        }
        // The file has just been replaced, so the load is called with true here and after an
        // upload, unlike the first attempt above.
        LoadTargetSymbolTable(true);
        return m_targetSymbolTable != nullptr;
    }
    std::uint32_t symbolsId = 0;
    // The order matters: the upload on the last line runs only when the image says the symbols are
    // on board and the target's symbols ID equals a known, nonzero code ID.
    if (image.OnBoardDebugSymbols() && codeId != 0 && m_comm.GetDebugSymbolsID(symbolsId) && symbolsId == codeId &&
        UploadDebugSymbols())
        LoadTargetSymbolTable(true);
    return m_targetSymbolTable != nullptr;
}

void CPrjManager::UpdateDebugSymbolTable()
{
    if (!m_debugSymbolTable)
        return;
    std::uint32_t memoId = 0;
    // The addresses are kept only if the target's memory ID can be read, equals the table's and
    // the addresses were set before. A failed read therefore leads to an update.
    if (m_comm.GetFullMemoId(memoId) && memoId == m_debugSymbolTable->GetMemoID() &&
        m_debugSymbolTable->AreAddressesInitialised())
        return;
    SendPrjEvent(prj::PRJEVT_SYMBOLS_UPDATE_BEGIN);
    m_debugSymbolTable->UpdateAddresses();
    SendPrjEvent(prj::PRJEVT_SYMBOLS_UPDATE_END);
}

// The transfer is opened, read and closed on the target, then the package is saved as a zip in the
// private temporary folder and unpacked to the target symbol file and the listing file. The result
// is true only if both files were extracted.
bool CPrjManager::UploadDebugSymbols()
{
    WriteOutput(qe::store::LoadString(kMsgUploadingSymbols), false);
    auto failed = [this] {
        WriteOutput(qe::store::LoadString(kMsgFailed), false);
        return false;
    };
    const bool external = m_capDebugSymbolsExternal;
    if (!m_comm.InitDebugSymbolsUpload(external))
        return failed();
    std::unique_ptr<CPlcTargetDebugSymbolsFile> package(m_comm.UploadDebugSymbols(external));
    // The target's transfer is closed whatever came of it.
    const bool ended = m_comm.EndDebugSymbolsUpload(external);
    // A package that arrived is still dropped if the target did not confirm the end of the
    // transfer.
    if (!package || !ended)
        return failed();
    const std::wstring& folder = GetPrivateTempFolder();
    if (folder.empty())
        return failed();
    const std::wstring archivePath = folder + L"/DRUPLOADTDS.zip";
    if (!package->SaveContentsOnly(archivePath.c_str()))
        return failed();
    bool extracted = false;
    try {
        CZipArchive archive;
        archive.Open(archivePath, CZipArchive::zipOpenReadOnly);
        archive.SetPassword(CCustomOption::GetCustomID());
        // Entries are taken by position: 0 is the symbol file, 1 the listing. The count is checked
        // first, and a failed first extraction skips the second.
        extracted = archive.GetCount() >= 2 && archive.ExtractFileTo(0, GetTargSymFilename(true)) &&
                    archive.ExtractFileTo(1, GetLstFilename(true));
        archive.Close(CZipArchive::afterException);
    } catch (const CZipException&) {
        extracted = false;
    }
    std::error_code ec;
    // Removed before the result is tested, so a failed extraction leaves no archive behind. A
    // failed removal is ignored and does not spoil the upload.
    std::filesystem::remove(CFileManager::ToNativePath(archivePath), ec);
    if (!extracted)
        return failed();
    WriteOutput(qe::store::LoadString(kMsgOk) + L"\n", false);
    return true;
}

// ---- a project from a target

bool CPrjManager::ImportSourceFromTarget(const std::wstring& targetName, const std::wstring& commString)
{
    // One import at a time: a running task refuses the new request, while a finished one still
    // held here is dropped to make room.
    if (m_uploadTask) {
        if (m_uploadTask->IsRunning())
            return false;
        m_uploadTask.reset();
    }
    m_uploadTask = std::make_unique<CBackGndUpload>(this, m_taskMessage, commString, targetName);
    // Raised before Start so that it is already set when the task begins, and taken back if the
    // start fails.
    m_taskRunning.store(true);
    if (!m_uploadTask->Start()) {
        m_uploadTask.reset();
        m_taskRunning.store(false);
        return false;
    }
    return true;
}

void CPrjManager::OnEndBckUpload()
{
    // Only a successful upload opens a project; in either case the task is dropped at the end.
    if (m_uploadTask && m_uploadTask->m_success.load()) {
        // While the project opens, GetImportSourceConnString tells where it came from.
        m_importSourceConnString = m_uploadTask->GetCommString();
        if (m_openDocumentHook)
            m_openDocumentHook(m_uploadTask->m_extractedProject);
        m_importSourceConnString.clear();
    }
    // Must come after the hook, which is given the project path held in the task.
    m_uploadTask.reset();
}

std::wstring CPrjManager::GetTmpRsmFromTsc(const std::wstring& package)
{
    CPlcTargetSourceFile source(package.c_str());
    if (package.empty() || !source.Open())
        return {};
    // The name is fixed, so each call writes to the same path and a caller must be done with one
    // extracted project before asking for the next. An empty result means failure.
    const std::wstring path = CFileManager::GetTemporaryPath() + kTmpRsmBaseName + CCustomOption::GetRsmFileExt();
    const bool written = source.ReadFile(path.c_str());
    source.Close();
    return written ? path : std::wstring();
}
