/*
 * Implements the command protocol over a device link: a command word is sent, the target
 * acknowledges it, and a 32-bit response parameter carries arguments out and answers back. Connect
 * must come first, because it learns which acknowledgement scheme AckReceived and NackReceived
 * apply afterwards. Transfers ask the target for addresses and sizes through Ask, check them, then
 * hand the bytes to retrying block loops that drive the movers given to the constructor. Identity
 * questions go to a CTargetInfoCheck object. Failures are mostly returned as false with the reason
 * left in the error code, and partial transfers are not rolled back.
 */
#include "QeProjectCore/comm/RuntimeV2Comm.h"

#include <algorithm>
#include <cstring>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/TargetStruct.h"
#include "QeProjectCore/comm/TargetInfoCheck.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/store/UserInteraction.h"
#include "QeTargets/DeviceMng.h"

namespace {
// Bits 12 and 13 are free for these flags because no command of RuntimeV2Command uses them.
// Command 772 is 0x0304, so its acknowledgement is 0x1304 and its refusal 0x2304; masking either
// with 0xCFFF gives 0x0304 again.
constexpr unsigned short kAckBit = 0x1000;
constexpr unsigned short kNackBit = 0x2000;
constexpr unsigned short kAckMask = 0xCFFF;
constexpr std::uint32_t kAnnounceSize = 0x100000; // extOptions bit 20
// Bytes at the front of an uploaded package. They are read on their own first, since the size of
// the rest is taken from them.
constexpr unsigned long kPackageHeaderSize = 32;
// Largest package uploaded whatever the target reports (the limit of the package files).
constexpr unsigned long kMaxPackageBytes = 256ul << 20;

constexpr unsigned kMsgMismatch = 20150;
constexpr unsigned kMsgProcessorDiffers = 20151;
constexpr unsigned kMsgCommDiffers = 20152;
constexpr unsigned kMsgAskTargetId = 20153;
constexpr unsigned kMsgTargetIdDiffers = 20154;
constexpr unsigned kStyleYesNoExclamation = 0x34;
constexpr unsigned kStyleStop = 0x10;
constexpr int kAnswerNo = 7;

// Rounds up, so a short last block counts: 100 bytes in blocks of 32 give (100 + 31) / 32 = 4, the
// last holding 4 bytes. A block size of 0 gives 0 instead of dividing by zero.
unsigned long Blocks(unsigned long length, unsigned long blockSize)
{
    return blockSize == 0 ? 0 : (length + blockSize - 1) / blockSize;
}
} // namespace

// A null link makes the block fail like a refused write, so the retry loops need no check of their
// own. The link takes the address before the data, the reverse of this signature.
bool CLinkDownloader::WriteBlock(CDeviceMng* link, const unsigned char* data, unsigned long address,
                                 unsigned long length)
{
    return link && link->WriteBlock(address, data, length);
}

bool CLinkUploader::ReadBlock(CDeviceMng* link, unsigned char* data, unsigned long address, unsigned long length)
{
    return link && link->ReadBlock(address, data, length);
}

// The five movers are kept in unique_ptr members, so each must come from new, be a separate object
// and not be deleted by the caller. A null mover is allowed: the transfers that need it then
// return false.
CRuntimeV2Comm::CRuntimeV2Comm(unsigned short codeIdPar, unsigned short targetInfoAddrPar, unsigned short exeMemoIdPar,
                               unsigned short fullMemoIdPar, unsigned short downloadAddrPar,
                               unsigned short downloadAnswerPar, unsigned short commandPar, unsigned short responsePar,
                               const std::wstring& defaultConfig, CDownloader* code, CDownloader* source,
                               CDownloader* symbols, CUploader* sourceUp, CUploader* symbolsUp)
    : CAbstractComm(defaultConfig), m_identity(std::make_unique<CTargetInfoCheck>(this)), m_codeIdPar(codeIdPar),
      m_exeMemoIdPar(exeMemoIdPar), m_fullMemoIdPar(fullMemoIdPar), m_downloadAddrPar(downloadAddrPar),
      m_downloadAnswerPar(downloadAnswerPar), m_targetInfoAddrPar(targetInfoAddrPar), m_commandPar(commandPar),
      m_responsePar(responsePar), m_codeDownloader(code), m_sourceDownloader(source), m_symbolsDownloader(symbols),
      m_sourceUploader(sourceUp), m_symbolsUploader(symbolsUp)
{}

// Defined here and not in the header, where CTargetInfoCheck is only forward declared: destroying
// m_identity needs the complete type.
CRuntimeV2Comm::~CRuntimeV2Comm() = default;

// ---- command helpers

