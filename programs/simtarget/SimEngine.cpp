/*
 * Simulates a target in memory: it places the areas of an image description, serves the requests
 * of connected clients and keeps downloads in a state folder. A request enters through SimSession,
 * which takes the engine lock and passes its own session state along, so the request methods rely
 * on that lock. Commands run through RunCommand and Dispatch, which leave answer and
 * acknowledgement in the session for the client to read back. Downloads gather in a copy for each
 * connection and reach the shared memory at a commit. Load has to succeed first, because later
 * code uses the areas it places unchecked.
 */
#include "simtarget/SimEngine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "QeEmitter/TargetStruct.h"
#include "os/Utf8.h"
#include "simtarget/SimStateFile.h"

namespace qe::sim {

using qe::targets::LinkReply;

namespace {

// Beyond this number Log drops the oldest entry, so a long run keeps its latest accesses.
constexpr std::size_t kMaxAccessLog = 100000;
constexpr std::size_t kMaxQueuedLogs = 4096;
// Delivered records are kept for a rewind; older ones than this cannot be fetched again.
constexpr std::size_t kMaxDeliveredLogs = 1024;
constexpr std::size_t kMaxSysInfoField = 256;
// The offsets lay out the run-time words: run state, breakpoint mask, OK byte, error code, then 20
// bytes for each task. The words of the second task thus start at 16 + 20 = 36.
constexpr std::uint32_t kRunStateOffset = 0;
constexpr std::uint32_t kBreakpointMaskOffset = 4;
constexpr std::uint32_t kAppOkOffset = 8;
constexpr std::uint32_t kErrorCodeOffset = 12;
constexpr std::uint32_t kTaskWordsOffset = 16;
constexpr std::uint32_t kTaskWordsSize = 20; // variable period, time, count, running, maximum time
// With this flag the checksum sits in the extended header; without it CheckImageHeader expects it
// behind the code.
constexpr std::uint32_t kHeaderChecksumFlag = 0x80;

const char kProgramState[] = "program.state";
const char kSourceState[] = "source.state";
const char kSymbolsState[] = "symbols.state";

// Makes a text fit for element content; quotes stay as they are, so it does not suit attributes.
// The cut counts characters before escaping and therefore cannot split an entity.
std::string XmlText(const std::string& text)
{
    std::string out;
    for (char c : text.substr(0, kMaxSysInfoField)) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
        }
    }
    return out;
}

