#pragma once
// What a target offers the device link: an endpoint opens sessions (one per connection), a session answers
// the link's requests. The simulated target implements it; the daemon serves it over a socket, and an
// endpoint registered by name is reached in process through the "LOOP" transport.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeTargets/LinkFrame.h"

namespace qe::targets {

// How a request was answered. Silent: no answer at all (the client times out). Drop: the connection is
// closed instead of answering. delayMs holds an answer back.
struct LinkReply {
    enum class Kind { Ok, Refused, Silent, Drop };
    Kind kind = Kind::Ok;
    unsigned delayMs = 0;

    static LinkReply Ok() { return {}; }
    static LinkReply Refused() { return {Kind::Refused, 0}; }
};

// One connection's view of a target. The session ends (and with it what the connection staged) when it is
// destroyed. Calls of one session come one at a time.
class IDeviceSession {
public:
    virtual ~IDeviceSession() = default;
    virtual LinkReply Hello(std::uint32_t version, const std::string& client, std::string& targetName) = 0;
    virtual LinkReply GetWord(std::uint16_t index, std::uint16_t& value) = 0;
    virtual LinkReply SetWord(std::uint16_t index, std::uint16_t value) = 0;
    virtual LinkReply GetDWord(std::uint16_t index, std::uint32_t& value) = 0;
    virtual LinkReply SetDWord(std::uint16_t index, std::uint32_t value) = 0;
    // `length` is 1 to kMaxBlockLength.
    virtual LinkReply ReadBlock(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>& data) = 0;
    virtual LinkReply WriteBlock(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) = 0;
    // A request of the target's own services on `channel`; the answer holds at most `capacity` bytes. A target
    // without such services refuses.
    virtual LinkReply DeviceRequest(std::uint16_t channel, const std::vector<std::uint8_t>& request,
                                    std::uint32_t capacity, std::vector<std::uint8_t>& response)
    {
        (void)channel, (void)request, (void)capacity, (void)response;
        return LinkReply::Refused();
    }
};

class IDeviceEndpoint {
public:
    virtual ~IDeviceEndpoint() = default;
    // Null when the target takes no connection.
    virtual std::unique_ptr<IDeviceSession> Connect() = 0;
};

// Endpoints reachable as "LOOP:<name>". Registering a name twice replaces the first; the endpoint must
// outlive its registration. Thread-safe.
void RegisterLoopEndpoint(const std::wstring& name, IDeviceEndpoint* endpoint);
void UnregisterLoopEndpoint(const std::wstring& name);
IDeviceEndpoint* FindLoopEndpoint(const std::wstring& name);

// Server side of a frame: runs the request on the session and fills the answer (id and operation copied).
LinkReply ServeRequest(IDeviceSession& session, const LinkRequest& request, LinkAnswer& answer);

} // namespace qe::targets