bool CRuntimeV2Comm::AckReceived(unsigned short command, unsigned short word)
{
    // Until Connect has read the capabilities the scheme of the target is unknown, so a changed
    // word has to be enough.
    if (!m_connected)
        return word != command;
    if (m_extendedAck)
        return (word & kAckBit) != 0 && (word & kAckMask) == command;
    // The plain scheme does not name the command, so 0 cannot be told apart from the
    // acknowledgement of another command. The extended scheme can, as it echoes the command in the
    // word.
    return word == 0;
}

bool CRuntimeV2Comm::NackReceived(unsigned short command, unsigned short word)
{
    if (m_extendedAck)
        return (word & kNackBit) != 0 && (word & kAckMask) == command;
    return word == 255;
}

// The response is read only after the command is acknowledged; before that it may still hold an
// older value. When the command fails, answer keeps what the caller put there, and several callers
// preset it for that reason.
bool CRuntimeV2Comm::Ask(unsigned short command, unsigned long& answer)
{
    return SendCommand(command) && ReadCommandResponse(answer);
}

// The argument has to be in place before the command word is written, since the target may act on
// the command at once.
bool CRuntimeV2Comm::Tell(unsigned short command, unsigned long argument)
{
    return SetParDWord(argument, m_responsePar) && SendCommand(command);
}

// Writes value only on success and sets the error code on every path, so a success also clears an
// older error.
bool CRuntimeV2Comm::GetParameter(unsigned long& value, long index)
{
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    // The read returns the value itself, and any 32-bit value may be genuine, so success has to be
    // asked separately and before another access to the link.
    const unsigned long read = m_device->GetParDWord(static_cast<unsigned short>(index), 0);
    if (!m_device->GetSuccess()) {
        SetError(TCOMM_TIMEOUT);
        return false;
    }
    value = read;
    SetError(TCOMM_OK);
    return true;
}

// ---- connection

bool CRuntimeV2Comm::Connect(bool on)
{
    // m_connected is cleared before the disconnect command so that any change of the command word
    // is accepted as its acknowledgement. The result is ignored, because the link is closed either
    // way.
    if (!on) {
        m_connected = false;
        SendCommand(RTV2_DISCONNECT);
    }
    const bool result = CAbstractComm::Connect(on);
    if (!on || !result) {
        m_connected = false;
        return result;
    }
    // The capability query runs while not connected: any change of the command word acknowledges it.
    unsigned long capabilities = 0;
    // Tell and ReadCommandResponse are used separately because this query carries an argument as
    // well as an answer, which Ask does not offer.
    if (!Tell(RTV2_CAPABILITIES, 1) || !ReadCommandResponse(capabilities))
        return false;
    // Only bit 0 is looked at: an answer of 3 turns the extended acknowledgement on, an answer of
    // 2 leaves it off. Once m_connected is set, AckReceived judges words by this choice.
    m_extendedAck = (capabilities & 1u) != 0;
    m_connected = true;
    return true;
}

// ---- parameters and small commands

bool CRuntimeV2Comm::GetCodeId(unsigned long& id)
{
    return GetParameter(id, m_codeIdPar);
}

bool CRuntimeV2Comm::GetExeMemoId(unsigned long& id)
{
    return GetParameter(id, m_exeMemoIdPar);
}

bool CRuntimeV2Comm::GetFullMemoId(unsigned long& id)
{
    return GetParameter(id, m_fullMemoIdPar);
}

// Failure is reported in the address itself as kUnknownAddress, so callers must compare against it
// before use. A successful read also refreshes m_downloadAddress.
unsigned long CRuntimeV2Comm::GetDownloadAddress()
{
    unsigned long address = 0; // without a device link GetParameter fails with 8200
    if (!GetParameter(address, m_downloadAddrPar))
        return kUnknownAddress;
    m_downloadAddress = std::uint32_t(address);
    return address;
}

// Three sources are combined: the structure read by the base class, then the memo id and the code
// address from their own parameters, which replace the fields of that structure. Any failing step
// fails the whole call, and info may then be partly filled.
bool CRuntimeV2Comm::GetTargetInfo(_TARGETADDRS_EX& info)
{
    // Cleared first so that a failure before the structure is read does not leave the flags of an
    // earlier call in force.
    m_targetFlags = 0;
    unsigned long address = 0; // without a device link GetParameter fails with 8200
    if (!GetParameter(address, m_targetInfoAddrPar))
        return false;
    m_targetInfoAddress = std::uint32_t(address);
    if (!CTargetComm::GetTargetInfo(info))
        return false;
    m_targetFlags = info.t.targId;
    unsigned long memoId = 0;
    if (!GetExeMemoId(memoId))
        return false;
    info.t.memoId = std::uint32_t(memoId);
    const unsigned long code = GetDownloadAddress();
    if (code == kUnknownAddress)
        return false;
    info.t.addrCode = std::uint32_t(code);
    SetError(TCOMM_OK);
    return true;
}

