/*
 * Keeps one link to a target and turns parameter, block and service accesses into link requests.
 * Open parses the string, creates the channel for its transport and sends a greeting; only then
 * does the link count as open and its string get remembered. Later accesses run through the
 * private Call, which alone talks to the channel and turns its result into the success, time-out
 * and broken flags. Automation clients get a separate counted object that forwards to this link
 * and is cut off when the link is destroyed.
 */
#include "QeTargets/DeviceMng.h"

#include <algorithm>
#include <mutex>

#include "QeTargets/DeviceRequest.h"
#include "QeTargets/LinkChannel.h"
#include "os/Dispatch.h"
#include "os/Profile.h"
#include "os/Utf8.h"

using namespace qe::targets;

namespace {

constexpr wchar_t kProfileSection[] = L"DeviceLink";
constexpr wchar_t kProfileLastString[] = L"LastCommString";

// Guards the editor shared by all links. Being a local static, it is built on first use and so is
// ready even for a call made during static initialisation.
std::mutex& EditorLock()
{
    static std::mutex lock;
    return lock;
}

CDeviceMng::ConfigEditor& Editor()
{
    static CDeviceMng::ConfigEditor editor;
    return editor;
}

} // namespace

void CDeviceMng::SetConfigEditor(ConfigEditor editor)
{
    std::lock_guard guard(EditorLock());
    Editor() = std::move(editor);
}

CDeviceMng::CDeviceMng(bool useLastPort) : m_useLastPort(useLastPort)
{
    if (m_useLastPort)
        m_confString = qe::Profile::Application().GetString(kProfileSection, kProfileLastString);
}

// The old link is gone even if the new string turns out not to parse. m_confString and the profile
// change only after the greeting succeeds, so a failed Open keeps the previous string.
bool CDeviceMng::Open(const std::wstring& commString)
{
    Close();
    m_openError.clear();
    CommString parsed;
    if (!ParseCommString(commString, parsed, &m_openError))
        return false;
    switch (parsed.Kind()) {
    case TransportKind::Unix:
        m_channel = OpenUnixChannel(qe::Utf8FromWide(parsed.transportParams), m_openError);
        break;
    case TransportKind::Loop:
        m_channel = OpenLoopChannel(parsed.transportParams, m_openError);
        break;
    case TransportKind::Com:
    case TransportKind::Tcp:
        m_openError = L"the " + parsed.transport + L" transport is not available on this system";
        return false;
    case TransportKind::Unknown:
        m_openError = L"unknown transport \"" + parsed.transport + L"\"";
        return false;
    }
    if (!m_channel)
        return false;
    LinkRequest hello;
    hello.op = LinkOp::Hello;
    hello.value = kLinkProtocolVersion;
    hello.name = "CDeviceMng";
    LinkAnswer answer;
    // The greeting goes through Call like other requests, which works because Close has just
    // cleared m_broken. A target that answers with another protocol version is treated like one
    // that does not answer.
    if (!Call(hello, answer) || answer.value != kLinkProtocolVersion) {
        m_openError = L"the target does not answer the greeting of protocol version 1";
        m_channel.reset();
        return false;
    }
    m_targetName = answer.name;
    m_open = parsed;
    m_confString = commString;
    if (m_useLastPort)
        qe::Profile::Application().WriteString(kProfileSection, kProfileLastString, commString);
    return true;
}

void CDeviceMng::Close()
{
    m_channel.reset();
    m_broken = false;
    m_targetName.clear();
    m_open = CommString{};
}

bool CDeviceMng::GetActive() const
{
    return m_channel != nullptr && !m_broken;
}

// Goes by m_confString and not by the open link, so a COM string set through SetConfString gives
// its port without any link.
int CDeviceMng::GetPort() const
{
    CommString parsed;
    if (ParseCommString(m_confString, parsed) && parsed.Kind() == TransportKind::Com)
        return parsed.Port();
    return m_channel ? 0 : -1;
}

// Without the dialog this only tells whether the current string parses. With it, the accepted
// string is stored but neither parsed nor opened here; that is left to the next Open.
bool CDeviceMng::Config(bool showDialog)
{
    if (!showDialog) {
        CommString parsed;
        return ParseCommString(m_confString, parsed);
    }
    // The editor is copied out so that the lock is not held while the dialog is up; otherwise a
    // SetConfigEditor call would block until the user is done, or deadlock if made from the dialog
    // itself.
    ConfigEditor editor;
    {
        std::lock_guard guard(EditorLock());
        editor = Editor();
    }
    // The editor works on a copy, so a cancelled dialog leaves m_confString as it was whatever was
    // typed.
    std::wstring edited = m_confString;
    if (!editor || !editor(edited))
        return false;
    m_confString = edited;
    return true;
}

