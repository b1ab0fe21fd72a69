/*
 * Writes a compiled module as one code file and reads such files back as byte streams. WriteFile
 * gathers the whole image in a CCodeFileBuilder: signature, target data and task bits, then the
 * main image, then auxiliary areas linked by file offsets; fields known late are patched before
 * the bytes go to disk in one step. OpenForRead parses the same layout into serializers, and
 * ReadCode and ReadAuxCode hand out pieces of one cached little-endian stream at a time. The
 * target, header and source settings must be made before WriteFile, since they decide sizes and
 * offsets.
 */
#include "QeProjectCore/store/PlcFile.h"

#include <cstring>
#include <filesystem>

#include <fmt/printf.h>

#include "QeBase/BitString.h"
#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeEmitter/TaskControlBits.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcTask.h"

using qe::store::ByteSum;
using qe::store::CBoundedFileReader;

namespace {

// Both ids are four characters without a terminating zero, so they are copied and compared with an
// explicit length of 4, never as C strings.
constexpr char kSignatureId[4] = {'W', 'P', 'L', 'C'};
constexpr char kAuxAreaId[4] = {'X', 'P', 'L', 'C'};

} // namespace

// The file under construction, with the trace of its fields.
class CCodeFileBuilder {
public:
    explicit CCodeFileBuilder(bool trace) : m_trace(trace) {}

    // The file image from offset 0; an index into it is also the file offset that goes into the
    // stored links.
    std::string bytes;

    std::size_t Size() const { return bytes.size(); }
    // Copies the record's memory as it stands, so the file gets its exact packed layout in the
    // byte order of the host. Only plain records without pointers can be written this way.
    template <typename T> void Append(const T& record) { AppendBytes(&record, sizeof(T)); }
    void AppendBytes(const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), size); }
    // Overwrites bytes that were appended earlier and never grows the buffer: at + sizeof(T) must
    // lie within Size(). It serves the fields whose value depends on what follows them, the first
    // auxiliary offset and the byte sum.
    template <typename T> void Patch(std::size_t at, const T& record)
    {
        std::memcpy(bytes.data() + at, &record, sizeof(T));
    }

    // ---- trace
    bool Tracing() const { return m_trace; }
    void Text(const char* text)
    {
        if (m_trace)
            m_log += text;
    }
    // One field line: its offset in the current area, then the formatted rest.
    // Arguments by value: record fields are packed and cannot be bound to references.
    template <typename... Args> void Field(std::size_t fileOffset, const char* format, Args... args)
    {
        // Offsets are relative to m_areaBase, which is 0 for the signature, target and task bits
        // and the start of the main image afterwards. With a base of 334, a field at file offset
        // 338 is shown as 00000004.
        if (m_trace)
            m_log += fmt::sprintf("%08X - ", unsigned(fileOffset - m_areaBase)) + fmt::sprintf(format, args...);
    }
    void CodeBytes(std::size_t fileOffset, const unsigned char* data, std::size_t size)
    {
        if (!m_trace)
            return;
        m_log += "\n* CODE BYTES *\n";
        // "%02X " for each byte, sixteen a line: written without a formatter (the code of a large build is
        // megabytes).
        static const char kDigits[] = "0123456789ABCDEF";
        // A full line takes 60 characters: 11 for the offset and " - ", 48 for sixteen bytes at
        // three each, and the line end. The extra 64 cover a last, shorter line; 20 bytes need 60
        // + 24.
        m_log.reserve(m_log.size() + size / 16 * 60 + 64);
        for (std::size_t i = 0; i < size; i += 16) {
            m_log += fmt::sprintf("%08X - ", unsigned(fileOffset + i - m_areaBase));
            for (std::size_t k = i; k < size && k < i + 16; ++k) {
                // The high half of the byte comes first: 0xA5 gives "A5 ".
                const char byte[3] = {kDigits[data[k] >> 4], kDigits[data[k] & 0xF], ' '};
                m_log.append(byte, 3);
            }
            m_log += "\n";
        }
    }
    void StartDownloadArea(std::size_t fileOffset) { m_areaBase = fileOffset; }
    const std::string& Log() const { return m_log; }

private:
    bool m_trace;
    std::string m_log;
    std::size_t m_areaBase = 0;
};

