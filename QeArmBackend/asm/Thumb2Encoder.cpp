#include "QeArmBackend/asm/Thumb2Encoder.h"

#include <cstdlib>
#include <sstream>

#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"

namespace {

// The instruction table, one mnemonic per line: rows separated by ";", each row "codes form encoding
// (field indices) [IT prefix]". Codes: - none, #0, i3 i5 i5h i5w i7 i7h i7w i8 i8h i8w (unsigned),
// s8 s8h s8w s11 s11h s11w (signed), u12, a12 (0..4095, "-" subtracts), u16, s20h s24h (branch
// offsets), M modified immediate, S shift, L register list, R any register, R2 the same register twice,
// r r0..r7, r2 the same low register twice, sp, pc, n8 (0..255 with an optional "-"), i5s (lsr/asr
// amount 0..32).
// Rows of a mnemonic go from the narrowest encoding to the widest.
const wchar_t* const kTable = LR"TABLE(
adc: R,M 19 f1400000 (0,0,1); R,R,M 19 f1400000 (0,1,2); r,r 2 4140 (0,1); r2,r 2 4140 (0,2); R,R 13 eb400000 (0,0,1); R,R,R 13 eb400000 (0,1,2); R,R,S 16 eb400000 (0,0,1,2); R,R,R,S 16 eb400000 (0,1,2,3)
adcs: R,M 19 f1500000 (0,0,1); R,R,M 19 f1500000 (0,1,2); R,R 13 eb500000 (0,0,1); R,R,R 13 eb500000 (0,1,2); R,R,S 16 eb500000 (0,0,1,2); R,R,R,S 16 eb500000 (0,1,2,3)
add: r,sp,i8w 5 a800 (0,2); sp,i7w 7 b000 (1); sp,sp,i7w 7 b000 (2); r,r,i3 1 1c00 (0,1,2); r,i8 5 3000 (0,1); r2,i8 5 3000 (0,2); R,M 19 f1000000 (0,0,1); R,R,M 19 f1000000 (0,1,2); R,u12 23 f2000000 (0,0,1); R,R,u12 23 f2000000 (0,1,2); R,R 3 4400 (0,1); r,r,r 4 1800 (0,1,2); R2,R 3 4400 (0,2); R,R 13 eb000000 (0,0,1); R,R,R 13 eb000000 (0,1,2); R,R,S 16 eb000000 (0,0,1,2); R,R,R,S 16 eb000000 (0,1,2,3)
adds: R,M 19 f1100000 (0,0,1); R,R,M 19 f1100000 (0,1,2); R,R 13 eb100000 (0,0,1); R,R,R 13 eb100000 (0,1,2); R,R,S 16 eb100000 (0,0,1,2); R,R,R,S 16 eb100000 (0,1,2,3)
addw: R,u12 23 f2000000 (0,0,1); R,R,u12 23 f2000000 (0,1,2)
and: R,M 19 f0000000 (0,0,1); R,R,M 19 f0000000 (0,1,2); r2,r 2 4000 (0,2); R,R,R 13 ea000000 (0,1,2)
asr: R,R,i5s 27 ea4f0020 (0,1,2); r2,r 2 4100 (0,2); R,R,R 13 fa40f000 (0,1,2)
b: s11h 9 e000 (0); s24h 21 f0009000 (0)
beq: s8h 8 d000 (0); s20h 20 f0008000 (0)
bne: s8h 8 d100 (0); s20h 20 f0408000 (0)
bhs: s8h 8 d200 (0); s20h 20 f0808000 (0)
blo: s8h 8 d300 (0); s20h 20 f0c08000 (0)
bmi: s8h 8 d400 (0); s20h 20 f1008000 (0)
bpl: s8h 8 d500 (0); s20h 20 f1408000 (0)
bvs: s8h 8 d600 (0); s20h 20 f1808000 (0)
bvc: s8h 8 d700 (0); s20h 20 f1c08000 (0)
bhi: s8h 8 d800 (0); s20h 20 f2008000 (0)
bls: s8h 8 d900 (0); s20h 20 f2408000 (0)
bge: s8h 8 da00 (0); s20h 20 f2808000 (0)
blt: s8h 8 db00 (0); s20h 20 f2c08000 (0)
bgt: s8h 8 dc00 (0); s20h 20 f3008000 (0)
ble: s8h 8 dd00 (0); s20h 20 f3408000 (0)
bal: s11h 9 e000 (0)
bl: s24h 21 f000d000 (0)
blx: R 22 4780
bx: R 22 4700
cmp: r,i8 5 2800 (0,1); r,r 2 4280 (0,1); R,R 3 4500 (0,1); R,M 19 f1b00f00 (-1,0,1)
eor: r2,r 2 4040 (0,2); R,R,R 13 ea800000 (0,1,2)
ldm: R,L 10 c800 (0,1); R,L 24 e8900000
ldmia: R,L 24 e8b00000
ldr: r,r 6 6800 (0,1); r,r,i5w 6 6800 (0,1,2); R,R 11 f8d00000 (0,1); R,R,u12 11 f8d00000 (0,1,2); R,pc,a12 12 f85f0000 (0,2); r,r,r 4 5800 (0,1,2); R,R,R 14 f8500000 (0,1,2); R,R,n8 25 f8500000 (0,1,2)
ldrb: r,r 6 7800 (0,1); R,R 15 f8900000 (0,1); r,r,i5 6 7800 (0,1,2); r,r,r 4 5c00 (0,1,2); R,R,R 14 f8100000 (0,1,2); R,R,u12 11 f8900000 (0,1,2); R,R,n8 25 f8100000 (0,1,2)
ldrh: r,r 6 8800 (0,1); r,r,i5h 6 8800 (0,1,2); r,r,r 4 5a00 (0,1,2); R,R 15 f8b00000 (0,1); R,R,R 14 f8300000 (0,1,2); R,R,u12 11 f8b00000 (0,1,2); R,R,n8 25 f8300000 (0,1,2)
ldrsb: r,r 11 f9900000 (0,1); r,r,u12 11 f9900000 (0,1,2); r,r,r 4 5600 (0,1,2); R,R 15 f9900000 (0,1); R,R,R 14 f9100000 (0,1,2); R,R,u12 11 f9900000 (0,1,2); R,R,n8 25 f9100000 (0,1,2)
ldrsh: r,r 11 f9b00000 (0,1); r,r,u12 11 f9b00000 (0,1,2); r,r,r 4 5e00 (0,1,2); R,R 15 f9b00000 (0,1); R,R,R 14 f9300000 (0,1,2); R,R,u12 11 f9b00000 (0,1,2); R,R,n8 25 f9300000 (0,1,2)
lsl: R,R,i5 27 ea4f0000 (0,1,2); r2,r 2 4080 (0,2); R,R,R 13 fa00f000 (0,1,2)
lsr: R,R,i5s 27 ea4f0010 (0,1,2); r2,r 2 40c0 (0,2); R,R,R 13 fa20f000 (0,1,2)
mov: r,i8 5 2000 (0,1); R,M 18 f04f0000 (0,1); R,u16 17 f2400000 (0,1); R,R 3 4600 (0,1); R,R,S 16 ea4f0000 (0,-1,1,2)
movs: r,i8 5 2000 (0,1); r,r 2 0000 (0,1)
movt: R,u16 17 f2c00000 (0,1)
movw: R,u16 17 f2400000 (0,1)
eqmov: r,i8 5 2000 (0,1) IT bf08
nemov: r,i8 5 2000 (0,1) IT bf18
hsmov: r,i8 5 2000 (0,1) IT bf28
himov: r,i8 5 2000 (0,1) IT bf88
lsmov: r,i8 5 2000 (0,1) IT bf98
gemov: r,i8 5 2000 (0,1) IT bfa8
ltmov: r,i8 5 2000 (0,1) IT bfb8
gtmov: r,i8 5 2000 (0,1) IT bfc8
lemov: r,i8 5 2000 (0,1) IT bfd8
lomov: r,i8 5 2000 (0,1) IT bf38
mul: r2,r 2 4340 (0,2); R,R,R 13 fb00f000 (0,1,2)
mvn: r,r 2 43c0 (0,1); R,M 18 f06f0000 (0,1); R,R 13 ea6f0000 (0,-1,1)
nop: (none) 0 bf00
orr: R,R,M 19 f0400000 (0,1,2); r,r 2 4300 (0,1); r2,r 2 4300 (0,2); R,R 13 ea400000 (0,0,1); R,R,R 13 ea400000 (0,1,2); R,R,S 16 ea400000 (0,0,1,2); R,R,R,S 16 ea400000 (0,1,2,3)
ror: R,R,i5 27 ea4f0030 (0,1,2); r,r 2 41c0 (0,1); R,R 13 fa60f000 (0,0,1); R,R,R 13 fa60f000 (0,1,2)
rsb: r,r,#0 2 4240 (0,1); R,R,M 19 f1c00000 (0,1,2); R,R 13 ebc00000 (0,0,1); R,R,R 13 ebc00000 (0,1,2); R,R,S 16 ebc00000 (0,0,1,2); R,R,R,S 16 ebc00000 (0,1,2,3)
rsbmi: r,r,#0 2 4240 (0,1) IT bf48
sdiv: R,R,R 13 fb90f0f0 (0,1,2)
stm: R,L 10 c000 (0,1); R,L 24 e8800000
stmdb: R,L 24 e9200000
str: r,r 6 6000 (0,1); r,r,i5w 6 6000 (0,1,2); R,R 11 f8c00000 (0,1); R,R,u12 11 f8c00000 (0,1,2); r,r,r 4 5000 (0,1,2); R,R,R 14 f8400000 (0,1,2); R,R,n8 25 f8400000 (0,1,2)
strb: r,r 6 7000 (0,1); r,r,i5 6 7000 (0,1,2); r,r,r 4 5400 (0,1,2); R,R 15 f8800000 (0,1); R,R,R 14 f8000000 (0,1,2); R,R,u12 11 f8800000 (0,1,2); R,R,n8 25 f8000000 (0,1,2)
strh: r,r 6 8000 (0,1); r,r,i5h 6 8000 (0,1,2); r,r,r 4 5200 (0,1,2); R,R 15 f8a00000 (0,1); R,R,R 14 f8200000 (0,1,2); R,R,u12 11 f8a00000 (0,1,2); R,R,n8 25 f8200000 (0,1,2)
subs: r,r,i3 1 1e00 (0,1,2); r,i8 5 3800 (0,1); r2,i8 5 3800 (0,2); R,R,M 19 f1b00000 (0,1,2)
sub: sp,sp,i7w 7 b080 (2); R,sp,u12 26 f2ad0000; r,r,i3 1 1e00 (0,1,2); R,M 19 f1a00000 (0,0,1); R,u12 23 f2a00000 (0,0,1); r2,i8 5 3800 (0,2); R,R,M 19 f1a00000 (0,1,2); r,r,r 4 1a00 (0,1,2); R,R,R 13 eba00000 (0,1,2)
sxtb: r,r 2 b240 (0,1)
sxth: r,r 2 b200 (0,1)
tst: r,r 2 4200 (0,1)
udiv: R,R,R 13 fbb0f0f0 (0,1,2)
)TABLE";

