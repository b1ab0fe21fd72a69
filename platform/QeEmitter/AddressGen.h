#pragma once
// The address generator: lays out the variables of a module in target memory before code is generated
// (data areas, data blocks, structures, function-block instances, function frames) and keeps what the
// code generator and the build ask of the target's memory afterwards (the code area being filled, the
// firmware functions, the links). A processor plug-in derives from it and replaces the virtual hooks
// below; their order is the order the plug-ins were built against and must not change.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/DataBlock.h"
#include "QeEmitter/DataSpaceAllocators.h"
#include "QeEmitter/DynamicLinkManager.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/RuntimeAddresses.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeTranslator/PlcErrors.h"

class CImgFile;
class CPlcErrors;
class CPlcFunction;
class CPlcFunctionBlock;
class CPlcMethod;
class CPlcModule;
class CPlcObject;
class CPlcProgram;
class CPlcStruct;
class CPlcVar;
class CSymbolTable;

// Messages of the address generator (class 'A').
enum : int {
    ADDRGEN_ERR_BIT_AREA_FULL = 4101,        // bit area exhausted
    ADDRGEN_ERR_DATA_AREA_FULL = 4102,       // data area exhausted
    ADDRGEN_ERR_RETAIN_AREA_FULL = 4103,     // retained data area exhausted
    ADDRGEN_ERR_CODE_AREA_FULL = 4104,       // code area exhausted
    ADDRGEN_ERR_BIT_INDEX = 4105,            // bit index beyond its data block
    ADDRGEN_ERR_NO_DATA_BLOCK = 4106,        // the data block of a located variable does not exist
    ADDRGEN_ERR_BEYOND_DATA_BLOCK = 4107,    // a located variable passes the end of its data block
    ADDRGEN_ERR_NO_FIRMWARE_FUNCTION = 4108, // firmware function missing in the target
    ADDRGEN_ERR_UNKNOWN_TYPE = 4109,         // type of a variable unknown to the layout
    ADDRGEN_ERR_CYCLIC_TYPE = 4110,          // a structure or block contains itself
    ADDRGEN_ERR_FRAME_TOO_LARGE = 4111,      // parameters or locals of a function above 64 KiB
    ADDRGEN_ERR_NESTING_TOO_DEEP = 4113,     // structures or instances nested deeper than MaxTypeNesting
    ADDRGEN_ERR_MISALIGNED_2 = 4152,         // 2-byte variable at an odd address
    ADDRGEN_ERR_MISALIGNED_4 = 4153,         // wider variable not at a multiple of 4
};

class CAddressGen : public CDynamicLinkManager, public CRuntimeAddresses {
public:
    // Structures and block instances nest at most this many levels deep.
    static constexpr int MaxTypeNesting = 32;

    CAddressGen();
    ~CAddressGen() override;

    // ---- virtual hooks (order fixed; AddDBLink, AddFunctionLink, AddMemoLink come first, from the
    // link manager) ----

