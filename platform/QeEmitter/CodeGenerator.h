#pragma once
// The code generator of the framework: walks a compiled module and calls the processor's virtual
// operations for every code block and IL instruction, collects the assembler's output into the code area
// of the address generator, and fills the module's code buffers, the listing and the fast listing.
//
// A processor plug-in derives from CCommonCodeGen. The virtual operations below are declared in the order
// the plug-ins were built against; never reorder them and add new ones only at the end.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QeEmitter/Assembler.h"
#include "QeEmitter/CodeGenUtils.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/DynamicLinkManager.h"
#include "QeEmitter/Listing.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/AsmInstructionData.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcObjList.h"

class CAddressGen;
class CAllocRealInitValuePolicy;
class CImgFile;
class CModulePreprocessor;
class CPlcFunction;
class CPlcFunctionBlock;
class CPlcStruct;
class CPlcInstr;
class CPlcLabel;
class CPlcMethod;
class CPlcModule;
class CPlcObjList;
class CPlcProgram;
class CPlcTask;
class CPlcVar;
class CCrossReference;

// Messages of the framework (class 'G'); the processor adds its own rows beside them.
enum : int {
    CODEGEN_ERR_PARAMETER_COUNT = 1,
    CODEGEN_ERR_ACCESS = 8,
    CODEGEN_WARN_REAL_CONVERSION = 15,
    CODEGEN_ERR_NO_ACCUMULATOR = 24,
    CODEGEN_ERR_NO_STRING_CONVERSION = 33,
    CODEGEN_ERR_BAD_ACTUAL = 43,
    CODEGEN_ERR_UNSUPPORTED = 47,
    CODEGEN_ERR_UNKNOWN_OPERATOR = 48,
    CODEGEN_ERR_PARENTHESIS = 50,
    CODEGEN_ERR_MODIFIER = 54,
    CODEGEN_ERR_BOOL_ACCUMULATOR = 55,
    CODEGEN_ERR_NOT_BOOL = 57,
    CODEGEN_ERR_REAL_OPERAND = 58,
    CODEGEN_WARN_OPERAND_CONVERTED = 59,
    CODEGEN_ERR_POINTER_TYPE = 64,
    CODEGEN_WARN_NARROWER_PARAMETER = 65,
    CODEGEN_WARN_INIT_FILTERED = 66,
    CODEGEN_ERR_UNKNOWN_ROUTINE = 89,
    CODEGEN_ERR_INTERNAL = 99,
};

// A record a generator keeps on the instruction-context stack (an open parenthesis of the IL, say).
class CInstructionContext {
public:
    virtual ~CInstructionContext() = default;
    CSourceRef sourceRef;
};

class CCodeGenerator {
public:
    // A query-only generator (operators, embedded functions and types), never asked to generate.
    CCodeGenerator();
    // Generates the module into the address generator's code area; the policy is owned from now on.
    CCodeGenerator(CPlcModule* module, CAddressGen* addressGen, CImgFile* image, CAllocRealInitValuePolicy* policy);
    CCodeGenerator(const CCodeGenerator&) = delete;
    CCodeGenerator& operator=(const CCodeGenerator&) = delete;