bool CRuntimeV2Comm::Reset()
{
    return SendCommand(RTV2_RESET);
}

// A failed command and an unreadable answer both return 6. The error code is TCOMM_OK only when
// the value really came from the target.
unsigned short CRuntimeV2Comm::DownloadRequest()
{
    if (!SendCommand(RTV2_DOWNLOAD_REQUEST))
        return 6;
    unsigned short answer = 0;
    if (!GetParWord(answer, m_downloadAnswerPar)) {
        SetError(TCOMM_TIMEOUT);
        return 6;
    }
    SetError(TCOMM_OK);
    return answer;
}

// The flags and the code address come from the code file, not from the connected target. Without
// any of the task control bits there is nothing to swap, which counts as success and sends no
// command.
bool CRuntimeV2Comm::SwapCodeArea(CPlcFile& codeFile)
{
    _TARGETADDRS_EX info{};
    if (!codeFile.GetTargetInformation(info))
        return false;
    if ((info.t.targId & CImgFile::TF_TASK_CONTROL_BITS) == 0)
        return true;
    return Tell(RTV2_SWAP_CODE_AREA, info.t.addrCode);
}

// The address is preset so that a refused command leaves kUnknownAddress behind and not the
// caller's old value.
bool CRuntimeV2Comm::GetSourceAreaAddress(unsigned long& address)
{
    address = kUnknownAddress;
    return Ask(RTV2_SOURCE_AREA_ADDRESS, address);
}

bool CRuntimeV2Comm::GetSourceAreaSize(unsigned long& size)
{
    size = 0;
    return Ask(RTV2_SOURCE_AREA_SIZE, size);
}

bool CRuntimeV2Comm::GetSourceCodeID(unsigned long& id)
{
    return Ask(RTV2_SOURCE_ID, id);
}

bool CRuntimeV2Comm::GetDebugSymbolsID(unsigned long& id)
{
    return Ask(RTV2_SYMBOLS_ID, id);
}

bool CRuntimeV2Comm::EndSourceCodeDownload()
{
    return SendCommand(RTV2_SOURCE_END);
}

// The buffered flag is not needed here: direct and buffered transfers end with the same command.
// The two upload brackets below ignore it likewise.
bool CRuntimeV2Comm::EndDebugSymbolsDownload(bool)
{
    return SendCommand(RTV2_SYMBOLS_END);
}

bool CRuntimeV2Comm::InitDebugSymbolsUpload(bool)
{
    return SendCommand(RTV2_SYMBOLS_UPLOAD_BEGIN);
}

bool CRuntimeV2Comm::EndDebugSymbolsUpload(bool)
{
    return SendCommand(RTV2_SYMBOLS_UPLOAD_END);
}

bool CRuntimeV2Comm::GetPlcBreakpointAddress(unsigned long& address)
{
    return Ask(RTV2_BREAKPOINT_ADDRESS, address);
}

// The mask lives in target memory. Its address is asked once and kept, while the mask itself is
// read anew on each call; the caller's variable changes only on success.
bool CRuntimeV2Comm::GetBreakpointMask(unsigned long& mask)
{
    if (m_breakpointMaskAddress == kUnknownAddress) {
        unsigned long address = 0;
        if (!Ask(RTV2_BREAKPOINT_MASK_ADDRESS, address))
            return false;
        m_breakpointMaskAddress = address;
    }
    std::uint32_t word = 0;
    if (!ReadVar(&word, m_breakpointMaskAddress, 4, 1))
        return false;
    mask = word;
    return true;
}

// The resume command takes the current mask as its argument, so nothing is sent when the mask
// cannot be read.
bool CRuntimeV2Comm::TargetRun()
{
    unsigned long mask = 0;
    return GetBreakpointMask(mask) && Tell(RTV2_BREAKPOINT_RESUME, mask);
}

// The return value says whether the target answered, and ok carries the answer. On false, ok is
// left untouched and must not be used.
bool CRuntimeV2Comm::IsPlcApplicationOk(bool& ok)
{
    unsigned long answer = 0;
    if (!Ask(RTV2_APPLICATION_OK, answer))
        return false;
    ok = answer != 0;
    return true;
}

// Only the low 16 bits are the code: an answer of 0x00020005 yields 5.
bool CRuntimeV2Comm::GetPlcApplicationErrorCode(unsigned short& code)
{
    unsigned long answer = 0;
    if (!Ask(RTV2_APPLICATION_ERROR, answer))
        return false;
    code = static_cast<unsigned short>(answer & 0xFFFF);
    return true;
}