    // True when the code, grown to the address, no longer fits the code area (the error is set then).
    virtual bool CodeSpaceExhausted(unsigned long address);
    // Where a variable (element elem of an array) lies, in the order the debugger reads it: address,
    // frame offset, size in bytes, bit number, whole value (no bit mask needed), on the stack, bit mask.
    virtual bool GetDataAddress(const CPlcVar* var, int elem, unsigned long& address, long& frameOffset,
                                unsigned long& size, int& bitNumber, bool& wholeValue, bool& onStack,
                                unsigned long& bitMask);
    // The bytes the target stores for FALSE and TRUE.
    virtual void GetBoolValues(unsigned char& falseValue, unsigned char& trueValue);
    // Lays out parameters, result and locals of a function; the frame word is set.
    virtual bool FunctionAllocation(CPlcFunction* function);
    // The same, only when the function is not yet allocated unless force is set.
    virtual bool FunctionAllocation(CPlcFunction* function, bool force);
    virtual bool MethodAllocation(CPlcMethod* method);
    // Whether tasks copy their inputs and outputs through a process image unless the project says.
    virtual int DefaultProcessImagePolicy();
    virtual void InitFunctionAllocation(CPlcProgram* pou);
    virtual void EndFunctionAllocation(CPlcProgram* pou);
    // Places a variable with an absolute address (global and program variables, FB instances).
    virtual bool AllocateTargetVar(CPlcVar* var);
    // Moves the variable's address by bytes and bits (array elements, members).
    virtual void AddVariableOffsets(CPlcVar* var, long byteOffset, long bitOffset);
    // Byte-addressed little-endian memory that the debugger can read in blocks.
    virtual bool HasPCCompatibleMemoryOrganization();
    // Takes the areas, the function access table and the bit area of the image.
    virtual void SetTargetAddrs(const CImgFile& image);
    // Bytes of one element of the variable; -1 for a variable in the bit area.
    virtual long GetDataSize(const CPlcVar* var);
    // The compiler error list; the generator's messages are added to its table.
    virtual void SetErrorsTable(CPlcErrors* errors);
    // Bytes of the whole variable (all elements).
    virtual long NumBytes(const CPlcVar* var);
    // Address units per byte (2 when memory is addressed by 16-bit words).
    virtual int ByteMultiplier();
    // Rounds the address up for a variable of the size (natural alignment up to 4 bytes).
    virtual void ManageAlignment(unsigned long size, unsigned long& address);
    // False (and the error number) when the variable's address breaks the processor's alignment.
    virtual bool CheckAlignment(const CPlcVar* var, int& error);
    virtual bool AllocateFunctionBlockVar(CPlcFunctionBlock* block, CPlcVar* var);
    // Temporaries of a block live in a stack frame; sets the block's frame size.
    virtual bool AllocateFunctionBlockTmpVars(CPlcFunctionBlock* block);
    virtual bool AllocateFunctionBlockFramePointer(CPlcFunctionBlock* block);
    virtual bool AllocateAutoRetainVar(CPlcVar* var);
    virtual bool AllocateAutoNonRetainVar(CPlcVar* var);
    // Frame layout of a function or method without a processor rule: parameters, then locals upward from
    // the frame register.
    virtual bool AllocateFrame(CPlcProgram* pou);
    virtual bool EndFunctionBlockAllocation(CPlcFunctionBlock* block);
    virtual bool EndStructAllocation(CPlcStruct* structure);
    // A member whose type must be laid out first (nested blocks and structures).
    virtual bool AllocateFunctionBlockVarLater(CPlcFunctionBlock* block, CPlcVar* var);
    virtual bool AllocateStructVarLater(CPlcStruct* structure, CPlcVar* var);
    virtual bool HasBitArea();
    // Gives a BOOL variable the next bit of the bit area.
    virtual bool GetBitAddr(CPlcVar* var);
    // A bit variable located in a data block.
    virtual bool AllocateBitDataBlock(CPlcVar* var, const CDataBlock& block);
    // Byte offset and bit of a bit index inside a data block.
    virtual bool ComputeBitDataBlockOffset(const CPlcVar* var, const CDataBlock& block, unsigned long& byteOffset,
                                           int& bit);
    // A variable in a handle block; true when the processor took care of it.
    virtual bool ManageHandleVar(CPlcVar* var, const CDataBlock& block);
    virtual bool ExceedsDataBlockLimit(const CPlcVar* var, const CDataBlock& block);
    // Bits a BOOL takes in memory.
    virtual int GetBoolDataSize();

    // ---- set-up ----
    void SetSymbolTable(CSymbolTable* table) { m_symbolTable = table; }
    CSymbolTable* GetSymbolTable() const { return m_symbolTable; }
    // The table of the build an incremental build starts from.
    void SetActualSymbolTable(CSymbolTable* table) { m_actualSymbolTable = table; }
    CSymbolTable* GetActualSymbolTable() const { return m_actualSymbolTable; }
    // Derived types are looked up here when a variable does not point at its type object.
    void SetModule(CPlcModule* module) { m_module = module; }
    CPlcModule* GetModule() const { return m_module; }
    CPlcErrors* GetErrors() const { return m_errors; }
    // Reserves the code headers at the start of the code area.
    bool AllocateHeaders(unsigned long size);
    void AddDataBlockRec(const _DATABLOCKREC_EXT& record, bool fromImage);
    void AddDataBlockRec(const _DATABLOCKREC_EXT& record, int fromImage) { AddDataBlockRec(record, fromImage != 0); }
    // A block the application declares (project data block).
    void AddApplicationDataBlock(const _DATABLOCKREC_EXT& record);
    // Places the project's own data blocks in the data area (area 'I' inputs, 'Q'/'O' outputs, others
    // memory; element letters 'B' 1, 'W' 2, 'D' 4, 'L' 8 bytes); a block the image already has is kept.
    bool AllocateApplicationDataBlocks(const CCompilerOptions& options);
    void AddFunctionRec(const _PLCIEC_FCNREC& function);
    // Forgets the data blocks and function records of the bound image; the application's blocks stay.
    void DropImageTables();
    const std::vector<CDataBlock>& GetDataBlocks() const { return m_dataBlocks; }
    const std::vector<_PLCIEC_FCNREC>& GetFunctionRecs() const { return m_functions; }
    // Binds to an image: every later load hands its tables here.
    CImgTableSink* GetTableSink() { return &m_sink; }
    void SetPointerRegister(int reg) { m_pointerReg = reg; }
    int GetPointerRegister() const { return m_pointerReg; }
    // Registers of base-relative addresses: function-block instances, function frames, the stack.
    void SetFunctionBlockRegister(int reg) { m_fbReg = reg; }
    int GetFunctionBlockRegister() const { return m_fbReg; }
    void SetFrameRegister(int reg) { m_frameReg = reg; }
    int GetFrameRegister() const { return m_frameReg; }
    void SetStackRegister(int reg) { m_stackReg = reg; }
    int GetStackRegister() const { return m_stackReg; }
    void SetCodeAddressedByWords(bool on) { m_codeByWords = on; }
    bool IsCodeAddressedByWords() const { return m_codeByWords; }
    void SetDataAddressedByWords(bool on) { m_dataByWords = on; }
    bool IsDataAddressedByWords() const { return m_dataByWords; }
    void SetSymbolContextMarkedForLookup(bool on) { m_symbolContextLookup = on; }
    bool IsSymbolContextMarkedForLookup() const { return m_symbolContextLookup; }
    void SetServesDebugging(bool on) { m_servesDebugging = on; }
    bool ServesDebugging() const { return m_servesDebugging; }
    // The allocators of the data areas (owned by the caller, usually the plug-in's constructor); without
    // them the generator uses its own.
    void SetAllocators(CTightIncrementalAllocator* variables, CFirstFitDataSpaceManager* holes);

