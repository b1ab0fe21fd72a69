/*
 * Carries link requests to a target in one of two ways: as frames over a Unix stream socket, or as
 * direct calls on a session in this process. Both number their requests and report Ok, Refused,
 * TimedOut or Broken, so the link above need not know which it has. The open functions return a
 * ready channel, or null with a text for the user. After Broken a channel stays broken; after
 * TimedOut it can still be used.
 */
#include "QeTargets/LinkChannel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "QeTargets/Endpoint.h"
#include "os/Utf8.h"

namespace qe::targets {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time as waiting without end. Parts of a
// millisecond are cut off: 0.9 ms left counts as 0, which is expired.
int MillisLeft(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Owns the socket, which must be non-blocking: Send relies on EAGAIN to notice a full buffer and
// wait no longer than the deadline.
class UnixChannel : public CLinkChannel {
public:
    explicit UnixChannel(int fd) : m_fd(fd) {}
    ~UnixChannel() override { ::close(m_fd); }

    CallResult Call(LinkRequest& request, LinkAnswer& answer, int timeoutMs) override
    {
        if (m_broken)
            return CallResult::Broken;
        request.id = ++m_nextId;
        // One deadline for both halves, so time spent sending shortens the wait for the answer.
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::vector<std::uint8_t> frame = EncodeRequest(request);
        CallResult sent = Send(frame, deadline);
        if (sent != CallResult::Ok)
            return sent;
        return Receive(request, answer, deadline);
    }

private:
    CallResult Broken()
    {
        m_broken = true;
        return CallResult::Broken;
    }

    // A stream socket may take only part of the frame, so the rest is offered again until all is
    // sent. Running out of time here ends the link, unlike in Receive.
    CallResult Send(const std::vector<std::uint8_t>& frame, Clock::time_point deadline)
    {
        std::size_t sent = 0;
        while (sent < frame.size()) {
            // MSG_NOSIGNAL makes a closed peer show up as an error here; without it SIGPIPE would
            // by default end the process.
            ssize_t n = ::send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{m_fd, POLLOUT, 0};
                int left = MillisLeft(deadline);
                if (left == 0 || ::poll(&p, 1, left) == 0)
                    return Broken(); // half a frame on the wire: the stream cannot be used again
                continue;
            }
            return Broken();
        }
        return CallResult::Ok;
    }

    CallResult Receive(const LinkRequest& request, LinkAnswer& answer, Clock::time_point deadline)
    {
        std::vector<std::uint8_t> body;
        while (true) {
            // Frames already buffered come first, as one recv can bring several. Waiting on the
            // socket before looking here could time out with the answer in hand.
            FrameReader::Result next = m_reader.Next(body);
            if (next == FrameReader::Result::Bad)
                return Broken();
            if (next == FrameReader::Result::Frame) {
                if (body.size() < 4)
                    return Broken();
                std::uint32_t id = body[0] | (body[1] << 8) | (body[2] << 16) | (std::uint32_t(body[3]) << 24);
                if (id != request.id) {
                    // Request 7 timed out and request 8 is waiting: an answer with id 7 is dropped
                    // and the loop goes on to 8. An id of 9 was never asked for, so the stream is
                    // out of step and the link ends.
                    if (id < request.id)
                        continue; // the late answer of a request given up
                    return Broken();
                }
                if (!DecodeAnswer(body.data(), body.size(), request.op, answer))
                    return Broken();
                // Tested before the length checks, since a refused block read comes without data
                // and would otherwise count as a broken link.
                if (answer.status == LinkStatus::Refused)
                    return CallResult::Refused;
                if (request.op == LinkOp::ReadBlock && answer.data.size() != request.length)
                    return Broken();
                if (request.op == LinkOp::DeviceRequest && answer.data.size() > request.value)
                    return Broken();
                return CallResult::Ok;
            }
            int left = MillisLeft(deadline);
            if (left == 0)
                return CallResult::TimedOut;
            pollfd p{m_fd, POLLIN, 0};
            int ready = ::poll(&p, 1, left);
            if (ready < 0 && errno == EINTR)
                continue;
            // A partly received frame stays in m_reader, so the next call can finish reading it
            // and skip it by its id.
            if (ready == 0)
                return CallResult::TimedOut;
            std::uint8_t chunk[65536];
            ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // 0 means that the peer closed the connection.
            if (n <= 0)
                return Broken();
            m_reader.Feed(chunk, std::size_t(n));
        }
    }

    int m_fd;
    std::uint32_t m_nextId = 0;
    bool m_broken = false;
    FrameReader m_reader;
};

// Runs the target in the caller's thread and plays its delays by sleeping. The session belongs to
// the channel and ends with it.
class LoopChannel : public CLinkChannel {
public:
    explicit LoopChannel(std::unique_ptr<IDeviceSession> session) : m_session(std::move(session)) {}

    CallResult Call(LinkRequest& request, LinkAnswer& answer, int timeoutMs) override
    {
        if (!m_session)
            return CallResult::Broken;
        request.id = ++m_nextId;
        // The request is carried out before any waiting, so one reported as timed out may still
        // have changed the target, as with a real late answer.
        LinkReply reply = ServeRequest(*m_session, request, answer);
        switch (reply.kind) {
        case LinkReply::Kind::Drop:
            // Ends the session as a closed connection would; the missing session then makes later
            // calls answer Broken.
            m_session.reset();
            return CallResult::Broken;
        case LinkReply::Kind::Silent:
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return CallResult::TimedOut;
        default:
            break;
        }
        // With a timeout of 1000, a delay of 1000 is a time-out after 1000 ms, while 999 sleeps
        // that long and still delivers the reply.
        if (reply.delayMs >= unsigned(timeoutMs)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return CallResult::TimedOut;
        }
        if (reply.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        return reply.kind == LinkReply::Kind::Refused ? CallResult::Refused : CallResult::Ok;
    }

private:
    std::unique_ptr<IDeviceSession> m_session;
    std::uint32_t m_nextId = 0;
};

} // namespace

// Connects while the socket still blocks, so that connect gives a final result, and switches to
// non-blocking afterwards for UnixChannel.
std::unique_ptr<CLinkChannel> OpenUnixChannel(const std::string& path, std::wstring& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero, so its length must stay below the size of the
    // field; the copy below includes that zero.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = L"socket path empty or longer than " + std::to_wstring(sizeof address.sun_path - 1) + L" bytes";
        return nullptr;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = L"no socket: " + qe::WideFromUtf8(std::strerror(errno));
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The text is built before the socket is closed, because close may change errno.
        error = L"cannot connect to " + qe::WideFromUtf8(path) + L": " + qe::WideFromUtf8(std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::make_unique<UnixChannel>(fd);
}

std::unique_ptr<CLinkChannel> OpenLoopChannel(const std::wstring& name, std::wstring& error)
{
    IDeviceEndpoint* endpoint = FindLoopEndpoint(name);
    if (!endpoint) {
        error = L"no target registered as \"" + name + L"\" in this process";
        return nullptr;
    }
    std::unique_ptr<IDeviceSession> session = endpoint->Connect();
    if (!session) {
        error = L"the target \"" + name + L"\" takes no connection";
        return nullptr;
    }
    return std::make_unique<LoopChannel>(std::move(session));
}

} // namespace qe::targets
