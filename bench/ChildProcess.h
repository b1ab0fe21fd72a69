#pragma once
// The benchmarks that time another program (dravonixc, gcc, llvm-mc) run it through RunChild: each run's figures are
// that process's own, read by wait4 for it alone (its processor time and peak resident size include only the
// processes it started itself, such as gcc's compiler proper), never the figures of all children so far, which mix
// rows that interleave. Where the processor's counters can be read (perf_event_open; not in most virtual
// machines), InstructionCounter gives the user-space instructions of a piece of work in this process or of a
// child: a figure a slow or loaded machine does not change, unlike both times. Run a benchmark pinned to one
// processor (taskset -c N) to keep a row and its baseline on a processor of one speed: children inherit it.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/perf_event.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

extern char** environ;

// Counts the user-space instructions retired by this process from its construction (and, with children, by the
// processes it starts meanwhile, once they have ended) to Instructions(). Available() is false where the counters
// cannot be opened; Instructions() then gives -1.
class InstructionCounter {
public:
    enum class Scope { ThisThread, WithChildren };
    explicit InstructionCounter(Scope scope = Scope::ThisThread)
    {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        attr.inherit = scope == Scope::WithChildren;
        m_fd = int(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;
    bool Available() const { return m_fd >= 0; }
    double Instructions() const
    {
        std::uint64_t count = 0;
        if (m_fd < 0 || ::read(m_fd, &count, sizeof count) != sizeof count)
            return -1;
        return double(count);
    }

private:
    int m_fd = -1;
};

// What one run of a child process gave.
struct ChildRun {
    int exitCode = -1; // -1: it did not start or did not end by itself
    double wallSeconds = 0;
    double userSeconds = 0;
    double systemSeconds = 0;
    long peakRssKib = 0;      // its largest resident size (or that of a process it started, if larger)
    double instructions = -1; // user-space instructions of it and its own children; -1 where not counted
    std::string output;       // its standard output, when captured
    double CpuSeconds() const { return userSeconds + systemSeconds; }
};

enum class ChildOutput { Discard, Capture };

// Runs argv[0] (searched on PATH) with the arguments, its standard error to /dev/null and its standard output
// discarded or captured; waits for its end.
inline ChildRun RunChild(const std::vector<std::string>& argv, ChildOutput output = ChildOutput::Discard)
{
    ChildRun run;
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (output == ChildOutput::Capture && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output == ChildOutput::Capture)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    InstructionCounter counter(InstructionCounter::Scope::WithChildren);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output == ChildOutput::Capture) {
        ::close(pipeEnds[1]);
        if (started == 0) {
            char buffer[65536];
            for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
                if (n > 0)
                    run.output.append(buffer, std::size_t(n));
                else if (errno != EINTR)
                    break;
        }
        ::close(pipeEnds[0]);
    }
    if (started != 0)
        return run;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return run;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.userSeconds = seconds(usage.ru_utime);
    run.systemSeconds = seconds(usage.ru_stime);
    run.peakRssKib = usage.ru_maxrss;
    run.instructions = counter.Instructions();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The processor time of the calling thread so far, in seconds: the in-process side of a pair whose other side is a
// child's processor time.
inline double ThreadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The median of some figures (the middle one, the upper of two).
inline double MedianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// A row that runs a program once per iteration (a baseline such as gcc): its processor time per run (cpu_s) and,
// where counted, its instructions per run (instructions), beside the row's wall time. False, with the row skipped,
// when a run fails.
inline bool RunChildRow(benchmark::State& state, const std::vector<std::string>& argv, const char* failure)
{
    double cpu = 0, instructions = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild(argv);
        if (run.exitCode != 0) {
            state.SkipWithError(failure);
            return false;
        }
        cpu += run.CpuSeconds();
        instructions += std::max(0.0, run.instructions);
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_s"] = cpu / runs;
    if (instructions > 0)
        state.counters["instructions"] = instructions / runs;
    return true;
}

// The instructions of the calling thread per iteration of a row (instructions), where counted: the in-process
// side of a row against a program.
class RowInstructions {
public:
    explicit RowInstructions(benchmark::State& state) : m_state(state) {}
    ~RowInstructions()
    {
        const double count = m_counter.Instructions();
        if (count > 0 && m_state.iterations() > 0)
            m_state.counters["instructions"] = count / double(m_state.iterations());
    }

private:
    benchmark::State& m_state;
    InstructionCounter m_counter;
};
