/*
 * Talks to a target in two ways: single parameter words through the device link, and memory blocks
 * through ReadMemory and WriteMemory, which fail in the base class until a protocol overrides
 * them. Commands are built on the words: SendCommand writes one parameter and polls it, then
 * ReadCommandResponse fetches the answer, such as an address that a memory read uses next. The
 * target-information record is the root for image uploads, since its counts and table addresses
 * lead to the data-block, function and task records. FromTarget converts raw records to host order
 * before they are handed on. Methods share m_lastError, which later calls overwrite, so a caller
 * reads it straight after a failure.
 */
#include "QeProjectCore/comm/TargetComm.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeEmitter/ImgFile.h"
#include "QeEmitter/TargetStruct.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeTargets/DeviceMng.h"

namespace {
constexpr std::uint32_t kTraceCommand = 0x800000;
constexpr unsigned short kCmdSysInfoAddress = 1280;
constexpr unsigned short kCmdSysInfoSize = 1281;
constexpr unsigned short kCmdDynamicAddresses = 512;
constexpr unsigned long kFunctionRecordSize = sizeof(_PLCIEC_FCNREC);
constexpr unsigned long kTaskRecordSize = sizeof(_PLCIEC_TASKDEF);
constexpr unsigned long kTaskCtrlBitsSize = sizeof(_TASKCTRLBITS);
// Bounds the record count a target reports, because UploadImage causes a separate memory read for
// each data-block record.
constexpr unsigned long kMaxDataBlockRecords = 65535;
// Entries of one table of dynamic addresses read at most (4 MiB).
constexpr unsigned long kMaxDynamicEntries = 1u << 20;

// These sizes serve as read lengths and offsets in target memory, so a change in packing would
// shift every field. 60 + 64 = 124 also shows that no padding lies between the main part and the
// extension.
static_assert(sizeof(_TARGETADDRS) == 60 && sizeof(_TARGETEXT) == 64 && sizeof(_TARGETADDRS_EX) == 124);
static_assert(kFunctionRecordSize == 36 && kTaskRecordSize == 44 && kTaskCtrlBitsSize == 200);
// 14 and 16 are the strides of the two data-block table layouts; GetDataBlockRecord multiplies
// them by the index.
static_assert(sizeof(_DATABLOCKREC) == 14 && sizeof(_DATABLOCKREC_EXT) == 16 && sizeof(_DYNAMIC_ADDRESSES) == 32);

// Swaps byte order in place, one element at a time, so the elements keep their sequence: with size
// 2 and count 2, 01 02 03 04 becomes 02 01 04 03.
void ReverseElements(unsigned char* bytes, unsigned short size, unsigned long count)
{
    for (unsigned long k = 0; k < count; ++k)
        std::reverse(bytes + k * size, bytes + (k + 1) * size);
}
} // namespace

CTargetComm::~CTargetComm()
{
    delete m_device;
}

// The caller owns the new object, which is not stored in m_device here. SetUseLastPort has to come
// before this call, as the flag is handed over at construction.
CDeviceMng* CTargetComm::CreateDeviceMng()
{
    return new CDeviceMng(m_useLastPort);
}

IDispatch* CTargetComm::GetDeviceLinkDispatch() const
{
    return m_device ? m_device->GetDeviceLinkDispatch() : nullptr;
}

// Only a time-out is checked against the link state; other codes already name their cause and are
// stored as given. SendCommand relies on the replacement: a closed link no longer looks like a
// time-out, so its polling stops at once.
void CTargetComm::SetError(int error)
{
    m_lastError.store(error == TCOMM_TIMEOUT && m_device && m_device->IsBroken() ? int(TCOMM_LINK_CLOSED) : error);
}

// ---- parameter access