    // ---- layout ----
    // Lays out the variables of a whole module: block types, structures, globals, programs, functions.
    bool AllocateModule(CPlcModule* module);
    // Instance size of a block (members relative to the instance); false on failure (error set).
    bool FunctionBlockAllocation(CPlcFunctionBlock* block);
    // Size of a structure and its members' offsets.
    bool StructAllocation(CPlcStruct* structure);
    // Bytes of one element of a type (BOOL counted by GetBoolDataSize); -1 when unknown.
    long ElementSize(const CPlcVar* var);
    // The size the alignment rule is asked with: 1 for BOOL and STRING, the widest member (up to 4) for
    // structures and blocks, else the element size.
    long AlignmentSize(const CPlcVar* var);
    // Class 1 inputs, 2 outputs, 0 others.
    bool FindDataBlock(int blockClass, int index, CDataBlock& block) const;
    const CDataBlock* FindDataBlock(int blockClass, int index) const;
    // 1 read, 2 write: whether the variable may be accessed so.
    bool AccessVar(const CPlcVar* var, int mode) const;

    // ---- watch expressions, resolved against the symbol table ----
    // A parser of the expression, owned by the caller: 4096 a path of exactly one symbol, 4136 an array
    // named without subscripts (the placeholders are in the parsed string), 4138 unknown, 4134 several
    // symbols, 4097 not a path. With the context marked for lookup, the first part must be a name of the
    // context or a POU of the table.
    CVarParser* BuildParseList(const std::wstring& expression);
    // The variable (the element, for an array element) the expression names, placed where it lies; null
    // unless the expression names exactly one symbol. The generator keeps one variable per expression
    // (asking again refreshes it) until it is destroyed. A generator that serves debugging gives it the
    // symbol's relocation record, moved to the element.
    CPlcVar* GetVariableAddress(const std::wstring& expression);
    CSymbolContext& GetSymbolContext() { return m_symbolContext; }

    // ---- code area ----
    unsigned long GetCurrentCodeAddr() const { return m_codeCurrent; }
    void SetCurrentCodeAddr(unsigned long address) { m_codeCurrent = address; }
    unsigned long GetCodeEnd() const { return GetAreaEnd(AreaCode); }
    unsigned long GetMaxCodeSize() const { return GetAreaSize(AreaCode); }
    unsigned long GetCodeAreaAddress() const { return GetCodeBase(); }
    // Pads the code with zeros up to a multiple of n.
    void AlignTo(unsigned long n);
    // Offset of a code address in the code buffer (-1 outside it).
    long CodeByteOffset(unsigned long address) const;
    // Copies code bytes in; the current address moves behind them when they pass it. False when they leave
    // the code area (error set).
    bool WriteCode(unsigned long address, const unsigned char* bytes, unsigned long length);
    // Reads code bytes back; false for bytes not written.
    bool ReadCode(unsigned long address, unsigned char* bytes, unsigned long length) const;
    // The code from the code area's start to the current address.
    const std::vector<unsigned char>& GetCode() const { return m_code; }
    void ResetCode();

    // ---- firmware functions ----
    // Address of a firmware function, -1 when the target lacks it (names compare without case).
    long GetTargetFunction(const std::wstring& name) const;
    bool HasFunctAccessTable() const { return m_hasFunctionTable; }
    // Absolute address of the function's slot in the function access table; -1 without the table or
    // function.
    long GetAbsFunctionTableAddress(const std::wstring& name) const;
    // Adds the error for a missing firmware function.
    void ReportMissingFunction(const std::wstring& name, const CSourceRef* ref = nullptr);

