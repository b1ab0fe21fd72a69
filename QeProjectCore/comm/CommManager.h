#pragma once
// The only path from the project manager to the target. It owns the protocol object of the connection
// (made by a target plug-in through the target plug-in loader) and one re-entrant lock that serialises all
// target traffic; nearly every operation is a forward to the protocol object under that lock, with a fixed
// answer while there is none (GetErrCode then gives 8192). Callers that need several exchanges in a row
// hold the lock themselves (Lock / Unlock, traced at level 0x10000000 with the thread, the depth and the
// caller's name). The configuration string and the device address outlive connections.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QeEmitter/TargetRecords.h"

class CCustomerViewOptions;
class CDataBlock;
class CImgFile;
class CLocVar;
class CPlcFile;
class CPlcTargetDebugSymbolsFile;
class CPlcTargetSourceFile;
namespace qe {
class IDispatch;
}
using qe::IDispatch;
struct _PLCREMOTELOG;
class CMsgWindow;
class COutWindow;
class CPrjManager;
class CTargetBinaryGenerator;
class CTargetComm;
class CTargetExtLoader;
class CUserInteraction;

class CCommManager {
public:
    // Target error of a transfer without a device link (a T row of the message table).
    static constexpr int kErrNotConnected = 8200;
    // GetErrCode without a protocol object.
    static constexpr int kErrNoObject = 8192;
    // Answer of the download permission queries without a connection: "communication error".
    static constexpr std::uint16_t kDownloadRefused = 6;

    explicit CCommManager(CPrjManager* manager);
    ~CCommManager();
    CCommManager(const CCommManager&) = delete;
    CCommManager& operator=(const CCommManager&) = delete;

    CPrjManager* GetPrjManager() const { return m_manager; }
    CPrjManager* GetPrjMng() const { return m_manager; }
    std::recursive_mutex& GetCriticalSection() { return m_lock; }
    // Result of the last memory or variable access and of PrepareDownload.
    bool GetLastStatus() const { return m_lastStatus.load(); }

    // ---- the lock
    void Lock(const wchar_t* function = L"");
    void Unlock(const wchar_t* function = L"");
    // Depth of the calling thread's hold (0 when it does not hold the lock).
    int GetLockDepth() const;

    // ---- connection
    bool Connect(const std::wstring& commString, const std::wstring& protocol, const std::wstring& targetId,
                 CMsgWindow* messages, bool useLastPort);
    // Connect, then the protocol object's test of the target.
    bool ConnectAndTestTarget(const std::wstring& commString, const std::wstring& protocol,
                              const std::wstring& targetId, CMsgWindow* messages, bool useLastPort);
    bool Disconnect();
    // Drops the protocol object without talking to the target (the owner is going away).
    void Close();
    bool IsConnected() const;
    CTargetComm* GetTargetComm() const { return m_comm.get(); }
    void SetConfigString(const std::wstring& text);
    std::wstring GetConfigString() const;
    bool Config(const std::wstring& protocol);
    void SetMsgWindow(CMsgWindow* window);
    CMsgWindow* GetMsgWindow() const { return m_msgWindow; }
    // Also handed to the current protocol object.
    void SetOutputWindow(COutWindow* window);
    COutWindow* GetOutputWindow() const { return m_outWindow; }
    void PrintOutputMessage(const std::wstring& text);

    // ---- target state
    bool GetCodeId(std::uint32_t& id);
    bool GetFullMemoId(std::uint32_t& id);
    bool GetDebugSymbolsID(std::uint32_t& id);
    bool GetSourceCodeID(std::uint32_t& id);
    bool VerifyTargetIdentity(const std::wstring& targetId, const std::wstring& processor, const std::wstring& commName,
                              bool askUser, CUserInteraction* user);
    bool SendCommand(std::uint32_t command);
    bool SendCommandAndReadResponse(std::uint32_t command, std::uint32_t& response);
    bool ReadVar(void* buffer, std::uint32_t address, int size, int count);
    bool WriteVar(const void* buffer, std::uint32_t address, int size, int count);
    bool IsPlcApplicationOk(bool& ok);
    bool GetPlcApplicationErrorCode(std::uint16_t& code);
    bool GetTargetInfo(_TARGETADDRS_EX* info);
    bool GetDynamicAddresses(bool readTables, _DYNAMIC_ADDRESSES& record, std::vector<unsigned long>& first,
                             std::vector<unsigned long>& second);
    bool TargetRun();