bool CTargetComm::GetParWord(unsigned short& value, unsigned short index)
{
    SetError(TCOMM_OK);
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    // The word goes to the caller only after GetSuccess confirms it, so a failed read leaves value
    // as it was.
    const unsigned short word = m_device->GetParWord(index, 0);
    if (m_device->GetSuccess()) {
        value = word;
        return true;
    }
    // This is the one parameter access that tells a refusal from a time-out. SendCommand needs the
    // difference, since it polls on after a time-out but gives up on a refusal.
    SetError(m_device->GetErrTimeOut() ? TCOMM_TIMEOUT : TCOMM_READ_REFUSED);
    return false;
}

bool CTargetComm::SetParWord(unsigned short value, unsigned short index)
{
    SetError(TCOMM_OK);
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    m_device->SetParWord(value, index, 0);
    if (m_device->GetSuccess())
        return true;
    SetError(TCOMM_TIMEOUT);
    return false;
}

bool CTargetComm::GetParDWord(unsigned long& value, unsigned short index)
{
    SetError(TCOMM_OK);
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    const unsigned long word = m_device->GetParDWord(index, 0);
    if (m_device->GetSuccess()) {
        value = word;
        return true;
    }
    SetError(TCOMM_TIMEOUT);
    return false;
}

bool CTargetComm::SetParDWord(unsigned long value, unsigned short index)
{
    SetError(TCOMM_OK);
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    m_device->SetParDWord(value, index, 0);
    if (m_device->GetSuccess())
        return true;
    SetError(TCOMM_TIMEOUT);
    return false;
}

// ---- command protocol

bool CTargetComm::SendCommand(unsigned short command)
{
    static const wchar_t* const kName = L"CTargetComm::SendCommand";
    AltTraceInN(kTraceCommand, L"COMMRT %s(%d)", kName, int(command));
    if (!SetParWord(command, GetCommandIPA())) {
        AltTraceInN(kTraceCommand, L"COMMRT %s(%d) (ERR SetPar)", kName, int(command));
        return false;
    }
    // The clock starts after the command word is written, so a slow write does not use up the
    // waiting time. A steady clock keeps the wait right when the system time is changed.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Tested before each poll, so a time-out of 0 fails without reading once. The limit is not
        // checked during a read, so a read that blocks can carry the wait past it. With 2000 ms
        // and a 10 ms pause there are at most about 200 polls.
        if (elapsed.count() >= m_commandTimeOutMs) {
            SetError(TCOMM_TIMEOUT);
            AltTraceInN(kTraceCommand, L"COMMRT %s(%d) (TCOMM_TIMEOUT)", kName, int(command));
            return false;
        }
        unsigned short word = 0;
        // A word that is neither a refusal nor an acknowledgement, such as the command itself
        // still standing there, falls through to the pause and the next poll.
        if (GetParWord(word, GetCommandIPA())) {
            if (NackReceived(command, word)) {
                SetError(TCOMM_INVCOMMAND);
                AltTraceInN(kTraceCommand, L"COMMRT %s(%d) (TCOMM_INVCOMMAND)", kName, int(command));
                return false;
            }
            if (AckReceived(command, word)) {
                SetError(TCOMM_OK);
                AltTraceInN(kTraceCommand, L"COMMRT %s(%d) (OK)", kName, int(command));
                return true;
            }
        } else if (GetErrCode() != TCOMM_TIMEOUT) {
            AltTraceInN(kTraceCommand, L"COMMRT %s(%d) (ERR GetPar)", kName, int(command));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(m_pollIntervalMs));
    }
}

bool CTargetComm::ReadCommandResponse(unsigned long& value)
{
    static const wchar_t* const kName = L"CTargetComm::ReadCommandResponse";
    AltTraceInN(kTraceCommand, L"COMMRT %s()", kName);
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    // Call this only after SendCommand has succeeded and before the next command, because commands
    // share one response parameter. On failure value stays unchanged.
    const unsigned long answer = m_device->GetParDWord(GetCommandResponseIPA(), 0);
    if (!m_device->GetSuccess()) {
        SetError(TCOMM_TIMEOUT);
        AltTraceInN(kTraceCommand, L"COMMRT %s() (TCOMM_TIMEOUT)", kName);
        return false;
    }
    value = answer;
    SetError(TCOMM_OK);
    AltTraceInN(kTraceCommand, L"COMMRT %s() (OK=%d)", kName, static_cast<long>(answer));
    return true;
}

