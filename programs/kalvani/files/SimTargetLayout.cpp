/*
 * Lays out a simulated target in a 32-bit address space and describes it in an image that the
 * simulation engine loads. BuildTargetImage first makes the block, function and task records,
 * because their counts give the table sizes, then places the areas one after another, and last
 * fills in the target info and hands all of it to the image. Placer holds the only moving state,
 * the end of the last area, so the order of the Place calls is the order in memory. Ranges and
 * duplicates within the description are expected to have been checked by the parser.
 */
#include "files/SimTargetLayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "os/NoCase.h"
#include "os/Utf8.h"

namespace kalvani {

// clang-format off
const std::array<const wchar_t*, 67> kRuntimeFunctions = {
    L"ST_STRING",      L"EQ_STRING",      L"NE_STRING",       L"LE_STRING",       L"LT_STRING",
    L"GE_STRING",      L"GT_STRING",      L"LEN",             L"LEFT",            L"RIGHT",
    L"MID",            L"CONCAT",         L"INSERT",          L"DELETE",          L"REPLACE",
    L"FIND",           L"INT_TO_STRING",  L"REAL_TO_STRING",  L"STRING_TO_INT",   L"STRING_TO_UINT",
    L"STRING_TO_REAL", L"ST_STRING_SAFE", L"STRNCPY",         L"EXP",             L"POW",
    L"SQRT",           L"TAN",            L"ASIN",            L"ACOS",            L"SINH",
    L"COSH",           L"TANH",           L"ATAN",            L"ATAN2",           L"LOG10",
    L"LOG",            L"CEIL",           L"FLOOR",           L"SYSLOGWRITEMSG",  L"UDINT_TO_REAL",
    L"DINT_TO_REAL",   L"REAL_TO_UDINT",  L"REAL_TO_DINT",    L"ADD_REAL",        L"SUB_REAL",
    L"MUL_REAL",       L"DIV_REAL",       L"GT_REAL",         L"GE_REAL",         L"EQ_REAL",
    L"LT_REAL",        L"LE_REAL",        L"NE_REAL",         L"ABS_REAL",        L"LN",
    L"SIN",            L"COS",            L"STRNCMP",         L"STRNCAT",         L"_DO_INT_DIV",
    L"_DO_MOD",        L"_DO_UINT_DIV",   L"_DO_UINT_MOD",    L"_RET_MAX_VAL",    L"_RET_MIN_VAL",
    L"_RET_MIN_LIMIT", L"_RET_MAX_LIMIT",
};
// clang-format on

const std::array<SystemBlock, 3> kSystemBlocks = {{
    {60000, 65536, 1, 0},
    {60001, 32768, 2, 0},
    {60002, 16384, 4, DBFLAG_RETAINED},
}};

namespace {
// The simulator's image description: capabilities, memory ids and the lowest address of each area.
constexpr std::uint32_t kTargetFlags =
    CImgFile::TF_EXTENDED_HEADER | CImgFile::TF_EXTENDED_TASKS | CImgFile::TF_DOWNLOAD_REQUEST |
    CImgFile::TF_TASK_CONTROL_BITS | CImgFile::TF_DEBUG_AREA | CImgFile::TF_POU_CONTROL_BLOCKS |
    CImgFile::TF_APPLICATION_INFO | CImgFile::TF_RUNTIME_ERROR_CHECKS | CImgFile::TF_TRACE_AREA |
    CImgFile::TF_POINTER_CHECKS | CImgFile::TF_BREAKPOINTS | CImgFile::TF_FORCED_IO | CImgFile::TF_EXTENDED_FLAGS_VALID;
constexpr std::uint32_t kExtendedFlags = CImgFile::XF_HEADER_CHECKSUM | CImgFile::XF_RUNTIME_MONITOR |
                                         CImgFile::XF_SEPARATE_SOURCE_DOWNLOAD | CImgFile::XF_APPLICATION_STATUS |
                                         CImgFile::XF_RETAINED_DATA_SIGNATURE | CImgFile::XF_REMOTE_LOGGING |
                                         CImgFile::XF_IEC_RESTART | CImgFile::XF_VTABLE_INIT_CODE;
constexpr std::uint32_t kHeaderOptions = CImgFile::HO_EXE_MEMORY_ID | CImgFile::HO_FULL_MEMORY_ID |
                                         CImgFile::HO_SOURCE_AREA | CImgFile::HO_EXTENDED_DATA_BLOCKS;
constexpr std::uint32_t kOptionFlags =
    CImgFile::CO_REAL_FIRMWARE | CImgFile::CO_STRING_FIRMWARE | CImgFile::CO_MATH_FIRMWARE;
// Goes into the target info and to SetExeMemoID, so both places carry the same value.
constexpr std::uint32_t kExeMemoId = 0x51AA0001;
constexpr std::uint32_t kFullMemoId = 0x51AAFFFF;

// The bases below rise in the order in which the areas are placed. Each is also a multiple of its
// area's alignment, which Place relies on, since it does not round the lowest address.
constexpr std::uint64_t kTablesBase = 0x00010000; // data-block, function, function access and task tables
constexpr std::uint64_t kCodeBase = 0x00400000;
// 4 MiB above the first code area. With 5 MiB of code the first area ends at 0x00900000, and the
// second starts there instead.
constexpr std::uint64_t kCode2Base = 0x00800000;
constexpr std::uint64_t kSourceBase = 0x00C00000;
constexpr std::uint64_t kSourceSize = 0x00100000;
constexpr std::uint64_t kDataBase = 0x01000000;
// 1 MiB above the data. Data of 0x180000 bytes ends at 0x01180000, so the bit area moves up to
// 0x01200000.
constexpr std::uint64_t kBitBase = 0x01100000;
constexpr std::uint64_t kRetainedBase = 0x01200000;
// Retained data of up to 0xF0000 bytes fits below this address when it starts at its own base;
// more pushes the task control bits up.
constexpr std::uint64_t kTaskControlBase = 0x012F0000;
// The run-time's three blocks take 64 KiB each, so from here they sit at 0x01300000, 0x01310000
// and 0x01320000.
constexpr std::uint64_t kSystemBlocksBase = 0x01300000;
constexpr std::uint64_t kDataBlocksBase = 0x01400000;
constexpr std::uint32_t kDebugSize = 0x20000; // the top of the first code area: trace, then debug
constexpr std::uint32_t kTraceSize = 0x10000;
// The function at index 0 gets 0x1000, index 1 gets 0x1010, index 2 gets 0x1020.
constexpr std::uint32_t kFunctionBase = 0x1000; // run-time functions, 16 bytes apart
constexpr std::uint32_t kFunctionStep = 0x10;

// Boundaries for areas that had to move: 4 KiB for tables, 64 KiB for run-time blocks and task
// control bits, 1 MiB for the large areas.
constexpr std::uint64_t kTable = 0x1000;
constexpr std::uint64_t kBlock = 0x10000;
constexpr std::uint64_t kArea = 0x100000;

// With an alignment of 0x1000, 0x10064 becomes 0x11000 and 0x11000 stays. The alignment must not
// be 0, but need not be a power of two.
std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Areas one after the other, each at its own lowest address or, when the one before grew past that, at the
// next boundary behind it.
class Placer {
public:
    // A first table of 100 bytes goes to 0x10000 and ends at 0x10064, so the next one starts at
    // 0x11000. Calls have to come in rising order, as space left behind is not used again. The
    // 64-bit sums keep addresses past 4 GiB visible to the check in BuildTargetImage.
    std::uint64_t Place(std::uint64_t lowest, std::uint64_t size, std::uint64_t alignment)
    {
        std::uint64_t at = std::max(lowest, AlignUp(m_end, alignment));
        m_end = at + size;
        return at;
    }
    // The first address behind the last area placed.
    std::uint64_t End() const { return m_end; }

private:
    std::uint64_t m_end = 0;
};

// What each kind of task reports, as the simulator's own tasks do.
std::uint32_t TaskFlags(const SimTask& task)
{
    // The sets build on one another: background tasks add times and counts to the status, cyclic
    // ones add the process image and a further period flag.
    constexpr std::uint32_t status = TASKDEF_EXEC_STATUS;
    constexpr std::uint32_t background =
        TASKDEF_EXEC_PERIOD | TASKDEF_EXEC_TIME | TASKDEF_EXEC_COUNT | TASKDEF_EXEC_STATUS | TASKDEF_MAX_EXEC_TIME;
    constexpr std::uint32_t cyclic = background | TASKDEF_PROCESS_IMAGE | TASKDEF_EXEC_VPERIOD;
    std::uint32_t flags;
    if (task.type == L"cyclic")
        flags = cyclic;
    else if (task.type == L"background")
        flags = background;
    else if (task.type == L"io" || task.type == L"init" || task.type == L"boot")
        flags = status;
    else
        flags = task.period != 0 ? cyclic : status;
    // An unknown type counts as cyclic when it has a period and as status only when it has none.
    // The programmable bit is added whatever the type.
    return flags | (task.programmablePeriod ? TASKDEF_PERIOD_PROGRAMMABLE : 0u);
}

// Fills the rest of the field with zeros and cuts a name that is too long. It adds no closing zero
// to a name that fills the capacity, so function records pass one byte less than their field.
void CopyName(const std::wstring& name, char* dest, std::size_t capacity)
{
    std::memset(dest, 0, capacity);
    std::string bytes = qe::WideToAnsi1252(name);
    std::memcpy(dest, bytes.data(), std::min(bytes.size(), capacity));
}
} // namespace

// The image is cleared and partly set before the checks, so after a false result it is not ready
// to load.
bool BuildTargetImage(const SimTargetDescription& target, CImgFile& image, std::wstring& error)
{
    image.Clear();
    image.SetDescription(L"Simulator");
    image.SetHeaderOptions(kHeaderOptions);
    image.SetOptionFlags(kOptionFlags);
    image.SetOnBoardSourceCode(true);
    image.SetOnBoardDebugSymbols(true);
    image.SetDebugSymbolsInDedicatedArea(true);

    // Records: the run-time's blocks, then the listed ones; listed functions, then the run-time's own.
    std::vector<_DATABLOCKREC_EXT> blocks;
    // These blocks come first because the placement loop below knows them by their index.
    for (const SystemBlock& b : kSystemBlocks)
        blocks.push_back({0, DBKIND_MEMORY, b.id, 0, b.elems, b.elemSize, DBACCESS_READWRITE, b.flags});
    for (const SimDataBlock& b : target.dataBlocks) {
        // Only memory blocks can clash: memory block 60000 is refused, while input block 60000
        // passes.
        bool reserved = b.kind == DBKIND_MEMORY && std::any_of(kSystemBlocks.begin(), kSystemBlocks.end(),
                                                               [&](const SystemBlock& s) { return s.id == b.id; });
        if (reserved) {
            error = L"The data block " + std::to_wstring(b.id) + L" is the run-time's own.";
            return false;
        }
        blocks.push_back({std::uint8_t(b.img ? 1 : 0), b.kind, b.id, 0, b.elems, b.dataSize, b.access, b.flags});
    }
    // Listed functions keep the first places and so the lowest addresses. A run-time function that
    // the description lists in any case, such as "len", is not added again.
    std::vector<std::wstring> names = target.functions;
    for (const wchar_t* name : kRuntimeFunctions)
        if (std::none_of(target.functions.begin(), target.functions.end(),
                         [&](const std::wstring& listed) { return qe::EqualsNoCase(listed, name); }))
            names.push_back(name);
    std::vector<_PLCIEC_FCNREC> functions(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        CopyName(names[i], functions[i].name, sizeof functions[i].name - 1);
        functions[i].address = kFunctionBase + kFunctionStep * std::uint32_t(i);
    }
    std::vector<_PLCIEC_TASKDEF> tasks(target.tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const SimTask& t = target.tasks[i];
        tasks[i].taskId = t.id;
        CopyName(t.name, tasks[i].name, sizeof tasks[i].name);
        tasks[i].flags = TaskFlags(t);
        tasks[i].period = t.period;
    }

    // Addresses.
    _TARGETADDRS_EX info{};
    Placer place;
    // An empty table counts as one byte, so what is placed next does not share its address.
    auto table = [&](std::uint64_t bytes) {
        return place.Place(kTablesBase, std::max<std::uint64_t>(bytes, 1), kTable);
    };
    info.t.addrDataBlockTab = std::uint32_t(table(sizeof(_DATABLOCKREC_EXT) * blocks.size()));
    info.t.addrFunctionTab = std::uint32_t(table(sizeof(_PLCIEC_FCNREC) * functions.size()));
    // Holds four bytes for each function record.
    info.e.addrFunctionTable = std::uint32_t(table(4 * functions.size()));
    info.e.addrTaskTab = std::uint32_t(table(sizeof(_PLCIEC_TASKDEF) * tasks.size()));
    std::uint64_t code = place.Place(kCodeBase, target.code, kArea);
    // Trace and debug take the top of the first code area; a small code area gives them an eighth and a
    // sixteenth of itself.
    std::uint32_t debug = std::min(kDebugSize, target.code / 8 / 16 * 16);
    // Dividing and multiplying by 16 rounds down to a multiple of 16. Code of 0x40000 bytes gives
    // 0x8000 for debug and 0x4000 for trace; from 1 MiB on both have their full size. Very small
    // code areas leave them at 0.
    std::uint32_t trace = std::min(kTraceSize, target.code / 16 / 16 * 16);
    // As large as the first code area, so the code size counts twice towards the 4 GiB.
    std::uint64_t code2 = place.Place(kCode2Base, target.code, kArea);
    std::uint64_t source = place.Place(kSourceBase, kSourceSize, kArea);
    std::uint64_t data = place.Place(kDataBase, target.data, kArea);
    std::uint64_t bit = place.Place(kBitBase, target.dataBit, kArea);
    std::uint64_t retained = place.Place(kRetainedBase, target.dataRet, kArea);
    std::uint64_t taskControl = place.Place(kTaskControlBase, sizeof(_TASKCTRLBITS), kBlock);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // An element size may be negative, so its magnitude counts; widening to int first makes
        // -32768 work. The product is taken in 64 bits because a block may list up to 0xFFFFFFFF
        // elements.
        std::uint64_t bytes = std::uint64_t(blocks[i].numElems) * std::uint64_t(std::abs(int(blocks[i].elemSize)));
        // Run-time blocks start on 64 KiB boundaries and the first listed block at 0x01400000 or
        // the next 1 MiB boundary. The others follow closely: after a block of 10 bytes at
        // 0x01400000 comes one at 0x01400010.
        std::uint64_t at = i < kSystemBlocks.size()    ? place.Place(kSystemBlocksBase, bytes, kBlock)
                           : i == kSystemBlocks.size() ? place.Place(kDataBlocksBase, bytes, kArea)
                                                       : place.Place(0, bytes, 16);
        // Stops before the cast would cut an address that needs more than 32 bits.
        if (at > 0xFFFFFFFFull)
            break;
        blocks[i].address = std::uint32_t(at);
    }
    // The casts to 32 bits below depend on this test. Ending exactly at 4 GiB is allowed. Code of
    // 2 GiB is refused, since its second area would end at 0x100400000.
    if (place.End() > 0x100000000ull) {
        error = L"The simulated target's memory does not fit into 4 GiB.";
        return false;
    }

