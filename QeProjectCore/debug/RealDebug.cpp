/*
 * Turns the text of a patch program into target code and hooks it over instructions of the running
 * project. GetAsmInfo finds the instructions the hook displaces, and SetCodePos and SetTrigger
 * store the place. Compile then builds a small module around the text, resolves it against the
 * addresses in m_image and generates code for the slot; DownloadPatch sends that code. The hook is
 * written by InstallPatch, which has to come after the download, or the target would branch into a
 * slot without its code. Target access goes through m_comm under a lock, and m_installed records
 * whether the hook is in.
 */
#include "QeProjectCore/debug/RealDebug.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/Assembler.h"
#include "QeEmitter/CodeGenerator.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/debug/RealDebManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcVar.h"

// The image is only borrowed at this point; it must outlive the patch unless AdoptImage takes it
// over.
CAbstractRealDebug::CAbstractRealDebug(CRealDebManager* manager, CImgFile* image) : m_manager(manager), m_image(image)
{}

CAbstractRealDebug::~CAbstractRealDebug() = default;

CPrjManager* CAbstractRealDebug::GetPrjManager() const
{
    return m_manager != nullptr ? m_manager->GetOwner() : nullptr;
}

// Makes the patch the owner of its image and points m_image at it. An image adopted earlier is
// freed, so pointers to it must not be kept.
void CAbstractRealDebug::AdoptImage(std::unique_ptr<CImgFile> image)
{
    m_ownedImage = std::move(image);
    m_image = m_ownedImage.get();
}

// The number is stored even without a window, so a caller can still learn why a step failed.
void CAbstractRealDebug::Report(int message, const std::wstring& argument)
{
    m_lastMessage = message;
    if (m_msgWindow == nullptr)
        return;
    const std::wstring text =
        argument.empty() ? qe::store::LoadString(message) : qe::store::FormatString(message, argument);
    m_msgWindow->ShowText(text, prj::MB_ICONERROR);
}

void CAbstractRealDebug::Trace(const std::wstring& text) const
{
    if (m_outWindow != nullptr)
        m_outWindow->AddText(text);
}

// Tries the private folder, then the project's temporary folder. If neither is known the bare name
// comes back, which is relative to the current directory.
std::wstring CAbstractRealDebug::TempFile(const std::wstring& name) const
{
    // The facade's own folder: the work files have fixed names, and two programs (or two facades) compiling
    // patches at once in the shared temporary folder would write and remove each other's files.
    CPrjManager* prj = GetPrjManager();
    if (prj == nullptr)
        return name;
    const std::wstring& folder = prj->GetPrivateTempFolder();
    if (!folder.empty())
        return (std::filesystem::path(folder) / name).wstring();
    if (prj->GetTempDir().empty())
        return name;
    return (std::filesystem::path(prj->GetTempDir()) / name).wstring();
}

std::wstring CAbstractRealDebug::FormatVarName(const std::wstring& path)
{
    return CPlcOprRef::GetSingleElementVariableIdentifier(path);
}

// Only stores the place. GeneratePatch later assembles this instruction text at this address to
// get its length, so both must describe the same code.
bool CAbstractRealDebug::SetTrigger(std::uint32_t patchAddress, const std::wstring& instruction,
                                    const std::wstring& comment)
{
    m_patchAddress = patchAddress;
    m_instruction = instruction;
    m_comment = comment;
    return true;
}

void CAbstractRealDebug::SetCodePos(int line, const std::wstring& module)
{
    m_line = line;
    m_ref.clear();
    m_module = module;
    m_moduleObject = nullptr;
    if (CPrjManager* prj = GetPrjManager()) {
        // An action "PRG/ACT" belongs to its program.
        const std::wstring pou = module.substr(0, module.find(L'/'));
        m_moduleObject = prj->FindObj(pou.c_str(), nullptr, nullptr, 0xFFEFFEFFu, false);
    }
}

// The other overload clears m_ref, so the label has to be set after that call.
void CAbstractRealDebug::SetCodePos(const std::wstring& label, int line, const std::wstring& module)
{
    SetCodePos(line, module);
    m_ref = label;
}

std::wstring CAbstractRealDebug::GetCodePosString() const
{
    return m_module + L"#" + (m_line >= 0 ? std::to_wstring(m_line) : m_ref);
}