// ---- memory helpers

bool CTargetComm::ReadInPackets(unsigned char* data, unsigned long address, unsigned long size)
{
    // A packet size of 0 from an override would keep the loop below from advancing, hence the
    // minimum of 1.
    const unsigned long packet = std::max<unsigned long>(1, GetMaxPacketSize());
    for (unsigned long at = 0; at < size; at += packet) {
        // The last piece is cut to what remains: 450 bytes with packets of 200 are read as 200,
        // 200 and 50. A size of 0 reads nothing and succeeds.
        const unsigned long piece = std::min(packet, size - at);
        if (!ReadMemory(data + at, address + at, piece))
            return false;
    }
    return true;
}

bool CTargetComm::GetTargetXmlInfo(std::wstring& text)
{
    unsigned long address = 0;
    unsigned long size = 0;
    // Each answer is fetched before the next command goes out, since the second command's answer
    // arrives in the same parameter as the first.
    if (!SendCommand(kCmdSysInfoAddress) || !ReadCommandResponse(address) || !SendCommand(kCmdSysInfoSize) ||
        !ReadCommandResponse(size))
        return false;
    // The size comes from the target: a corrupt one must not make us allocate or read without bound.
    if (size > kMaxSysInfoBytes)
        return false;
    std::string bytes(size, '\0');
    if (!ReadInPackets(reinterpret_cast<unsigned char*>(bytes.data()), address, size))
        return false;
    // Cuts the text at its first zero byte, so padding after it is dropped. The string's own
    // terminator stops strlen when the target sent no zero.
    bytes.resize(std::strlen(bytes.c_str()));
    text.assign(bytes.begin(), bytes.end()); // 8-bit text, byte by byte
    return true;
}

bool CTargetComm::ReadVar(void* data, unsigned long address, unsigned short size, unsigned long count)
{
    auto* bytes = static_cast<unsigned char*>(data);
    // Without a byte-order difference, or with one-byte elements, there is nothing to swap and the
    // whole array goes in one read.
    if (!m_bigEndian || size < 2)
        return ReadMemory(bytes, address, static_cast<unsigned long>(size) * count);
    // Element by element, each one is read and then reversed where it lies. When a read fails, the
    // elements before it are already in the caller's buffer.
    for (unsigned long k = 0; k < count; ++k) {
        if (!ReadMemory(bytes + k * size, address + k * size, size))
            return false;
        ReverseElements(bytes + k * size, size, 1);
    }
    return true;
}

bool CTargetComm::WriteVar(void* data, unsigned long address, unsigned short size, unsigned long count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!m_bigEndian || size < 2)
        return WriteMemory(bytes, address, static_cast<unsigned long>(size) * count);
    // Reversal happens in a scratch copy, so the caller's data keeps host order. When a write
    // fails, earlier elements have already been changed in the target.
    std::vector<unsigned char> element(size);
    for (unsigned long k = 0; k < count; ++k) {
        std::memcpy(element.data(), bytes + k * size, size);
        ReverseElements(element.data(), size, 1);
        if (!WriteMemory(element.data(), address + k * size, size))
            return false;
    }
    return true;
}

bool CTargetComm::ReadTargetInfoMemory(unsigned char* buffer, unsigned long address, bool extension)
{
    // The extension directly follows the main part: for an information address of 0x1000, the main
    // part is 60 bytes from 0x1000 and the extension 64 bytes from 0x103C.
    return ReadMemory(buffer, extension ? address + sizeof(_TARGETADDRS) : address,
                      extension ? sizeof(_TARGETEXT) : sizeof(_TARGETADDRS));
}

bool CTargetComm::TestTarget(const wchar_t*)
{
    unsigned long scratch = 0;
    // Being able to read the code id counts as proof of a working target; the id itself is
    // dropped. The base GetCodeId returns false, so this test fails unless a protocol overrides
    // one of the two.
    return GetCodeId(scratch);
}