struct CodeName {
    const wchar_t* name;
    Thumb2Operand code;
};
const CodeName kCodeNames[] = {
    {L"-", T2_NONE},  {L"#0", T2_ZERO}, {L"i3", T2_I3},   {L"i5", T2_I5},     {L"i5h", T2_I5H},   {L"i5w", T2_I5W},
    {L"i7", T2_I7},   {L"i7h", T2_I7H}, {L"i7w", T2_I7W}, {L"i8", T2_I8},     {L"i8h", T2_I8H},   {L"i8w", T2_I8W},
    {L"s8", T2_S8},   {L"s8h", T2_S8H}, {L"s8w", T2_S8W}, {L"s11", T2_S11},   {L"s11h", T2_S11H}, {L"s11w", T2_S11W},
    {L"u12", T2_U12}, {L"a12", T2_A12}, {L"u16", T2_U16}, {L"s20h", T2_S20H}, {L"s24h", T2_S24H}, {L"M", T2_M},
    {L"S", T2_SHIFT}, {L"L", T2_LIST},  {L"R", T2_REG},   {L"R2", T2_REG2},   {L"r", T2_LOW},     {L"r2", T2_LOW2},
    {L"sp", T2_SP},   {L"pc", T2_PC},   {L"n8", T2_N8},   {L"i5s", T2_I5S},
};