// Collects whole instructions from the line on until they cover the size of the hook. For a hook
// of 4 bytes on a line with one instruction of 2 bytes, covered is 2 after the first block; the
// next block must start at address + 2, and its first 2-byte instruction completes the 4. Address
// and type come from the first block. On failure the texts and bytes may be partly filled, so
// callers must drop them.
bool CAbstractRealDebug::GetAsmInfo(codegen::CFastCodeGenerationListing& listing, int line, const std::wstring& module,
                                    const codegen::FastListingRuntimeAddresses* runtime, unsigned long& address,
                                    std::wstring& instruction, std::wstring& comment, CPlcType& type,
                                    std::vector<std::uint8_t>* bytes) const
{
    if (line < 0 || module.empty() || !listing.Seek(module, line))
        return false;
    codegen::CFastCodeGenerationBlock block;
    if (!listing.GetNextBlock(block, runtime) || !block.SupportsRealDebug() || block.GetCode().empty())
        return false;
    address = block.GetStartAddress();
    type = block.GetResultType();
    instruction.clear();
    comment.clear();
    if (bytes != nullptr)
        bytes->clear();
    // At least one byte is asked for, so a patch size of 0 still takes one instruction.
    const unsigned long needed = std::max(1u, GetPatchSize());
    unsigned long covered = 0;
    bool first = true;
    // Adds one instruction to all outputs in step. Texts are joined by a line break with none at
    // the end, so that instruction and comment keep matching lines.
    auto take = [&](const codegen::AsmInstructionData& item) {
        instruction += (first ? L"" : L"\n") + item.GetText();
        comment += (first ? L"" : L"\n") + item.GetComment();
        covered += static_cast<unsigned long>(item.GetSize());
        // The listing keeps an instruction's bytes as a little-endian read of its address gives them, most
        // significant first: in memory they lie the other way round.
        if (bytes != nullptr)
            bytes->insert(bytes->end(), item.GetBytes().rbegin(), item.GetBytes().rend());
        first = false;
    };
    for (;;) {
        const codegen::AsmInstructionDataList& code = block.GetCode();
        for (std::size_t i = 0; i < code.size(); ++i) {
            // One-line patches take the instructions the hook needs; the others every line of a block.
            if (m_firstLineOnly && covered >= needed)
                break;
            take(code[i]);
        }
        if (covered >= needed)
            return true;
        // The hook reaches into the code of the following line: it must follow without a gap and be
        // hookable, or the restore would not give back what the hook took.
        if (!listing.GetNextBlock(block, runtime) || !block.SupportsRealDebug() ||
            block.GetStartAddress() != address + covered)
            return false;
    }
}

namespace {
bool IsBlankOrTab(wchar_t c)
{
    return c == L' ' || c == L'\t';
}
} // namespace

// Splits a listing line into address, instruction and comment. In "1234 4A B0", tab, "MOV R0,R1",
// tab, "; load", the address is 0x1234, the text between address and tab is skipped, the
// instruction is "MOV R0,R1" and the comment is "; load" with its semicolon. A line without a tab
// between its texts is refused, although address and comment may already be set by then.
bool CAbstractRealDebug::ParseLine(const std::wstring& line, unsigned long& address, std::wstring& instruction,
                                   std::wstring& comment)
{
    std::size_t end = 0;
    while (end < line.size() && !IsBlankOrTab(line[end]))
        ++end;
    const std::wstring token = line.substr(0, end);
    address = 0;
    // Eight hex digits at most fit 32 bits. Together with the digit test this keeps std::stoul
    // from throwing on headings or other text.
    if (token.empty() || token.size() > 8 || !std::all_of(token.begin(), token.end(), iswxdigit))
        return false;
    address = std::stoul(token, nullptr, 16);
    std::wstring rest = line.substr(end);
    if (const std::size_t semi = rest.find(L';'); semi != std::wstring::npos) {
        comment = rest.substr(semi);
        const std::size_t first = comment.find_first_not_of(L" \t");
        const std::size_t last = comment.find_last_not_of(L" \t\r\n");
        comment = first == std::wstring::npos ? std::wstring() : comment.substr(first, last - first + 1);
        rest.erase(semi);
    } else {
        comment.clear();
    }
    const std::size_t left = rest.find_first_not_of(L" \t");
    if (left == std::wstring::npos)
        return false;
    rest = rest.substr(left, rest.find_last_not_of(L" \t;") - left + 1);
    const std::size_t tab = rest.find(L'\t');
    if (tab == std::wstring::npos)
        return false;
    const std::size_t start = rest.find_first_not_of(L" \t", tab);
    instruction = start == std::wstring::npos ? std::wstring() : rest.substr(start);
    return true;
}