// ---- target records

bool CTargetComm::GetTargetInfo(_TARGETADDRS_EX& info)
{
    // Only 0xFFFFFFFF means unknown. The initial value 0 passes as an address, so a protocol has
    // to set the member before this is called.
    if (m_targetInfoAddress == kUnknownAddress) {
        SetError(TCOMM_NO_INFO_ADDRESS);
        return false;
    }
    unsigned char buffer[sizeof(_TARGETADDRS_EX)] = {};
    if (!ReadTargetInfoMemory(buffer, m_targetInfoAddress, false))
        return false;
    CTargetAddresses main;
    FromTarget(main, buffer);
    info.t = main.GetData();
    // Bit 0 of targId tells whether an extension follows, so the main part must be read and
    // converted first. Without the bit, info.e gets the values of a newly built extension rather
    // than whatever the caller's record held.
    if (info.t.targId & 1u) {
        if (!ReadTargetInfoMemory(buffer + sizeof(_TARGETADDRS), m_targetInfoAddress, true))
            return false;
        CTargetAddressesExtension extension;
        FromTarget(extension, buffer + sizeof(_TARGETADDRS));
        info.e = extension.GetData();
    } else {
        info.e = CTargetAddressesExtension().GetData();
    }
    return true;
}

bool CTargetComm::GetFullMemoId(unsigned long& id)
{
    _TARGETADDRS_EX info{};
    // Reads the information from the target afresh instead of using m_targetInfo, so the id is
    // current and the held record stays untouched.
    if (!GetTargetInfo(info))
        return false;
    id = info.t.memoId;
    return true;
}

bool CTargetComm::GetFunctionRecord(unsigned long index, _PLCIEC_FCNREC& record, unsigned long count,
                                    unsigned long tableAddress)
{
    // Checked before the address is formed, so a read cannot run past the table. The last valid
    // index is count - 1, and a count of 0 refuses every index.
    if (index >= count) {
        SetError(TCOMM_RECORD_INDEX);
        return false;
    }
    unsigned char buffer[kFunctionRecordSize];
    // Records lie back to back, 36 bytes each, so index 3 starts 108 bytes into the table.
    if (!ReadMemory(buffer, tableAddress + kFunctionRecordSize * index, kFunctionRecordSize))
        return false;
    CFunctionRecord converted;
    FromTarget(converted, buffer);
    record = converted.GetData();
    return true;
}

bool CTargetComm::GetFunctionRecord(unsigned long index, _PLCIEC_FCNREC& record, const _TARGETADDRS_EX& info)
{
    return GetFunctionRecord(index, record, info.t.numFunctionRec, info.t.addrFunctionTab);
}

bool CTargetComm::GetTaskRecord(unsigned long index, _PLCIEC_TASKDEF& record, _TARGETADDRS_EX& info)
{
    // Count and table address both come from the extension part, so info must have been filled by
    // GetTargetInfo.
    if (index >= info.e.numTask) {
        SetError(TCOMM_RECORD_INDEX);
        return false;
    }
    unsigned char buffer[kTaskRecordSize];
    if (!ReadMemory(buffer, info.e.addrTaskTab + kTaskRecordSize * index, kTaskRecordSize))
        return false;
    CTaskRecord converted;
    FromTarget(converted, buffer);
    record = converted.GetData();
    return true;
}

