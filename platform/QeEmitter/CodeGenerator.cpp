/*
 * Turns a compiled module into machine code in the address generator's code area. GenerateCode
 * drives the run: data addresses and constants come first, then the code of the programs, function
 * blocks with their methods, and functions, then initialisation code, tasks and subroutines, and
 * last the late branches and the relocation table. The processor-specific operations have defaults
 * here that mostly emit nothing. The assembler fills its own buffer and reports each line to an
 * observer; GetAsmCode moves these pending lines to the code area, and SyncCode copies the buffer
 * again once branches are patched. m_currentPOU, m_currentInstr and m_pendingLines carry the
 * context between the steps, so the assembler has to be set before the run and its address set
 * before each block.
 */
#include "QeEmitter/CodeGenerator.h"

#include <algorithm>
#include <cwctype>
#include <cstring>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/AllocRealInitValuePolicy.h"
#include "QeEmitter/CodeGenerationException.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/MessageRows.h"
#include "QeEmitter/symbols/CrossReference.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeLogging/AltTrace.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PPlcVarDecls.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/RecordPool.h"

namespace {

// The fast listing files code under the POU's name, and the code of an SFC action or transition under the
// code object's path ("MAIN/FILL"), which its instructions' source references carry.
std::wstring FastListingModule(const CPlcInstr& instr, const CPlcProgram& pou)
{
    const std::wstring& path = instr.GetSourceRef().GetPathName();
    // A path without a slash, an empty one included, falls back to the POU's name, so only code of
    // an action or transition is filed apart.
    return path.find(L'/') != std::wstring::npos ? path : pou.GetName();
}

// Each row's key joins a message number with the class letter 'G'. The table has static storage,
// so the pointer handed out by GetErrTab stays usable after the generator is gone.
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
    {PLCERR_MAKECODE(66, 'G'), L"Initial values left out of the initialisation code"},
    {PLCERR_MAKECODE(89, 'G'), L"Unknown firmware routine"},
    {PLCERR_MAKECODE(99, 'G'), L"Internal code generation error"},
};

using ulong = unsigned long;

// PrepareTasks passes over a task with this id: it gets an empty compiled record and no code.
constexpr std::uint16_t NO_TASK_ID = 0xFFFF;

// The index is shared with m_times and m_calls. It does not follow the order of the run, since
// GenerateCode finishes the work timed at index 1 before that at index 0.
const wchar_t* const g_timeNames[2] = {L"Resolve references", L"Generate instructions"};

// Kind 0 and numbers without a case give PROGRAM. GeneratePOUCode switches on the same numbers but
// sends those without a case to InitMethod, so a new kind needs a case in both places.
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

// A task of the module while its code is generated.
struct CCodeGenerator::TaskImage {
    // Belongs to the module; the record only refers to it.
    CPlcTask* task = nullptr;
    // In the order the task names them, which is the order of the calls in the task's cycle and of
    // the entries in its program table. A name that cannot be found leaves no gap.
    std::vector<CPlcProgram*> programs;
    // Located variable and its copy in the task image, in the order the programs use them.
    std::vector<std::pair<CPlcVar*, std::unique_ptr<CPlcVar>>> inputs, outputs;
    // Filled step by step by GenerateImageCode and GenerateTask; GenerateTaskCode then copies it
    // into the task.
    CPlcCompiledTask compiled;
};

CCodeGenerator::CCodeGenerator() = default;

// An image decides at once which optional firmware modules are selected. Without one the selection
// keeps its initial value until EmbeddedModule_Select is called.
CCodeGenerator::CCodeGenerator(CPlcModule* module, CAddressGen* addressGen, CImgFile* image,
                               CAllocRealInitValuePolicy* policy)
    : m_module(module), m_addressGen(addressGen), m_image(image), m_initPolicy(policy)
{
    if (image != nullptr)
        EmbeddedModule_Select(image->HasOptionFlag(CImgFile::CO_REAL_FIRMWARE),
                              image->HasOptionFlag(CImgFile::CO_STRING_FIRMWARE),
                              image->HasOptionFlag(CImgFile::CO_MATH_FIRMWARE), false);
}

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

// Takes ownership of the assembler; a former one is destroyed, and null just drops it. The
// callbacks capture this generator, and code generation relies on them: without the line observer
// no assembled byte would ever reach the code area.
void CCodeGenerator::SetAssembler(CAssembler* assembler)
{
    m_assembler.reset(assembler);
    if (m_assembler == nullptr)
        return;
    m_assembler->SetListing(&m_listing);
    m_assembler->SetLineObserver([this](int pos, int size) { OnAssembledLine(pos, size); });
    m_assembler->SetBranchObserver([this](int pos, const std::wstring& line) {
        // A branch of a POU listed already (a call resolved once every routine has its address): its listed line
        // reads as resolved, its bytes as patched.
        if (auto fed = m_fedBranches.find(pos); fed != m_fedBranches.end()) {
            // The stored pointer leads into the listing's own block, so the line is changed where
            // it stands. The old bytes are cleared before the patched ones are written in, and the
            // entry then goes because the branch waits no longer.
            fed->second.data->SetText(line);
            fed->second.data->Clear();
            m_assembler->WriteAsmImpl(fed->second.size, pos, fed->second.data);
            m_fedBranches.erase(fed);
            return;
        }
        // The line has not been handed to the fast listing yet. Its new text is kept by buffer
        // position, and FeedFastListing uses it in place of the text from the first assembly.
        m_resolvedLines[pos] = line;
    });
    // Errors are counted as well as reported, because this callback cannot return a result to the
    // code that assembled the line. GetAsmCode reads the counter and turns a value above zero into
    // a failed instruction.
    m_assembler->SetErrorHandler([this](int code, const std::wstring& line) {
        ++m_asmErrors;
        CodeGenInternalError(fmt::sprintf(L"assembler error %d in \"%ls\"", code, line));
    });
}

// Slots run from 0 to 5, and other numbers are ignored. Progress shows these texts, and an empty
// one keeps its step silent.
void CCodeGenerator::SetText(int slot, const std::wstring& text)
{
    if (slot >= 0 && slot < 6)
        m_texts[slot] = text;
}

// A slot out of range gives a static empty string, so the returned reference is valid in that case
// too.
const std::wstring& CCodeGenerator::GetText(int slot) const
{
    static const std::wstring none;
    return slot >= 0 && slot < 6 ? m_texts[slot] : none;
}

// ---- virtual operations: the framework's defaults ----

void CCodeGenerator::InitPatch(unsigned long hookAddress, const std::wstring& displacedText,
                               const std::wstring& displacedComment, unsigned long projectCodeAreaAddress)
{
    // Nothing is generated here, but the flag changes the later run: GenerateCode then calls
    // PreparePatch first and leaves out the processor's own constants, the tasks, the
    // initialisation code and the fast listing.
    m_isPatch = true;
    m_patchHookAddress = hookAddress;
    m_patchText = displacedText;
    m_patchComment = displacedComment;
    m_patchProjectCodeArea = projectCodeAreaAddress;
}

// Adds the framework's messages to the table and passes the table on to the address generator, but
// only if that has none yet, so a table set there earlier is kept. Null detaches this generator
// alone.
void CCodeGenerator::SetErrorManager(CPlcErrors* errors)
{
    m_errors = errors;
    if (errors == nullptr)
        return;
    qe::emitter::AddMessageRows(*errors, g_frameworkRows, std::size(g_frameworkRows));
    if (m_addressGen != nullptr && m_addressGen->GetErrors() == nullptr)
        m_addressGen->SetErrorsTable(errors);
}

// There is no exit code by default. The call still matters, because GetAsmCode flushes the lines
// that are pending at the end of the block.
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
    // The -1 says that no accumulator was saved. Only a program's end passes a real address here,
    // and GeneratePOUCode has one only for a patch.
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

// Methods need a processor that overrides this. The exception ends up in GeneratePOUCode, which
// records it as an error and goes on with the next POU, so a module with methods fails without
// stopping the run.
bool CCodeGenerator::InitMethod(unsigned long)
{
    throw CCodeGenerationException(CODEGEN_ERR_UNSUPPORTED, L'G',
                                   m_currentInstr != nullptr ? &m_currentInstr->GetSourceRef() : nullptr, L"");
}

bool CCodeGenerator::EndMethod(unsigned long address)
{
    // Throws the same exception through InitMethod; a processor that supports methods has to
    // override both.
    return InitMethod(address);
}

void CCodeGenerator::EmptyInstructionContextStack()
{
    // The records are the generator's until popped.
    for (CInstructionContext* c : m_contexts)
        delete c;
    m_contexts.clear();
}

// The caller owns the returned record and has to delete it or push it back. An empty stack gives
// null, which is how a closing parenthesis without an opening one shows.
CInstructionContext* CCodeGenerator::PopInstructionContext()
{
    if (m_contexts.empty())
        return nullptr;
    CInstructionContext* top = m_contexts.back();
    m_contexts.pop_back();
    return top;
}

// Takes ownership: records that are never popped are deleted by the functions that empty the stack
// or by the destructor. Null is ignored, so the stack holds no null entries and its top can be
// used without a test.
void CCodeGenerator::PushInstructionContext(CInstructionContext* context)
{
    if (context != nullptr)
        m_contexts.push_back(context);
}

// A record left at the end of a POU is a parenthesis that was never closed. The error points at
// the innermost one, and the stack is emptied so that the next POU starts balanced instead of
// reporting the same parenthesis again.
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

// Switching off only detaches the listing from the assembler. m_listing itself stays active, and
// the headings written directly to it still appear.
void CCodeGenerator::ActivateAssemblerListing(bool on)
{
    if (on)
        m_listing.Activate();
    if (m_assembler != nullptr)
        m_assembler->SetListing(on ? &m_listing : nullptr);
}

// Assembles a branch to a routine by name, for use where the routine may not have an address yet.
// The jump stays open under the returned id until GenerateAsmUnresolved closes it; -1 means there
// is no assembler.
int CCodeGenerator::AddAsmUnresolved(const std::wstring& pouName, const std::wstring& lineFormat, int pcAdjust)
{
    if (m_assembler == nullptr)
        return -1;
    const int id = m_assembler->MemoJump(-1, lineFormat);
    Unresolved u{pouName, id, pcAdjust, {}};
    // Copied rather than referenced: the name is looked up after all POUs are done, when
    // GeneratePOU may have released the instruction already.
    if (m_currentInstr != nullptr)
        u.sourceRef = m_currentInstr->GetSourceRef();
    m_unresolved.push_back(u);
    m_unresolvedAddresses = true;
    return id;
}