namespace {

void TraceSignature(CCodeFileBuilder& out, const _PLCFILE_SIGNATURE& s)
{
    out.Text("\n********* NON DOWNLOAD AREA ********* \n");
    out.Text("\n* PLCFILE_SIGNATURE *\n");
    // The step through uint8_t matters where char is signed: an id byte of 0x80 or more would
    // otherwise be sign-extended and print as eight digits.
    out.Field(0, "fileId %02X %02X %02X %02X\n", unsigned(std::uint8_t(s.fileId[0])),
              unsigned(std::uint8_t(s.fileId[1])), unsigned(std::uint8_t(s.fileId[2])),
              unsigned(std::uint8_t(s.fileId[3])));
    out.Field(4, "ver1 %02X\n", unsigned(s.ver1));
    out.Field(5, "ver2 %02X\n", unsigned(s.ver2));
    out.Field(6, "nextAreaOffs %08X\n", s.nextAreaOffs);
}

void TraceTarget(CCodeFileBuilder& out, const _TARGETADDRS_EX& info)
{
    static const char* const tNames[] = {"targId",          "memoId",         "addrCode",         "addrAutoVar",
                                         "addrBitVar",      "addrRitVar",     "addrDataBlockTab", "addrFunctionTab",
                                         "numDataBlockRec", "numFunctionRec", "dimCode",          "dimData",
                                         "dimDataBit",      "dimRitData",     "dimDebug"};
    static const char* const eNames[] = {"addrCode1", "addrCode2", "addrTaskCtrlBits", "addrDebug",
                                         "addrTrace", "dimTrace",  "dimCodeNoSwap",    "addrCodeNoSwap"};
    // 31 words are 124 bytes, the room between the record's offset 10 and the task bits at 134.
    // The copy lets the packed fields be walked by index, so the names in both tables must stay in
    // the order of the fields.
    std::uint32_t words[31];
    std::memcpy(words, &info, sizeof(words));
    out.Text("\n* TARGETADDRS_EX(t) *\n");
    for (int i = 0; i < 15; ++i)
        out.Field(10 + 4 * i, "t.%s %08X\n", tNames[i], words[i]);
    out.Text("\n* TARGETADDRS_EX(e) *\n");
    // The second part starts after the 15 words of the first: 10 + 15 * 4 = 70. Its eight named
    // words end at 102, where only the name of the following field is written.
    for (int i = 0; i < 8; ++i)
        out.Field(70 + 4 * i, "e.%s %08X\n", eNames[i], words[15 + i]);
    out.Field(102, "e.addrFunctionTable\n");
}

void TraceTaskBits(CCodeFileBuilder& out, const _TASKCTRLBITS& bits)
{
    out.Text("\n* TASKCTRLBITS *\n");
    out.Field(134, "modId %08X\n", bits.modId);
    // The 48 words run from offset 138 to 330, where allocationInfo follows. The record thus ends
    // at 334, directly before the main image.
    for (int i = 0; i < 48; ++i)
        out.Field(138 + 4 * i, "taskBits[ %d ] %s\n", i, WideToUtf8String(BitString(bits.taskBits[i])));
    out.Field(330, "allocationInfo %08X\n", bits.allocationInfo);
    out.Text("\n********* END OF NON DOWNLOAD AREA ********* \n");
}

void TraceHeader(CCodeFileBuilder& out, std::size_t at, const _CIMG_HEAD_EX& h)
{
    out.Text("\n* CIMG_HEAD_EX *\n");
    out.Field(at, "Id %04X\n", h.Id);
    out.Field(at + 2, "numTask %04X\n", h.numTask);
    out.Field(at + 4, "targId %08X\n", h.targId);
    out.Field(at + 8, "memoId %08X\n", h.memoId);
    out.Field(at + 12, "modId  %08X\n", h.modId);
    out.Field(at + 16, "fileSize %08X\n", h.fileSize);
    out.Field(at + 20, "codeSize %08X\n", h.codeSize);
    out.Field(at + 24, "codeOffs %08X\n", h.codeOffs);
    out.Field(at + 28, "initCodeOffs %08X\n", h.initCodeOffs);
    out.Field(at + 32, "chksum %08X\n", h.chksum);
    out.Field(at + 36, "execAddr %04X\n", h.execAddr);
    out.Field(at + 40, "reallocOffs %08X\n", h.reallocOffs);
    out.Field(at + 44, "sourceOffs %08X\n", h.sourceOffs);
    out.Field(at + 48, "retDataSignature %08X\n", h.retDataSignature);
    out.Field(at + 52, "retDataInitCodeOffs %08X\n", h.retDataInitCodeOffs);
    out.Field(at + 56, "vtblsInitCodeOffs %08X\n", h.vtblsInitCodeOffs);
    out.Field(at + 60, "spare\n");
}

// This header is 32 bytes long, half of the extended one, and puts numTask last instead of second.
// Its 32-bit fields start at offset 2 and are therefore not aligned.
void TraceHeader(CCodeFileBuilder& out, std::size_t at, const _CIMG_HEAD& h)
{
    out.Text("\n* CIMG_HEAD *\n");
    out.Field(at, "Id %04X\n", h.Id);
    out.Field(at + 2, "targId %08X\n", h.targId);
    out.Field(at + 6, "memoId %08X\n", h.memoId);
    out.Field(at + 10, "modId %08X\n", h.modId);
    out.Field(at + 14, "fileSize %08X\n", h.fileSize);
    out.Field(at + 18, "codeSize %08X\n", h.codeSize);
    out.Field(at + 22, "codeOffs %08X\n", h.codeOffs);
    out.Field(at + 26, "initCodeOffs %08X\n", h.initCodeOffs);
    out.Field(at + 30, "numTask %04X\n", h.numTask);
}

// The 48-byte record holds every field; the shorter ones are its front.
void TraceTask(CCodeFileBuilder& out, std::size_t at, const _CIMG_TASK_EX_1& t, std::size_t size)
{
    // The size alone tells which record was written: 16, 32 or 48 bytes. The two returns below
    // stop at the end of the shorter ones, whose remaining fields are not in the file.
    out.Text(size == sizeof(_CIMG_TASK) ? "\n* CIMG_TASK *\n" : "\n* CIMG_TASK_EX *\n");
    out.Field(at, "Id %04X\n", t.Id);
    out.Field(at + 2, "taskId %04X\n", t.taskId);
    out.Field(at + 4, "offTask %08X\n", t.offTask);
    out.Field(at + 8, "offInp %08X\n", t.offInp);
    out.Field(at + 12, "offOut %08X\n", t.offOut);
    if (size == sizeof(_CIMG_TASK))
        return;
    out.Field(at + 16, "offInit %08X\n", t.offInit);
    out.Field(at + 20, "adrLine %08X\n", t.adrLine);
    out.Field(at + 24, "adrProgName %08X\n", t.adrProgName);
    out.Field(at + 28, "exePeriod %08X\n", t.exePeriod);
    if (size == sizeof(_CIMG_TASK_EX))
        return;
    out.Field(at + 32, "numPOUs %d\n", unsigned(t.numPOUs));
    out.Field(at + 34, "spareW\n");
    out.Field(at + 36, "pouControlBlock %08X\n", t.pouControlBlock);
    out.Field(at + 40, "spare[ 2 ]\n");
}

// Application names go to the target in the Windows-1252 code page; other characters become '?'.
void FillAppName(char (&dst)[10], const std::wstring& name)
{
    std::string ansi = qe::WideToAnsi1252(name);
    // The field has no terminator: a shorter name is filled up with blanks and a longer one is
    // cut. "Pump" gets six blanks, while "MixerLine12" is stored as "MixerLine1".
    for (std::size_t i = 0; i < sizeof(dst); ++i)
        dst[i] = i < ansi.size() ? ansi[i] : ' ';
}

// Fills the longest record whatever the target takes; the caller writes only its first 16, 32 or
// 48 bytes. This works because the shorter layouts are exact fronts of this one. Spare fields stay
// zero from the initialization.
_CIMG_TASK_EX_1 TaskRecord(const CPlcTask& task, std::uint16_t id)
{
    const CPlcCompiledTask& code = task.GetCompiled();
    _CIMG_TASK_EX_1 rec{};
    rec.Id = id;
    rec.taskId = task.GetID();
    rec.offTask = code.offTask;
    rec.offInp = code.offInp;
    rec.offOut = code.offOut;
    rec.offInit = code.offInit;
    rec.adrLine = code.adrLine;
    rec.adrProgName = code.adrProgName;
    rec.exePeriod = code.exePeriod;
    rec.numPOUs = code.numPOUs;
    rec.pouControlBlock = code.pouControlBlock;
    return rec;
}

} // namespace