    // ---- virtual operations (order fixed) ----
    virtual ~CCodeGenerator();
    // The next program is compiled as a debug patch hooked at the address; the displaced instructions
    // ("\n" between lines) run again at its end.
    virtual void InitPatch(unsigned long hookAddress, const std::wstring& displacedText,
                           const std::wstring& displacedComment, unsigned long projectCodeAreaAddress);
    // Keeps the error list and adds the framework's message rows to its table.
    virtual void SetErrorManager(CPlcErrors* errors);
    virtual bool GenerateInstruction(CPlcInstr* instr) = 0;
    // Closes any code block; flag -1 asks for a return.
    virtual bool EndCodeBlock(unsigned long address, long flag);
    virtual bool InitProgram(unsigned long address, long accSaveAddress, int accType, bool frame);
    virtual bool EndProgram(unsigned long address, long accSaveAddress, int accType, bool frame);
    virtual bool InitFunctionBlock(unsigned long address);
    virtual bool EndFunctionBlock(unsigned long address);
    virtual bool InitFunction(unsigned long address);
    virtual bool EndFunction(unsigned long address);
    virtual bool InitMethod(unsigned long address);
    virtual bool EndMethod(unsigned long address);
    // Deletes the records still on the stack (they belong to the generator until popped).
    virtual void EmptyInstructionContextStack();
    // The newest record, taken off the stack; null when it is empty.
    virtual CInstructionContext* PopInstructionContext();
    virtual void PushInstructionContext(CInstructionContext* context);
    // True when no record is open; otherwise error 50 at the newest record and the stack is emptied.
    virtual bool CheckEmptyInstructionContextStack();
    virtual void ActivateAssemblerListing(bool on);
    // Assembles the line (a printf format taking the distance to the POU's code) with 0 now and again with
    // the real distance once every POU has its address.
    virtual int AddAsmUnresolved(const std::wstring& pouName, const std::wstring& lineFormat, int pcAdjust);
    virtual bool GenerateAsmUnresolved();
    virtual bool GenerateSubRoutines();
    virtual void RestoreExtraContext();
    virtual void SaveExtraContext();
    // Deletes every record of the instruction-context stack.
    virtual void EmptyStack();
    // Throws CCodeGenerationException 43 'G' without an image.
    virtual bool GetEmbeddedFunctions(CPlcObjList& list, CImgFile* image);
    virtual bool GetEmbeddedFunctions(CPlcObjList& list);
    virtual bool GetEmbeddedTypes(CPlcObjList& list, CImgFile* image);
    virtual bool GenerateConstant(CPlcVar* constant);
    // Where a constant of the size may be placed at or after the address.
    virtual unsigned long CheckConstAddr(unsigned long address, int size);
    virtual bool GenerateConst();
    virtual bool GenerateTaskName(CPlcTask* task);
    virtual void AddCurrentLine(const CSourceRef& sourceRef);
    virtual bool InitVar(CPlcVar* var);
    virtual bool InitHandleVar(CPlcVar* var);
    virtual bool InitVarInitialize(unsigned long address, CPlcObjList* objects);
    virtual bool EndVarInitialize(unsigned long address);
    virtual bool CopyMemo(CPlcVar* source, CPlcVar* destination);
    virtual bool GenerateImageCode(CPlcTask* task);
    virtual bool GenerateSingleInputImageCode(CPlcVar* var);
    virtual bool GenerateSingleOutputImageCode(CPlcVar* var);
    virtual bool GenerateMultiInputImageCode(CPlcObjList& vars);
    virtual bool GenerateMultiOutputImageCode(CPlcObjList& vars);
    virtual bool InitGenerateInputImageCode(unsigned long address);
    virtual bool InitGenerateOutputImageCode(unsigned long address);
    // The initial value of element elem as the initialisation code writes it.
    virtual std::wstring GetInitValueRepresentation(CPlcVar* var, int elem);
    virtual void PrintLstFunctionAllocation(CPlcFunction* function);
    virtual void PrintLstMethodAllocation(CPlcMethod* method);
    virtual void PrintFunctionVarAllocation(CPlcVar* var);
    virtual void PrintMethodVarAllocation(CPlcVar* var);
    virtual bool BeforeInstructionGeneration();
    virtual bool IsConstSpaceAllocRequired();
    virtual bool CreateCodeGeneratorSpecificInternalVars(CPlcProgram* pou);
    virtual bool CreateCodeGeneratorSpecificInternalLabels(CPlcProgram* pou);
    virtual bool GetOperandTypes(CPlcInstr* instr, std::vector<int>& types);
    virtual bool FillAddress(CPlcVar* var, unsigned char* buffer, int size);
    virtual bool FillBuffer(CPlcVar* var, int elem, unsigned char* buffer, int size);
    virtual bool SupportDataType(int typeClass);
    // Added after the order above was fixed: whether methods, interfaces and inheritance compile.
    virtual bool IsObjectOrientedSupported() const;
    // Added later: the code of a task that calls one of its programs (entered as a subroutine).
    virtual bool GenerateProgramCall(CPlcProgram* program);
    // The processor's embedded functions (none by default) and the elementary types firmware calls can
    // carry (BOOL to STRING by default), for the queries below.
    virtual void AddEmbeddedFunctionRecords(codegen::CFunctionTable& table, CImgFile& image);
    virtual void AddEmbeddedTypeNames(std::vector<std::wstring>& names, CImgFile& image);
    // Added later: places the module's constants the processor keeps in the code area (none by default),
    // at the current code address before the first block, after the constants of the constant space.
    virtual bool GenerateCodeConstants();

