#pragma once
// The only path from the project manager to the target. Every operation takes the manager's re-entrant
// lock; callers that need several exchanges in a row hold it themselves (Lock / Unlock, traced at level
// 0x10000000 with the thread, the depth and the caller's name).
//
// A connection needs a protocol object from a target plug-in. Until one is connected every exchange
// answers "not connected": false, null or empty, with GetErrCode the target error "Communication device
// unavailable" (8200).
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
class CImgFile;
class CMsgWindow;
class COutWindow;
class CPrjManager;
class CTargetBinaryGenerator;
class CTargetComm;
class CTargetExtLoader;
class CUserInteraction;

class CCommManager {
public:
    // Target error of a call made without a connection (a T row of the message table).
    static constexpr int kErrNotConnected = 8200;
    // Answer of the download permission queries without a connection: not one of the codes that allow it.
    static constexpr std::uint16_t kDownloadRefused = 0xFFFF;

    explicit CCommManager(CPrjManager* manager);
    ~CCommManager();
    CCommManager(const CCommManager&) = delete;
    CCommManager& operator=(const CCommManager&) = delete;

    CPrjManager* GetPrjManager() const { return m_manager; }

    // ---- the lock
    void Lock(const wchar_t* function = L"");
    void Unlock(const wchar_t* function = L"");
    // Depth of the calling thread's hold (0 when it does not hold the lock).
    int GetLockDepth() const;

    // ---- connection
    bool Connect(const std::wstring& commString, const std::wstring& protocol, const std::wstring& targetId,
                 CMsgWindow* messages, bool useLastPort);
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
    int GetErrCode() const { return m_errCode.load(); }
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

private:
    // Records the "not connected" answer of an exchange and returns false.
    bool NotConnected();
    // One exchange with the target under the lock.
    bool Exchange(const wchar_t* function);

    CPrjManager* m_manager;
    // Declared before the protocol object: a plug-in's object goes before its library is unloaded.
    std::unique_ptr<CTargetExtLoader> m_targetLoader;
    std::unique_ptr<CTargetComm> m_comm;
    CMsgWindow* m_msgWindow = nullptr;
    COutWindow* m_outWindow = nullptr;
    std::wstring m_configString;
    std::wstring m_commLog;
    std::atomic<int> m_errCode{0};

    mutable std::recursive_mutex m_lock;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0; // changed only by the holder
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