// ---------------------------------------------------------------- writing

CPlcFile::CPlcFile(const wchar_t* path)
{
    SetFileName(path);
}

CPlcFile::~CPlcFile() = default;

void CPlcFile::SetFileName(const wchar_t* path)
{
    // A null path becomes the empty one, which WriteFile and OpenForRead both refuse.
    m_path = path ? path : L"";
}

void CPlcFile::SetTargetInformation(const _TARGETADDRS_EX& info)
{
    m_target = info;
    // The low byte of the target id selects the layout. Bit 0 asks for the 64-byte header, and
    // bits 0 and 2 together also for 48-byte task records. So 0x05 gives both, 0x01 the long
    // header with 32-byte records, and 0x04 alone the short header with 16-byte records. Extended
    // tasks therefore imply the extended header.
    std::uint8_t low = std::uint8_t(info.t.targId & 0xFF);
    m_extendedHeader = (low & 0x1) != 0;
    m_extendedTasks = (low & 0x5) == 0x5;
}

void CPlcFile::SetInfoHeader(bool present, const wchar_t* application, unsigned short ver1, unsigned short ver2,
                             unsigned long value)
{
    // The flag counts in GetHeadersSize as well as in the written records, so it must not change
    // between asking for the size and writing the file.
    m_infoHeader = present;
    m_application = application ? application : L"";
    m_ver1 = ver1;
    m_ver2 = ver2;
    m_infoValue = std::uint32_t(value);
}

void CPlcFile::SetDataAreaSize(bool present, unsigned long size)
{
    m_dataHeader = present;
    // Without the header the earlier size is kept, but it is not written.
    if (present)
        m_dataAreaSize = std::uint32_t(size);
}

void CPlcFile::EmbedSourceFile(const wchar_t* path)
{
    // Only the path is stored; the package is read while the main image is built, so the file must
    // exist at that moment.
    m_embeddedSource = path ? path : L"";
}

void CPlcFile::EmbedDebugSymbolsFile(const std::wstring&)
{
    QE_PROGRAM_ERROR_TEXT(L"PlcFile: debug symbols cannot be embedded in a code file");
}

// Must give exactly the number of bytes that AppendMainArea puts before the code, because the
// result is stored as codeOffs. Any change to the header or task records has to be made in both
// places.
unsigned long CPlcFile::GetHeadersSize(unsigned short numTasks, bool withDataHeader) const
{
    unsigned long size;
    // The constant part is the image header, the rest the task records. For three tasks: 48 * 3 +
    // 64 = 208 with the longest records, 32 * 5 = 160 with the extended header only, and 16 * 5 =
    // 80 for the basic layout. The information and data headers add 32 each.
    if (m_extendedTasks)
        size = 48ul * numTasks + 64;
    else if (m_extendedHeader)
        size = 32ul * (numTasks + 2ul);
    else
        size = 16ul * (numTasks + 2ul);
    if (m_infoHeader)
        size += 32;
    if (withDataHeader)
        size += 32;
    return size;
}