std::uint16_t Get16(const std::uint8_t* p, bool bigEndian)
{
    return bigEndian ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t Get32Le(const std::uint8_t* p)
{
    // The top byte is widened before the shift, as 0x80 shifted by 24 would overflow a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// Decodes a record in the target's byte order into its plain structure. The caller has to make
// sure that sizeof(Plain) bytes can be read at the pointer.
template <class Record, class Plain> Plain FromTarget(const std::uint8_t* p, bool bigEndian)
{
    Record record;
    std::vector<std::uint8_t> bytes(p, p + sizeof(Plain));
    if (bigEndian)
        record.SetBigEndianData(bytes);
    else
        record.SetLittleEndianData(bytes);
    return record.GetData();
}

} // namespace

std::string SimAccess::Text() const
{
    switch (kind) {
    case Kind::Command:
        return fmt::format("cmd {}", first);
    case Kind::GetWord:
        return fmt::format("getw {}", first);
    case Kind::SetWord:
        return fmt::format("setw {} {}", first, second);
    case Kind::GetDWord:
        return fmt::format("getd {}", first);
    case Kind::SetDWord:
        return fmt::format("setd {} {}", first, second);
    case Kind::Read:
        return fmt::format("read 0x{:08X} {}", first, second);
    case Kind::Write:
        return fmt::format("write 0x{:08X} {}", first, second);
    case Kind::File:
        // For file requests the first value is a letter, and a count of 0 is left out of the text.
        return second ? fmt::format("file {} {}", char(first), second) : fmt::format("file {}", char(first));
    }
    return {};
}

// What a connection staged of one area: a copy of the area, the part written, and for debug symbols the
// offsets of buffered transfers.
struct CSimEngine::Staging {
    bool active = false;
    std::vector<std::uint8_t> bytes;
    // End of the highest write so far, not the number of bytes written. A commit of code takes the
    // bytes up to here.
    std::uint32_t high = 0;
    // Place for the next block taken from the symbol buffer; it moves with each block, as the
    // client gives no address for it.
    std::uint32_t takeOffset = 0;

    // Copies the whole area, so parts that the client does not write keep their present contents.
    // A second begin discards what was staged before, and a missing area leaves the staging
    // inactive.
    void Begin(const SimArea* area)
    {
        active = area != nullptr;
        bytes = area ? area->bytes : std::vector<std::uint8_t>();
        high = 0;
        takeOffset = 0;
    }
    void Drop()
    {
        active = false;
        bytes.clear();
        // clear() alone would keep the capacity, which can be as large as the area.
        bytes.shrink_to_fit();
    }
};

struct CSimEngine::SessionState {
    bool connected = false; // command 4032 answered
    // Selects the form of the acknowledgement in RunCommand: command number with a bit, or the
    // plain values.
    bool extended = false;
    // What the client reads back after a command: the acknowledgement, or the command itself if a
    // fault withheld it.
    std::uint16_t commandWord = 0;
    // Used in both directions: the client puts a command's argument here, and the command's answer
    // replaces it.
    std::uint32_t response = 0;
    bool argument = false; // the response parameter was written since the last command
    std::uint32_t announcedSize = 0;
    // Place in the symbol area from which the next upload block is copied; it starts over with the
    // begin command.
    std::uint32_t uploadOffset = 0;
    Staging code;
    Staging source;
    Staging symbols;
    SimFileHandles files;
};

// One connection: forwards to the engine under its lock. Destroying it drops what it staged.
class SimSession : public qe::targets::IDeviceSession {
public:
    // Keeps a reference to the engine and counts itself there, so the engine has to outlive its
    // sessions.
    explicit SimSession(CSimEngine& engine) : m_engine(engine)
    {
        std::lock_guard guard(m_engine.m_lock);
        ++m_engine.m_sessions;
    }
    // The staging and the file handles are released under the lock, before the session stops being
    // counted.
    ~SimSession() override
    {
        std::lock_guard guard(m_engine.m_lock);
        m_engine.EndSession(m_state);
        --m_engine.m_sessions;
    }

    LinkReply Hello(std::uint32_t, const std::string&, std::string& targetName) override
    {
        std::lock_guard guard(m_engine.m_lock);
        // No key is passed, so a drop or delay fault bound to a certain command does not strike
        // the greeting.
        LinkReply reply = m_engine.Prelude(std::nullopt);
        targetName = m_engine.m_options.targetName;
        return reply;
    }
    LinkReply GetWord(std::uint16_t index, std::uint16_t& value) override
    {
        std::lock_guard guard(m_engine.m_lock);
        // Starts at 0, so a refused read hands back 0 and not an undefined value.
        std::uint32_t wide = 0;
        LinkReply reply = m_engine.GetParameter(m_state, index, wide, true);
        value = std::uint16_t(wide);
        return reply;
    }
    LinkReply SetWord(std::uint16_t index, std::uint16_t value) override
    {
        std::lock_guard guard(m_engine.m_lock);
        return m_engine.SetParameter(m_state, index, value, true);
    }
    LinkReply GetDWord(std::uint16_t index, std::uint32_t& value) override
    {
        std::lock_guard guard(m_engine.m_lock);
        return m_engine.GetParameter(m_state, index, value, false);
    }
    LinkReply SetDWord(std::uint16_t index, std::uint32_t value) override
    {
        std::lock_guard guard(m_engine.m_lock);
        return m_engine.SetParameter(m_state, index, value, false);
    }
    LinkReply ReadBlock(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>& data) override
    {
        std::lock_guard guard(m_engine.m_lock);
        return m_engine.ReadBlock(m_state, address, length, data);
    }
    LinkReply WriteBlock(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) override
    {
        std::lock_guard guard(m_engine.m_lock);
        return m_engine.WriteBlock(m_state, address, data, length);
    }
    LinkReply DeviceRequest(std::uint16_t channel, const std::vector<std::uint8_t>& request, std::uint32_t capacity,
                            std::vector<std::uint8_t>& response) override
    {
        std::lock_guard guard(m_engine.m_lock);
        return m_engine.FileRequest(m_state, channel, request, capacity, response);
    }

private:
    CSimEngine& m_engine;
    CSimEngine::SessionState m_state;
};


// Reads the file without the lock; the overload below takes it once the image is complete.
bool CSimEngine::Load(const std::wstring& imagePath, const SimOptions& options, std::string& error)
{
    CImgFile image;
    if (!image.LoadFile(imagePath)) {
        error = "cannot read the image description " + qe::Utf8FromWide(imagePath) + ": " +
                qe::Utf8FromWide(image.GetErrorText());
        return false;
    }
    return Load(image, options, error);
}

// The order matters: the image's areas are placed first, the system block goes above them, and the
// records need the addresses of both. Saved state is read into the finished layout. On failure the
// engine may already hold the new image and part of its memory.
bool CSimEngine::Load(const CImgFile& image, const SimOptions& options, std::string& error)
{
    std::lock_guard guard(m_lock);
    m_image = image;
    m_options = options;
    m_memory = SimMemory();
    m_exeMemoId = m_image.GetExeMemoID();
    m_fullMemoId = m_image.GetFullMemoID();
    if (!BuildMemory(error) || !PlaceSystemBlock(error))
        return false;
    if (!options.fileFolder.empty() && !m_files.Open(options.fileFolder.string(), error))
        return false;
    WriteRecords();
    LoadState();
    // Comes last because restoring the state can change the run state, the OK flag and the task
    // figures shown in these words.
    WriteRuntimeWords();
    return true;
}

// Places the areas of the image from two lists. Sizes are 0 where the image lacks a feature, and
// such an area is left out, so later code has to expect a null pointer for an optional area.
bool CSimEngine::BuildMemory(std::string& error)
{
    const _TARGETADDRS_EX& info = m_image.GetTargetInfo();
    struct Placed {
        AreaKind kind;
        const char* name;
        std::uint32_t base;
        std::uint64_t size;
    };
    const std::uint64_t dbRecord = m_image.GetDataBlockRecordSize();
    // Fixed records and tables first; the large areas take what lies in front of them.
    const Placed fixed[] = {
        {AreaKind::TaskControl, "task-control block", info.e.addrTaskCtrlBits,
         m_image.SupportsIncrementalBuild() ? sizeof(_TASKCTRLBITS) : 0u},
        {AreaKind::DataBlockTable, "data-block table", info.t.addrDataBlockTab,
         dbRecord * m_image.GetDataBlocks().size()},
        {AreaKind::FunctionTable, "function table", info.t.addrFunctionTab,
         sizeof(_PLCIEC_FCNREC) * m_image.GetFunctionRecs().size()},
        {AreaKind::TaskTable, "task table", info.e.addrTaskTab, sizeof(_PLCIEC_TASKDEF) * m_image.GetTaskRecs().size()},
        {AreaKind::Debug, "debug area", info.e.addrDebug, m_image.HasDebugArea() ? info.t.dimDebug : 0u},
        {AreaKind::Trace, "trace area", info.e.addrTrace, m_image.HasTraceArea() ? info.e.dimTrace : 0u},
        {AreaKind::Source, "source area", m_image.GetSourceAreaAddress(), m_image.GetSourceAreaSize()},
    };
    // These must fit completely; an overlap among them is an error of the image.
    for (const Placed& area : fixed)
        if (area.size != 0 && !m_memory.Add(area.kind, area.name, area.base, area.size, error))
            return false;
    const Placed large[] = {
        {AreaKind::Code, "code area", m_image.GetCodeAreaAddress(), info.t.dimCode},
        {AreaKind::Code2, "second code area", info.e.addrCode2,
         m_image.SupportsIncrementalBuild() && info.e.addrCode2 != info.e.addrCode1 ? info.t.dimCode : 0u},
        {AreaKind::Data, "data area", info.t.addrAutoVar, info.t.dimData},
        {AreaKind::Bit, "bit area", info.t.addrBitVar, info.t.dimDataBit},
        {AreaKind::Retained, "retained area", info.t.addrRitVar, info.t.dimRitData},
    };
    for (const Placed& area : large) {
        // A result of 0 is a failure only together with an error text; otherwise the area is just
        // left out.
        if (area.size != 0 && m_memory.AddClipped(area.kind, area.name, area.base, area.size, error) == 0 &&
            !error.empty())
            return false;
    }
    // WriteRecords, the download address and the download preparation use this area without a
    // check, so an image without one is refused here.
    if (!m_memory.Area(AreaKind::Code)) {
        error = "the image places no code area";
        return false;
    }
    for (const _DATABLOCKREC_EXT& block : m_image.GetDataBlocks()) {
        // Computed in 64 bits from the absolute element size, since a large element count could
        // overflow 32 bits and the size may be negative: 4 elements of -2 take 8 bytes.
        std::uint64_t size = std::uint64_t(block.numElems) * std::uint64_t(std::abs(int(block.elemSize)));
        std::string name = fmt::format("data block {}/{}", block.kind, block.id);
        if (size != 0 && m_memory.AddClipped(AreaKind::DataBlock, name, block.address, size, error) == 0 &&
            !error.empty())
            return false;
    }
    return true;
}

bool CSimEngine::PlaceSystemBlock(std::string& error)
{
    // Kept in 64 bits so that passing 4 GiB is noticed in place() and does not wrap to a low
    // address.
    std::uint64_t top = m_memory.Top(4096);
    auto place = [&](AreaKind kind, const char* name, std::uint64_t size, std::uint32_t& address) {
        if (top > 0xFFFFFFFFull) {
            error = "no room above the image's areas";
            return false;
        }
        address = std::uint32_t(top);
        if (!m_memory.Add(kind, name, address, size, error))
            return false;
        // Rounds the next address up to 16: 124 bytes placed at 0x10000 end at 0x1007C, and the
        // next area starts at 0x10080.
        top = (top + size + 15) / 16 * 16;
        return true;
    };
    std::uint32_t unused = 0;
    std::uint32_t infoSize = m_image.HasExtendedHeader() ? sizeof(_TARGETADDRS_EX) : sizeof(_TARGETADDRS);
    const auto& blocks = m_image.GetDataBlocks();
    const auto& functions = m_image.GetFunctionRecs();
    const auto& tasks = m_image.GetTaskRecs();
    std::uint32_t first = 0, second = 0;
    // The chain stops at the first area that finds no room. Address tables are skipped for empty
    // lists. The run-time words have one task slot more than there are tasks: two tasks take 16 +
    // 3 * 20 = 76 bytes.
    bool ok =
        place(AreaKind::TargetInfo, "target information", infoSize, m_targetInfoAddress) &&
        place(AreaKind::Dynamic, "dynamic addresses", sizeof(_DYNAMIC_ADDRESSES), m_dynamicAddress) &&
        (blocks.empty() || place(AreaKind::DynamicFirst, "data-block addresses", 4 * blocks.size(), first)) &&
        (functions.empty() || place(AreaKind::DynamicSecond, "function addresses", 4 * functions.size(), second)) &&
        place(AreaKind::Runtime, "run-time words", kTaskWordsOffset + kTaskWordsSize * (tasks.size() + 1),
              m_runtimeAddress) &&
        place(AreaKind::SysInfo, "system information", kSysInfoAreaSize, m_sysInfoAddress) &&
        place(AreaKind::RemoteLog, "remote-log record", kRemoteLogSize, m_remoteLogAddress) &&
        place(AreaKind::SymbolsBuffer, "debug-symbol buffer", kSymbolsBufferSize, unused) &&
        place(AreaKind::Symbols, "debug-symbol area", kSymbolsAreaSize, unused);
    if (!ok)
        return false;
    // The breakpoint routine is code of the run-time: the target does not run it, but its address is stable
    // and never one of the program's.
    m_breakpointAddress = 0;
    // Without the flag the address stays 0, which the breakpoint-address command reads as "not
    // offered" and refuses.
    if (m_image.HasTargetFlag(CImgFile::TF_BREAKPOINTS) &&
        !place(AreaKind::BreakpointRoutine, "breakpoint routine", kBreakpointRoutineSize, m_breakpointAddress))
        return false;
    m_tasks.clear();
    // Needs the run-time address placed above. Each slot remembers where its 20 bytes start, for
    // WriteRuntimeWords and TaskCommand.
    for (std::size_t i = 0; i < tasks.size(); ++i)
        m_tasks.push_back(TaskSlot{tasks[i], std::uint32_t(m_runtimeAddress + kTaskWordsOffset + kTaskWordsSize * i)});
    return true;
}

// Writes nothing if the four bytes do not lie within one area, so callers need no check for tables
// that the image leaves out.
void CSimEngine::PutU32(std::uint32_t address, std::uint32_t value)
{
    SimArea* area = m_memory.Find(address, 4);
    if (!area)
        return;
    std::uint8_t* p = area->bytes.data() + (address - area->base);
    // The loop runs from the lowest byte: 0x01020304 is stored as 04 03 02 01, or as 01 02 03 04
    // for a big-endian target.
    for (int i = 0; i < 4; ++i)
        p[m_options.bigEndian ? 3 - i : i] = std::uint8_t(value >> (8 * i));
}

void CSimEngine::PutU16(std::uint32_t address, std::uint16_t value)
{
    SimArea* area = m_memory.Find(address, 2);
    if (!area)
        return;
    std::uint8_t* p = area->bytes.data() + (address - area->base);
    p[m_options.bigEndian ? 1 : 0] = std::uint8_t(value);
    p[m_options.bigEndian ? 0 : 1] = std::uint8_t(value >> 8);
}

// The reverse of PutU32; the caller has to provide four readable bytes.
std::uint32_t CSimEngine::GetU32(const std::uint8_t* p) const
{
    return m_options.bigEndian ? (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3] : Get32Le(p);
}

// Converts a record to the target's byte order and stores it. Like PutU32 it does nothing if the
// record does not fit into one area.
template <class Record> void CSimEngine::PutRecord(std::uint32_t address, const Record& record)
{
    std::vector<std::uint8_t> bytes;
    if (m_options.bigEndian)
        record.GetBigEndianData(bytes);
    else
        record.GetLittleEndianData(bytes);
    if (SimArea* area = m_memory.Find(address, bytes.size()))
        std::copy(bytes.begin(), bytes.end(), area->bytes.begin() + (address - area->base));
}

void CSimEngine::WriteRecords()
{
    // A copy of the image's information, corrected to what is really there: the code area as
    // placed and the counts of the actual lists. Clients read the records through these values, so
    // they must agree with the tables written below.
    _TARGETADDRS_EX info = m_image.GetTargetInfo();
    info.t.memoId = m_exeMemoId;
    info.t.addrCode = m_memory.Area(AreaKind::Code)->base;
    info.t.numDataBlockRec = std::uint32_t(m_image.GetDataBlocks().size());
    info.t.numFunctionRec = std::uint32_t(m_image.GetFunctionRecs().size());
    info.e.numTask = std::uint32_t(m_image.GetTaskRecs().size());
    PutRecord(m_targetInfoAddress, CTargetAddresses(info.t));
    if (m_image.HasExtendedHeader())
        PutRecord(m_targetInfoAddress + sizeof(_TARGETADDRS), CTargetAddressesExtension(info.e));

    const auto& blocks = m_image.GetDataBlocks();
    const std::uint32_t dbRecord = m_image.GetDataBlockRecordSize();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::uint32_t address = info.t.addrDataBlockTab + std::uint32_t(dbRecord * i);
        // The image decides between the long and the short record; the same size also gives the
        // distance between entries.
        if (dbRecord == sizeof(_DATABLOCKREC_EXT))
            PutRecord(address, CDataBlockRecordExt(blocks[i]));
        else
            PutRecord(address, CDataBlockRecord(ToShortDataBlock(blocks[i])));
    }
    const auto& functions = m_image.GetFunctionRecs();
    for (std::size_t i = 0; i < functions.size(); ++i)
        PutRecord(info.t.addrFunctionTab + std::uint32_t(sizeof(_PLCIEC_FCNREC) * i), CFunctionRecord(functions[i]));
    const auto& tasks = m_image.GetTaskRecs();
    for (std::size_t i = 0; i < tasks.size(); ++i)
        PutRecord(info.e.addrTaskTab + std::uint32_t(sizeof(_PLCIEC_TASKDEF) * i), CTaskRecord(tasks[i]));

    // _DYNAMIC_ADDRESSES: the plain areas, then the data-block and function address tables.
    _DYNAMIC_ADDRESSES dynamic{};
    dynamic.words[0] = info.t.addrAutoVar;
    dynamic.words[1] = info.t.addrBitVar;
    dynamic.words[2] = info.t.addrRitVar;
    dynamic.words[3] = info.t.addrCode;
    // Null for an empty list, as PlaceSystemBlock then placed no table. The address is reported as
    // 0 and the loops below do not run.
    const SimArea* first = m_memory.Area(AreaKind::DynamicFirst);
    const SimArea* second = m_memory.Area(AreaKind::DynamicSecond);
    dynamic.numFirst = std::uint32_t(blocks.size());
    dynamic.addrFirst = first ? first->base : 0;
    dynamic.numSecond = std::uint32_t(functions.size());
    dynamic.addrSecond = second ? second->base : 0;
    PutRecord(m_dynamicAddress, CDynamicAddresses(dynamic));
    for (std::size_t i = 0; i < blocks.size(); ++i)
        PutU32(dynamic.addrFirst + std::uint32_t(4 * i), blocks[i].address);
    for (std::size_t i = 0; i < functions.size(); ++i)
        PutU32(dynamic.addrSecond + std::uint32_t(4 * i), functions[i].address);

    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<target><id>" + XmlText(m_options.id) +
                       "</id><proc>" + XmlText(m_options.proc) + "</proc><comm>" + XmlText(m_options.comm) +
                       "</comm><qeplc>" + XmlText(m_options.runtime) + "</qeplc><sysinfo>" +
                       XmlText(m_options.sysinfo) + "</sysinfo></target>\n";
    SimArea* sysinfo = m_memory.Area(AreaKind::SysInfo);
    // The rest of the area is zero, so a client that reads more than the text finds it terminated.
    std::fill(sysinfo->bytes.begin(), sysinfo->bytes.end(), 0);
    std::copy(text.begin(), text.end(), sysinfo->bytes.begin());
    // The length of the text without the zeros behind it, which is what the size command answers.
    m_sysInfoSize = std::uint32_t(text.size());
}