    // ---- queries of a query-only generator ----
    // Appends the standard operators (one CPlcOperator each, owned by the list).
    void CreateOperators(CPlcObjList& list);
    bool CreateEmbeddedFunctions(CPlcObjList& list, CImgFile* image) { return GetEmbeddedFunctions(list, image); }
    bool CreateEmbeddedTypes(CPlcObjList& list, CImgFile* image) { return GetEmbeddedTypes(list, image); }

    // ---- optional firmware modules ----
    // Selects the real, string and math modules (the image's code-generation options select them when
    // the generator is made with an image); the fourth flag is kept for compatibility and ignored.
    void EmbeddedModule_Select(bool real, bool string, bool math, bool reserved);
    bool IsRealOptModSupported() const { return (m_firmwareModules & codegen::FWMOD_REAL) != 0; }
    bool IsStringOptModSupported() const { return (m_firmwareModules & codegen::FWMOD_STRING) != 0; }
    bool IsMathOptModSupported() const { return (m_firmwareModules & codegen::FWMOD_MATH) != 0; }
    // The string module's copy routine (empty without the module) and whether it takes the declared
    // string length (else the length minus one).
    std::wstring GetStringCopyRoutine(bool& takesDeclaredLength) const;
    // The prototype of a routine of the selected modules; null when none has it (the caller gives 89).
    const PLCOP_FUNTYPESDEF* EmbeddedModule_GetFunctionPrototype(const std::wstring& name) const;
    // The actuals fit the prototype (count and types); false also without a prototype (the caller gives 1814).
    bool CheckActualVsFormalParams(const PLCOP_FUNTYPESDEF* prototype,
                                   const std::vector<const CPlcVar*>& actuals) const;
    // The records of the last embedded-functions query.
    const codegen::CFunctionTable& GetEmbeddedFunctionTable() const { return m_embeddedFunctions; }

    // ---- debug patches ----
    bool IsPatch() const { return m_isPatch; }
    unsigned long GetPatchHookAddress() const { return m_patchHookAddress; }
    // The displaced instructions, lines separated by "\n".
    const std::wstring& GetPatchText() const { return m_patchText; }
    // The bytes the branch back from the patch skips at the hook when the processor's patch knows them
    // better than the displaced lines' size; taken once (-1 afterwards, and without one).
    void SetPatchReturnSize(int bytes) { m_patchReturnSize = bytes; }
    int TakePatchReturnSize()
    {
        const int size = m_patchReturnSize;
        m_patchReturnSize = -1;
        return size;
    }

    // Whether a patch tests its trigger block's enable byte first (default). A breakpoint's patch must not:
    // nobody sets its enable byte, so the test would skip it for ever.
    void SetPatchEnableTest(bool on) { m_patchEnableTest = on; }

    // ---- set-up by the build ----
    CPlcErrors* GetErrorManager() const { return m_errors; }
    void SetModulePreprocessor(CModulePreprocessor* preprocessor) { m_preprocessor = preprocessor; }
    void SetCrossReference(CCrossReference* crossReference) { m_crossReference = crossReference; }
    // Deletes the IL of each POU once its code is generated and listed (a build whose module serves nothing else):
    // the bodies of a large project then never stand in memory beside its code and listings.
    void SetReleaseBodies(bool release) { m_releaseBodies = release; }
    // The double word of the data area that holds the build's debug id; its symbol has this name.
    static constexpr const wchar_t* DebugIdName = L"$$DEBUGID$$";
    const CPlcVar* GetDebugIdVar() const { return m_debugId.get(); }
    // Two cells of the project manager the generator shares (not owned).
    void SetSharedCells(void* first, void* second)
    {
        m_sharedCells[0] = first;
        m_sharedCells[1] = second;
    }
    void SetGeneratorFlag(bool on) { m_generatorFlag = on; }
    bool GetGeneratorFlag() const { return m_generatorFlag; }
    // Texts the generator writes into the listing (slot 0..5).
    void SetText(int slot, const std::wstring& text);
    const std::wstring& GetText(int slot) const;