bool CPlcFile::WriteFile(CPlcModule* module, bool trace, CSymbolTable* symbols)
{
    m_generationInfo = qe::WideFromUtf8(fmt::sprintf("\nFILE GENERATION INFO FOR %s\n", WideToUtf8String(m_path)));
    // Drops the streams and cache of a file read earlier, so that later reads cannot return data
    // from before this write.
    Close();
    if (m_path.empty() || module == nullptr)
        return false;

    CCodeFileBuilder out(trace);

    _PLCFILE_SIGNATURE signature{};
    std::memcpy(signature.fileId, kSignatureId, 4);
    signature.ver1 = 2;
    // The signature goes out with nextAreaOffs still 0, since the place of the first auxiliary
    // area is known only after the main image. It is patched below if there is one.
    out.Append(signature);
    TraceSignature(out, signature);
    AppendTargetAndTaskBits(out, module, symbols);
    // From here on traced offsets count from the main image, as codeOffs and the other offsets in
    // its header do.
    out.StartDownloadArea(out.Size());
    if (const CPlcCodeBuffer* main = module->GetMainCodeBuffer(false))
        AppendMainArea(out, module, *main);
    // The auxiliary code areas, chained from the signature.
    const std::size_t firstAux = AppendAuxiliaryAreas(out, module);
    // Offset 0 can mean "no area" because the signature itself lies there.
    if (firstAux != 0) {
        signature.nextAreaOffs = std::uint32_t(firstAux);
        out.Patch(0, signature);
    }
    if (out.Tracing()) {
        // The chain is traced as it stands in the file.
        for (std::size_t at = firstAux; at != 0;) {
            // The header is copied out since an area may start at any offset, depending on the
            // code length before it. Its code follows 16 bytes further on.
            _PLCFILE_AUXCODEAREA area{};
            std::memcpy(&area, out.bytes.data() + at, sizeof(area));
            out.Text("\n* Auxiliary code area *\n");
            out.Field(at, "Id %04X\n", unsigned(area.Id[0] | (area.Id[1] << 8)));
            out.Field(at + 4, "loadAddr %08X\n", area.loadAddr);
            out.Field(at + 8, "loadSize %08X\n", area.loadSize);
            out.Field(at + 12, "nextAreaOffs %08X\n", area.nextAreaOffs);
            out.CodeBytes(at + 16, reinterpret_cast<const unsigned char*>(out.bytes.data()) + at + 16, area.loadSize);
            at = area.nextAreaOffs;
        }
    }
    // The limit is the one OpenForRead passes to the reader, so a file too large to be read back
    // is not written. Nothing on disk has been touched at this point.
    if (out.Size() > kMaxFileBytes)
        return false;
    if (!CFileManager::WriteBytesAtomically(m_path, out.bytes))
        return false;
    // The log is written beside the code file under a fixed name, so a further traced build in the
    // same folder replaces it. It comes after the code file, and a failed write therefore leaves
    // the earlier log in place.
    if (out.Tracing()) {
        std::filesystem::path log =
            std::filesystem::path(CFileManager::ToNativePath(m_path)).parent_path() / "CODEFILETRACE.log";
        CFileManager::WriteBytesAtomically(qe::WideFromUtf8(log.string()), out.Log()); // the trace is an aid only
    }
    return true;
}

void CPlcFile::AppendTargetAndTaskBits(CCodeFileBuilder& out, CPlcModule* module, CSymbolTable* symbols)
{
    const std::uint32_t flags = m_target.e.extOptions;
    out.Append(m_target);
    TraceTarget(out, m_target);

    bool reallocCode = false, reallocData = false;
    module->GetRealloc(reallocCode, reallocData);
    // The same two conditions decide in AppendMainArea whether a retain initialization offset is
    // stored: the option flag, and the extended header that alone has a field for it.
    CTaskControlBits taskBits(m_extendedHeader && (flags & kFlagRetainInit));
    // The same id goes into the modId of the image header, so the two parts of the file can be
    // matched.
    taskBits.SetModId(m_codeId);
    taskBits.SetIncrementalApplicationInfo(reallocCode, reallocData, symbols);
    taskBits.SetTaskModificationStatus(module->GetTasks());
    // The text is taken and the record appended only after all the setters have run; a setter
    // called later would no longer reach the file.
    m_generationInfo += taskBits.PrintDebugInfo();
    out.Append(taskBits.GetRecord());
    TraceTaskBits(out, taskBits.GetRecord());
}