Thumb2Operand CodeOf(const std::wstring& name)
{
    for (const auto& c : kCodeNames)
        if (name == c.name)
            return c.code;
    ProgramError(__FILE__, __LINE__, L"unknown operand code " + name);
    return T2_NONE;
}

std::vector<Thumb2Instruction> BuildTable()
{
    std::vector<Thumb2Instruction> table;
    std::wistringstream lines(kTable);
    std::wstring line;
    while (std::getline(lines, line)) {
        const auto colon = line.find(L':');
        if (colon == std::wstring::npos)
            continue;
        const std::wstring mnemonic = line.substr(0, colon);
        std::wistringstream rows(line.substr(colon + 1));
        std::wstring rowText;
        while (std::getline(rows, rowText, L';')) {
            std::wistringstream in(rowText);
            Thumb2Instruction row{mnemonic, {T2_NONE, T2_NONE, T2_NONE, T2_NONE}, 0, 0, {-1, -1, -1, -1}, 0};
            std::wstring codes, enc, word;
            in >> codes;
            if (codes == L"(none)")
                codes.clear();
            std::wistringstream codeList(codes);
            std::wstring code;
            for (int i = 0; std::getline(codeList, code, L',') && i < 4; ++i)
                row.operands[i] = CodeOf(code);
            in >> row.form >> enc;
            row.encoding = static_cast<std::uint32_t>(std::wcstoul(enc.c_str(), nullptr, 16));
            while (in >> word) {
                if (word.front() == L'(') {
                    std::wistringstream f(word.substr(1, word.size() - 2));
                    std::wstring idx;
                    for (int i = 0; std::getline(f, idx, L',') && i < 4; ++i)
                        row.fields[i] = static_cast<std::int16_t>(std::stoi(idx));
                } else if (word == L"IT") {
                    in >> word;
                    row.itPrefix = static_cast<std::uint32_t>(std::wcstoul(word.c_str(), nullptr, 16));
                }
            }
            table.push_back(row);
        }
    }
    return table;
}

bool IsReg(const SOPDEFARM9& r)
{
    return r.type == OPR_REGISTER && r.value >= 0 && r.value <= 15 && !r.negative;
}

