// The simulated target's run-time: the committed program on the ARM emulator. The code of the download
// stream (behind its image header and task records) is placed at the code area's start, where it was linked;
// data, retained, bit and data-block areas, the debug and trace areas and a stack per task are mapped;
// every function record of the image is answered by a firmware routine of the run-time or stops the task
// with an error. Tasks run their cycles to completion in slices, highest priority (shortest period) first; a
// task with a process image copies its inputs before its cycle and its outputs after it.
#include <algorithm>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "ArmExec.h"
#include "Firmware.h"
#include "simtarget/SimEngine.h"
#include "simtarget/SimStateFile.h"

namespace qe::sim {

namespace {

// Task i gets the 64 KiB from kTaskStackBase + i * kTaskStackSize; with kMaxTasks tasks the stacks
// end at 0x7E400000.
constexpr std::uint32_t kTaskStackBase = 0x7E000000;
constexpr std::uint32_t kTaskStackSize = 0x10000;
constexpr std::size_t kMaxTasks = 64;
constexpr std::uint64_t kCatchUpPeriods = 10;
constexpr std::uint32_t kStackSlack = 64;
// Instructions granted to each initialisation routine separately; one that has not returned by
// then counts as a watchdog error.
constexpr std::uint64_t kInitBudget = 50'000'000;
const char kRetainedState[] = "retained.state";

std::uint32_t Le32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t Le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Areas the program reads and writes: kept in the emulator, copied to the engine when a client reads.
bool IsProgramData(AreaKind kind)
{
    switch (kind) {
    case AreaKind::Data:
    case AreaKind::Bit:
    case AreaKind::Retained:
    case AreaKind::DataBlock:
    case AreaKind::Debug:
    case AreaKind::Trace:
    case AreaKind::TaskControl:
        return true;
    default:
        return false;
    }
}

bool IsCode(AreaKind kind)
{
    return kind == AreaKind::Code || kind == AreaKind::Code2 || kind == AreaKind::Debug || kind == AreaKind::Trace;
}

// Cuts the text to field - 1 bytes and writes no terminator itself: the record must come
// zero-filled, so that the field's last byte stays zero. The field must be at least 1 byte long.
void PutText(std::vector<std::uint8_t>& record, std::size_t at, std::size_t field, const std::string& text)
{
    const std::size_t n = std::min(text.size(), field - 1);
    std::memcpy(record.data() + at, text.data(), n);
}

} // namespace

// One task of the program as the scheduler sees it. A cycle can spread over several slices, so its
// progress (phase, instructions used) lives here and not in Work.
struct CSimEngine::RunTask {
    std::uint16_t id = 0;
    // The input image block, the cycle and the output image block, run in that order (0: none).
    std::uint32_t entries[3] = {};
    // Index into entries of the part that is running; 3 means the cycle is complete.
    int phase = 0;
    std::uint32_t entry = 0;
    std::uint32_t period = 0;
    int slot = -1; // the image's task, whose monitor words it fills
    std::uint32_t stackTop = 0;
    // In the engine's milliseconds (m_nowMs); the task may be picked once the clock reaches it.
    std::uint64_t nextDue = 0;
    bool halted = false;
    // Breakpoint number 0 to 31, the task's bit in the mask that ResumeHalted gets.
    std::uint32_t haltedId = 0;
    // The emulator's state at a breakpoint, together with resumeAt. It is set when the task halts
    // and dropped when Work goes on with it or the program is started anew; while it is set, the
    // next pick continues the old cycle instead of beginning one.
    std::shared_ptr<void> context;
    std::uint32_t resumeAt = 0;
    // Summed over the slices of the current cycle and compared with the watchdog.
    std::uint64_t cycleInstructions = 0;
    std::uint32_t count = 0;
    std::uint64_t lastInstructions = 0;
    std::uint64_t maxInstructions = 0;
};

// Everything that belongs to one loaded program: the emulator, its tasks and what firmware
// routines report during a slice. Routines run inside Machine::Resume, so they leave flags here
// and ask for a stop; Work acts on the flags when Resume has returned.
struct CSimEngine::Runtime : armexec::FirmwareHost {
    explicit Runtime(CSimEngine& engine) : engine(engine) {}