// Copies the engine's state into the memory that clients read by address. Code that changes the
// run state, the log queue, the OK flag, the error code or a task's figures has to call it, or the
// memory shows old values.
void CSimEngine::WriteRuntimeWords()
{
    // Keeps the running bit and works out the pending bit anew from the queue; other bits are
    // dropped.
    m_runState = (m_runState & RUNSTATE_RUNNING) | (m_logs.empty() ? 0 : RUNSTATE_LOGS_PENDING);
    PutU32(m_runtimeAddress + kRunStateOffset, m_runState);
    // A single byte, so it is stored directly and does not depend on the byte order.
    if (SimArea* area = m_memory.Find(m_runtimeAddress + kAppOkOffset, 1))
        area->bytes[m_runtimeAddress + kAppOkOffset - area->base] = m_appOk ? 1 : 0;
    PutU16(m_runtimeAddress + kErrorCodeOffset, m_errorCode);
    for (TaskSlot& task : m_tasks) {
        // Measured figures of the running program (RunTask); a task at a breakpoint is not running.
        bool running = (m_runState & RUNSTATE_RUNNING) != 0 && (m_run != nullptr || !m_options.runProgram) &&
                       !task.halted;
        // Periods are scheduled in milliseconds and reported, like the times, in microseconds.
        PutU32(task.address + 0, (task.period != 0 ? task.period : task.def.period) * 1000u);
        PutU32(task.address + 4, task.lastTime);
        PutU32(task.address + 8, task.count);
        // Clears the whole word before the flag goes into its first byte, which puts the flag at
        // the same address in both byte orders.
        PutU32(task.address + 12, 0);
        if (SimArea* area = m_memory.Find(task.address + 12, 1))
            area->bytes[task.address + 12 - area->base] = running ? 1 : 0;
        PutU32(task.address + 16, task.maxTime);
    }
}

// ---- faults and inspection

void CSimEngine::InjectFault(const SimFault& fault)
{
    std::lock_guard guard(m_lock);
    // Appended at the end: of several faults that fit a request, the one injected first strikes
    // first.
    m_faults.push_back(fault);
}

void CSimEngine::SetAnswer(std::uint16_t command, std::uint32_t value, unsigned count)
{
    std::lock_guard guard(m_lock);
    // A second answer for the same command replaces the first. RunCommand counts it down, and a
    // count of 0 leaves it in force.
    m_answers[command] = AnswerOverride{value, count};
}

void CSimEngine::ClearFaults()
{
    std::lock_guard guard(m_lock);
    m_faults.clear();
    m_answers.clear();
}