// m_runStateAddress has three states: kUnknownAddress means not asked yet, 0 means use the
// command, and anything else is the address of the word to read directly. With enabled false
// nothing is sent and both outputs stay as they were.
bool CRuntimeV2Comm::IsPlcApplicationRunning(bool& running, bool& logsPending, bool enabled)
{
    if (!enabled)
        return false;
    if (m_runStateAddress == kUnknownAddress) {
        unsigned long address = 0;
        // A target without the run state word answers its state through command 33028 from then on.
        m_runStateAddress = Ask(RTV2_RUN_STATE_ADDRESS, address) ? address : 0;
    }
    std::uint32_t word = 0;
    if (m_runStateAddress == 0) {
        unsigned long answer = 0;
        if (!Ask(RTV2_RUN_STATE, answer))
            return false;
        word = std::uint32_t(answer);
    } else if (!ReadVar(&word, m_runStateAddress, 4, 1)) {
        return false;
    }
    // Both flags come from one word, so they belong to the same moment: 1 is running without logs,
    // 2 is stopped with logs waiting, 3 is both.
    running = (word & 1u) != 0;
    logsPending = (word & 2u) != 0;
    return true;
}

// The command answers with an address, and the record is then copied from there as a whole. A null
// record is refused before any command is sent.
bool CRuntimeV2Comm::GetRemoteLog(_PLCREMOTELOG* record)
{
    unsigned long address = 0;
    return record && Ask(RTV2_REMOTE_LOG_NEXT, address) && ReadMemory(record, address, sizeof(_PLCREMOTELOG));
}

// The answer is read but its value is not used; success means that the command was acknowledged
// and its response could be read.
bool CRuntimeV2Comm::RewindRemoteLogs()
{
    unsigned long answer = 0;
    return Ask(RTV2_REMOTE_LOG_REWIND, answer);
}

// An answer of 0 means the patch was accepted, any other value that it was not. Without the check
// nothing is sent and the call succeeds.
bool CRuntimeV2Comm::EndPatchDownload(bool withCheck)
{
    if (!withCheck)
        return true;
    unsigned long answer = 0;
    if (Ask(RTV2_PATCH_END, answer))
        return answer == 0;
    // A target that does not know the command has nothing to check; a time-out or a lost link does not
    // say the patch was taken.
    return GetErrCode() == TCOMM_INVCOMMAND;
}

// ---- identity

bool CRuntimeV2Comm::TestTarget(const wchar_t* protocolName)
{
    // The target information has to be read before its communication name can be compared. A null
    // protocol name is treated as an empty one.
    if (!m_identity->GetTargetXmlInfoStream())
        return false;
    return m_identity->GetTargetCommunication() == (protocolName ? protocolName : L"");
}

// The three checks weigh differently. A wrong processor or communication always refuses the
// target, while a differing target id alone can be accepted by the user. With always set, the
// target's data is printed even when everything matches.
bool CRuntimeV2Comm::VerifyTargetIdentity(const std::wstring& targetId, const std::wstring& processor,
                                          const std::wstring& communication, bool always, CUserInteraction* user)
{
    m_identity->GetTargetXmlInfoStream(); // a failed read leaves empty fields, which then do not match
    const bool processorOk = m_identity->CheckProcessorName(processor);
    const bool commOk = m_identity->CheckTargetCommunication(communication);
    const bool idOk = m_identity->CheckTargetID(targetId);
    if (always || !(processorOk && commOk && idOk)) {
        // Every path below that prints or asks has at least one failed check and so has passed
        // through here. That is why user is used further down without another null test.
        if (!user) {
            ProgramError("RuntimeV2Comm", __LINE__, L"identity check without user interaction");
            return false;
        }
        m_identity->PrintTargetRuntimeInfo(user);
    }
    if (processorOk && commOk) {
        if (idOk)
            return true;
        user->Print(qe::store::FormatString(kMsgTargetIdDiffers, targetId, m_identity->GetTargetID()));
        // Without someone to ask, a differing id is reported and accepted, so unattended runs
        // continue.
        if (!user->IsInteractive())
            return true;
        // Any answer other than No counts as consent.
        return user->MessageBox(qe::store::LoadString(kMsgAskTargetId), L"", kStyleYesNoExclamation) != kAnswerNo;
    }
    if (!processorOk)
        user->Print(qe::store::FormatString(kMsgProcessorDiffers, processor, m_identity->GetProcessorName()));
    if (!commOk)
        user->Print(qe::store::FormatString(kMsgCommDiffers, communication, m_identity->GetTargetCommunication()));
    user->Print(L"\n");
    if (user->IsInteractive())
        user->MessageBox(qe::store::LoadString(kMsgMismatch), L"", kStyleStop);
    return false;
}

