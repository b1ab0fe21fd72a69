#pragma once
// The target image description (".imgx"): what a target offers to the compiler and the debugger. Its
// memory layout, its flag words, memory ids, data blocks, firmware functions, tasks and plug-ins. The file
// format is described in IMGX.md beside this header.
#include <cstdint>
#include <string>
#include <vector>

#include "QeEmitter/TargetRecords.h"
#include "QeSyntax/SourceRef.h"

// Receives the tables of an image while it loads (the address generator binds itself this way).
class CImgTableSink {
public:
    virtual ~CImgTableSink() = default;
    virtual void AddDataBlockRec(const _DATABLOCKREC_EXT& block, bool fromImage) = 0;
    virtual void AddFunctionRec(const _PLCIEC_FCNREC& function) = 0;
    // A new image replaces the previous one's tables: called before its tables are handed over.
    virtual void DropImageTables() {}
};

// A function that a run-time plug-in of the target adds to the firmware, with its IEC declaration.
struct IMGPLUGINFUNC {
    std::wstring name;
    std::wstring declaration;
    bool operator==(const IMGPLUGINFUNC&) const = default;
};

struct IMGPLUGIN {
    std::wstring name;
    std::wstring version;
    std::vector<IMGPLUGINFUNC> functions;
    bool operator==(const IMGPLUGIN&) const = default;
};

class CImgFile {
public:
    // Bits of the target flags (word A, targId).
    enum : std::uint32_t {
        TF_EXTENDED_HEADER = 1u << 0,
        TF_EXTENDED_TASKS = 1u << 2, // with TF_EXTENDED_HEADER
        TF_DOWNLOAD_REQUEST = 1u << 3,
        TF_TASK_CONTROL_BITS = 1u << 4, // also: incremental builds, second code area
        TF_CODE_HEADERS_RESERVED = 1u << 5,
        TF_DEBUG_AREA = 1u << 6,
        TF_POU_CONTROL_BLOCKS = 1u << 7, // with TF_EXTENDED_TASKS
        TF_ALL_TASKS_IN_CODE = 1u << 10,
        TF_APPLICATION_INFO = 1u << 11,
        TF_GENERATOR_FLAG = 1u << 12,
        TF_RUNTIME_ERROR_CHECKS = 1u << 13,
        TF_TRACE_AREA = 1u << 17,
        TF_PATCH_DESCRIPTOR = 1u << 18,
        TF_POINTER_CHECKS = 1u << 21,
        TF_BREAKPOINTS = 1u << 22,
        TF_FORCED_IO = 1u << 23,
        TF_EXTENDED_FLAGS_VALID = 1u << 31,
    };
    // Bits of the extended flags (word B, _TARGETEXT extOptions); they count only with TF_EXTENDED_FLAGS_VALID.
    enum : std::uint32_t {
        XF_HEADER_CHECKSUM = 1u << 7,
        XF_RUNTIME_MONITOR = 1u << 9,
        XF_SEPARATE_SOURCE_DOWNLOAD = 1u << 10,
        XF_SOURCE_IN_CODE_FILE = 1u << 11,
        XF_APPLICATION_STATUS = 1u << 12,
        XF_RETAINED_DATA_SIGNATURE = 1u << 17,
        XF_REMOTE_LOGGING = 1u << 18,
        XF_IEC_RESTART = 1u << 19, // also: retained-data init code, extended task control bits
        XF_RELOCATABLE_LAYOUT = 1u << 20,
        XF_FUNCTION_ACCESS_TABLE = 1u << 21,
        XF_NO_TRIGGERS = 1u << 22,
        XF_VTABLE_INIT_CODE = 1u << 23,
    };
    // Bits of the image header options.
    enum : std::uint32_t {
        HO_EXE_MEMORY_ID = 1u << 0,
        HO_FULL_MEMORY_ID = 1u << 7,
        HO_SOURCE_AREA = 1u << 10,
        HO_EXTENDED_DATA_BLOCKS = 1u << 16,
    };
    // Bits of the code-generation options.
    enum : std::uint32_t {
        CO_SKIP_DATA_ALIGNMENT_CHECK = 1u << 16,
        CO_REAL_FIRMWARE = 1u << 25,
        CO_STRING_FIRMWARE = 1u << 26,
        CO_MATH_FIRMWARE = 1u << 27,
    };