    // Takes the strings out of the program's memory at once and keeps the error for RunError. A
    // name or detail address of 0 gives an empty string, and a negative line is left out of the
    // text.
    void PlcError(armexec::Machine& m, std::uint32_t code, std::uint32_t value, std::uint32_t name,
                  std::uint32_t detail, std::int32_t line) override
    {
        std::string where = name != 0 ? armexec::ReadString(m, name, 79) : std::string();
        std::string reference = detail != 0 ? armexec::ReadString(m, detail, 31) : std::string();
        std::string what = code == 1 ? "division by zero" : code == 2 ? "array index out of bounds" : "run-time error";
        pendingError = true;
        errorCode = std::uint16_t(kErrorExecution + (code & 0xFF));
        errorLine = line;
        errorValue = std::int32_t(value);
        errorModule = where;
        errorReference = reference;
        errorText = fmt::format("{} ({}){}{}", what, std::int32_t(value), line >= 0 ? fmt::format(" at line {}", line) : "",
                                where.empty() ? "" : " in " + where);
        m.RequestStop();
    }
    void LogMessage(const std::string& text) override { engine.QueueTextLog(text); }
    // Cut to 32 bits, so the program sees the value wrap to 0 after 2^32 ms, about 49.7 days.
    std::uint32_t Milliseconds() override { return std::uint32_t(engine.m_nowMs); }