bool CTargetComm::GetDataBlockRecord(unsigned long index, CImgFile& image)
{
    // Count and table address come from the image, not from m_targetInfo, so the image must have
    // been given its target information before this call.
    const _TARGETADDRS_EX& info = image.GetTargetInfo();
    if (index >= info.t.numDataBlockRec) {
        SetError(TCOMM_DATABLOCK_INDEX);
        return false;
    }
    const bool extended = image.HasExtendedDataBlockRecords();
    // The stride depends on the image's layout: record 10 starts at byte 140 with 14-byte records
    // and at byte 160 with 16-byte ones. The buffer has the larger size and fits both.
    const unsigned long size = extended ? sizeof(_DATABLOCKREC_EXT) : sizeof(_DATABLOCKREC);
    unsigned char buffer[sizeof(_DATABLOCKREC_EXT)];
    if (!ReadMemory(buffer, info.t.addrDataBlockTab + size * index, size)) {
        // Replaces the code left by ReadMemory, so callers see a record error whatever the
        // underlying cause was.
        SetError(TCOMM_READ_RECORD);
        return false;
    }
    if (extended) {
        CDataBlockRecordExt record;
        FromTarget(record, buffer);
        image.AddDataBlockRec(record.GetData());
    } else {
        CDataBlockRecord record;
        FromTarget(record, buffer);
        image.AddDataBlockRec(record.GetData());
    }
    return true;
}

bool CTargetComm::UploadTables(CImgFile& image)
{
    // A copy, so the loop bounds and the function table address hold still while records are added
    // to the image.
    const _TARGETADDRS_EX info = image.GetTargetInfo();
    for (unsigned long i = 0; i < info.t.numDataBlockRec; ++i)
        if (!GetDataBlockRecord(i, image)) {
            AppendLog(fmt::sprintf(L"Failed to get data block record no. %d\n", i));
            return false;
        }
    for (unsigned long j = 0; j < info.t.numFunctionRec; ++j) {
        _PLCIEC_FCNREC record{};
        if (!GetFunctionRecord(j, record, info)) {
            AppendLog(fmt::sprintf(L"Failed to get function record no. %d\n", j));
            return false;
        }
        image.AddEmbeddedBlockRec(record);
    }
    return true;
}

bool CTargetComm::CheckTargetInfo(CPlcFile& codeFile)
{
    // Refreshes the held target information first, so the file is compared with the target as it
    // is now.
    if (!GetTargetInfo(m_targetInfo))
        return false;
    _TARGETADDRS_EX fileInfo{};
    if (!codeFile.GetTargetInformation(fileInfo)) {
        SetError(TCOMM_NO_TARGET_INFO);
        return false;
    }
    if (fileInfo.t.memoId != m_targetInfo.t.memoId) {
        SetError(TCOMM_MEMOID);
        return false;
    }
    if (fileInfo.t.addrCode != m_targetInfo.t.addrCode) {
        SetError(TCOMM_CODE_ADDRESS);
        return false;
    }
    return true;
}

// Returns 6 when the target cannot be read or written, 4 when the code file cannot be opened or
// lacks the needed information, and 3 when the memory-layout ids differ. It returns 0 without
// writing or asking when the target lacks the task-control flag; otherwise the answer is that of
// DownloadRequest.
unsigned short CTargetComm::CanDownload(CPlcFile& codeFile)
{
    if (!GetTargetInfo(m_targetInfo))
        return 6;
    if ((m_targetInfo.t.targId & CImgFile::TF_TASK_CONTROL_BITS) == 0)
        return 0;
    if (!codeFile.IsOpen() && !codeFile.OpenForRead())
        return 4;
    _TASKCTRLBITS bits{};
    _TARGETADDRS_EX fileInfo{};
    if (!codeFile.GetTaskInformation(bits) || !codeFile.GetTargetInformation(fileInfo))
        return 4;
    // This comparison has to come before the write below, so that control bits made for another
    // memory layout never reach the target.
    if (fileInfo.t.memoId != m_targetInfo.t.memoId)
        return 3;
    const std::vector<unsigned char> bytes = ToTarget(CTaskCtrlBits(bits));
    // Exactly 200 bytes are taken from the converted data, so ToTarget must yield at least that
    // many. The bits go out before DownloadRequest.
    if (!WriteMemory(bytes.data(), m_targetInfo.e.addrTaskCtrlBits, kTaskCtrlBitsSize))
        return 6;
    return DownloadRequest();
}