// Puts a condition of several lines on one line for display: "LD x", line break, "GT 5" becomes
// "LD x GT 5", then " x GT 5", and finally "x GT 5".
std::wstring CAbstractRealDebug::InlineCondition(const std::wstring& condition)
{
    std::wstring text = condition;
    std::replace_if(
        text.begin(), text.end(), [](wchar_t c) { return c == L'\n' || c == L'\r' || c == L'\t'; }, L' ');
    for (std::size_t at = text.find(L"LD "); at != std::wstring::npos; at = text.find(L"LD ", at))
        text.replace(at, 3, L" ");
    std::wstring out;
    // Starts as a blank so that leading blanks are dropped like repeated ones.
    wchar_t previous = L' ';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The last character always stays.
        if (text[i] == L' ' && previous == L' ' && i + 1 < text.size())
            continue;
        out += text[i];
        previous = text[i];
    }
    return out;
}

// Cuts blanks and line breaks from the end and adds exactly one line break; an empty or blank
// condition gives just that line break.
std::wstring CAbstractRealDebug::FormatCondCode(const std::wstring& condition)
{
    const std::size_t last = condition.find_last_not_of(L"\r\n\t ");
    return (last == std::wstring::npos ? std::wstring() : condition.substr(0, last + 1)) + L"\n";
}

// Sends the code in pieces of at most one packet: 600 bytes with a packet size of 256 go as 256,
// 256 and 88. The first failed piece ends the loop. Empty code writes nothing and counts as
// success.
bool CAbstractRealDebug::DownloadCode(const std::vector<std::uint8_t>& code, std::uint32_t address)
{
    if (m_comm == nullptr) {
        Report(kNoCommForDownload);
        return false;
    }
    bool ok = true;
    {
        // Held over all pieces so that other users of the connection cannot get in between; the
        // inner scope releases it before a message is shown.
        CCommLock hold(*m_comm, nullptr);
        // A packet size of 0 becomes 1, otherwise offset would not advance and the loop would not
        // end.
        const unsigned long block = std::max<unsigned long>(1, m_comm->GetMaxPacketSize());
        for (std::size_t offset = 0; ok && offset < code.size(); offset += block) {
            const unsigned long length = static_cast<unsigned long>(std::min<std::size_t>(block, code.size() - offset));
            ok = m_comm->WriteMemory(code.data() + offset, address + static_cast<std::uint32_t>(offset), length);
        }
    }
    if (!ok)
        Report(kBlockNotWritten);
    return ok;
}

// Writes the hook directly at the patched address, or through the descriptor when the image asks
// for that. Needs m_comm and its lock, both of which WriteHook provides.
bool CAbstractRealDebug::WriteHookBytes(const std::uint8_t* code, std::uint32_t length, bool allSteps)
{
    const bool descriptor = m_image != nullptr && (m_image->GetTargetFlags() & CImgFile::TF_PATCH_DESCRIPTOR) != 0;
    bool ok = true;
    if (!descriptor) {
        ok = m_comm->WriteMemory(code, m_patchAddress, length);
    } else {
        // Bytes, length, address: the run-time applies the descriptor once its address is written.
        const std::uint32_t base = m_image->GetTargetInfo().e.addrDebug;
        const std::uint32_t address = m_patchAddress;
        ok = m_comm->WriteMemory(code, base + kDescriptorHeader, length);
        if (ok || allSteps)
            ok = m_comm->WriteVar(&length, base + 4, 4, 1) && ok;
        if (ok || allSteps)
            ok = m_comm->WriteVar(&address, base, 4, 1) && ok;
    }
    if (ok || allSteps)
        ok = m_comm->EndPatchDownload(descriptor) && ok;
    return ok;
}

bool CAbstractRealDebug::InstallPatch(const std::uint8_t* code, std::uint32_t length)
{
    return WriteHook(code, length, false);
}

// Success without any write when no hook is in, so callers may ask for removal at any time, for
// instance for a trigger that was placed but not compiled.
bool CAbstractRealDebug::UninstallPatch(const std::uint8_t* code, std::uint32_t length)
{
    if (!m_installed)
        return true;
    return WriteHook(code, length, true);
}