    CSimEngine& engine;
    std::unique_ptr<armexec::Machine> machine;
    std::vector<RunTask> tasks; // highest priority first
    std::uint32_t codeBase = 0;
    std::uint32_t initEntry = 0;
    std::uint32_t retainedInitEntry = 0;
    std::uint32_t retainedSignature = 0;
    // Index in tasks of the cycle under way, -1 between cycles. Work picks a new task only at -1,
    // which is why a cycle is not interrupted by another task.
    int current = -1;
    bool started = false;
    // A breakpoint routine call in the running slice: the task halts at its return.
    bool breakRequested = false;
    std::uint32_t breakId = 0;
    // "_plcerror" in the running slice.
    bool pendingError = false;
    std::uint16_t errorCode = 0;
    std::int32_t errorLine = -1;
    std::int32_t errorValue = 0;
    std::string errorModule, errorReference, errorText;
};

CSimEngine::CSimEngine() = default;

// The clock thread works on this object, so it has to be joined before the members go.
CSimEngine::~CSimEngine()
{
    StopClock();
}

bool CSimEngine::ProgramStarted() const
{
    return m_run && m_run->started;
}

std::uint32_t CSimEngine::RetainedSignature() const
{
    return m_run ? m_run->retainedSignature : 0;
}

// Builds a fresh emulator from the committed stream and the image: check the header, map the
// areas, copy data and code, attach the firmware routines, then set up the tasks. The new run goes
// into m_run only at the end, so any failure leaves no program loaded. Nothing is executed here;
// StartProgram does that.
bool CSimEngine::LoadProgram()
{
    m_run.reset();
    // The emulator that held newer data is gone, so there is nothing left to copy back.
    m_emulatorNewer = false;
    if (m_committed.empty() || !m_options.runProgram)
        return false;
    if (m_options.bigEndian) {
        RunError(kErrorNoProgram, -1, "the simulated target runs little-endian programs only", 0xFFFF);
        return false;
    }
    // The image header and task records at the stream's start (behind the code file's prefix).
    const std::vector<std::uint8_t>& stream = m_committed;
    // A stream that begins with "WPLC" is a whole code file, whose header follows after
    // kCodeFilePrefix bytes; otherwise the header is at offset 0.
    std::size_t start = (stream.size() >= 4 && std::memcmp(stream.data(), "WPLC", 4) == 0) ? kCodeFilePrefix : 0;
    const std::uint8_t* head = stream.data() + start;
    const std::size_t available = stream.size() - start;
    // The first 16-bit word tells which of the two header layouts follows. The fields are copied
    // out with memcpy because the stream gives no alignment.
    const bool extended = Le16(head) == CIMG_HEAD_EX_ID;
    std::uint32_t codeOffs, codeSize, initOffs, retainedInitOffs = 0, signature = 0;
    unsigned numTask;
    std::size_t headerSize;
    if (extended) {
        _CIMG_HEAD_EX h;
        std::memcpy(&h, head, sizeof h);
        codeOffs = h.codeOffs;
        codeSize = h.codeSize;
        initOffs = h.initCodeOffs;
        retainedInitOffs = h.retDataInitCodeOffs;
        signature = h.retDataSignature;
        numTask = h.numTask;
        headerSize = sizeof h;
    } else {
        _CIMG_HEAD h;
        std::memcpy(&h, head, sizeof h);
        codeOffs = h.codeOffs;
        codeSize = h.codeSize;
        initOffs = h.initCodeOffs;
        numTask = h.numTask;
        headerSize = sizeof h;
    }
    const bool extendedTasks = m_image.HasTargetFlag(CImgFile::TF_EXTENDED_HEADER) &&
                               m_image.HasTargetFlag(CImgFile::TF_EXTENDED_TASKS);
    // Task records come in three lengths. A wrong choice would shift every record after the first,
    // since they are found by multiplying with this size.
    const std::size_t recordSize = extendedTasks ? sizeof(_CIMG_TASK_EX_1) : extended ? sizeof(_CIMG_TASK_EX)
                                                                                      : sizeof(_CIMG_TASK);
    const SimArea* codeArea = m_memory.Area(AreaKind::Code);
    // The task records must end before the code begins. codeOffs is compared with available before
    // it is subtracted from it, so the difference cannot wrap. Both initialisation offsets must
    // point into the code.
    if (numTask > kMaxTasks || headerSize + recordSize * numTask > codeOffs || codeOffs > available ||
        codeSize > available - codeOffs || codeSize > codeArea->bytes.size() || initOffs >= codeSize ||
        retainedInitOffs >= codeSize) {
        RunError(kErrorNoProgram, -1, "the program's header does not describe its code", 0xFFFF);
        return false;
    }

    armexec::Core core;
    switch (m_options.core) {
    case SimOptions::Core::Arm32:
        core = armexec::Core::Arm32;
        break;
    case SimOptions::Core::Arm32Vfp:
        core = armexec::Core::Arm32Vfp;
        break;
    case SimOptions::Core::Thumb2:
        core = armexec::Core::Thumb2;
        break;
    default:
        // Without a configured core the image decides: a bit area selects Thumb-2, as bit-banding
        // below is mapped for that core alone.
        core = m_image.GetBitAreaSize() != 0 ? armexec::Core::Thumb2 : armexec::Core::Arm32Vfp;
    }
    auto run = std::make_unique<Runtime>(*this);
    run->machine = std::make_unique<armexec::Machine>(core);
    armexec::Machine& machine = *run->machine;
    // The areas, page by page (areas may share pages).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pages;
    // Rounded outwards to 4 KiB pages: an area from 0x1010 to 0x1030 asks for 0x1000 to 0x2000.
    for (const SimArea& area : m_memory.Areas())
        if (IsProgramData(area.kind) || IsCode(area.kind))
            pages.emplace_back(area.base & ~0xFFFull, (area.End() + 0xFFF) & ~0xFFFull);
    // Once sorted by start, one pass is enough to join ranges that overlap or touch, so that a
    // page shared by two areas is mapped once.
    std::sort(pages.begin(), pages.end());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
    for (const auto& range : pages) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    for (const auto& [begin, end] : merged)
        if (!machine.Map(std::uint32_t(begin), std::uint32_t(end - begin))) {
            RunError(kErrorNoProgram, -1, "the image's areas overlap the run-time's own memory", 0xFFFF);
            return false;
        }
    if (m_image.GetBitAreaSize() != 0 && core == armexec::Core::Thumb2)
        machine.MapBitBand(m_image.GetTargetInfo().t.addrBitVar, m_image.GetBitAreaSize());
    // The main code area is left out because its bytes in the engine are the stream, header
    // included; the emulator gets the bare code below.
    for (const SimArea& area : m_memory.Areas())
        if (IsProgramData(area.kind) || area.kind == AreaKind::Code2)
            machine.Write(area.base, area.bytes.data(), area.bytes.size());
    run->codeBase = codeArea->base;
    machine.Write(codeArea->base, head + codeOffs, codeSize);
    // Hooks and patch code written since the commit stand in the engine's code area above the code's end.
    // Firmware: the run-time's routines by name; anything else stops the task.
    for (const _PLCIEC_FCNREC& record : m_image.GetFunctionRecs()) {
        // A name that fills its whole field has no terminating zero, hence the bounded length.
        const std::string name(record.name, strnlen(record.name, sizeof record.name));
        if (armexec::Routine routine = armexec::FirmwareRoutine(name, run.get()))
            machine.AddRoutine(record.address, std::move(routine));
        else
            machine.AddForbidden(record.address, "the firmware routine " + name + " is not in the run-time");
    }
    // The function access table: one routine address per function record, in the records' order.
    if (m_image.HasFunctionAccessTable() && !m_image.GetFunctionRecs().empty()) {
        const std::uint32_t table = m_image.GetTargetInfo().e.addrFunctionTable;
        // Four bytes per record: 10 function records need a table of 40 bytes. It may already lie
        // in a mapped area, and is mapped here only if it does not.
        const auto size = std::uint32_t(4 * m_image.GetFunctionRecs().size());
        if (!machine.IsMapped(table, size) && !machine.Map(table, size)) {
            RunError(kErrorNoProgram, -1, "the function access table overlaps the program's memory", 0xFFFF);
            return false;
        }
        for (std::size_t i = 0; i < m_image.GetFunctionRecs().size(); ++i)
            machine.Write32(table + std::uint32_t(4 * i), m_image.GetFunctionRecs()[i].address);
    }
    if (m_breakpointAddress != 0) {
        // A plain pointer is enough: moving the unique_ptr into m_run does not move the Runtime,
        // and the Runtime owns the machine that holds this routine.
        Runtime* self = run.get();
        machine.AddRoutine(m_breakpointAddress, [this, self](armexec::Machine& m) {
            self->breakRequested = true;
            // Kept to 0 to 31, because the number becomes a bit position in a 32-bit mask.
            self->breakId = m.Reg(0) & 31;
            m.RequestStop();
        });
    }
    // Tasks.
    run->initEntry = codeArea->base + initOffs;
    // Offset 0 means that the image has no separate routine for retained data; StartProgram skips
    // an entry of 0.
    run->retainedInitEntry = retainedInitOffs != 0 ? codeArea->base + retainedInitOffs : 0;
    run->retainedSignature = signature;
    for (unsigned i = 0; i < numTask; ++i) {
        // Zeroed first, since a shorter record fills only the front of this longest layout and the
        // remaining fields have to read as 0.
        _CIMG_TASK_EX_1 record{};
        std::memcpy(&record, head + headerSize + recordSize * i, recordSize);
        RunTask task;
        task.id = record.taskId;
        // A task whose entry lies outside the code is dropped, the others still load. Stacks go by
        // the record index i, so a dropped task just leaves its range unmapped.
        if (record.offTask >= codeSize)
            continue;
        task.entry = codeArea->base + record.offTask;
        // An input block that is absent or outside the code becomes 0, which Work passes over; the
        // output block is treated the same way.
        task.entries[0] = record.offInp != 0 && record.offInp < codeSize ? codeArea->base + record.offInp : 0;
        task.entries[1] = task.entry;
        task.entries[2] = record.offOut != 0 && record.offOut < codeSize ? codeArea->base + record.offOut : 0;
        for (std::size_t s = 0; s < m_tasks.size(); ++s)
            if (m_tasks[s].def.taskId == task.id)
                task.slot = int(s);
        // The record's period is in microseconds, the image's in milliseconds; the clock counts milliseconds.
        task.period = recordSize >= sizeof(_CIMG_TASK_EX) && record.exePeriod != 0
                          ? std::max<std::uint32_t>(1, (record.exePeriod + 999) / 1000)
                          : (task.slot >= 0 ? m_tasks[std::size_t(task.slot)].def.period : 0);
        // A little room above each stack's top: code may read its caller's words there.
        task.stackTop = kTaskStackBase + kTaskStackSize * (i + 1) - kStackSlack;
        machine.Map(kTaskStackBase + kTaskStackSize * i, kTaskStackSize);
        run->tasks.push_back(task);
    }
    // Shorter periods first; tasks without a period (event tasks) never run on the clock.
    std::stable_sort(run->tasks.begin(), run->tasks.end(), [](const RunTask& a, const RunTask& b) {
        return a.period != b.period ? (a.period != 0 && (b.period == 0 || a.period < b.period)) : a.id < b.id;
    });
    m_run = std::move(run);
    // Hooks written over the committed program (the engine's code area keeps the stream at its start, the
    // patches at the addresses the code was linked for) reach the emulator as they are written from now on.
    return true;
}

// Prepares memory and tasks for a start. Hot keeps all data and runs no initialisation; the other
// kinds clear data and run the initialisation code to its end before any task is due. The RUNNING
// bit, which Work also needs, is not set here.
void CSimEngine::StartProgram(StartKind kind)
{
    if (!m_run)
        return;
    Runtime& run = *m_run;
    armexec::Machine& machine = *run.machine;
    SyncFromEmulator();
    // A cycle that was under way is abandoned, along with flags it may have left.
    run.current = -1;
    run.pendingError = false;
    run.breakRequested = false;
    if (kind != StartKind::Hot) {
        // Non-retained data starts from zero; a cold start clears the retained area too.
        for (SimArea& area : m_memory.Areas()) {
            // A data block counts as retained when its name contains "60002". SaveRetained and
            // LoadRetained use the same test, so the three must change together.
            const bool retained = area.kind == AreaKind::Retained ||
                                  (area.kind == AreaKind::DataBlock && area.name.find("60002") != std::string::npos);
            if (area.kind == AreaKind::Data || area.kind == AreaKind::Bit ||
                (area.kind == AreaKind::DataBlock && !retained) || (retained && kind == StartKind::Cold)) {
                // Both copies are cleared, the engine's and the emulator's, so that they agree
                // before the initialisation code runs.
                std::fill(area.bytes.begin(), area.bytes.end(), 0);
                machine.Write(area.base, area.bytes.data(), area.bytes.size());
            }
        }
        // The retained routine comes second and runs on a cold start alone, since otherwise it
        // would overwrite the values that a warm start keeps.
        for (std::uint32_t entry : {run.initEntry, kind == StartKind::Cold ? run.retainedInitEntry : 0u}) {
            if (entry == 0)
                continue;
            // Initialisation uses the emulator's own stack, not that of a task.
            machine.Begin(entry, armexec::Machine::kStackTop - kStackSlack);
            const armexec::Machine::Slice slice = machine.Resume(kInitBudget);
            if (slice.end != armexec::Machine::Slice::End::Returned) {
                // Paused means that the budget ran out before the routine returned; other endings
                // are reported as a CPU fault.
                RunError(slice.end == armexec::Machine::Slice::End::Paused ? kErrorWatchdog : kErrorCpuFault, -1,
                         "the initialisation code failed: " +
                             (slice.error.empty() ? std::string("it did not return") : slice.error),
                         0xFFFF);
                return;
            }
        }
        m_emulatorNewer = true;
    }
    for (RunTask& task : run.tasks) {
        task.halted = false;
        task.context.reset();
        // The first cycle comes one period after the start, not at once.
        task.nextDue = m_nowMs + task.period;
        task.cycleInstructions = 0;
    }
    run.started = true;
}

// The common end of every failure: stores the error, stops the program by clearing RUNNING and
// queues a log record. With an error from PlcError, pendingError must still be set during this
// call, because value, module and reference are read from the Runtime. Task 0xFFFF stands for an
// error outside any task.
void CSimEngine::RunError(std::uint16_t code, std::int32_t line, const std::string& text, std::uint16_t task)
{
    m_appOk = false;
    m_errorCode = code;
    m_errorLine = line;
    m_errorText = text;
    m_runState &= ~RUNSTATE_RUNNING;
    if (m_run)
        m_run->current = -1;
    // The remote log's error record: kind 0, task, error type, parameter, line, module, reference.
    std::vector<std::uint8_t> record(kRemoteLogSize, 0);
    // Writes little-endian, whatever the byte order of the host.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            record[at + i] = std::uint8_t(v >> (8 * i));
    };
    record[2] = std::uint8_t(task);
    record[3] = std::uint8_t(task >> 8);
    put32(4, code);
    put32(8, m_run && m_run->pendingError ? std::uint32_t(m_run->errorValue) : 0u);
    put32(12, std::uint32_t(line));
    // The module's name if PlcError gave one, else the error text; either is cut to 79 bytes.
    PutText(record, 16, 80, m_run && m_run->pendingError && !m_run->errorModule.empty() ? m_run->errorModule : text);
    if (m_run && m_run->pendingError)
        PutText(record, 96, 32, m_run->errorReference);
    m_logs.push_back(std::move(record));
    // The queue is held at 4096 records; beyond that the oldest one is lost.
    if (m_logs.size() > 4096)
        m_logs.pop_front();
    WriteRuntimeWords();
    SaveProgram();
}

