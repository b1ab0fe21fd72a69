// The literal pool of the ARM code generator: loads of 32-bit values, the pool written behind the code
// and the loads patched, link records of data-block and firmware-function addresses, firmware calls.
#include <algorithm>
#include <cwctype>
#include <vector>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/asm/ListLine.h"
#include "QeArmBackend/codegen/ARMCodeGen.h"
#include "QeBase/ProgramError.h"
#include "QeEmitter/AddressGen.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"

namespace {

std::uint32_t ReadWord(const unsigned char* b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

void WriteWord(unsigned char* b, std::uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(w >> (8 * i));
}

// Reach of a pc-relative load's 12-bit offset.
constexpr long kLiteralReach = 4095;

} // namespace

bool CARMCodeGen::AddThroughRegister(int rd, int rn, std::int32_t value, int scratch)
{
    if (scratch == rn) {
        InternalError(fmt::sprintf(L"an offset added to %ls through that register itself", RegName(rn)));
        return false;
    }
    const std::uint32_t magnitude = value < 0 ? 0u - std::uint32_t(value) : std::uint32_t(value);
    return LoadAddressInReg(scratch, magnitude) &&
           Emit(L"%ls %ls, %ls, %ls", value < 0 ? L"sub" : L"add", RegName(rd), RegName(rn), RegName(scratch));
}

bool CARMCodeGen::Assembled(int size)
{
    if (size == 0)
        InternalError(fmt::sprintf(L"the line \"%ls\" has no encoding", GetAssembler()->GetCurrentLine()));
    return size > 0;
}

void CARMCodeGen::InternalError(const std::wstring& text)
{
    // A state the generator cannot handle fails the build with error 99 at the current instruction, so
    // that it is counted and listed like every other message (a program error only without an error list).
    CodeGenInternalError(L"ARMCodeGen: " + text);
}

bool CARMCodeGen::GenerateCodeConstants()
{
    CAddressGen* addressGen = GetAddressGen();
    if (GetModule() == nullptr || addressGen == nullptr)
        return false;
    // A debug patch starts at its slot: its code has nothing in front of it (nor texts of its own).
    if (IsPatch())
        return true;
    bool placed = false;
    for (CPlcObject* o : GetModule()->GetConstants()) {
        auto* constant = static_cast<CPlcVar*>(o);
        if (constant->GetTypeClass() != TYVAR_STRING || constant->GetAddr().IsAllocated())
            continue;
        const CPlcInit& init = constant->GetInit();
        const std::wstring text = init.GetCount() > 0 ? init[0].String : std::wstring();
        // One byte per character, as the initial values of strings are written.
        std::vector<unsigned char> bytes;
        for (wchar_t c : text)
            bytes.push_back(static_cast<unsigned char>(unsigned(c) & 0xFF));
        bytes.push_back(0);
        const unsigned long address = addressGen->GetCurrentCodeAddr();
        if (!CopyCode(bytes.data(), bytes.size(), address, nullptr, (L"DB '" + text + L"', 0").c_str(), -1))
            return false;
        constant->GetAddr().SetAbsoluteAddress(std::uint32_t(address));
        placed = true;
    }
    if (placed)
        addressGen->AlignTo(4);
    // The bytes of the binary files of initial values: one copy per file and offset, whatever the number of
    // variables that name it.
    for (const auto& [reference, bytes] : GetModule()->GetInitFiles()) {
        addressGen->AlignTo(4);
        placed = true;
        const unsigned long address = addressGen->GetCurrentCodeAddr();
        if (!CopyCode(bytes.data(), bytes.size(), address, nullptr, nullptr, -1))
            return false;
        if (GetListing().IsActive())
            GetListing().List(fmt::sprintf(L"%08lX  DB %zu bytes of \"%ls\"\n", address, bytes.size(), reference));
        m_initFileAddresses[reference] = address;
    }
    if (placed)
        addressGen->AlignTo(4);
    return true;
}

void CARMCodeGen::SetRegType(CPlcVar* reg, int type)
{
    if (reg == nullptr)
        return;
    if (reg == GetAccumulator())
        SetAccumulatorType(type);
    else if (type == TYVAR_UNDEF)
        reg->GetType().SetType(TYVAR_UNDEF, 0);
    else
        reg->SetType(CPlcType(type));
}

bool CARMCodeGen::IsImmediateInt(std::uint32_t value, int& byte1, int& rot1, int& byte2, int& rot2)
{
    byte1 = rot1 = byte2 = rot2 = 0;
    const int top = value < 0x10000 ? 16 : 32;
    int count = 0;
    for (int position = 0; position < top; position += 2) {
        if (((value >> position) & 3) == 0)
            continue;
        if (count == 2)
            return false;
        const int chunk = int((value >> position) & 0xFF);
        const int half = position == 0 ? 0 : (32 - position) / 2;
        (count == 0 ? byte1 : byte2) = chunk;
        (count == 0 ? rot1 : rot2) = half;
        ++count;
        value &= ~(0xFFu << position);
        position += 6;
    }
    return value == 0;
}

std::int32_t CARMCodeGen::GetConstValue(const CPlcVar& constant)
{
    const CPlcInit& init = constant.GetInit();
    if (init.GetCount() == 0)
        return 0;
    const double v = init[0].Value;
    // Truncated like a C cast, but defined for every value (out of range: the low 32 bits of the integer).
    if (v >= 4294967296.0 || v <= -4294967296.0 || v != v)
        return 0;
    return std::int32_t(std::uint32_t(static_cast<long long>(v)));
}

unsigned long CARMCodeGen::RelPcAddr(unsigned long target, bool& backward) const
{
    const unsigned long pc = GetAssembler()->GetAddr() + unsigned(GetPCOffsetInBytes());
    backward = target <= pc;
    return backward ? pc - target : target - pc;
}

bool CARMCodeGen::LoadAddressInReg(int reg, std::uint32_t value)
{
    CAssembler* as = GetAssembler();
    if (as == nullptr)
        return false;
    if (as->GetComment().empty()) {
        std::wstring comment = L"0x"; // "0x%X"
        arm::AppendHex(comment, value, 0);
        as->AddComment(comment);
    }
    const unsigned long pc = (as->GetAddr() + unsigned(GetPCOffsetInBytes())) & ~3ul;
    if (m_refs.Has(value) && m_refs.InReach(value, pc))
        return Emit(L"ldr %ls, [%ls, #%+d]", RegName(reg), L"pc", int(long(m_refs.PoolAddress(value)) - long(pc)));
    CFwRefTable::WaitingLoad load;
    load.address = as->GetAddr();
    load.bufferPos = as->GetCodeLength();
    load.listingLine = GetListing().IsActive() ? GetListing().GetPosition() : -1;
    if (!Emit(L"ldr %ls, [%ls, %ls]", RegName(reg), L"pc", L"#+0"))
        return false;
    load.text = as->GetCurrentLine();
    m_refs.AddWaitingLoad(value, load);
    return true;
}

bool CARMCodeGen::LoadAbsVarAddressInRegHelper(int reg, const CPlcVar& var)
{
    const CPlcAddr& addr = var.GetAddr();
    if (!addr.IsAllocated()) {
        InternalError(fmt::sprintf(L"%ls has no address", var.GetName()));
        return false;
    }
    // A target that moves its data blocks (data-block patching) gets a link for the word and fills it in;
    // on the others a block stays where the image puts it.
    if (addr.HasRelocation() && addr.GetRelocation().type == 'K' && GetOptions().IsDataBlockAccessPatch())
        m_refs.AddDataBlockLink(addr.GetAbsoluteAddress(), var);
    return LoadAddressInReg(reg, addr.GetAbsoluteAddress());
}

bool CARMCodeGen::WritePointerTable()
{
    CAssembler* as = GetAssembler();
    CAddressGen* addressGen = GetAddressGen();
    if (as == nullptr || addressGen == nullptr)
        return false;
    const std::vector<std::uint32_t> values = m_refs.PendingValues();
    if (values.empty())
        return true;
    // Generation through the framework keeps the code area and the assembler at one address; the pool
    // goes into both.
    const bool codeArea = addressGen->GetCurrentCodeAddr() == as->GetAddr();
    if (codeArea)
        addressGen->AlignTo(4);
    const unsigned long base = codeArea ? addressGen->GetCurrentCodeAddr() : (as->GetAddr() + 3) & ~3ul;
    std::vector<unsigned char> words(4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        WriteWord(&words[4 * i], values[i]);
    const int pcOffset = GetPCOffsetInBytes();
    unsigned char* buffer = as->GetCodeBuffer();
    CListing& listing = GetListing();
    const bool listed = listing.IsActive();
    const int listingEnd = listing.GetPosition();
    bool ok = true;
    for (std::size_t i = 0; i < values.size() && ok; ++i) {
        const unsigned long e = base + 4 * i;
        CFwRefTable::Record& record = m_refs.Get(values[i]);
        std::vector<CFwRefTable::WaitingLoad> loads = record.waiting;
        std::sort(loads.begin(), loads.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
        for (const CFwRefTable::WaitingLoad& load : loads) {
            const long offset = long(e) - long((load.address + unsigned(pcOffset)) & ~3ul);
            if (offset < -kLiteralReach || offset > kLiteralReach || load.bufferPos < 0 ||
                load.bufferPos + 4 > as->GetCodeLength()) {
                CodeGenInternalError(
                    fmt::sprintf(L"the literal 0x%08X lies %ld bytes from its load at 0x%08lX, out of reach", values[i],
                                 offset, load.address));
                ok = false;
                break;
            }
            const std::uint32_t oldWord = ReadWord(buffer + load.bufferPos);
            std::uint32_t newWord = oldWord;
            PatchLDRLiteral(newWord, int(offset));
            WriteWord(buffer + load.bufferPos, newWord);
            unsigned char inArea[4];
            if (addressGen->ReadCode(load.address, inArea, 4)) {
                unsigned char patched[4];
                WriteWord(patched, newWord);
                addressGen->WriteCode(load.address, patched, 4);
            }
            // "#%+ld" and "%08lX", without a formatter call: a large build patches hundreds of thousands of loads.
            std::wstring offsetText = offset < 0 ? L"#-" : L"#+";
            offsetText += std::to_wstring(offset < 0 ? -offset : offset);
            if (listed && load.listingLine >= 0) {
                listing.SetPosition(load.listingLine);
                std::wstring addressText;
                arm::AppendHex(addressText, load.address, 8);
                if (listing.SetFwPosition(addressText)) {
                    // The code's hexadecimal and the offset are ASCII.
                    const auto ascii = [](const std::wstring& text) { return std::string(text.begin(), text.end()); };
                    listing.ReplaceInCurrentLine(ascii(Get32bitInstructionLst(oldWord)),
                                                 ascii(Get32bitInstructionLst(newWord)), "#+0", ascii(offsetText));
                }
            }
            codegen::CFastCodeGenerationListingUtils::GetInstance().PatchInstruction(load.address, oldWord, newWord,
                                                                                     L"#+0", offsetText);
            // The line's text reads as the patched load too: the code-generation listing is built from the
            // texts, and a debug patch assembles the text of a line it displaces again.
            if (const std::size_t at = load.text.find(L"#+0"); at != std::wstring::npos && as->GetBranchObserver()) {
                std::wstring text = load.text;
                as->GetBranchObserver()(load.bufferPos, text.replace(at, 3, offsetText));
            }
        }
        record.poolAddress = std::uint32_t(e);
        record.written = true;
        record.waiting.clear();
    }
    m_refs.PoolWritten();
    if (listed)
        listing.SetPosition(std::max(listingEnd, 0));
    // Link entries: the target fills the word in; it holds 0xFFFFFFFF until then.
    const unsigned long codeStart = addressGen->GetCodeAreaAddress();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const unsigned long e = base + 4 * i;
        const std::int32_t position = std::int32_t(e - codeStart);
        if (const CFwRefTable::DbLink* db = m_refs.FindDataBlockLink(values[i])) {
            WriteWord(&words[4 * i], 0xFFFFFFFFu);
            auto* link = new DB_LINK_INFO{};
            link->number = db->number;
            link->offset = db->offset;
            link->identifier = db->identifier;
            link->size = db->size;
            link->position = position;
            AddDBLink(link);
        } else if (const FUNC_LINK_INFO* fn = m_refs.FindFunctionLink(values[i])) {
            WriteWord(&words[4 * i], 0xFFFFFFFFu);
            auto* link = new FUNC_LINK_INFO(*fn);
            link->position = position;
            AddFunctionLink(link);
        }
        if (listed) {
            // "%08lX  %08X\t\t; 0x%08X\n"
            std::wstring line;
            arm::AppendHex(line, e, 8);
            line += L"  ";
            arm::AppendHex(line, ReadWord(&words[4 * i]), 8);
            line += L"\t\t; 0x";
            arm::AppendHex(line, values[i], 8);
            line += L'\n';
            listing.AddLine(line);
        }
    }
    if (listed)
        listing.AddLine(L"\n");
    if (codeArea)
        ok = CopyCode(words.data(), words.size(), base, nullptr, nullptr, -1) && ok;
    else if (!addressGen->WriteCode(base, words.data(), words.size()))
        addressGen->SetErrorCode(0); // outside generation the code area may not hold the code
    as->SetAddr(base + words.size());
    return ok;
}

bool CARMCodeGen::FlushPoolBehindBranch()
{
    if (!HasPendingReferences())
        return true;
    CAssembler* as = GetAssembler();
    const unsigned long at = as->GetAddr();
    const std::size_t count = m_refs.PendingLiteralCount();
    // A short Thumb-2 branch reaches 2 KiB; a larger pool takes the 32-bit form.
    int branchSize = GetBranchInstructionLength();
    const wchar_t* mnemonic = L"b";
    if (branchSize == 2 && 4 * count + 8 > 2000) {
        branchSize = 4;
        mnemonic = L"b.w";
    }
    const unsigned long poolStart = (at + unsigned(branchSize) + 3) & ~3ul;
    const unsigned long behind = poolStart + 4 * count;
    bool ok = DoBranch(mnemonic, long(behind) - long(at) - GetPCOffsetInBytes());
    if (ok && as->GetAddr() != at + unsigned(branchSize)) {
        CodeGenInternalError(L"the branch over the literal pool changed its size");
        ok = false;
    }
    ok = TurnIntoCode(at) && ok;
    return WritePointerTable() && ok;
}

void CARMCodeGen::RegAddtoSaveList(int reg, bool force)
{
    if (!force) {
        if (reg < 0 || reg > 15) {
            InternalError(fmt::sprintf(L"register %d in the save list", reg));
            return;
        }
        // The firmware keeps these itself.
        if ((reg >= 4 && reg <= 8) || reg == 10 || reg == 11 || reg == ArmSp)
            return;
    }
    if (std::find(m_cCallSaveList.begin(), m_cCallSaveList.end(), reg) == m_cCallSaveList.end())
        m_cCallSaveList.push_back(reg);
}

bool CARMCodeGen::CallCFunction(const std::wstring& routine, long address)
{
    CAddressGen* addressGen = GetAddressGen();
    if (addressGen == nullptr || GetAssembler() == nullptr)
        return false;
    std::wstring name = routine;
    if (!CPlcObject::GetCaseSensitivity())
        for (wchar_t& c : name)
            c = wchar_t(std::towupper(wint_t(c)));
    if (address == -1)
        address = addressGen->GetTargetFunction(name);
    const CPlcInstr* instr = GetCurrentInstr();
    if (address == -1) {
        addressGen->ReportMissingFunction(name, instr != nullptr ? &instr->GetSourceRef() : nullptr);
        return false;
    }
    // A function keeps its result in _ADRCALL: the call must not lose it.
    if (GetCurrentPOUKind() == 4 && !m_adrCallSaved)
        RegAddtoSaveList(m_adrCallReg, true);
    const std::vector<int> saved = m_cCallSaveList;
    bool ok = saved.empty() || PushMultipleRegisters(saved);
    if (GetOptions().IsFunctAccessPatch()) {
        m_refs.AddFunctionLink(std::uint32_t(address), name);
        ok = LoadAddressInReg(m_adrCallReg, std::uint32_t(address)) && ok;
    } else if (addressGen->HasFunctAccessTable()) {
        const long slot = addressGen->GetAbsFunctionTableAddress(name);
        if (slot == -1) {
            addressGen->ReportMissingFunction(name, instr != nullptr ? &instr->GetSourceRef() : nullptr);
            return false;
        }
        ok = LoadAddressInReg(m_adrCallReg, std::uint32_t(slot)) && ok;
        ok = Emit(L"ldr _ADRCALL, [_ADRCALL]") && ok;
    } else {
        GetAssembler()->AddComment(fmt::sprintf(L"%ls AT 0x%X", name, static_cast<unsigned long>(address)));
        if (!LoadAddressRelativeToPc(m_adrCallReg, static_cast<unsigned long>(address)))
            ok = LoadAddressInReg(m_adrCallReg, std::uint32_t(address)) && ok;
    }
    ok = CallSubroutine() && ok;
    if (!saved.empty())
        ok = PopMultipleRegisters(saved) && ok;
    return ok;
}
