#pragma once
// Debug patches made by the processor plug-in: a trigger or breakpoint (CRealDebug) and the graphic trigger
// (CGraphRealDebug). The project manager sets their output window and trace switch, reads a trigger's bound
// window and, before deleting a patch, has it put back the code its hook replaced.
//
// A patch is hooked by a branch written over the code at its patch address; the processor plug-in builds
// that branch (InstallHook) and the restored code (RemoveHook) and hands the bytes to InstallPatch and
// UninstallPatch here, which write them to the target, directly or through the run-time's patch descriptor.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeProjectCore/debug/TriggerSlotMap.h"

class CAddressGen;
class CAssembler;
class CCodeGenerator;
class CCommManager;
class CImgFile;
class CMsgWindow;
class CPlcModule;
class CPlcObject;
class CPlcProgram;
class CPlcObjList;
class CPlcType;
class CPlcVar;
class CPrjManager;
class CSymbolTable;
namespace codegen {
class CFastCodeGenerationListing;
struct FastListingRuntimeAddresses;
} // namespace codegen
class COutWindow;
class CRealDebManager;
namespace qe {
class MessageTarget;
}

class CAbstractRealDebug {
public:
    // Numbers of the failure messages a patch reports.
    enum Message : int {
        kNoCommForDownload = 20046,
        kNoCommForHook = 20048,
        kHookNotWritten = 20049,
        kNoCommForRemoval = 20050,
        kHookNotRemoved = 20051,
        kBlockNotWritten = 20052,
        kCodeNotGenerated = 20124,
        kCodeFileNotWritten = 20106,
    };
    // Bytes at the start of the debug area kept for the patch descriptor (target address, length, code).
    static constexpr std::uint32_t kDescriptorHeader = 8;
    // Name of the patch program's variable that keeps the hooked code's accumulator.
    static constexpr const wchar_t* kSavedAccumulator = L"dbgSavedAcc";
    // The pseudo-variable standing for the hooked code's accumulator.
    static constexpr const wchar_t* kAccumulator = L"$$Accumulator$$";

    CAbstractRealDebug(CRealDebManager* manager, CImgFile* image);
    virtual ~CAbstractRealDebug();
    CAbstractRealDebug(const CAbstractRealDebug&) = delete;
    CAbstractRealDebug& operator=(const CAbstractRealDebug&) = delete;

    void SetOutputWindow(COutWindow* window) { m_outWindow = window; }
    COutWindow* GetOutputWindow() const { return m_outWindow; }
    void SetMsgWindow(CMsgWindow* window) { m_msgWindow = window; }
    CMsgWindow* GetMsgWindow() const { return m_msgWindow; }
    void SetTrace(bool on) { m_trace = on; }
    bool GetTrace() const { return m_trace; }
    CRealDebManager* GetManager() const { return m_manager; }
    // The project manager behind the debug manager; null without one.
    CPrjManager* GetPrjManager() const;
    CImgFile* GetImage() const { return m_image; }
    // The patch keeps the image it was placed with from now on.
    void AdoptImage(std::unique_ptr<CImgFile> image);
    void SetComm(CCommManager* comm) { m_comm = comm; }
    CCommManager* GetComm() const { return m_comm; }
    void SetListFile(const std::wstring& file) { m_listFile = file; }
    const std::wstring& GetListFile() const { return m_listFile; }
    // Code area of the project image, handed to the code generator of every compilation.
    void SetOrigCodeAreaAddress(std::uint32_t address) { m_projectCodeArea = address; }
    std::uint32_t GetOrigCodeAreaAddress() const { return m_projectCodeArea; }
    // Receives the address of $$CODESTART$$ (0 for a patch in a debug area); no processor uses it.
    virtual void SetAddrIP0(std::uint32_t) {}
    // Puts back the code the hook replaced; true when nothing is installed any more.
    virtual bool UninstallPatch() { return RemoveHook(); }
    bool IsInstalled() const { return m_installed; }
    // Whether the patch has been compiled, downloaded (and, but for the graphic trigger, hooked) once.
    bool IsCompiled() const { return m_compiled; }