bool CAbstractRealDebug::WriteHook(const std::uint8_t* code, std::uint32_t length, bool restore)
{
    if (m_comm == nullptr) {
        Report(restore ? kNoCommForRemoval : kNoCommForHook);
        return false;
    }
    bool ok = false;
    {
        CCommLock hold(*m_comm, nullptr);
        // A restore makes every write even after a failed one, so that as much as possible is put back.
        ok = WriteHookBytes(code, length, restore);
    }
    if (ok)
        m_installed = !restore;
    else
        Report(restore ? kHookNotRemoved : kHookNotWritten);
    return ok;
}

// ---- compilation of a patch program

namespace {
// The project's firmware and system functions, callable from the patch program without being compiled
// into the slot.
// Generic functions of the processor (conversions, ABS, SEL, LEN...: a parameter without a type or of an
// ANY... type) are generated inline by the code generator and have no frame a patch module could lay out.
bool IsGeneric(const CPlcFunction& function)
{
    // Only these lists form the interface of a function; one parameter without a fixed type is
    // enough. The prefix is compared without regard to case, so "Any_Num" counts too.
    static const PlcVarListKind lists[] = {PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_INOUT};
    for (PlcVarListKind kind : lists)
        for (const CPlcObject* o : function.GetVarList(kind)) {
            const auto* var = static_cast<const CPlcVar*>(o);
            const std::wstring& type = var->GetTypeName();
            if (var->GetTypeClass() == TYVAR_UNDEF ||
                (type.size() >= 3 && std::towupper(type[0]) == L'A' && std::towupper(type[1]) == L'N' &&
                 std::towupper(type[2]) == L'Y'))
                return true;
        }
    return false;
}

// Takes system functions from the main module, then from the libraries, then the embedded
// functions. A name already in the patch module is skipped, so the first source wins and no name
// occurs twice.
void CopyProjectFunctions(CPrjManager& prj, CPlcModule& module)
{
    auto copy = [&](CPlcModule* from) {
        if (from == nullptr)
            return;
        for (CPlcObject* o : from->GetFunctions())
            if (auto* f = dynamic_cast<CPlcFunction*>(o);
                f != nullptr && f->IsSystemFunction() && module.FindObject(f->GetName()) == nullptr)
                module.GetFunctions().CopyIn(f, nullptr);
    };
    copy(prj.GetMainModule());
    for (const auto& lib : prj.GetLibModules())
        copy(lib.get());
    for (CPlcObject* o : prj.GetEmbeddedFunctions())
        if (auto* f = dynamic_cast<CPlcFunction*>(o);
            f != nullptr && !IsGeneric(*f) && module.FindObject(f->GetName()) == nullptr)
            module.GetFunctions().CopyIn(f, nullptr);
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}
} // namespace

CAbstractRealDebug::Compilation::Compilation() = default;
CAbstractRealDebug::Compilation::~Compilation() = default;

// Runs the steps in a fixed order, each using what the earlier ones left in the Compilation, and
// stops at the first failure. It sends nothing to the target, yet needs the connection, because
// the address of the breakpoint routine may be asked from it.
bool CAbstractRealDebug::Compile(Compilation& c)
{
    if (m_comm == nullptr) {
        Report(c.noComm);
        return false;
    }
    CPrjManager* prj = GetPrjManager();
    if (prj == nullptr || m_image == nullptr) {
        ProgramError("AbstractRealDebug", __LINE__, L"a patch compiled without project or image");
        return false;
    }
    CPlcErrors& errors = *prj->GetErrorManager();
    // Emptied first, so that GetCompileErrString lists the messages of this run alone.
    errors.Reset();
    m_programText = c.text;
    const std::wstring name = GetPatchName();
    BuildPatchModule(c, *prj, name);
    if (!SetUpPatchAddresses(c, *prj) || !ParsePatchProgram(c, *prj, name))
        return false;
    return GeneratePatch(c, *prj);
}