// This and the following forwarders are virtual, but VerifyTargetIdentity calls m_identity
// directly, so overriding one of them in a derived class does not change that check.
bool CRuntimeV2Comm::CheckProcessorName(const std::wstring& name)
{
    return m_identity->CheckProcessorName(name);
}
std::wstring CRuntimeV2Comm::GetProcessorName()
{
    return m_identity->GetProcessorName();
}
bool CRuntimeV2Comm::CheckTargetCommunication(const std::wstring& name)
{
    return m_identity->CheckTargetCommunication(name);
}
std::wstring CRuntimeV2Comm::GetTargetCommunication()
{
    return m_identity->GetTargetCommunication();
}
bool CRuntimeV2Comm::CheckTargetID(const std::wstring& id)
{
    return m_identity->CheckTargetID(id);
}
std::wstring CRuntimeV2Comm::GetTargetID()
{
    return m_identity->GetTargetID();
}
void CRuntimeV2Comm::PrintTargetRuntimeInfo(CUserInteraction* user)
{
    m_identity->PrintTargetRuntimeInfo(user);
}

// ---- block movers

bool CRuntimeV2Comm::DownloadWithRetry(const unsigned char* data, unsigned long length, CDownloader& downloader,
                                       unsigned long address)
{
    // At least 1, because a block size of 0 would keep the loop below from advancing. For 70 bytes
    // and a block size of 32 the pieces are 32, 32 and 6 bytes, written at address, address + 32
    // and address + 64. A length of 0 writes nothing and succeeds.
    const unsigned long blockSize = std::max(1u, downloader.GetBlockSize());
    std::vector<unsigned char> buffer(blockSize);
    for (unsigned long at = 0; at < length; at += blockSize) {
        const unsigned long piece = std::min(blockSize, length - at);
        // Zeroing first keeps bytes of the previous block from trailing a short last piece, should
        // a mover look at the whole block.
        std::fill(buffer.begin(), buffer.end(), 0);
        std::memcpy(buffer.data(), data + at, piece);
        // The second attempt repeats the same piece at the same address. Two failures end the
        // transfer, and the blocks already written stay in the target.
        if (!downloader.WriteBlock(m_device, buffer.data(), address, piece) &&
            !downloader.WriteBlock(m_device, buffer.data(), address, piece)) {
            SetError(TCOMM_WRITE_BLOCK);
            return false;
        }
        // Counts accepted pieces only. WriteCode resets the counter, so there it totals the code
        // and its auxiliary areas.
        m_bytesWritten += piece;
        address += piece;
    }
    return true;
}

bool CRuntimeV2Comm::UploadWithRetry(std::vector<unsigned char>& bytes, unsigned long length, CUploader& uploader,
                                     unsigned long address)
{
    const unsigned long blockSize = std::max(1u, uploader.GetBlockSize());
    // Sized by the smaller of block and request, so a large block size costs no memory for a short
    // read; the inner maximum keeps the buffer non-empty for a length of 0.
    std::vector<unsigned char> buffer(std::min(blockSize, std::max(length, 1ul)));
    for (unsigned long at = 0; at < length; at += blockSize) {
        const unsigned long piece = std::min(blockSize, length - at);
        if (!uploader.ReadBlock(m_device, buffer.data(), address + at, piece) &&
            !uploader.ReadBlock(m_device, buffer.data(), address + at, piece)) {
            SetError(TCOMM_SOURCE_UPLOAD);
            return false;
        }
        m_bytesRead += piece;
        // Appends and never clears, which lets BufferedUpload collect one package over several
        // calls. After a failure the pieces already read remain in bytes.
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + long(piece));
    }
    return true;
}

// Each part is written to the same buffer address, so the target has to take one before the next
// overwrites it. 1000 bytes through a buffer of 400 go as 400, 400 and 200, each followed by a
// command giving its length.
bool CRuntimeV2Comm::BufferedDownload(const std::vector<unsigned char>& bytes, CDownloader& downloader,
                                      unsigned long bufferAddress, unsigned long bufferSize)
{
    const unsigned long n = static_cast<unsigned long>(bytes.size());
    const unsigned long blocks = Blocks(n, bufferSize);
    for (unsigned long b = 0; b < blocks; ++b) {
        const unsigned long at = b * bufferSize;
        const unsigned long length = std::min(bufferSize, n - at);
        if (!DownloadWithRetry(bytes.data() + at, length, downloader, bufferAddress) ||
            !Tell(RTV2_SYMBOLS_TAKE_BLOCK, length))
            return false;
    }
    return true;
}