void CSimEngine::QueueTextLog(const std::string& text)
{
    // A text record: kind 2, four arguments, then the text (no directives: '%' is doubled).
    std::vector<std::uint8_t> record(kRemoteLogSize, 0);
    record[0] = 2;
    std::string safe;
    // "50%" is stored as "50%%", so a reader that treats the text as a format prints the single
    // sign again.
    for (char c : text)
        safe += c == '%' ? std::string("%%") : std::string(1, c);
    // Bytes 20 to 127 are the rest of the record, leaving room for 107 bytes of text.
    PutText(record, 20, 108, safe);
    m_logs.push_back(std::move(record));
    if (m_logs.size() > 4096)
        m_logs.pop_front();
    WriteRuntimeWords();
}

// Copies a task's figures to the image's task slot, turning instruction counts into microseconds.
// A task without a slot has nowhere to show them.
void CSimEngine::PublishTaskWords(const RunTask& task)
{
    if (task.slot < 0)
        return;
    TaskSlot& slot = m_tasks[std::size_t(task.slot)];
    slot.count = task.count;
    slot.lastTime = std::uint32_t(task.lastInstructions / kInstructionsPerMicrosecond);
    slot.maxTime = std::uint32_t(task.maxInstructions / kInstructionsPerMicrosecond);
    slot.halted = task.halted;
    slot.period = task.period;
}