bool CTargetComm::DownloadFile(CPlcFile& codeFile)
{
    if (!codeFile.IsOpen() && !codeFile.OpenForRead())
        return false;
    // Opening the file is the only common step; the transfer belongs to the protocol, as the base
    // WriteCode refuses.
    return WriteCode(codeFile);
}

bool CTargetComm::UploadImage(const wchar_t* path, CImgFile& image)
{
    // A wstring must not be built from a null pointer, so a null path is replaced first.
    const std::wstring file = path ? path : L"";
    m_connLog = L"\nLog of image upload.\n";
    // Loaded before anything is asked of the target, because the header options in the image
    // decide below which ids and which source area are fetched.
    image.LoadFile(file);
    // A failure that says the link is gone leaves the image file as it was: nothing was learned about the
    // target. Any other failure marks it invalid, since the target no longer matches it.
    auto fail = [&] {
        const int error = GetErrCode();
        if (error != TCOMM_NO_DEVICE && error != TCOMM_TIMEOUT && error != TCOMM_LINK_CLOSED)
            image.Invalidate(file);
        return false;
    };
    const unsigned long address = GetDownloadAddress();
    AppendLog(fmt::sprintf(L"Download address: %08X\n", address));
    if (address == kUnknownAddress)
        return fail();
    image.SetCodeAddress(std::uint32_t(address));

    // Read into a local record, since GetTargetInfo fills the main part before it reads the
    // extension; a failure in between would leave m_targetInfo half replaced.
    _TARGETADDRS_EX local{};
    if (!GetTargetInfo(local)) {
        AppendLog(L"Failed to get target info\n");
        return fail();
    }
    m_targetInfo = local;
    image.SetTargetInfo(local);
    image.SetTargetFlags(m_targetFlags);

    // The protocol must have set m_targetFlags before the upload. With the initial 0 this is
    // false, so no ids are read and the source area is set to 0, 0.
    const bool reportsIds = (m_targetFlags & CImgFile::TF_EXTENDED_FLAGS_VALID) != 0;
    if (reportsIds &&
        (image.HasHeaderOption(CImgFile::HO_EXE_MEMORY_ID) || image.HasHeaderOption(CImgFile::HO_FULL_MEMORY_ID))) {
        unsigned long id = 0;
        // Either option causes both ids to be requested. A failed request does not stop the
        // upload; the image then keeps the id it has.
        if (GetExeMemoId(id))
            image.SetExeMemoID(std::uint32_t(id));
        if (GetFullMemoId(id))
            image.SetFullMemoID(std::uint32_t(id));
    }
    // A target that takes its sources apart from the code keeps them in a source area of its own: ask for it
    // even when the image file did not name one yet (a first upload), so that the build writes the source
    // package the download then sends.
    const bool separateSources =
        reportsIds && (local.e.extOptions & CImgFile::XF_SEPARATE_SOURCE_DOWNLOAD) != 0;
    if (separateSources && !image.HasHeaderOption(CImgFile::HO_SOURCE_AREA)) {
        unsigned long areaAddress = 0;
        unsigned long areaSize = 0;
        // An answer alone is not enough: a size of 0 or the unknown address means there is no
        // usable area, and the option stays off.
        if (GetSourceAreaAddress(areaAddress) && GetSourceAreaSize(areaSize) && areaSize != 0 &&
            areaAddress != kUnknownAddress) {
            image.SetHeaderOptions(image.GetHeaderOptions() | CImgFile::HO_SOURCE_AREA);
            image.SetOnBoardSourceCode(true);
        }
        // This probe may fail without harm, so its error is wiped. Left standing, it could be
        // taken by fail() for the cause of a later failure that sets no code of its own.
        SetError(TCOMM_OK);
    }
    // Tests the option again, so an area just found is handled like one the image already named.
    // From here on, failing to get its address or size ends the upload.
    if (reportsIds && image.HasHeaderOption(CImgFile::HO_SOURCE_AREA)) {
        unsigned long areaAddress = 0;
        unsigned long areaSize = 0;
        if (!GetSourceAreaAddress(areaAddress) || !GetSourceAreaSize(areaSize)) {
            AppendLog(L"Failed to get source area address\n");
            return fail();
        }
        image.SetSourceArea(std::uint32_t(areaAddress), std::uint32_t(areaSize));
    } else {
        // Clears an area left from the loaded image when it no longer applies.
        image.SetSourceArea(0, 0);
    }

    AppendLog(L"Getting data records\n");
    if (local.t.numDataBlockRec > kMaxDataBlockRecords) {
        SetError(TCOMM_READ_RECORD);
        return fail();
    }
    // UploadTables only adds records, so the loaded ones must go first or they would appear beside
    // the new ones.
    image.RemoveDataBlockRecs();
    image.RemoveEmbeddedBlockRecs();
    if (!UploadTables(image))
        return fail();

    std::vector<_PLCIEC_TASKDEF> tasks;
    for (unsigned long i = 0; i < local.e.numTask; ++i) {
        _PLCIEC_TASKDEF record{};
        // Uses the same local record as the rest of the upload, so count and table address belong
        // to one reading of the target.
        if (!GetTaskRecord(i, record, local)) {
            AppendLog(fmt::sprintf(L"Failed to get task record no. %d\n", i));
            return fail();
        }
        tasks.push_back(record);
    }
    image.SetTaskRecs(tasks);
    AppendLog(L"Upload completed\n");
    // Reached only when every required read has succeeded, so a partly collected set of tables is
    // not written as a finished image.
    return image.CreateFile(file);
}

