#pragma once
// The device link: opens the link named by a communication string (CommString.h) and reads and writes the
// target's numbered parameters and memory blocks. The protocol objects of target communication own one per
// connection and use it only under their communication lock; it has no lock of its own.
//
// Every access sets GetSuccess; a failed one says through GetErrTimeOut whether the target did not answer in
// time (or the link is gone) or refused. Once the peer has closed or died, every access fails at once with
// the time-out flag until the next Open: the link never reconnects by itself, since the target's
// acknowledgement mode belongs to the connection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "QeTargets/CommString.h"
#include "QeTargets/LinkFrame.h"
#include "os/Unknown.h"

namespace qe {
class IDispatch;
}
using qe::IDispatch;

namespace qe::targets {
class CLinkChannel;
class CDeviceLinkObject;
} // namespace qe::targets

class CDeviceMng {
public:
    // The settings dialog of the link: edits the communication string in place, true when accepted. The GUI
    // registers one; without it Config(true) answers false.
    using ConfigEditor = std::function<bool(std::wstring& commString)>;
    static void SetConfigEditor(ConfigEditor editor);

    // With useLastPort the string of the last successful Open (kept in the profile) is the starting string.
    explicit CDeviceMng(bool useLastPort = true);
    ~CDeviceMng();
    CDeviceMng(const CDeviceMng&) = delete;
    CDeviceMng& operator=(const CDeviceMng&) = delete;

    // Whether the link could be set up; read after construction.
    bool IsReady() const { return m_ready; }

    // Opens the link of `commString` and greets the target. False with GetOpenError when the string does not
    // parse, the transport is not available here (COM, TCP), the target cannot be reached or does not answer
    // the greeting. A link already open is closed first.
    bool Open(const std::wstring& commString);
    void Close();
    const std::wstring& GetOpenError() const { return m_openError; }
    // The greeting's answer: the target's name.
    const std::string& GetTargetName() const { return m_targetName; }

    // The link's own message boxes: off while connected, on for configuration.
    void SetMsgOn(bool on) { m_msgOn = on; }
    bool GetMsgOn() const { return m_msgOn; }
    // Open and not broken.
    bool GetActive() const;
    // The serial port of a COM string; 0 for the other transports once open, -1 before.
    int GetPort() const;

    bool Config(bool showDialog);
    std::wstring GetConfString(bool forDisplay = false) const;
    void SetConfString(const std::wstring& commString) { m_confString = commString; }

    unsigned short GetParWord(unsigned short index, int device = 0);
    void SetParWord(unsigned short value, unsigned short index, int device = 0);
    unsigned long GetParDWord(unsigned short index, int device = 0);
    void SetParDWord(unsigned long value, unsigned short index, int device = 0);
    bool GetSuccess() const { return m_success; }
    bool GetErrTimeOut() const { return m_timedOut; }
    // The peer closed the connection or died: every access fails until the next Open.
    bool IsBroken() const { return m_broken; }

    // Block movement for the target plug-ins' downloaders and uploaders; any length (sent in pieces of
    // kMaxBlockLength). False at the first piece that fails.
    bool ReadBlock(unsigned long address, unsigned char* data, unsigned long length);
    bool WriteBlock(unsigned long address, const unsigned char* data, unsigned long length);

    int GetAddress() const;
    // Milliseconds to wait for each answer (default 1000; values below 1 become 1).
    short GetTimeOut() const { return m_timeOut; }
    void SetTimeOut(short milliseconds) { m_timeOut = milliseconds < 1 ? short(1) : milliseconds; }

    // A request of the target's own services (IDeviceRequest::Request, DeviceRequest.h): S_OK with the answer in
    // `response` and its length in *responseLength (at most the size given there), or a negative result.
    qe::HRESULT Request(int channel, const unsigned char* request, unsigned long requestLength, unsigned char* response,
                        unsigned long* responseLength);

    // The device object handed to automation clients (IDispatch, and IDeviceRequest by QueryInterface), with a
    // reference added for the caller. It reaches the target through this link while the link exists; after
    // that its requests fail. Like the link, it has no lock of its own for the traffic: a caller beside the
    // communication manager's threads holds the communication lock around its requests.
    IDispatch* GetDeviceLinkDispatch();

private:
    // Runs one request and sets the success and time-out flags.
    bool Call(qe::targets::LinkRequest& request, qe::targets::LinkAnswer& answer);

    bool m_ready = true;
    bool m_useLastPort;
    bool m_msgOn = true;
    bool m_success = false;
    bool m_timedOut = false;
    bool m_broken = false;
    short m_timeOut = 1000;
    std::wstring m_confString;
    std::wstring m_openError;
    std::string m_targetName;
    qe::targets::CommString m_open; // the string of the open link
    std::unique_ptr<qe::targets::CLinkChannel> m_channel;
    qe::RefPtr<qe::targets::CDeviceLinkObject> m_dispatch;
};