    // The place of the hook: its address and the listed instruction(s) there with their comment.
    bool SetTrigger(std::uint32_t patchAddress, const std::wstring& instruction, const std::wstring& comment);
    std::uint32_t GetPatchAddr() const { return m_patchAddress; }
    const std::wstring& GetDisplacedInstruction() const { return m_instruction; }
    const std::wstring& GetDisplacedComment() const { return m_comment; }
    std::uint32_t GetEntryAddr() const { return m_entryAddress; }
    void SetEntryAddr(std::uint32_t address) { m_entryAddress = address; }
    // A Thumb-2 trigger takes every instruction line listed for its source line, the others only the first.
    void SetFirstListingLineOnly(bool on) { m_firstLineOnly = on; }
    bool GetFirstListingLineOnly() const { return m_firstLineOnly; }
    // Bytes the hook overwrites at least; the listing lines taken must cover them.
    virtual unsigned GetPatchSize() const { return 0; }

    // The code of a source line in the listing: its start address, the instruction lines a hook there
    // displaces (at least GetPatchSize bytes of them, whole instructions, across following lines of the
    // same code when one line is too short) with their comments, and the accumulator type at its start.
    // False when the line has no code, its code (or code it must take over) cannot be hooked, or the
    // listing ends before the hook is covered.
    bool GetAsmInfo(codegen::CFastCodeGenerationListing& listing, int line, const std::wstring& module,
                    const codegen::FastListingRuntimeAddresses* runtime, unsigned long& address,
                    std::wstring& instruction, std::wstring& comment, CPlcType& type,
                    std::vector<std::uint8_t>* bytes = nullptr) const;
    // The code bytes the hook displaces, as the listing gives them (empty: only their text is known). The
    // hook's removal writes them back as they were, and the patch returns behind exactly that many bytes,
    // whatever size an assembler would give the text.
    void SetDisplacedBytes(const std::vector<std::uint8_t>& bytes) { m_displacedBytes = bytes; }
    const std::vector<std::uint8_t>& GetDisplacedBytes() const { return m_displacedBytes; }

    // Source position: a line, or a label with the line it names (-1 when none). The module object is the
    // POU named before the first "/" of the module name, looked up in the project.
    void SetCodePos(int line, const std::wstring& module);
    void SetCodePos(const std::wstring& label, int line, const std::wstring& module);
    int GetLineCode() const { return m_line; }
    const std::wstring& GetRef() const { return m_ref; }
    const std::wstring& GetModuleName() const { return m_module; }
    CPlcObject* GetDebugModule() const { return m_moduleObject; }
    // "MODULE#12" for a line, "MODULE#label" for a label.
    std::wstring GetCodePosString() const;
    // Type code of the value the hooked code holds in the accumulator (19: none).
    void SetResultType(int typeCode) { m_resultType = typeCode; }
    int GetResultType() const { return m_resultType; }
    const std::wstring& GetCondition() const { return m_condition; }
    const std::wstring& GetCopyCode() const { return m_copyCode; }
    // The IL text of the last compilation, as written (before a case-insensitive project upper-cases it).
    const std::wstring& GetProgramText() const { return m_programText; }

    // One listing line: hexadecimal address, code bytes, a tab, the instruction, an optional "; comment".
    static bool ParseLine(const std::wstring& line, unsigned long& address, std::wstring& instruction,
                          std::wstring& comment);
    // An IL condition on one line: line ends, tabs and "LD " become blanks, runs of blanks one.
    static std::wstring InlineCondition(const std::wstring& condition);
    // The condition without trailing line ends and blanks, ended by one line feed.
    static std::wstring FormatCondCode(const std::wstring& condition);
    // The name a variable path is declared under inside the patch program ("MAIN.x" -> "MAIN_x").
    static std::wstring FormatVarName(const std::wstring& path);

    // Number of the last failure message, 0 when none.
    int GetLastMessage() const { return m_lastMessage; }

    // Writes patch code at `address` in blocks of the largest packet the protocol takes, under one hold of
    // the communication lock; stops at the first failed block (message 20052).
    bool DownloadCode(const std::vector<std::uint8_t>& code, std::uint32_t address);
    // Writes the hook branch built by the processor plug-in; clears the not-installed state on success.
    virtual bool InstallHook() { return false; }
    // Restores the displaced code; true when nothing is hooked any more.
    virtual bool RemoveHook() { return !m_installed; }