std::wstring CDeviceMng::GetConfString(bool) const
{
    return m_confString;
}

int CDeviceMng::GetAddress() const
{
    // While a channel exists the address comes from the string it was opened with, since
    // SetConfString or Config may have changed m_confString since then.
    if (m_channel)
        return m_open.Address();
    CommString parsed;
    return ParseCommString(m_confString, parsed) ? parsed.Address() : 0;
}

bool CDeviceMng::Call(LinkRequest& request, LinkAnswer& answer)
{
    m_success = false;
    // Preset for the early return below: a missing or broken link reports a time-out, not a
    // refusal. Only an answer from the target, Ok or Refused, clears the flag.
    m_timedOut = true;
    if (!m_channel || m_broken)
        return false;
    switch (m_channel->Call(request, answer, m_timeOut)) {
    case CallResult::Ok:
        m_success = true;
        m_timedOut = false;
        return true;
    case CallResult::Refused:
        m_timedOut = false;
        return false;
    case CallResult::TimedOut:
        return false;
    case CallResult::Broken:
        // Stays set until Close or Open, so later calls fail at once without touching the channel.
        // A plain time-out does not set it, and the next request may succeed.
        m_broken = true;
        return false;
    }
    return false;
}

// A failed read gives 0, which is also a possible value of the parameter; callers tell the two
// apart with GetSuccess. GetParDWord does the same.
unsigned short CDeviceMng::GetParWord(unsigned short index, int)
{
    LinkRequest request;
    request.op = LinkOp::GetWord;
    request.index = index;
    LinkAnswer answer;
    return Call(request, answer) ? static_cast<unsigned short>(answer.value) : 0;
}

void CDeviceMng::SetParWord(unsigned short value, unsigned short index, int)
{
    LinkRequest request;
    request.op = LinkOp::SetWord;
    request.index = index;
    request.value = value;
    LinkAnswer answer;
    Call(request, answer);
}

unsigned long CDeviceMng::GetParDWord(unsigned short index, int)
{
    LinkRequest request;
    request.op = LinkOp::GetDWord;
    request.index = index;
    LinkAnswer answer;
    return Call(request, answer) ? answer.value : 0;
}

void CDeviceMng::SetParDWord(unsigned long value, unsigned short index, int)
{
    LinkRequest request;
    request.op = LinkOp::SetDWord;
    request.index = index;
    // The link carries 32 bits, while unsigned long may be wider; higher bits are dropped.
    request.value = static_cast<std::uint32_t>(value);
    LinkAnswer answer;
    Call(request, answer);
}

bool CDeviceMng::ReadBlock(unsigned long address, unsigned char* data, unsigned long length)
{
    // With length 0 no request is sent, so the flags come from the state of the link: success if
    // active, time-out if not. For other lengths the calls in the loop set them.
    m_success = length == 0 && GetActive();
    m_timedOut = !m_success && length == 0;
    for (unsigned long done = 0; done < length;) {
        LinkRequest request;
        request.op = LinkOp::ReadBlock;
        request.address = static_cast<std::uint32_t>(address + done);
        // A length of kMaxBlockLength + 10 takes two requests, the second for 10 bytes at address
        // + kMaxBlockLength. If that one fails, the first piece is already in the caller's buffer.
        request.length = static_cast<std::uint32_t>(std::min<unsigned long>(length - done, kMaxBlockLength));
        LinkAnswer answer;
        if (!Call(request, answer))
            return false;
        // Copies as many bytes as the answer holds. This stays inside the caller's buffer because
        // the channels give Ok for a block read only when the answer has exactly the requested
        // length.
        std::copy(answer.data.begin(), answer.data.end(), data + done);
        done += request.length;
    }
    return m_success;
}

// Pieces written before a failing one are not taken back, so false can mean that the target holds
// part of the data.
bool CDeviceMng::WriteBlock(unsigned long address, const unsigned char* data, unsigned long length)
{
    m_success = length == 0 && GetActive();
    m_timedOut = !m_success && length == 0;
    for (unsigned long done = 0; done < length;) {
        LinkRequest request;
        request.op = LinkOp::WriteBlock;
        request.address = static_cast<std::uint32_t>(address + done);
        unsigned long piece = std::min<unsigned long>(length - done, kMaxBlockLength);
        request.data.assign(data + done, data + done + piece);
        LinkAnswer answer;
        if (!Call(request, answer))
            return false;
        done += piece;
    }
    return m_success;
}