    CImgFile();
    CImgFile(const CImgFile&) = default;
    CImgFile& operator=(const CImgFile&) = default;
    virtual ~CImgFile() = default;

    // Everything that the file holds (not the binding, the error or the path).
    bool HasEqualContent(const CImgFile& other) const;

    // File. A failed load leaves the description as it was and sets ErrPosition and GetErrorText.
    bool LoadFile(const std::wstring& path);
    bool CreateFile(const std::wstring& path);
    // Marks the file (and this description) not up to date; the file keeps everything else.
    bool Invalidate(const std::wstring& path);
    bool IsUpToDate() const { return m_upToDate; }
    const CSourceRef& ErrPosition() const { return m_errPosition; }
    const std::wstring& GetErrorText() const { return m_errorText; }
    void Clear();

    // The receiver of the data blocks and function records of every later load (not owned; null unbinds).
    void BindTableSink(CImgTableSink* sink) { m_sink = sink; }
    CImgTableSink* GetTableSink() const { return m_sink; }

    const std::wstring& GetDescription() const { return m_description; }
    void SetDescription(const std::wstring& text) { m_description = text; }

    // Target information; a patch image rewrites t.addrCode, t.dimCode, t.addrAutoVar in place.
    const _TARGETADDRS_EX& GetTargetInfo() const { return m_target; }
    _TARGETADDRS_EX& GetTargetInfo() { return m_target; }
    // The executable memory id comes with the record; the image keeps it in both places.
    void SetTargetInfo(const _TARGETADDRS_EX& info)
    {
        m_target = info;
        m_exeMemoId = info.t.memoId;
    }

    // The four flag words.
    std::uint32_t GetTargetFlags() const { return m_target.t.targId; }
    void SetTargetFlags(std::uint32_t flags) { m_target.t.targId = flags; }
    bool HasTargetFlag(std::uint32_t bits) const { return (m_target.t.targId & bits) == bits; }
    std::uint32_t GetExtendedFlags() const { return m_target.e.extOptions; }
    void SetExtendedFlags(std::uint32_t flags) { m_target.e.extOptions = flags; }
    // Word B as the callers read it: zero unless the target flags declare it valid.
    std::uint32_t GetValidExtendedFlags() const
    {
        return HasTargetFlag(TF_EXTENDED_FLAGS_VALID) ? m_target.e.extOptions : 0;
    }
    bool HasExtendedFlag(std::uint32_t bits) const { return (GetValidExtendedFlags() & bits) == bits; }
    std::uint32_t GetHeaderOptions() const { return m_headerOptions; }
    void SetHeaderOptions(std::uint32_t options) { m_headerOptions = options; }
    bool HasHeaderOption(std::uint32_t bits) const { return (m_headerOptions & bits) == bits; }
    std::uint32_t GetOptionFlags() const { return m_optionFlags; }
    void SetOptionFlags(std::uint32_t flags) { m_optionFlags = flags; }
    bool HasOptionFlag(std::uint32_t bits) const { return (m_optionFlags & bits) == bits; }

    // Named questions over the flag words.
    bool HasExtendedHeader() const { return HasTargetFlag(TF_EXTENDED_HEADER); }
    bool HasExtendedTasks() const { return HasTargetFlag(TF_EXTENDED_HEADER | TF_EXTENDED_TASKS); }
    bool HasDebugArea() const { return HasTargetFlag(TF_DEBUG_AREA); }
    bool HasTraceArea() const { return HasTargetFlag(TF_TRACE_AREA); }
    bool HasPatchDescriptor() const { return HasTargetFlag(TF_PATCH_DESCRIPTOR); }
    bool SupportsIncrementalBuild() const { return HasTargetFlag(TF_TASK_CONTROL_BITS); }
    // One capability with three faces: the application gives the data area size, announces the code size
    // before the download, and its debug symbol table supplies the run-time addresses.
    bool HasRelocatableLayout() const { return HasExtendedFlag(XF_RELOCATABLE_LAYOUT); }
    bool HasFunctionAccessTable() const { return HasExtendedFlag(XF_FUNCTION_ACCESS_TABLE); }
    bool HasExtendedDataBlockRecords() const
    {
        return HasTargetFlag(TF_EXTENDED_FLAGS_VALID) && HasHeaderOption(HO_EXTENDED_DATA_BLOCKS);
    }
    unsigned GetDataBlockRecordSize() const { return HasExtendedDataBlockRecords() ? 16u : 14u; }

