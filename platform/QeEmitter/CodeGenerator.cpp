#include "QeEmitter/CodeGenerator.h"

#include <algorithm>
#include <cstring>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/AllocRealInitValuePolicy.h"
#include "QeEmitter/CodeGenerationException.h"
#include "QeEmitter/MessageRows.h"
#include "QeEmitter/symbols/CrossReference.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeLogging/AltTrace.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

const PLCERR_TAB g_frameworkRows[] = {
    {PLCERR_MAKECODE(1, 'G'), L"Wrong number of parameters"},
    {PLCERR_MAKECODE(8, 'G'), L"Access to the variable not allowed"},
    {PLCERR_MAKECODE(15, 'G'), L"Implicit conversion to real"},
    {PLCERR_MAKECODE(24, 'G'), L"The accumulator holds no value"},
    {PLCERR_MAKECODE(33, 'G'), L"No string conversion for this type"},
    {PLCERR_MAKECODE(43, 'G'), L"Invalid actual parameter"},
    {PLCERR_MAKECODE(47, 'G'), L"Instruction not supported"},
    {PLCERR_MAKECODE(48, 'G'), L"Unknown operator"},
    {PLCERR_MAKECODE(50, 'G'), L"Unbalanced parenthesis"},
    {PLCERR_MAKECODE(54, 'G'), L"Invalid modifier"},
    {PLCERR_MAKECODE(55, 'G'), L"Operation not allowed on a boolean"},
    {PLCERR_MAKECODE(57, 'G'), L"Boolean operand required"},
    {PLCERR_MAKECODE(58, 'G'), L"Operation not allowed on a real operand"},
    {PLCERR_MAKECODE(59, 'G'), L"Second operand converted"},
    {PLCERR_MAKECODE(64, 'G'), L"Operation not allowed on a pointer"},
    {PLCERR_MAKECODE(65, 'G'), L"Parameter narrower than its actual value"},
    {PLCERR_MAKECODE(89, 'G'), L"Unknown firmware routine"},
    {PLCERR_MAKECODE(99, 'G'), L"Internal code generation error"},
};

using ulong = unsigned long;

const wchar_t* const g_timeNames[2] = {L"Resolve references", L"Generate instructions"};

const wchar_t* KindWord(int kind)
{
    switch (kind) {
    case 3:
        return L"FUNCTION_BLOCK";
    case 4:
        return L"FUNCTION";
    case 5:
        return L"METHOD";
    default:
        return L"PROGRAM";
    }
}

} // namespace

CCodeGenerator::CCodeGenerator() = default;

CCodeGenerator::CCodeGenerator(CPlcModule* module, CAddressGen* addressGen, CImgFile* image,
                               CAllocRealInitValuePolicy* policy)
    : m_module(module), m_addressGen(addressGen), m_image(image), m_initPolicy(policy)
{}

CCodeGenerator::~CCodeGenerator()
{
    for (CInstructionContext* c : m_contexts)
        delete c;
}

const PLCERR_TAB* CCodeGenerator::GetErrTab(std::size_t& count)
{
    count = std::size(g_frameworkRows);
    return g_frameworkRows;
}

void CCodeGenerator::SetAssembler(CAssembler* assembler)
{
    m_assembler.reset(assembler);
    if (m_assembler == nullptr)
        return;
    m_assembler->SetListing(&m_listing);
    m_assembler->SetLineObserver([this](int pos, int size) { OnAssembledLine(pos, size); });
    m_assembler->SetBranchObserver([this](int pos, const std::wstring& line) { m_resolvedLines[pos] = line; });
    m_assembler->SetErrorHandler([this](int code, const std::wstring& line) {
        ++m_asmErrors;
        CodeGenInternalError(fmt::sprintf(L"assembler error %d in \"%ls\"", code, line));
    });
}

void CCodeGenerator::SetText(int slot, const std::wstring& text)
{
    if (slot >= 0 && slot < 6)
        m_texts[slot] = text;
}

const std::wstring& CCodeGenerator::GetText(int slot) const
{
    static const std::wstring none;
    return slot >= 0 && slot < 6 ? m_texts[slot] : none;
}

// ---- virtual operations: the framework's defaults ----

void CCodeGenerator::InitPatch(unsigned long hookAddress, const std::wstring& displacedText,
                               const std::wstring& displacedComment, unsigned long projectCodeAreaAddress)
{
    m_isPatch = true;
    m_patchHookAddress = hookAddress;
    m_patchText = displacedText;
    m_patchComment = displacedComment;
    m_patchProjectCodeArea = projectCodeAreaAddress;
}

void CCodeGenerator::SetErrorManager(CPlcErrors* errors)
{
    m_errors = errors;
    if (errors == nullptr)
        return;
    qe::emitter::AddMessageRows(*errors, g_frameworkRows, std::size(g_frameworkRows));
    if (m_addressGen != nullptr && m_addressGen->GetErrors() == nullptr)
        m_addressGen->SetErrorsTable(errors);
}

