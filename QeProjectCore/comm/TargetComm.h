#pragma once
// The protocol object of one connection, made by a target plug-in (AllocateTargetComm). The communication
// manager owns it and calls it only under its lock; the plain getters are read without the lock.
//
// The order of the virtual operations below is the binary interface that target plug-ins compile against:
// add nothing in between, change no signature. The base answers for a protocol that says nothing special;
// it carries the command protocol over the device link's parameter words, element-wise variable access,
// the target's system-information text and the target records (target information, function, data-block
// and task records, code-file check, download permission, image upload and update, dynamic addresses).
//
// Command protocol: a command word is written to the command parameter; the target acknowledges by
// changing it (AckReceived) or refuses (NackReceived, tested first); a 32-bit answer is then read from the
// response parameter, which also carries an argument written before the command. Every command waits at
// most the command time-out (2000 ms), polling every poll interval (10 ms); both can be changed
// (SetCommandTiming). Trace level 0x800000 carries one "COMMRT" line per command.
//
// Limits on what a target reports: the system-information text is at most kMaxSysInfoBytes.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "QeEmitter/TargetRecords.h"
#include "QeProjectCore/comm/RemoteLog.h"

class CDataBlock;
class CDeviceMng;
class CImgFile;
class CLocVar;
class CMsgWindow;
class COutWindow;
class CPlcFile;
class CPlcTargetDebugSymbolsFile;
class CPlcTargetSourceFile;
class CUserInteraction;
namespace qe {
class IDispatch;
}
using qe::IDispatch;

// The last error of a protocol object (GetErrCode).
enum TargetCommError : int {
    TCOMM_OK = 0,
    TCOMM_NO_OBJECT = 8192,      // no protocol object (the communication manager's answer)
    TCOMM_TIMEOUT = 8193,        // parameter access failed or timed out; command not acknowledged in time
    TCOMM_MEMOID = 8194,         // memory-layout id of the code file differs from the target's
    TCOMM_NO_TARGET_INFO = 8195, // the code file has no target information
    TCOMM_DATABLOCK_INDEX = 8196,
    TCOMM_NO_INFO_ADDRESS = 8197,
    TCOMM_WRITE_BLOCK = 8199, // a block could not be written in two attempts
    TCOMM_NO_DEVICE = 8200,   // no device link
    TCOMM_RECORD_INDEX = 8201,
    TCOMM_CODE_ADDRESS = 8204,
    TCOMM_INVCOMMAND = 8206, // command refused, or a command of an upload step failed
    TCOMM_SOURCE_AREA = 8209,
    TCOMM_SOURCE_UPLOAD = 8210,
    TCOMM_SYMBOLS_AREA = 8211,
    TCOMM_READ_RECORD = 8212,
    TCOMM_PREPARE_REFUSED = 8214,
    TCOMM_READ_REFUSED = 8215, // parameter word read refused (not a time-out)
    TCOMM_LINK_CLOSED = 8216,  // the target closed the connection (or died): no answer will come
};

class CTargetComm {
public:
    static constexpr int kDefaultTimeOutMs = 2000;
    static constexpr int kDefaultPollMs = 10;
    static constexpr unsigned long kMaxSysInfoBytes = 64u << 10;
    static constexpr unsigned long kUnknownAddress = 0xFFFFFFFF;

    CTargetComm() = default;
    CTargetComm(const CTargetComm&) = delete;
    CTargetComm& operator=(const CTargetComm&) = delete;

