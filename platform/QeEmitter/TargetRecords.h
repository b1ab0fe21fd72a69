/*
 * Defines byte-exact records and converts them in two ways: between the short and extended data
 * block forms, and between little-endian and big-endian order. The structs are packed, and
 * compile-time checks pin their sizes and selected offsets. For the byte order, each record has a
 * RecordLayout listing its fields as runs of equal width, which SwapFields walks over the raw
 * bytes. A changed member therefore has to be followed in the struct, its assertions and its field
 * table together.
 */
#pragma once
// Fixed-layout records of the target image, the code file and target memory. Each record is packed and
// lies in host (little-endian) order; its field table drives the conversion to and from big-endian form.
#include <array>
#include <cstddef>
#include <cstdint>

// Identifiers that tag the records (little-endian in files).
constexpr std::uint16_t CIMG_HEAD_ID = 0x5750;
constexpr std::uint16_t CIMG_HEAD_EX_ID = 0x5751;
// Being stored little-endian, 0x544B stands in a file as the bytes 4B 54.
constexpr std::uint16_t CIMG_TASK_ID = 0x544B;
constexpr std::uint16_t CIMG_TASK_EX_1_ID = 0x544C;
constexpr std::uint16_t CIMG_HEAD_INFO_ID = 0x5745;
constexpr std::uint16_t CIMG_HEAD_DATA_ID = 0x4454;
constexpr std::uint16_t CIMG_SOURCE_HEAD_ID = 0x5352;
constexpr std::uint16_t CIMG_DEBUG_SYMBOLS_HEAD_ID = 0x4442;
constexpr std::uint16_t CIMG_REALLOC_TAB_ID = 0x5254;

// Data block kinds, access rights and flags of _DATABLOCKREC_EXT.
constexpr std::uint8_t DBKIND_MEMORY = 0;
constexpr std::uint8_t DBKIND_INPUT = 1;
constexpr std::uint8_t DBKIND_OUTPUT = 2;
constexpr std::uint8_t DBKIND_HANDLE = 100;
constexpr std::uint8_t DBACCESS_READ = 1;
constexpr std::uint8_t DBACCESS_WRITE = 2;
// The union of the read and write bits (1 | 2), so an access value fits the two bits it has in the
// short record.
constexpr std::uint8_t DBACCESS_READWRITE = 3;
constexpr std::uint8_t DBFLAG_RESET_ON_RESTART = 0x1;
constexpr std::uint8_t DBFLAG_RETAINED = 0x2;
// The flags must stay within bits 0-2: the short record has room for three, and a flag of 0x8
// would be masked off by ToShortDataBlock.
constexpr std::uint8_t DBFLAG_CODE_BLOCK = 0x4;

// Bits of the flag word of _PLCIEC_TASKDEF: what the target offers for a task.
constexpr std::uint32_t TASKDEF_PROCESS_IMAGE = 0x1;
constexpr std::uint32_t TASKDEF_MULTI_IMAGE = 0x2;
constexpr std::uint32_t TASKDEF_PERIOD_PROGRAMMABLE = 0x4;
constexpr std::uint32_t TASKDEF_EXEC_PERIOD = 0x10;
constexpr std::uint32_t TASKDEF_EXEC_VPERIOD = 0x20;
constexpr std::uint32_t TASKDEF_EXEC_TIME = 0x40;
constexpr std::uint32_t TASKDEF_EXEC_COUNT = 0x80;
constexpr std::uint32_t TASKDEF_EXEC_STATUS = 0x100;
constexpr std::uint32_t TASKDEF_MAX_EXEC_TIME = 0x200;

#pragma pack(push, 1)

// Six single bytes put nextAreaOffs at offset 6. Without the packing it would be aligned to 8 and
// the record would grow from 10 to 12 bytes.
struct _PLCFILE_SIGNATURE {
    char fileId[4];
    std::uint8_t ver1;
    std::uint8_t ver2;
    std::uint32_t nextAreaOffs;
};