bool CCodeGenerator::EndCodeBlock(unsigned long address, long)
{
    return GetAsmCode(address, L"", nullptr, L"");
}

bool CCodeGenerator::InitProgram(unsigned long address, long, int, bool)
{
    return GetAsmCode(address, L"", nullptr, L"");
}

bool CCodeGenerator::EndProgram(unsigned long address, long accSaveAddress, int, bool)
{
    return EndCodeBlock(address, accSaveAddress);
}

bool CCodeGenerator::InitFunctionBlock(unsigned long address)
{
    return GetAsmCode(address, L"", nullptr, L"");
}

bool CCodeGenerator::EndFunctionBlock(unsigned long address)
{
    return EndCodeBlock(address, -1);
}

bool CCodeGenerator::InitFunction(unsigned long address)
{
    return GetAsmCode(address, L"", nullptr, L"");
}

bool CCodeGenerator::EndFunction(unsigned long address)
{
    return EndCodeBlock(address, -1);
}

bool CCodeGenerator::InitMethod(unsigned long)
{
    throw CCodeGenerationException(CODEGEN_ERR_UNSUPPORTED, L'G',
                                   m_currentInstr != nullptr ? &m_currentInstr->GetSourceRef() : nullptr, L"");
}

bool CCodeGenerator::EndMethod(unsigned long address)
{
    return InitMethod(address);
}

void CCodeGenerator::EmptyInstructionContextStack()
{
    // The records are the generator's until popped.
    for (CInstructionContext* c : m_contexts)
        delete c;
    m_contexts.clear();
}

CInstructionContext* CCodeGenerator::PopInstructionContext()
{
    if (m_contexts.empty())
        return nullptr;
    CInstructionContext* top = m_contexts.back();
    m_contexts.pop_back();
    return top;
}

void CCodeGenerator::PushInstructionContext(CInstructionContext* context)
{
    if (context != nullptr)
        m_contexts.push_back(context);
}

bool CCodeGenerator::CheckEmptyInstructionContextStack()
{
    if (m_contexts.empty())
        return true;
    if (m_errors != nullptr)
        m_errors->AddError(CODEGEN_ERR_PARENTHESIS, L'G', &m_contexts.back()->sourceRef);
    EmptyStack();
    EmptyInstructionContextStack();
    return false;
}

void CCodeGenerator::ActivateAssemblerListing(bool on)
{
    if (on)
        m_listing.Activate();
    if (m_assembler != nullptr)
        m_assembler->SetListing(on ? &m_listing : nullptr);
}

int CCodeGenerator::AddAsmUnresolved(const std::wstring& pouName, const std::wstring& lineFormat, int pcAdjust)
{
    if (m_assembler == nullptr)
        return -1;
    const int id = m_assembler->MemoJump(-1, lineFormat);
    Unresolved u{pouName, id, pcAdjust, {}};
    if (m_currentInstr != nullptr)
        u.sourceRef = m_currentInstr->GetSourceRef();
    m_unresolved.push_back(u);
    m_unresolvedAddresses = true;
    return id;
}

bool CCodeGenerator::GenerateAsmUnresolved()
{
    bool ok = true;
    for (const Unresolved& u : m_unresolved) {
        const long target = GetPOUAddress(u.pou);
        if (target < 0) {
            if (m_errors != nullptr)
                m_errors->AddError(CODEGEN_ERR_UNKNOWN_ROUTINE, L'G', &u.sourceRef, u.pou);
            ok = false;
            continue;
        }
        const unsigned long saved = m_assembler->GetAddr();
        m_assembler->SetAddr(ulong(target));
        ok = m_assembler->JumpTarget(u.jumpId, true, u.pcAdjust) && ok;
        m_assembler->SetAddr(saved);
    }
    m_unresolved.clear();
    m_unresolvedAddresses = false;
    return ok;
}

bool CCodeGenerator::GenerateSubRoutines()
{
    return true;
}

void CCodeGenerator::RestoreExtraContext() {}

void CCodeGenerator::SaveExtraContext() {}

void CCodeGenerator::EmptyStack()
{
    for (CInstructionContext* c : m_contexts)
        delete c;
    m_contexts.clear();
}

bool CCodeGenerator::GetEmbeddedFunctions(CPlcObjList& list, CImgFile* image)
{
    // The firmware's functions can only be told from a target image.
    if (image == nullptr)
        throw CCodeGenerationException(CODEGEN_ERR_BAD_ACTUAL, L'G', nullptr, L"");
    return GetEmbeddedFunctions(list);
}

bool CCodeGenerator::GetEmbeddedFunctions(CPlcObjList&)
{
    return true;
}

bool CCodeGenerator::GetEmbeddedTypes(CPlcObjList&, CImgFile*)
{
    return true;
}