// Writes past the protocol, without a log entry, faults or staging. The range has to lie within
// one area, otherwise nothing is changed.
bool CSimEngine::Poke(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard guard(m_lock);
    SimArea* area = m_memory.Find(address, bytes.size());
    if (!area)
        return false;
    SyncFromEmulator();
    // The last argument is set for the two code areas and for debug and trace, in line with
    // WriteBlock and WriteLiveCode.
    WriteThrough(address, bytes.data(), std::uint32_t(bytes.size()),
                 area->kind == AreaKind::Code || area->kind == AreaKind::Code2 || area->kind == AreaKind::Debug ||
                     area->kind == AreaKind::Trace);
    return true;
}

bool CSimEngine::Peek(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>& bytes) const
{
    std::lock_guard guard(m_lock);
    // Memory is brought up to date before the copy, so the bytes are those the program has written
    // so far.
    SyncFromEmulator();
    const SimArea* area = m_memory.Find(address, length);
    if (!area)
        return false;
    auto from = area->bytes.begin() + (address - area->base);
    bytes.assign(from, from + length);
    return true;
}

void CSimEngine::SetBreakpointStatus(std::uint32_t status)
{
    std::lock_guard guard(m_lock);
    // Sets the mask that the resume command reads and clears, as if the tasks had reached their
    // breakpoints.
    PutU32(m_runtimeAddress + kBreakpointMaskOffset, status);
}

// Adds a record for the remote-log commands. When the queue is full the oldest record is lost, not
// the new one.
void CSimEngine::QueueRemoteLog(const std::vector<std::uint8_t>& record)
{
    std::lock_guard guard(m_lock);
    // Takes at most 128 bytes and fills up with zeros, so that the queued records share one size
    // and NextRemoteLog can copy them whole.
    std::vector<std::uint8_t> padded(record.begin(), record.begin() + std::min<std::size_t>(record.size(), 128));
    padded.resize(kRemoteLogSize, 0);
    m_logs.push_back(std::move(padded));
    if (m_logs.size() > kMaxQueuedLogs)
        m_logs.pop_front();
    // Raises the pending bit, by which a client learns that there is something to fetch.
    WriteRuntimeWords();
}

SimStateView CSimEngine::GetState() const
{
    std::lock_guard guard(m_lock);
    SyncFromEmulator();
    SimStateView view;
    view.codeId = m_codeId;
    view.exeMemoId = m_exeMemoId;
    view.fullMemoId = m_fullMemoId;
    view.running = (m_runState & RUNSTATE_RUNNING) != 0;
    view.programLength = std::uint32_t(m_committed.size());
    view.sourceId = m_sourceId;
    view.symbolsId = m_symbolsId;
    view.patches = m_patches;
    view.lastPatchDescriptor = m_lastPatch;
    view.logsQueued = m_logs.size();
    if (const SimArea* area = m_memory.Find(m_runtimeAddress + kBreakpointMaskOffset, 4))
        view.breakpointStatus = GetU32(area->bytes.data() + (m_runtimeAddress + kBreakpointMaskOffset - area->base));
    return view;
}

std::vector<SimAccess> CSimEngine::GetAccessLog() const
{
    std::lock_guard guard(m_lock);
    // Returns a copy, so the caller can go through it without the lock while clients go on adding
    // entries.
    return {m_access.begin(), m_access.end()};
}

void CSimEngine::ClearAccessLog()
{
    std::lock_guard guard(m_lock);
    m_access.clear();
}

unsigned CSimEngine::ActiveSessions() const
{
    std::lock_guard guard(m_lock);
    return m_sessions;
}

// The caller owns the session; destroying it is what drops an uncommitted download.
std::unique_ptr<qe::targets::IDeviceSession> CSimEngine::Connect()
{
    return std::make_unique<SimSession>(*this);
}

// Finds the first fault of this kind that fits and uses it up once. A fault without a key fits any
// request; one with a key needs the same key, and does not fit a request that passes none.
std::optional<SimFault> CSimEngine::TakeFault(FaultKind kind, std::optional<std::uint32_t> key)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->kind != kind || (it->key && (!key || *it->key != *key)))
            continue;
        // Copied before the list changes, as erasing makes the iterator invalid. A count of 3
        // strikes three times; 0 passes both branches and stays.
        SimFault taken = *it;
        if (it->count == 1)
            m_faults.erase(it);
        else if (it->count > 1)
            --it->count;
        return taken;
    }
    return std::nullopt;
}

// The common start of a request: decides whether the connection drops and how long the answer
// waits. A drop leaves a waiting delay fault unused, and a delay is added to the configured one:
// 20 and 100 give 120 ms.
LinkReply CSimEngine::Prelude(std::optional<std::uint32_t> command)
{
    LinkReply reply;
    reply.delayMs = m_options.delayMs;
    if (TakeFault(FaultKind::Drop, command))
        reply.kind = LinkReply::Kind::Drop;
    else if (std::optional<SimFault> delay = TakeFault(FaultKind::Delay, command))
        reply.delayMs += delay->value;
    return reply;
}

void CSimEngine::Log(SimAccess::Kind kind, std::uint32_t first, std::uint32_t second)
{
    m_access.push_back(SimAccess{kind, first, second});
    if (m_access.size() > kMaxAccessLog)
        m_access.pop_front();
}

// ---- parameters and blocks

LinkReply CSimEngine::GetParameter(SessionState& s, std::uint16_t index, std::uint32_t& value, bool word)
{
    // Logged before the faults, so a request that is dropped or left unanswered still shows in the
    // access log.
    Log(word ? SimAccess::Kind::GetWord : SimAccess::Kind::GetDWord, index, 0);
    LinkReply reply = Prelude(std::nullopt);
    if (reply.kind == LinkReply::Kind::Drop)
        return reply;
    if (TakeFault(FaultKind::SilentRead, index))
        return LinkReply{LinkReply::Kind::Silent, 0};
    if (TakeFault(FaultKind::RefuseRead, index))
        return LinkReply::Refused();
    std::optional<SimFault> wrongIds;
    // Taken only for the three ids, so reading another parameter does not use up the fault.
    if (index == PAR_CODE_ID || index == PAR_EXE_MEMO_ID || index == PAR_FULL_MEMO_ID)
        wrongIds = TakeFault(FaultKind::WrongIds, std::nullopt);
    switch (index) {
    case PAR_COMMAND:
        value = s.commandWord;
        break;
    case PAR_RESPONSE:
        value = s.response;
        break;
    case PAR_CODE_ID:
        value = wrongIds ? wrongIds->value : m_codeId;
        break;
    case PAR_TARGET_INFO_ADDRESS:
        value = m_targetInfoAddress;
        break;
    case PAR_EXE_MEMO_ID:
        value = wrongIds ? wrongIds->value : m_exeMemoId;
        break;
    case PAR_FULL_MEMO_ID:
        value = wrongIds ? wrongIds->value : m_fullMemoId;
        break;
    case PAR_DOWNLOAD_ADDRESS:
        // The address comes from the area as placed, not from the image's header.
        value = m_memory.Area(AreaKind::Code)->base;
        break;
    case PAR_DOWNLOAD_ANSWER:
        value = m_downloadAnswer;
        break;
    default:
        return LinkReply::Refused();
    }
    // A word read gives the lower half: 0x12345678 reads as 0x5678.
    if (word)
        value &= 0xFFFF;
    return reply;
}

// Two parameters can be written: the command word, which runs the command at once, and the
// response, which holds the argument for the next one. A client therefore has to write the
// argument first.
LinkReply CSimEngine::SetParameter(SessionState& s, std::uint16_t index, std::uint32_t value, bool word)
{
    bool command = index == PAR_COMMAND;
    Log(command ? SimAccess::Kind::Command : (word ? SimAccess::Kind::SetWord : SimAccess::Kind::SetDWord),
        command ? value & 0xFFFF : index, value);
    // Commands are the one kind of request that passes a key here, so drop and delay faults can be
    // aimed at a single command.
    LinkReply reply = Prelude(command ? std::optional<std::uint32_t>(value & 0xFFFF) : std::nullopt);
    if (reply.kind == LinkReply::Kind::Drop)
        return reply;
    // The reply only says that the write arrived. Whether the command succeeded is read from the
    // command parameter afterwards.
    if (command)
        RunCommand(s, std::uint16_t(value));
    else if (index == PAR_RESPONSE) {
        s.response = value;
        s.argument = true;
    } else
        return LinkReply::Refused();
    return reply;
}