// Fifteen 32-bit words without gaps, 60 bytes; the extension follows directly behind them in
// _TARGETADDRS_EX.
struct _TARGETADDRS {
    std::uint32_t targId;
    std::uint32_t memoId;
    std::uint32_t addrCode;
    std::uint32_t addrAutoVar;
    std::uint32_t addrBitVar;
    std::uint32_t addrRitVar;
    std::uint32_t addrDataBlockTab;
    std::uint32_t addrFunctionTab;
    std::uint32_t numDataBlockRec;
    std::uint32_t numFunctionRec;
    std::uint32_t dimCode;
    std::uint32_t dimData;
    std::uint32_t dimDataBit;
    std::uint32_t dimRitData;
    std::uint32_t dimDebug;
};

struct _TARGETEXT {
    std::uint32_t addrCode1;
    std::uint32_t addrCode2;
    std::uint32_t addrTaskCtrlBits;
    std::uint32_t addrDebug;
    std::uint32_t addrTrace;
    std::uint32_t dimTrace;
    std::uint32_t dimCodeNoSwap;
    std::uint32_t addrCodeNoSwap;
    std::uint32_t addrFunctionTable;
    // These words hold the place between addrFunctionTable at 32 and extOptions at 48; removing
    // them would shift all that follows.
    std::uint32_t reserved1[3];
    std::uint32_t extOptions; // the target's capability word ("word B")
    std::uint32_t addrTaskTab;
    std::uint32_t numTask;
    std::uint32_t reserved2;
};

// Offsets in the second part are those of _TARGETEXT plus 60, so extOptions lies at 60 + 48 = 108.
struct _TARGETADDRS_EX {
    _TARGETADDRS t;
    _TARGETEXT e;
};

// One word, 48 task words and one more word: 50 words, 200 bytes.
struct _TASKCTRLBITS {
    std::uint32_t modId;
    std::uint32_t taskBits[48];
    std::uint32_t allocationInfo;
};

// The 32-bit fields start at offset 2 and are thus unaligned; numTask comes last, at 2 + 7 * 4 =
// 30.
struct _CIMG_HEAD {
    std::uint16_t Id;
    std::uint32_t targId;
    std::uint32_t memoId;
    std::uint32_t modId;
    std::uint32_t fileSize;
    std::uint32_t codeSize;
    std::uint32_t codeOffs;
    std::uint32_t initCodeOffs;
    std::uint16_t numTask;
};

// Not an extension of _CIMG_HEAD by appending: numTask moves up beside Id, so targId lies at
// offset 4 instead of 2. Code has to know which of the two heads it holds before reading past Id.
struct _CIMG_HEAD_EX {
    std::uint16_t Id;
    std::uint16_t numTask;
    std::uint32_t targId;
    std::uint32_t memoId;
    std::uint32_t modId;
    std::uint32_t fileSize;
    std::uint32_t codeSize;
    std::uint32_t codeOffs;
    std::uint32_t initCodeOffs;
    std::uint32_t chksum;
    std::uint32_t execAddr;
    std::uint32_t reallocOffs;
    std::uint32_t sourceOffs;
    std::uint32_t retDataSignature;
    std::uint32_t retDataInitCodeOffs;
    std::uint32_t vtblsInitCodeOffs;
    // Brings the head to 4 + 15 * 4 = 64 bytes.
    std::uint32_t spare;
};

struct _CIMG_TASK {
    std::uint16_t Id;
    std::uint16_t taskId;
    std::uint32_t offTask;
    std::uint32_t offInp;
    std::uint32_t offOut;
};

// The first 16 bytes match _CIMG_TASK field for field; the four words after them double the size
// to 32.
struct _CIMG_TASK_EX {
    std::uint16_t Id;
    std::uint16_t taskId;
    std::uint32_t offTask;
    std::uint32_t offInp;
    std::uint32_t offOut;
    std::uint32_t offInit;
    std::uint32_t adrLine;
    std::uint32_t adrProgName;
    std::uint32_t exePeriod;
};