    // ---- the virtual operations, in their fixed order
    virtual ~CTargetComm();
    virtual std::wstring GetConfigString() { return {}; }
    virtual void SetConfigString(std::wstring) {}
    virtual unsigned long GetMaxPacketSize() { return 200; }
    virtual bool VerifyTargetIdentity(const std::wstring& targetId, const std::wstring& processor,
                                      const std::wstring& communication, bool always, CUserInteraction* user)
    {
        (void)targetId, (void)processor, (void)communication, (void)always, (void)user;
        return true;
    }
    virtual bool GetTargetXmlInfo(std::wstring& text);
    virtual bool SwapCodeArea(CPlcFile&) { return false; }
    virtual bool GetTargetInfo(_TARGETADDRS_EX& info);
    virtual bool SendCommand(unsigned short command);
    virtual bool ReadCommandResponse(unsigned long& value);
    virtual bool AccessFunctionEnable() { return true; }
    virtual bool CustomAccessRequired(unsigned char) { return false; }
    virtual bool ReadDatablock(unsigned char*, unsigned short, long, const CDataBlock&, CLocVar&) { return false; }
    virtual bool WriteDatablock(unsigned char*, unsigned short, long, const CDataBlock&, CLocVar&) { return false; }
    virtual bool PrepareDownload(CPlcFile*) { return false; }
    virtual float ConvertFloat(float value) { return value; }
    virtual bool IsGlobalInitSupported() const { return true; }
    virtual bool IsAlwaysGenerateTargetFiles() const { return false; }
    virtual bool InitSourceCodeDownload(CPlcTargetSourceFile*) { return false; }
    virtual bool DownloadSourceCode(CPlcTargetSourceFile*) { return false; }
    virtual bool EndSourceCodeDownload() { return false; }
    virtual bool UploadSourceCode(CPlcTargetSourceFile&) { return false; }
    virtual bool InitDebugSymbolsDownload(bool, CPlcTargetDebugSymbolsFile*) { return false; }
    virtual bool DownloadDebugSymbols(bool, CPlcTargetDebugSymbolsFile*) { return false; }
    virtual bool EndDebugSymbolsDownload(bool) { return false; }
    virtual bool InitDebugSymbolsUpload(bool) { return false; }
    // A new package the caller deletes, or null.
    virtual CPlcTargetDebugSymbolsFile* UploadDebugSymbols(bool) { return nullptr; }
    virtual bool EndDebugSymbolsUpload(bool) { return false; }
    virtual bool GetCodeId(unsigned long&) { return false; }
    virtual bool GetSourceCodeID(unsigned long&) { return false; }
    virtual bool GetDebugSymbolsID(unsigned long&) { return false; }
    virtual bool GetExeMemoId(unsigned long& id) { return GetFullMemoId(id); }
    virtual bool GetFullMemoId(unsigned long& id);
    virtual unsigned short DownloadRequest() { return 6; }
    virtual bool Reset() { return false; }
    virtual bool EndPatchDownload(bool) { return true; }
    virtual bool Connect(bool) { return false; }
    virtual bool Config() { return false; }
    virtual int GetDeviceAddr() { return 0; }
    virtual short GetTimeOut() { return 0; }
    virtual void SetTimeOut(short) {}
    virtual bool WriteCode(CPlcFile&) { return false; }
    virtual bool WriteMemory(const void*, unsigned long, unsigned long) { return false; }
    virtual bool WriteMemoryBit(int, unsigned long, unsigned char) { return false; }
    virtual bool WriteMemoryBitMask(unsigned long, unsigned long, unsigned char, unsigned long) { return false; }
    virtual bool IsWriteBitCmdSupported() { return false; }
    virtual bool ReadMemory(void*, unsigned long, unsigned long) { return false; }
    virtual bool WriteVar(void* data, unsigned long address, unsigned short size, unsigned long count);
    virtual bool ReadVar(void* data, unsigned long address, unsigned short size, unsigned long count);
    virtual bool WriteVariable(void*, unsigned long, unsigned long, unsigned long, unsigned long, long, unsigned long)
    {
        return false;
    }
    virtual bool ReadVariable(void*, unsigned long, unsigned long, unsigned long, unsigned long, long, unsigned long)
    {
        return false;
    }
    virtual bool ReadTargetInfoMemory(unsigned char* buffer, unsigned long address, bool extension);
    virtual bool GetPlcBreakpointAddress(unsigned long&) { return false; }
    virtual bool GetBreakpointMask(unsigned long&) { return false; }
    virtual bool TargetRun() { return false; }
    virtual unsigned long GetDownloadAddress() { return kUnknownAddress; }
    virtual bool UseSourcePassword() const { return true; }
    virtual bool GetSourceAreaSize(unsigned long& size)
    {
        size = kUnknownAddress;
        return false;
    }
    virtual bool GetSourceAreaAddress(unsigned long& address)
    {
        address = kUnknownAddress;
        return false;
    }
    virtual bool WriteSourceCode(const wchar_t*) { return false; }
    virtual bool ReadSourceCode(const wchar_t*) { return false; }
    virtual bool ResetAfterDownloadBeforeDisconnection() { return true; }
    virtual bool TestTarget(const wchar_t* protocolName);
    virtual bool IsPlcApplicationOk(bool&) { return false; }
    virtual bool IsPlcApplicationRunning(bool&, bool&, bool) { return false; }
    virtual bool GetPlcApplicationErrorCode(unsigned short&) { return false; }
    virtual bool GetRemoteLog(_PLCREMOTELOG*) { return false; }
    virtual bool RewindRemoteLogs() { return false; }

protected:
    virtual bool GetParWord(unsigned short& value, unsigned short index);
    virtual bool SetParWord(unsigned short value, unsigned short index);
    virtual bool GetParDWord(unsigned long& value, unsigned short index);
    virtual bool SetParDWord(unsigned long value, unsigned short index);
    virtual unsigned short GetCommandIPA() { return 0xFFFF; }
    virtual unsigned short GetCommandResponseIPA() { return 0xFFFF; }
    virtual bool AckReceived(unsigned short command, unsigned short word)
    {
        (void)command;
        return word == 0;
    }
    virtual bool NackReceived(unsigned short command, unsigned short word)
    {
        (void)command;
        return word == 255;
    }
    virtual bool GetDataBlockRecord(unsigned long index, CImgFile& image);
    virtual bool GetFunctionRecord(unsigned long index, _PLCIEC_FCNREC& record, unsigned long count,
                                   unsigned long tableAddress);
    virtual bool GetFunctionRecord(unsigned long index, _PLCIEC_FCNREC& record, const _TARGETADDRS_EX& info);
    virtual bool GetTaskRecord(unsigned long index, _PLCIEC_TASKDEF& record, _TARGETADDRS_EX& info);
    virtual bool UploadTables(CImgFile& image);

public:
    // ---- plain getters and setters (no lock needed)
    const std::wstring& GetConnLog() const { return m_connLog; }
    int GetErrCode() const { return m_lastError.load(); }
    unsigned long GetDataWritten() const { return m_bytesWritten.load(); }
    unsigned long GetDataRead() const { return m_bytesRead.load(); }
    unsigned long GetTargetSourceDim() const { return m_targetSourceSize.load(); }
    bool IsBigEndian() const { return m_bigEndian; }
    void SetUseLastPort(bool use) { m_useLastPort = use; }
    void SetTargetCommName(const std::wstring& name) { m_protocolName = name; }
    const std::wstring& GetTargetCommName() const { return m_protocolName; }
    void SetTargetID(const std::wstring& id) { m_targetId = id; }
    void SetMsgWindow(CMsgWindow* window) { m_msgWindow = window; }
    void SetOutputWindow(COutWindow* window) { m_outWindow = window; }
    COutWindow* GetOutputWindow() const { return m_outWindow; }
    // Names the project manager's transfer tasks use for the counters and the protocol name.
    void SetTargetName(const std::wstring& name) { SetTargetCommName(name); }
    const std::wstring& GetTargetName() const { return m_protocolName; }
    std::uint32_t GetTransferredBytes() const { return std::uint32_t(GetDataWritten()); }
    std::uint32_t GetSourceSize() const { return std::uint32_t(GetTargetSourceDim()); }