// Immediate, not negative, in 0..max and a multiple of align.
bool Unsigned(const SOPDEFARM9& r, std::uint32_t max, std::uint32_t align = 1)
{
    return r.type == OPR_IMMEDIATE && !r.negative && r.Unsigned() <= max && r.Unsigned() % align == 0;
}

// Immediate whose value (with its "-") lies in min..max and is a multiple of align.
bool Signed(const SOPDEFARM9& r, std::int64_t min, std::int64_t max, std::int64_t align = 1)
{
    const std::int64_t s = r.Signed();
    return r.type == OPR_IMMEDIATE && s >= min && s <= max && s % align == 0;
}

// Constant shift amounts each kind can express; rrx stands alone.
bool ShiftOk(const SOPDEFARM9& s)
{
    if (s.type != OPR_SHIFT)
        return false;
    if (s.shiftKind == SHIFT_RRX)
        return s.shiftAmountKind == SHIFT_AMOUNT_NONE;
    if (s.shiftAmountKind != SHIFT_AMOUNT_CONSTANT || s.negative)
        return false;
    const std::uint32_t a = s.Unsigned();
    switch (s.shiftKind) {
    case SHIFT_LSL:
        return a <= 31;
    case SHIFT_LSR:
    case SHIFT_ASR:
        return a <= 32;
    case SHIFT_ROR:
        return a >= 1 && a <= 31;
    default:
        return false;
    }
}

bool TestOne(Thumb2Operand code, const SOPDEFARM9& r)
{
    switch (code) {
    case T2_NONE:
        return r.type == OPR_NONE;
    case T2_ZERO:
        return r.type == OPR_IMMEDIATE && r.value == 0;
    case T2_I3:
        return Unsigned(r, 7);
    case T2_I5:
        return Unsigned(r, 31);
    case T2_I5S:
        return Unsigned(r, 32);
    case T2_I5H:
        return Unsigned(r, 62, 2);
    case T2_I5W:
        return Unsigned(r, 124, 4);
    case T2_I7:
        return Unsigned(r, 127);
    case T2_I7H:
        return Unsigned(r, 254, 2);
    case T2_I7W:
        return Unsigned(r, 508, 4);
    case T2_I8:
        return Unsigned(r, 255);
    case T2_I8H:
        return Unsigned(r, 510, 2);
    case T2_I8W:
        return Unsigned(r, 1020, 4);
    case T2_S8:
        return Signed(r, -128, 127);
    case T2_S8H:
        return Signed(r, -256, 254, 2);
    case T2_S8W:
        return Signed(r, -512, 508, 4);
    case T2_S11:
        return Signed(r, -1024, 1023);
    case T2_S11H:
        return Signed(r, -2048, 2046, 2);
    case T2_S11W:
        return Signed(r, -4096, 4092, 4);
    case T2_U12:
        return Unsigned(r, 4095);
    case T2_A12:
        return r.type == OPR_IMMEDIATE && r.Unsigned() <= 4095;
    case T2_U16:
        return Unsigned(r, 65535);
    case T2_S20H:
        return Signed(r, -1048576, 1048574, 2);
    case T2_S24H:
        return Signed(r, -16777216, 16777214, 2);
    case T2_M:
        return r.type == OPR_IMMEDIATE &&
               CThumb2Encoder::IsModifiedImmediateConstant(static_cast<int>(static_cast<std::uint32_t>(r.Signed())));
    case T2_SHIFT:
        return ShiftOk(r);
    case T2_LIST:
        return r.type == OPR_REGLIST && (r.Unsigned() & 0xFFFF) != 0 && (r.Unsigned() >> 16) == 0;
    case T2_REG:
        return IsReg(r);
    case T2_LOW:
        return IsReg(r) && r.value < 8;
    case T2_SP:
        return IsReg(r) && r.value == 13;
    case T2_PC:
        return IsReg(r) && r.value == 15;
    case T2_N8:
        return r.type == OPR_IMMEDIATE && r.Unsigned() <= 255;
    default:
        return false;
    }
}

std::uint32_t V(const ArmParsedLine& line, int field)
{
    return field >= 0 && field < 4 ? line.opr[field].Unsigned() : 0;
}

std::int64_t SignedV(const ArmParsedLine& line, int field)
{
    return field >= 0 && field < 4 ? line.opr[field].Signed() : 0;
}

int BitCount(std::uint32_t v)
{
    int n = 0;
    for (; v; v &= v - 1)
        ++n;
    return n;
}

} // namespace

const std::vector<Thumb2Instruction>& CThumb2Encoder::Table()
{
    static const std::vector<Thumb2Instruction> table = BuildTable();
    return table;
}

CThumb2Encoder::CThumb2Encoder()
{
    const auto& table = Table();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (i == 0 || table[i].mnemonic != table[i - 1].mnemonic)
            m_index.emplace(table[i].mnemonic, i);
}