    // Which variables the initialisation code sets (all without a filter); a refused variable with an
    // initial value gets no code, and the build one warning.
    void SetInitVarFilter(std::function<bool(const CPlcVar*)> filter) { m_initFilter = std::move(filter); }
    // Receives the texts of slots 0-5 as generation reaches its steps: generating, done, linking, done,
    // writing, failed. Empty texts are not sent.
    void SetProgressCallback(std::function<void(const std::wstring&)> callback) { m_progress = std::move(callback); }

    // ---- generation ----
    // Lays out the module and generates all of its code; false when an error was reported.
    bool GenerateCode(const CCompilerOptions& options);

    // ---- results ----
    unsigned long GetStartCodeAddress() const { return m_startAddress; }
    unsigned long GetCodeSize() const;
    unsigned long GetCodeFreeSpace() const;
    int GetNumberOfCodeAreas() const { return 1; }
    bool SetCodeAreaByIndex(int index) { return index == 0; }
    // The accumulated times of the two phases (0 "Resolve references", 1 "Generate instructions").
    bool GetPerformanceTime(int index, std::wstring& name, double& seconds, unsigned long& calls) const;
    unsigned long GetInstructionCount() const { return m_instructionCount; }

    // ---- listing ----
    CListing& GetListing() { return m_listing; }
    void PrintListApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemoId, std::uint32_t fullMemoId);
    // The line PrintListApplicationInfo lists, with its "\n".
    static std::wstring ListApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemoId, std::uint32_t fullMemoId);
    void AddCodeDebugFullIDs(std::uint32_t codeId, std::uint32_t debugMemoId, std::uint32_t memoId);
    void PrintLstSubRoutinesHeader();
    // Lists the name of a routine the processor generates and makes it the routine's address.
    void PrintLstSubRoutineName(const std::wstring& name);

    // ---- used by the processor from inside generation ----
    // Turns the lines assembled since the last call into code at the address: into the code area, the
    // listing (a header line with the instruction text first) and the fast listing.
    bool GetAsmCode(unsigned long address, const std::wstring& typeText, const CSourceRef* sourceRef,
                    const std::wstring& instructionText);
    // A jump to a label of the current POU: assembled at once when the label has its address, else with 0
    // now and again once the walk reaches the label. The line is a printf format taking the distance.
    bool JumpToLabel(CPlcLabel* label, const std::wstring& lineFormat, int pcAdjust);
    // The address of a routine the processor generates itself ("$$MOD"), for calls through
    // AddAsmUnresolved.
    void SetRoutineAddress(const std::wstring& name, unsigned long address) { m_pouAddresses[name] = address; }
    // True when the current instruction has n operands.
    bool GetNumOperands(int n) const;
    int GetNumOperands() const;
    // Bytes written straight into the code area (literal pools, data); listed when a text is given.
    bool CopyCode(const unsigned char* bytes, unsigned long length, unsigned long address, const CSourceRef* sourceRef,
                  const wchar_t* text, long flag);
    // Ownership of the record passes to the framework (the address generator's link table).
    void AddDBLink(DB_LINK_INFO* link);
    void AddFunctionLink(FUNC_LINK_INFO* link);
    // An inconsistency of the generator, reported as an error of the compilation.
    void CodeGenInternalError(const std::wstring& text, const CSourceRef* sourceRef = nullptr);
    // The framework's message rows.
    static const PLCERR_TAB* GetErrTab(std::size_t& count);

    CAssembler* GetAssembler() const { return m_assembler.get(); }
    CAddressGen* GetAddressGen() const { return m_addressGen; }
    CPlcModule* GetModule() const { return m_module; }
    CImgFile* GetImage() const { return m_image; }
    const CCompilerOptions& GetOptions() const { return m_options; }
    CPlcInstr* GetCurrentInstr() const { return m_currentInstr; }
    void SetCurrentInstr(CPlcInstr* instr) { m_currentInstr = instr; }
    // The POU whose code is being generated and its kind (0 program, 3 function block, 4 function).
    CPlcProgram* GetCurrentPOU() const { return m_currentPOU; }
    int GetCurrentPOUKind() const { return m_currentPOUKind; }
    std::size_t GetInstructionContextDepth() const { return m_contexts.size(); }
    // The address of a POU's code; -1 when it has none (yet).
    long GetPOUAddress(const std::wstring& name) const;
    // The handles of the exchange variables ("_" + the variable's name, UDINT), allocated before the
    // initialisation code asks InitHandleVar; owned by the generator.
    CPlcObjList& GetHandleVars() { return m_handleVars; }
    CPlcVar* FindHandleVar(const CPlcVar* exchangeVar) const;

