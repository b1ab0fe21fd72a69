#include "QeProjectCore/comm/CommManager.h"

#include <functional>

#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/manager/CustomerViewOptions.h"
#include "QeProjectCore/manager/TargetExtLoader.h"
#include "QeProjectCore/store/TargetBinaryGenerator.h"

namespace {
constexpr std::uint32_t kTraceLock = 0x10000000;

unsigned ThreadNumber()
{
    return static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}
} // namespace

CCommManager::CCommManager(CPrjManager* manager) : m_manager(manager) {}

CCommManager::~CCommManager()
{
    Close();
}

void CCommManager::Lock(const wchar_t* function)
{
    m_lock.lock();
    m_owner.store(std::this_thread::get_id());
    ++m_depth;
    AltTraceInN(kTraceLock, L"SYS EnterCriticalSection: TID %08X, cnt %d, fun %s", ThreadNumber(), m_depth,
                function ? function : L"");
}

void CCommManager::Unlock(const wchar_t* function)
{
    AltTraceInN(kTraceLock, L"SYS LeaveCriticalSection: TID %08X, cnt %d, fun %s", ThreadNumber(), m_depth,
                function ? function : L"");
    if (--m_depth == 0)
        m_owner.store(std::thread::id{});
    m_lock.unlock();
}

int CCommManager::GetLockDepth() const
{
    if (m_owner.load() != std::this_thread::get_id())
        return 0;
    return m_depth;
}

bool CCommManager::NotConnected()
{
    m_errCode.store(kErrNotConnected);
    return false;
}

bool CCommManager::Connect(const std::wstring&, const std::wstring&, const std::wstring&, CMsgWindow* messages, bool)
{
    CCommLock hold(*this, L"Connect");
    if (messages)
        m_msgWindow = messages;
    // No target plug-in supplies protocol objects yet: the connection is refused and no object is left.
    m_comm.reset();
    return NotConnected();
}

bool CCommManager::Disconnect()
{
    CCommLock hold(*this, L"Disconnect");
    const bool had = m_comm != nullptr;
    m_comm.reset();
    return had;
}

void CCommManager::Close()
{
    CCommLock hold(*this, L"Close");
    m_comm.reset();
}

bool CCommManager::IsConnected() const
{
    std::lock_guard hold(m_lock);
    return m_comm != nullptr;
}

void CCommManager::SetConfigString(const std::wstring& text)
{
    CCommLock hold(*this, L"SetConfigString");
    m_configString = text;
}

std::wstring CCommManager::GetConfigString() const
{
    std::lock_guard hold(m_lock);
    return m_configString;
}

bool CCommManager::Config(const std::wstring&)
{
    // The settings dialog belongs to the target plug-in of the protocol; without one nothing is confirmed.
    return false;
}

void CCommManager::SetMsgWindow(CMsgWindow* window)
{
    CCommLock hold(*this, L"SetMsgWindow");
    m_msgWindow = window;
}

void CCommManager::SetOutputWindow(COutWindow* window)
{
    CCommLock hold(*this, L"SetOutputWindow");
    m_outWindow = window;
    if (m_comm)
        m_comm->SetOutputWindow(window);
}

// The exchanges with a target come with the protocol objects of the target plug-ins; until a protocol
// object is connected each of them answers "not connected" under the lock.
bool CCommManager::Exchange(const wchar_t* function)
{
    CCommLock hold(*this, function);
    return NotConnected();
}