// Has to run after the POUs and the subroutines, because only then does every reachable name have
// its entry in m_pouAddresses. A name without one is reported at its call, and the loop goes on so
// that one run shows all the missing routines.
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
        // JumpTarget takes the assembler's current address as the target, so the assembler is
        // moved to the routine for this one call and then put back.
        const unsigned long saved = m_assembler->GetAddr();
        m_assembler->SetAddr(ulong(target));
        ok = m_assembler->JumpTarget(u.jumpId, true, u.pcAdjust) && ok;
        m_assembler->SetAddr(saved);
    }
    // The swap also gives the vector's memory back, which clear() would keep.
    std::vector<Unresolved>().swap(m_unresolved);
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

void CCodeGenerator::ThrowWithoutImage(const CImgFile* image) const
{
    // The firmware's functions and types can only be told from a target image.
    if (image == nullptr)
        throw CCodeGenerationException(CODEGEN_ERR_BAD_ACTUAL, L'G',
                                       m_currentInstr != nullptr ? &m_currentInstr->GetSourceRef() : nullptr,
                                       m_currentInstr != nullptr ? m_currentInstr->GetName() : L"???");
}

// The table is rebuilt on each call: the processor's records first, then those of the image's
// plug-ins, then a function object per record. The overload without an image comes last and lets a
// processor extend the finished list. Without an image the call throws.
bool CCodeGenerator::GetEmbeddedFunctions(CPlcObjList& list, CImgFile* image)
{
    ThrowWithoutImage(image);
    m_embeddedFunctions.Clear();
    AddEmbeddedFunctionRecords(m_embeddedFunctions, *image);
    codegen::CCodeGenUtils::EmbeddedFunctionsAddPluginRecords(m_embeddedFunctions, *image);
    codegen::CCodeGenUtils::CreateFunctions(m_embeddedFunctions, list);
    return GetEmbeddedFunctions(list);
}

bool CCodeGenerator::GetEmbeddedFunctions(CPlcObjList&)
{
    return true;
}

bool CCodeGenerator::GetEmbeddedTypes(CPlcObjList& list, CImgFile* image)
{
    ThrowWithoutImage(image);
    std::vector<std::wstring> names;
    AddEmbeddedTypeNames(names, *image);
    for (const std::wstring& name : names) {
        auto* type = new CPlcType(name);
        type->SetName(name);
        list.AddTail(type);
    }
    return true;
}

void CCodeGenerator::AddEmbeddedFunctionRecords(codegen::CFunctionTable&, CImgFile&) {}

// The default offers the types from BOOL to STRING but leaves out TIME, LREAL and the codes from
// LINT to LWORD. Both range tests lean on the numeric order of the TYVAR_ codes, so a new code
// inserted among them changes what is offered here.
void CCodeGenerator::AddEmbeddedTypeNames(std::vector<std::wstring>& names, CImgFile&)
{
    for (int type = TYVAR_BOOL; type <= TYVAR_STRING; ++type)
        if (type != TYVAR_TIME && (type < TYVAR_LINT || type > TYVAR_LWORD) && type != TYVAR_LREAL)
            names.push_back(CPlcType::GetTypeName(type));
}

void CCodeGenerator::EmbeddedModule_Select(bool real, bool string, bool math, bool)
{
    // Replaces the whole selection rather than adding to it. Real and math without string, for
    // example, give 1 | 0 | 4 = 5, the value GetModulePrototype is searched with.
    m_firmwareModules =
        (real ? codegen::FWMOD_REAL : 0u) | (string ? codegen::FWMOD_STRING : 0u) | (math ? codegen::FWMOD_MATH : 0u);
}

std::wstring CCodeGenerator::GetStringCopyRoutine(bool& takesDeclaredLength) const
{
    // Where the string module cannot be used, the caller gets an empty name together with false
    // and has to copy the text with code of its own.
    takesDeclaredLength = IsStringOptModSupported() && codegen::CCodeGenUtils::StringCopyTakesDeclaredLength();
    return IsStringOptModSupported() ? codegen::CCodeGenUtils::GetStringCopyRoutine() : L"";
}

const PLCOP_FUNTYPESDEF* CCodeGenerator::EmbeddedModule_GetFunctionPrototype(const std::wstring& name) const
{
    return codegen::CCodeGenUtils::GetModulePrototype(m_firmwareModules, name);
}

// A null prototype counts as a mismatch, so the result of EmbeddedModule_GetFunctionPrototype can
// be passed on without a test.
bool CCodeGenerator::CheckActualVsFormalParams(const PLCOP_FUNTYPESDEF* prototype,
                                               const std::vector<const CPlcVar*>& actuals) const
{
    return prototype != nullptr && codegen::CCodeGenUtils::CheckActualVsFormalParams(*prototype, actuals);
}

bool CCodeGenerator::GenerateConstant(CPlcVar*)
{
    return true;
}

bool CCodeGenerator::GenerateCodeConstants()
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

// Characters from 100H upward have no place in 8-bit text and become '?'. A task named "T1" gives
// the three bytes 54H, 31H and 00H, so what follows may start at an address that is not aligned.
bool CCodeGenerator::GenerateTaskName(CPlcTask* task)
{
    if (task == nullptr || m_addressGen == nullptr)
        return false;
    // The name as 8-bit text with its terminating zero, at the current code address.
    std::vector<unsigned char> bytes;
    for (wchar_t c : task->GetName())
        bytes.push_back(c < 0x100 ? static_cast<unsigned char>(c) : '?');
    bytes.push_back(0);
    return CopyCode(bytes.data(), bytes.size(), m_addressGen->GetCurrentCodeAddr(), nullptr,
                    (L"DB \"" + task->GetName() + L"\", 0").c_str(), -1);
}

void CCodeGenerator::AddCurrentLine(const CSourceRef&) {}

// Emits nothing and reports success. GenerateInitBlock calls it once for each variable that has a
// start value, with the assembler already at the current code address.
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

// The first argument is the source and the second the target: an input is copied from the located
// variable to its image, an output from the image to the located variable.
bool CCodeGenerator::CopyMemo(CPlcVar*, CPlcVar*)
{
    return true;
}

// Works only for the task in m_currentTask, since ImageOf searches that task's copies. It makes
// two routines, one that fills the input images and one that writes the output images back, and
// records where each starts.
bool CCodeGenerator::GenerateImageCode(CPlcTask* task)
{
    if (m_currentTask == nullptr || task != m_currentTask->task)
        return false;
    TaskImage& t = *m_currentTask;
    bool ok = true;
    for (int output = 0; output < 2; ++output) {
        CPlcObjList vars(true);
        for (const auto& [located, image] : output ? t.outputs : t.inputs)
            vars.AddTail(located);
        const unsigned long address = m_addressGen->GetCurrentCodeAddr();
        (output ? t.compiled.offOut : t.compiled.offInp) = std::uint32_t(address - m_addressGen->GetCodeAreaAddress());
        if (m_listing.IsActive()) {
            m_listing.List(fmt::sprintf(L"\n; TASK %ls %ls IMAGE\n", task->GetName(), output ? L"OUTPUT" : L"INPUT"));
            m_listMark = m_listing.GetPosition();
        }
        ok = BeforeInstructionGeneration() && ok;
        m_assembler->SetAddr(address);
        ok = (output ? InitGenerateOutputImageCode(address) : InitGenerateInputImageCode(address)) && ok;
        m_assembler->SetAddr(m_addressGen->GetCurrentCodeAddr());
        // With a multi image the processor gets the whole list at once and can join neighbouring
        // variables into one transfer. Otherwise each variable is a copy of its own, with the look
        // ahead before it.
        if (task->GetMultiImage() != 0) {
            ok = (output ? GenerateMultiOutputImageCode(vars) : GenerateMultiInputImageCode(vars)) && ok;
        } else {
            for (CPlcObject* o : vars) {
                ok = BeforeInstructionGeneration() && ok;
                m_assembler->SetAddr(m_addressGen->GetCurrentCodeAddr());
                auto* var = static_cast<CPlcVar*>(o);
                ok = (output ? GenerateSingleOutputImageCode(var) : GenerateSingleInputImageCode(var)) && ok;
            }
        }
        // The address generator holds the true end of the code. The assembler is set to it again
        // before the exit code, because the copies above may have written code by either route.
        m_assembler->SetAddr(m_addressGen->GetCurrentCodeAddr());
        ok = EndCodeBlock(m_addressGen->GetCurrentCodeAddr(), -1) && ok;
    }
    return ok;
}

// A variable that has no copy in the current task's image makes this fail instead of copying from
// an undefined place.
bool CCodeGenerator::GenerateSingleInputImageCode(CPlcVar* var)
{
    CPlcVar* image = ImageOf(var);
    return image != nullptr && CopyMemo(var, image);
}

bool CCodeGenerator::GenerateSingleOutputImageCode(CPlcVar* var)
{
    CPlcVar* image = ImageOf(var);
    return image != nullptr && CopyMemo(image, var);
}

bool CCodeGenerator::GenerateMultiInputImageCode(CPlcObjList& vars)
{
    return CopyImages(vars, false);
}

bool CCodeGenerator::GenerateMultiOutputImageCode(CPlcObjList& vars)
{
    return CopyImages(vars, true);
}

// Shared default of the two multi-image operations: single copies one after the other, each placed
// at the current end of the code. All are tried even after one has failed.
bool CCodeGenerator::CopyImages(CPlcObjList& vars, bool output)
{
    bool ok = true;
    for (CPlcObject* o : vars) {
        m_assembler->SetAddr(m_addressGen->GetCurrentCodeAddr());
        auto* var = static_cast<CPlcVar*>(o);
        ok = (output ? GenerateSingleOutputImageCode(var) : GenerateSingleInputImageCode(var)) && ok;
    }
    return ok;
}

bool CCodeGenerator::InitGenerateInputImageCode(unsigned long)
{
    return true;
}