    // ---- what the processor plug-in supplies for a compilation (null: the processor has no patches)
    virtual CAddressGen* CreatePatchAddressGen() { return nullptr; }
    virtual CCodeGenerator* CreatePatchCodeGen(CPlcModule*, CAddressGen*, CImgFile*) { return nullptr; }
    virtual CAssembler* CreatePatchAssembler() { return nullptr; }
    // Assembles the displaced instruction text at the patch address: its length in bytes, below 1 on
    // failure. The kinds of patch give their defaults (a trigger 1, the graphic trigger 0).
    virtual int AssemblePatch(CAssembler* assembler, const std::wstring& text) = 0;
    // Tells the code generator how many bytes behind the hook the patch returns to.
    virtual void SetReturnInstr(CCodeGenerator*, int) {}
    // Name of the patch program.
    virtual std::wstring GetPatchName() const = 0;
    // Work files of the compilations in the project's temporary folder: 1 code, 2 listing, 3 symbols,
    // 4 the hook listing.
    virtual std::wstring GetFileName(int number) const = 0;

protected:
    bool InstallPatch(const std::uint8_t* code, std::uint32_t length);
    // Succeeds only when every write (and the run-time's acceptance of the descriptor) succeeded; otherwise
    // the hook counts as still installed, so its slot is not given to another patch.
    bool UninstallPatch(const std::uint8_t* code, std::uint32_t length);
    // Records the message and shows it (formatted with `argument` when given) in the message window.
    void Report(int message, const std::wstring& argument = {});
    // Text to the trace output, when there is one.
    void Trace(const std::wstring& text) const;
    // A folder-qualified work file name.
    std::wstring TempFile(const std::wstring& name) const;

    // What one compilation of a patch program needs and gives back.
    struct Compilation {
        Compilation();
        ~Compilation();
        // The IL body and the program's own data words in its data block.
        std::wstring text;
        int dataBlock = 0;
        int dataWords = 0;
        std::vector<const CPlcVar*> variables; // copied into the program
        bool breakpointRoutine = false;        // declare "_plcbreakpoint"
        bool enableTest = true;                // the body waits for the enable byte
        int noComm = 0, notParsed = 0, symbolsNotWritten = 0, symbolsNotLoaded = 0;
        // Filled by Compile: the compiled module and the loaded patch symbols.
        std::unique_ptr<CPlcModule> module;
        std::unique_ptr<CSymbolTable> symbols;
        std::unique_ptr<CAddressGen> addressGen;
    };
    // Parses, generates, writes and reloads the patch program into the patch slot. False with its message
    // reported; on success the module and symbols stay in `c` for the caller's lookups and download.
    bool Compile(Compilation& c);
    // Target address of a patch symbol (a name or a location such as "%MD9990.28"), -1 when none.
    std::uint32_t QueryPatchSymbol(const CSymbolTable& symbols, const std::wstring& name) const;
    // Downloads the compiled module's code into the slot; the entry is the patch program's code.
    bool DownloadPatch(CPlcModule& module);
    // The compiler messages of the last compilation, with the summary line.
    std::wstring GetCompileErrString() const;

    CRealDebManager* m_manager;
    CImgFile* m_image;
    std::unique_ptr<CImgFile> m_ownedImage;
    COutWindow* m_outWindow = nullptr;
    CMsgWindow* m_msgWindow = nullptr;
    CCommManager* m_comm = nullptr;
    bool m_trace = false;
    bool m_installed = false;
    bool m_compiled = false;
    bool m_firstLineOnly = false;
    std::uint32_t m_patchAddress = 0;
    std::uint32_t m_entryAddress = 0xFFFFFFFFu;
    std::uint32_t m_projectCodeArea = 0;
    std::wstring m_instruction;
    std::wstring m_comment;
    std::vector<std::uint8_t> m_displacedBytes;
    std::wstring m_listFile;
    int m_line = 0;
    std::wstring m_ref;
    std::wstring m_module;
    CPlcObject* m_moduleObject = nullptr;
    int m_resultType = 11;
    std::wstring m_condition;
    std::wstring m_copyCode;
    std::wstring m_programText;
    int m_lastMessage = 0;

private:
    // Compile's steps: the module of the patch program (the project's functions, the breakpoint routine, the task);
    // the address generator over the image's layout and the target's routines; the program itself, parsed; its
    // code generated and written out (symbol file, listing, code file) and its symbols read back.
    void BuildPatchModule(Compilation& c, CPrjManager& prj, const std::wstring& name);
    bool SetUpPatchAddresses(Compilation& c, CPrjManager& prj);
    CPlcProgram* ParsePatchProgram(Compilation& c, CPrjManager& prj, const std::wstring& name);
    bool GeneratePatch(Compilation& c, CPrjManager& prj);
    bool WriteHook(const std::uint8_t* code, std::uint32_t length, bool restore);
    bool WriteHookBytes(const std::uint8_t* code, std::uint32_t length, bool allSteps);
};