    // ---- download and upload
    std::uint16_t DownloadRequest();
    std::uint16_t CanDownload(const std::wstring& codeFile);
    // 0, or a target error of the message table.
    int CheckTargetInfo(const std::wstring& codeFile);
    bool SwapCodeArea(const std::wstring& codeFile);
    bool InitSourceCodeDownload();
    bool DownloadSourceCode(const std::wstring& package);
    bool EndSourceCodeDownload();
    bool InitDebugSymbolsDownload();
    bool DownloadDebugSymbols(bool externalDevice, const std::wstring& package);
    bool EndDebugSymbolsDownload(bool externalDevice);
    bool ResetAfterDownloadBeforeDisconnection();
    bool InitDebugSymbolsUpload(bool externalDevice);
    bool EndDebugSymbolsUpload(bool externalDevice);
    bool UploadImage(const std::wstring& path, CImgFile& image);
    bool UpdateImageCodeAddress(const std::wstring& path, CImgFile& image);

    // ---- protocol side
    void GetCommLog(std::wstring& log) const;
    // The protocol object's last error; 8192 without one.
    int GetErrCode() const;
    // ---- target plug-ins (no lock: these never touch the device link)
    // Creates the target plug-in loader on the extension configuration file; later calls do nothing.
    void SetConfigFile(const std::wstring& path);
    CTargetExtLoader* GetTargetExtLoader() const { return m_targetLoader.get(); }
    // The plug-in's generator, else a default little-endian one; null for a null name or without loader.
    // The caller deletes it.
    CTargetBinaryGenerator* CreateTargetBinaryGenerator(const wchar_t* targetName);
    // The plug-in's options, else the default ones.
    CCustomerViewOptions GetCustomerViewOptions(const std::wstring& targetName) const;
    // Target name to description of the targets that offer source download.
    void GetListOfExtensionsForSourcecodeDownload(std::map<std::wstring, std::wstring>& targets) const;
    // The simulator target of a protocol; empty without loader.
    std::wstring GetSimulatorTargetName(const std::wstring& targetName) const;
    // True when a protocol object exists and uses the source password.
    bool UseSourcePassword() const;