bool CCommManager::GetCodeId(std::uint32_t&)
{
    return Exchange(L"GetCodeId");
}
bool CCommManager::GetFullMemoId(std::uint32_t&)
{
    return Exchange(L"GetFullMemoId");
}
bool CCommManager::GetDebugSymbolsID(std::uint32_t&)
{
    return Exchange(L"GetDebugSymbolsID");
}
bool CCommManager::GetSourceCodeID(std::uint32_t&)
{
    return Exchange(L"GetSourceCodeID");
}
bool CCommManager::VerifyTargetIdentity(const std::wstring&, const std::wstring&, const std::wstring&, bool,
                                        CUserInteraction*)
{
    return Exchange(L"VerifyTargetIdentity");
}
bool CCommManager::SendCommand(std::uint32_t)
{
    return Exchange(L"SendCommand");
}
bool CCommManager::SendCommandAndReadResponse(std::uint32_t, std::uint32_t&)
{
    return Exchange(L"SendCommandAndReadResponse");
}
bool CCommManager::ReadVar(void*, std::uint32_t, int, int)
{
    return Exchange(L"ReadVar");
}
bool CCommManager::WriteVar(const void*, std::uint32_t, int, int)
{
    return Exchange(L"WriteVar");
}
bool CCommManager::IsPlcApplicationOk(bool&)
{
    return Exchange(L"IsPlcApplicationOk");
}
bool CCommManager::GetPlcApplicationErrorCode(std::uint16_t&)
{
    return Exchange(L"GetPlcApplicationErrorCode");
}
bool CCommManager::GetTargetInfo(_TARGETADDRS_EX*)
{
    return Exchange(L"GetTargetInfo");
}
bool CCommManager::GetDynamicAddresses(bool, _DYNAMIC_ADDRESSES&, std::vector<unsigned long>&,
                                       std::vector<unsigned long>&)
{
    return Exchange(L"GetDynamicAddresses");
}
bool CCommManager::TargetRun()
{
    return Exchange(L"TargetRun");
}
bool CCommManager::SwapCodeArea(const std::wstring&)
{
    return Exchange(L"SwapCodeArea");
}
bool CCommManager::InitSourceCodeDownload()
{
    return Exchange(L"InitSourceCodeDownload");
}
bool CCommManager::DownloadSourceCode(const std::wstring&)
{
    return Exchange(L"DownloadSourceCode");
}
bool CCommManager::EndSourceCodeDownload()
{
    return Exchange(L"EndSourceCodeDownload");
}
bool CCommManager::InitDebugSymbolsDownload()
{
    return Exchange(L"InitDebugSymbolsDownload");
}
bool CCommManager::DownloadDebugSymbols(bool, const std::wstring&)
{
    return Exchange(L"DownloadDebugSymbols");
}
bool CCommManager::EndDebugSymbolsDownload(bool)
{
    return Exchange(L"EndDebugSymbolsDownload");
}
bool CCommManager::ResetAfterDownloadBeforeDisconnection()
{
    return Exchange(L"ResetAfterDownloadBeforeDisconnection");
}
bool CCommManager::InitDebugSymbolsUpload(bool)
{
    return Exchange(L"InitDebugSymbolsUpload");
}
bool CCommManager::EndDebugSymbolsUpload(bool)
{
    return Exchange(L"EndDebugSymbolsUpload");
}
bool CCommManager::UploadImage(const std::wstring&, CImgFile&)
{
    return Exchange(L"UploadImage");
}
bool CCommManager::UpdateImageCodeAddress(const std::wstring&, CImgFile&)
{
    return Exchange(L"UpdateImageCodeAddress");
}

std::uint16_t CCommManager::DownloadRequest()
{
    CCommLock hold(*this, L"DownloadRequest");
    NotConnected();
    return kDownloadRefused;
}

std::uint16_t CCommManager::CanDownload(const std::wstring&)
{
    CCommLock hold(*this, L"CanDownload");
    NotConnected();
    return kDownloadRefused;
}

int CCommManager::CheckTargetInfo(const std::wstring&)
{
    CCommLock hold(*this, L"CheckTargetInfo");
    NotConnected();
    return kErrNotConnected;
}

void CCommManager::GetCommLog(std::wstring& log) const
{
    std::lock_guard hold(m_lock);
    log = m_commLog;
}

void CCommManager::SetConfigFile(const std::wstring& path)
{
    if (!m_targetLoader)
        m_targetLoader = std::make_unique<CTargetExtLoader>(this, path);
}

CTargetBinaryGenerator* CCommManager::CreateTargetBinaryGenerator(const wchar_t* targetName)
{
    if (targetName == nullptr || !m_targetLoader)
        return nullptr;
    if (CTargetBinaryGenerator* generator = m_targetLoader->AllocateTargetBinaryGenerator(targetName))
        return generator;
    return new CTargetBinaryGenerator(false);
}

CCustomerViewOptions CCommManager::GetCustomerViewOptions(const std::wstring& targetName) const
{
    bool imposed = false;
    if (m_targetLoader && m_targetLoader->GetCustomerViewOptions(targetName, imposed))
        return CCustomerViewOptions(imposed);
    return CCustomerViewOptions::DEFAULT_OPTIONS;
}

void CCommManager::GetListOfExtensionsForSourcecodeDownload(std::map<std::wstring, std::wstring>& targets) const
{
    if (m_targetLoader)
        m_targetLoader->GetSourceDownloadTargets(targets);
}

std::wstring CCommManager::GetSimulatorTargetName(const std::wstring& targetName) const
{
    return m_targetLoader ? m_targetLoader->GetSimulatorTarget(targetName) : std::wstring();
}

bool CCommManager::UseSourcePassword() const
{
    std::lock_guard hold(m_lock);
    return m_comm && m_comm->UseSourcePassword();
}