LinkReply CSimEngine::ReadBlock(SessionState&, std::uint32_t address, std::uint32_t length,
                                std::vector<std::uint8_t>& data)
{
    Log(SimAccess::Kind::Read, address, length);
    LinkReply reply = Prelude(std::nullopt);
    if (reply.kind == LinkReply::Kind::Drop)
        return reply;
    SyncFromEmulator();
    const SimArea* area = m_memory.Find(address, length);
    // The area is tested first, so a read outside the memory does not use up a fault. The key is
    // compared with the start address alone, not with the range.
    if (!area || TakeFault(FaultKind::FailBlock, address))
        return LinkReply::Refused();
    auto from = area->bytes.begin() + (address - area->base);
    data.assign(from, from + length);
    return reply;
}

LinkReply CSimEngine::FileRequest(SessionState& s, std::uint16_t channel, const std::vector<std::uint8_t>& request,
                                  std::uint32_t capacity, std::vector<std::uint8_t>& response)
{
    LinkReply reply = Prelude(std::nullopt);
    if (reply.kind == LinkReply::Kind::Drop)
        return reply;
    if (channel != kFileChannel || !m_files.IsOpen()) {
        // The attempt is logged with "?" because no operation was read from the request.
        Log(SimAccess::Kind::File, '?', 0);
        return LinkReply::Refused();
    }
    // A fault strikes the first read or write that reaches its offset.
    auto fail = [this](std::uint64_t position, std::uint32_t length) {
        // A transfer that ends at the offset still passes. With the offset 1000, 100 bytes at 900
        // succeed and the next byte fails.
        for (const SimFault& fault : m_faults)
            if (fault.kind == FaultKind::FailFile && position + length > fault.value)
                return TakeFault(FaultKind::FailFile, std::nullopt).has_value();
        return false;
    };
    char letter = '?';
    std::uint32_t count = 0;
    const bool ok = m_files.Request(s.files, request, capacity, response, fail, letter, count);
    // Letter and count are filled in by the request itself, so the entry is written after it, for
    // failures too.
    Log(SimAccess::Kind::File, std::uint8_t(letter), count);
    if (!ok)
        return LinkReply::Refused();
    return reply;
}

// Where the bytes go depends on the area: code, source and symbols into the staging copy of this
// connection, program memory straight through, the symbol buffer directly. The target's own
// records are refused.
LinkReply CSimEngine::WriteBlock(SessionState& s, std::uint32_t address, const std::uint8_t* data, std::uint32_t length)
{
    Log(SimAccess::Kind::Write, address, length);
    LinkReply reply = Prelude(std::nullopt);
    if (reply.kind == LinkReply::Kind::Drop)
        return reply;
    SimArea* area = m_memory.Find(address, length);
    if (!area || TakeFault(FaultKind::FailBlock, address))
        return LinkReply::Refused();
    // The staging is a copy of the whole area, so the same offset fits both, and the range checked
    // above also holds for the copy.
    std::uint32_t offset = address - area->base;
    Staging* staging = nullptr;
    switch (area->kind) {
    case AreaKind::Code:
        // Outside a download of this connection: hooks and patch code written into the running program.
        if (!s.code.active)
            return WriteLiveCode(address, data, length) ? reply : LinkReply::Refused();
        staging = &s.code;
        break;
    case AreaKind::Source:
        staging = &s.source;
        break;
    case AreaKind::Symbols:
        staging = &s.symbols;
        break;
    case AreaKind::Code2:
    case AreaKind::Data:
    case AreaKind::Bit:
    case AreaKind::Retained:
    case AreaKind::Debug:
    case AreaKind::Trace:
    case AreaKind::DataBlock:
    case AreaKind::TaskControl:
        // The program's memory: the running program sees the bytes from its next instruction on.
        SyncFromEmulator();
        WriteThrough(address, data, length, area->kind == AreaKind::Debug || area->kind == AreaKind::Trace);
        return reply;
    case AreaKind::SymbolsBuffer:
        std::copy(data, data + length, area->bytes.begin() + offset);
        return reply;
    default:
        return LinkReply::Refused(); // records, tables and run-time words are the target's own
    }
    // Areas that hold a program or a package change only through their staging copy.
    if (!staging->active)
        return LinkReply::Refused();
    std::copy(data, data + length, staging->bytes.begin() + offset);
    // Blocks may come in any order: after a write of 200 to 300, one of 0 to 100 leaves the mark
    // at 300.
    staging->high = std::max(staging->high, offset + length);
    return reply;
}

// ---- commands

void CSimEngine::RunCommand(SessionState& s, std::uint16_t command)
{
    // The command is not run, and the command word reads back unchanged, which a waiting client
    // takes as not yet handled.
    if (TakeFault(FaultKind::NoAck, command)) {
        s.commandWord = command;
        return;
    }
    // The acknowledgement follows the mode the connection had when the command arrived.
    bool extended = s.connected && s.extended;
    bool plain = s.connected && !s.extended;
    CommandResult result;
    // Refused without being dispatched, so the command has no effect on the target.
    if (TakeFault(FaultKind::Nack, command))
        result.ok = false;
    else
        result = Dispatch(s, command);
    auto override = m_answers.find(command);
    // The command has already run with all its effects; only the value reported to the client is
    // replaced. A refused command keeps the override for later.
    if (result.ok && override != m_answers.end()) {
        result.answer = override->second.value;
        if (override->second.count == 1)
            m_answers.erase(override);
        else if (override->second.count > 1)
            --override->second.count;
    }
    // A command without an answer leaves the parameter as the client wrote it.
    if (result.ok && result.answer)
        s.response = *result.answer;
    // Looks at the response after the override, so a replaced answer of 1 also undoes the staging
    // that Dispatch has just begun.
    if (command == CMD_PREPARE_DOWNLOAD && s.response == 1)
        s.code.Drop(); // refused preparation: nothing is staged
    // The download-answer parameter then gives the same value as the command did, including a
    // replaced one.
    if (command == CMD_DOWNLOAD_REQUEST && result.ok)
        m_downloadAnswer = std::uint16_t(s.response);
    // In extended mode the word repeats the command's masked bits with a bit for success or
    // refusal. Otherwise a refusal has its own value and success reads 0, except for command 0
    // outside a connection, which reads 1.
    if (extended)
        s.commandWord = std::uint16_t((command & kAckMask) | (result.ok ? kAckBit : kNackBit));
    else if (!result.ok)
        s.commandWord = kPlainNack;
    else
        s.commandWord = plain || command != 0 ? 0 : 1;
    // Changed after the acknowledgement was written; done earlier, this very command would be
    // acknowledged in the mode it has just asked for.
    if (command == CMD_CAPABILITIES && result.ok) {
        s.connected = true;
        s.extended = (s.response & 1) != 0;
    }
    // An argument serves one command. The next one that needs it has to be preceded by a new write
    // of the response parameter.
    s.argument = false;
}