void CPlcFile::AppendMainArea(CCodeFileBuilder& out, CPlcModule* module, const CPlcCodeBuffer& main)
{
    const std::uint32_t flags = m_target.e.extOptions;
    std::vector<unsigned char> package;
    // The package is loaded before anything is appended, because its size enters fileSize and
    // sourceOffs in the header that comes first.
    if (!m_embeddedSource.empty()) {
        CBoundedFileReader reader;
        if (!reader.Open(m_embeddedSource, CPlcTargetSourceFile::kMaxPackageBytes) ||
            !reader.ReadVector(package, reader.Length()))
            package.clear(); // an unreadable package is not embedded
    }
    std::vector<const CPlcTask*> tasks;
    // Tasks with the id 0xFFFF get no record. The filtered list, not the module's own, gives
    // numTask and the header size, so the count always agrees with the records written.
    for (CPlcObject* object : module->GetTasks())
        if (const auto* task = dynamic_cast<const CPlcTask*>(object); task && task->GetID() != 0xFFFF)
            tasks.push_back(task);
    const auto numTasks = std::uint16_t(tasks.size());
    const std::uint32_t headers = std::uint32_t(GetHeadersSize(numTasks, m_dataHeader));
    const std::uint32_t codeSize = main.GetSize();
    const bool embedded = !package.empty();
    // Example: two 48-byte task records and the information header make headers 48 * 2 + 64 + 32 =
    // 192. With 1000 bytes of code and a 500-byte package, fileSize is 192 + 1000 + 532 = 1724;
    // the extra 32 are the zeros appended after the package.
    const std::uint32_t fileSize = headers + codeSize + (embedded ? std::uint32_t(package.size()) + 32 : 0);

    const std::size_t headerAt = out.Size();
    // The running byte sum covers, in file order, the image header, the task records, the optional
    // headers and the code. Each block appended before the code must be added here too, or the
    // stored checksum no longer fits the contents.
    std::uint32_t sum = 0;
    _CIMG_HEAD_EX headEx{};
    if (m_extendedHeader) {
        headEx.Id = CIMG_HEAD_EX_ID;
        headEx.numTask = numTasks;
        headEx.targId = m_target.t.targId;
        headEx.memoId = m_target.t.memoId;
        headEx.modId = m_codeId;
        headEx.fileSize = fileSize;
        headEx.codeSize = codeSize;
        headEx.codeOffs = headers;
        headEx.initCodeOffs = module->GetInitOffset();
        // When the byte sum is to be stored in this field, it starts as 0 and so adds nothing to
        // the sum; whoever checks it must count the field as zero. Otherwise a fixed value stands
        // here and is itself part of the sum.
        headEx.chksum = (flags & kFlagByteSum) ? 0 : kFixedChecksum;
        headEx.execAddr = (flags & kFlagByteSum) ? m_target.t.addrCode : 0;
        // The table offset counts from the start of the code, while the header wants it from the
        // start of the image. 0 stands for "no table" and must stay 0 instead of becoming the
        // header size.
        headEx.reallocOffs = main.relocTableOffset ? headers + main.relocTableOffset : 0;
        headEx.sourceOffs = embedded ? headers + codeSize : 0;
        // The next three fields hold 0 unless the target's option flag asks for them.
        headEx.retDataSignature = (flags & kFlagRetainSignature) ? m_retDataSignature : 0;
        headEx.retDataInitCodeOffs = (flags & kFlagRetainInit) ? module->GetRetainInitOffset() : 0;
        headEx.vtblsInitCodeOffs = (flags & kFlagVTableInit) ? module->GetVTableInitOffset() : 0;
        out.Append(headEx);
        sum = ByteSum(&headEx, sizeof(headEx));
    } else {
        _CIMG_HEAD head{};
        head.Id = CIMG_HEAD_ID;
        head.targId = m_target.t.targId;
        head.memoId = m_target.t.memoId;
        head.modId = m_codeId;
        head.fileSize = fileSize;
        head.codeSize = codeSize;
        head.codeOffs = headers;
        head.initCodeOffs = module->GetInitOffset();
        head.numTask = numTasks;
        out.Append(head);
        TraceHeader(out, headerAt, head);
        sum = ByteSum(&head, sizeof(head));
    }
    // The extended header is traced once its checksum is known.

    const std::size_t recordSize = m_extendedTasks    ? sizeof(_CIMG_TASK_EX_1)
                                   : m_extendedHeader ? sizeof(_CIMG_TASK_EX)
                                                      : sizeof(_CIMG_TASK);
    const std::size_t tasksAt = out.Size();
    for (const CPlcTask* task : tasks) {
        // The 16-byte and 32-byte records share one id, and a reader tells them apart by the kind
        // of image header. Only the 48-byte record has its own id.
        _CIMG_TASK_EX_1 rec = TaskRecord(*task, m_extendedTasks ? CIMG_TASK_EX_1_ID : CIMG_TASK_ID);
        out.AppendBytes(&rec, recordSize);
        sum = ByteSum(&rec, recordSize, sum);
    }
    // The information header must come before the data header: the reader looks for them in this
    // order, and TraceMainHeaders computes their places from it.
    if (m_infoHeader) {
        _CIMG_HEAD_INFO info{};
        info.Id = CIMG_HEAD_INFO_ID;
        FillAppName(info.strApp, m_application);
        info.appVer1 = m_ver1;
        info.appVer2 = m_ver2;
        info.spare32 = m_infoValue;
        out.Append(info);
        sum = ByteSum(&info, sizeof(info), sum);
    }
    if (m_dataHeader) {
        _CIMG_HEAD_DATA data{};
        data.Id = CIMG_HEAD_DATA_ID;
        data.dataAreaSize = m_dataAreaSize;
        out.Append(data);
        sum = ByteSum(&data, sizeof(data), sum);
    }
    const std::size_t codeAt = out.Size();
    out.AppendBytes(main.bytes.data(), main.bytes.size());
    sum = ByteSum(main.bytes.data(), main.bytes.size(), sum);
    // Two ways to store the checksum: in the header, by patching the copy already appended, or as
    // a separate word behind the code.
    if (m_extendedHeader && (flags & kFlagByteSum)) {
        headEx.chksum = sum;
        out.Patch(headerAt, headEx);
    } else {
        // The word is the two's complement of the sum, so that both add up to 0 modulo 2^32. A sum
        // of 0x1234 gives 0xFFFFEDCC, and the reader gets 0x1234 back by the same subtraction.
        std::uint32_t word = 0u - sum;
        out.Append(word);
    }
    // Has to follow the patch above, since the task and information records are read back from the
    // image and the extended header is shown with its final checksum. With the basic header headEx
    // is unused; that header was traced at once.
    TraceMainHeaders(out, headerAt, headEx, tasksAt, tasks.size(), recordSize);
    out.CodeBytes(codeAt, main.bytes.data(), main.bytes.size());
    if (embedded) {
        out.AppendBytes(package.data(), package.size());
        const unsigned char zeros[32] = {};
        out.AppendBytes(zeros, sizeof(zeros));
    }
}