bool CCodeGenerator::GenerateConstant(CPlcVar*)
{
    return true;
}

unsigned long CCodeGenerator::CheckConstAddr(unsigned long address, int size)
{
    if (m_addressGen != nullptr)
        m_addressGen->ManageAlignment(ulong(size), address);
    return address;
}

bool CCodeGenerator::GenerateConst()
{
    return true;
}

bool CCodeGenerator::GenerateTaskName(CPlcTask*)
{
    return true;
}

void CCodeGenerator::AddCurrentLine(const CSourceRef&) {}

bool CCodeGenerator::InitVar(CPlcVar*)
{
    return true;
}

bool CCodeGenerator::InitHandleVar(CPlcVar*)
{
    return true;
}

bool CCodeGenerator::InitVarInitialize(unsigned long address, CPlcObjList*)
{
    return GetAsmCode(address, L"", nullptr, L"");
}

bool CCodeGenerator::EndVarInitialize(unsigned long address)
{
    return EndCodeBlock(address, -1);
}

bool CCodeGenerator::CopyMemo(CPlcVar*, CPlcVar*)
{
    return true;
}

bool CCodeGenerator::GenerateImageCode(CPlcTask*)
{
    return true;
}

bool CCodeGenerator::GenerateSingleInputImageCode(CPlcVar*)
{
    return true;
}

bool CCodeGenerator::GenerateSingleOutputImageCode(CPlcVar*)
{
    return true;
}

bool CCodeGenerator::GenerateMultiInputImageCode(CPlcObjList&)
{
    return true;
}

bool CCodeGenerator::GenerateMultiOutputImageCode(CPlcObjList&)
{
    return true;
}

bool CCodeGenerator::InitGenerateInputImageCode(unsigned long)
{
    return true;
}

bool CCodeGenerator::InitGenerateOutputImageCode(unsigned long)
{
    return true;
}

std::wstring CCodeGenerator::GetInitValueRepresentation(CPlcVar* var, int elem)
{
    if (var == nullptr || elem < 0 || std::size_t(elem) >= var->GetInit().GetCount())
        return L"0";
    const CPlcInitValue& value = var->GetInit()[std::size_t(elem)];
    if (var->IsReal())
        return CPPlcConst::RealConstantName(value.Value, var->GetTypeClass() == TYVAR_LREAL);
    return fmt::sprintf(L"%lld", static_cast<long long>(value.Value));
}

void CCodeGenerator::PrintLstFunctionAllocation(CPlcFunction* function)
{
    if (function == nullptr || !m_listing.IsActive())
        return;
    m_listing.List(fmt::sprintf(L"; PARAMETERS %d BYTES, LOCALS %d BYTES\n", int(function->GetParamAreaSize()),
                                int(function->GetLocalAreaSize())));
    for (CPlcObject* o : function->GetVariableList(true))
        PrintFunctionVarAllocation(static_cast<CPlcVar*>(o));
    if (m_pendingLines.empty())
        m_listMark = m_listing.GetPosition();
}

void CCodeGenerator::PrintLstMethodAllocation(CPlcMethod* method)
{
    if (method == nullptr || !m_listing.IsActive())
        return;
    for (CPlcObject* o : static_cast<CPlcProgram*>(method)->GetVariableList(true))
        PrintMethodVarAllocation(static_cast<CPlcVar*>(o));
    if (m_pendingLines.empty())
        m_listMark = m_listing.GetPosition();
}

void CCodeGenerator::PrintFunctionVarAllocation(CPlcVar* var)
{
    if (var == nullptr)
        return;
    const CPlcAddr& addr = var->GetAddr();
    if (addr.IsInRegister())
        m_listing.List(fmt::sprintf(L";   %ls REGISTER %d\n", var->GetName(), addr.GetRegister()));
    else if (addr.IsBaseRelative())
        m_listing.List(fmt::sprintf(L";   %ls FRAME %+d\n", var->GetName(), addr.GetOffset()));
    else
        m_listing.List(fmt::sprintf(L";   %ls ABSOLUTE %08XH\n", var->GetName(), addr.GetAbsoluteAddress()));
}

void CCodeGenerator::PrintMethodVarAllocation(CPlcVar* var)
{
    PrintFunctionVarAllocation(var);
}

bool CCodeGenerator::BeforeInstructionGeneration()
{
    return true;
}

bool CCodeGenerator::IsConstSpaceAllocRequired()
{
    return false;
}

bool CCodeGenerator::CreateCodeGeneratorSpecificInternalVars(CPlcProgram*)
{
    return true;
}

bool CCodeGenerator::CreateCodeGeneratorSpecificInternalLabels(CPlcProgram*)
{
    return true;
}

bool CCodeGenerator::GetOperandTypes(CPlcInstr* instr, std::vector<int>& types)
{
    types.clear();
    if (instr == nullptr)
        return false;
    for (std::size_t i = 0; i < instr->GetNumOperands(); ++i) {
        CPlcVar* var = instr->GetOperand(i)->GetVar();
        types.push_back(var != nullptr ? var->GetTypeClass() : TYVAR_UNDEF);
    }
    return true;
}

