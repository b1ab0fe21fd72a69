/*
 * Turns text lines of VFP instructions into instruction objects and those into 32-bit words.
 * Recognize checks the mnemonic and the line shape, converts the register texts with ToOperand and
 * lets the factory create the object for that mnemonic. Generate later calls the object's Encode,
 * which looks up the kDescs row by name and has EncodeFields merge the operand numbers into the
 * base word. Operand kinds and register ranges are compared with the row only in that last step,
 * so an object can exist whose operands do not fit. A new mnemonic needs a kDescs row and an entry
 * in both macro lists.
 */
#include "QeArmBackend/asm/ARMVFPInstructionFactory.h"

#include <algorithm>
#include <cwctype>

#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"

namespace arm {

namespace {

// One instruction: its name, its word with the register fields still zero, and the field each
// operand goes to. The slots follow the order of the operands in the source line, not their bit
// order: FMSR has {2, 7, 0}, so its first operand fills Sn and its second Rd. Names must be upper
// case, because FindDesc converts only the text it is given.
struct VFPDesc {
    const wchar_t* mnemonic;
    std::uint32_t word;
    int slots[3];
};

// Slot numbers as CARMVFPInstruction::Slot: 0 none, 1 Sd, 2 Sn, 3 Sm, 4 Dd, 5 Dn, 6 Dm, 7 Rd, 8 Rn.
const VFPDesc kDescs[] = {
    {L"FMSR", 0xEE000A10, {2, 7, 0}},   {L"FMRS", 0xEE100A10, {7, 2, 0}},   {L"FMDRR", 0xEC400B10, {6, 7, 8}},
    {L"FMRRD", 0xEC500B10, {7, 8, 6}},  {L"FADDS", 0xEE300A00, {1, 2, 3}},  {L"FADDD", 0xEE300B00, {4, 5, 6}},
    {L"FSUBS", 0xEE300A40, {1, 2, 3}},  {L"FSUBD", 0xEE300B40, {4, 5, 6}},  {L"FMULS", 0xEE200A00, {1, 2, 3}},
    {L"FMULD", 0xEE200B00, {4, 5, 6}},  {L"FDIVS", 0xEE800A00, {1, 2, 3}},  {L"FDIVD", 0xEE800B00, {4, 5, 6}},
    {L"FCMPS", 0xEEB40A40, {1, 3, 0}},  {L"FCMPD", 0xEEB40B40, {4, 6, 0}},  {L"FMSTAT", 0xEEF1FA10, {0, 0, 0}},
    {L"FTOSIS", 0xEEBD0AC0, {1, 3, 0}}, {L"FTOSID", 0xEEBD0BC0, {1, 6, 0}}, {L"FTOUIS", 0xEEBC0AC0, {1, 3, 0}},
    {L"FTOUID", 0xEEBC0BC0, {1, 6, 0}}, {L"FSITOS", 0xEEB80AC0, {1, 3, 0}}, {L"FSITOD", 0xEEB80BC0, {4, 3, 0}},
    {L"FUITOS", 0xEEB80A40, {1, 3, 0}}, {L"FUITOD", 0xEEB80B40, {4, 3, 0}}, {L"FCVTSD", 0xEEB70BC0, {1, 6, 0}},
    {L"FCVTDS", 0xEEB70AC0, {4, 3, 0}}, {L"FLDS", 0xED900A00, {1, 8, 0}},   {L"FSTS", 0xED800A00, {1, 8, 0}},
    {L"FCPYS", 0xEEB00A40, {1, 3, 0}},
};

// Mnemonics compare without case (ASCII letters; every VFP mnemonic begins with F).
const VFPDesc* FindDesc(std::wstring_view mnemonic)
{
    // Most other instructions leave here without a walk through the table. An empty view is caught
    // first, so reading its first character is valid.
    if (mnemonic.empty() || (mnemonic[0] != L'f' && mnemonic[0] != L'F'))
        return nullptr;
    for (const auto& d : kDescs) {
        std::size_t i = 0;
        for (; i < mnemonic.size() && d.mnemonic[i] != 0; ++i) {
            const wchar_t c = mnemonic[i] >= L'a' && mnemonic[i] <= L'z' ? wchar_t(mnemonic[i] - 32) : mnemonic[i];
            if (c != d.mnemonic[i])
                break;
        }
        // Both texts must end together, so neither "FADD" nor "FADDSX" matches FADDS. The result
        // points into the constant table and stays valid for the whole run.
        if (i == mnemonic.size() && d.mnemonic[i] == 0)
            return &d;
    }
    return nullptr;
}

void EncodeByName(CARMVFPInstruction& instruction, const wchar_t* name);

} // namespace

// Encodes afresh on each call and returns the word with its lowest byte first. "fadds s0, s1, s2"
// gives 0xEE300A81, returned as 81 0A 30 EE.
std::vector<std::uint8_t> CARMVFPInstruction::Generate()
{
    Encode();
    return {static_cast<std::uint8_t>(m_word), static_cast<std::uint8_t>(m_word >> 8),
            static_cast<std::uint8_t>(m_word >> 16), static_cast<std::uint8_t>(m_word >> 24)};
}

// Merges the three operands into the base word. Word and error count start over here, so a
// repeated call gives the same result. A mismatch is counted and reported but does not stop the
// work: the word is still completed, and m_errors tells whether it can be used.
void CARMVFPInstruction::EncodeFields(std::uint32_t base, const Slot slots[3])
{
    m_word = base;
    m_errors = 0;
    const VFPOperand* ops[3] = {&m_op1, &m_op2, &m_op3};
    for (int i = 0; i < 3; ++i) {
        const VFPOperand& op = *ops[i];
        const Slot slot = slots[i];
        // Every slot implies one operand kind; the last branch takes the core registers Rd and Rn.
        // An unused slot demands VFP_NONE, so a surplus operand is an error just like a missing
        // one.
        const int wanted = slot == None                               ? VFP_NONE
                           : (slot == Sd || slot == Sn || slot == Sm) ? VFP_SINGLE
                           : (slot == Dd || slot == Dn || slot == Dm) ? VFP_DOUBLE
                                                                      : VFP_CORE;
        // Single registers run from s0 to s31, double and core registers from 0 to 15.
        const int limit = wanted == VFP_SINGLE ? 31 : 15;
        if (op.kind != wanted || (wanted != VFP_NONE && (op.number < 0 || op.number > limit))) {
            ++m_errors;
            ProgramError(__FILE__, __LINE__,
                         fmt::format(L"VFP operand {} has kind {} number {}, expected kind {}", i + 1, op.kind,
                                     op.number, wanted));
        }
        const auto n = static_cast<std::uint32_t>(op.number);
        switch (slot) {
        case None:
            break;
        case Sd:
            // A single register number has five bits, stored as the upper four in the register
            // field and the lowest in a separate bit. For s5 in Sd that is 2 << 12 | 1 << 22 =
            // 0x402000. Sn and Sm split the number in the same way at other positions.
            m_word |= ((n >> 1) & 15) << 12 | (n & 1) << 22;
            break;
        case Sn:
            m_word |= ((n >> 1) & 15) << 16 | (n & 1) << 7;
            break;
        case Sm:
            m_word |= ((n >> 1) & 15) | (n & 1) << 5;
            break;
        case Dd:
        case Rd:
            // Double and core registers need only four bits and so can share a case. The mask
            // keeps a number already reported as too large from spilling into neighbouring fields.
            m_word |= (n & 15) << 12;
            break;
        case Dn:
        case Rn:
            m_word |= (n & 15) << 16;
            break;
        case Dm:
            m_word |= n & 15;
            break;
        }
    }
}

namespace {
// Lets each nested class reach the shared layout routine.
class CVFPEncodeAccess : public CARMVFPInstruction {
public:
    using CARMVFPInstruction::EncodeFields;
    using CARMVFPInstruction::Slot;
};

// Expects a name that has a row in kDescs, as each name in the macro list below does, because the
// row is used at once. The casts rely on the table's slot numbers matching the Slot enumeration.
// The member pointer taken through CVFPEncodeAccess has the base class type, so it can be applied
// to any CARMVFPInstruction.
void EncodeByName(CARMVFPInstruction& instruction, const wchar_t* name)
{
    const VFPDesc* d = FindDesc(name);
    const CVFPEncodeAccess::Slot slots[3] = {static_cast<CVFPEncodeAccess::Slot>(d->slots[0]),
                                             static_cast<CVFPEncodeAccess::Slot>(d->slots[1]),
                                             static_cast<CVFPEncodeAccess::Slot>(d->slots[2])};
    (instruction.*(&CVFPEncodeAccess::EncodeFields))(d->word, slots);
}
} // namespace

// Makes the class suffix and the table name from one token, so the two must be spelled alike.
#define QE_VFP_ENCODE(NAME)                                                                                            \
    void CARMVFPInstructionFactory::CARMVFPInstruction##NAME::Encode()                                                 \
    {                                                                                                                  \
        EncodeByName(*this, L## #NAME);                                                                                \
    }
// Keep this list in step with kDescs and with the list in Create: a name without a row would leave
// EncodeByName with a null pointer.
QE_VFP_ENCODE(FMSR)
QE_VFP_ENCODE(FMRS)
QE_VFP_ENCODE(FMDRR)
QE_VFP_ENCODE(FMRRD)
QE_VFP_ENCODE(FADDS)
QE_VFP_ENCODE(FADDD)
QE_VFP_ENCODE(FSUBS)
QE_VFP_ENCODE(FSUBD)
QE_VFP_ENCODE(FMULS)
QE_VFP_ENCODE(FMULD)
QE_VFP_ENCODE(FDIVS)
QE_VFP_ENCODE(FDIVD)
QE_VFP_ENCODE(FCMPS)
QE_VFP_ENCODE(FCMPD)
QE_VFP_ENCODE(FMSTAT)
QE_VFP_ENCODE(FTOSIS)
QE_VFP_ENCODE(FTOSID)
QE_VFP_ENCODE(FTOUIS)
QE_VFP_ENCODE(FTOUID)
QE_VFP_ENCODE(FSITOS)
QE_VFP_ENCODE(FSITOD)
QE_VFP_ENCODE(FUITOS)
QE_VFP_ENCODE(FUITOD)
QE_VFP_ENCODE(FCVTSD)
QE_VFP_ENCODE(FCVTDS)
QE_VFP_ENCODE(FLDS)
QE_VFP_ENCODE(FSTS)
QE_VFP_ENCODE(FCPYS)
#undef QE_VFP_ENCODE

bool CARMVFPInstructionFactory::IsVFPMnemonic(const std::wstring& mnemonic)
{
    return FindDesc(mnemonic) != nullptr;
}

// Gives null for an unknown mnemonic. The operands are handed on unchecked; EncodeFields compares
// them with the slots later.
std::shared_ptr<CARMVFPInstruction> CARMVFPInstructionFactory::Create(const std::wstring& mnemonic, const VFPOperand& a,
                                                                      const VFPOperand& b, const VFPOperand& c)
{
    const VFPDesc* d = FindDesc(mnemonic);
    if (!d)
        return nullptr;
    // Uses the table's spelling instead of the caller's, so "fadds" also equals one of the
    // upper-case names below.
    const std::wstring name = d->mnemonic;
#define QE_VFP_MAKE(NAME)                                                                                              \
    if (name == L## #NAME)                                                                                             \
        return std::make_shared<CARMVFPInstruction##NAME>(a, b, c);
    QE_VFP_MAKE(FMSR)
    QE_VFP_MAKE(FMRS)
    QE_VFP_MAKE(FMDRR)
    QE_VFP_MAKE(FMRRD)
    QE_VFP_MAKE(FADDS)
    QE_VFP_MAKE(FADDD)
    QE_VFP_MAKE(FSUBS)
    QE_VFP_MAKE(FSUBD)
    QE_VFP_MAKE(FMULS)
    QE_VFP_MAKE(FMULD)
    QE_VFP_MAKE(FDIVS)
    QE_VFP_MAKE(FDIVD)
    QE_VFP_MAKE(FCMPS)
    QE_VFP_MAKE(FCMPD)
    QE_VFP_MAKE(FMSTAT)
    QE_VFP_MAKE(FTOSIS)
    QE_VFP_MAKE(FTOSID)
    QE_VFP_MAKE(FTOUIS)
    QE_VFP_MAKE(FTOUID)
    QE_VFP_MAKE(FSITOS)
    QE_VFP_MAKE(FSITOD)
    QE_VFP_MAKE(FUITOS)
    QE_VFP_MAKE(FUITOD)
    QE_VFP_MAKE(FCVTSD)
    QE_VFP_MAKE(FCVTDS)
    QE_VFP_MAKE(FLDS)
    QE_VFP_MAKE(FSTS)
    QE_VFP_MAKE(FCPYS)
#undef QE_VFP_MAKE
    return nullptr;
}

namespace {

// Converts a register text whose characters after the first are digits, which the reg helper in
// Recognize ensures. Empty text or an unknown first letter is reported and gives an operand
// without a register.
VFPOperand ToOperand(const std::wstring& text)
{
    VFPOperand op;
    if (text.empty()) {
        ProgramError(__FILE__, __LINE__, L"empty VFP operand");
        return op;
    }
    const wchar_t c = static_cast<wchar_t>(std::towlower(text[0]));
    // Must come before the test for a plain "s", which would take "sp" for a single register. The
    // stack pointer is core register 13.
    if (c == L's' && text.size() > 1 && std::towlower(text[1]) == L'p')
        return {13, VFP_CORE};
    if (c == L'r')
        op.kind = VFP_CORE;
    else if (c == L's')
        op.kind = VFP_SINGLE;
    else if (c == L'd')
        op.kind = VFP_DOUBLE;
    else {
        ProgramError(__FILE__, __LINE__, L"bad VFP operand " + text);
        return op;
    }
    op.number = 0;
    // Reads at most five digits, so the number stays below 100000 and cannot overflow an int; the
    // real register limit is applied in EncodeFields.
    for (std::size_t i = 1; i < text.size() && i < 6; ++i)
        op.number = op.number * 10 + (text[i] - L'0');
    return op;
}

} // namespace

// Gives null when the line is no VFP instruction or has none of the accepted shapes. Matching is
// strict: a leading blank, a second blank or trailing text makes it fail.
std::shared_ptr<CARMVFPInstruction> CARMVFPAsmParser::Recognize(const std::wstring& line)
{
    // The mnemonic decides first: lines of other instructions skip the expressions entirely (they
    // would end as "not VFP" either way, by no match or by the factory).
    const auto space = line.find(L' ');
    // Without a blank, find gives npos and substr takes the whole line, which is how "FMSTAT" gets
    // through.
    if (FindDesc(std::wstring_view(line).substr(0, space)) == nullptr)
        return nullptr;
    // The line shapes, matched whole: "m", "m R, R", "m R, [R|sp]", "m R, R, R" with R one of r<n>, s<n>,
    // d<n> (either case) and m letters and dots.
    std::size_t i = 0;
    // The helpers below share the position i. They move it only past text they accept, so a failed
    // attempt leaves it where it was.
    const std::size_t n = line.size();
    auto letterOrDot = [](wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'.'; };
    auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    // A register at i: its text, or empty when there is none.
    auto reg = [&](bool spAllowed) -> std::wstring {
        if (i >= n)
            return {};
        const wchar_t c = line[i];
        // "sp" is accepted only as the base inside brackets. Elsewhere it falls through and fails,
        // since no digit follows the "s".
        if (spAllowed && (c == L's' || c == L'S') && i + 1 < n && (line[i + 1] == L'p' || line[i + 1] == L'P')) {
            i += 2;
            return line.substr(i - 2, 2);
        }
        if (c != L'r' && c != L'R' && c != L's' && c != L'S' && c != L'd' && c != L'D')
            return {};
        std::size_t end = i + 1;
        while (end < n && digit(line[end]))
            ++end;
        if (end == i + 1)
            return {};
        const std::wstring text = line.substr(i, end - i);
        i = end;
        return text;
    };
    auto separator = [&]() {
        // Exactly one comma and one blank: "s0,s1" is not accepted.
        if (i + 1 < n && line[i] == L',' && line[i + 1] == L' ') {
            i += 2;
            return true;
        }
        return false;
    };
    while (i < n && letterOrDot(line[i]))
        ++i;
    if (i == 0)
        return nullptr;
    const std::wstring mnemonic = line.substr(0, i);
    VFPOperand ops[3];
    // An instruction without operands passes three default operands, which fit rows whose slots
    // are all 0.
    if (i == n)
        return CARMVFPInstructionFactory::Create(mnemonic, ops[0], ops[1], ops[2]);
    if (line[i] != L' ')
        return nullptr;
    ++i;
    const std::wstring first = reg(false);
    if (first.empty() || !separator())
        return nullptr;
    ops[0] = ToOperand(first);
    if (i < n && line[i] == L'[') {
        ++i;
        const std::wstring base = reg(true);
        // The bracket must close the line, so an offset after the base register is not accepted.
        // "flds s0, [r1]" puts r1 into the Rn slot and encodes as 0xED910A00.
        if (base.empty() || i + 1 != n || line[i] != L']')
            return nullptr;
        ops[1] = ToOperand(base);
        return CARMVFPInstructionFactory::Create(mnemonic, ops[0], ops[1], ops[2]);
    }
    const std::wstring second = reg(false);
    if (second.empty())
        return nullptr;
    ops[1] = ToOperand(second);
    // The number of operands is not compared with the mnemonic here; a two-operand FADDS is
    // created and reported when it is encoded.
    if (i == n)
        return CARMVFPInstructionFactory::Create(mnemonic, ops[0], ops[1], ops[2]);
    if (!separator())
        return nullptr;
    const std::wstring third = reg(false);
    if (third.empty() || i != n)
        return nullptr;
    ops[2] = ToOperand(third);
    return CARMVFPInstructionFactory::Create(mnemonic, ops[0], ops[1], ops[2]);
}

} // namespace arm