bool CThumb2Encoder::TestEquivalence(const Thumb2Operand codes[4], const SOPDEFARM9 records[4])
{
    int p = 0;
    for (int i = 0; i < 4 && p < 4; ++i) {
        const Thumb2Operand code = codes[i];
        if (code == T2_REG2 || code == T2_LOW2) {
            if (p + 1 >= 4 || !IsReg(records[p]) || !IsReg(records[p + 1]) ||
                records[p].value != records[p + 1].value || (code == T2_LOW2 && records[p].value >= 8))
                return false;
            p += 2;
        } else {
            if (!TestOne(code, records[p]))
                return false;
            ++p;
        }
    }
    // Every record beyond the row's operands must be empty.
    for (; p < 4; ++p)
        if (records[p].type != OPR_NONE)
            return false;
    return true;
}

bool CThumb2Encoder::Accepts(const Thumb2Instruction& row, const ArmParsedLine& line)
{
    if (!TestEquivalence(row.operands, line.opr))
        return false;
    const SOPDEFARM9* o = line.opr;
    switch (row.form) {
    case 10: {
        // 16-bit LDM/STM: low base and low registers only. LDM writes the base back exactly when the
        // base is not in the list; STM always writes back and must not store its base.
        const std::uint32_t base = o[0].Unsigned(), list = o[1].Unsigned();
        if (base >= 8 || (list & 0xFF00) != 0)
            return false;
        const bool inList = (list >> base) & 1;
        const bool isLoad = (row.encoding & 0x0800) != 0;
        return isLoad ? line.writeback == !inList : line.writeback && !inList;
    }
    case 24: {
        const std::uint32_t base = o[0].Unsigned(), list = o[1].Unsigned();
        const bool isLoad = (row.encoding & 0x00100000) != 0;
        if (base == 15)
            return false;
        if (BitCount(list) == 1) // becomes LDR/STR, which cannot store pc
            return list != (1u << 13) && !(line.writeback && list == (1u << base)) && (isLoad || list != (1u << 15));
        if (list & (1u << 13))
            return false;
        if (isLoad ? (list & 0xC000) == 0xC000 : (list & 0x8000) != 0)
            return false;
        return !(line.writeback && ((list >> base) & 1));
    }
    case 25: {
        // 8-bit offset with add/subtract and writeback; a pc base would be the literal form.
        if (o[1].Unsigned() == 15 || (line.writeback && o[1].Unsigned() == o[0].Unsigned()))
            return false;
        break;
    }
    default:
        // Only the forms above can write a base register back.
        if (line.writeback)
            return false;
        break;
    }
    // 32-bit data processing: pc is no operand and sp only a base of add/sub (other uses are
    // unpredictable or other instructions).
    if (row.form == 13 || row.form == 16 || row.form == 17 || row.form == 18 || row.form == 19 || row.form == 23) {
        const bool sub = row.mnemonic == L"sub" || row.mnemonic == L"add" || row.mnemonic == L"addw";
        const std::uint32_t rd = o[row.fields[0] >= 0 ? row.fields[0] : 0].Unsigned();
        const int fn = row.form == 17 || row.form == 18 ? -1 : row.fields[1];
        const std::uint32_t rn = fn >= 0 ? o[fn].Unsigned() : 0;
        if (rd == 15 || (rd == 13 && !(sub && fn >= 0 && rn == 13)) || (fn >= 0 && (rn == 15 || (rn == 13 && !sub))))
            return false;
        if ((row.form == 13 || row.form == 16) && row.fields[2] >= 0) {
            const std::uint32_t rm = o[row.fields[2]].Unsigned();
            if (rm == 13 || rm == 15)
                return false;
        }
    }
    // The wide shifts by a constant move between registers other than sp and pc.
    if (row.form == 27)
        for (int k : {row.fields[0], row.fields[1]})
            if (o[k].Unsigned() == 13 || o[k].Unsigned() == 15)
                return false;
    // 32-bit byte and halfword loads and stores with pc or sp as the data register are other
    // instructions (preload hints) or unpredictable; a word store cannot store pc. A store based on pc is
    // undefined, a register offset based on pc would be read as a literal load, and sp or pc as the offset
    // register is unpredictable.
    if (row.form == 11 || row.form == 14 || row.form == 15 || row.form == 25) {
        const std::uint32_t size = (row.encoding >> 21) & 3, isLoad = (row.encoding >> 20) & 1;
        const std::uint32_t rt = o[0].Unsigned(), rn = o[1].Unsigned();
        if (size != 2 && (rt == 13 || rt == 15))
            return false;
        if (size == 2 && !isLoad && rt == 15)
            return false;
        if (rn == 15 && (!isLoad || row.form == 14))
            return false;
        if (row.form == 14 && (o[2].Unsigned() == 13 || o[2].Unsigned() == 15))
            return false;
    }
    return true;
}

const Thumb2Instruction* CThumb2Encoder::FindRow(const ArmParsedLine& line, int* result) const
{
    return FindRow(line, RowChoice{}, result);
}

