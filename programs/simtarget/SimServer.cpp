/*
 * Serves one engine to many clients from a single poll loop, so requests reach the engine one
 * after another and none run at the same time on this server. Listen must succeed first; then
 * either the caller's thread enters Run, or Start gives Run a thread that Stop wakes and joins.
 * Bytes from a link connection go through its frame reader to its own session, while control
 * connections collect text lines and share the engine directly. A helper that returns false means
 * the connection is finished, and Run does the closing.
 */
#include "simtarget/SimServer.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "QeTargets/Endpoint.h"
#include "simtarget/SimControl.h"

namespace qe::sim {
using namespace qe::targets;

namespace {

constexpr std::size_t kMaxConnections = 64;

int ListenOn(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path;
        return -1;
    }
    // Copies the terminating zero as well, which is why the check above refuses a path that
    // exactly fills the array.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    struct stat st {};
    // Only a socket is removed: a regular file or a symbolic link (lstat doesn't follow it) stays
    // in place and makes bind fail.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str()); // left behind by a target that was killed
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // May take only part of the data, so the loop moves on by what was accepted. MSG_NOSIGNAL
        // turns a vanished peer into an error return instead of a SIGPIPE that would end the
        // process.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // The send timeout set in Run also ends here, as a negative result, and costs the client
        // its connection.
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

bool SameUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel supplies these credentials, not the client. A failed query counts as a different
    // user.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

// State kept between reads. Link connections use frames and session, control connections use line
// and have a null session. The descriptor isn't closed on destruction; Run does that.
struct Connection {
    int fd = -1;
    bool control = false;
    FrameReader frames;
    std::string line;
    std::unique_ptr<IDeviceSession> session;
};

// Serves every whole frame received; false when the connection must close.
bool ServeFrames(Connection& c)
{
    std::vector<std::uint8_t> body;
    while (true) {
        FrameReader::Result next = c.frames.Next(body);
        // A partial frame stays in the reader until a later read completes it.
        if (next == FrameReader::Result::NeedMore)
            return true;
        LinkRequest request;
        if (next == FrameReader::Result::Bad || !DecodeRequest(body.data(), body.size(), request))
            return false;
        LinkAnswer answer;
        LinkReply reply = ServeRequest(*c.session, request, answer);
        if (reply.kind == LinkReply::Kind::Drop)
            return false;
        // Sends nothing but keeps the connection, and goes on to the next frame already received.
        if (reply.kind == LinkReply::Kind::Silent)
            continue;
        // Sleeps on the loop's own thread, so the other connections wait as well.
        if (reply.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
        std::vector<std::uint8_t> frame = EncodeAnswer(answer);
        if (!SendAll(c.fd, frame.data(), frame.size()))
            return false;
    }
}

bool ServeLines(Connection& c, CSimEngine& engine)
{
    std::size_t newline;
    // One read may hold several lines or a part of one: "step\r\nst" runs "step" and leaves "st"
    // for the next read.
    while ((newline = c.line.find('\n')) != std::string::npos) {
        std::string line = c.line.substr(0, newline);
        c.line.erase(0, newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string answer = RunControlLine(engine, line) + "\n";
        if (!SendAll(c.fd, answer.data(), answer.size()))
            return false;
    }
    // Complete lines are gone by now, so this bounds only the unfinished rest and stops a client
    // that never sends a newline from growing the buffer without end.
    return c.line.size() <= kMaxControlLine;
}

} // namespace

SimServer::~SimServer()
{
    // Joins the thread before the sockets are closed, because Run still polls them until it
    // returns.
    Stop();
    Close();
}

bool SimServer::Listen(const std::string& linkPath, const std::string& controlPath, std::string& error)
{
    Close();
    m_link = ListenOn(linkPath, error);
    if (m_link < 0)
        return false;
    // Recorded only after a successful bind, so Close doesn't unlink a path this server failed to
    // take.
    m_linkPath = linkPath;
    if (!controlPath.empty()) {
        m_control = ListenOn(controlPath, error);
        if (m_control < 0) {
            Close();
            return false;
        }
        m_controlPath = controlPath;
    }
    return true;
}

void SimServer::Close()
{
    // Resetting descriptors and paths makes a second call harmless, as happens when Run has closed
    // them and the destructor follows.
    for (int* fd : {&m_link, &m_control}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    for (std::string* path : {&m_linkPath, &m_controlPath}) {
        if (!path->empty())
            ::unlink(path->c_str());
        path->clear();
    }
}

void SimServer::Run(int stopFd)
{
    std::vector<std::unique_ptr<Connection>> connections;
    bool running = m_link >= 0;
    while (running) {
        std::vector<pollfd> fds{{stopFd, POLLIN, 0}, {m_link, POLLIN, 0}};
        if (m_control >= 0)
            fds.push_back({m_control, POLLIN, 0});
        // Index 0 is the stop descriptor, then come the listeners, then the connections. With a
        // control socket and three connections, first is 3 and entries 3 to 5 match connections 0
        // to 2.
        std::size_t first = fds.size();
        for (const auto& c : connections)
            fds.push_back({c->fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The current round is still finished, so input that is already waiting gets served before
        // the loop ends.
        if (fds[0].revents)
            running = false;
        for (std::size_t i = 1; i < first; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            if (connections.size() >= kMaxConnections || (m_sameUserOnly && !SameUser(fd))) {
                ::close(fd);
                continue;
            }
            // A client that stops reading must not stall the others for ever: answers give up after 5 s.
            timeval sendLimit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->control = fds[i].fd == m_control;
            if (!c->control)
                c->session = m_engine.Connect();
            connections.push_back(std::move(c));
        }
        // Connections in order, so requests are served one at a time in arrival order.
        std::vector<int> closing;
        // Connections accepted above were appended after fds was built, so they have no entry here
        // and wait for the next poll.
        for (std::size_t i = first; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            Connection& c = *connections[i - first];
            std::uint8_t chunk[65536];
            ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // Zero means the peer has closed; errors other than the two above also end the
            // connection.
            bool keep = n > 0;
            if (keep && c.control) {
                c.line.append(reinterpret_cast<char*>(chunk), std::size_t(n));
                keep = ServeLines(c, m_engine);
            } else if (keep) {
                c.frames.Feed(chunk, std::size_t(n));
                keep = ServeFrames(c);
            }
            if (!keep)
                closing.push_back(c.fd);
        }
        // Erasing is put off until here because the loop above relies on connections keeping their
        // positions.
        for (int fd : closing) {
            for (auto it = connections.begin(); it != connections.end(); ++it)
                if ((*it)->fd == fd) {
                    ::close(fd);
                    connections.erase(it);
                    break;
                }
        }
    }
    for (const auto& c : connections)
        ::close(c->fd);
    connections.clear();
    Close();
}

bool SimServer::Start()
{
    if (m_thread.joinable() || m_link < 0)
        return false;
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0)
        return false;
    m_thread = std::thread([this] { Run(m_stop); });
    return true;
}

void SimServer::Stop()
{
    if (m_thread.joinable()) {
        std::uint64_t one = 1;
        // A non-zero count makes the eventfd readable, which wakes the poll in Run.
        [[maybe_unused]] ssize_t n = ::write(m_stop, &one, sizeof one);
        m_thread.join();
    }
    // Closed only after the join, since Run polls this descriptor.
    if (m_stop >= 0)
        ::close(m_stop);
    m_stop = -1;
}

} // namespace qe::sim
