#pragma once
// The simulated PLC target: memory laid out from an image description, the parameter table and command
// dispatcher of the run-time protocol, staged downloads that commit whole or not at all, a state folder
// that keeps the committed program and the retained data across restarts, fault injection and inspection
// for tests, and the run-time: the committed program runs on an ARM emulator (SimRun.cpp), its
// initialisation code once at every start, then the cycle of every task at its period.
//
// The engine is an IDeviceEndpoint: the daemon (qesimtarget) serves it over a Unix socket, and a test
// registers it as a LOOP endpoint. Sessions share the engine under one lock; the program runs under the
// same lock in slices, so a request waits at most one slice.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <thread>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QeEmitter/ImgFile.h"
#include "QeTargets/Endpoint.h"
#include "simtarget/SimFileArea.h"
#include "simtarget/SimMemory.h"
#include "simtarget/SimParameters.h"

namespace qe::sim {

struct SimOptions {
    bool bigEndian = false;
    std::string targetName = "plc1";
    // The system-information fields (the image's description gives the default processor).
    std::string id = "SIMTARGET";
    std::string proc = "SIMCPU";
    std::string comm = "SIM";
    std::string runtime = "Simulated PLC run-time 1.0";
    std::string sysinfo = "Simulated target";
    // Empty: nothing is kept across restarts.
    std::filesystem::path stateFolder;
    // The folder behind the file requests of channel 3; empty: the target has no file area.
    std::filesystem::path fileFolder;
    // Whether command 4032 offers the extended acknowledgement.
    bool extendedAck = true;
    // Held back before every answer.
    unsigned delayMs = 0;
    // The processor the program was compiled for. Auto: Thumb-2 when the image has a bit-band area, else
    // ARM32 with VFP switched on (ARM32 code without VFP runs on it unchanged).
    enum class Core { Auto, Arm32, Arm32Vfp, Thumb2 } core = Core::Auto;
    // False: the target keeps and "runs" the program without executing it (the run state alone changes), for
    // programs of processors the emulator does not run (the tests' own back ends).
    bool runProgram = true;
};

// Run-time figures: time is counted in emulated instructions at kInstructionsPerMicrosecond (a 100 MHz core
// running one instruction a cycle). A cycle that runs longer than its watchdog stops the program.
constexpr std::uint64_t kInstructionsPerMicrosecond = 100;
constexpr std::uint64_t kWatchdogMinimum = 2'000'000;     // 20 ms
constexpr std::uint64_t kWatchdogPeriods = 4;              // or four periods, whichever is longer
constexpr std::uint64_t kSliceInstructions = 200'000;      // the most the program runs under the lock at once
constexpr std::uint32_t kRetainedSaveMs = 1000;            // the retained area is saved this often while running

// Application error codes (command 33027, the remote log's error type): execution errors are 0x01nn, load
// errors 0x00nn. The program's own checks report 0x0100 + their "_plcerror" code (0x0101 division by zero,
// 0x0102 array bound); the run-time's own errors take the execution group's fault and overtime codes.
constexpr std::uint16_t kErrorExecution = 0x0100;
constexpr std::uint16_t kErrorCpuFault = 0x0103;
constexpr std::uint16_t kErrorUnknownRoutine = 0x0103; // a call of a firmware routine the run-time lacks: a fault
constexpr std::uint16_t kErrorWatchdog = 0x0104;
constexpr std::uint16_t kErrorNoProgram = 0x0001; // the committed program does not load (no tasks, bad offsets)

// What the run-time did, for tests and the control socket.
struct SimRunTask {
    std::uint16_t id = 0;
    std::uint32_t period = 0;
    std::uint32_t count = 0;
    std::uint64_t lastInstructions = 0;
    std::uint64_t maxInstructions = 0;
    bool halted = false; // at a breakpoint
};
struct SimRunView {
    bool loaded = false;  // a program is loaded into the emulator
    bool running = false;
    std::uint64_t nowMs = 0;
    std::uint16_t errorCode = 0;
    std::int32_t errorLine = -1;
    std::string errorText;
    std::uint64_t instructions = 0; // all the program ran
    std::vector<SimRunTask> tasks;
};

enum class FaultKind { NoAck, Nack, RefuseRead, SilentRead, FailBlock, Delay, Drop, WrongIds, FailFile };

// A fault for `count` matching requests (0: until cleared). key: the command (NoAck, Nack, Delay, Drop) or
// parameter (RefuseRead, SilentRead) or the first address of the block (FailBlock); none matches any. value: milliseconds (Delay), the id (WrongIds), the
// file offset from which reads and writes of the file area fail (FailFile; a request that reaches past it).
struct SimFault {
    FaultKind kind;
    std::optional<std::uint32_t> key;
    unsigned count = 1;
    std::uint32_t value = 0;
};

struct SimAccess {
    enum class Kind { Command, GetWord, SetWord, GetDWord, SetDWord, Read, Write, File };
    Kind kind;
    std::uint32_t first;  // command, parameter index, address or the file request's letter
    std::uint32_t second; // value or length; the bytes read or written by a file request
    std::string Text() const;
};

struct SimStateView {
    std::uint32_t codeId = 0;
    std::uint32_t exeMemoId = 0;
    std::uint32_t fullMemoId = 0;
    bool running = false;
    std::uint32_t programLength = 0;
    std::uint32_t sourceId = 0;
    std::uint32_t symbolsId = 0;
    unsigned patches = 0;
    std::vector<std::uint8_t> lastPatchDescriptor;
    std::size_t logsQueued = 0;
    std::uint32_t breakpointStatus = 0;
};

// The engine's lock: recursive, and it counts the threads waiting for it, so that the run-time's clock thread
// steps aside between slices of the program while requests wait.
class SimLock {
public:
    void lock()
    {
        m_waiting.fetch_add(1);
        m_mutex.lock();
        m_waiting.fetch_sub(1);
    }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }
    int Waiting() const { return m_waiting.load(); }

private:
    std::recursive_mutex m_mutex;
    std::atomic<int> m_waiting{0};
};