bool CThumb2Encoder::IsNarrow(const Thumb2Instruction& row)
{
    return row.form <= 10 || row.form == 22;
}

bool CThumb2Encoder::SetsFlagsWhenNarrow(const Thumb2Instruction& row)
{
    if (row.itPrefix != 0 || !IsNarrow(row))
        return false;
    if (row.form != 1 && row.form != 2 && row.form != 4 && row.form != 5 && row.form != 6)
        return false;
    for (auto c : row.operands)
        if (c == T2_SP)
            return false;
    static const wchar_t* const flagSetting[] = {L"adc", L"add", L"sub", L"and", L"asr", L"eor", L"lsl",
                                                 L"lsr", L"mov", L"mul", L"mvn", L"orr", L"ror", L"rsb"};
    for (const wchar_t* m : flagSetting)
        if (row.mnemonic == m)
            return true;
    return false;
}

const Thumb2Instruction* CThumb2Encoder::FindRow(const ArmParsedLine& line, RowChoice choice, int* result) const
{
    const auto it = m_index.find(line.mnemonic);
    if (it == m_index.end()) {
        if (result)
            *result = ResultUnknownMnemonic;
        return nullptr;
    }
    const auto& table = Table();
    for (std::size_t i = it->second; i < table.size() && table[i].mnemonic == line.mnemonic; ++i) {
        if (choice.wideOnly && IsNarrow(table[i]))
            continue;
        if (choice.keepFlags && SetsFlagsWhenNarrow(table[i]))
            continue;
        if (Accepts(table[i], line))
            return &table[i];
    }
    if (result)
        *result = ResultNoRow;
    return nullptr;
}

int CThumb2Encoder::Encode(const ArmParsedLine& line, std::vector<std::uint16_t>& halfwords) const
{
    return Encode(line, halfwords, RowChoice{});
}

int CThumb2Encoder::Encode(const ArmParsedLine& line, std::vector<std::uint16_t>& halfwords, RowChoice choice) const
{
    int result = 0;
    const auto* row = FindRow(line, choice, &result);
    if (!row)
        return result;
    halfwords.clear();
    if (!CodeBytes(*row, line, halfwords))
        return ResultInternalError;
    return static_cast<int>(halfwords.size() * 2);
}

bool CThumb2Encoder::GetModifiedImmediateConstant(int value, unsigned long& field)
{
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    const std::uint32_t xy = v & 0xFF;
    if (v <= 0xFF) {
        field = v;
        return true;
    }
    if (xy != 0 && v == (xy | xy << 16)) {
        field = 0x1000 | xy;
        return true;
    }
    const std::uint32_t xy2 = (v >> 8) & 0xFF;
    if (xy2 != 0 && v == (xy2 << 8 | xy2 << 24)) {
        field = 0x2000 | xy2;
        return true;
    }
    if (xy != 0 && v == xy * 0x01010101u) {
        field = 0x3000 | xy;
        return true;
    }
    int z = 0;
    while (z < 32 && !(v & (0x80000000u >> z)))
        ++z;
    if (z >= 24)
        return false;
    const int top = 31 - z; // the window is bits top-7 .. top
    if (v & ((1u << (top - 7)) - 1))
        return false;
    const std::uint32_t r = static_cast<std::uint32_t>(z + 8);
    const std::uint32_t window = (v >> (top - 7)) & 0x7F;
    field = ((r >> 4) & 1) << 26 | ((r >> 1) & 7) << 12 | (r & 1) << 7 | window;
    return true;
}