// Reverse order of BufferedDownload: the target is first told to fill its buffer with the given
// length, and only then is the buffer read.
bool CRuntimeV2Comm::BufferedUpload(std::vector<unsigned char>& bytes, unsigned long length, CUploader& uploader,
                                    unsigned long bufferAddress, unsigned long bufferSize)
{
    const unsigned long blocks = Blocks(length, bufferSize);
    for (unsigned long b = 0; b < blocks; ++b) {
        const unsigned long rest = length - b * bufferSize;
        const unsigned long blockLength = std::min(bufferSize, rest);
        if (!Tell(RTV2_SYMBOLS_FILL_BLOCK, blockLength)) {
            SetError(TCOMM_INVCOMMAND);
            return false;
        }
        if (!UploadWithRetry(bytes, blockLength, uploader, bufferAddress)) {
            // Replaces the source upload error that UploadWithRetry has set, which would mislead
            // when symbols are being read.
            SetError(TCOMM_READ_RECORD);
            return false;
        }
    }
    return true;
}

// ---- code

bool CRuntimeV2Comm::PrepareDownload(CPlcFile* codeFile)
{
    // The file's options decide the form: without the announce bit a bare command is enough, with
    // it the download size is sent and the target's answer decides. A file that is not open
    // announces 0.
    _TARGETADDRS_EX info{};
    if (!codeFile || !codeFile->GetTargetInformation(info)) {
        SetError(TCOMM_NO_TARGET_INFO);
        return false;
    }
    if ((info.e.extOptions & kAnnounceSize) == 0)
        return SendCommand(RTV2_PREPARE_DOWNLOAD);
    const unsigned long size = codeFile->IsOpen() ? codeFile->GetDownloadSize() : 0;
    if (!Tell(RTV2_PREPARE_DOWNLOAD, size))
        return false;
    // Preset to 1, the refusing value, so an answer that never arrives cannot pass for consent.
    unsigned long answer = 1;
    if (ReadCommandResponse(answer) && answer != 1)
        return true;
    SetError(TCOMM_PREPARE_REFUSED);
    return false;
}

bool CRuntimeV2Comm::WriteCode(CPlcFile& codeFile)
{
    m_bytesWritten = 0;
    if (!m_codeDownloader)
        return false;
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    // Asked from the target for every download rather than taken from m_downloadAddress, and
    // before the code is converted, so an unreachable target fails early.
    const unsigned long address = GetDownloadAddress();
    if (address == kUnknownAddress)
        return false;
    std::vector<unsigned char> bytes = ToTarget(codeFile);
    // A code file read only for its records has no download stream yet.
    if (bytes.empty() && codeFile.OpenForRead())
        bytes = ToTarget(codeFile);
    if (bytes.empty()) {
        SetError(TCOMM_NO_TARGET_INFO); // the code file cannot be read
        return false;
    }
    if (!DownloadWithRetry(bytes.data(), static_cast<unsigned long>(bytes.size()), *m_codeDownloader, address))
        return false;
    SetError(TCOMM_OK);
    // Auxiliary areas follow the main code, each to its own base address and in the target's byte
    // order. The byte vector is reused, hence the clear at the top of the loop.
    for (int i = 0; i < codeFile.GetNumAuxAreas(); ++i) {
        bytes.clear();
        if (m_bigEndian)
            codeFile.GetBigEndianData(i, bytes);
        else
            codeFile.GetLittleEndianData(i, bytes);
        if (!DownloadWithRetry(bytes.data(), static_cast<unsigned long>(bytes.size()), *m_codeDownloader,
                               codeFile.GetAuxAreaBaseAddress(i)))
            return false;
        SetError(TCOMM_OK);
    }
    return true;
}

// ---- source archive

bool CRuntimeV2Comm::InitSourceCodeDownload(CPlcTargetSourceFile* file)
{
    // The begin command is sent only after the target has reported an area at least as large as
    // the archive. An area that cannot be read and one that is too small give the same error.
    // Without a file the size is 0 and any reported area will do.
    const unsigned long size = file ? file->GetDownloadSize() : 0;
    Tell(RTV2_SOURCE_SIZE, size); // a target that takes no announcement still takes the archive
    unsigned long area = 0;
    if (GetSourceAreaSize(area) && area >= size)
        return SendCommand(RTV2_SOURCE_BEGIN);
    SetError(TCOMM_SOURCE_AREA);
    return false;
}

// Moves the bytes only; the begin and end commands are sent by InitSourceCodeDownload and
// EndSourceCodeDownload. A closed file is opened on demand.
bool CRuntimeV2Comm::DownloadSourceCode(CPlcTargetSourceFile* file)
{
    if (!m_sourceDownloader || !file)
        return false;
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    unsigned long address = 0;
    if (!GetSourceAreaAddress(address) || !(file->IsOpen() || file->Open()))
        return false;
    std::unique_ptr<CEndiannessAgnosticSerializable> archive(file->CreateEndiannessAgnosticSerializable());
    if (!archive)
        return false;
    const std::vector<unsigned char> bytes = ToTarget(*archive);
    if (!DownloadWithRetry(bytes.data(), static_cast<unsigned long>(bytes.size()), *m_sourceDownloader, address))
        return false;
    SetError(TCOMM_OK);
    return true;
}