    // Command time-out and poll interval in milliseconds (defaults 2000 and 10).
    void SetCommandTiming(int timeOutMs, int pollMs)
    {
        m_commandTimeOutMs = timeOutMs;
        m_pollIntervalMs = pollMs < 0 ? 0 : pollMs;
    }
    int GetCommandTimeOutMs() const { return m_commandTimeOutMs; }
    int GetPollIntervalMs() const { return m_pollIntervalMs; }
    // The target information held from the last successful read.
    const _TARGETADDRS_EX& GetHeldTargetInfo() const { return m_targetInfo; }
    std::uint32_t GetTargetFlags() const { return m_targetFlags; }

    // ---- operations on the target records, common to every protocol
    bool CheckTargetInfo(CPlcFile& codeFile);
    unsigned short CanDownload(CPlcFile& codeFile);
    bool DownloadFile(CPlcFile& codeFile);
    bool UploadImage(const wchar_t* path, CImgFile& image);
    bool UpdateImage(const wchar_t* path, CImgFile& image);
    bool GetDynamicAddresses(bool readTables, _DYNAMIC_ADDRESSES& record, std::vector<unsigned long>& first,
                             std::vector<unsigned long>& second);
    // The link's device object for automation clients, with a reference the caller releases; null without a link.
    IDispatch* GetDeviceLinkDispatch() const;
    CDeviceMng* GetDeviceLink() const { return m_device; }

protected:
    CDeviceMng* CreateDeviceMng();
    // A time-out on a link whose peer has gone is told as the closed connection it is.
    void SetError(int error);
    void AppendLog(const std::wstring& text) { m_connLog += text; }
    // Reads `size` bytes in pieces of at most GetMaxPacketSize bytes.
    bool ReadInPackets(unsigned char* data, unsigned long address, unsigned long size);
    // A record of the target's byte order into host order.
    template <class Record> void FromTarget(Record& record, const unsigned char* bytes) const
    {
        std::vector<unsigned char> raw(bytes, bytes + sizeof(record.GetData()));
        if (m_bigEndian)
            record.SetBigEndianData(raw);
        else
            record.SetLittleEndianData(raw);
    }
    // Bytes of an object in the target's byte order.
    template <class Object> std::vector<unsigned char> ToTarget(const Object& object) const
    {
        std::vector<unsigned char> bytes;
        if (m_bigEndian)
            object.GetBigEndianData(bytes);
        else
            object.GetLittleEndianData(bytes);
        return bytes;
    }

    std::uint32_t m_targetFlags = 0;
    std::uint32_t m_targetInfoAddress = 0;
    std::uint32_t m_downloadAddress = 0;
    _TARGETADDRS_EX m_targetInfo{};
    std::atomic<int> m_lastError{0};
    CMsgWindow* m_msgWindow = nullptr;
    COutWindow* m_outWindow = nullptr;
    int m_commandTimeOutMs = kDefaultTimeOutMs;
    int m_pollIntervalMs = kDefaultPollMs;
    std::atomic<unsigned long> m_bytesWritten{0};
    std::atomic<unsigned long> m_bytesRead{0};
    std::atomic<unsigned long> m_targetSourceSize{0};
    std::wstring m_connLog;
    std::wstring m_configString;
    CDeviceMng* m_device = nullptr; // owned
    bool m_bigEndian = false;
    bool m_useLastPort = true;
    std::wstring m_protocolName;
    std::wstring m_targetId;
};