namespace {

// The 32-bit forms' plain 12-bit immediate (i:imm3:imm8).
std::uint32_t Imm12(std::uint32_t d)
{
    return ((d >> 11) & 1) << 26 | ((d >> 8) & 7) << 12 | (d & 0xFF);
}

// The fields of a 16-bit form into e; false for a form that is not one.
bool NarrowFields(const Thumb2Instruction& row, const ArmParsedLine& line, std::uint32_t& e)
{
    const auto f = row.fields;
    const auto code = row.operands;
    switch (row.form) {
    case 0:
        return true;
    case 1:
    case 4:
        e |= (V(line, f[2]) & 7) << 6 | (V(line, f[1]) & 7) << 3 | (V(line, f[0]) & 7);
        return true;
    case 2:
        e |= (V(line, f[1]) & 7) << 3 | (V(line, f[0]) & 7);
        return true;
    case 3:
        e |= (V(line, f[1]) & 15) << 3 | ((V(line, f[0]) >> 3) & 1) << 7 | (V(line, f[0]) & 7);
        return true;
    case 5:
        e |= (V(line, f[0]) & 7) << 8;
        for (int k = 1; k < 4; ++k) {
            if (code[k] == T2_I8)
                e |= V(line, f[1]) & 0xFF;
            else if (code[k] == T2_I8H)
                e |= (V(line, f[1]) >> 1) & 0xFF;
            else if (code[k] == T2_I8W)
                e |= (V(line, f[1]) >> 2) & 0xFF;
        }
        return true;
    case 6:
        e |= (V(line, f[1]) & 7) << 3 | (V(line, f[0]) & 7);
        if (f[2] >= 0) {
            const int shift = code[2] == T2_I5 || code[2] == T2_I5S ? 0
                              : code[2] == T2_I5H                   ? 1
                              : code[2] == T2_I5W                   ? 2
                                                                    : -1;
            if (shift >= 0)
                e |= ((V(line, f[2]) >> shift) & 31) << 6; // lsr/asr #32: the field 0
            // lsr/asr #0 has no field of its own (0 means 32): shifting by nothing is lsl #0, the move.
            if (code[2] == T2_I5S && V(line, f[2]) == 0)
                e &= ~0x1800u;
        }
        return true;
    case 7: {
        const Thumb2Operand c = code[f[0]];
        const int shift = c == T2_I7 ? 0 : c == T2_I7H ? 1 : c == T2_I7W ? 2 : -1;
        if (shift >= 0)
            e |= (V(line, f[0]) >> shift) & 127;
        return true;
    }
    case 8:
    case 9: {
        const std::int64_t w = SignedV(line, f[0]);
        const Thumb2Operand c = code[f[0]];
        const int shift = (c == T2_S8 || c == T2_S11) ? 0 : (c == T2_S8H || c == T2_S11H) ? 1 : 2;
        const std::uint32_t mask = row.form == 8 ? 0xFF : 0x7FF;
        e |= static_cast<std::uint32_t>(w >> shift) & mask;
        return true;
    }
    case 10:
        e |= (V(line, f[0]) & 15) << 8 | (V(line, f[1]) & 0xFF);
        return true;
    case 22:
        e |= (line.opr[0].Unsigned() & 15) << 3;
        return true;
    default:
        return false;
    }
}

// A register shifted by a constant (form 16): the type and amount fields.
std::uint32_t ShiftFields(const SOPDEFARM9& s)
{
    std::uint32_t type = 0, a = 0;
    switch (s.shiftKind) {
    case SHIFT_LSL:
        a = s.Unsigned();
        break;
    case SHIFT_LSR:
    case SHIFT_ASR:
        // A shift by nothing is the plain register; by 32 the amount field holds 0.
        a = s.Unsigned() & 31;
        type = s.Unsigned() == 0 ? 0 : (s.shiftKind == SHIFT_LSR ? 1 : 2);
        break;
    case SHIFT_ROR:
        a = s.Unsigned();
        type = 3;
        break;
    case SHIFT_RRX:
        type = 3; // ror with amount 0
        break;
    }
    return type << 4 | ((a >> 2) & 7) << 12 | (a & 3) << 6;
}

// A load or store multiple (form 24); a single register is a plain load or store: the multiple form needs at
// least two.
std::uint32_t LoadStoreMultiple(std::uint32_t e, const ArmParsedLine& line)
{
    const std::uint32_t base = line.opr[0].Unsigned() & 15, list = line.opr[1].Unsigned() & 0xFFFF;
    const bool isLoad = (e & 0x00100000) != 0, decrement = (e & 0x01000000) != 0;
    if (BitCount(list) == 1) {
        std::uint32_t rt = 0;
        while (!((list >> rt) & 1))
            ++rt;
        e = (isLoad ? 0xf8500000u : 0xf8400000u) | base << 16 | rt << 12;
        if (!line.writeback)
            e |= decrement ? 0x0C04u : (isLoad ? 0x00800000u : 0x00800000u); // [rn, #-4] or [rn]
        else
            e |= decrement ? 0x0D04u : 0x0B04u; // [rn, #-4]! or [rn], #4
        return e;
    }
    return (e & ~0x00200000u) | (line.writeback ? 0x00200000u : 0) | base << 16 | list;
}

// What a 32-bit form's fields answer.
enum class WideResult { Done, NoModifiedImmediate, UnknownForm };

// The fields of a 32-bit form into e.
WideResult WideFields(const Thumb2Instruction& row, const ArmParsedLine& line, std::uint32_t& e)
{
    const auto f = row.fields;
    const auto code = row.operands;
    switch (row.form) {
    case 11:
        e |= (V(line, f[1]) & 15) << 16 | (V(line, f[0]) & 15) << 12;
        if (f[2] >= 0)
            e |= V(line, f[2]) & 0xFFF;
        break;
    case 12:
        e |= (V(line, f[0]) & 15) << 12 | (V(line, f[1]) & 0xFFF);
        if (!line.opr[f[1]].negative)
            e |= 1u << 23;
        break;
    case 13:
        e |= (V(line, f[1]) & 15) << 16 | (V(line, f[0]) & 15) << 8 | (V(line, f[2]) & 15);
        break;
    case 14:
        e |= (V(line, f[1]) & 15) << 16 | (V(line, f[0]) & 15) << 12 | (V(line, f[2]) & 15);
        break;
    case 15:
        e |= (V(line, f[1]) & 15) << 16 | (V(line, f[0]) & 15) << 12;
        break;
    case 16:
        e |= (V(line, f[1]) & 15) << 16 | (V(line, f[0]) & 15) << 8 | (V(line, f[2]) & 15);
        e |= ShiftFields(line.opr[f[3]]);
        break;
    case 17: {
        const std::uint32_t u = V(line, f[1]);
        e |= ((u >> 11) & 1) << 26 | ((u >> 12) & 15) << 16 | ((u >> 8) & 7) << 12 | (V(line, f[0]) & 15) << 8 |
             (u & 0xFF);
        break;
    }
    case 18:
    case 19: {
        const int immField = row.form == 18 ? f[1] : f[2];
        unsigned long field = 0;
        if (!CThumb2Encoder::GetModifiedImmediateConstant(
                static_cast<int>(static_cast<std::uint32_t>(line.opr[immField].Signed())), field))
            return WideResult::NoModifiedImmediate;
        e |= (V(line, f[0]) & 15) << 8 | static_cast<std::uint32_t>(field);
        if (row.form == 19)
            e |= (V(line, f[1]) & 15) << 16;
        break;
    }
    case 20: {
        std::int64_t w = SignedV(line, f[0]);
        if (code[f[0]] == T2_S20H)
            w >>= 1;
        const auto u = static_cast<std::uint32_t>(w);
        e |= ((u >> 19) & 1) << 26 | ((u >> 11) & 0x3F) << 16 | ((u >> 17) & 1) << 13 | ((u >> 18) & 1) << 11 |
             (u & 0x7FF);
        break;
    }
    case 21: {
        std::int64_t w = SignedV(line, f[0]);
        if (code[f[0]] == T2_S24H)
            w >>= 1;
        const auto u = static_cast<std::uint32_t>(w);
        const std::uint32_t s = (u >> 23) & 1;
        e |= s << 26 | ((u >> 11) & 0x3FF) << 16 | ((~(u >> 22) & 1) ^ s) << 13 | ((~(u >> 21) & 1) ^ s) << 11 |
             (u & 0x7FF);
        break;
    }
    case 23:
        // The field indices say which records hold Rd, Rn and the value: "add r0, #0x101" repeats Rd.
        e |= (V(line, f[0]) & 15) << 8 | (V(line, f[1]) & 15) << 16 | Imm12(V(line, f[2]));
        break;
    case 24:
        e = LoadStoreMultiple(e, line);
        break;
    case 25: {
        const SOPDEFARM9& off = line.opr[f[2]];
        e |= (V(line, f[1]) & 15) << 16 | (V(line, f[0]) & 15) << 12 | 0x800 | 0x400 | (off.negative ? 0 : 0x200u) |
             (line.writeback ? 0x100u : 0) | (off.Unsigned() & 0xFF);
        break;
    }
    case 27: {
        // A shift by a constant written without "s": the wide move of the shifted register, flags
        // untouched. lsr/asr #32 keep 0 in the amount field; a shift by nothing is the plain move.
        const std::uint32_t a = V(line, f[2]);
        const std::uint32_t type = a == 0 ? 0 : (e >> 4) & 3;
        e = (e & ~0x30u) | type << 4 | (V(line, f[0]) & 15) << 8 | (V(line, f[1]) & 15) | ((a & 31) >> 2) << 12 |
            (a & 3) << 6;
        break;
    }
    case 26: {
        std::uint32_t d = 0;
        for (int k = 0; k < 4; ++k)
            if (code[k] == T2_U12)
                d = line.opr[k].Unsigned();
        e |= (line.opr[0].Unsigned() & 15) << 8 | Imm12(d);
        break;
    }
    default:
        return WideResult::UnknownForm;
    }
    return WideResult::Done;
}

} // namespace

bool CThumb2Encoder::CodeBytes(const Thumb2Instruction& row, const ArmParsedLine& line, std::vector<std::uint16_t>& out)
{
    out.clear();
    if (row.itPrefix)
        out.push_back(static_cast<std::uint16_t>(row.itPrefix));
    std::uint32_t e = row.encoding;
    auto fail = [&](int srcLine, const wchar_t* why) {
        ProgramError(__FILE__, srcLine, fmt::format(L"{}: {}", line.mnemonic, why));
        out.clear();
        return false;
    };
    if (NarrowFields(row, line, e)) {
        out.push_back(static_cast<std::uint16_t>(e));
        return true;
    }
    switch (WideFields(row, line, e)) {
    case WideResult::NoModifiedImmediate:
        return fail(__LINE__, L"no modified immediate constant");
    case WideResult::UnknownForm:
        return fail(__LINE__, L"unknown encoding form");
    case WideResult::Done:
        break;
    }
    out.push_back(static_cast<std::uint16_t>(e >> 16));
    out.push_back(static_cast<std::uint16_t>(e & 0xFFFF));
    return true;
}