    // Code address: where the code is downloaded; without one the code area of the target information.
    void SetCodeAddress(std::uint32_t address)
    {
        m_codeAddress = address;
        m_hasCodeAddress = true;
    }
    bool HasCodeAddress() const { return m_hasCodeAddress; }
    std::uint32_t GetCodeAreaAddress() const { return m_hasCodeAddress ? m_codeAddress : m_target.t.addrCode; }

    // Memory ids. The executable id lies in the target information and in the id pair; the full id covers
    // the whole memory layout and exists on targets with dual ids.
    void SetExeMemoID(std::uint32_t id)
    {
        m_target.t.memoId = id;
        m_exeMemoId = id;
    }
    std::uint32_t GetExeMemoID() const { return m_exeMemoId; }
    void SetFullMemoID(std::uint32_t id) { m_fullMemoId = id; }
    bool HasDualMemoId() const { return (m_headerOptions & (HO_EXE_MEMORY_ID | HO_FULL_MEMORY_ID)) != 0; }
    // The stored ids: 0 the full id, 1 the id of the target information.
    std::uint32_t GetMemoID(int which) const { return which == 0 ? m_fullMemoId : m_target.t.memoId; }
    std::uint32_t GetFullMemoID() const { return HasDualMemoId() ? m_fullMemoId : m_target.t.memoId; }
    // The id debug symbols are tied to: the executable id of the target information. Both forms of the
    // question (for a build and for a check against the target) give the same id.
    std::uint32_t GetDebugMemoID(bool /*forBuild*/) const { return m_target.t.memoId; }
    bool IsDebugMemoIDFromExeMemoID(std::uint32_t id) const { return id != 0 && id == m_target.t.memoId; }

    // Source area in target memory; 0, 0 is none.
    void SetSourceArea(std::uint32_t address, std::uint32_t size)
    {
        m_sourceAreaAddress = address;
        m_sourceAreaSize = size;
    }
    std::uint32_t GetSourceAreaAddress() const { return m_sourceAreaAddress; }
    std::uint32_t GetSourceAreaSize() const { return m_sourceAreaSize; }
    bool HasSourceArea() const { return m_sourceAreaSize != 0; }

    // On-board options.
    bool OnBoardSourceCode() const { return m_onBoardSource; }
    void SetOnBoardSourceCode(bool value) { m_onBoardSource = value; }
    bool OnBoardDebugSymbols() const { return m_onBoardDebugSymbols; }
    void SetOnBoardDebugSymbols(bool value) { m_onBoardDebugSymbols = value; }
    bool EmbeddedOnBoardDebugSymbols() const { return m_embeddedDebugSymbols; }
    void SetEmbeddedOnBoardDebugSymbols(bool value) { m_embeddedDebugSymbols = value; }
    bool DebugSymbolsInDedicatedArea() const { return m_debugSymbolsArea; }
    void SetDebugSymbolsInDedicatedArea(bool value) { m_debugSymbolsArea = value; }
    bool DebugSymbolsOnExternalDevice() const { return m_debugSymbolsExternal; }
    void SetDebugSymbolsOnExternalDevice(bool value) { m_debugSymbolsExternal = value; }

    // Thumb-2 bit data area in bytes; 0 is none.
    std::uint32_t GetBitAreaSize() const { return m_bitAreaSize; }
    void SetBitAreaSize(std::uint32_t size) { m_bitAreaSize = size; }

    // Data blocks, in the image's order.
    void GetDataBlocks(std::vector<_DATABLOCKREC_EXT>& blocks) const { blocks = m_dataBlocks; }
    const std::vector<_DATABLOCKREC_EXT>& GetDataBlocks() const { return m_dataBlocks; }
    void AddDataBlockRec(const _DATABLOCKREC& block) { m_dataBlocks.push_back(ToExtendedDataBlock(block)); }
    void AddDataBlockRec(const _DATABLOCKREC_EXT& block) { m_dataBlocks.push_back(block); }
    void RemoveDataBlockRecs() { m_dataBlocks.clear(); }
    const _DATABLOCKREC_EXT* FindDataBlock(std::uint8_t kind, std::uint16_t id) const;

