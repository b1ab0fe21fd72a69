#pragma once
// The transports under CDeviceMng: a Unix stream socket to another process, or direct calls on an endpoint
// registered in this process. Both carry the requests of LinkFrame.h.
#include <memory>
#include <string>

#include "QeTargets/LinkFrame.h"

namespace qe::targets {

enum class CallResult { Ok, Refused, TimedOut, Broken };

class CLinkChannel {
public:
    virtual ~CLinkChannel() = default;
    // Sends the request (its id is set here) and waits at most timeoutMs for its answer. Broken: the peer
    // closed, died or broke the format; the channel stays broken.
    virtual CallResult Call(LinkRequest& request, LinkAnswer& answer, int timeoutMs) = 0;
};

// Null with a reason when the socket cannot be reached.
std::unique_ptr<CLinkChannel> OpenUnixChannel(const std::string& path, std::wstring& error);
// Null with a reason when no endpoint of that name is registered or it takes no connection.
std::unique_ptr<CLinkChannel> OpenLoopChannel(const std::wstring& name, std::wstring& error);

} // namespace qe::targets