bool CCodeGenerator::FillAddress(CPlcVar* var, unsigned char* buffer, int size)
{
    if (var == nullptr || buffer == nullptr || size < 4 || !var->GetAddr().IsAllocated())
        return false;
    const std::uint32_t address = var->GetAddr().GetAbsoluteAddress();
    for (int i = 0; i < 4; ++i)
        buffer[i] = static_cast<unsigned char>(address >> (8 * i));
    return true;
}

bool CCodeGenerator::FillBuffer(CPlcVar* var, int elem, unsigned char* buffer, int size)
{
    if (var == nullptr || buffer == nullptr || size <= 0)
        return false;
    std::memset(buffer, 0, std::size_t(size));
    if (elem < 0 || std::size_t(elem) >= var->GetInit().GetCount())
        return true;
    const double value = var->GetInit()[std::size_t(elem)].Value;
    std::uint64_t bits = 0;
    if (var->GetTypeClass() == TYVAR_REAL && size >= 4) {
        float f = float(value);
        std::uint32_t w;
        std::memcpy(&w, &f, 4);
        bits = w;
    } else if (var->GetTypeClass() == TYVAR_LREAL && size >= 8) {
        std::memcpy(&bits, &value, 8);
    } else {
        bits = std::uint64_t(static_cast<long long>(value));
    }
    for (int i = 0; i < size && i < 8; ++i)
        buffer[i] = static_cast<unsigned char>(bits >> (8 * i));
    return true;
}

bool CCodeGenerator::SupportDataType(int typeClass)
{
    return typeClass >= TYVAR_BOOL && typeClass <= TYVAR_STRING;
}

bool CCodeGenerator::IsObjectOrientedSupported() const
{
    return false;
}

void CCodeGenerator::CreateOperators(CPlcObjList& list)
{
    struct Row {
        const wchar_t* name;
        int code;
        int inputs;
        int result;
    };
    // Arithmetic and logic take the type of their first input; comparisons give BOOL.
    static const Row rows[] = {
        {L"MOVE", OPT_MOVE, 1, TYVAR_UNDEF}, {L"AND", OPT_AND, 2, TYVAR_UNDEF},
        {L"OR", OPT_OR, 2, TYVAR_UNDEF},     {L"XOR", OPT_XOR, 2, TYVAR_UNDEF},
        {L"ADD", OPT_ADD, 2, TYVAR_UNDEF},   {L"SUB", OPT_SUB, 2, TYVAR_UNDEF},
        {L"MUL", OPT_MUL, 2, TYVAR_UNDEF},   {L"DIV", OPT_DIV, 2, TYVAR_UNDEF},
        {L"MOD", OPT_MOD, 2, TYVAR_UNDEF},   {L"NOT", OPT_NOT, 1, TYVAR_UNDEF},
        {L"GT", OPT_GT, 2, TYVAR_BOOL},      {L"GE", OPT_GE, 2, TYVAR_BOOL},
        {L"EQ", OPT_EQ, 2, TYVAR_BOOL},      {L"NE", OPT_NE, 2, TYVAR_BOOL},
        {L"LE", OPT_LE, 2, TYVAR_BOOL},      {L"LT", OPT_LT, 2, TYVAR_BOOL},
        {L"ADR", OPT_ADDR, 1, TYVAR_DWORD},  {L"SIZEOF", OPT_SIZEOF, 1, TYVAR_UDINT},
    };
    for (const Row& row : rows)
        list.AddTail(new CPlcOperator(row.name, row.code, row.inputs, row.result));
}

// ---- the walk ----

void CCodeGenerator::ResetGeneration()
{
    EmptyStack();
    m_segments.clear();
    m_segmentsSorted = true;
    m_pendingLines.clear();
    m_fastEntries.clear();
    m_resolvedLines.clear();
    m_unresolved.clear();
    m_pouAddresses.clear();
    m_flushPos = 0;
    m_listMark = m_listing.GetPosition();
    m_asmErrors = 0;
    m_codeAreaFull = false;
    m_instructionCount = 0;
    m_currentInstr = nullptr;
    m_currentPOU = nullptr;
    if (m_assembler != nullptr)
        m_assembler->ResetCode();
}

