// Fuzz entry: what a peer sends over a broker connection, as a byte stream (length-prefixed frames), served by
// the real connection code over a socket pair; the answers are read until the broker closes the connection.
#include <cstddef>
#include <cstdint>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "os/broker/Broker.h"

namespace {
using namespace qe;

class Echo : public DispatchImpl<Echo> {
public:
    static const Member kMembers[];
    Echo();
    HRESULT Call(DispatchCall& c)
    {
        c.SetResult(c.Arg(0));
        return S_OK;
    }
};
const Echo::Member Echo::kMembers[] = {{L"Echo", 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &Echo::Call}};
Echo::Echo() : DispatchImpl(kMembers) {}

bool Setup()
{
    // Creation requests for {00000000-0000-0000-0000-0000000000F1} make Echo objects, so later frames of an
    // input can name an object id.
    broker::Broker::Process().RegisterClassObject(
        GuidLiteral(L"{00000000-0000-0000-0000-0000000000F1}"),
        [] { return static_cast<IUnknown*>(MakeRef<Echo>().Detach()); }, broker::ClassUse::MultipleUse);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool ready = Setup();
    (void)ready;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    broker::Broker::Process().ServeConnection(fds[1]);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fds[0], data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) {
            pollfd p{fds[0], POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0)
                break;
            char sink[4096];
            while (::recv(fds[0], sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
            continue;
        }
        sent += size_t(n);
    }
    ::shutdown(fds[0], SHUT_WR);
    char sink[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0 || ::recv(fds[0], sink, sizeof sink, 0) <= 0)
            break;
    }
    ::close(fds[0]);
    return 0;
}