bool CCodeGenerator::InitGenerateOutputImageCode(unsigned long)
{
    return true;
}

// An element without an initial value reads as "0", which agrees with FillBuffer, where the same
// element gives zero bytes.
std::wstring CCodeGenerator::GetInitValueRepresentation(CPlcVar* var, int elem)
{
    if (var == nullptr || elem < 0 || std::size_t(elem) >= var->GetInit().GetCount())
        return L"0";
    const CPlcInitValue& value = var->GetInit()[std::size_t(elem)];
    // An address initial value ("?x") names the variable whose address is stored.
    if (value.IsAddress())
        return value.String;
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
    // m_listMark is where GetAsmCode inserts the heading of the next instruction. While lines are
    // pending their text stands behind the mark already, and moving it would put the heading below
    // its own code.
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

// The register is asked for first, then the frame, and what remains is taken as absolute. The sign
// of a frame offset is printed, so a parameter at 8 reads "FRAME +8" and a local at -4 reads
// "FRAME -4".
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

// With false, GenerateCode skips the loop that gives the module's literal constants addresses and
// emits their values.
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

// An operand without a variable still gets an entry, TYVAR_UNDEF, so that index i in the result
// stays operand i of the instruction.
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

// Writes the address with its lowest byte first: 00012340H becomes 40 23 01 00. Fewer than four
// bytes of room, or a variable without an address, gives false and leaves the buffer as it was;
// bytes behind the fourth are not touched.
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
    // Zeroed before anything else, so an element without an initial value is a success with a zero
    // value, and bytes behind the eighth are defined.
    std::memset(buffer, 0, std::size_t(size));
    if (elem < 0 || std::size_t(elem) >= var->GetInit().GetCount())
        return true;
    const double value = var->GetInit()[std::size_t(elem)].Value;
    std::uint64_t bits = 0;
    // The bit pattern is needed here, not the number, so it is copied with memcpy. A REAL of 1.5
    // is 3FC00000H and is stored as 00 00 C0 3F.
    if (var->GetTypeClass() == TYVAR_REAL && size >= 4) {
        float f = float(value);
        std::uint32_t w;
        std::memcpy(&w, &f, 4);
        bits = w;
    } else if (var->GetTypeClass() == TYVAR_LREAL && size >= 8) {
        std::memcpy(&bits, &value, 8);
    } else {
        // Going through a signed type keeps the two's complement of negative values. -2 in an INT
        // of two bytes becomes FE FF, because the loop below stores just the low bytes.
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

// There is no call that suits all processors, so the default reports an internal error.
// GenerateTask needs an override for a task that has programs.
bool CCodeGenerator::GenerateProgramCall(CPlcProgram* program)
{
    CodeGenInternalError(fmt::sprintf(L"the processor cannot call program %ls from a task",
                                      program != nullptr ? program->GetName() : L""));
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
    // Positions kept in the segments, the pending lines and the resolved lines all refer to the
    // assembler's buffer. They are dropped in the same call that resets this buffer; one kept from
    // an earlier run would point at other code.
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
    m_handleVars.Reset();
    m_initCopies.clear();
    m_tasks.clear();
    m_tasksOf.clear();
    m_currentTask = nullptr;
    m_patchPrologue.clear();
    m_patchProgram = nullptr;
    m_patchSavedAcc = nullptr;
    if (m_addressGen != nullptr)
        m_addressGen->ClearLinks();
    if (m_assembler != nullptr)
        m_assembler->ResetCode();
}

// Slot 0 is the start, 1 and 2 follow the generation of the code, 3 and 4 the resolving of
// references, and 5 is shown when the run has failed.
void CCodeGenerator::Progress(int slot)
{
    if (m_progress && !GetText(slot).empty())
        m_progress(GetText(slot));
}

// The order is fixed by what each phase needs: code contains data addresses, so allocation comes
// first; calls need every routine's address, so they are closed after the subroutines; the
// relocation table lists links collected on the way, so it is last. Failures up to the preparation
// of the tasks return at once, while later ones only clear the result, so that one run reports as
// many errors as possible.
bool CCodeGenerator::GenerateCode(const CCompilerOptions& options)
{
    if (m_module == nullptr || m_addressGen == nullptr || m_assembler == nullptr) {
        ProgramError(__FILE__, __LINE__, L"code generator without module, address generator or assembler");
        return false;
    }
    m_options = options;
    ResetGeneration();
    // The table may already hold errors of earlier phases. Only those added from here on decide
    // about this run.
    const int errorsBefore = m_errors != nullptr ? m_errors->NumErrors() : 0;
    ActivateAssemblerListing(options.IsGenerateListing() || m_listing.IsActive());

    Progress(0);
    // PreparePatch may add variables to the patch program, so it has to come before
    // AllocateModule, which hands out the addresses. The || chain stops at the first step that
    // fails.
    if ((m_isPatch && !PreparePatch()) || !m_addressGen->AllocateApplicationDataBlocks(options) ||
        !m_addressGen->AllocateModule(m_module) || !PlaceDebugId()) {
        Progress(5);
        return false;
    }
    if (m_crossReference != nullptr)
        m_crossReference->AddDeclarations(*m_module);
    // Literal constants of the module get addresses where the processor cannot load them in place.
    if (IsConstSpaceAllocRequired()) {
        for (CPlcObject* o : m_module->GetConstants()) {
            auto* constant = static_cast<CPlcVar*>(o);
            // A constant that has its address already is left alone, value included.
            if (constant->GetAddr().IsAllocated())
                continue;
            if (!m_addressGen->AllocateTargetVar(constant)) {
                m_addressGen->ReportError(constant->GetName());
                Progress(5);
                return false;
            }
            if (!GenerateConstant(constant)) {
                Progress(5);
                return false;
            }
        }
    }
    // The processor's own constants (texts its code refers to) lie before the code, then its string literals.
    if (!m_isPatch && !GenerateConst()) {
        Progress(5);
        return false;
    }
    if (!GenerateCodeConstants() || (!m_isPatch && !PrepareTasks())) {
        Progress(5);
        return false;
    }
    // GetCodeSize counts from here, so constants written to the code area above are not part of
    // the reported size.
    m_startAddress = m_addressGen->GetCurrentCodeAddr();
    m_assembler->SetAddr(m_startAddress);
    if (!m_isPatch)
        StartFastListing();

    bool ok = true;
    const auto generateStart = std::chrono::steady_clock::now();
    for (CPlcObject* o : m_module->GetPrograms()) {
        auto* program = static_cast<CPlcProgram*>(o);
        if (program->HasBody()) {
            // While a program is generated, its located variables carry the addresses of their
            // image copies, so its code works on the image. The second call swaps them back; the
            // code that copies between image and target needs the real addresses.
            SwapImageAddresses(program);
            // The call stands to the left of && here and in the lines like it. The other way
            // round, the first failure would keep the remaining POUs from being generated and
            // their errors from being reported.
            ok = GeneratePOU(program, 0) && ok;
            SwapImageAddresses(program);
        }
    }
    for (CPlcObject* o : m_module->GetFunctionBlocks()) {
        auto* block = static_cast<CPlcFunctionBlock*>(o);
        if (block->HasBody())
            ok = GeneratePOU(block, 3) && ok;
        // A block's methods are generated even when the block itself has no body.
        for (CPlcObject* m : block->GetMethods())
            ok = GeneratePOU(static_cast<CPlcProgram*>(m), 5) && ok;
    }
    for (CPlcObject* o : m_module->GetFunctions()) {
        auto* function = static_cast<CPlcFunction*>(o);
        if (function->HasBody())
            ok = GeneratePOU(function, 4) && ok;
    }
    // From here on code belongs to no POU. Stale pointers would make GetAsmCode and the error
    // messages assign it to the last one, and that instruction may already have been released.
    m_currentPOU = nullptr;
    m_currentInstr = nullptr;
    if (!m_isPatch) {
        ok = GenerateInitCode() && ok;
        ok = GenerateTaskCode() && ok;
    }
    m_currentPOU = nullptr;
    m_currentInstr = nullptr;
    m_assembler->SetAddr(m_addressGen->GetCurrentCodeAddr());
    ok = GenerateSubRoutines() && ok;
    m_times[1] += std::chrono::steady_clock::now() - generateStart;
    ++m_calls[1];
    // The error count is tested too, because an error can be added by a callback or an override
    // that does not pass a failure back through ok.
    auto stillOk = [&] { return ok && (m_errors == nullptr || m_errors->NumErrors() == errorsBefore); };
    if (stillOk()) {
        Progress(1);
        Progress(2);
    }
    const auto resolveStart = std::chrono::steady_clock::now();
    // Closing the branches changes bytes in the assembler's buffer after GetAsmCode has copied
    // them, so SyncCode has to follow. The table is appended only when both have worked.
    ok = GenerateAsmUnresolved() && ok;
    ok = SyncCode() && ok;
    std::uint32_t relocOffset = 0;
    ok = ok && WriteRelocationTable(relocOffset);
    m_times[0] += std::chrono::steady_clock::now() - resolveStart;
    ++m_calls[0];
    if (stillOk()) {
        Progress(3);
        Progress(4);
    }
    FillModuleBuffers(relocOffset);
    if (!m_isPatch)
        FeedFastListing(true);
    // The code is in the code area now: what only the walk needed goes before the outputs are written, when a
    // build is at its largest (one segment per assembled line, hundreds of thousands in a large project).
    std::vector<Segment>().swap(m_segments);
    m_segmentsSorted = true;
    std::vector<Line>().swap(m_pendingLines);
    FillSymbolTable();
    // An error recorded on the way fails the run even where each step returned true.
    if (m_errors != nullptr && m_errors->NumErrors() > errorsBefore)
        ok = false;
    if (!ok)
        Progress(5);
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

// Needs final addresses and code offsets, so it runs after everything has been placed. Without a
// symbol table there is nothing to do.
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
    const bool ok = GeneratePOUCode(pou, kind);
    // Listed at once: the POU's instructions and their lines need not wait for the end of the generation.
    if (!m_isPatch) {
        FeedFastListing(false);
        if (m_releaseBodies) {
            // The listing must have been fed before this, since its waiting entries point to the
            // instructions released here.
            pou->GetInstrList().Reset();
            // The pages of the records freed so far go back once they fill whole blocks.
            plc::records::HandBackFreeBlocks();
        }
    }
    return ok;
}

bool CCodeGenerator::GeneratePOUCode(CPlcProgram* pou, int kind)
{
    // Jumps with a higher id belong to this POU. FeedFastListing uses the mark to ask only for
    // branches of the POU it is listing.
    m_jumpIdAtPOU = m_assembler->GetLastJumpId();
    m_currentPOU = pou;
    m_currentPOUKind = kind;
    m_currentInstr = nullptr;
    const unsigned long address = m_addressGen->GetCurrentCodeAddr();
    m_assembler->SetAddr(address);
    // Entered under the POU's name so that calls collected by AddAsmUnresolved find it. The map
    // holds the absolute address, while the POU itself keeps the offset from the start of the code
    // area.
    m_pouAddresses[pou->GetName()] = address;
    pou->SetCodeOffset(std::uint32_t(address - m_addressGen->GetCodeAreaAddress()));
    if (m_listing.IsActive()) {
        m_listing.List(fmt::sprintf(L"\n; %ls %ls\n", KindWord(kind), pou->GetName()));
        m_listMark = m_listing.GetPosition();
    }
    if (kind == 4)
        PrintLstFunctionAllocation(static_cast<CPlcFunction*>(pou));
    // A patch keeps the hooked code's accumulator in its saved-accumulator variable.
    long accSave = -1;
    int accType = TYVAR_UNDEF;
    if (pou == m_patchProgram && pou->GetPatchInfo() != nullptr) {
        accType = pou->GetPatchInfo()->resultType;
        if (m_patchSavedAcc != nullptr)
            accSave = long(m_patchSavedAcc->GetAddr().GetAbsoluteAddress());
    }
    bool ok = true;
    // An exception from the entry or exit code ends the POU here. One thrown by an instruction of
    // the body does not get this far: GenerateBody catches it and goes on with the next
    // instruction, so the exit code is still made.
    try {
        switch (kind) {
        case 0:
            ok = InitProgram(address, accSave, accType, true);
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
            ok = EndProgram(end, accSave, accType, true) && ok;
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
    // Stands behind the try block so that it also runs after an exception. Otherwise parentheses
    // left open by a failed POU would be charged to the next one.
    ok = CheckEmptyInstructionContextStack() && ok;
    // Lines a failed block left behind belong to no instruction.
    if (!m_pendingLines.empty())
        ok = GetAsmCode(m_pendingLines.front().address, L"", nullptr, L"") && ok;
    return ok;
}

// Generates the instructions in list order and places each label just before the instruction it
// belongs to. A failed instruction leaves an error and the walk continues, so one run can report
// several.
bool CCodeGenerator::GenerateBody(CPlcProgram* pou)
{
    bool ok = true;
    // Whether a label has an address decides between a backward and a forward jump. An address
    // left from an earlier generation would make a forward jump look like a backward one and send
    // it to old code.
    for (CPlcObject* label : pou->GetLabelList())
        static_cast<CPlcLabel*>(label)->ResetAddress();
    // Cleared before the patch prologue, whose jump to the end of the body has to wait in this
    // list.
    m_labelJumps.clear();
    if (pou == m_patchProgram)
        ok = GeneratePatchPrologue(pou);
    int index = 0;
    for (CPlcObject* o : pou->GetInstrList()) {
        auto* instr = static_cast<CPlcInstr*>(o);
        m_currentInstr = instr;
        try {
            if (!instr->IsNoCode())
                ok = BeforeInstructionGeneration() && ok;
            // Read after the look ahead, which may itself emit code and so move the address. Read
            // earlier, the instruction and its labels would be recorded at that inserted code.
            instr->SetCodeAddress(m_addressGen->GetCurrentCodeAddr());
            m_assembler->SetAddr(instr->GetCodeAddress());
            // The index counts instructions without code as well, because a label stores its
            // position in the whole list. Counting only generated ones would shift every label
            // behind the first such instruction.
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
    // The index now equals the number of instructions. With three of them, numbered 0 to 2, a
    // label at the end carries index 3 and is placed here.
    ok = PlaceLabels(pou, index, end) && ok;
    // What is still waiting aims at a label whose index matched no position in the list. It is
    // reported rather than left with an open target.
    for (const PendingJump& jump : m_labelJumps) {
        CodeGenInternalError(fmt::sprintf(L"jump to label %ls that has no place", jump.label->GetName()));
        ok = false;
    }
    m_labelJumps.clear();
    return ok;
}

// Gives the address to the labels with this index and closes the forward jumps that wait for them.
// Several labels may share one place. The assembler must already stand at the same address, since
// JumpTarget takes its target from there.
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
                // erase returns the entry that follows, so the iterator advances only in the other
                // branch.
                it = m_labelJumps.erase(it);
            } else {
                ++it;
            }
        }
    }
    return ok;
}

// A label that is placed already makes a backward jump, which is closed at once. For any other the
// branch is assembled with an open target and queued, and PlaceLabels closes it when the walk
// reaches the label.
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
        // The assembler is lent the label's address as the jump target and gets its own back, so
        // that the next line follows the branch.
        m_assembler->SetAddr(label->GetCodeAddress());
        const bool ok = m_assembler->JumpTarget(id, true, pcAdjust);
        m_assembler->SetAddr(saved);
        return ok;
    }
    m_labelJumps.push_back(PendingJump{label, m_assembler->MemoJump(-1, lineFormat), pcAdjust});
    return true;
}