bool CRuntimeV2Comm::UploadSourceCode(CPlcTargetSourceFile& file)
{
    if (!m_sourceUploader)
        return false;
    m_bytesRead = 0;
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    // Gives every failure from here on the same error code, overwriting the more specific one a
    // helper may have set.
    auto fail = [this] {
        SetError(TCOMM_SOURCE_UPLOAD);
        return false;
    };
    unsigned long address = 0;
    unsigned long area = 0;
    if (!GetSourceAreaAddress(address) || !GetSourceAreaSize(area))
        return fail();
    unsigned char raw[kPackageHeaderSize];
    if (!m_sourceUploader->ReadBlock(m_device, raw, address, kPackageHeaderSize))
        return fail();
    CCImgSourceHeader header;
    FromTarget(header, raw);
    if (!header.IsValid())
        return fail();
    // The test for an area below 32 bytes has to come before the subtraction, which is unsigned
    // and would wrap to a huge limit. An area of 65536 bytes allows at most 65504 bytes after the
    // header.
    const unsigned long size = header.GetSourceCodeSize();
    m_targetSourceSize = size;
    // The size comes from the target: an archive cannot be larger than the area that holds it.
    if (area < kPackageHeaderSize || size > area - kPackageHeaderSize || size > kMaxPackageBytes)
        return fail();
    std::vector<unsigned char> bytes; // grows as the blocks arrive
    // The header has already been read, so this starts 32 bytes further on and fetches just the
    // archive data.
    if (!UploadWithRetry(bytes, size, *m_sourceUploader, address + kPackageHeaderSize))
        return fail();
    // Reached only when all blocks have arrived, so an interrupted upload writes nothing to the
    // file.
    if (!file.WriteFile(header.GetData(), bytes))
        return fail();
    SetError(TCOMM_OK);
    return true;
}

// ---- debug symbols

bool CRuntimeV2Comm::InitDebugSymbolsDownload(bool buffered, CPlcTargetDebugSymbolsFile* file)
{
    // A buffered transfer skips this check, since the package does not go straight into the area.
    // Without a file at least the header must fit.
    if (!buffered) {
        unsigned long area = 0;
        if (!Ask(RTV2_SYMBOLS_AREA_SIZE, area))
            return false;
        if (area < (file ? file->GetDownloadSize() : kPackageHeaderSize)) {
            SetError(TCOMM_SYMBOLS_AREA);
            return false;
        }
    }
    // Preset to a refusal; the target has to answer exactly 0 before the begin command is sent.
    unsigned long answer = 1;
    if (!Ask(RTV2_SYMBOLS_MAY_BEGIN, answer) || answer != 0)
        return false;
    return SendCommand(RTV2_SYMBOLS_BEGIN);
}

bool CRuntimeV2Comm::DownloadDebugSymbols(bool buffered, CPlcTargetDebugSymbolsFile* file)
{
    if (!m_symbolsDownloader || !file)
        return false;
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return false;
    }
    // The whole package is converted to the target's byte order up front, so both ways of moving
    // it send the same bytes.
    const std::vector<unsigned char> bytes = ToTarget(*file);
    if (buffered) {
        unsigned long bufferAddress = 0;
        unsigned long bufferSize = 0;
        if (!Ask(RTV2_SYMBOLS_BUFFER_ADDRESS, bufferAddress) || !Ask(RTV2_SYMBOLS_BUFFER_SIZE, bufferSize))
            return false;
        if (!BufferedDownload(bytes, *m_symbolsDownloader, bufferAddress, bufferSize))
            return false;
        SetError(TCOMM_OK);
        return true;
    }
    unsigned long address = 0;
    if (!Ask(RTV2_SYMBOLS_AREA_ADDRESS, address))
        return false;
    if (!DownloadWithRetry(bytes.data(), static_cast<unsigned long>(bytes.size()), *m_symbolsDownloader, address))
        return false;
    SetError(TCOMM_OK);
    return true;
}