// Closes a complete cycle, which may have taken several slices. The period must not be 0 because
// of the division below; Work keeps to that by never picking such a task.
void CSimEngine::FinishCycle(RunTask& task)
{
    ++task.count;
    task.lastInstructions = task.cycleInstructions;
    task.maxInstructions = std::max(task.maxInstructions, task.cycleInstructions);
    task.cycleInstructions = 0;
    // The next period boundary. A cycle that came late (the host was busy) is made up, so that the count
    // follows the clock; more than kCatchUpPeriods behind, the missed cycles are dropped.
    task.nextDue += task.period;
    // With period 10, nextDue 100 and the clock at 195, nothing changes and the late cycles are
    // made up. At 205 the limit is reached: 205 + 10 - 105 % 10 gives 210, so the task skips ahead
    // but stays on its old 10 ms grid.
    if (task.nextDue + kCatchUpPeriods * task.period <= m_nowMs)
        task.nextDue = m_nowMs + task.period - (m_nowMs - task.nextDue) % task.period;
    PublishTaskWords(task);
}

// Runs at most one slice: goes on with the current cycle or picks the first due task, then handles
// the way the slice ended. The result says whether more work is due now, so callers repeat it
// until false. The caller must hold m_lock.
bool CSimEngine::Work(std::uint64_t budget)
{
    if (!m_run || !m_run->started || !(m_runState & RUNSTATE_RUNNING))
        return false;
    Runtime& run = *m_run;
    armexec::Machine& machine = *run.machine;
    if (run.current < 0) {
        for (std::size_t i = 0; i < run.tasks.size(); ++i) {
            RunTask& task = run.tasks[i];
            if (task.period == 0 || task.halted || task.nextDue > m_nowMs)
                continue;
            // Forced values are put back before a task begins or continues, overwriting what
            // earlier cycles stored there.
            for (const auto& [address, bytes] : m_forces)
                WriteThrough(address, bytes.data(), std::uint32_t(bytes.size()), false);
            if (task.context) {
                // Going on after a breakpoint.
                machine.RestoreContext(task.context);
                machine.SetResumePoint(task.resumeAt);
                task.context.reset();
            } else {
                // Starts with the input image if there is one, else directly with the cycle;
                // entries[1] is set for every loaded task.
                task.phase = task.entries[0] != 0 ? 0 : 1;
                machine.Begin(task.entries[task.phase], task.stackTop);
                task.cycleInstructions = 0;
            }
            run.current = int(i);
            break;
        }
        if (run.current < 0)
            return false;
    }
    RunTask& task = run.tasks[std::size_t(run.current)];
    // The limit grows with the period but has a floor, so that tasks with very short periods are
    // not stopped too early.
    const std::uint64_t watchdog = std::max(kWatchdogMinimum, kWatchdogPeriods * task.period * 1000 *
                                                                  kInstructionsPerMicrosecond);
    // At least 1, so that Resume is not called with a budget of 0.
    const std::uint64_t left = watchdog > task.cycleInstructions ? watchdog - task.cycleInstructions : 1;
    const armexec::Machine::Slice slice = machine.Resume(std::min(budget, left));
    task.cycleInstructions += slice.instructions;
    m_emulatorNewer = true;
    using End = armexec::Machine::Slice::End;
    switch (slice.end) {
    // With entries {0, cycle, 0} the phase goes from 1 past 2 to 3 and the cycle is complete; with
    // an output block it stays at 2 and that block begins on a fresh stack.
    case End::Returned:
        // The cycle's next part (the output image after the cycle), else the cycle is complete.
        while (++task.phase < 3 && task.entries[task.phase] == 0) {
        }
        if (task.phase < 3) {
            machine.Begin(task.entries[task.phase], task.stackTop);
            break;
        }
        run.current = -1;
        FinishCycle(task);
        break;
    case End::Paused:
        // Below the limit, run.current stays as it is and the next call resumes this same cycle.
        if (task.cycleInstructions >= watchdog)
            RunError(kErrorWatchdog, -1,
                     fmt::format("task {} exceeded its watchdog ({} instructions in one cycle)", task.id, watchdog),
                     task.id);
        break;
    case End::Stopped:
        run.current = -1;
        if (run.pendingError) {
            RunError(run.errorCode, run.errorLine, run.errorText, task.id);
            // RunError reads the pending error's details, so the flag is cleared after the call.
            run.pendingError = false;
        } else if (run.breakRequested) {
            run.breakRequested = false;
            task.halted = true;
            task.haltedId = run.breakId;
            // Context and resume point are saved because other tasks use the same emulator while
            // this one is halted.
            task.context = machine.SaveContext();
            task.resumeAt = machine.ResumePoint();
            SyncFromEmulator();
            const SimArea* area = m_memory.Find(m_runtimeAddress + 4, 4);
            const std::uint32_t mask = GetU32(area->bytes.data() + (m_runtimeAddress + 4 - area->base));
            // Sets the task's breakpoint in the mask word 4 bytes into the run-time block:
            // breakpoint 3 adds 0x8. Bits of other halted tasks are kept.
            PutU32(m_runtimeAddress + 4, mask | (1u << run.breakId));
            PublishTaskWords(task);
        }
        break;
    case End::Failed:
        run.current = -1;
        RunError(slice.error.find("firmware routine") != std::string::npos ? kErrorUnknownRoutine : kErrorCpuFault, -1,
                 fmt::format("task {}: {}", task.id, slice.error), task.id);
        break;
    }
    if (m_nowMs - m_lastRetainedSave >= kRetainedSaveMs) {
        m_lastRetainedSave = m_nowMs;
        SaveRetained();
    }
    WriteRuntimeWords();
    // True for an unfinished cycle or for another task that is already due; halted tasks and those
    // without a period do not count.
    return run.current >= 0 || std::any_of(run.tasks.begin(), run.tasks.end(), [&](const RunTask& t) {
               return t.period != 0 && !t.halted && t.nextDue <= m_nowMs;
           });
}

