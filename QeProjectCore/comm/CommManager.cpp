/*
 * Owns at most one protocol object and passes operations to it under one lock. Connect creates the
 * object through the target loader, sets it up and publishes it once its own Connect(true) has
 * succeeded; Disconnect and Close drop it. Most operations go through Forward or ForwardStatus,
 * which take the lock, give a fixed answer when no object exists and otherwise run a lambda on it.
 * Leaving the outermost lock stores the object's error code for the calling thread, where
 * GetErrCode finds it. m_current is an atomic copy of the owned pointer for reads that do not wait
 * for the lock.
 */
#include "QeProjectCore/comm/CommManager.h"

#include <functional>

#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/manager/CustomerViewOptions.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/manager/TargetExtLoader.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeProjectCore/store/TargetBinaryGenerator.h"

namespace {
constexpr std::uint32_t kTraceLock = 0x10000000;

// A std::thread::id has no portable numeric value, so its hash is used. It serves the trace lines
// alone; ownership is decided by comparing the ids themselves.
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

// ---- the lock

void CCommManager::Lock(const wchar_t* function)
{
    // Locks nest on one thread: the connection watcher holds the lock for a whole poll and calls
    // forwards that take it again. Owner and depth are written after the lock is obtained, so they
    // describe the thread that holds it.
    m_lock.lock();
    m_owner.store(std::this_thread::get_id());
    ++m_depth;
    AltTraceInN(kTraceLock, L"SYS EnterCriticalSection: TID %08X, cnt %d, fun %s", ThreadNumber(), m_depth,
                function ? function : L"");
}

namespace {
// The error of the last operation a thread ended on a manager. Another thread (the connection watcher)
// may run an operation between a caller's failed call and its GetErrCode; the caller must still see its
// own error.
struct ThreadError {
    std::uint64_t owner = 0; // the manager's serial number: an address could be reused by a later manager
    int error = 0;
};
// One slot per thread, for the manager used last. After work on a second manager the serial no
// longer matches the first one, and GetErrCode then asks the first manager's protocol object
// directly.
thread_local ThreadError t_lastError;
std::atomic<std::uint64_t> g_managerSerial{0};
} // namespace

// The first number handed out is 1, so the 0 of a fresh ThreadError matches no manager.
std::uint64_t CCommManager::NextSerial()
{
    return ++g_managerSerial;
}

void CCommManager::Unlock(const wchar_t* function)
{
    AltTraceInN(kTraceLock, L"SYS LeaveCriticalSection: TID %08X, cnt %d, fun %s", ThreadNumber(), m_depth,
                function ? function : L"");
    // Only the outermost unlock does this: going from depth 2 to 1 changes nothing else, going
    // from 1 to 0 clears the owner and records the error. It must happen before m_lock is
    // released, because another thread could then run an operation or replace the object.
    if (--m_depth == 0) {
        m_owner.store(std::thread::id{});
        t_lastError = {m_serial, m_comm ? m_comm->GetErrCode() : kErrNoObject};
    }
    m_lock.unlock();
}

int CCommManager::GetLockDepth() const
{
    // The atomic owner is tested first, so m_depth is read only by the thread that holds the lock.
    // Other threads get 0, even while the lock is taken.
    if (m_owner.load() != std::this_thread::get_id())
        return 0;
    return m_depth;
}

// Runs one operation under the lock and returns `none` when there is no protocol object. The
// result is computed before the lock is left, and leaving it records the error code, so a caller
// can ask GetErrCode right after a failure.
template <class Result, class Call> Result CCommManager::Forward(const wchar_t* function, Result none, Call&& call)
{
    CCommLock hold(*this, function);
    if (!m_comm)
        return none;
    return call(*m_comm);
}

// Like Forward for operations with a yes or no result, but it also keeps that result in
// m_lastStatus. A missing object counts as a failure and is stored as false.
template <class Call> bool CCommManager::ForwardStatus(const wchar_t* function, Call&& call)
{
    CCommLock hold(*this, function);
    const bool result = m_comm && call(*m_comm);
    m_lastStatus.store(result);
    return result;
}

// ---- connection

void CCommManager::SetComm(std::unique_ptr<CTargetComm> comm)
{
    // The atomic copy changes first, because the move assignment below destroys the previous
    // object. A reader that loads m_current from here on gets the new pointer or null.
    m_current.store(comm.get());
    m_comm = std::move(comm);
}

bool CCommManager::Connect(const std::wstring& commString, const std::wstring& protocol, const std::wstring& targetId,
                           CMsgWindow* messages, bool useLastPort)
{
    CCommLock hold(*this, L"CCommManager::Connect");
    // The previous object is dropped before the new one is tried, so a failed Connect leaves the
    // manager without a connection and not with the old one.
    SetComm(nullptr);
    std::unique_ptr<CTargetComm> comm;
    // An empty protocol name, or no loader because SetConfigFile has not been called, ends in the
    // plain false below without a message.
    if (!protocol.empty() && m_targetLoader) {
        comm.reset(m_targetLoader->AllocateTargetComm(protocol));
        if (comm)
            comm->SetTargetCommName(protocol);
    }
    if (!comm)
        return false;
    m_protocolName = protocol;
    // An empty string keeps the one from an earlier Connect, SetConfigString or Config, which
    // allows reconnecting with the last settings.
    if (!commString.empty())
        m_configString = commString;
    comm->SetMsgWindow(messages);
    comm->SetOutputWindow(m_outWindow);
    comm->SetUseLastPort(useLastPort);
    // The string has to be in place before Connect(true), since a protocol such as CAbstractComm
    // opens its device with it.
    comm->SetConfigString(m_configString);
    comm->SetTargetID(targetId);
    m_deviceAddr = comm->GetDeviceAddr();
    if (comm->Connect(true)) {
        SetComm(std::move(comm));
        return true;
    }
    // A failed attempt can leave a device behind: CAbstractComm keeps one that is not ready. This
    // releases it before the local object is destroyed.
    comm->Connect(false);
    return false;
}

bool CCommManager::ConnectAndTestTarget(const std::wstring& commString, const std::wstring& protocol,
                                        const std::wstring& targetId, CMsgWindow* messages, bool useLastPort)
{
    // Connecting and testing are separate steps. When only the test fails, the connection stays
    // open and the caller has to call Disconnect, as CBackGndUpload does.
    if (!Connect(commString, protocol, targetId, messages, useLastPort))
        return false;
    return Forward(L"CCommManager::ConnectAndTestTarget", false,
                   [&](CTargetComm& c) { return c.TestTarget(protocol.c_str()); });
}

bool CCommManager::Disconnect()
{
    // Answers without waiting for the lock when nothing is connected. The test is repeated under
    // the lock because another thread may have disconnected in between.
    if (!m_current.load())
        return false;
    CCommLock hold(*this, L"CCommManager::Disconnect");
    if (!m_comm)
        return false;
    // The link is closed first and its result kept, since the object that gives it is destroyed by
    // the next line.
    const bool result = m_comm->Connect(false);
    SetComm(nullptr);
    return result;
}

void CCommManager::Close()
{
    CCommLock hold(*this, L"CCommManager::Close");
    SetComm(nullptr);
}

bool CCommManager::IsConnected() const
{
    // Reads the atomic copy, so it does not block while another thread holds the lock for a long
    // transfer. Connect publishes an object only after its link opened, hence a non-null pointer
    // stands for a connection.
    return m_current.load() != nullptr;
}

void CCommManager::SetConfigString(const std::wstring& text)
{
    CCommLock hold(*this, L"CCommManager::SetConfigString");
    // While an object exists the string belongs to it, and GetConfigString reads it from the same
    // place; m_configString serves the time without one.
    if (m_comm)
        m_comm->SetConfigString(text);
    else
        m_configString = text;
}

std::wstring CCommManager::GetConfigString() const
{
    // Takes the mutex directly and not through Lock, so this const read leaves owner, depth, trace
    // and the thread's recorded error untouched.
    std::lock_guard hold(m_lock);
    return m_comm ? m_comm->GetConfigString() : m_configString;
}

// Makes a fresh object that belongs to the caller and is not connected. The result is null for a
// null name, without a loader, or when the loader supplies nothing for the name.
std::unique_ptr<CTargetComm> CCommManager::Allocate(const wchar_t* protocol)
{
    if (protocol == nullptr || !m_targetLoader)
        return nullptr;
    std::unique_ptr<CTargetComm> comm(m_targetLoader->AllocateTargetComm(protocol));
    if (comm)
        comm->SetTargetCommName(protocol);
    return comm;
}

bool CCommManager::Config(const std::wstring& protocol)
{
    CCommLock hold(*this, L"CCommManager::Config");
    std::unique_ptr<CTargetComm> temporary;
    CTargetComm* comm = m_comm.get();
    // Settings can be edited without a connection: a temporary object then shows the dialog and is
    // destroyed on return. It gets the message window first, so that it can report a failure.
    if (!comm) {
        temporary = Allocate(protocol.empty() ? nullptr : protocol.c_str());
        if (!temporary)
            return false;
        temporary->SetMsgWindow(m_msgWindow);
        comm = temporary.get();
    }
    comm->SetConfigString(m_configString);
    const bool result = comm->Config();
    // A refused dialog changes neither the string nor the address. An accepted string is used by
    // the next Connect that is given an empty one.
    if (result) {
        m_configString = comm->GetConfigString();
        m_deviceAddr = comm->GetDeviceAddr();
    }
    return result;
}

void CCommManager::SetMsgWindow(CMsgWindow* window)
{
    CCommLock hold(*this, L"CCommManager::SetMsgWindow");
    m_msgWindow = window;
    if (m_comm)
        m_comm->SetMsgWindow(window);
}

void CCommManager::SetOutputWindow(COutWindow* window)
{
    m_outWindow = window;
    if (CTargetComm* comm = m_current.load())
        comm->SetOutputWindow(window);
}

void CCommManager::PrintOutputMessage(const std::wstring& text)
{
    if (m_outWindow)
        m_outWindow->AddText(text);
}

// ---- short-lived protocol objects

bool CCommManager::IsBigEndian(const wchar_t* protocol)
{
    // Asks a throwaway object, so it works without a connection and leaves the connected object
    // alone. If none can be created the answer is false.
    auto comm = Allocate(protocol);
    return comm && comm->IsBigEndian();
}

bool CCommManager::IsGlobalInitSupported(const wchar_t* protocol)
{
    auto comm = Allocate(protocol);
    // Here a missing object means true, unlike the two neighbouring queries: the feature counts as
    // supported unless a protocol denies it.
    return !comm || comm->IsGlobalInitSupported();
}

bool CCommManager::IsAlwaysGenerateTargetFiles(const wchar_t* protocol)
{
    auto comm = Allocate(protocol);
    return comm && comm->IsAlwaysGenerateTargetFiles();
}

// ---- locked forwards

bool CCommManager::GetCodeId(std::uint32_t& id)
{
    return Forward(L"CCommManager::GetCodeId", false, [&](CTargetComm& c) {
        // The protocol fills an unsigned long, whose width depends on the platform, so a local
        // takes the value before it is narrowed to 32 bits. After a failure the caller's id keeps
        // its old value.
        unsigned long value = 0;
        const bool ok = c.GetCodeId(value);
        if (ok)
            id = std::uint32_t(value);
        return ok;
    });
}

namespace {
// Shared by the four id queries below, which differ only in the member function passed as getter.
// As in GetCodeId, id is written only after a successful read.
template <class Getter> bool ReadId(CTargetComm& c, std::uint32_t& id, Getter getter)
{
    unsigned long value = 0;
    if (!(c.*getter)(value))
        return false;
    id = std::uint32_t(value);
    return true;
}
} // namespace

bool CCommManager::GetFullMemoId(std::uint32_t& id)
{
    return Forward(L"CCommManager::GetFullMemoId", false,
                   [&](CTargetComm& c) { return ReadId(c, id, &CTargetComm::GetFullMemoId); });
}
bool CCommManager::GetExeMemoId(std::uint32_t& id)
{
    return Forward(L"CCommManager::GetExeMemoId", false,
                   [&](CTargetComm& c) { return ReadId(c, id, &CTargetComm::GetExeMemoId); });
}
bool CCommManager::GetDebugSymbolsID(std::uint32_t& id)
{
    return Forward(L"CCommManager::GetDebugSymbolsID", false,
                   [&](CTargetComm& c) { return ReadId(c, id, &CTargetComm::GetDebugSymbolsID); });
}
bool CCommManager::GetSourceCodeID(std::uint32_t& id)
{
    return Forward(L"CCommManager::GetSourceCodeID", false,
                   [&](CTargetComm& c) { return ReadId(c, id, &CTargetComm::GetSourceCodeID); });
}
bool CCommManager::CheckFullMemoID(std::uint32_t id)
{
    std::uint32_t value = 0;
    // The read has to succeed first. Without that test a failed read would leave value at 0 and
    // would match an id of 0.
    return GetFullMemoId(value) && value == id;
}

bool CCommManager::VerifyTargetIdentity(const std::wstring& targetId, const std::wstring& processor,
                                        const std::wstring& commName, bool askUser, CUserInteraction* user)
{
    return Forward(L"CCommManager::VerifyTargetIdentity", false, [&](CTargetComm& c) {
        return c.VerifyTargetIdentity(targetId, processor, commName, askUser, user);
    });
}

unsigned long CCommManager::GetMaxPacketSize()
{
    return Forward(L"CCommManager::GetMaxPacketSize", 0ul, [](CTargetComm& c) { return c.GetMaxPacketSize(); });
}

bool CCommManager::GetTargetInfo(_TARGETADDRS_EX* info)
{
    // A null pointer is reported as a failure and does not reach the protocol, which takes a
    // reference.
    return Forward(L"CCommManager::GetTargetInfo", false,
                   [&](CTargetComm& c) { return info != nullptr && c.GetTargetInfo(*info); });
}

bool CCommManager::SwapCodeArea(CPlcFile& codeFile)
{
    return Forward(L"CCommManager::SwapCodeArea", false, [&](CTargetComm& c) { return c.SwapCodeArea(codeFile); });
}

bool CCommManager::SwapCodeArea(const std::wstring& codeFile)
{
    // The file object exists for this one call; the protocol must be done with it when the call
    // returns. The other overloads that take a path work the same way.
    CPlcFile file(codeFile.c_str());
    return SwapCodeArea(file);
}

bool CCommManager::SendCommand(std::uint32_t command)
{
    // The protocol's command is an unsigned short, so with 16 bits the low half is sent: 0x12345
    // goes out as 0x2345.
    return Forward(L"CCommManager::SendCommand", false,
                   [&](CTargetComm& c) { return c.SendCommand(static_cast<unsigned short>(command)); });
}

bool CCommManager::SendCommandAndReadResponse(std::uint32_t command, std::uint32_t& response)
{
    return Forward(L"CCommManager::SendCommandAndReadResponse", false, [&](CTargetComm& c) {
        unsigned long value = 0;
        // Both calls run in one hold of the lock, so another thread cannot send its own command
        // between this one and its response. The response is left unchanged if either call fails.
        if (!c.SendCommand(static_cast<unsigned short>(command)) || !c.ReadCommandResponse(value))
            return false;
        response = std::uint32_t(value);
        return true;
    });
}

bool CCommManager::AccessFunctionEnable()
{
    return Forward(L"CCommManager::AccessFunctionEnable", false,
                   [](CTargetComm& c) { return c.AccessFunctionEnable(); });
}

bool CCommManager::CustomAccessRequired(unsigned char access)
{
    return Forward(L"CCommManager::CustomAccessRequired", false,
                   [&](CTargetComm& c) { return c.CustomAccessRequired(access); });
}

bool CCommManager::ReadDatablock(unsigned char* data, unsigned short size, long offset, const CDataBlock& block,
                                 CLocVar& var)
{
    return Forward(L"CCommManager::ReadDatablock", false,
                   [&](CTargetComm& c) { return c.ReadDatablock(data, size, offset, block, var); });
}

bool CCommManager::WriteDatablock(unsigned char* data, unsigned short size, long offset, const CDataBlock& block,
                                  CLocVar& var)
{
    return Forward(L"CCommManager::WriteDatablock", false,
                   [&](CTargetComm& c) { return c.WriteDatablock(data, size, offset, block, var); });
}

bool CCommManager::PrepareDownload(CPlcFile* codeFile)
{
    return ForwardStatus(L"CCommManager::PrepareDownload", [&](CTargetComm& c) { return c.PrepareDownload(codeFile); });
}

bool CCommManager::InitSourceCodeDownload(CPlcTargetSourceFile* file)
{
    return Forward(L"CCommManager::InitSourceCodeDownload", false,
                   [&](CTargetComm& c) { return c.InitSourceCodeDownload(file); });
}

bool CCommManager::InitSourceCodeDownload()
{
    return InitSourceCodeDownload(nullptr);
}

bool CCommManager::DownloadSourceCode(CPlcTargetSourceFile* file)
{
    return Forward(L"CCommManager::DownloadSourceCode", false,
                   [&](CTargetComm& c) { return c.DownloadSourceCode(file); });
}

bool CCommManager::DownloadSourceCode(const std::wstring& package)
{
    CPlcTargetSourceFile file(package.c_str());
    return DownloadSourceCode(&file);
}

bool CCommManager::EndSourceCodeDownload()
{
    return Forward(L"CCommManager::EndSourceCodeDownload", false,
                   [](CTargetComm& c) { return c.EndSourceCodeDownload(); });
}

bool CCommManager::UploadSourceCode(CPlcTargetSourceFile& file)
{
    return Forward(L"CCommManager::UploadSourceCode", false, [&](CTargetComm& c) { return c.UploadSourceCode(file); });
}

bool CCommManager::InitDebugSymbolsDownload(bool buffered, CPlcTargetDebugSymbolsFile* file)
{
    return Forward(L"CCommManager::InitDebugSymbolsDownload", false,
                   [&](CTargetComm& c) { return c.InitDebugSymbolsDownload(buffered, file); });
}

bool CCommManager::InitDebugSymbolsDownload()
{
    return InitDebugSymbolsDownload(false, nullptr);
}

bool CCommManager::DownloadDebugSymbols(bool buffered, CPlcTargetDebugSymbolsFile* file)
{
    return Forward(L"CCommManager::DownloadDebugSymbols", false,
                   [&](CTargetComm& c) { return c.DownloadDebugSymbols(buffered, file); });
}

bool CCommManager::DownloadDebugSymbols(bool externalDevice, const std::wstring& package)
{
    CPlcTargetDebugSymbolsFile file;
    // The result is false with or without a connection. Going through Forward still takes and
    // leaves the lock, which refreshes the error code recorded for this thread.
    if (!file.Load(package.c_str()))
        return Forward(L"CCommManager::DownloadDebugSymbols", false, [](CTargetComm&) { return false; });
    return DownloadDebugSymbols(externalDevice, &file);
}

bool CCommManager::EndDebugSymbolsDownload(bool buffered)
{
    return Forward(L"CCommManager::EndDebugSymbolsDownload", false,
                   [&](CTargetComm& c) { return c.EndDebugSymbolsDownload(buffered); });
}

bool CCommManager::InitDebugSymbolsUpload(bool buffered)
{
    return Forward(L"CCommManager::InitDebugSymbolsUpload", false,
                   [&](CTargetComm& c) { return c.InitDebugSymbolsUpload(buffered); });
}

CPlcTargetDebugSymbolsFile* CCommManager::UploadDebugSymbols(bool buffered)
{
    return Forward(L"CCommManager::UploadDebugSymbols", static_cast<CPlcTargetDebugSymbolsFile*>(nullptr),
                   [&](CTargetComm& c) { return c.UploadDebugSymbols(buffered); });
}

bool CCommManager::EndDebugSymbolsUpload(bool buffered)
{
    return Forward(L"CCommManager::EndDebugSymbolsUpload", false,
                   [&](CTargetComm& c) { return c.EndDebugSymbolsUpload(buffered); });
}

std::uint16_t CCommManager::DownloadRequest()
{
    // A missing object yields kDownloadRefused, so a caller sees a refusal and not an answer from
    // a target. CanDownload does the same.
    return Forward(L"CCommManager::DownloadRequest", kDownloadRefused,
                   [](CTargetComm& c) { return std::uint16_t(c.DownloadRequest()); });
}

bool CCommManager::Reset()
{
    return Forward(L"CCommManager::Reset", false, [](CTargetComm& c) { return c.Reset(); });
}

bool CCommManager::EndPatchDownload(bool withCheck)
{
    return Forward(L"CCommManager::EndPatchDownload", false,
                   [&](CTargetComm& c) { return c.EndPatchDownload(withCheck); });
}

int CCommManager::GetDeviceAddr()
{
    // Without an object the caller gets the address remembered from the last Connect attempt or
    // accepted Config.
    return Forward(L"CCommManager::GetDeviceAddr", m_deviceAddr, [](CTargetComm& c) { return c.GetDeviceAddr(); });
}

short CCommManager::GetTimeOut()
{
    return Forward(L"CCommManager::GetTimeOut", short(0), [](CTargetComm& c) { return c.GetTimeOut(); });
}

void CCommManager::SetTimeOut(short milliseconds)
{
    // Forward needs a result to return, so the lambda supplies a dummy true, which is discarded.
    // Without an object the call has no effect.
    Forward(L"CCommManager::SetTimeOut", false, [&](CTargetComm& c) {
        c.SetTimeOut(milliseconds);
        return true;
    });
}

bool CCommManager::WriteMemory(const void* data, unsigned long address, unsigned long length)
{
    return ForwardStatus(L"CCommManager::WriteMemory",
                         [&](CTargetComm& c) { return c.WriteMemory(data, address, length); });
}

bool CCommManager::WriteMemoryBitMask(unsigned long address, unsigned long mask, unsigned char size,
                                      unsigned long value)
{
    return ForwardStatus(L"CCommManager::WriteMemoryBitMask",
                         [&](CTargetComm& c) { return c.WriteMemoryBitMask(address, mask, size, value); });
}

bool CCommManager::ReadMemory(void* data, unsigned long address, unsigned long length)
{
    return ForwardStatus(L"CCommManager::ReadMemory",
                         [&](CTargetComm& c) { return c.ReadMemory(data, address, length); });
}

bool CCommManager::ReadVar(void* buffer, std::uint32_t address, int size, int count)
{
    return ForwardStatus(L"CCommManager::ReadVar", [&](CTargetComm& c) {
        // Negative values are refused before the casts, which would turn a size of -1 into 65535
        // and a count of -1 into a huge number. The refusal is kept in m_lastStatus like any
        // failed read.
        return size >= 0 && count >= 0 &&
               c.ReadVar(buffer, address, static_cast<unsigned short>(size), static_cast<unsigned long>(count));
    });
}

bool CCommManager::WriteVar(const void* buffer, std::uint32_t address, int size, int count)
{
    return ForwardStatus(L"CCommManager::WriteVar", [&](CTargetComm& c) {
        // The protocol's element-wise write copies each element before reversing it.
        return size >= 0 && count >= 0 &&
               c.WriteVar(const_cast<void*>(buffer), address, static_cast<unsigned short>(size),
                          static_cast<unsigned long>(count));
    });
}

bool CCommManager::WriteVariable(void* data, unsigned long a, unsigned long b, unsigned long c, unsigned long d, long e,
                                 unsigned long f)
{
    // The lambda's parameter is called comm here because c is already one of the method's own
    // arguments.
    return ForwardStatus(L"CCommManager::WriteVariable",
                         [&](CTargetComm& comm) { return comm.WriteVariable(data, a, b, c, d, e, f); });
}

bool CCommManager::ReadVariable(void* data, unsigned long a, unsigned long b, unsigned long c, unsigned long d, long e,
                                unsigned long f)
{
    return ForwardStatus(L"CCommManager::ReadVariable",
                         [&](CTargetComm& comm) { return comm.ReadVariable(data, a, b, c, d, e, f); });
}

bool CCommManager::WriteMemoryBit(int set, unsigned long address, int size, unsigned char bit)
{
    // The lock is held from here to the end, so that no other operation of this manager comes
    // between the read and the write of the fallback below.
    CCommLock hold(*this, L"CCommManager::WriteMemoryBit");
    if (!m_comm) {
        m_lastStatus.store(false);
        return false;
    }
    // A target with its own bit command gets the request as it is; size is neither passed nor
    // checked on this path.
    if (m_comm->IsWriteBitCmdSupported()) {
        m_lastStatus.store(m_comm->WriteMemoryBit(set, address, bit));
        return m_lastStatus.load();
    }
    // The fallback works on one or two bytes, and the bit must lie inside them: size 1 allows bits
    // 0 to 7, size 2 bits 0 to 15. Size 1 with bit 8 is refused, as 8 >= 8.
    if (size > 2 || size < 1 || bit >= 8 * size) {
        m_lastStatus.store(false);
        ProgramError("CommManager", __LINE__, L"bit write of an unsupported size");
        return false;
    }
    // Starts at 0 because a read of size 1 fills one byte only, and the other must have a defined
    // value.
    std::uint16_t word = 0;
    bool ok = m_comm->ReadMemory(&word, address, static_cast<unsigned long>(size));
    if (ok) {
        // The neighbouring bits are kept: from 0x0010, setting bit 3 gives 0x0018 and clearing bit
        // 4 gives 0x0000. After a failed read nothing is written, since the other bits would be
        // unknown.
        if (set != 0)
            word = std::uint16_t(word | (1u << bit));
        else
            word = std::uint16_t(word & ~(1u << bit));
        ok = m_comm->WriteMemory(&word, address, static_cast<unsigned long>(size));
    }
    m_lastStatus.store(ok);
    return ok;
}

bool CCommManager::GetPlcBreakpointAddress(unsigned long& address)
{
    return Forward(L"CCommManager::GetPlcBreakpointAddress", false,
                   [&](CTargetComm& c) { return c.GetPlcBreakpointAddress(address); });
}

bool CCommManager::GetBreakpointMask(unsigned long& mask)
{
    return Forward(L"CCommManager::GetBreakpointMask", false,
                   [&](CTargetComm& c) { return c.GetBreakpointMask(mask); });
}

bool CCommManager::TargetRun()
{
    return Forward(L"CCommManager::TargetRun", false, [](CTargetComm& c) { return c.TargetRun(); });
}

unsigned long CCommManager::GetDownloadAddress()
{
    // Without an object the answer is kUnknownAddress, which callers must test for before using
    // the value as an address.
    return Forward(L"CCommManager::GetDownloadAddress", CTargetComm::kUnknownAddress,
                   [](CTargetComm& c) { return c.GetDownloadAddress(); });
}

bool CCommManager::ResetAfterDownloadBeforeDisconnection()
{
    return Forward(L"CCommManager::ResetAfterDownloadBeforeDisconnection", false,
                   [](CTargetComm& c) { return c.ResetAfterDownloadBeforeDisconnection(); });
}

bool CCommManager::IsPlcApplicationOk(bool& ok)
{
    return Forward(L"CCommManager::IsPlcApplicationOk", false,
                   [&](CTargetComm& c) { return c.IsPlcApplicationOk(ok); });
}

bool CCommManager::IsPlcApplicationRunning(bool& running, bool& logsPending, bool enabled)
{
    return Forward(L"CCommManager::IsPlcApplicationRunning", false,
                   [&](CTargetComm& c) { return c.IsPlcApplicationRunning(running, logsPending, enabled); });
}

bool CCommManager::GetPlcApplicationErrorCode(std::uint16_t& code)
{
    return Forward(L"CCommManager::GetPlcApplicationErrorCode", false, [&](CTargetComm& c) {
        // A local takes the protocol's value, so code changes only when the read succeeded.
        unsigned short value = 0;
        const bool ok = c.GetPlcApplicationErrorCode(value);
        if (ok)
            code = value;
        return ok;
    });
}

bool CCommManager::GetRemoteLog(_PLCREMOTELOG* record)
{
    return Forward(L"CCommManager::GetRemoteLog", false, [&](CTargetComm& c) { return c.GetRemoteLog(record); });
}

bool CCommManager::RewindRemoteLogs()
{
    return Forward(L"CCommManager::RewindRemoteLogs", false, [](CTargetComm& c) { return c.RewindRemoteLogs(); });
}

std::uint16_t CCommManager::CanDownload(CPlcFile& codeFile)
{
    return Forward(L"CCommManager::CanDownload", kDownloadRefused,
                   [&](CTargetComm& c) { return std::uint16_t(c.CanDownload(codeFile)); });
}

std::uint16_t CCommManager::CanDownload(const std::wstring& codeFile)
{
    CPlcFile file(codeFile.c_str());
    return CanDownload(file);
}

// Returns an error number and not a flag: 0 means the check passed. The protocol's error code is
// read in the same hold as the check, so another thread's operation cannot change it first.
int CCommManager::CheckTargetInfo(CPlcFile& codeFile)
{
    // Without a protocol object nothing was checked: that is no success.
    return Forward(L"CCommManager::CheckTargetInfo", kErrNoObject,
                   [&](CTargetComm& c) { return c.CheckTargetInfo(codeFile) ? 0 : c.GetErrCode(); });
}

int CCommManager::CheckTargetInfo(const std::wstring& codeFile)
{
    CPlcFile file(codeFile.c_str());
    return CheckTargetInfo(file);
}

bool CCommManager::DownloadFile(CPlcFile& codeFile)
{
    return Forward(L"CCommManager::DownloadFile", false, [&](CTargetComm& c) { return c.DownloadFile(codeFile); });
}

bool CCommManager::UploadImage(const std::wstring& path, CImgFile& image)
{
    return Forward(L"CCommManager::UploadImage", false,
                   [&](CTargetComm& c) { return c.UploadImage(path.c_str(), image); });
}

bool CCommManager::UpdateImageCodeAddress(const std::wstring& path, CImgFile& image)
{
    return Forward(L"CCommManager::UpdateImageCodeAddress", false,
                   [&](CTargetComm& c) { return c.UpdateImage(path.c_str(), image); });
}

bool CCommManager::GetDynamicAddresses(bool readTables, _DYNAMIC_ADDRESSES& record, std::vector<unsigned long>& first,
                                       std::vector<unsigned long>& second)
{
    return Forward(L"CCommManager::GetDynamicAddresses", false,
                   [&](CTargetComm& c) { return c.GetDynamicAddresses(readTables, record, first, second); });
}

int CCommManager::GetErrCode() const
{
    // The recorded error is used only while this thread does not hold the lock. Inside a hold the
    // record is older than the current operation, because it is written at the outermost unlock,
    // so the object's own code is read. A thread that has used no operation of this manager also
    // falls through to the object.
    if (t_lastError.owner == m_serial && m_owner.load() != std::this_thread::get_id())
        return t_lastError.error;
    const CTargetComm* comm = m_current.load();
    return comm ? comm->GetErrCode() : kErrNoObject;
}

void CCommManager::GetCommLog(std::wstring& log) const
{
    // The log is copied under the lock, so the object cannot be replaced during the copy. Without
    // an object the caller's text is emptied.
    std::lock_guard hold(m_lock);
    log = m_comm ? m_comm->GetConnLog() : std::wstring();
}

// ---- unlocked reads

bool CCommManager::UseSourcePassword() const
{
    // This and the following reads go through the atomic pointer, so they can answer while another
    // thread holds the lock for a transfer.
    const CTargetComm* comm = m_current.load();
    return comm && comm->UseSourcePassword();
}

float CCommManager::ConvertFloat(float value) const
{
    CTargetComm* comm = m_current.load();
    // Without a protocol there is no target format to convert to, and the value comes back
    // unchanged.
    return comm ? comm->ConvertFloat(value) : value;
}

unsigned long CCommManager::GetDataWrite() const
{
    const CTargetComm* comm = m_current.load();
    return comm ? comm->GetDataWritten() : 0;
}

unsigned long CCommManager::GetDataRead() const
{
    const CTargetComm* comm = m_current.load();
    return comm ? comm->GetDataRead() : 0;
}

unsigned long CCommManager::GetTargetSourceDim() const
{
    const CTargetComm* comm = m_current.load();
    return comm ? comm->GetTargetSourceDim() : 0;
}

IDispatch* CCommManager::GetDeviceLinkDispatch() const
{
    const CTargetComm* comm = m_current.load();
    return comm ? comm->GetDeviceLinkDispatch() : nullptr;
}

// ---- target plug-ins

void CCommManager::SetConfigFile(const std::wstring& path)
{
    // The first call decides: once a loader exists, a later path is ignored. Until then no
    // protocol object can be created, so Connect fails.
    if (!m_targetLoader)
        m_targetLoader = std::make_unique<CTargetExtLoader>(this, path);
}

CTargetBinaryGenerator* CCommManager::CreateTargetBinaryGenerator(const wchar_t* targetName)
{
    if (targetName == nullptr || !m_targetLoader)
        return nullptr;
    // A target for which the loader supplies no generator gets the general one. The result is
    // therefore null only for a null name or without a loader; the general one is made with new
    // and not kept here, so its deletion falls to the caller.
    if (CTargetBinaryGenerator* generator = m_targetLoader->AllocateTargetBinaryGenerator(targetName))
        return generator;
    return new CTargetBinaryGenerator(false);
}

CCustomerViewOptions CCommManager::GetCustomerViewOptions(const std::wstring& targetName) const
{
    bool imposed = false;
    // The default options apply both without a loader and when the loader has nothing for this
    // target; `imposed` is used only after the loader returned true.
    if (m_targetLoader && m_targetLoader->GetCustomerViewOptions(targetName, imposed))
        return CCustomerViewOptions(imposed);
    return CCustomerViewOptions::DEFAULT_OPTIONS;
}

void CCommManager::GetListOfExtensionsForSourcecodeDownload(std::map<std::wstring, std::wstring>& targets) const
{
    // Without a loader the map is left as the caller passed it; it is not cleared.
    if (m_targetLoader)
        m_targetLoader->GetSourceDownloadTargets(targets);
}

std::wstring CCommManager::GetSimulatorTargetName(const std::wstring& targetName) const
{
    return m_targetLoader ? m_targetLoader->GetSimulatorTarget(targetName) : std::wstring();
}