bool CCodeGenerator::GenerateCode(const CCompilerOptions& options)
{
    if (m_module == nullptr || m_addressGen == nullptr || m_assembler == nullptr) {
        ProgramError(__FILE__, __LINE__, L"code generator without module, address generator or assembler");
        return false;
    }
    m_options = options;
    ResetGeneration();
    const int errorsBefore = m_errors != nullptr ? m_errors->NumErrors() : 0;
    ActivateAssemblerListing(options.IsGenerateListing() || m_listing.IsActive());

    if (!m_addressGen->AllocateApplicationDataBlocks(options) || !m_addressGen->AllocateModule(m_module) ||
        !PlaceDebugId())
        return false;
    if (m_crossReference != nullptr)
        m_crossReference->AddDeclarations(*m_module);
    // Literal constants of the module get addresses where the processor cannot load them in place.
    if (IsConstSpaceAllocRequired()) {
        for (CPlcObject* o : m_module->GetConstants()) {
            auto* constant = static_cast<CPlcVar*>(o);
            if (constant->GetAddr().IsAllocated())
                continue;
            if (!m_addressGen->AllocateTargetVar(constant)) {
                m_addressGen->ReportError(constant->GetName());
                return false;
            }
            if (!GenerateConstant(constant))
                return false;
        }
    }
    m_startAddress = m_addressGen->GetCurrentCodeAddr();
    m_assembler->SetAddr(m_startAddress);

    bool ok = true;
    const auto generateStart = std::chrono::steady_clock::now();
    for (CPlcObject* o : m_module->GetPrograms()) {
        auto* program = static_cast<CPlcProgram*>(o);
        if (program->HasBody())
            ok = GeneratePOU(program, 0) && ok;
    }
    for (CPlcObject* o : m_module->GetFunctionBlocks()) {
        auto* block = static_cast<CPlcFunctionBlock*>(o);
        if (block->HasBody())
            ok = GeneratePOU(block, 3) && ok;
        for (CPlcObject* m : block->GetMethods())
            ok = GeneratePOU(static_cast<CPlcProgram*>(m), 5) && ok;
    }
    for (CPlcObject* o : m_module->GetFunctions()) {
        auto* function = static_cast<CPlcFunction*>(o);
        if (function->HasBody())
            ok = GeneratePOU(function, 4) && ok;
    }
    m_currentPOU = nullptr;
    m_currentInstr = nullptr;
    m_assembler->SetAddr(m_addressGen->GetCurrentCodeAddr());
    ok = GenerateSubRoutines() && ok;
    m_times[1] += std::chrono::steady_clock::now() - generateStart;
    ++m_calls[1];

    const auto resolveStart = std::chrono::steady_clock::now();
    ok = GenerateAsmUnresolved() && ok;
    ok = SyncCode() && ok;
    m_times[0] += std::chrono::steady_clock::now() - resolveStart;
    ++m_calls[0];

    FillModuleBuffers();
    if (!m_isPatch)
        FeedFastListing();
    FillSymbolTable();
    if (m_errors != nullptr && m_errors->NumErrors() > errorsBefore)
        ok = false;
    AltTraceInN(1, L"code generation of %ls: %lu instructions, %lu bytes, %ls", m_module->GetName(), m_instructionCount,
                GetCodeSize(), ok ? L"done" : L"failed");
    return ok;
}

bool CCodeGenerator::PlaceDebugId()
{
    // A build keeps the id of its debug state in a double word of the data area; the debugger finds it
    // through the symbol table, so a generation without one (a patch, a query) has none.
    m_debugId.reset();
    if (m_addressGen->GetSymbolTable() == nullptr)
        return true;
    m_debugId = std::make_unique<CPlcVar>(DebugIdName, L"UDINT");
    if (m_addressGen->AllocateTargetVar(m_debugId.get()))
        return true;
    m_addressGen->ReportError(DebugIdName);
    return false;
}

void CCodeGenerator::FillSymbolTable()
{
    CSymbolTable* table = m_addressGen->GetSymbolTable();
    if (table == nullptr)
        return;
    table->AddModule(*m_module, *m_addressGen);
    if (m_debugId != nullptr)
        table->AddVariable(*m_debugId, DebugIdName, L"", m_module, 0, false);
}

bool CCodeGenerator::GeneratePOU(CPlcProgram* pou, int kind)
{
    m_currentPOU = pou;
    m_currentPOUKind = kind;
    m_currentInstr = nullptr;
    const unsigned long address = m_addressGen->GetCurrentCodeAddr();
    m_assembler->SetAddr(address);
    m_pouAddresses[pou->GetName()] = address;
    pou->SetCodeOffset(std::uint32_t(address - m_addressGen->GetCodeAreaAddress()));
    if (m_listing.IsActive()) {
        m_listing.List(fmt::sprintf(L"\n; %ls %ls\n", KindWord(kind), pou->GetName()));
        m_listMark = m_listing.GetPosition();
    }
    if (kind == 4)
        PrintLstFunctionAllocation(static_cast<CPlcFunction*>(pou));
    bool ok = true;
    try {
        switch (kind) {
        case 0:
            ok = InitProgram(address, -1, TYVAR_UNDEF, true);
            break;
        case 3:
            ok = InitFunctionBlock(address);
            break;
        case 4:
            ok = InitFunction(address);
            break;
        default:
            ok = InitMethod(address);
            break;
        }
        ok = GenerateBody(pou) && ok;
        m_currentInstr = nullptr;
        const unsigned long end = m_addressGen->GetCurrentCodeAddr();
        m_assembler->SetAddr(end);
        switch (kind) {
        case 0:
            ok = EndProgram(end, -1, TYVAR_UNDEF, true) && ok;
            break;
        case 3:
            ok = EndFunctionBlock(end) && ok;
            break;
        case 4:
            ok = EndFunction(end) && ok;
            break;
        default:
            ok = EndMethod(end) && ok;
            break;
        }
    } catch (const CCodeGenerationException& e) {
        if (m_errors != nullptr)
            m_errors->AddError(e.GetCode(), e.GetClass(), e.GetSourceRef(), e.GetName());
        ok = false;
    }
    ok = CheckEmptyInstructionContextStack() && ok;
    // Lines a failed block left behind belong to no instruction.
    if (!m_pendingLines.empty())
        ok = GetAsmCode(m_pendingLines.front().address, L"", nullptr, L"") && ok;
    return ok;
}

