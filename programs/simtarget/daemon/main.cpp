// qesimtarget: the simulated PLC target as a process of its own, reached over a Unix socket (PROTOCOL.md).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/signalfd.h>

#include "os/Utf8.h"
#include "simtarget/SimEngine.h"
#include "simtarget/SimServer.h"

using namespace qe::sim;

namespace {

// Filled by ParseArguments. The image, socket and state folder are required; an empty control path
// means no control socket.
struct Arguments {
    std::string image, socket, state, control;
    SimOptions options;
    bool stepped = false; // the clock advances only by the control socket's "step"
};

// Returns the exit status 2, so that main can tell a wrong command line from a failed start, which
// gives 1.
int Usage(const char* why)
{
    std::fprintf(stderr,
                 "qesimtarget: %s\nusage: qesimtarget --image <imgx> --socket <path> --state <folder> "
                 "[--control <path>] [--big-endian] [--name <text>] [--id <text>] [--proc <text>] "
                 "[--comm <text>] [--delay <ms>] [--files <folder>] [--core auto|arm32|arm32vfp|thumb2] "
                 "[--stepped]\n",
                 why);
    return 2;
}

bool ParseArguments(int argc, char** argv, Arguments& a, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        // Options without a value are handled before the check for a following argument, so they
        // may stand last.
        if (opt == "--big-endian") {
            a.options.bigEndian = true;
            continue;
        }
        if (opt == "--stepped") {
            a.stepped = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value after " + opt;
            return false;
        }
        // Takes the next argument whatever it looks like: "--name --id" sets the name to "--id".
        // When an option is repeated, the last value wins.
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
        else if (opt == "--core") {
            if (value == "auto")
                a.options.core = SimOptions::Core::Auto;
            else if (value == "arm32")
                a.options.core = SimOptions::Core::Arm32;
            else if (value == "arm32vfp")
                a.options.core = SimOptions::Core::Arm32Vfp;
            else if (value == "thumb2")
                a.options.core = SimOptions::Core::Thumb2;
            else {
                error = "--core takes auto, arm32, arm32vfp or thumb2";
                return false;
            }
        }
        else if (opt == "--delay") {
            char* end = nullptr;
            unsigned long ms = std::strtoul(value.c_str(), &end, 10);
            // The end pointer rejects trailing text such as "50ms". Negative or overflowing input
            // comes out of strtoul as a huge number and fails the range test.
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
    // Checked after the loop, so the options can come in any order.
    if (a.image.empty() || a.socket.empty() || a.state.empty()) {
        error = "--image, --socket and --state are required";
        return false;
    }
    a.options.stateFolder = a.state;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    std::string error;
    if (!ParseArguments(argc, argv, args, error))
        return Usage(error.c_str());
    CSimEngine engine;
    // Loading comes before the sockets exist, so a bad image fails without leaving a socket file.
    if (!engine.Load(qe::WideFromUtf8(args.image), args.options, error)) {
        std::fprintf(stderr, "qesimtarget: %s\n", error.c_str());
        return 1;
    }
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    // Blocking keeps the two signals from ending the process by default action; they wait to be
    // read from the signalfd instead. Threads created after this inherit the mask.
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    int signals = ::signalfd(-1, &mask, SFD_CLOEXEC);
    // Declared after the engine, so it is destroyed first and its reference stays valid.
    SimServer server(engine);
    if (signals < 0 || !server.Listen(args.socket, args.control, error)) {
        std::fprintf(stderr, "qesimtarget: %s\n", error.c_str());
        return 1;
    }
    if (!engine.StateWarning().empty())
        std::fprintf(stderr, "qesimtarget: %s\n", engine.StateWarning().c_str());
    if (!args.stepped)
        engine.StartClock();
    // Printed once the sockets are listening, so a parent process can wait for this line before it
    // connects. The flush matters because output to a pipe is buffered.
    std::printf("ready\n");
    std::fflush(stdout);
    // Returns when SIGTERM or SIGINT makes the descriptor readable, with the sockets already
    // unlinked. The clock is stopped only after the last request has been served.
    server.Run(signals);
    engine.StopClock();
    return 0;
}