// Each bit in released frees the tasks halted at that breakpoint number. The saved context is left
// in place, which makes Work continue the cycle after the breakpoint; the mask word is not touched
// here.
void CSimEngine::ResumeHalted(std::uint32_t released)
{
    if (!m_run)
        return;
    for (RunTask& task : m_run->tasks)
        if (task.halted && (released & (1u << task.haltedId))) {
            task.halted = false;
            // Its next cycle is the rest of the halted one.
            task.nextDue = m_nowMs;
            PublishTaskWords(task);
        }
}

// Brings the engine's copies of the program's data up to date, and does so only if a slice has run
// since the last time. Whole areas are overwritten, so a change made to the engine's copy alone
// would be lost; WriteThrough therefore writes both. The method is const for its readers' sake,
// hence the const_cast.
void CSimEngine::SyncFromEmulator() const
{
    if (!m_emulatorNewer || !m_run)
        return;
    m_emulatorNewer = false;
    for (const SimArea& area : m_memory.Areas())
        if (IsProgramData(area.kind))
            m_run->machine->Read(area.base, const_cast<std::uint8_t*>(area.bytes.data()), area.bytes.size());
}

// Writes to the engine's copy and to the emulator, each only if it holds the whole range. For code
// the emulator must also be told, or it could go on with instructions taken from the old bytes.
void CSimEngine::WriteThrough(std::uint32_t address, const std::uint8_t* data, std::uint32_t length, bool code)
{
    if (SimArea* area = m_memory.Find(address, length))
        std::copy(data, data + length, area->bytes.begin() + (address - area->base));
    if (!m_run || !m_run->machine->IsMapped(address, length))
        return;
    m_run->machine->Write(address, data, length);
    if (code)
        m_run->machine->Invalidate(address, length);
}