protected:
    // Takes ownership of the processor's assembler.
    void SetAssembler(CAssembler* assembler);

    CPlcModule* m_module = nullptr;
    CAddressGen* m_addressGen = nullptr;
    CImgFile* m_image = nullptr;
    std::unique_ptr<CAllocRealInitValuePolicy> m_initPolicy;
    CPlcErrors* m_errors = nullptr;
    CCompilerOptions m_options;
    CListing m_listing;
    CPlcInstr* m_currentInstr = nullptr;
    CPlcProgram* m_currentPOU = nullptr;
    int m_currentPOUKind = 0;
    // Debug patch: where it hooks and the displaced instructions it runs again.
    unsigned long m_patchHookAddress = 0;
    std::wstring m_patchText;
    std::wstring m_patchComment;
    unsigned long m_patchProjectCodeArea = 0;
    bool m_isPatch = false;
    int m_patchReturnSize = -1;
    bool m_patchEnableTest = true;
    // Set by Thumb-2 (4); the framework keeps it for the processor.
    int m_frameworkWord = 0;
    bool m_unresolvedAddresses = false;

private:
    struct TaskImage;
    struct Segment {
        int pos;
        unsigned long address;
        int size;
    };
    struct Line {
        int pos;
        int size;
        unsigned long address;
        std::wstring text;
        std::wstring comment;
    };
    struct FastEntry {
        CPlcInstr* instr;
        std::wstring module;
        unsigned long address;
        std::wstring typeText;
        std::vector<Line> lines;
    };
    struct PendingJump {
        CPlcLabel* label;
        int jumpId;
        int pcAdjust;
    };
    struct Unresolved {
        std::wstring pou;
        int jumpId;
        int pcAdjust;
        CSourceRef sourceRef;
    };

    void ResetGeneration();
    void Progress(int slot);
    // Error 43 'G' for a query without an image.
    void ThrowWithoutImage(const CImgFile* image) const;
    bool GeneratePOU(CPlcProgram* pou, int kind);
    bool GeneratePOUCode(CPlcProgram* pou, int kind);
    // Runs a block of code generation: an exception becomes its error, and lines it left behind are
    // turned into code.
    bool Guarded(const std::function<bool()>& block);
    // The initialisation blocks (plain, cold start, virtual tables) and the module's offsets of them.
    bool GenerateInitCode();
    // Variables with initial values, in module order: globals (when the target lets us), program data,
    // members of function-block instances once per instance (copies with absolute addresses).
    void CollectInitVars(std::vector<CPlcVar*>& plain, std::vector<CPlcVar*>& retained,
                         std::vector<CPlcVar*>& exchange);
    void CollectInstanceMembers(CPlcVar* instance, int depth, std::vector<CPlcVar*>& out);
    // The function block a variable is an instance of, the structure type of a variable (null otherwise).
    CPlcFunctionBlock* BlockOfInstance(const CPlcVar* var) const;
    CPlcStruct* StructOfVar(const CPlcVar* var) const;
    bool IsComposite(const CPlcVar* var) const;
    // A constant whose value is read from memory (not folded into the code), so it needs its values there.
    bool IsConstantInMemory(const CPlcVar* var) const;
    // Whether a member of the structure (or of one inside it) has an initial value.
    bool StructHasValues(const CPlcStruct& type, int depth) const;
    bool GenerateInitBlock(const std::vector<CPlcVar*>& vars, const std::vector<CPlcVar*>& exchange,
                           unsigned long& address);
    // Task images: the located inputs and outputs the programs of a process-image task use get copies in
    // the data area; while such a program is generated its located variables stand at their copies.
    bool PrepareTasks();
    void SwapImageAddresses(CPlcProgram* program);
    // Per task: its code calling the programs, image code, init code, name and program table.
    bool GenerateTaskCode();
    bool GenerateTask(TaskImage& task);
    CPlcVar* ImageOf(const CPlcVar* located) const;
    // The single-variable copies of the located variables, one after the other.
    bool CopyImages(CPlcObjList& vars, bool output);
    // A patch program's saved-accumulator variable and the test of its trigger block's enable byte, made
    // before the layout; false (error reported) when the program cannot be a patch.
    bool PreparePatch();
    // The enable test ahead of the patch's body: skips to its end while the enable byte is 0.
    bool GeneratePatchPrologue(CPlcProgram* pou);
    // Writes the relocation table behind the code when links were handed over.
    bool WriteRelocationTable(std::uint32_t& offset);
    bool PlaceDebugId();
    // The symbol table of the address generator, when it has one, gets the module's symbols.
    void FillSymbolTable();
    bool GenerateBody(CPlcProgram* pou);
    // Gives the labels standing before instruction index their address and resolves the jumps to them.
    bool PlaceLabels(CPlcProgram* pou, int index, unsigned long address);
    bool SyncCode();
    // Starts the code-generation listing of this generation.
    void StartFastListing();
    // Hands the instructions generated since the last call to the code-generation listing; with `last` also the
    // application's ids, and the tables kept for it go.
    void FeedFastListing(bool last);
    void FillModuleBuffers(std::uint32_t relocTableOffset);
    void OnAssembledLine(int pos, int size);
    bool ReportAddressGenError(const std::wstring& text, const CSourceRef* ref);

    std::unique_ptr<CAssembler> m_assembler;
    std::function<bool(const CPlcVar*)> m_initFilter;
    std::function<void(const std::wstring&)> m_progress;
    CPlcObjList m_handleVars{false, L"Handles"};
    std::vector<std::unique_ptr<CPlcVar>> m_initCopies;
    std::vector<std::unique_ptr<TaskImage>> m_tasks;
    // The tasks of m_tasks that run each program, in their order.
    std::unordered_map<const CPlcProgram*, std::vector<TaskImage*>> m_tasksOf;
    codegen::CFunctionTable m_embeddedFunctions;
    std::vector<std::unique_ptr<CPlcInstr>> m_patchPrologue;
    CPlcProgram* m_patchProgram = nullptr;
    CPlcVar* m_patchSavedAcc = nullptr;
    unsigned m_firmwareModules = 0;
    TaskImage* m_currentTask = nullptr;
    CModulePreprocessor* m_preprocessor = nullptr;
    CCrossReference* m_crossReference = nullptr;
    std::unique_ptr<CPlcVar> m_debugId;
    void* m_sharedCells[2] = {nullptr, nullptr};
    bool m_generatorFlag = false;
    std::wstring m_texts[6];
    std::vector<CInstructionContext*> m_contexts;
    std::vector<Segment> m_segments;
    bool m_segmentsSorted = true; // by address, without overlaps
    std::vector<Line> m_pendingLines;
    std::vector<FastEntry> m_fastEntries;
    std::map<int, std::wstring> m_resolvedLines; // buffer position -> text of a branch resolved later
    std::vector<Unresolved> m_unresolved;
    std::vector<PendingJump> m_labelJumps;
    std::map<std::wstring, unsigned long> m_pouAddresses;
    int m_flushPos = 0;
    int m_listMark = 0;
    int m_asmErrors = 0;
    bool m_codeAreaFull = false;
    unsigned long m_startAddress = 0;
    unsigned long m_instructionCount = 0;
    std::chrono::steady_clock::duration m_times[2] = {};
    unsigned long m_calls[2] = {0, 0};
    std::uint32_t m_ids[3] = {0, 0, 0};
    // Feeding the code-generation listing POU by POU: the module fed last, the jump id before the POU being
    // generated, and the lines fed while their branch still waited (buffer position -> the listing's line and
    // its size), written anew when the branch is resolved.
    std::wstring m_feedModule;
    int m_jumpIdAtPOU = 0;
    struct FedBranch {
        codegen::AsmInstructionData* data;
        int size;
    };
    std::map<int, FedBranch> m_fedBranches;
    // The IL of each POU is deleted once its code is generated and listed (SetReleaseBodies).
    bool m_releaseBodies = false;
};