    // ---- reports ----
    unsigned long GetUsedDataSize() const;
    unsigned long GetFreeDataSpace() const;
    unsigned long GetFreeDataExtSpace() const { return m_auxAllocator.GetFree(); }
    unsigned long GetFreeBitDataSpace() const;
    unsigned long GetFreeRitenDataSpace() const { return m_retainAllocator.GetFree(); }

    // ---- errors ----
    // The last error of the generator (0 none); set by the hooks, reported by the framework.
    int GetErrorCode() const { return m_errorCode; }
    void SetErrorCode(int code) { m_errorCode = code; }
    // Adds the pending error (class 'A') with the text to the error list, then clears it.
    void ReportError(const std::wstring& text, const CSourceRef* ref = nullptr);
    // The generator's message rows.
    static const PLCERR_TAB* GetErrTab(std::size_t& count);

protected:
    // The object (structure or block) a derived variable's type names; null when none.
    CPlcObject* ResolveType(const CPlcVar* var) const;
    // Every variable of the function's frame has its place.
    bool FrameVarsPlaced(CPlcProgram* pou) const;
    // Allocates bytes in the data area (holes first); false when full.
    bool AllocateData(unsigned long size, unsigned long& address);
    // A located variable in its data block.
    bool AllocateDataBlockVar(CPlcVar* var);
    AlignmentRule Alignment();
    void Fail(int code, const CPlcVar* var);

    CPlcErrors* m_errors = nullptr;
    CSymbolTable* m_symbolTable = nullptr;
    CSymbolTable* m_actualSymbolTable = nullptr;
    CPlcModule* m_module = nullptr;
    std::vector<CDataBlock> m_dataBlocks;
    std::vector<_PLCIEC_FCNREC> m_functions;
    CTightIncrementalAllocator* m_dataAllocator;
    CFirstFitDataSpaceManager* m_holes;
    CTightIncrementalAllocator m_auxAllocator;
    CTightIncrementalAllocator m_retainAllocator;
    unsigned long m_bitArea = 0;    // bytes of the bit area (0: none)
    unsigned long m_bitCurrent = 0; // next bit of the bit area, counted from its start
    std::vector<unsigned char> m_code;
    unsigned long m_codeCurrent = 0;
    unsigned long m_functionTable = 0;
    bool m_hasFunctionTable = false;
    int m_pointerReg = -1;
    int m_fbReg = -1;
    int m_frameReg = -1;
    int m_stackReg = -1;
    bool m_codeByWords = false;
    bool m_dataByWords = false;
    bool m_symbolContextLookup = false;
    bool m_servesDebugging = false;
    bool m_skipAlignmentCheck = false;
    int m_errorCode = 0;
    std::wstring m_errorName;
    CSymbolContext m_symbolContext;
    std::map<std::wstring, std::unique_ptr<CPlcVar>> m_watchVars;

private:
    class TableSink : public CImgTableSink {
    public:
        explicit TableSink(CAddressGen& owner) : m_owner(owner) {}
        void AddDataBlockRec(const _DATABLOCKREC_EXT& block, bool fromImage) override
        {
            m_owner.AddDataBlockRec(block, fromImage);
        }
        void AddFunctionRec(const _PLCIEC_FCNREC& function) override { m_owner.AddFunctionRec(function); }
        void DropImageTables() override { m_owner.DropImageTables(); }

    private:
        CAddressGen& m_owner;
    };
    // Lays out the structure or block a member's type names, when not done yet.
    bool AllocateNested(CPlcObject* type, const CPlcVar* var);
    // A structure or block whose layout begins: false (error set) when it is under way already (it contains
    // itself) or the nesting is too deep. LeaveLayout ends what EnterLayout began.
    bool EnterLayout(const CPlcObject* type);
    void LeaveLayout();
    // Whether a structure or block member of the type (at any depth) has a type whose layout is under way.
    bool LeadsIntoLayoutChain(const CPlcObject* type, std::vector<const CPlcObject*>& seen) const;
    bool PlaceMember(CPlcVar* var, int& size);

    TableSink m_sink{*this};
    CTightIncrementalAllocator m_ownDataAllocator;
    CFirstFitDataSpaceManager m_ownHoles;
    int m_depth = 0;
    std::vector<const CPlcObject*> m_layoutChain;
};

namespace codegen {
// An address generator that only receives the tables of an image while it loads, so that the caller can
// take the image's data blocks and firmware functions from it.
class CThrowAwayAddressGen : public CAddressGen {
public:
    CThrowAwayAddressGen() = default;
};
} // namespace codegen