// Advances the clock by hand, one millisecond at a time, and finishes all work due in each before
// the next. The lock is held throughout, so clients see the state after the last step.
void CSimEngine::StepClock(unsigned milliseconds)
{
    std::lock_guard guard(m_lock);
    for (unsigned i = 0; i < milliseconds; ++i) {
        ++m_nowMs;
        while (Work(kSliceInstructions)) {
        }
    }
    SyncFromEmulator();
    WriteRuntimeWords();
}

void CSimEngine::StartClock()
{
    std::lock_guard guard(m_lock);
    // A clock that is already running is left alone; a second thread would run the same tasks.
    if (m_clock.joinable())
        return;
    m_clockStop = false;
    m_clock = std::thread([this] { ClockThread(); });
}

void CSimEngine::StopClock()
{
    {
        // The lock is released at the end of this block, before the join: ClockThread needs it to
        // see m_clockStop and leave, so joining with it held would hang.
        std::lock_guard guard(m_lock);
        if (!m_clock.joinable())
            return;
        m_clockStop = true;
    }
    m_clockWake.notify_all();
    m_clock.join();
}

// Runs the tasks against real time. The lock is held while working and given up between slices and
// while waiting, which is when client requests get in.
void CSimEngine::ClockThread()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_lock);
    // Set back by the time already counted, so the clock carries on from m_nowMs instead of from
    // 0.
    const Clock::time_point origin = Clock::now() - std::chrono::milliseconds(m_nowMs);
    while (!m_clockStop) {
        const auto real = std::uint64_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count());
        // Never lets time run backwards, for instance after StepClock has moved m_nowMs ahead of
        // real time.
        m_nowMs = std::max(m_nowMs, real);
        const bool more = Work(kSliceInstructions);
        if (more) {
            // Requests waiting for the lock go first, between two slices.
            lock.unlock();
            // Bounded to 2000 short sleeps, so a steady flow of requests cannot hold up the tasks
            // for good.
            for (int i = 0; i < 2000 && m_lock.Waiting() > 0; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            lock.lock();
            continue;
        }
        // Sleeps no longer than 50 ms, or until the earliest due task if that is sooner.
        std::uint64_t next = m_nowMs + 50;
        if (m_run && (m_runState & RUNSTATE_RUNNING))
            for (const RunTask& task : m_run->tasks)
                if (task.period != 0 && !task.halted)
                    next = std::min(next, task.nextDue);
        // At least 1 ms ahead, so a due time in the past cannot turn the loop into a busy wait. An
        // early wake-up does no harm, as everything is worked out again.
        m_clockWake.wait_until(lock, origin + std::chrono::milliseconds(std::max(next, m_nowMs + 1)));
    }
}