// The address, text and comment are copied now because the assembler replaces them with its next
// line. GetAsmCode later writes the bytes to exactly this address, so the observer has to run
// before the assembler moves on.
void CCodeGenerator::OnAssembledLine(int pos, int size)
{
    m_pendingLines.push_back(
        Line{pos, size, m_assembler->GetAddr(), m_assembler->GetCurrentLine(), m_assembler->GetComment()});
}

// Commits the lines assembled since the last call: copies their bytes to the code area, records
// where they lie, puts the instruction's heading above them in the listing and keeps them for the
// fast listing. With no lines pending it still delivers errors the assembler has counted. It
// returns false after such an error or when the code area takes no more.
bool CCodeGenerator::GetAsmCode(unsigned long address, const std::wstring& typeText, const CSourceRef* sourceRef,
                                const std::wstring& instructionText)
{
    if (m_assembler == nullptr || m_addressGen == nullptr)
        return false;
    bool ok = m_asmErrors == 0;
    // Consumed here, so an error fails the block it happened in and not the ones after it.
    m_asmErrors = 0;
    const unsigned char* buffer = m_assembler->GetCodeBuffer();
    for (const Line& line : m_pendingLines) {
        if (!m_addressGen->WriteCode(line.address, buffer + line.pos, ulong(line.size))) {
            ok = ReportAddressGenError(m_currentPOU != nullptr ? m_currentPOU->GetName() : L"", sourceRef) && false;
            break;
        }
        // A line that starts below the end of the last segment breaks the ascending order.
        // CopyCode then has to look through all segments, as a binary search would no longer be
        // correct.
        if (!m_segments.empty() && line.address < m_segments.back().address + ulong(m_segments.back().size))
            m_segmentsSorted = false;
        // A line that follows the last one in the buffer and in the code area extends its segment: one segment
        // per run of code instead of one per line.
        Segment* back = m_segments.empty() ? nullptr : &m_segments.back();
        // Both the buffer position and the address have to continue. With a segment at position
        // 100, address 8000H and size 4, a line at 104 and 8004H with 2 bytes makes it 6 long,
        // while the same line at 8010H opens a new segment.
        if (back != nullptr && line.pos == back->pos + back->size && line.address == back->address + ulong(back->size))
            back->size += line.size;
        else
            m_segments.push_back(Segment{line.pos, line.address, line.size});
    }
    if (m_listing.IsActive() && !instructionText.empty()) {
        // The heading is inserted above code that is listed already. With the mark at 10 and the
        // end at 13, it goes in at 10 and writing resumes at 14, hence the 1 added below.
        const int end = m_listing.GetPosition();
        m_listing.SetPosition(m_listMark);
        if (sourceRef != nullptr)
            m_listing.AddLine(fmt::sprintf(L"; %d: %ls\n", sourceRef->GetEffectiveLine() + 1, instructionText));
        else
            m_listing.AddLine(fmt::sprintf(L"; %ls\n", instructionText));
        m_listing.SetPosition(end + 1);
    }
    m_listMark = m_listing.GetPosition();
    // The pointers are compared, not the positions: only a caller that passes the current
    // instruction's own source reference files an entry. Entry and exit code pass null and stay
    // out of the fast listing.
    if (m_currentInstr != nullptr && m_currentPOU != nullptr && sourceRef == &m_currentInstr->GetSourceRef())
        m_fastEntries.push_back(FastEntry{m_currentInstr, FastListingModule(*m_currentInstr, *m_currentPOU), address,
                                          typeText, std::move(m_pendingLines)});
    // The list may just have been moved from; clear() puts it into a known empty state for the
    // next line.
    m_pendingLines.clear();
    m_flushPos = m_assembler->GetCodeLength();
    return ok;
}

// Always returns false, so callers can return its result directly. A full code area is reported
// once, while an error of another kind is reported each time.
bool CCodeGenerator::ReportAddressGenError(const std::wstring& text, const CSourceRef* ref)
{
    // Once the code area is full every further line fails too; one message says it.
    if (m_codeAreaFull) {
        m_addressGen->SetErrorCode(0);
        return false;
    }
    // A failed write without an error code is taken as a full code area and is given that code, so
    // that the message says something definite.
    m_codeAreaFull = m_addressGen->GetErrorCode() == 0 || m_addressGen->GetErrorCode() == ADDRGEN_ERR_CODE_AREA_FULL;
    if (m_addressGen->GetErrorCode() == 0)
        m_addressGen->SetErrorCode(ADDRGEN_ERR_CODE_AREA_FULL);
    m_addressGen->ReportError(text, ref);
    return false;
}

// Copies every recorded segment from the assembler's buffer again. GetAsmCode copied the bytes
// while forward branches and calls still had open targets; the buffer now holds the final ones.
bool CCodeGenerator::SyncCode()
{
    const unsigned char* buffer = m_assembler->GetCodeBuffer();
    for (const Segment& s : m_segments)
        if (!m_addressGen->WriteCode(s.address, buffer + s.pos, ulong(s.size)))
            return ReportAddressGenError(L"", nullptr);
    return true;
}