    // ---- the forwards with the protocol object's own argument types
    unsigned long GetMaxPacketSize();
    bool AccessFunctionEnable();
    bool CustomAccessRequired(unsigned char access);
    bool ReadDatablock(unsigned char* data, unsigned short size, long offset, const CDataBlock& block, CLocVar& var);
    bool WriteDatablock(unsigned char* data, unsigned short size, long offset, const CDataBlock& block, CLocVar& var);
    bool PrepareDownload(CPlcFile* codeFile);
    bool InitSourceCodeDownload(CPlcTargetSourceFile* file);
    bool DownloadSourceCode(CPlcTargetSourceFile* file);
    bool UploadSourceCode(CPlcTargetSourceFile& file);
    bool InitDebugSymbolsDownload(bool buffered, CPlcTargetDebugSymbolsFile* file);
    bool DownloadDebugSymbols(bool buffered, CPlcTargetDebugSymbolsFile* file);
    // A new package the caller deletes, or null.
    CPlcTargetDebugSymbolsFile* UploadDebugSymbols(bool buffered);
    bool GetExeMemoId(std::uint32_t& id);
    bool Reset();
    bool EndPatchDownload(bool withCheck);
    // The protocol object's device address; without one the address stored by the last Connect or Config.
    int GetDeviceAddr();
    short GetTimeOut();
    void SetTimeOut(short milliseconds);
    bool WriteMemory(const void* data, unsigned long address, unsigned long length);
    bool WriteMemoryBitMask(unsigned long address, unsigned long mask, unsigned char size, unsigned long value);
    bool ReadMemory(void* data, unsigned long address, unsigned long length);
    bool WriteVariable(void* data, unsigned long a, unsigned long b, unsigned long c, unsigned long d, long e,
                       unsigned long f);
    bool ReadVariable(void* data, unsigned long a, unsigned long b, unsigned long c, unsigned long d, long e,
                      unsigned long f);
    // Sets or clears one bit: the target's bit command when it has one, else a read-modify-write of `size`
    // bytes (at most 2; more is a program error and false).
    bool WriteMemoryBit(int set, unsigned long address, int size, unsigned char bit);
    bool GetPlcBreakpointAddress(unsigned long& address);
    bool GetBreakpointMask(unsigned long& mask);
    unsigned long GetDownloadAddress();
    bool IsPlcApplicationRunning(bool& running, bool& logsPending, bool enabled);
    bool GetRemoteLog(_PLCREMOTELOG* record);
    bool RewindRemoteLogs();
    std::uint16_t CanDownload(CPlcFile& codeFile);
    int CheckTargetInfo(CPlcFile& codeFile);
    bool SwapCodeArea(CPlcFile& codeFile);
    // Opens the code file when needed and writes its code to the target.
    bool DownloadFile(CPlcFile& codeFile);
    bool CheckFullMemoID(std::uint32_t id);

    // ---- short-lived protocol objects of a plug-in (no lock, no device link)
    bool IsBigEndian(const wchar_t* protocol);
    bool IsGlobalInitSupported(const wchar_t* protocol);
    bool IsAlwaysGenerateTargetFiles(const wchar_t* protocol);

    // ---- unlocked reads of the current protocol object
    float ConvertFloat(float value) const;
    double ConvertDouble(double value) const { return value; }
    unsigned long GetDataWrite() const;
    unsigned long GetDataRead() const;
    unsigned long GetTargetSourceDim() const;
    // The link's device object for automation clients, with a reference the caller releases; null without a link.
    IDispatch* GetDeviceLinkDispatch() const;

private:
    // The locked forward: `none` without a protocol object, else `call` on it.
    template <class Result, class Call> Result Forward(const wchar_t* function, Result none, Call&& call);
    // The same, keeping the result as the last status.
    template <class Call> bool ForwardStatus(const wchar_t* function, Call&& call);
    // A fresh protocol object of the plug-in for a question; null without name, loader or object.
    std::unique_ptr<CTargetComm> Allocate(const wchar_t* protocol);
    void SetComm(std::unique_ptr<CTargetComm> comm);

    CPrjManager* m_manager;
    // Declared before the protocol object: a plug-in's object goes before its library is unloaded.
    std::unique_ptr<CTargetExtLoader> m_targetLoader;
    std::unique_ptr<CTargetComm> m_comm;
    // The same object for the unlocked reads.
    std::atomic<CTargetComm*> m_current{nullptr};
    CMsgWindow* m_msgWindow = nullptr;
    COutWindow* m_outWindow = nullptr;
    std::wstring m_configString;
    std::wstring m_protocolName;
    int m_deviceAddr = -1;
    std::atomic<bool> m_lastStatus{false};

    mutable std::recursive_mutex m_lock;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0; // changed only by the holder
    static std::uint64_t NextSerial();
    const std::uint64_t m_serial = NextSerial(); // tells managers apart in the threads' last errors
};

// Holds the communication lock for a scope.
class CCommLock {
public:
    CCommLock(CCommManager& comm, const wchar_t* function) : m_comm(comm), m_function(function)
    {
        m_comm.Lock(m_function);
    }
    ~CCommLock() { m_comm.Unlock(m_function); }
    CCommLock(const CCommLock&) = delete;
    CCommLock& operator=(const CCommLock&) = delete;

private:
    CCommManager& m_comm;
    const wchar_t* m_function;
};