// Writes into the image's first input block; later input blocks are not looked at. False if there
// is none, if the bytes are empty or if they do not fit.
bool CSimEngine::SetInput(std::uint32_t offset, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard guard(m_lock);
    for (const _DATABLOCKREC_EXT& block : m_image.GetDataBlocks()) {
        if (block.kind != DBKIND_INPUT)
            continue;
        // The element size may be negative, so its absolute value counts: 16 elements of size -2
        // make 32 bytes, and two bytes at offset 31 are refused.
        const std::uint64_t size = std::uint64_t(block.numElems) * std::uint64_t(std::abs(int(block.elemSize)));
        if (std::uint64_t(offset) + bytes.size() > size || !m_memory.Find(block.address + offset, bytes.size()))
            return false;
        SyncFromEmulator();
        WriteThrough(block.address + offset, bytes.data(), std::uint32_t(bytes.size()), false);
        return true;
    }
    return false;
}

// Holds bytes at a value: written now, and again by Work each time it picks a task. The program
// can still change them during its cycle. Forcing the same address again replaces the earlier
// bytes.
bool CSimEngine::Force(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard guard(m_lock);
    const SimArea* area = m_memory.Find(address, bytes.size());
    // Debug and trace areas count as both data and code, so the second test is what refuses them.
    if (bytes.empty() || !area || !IsProgramData(area->kind) || IsCode(area->kind))
        return false;
    m_forces[address] = bytes;
    SyncFromEmulator();
    WriteThrough(address, bytes.data(), std::uint32_t(bytes.size()), false);
    return true;
}

// Ends one force, or all without an address. The memory keeps the forced value until something
// else writes it.
void CSimEngine::Unforce(std::optional<std::uint32_t> address)
{
    std::lock_guard guard(m_lock);
    if (address)
        m_forces.erase(*address);
    else
        m_forces.clear();
}

// A copy taken under the lock, so that its figures belong to the same moment and can be read later
// without it.
SimRunView CSimEngine::RunView() const
{
    std::lock_guard guard(m_lock);
    SimRunView view;
    view.loaded = m_run != nullptr;
    view.running = m_run && m_run->started && (m_runState & RUNSTATE_RUNNING);
    view.nowMs = m_nowMs;
    view.errorCode = m_errorCode;
    view.errorLine = m_errorLine;
    view.errorText = m_errorText;
    if (m_run) {
        view.instructions = m_run->machine->Instructions();
        for (const RunTask& task : m_run->tasks)
            view.tasks.push_back(
                SimRunTask{task.id, task.period, task.count, task.lastInstructions, task.maxInstructions, task.halted});
    }
    return view;
}

// Stores the retained areas one after another without names or lengths, so LoadRetained has to
// walk them in the same order. Having no state folder or no program is not a failure and gives
// true.
bool CSimEngine::SaveRetained()
{
    if (m_options.stateFolder.empty() || !m_run)
        return true;
    SyncFromEmulator();
    // The code id comes first; LoadRetained compares it and ignores a file saved for other code.
    StateRecord record{{m_codeId, m_run->retainedSignature}, {}};
    for (const SimArea& area : m_memory.Areas())
        if (area.kind == AreaKind::Retained ||
            (area.kind == AreaKind::DataBlock && area.name.find("60002") != std::string::npos))
            record.bytes.insert(record.bytes.end(), area.bytes.begin(), area.bytes.end());
    return WriteStateFile(m_options.stateFolder / kRetainedState, record);
}

// Fills the engine's copies only. They reach the emulator when LoadProgram copies the areas into a
// new machine, so this has to come before it.
void CSimEngine::LoadRetained()
{
    if (m_options.stateFolder.empty())
        return;
    StateRecord record;
    if (!ReadStateFile(m_options.stateFolder / kRetainedState, record) || record.fields.size() < 2 ||
        record.fields[0] != m_codeId)
        return;
    std::size_t at = 0;
    for (SimArea& area : m_memory.Areas())
        if (area.kind == AreaKind::Retained ||
            (area.kind == AreaKind::DataBlock && area.name.find("60002") != std::string::npos)) {
            // A record that is too short ends the restore here; areas filled before this one keep
            // their restored bytes.
            if (at + area.bytes.size() > record.bytes.size())
                return;
            std::copy(record.bytes.begin() + std::ptrdiff_t(at),
                      record.bytes.begin() + std::ptrdiff_t(at + area.bytes.size()), area.bytes.begin());
            at += area.bytes.size();
        }
}

} // namespace qe::sim