// Carries out one command and returns whether it succeeded, with an answer where the command has
// one. RunCommand turns this into the response and the command word.
CSimEngine::CommandResult CSimEngine::Dispatch(SessionState& s, std::uint16_t command)
{
    // The source area is optional and is checked where it is used. The symbol area and its buffer
    // are placed by PlaceSystemBlock in every successful load.
    const SimArea* source = m_memory.Area(AreaKind::Source);
    const SimArea* symbols = m_memory.Area(AreaKind::Symbols);
    const SimArea* buffer = m_memory.Area(AreaKind::SymbolsBuffer);
    auto answer = [](std::uint32_t value) { return CommandResult{true, value}; };
    const CommandResult ok{true, std::nullopt};
    const CommandResult refused{false, std::nullopt};
    // These carry a task id in their low byte, so they form ranges and cannot be cases of the
    // switch below.
    if (command >= 0xC000 || (command >= CMD_TASK_VPERIOD_ADDRESS && command < CMD_TASK_MAX_TIME_ADDRESS + 0x100))
        return TaskCommand(command);
    if (command >= CMD_PLUGIN_DATA_BLOCK_COUNT && command < CMD_PLUGIN_DATA_BLOCK_COUNT + 128)
        return answer(0); // no plug-in has tables (mask 0)
    switch (command) {
    case CMD_RESET:
        // A staged download is committed first, so the reset starts the new program. If it is not
        // valid the reset is refused and the old program is not restarted.
        if (s.code.active && !CommitCode(s))
            return refused;
        // A reset starts the program again (warm: retained data kept).
        if (m_run || LoadProgram()) {
            m_appOk = true;
            m_errorCode = 0;
            m_runState |= RUNSTATE_RUNNING;
            StartProgram(StartKind::Warm);
        }
        // When programs are not executed, a target counts as running as soon as it has a program
        // id.
        SetRunning(m_options.runProgram ? m_run != nullptr && (m_runState & RUNSTATE_RUNNING) : m_codeId != 0);
        return ok;
    case CMD_DOWNLOAD_REQUEST:
        return answer(m_downloadAnswer);
    case CMD_PREPARE_DOWNLOAD: {
        const SimArea* code = m_memory.Area(AreaKind::Code);
        // Checked only if the client announced a size. The optional file prefix may come on top of
        // the size of the area.
        if (s.argument && s.response > code->bytes.size() + kCodeFilePrefix)
            return answer(1); // announced code larger than the code area
        s.code.Begin(code);
        return answer(0);
    }
    case CMD_DOWNLOAD_SEQUENCE_BEGIN:
        return answer(0);
    case CMD_DOWNLOAD_SEQUENCE_END:
    case CMD_DISCONNECT: {
        // With nothing staged there is nothing to commit and the command succeeds. Both commands
        // end a download, so a second one after it does no harm.
        bool committed = !s.code.active || CommitCode(s);
        if (command == CMD_DISCONNECT) {
            // The connection falls back to the plain form even if the commit failed; the
            // acknowledgement still uses the mode saved in RunCommand.
            s.connected = false;
            s.extended = false;
        }
        return committed ? ok : refused;
    }
    case CMD_STOP:
        // Comes before the saving, so the state file records a stopped program and the next load
        // does not start it.
        SetRunning(false);
        SaveRetained();
        SaveProgram();
        return answer(0);
    case CMD_START:
    case CMD_START_WARM:
    case CMD_START_COLD:
    case CMD_START_HOT: {
        if (m_codeId == 0)
            return answer(1); // nothing to run
        // Without execution a start only sets the running bit and saves it.
        if (!m_options.runProgram) {
            SetRunning(true);
            SaveProgram();
            return answer(0);
        }
        if (!m_run && !LoadProgram())
            return answer(1);
        // A plain start goes on where the program stopped; after an error it starts it again (warm).
        const bool failed = !m_appOk || !ProgramStarted();
        const StartKind kind = command == CMD_START_COLD                 ? StartKind::Cold
                               : command == CMD_START_WARM               ? StartKind::Warm
                               : command == CMD_START_HOT                ? StartKind::Hot
                               : failed                                  ? StartKind::Warm
                                                                         : StartKind::Hot;
        // Cleared after "failed" was worked out above; the other way round a plain start after an
        // error would continue instead of starting again.
        m_appOk = true;
        m_errorCode = 0;
        m_errorLine = -1;
        m_errorText.clear();
        m_runState |= RUNSTATE_RUNNING;
        // Even an explicit hot start becomes a warm one if the program has not been started yet,
        // as there is nothing to continue.
        StartProgram(kind == StartKind::Hot && !ProgramStarted() ? StartKind::Warm : kind);
        // The flag was set to true above, so false here means that the start itself failed, and
        // the target then shows as stopped.
        SetRunning(m_appOk);
        SaveProgram();
        return answer(0);
    }
    case CMD_REBOOT:
        return answer(0);
    case CMD_MONITOR_OK_ADDRESS:
        return answer(m_runtimeAddress + kAppOkOffset);
    case CMD_MONITOR_ERROR_ADDRESS:
        return answer(m_runtimeAddress + kErrorCodeOffset);
    case CMD_RUN_STATE_ADDRESS:
        return answer(m_runtimeAddress + kRunStateOffset);
    case CMD_SWAP_CODE_AREA:
        // Nothing is moved; the command succeeds if the image has a second code area.
        return m_memory.Area(AreaKind::Code2) ? ok : refused;
    case CMD_DYNAMIC_ADDRESSES:
        return answer(m_dynamicAddress);
    case CMD_SOURCE_AREA_ADDRESS:
        return source ? answer(source->base) : refused;
    case CMD_SOURCE_AREA_SIZE:
        return source ? answer(std::uint32_t(source->bytes.size())) : refused;
    case CMD_SOURCE_ID:
        return answer(m_sourceId);
    case CMD_SOURCE_BEGIN:
        if (!source)
            return refused;
        s.source.Begin(source);
        return ok;
    case CMD_SOURCE_SIZE:
        if (!s.argument)
            return refused;
        // Kept in the session because the response parameter is overwritten by later commands.
        s.announcedSize = s.response;
        return ok;
    case CMD_SOURCE_END:
        return s.source.active &&
                       CommitPackage(s.source, AreaKind::Source, CIMG_SOURCE_HEAD_ID, kSourceState, m_sourceId)
                   ? ok
                   : refused;
    case CMD_SYMBOLS_ID:
        return answer(m_symbolsId);
    case CMD_SYMBOLS_HEADER_ADDRESS:
    case CMD_SYMBOLS_AREA_ADDRESS:
        return answer(symbols->base);
    case CMD_SYMBOLS_AREA_SIZE:
        return answer(std::uint32_t(symbols->bytes.size()));
    case CMD_SYMBOLS_BUFFER_ADDRESS:
        return answer(buffer->base);
    case CMD_SYMBOLS_BUFFER_SIZE:
        return answer(std::uint32_t(buffer->bytes.size()));
    case CMD_SYMBOLS_MAY_BEGIN:
        return answer(0);
    case CMD_SYMBOLS_BEGIN:
        s.symbols.Begin(symbols);
        return ok;
    case CMD_SYMBOLS_END:
        return s.symbols.active && CommitPackage(s.symbols, AreaKind::Symbols, CIMG_DEBUG_SYMBOLS_HEAD_ID,
                                                 kSymbolsState, m_symbolsId)
                   ? ok
                   : refused;
    case CMD_SYMBOLS_UPLOAD_BEGIN:
        // Each upload starts at the beginning of the area, also after one that was broken off.
        s.uploadOffset = 0;
        return ok;
    case CMD_SYMBOLS_UPLOAD_END:
        return ok;
    case CMD_SYMBOLS_TAKE_BLOCK:
    case CMD_SYMBOLS_FILL_BLOCK:
        return SymbolsBlock(s, command);
    case CMD_PLUGIN_TABLE_MASK:
        return answer(0);
    case CMD_SYSINFO_ADDRESS:
        return answer(m_sysInfoAddress);
    case CMD_SYSINFO_SIZE:
        return answer(m_sysInfoSize);
    case CMD_REMOTE_LOG_NEXT:
        return NextRemoteLog();
    case CMD_REMOTE_LOG_REWIND:
        // Moves from the back of one queue to the front of the other, which keeps the order: 1 and
        // 2 delivered and 3 waiting become 1, 2, 3.
        while (!m_logsDelivered.empty()) {
            m_logs.push_front(std::move(m_logsDelivered.back()));
            m_logsDelivered.pop_back();
        }
        WriteRuntimeWords();
        return answer(0);
    case CMD_PATCH_END: {
        const SimArea* debug = m_memory.Area(AreaKind::Debug);
        if (!debug || debug->bytes.size() < kPatchDescriptorSize)
            return refused;
        // Saved for inspection before anything is applied, and counted even if the patch is then
        // not applied.
        m_lastPatch.assign(debug->bytes.begin(), debug->bytes.begin() + kPatchDescriptorSize);
        ++m_patches;
        // Only a target whose image keeps the descriptor there applies it; 1 tells the client it was not.
        if (!m_image.HasPatchDescriptor())
            return answer(0);
        return answer(ApplyPatchDescriptor(*debug) ? 0 : 1);
    }
    case CMD_BREAKPOINT_ADDRESS:
        return m_breakpointAddress != 0 ? answer(m_breakpointAddress) : refused;
    case CMD_BREAKPOINT_MASK_ADDRESS:
        return answer(m_runtimeAddress + kBreakpointMaskOffset);
    case CMD_BREAKPOINT_RESUME: {
        // Not checked for null, because the mask lies in the run-time words that each successful
        // load places.
        const SimArea* area = m_memory.Find(m_runtimeAddress + kBreakpointMaskOffset, 4);
        std::uint32_t status = GetU32(area->bytes.data() + (m_runtimeAddress + kBreakpointMaskOffset - area->base));
        // Without an argument all halted tasks go on. With one, only the named bits: status 6 and
        // argument 2 release 2 and leave 4 set.
        const std::uint32_t released = s.argument ? status & s.response : status;
        PutU32(m_runtimeAddress + kBreakpointMaskOffset, status & ~released);
        ResumeHalted(released);
        return ok;
    }
    case CMD_CAPABILITIES:
        // Extended mode needs both the option and a client that asks with 1. RunCommand reads the
        // lowest bit of this answer to choose the mode.
        return answer(m_options.extendedAck && s.argument && s.response == 1 ? 1u : 0u);
    case CMD_APPLICATION_OK:
        return answer(m_appOk ? 1 : 0);
    case CMD_APPLICATION_ERROR:
        return answer(m_errorCode);
    case CMD_RUN_STATE:
        return answer(m_runState);
    default:
        return refused;
    }
}