// Repeats _CIMG_TASK_EX in its first 32 bytes and appends 16 more. New data can use the spare
// fields without changing the size.
struct _CIMG_TASK_EX_1 {
    std::uint16_t Id;
    std::uint16_t taskId;
    std::uint32_t offTask;
    std::uint32_t offInp;
    std::uint32_t offOut;
    std::uint32_t offInit;
    std::uint32_t adrLine;
    std::uint32_t adrProgName;
    std::uint32_t exePeriod;
    std::uint16_t numPOUs;
    std::uint16_t spareW;
    std::uint32_t pouControlBlock;
    std::uint32_t spare[2];
};

struct _CIMG_HEAD_INFO {
    std::uint16_t Id;
    // A fixed field of ten bytes; the layout sets no extra byte aside for a terminator.
    char strApp[10];
    std::uint16_t appVer1;
    std::uint16_t appVer2;
    std::uint32_t spare32;
    // Fills the record up to 32 bytes: 2 + 10 + 2 + 2 + 4 = 20, plus 12.
    std::uint8_t zero[12];
};

struct _CIMG_HEAD_DATA {
    std::uint16_t Id;
    // Keeps dataAreaSize at offset 4.
    std::uint16_t spare;
    std::uint32_t dataAreaSize;
    std::uint8_t zero[24];
};

// Shared layout of the source package and debug-symbol package headers.
struct _CIMG_SOURCE_HEAD {
    std::uint16_t Id;
    std::uint16_t spare;
    std::uint32_t appId;
    std::uint32_t size;
    std::uint32_t chksum;
    std::uint8_t zero[16];
};

// A type of its own although the fields equal those of _CIMG_SOURCE_HEAD, so it also needs its own
// assertions and field table; a change to one has to be repeated in the other.
struct _CIMG_DEBUG_SYMBOLS_HEAD {
    std::uint16_t Id;
    std::uint16_t spare;
    std::uint32_t appId;
    std::uint32_t size;
    std::uint32_t chksum;
    std::uint8_t zero[16];
};

struct _PLCFILE_AUXCODEAREA {
    char Id[4];
    std::uint32_t loadAddr;
    std::uint32_t loadSize;
    std::uint32_t nextAreaOffs;
};

struct _DATABLOCKREC_EXT {
    std::uint8_t img;  // non-zero: the block is part of the process image
    std::uint8_t kind; // DBKIND_*
    std::uint16_t id;
    std::uint32_t address; // target address of the block
    std::uint32_t numElems;
    // Signed 16 bits, so the largest element size it can express is 32767.
    std::int16_t elemSize;
    std::uint8_t access; // DBACCESS_*
    std::uint8_t flags;  // DBFLAG_*
};

// The short record of targets without extended data-block records: 14 bytes on the wire. The attribute
// byte packs access (bits 0-1), the DBFLAG_* bits (bits 4-6) and the image flag (bit 7).
struct _DATABLOCKREC {
    std::uint16_t id;
    std::uint8_t kind;
    std::uint8_t attr;
    std::uint32_t address;
    std::uint32_t numElems;
    // Ends the record at 14 bytes. Without packing the compiler would pad it to 16, and stepping
    // through a table of them would drift by two bytes per entry.
    std::int16_t elemSize;
};

struct _PLCIEC_FCNREC {
    char name[32]; // NUL-terminated ANSI
    std::uint32_t address;
};

// The 2-byte id and 30-byte name together put flags at offset 32.
struct _PLCIEC_TASKDEF {
    std::uint16_t taskId;
    char name[30];        // ANSI, NUL-padded
    std::uint32_t flags;  // TASKDEF_*
    std::uint32_t period; // default period in milliseconds
    std::uint32_t reserved;
};

// Eight words in all: four passed through, then two pairs of count and address.
struct _DYNAMIC_ADDRESSES {
    std::uint32_t words[4]; // handed to the caller unchanged
    std::uint32_t numFirst;
    std::uint32_t addrFirst;
    std::uint32_t numSecond;
    std::uint32_t addrSecond;
};