// Builds the module except for its program. The task names the program in advance;
// ParsePatchProgram adds it later under the same name, which is why both get the same argument.
void CAbstractRealDebug::BuildPatchModule(Compilation& c, CPrjManager& prj, const std::wstring& name)
{
    const bool caseSensitive = CPlcObject::GetCaseSensitivity();
    c.module = std::make_unique<CPlcModule>(L"Module " + name);
    CopyProjectFunctions(prj, *c.module);
    if (c.breakpointRoutine) {
        // The run-time's breakpoint routine, at its address when the target tells it.
        auto* routine = new CPlcFunction(caseSensitive ? L"_plcbreakpoint" : L"_PLCBREAKPOINT", TYSRC_EMBEDDED);
        routine->SetReturnType(L"BOOL");
        routine->AddVariable(new CPlcVar(caseSensitive ? L"breakNo" : L"BREAKNO", L"INT"), PLCVARLIST_INPUT);
        routine->AddVariable(new CPlcVar(caseSensitive ? L"breakAddr" : L"BREAKADDR", L"DWORD"), PLCVARLIST_INPUT);
        // A function of this name may have come in with the project's functions. It is removed
        // first, so calls in the patch text meet this declaration with its two parameters.
        if (CPlcObject* old = c.module->FindObject(routine->GetName()))
            c.module->GetFunctions().Remove(old, true);
        c.module->AddObject(routine);
    }
    auto* task = new CPlcTask(name);
    task->SetPrograms({name});
    c.module->GetTasks().AddTail(task);
}

// Gives the address generator the layout of the project, so the patch reaches the project's data
// blocks and functions at the addresses they have in the target. The generator keeps pointing at
// c.symbols, so both must live in the Compilation until the code is generated.
bool CAbstractRealDebug::SetUpPatchAddresses(Compilation& c, CPrjManager& prj)
{
    const bool caseSensitive = CPlcObject::GetCaseSensitivity();
    c.addressGen.reset(CreatePatchAddressGen());
    const CCompilerOptions& projectOptions = prj.GetWorkspace().GetCompilerOptions();
    c.symbols = std::make_unique<CSymbolTable>();
    c.symbols->SetCaseSensitive(caseSensitive);
    c.symbols->SetCompilerOptions(projectOptions);
    if (!c.addressGen) {
        ProgramError("AbstractRealDebug", __LINE__, L"the processor gives no patch address generator");
        return false;
    }
    c.addressGen->SetSymbolTable(c.symbols.get());
    if (m_image->HasExtendedFlag(CImgFile::XF_RELOCATABLE_LAYOUT)) {
        const CDebugSymbolTable* table = prj.GetDebugSymbolTable();
        if (table == nullptr) {
            ProgramError("AbstractRealDebug", __LINE__, L"relocatable layout without debug symbols");
            return false;
        }
        // Must be set before SetTargetAddrs below, which takes its addresses from this image.
        m_image->GetTargetInfo().t.addrAutoVar = table->GetAutoVarAreaAddress();
    }
    c.addressGen->SetTargetAddrs(*m_image);
    for (const _DATABLOCKREC_EXT& block : m_image->GetDataBlocks())
        c.addressGen->AddDataBlockRec(block, true);
    for (const _PLCIEC_FCNREC& function : m_image->GetFunctionRecs())
        c.addressGen->AddFunctionRec(function);
    if (c.breakpointRoutine) {
        unsigned long address = 0;
        // Without an address no record is added and the set-up still succeeds. The name in the
        // record follows the same case rule as the declaration in BuildPatchModule, so that the
        // two match.
        if (m_comm->GetPlcBreakpointAddress(address) && address != 0) {
            _PLCIEC_FCNREC routine{};
            std::snprintf(routine.name, sizeof routine.name, "%s", caseSensitive ? "_plcbreakpoint" : "_PLCBREAKPOINT");
            routine.address = std::uint32_t(address);
            c.addressGen->AddFunctionRec(routine);
        }
    }
    return true;
}