// A trigger (counts its hits and copies variables into its data block) or a breakpoint (halts the PLC).
class CRealDebug : public CAbstractRealDebug {
public:
    enum Kind : int { Trigger = 1, Breakpoint = 2 };
    enum Message : int {
        kNoCommForVariable = 20071,
        kNoCommForCompile = 20072,
        kVariableNotParsed = 20073,
        kNotParsed = 20074,
        kVariableSymbolsNotWritten = 20075,
        kSymbolsNotWritten = 20076,
        kVariableSymbolsNotLoaded = 20077,
        kSymbolsNotLoaded = 20078,
        kNoCommForVar = 20083,
        kNoCommForCounter = 20084,
        kCounterNotWritten = 20085,
    };
    static constexpr int kBlock = 9990;
    // Sent to a trigger's window: show yourself (ViewDebugWnd), and the trigger is about to go (the window
    // lets go of it and closes for good).
    static constexpr unsigned kShowWindowMessage = 0x8030;
    static constexpr unsigned kTriggerGoingMessage = 0x8031;

    CRealDebug(int kind, CRealDebManager* manager, CImgFile* image);
    ~CRealDebug() override;
    int GetKind() const { return m_kind; }
    // The window a trigger reports to; null when none.
    qe::MessageTarget* GetBoundWindow() const { return m_boundWindow; }
    void SetBoundWindow(qe::MessageTarget* window) { m_boundWindow = window; }
    // Shows the trigger's window; false when it has none.
    bool ViewDebugWnd();
    int GetId() const { return m_id; }
    int GetID() const { return m_id; }
    void SetID(int id) { m_id = id; }
    const std::wstring& GetModule() const { return m_module; }
    int GetLine() const { return m_line; }
    const std::wstring& GetPosition() const { return m_ref; }

    // Addresses of the control words, -1 until the first compilation resolves them.
    std::uint32_t GetExeStateAddr() const { return m_exeAddress; }
    std::uint32_t GetEnableAddr() const { return m_enableAddress; }
    std::uint32_t GetIncrAddr() const { return m_incrAddress; }
    std::uint32_t GetDecrAddr() const { return m_decrAddress; }

    // A new condition recompiles the trigger (unless it is the same and not forced).
    bool DefineCondition(const std::wstring& condition, bool force);
    // Captures one more variable (a copy of `variable` named after `path`) in a free word of the data
    // block; on success `variable` gets the word's address. False, without a message, when no word is left.
    bool AddVar(CPlcVar* variable, const std::wstring& path);
    // Takes a variable out of the copy (the patch is not recompiled).
    bool RemoveVar(const std::wstring& path);
    // The number of captured variables; -1 when the words in use do not match them.
    int CountInstdVars() const;
    const CPlcObjList& GetCapturedVariables() const { return *m_variables; }
    // Skip the first `skip` hits, or take only the first `take` hits (not both); 0, 0 clears both.
    bool SetCounters(unsigned long skip, unsigned long take);
    void GetCounters(bool& decrementalActive, bool& incrementalActive) const
    {
        decrementalActive = m_decrActive;
        incrementalActive = m_incrActive;
    }
    // Compiles, downloads and hooks a breakpoint.
    bool AddBreakpoint();

    // The IL text of the patch program.
    std::wstring TriggerText(const std::wstring& condition) const;
    std::wstring BreakpointText() const;