    // Firmware functions of the target.
    void GetFunctionRecs(std::vector<_PLCIEC_FCNREC>& functions) const { functions = m_functions; }
    const std::vector<_PLCIEC_FCNREC>& GetFunctionRecs() const { return m_functions; }
    void SetFunctionRecs(const std::vector<_PLCIEC_FCNREC>& functions) { m_functions = functions; }
    void AddEmbeddedBlockRec(const _PLCIEC_FCNREC& function) { m_functions.push_back(function); }
    void RemoveEmbeddedBlockRecs() { m_functions.clear(); }
    // Names compare without regard to ASCII case.
    const _PLCIEC_FCNREC* FindFunctionRec(const std::wstring& name) const;
    bool HasFunction(const std::wstring& name) const { return FindFunctionRec(name) != nullptr; }

    // Plug-ins of the run-time and the functions they add.
    const std::vector<IMGPLUGIN>& GetPluginRecs() const { return m_plugins; }
    void SetPluginRecs(const std::vector<IMGPLUGIN>& plugins) { m_plugins = plugins; }
    void AddPluginRec(const IMGPLUGIN& plugin) { m_plugins.push_back(plugin); }

    // Task definitions of the target and what it offers per task.
    void GetTaskRecs(std::vector<_PLCIEC_TASKDEF>& tasks) const { tasks = m_tasks; }
    const std::vector<_PLCIEC_TASKDEF>& GetTaskRecs() const { return m_tasks; }
    void SetTaskRecs(const std::vector<_PLCIEC_TASKDEF>& tasks) { m_tasks = tasks; }
    const _PLCIEC_TASKDEF* FindTaskRec(unsigned id) const;
    bool HasTaskDefs(unsigned id) const { return FindTaskRec(id) != nullptr; }
    bool TaskSetExecutionPeriod(unsigned id) const { return TaskHas(id, TASKDEF_PERIOD_PROGRAMMABLE); }
    bool TaskImage(unsigned id) const { return TaskHas(id, TASKDEF_PROCESS_IMAGE); }
    bool TaskMultiImage(unsigned id) const { return TaskHas(id, TASKDEF_MULTI_IMAGE); }
    bool TaskGetExecutionPeriod(unsigned id) const { return TaskHas(id, TASKDEF_EXEC_PERIOD); }
    bool TaskGetExecutionVPeriod(unsigned id) const { return TaskHas(id, TASKDEF_EXEC_VPERIOD); }
    bool TaskGetExecutionTime(unsigned id) const { return TaskHas(id, TASKDEF_EXEC_TIME); }
    bool TaskGetExecutionCount(unsigned id) const { return TaskHas(id, TASKDEF_EXEC_COUNT); }
    bool TaskGetExecutionStatus(unsigned id) const { return TaskHas(id, TASKDEF_EXEC_STATUS); }
    bool TaskGetMaxExecutionTime(unsigned id) const { return TaskHas(id, TASKDEF_MAX_EXEC_TIME); }

private:
    bool TaskHas(unsigned id, std::uint32_t flag) const
    {
        const _PLCIEC_TASKDEF* task = FindTaskRec(id);
        return task != nullptr && (task->flags & flag) != 0;
    }
    friend class CImgFileReader;
    friend class CImgFileWriter;

    std::wstring m_description;
    _TARGETADDRS_EX m_target;
    std::uint32_t m_headerOptions = 0;
    std::uint32_t m_optionFlags = 0;
    std::uint32_t m_exeMemoId = 0;
    std::uint32_t m_fullMemoId = 0;
    std::uint32_t m_codeAddress = 0;
    bool m_hasCodeAddress = false;
    std::uint32_t m_sourceAreaAddress = 0;
    std::uint32_t m_sourceAreaSize = 0;
    bool m_onBoardSource = false;
    bool m_onBoardDebugSymbols = false;
    bool m_embeddedDebugSymbols = false;
    bool m_debugSymbolsArea = false;
    bool m_debugSymbolsExternal = false;
    std::uint32_t m_bitAreaSize = 0;
    std::vector<_DATABLOCKREC_EXT> m_dataBlocks;
    std::vector<_PLCIEC_FCNREC> m_functions;
    std::vector<_PLCIEC_TASKDEF> m_tasks;
    std::vector<IMGPLUGIN> m_plugins;
    bool m_upToDate = true;

    CImgTableSink* m_sink = nullptr;
    CSourceRef m_errPosition;
    std::wstring m_errorText;
};