bool CCodeGenerator::GenerateBody(CPlcProgram* pou)
{
    bool ok = true;
    for (CPlcObject* label : pou->GetLabelList())
        static_cast<CPlcLabel*>(label)->ResetAddress();
    m_labelJumps.clear();
    int index = 0;
    for (CPlcObject* o : pou->GetInstrList()) {
        auto* instr = static_cast<CPlcInstr*>(o);
        m_currentInstr = instr;
        try {
            if (!instr->IsNoCode())
                ok = BeforeInstructionGeneration() && ok;
            instr->SetCodeAddress(m_addressGen->GetCurrentCodeAddr());
            m_assembler->SetAddr(instr->GetCodeAddress());
            ok = PlaceLabels(pou, index++, instr->GetCodeAddress()) && ok;
            if (!instr->IsNoCode()) {
                ok = GenerateInstruction(instr) && ok;
                ++m_instructionCount;
            }
            if (m_crossReference != nullptr)
                m_crossReference->AddInstruction(*pou, *instr);
        } catch (const CCodeGenerationException& e) {
            if (m_errors != nullptr)
                m_errors->AddError(e.GetCode(), e.GetClass(), e.GetSourceRef(), e.GetName());
            ok = false;
        }
    }
    // Labels behind the last instruction stand before the block's end code.
    m_currentInstr = nullptr;
    const unsigned long end = m_addressGen->GetCurrentCodeAddr();
    m_assembler->SetAddr(end);
    ok = PlaceLabels(pou, index, end) && ok;
    for (const PendingJump& jump : m_labelJumps) {
        CodeGenInternalError(fmt::sprintf(L"jump to label %ls that has no place", jump.label->GetName()));
        ok = false;
    }
    m_labelJumps.clear();
    return ok;
}

bool CCodeGenerator::PlaceLabels(CPlcProgram* pou, int index, unsigned long address)
{
    bool ok = true;
    for (CPlcObject* o : pou->GetLabelList()) {
        auto* label = static_cast<CPlcLabel*>(o);
        if (label->GetInstrIndex() != index || label->IsAllocated())
            continue;
        label->SetCodeAddress(address);
        for (auto it = m_labelJumps.begin(); it != m_labelJumps.end();) {
            if (it->label == label) {
                ok = m_assembler->JumpTarget(it->jumpId, true, it->pcAdjust) && ok;
                it = m_labelJumps.erase(it);
            } else {
                ++it;
            }
        }
    }
    return ok;
}

bool CCodeGenerator::JumpToLabel(CPlcLabel* label, const std::wstring& lineFormat, int pcAdjust)
{
    if (label == nullptr || m_assembler == nullptr) {
        CodeGenInternalError(L"jump without a label");
        return false;
    }
    if (label->IsAllocated()) {
        // The distance is known once the branch's size is: assemble it once to learn the size.
        const int id = m_assembler->MemoJump(-1, lineFormat);
        const unsigned long saved = m_assembler->GetAddr();
        m_assembler->SetAddr(label->GetCodeAddress());
        const bool ok = m_assembler->JumpTarget(id, true, pcAdjust);
        m_assembler->SetAddr(saved);
        return ok;
    }
    m_labelJumps.push_back(PendingJump{label, m_assembler->MemoJump(-1, lineFormat), pcAdjust});
    return true;
}

void CCodeGenerator::OnAssembledLine(int pos, int size)
{
    m_pendingLines.push_back(
        Line{pos, size, m_assembler->GetAddr(), m_assembler->GetCurrentLine(), m_assembler->GetComment()});
}