// The headers after the code: the extended image header once its checksum is known, the task records, the
// information and data headers.
void CPlcFile::TraceMainHeaders(CCodeFileBuilder& out, std::size_t headerAt, const _CIMG_HEAD_EX& headEx,
                                std::size_t tasksAt, std::size_t taskCount, std::size_t recordSize)
{
    if (m_extendedHeader)
        TraceHeader(out, headerAt, headEx);
    for (std::size_t i = 0; i < taskCount; ++i) {
        // A shorter record fills only the front of the zeroed structure, and TraceTask stops at
        // recordSize.
        _CIMG_TASK_EX_1 rec{};
        std::memcpy(&rec, out.bytes.data() + tasksAt + i * recordSize, recordSize);
        TraceTask(out, tasksAt + i * recordSize, rec, recordSize);
    }
    std::size_t at = tasksAt + taskCount * recordSize;
    if (m_infoHeader) {
        _CIMG_HEAD_INFO info{};
        std::memcpy(&info, out.bytes.data() + at, sizeof(info));
        out.Text("\n* CIMG_HEAD_INFO *\n");
        out.Field(at, "Id %08X\n", unsigned(info.Id));
        // For the name the line shows its offset within the image, not its characters.
        out.Field(at + 2, "strApp %08X\n", unsigned(at + 2 - headerAt));
        out.Field(at + 12, "appVer1 %08X\n", unsigned(info.appVer1));
        out.Field(at + 14, "appVer2 %08X\n", unsigned(info.appVer2));
        out.Field(at + 16, "spare32\n");
        at += sizeof(info);
    }
    if (m_dataHeader) {
        out.Text("\n* CIMG_HEAD_DATA *\n");
        out.Field(at, "Id %08X\n", unsigned(CIMG_HEAD_DATA_ID));
        out.Field(at + 4, "dataAreaSize %08X\n", m_dataAreaSize);
    }
}

// Returns the file offset of the first area, or 0 when there is none. Each area is a 16-byte
// header followed by its code, and the header's link can be set only once the next area's place is
// known.
std::size_t CPlcFile::AppendAuxiliaryAreas(CCodeFileBuilder& out, CPlcModule* module)
{
    const std::size_t numAux = module->GetNumAuxiliaryCodeBuffers();
    std::size_t firstAux = 0;
    std::size_t previous = 0;
    for (std::size_t i = 0; i < numAux; ++i) {
        const CPlcCodeBuffer* aux = module->GetAuxiliaryCodeBuffer(i, false);
        if (aux == nullptr) {
            QE_PROGRAM_ERROR_TEXT(L"PlcFile: auxiliary code buffer missing");
            // With 0 returned the caller leaves the signature's link at 0, so a reader finds no
            // chain rather than an incomplete one.
            firstAux = 0;
            break;
        }
        const std::size_t at = out.Size();
        if (i == 0)
            firstAux = at;
        else {
            const auto next = std::uint32_t(at);
            // Writes the link into the area before this one. If that area starts at 1000 and has
            // 100 bytes of code, this one starts at 1000 + 16 + 100 = 1116, and 1116 goes into the
            // four bytes at 1012. The last area keeps 0, which ends the chain.
            std::memcpy(out.bytes.data() + previous + offsetof(_PLCFILE_AUXCODEAREA, nextAreaOffs), &next, 4);
        }
        _PLCFILE_AUXCODEAREA area{};
        std::memcpy(area.Id, kAuxAreaId, 4);
        area.loadAddr = aux->loadAddress;
        area.loadSize = aux->GetSize();
        out.Append(area);
        out.AppendBytes(aux->bytes.data(), aux->bytes.size());
        previous = at;
    }
    return firstAux;
}

// ---------------------------------------------------------------- reading