// The high byte selects the kind of question and the low byte the task, so tasks with ids from 0
// to 255 can be reached.
CSimEngine::CommandResult CSimEngine::TaskCommand(std::uint16_t command)
{
    std::uint16_t group = command & 0xFF00;
    std::uint16_t id = command & 0x00FF;
    const TaskSlot* task = nullptr;
    for (const TaskSlot& slot : m_tasks)
        if (slot.def.taskId == id)
            task = &slot;
    // Answered before the test for a missing task, since 0 for an unknown id is a valid answer
    // here and not a refusal.
    if (group == CMD_TASK_READY)
        return CommandResult{true, task ? 1u : 0u};
    if (!task)
        return CommandResult{false, std::nullopt};
    struct Offer {
        std::uint16_t group;
        std::uint32_t flag;
        std::uint32_t offset;
    };
    // The last column holds the offsets at which WriteRuntimeWords stores the words; the two have
    // to change together. A word is offered only if the task's flags say so.
    static constexpr Offer offers[] = {
        {CMD_TASK_VPERIOD_ADDRESS, TASKDEF_EXEC_VPERIOD, 0},    {CMD_TASK_TIME_ADDRESS, TASKDEF_EXEC_TIME, 4},
        {CMD_TASK_COUNT_ADDRESS, TASKDEF_EXEC_COUNT, 8},        {CMD_TASK_RUNNING_ADDRESS, TASKDEF_EXEC_STATUS, 12},
        {CMD_TASK_MAX_TIME_ADDRESS, TASKDEF_MAX_EXEC_TIME, 16},
    };
    // The period is answered as a value, whereas the other groups answer an address to read. It is
    // kept in milliseconds and given in microseconds: 100 becomes 100000.
    if (group == CMD_TASK_PERIOD)
        return (task->def.flags & TASKDEF_EXEC_PERIOD) ? CommandResult{true, task->def.period * 1000u}
                                                       : CommandResult{false, std::nullopt};
    for (const Offer& offer : offers)
        if (group == offer.group && (task->def.flags & offer.flag))
            return CommandResult{true, task->address + offer.offset};
    return CommandResult{false, std::nullopt};
}

// Moves one block through the shared buffer: "take" copies what the client wrote there into the
// staging, "fill" copies a part of the symbol area there for the client to read. The length is the
// argument of the command.
CSimEngine::CommandResult CSimEngine::SymbolsBlock(SessionState& s, std::uint16_t command)
{
    SimArea* buffer = m_memory.Area(AreaKind::SymbolsBuffer);
    const SimArea* symbols = m_memory.Area(AreaKind::Symbols);
    // Held in 64 bits, so that adding it to an offset cannot wrap and pass the range checks below.
    std::uint64_t length = s.response;
    if (!s.argument || length == 0 || length > buffer->bytes.size())
        return CommandResult{false, std::nullopt};
    if (command == CMD_SYMBOLS_TAKE_BLOCK) {
        Staging& staging = s.symbols;
        if (!staging.active || staging.takeOffset + length > staging.bytes.size())
            return CommandResult{false, std::nullopt};
        std::copy(buffer->bytes.begin(), buffer->bytes.begin() + std::ptrdiff_t(length),
                  staging.bytes.begin() + staging.takeOffset);
        // Advanced before the mark is raised, so that the mark covers the block just copied.
        staging.takeOffset += std::uint32_t(length);
        staging.high = std::max(staging.high, staging.takeOffset);
        return CommandResult{true, std::nullopt};
    }
    // Limited by the whole area and not by the stored package, so the client has to stop by the
    // size it knows.
    if (s.uploadOffset + length > symbols->bytes.size())
        return CommandResult{false, std::nullopt};
    std::copy(symbols->bytes.begin() + s.uploadOffset, symbols->bytes.begin() + s.uploadOffset + std::ptrdiff_t(length),
              buffer->bytes.begin());
    s.uploadOffset += std::uint32_t(length);
    return CommandResult{true, std::nullopt};
}

// Copies the oldest waiting record into the fixed slot and answers its address. An empty queue is
// refused, which tells the client that it has them all. The next call overwrites the slot.
CSimEngine::CommandResult CSimEngine::NextRemoteLog()
{
    if (m_logs.empty())
        return CommandResult{false, std::nullopt};
    SimArea* slot = m_memory.Area(AreaKind::RemoteLog);
    std::copy(m_logs.front().begin(), m_logs.front().end(), slot->bytes.begin());
    // Moved, not dropped, so that the rewind command can queue it again.
    m_logsDelivered.push_back(std::move(m_logs.front()));
    m_logs.pop_front();
    if (m_logsDelivered.size() > kMaxDeliveredLogs)
        m_logsDelivered.pop_front();
    // Clears the pending bit once the last record has been fetched.
    WriteRuntimeWords();
    return CommandResult{true, slot->base};
}

void CSimEngine::EndSession(SessionState& s)
{
    // A connection that ends before its commit leaves the previous program: its staging just goes.
    s.code.Drop();
    s.source.Drop();
    s.symbols.Drop();
    s.files.CloseAll();
}

// ---- downloads

bool CSimEngine::CheckImageHeader(const std::vector<std::uint8_t>& code, std::uint32_t& modId,
                                  std::uint32_t& memoId) const
{
    const bool big = m_options.bigEndian;
    std::size_t start = 0;
    // A download may start with this file prefix. Offsets in the header count from behind it, so
    // the checks below add the start.
    if (code.size() >= 4 && std::memcmp(code.data(), "WPLC", 4) == 0)
        start = kCodeFilePrefix;
    if (code.size() < start + sizeof(_CIMG_HEAD))
        return false;
    const std::uint8_t* head = code.data() + start;
    // The id is read first, as it decides which of the two header forms, with different sizes,
    // follows.
    std::uint16_t id = Get16(head, big);
    std::uint32_t codeOffs = 0, codeSize = 0, chksum = 0;
    std::size_t chksumAt = 0;
    bool extended = id == CIMG_HEAD_EX_ID;
    if (extended) {
        if (code.size() < start + sizeof(_CIMG_HEAD_EX))
            return false;
        _CIMG_HEAD_EX header = FromTarget<CCImgExtendedHeader, _CIMG_HEAD_EX>(head, big);
        codeOffs = header.codeOffs;
        codeSize = header.codeSize;
        modId = header.modId;
        memoId = header.memoId;
        chksum = header.chksum;
        chksumAt = offsetof(_CIMG_HEAD_EX, chksum);
        // The code has to begin behind the header; a smaller offset would leave part of the header
        // outside the sum.
        if (codeOffs < sizeof(_CIMG_HEAD_EX))
            return false;
    } else if (id == CIMG_HEAD_ID) {
        _CIMG_HEAD header = FromTarget<CCImgHeader, _CIMG_HEAD>(head, big);
        codeOffs = header.codeOffs;
        codeSize = header.codeSize;
        modId = header.modId;
        memoId = header.memoId;
        if (codeOffs < sizeof(_CIMG_HEAD))
            return false;
    } else {
        return false;
    }
    std::uint64_t summed = std::uint64_t(codeOffs) + codeSize;
    // Decides where the checksum is: in the extended header, or in four bytes behind the code,
    // which then must have arrived as well.
    bool inHeader = extended && (m_image.GetValidExtendedFlags() & kHeaderChecksumFlag) != 0;
    if (start + summed + (inHeader ? 0 : 4) > code.size())
        return false;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < summed; ++i) {
        // The checksum's own four bytes count as 0, since the sum was formed before they were
        // filled in.
        bool checksumByte = inHeader && i >= chksumAt && i < chksumAt + 4;
        sum += checksumByte ? 0 : head[i];
    }
    if (inHeader)
        return chksum == sum;
    // The trailing value is the negated sum, so both add up to 0 in 32 bits: a sum of 0x1234 needs
    // 0xFFFFEDCC. It is read low byte first for targets of either byte order.
    return std::uint32_t(sum + Get32Le(head + summed)) == 0;
}

