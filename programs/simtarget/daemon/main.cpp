// qesimtarget: the simulated PLC target as a process of its own, reached over a Unix socket (PROTOCOL.md).
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "QeTargets/Endpoint.h"
#include "os/Utf8.h"
#include "simtarget/SimControl.h"
#include "simtarget/SimEngine.h"

using namespace qe::sim;
using namespace qe::targets;

namespace {

constexpr std::size_t kMaxConnections = 64;

struct Arguments {
    std::string image, socket, state, control;
    SimOptions options;
};

int Usage(const char* why)
{
    std::fprintf(stderr,
                 "qesimtarget: %s\nusage: qesimtarget --image <imgx> --socket <path> --state <folder> "
                 "[--control <path>] [--big-endian] [--name <text>] [--id <text>] [--proc <text>] "
                 "[--comm <text>] [--delay <ms>] [--files <folder>]\n",
                 why);
    return 2;
}

bool ParseArguments(int argc, char** argv, Arguments& a, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        if (opt == "--big-endian") {
            a.options.bigEndian = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value after " + opt;
            return false;
        }
        std::string value = argv[++i];
        if (opt == "--image")
            a.image = value;
        else if (opt == "--socket")
            a.socket = value;
        else if (opt == "--state")
            a.state = value;
        else if (opt == "--control")
            a.control = value;
        else if (opt == "--name")
            a.options.targetName = value;
        else if (opt == "--id")
            a.options.id = value;
        else if (opt == "--proc")
            a.options.proc = value;
        else if (opt == "--comm")
            a.options.comm = value;
        else if (opt == "--files")
            a.options.fileFolder = value;
        else if (opt == "--delay") {
            char* end = nullptr;
            unsigned long ms = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != 0 || ms > 60000) {
                error = "--delay takes 0 to 60000 milliseconds";
                return false;
            }
            a.options.delayMs = unsigned(ms);
        } else {
            error = "unknown option " + opt;
            return false;
        }
    }
    if (a.image.empty() || a.socket.empty() || a.state.empty()) {
        error = "--image, --socket and --state are required";
        return false;
    }
    a.options.stateFolder = a.state;
    return true;
}

int Listen(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        error = "socket path too long: " + path;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    struct stat st {};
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
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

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
        if (next == FrameReader::Result::NeedMore)
            return true;
        LinkRequest request;
        if (next == FrameReader::Result::Bad || !DecodeRequest(body.data(), body.size(), request))
            return false;
        LinkAnswer answer;
        LinkReply reply = ServeRequest(*c.session, request, answer);
        if (reply.kind == LinkReply::Kind::Drop)
            return false;
        if (reply.kind == LinkReply::Kind::Silent)
            continue;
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
    while ((newline = c.line.find('\n')) != std::string::npos) {
        std::string line = c.line.substr(0, newline);
        c.line.erase(0, newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string answer = RunControlLine(engine, line) + "\n";
        if (!SendAll(c.fd, answer.data(), answer.size()))
            return false;
    }
    return c.line.size() <= kMaxControlLine;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    std::string error;
    if (!ParseArguments(argc, argv, args, error))
        return Usage(error.c_str());
    CSimEngine engine;
    if (!engine.Load(qe::WideFromUtf8(args.image), args.options, error)) {
        std::fprintf(stderr, "qesimtarget: %s\n", error.c_str());
        return 1;
    }
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    int signals = ::signalfd(-1, &mask, SFD_CLOEXEC);
    int link = Listen(args.socket, error);
    int control = args.control.empty() ? -2 : Listen(args.control, error);
    if (signals < 0 || link < 0 || control == -1) {
        std::fprintf(stderr, "qesimtarget: %s\n", error.c_str());
        return 1;
    }
    if (!engine.StateWarning().empty())
        std::fprintf(stderr, "qesimtarget: %s\n", engine.StateWarning().c_str());
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<std::unique_ptr<Connection>> connections;
    bool running = true;
    while (running) {
        std::vector<pollfd> fds{{signals, POLLIN, 0}, {link, POLLIN, 0}};
        if (control >= 0)
            fds.push_back({control, POLLIN, 0});
        std::size_t first = fds.size();
        for (const auto& c : connections)
            fds.push_back({c->fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents)
            running = false;
        for (std::size_t i = 1; i < first; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            if (connections.size() >= kMaxConnections) {
                ::close(fd);
                continue;
            }
            // A client that stops reading must not stall the others for ever: answers give up after 5 s.
            timeval sendLimit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->control = fds[i].fd == control;
            if (!c->control)
                c->session = engine.Connect();
            connections.push_back(std::move(c));
        }
        // Connections in order, so requests are served one at a time in arrival order.
        std::vector<int> closing;
        for (std::size_t i = first; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            Connection& c = *connections[i - first];
            std::uint8_t chunk[65536];
            ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            bool keep = n > 0;
            if (keep && c.control) {
                c.line.append(reinterpret_cast<char*>(chunk), std::size_t(n));
                keep = ServeLines(c, engine);
            } else if (keep) {
                c.frames.Feed(chunk, std::size_t(n));
                keep = ServeFrames(c);
            }
            if (!keep)
                closing.push_back(c.fd);
        }
        for (int fd : closing) {
            for (auto it = connections.begin(); it != connections.end(); ++it)
                if ((*it)->fd == fd) {
                    ::close(fd);
                    connections.erase(it);
                    break;
                }
        }
    }
    connections.clear();
    ::unlink(args.socket.c_str());
    if (!args.control.empty())
        ::unlink(args.control.c_str());
    return 0;
}
