/*
 * Launches a child process with fork and exec, learns over a pipe that it is up, and then talks to
 * it over a Unix socket. Start puts the child's pid in m_pid, Control opens a new connection for
 * each line, and Kill signals and reaps the child. The socket and state paths are all derived from
 * m_folder, so the daemon's arguments and the test's connections agree. Call Start before Control;
 * the destructor ends whatever m_pid still names.
 */
#pragma once
// Starts the simulated target daemon (qesimtarget from the build's bin folder, QE_BIN_DIR) for one test, with
// its sockets and state folder in the test's folder, and ends it by pid when the test ends, failed or not.
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

class SimTargetDaemon {
public:
    // `folder` holds "link.sock", "control.sock" and "state/".
    SimTargetDaemon(std::filesystem::path folder, std::string image, std::vector<std::string> extra = {})
        : m_folder(std::move(folder)), m_image(std::move(image)), m_extra(std::move(extra))
    {}
    // SIGKILL cannot be caught or ignored, so the blocking waitpid in Kill comes to an end. After
    // an explicit Kill this does nothing, because m_pid is already -1.
    ~SimTargetDaemon() { Kill(SIGKILL); }
    SimTargetDaemon(const SimTargetDaemon&) = delete;
    SimTargetDaemon& operator=(const SimTargetDaemon&) = delete;

    std::string Socket() const { return (m_folder / "link.sock").string(); }
    std::string ControlSocket() const { return (m_folder / "control.sock").string(); }
    std::string StateFolder() const { return (m_folder / "state").string(); }
    std::wstring CommString() const
    {
        std::string s = "SIM:target=plc1#UNIX:" + Socket();
        return std::wstring(s.begin(), s.end());
    }
    pid_t Pid() const { return m_pid; }

    // Starts the daemon and waits (at most 10 s) for its "ready" line.
    bool Start()
    {
        int out[2];
        // Close-on-exec keeps both pipe ends out of the daemon; the copy that dup2 makes on its
        // standard output does not inherit the flag and stays open.
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> args{std::string(QE_BIN_DIR) + "/qesimtarget",
                                      "--image",
                                      m_image,
                                      "--socket",
                                      Socket(),
                                      "--state",
                                      StateFolder(),
                                      "--control",
                                      ControlSocket()};
        args.insert(args.end(), m_extra.begin(), m_extra.end());
        // The pointers lead into the strings of args, so args must not change or go away before
        // execv.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The parent has closed its write end, so a daemon that exits early shows up as end of
        // file and ends the loop at once. Polling in slices of 100 ms lets a silent daemon run
        // into the deadline.
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c[64];
            ssize_t n = ::read(out[0], c, sizeof c);
            if (n <= 0)
                break;
            line.append(c, std::size_t(n));
        }
        ::close(out[0]);
        // The output must begin with "ready"; any other first line counts as a failure. m_pid is
        // kept even then, so the destructor still ends a daemon that started but did not report.
        return m_pid > 0 && line.rfind("ready\n", 0) == 0;
    }

    // Ends the daemon by its pid and reaps it; the wait status, -1 when it was not running.
    int Kill(int signal)
    {
        // This guard matters beyond saving a call: kill with pid -1 would signal every process the
        // user may signal, and 0 the test's own process group.
        if (m_pid <= 0)
            return -1;
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Once reaped, the pid may be given to another process, so it is forgotten here.
        m_pid = -1;
        return status;
    }

    // One line to the control socket; the answer line ("log": the lines up to "end").
    std::string Control(const std::string& line) const
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = ControlSocket();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        std::string answer;
        // When connecting or writing fails, the answer stays empty; at the deadline the caller
        // gets what has arrived so far.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            std::string text = line + "\n";
            if (::write(fd, text.data(), text.size()) == ssize_t(text.size())) {
                bool multi = line == "log";
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (std::chrono::steady_clock::now() < deadline) {
                    if (!multi && answer.find('\n') != std::string::npos)
                        break;
                    if (multi && (answer.rfind("end\n") != std::string::npos))
                        break;
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, 100) <= 0)
                        continue;
                    char c[4096];
                    ssize_t n = ::read(fd, c, sizeof c);
                    if (n <= 0)
                        break;
                    answer.append(c, std::size_t(n));
                }
            }
        }
        ::close(fd);
        // Only the last newline goes: a "log" answer keeps its inner newlines and its closing
        // "end".
        if (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }

private:
    std::filesystem::path m_folder;
    std::string m_image;
    std::vector<std::string> m_extra;
    pid_t m_pid = -1;
};