// Relocation table header inside the code: where the link records lie and the bases the code was linked for.
struct _CIMG_REALLOC_TAB {
    std::uint16_t Id;
    std::uint16_t numAreas;
    std::uint32_t numLinks;
    std::uint32_t linksOffs;
    std::uint32_t codeBase;
    std::uint32_t dataBase;
    std::uint32_t bitDataBase;
    std::uint32_t retDataBase;
};

// The first 28 bytes are those of _CIMG_REALLOC_TAB; only the two bases at the end are added.
struct _CIMG_REALLOC_TAB_EX {
    std::uint16_t Id;
    std::uint16_t numAreas;
    std::uint32_t numLinks;
    std::uint32_t linksOffs;
    std::uint32_t codeBase;
    std::uint32_t dataBase;
    std::uint32_t bitDataBase;
    std::uint32_t retDataBase;
    std::uint32_t auxDataBase;
    std::uint32_t functionTabBase;
};

// One link: a code word that holds an address to be relocated.
struct _REC_LINK_MEMO {
    std::uint32_t codeOffs;
    std::uint16_t area;  // area letter ('C', 'D', 'B', 'R', 'X', 'F')
    std::uint16_t index; // data block or function index, 0 for plain areas
};

// Wraps a single word in a struct so that an offset can have a field table and go through
// SwapFields like the larger records.
struct _LINK_OFFS {
    std::uint32_t offs;
};

#pragma pack(pop)

// Sizes on the wire; _DATABLOCKREC is 14 bytes (the target table is read in steps of 14).
static_assert(sizeof(_PLCFILE_SIGNATURE) == 10);
static_assert(sizeof(_TARGETADDRS) == 60);
static_assert(sizeof(_TARGETEXT) == 64);
static_assert(sizeof(_TARGETADDRS_EX) == 124);
static_assert(sizeof(_TASKCTRLBITS) == 200);
static_assert(sizeof(_CIMG_HEAD) == 32);
static_assert(sizeof(_CIMG_HEAD_EX) == 64);
static_assert(sizeof(_CIMG_TASK) == 16);
static_assert(sizeof(_CIMG_TASK_EX) == 32);
static_assert(sizeof(_CIMG_TASK_EX_1) == 48);
static_assert(sizeof(_CIMG_HEAD_INFO) == 32);
static_assert(sizeof(_CIMG_HEAD_DATA) == 32);
static_assert(sizeof(_CIMG_SOURCE_HEAD) == 32);
static_assert(sizeof(_CIMG_DEBUG_SYMBOLS_HEAD) == 32);
static_assert(sizeof(_PLCFILE_AUXCODEAREA) == 16);
static_assert(sizeof(_DATABLOCKREC_EXT) == 16);
static_assert(sizeof(_PLCIEC_FCNREC) == 36);
static_assert(sizeof(_PLCIEC_TASKDEF) == 44);
static_assert(sizeof(_DATABLOCKREC) == 14);
static_assert(sizeof(_DYNAMIC_ADDRESSES) == 32);
static_assert(sizeof(_CIMG_REALLOC_TAB) == 28);
static_assert(sizeof(_CIMG_REALLOC_TAB_EX) == 36);
static_assert(sizeof(_REC_LINK_MEMO) == 8);
static_assert(sizeof(_LINK_OFFS) == 4);