bool CPlcCodeSerializer::Read(CBoundedFileReader& reader, std::uint32_t flags)
{
    std::uint16_t id = 0;
    // Peeking leaves the position alone: the id decides which record type is read next, and that
    // record contains the id itself.
    if (!reader.Peek16(id))
        return false;
    std::uint32_t codeSize = 0;
    std::uint16_t numTask = 0;
    if (id == CIMG_HEAD_EX_ID) {
        m_extendedHeader = true;
        _CIMG_HEAD_EX head{};
        if (!reader.ReadRecord(head) || !reader.Peek16(id))
            return false;
        m_headEx.SetData(head);
        codeSize = head.codeSize;
        numTask = head.numTask;
        if (id != CIMG_TASK_ID && id != CIMG_TASK_EX_1_ID)
            return false; // the extended header always comes with task records
        // The first task id fixes the record size for the whole list; a record with a different id
        // makes the file invalid, since its length could not be trusted.
        m_task48 = id == CIMG_TASK_EX_1_ID;
        for (unsigned i = 0; i < numTask; ++i) {
            if (m_task48) {
                _CIMG_TASK_EX_1 rec{};
                if (!reader.ReadRecord(rec) || rec.Id != CIMG_TASK_EX_1_ID)
                    return false;
                m_tasksEx1.emplace_back(rec);
            } else {
                _CIMG_TASK_EX rec{};
                if (!reader.ReadRecord(rec) || rec.Id != CIMG_TASK_ID)
                    return false;
                m_tasksEx.emplace_back(rec);
            }
        }
        // The writer appends a checksum word in each case except this one, where the sum is in the
        // extended header. Reading a word here regardless would take four bytes from whatever
        // follows the code.
        m_hasChecksum = (flags & CPlcFile::kFlagByteSum) == 0;
    } else if (id == CIMG_HEAD_ID) {
        _CIMG_HEAD head{};
        if (!reader.ReadRecord(head))
            return false;
        m_head.SetData(head);
        codeSize = head.codeSize;
        numTask = head.numTask;
        for (unsigned i = 0; i < numTask; ++i) {
            _CIMG_TASK rec{};
            if (!reader.ReadRecord(rec) || rec.Id != CIMG_TASK_ID)
                return false;
            m_tasks.emplace_back(rec);
        }
        m_hasChecksum = true;
    } else {
        return false;
    }
    // Both optional headers are recognized by their id alone. When the id does not match, nothing
    // has been consumed and the same bytes are tested for the next kind or read as code.
    if (reader.Peek16(id) && id == CIMG_HEAD_INFO_ID) {
        _CIMG_HEAD_INFO info{};
        if (!reader.ReadRecord(info))
            return false;
        m_hasInfo = true;
        m_info.SetData(info);
    }
    if (reader.Peek16(id) && id == CIMG_HEAD_DATA_ID) {
        _CIMG_HEAD_DATA data{};
        if (!reader.ReadRecord(data))
            return false;
        m_hasData = true;
        m_data.SetData(data);
    }
    if (!reader.ReadVector(m_code, codeSize))
        return false;
    if (m_hasChecksum) {
        std::uint32_t word = 0;
        if (!reader.ReadRecord(word))
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&word);
        // The word stays attached to the code exactly as it is in the file, so m_code is then four
        // bytes longer than codeSize. The sum recovered from it is kept separately for Build.
        m_code.insert(m_code.end(), bytes, bytes + 4);
        m_byteSum = 0u - word;
    }
    if (reader.Peek16(id) && id == CIMG_SOURCE_HEAD_ID) {
        if (!m_source.Read(reader))
            return false;
        m_hasSource = true;
    }
    return true;
}

// Puts the records together in file order, converting each to the byte order asked for. Code bytes
// are copied unchanged in both cases.
void CPlcCodeSerializer::Build(std::vector<unsigned char>& data, bool bigEndian) const
{
    data.clear();
    std::vector<unsigned char> part;
    auto add = [&](const CEndiannessAgnosticSerializable& record) {
        if (bigEndian)
            record.GetBigEndianData(part);
        else
            record.GetLittleEndianData(part);
        data.insert(data.end(), part.begin(), part.end());
    };
    if (m_extendedHeader)
        add(m_headEx);
    else
        add(m_head);
    // At most one of the three task lists is filled, because Read chooses a single record kind for
    // an image; the other loops add nothing.
    for (const auto& t : m_tasks)
        add(t);
    for (const auto& t : m_tasksEx)
        add(t);
    for (const auto& t : m_tasksEx1)
        add(t);
    if (m_hasInfo)
        add(m_info);
    if (m_hasData)
        add(m_data);
    data.insert(data.end(), m_code.begin(), m_code.end());
    if (m_hasChecksum) {
        // The sum itself follows the complement word already held in m_code, highest byte first
        // for either byte order. For a sum of 0x1234, a file written on a little-endian host gives
        // CC ED FF FF and then 00 00 12 34.
        const unsigned char sum[4] = {std::uint8_t(m_byteSum >> 24), std::uint8_t(m_byteSum >> 16),
                                      std::uint8_t(m_byteSum >> 8), std::uint8_t(m_byteSum)};
        data.insert(data.end(), sum, sum + 4);
    }
    if (m_hasSource)
        add(m_source);
}

void CPlcFile::Close()
{
    m_reader.Close();
    m_code.reset();
    m_aux.clear();
    m_cache.clear();
    m_cache.shrink_to_fit();
    // -2 means that nothing is cached: -1 is the main stream, and 0 and up are the auxiliary
    // areas.
    m_cacheIndex = -2;
}

bool CPlcFile::OpenForRead()
{
    Close();
    if (m_path.empty() || !m_reader.Open(m_path, kMaxFileBytes))
        return false;
    // Parsed into a local object and moved to m_code only on success, so a rejected file leaves no
    // half-read stream behind.
    auto code = std::make_unique<CPlcCodeSerializer>();
    _PLCFILE_SIGNATURE signature{};
    _TARGETADDRS_EX target{};
    if (!m_reader.ReadRecord(signature) || std::memcmp(signature.fileId, kSignatureId, 4) != 0 || signature.ver1 < 2 ||
        !m_reader.ReadRecord(target) || !m_reader.Seek(kNonDownloadSize) ||
        !code->Read(m_reader, target.e.extOptions)) {
        m_reader.Close();
        return false;
    }
    m_code = std::move(code);
    // Auxiliary areas: each further into the file than the last, so a broken chain cannot loop.
    std::uint64_t at = signature.nextAreaOffs;
    // The position after the last part read is the lowest place where the next area may start.
    // After an area at 1000 with 100 bytes of code it is 1116: a link to 1116 is followed, one
    // back to 1000 ends the loop.
    std::uint64_t minimum = m_reader.Position();
    while (at != 0 && at >= minimum && int(m_aux.size()) < kMaxAuxAreas) {
        _PLCFILE_AUXCODEAREA area{};
        std::vector<unsigned char> bytes;
        // A damaged area only ends the list. The main code and the areas read before it stay
        // usable, and the result is still true.
        if (!m_reader.Seek(at) || !m_reader.ReadRecord(area) || std::memcmp(area.Id, kAuxAreaId, 4) != 0 ||
            !m_reader.ReadVector(bytes, area.loadSize))
            break;
        m_aux.push_back(std::make_unique<CPlcAuxCodeSerializer>(area.loadAddr, std::move(bytes)));
        minimum = m_reader.Position();
        at = area.nextAreaOffs;
    }
    return true;
}