// Creates the program from the text, declares copies of the project variables it uses and parses
// it. The caller uses the result only as success or failure; later steps reach the program through
// c.module.
CPlcProgram* CAbstractRealDebug::ParsePatchProgram(Compilation& c, CPrjManager& prj, const std::wstring& name)
{
    const bool caseSensitive = CPlcObject::GetCaseSensitivity();
    auto* program =
        new CPlcProgram(c.text, name, name, kSavedAccumulator, m_resultType, c.dataBlock, c.dataWords, 0, -1, 3, 3);
    for (const CPlcVar* v : c.variables) {
        auto* copy = static_cast<CPlcVar*>(v->CreateCopy());
        // Pointers are declared as DWORD, like the result type in Place, so the patch works with
        // the address value itself.
        if (copy->GetTypeClass() == TYVAR_POINTER || copy->GetTypeClass() == TYVAR_POINTER + 1)
            copy->SetType(L"DWORD");
        std::wstring varName = copy->GetName();
        // An element is declared under the name before its bracket: "Table[4]" becomes "Table", or
        // "TABLE" when case does not count.
        varName = varName.substr(0, varName.find(L'['));
        copy->SetName(caseSensitive ? varName : Upper(varName));
        program->AddVariable(copy, PLCVARLIST_LOCAL);
    }
    // The text has to follow the variable names, which were put in upper case above.
    if (!caseSensitive)
        program->SetSourceText(Upper(c.text));
    c.module->AddObject(program);

    {
        CPPlcModule front(c.module.get(), prj.GetPlcResource(), nullptr, prj.GetErrorManager());
        CPlcObjList programs(true);
        programs.AddTail(program);
        if (!front.ParseCode(programs)) {
            Report(c.notParsed);
            return nullptr;
        }
    }
    // Names of paths become names of the program (the copies are declared under them).
    for (CPlcObject* v : program->GetVariableList(false))
        if (const std::wstring name = FormatVarName(v->GetName());
            v->GetName().rfind(L"$$", 0) != 0 && name != v->GetName())
            v->SetName(name);
    return program;
}

// Generates the code, then writes symbol, listing and code files. The symbol table takes a round
// trip through its file, so that afterwards c.symbols holds just what the file contained.
bool CAbstractRealDebug::GeneratePatch(Compilation& c, CPrjManager& prj)
{
    CPlcErrors& errors = *prj.GetErrorManager();
    const CCompilerOptions& projectOptions = prj.GetWorkspace().GetCompilerOptions();
    std::unique_ptr<CCodeGenerator> generator(CreatePatchCodeGen(c.module.get(), c.addressGen.get(), m_image));
    std::unique_ptr<CAssembler> assembler(CreatePatchAssembler());
    if (!generator || !assembler) {
        ProgramError("AbstractRealDebug", __LINE__, L"the processor gives no patch code generator or assembler");
        return false;
    }
    assembler->SetAddr(m_patchAddress);
    // Assembles the displaced instructions at their own address just to learn their length, which
    // SetReturnInstr needs. A length below 1 means they could not be assembled, and nothing is
    // generated.
    const int length = AssemblePatch(assembler.get(), m_instruction);
    assembler.reset();
    if (length < 1)
        return false;
    generator->InitPatch(m_patchAddress, m_instruction, m_comment, m_projectCodeArea);
    generator->SetPatchEnableTest(c.enableTest);
    SetReturnInstr(generator.get(), length);
    generator->SetErrorManager(&errors);
    // Fresh options instead of the project's: only the listing setting is taken over, and the
    // function access table follows the flags of the image.
    CCompilerOptions options;
    options.SetGenerateListing(projectOptions.IsGenerateListing());
    options.SetHideSourceCodeInListingFile(false);
    options.SetFunctAccessTable(m_image->HasTargetFlag(CImgFile::TF_EXTENDED_FLAGS_VALID) &&
                                m_image->HasExtendedFlag(CImgFile::XF_FUNCTION_ACCESS_TABLE));
    if (!generator->GenerateCode(options)) {
        if (m_msgWindow != nullptr && m_outWindow != nullptr)
            Trace(GetCompileErrString());
        Report(kCodeNotGenerated);
        return false;
    }

    const std::wstring symbolFile = GetFileName(3);
    c.symbols->SetResource(prj.GetPlcResource() != nullptr ? prj.GetPlcResource()->GetName() : std::wstring());
    if (!c.symbols->WriteFile(symbolFile, L"")) {
        Report(c.symbolsNotWritten);
        return false;
    }
    if (options.IsGenerateListing()) {
        CListing& listing = generator->GetListing();
        // A copy of the lines, because the loop adds to the same listing it writes out.
        const std::vector<std::wstring> lines = listing.GetLines();
        listing.OpenFile(GetFileName(2));
        for (const std::wstring& line : lines)
            listing.AddLine(line + L"\n");
        listing.CloseFile();
    }
    const std::wstring codeFile = GetFileName(1);
    CPlcFile file(codeFile.c_str());
    file.SetTargetInformation(m_image->GetTargetInfo());
    if (!file.WriteFile(c.module.get(), false, nullptr)) {
        Report(kCodeFileNotWritten, codeFile);
        std::filesystem::remove(symbolFile);
        return false;
    }
    // The generator goes before the table is emptied, since it works through c.addressGen, which
    // points at this table.
    generator.reset();
    c.symbols->Clear();
    // The outcome is kept until the file is removed, so the work file goes in both cases. The
    // error code keeps a failed removal from throwing or spoiling the compilation.
    const bool loaded = c.symbols->LoadFile(symbolFile);
    std::error_code ignored;
    std::filesystem::remove(symbolFile, ignored);
    if (!loaded) {
        Report(c.symbolsNotLoaded);
        return false;
    }
    return true;
}