// Places finished bytes, such as texts and tables, without the assembler. The text is what the
// listing shows for them, and null keeps them out of it.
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
        // Finds the first segment that ends behind the address. With segments 100H to 110H and
        // 110H to 120H and the address 110H, the first ends exactly there and is skipped.
        if (m_segmentsSorted) {
            first = std::lower_bound(m_segments.begin(), m_segments.end(), address,
                                     [](const Segment& s, unsigned long a) { return s.address + ulong(s.size) <= a; });
        }
        for (auto it = first; it != m_segments.end(); ++it) {
            const Segment& s = *it;
            if (m_segmentsSorted && s.address >= address + length)
                break;
            // The part common to the new bytes and the segment. Four bytes for 108H and a segment
            // from 100H with size 0AH give 108H to 10AH, so two bytes go to the segment's buffer
            // position plus 8.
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

// The listing is a single shared object, so an earlier build's content is removed while its
// project folder is kept. The remembered branches have to go too, as they point into the blocks of
// that content.
void CCodeGenerator::StartFastListing()
{
    codegen::CFastCodeGenerationListing& fast = codegen::CFastCodeGenerationListingUtils::GetInstance();
    fast.Reset(fast.GetProjectFolder());
    fast.SetCodeAreaAddress(m_addressGen->GetCodeAreaAddress());
    m_feedModule.clear();
    m_fedBranches.clear();
}

// Hands the instructions collected since the last call to the fast listing, grouped by module. The
// texts and comments are moved, not copied, so an entry can be fed only once. The last call also
// drops the helper tables and passes on the application ids.
void CCodeGenerator::FeedFastListing(bool last)
{
    codegen::CFastCodeGenerationListing& fast = codegen::CFastCodeGenerationListingUtils::GetInstance();
    // Branches of these instructions that still wait for their target (calls of routines placed later).
    std::vector<int> waiting = m_assembler->GetPendingJumpPositions(m_jumpIdAtPOU);
    // The binary search below depends on this order.
    std::sort(waiting.begin(), waiting.end());
    // If this feed adds even one waiting branch, none of the modules begun in it is stored yet,
    // because the test at the end compares totals and not single modules.
    const std::size_t branchesBefore = m_fedBranches.size();
    std::vector<std::wstring> begun;
    for (FastEntry& e : m_fastEntries) {
        if (e.module != m_feedModule || m_feedModule.empty()) {
            m_feedModule = e.module;
            begun.push_back(m_feedModule);
            fast.BeginModule(m_feedModule);
            if (CPlcProgram* pou = e.instr->GetPOU())
                fast.AddLabels(*pou);
        }
        codegen::AsmInstructionDataList code;
        // Pointers to single lines are kept in m_fedBranches. Reserving the room for all lines
        // first means that adding one need not move those before it.
        code.Reserve(e.lines.size());
        for (Line& line : e.lines) {
            // A branch resolved after it was assembled reads as it was assembled last.
            auto resolved = m_resolvedLines.find(line.pos);
            codegen::AsmInstructionData* data;
            if (resolved != m_resolvedLines.end()) {
                data = &code.Add(line.address, std::move(resolved->second), std::move(line.comment));
                // A resolved text is used once. Removing it keeps the map down to the lines that
                // have not been fed yet.
                m_resolvedLines.erase(resolved);
            } else {
                data = &code.Add(line.address, std::move(line.text), std::move(line.comment));
            }
            m_assembler->WriteAsmImpl(line.size, line.pos, data);
            if (std::binary_search(waiting.begin(), waiting.end(), line.pos))
                m_fedBranches[line.pos] = FedBranch{data, line.size};
        }
        // The entry's lines are the listing's now: each goes as soon as it is fed.
        std::vector<Line>().swap(e.lines);
        // The block takes the list over by move. The pointers in m_fedBranches are used after
        // this, so the lines have to stay where they are.
        fast.AddBlock(*e.instr, e.address, std::move(e.typeText), std::move(code));
    }
    m_fastEntries.clear();
    // The POU's modules are complete; one whose branch still waits keeps its lines, which the branch rewrites.
    if (m_fedBranches.size() == branchesBefore)
        for (const std::wstring& module : begun)
            fast.StoreModule(module);
    // The tables stay alive between POUs, because a branch fed now may be resolved only at the end
    // of the run.
    if (!last)
        return;
    std::vector<FastEntry>().swap(m_fastEntries);
    std::map<int, std::wstring>().swap(m_resolvedLines);
    m_fedBranches.clear();
    m_feedModule.clear();
    if (m_ids[0] != 0 || m_ids[1] != 0 || m_ids[2] != 0)
        fast.SetApplicationInfo(m_ids[0], m_ids[1], m_ids[2]);
}

// Hands the module the finished code together with its load address. A table offset of 0 means
// there is no relocation table. GenerateCode calls this after a failure as well, so its result has
// to be checked before the buffer is used.
void CCodeGenerator::FillModuleBuffers(std::uint32_t relocTableOffset)
{
    CPlcCodeBuffer buffer;
    buffer.loadAddress = std::uint32_t(m_addressGen->GetCodeAreaAddress());
    buffer.relocTableOffset = relocTableOffset;
    buffer.bytes = m_addressGen->GetCode();
    m_module->SetMainCodeBuffer(false, buffer);
}

// ---- results and listing ----

unsigned long CCodeGenerator::GetCodeSize() const
{
    if (m_addressGen == nullptr)
        return 0;
    // The smaller of the two addresses is subtracted, so a current address below the start gives 0
    // and not a huge unsigned number.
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

// Times and call counts add up over all runs of this generator, since ResetGeneration does not
// clear them. Only index 0 and 1 exist, and a caller can count up until it gets false.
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
    m_listing.List(ListApplicationInfo(codeId, debugMemoId, fullMemoId));
}

std::wstring CCodeGenerator::ListApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemoId,
                                                 std::uint32_t fullMemoId)
{
    return fmt::sprintf(L"; APPLICATION CODE ID %08X, DEBUG MEMORY ID %08X, MEMORY ID %08X\n", codeId, debugMemoId,
                        fullMemoId);
}

void CCodeGenerator::AddCodeDebugFullIDs(std::uint32_t codeId, std::uint32_t debugMemoId, std::uint32_t memoId)
{
    // Kept here as well as passed on: a later generation resets the shared listing, and
    // FeedFastListing then enters the ids again from this copy.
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
    // Outside an instruction the number is 0, so the test for a given number is true only for 0
    // there.
    return m_currentInstr != nullptr ? int(m_currentInstr->GetNumOperands()) : 0;
}

void CCodeGenerator::AddDBLink(DB_LINK_INFO* link)
{
    // The link is taken over in either case: it goes to the address generator, or is deleted when
    // there is none. The caller must not use or delete it afterwards. AddFunctionLink follows the
    // same rule.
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

// Looks for the best position it can give: the caller's, then the current instruction's, then the
// header of the current POU, and otherwise none. Without an error table the text goes to
// ProgramError.
void CCodeGenerator::CodeGenInternalError(const std::wstring& text, const CSourceRef* sourceRef)
{
    if (sourceRef == nullptr && m_currentInstr != nullptr)
        sourceRef = &m_currentInstr->GetSourceRef();
    // Outside an instruction (a POU's entry or exit code) the message names the POU at its header.
    CSourceRef pouRef;
    // The substitute reference is declared outside this block because sourceRef points to it until
    // the message has been added.
    if (sourceRef == nullptr && m_currentPOU != nullptr) {
        pouRef.SetSourceName(m_currentPOU->GetName());
        pouRef.SetObject(m_currentPOU);
        pouRef.SetLine(m_currentPOU->GetHeaderLine());
        pouRef.SetDeclText(true);
        sourceRef = &pouRef;
    }
    AltTraceInN(1, L"internal code generation error: %ls", text);
    if (m_errors != nullptr)
        m_errors->AddError(CODEGEN_ERR_INTERNAL, L'G', sourceRef, text);
    else
        ProgramError(__FILE__, __LINE__, text);
}

// -1 means the name has no address yet: a POU enters its address when its code begins, a
// subroutine when its name is listed.
long CCodeGenerator::GetPOUAddress(const std::wstring& name) const
{
    auto it = m_pouAddresses.find(name);
    return it == m_pouAddresses.end() ? -1 : long(it->second);
}

// The handle of an exchange variable is found by name alone: for "Speed" it is "_Speed".
// GenerateInitCode creates the handles, so before that the result is null.
CPlcVar* CCodeGenerator::FindHandleVar(const CPlcVar* exchangeVar) const
{
    if (exchangeVar == nullptr)
        return nullptr;
    return static_cast<CPlcVar*>(m_handleVars.FindEl(L"_" + exchangeVar->GetName()));
}

// ---- initialisation code ----

namespace {

// Compares without regard to case, as names in the source do not depend on it. The sizes are
// compared first because std::equal reads as many characters of b as a has.
bool SameName(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return std::towlower(x) == std::towlower(y); });
}

// No initial value and nothing but zero values both give false. Such variables need no start code,
// since their memory starts at zero.
bool HasNonZeroInit(const CPlcVar* var)
{
    for (const CPlcInitValue& value : var->GetInit().GetValues())
        if (!value.IsZero())
            return true;
    return false;
}

// Lists whose variables live in a program's (or an instance's) own memory.
const PlcVarListKind g_dataLists[] = {PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_LOCAL, PLCVARLIST_GEN,
                                      PLCVARLIST_INTERNAL};

} // namespace

// Uses the type object linked to the variable and looks the type up by name only for a derived
// type without a link. Null means the variable is no block instance.
CPlcFunctionBlock* CCodeGenerator::BlockOfInstance(const CPlcVar* var) const
{
    CPlcObject* type = var->GetBaseObject();
    if (type == nullptr && var->GetTypeClass() == TYVAR_DERIVED)
        type = m_module->FindObject(var->GetTypeName(), PLCOBJ_FUNCTIONBLOCK);
    return type != nullptr && type->GetObjType() == PLCOBJ_FUNCTIONBLOCK ? static_cast<CPlcFunctionBlock*>(type)
                                                                          : nullptr;
}