bool CCodeGenerator::GetAsmCode(unsigned long address, const std::wstring& typeText, const CSourceRef* sourceRef,
                                const std::wstring& instructionText)
{
    if (m_assembler == nullptr || m_addressGen == nullptr)
        return false;
    bool ok = m_asmErrors == 0;
    m_asmErrors = 0;
    const unsigned char* buffer = m_assembler->GetCodeBuffer();
    for (const Line& line : m_pendingLines) {
        if (!m_addressGen->WriteCode(line.address, buffer + line.pos, ulong(line.size))) {
            ok = ReportAddressGenError(m_currentPOU != nullptr ? m_currentPOU->GetName() : L"", sourceRef) && false;
            break;
        }
        if (!m_segments.empty() && line.address < m_segments.back().address + ulong(m_segments.back().size))
            m_segmentsSorted = false;
        m_segments.push_back(Segment{line.pos, line.address, line.size});
    }
    if (m_listing.IsActive() && !instructionText.empty()) {
        const int end = m_listing.GetPosition();
        m_listing.SetPosition(m_listMark);
        if (sourceRef != nullptr)
            m_listing.AddLine(fmt::sprintf(L"; %d: %ls\n", sourceRef->GetEffectiveLine() + 1, instructionText));
        else
            m_listing.AddLine(fmt::sprintf(L"; %ls\n", instructionText));
        m_listing.SetPosition(end + 1);
    }
    m_listMark = m_listing.GetPosition();
    if (m_currentInstr != nullptr && m_currentPOU != nullptr && sourceRef == &m_currentInstr->GetSourceRef())
        m_fastEntries.push_back(FastEntry{m_currentInstr, m_currentPOU->GetName(), address, typeText, m_pendingLines});
    m_pendingLines.clear();
    m_flushPos = m_assembler->GetCodeLength();
    return ok;
}

bool CCodeGenerator::ReportAddressGenError(const std::wstring& text, const CSourceRef* ref)
{
    // Once the code area is full every further line fails too; one message says it.
    if (m_codeAreaFull) {
        m_addressGen->SetErrorCode(0);
        return false;
    }
    m_codeAreaFull = m_addressGen->GetErrorCode() == 0 || m_addressGen->GetErrorCode() == ADDRGEN_ERR_CODE_AREA_FULL;
    if (m_addressGen->GetErrorCode() == 0)
        m_addressGen->SetErrorCode(ADDRGEN_ERR_CODE_AREA_FULL);
    m_addressGen->ReportError(text, ref);
    return false;
}

bool CCodeGenerator::SyncCode()
{
    const unsigned char* buffer = m_assembler->GetCodeBuffer();
    for (const Segment& s : m_segments)
        if (!m_addressGen->WriteCode(s.address, buffer + s.pos, ulong(s.size)))
            return ReportAddressGenError(L"", nullptr);
    return true;
}

bool CCodeGenerator::CopyCode(const unsigned char* bytes, unsigned long length, unsigned long address,
                              const CSourceRef* sourceRef, const wchar_t* text, long)
{
    if (m_addressGen == nullptr || bytes == nullptr)
        return false;
    if (!m_addressGen->WriteCode(address, bytes, length))
        return ReportAddressGenError(text != nullptr ? text : L"", sourceRef);
    // Keep assembled code that the bytes overwrite in step, so that a later resync does not undo them.
    if (m_assembler != nullptr) {
        unsigned char* buffer = m_assembler->GetCodeBuffer();
        // Code is normally generated upward, so only the segments around the address need a look.
        auto first = m_segments.begin();
        if (m_segmentsSorted) {
            first = std::lower_bound(m_segments.begin(), m_segments.end(), address,
                                     [](const Segment& s, unsigned long a) { return s.address + ulong(s.size) <= a; });
        }
        for (auto it = first; it != m_segments.end(); ++it) {
            const Segment& s = *it;
            if (m_segmentsSorted && s.address >= address + length)
                break;
            const unsigned long from = std::max(address, s.address);
            const unsigned long to = std::min(address + length, s.address + ulong(s.size));
            if (from < to)
                std::memcpy(buffer + s.pos + (from - s.address), bytes + (from - address), to - from);
        }
    }
    if (text != nullptr && m_listing.IsActive()) {
        std::wstring hex;
        for (unsigned long i = 0; i < length; ++i)
            hex += fmt::sprintf(L"%02X", bytes[i]);
        m_listing.List(fmt::sprintf(L"%08X  %ls\t\t%ls\n", address, hex, text));
        if (m_pendingLines.empty())
            m_listMark = m_listing.GetPosition();
    }
    return true;
}