// Refreshes the code address alone and keeps the rest of the loaded image. Unlike UploadImage, a
// failure here just returns and does not invalidate the image.
bool CTargetComm::UpdateImage(const wchar_t* path, CImgFile& image)
{
    const std::wstring file = path ? path : L"";
    m_connLog = L"\nLog of image update.\n";
    image.LoadFile(file);
    const unsigned long address = GetDownloadAddress();
    if (address == kUnknownAddress)
        return false;
    AppendLog(fmt::sprintf(L"Download address: %08X\n", address));
    image.SetCodeAddress(std::uint32_t(address));
    AppendLog(L"Update completed\n");
    return image.CreateFile(file);
}

bool CTargetComm::GetDynamicAddresses(bool readTables, _DYNAMIC_ADDRESSES& record, std::vector<unsigned long>& first,
                                      std::vector<unsigned long>& second)
{
    unsigned long address = 0;
    // The command's answer is the address of the 32-byte record, which in turn holds the count and
    // address of each table.
    if (!SendCommand(kCmdDynamicAddresses) || !ReadCommandResponse(address))
        return false;
    unsigned char buffer[sizeof(_DYNAMIC_ADDRESSES)];
    if (!ReadMemory(buffer, address, sizeof buffer))
        return false;
    CDynamicAddresses converted;
    FromTarget(converted, buffer);
    record = converted.GetData();
    // The record is filled by now, while both vectors stay as the caller passed them.
    if (!readTables)
        return true;
    auto readTable = [this](std::uint32_t count, std::uint32_t at, std::vector<std::uint32_t>& out) {
        if (count > kMaxDynamicEntries) {
            SetError(TCOMM_READ_RECORD);
            return false;
        }
        out.assign(count, 0);
        // An empty table succeeds without a read, so its address does not matter. ReadVar gets an
        // element size of 4, so each entry is swapped on its own for a big-endian target.
        return count == 0 || ReadVar(out.data(), at, 4, count);
    };
    // Table entries are 4 bytes, but unsigned long has 8 on some platforms, so they are read into
    // 32-bit vectors and widened afterwards.
    std::vector<std::uint32_t> a;
    std::vector<std::uint32_t> b;
    // Both tables must arrive before either output is assigned, so a failure in the second leaves
    // first and second unchanged.
    if (!readTable(record.numFirst, record.addrFirst, a) || !readTable(record.numSecond, record.addrSecond, b))
        return false;
    first.assign(a.begin(), a.end());
    second.assign(b.begin(), b.end());
    return true;
}