// Offsets that target memory, files and the simulator description rely on.
static_assert(offsetof(_TARGETADDRS_EX, e) == 60);
static_assert(offsetof(_TARGETADDRS_EX, e.extOptions) == 108);
static_assert(offsetof(_TARGETADDRS_EX, e.addrTaskTab) == 112);
static_assert(offsetof(_TARGETADDRS_EX, e.numTask) == 116);
static_assert(offsetof(_TARGETEXT, addrFunctionTable) == 32);
static_assert(offsetof(_TARGETEXT, extOptions) == 48);
static_assert(offsetof(_TARGETADDRS, dimDebug) == 56);
static_assert(offsetof(_CIMG_HEAD, numTask) == 30);
// Id and numTask take 4 bytes and seven words follow, hence 4 + 28 = 32.
static_assert(offsetof(_CIMG_HEAD_EX, chksum) == 32);
static_assert(offsetof(_CIMG_HEAD_EX, vtblsInitCodeOffs) == 56);
static_assert(offsetof(_CIMG_TASK_EX_1, numPOUs) == 32);
static_assert(offsetof(_CIMG_TASK_EX_1, pouControlBlock) == 36);
static_assert(offsetof(_CIMG_HEAD_INFO, appVer1) == 12);
static_assert(offsetof(_CIMG_HEAD_INFO, spare32) == 16);
static_assert(offsetof(_CIMG_HEAD_DATA, dataAreaSize) == 4);
static_assert(offsetof(_CIMG_SOURCE_HEAD, chksum) == 12);
static_assert(offsetof(_DATABLOCKREC_EXT, kind) == 1);
static_assert(offsetof(_DATABLOCKREC_EXT, id) == 2);
static_assert(offsetof(_DATABLOCKREC_EXT, numElems) == 8);
static_assert(offsetof(_DATABLOCKREC_EXT, elemSize) == 12);
static_assert(offsetof(_DATABLOCKREC_EXT, access) == 14);
static_assert(offsetof(_DATABLOCKREC_EXT, flags) == 15);
static_assert(offsetof(_PLCIEC_FCNREC, address) == 32);
static_assert(offsetof(_PLCIEC_TASKDEF, name) == 2);
static_assert(offsetof(_PLCIEC_TASKDEF, flags) == 32);
static_assert(offsetof(_DYNAMIC_ADDRESSES, numFirst) == 16);
static_assert(offsetof(_DYNAMIC_ADDRESSES, addrSecond) == 28);

// The short data-block record packs what the extended one spreads over bytes.
inline _DATABLOCKREC_EXT ToExtendedDataBlock(const _DATABLOCKREC& rec)
{
    _DATABLOCKREC_EXT ext{};
    // The image flag becomes exactly 1, whatever non-zero value an extended record had before it
    // was packed.
    ext.img = (rec.attr & 0x80) ? 1 : 0;
    ext.kind = rec.kind;
    ext.id = rec.id;
    ext.address = rec.address;
    ext.numElems = rec.numElems;
    ext.elemSize = rec.elemSize;
    ext.access = rec.attr & 0x03;
    // The shift brings bits 4-6 down to the DBFLAG_* positions, and the mask drops the image flag
    // that comes along as bit 3. Bits 2-3 of attr are not carried over.
    ext.flags = (rec.attr >> 4) & 0x07;
    return ext;
}

// Inverse of ToExtendedDataBlock for access values up to 3, flags up to 7 and an img of 0 or 1;
// higher bits of access and flags are lost, and any other non-zero img comes back as 1.
inline _DATABLOCKREC ToShortDataBlock(const _DATABLOCKREC_EXT& ext)
{
    _DATABLOCKREC rec{};
    rec.id = ext.id;
    rec.kind = ext.kind;
    // For example access 3, flags 0x2 and img 1 give 0x03 | 0x20 | 0x80 = 0xA3. Unpacking that
    // yields 0xA3 & 3 = 3, (0xA3 >> 4) & 7 = 2 and img 1 again.
    rec.attr = static_cast<std::uint8_t>((ext.access & 0x03) | ((ext.flags & 0x07) << 4) | (ext.img ? 0x80 : 0));
    rec.address = ext.address;
    rec.numElems = ext.numElems;
    rec.elemSize = ext.elemSize;
    return rec;
}