// ---- device requests and the device object

namespace qe::targets {

// Lives by its reference count and may outlast the link, so it holds a plain pointer that Detach
// clears. It offers no members by name; its use lies in the request interface found through
// QueryInterface.
class CDeviceLinkObject : public qe::DispatchBase, public IDeviceRequest {
public:
    explicit CDeviceLinkObject(CDeviceMng* device) : m_device(device) {}

    qe::HRESULT QueryInterface(const qe::Guid& iid, void** out) override
    {
        return DispatchBase::QueryInterface(iid, out);
    }
    std::uint32_t AddRef() override { return DispatchBase::AddRef(); }
    std::uint32_t Release() override { return DispatchBase::Release(); }

    qe::HRESULT Request(int channel, const unsigned char* request, unsigned long requestLength, unsigned char* response,
                        unsigned long* responseLength) override
    {
        // Held for the whole request, so Detach waits for a running one and the link cannot be
        // destroyed beneath it.
        std::lock_guard guard(m_lock);
        if (!m_device) {
            if (responseLength)
                *responseLength = 0;
            return qe::E_FAIL;
        }
        return m_device->Request(channel, request, requestLength, response, responseLength);
    }
    // The link goes away before the object: requests fail from now on.
    void Detach()
    {
        std::lock_guard guard(m_lock);
        m_device = nullptr;
    }

protected:
    std::wstring SourceName() const override { return L"DeviceLink"; }
    void* QueryExtraInterface(const qe::Guid& iid) override
    {
        return iid == kIID_IDeviceRequest ? static_cast<IDeviceRequest*>(this) : nullptr;
    }
    size_t EntryCount() const override { return 0; }
    Entry GetEntry(size_t) const override { return {}; }
    qe::HRESULT CallEntry(size_t, qe::DispatchCall&) override { return qe::DISP_E_MEMBERNOTFOUND; }

private:
    std::mutex m_lock;
    CDeviceMng* m_device;
};

} // namespace qe::targets

qe::HRESULT CDeviceMng::Request(int channel, const unsigned char* request, unsigned long requestLength,
                                unsigned char* response, unsigned long* responseLength)
{
    if (!responseLength)
        return qe::E_POINTER;
    // The caller's size is read before the field is set to 0, so that the failures below report an
    // empty answer. Larger buffers are treated as kMaxBlockLength bytes.
    const unsigned long capacity = std::min<unsigned long>(*responseLength, kMaxBlockLength);
    *responseLength = 0;
    // A null response is accepted only with a size of 0, for a caller that wants no answer bytes.
    // The channel number must fit the 16-bit index field. These refusals return before Call and
    // leave the success flags untouched.
    if (!request || (!response && capacity > 0) || requestLength < 1 || requestLength > kMaxDeviceRequestLength ||
        channel < 0 || channel > 0xFFFF)
        return qe::E_INVALIDARG;
    LinkRequest call;
    call.op = LinkOp::DeviceRequest;
    call.index = static_cast<std::uint16_t>(channel);
    call.value = static_cast<std::uint32_t>(capacity);
    call.data.assign(request, request + requestLength);
    LinkAnswer answer;
    if (!Call(call, answer))
        return qe::E_FAIL;
    if (answer.data.size() > capacity) // the channel checks it too; never write past the buffer
        return qe::E_FAIL;
    std::copy(answer.data.begin(), answer.data.end(), response);
    *responseLength = static_cast<unsigned long>(answer.data.size());
    return qe::S_OK;
}

IDispatch* CDeviceMng::GetDeviceLinkDispatch()
{
    // Created on first demand and then shared by later callers. The link keeps its own reference,
    // and the AddRef below is the one the caller must release.
    if (!m_dispatch)
        m_dispatch = qe::MakeRef<CDeviceLinkObject>(this);
    m_dispatch->AddRef();
    return static_cast<qe::DispatchBase*>(m_dispatch.Get());
}

CDeviceMng::~CDeviceMng()
{
    // Clients may still hold the object. Detaching here, before the members are destroyed, lets a
    // request still running finish on a live channel.
    if (m_dispatch)
        m_dispatch->Detach();
}