// Replaces the running program by the staged one. The header and checksum are tested first, and
// the new state has to be on disk before it counts; if either fails, the previous program stays in
// place.
bool CSimEngine::CommitCode(SessionState& s)
{
    // Only the part up to the highest write is checked and saved, not the rest of the copied area.
    std::vector<std::uint8_t> staged(s.code.bytes.begin(), s.code.bytes.begin() + s.code.high);
    std::uint32_t modId = 0, memoId = 0;
    if (!CheckImageHeader(staged, modId, memoId)) {
        // After a refusal the client has to prepare a new download; the staging cannot be
        // repaired.
        s.code.Drop();
        return false;
    }
    SimArea* code = m_memory.Area(AreaKind::Code);
    // The old values are set aside before the exchange, because SaveProgram reads the members and
    // so needs the new ones in place first.
    std::uint32_t previousId = m_codeId, previousMemo = m_exeMemoId, previousState = m_runState;
    std::vector<std::uint8_t> previous;
    previous.swap(code->bytes);
    code->bytes.swap(s.code.bytes);
    std::vector<std::uint8_t> previousCommitted = std::move(m_committed);
    m_committed = std::move(staged);
    m_codeId = modId;
    m_exeMemoId = memoId;
    // Set before saving, so that a restored target starts the new program.
    m_runState |= RUNSTATE_RUNNING;
    if (!SaveProgram()) {
        // Not on disk: not committed either.
        code->bytes.swap(previous);
        m_committed = std::move(previousCommitted);
        m_codeId = previousId;
        m_exeMemoId = previousMemo;
        m_runState = previousState;
        s.code.Drop();
        return false;
    }
    s.code.Drop();
    m_appOk = true;
    m_errorCode = 0;
    m_errorLine = -1;
    m_errorText.clear();
    // The old program stopped with the commit; the new one starts cold unless its retained data keeps the
    // layout of the one before (the same non-zero signature).
    const std::uint32_t previousSignature = RetainedSignature();
    // If the program cannot be loaded the download still stands and is reported as committed; it
    // is just not started.
    if (LoadProgram()) {
        const bool keep = previousSignature != 0 && previousSignature == RetainedSignature();
        StartProgram(keep ? StartKind::Warm : StartKind::Cold);
        SaveRetained();
    }
    WriteRuntimeWords();
    return true;
}

bool CSimEngine::CommitPackage(Staging& staging, AreaKind kind, std::uint16_t headerId, const char* stateName,
                               std::uint32_t& id)
{
    SimArea* area = m_memory.Area(kind);
    // Also makes sure that a whole header was written before it is decoded.
    bool valid = staging.high >= sizeof(_CIMG_SOURCE_HEAD);
    _CIMG_SOURCE_HEAD header{};
    if (valid) {
        header = FromTarget<CCImgSourceHeader, _CIMG_SOURCE_HEAD>(staging.bytes.data(), m_options.bigEndian);
        // The package must be of the expected kind, and its size must cover its own header and fit
        // the area.
        valid = header.Id == headerId && header.size >= sizeof(header) && header.size <= area->bytes.size();
    }
    if (valid && !m_options.stateFolder.empty()) {
        // Saves as many bytes as the header states. If the file cannot be written, the package
        // counts as invalid and the area keeps the old one.
        StateRecord record{{header.appId}, {staging.bytes.begin(), staging.bytes.begin() + header.size}};
        valid = WriteStateFile(m_options.stateFolder / stateName, record);
    }
    if (valid) {
        // The exchange leaves the old package in the staging, which is dropped next along with its
        // memory.
        area->bytes.swap(staging.bytes);
        id = header.appId;
    }
    staging.Drop();
    return valid;
}

// Writes into code outside a download, for hooks and for patches. The range must lie completely
// within one of the two code areas, and m_committed is not changed, so such bytes are not saved
// with the program.
bool CSimEngine::WriteLiveCode(std::uint32_t address, const std::uint8_t* data, std::uint32_t length)
{
    SimArea* area = m_memory.Find(address, length);
    if (!area || (area->kind != AreaKind::Code && area->kind != AreaKind::Code2))
        return false;
    // Without a program there is nothing to hook: code reaches an empty area only through a download.
    if (area->kind == AreaKind::Code && m_committed.empty())
        return false;
    WriteThrough(address, data, length, true);
    return true;
}

// The debug area starts with the destination address and the length, and the bytes to copy follow.
// The caller has checked that the area is large enough for a descriptor.
bool CSimEngine::ApplyPatchDescriptor(const SimArea& debug)
{
    const std::uint32_t address = GetU32(debug.bytes.data());
    // Comes from the client, so it is compared with what remains behind the two words: an area of
    // 0x1000 bytes allows up to 0xFF8.
    const std::uint32_t length = GetU32(debug.bytes.data() + 4);
    // The bytes follow the two words inside the debug area; the area never overlaps the code areas.
    if (length == 0 || length > debug.bytes.size() - 8)
        return false;
    return WriteLiveCode(address, debug.bytes.data() + 8, length);
}

// Changes one bit and publishes the result, so that the state word in memory follows at once.
void CSimEngine::SetRunning(bool running)
{
    m_runState = running ? (m_runState | RUNSTATE_RUNNING) : (m_runState & ~RUNSTATE_RUNNING);
    WriteRuntimeWords();
}

// Without a state folder there is nothing to save and the result is true; CommitCode would
// otherwise undo each download.
bool CSimEngine::SaveProgram()
{
    if (m_options.stateFolder.empty())
        return true;
    StateRecord record;
    // LoadState reads these four by position, so their order is part of the file format.
    record.fields = {m_codeId, m_exeMemoId, m_fullMemoId, (m_runState & RUNSTATE_RUNNING) ? 1u : 0u};
    record.bytes = m_committed;
    return WriteStateFile(m_options.stateFolder / kProgramState, record);
}

// Brings back program, source and symbols from the state folder. A file that is missing or does
// not fit leaves its area as it is and does not stop the load.
void CSimEngine::LoadState()
{
    if (m_options.stateFolder.empty())
        return;
    std::error_code ec;
    // An error here is ignored: without the folder the reads below find nothing, and a later save
    // reports the failure.
    std::filesystem::create_directories(m_options.stateFolder, ec);
    m_stateWarning.clear();
    auto unreadable = [this](const char* name) {
        // A missing file is normal on the first start, so only one that exists but was not
        // accepted gives a warning.
        if (std::filesystem::exists(m_options.stateFolder / name))
            m_stateWarning +=
                std::string(m_stateWarning.empty() ? "" : "; ") + name + " is damaged or does not fit this image";
    };
    StateRecord record;
    SimArea* code = m_memory.Area(AreaKind::Code);
    // The image may have changed since the file was written, so the stored program has to fit the
    // present code area.
    if (ReadStateFile(m_options.stateFolder / kProgramState, record) && record.fields.size() >= 4 &&
        record.bytes.size() <= code->bytes.size()) {
        // Copied into the area, which keeps its size; the record's bytes are moved away only
        // afterwards.
        std::copy(record.bytes.begin(), record.bytes.end(), code->bytes.begin());
        m_committed = std::move(record.bytes);
        m_codeId = record.fields[0];
        m_exeMemoId = record.fields[1];
        m_fullMemoId = record.fields[2];
        m_runState = record.fields[3] ? RUNSTATE_RUNNING : 0;
        m_appOk = m_codeId != 0;
        // The program comes back with its retained data: a warm start.
        LoadRetained();
        // The program is loaded even if it was stopped, so that it is ready, but started only if
        // it was running when saved.
        if (LoadProgram() && (m_runState & RUNSTATE_RUNNING))
            StartProgram(StartKind::Warm);
    } else {
        unreadable(kProgramState);
    }
    struct Package {
        const char* name;
        AreaKind kind;
        std::uint32_t& id;
    };
    // The struct holds a reference to the id, so the copy made by the loop still sets the engine's
    // own member.
    for (Package package : {Package{kSourceState, AreaKind::Source, m_sourceId},
                            Package{kSymbolsState, AreaKind::Symbols, m_symbolsId}}) {
        SimArea* area = m_memory.Area(package.kind);
        StateRecord stored;
        // The source area may be absent from this image; a stored source package is then reported
        // as not fitting.
        if (area && ReadStateFile(m_options.stateFolder / package.name, stored) && stored.fields.size() >= 1 &&
            stored.bytes.size() <= area->bytes.size()) {
            std::copy(stored.bytes.begin(), stored.bytes.end(), area->bytes.begin());
            package.id = stored.fields[0];
        } else {
            unreadable(package.name);
        }
    }
}

} // namespace qe::sim