CPlcStruct* CCodeGenerator::StructOfVar(const CPlcVar* var) const
{
    if (var->GetTypeClass() != TYVAR_DERIVED)
        return nullptr;
    CPlcObject* type = var->GetBaseObject();
    if (type == nullptr)
        type = m_module->FindObject(var->GetTypeName(), PLCOBJ_STRUCT);
    return type != nullptr && type->GetObjType() == PLCOBJ_STRUCT ? static_cast<CPlcStruct*>(type) : nullptr;
}

// Searches nested structures too, so a structure counts when only an inner member has a start
// value. The depth limit ends the recursion if a type should contain itself.
bool CCodeGenerator::StructHasValues(const CPlcStruct& type, int depth) const
{
    for (std::size_t i = 0; i < type.GetMemberCount(); ++i) {
        const CPlcVar* member = type.GetMember(i);
        if (HasNonZeroInit(member))
            return true;
        if (const CPlcStruct* inner = StructOfVar(member); inner != nullptr && depth < 32 && StructHasValues(*inner, depth + 1))
            return true;
    }
    return false;
}

bool CCodeGenerator::IsComposite(const CPlcVar* var) const
{
    return BlockOfInstance(var) != nullptr || StructOfVar(var) != nullptr;
}

bool CCodeGenerator::IsConstantInMemory(const CPlcVar* var) const
{
    // Arrays, structures and texts are read from memory, and so are reals where they have an address; the
    // other constants are immediates.
    return var->IsConstInMemory(StructOfVar(var)) || (var->IsConstant() && (var->IsReal() || var->GetNumElems() > 1));
}

// Breaks an instance or structure down into elementary variables that can be initialised one by
// one. Each member that needs code becomes a copy with its absolute address, and members that are
// composite themselves are broken down in turn from their copy, which already carries the right
// base.
void CCodeGenerator::CollectInstanceMembers(CPlcVar* instance, int depth, std::vector<CPlcVar*>& out)
{
    // Besides the depth limit this turns away bit addresses, to which a member's byte offset
    // cannot be added.
    if (depth > 32 || instance->GetAddr().IsBitAddress())
        return;
    // The members with their offsets in one element: those of a block instance, or of a structure that has
    // initial values of its own or in its type.
    std::vector<CPlcVar*> members;
    std::uint32_t stride = 0;
    if (CPlcFunctionBlock* block = BlockOfInstance(instance)) {
        stride = std::uint32_t(block->GetInstanceSize());
        for (PlcVarListKind kind : g_dataLists)
            for (CPlcObject* o : block->GetVarList(kind)) {
                auto* member = static_cast<CPlcVar*>(o);
                if (member->GetAddr().IsAllocated() && member->GetAddr().IsBaseRelative())
                    members.push_back(member);
            }
    } else if (CPlcStruct* type = StructOfVar(instance)) {
        // Leaves early when neither the variable nor its type has a value other than zero, which
        // saves a copy per member and element of a large array.
        if (!HasNonZeroInit(instance) && !StructHasValues(*type, 0))
            return;
        stride = std::uint32_t(type->GetSize());
        for (std::size_t i = 0; i < type->GetMemberCount(); ++i)
            members.push_back(type->GetMember(i));
    } else {
        return;
    }
    // The variable's own initial values ("fb : Block := (x := 1)") replace those of the members they name.
    auto valueOf = [instance](const CPlcVar& member) -> const CPlcInitValue* {
        for (const CPlcInitValue& value : instance->GetInit().GetValues())
            if (!value.Member.empty() && SameName(value.Member, member.GetName()))
                return &value;
        return nullptr;
    };
    const int count = std::max(1, instance->GetNumElems());
    for (int e = 0; e < count; ++e) {
        // With an instance at 1000H, 20 bytes per element and a member at offset 4, element 2
        // starts at 1000H + 28H = 1028H and its member lies at 102CH.
        const std::uint32_t base = instance->GetAddr().GetAbsoluteAddress() + std::uint32_t(e) * stride;
        const std::wstring prefix = instance->GetName() + (instance->IsArray() ? instance->GetSubscriptString(e) : L"");
        for (CPlcVar* member : members) {
            // An elementary member that starts at zero and is no exchange variable gets no code: it needs no copy
            // (most members of a generated page's block are such).
            if (!member->IsFunctionAccess() && !HasNonZeroInit(member) && !IsComposite(member) &&
                valueOf(*member) == nullptr)
                continue;
            // A copy at the member's absolute address in this element.
            auto copy = std::make_unique<CPlcVar>(*member);
            copy->NameCopy(prefix + L"." + member->GetName());
            // The member's address was an offset in its block. Without clearing the base and the
            // register, the copy would be taken as frame relative even with an absolute address
            // set.
            copy->GetAddr().SetBaseRelative(false);
            copy->GetAddr().SetRegister(-1);
            copy->GetAddr().SetAbsoluteAddress(base + std::uint32_t(member->GetAddr().GetOffset()));
            if (instance->IsRetain())
                copy->SetRetain(true);
            if (const CPlcInitValue* value = valueOf(*member); value != nullptr && !IsComposite(member)) {
                CPlcInitValue own = *value;
                // The value was addressed to a member by name. In the copy it is the variable's
                // own first value, so the name is removed.
                own.Member.clear();
                copy->GetInit().Empty();
                copy->GetInit().AddValue(own);
            }
            CPlcVar* raw = copy.get();
            // m_initCopies owns the copies, and the raw pointers in the lists stay valid while it
            // grows, because only the unique pointers move. They end with the next
            // ResetGeneration.
            m_initCopies.push_back(std::move(copy));
            // Instances and structures are initialised through their members.
            if (!IsComposite(raw))
                out.push_back(raw);
            CollectInstanceMembers(raw, depth + 1, out);
        }
    }
}

// Sorts the variables that need start code into plain and retained ones. Exchange variables are
// gathered in a list of their own and also appear in one of the other two if they have a value.
void CCodeGenerator::CollectInitVars(std::vector<CPlcVar*>& plain, std::vector<CPlcVar*>& retained,
                                     std::vector<CPlcVar*>& exchange)
{
    std::vector<CPlcVar*> all;
    auto take = [&](CPlcVar* var) {
        // Located variables lie in the target's data blocks: only a build whose filter knows which blocks
        // the target initialises itself gives them init code (the filter refuses the others, with the
        // warning). Externals have no memory of their own here; elementary constants are folded into the
        // code, while constants read from memory get their values like initialised variables.
        if ((var->LaysOnDataBlock() && !m_initFilter) || (var->IsConstant() && !IsConstantInMemory(var)) ||
            !var->GetAddr().IsAllocated() || var->GetAddr().IsBaseRelative())
            return;
        // Instances and structures are initialised through their members.
        if (!IsComposite(var))
            all.push_back(var);
        CollectInstanceMembers(var, 0, all);
    };
    // Without global initialisation the target starts the module's globals from its own (zeroed) data;
    // constants in memory have no other way to their values.
    for (CPlcObject* o : m_module->GetGlobalVars())
        if (m_options.IsGlobalInitSupported() || static_cast<CPlcVar*>(o)->IsConstant())
            take(static_cast<CPlcVar*>(o));
    for (CPlcObject* o : m_module->GetPrograms())
        for (PlcVarListKind kind : g_dataLists)
            for (CPlcObject* v : static_cast<CPlcProgram*>(o)->GetVarList(kind))
                take(static_cast<CPlcVar*>(v));
    // The POUs' own constants in memory lie among the globals (the address generator placed them).
    for (CPlcObjList* pous : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions()})
        for (CPlcObject* o : *pous)
            for (CPlcObject* v : static_cast<CPlcProgram*>(o)->GetVarList(PLCVARLIST_CONSTANT))
                take(static_cast<CPlcVar*>(v));

    bool warned = false;
    for (CPlcVar* var : all) {
        // There is no continue here: the handle is needed even when the variable starts at zero,
        // while its value still has to pass the tests below.
        if (var->IsFunctionAccess())
            exchange.push_back(var);
        if (!HasNonZeroInit(var))
            continue;
        if (m_initFilter && !m_initFilter(var)) {
            // One warning stands for all refused variables and names the first of them.
            if (!warned && m_errors != nullptr)
                m_errors->AddWarning(CODEGEN_WARN_INIT_FILTERED, L'G', nullptr, var->GetName());
            warned = true;
            continue;
        }
        (var->IsRetain() ? retained : plain).push_back(var);
    }
}

// Makes one callable routine and returns its start in address. An empty list still gives entry and
// exit code, so each start offset the module stores leads to a complete routine.
bool CCodeGenerator::GenerateInitBlock(const std::vector<CPlcVar*>& vars, const std::vector<CPlcVar*>& exchange,
                                       unsigned long& address)
{
    address = m_addressGen->GetCurrentCodeAddr();
    CPlcObjList objects(true);
    for (CPlcVar* v : vars)
        objects.AddTail(v);
    // Every block starts at the address generator's current address, after the processor's look ahead.
    auto next = [this] {
        const bool ok = BeforeInstructionGeneration();
        m_assembler->SetAddr(m_addressGen->GetCurrentCodeAddr());
        return ok;
    };
    return Guarded([&] {
        bool ok = next();
        ok = InitVarInitialize(address, &objects) && ok;
        // Plain variables first, then the handles of the exchange variables, then the exchange variables'
        // values (written through their handles).
        for (CPlcVar* v : vars)
            if (!v->IsFunctionAccess()) {
                ok = next() && ok;
                ok = InitVar(v) && ok;
            }
        for (CPlcVar* v : exchange) {
            ok = next() && ok;
            ok = InitHandleVar(v) && ok;
        }
        for (CPlcVar* v : vars)
            if (v->IsFunctionAccess()) {
                ok = next() && ok;
                ok = InitVar(v) && ok;
            }
        ok = next() && ok;
        return EndVarInitialize(m_addressGen->GetCurrentCodeAddr()) && ok;
    });
}