    info.t.targId = kTargetFlags;
    info.t.memoId = kExeMemoId;
    info.t.addrCode = std::uint32_t(code);
    info.t.addrAutoVar = std::uint32_t(data);
    info.t.addrBitVar = std::uint32_t(bit);
    info.t.addrRitVar = std::uint32_t(retained);
    info.t.numDataBlockRec = std::uint32_t(blocks.size());
    info.t.numFunctionRec = std::uint32_t(functions.size());
    info.t.dimCode = target.code;
    info.t.dimData = target.data;
    info.t.dimDataBit = target.dataBit;
    info.t.dimRitData = target.dataRet;
    info.t.dimDebug = debug;
    info.e.addrCode1 = std::uint32_t(code);
    info.e.addrCode2 = std::uint32_t(code2);
    info.e.addrTaskCtrlBits = std::uint32_t(taskControl);
    // Counted back from the end of the code area: code at 0x00400000 with 1 MiB ends at
    // 0x00500000, so debug starts at 0x004E0000 and trace at 0x004D0000.
    info.e.addrDebug = std::uint32_t(code + target.code - debug);
    info.e.addrTrace = std::uint32_t(code + target.code - debug - trace);
    info.e.dimTrace = trace;
    info.e.extOptions = kExtendedFlags;
    info.e.numTask = std::uint32_t(tasks.size());
    image.SetTargetInfo(info);
    image.SetExeMemoID(kExeMemoId);
    image.SetFullMemoID(kFullMemoId);
    image.SetCodeAddress(std::uint32_t(code));
    image.SetSourceArea(std::uint32_t(source), std::uint32_t(kSourceSize));
    // Added in the order in which they were placed, the run-time's three first; their number
    // matches numDataBlockRec above.
    for (const auto& b : blocks)
        image.AddDataBlockRec(b);
    image.SetFunctionRecs(functions);
    image.SetTaskRecs(tasks);
    return true;
}
} // namespace kalvani