class CSimEngine : public qe::targets::IDeviceEndpoint {
public:
    CSimEngine();
    ~CSimEngine() override;

    // Lays out memory from the image and loads the state folder. False with a reason on any fault; the
    // engine is then unusable.
    bool Load(const std::wstring& imagePath, const SimOptions& options, std::string& error);
    bool Load(const CImgFile& image, const SimOptions& options, std::string& error);

    std::unique_ptr<qe::targets::IDeviceSession> Connect() override;

    // Faults and answers set by a test.
    void InjectFault(const SimFault& fault);
    void SetAnswer(std::uint16_t command, std::uint32_t value, unsigned count = 0);
    void ClearFaults();

    // Raw memory, past every rule: hostile headers and texts. False outside every area.
    bool Poke(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    bool Peek(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>& bytes) const;
    void SetBreakpointStatus(std::uint32_t status);
    // Up to 128 bytes, zero-filled; the oldest record is dropped past 4096 queued.
    void QueueRemoteLog(const std::vector<std::uint8_t>& record);
    // Advances the simulated clock by that many milliseconds and runs what falls due, deterministically (the
    // clock thread must be off).
    void StepClock(unsigned milliseconds);
    // The real clock: a thread of the engine runs the tasks as time passes, until StopClock.
    void StartClock();
    void StopClock();
    // Bytes of the image's input data block(s), by offset from the first input block's start.
    bool SetInput(std::uint32_t offset, const std::vector<std::uint8_t>& bytes);
    // A forced value: written at the start of every cycle until unforced. False outside the data areas.
    bool Force(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    void Unforce(std::optional<std::uint32_t> address);
    SimRunView RunView() const;

    SimStateView GetState() const;
    std::vector<SimAccess> GetAccessLog() const;
    void ClearAccessLog();
    const SimMemory& Memory() const
    {
        std::lock_guard guard(m_lock);
        SyncFromEmulator();
        return m_memory;
    }
    const CImgFile& Image() const { return m_image; }
    std::uint32_t TargetInfoAddress() const { return m_targetInfoAddress; }
    std::uint32_t DynamicAddress() const { return m_dynamicAddress; }
    std::uint32_t RuntimeAddress() const { return m_runtimeAddress; }
    std::uint32_t SysInfoAddress() const { return m_sysInfoAddress; }
    // The run-time's breakpoint routine that command 1552 reports; 0 when the image offers no breakpoints.
    std::uint32_t BreakpointRoutineAddress() const { return m_breakpointAddress; }
    unsigned ActiveSessions() const;
    // Why a state file that exists could not be loaded (the target then starts without that part); empty
    // when everything loaded.
    const std::string& StateWarning() const { return m_stateWarning; }

private:
    friend class SimSession;
    struct Runtime;
    struct RunTask;
    struct Staging;
    struct SessionState;
    struct TaskSlot {
        _PLCIEC_TASKDEF def;
        std::uint32_t address; // its five monitor words
        std::uint32_t count = 0;
        std::uint32_t lastTime = 0; // microseconds of emulated time
        std::uint32_t maxTime = 0;
        std::uint32_t period = 0;   // the running program's period (0: the image's)
        bool halted = false;
    };
    struct CommandResult {
        bool ok = true;
        std::optional<std::uint32_t> answer;
    };

    bool BuildMemory(std::string& error);
    bool PlaceSystemBlock(std::string& error);
    void WriteRecords();
    void WriteRuntimeWords();
    void PutU32(std::uint32_t address, std::uint32_t value);
    void PutU16(std::uint32_t address, std::uint16_t value);
    std::uint32_t GetU32(const std::uint8_t* p) const;
    template <class Record> void PutRecord(std::uint32_t address, const Record& record);

    // Faults: the matching fault, its use counted; null for none.
    std::optional<SimFault> TakeFault(FaultKind kind, std::optional<std::uint32_t> key);
    qe::targets::LinkReply Prelude(std::optional<std::uint32_t> command);
    void Log(SimAccess::Kind kind, std::uint32_t first, std::uint32_t second);

    // Session calls, under m_lock.
    qe::targets::LinkReply GetParameter(SessionState& s, std::uint16_t index, std::uint32_t& value, bool word);
    qe::targets::LinkReply SetParameter(SessionState& s, std::uint16_t index, std::uint32_t value, bool word);
    qe::targets::LinkReply ReadBlock(SessionState& s, std::uint32_t address, std::uint32_t length,
                                     std::vector<std::uint8_t>& data);
    qe::targets::LinkReply WriteBlock(SessionState& s, std::uint32_t address, const std::uint8_t* data,
                                      std::uint32_t length);
    qe::targets::LinkReply FileRequest(SessionState& s, std::uint16_t channel, const std::vector<std::uint8_t>& request,
                                       std::uint32_t capacity, std::vector<std::uint8_t>& response);
    void RunCommand(SessionState& s, std::uint16_t command);
    CommandResult Dispatch(SessionState& s, std::uint16_t command);
    CommandResult TaskCommand(std::uint16_t command);
    CommandResult SymbolsBlock(SessionState& s, std::uint16_t command);
    CommandResult NextRemoteLog();
    void EndSession(SessionState& s);

    // Downloads.
    bool CommitCode(SessionState& s);
    bool CommitPackage(Staging& staging, AreaKind kind, std::uint16_t headerId, const char* stateName,
                       std::uint32_t& id);
    bool CheckImageHeader(const std::vector<std::uint8_t>& code, std::uint32_t& modId, std::uint32_t& memoId) const;
    // Debug hooks and patch code: a write into the running code outside a download, as the run-time's own
    // memory write does it. Only inside one code area and, for the first one, only over a committed program.
    bool WriteLiveCode(std::uint32_t address, const std::uint8_t* data, std::uint32_t length);
    // Applies the patch descriptor at the start of the debug area (target address, length, bytes).
    bool ApplyPatchDescriptor(const SimArea& debug);
    void SetRunning(bool running);
    bool SaveProgram();
    void LoadState();

    // The run-time (SimRun.cpp), under m_lock.
    enum class StartKind { Cold, Warm, Hot };
    // Loads the committed program into a new emulator; false (and the program not runnable) on a fault.
    bool LoadProgram();
    // Starts the loaded program: data cleared as the kind asks, initialisation code run.
    void StartProgram(StartKind kind);
    // Runs at most `budget` instructions of what is due at m_nowMs; true while more is due.
    bool Work(std::uint64_t budget);
    void FinishCycle(RunTask& task);
    void RunError(std::uint16_t code, std::int32_t line, const std::string& text, std::uint16_t task);
    void PublishTaskWords(const RunTask& task);
    void ResumeHalted(std::uint32_t released);
    void QueueTextLog(const std::string& text);
    // The emulator's memory is the program's: the engine's copy of the data areas is brought up to date
    // before anything reads it, and every write goes to both.
    void SyncFromEmulator() const;
    void WriteThrough(std::uint32_t address, const std::uint8_t* data, std::uint32_t length, bool code);
    bool SaveRetained();
    void LoadRetained();
    void ClockThread();
    bool ProgramStarted() const;
    std::uint32_t RetainedSignature() const;

    mutable SimLock m_lock;
    CImgFile m_image;
    SimOptions m_options;
    SimMemory m_memory;
    SimFileArea m_files;
    std::uint32_t m_targetInfoAddress = 0;
    std::uint32_t m_dynamicAddress = 0;
    std::uint32_t m_runtimeAddress = 0;
    std::uint32_t m_sysInfoAddress = 0;
    std::uint32_t m_sysInfoSize = 0;
    std::uint32_t m_remoteLogAddress = 0;
    std::vector<TaskSlot> m_tasks;

    std::uint32_t m_codeId = 0;
    std::uint32_t m_exeMemoId = 0;
    std::uint32_t m_fullMemoId = 0;
    // The program as it was committed (its length is the program's): what the state folder keeps, without the
    // hooks written since.
    std::vector<std::uint8_t> m_committed;
    std::uint32_t m_runState = 0;
    std::uint32_t m_sourceId = 0;
    std::uint32_t m_symbolsId = 0;
    std::uint32_t m_breakpointAddress = 0;
    bool m_appOk = false;
    std::uint16_t m_errorCode = 0;
    std::uint16_t m_downloadAnswer = 0;
    unsigned m_patches = 0;
    std::vector<std::uint8_t> m_lastPatch;
    std::deque<std::vector<std::uint8_t>> m_logs;
    std::deque<std::vector<std::uint8_t>> m_logsDelivered;

    std::vector<SimFault> m_faults;
    struct AnswerOverride {
        std::uint32_t value;
        unsigned count;
    };
    std::map<std::uint16_t, AnswerOverride> m_answers;
    std::deque<SimAccess> m_access;
    std::string m_stateWarning;
    unsigned m_sessions = 0;

    std::unique_ptr<Runtime> m_run;
    mutable bool m_emulatorNewer = false;
    std::uint64_t m_nowMs = 0;
    std::uint64_t m_lastRetainedSave = 0;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_forces;
    std::int32_t m_errorLine = -1;
    std::string m_errorText;
    std::thread m_clock;
    std::condition_variable_any m_clockWake;
    bool m_clockStop = false;
};

} // namespace qe::sim