// Does for initialisation and task code what GeneratePOUCode does for a POU: a generation error
// becomes a message and a false result, and left-over lines are flushed. Exceptions of other types
// pass through.
bool CCodeGenerator::Guarded(const std::function<bool()>& block)
{
    bool ok = false;
    try {
        ok = block();
    } catch (const CCodeGenerationException& e) {
        if (m_errors != nullptr)
            m_errors->AddError(e.GetCode(), e.GetClass(), e.GetSourceRef(), e.GetName());
    }
    // Lines a failed block left behind belong to no instruction.
    if (!m_pendingLines.empty())
        ok = GetAsmCode(m_pendingLines.front().address, L"", nullptr, L"") && ok;
    return ok;
}

// Runs in three steps: collect the variables, give addresses to the constants and handles their
// code refers to, then emit the plain, the retained and the virtual table block.
bool CCodeGenerator::GenerateInitCode()
{
    std::vector<CPlcVar*> plain, retained, exchange;
    CollectInitVars(plain, retained, exchange);
    bool ok = true;
    // Constants of REAL initial values and the handles get their addresses before any block.
    if (m_initPolicy != nullptr)
        for (const auto* list : {&plain, &retained})
            for (CPlcVar* v : *list)
                if (m_initPolicy->RequiresAlloc(v)) {
                    // One variable may create several constants, so everything appended behind the
                    // old count is emitted.
                    const std::size_t before = m_module->GetConstants().GetCount();
                    if (!m_initPolicy->CreateConstants(*m_module, v, *m_addressGen)) {
                        m_addressGen->ReportError(v->GetName());
                        ok = false;
                        continue;
                    }
                    // The new constants' values go where the processor keeps constants.
                    for (std::size_t i = before; i < m_module->GetConstants().GetCount(); ++i)
                        ok = GenerateConstant(static_cast<CPlcVar*>(m_module->GetConstants()[i])) && ok;
                }
    for (CPlcVar* v : exchange) {
        // A name that occurs twice shares one handle.
        if (FindHandleVar(v) != nullptr)
            continue;
        auto* handle = new CPlcVar(L"_" + v->GetName(), L"UDINT");
        m_handleVars.AddTail(handle);
        if (!m_addressGen->AllocateTargetVar(handle)) {
            m_addressGen->ReportError(handle->GetName());
            ok = false;
        }
    }
    // Stops before any block is emitted, since code made now would refer to constants or handles
    // without addresses.
    if (!ok)
        return false;
    static const wchar_t* const headings[3] = {L"INITIALISATION", L"RETAIN INITIALISATION",
                                               L"VIRTUAL TABLES INITIALISATION"};
    // The third block has no variables, so the framework puts only entry and exit code there.
    const std::vector<CPlcVar*> none;
    unsigned long addresses[3] = {0, 0, 0};
    for (int block = 0; block < 3; ++block) {
        if (m_listing.IsActive()) {
            m_listing.List(fmt::sprintf(L"\n; %ls\n", headings[block]));
            m_listMark = m_listing.GetPosition();
        }
        const std::vector<CPlcVar*>& vars = block == 0 ? plain : block == 1 ? retained : none;
        ok = GenerateInitBlock(vars, block == 0 ? exchange : none, addresses[block]) && ok;
    }
    const unsigned long area = m_addressGen->GetCodeAreaAddress();
    // Stored as offsets from the start of the code area, like the code offsets of the POUs.
    m_module->SetInitOffsets(std::uint32_t(addresses[0] - area), std::uint32_t(addresses[1] - area),
                             std::uint32_t(addresses[2] - area));
    return ok;
}

// ---- relocation table ----

bool CCodeGenerator::WriteRelocationTable(std::uint32_t& offset)
{
    // Zero stays the answer when there are no links or the write fails. A real table cannot be
    // mistaken for it as long as code lies before it in the area.
    offset = 0;
    if (m_addressGen->GetNumLinks() == 0)
        return true;
    m_addressGen->AlignTo(4);
    const unsigned long base = m_addressGen->GetCurrentCodeAddr();
    const bool big = m_options.IsBigEndianCode();
    std::vector<unsigned char> bytes;
    // Writes a number in the byte order of the target's code. 1234H in two bytes becomes 34 12, or
    // 12 34 with big endian code.
    auto put = [&bytes, big](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * (big ? size - 1 - i : i))));
    };
    const auto& memo = m_addressGen->GetMemoLinks();
    const auto& blocks = m_addressGen->GetDBLinks();
    const auto& functions = m_addressGen->GetFunctionLinks();
    // Header (_CIMG_REALLOC_TAB_EX), the three record counts, then the records by kind.
    put(CIMG_REALLOC_TAB_ID, 2);
    put(3, 2);
    put(m_addressGen->GetNumLinks(), 4);
    // The offset of the first record: the header and the three counts of four bytes each. Another
    // count would have to be added here too, or a reader would start in the middle of the counts.
    put(sizeof(_CIMG_REALLOC_TAB_EX) + 12, 4);
    put(m_addressGen->GetCodeAreaAddress(), 4);
    put(m_addressGen->GetDataBase(), 4);
    put(m_addressGen->GetBitDataBase(), 4);
    put(m_addressGen->GetRetainDataBase(), 4);
    put(m_addressGen->GetAuxDataBase(), 4);
    put(m_image != nullptr ? m_image->GetTargetInfo().e.addrFunctionTable : 0, 4);
    put(memo.size(), 4);
    put(blocks.size(), 4);
    put(functions.size(), 4);
    // Eight bytes per record: 4 + 2 + 2.
    for (const _REC_LINK_MEMO& link : memo) {
        put(link.codeOffs, 4);
        put(link.area, 2);
        put(link.index, 2);
    }
    // Twenty bytes per record. The two zero bytes after the single-byte identifier and size bring
    // the next field back to a multiple of four.
    for (const auto& link : blocks) {
        put(std::uint32_t(link->number), 4);
        put(std::uint32_t(link->offset), 4);
        put(link->identifier, 1);
        put(link->size, 1);
        put(0, 2);
        put(std::uint32_t(link->reserved), 4);
        put(std::uint32_t(link->position), 4);
    }
    // Forty bytes per record: the name in a fixed field of 32, then two double words. At most 31
    // bytes are copied into a zeroed field, so the name ends with a zero; the source has to be at
    // least 31 bytes long, however short its text.
    for (const auto& link : functions) {
        char name[32] = {};
        std::memcpy(name, link->name, sizeof(name) - 1);
        bytes.insert(bytes.end(), name, name + sizeof(name));
        put(std::uint32_t(link->value), 4);
        put(std::uint32_t(link->position), 4);
    }
    if (!m_addressGen->WriteCode(base, bytes.data(), bytes.size()))
        return ReportAddressGenError(L"relocation table", nullptr);
    if (m_listing.IsActive())
        m_listing.List(
            fmt::sprintf(L"\n; RELOCATION TABLE %08X, %u LINKS\n", base, unsigned(m_addressGen->GetNumLinks())));
    // Relative to the code area, which is what FillModuleBuffers stores next to the code.
    offset = std::uint32_t(base - m_addressGen->GetCodeAreaAddress());
    return true;
}

// ---- tasks ----

CPlcVar* CCodeGenerator::ImageOf(const CPlcVar* located) const
{
    // Outside GenerateTaskCode no task is current and no variable has an image.
    if (m_currentTask == nullptr)
        return nullptr;
    for (const auto* list : {&m_currentTask->inputs, &m_currentTask->outputs})
        for (const auto& [var, image] : *list)
            if (var == located)
                return image.get();
    return nullptr;
}

// Runs before any POU is generated, for two reasons: the image copies need addresses before
// program code refers to them, and the search walks the instruction lists, which GeneratePOU may
// release later.
bool CCodeGenerator::PrepareTasks()
{
    bool ok = true;
    for (CPlcObject* o : m_module->GetTasks()) {
        auto* task = static_cast<CPlcTask*>(o);
        // Done for every task, those without an id included, so that no offsets of an earlier
        // build remain.
        task->SetCompiled(CPlcCompiledTask());
        if (task->GetID() == NO_TASK_ID)
            continue;
        auto t = std::make_unique<TaskImage>();
        t->task = task;
        for (const std::wstring& name : task->GetPrograms()) {
            auto* program = static_cast<CPlcProgram*>(m_module->FindObject(name, PLCOBJ_PROGRAM));
            if (program == nullptr) {
                if (m_errors != nullptr)
                    m_errors->AddError(CODEGEN_ERR_UNKNOWN_ROUTINE, L'G', nullptr, name);
                ok = false;
                continue;
            }
            t->programs.push_back(program);
        }
        if (task->GetProcessImage() != 0) {
            for (CPlcProgram* program : t->programs) {
                for (CPlcObject* io : program->GetInstrList()) {
                    auto* instr = static_cast<CPlcInstr*>(io);
                    for (std::size_t i = 0; i < instr->GetNumOperands(); ++i) {
                        CPlcVar* var = instr->GetOperand(i)->GetBaseVar();
                        if (var == nullptr || !var->LaysOnDataBlock())
                            continue;
                        // Only located inputs and outputs get an image. Variables at other
                        // locations, such as memory, are used directly.
                        const int kind = var->GetLocation().GetKind();
                        auto& list = kind == LOCVAR_INPUT ? t->inputs : t->outputs;
                        if (kind != LOCVAR_INPUT && kind != LOCVAR_OUTPUT)
                            continue;
                        // A variable used by several instructions or programs of the task gets a
                        // single copy, which all of them share.
                        if (std::any_of(list.begin(), list.end(), [var](const auto& p) { return p.first == var; }))
                            continue;
                        // The image copy: the same type in the data area.
                        auto image = std::make_unique<CPlcVar>(*var);
                        image->SetName(task->GetName() + L"." + var->GetName());
                        // The copy must not keep the original's location or address, or it would
                        // lie on the target's data block itself. It needs no initial value either,
                        // since it takes part in the image copying.
                        image->SetLocation(CLocVar());
                        image->GetAddr().Reset();
                        image->GetInit().Empty();
                        if (!m_addressGen->AllocateTargetVar(image.get())) {
                            m_addressGen->ReportError(image->GetName());
                            return false;
                        }
                        list.emplace_back(var, std::move(image));
                    }
                }
            }
        }
        // The raw pointers stay valid when the record is moved into m_tasks below, because only
        // the owning pointer moves, not the record.
        for (CPlcProgram* program : t->programs)
            m_tasksOf[program].push_back(t.get());
        m_tasks.push_back(std::move(t));
    }
    return ok;
}