// Returns a new object that is not kept here, so the caller has to delete it; null means failure,
// with the reason in the error code where one was set.
CPlcTargetDebugSymbolsFile* CRuntimeV2Comm::UploadDebugSymbols(bool buffered)
{
    if (!m_symbolsUploader)
        return nullptr;
    if (!m_device) {
        SetError(TCOMM_NO_DEVICE);
        return nullptr;
    }
    m_bytesRead = 0;
    auto fail = [this](int error) -> CPlcTargetDebugSymbolsFile* {
        SetError(error);
        return nullptr;
    };
    // The header has an address of its own and is read first just to validate it and learn the
    // size. Its bytes are fetched again with the package.
    unsigned long headerAddress = 0;
    if (!Ask(RTV2_SYMBOLS_HEADER_ADDRESS, headerAddress))
        return fail(TCOMM_INVCOMMAND);
    unsigned char raw[kPackageHeaderSize];
    if (!m_symbolsUploader->ReadBlock(m_device, raw, headerAddress, kPackageHeaderSize))
        return fail(TCOMM_READ_RECORD);
    CCImgDebugSymbolsHeader header;
    FromTarget(header, raw);
    if (!header.IsValid())
        return fail(TCOMM_READ_RECORD);
    const unsigned long size = header.GetDebugSymbolsSize();
    m_targetSourceSize = size;
    // The area holds the whole package, header first; its size comes from the target and cannot exceed
    // the debug-symbol area.
    unsigned long area = 0;
    if (!Ask(RTV2_SYMBOLS_AREA_SIZE, area) || area < kPackageHeaderSize || size > area - kPackageHeaderSize ||
        size > kMaxPackageBytes)
        return fail(TCOMM_READ_RECORD);
    // Unlike the source upload, the header is part of what is transferred. The sum cannot
    // overflow, because size was limited to 256 MiB just above.
    const unsigned long total = size + kPackageHeaderSize;
    std::vector<unsigned char> bytes; // grows as the blocks arrive
    if (buffered) {
        unsigned long bufferAddress = 0;
        unsigned long bufferSize = 0;
        if (!Ask(RTV2_SYMBOLS_BUFFER_ADDRESS, bufferAddress) || !Ask(RTV2_SYMBOLS_BUFFER_SIZE, bufferSize))
            return fail(TCOMM_INVCOMMAND);
        if (!BufferedUpload(bytes, total, *m_symbolsUploader, bufferAddress, bufferSize))
            return fail(TCOMM_READ_RECORD);
    } else {
        unsigned long areaAddress = 0;
        if (!Ask(RTV2_SYMBOLS_AREA_ADDRESS, areaAddress))
            return fail(TCOMM_INVCOMMAND);
        if (!UploadWithRetry(bytes, total, *m_symbolsUploader, areaAddress))
            return fail(TCOMM_READ_RECORD);
    }
    // Created only after the transfer is complete, so no failure path has an object to release.
    // The bytes are still in the target's order, which selects the setter.
    auto* file = new CPlcTargetDebugSymbolsFile();
    if (m_bigEndian)
        file->SetBigEndianData(bytes);
    else
        file->SetLittleEndianData(bytes);
    SetError(TCOMM_OK);
    return file;
}

// ---- tables

bool CRuntimeV2Comm::UploadTables(CImgFile& image)
{
    if (!CTargetComm::UploadTables(image))
        return false;
    unsigned long mask = 0;
    if (!Ask(RTV2_PLUGIN_TABLE_MASK, mask))
        return true; // no plug-in tables
    // Bit i of the mask stands for plug-in i, and its commands are the four base words plus i. A
    // mask of 5 selects plug-ins 0 and 2, and plug-in 2 is asked with 1154, 1186, 1218 and 1250.
    // The bases lie 32 apart, so an index above 31 would run into the next group.
    for (unsigned i = 0; i < 32; ++i) {
        if ((mask & (1ul << i)) == 0)
            continue;
        unsigned long count = 0;
        unsigned long table = 0;
        if (!Ask(static_cast<unsigned short>(RTV2_PLUGIN_DATA_BLOCK_COUNT + i), count))
            return false;
        if (count != 0) {
            if (!Ask(static_cast<unsigned short>(RTV2_PLUGIN_DATA_BLOCK_TABLE + i), table))
                return false;
            for (unsigned long j = 0; j < count; ++j)
                if (!GetDataBlockRecord(j, image)) {
                    AppendLog(fmt::sprintf(L"Failed to get data block record no. %d of plug-in no. %d\n", j, i));
                    return false;
                }
        }
        // count is reused for the functions from here on. A plug-in without functions is skipped
        // before its table address is asked.
        if (!Ask(static_cast<unsigned short>(RTV2_PLUGIN_FUNCTION_COUNT + i), count))
            return false;
        if (count == 0)
            continue;
        if (!Ask(static_cast<unsigned short>(RTV2_PLUGIN_FUNCTION_TABLE + i), table))
            return false;
        for (unsigned long j = 0; j < count; ++j) {
            // A fresh zeroed record for each entry keeps fields of the previous function from
            // carrying over. Records already added to the image stay there when a later one fails.
            _PLCIEC_FCNREC record{};
            if (!GetFunctionRecord(j, record, count, table)) {
                AppendLog(fmt::sprintf(L"Failed to get function record no. %d of plug-in no. %d\n", j, i));
                return false;
            }
            image.AddEmbeddedBlockRec(record);
        }
    }
    return true;
}