void CCodeGenerator::FeedFastListing()
{
    codegen::CFastCodeGenerationListing& fast = codegen::CFastCodeGenerationListingUtils::GetInstance();
    fast.Reset(fast.GetProjectFolder());
    fast.SetCodeAreaAddress(m_addressGen->GetCodeAreaAddress());
    std::wstring module;
    for (const FastEntry& e : m_fastEntries) {
        if (e.module != module || module.empty()) {
            module = e.module;
            fast.BeginModule(module);
            if (CPlcProgram* pou = e.instr->GetPOU())
                fast.AddLabels(*pou);
        }
        codegen::AsmInstructionDataList code;
        for (const Line& line : e.lines) {
            // A branch resolved after it was assembled reads as it was assembled last.
            auto resolved = m_resolvedLines.find(line.pos);
            const std::wstring& text = resolved != m_resolvedLines.end() ? resolved->second : line.text;
            codegen::AsmInstructionData& data = code.Add(line.address, text, line.comment);
            m_assembler->WriteAsmImpl(line.size, line.pos, &data);
        }
        fast.AddBlock(*e.instr, e.address, e.typeText, code);
    }
    if (m_ids[0] != 0 || m_ids[1] != 0 || m_ids[2] != 0)
        fast.SetApplicationInfo(m_ids[0], m_ids[1], m_ids[2]);
}

void CCodeGenerator::FillModuleBuffers()
{
    CPlcCodeBuffer buffer;
    buffer.loadAddress = std::uint32_t(m_addressGen->GetCodeAreaAddress());
    buffer.bytes = m_addressGen->GetCode();
    m_module->SetMainCodeBuffer(false, buffer);
}

// ---- results and listing ----

unsigned long CCodeGenerator::GetCodeSize() const
{
    if (m_addressGen == nullptr)
        return 0;
    return m_addressGen->GetCurrentCodeAddr() - std::min(m_startAddress, m_addressGen->GetCurrentCodeAddr());
}

unsigned long CCodeGenerator::GetCodeFreeSpace() const
{
    if (m_addressGen == nullptr)
        return 0;
    const unsigned long end = m_addressGen->GetCodeEnd();
    const unsigned long current = m_addressGen->GetCurrentCodeAddr();
    return end > current ? end - current : 0;
}

bool CCodeGenerator::GetPerformanceTime(int index, std::wstring& name, double& seconds, unsigned long& calls) const
{
    if (index < 0 || index > 1)
        return false;
    name = g_timeNames[index];
    seconds = std::chrono::duration<double>(m_times[index]).count();
    calls = m_calls[index];
    return true;
}

void CCodeGenerator::PrintListApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemoId, std::uint32_t fullMemoId)
{
    m_listing.List(fmt::sprintf(L"; APPLICATION CODE ID %08X, DEBUG MEMORY ID %08X, MEMORY ID %08X\n", codeId,
                                debugMemoId, fullMemoId));
}

void CCodeGenerator::AddCodeDebugFullIDs(std::uint32_t codeId, std::uint32_t debugMemoId, std::uint32_t memoId)
{
    m_ids[0] = codeId;
    m_ids[1] = debugMemoId;
    m_ids[2] = memoId;
    codegen::CFastCodeGenerationListingUtils::GetInstance().SetApplicationInfo(codeId, debugMemoId, memoId);
}

void CCodeGenerator::PrintLstSubRoutinesHeader()
{
    m_listing.List(L"\n; SUBROUTINES\n");
    if (m_pendingLines.empty())
        m_listMark = m_listing.GetPosition();
}

void CCodeGenerator::PrintLstSubRoutineName(const std::wstring& name)
{
    // The routine starts where the next line goes; calls made through AddAsmUnresolved find it there.
    if (m_assembler != nullptr)
        m_pouAddresses[name] = m_assembler->GetAddr();
    m_listing.List(fmt::sprintf(L"; %ls:\n", name));
    if (m_pendingLines.empty())
        m_listMark = m_listing.GetPosition();
}

// ---- helpers for the processor ----

bool CCodeGenerator::GetNumOperands(int n) const
{
    return GetNumOperands() == n;
}

int CCodeGenerator::GetNumOperands() const
{
    return m_currentInstr != nullptr ? int(m_currentInstr->GetNumOperands()) : 0;
}

void CCodeGenerator::AddDBLink(DB_LINK_INFO* link)
{
    if (m_addressGen != nullptr)
        m_addressGen->AddDBLink(link);
    else
        delete link;
}

void CCodeGenerator::AddFunctionLink(FUNC_LINK_INFO* link)
{
    if (m_addressGen != nullptr)
        m_addressGen->AddFunctionLink(link);
    else
        delete link;
}

void CCodeGenerator::CodeGenInternalError(const std::wstring& text, const CSourceRef* sourceRef)
{
    if (sourceRef == nullptr && m_currentInstr != nullptr)
        sourceRef = &m_currentInstr->GetSourceRef();
    AltTraceInN(1, L"internal code generation error: %ls", text);
    if (m_errors != nullptr)
        m_errors->AddError(CODEGEN_ERR_INTERNAL, L'G', sourceRef, text);
    else
        ProgramError(__FILE__, __LINE__, text);
}

long CCodeGenerator::GetPOUAddress(const std::wstring& name) const
{
    auto it = m_pouAddresses.find(name);
    return it == m_pouAddresses.end() ? -1 : long(it->second);
}