// Exchanges the addresses of the located variables with those of their copies, so calling it twice
// restores the first state. GenerateCode has to call it in pairs around a program.
void CCodeGenerator::SwapImageAddresses(CPlcProgram* program)
{
    // The first process-image task that runs the program gives its image (looked up: a task may run thousands).
    const auto tasks = m_tasksOf.find(program);
    if (tasks == m_tasksOf.end())
        return;
    for (TaskImage* t : tasks->second) {
        if (t->task->GetProcessImage() == 0)
            continue;
        for (auto* list : {&t->inputs, &t->outputs})
            for (auto& [located, image] : *list)
                std::swap(located->GetAddr(), image->GetAddr());
        // Only one task's image may be exchanged. If a second one shared a variable, a further
        // swap in the same order would not undo the first, and the variable would end up with a
        // wrong address.
        return;
    }
}

bool CCodeGenerator::GenerateTaskCode()
{
    bool ok = true;
    for (const auto& t : m_tasks) {
        // Set while the task's code is made, because GenerateImageCode and ImageOf work on the
        // current task.
        m_currentTask = t.get();
        ok = Guarded([&] { return GenerateTask(*t); }) && ok;
        // Handed over even after a failure, with whatever offsets had been filled in by then.
        t->task->SetCompiled(t->compiled);
        m_currentTask = nullptr;
    }
    return ok;
}

// Lays out a task's code one part after the other: the cycle, the image copying if the task has a
// process image, the initialisation, the name, and the program table where the target wants one.
// The start of each goes into the compiled record.
bool CCodeGenerator::GenerateTask(TaskImage& t)
{
    CPlcTask* task = t.task;
    const unsigned long area = m_addressGen->GetCodeAreaAddress();
    // Moves the assembler to the end of the code written so far and returns that address. Parts
    // written by CopyCode do not move the assembler themselves, so each part starts with this.
    auto here = [this] {
        const unsigned long address = m_addressGen->GetCurrentCodeAddr();
        m_assembler->SetAddr(address);
        return address;
    };
    auto heading = [this](const std::wstring& text) {
        if (m_listing.IsActive()) {
            m_listing.List(L"\n; " + text + L"\n");
            m_listMark = m_listing.GetPosition();
        }
    };
    m_currentPOU = nullptr;
    m_currentPOUKind = 0;
    t.compiled.exePeriod = task->GetPeriod();
    bool ok = true;

    // The task's cycle: entered as a subroutine like a program, it calls its programs in their order.
    heading(L"TASK " + task->GetName());
    ok = BeforeInstructionGeneration() && ok;
    unsigned long address = here();
    t.compiled.offTask = std::uint32_t(address - area);
    ok = InitProgram(address, -1, TYVAR_UNDEF, true) && ok;
    for (CPlcProgram* program : t.programs) {
        ok = BeforeInstructionGeneration() && ok;
        here();
        ok = GenerateProgramCall(program) && ok;
    }
    ok = EndProgram(here(), -1, TYVAR_UNDEF, true) && ok;

    if (task->GetProcessImage() != 0) {
        here();
        ok = GenerateImageCode(task) && ok;
    }

    // Code the task runs once before its first cycle: nothing of its own yet.
    heading(L"TASK " + task->GetName() + L" INITIALISATION");
    ok = BeforeInstructionGeneration() && ok;
    address = here();
    t.compiled.offInit = std::uint32_t(address - area);
    CPlcObjList none(true);
    ok = InitVarInitialize(address, &none) && ok;
    ok = EndVarInitialize(here()) && ok;

    address = here();
    // Success alone is not enough: the code address must have advanced, or the record would point
    // to a name that was never written. Unlike offTask and offInit, this field holds the absolute
    // address.
    if (GenerateTaskName(task) && m_addressGen->GetCurrentCodeAddr() > address)
        t.compiled.adrProgName = std::uint32_t(address);
    else
        ok = false;

    // The program table of targets with control blocks: one code address per program.
    if (m_image != nullptr && m_image->HasExtendedTasks() && m_image->HasTargetFlag(CImgFile::TF_POU_CONTROL_BLOCKS) &&
        !t.programs.empty()) {
        // The name before it ends at any byte, while the table holds double words.
        m_addressGen->AlignTo(4);
        address = here();
        std::vector<unsigned char> bytes;
        std::wstring text = L"DD";
        for (CPlcProgram* program : t.programs) {
            // A program without generated code has no address; its -1 becomes 0 in the table, so
            // the entry keeps its place and the order still matches the task's programs.
            const std::uint32_t target = std::uint32_t(std::max(0l, GetPOUAddress(program->GetName())));
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<unsigned char>(target >> (8 * (m_options.IsBigEndianCode() ? 3 - i : i))));
            text += L" " + program->GetName();
        }
        if (CopyCode(bytes.data(), bytes.size(), address, nullptr, text.c_str(), -1)) {
            t.compiled.pouControlBlock = std::uint32_t(address);
            t.compiled.numPOUs = std::uint16_t(t.programs.size());
        } else {
            ok = false;
        }
    }
    // Code that follows the data starts on a word boundary again.
    m_addressGen->AlignTo(4);
    return ok;
}

// ---- debug patches ----

bool CCodeGenerator::PreparePatch()
{
    // The patch is the first program with a body. It has to be known before the addresses are
    // given out, because variables may be added to it here.
    for (CPlcObject* o : m_module->GetPrograms())
        if (static_cast<CPlcProgram*>(o)->HasBody()) {
            m_patchProgram = static_cast<CPlcProgram*>(o);
            break;
        }
    if (m_patchProgram == nullptr) {
        CodeGenInternalError(L"a debug patch without its program");
        return false;
    }
    const CPlcProgram::PatchInfo* info = m_patchProgram->GetPatchInfo();
    // Without a data block there is no place for the accumulator or the enable byte, and the patch
    // is generated without them.
    if (info == nullptr || info->dataBlock <= 0)
        return true;
    // The words behind the program's own data: the saved accumulator, the execution counter, the enable byte.
    const int type = info->resultType;
    // Only elementary results from BOOL to LREAL are saved; for other types m_patchSavedAcc stays
    // null and GeneratePOUCode passes -1.
    if (!info->savedAccName.empty() && type >= TYVAR_BOOL && type <= TYVAR_LREAL) {
        // A variable of this name that the program already has is used as it is. Only a new one is
        // checked for its size and placed behind the program's data.
        m_patchSavedAcc = m_patchProgram->FindVariable(info->savedAccName);
        if (m_patchSavedAcc == nullptr) {
            if (CPlcType::NumBits(type) > 32) {
                CodeGenInternalError(fmt::sprintf(L"the accumulator of type %ls does not fit %ls",
                                                  CPlcType::GetTypeName(type), info->savedAccName));
                return false;
            }
            auto* saved = new CPlcVar(info->savedAccName, CPlcType::GetTypeName(type));
            saved->SetLocation(CLocVar(LOCVAR_MEMORY, CLocVar::SizeFromType(type), info->dataBlock, info->dataWords));
            saved->SetClass(VARCLASS_GENERATED);
            m_patchProgram->AddVariable(saved, PLCVARLIST_GEN);
            m_patchSavedAcc = saved;
        }
    }
    if (!m_patchEnableTest)
        return true;
    // The name is derived from the location: with dataWords 10 the byte lies at offset 12 of the
    // data block. The same text serves to find the variable, to create it and to show it in the
    // instruction.
    const std::wstring enableName =
        CLocVar(LOCVAR_MEMORY, LOCSIZE_BYTE, info->dataBlock, info->dataWords + 2).ToString();
    CPlcVar* enable = m_patchProgram->FindVariable(enableName);
    if (enable == nullptr) {
        enable = CPPlcVarDecls::GetAddressVar(enableName);
        if (enable == nullptr) {
            CodeGenInternalError(L"no enable byte " + enableName);
            return false;
        }
        enable->SetClass(VARCLASS_GENERATED);
        m_patchProgram->AddVariable(enable, PLCVARLIST_GEN);
    }
    // The body's end: where the compiler core lets a RET continue.
    auto* end = static_cast<CPlcLabel*>(m_patchProgram->GetLabelList().FindEl(L"$$END"));
    if (end == nullptr) {
        end = new CPlcLabel(L"$$END");
        // An index equal to the number of instructions puts the label behind the last one, where
        // GenerateBody places it before the exit code.
        end->SetInstrIndex(int(m_patchProgram->GetInstrList().GetCount()));
        m_patchProgram->GetLabelList().AddTail(end);
    }
    // Together the two instructions form the test: load the enable byte and jump to the end of the
    // body when it is not set. The exit code still runs, so a disabled patch leaves properly.
    auto load = std::make_unique<CPlcInstr>(L"LD", OPT_LD);
    load->AddOperand(new CPlcOprRef(enable, enableName));
    load->SetText(L"LD\t" + enableName);
    auto skip = std::make_unique<CPlcInstr>(L"JMP", OPT_JMP, true, true);
    skip->AddOperand(new CPlcOprRef(end));
    skip->SetText(L"JMPCN\t" + end->GetName());
    // These instructions are in no instruction list, so their POU has to be set by hand.
    for (auto* instr : {load.get(), skip.get()})
        instr->SetPOU(m_patchProgram);
    m_patchPrologue.push_back(std::move(load));
    m_patchPrologue.push_back(std::move(skip));
    return true;
}

// Generates the enable test ahead of the body. The instructions stay outside the program's list,
// so the label indices GenerateBody counts are not shifted. An exception here is not caught per
// instruction and ends the whole patch in GeneratePOUCode.
bool CCodeGenerator::GeneratePatchPrologue(CPlcProgram*)
{
    bool ok = true;
    for (const auto& instr : m_patchPrologue) {
        m_currentInstr = instr.get();
        ok = BeforeInstructionGeneration() && ok;
        instr->SetCodeAddress(m_addressGen->GetCurrentCodeAddr());
        m_assembler->SetAddr(instr->GetCodeAddress());
        ok = GenerateInstruction(instr.get()) && ok;
    }
    m_currentInstr = nullptr;
    return ok;
}