unsigned long CPlcFile::GetDownloadSize() const
{
    if (!IsOpen() || m_reader.Length() < kNonDownloadSize)
        return 0;
    // Counts everything behind the signature, target record and task bits, auxiliary areas
    // included.
    return static_cast<unsigned long>(m_reader.Length() - kNonDownloadSize);
}

bool CPlcFile::ReadAt(std::uint64_t pos, void* dst, std::size_t size)
{
    // Opens the file on demand without parsing it, so the target and task records can be read
    // without a call to OpenForRead. The reader then stays open until Close.
    if (!IsOpen() && (m_path.empty() || !m_reader.Open(m_path, kMaxFileBytes)))
        return false;
    return m_reader.Seek(pos) && m_reader.Read(dst, size);
}

bool CPlcFile::GetTargetInformation(_TARGETADDRS_EX& info)
{
    return ReadAt(sizeof(_PLCFILE_SIGNATURE), &info, sizeof(info));
}

bool CPlcFile::GetTaskInformation(_TASKCTRLBITS& bits)
{
    // The task bits follow the signature and the target record, which puts them at offset 10 + 124
    // = 134.
    return ReadAt(sizeof(_PLCFILE_SIGNATURE) + sizeof(_TARGETADDRS_EX), &bits, sizeof(bits));
}

// Maps the index used throughout the reading methods to its stream. Null comes back for an index
// out of range, and also for -1 when no file has been parsed.
const CPlcFileDeserializer* CPlcFile::Stream(int index) const
{
    if (index == -1)
        return m_code.get();
    if (index >= 0 && index < GetNumAuxAreas())
        return m_aux[std::size_t(index)].get();
    return nullptr;
}

void CPlcFile::GetLittleEndianData(std::vector<unsigned char>& data) const
{
    GetLittleEndianData(-1, data);
}

void CPlcFile::GetBigEndianData(std::vector<unsigned char>& data) const
{
    GetBigEndianData(-1, data);
}

void CPlcFile::GetLittleEndianData(int index, std::vector<unsigned char>& data) const
{
    // For an unknown index the vector is left as the caller passed it, neither cleared nor filled.
    if (const CPlcFileDeserializer* stream = Stream(index))
        stream->GetLittleEndianData(data);
}

void CPlcFile::GetBigEndianData(int index, std::vector<unsigned char>& data) const
{
    if (const CPlcFileDeserializer* stream = Stream(index))
        stream->GetBigEndianData(data);
}

// Holds one converted stream, so that reading it in many small pieces converts it only once.
// Switching to another index builds the stream anew; callers should finish one stream before
// starting the next.
bool CPlcFile::Cache(int index)
{
    if (m_cacheIndex == index)
        return true;
    const CPlcFileDeserializer* stream = Stream(index);
    if (stream == nullptr)
        return false;
    try {
        stream->GetLittleEndianData(m_cache);
    } catch (const std::bad_alloc&) {
        QE_PROGRAM_ERROR_TEXT(L"PlcFile: no memory for the download stream");
        m_cache.clear();
        // The buffer may have been partly filled, so the index is reset as well; otherwise a later
        // call for the stream cached before would take it as valid.
        m_cacheIndex = -2;
        return false;
    }
    m_cacheIndex = index;
    return true;
}

// len is the room in dst on entry and the number of bytes copied on return. With a stream of 1000
// bytes, pos 900 and len 256 the result is 100 bytes. At pos 1000 it returns false with len 0,
// which ends a loop that reads piece by piece.
bool CPlcFile::ReadCode(unsigned char* dst, unsigned long& len, unsigned long pos)
{
    if (!Cache(-1) || pos >= m_cache.size()) {
        len = 0;
        return false;
    }
    len = static_cast<unsigned long>(std::min<std::size_t>(len, m_cache.size() - pos));
    std::memcpy(dst, m_cache.data() + pos, len);
    return true;
}

bool CPlcFile::ReadAuxCode(int index, unsigned char* dst, unsigned long& len, unsigned long pos)
{
    // Negative indexes are turned away before Cache sees them: -1 would deliver the main code, and
    // -2 would match the mark for an empty cache. On failure len keeps the caller's value, so the
    // result has to be checked first.
    if (index < 0 || !Cache(index) || pos >= m_cache.size())
        return false;
    len = static_cast<unsigned long>(std::min<std::size_t>(len, m_cache.size() - pos));
    std::memcpy(dst, m_cache.data() + pos, len);
    return true;
}

unsigned long CPlcFile::GetAuxAreaBaseAddress(int index) const
{
    // 0 is returned for an index out of range but may also be a real load address; compare the
    // index with GetNumAuxAreas to tell them apart.
    return index >= 0 && index < GetNumAuxAreas() ? m_aux[std::size_t(index)]->GetLoadAddress() : 0;
}

unsigned long CPlcFile::GetAuxAreaCodeSize(int index) const
{
    // The size is that of the area's code as loaded, without the 16-byte header in front of it.
    return index >= 0 && index < GetNumAuxAreas() ? m_aux[std::size_t(index)]->GetLoadSize() : 0;
}