namespace qe::emitter {

// A run of `count` fields of `width` bytes each (1 = bytes and characters, copied as they stand).
struct FieldRun {
    std::uint16_t count;
    // Must be at least 1, because SwapFields computes width - 1 without a sign.
    std::uint8_t width;
};

// The field table of a record; a record not listed here has no big-endian form.
template <typename T> struct RecordLayout;

// Variadic because the preprocessor splits the braced runs at their commas; __VA_ARGS__ puts them
// together again. The semicolon after each use ends the specialization.
#define QE_RECORD_LAYOUT(Type, ...)                                                                                    \
    template <> struct RecordLayout<Type> {                                                                            \
        static constexpr FieldRun runs[] = {__VA_ARGS__};                                                              \
    }

QE_RECORD_LAYOUT(_PLCFILE_SIGNATURE, {6, 1}, {1, 4});
// Neighbouring fields of equal width share one run, whatever their names; array elements count
// singly.
QE_RECORD_LAYOUT(_TARGETADDRS, {15, 4});
QE_RECORD_LAYOUT(_TARGETEXT, {16, 4});
// The nested structs are flattened: 15 + 16 words.
QE_RECORD_LAYOUT(_TARGETADDRS_EX, {31, 4});
QE_RECORD_LAYOUT(_TASKCTRLBITS, {50, 4});
// Runs stand in memory order, so numTask at the end needs a run of its own: 2 + 28 + 2 = 32 bytes.
QE_RECORD_LAYOUT(_CIMG_HEAD, {1, 2}, {7, 4}, {1, 2});
QE_RECORD_LAYOUT(_CIMG_HEAD_EX, {2, 2}, {15, 4});
QE_RECORD_LAYOUT(_CIMG_TASK, {2, 2}, {3, 4});
QE_RECORD_LAYOUT(_CIMG_TASK_EX, {2, 2}, {7, 4});
// The two 16-bit fields in the middle split the words into two runs: 4 + 28 + 4 + 12 = 48 bytes.
QE_RECORD_LAYOUT(_CIMG_TASK_EX_1, {2, 2}, {7, 4}, {2, 2}, {3, 4});
QE_RECORD_LAYOUT(_CIMG_HEAD_INFO, {1, 2}, {10, 1}, {2, 2}, {1, 4}, {12, 1});
QE_RECORD_LAYOUT(_CIMG_HEAD_DATA, {2, 2}, {1, 4}, {24, 1});
QE_RECORD_LAYOUT(_CIMG_SOURCE_HEAD, {2, 2}, {3, 4}, {16, 1});
QE_RECORD_LAYOUT(_CIMG_DEBUG_SYMBOLS_HEAD, {2, 2}, {3, 4}, {16, 1});
QE_RECORD_LAYOUT(_PLCFILE_AUXCODEAREA, {4, 1}, {3, 4});
// Follows img and kind, id, address and numElems, elemSize, then access and flags: 2 + 2 + 8 + 2 +
// 2 = 16 bytes.
QE_RECORD_LAYOUT(_DATABLOCKREC_EXT, {2, 1}, {1, 2}, {2, 4}, {1, 2}, {2, 1});
QE_RECORD_LAYOUT(_DATABLOCKREC, {1, 2}, {2, 1}, {2, 4}, {1, 2});
QE_RECORD_LAYOUT(_PLCIEC_FCNREC, {32, 1}, {1, 4});
QE_RECORD_LAYOUT(_PLCIEC_TASKDEF, {1, 2}, {30, 1}, {3, 4});
QE_RECORD_LAYOUT(_DYNAMIC_ADDRESSES, {8, 4});
QE_RECORD_LAYOUT(_CIMG_REALLOC_TAB, {2, 2}, {6, 4});
QE_RECORD_LAYOUT(_CIMG_REALLOC_TAB_EX, {2, 2}, {8, 4});
QE_RECORD_LAYOUT(_REC_LINK_MEMO, {1, 4}, {2, 2});
QE_RECORD_LAYOUT(_LINK_OFFS, {1, 4});

#undef QE_RECORD_LAYOUT

// Adds up the bytes a field table describes, at compile time, for comparison with sizeof. A type
// without a table does not compile here, as the primary RecordLayout is only declared.
template <typename T> constexpr std::size_t LayoutSize()
{
    std::size_t size = 0;
    for (const FieldRun& run : RecordLayout<T>::runs)
        size += std::size_t(run.count) * run.width;
    return size;
}

// Only totals are compared. A run of {2, 2} written for {1, 4} has the same 4 bytes and passes, so
// order and widths must be checked against the struct by hand.
static_assert(LayoutSize<_PLCFILE_SIGNATURE>() == sizeof(_PLCFILE_SIGNATURE));
static_assert(LayoutSize<_TARGETADDRS>() == sizeof(_TARGETADDRS));
static_assert(LayoutSize<_TARGETEXT>() == sizeof(_TARGETEXT));
static_assert(LayoutSize<_TARGETADDRS_EX>() == sizeof(_TARGETADDRS_EX));
static_assert(LayoutSize<_TASKCTRLBITS>() == sizeof(_TASKCTRLBITS));
static_assert(LayoutSize<_CIMG_HEAD>() == sizeof(_CIMG_HEAD));
static_assert(LayoutSize<_CIMG_HEAD_EX>() == sizeof(_CIMG_HEAD_EX));
static_assert(LayoutSize<_CIMG_TASK>() == sizeof(_CIMG_TASK));
static_assert(LayoutSize<_CIMG_TASK_EX>() == sizeof(_CIMG_TASK_EX));
static_assert(LayoutSize<_CIMG_TASK_EX_1>() == sizeof(_CIMG_TASK_EX_1));
static_assert(LayoutSize<_CIMG_HEAD_INFO>() == sizeof(_CIMG_HEAD_INFO));
static_assert(LayoutSize<_CIMG_HEAD_DATA>() == sizeof(_CIMG_HEAD_DATA));
static_assert(LayoutSize<_CIMG_SOURCE_HEAD>() == sizeof(_CIMG_SOURCE_HEAD));
static_assert(LayoutSize<_CIMG_DEBUG_SYMBOLS_HEAD>() == sizeof(_CIMG_DEBUG_SYMBOLS_HEAD));
static_assert(LayoutSize<_PLCFILE_AUXCODEAREA>() == sizeof(_PLCFILE_AUXCODEAREA));
static_assert(LayoutSize<_DATABLOCKREC_EXT>() == sizeof(_DATABLOCKREC_EXT));
static_assert(LayoutSize<_DATABLOCKREC>() == sizeof(_DATABLOCKREC));
static_assert(LayoutSize<_PLCIEC_FCNREC>() == sizeof(_PLCIEC_FCNREC));
static_assert(LayoutSize<_PLCIEC_TASKDEF>() == sizeof(_PLCIEC_TASKDEF));
static_assert(LayoutSize<_DYNAMIC_ADDRESSES>() == sizeof(_DYNAMIC_ADDRESSES));
static_assert(LayoutSize<_CIMG_REALLOC_TAB>() == sizeof(_CIMG_REALLOC_TAB));
static_assert(LayoutSize<_CIMG_REALLOC_TAB_EX>() == sizeof(_CIMG_REALLOC_TAB_EX));
static_assert(LayoutSize<_REC_LINK_MEMO>() == sizeof(_REC_LINK_MEMO));
static_assert(LayoutSize<_LINK_OFFS>() == sizeof(_LINK_OFFS));

// Reverses every multi-byte field in place (the conversion is its own inverse).
template <typename T> void SwapFields(unsigned char* bytes)
{
    // Repeated here so that a record added without an entry in the list above is still checked
    // when it is first converted.
    static_assert(LayoutSize<T>() == sizeof(T), "field table does not cover the record");
    // The pointer moves on through the record, so the caller passes its first byte and sizeof(T)
    // writable bytes. Working bytewise, the loop needs no alignment.
    for (const FieldRun& run : RecordLayout<T>::runs) {
        for (unsigned i = 0; i < run.count; ++i) {
            // Exchanges the outer bytes and moves inward: width 4 swaps 0 with 3 and 1 with 2,
            // width 2 swaps 0 with 1. For width 1 both ends are 0, so text and single bytes stay
            // as they are.
            for (unsigned lo = 0, hi = run.width - 1u; lo < hi; ++lo, --hi) {
                unsigned char b = bytes[lo];
                bytes[lo] = bytes[hi];
                bytes[hi] = b;
            }
            // Advances for width 1 too; otherwise the runs after a text field would be swapped at
            // the wrong place.
            bytes += run.width;
        }
    }
}

} // namespace qe::emitter
