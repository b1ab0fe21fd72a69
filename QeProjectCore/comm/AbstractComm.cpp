/*
 * Opens, configures and closes the device link behind a protocol object and reports failures in
 * the message window. Connect(true) creates the link, checks that it is ready, opens it with the
 * configuration string and then asks whether it is active; Connect(false) deletes it. Config edits
 * the string on the existing link or, when there is none, on a temporary one. The link pointer is
 * the shared state: while it is null, the address and time-out read as 0 and setting a time-out
 * does nothing.
 */
#include "QeProjectCore/comm/AbstractComm.h"

#include <memory>

#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTargets/DeviceMng.h"

namespace {
constexpr unsigned kMsgLinkNotReady = 20090;
constexpr unsigned kMsgLinkNotOpened = 20091;
constexpr unsigned kMsgLinkNotActive = 20092;
constexpr unsigned kMsgLinkNoConfig = 20141;
constexpr unsigned kStopStyle = 16;
} // namespace

CAbstractComm::~CAbstractComm() = default;

void CAbstractComm::ShowMessage(const std::wstring& text)
{
    if (m_msgWindow)
        m_msgWindow->ShowText(text, kStopStyle);
}

std::wstring CAbstractComm::GetConfigString(CDeviceMng*)
{
    if (m_configString.empty())
        m_configString = m_defaultConfig;
    return m_configString;
}

void CAbstractComm::SetConfigString(std::wstring text, CDeviceMng*)
{
    m_configString = std::move(text);
}

bool CAbstractComm::Connect(bool on)
{
    if (!on) {
        // Deleting a null pointer does nothing, so Connect(false) may be repeated or follow a
        // failed Connect(true).
        delete m_device;
        m_device = nullptr;
        return true;
    }
    if (m_device)
        return true;
    m_device = CreateDeviceMng();
    if (!m_device || !m_device->IsReady()) {
        // A link that is not ready stays until the next Connect(false).
        ShowMessage(qe::store::LoadString(kMsgLinkNotReady));
        return false;
    }
    if (!m_device->Open(GetConfigString())) {
        // The endpoint tried and why it failed ("cannot connect to <socket>: Connection refused").
        const std::wstring why = m_device->GetOpenError().empty() ? L"no answer" : m_device->GetOpenError();
        ShowMessage(qe::store::FormatString(kMsgLinkNotOpened, GetConfigString(), why));
        delete m_device;
        m_device = nullptr;
        return false;
    }
    m_device->SetMsgOn(false);
    if (m_device->GetActive())
        return true;
    const int port = m_device->GetPort();
    // A negative port is shown as 0: -1 gives 0, while 3 stays 3.
    ShowMessage(qe::store::FormatString(kMsgLinkNotActive, port < 0 ? 0 : port));
    delete m_device;
    m_device = nullptr;
    return false;
}

bool CAbstractComm::Config()
{
    // Holds the link only if this call created it; an existing m_device is borrowed and stays
    // after the dialog.
    std::unique_ptr<CDeviceMng> temporary;
    CDeviceMng* link = m_device;
    if (!link) {
        temporary.reset(CreateDeviceMng());
        if (!temporary || !temporary->IsReady()) {
            ShowMessage(qe::store::LoadString(kMsgLinkNoConfig));
            return false;
        }
        link = temporary.get();
        link->SetConfString(GetConfigString());
        link->SetMsgOn(true);
    }
    const bool accepted = link->Config(true);
    // The string is read back before the temporary link goes; a refused dialog leaves the stored
    // string as it was.
    if (accepted)
        m_configString = link->GetConfString(false);
    return accepted;
}

int CAbstractComm::GetDeviceAddr()
{
    return m_device ? m_device->GetAddress() : 0;
}

short CAbstractComm::GetTimeOut()
{
    return m_device ? m_device->GetTimeOut() : 0;
}

void CAbstractComm::SetTimeOut(short milliseconds)
{
    if (m_device)
        m_device->SetTimeOut(milliseconds);
}