// Looks in the scope of the patch program first, then without a scope. The answer must be unique:
// no match or several give 0xFFFFFFFF, which callers must test before using the address.
std::uint32_t CAbstractRealDebug::QueryPatchSymbol(const CSymbolTable& symbols, const std::wstring& name) const
{
    const bool caseSensitive = CPlcObject::GetCaseSensitivity();
    const std::wstring key = caseSensitive ? name : Upper(name);
    const std::wstring scope = caseSensitive ? GetPatchName() : Upper(GetPatchName());
    std::vector<const CSymbol*> found = symbols.FindSymbol(key, scope);
    if (found.size() != 1)
        found = symbols.FindSymbol(key);
    return found.size() == 1 ? found.front()->address : 0xFFFFFFFFu;
}

// Sends the code to the start of the slot and notes where the program begins in it: code at 0x1000
// with a program offset of 0x40 gives the entry address 0x1040. The hook must lead to
// m_entryAddress, as other code may lie before the program.
bool CAbstractRealDebug::DownloadPatch(CPlcModule& module)
{
    if (m_comm == nullptr) {
        Report(kNoCommForDownload);
        return false;
    }
    std::uint32_t offset = 0;
    if (auto* program = dynamic_cast<CPlcProgram*>(module.GetPrograms().FindEl(GetPatchName())))
        offset = program->GetCodeOffset();
    const std::uint32_t start = m_image->GetTargetInfo().t.addrCode;
    m_entryAddress = start + offset;
    const CPlcCodeBuffer* buffer = module.GetMainCodeBuffer(false);
    const std::vector<std::uint8_t> code = buffer != nullptr ? buffer->bytes : std::vector<std::uint8_t>();
    // Trace checks the window itself; the test here avoids building the dump for nothing.
    if (m_trace && m_outWindow != nullptr) {
        std::wstring dump = fmt::sprintf(L"\nDownloading trigger code at 0x%08X:", start);
        for (std::size_t i = 0; i < code.size(); ++i) {
            // A new row with its address starts every 16 bytes: 20 bytes at 0x1000 give a row
            // 00001000 with 16 bytes and a row 00001010 with 4.
            if (i % 16 == 0)
                dump += fmt::sprintf(L"\n%08X   ", start + std::uint32_t(i));
            dump += fmt::sprintf(L"%02X ", code[i]);
        }
        Trace(dump + L"\n");
    }
    return DownloadCode(code, start);
}

// Lists the messages since the last Reset, one per line, followed by the counts of warnings and
// errors. An empty string from the error list ends the walk.
std::wstring CAbstractRealDebug::GetCompileErrString() const
{
    CPrjManager* prj = GetPrjManager();
    if (prj == nullptr) {
        ProgramError("AbstractRealDebug", __LINE__, L"no compiler messages");
        return {};
    }
    CPlcErrors& errors = *prj->GetErrorManager();
    std::wstring text;
    errors.GoTop();
    for (std::wstring line = errors.GetNextErrorString(); !line.empty(); line = errors.GetNextErrorString())
        text += line + L"\r\n";
    std::wstring summary = qe::store::FormatString(20218, errors.NumWarnings(), errors.NumErrors());
    // Goes on two places further because the line break moves by one: found at 5, it lies at 6
    // after the replacement, and the search resumes at 7. Searching from 6 would find it again
    // without end.
    for (std::size_t at = summary.find(L'\n'); at != std::wstring::npos; at = summary.find(L'\n', at + 2))
        summary.replace(at, 1, L"\r\n");
    return text + summary;
}