    int AssemblePatch(CAssembler*, const std::wstring&) override { return 1; }
    std::wstring GetPatchName() const override;
    std::wstring GetFileName(int number) const override;
    // "R" for a real variable, else "D".
    static wchar_t GetSizePrefix(const CPlcVar& variable);

private:
    bool CompileBody(const std::wstring& condition, const std::wstring& location, std::uint32_t* address);
    bool CompileBreakpointBody();
    // Hook out, new code in, counter reset (triggers), hook in.
    bool Rehook(CPlcModule& module);
    bool TrigCountReset();
    void RebuildCopyCode();
    // Takes the variable of that name out again (its words freed).
    bool DropVariable(const std::wstring& name);
    static int Width(const CPlcVar& variable);

    int m_kind;
    int m_id = -1;
    qe::MessageTarget* m_boundWindow = nullptr;
    std::uint32_t m_exeAddress = 0xFFFFFFFFu;
    std::uint32_t m_enableAddress = 0xFFFFFFFFu;
    std::uint32_t m_incrAddress = 0xFFFFFFFFu;
    std::uint32_t m_decrAddress = 0xFFFFFFFFu;
    std::unique_ptr<CPlcObjList> m_variables;
    std::vector<int> m_words; // first data-block word of each captured variable, ascending
    qe::debug::CTriggerSlotMap m_slots;
    bool m_decrActive = false;
    bool m_incrActive = false;
};

// The graphic trigger: samples variables into buffers behind its code on every hit, up to the number of
// samples that fit (or that the counter asks for).
class CGraphRealDebug : public CAbstractRealDebug {
public:
    enum Message : int {
        kNoCommForVar = 20046,
        kAlreadySampled = 20047,
        kNoCommForReset = 20053,
        kResetNotWritten = 20054,
        kNoCommForStart = 20055,
        kStartNotWritten = 20056,
        kBuffersDoNotFit = 20057,
        kHookNotInstalled = 20058,
        kNoCommForCompile = 20059,
        kNotParsed = 20060,
        kSymbolsNotWritten = 20080,
        kSymbolsNotLoaded = 20081,
        kStringNotSampled = 20230,
    };
    static constexpr int kBlock = 9991;
    static constexpr int kReserved = 4;
    static constexpr unsigned long kMaxSamples = 65535;

    CGraphRealDebug(CRealDebManager* manager, CImgFile* image);
    ~CGraphRealDebug() override;

    bool AddVar(CPlcVar* variable, const std::wstring& path);
    bool RemoveVar(const std::wstring& path);
    int CountInstdVars() const;
    const CPlcObjList& GetSourceVariables() const { return *m_sources; }
    const CPlcObjList& GetBuffers() const { return *m_buffers; }
    bool CompileBody(const std::wstring& condition, bool force);
    bool BeginAcquisition();
    bool Reset();
    bool SetCounter(unsigned long samples);
    unsigned long GetCounter();
    bool IsCounterMode() const { return m_counterMode; }
    unsigned long GetMaxSamplesNum() const { return m_samples; }
    // The buffer of the source variable at that address; 0xFFFFFFFF when none.
    unsigned long GetDbgAddrFromRealAddr(unsigned long address) const;
    bool SetTrgContext(const std::wstring& context);
    const std::wstring& GetTrgContext() const { return m_context; }
    unsigned long GetIdxVarAddr() const;
    virtual unsigned long GetGraphCodeLen() const { return 1024; }
    bool WriteStartAcquisitionFlag(bool on);
    bool WriteIndexVar(unsigned short index);
    // Words of the graphic data block (from the debug manager).
    unsigned long GetBlockWords() const;
    // The IL text of the patch program.
    std::wstring GraphText(const std::wstring& condition) const;

    int AssemblePatch(CAssembler*, const std::wstring&) override { return 0; }
    std::wstring GetPatchName() const override;
    std::wstring GetFileName(int number) const override;

protected:
    bool GraphPatchReset();

private:
    bool CheckMem();
    void BuildCopyCode();
    CPlcVar* MakeControl(const wchar_t* name, const wchar_t* type, unsigned long word);

    unsigned long m_samples = 0;
    std::unique_ptr<CPlcObjList> m_sources;
    std::unique_ptr<CPlcObjList> m_buffers;
    std::unique_ptr<CPlcVar> m_start;
    std::unique_ptr<CPlcVar> m_counter;
    std::unique_ptr<CPlcVar> m_index;
    bool m_counterMode = false;
    std::wstring m_context;
    unsigned long m_requested = 1;
};
