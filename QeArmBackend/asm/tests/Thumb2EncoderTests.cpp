// The Thumb-2 encoder against LLVM's assembler, the documented example halfwords and the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <fmt/xchar.h>

#include "ArmCases.h"
#include "LlvmMc.h"
#include "QeArmBackend/asm/ARMAsmParser.h"
#include "QeArmBackend/asm/Thumb2Encoder.h"

using namespace armtest;

namespace {

std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& halfwords)
{
    std::vector<std::uint8_t> b;
    for (auto h : halfwords) {
        b.push_back(static_cast<std::uint8_t>(h));
        b.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    return b;
}

// Form numbers from 11 on, except 22, count as wide. This decides the ".w" suffix, the repeated Rd
// and which refused lines are asked again, so a new form number has to fit the rule.
bool IsWideForm(int form)
{
    return form >= 11 && form != 22;
}

// Gives the condition name for a single-instruction IT halfword; bits 4 to 7 hold the condition,
// so 0xbf48 is condition 4, "mi". The names must be spelled as in the row mnemonics, because
// UalThumb cuts them off there. A halfword outside the map makes at() throw.
const char* ItCondition(std::uint32_t it)
{
    static const std::map<std::uint32_t, const char*> conds = {
        {0xbf08, "eq"}, {0xbf18, "ne"}, {0xbf28, "hs"}, {0xbf38, "lo"}, {0xbf48, "mi"}, {0xbf88, "hi"},
        {0xbf98, "ls"}, {0xbfa8, "ge"}, {0xbfb8, "lt"}, {0xbfc8, "gt"}, {0xbfd8, "le"}};
    return conds.at(it);
}

// LLVM's spelling of a row: narrow data-processing forms set the flags ("adds"), wide forms carry ".w"
// (or their own name), conditional rows become an IT block.
std::string UalThumb(const Thumb2Instruction& row, const ArmParsedLine& parsed, bool withW)
{
    std::string m = Narrow(row.mnemonic);
    // Two-operand lines of three-operand instructions ("adc r8, #1"): LLVM wants Rd repeated.
    ArmParsedLine line = parsed;
    if (row.fields[0] == 0 && row.fields[1] == 0 && IsWideForm(row.form)) {
        // Runs from the back so that operand 2 is moved before operand 1 takes its place: "adc r8,
        // #1" becomes r8, r8, #1.
        for (int k = 3; k > 1; --k)
            line.opr[k] = line.opr[k - 1];
        line.opr[1] = line.opr[0];
    }
    // The condition may stand before or after the name: "eqmov" gives the base "mov" and "rsbmi"
    // gives "rsb". The result is two lines, "it eq" and "moveq ...", whose bytes LlvmAssemble
    // joins in one entry. Returning here skips the "s" below, as narrow data processing inside an
    // IT block leaves the flags alone.
    if (row.itPrefix) {
        const std::string c = ItCondition(row.itPrefix);
        const std::string base = m.rfind(c, 0) == 0 ? m.substr(c.size()) : m.substr(0, m.size() - c.size());
        return "it " + c + "\n" + Render(line, true, base + c);
    }
    static const std::set<std::string> flagSetting = {"adc", "add", "sub", "and", "asr", "eor", "lsl",
                                                      "lsr", "mov", "mul", "mvn", "orr", "ror", "rsb"};
    // Narrow add and sub on the stack pointer do not set the flags, so a row with a T2_SP operand
    // must not get the "s".
    bool usesSp = false;
    for (auto c : row.operands)
        usesSp |= c == T2_SP;
    if (m == "bal")
        m = "b";
    // The renamed forms come before the general ".w" branch. Forms 17 and 23 are also kept out of
    // that branch, so a mnemonic of theirs that is not renamed stays as it is. With withW false a
    // wide row goes without the suffix, which gives the text for the second attempt.
    if ((row.form == 1 || row.form == 2 || row.form == 4 || row.form == 5 || row.form == 6) && !usesSp &&
        flagSetting.count(m))
        m += "s";
    else if (row.form == 17 && m == "mov")
        m = "movw";
    else if (row.form == 23 && m == "add")
        m = "addw";
    else if (row.form == 26)
        m = "subw";
    else if (IsWideForm(row.form) && withW && row.form != 17 && row.form != 23)
        m += ".w";
    return Render(line, true, m);
}

using Apply = std::function<void(LineBuilder&)>;

// Representative values of one operand code at an operand position: limits, signs, alignments.
std::vector<Apply> Candidates(Thumb2Operand code, int pos)
{
    auto reg = [](int r) { return Apply([r](LineBuilder& b) { b.R(r); }); };
    // The sign is passed apart from the amount, so imm(128, true) is -128. Values such as
    // 0xFFFFFFFE try the other spelling of a negative number, here -2.
    auto imm = [](std::int64_t v, bool neg = false) { return Apply([v, neg](LineBuilder& b) { b.I(v, neg); }); };
    switch (code) {
    case T2_ZERO:
        return {imm(0)};
    case T2_I3:
        return {imm(0), imm(7)};
    case T2_I5:
        return {imm(1), imm(31)};
    case T2_I5S:
        return {imm(1), imm(32)};
    case T2_I5H:
        return {imm(2), imm(62)};
    case T2_I5W:
        return {imm(4), imm(124)};
    case T2_I7:
        return {imm(127)};
    case T2_I7H:
        return {imm(254)};
    case T2_I7W:
        return {imm(4), imm(508)};
    case T2_I8:
        return {imm(0), imm(255)};
    case T2_I8H:
        return {imm(510)};
    case T2_I8W:
        return {imm(4), imm(1020)};
    case T2_S8:
        return {imm(128, true), imm(127)};
    case T2_S8H:
        return {imm(256, true), imm(254), imm(0xFFFFFFFE)};
    case T2_S8W:
        return {imm(512, true), imm(508)};
    case T2_S11:
        return {imm(1024, true), imm(1023)};
    case T2_S11H:
        return {imm(2048, true), imm(2046), imm(4, true)};
    case T2_S11W:
        return {imm(4096, true), imm(4092)};
    case T2_U12:
        return {imm(256), imm(4095)};
    case T2_A12:
        return {imm(8), imm(4095, true), imm(0)};
    case T2_U16:
        return {imm(0x101), imm(65535)};
    case T2_S20H:
        return {imm(1048576, true), imm(1048574), imm(0xFFFFFED4), imm(0x40000)};
    case T2_S24H:
        return {imm(16777216, true), imm(16777214), imm(0x100000), imm(0xFFFFF000)};
    // Covers the shapes of a Thumb-2 modified immediate: a rotated byte (0x100, 0x80000000, and
    // 0x3FC00, which is 255 shifted left by 10), a byte in alternate positions (0x00AB00AB,
    // 0xAB00AB00) and one in all four (0xABABABAB, and -1 as 0xFFFFFFFF).
    case T2_M:
        return {imm(0x100),      imm(1, true),    imm(0x00AB00AB), imm(0xAB00AB00),
                imm(0xABABABAB), imm(0x80000000), imm(0x3FC00)};
    case T2_SHIFT:
        return {[](LineBuilder& b) { b.Shift(SHIFT_LSL, 3); }, [](LineBuilder& b) { b.Shift(SHIFT_LSR, 32); },
                [](LineBuilder& b) { b.Shift(SHIFT_ASR, 1); }, [](LineBuilder& b) { b.Shift(SHIFT_ROR, 31); },
                [](LineBuilder& b) { b.Rrx(); }};
    // Bit n of the mask is register n: 0x0006 is r1 and r2, 0x4010 is r4 and lr, 0x8FF0 is r4 to
    // r11 and pc.
    case T2_LIST:
        return {[](LineBuilder& b) { b.List(0x0006); }, [](LineBuilder& b) { b.List(0x0005); },
                [](LineBuilder& b) { b.List(0x4010); }, [](LineBuilder& b) { b.List(0x4FF0); },
                [](LineBuilder& b) { b.List(0x8FF0); }};
    // The position goes into the number so that operands can differ and swapped register fields
    // show in the bytes: position 0 gives r8, r1 and lr, position 1 gives r9, r2 and r12.
    case T2_REG:
        return {reg(8 + pos), reg(pos + 1), reg(pos == 0 ? 14 : 12)};
    case T2_REG2:
        return {[](LineBuilder& b) { b.R(9).R(9); }, [](LineBuilder& b) { b.R(2).R(2); }};
    case T2_LOW:
        return {reg(pos), reg(7 - pos)};
    case T2_LOW2:
        return {[](LineBuilder& b) { b.R(3).R(3); }};
    case T2_SP:
        return {reg(13)};
    case T2_PC:
        return {reg(15)};
    case T2_N8:
        return {imm(255, true), imm(4), imm(255)};
    // A code without values of its own still needs one candidate that changes nothing; an empty
    // list would leave LinesForRow with no lines for the row.
    default:
        return {[](LineBuilder&) {}};
    }
}

// Builds the lines of one row as the product of its candidate lists: at each operand the partial
// lines are replaced by copies extended with one candidate. Three T2_REG operands give 3 * 3 * 3 =
// 27 lines. A line need not belong to the row in the end; the caller checks that with FindRow.
std::vector<ArmParsedLine> LinesForRow(const Thumb2Instruction& row)
{
    const bool branch = row.form == 8 || row.form == 9 || row.form == 20 || row.form == 21;
    const int mode = row.operands[0] == T2_NONE ? ARM_MODE_NONE : ModeOfMnemonic(row.mnemonic, branch);
    std::vector<LineBuilder> partial{LineBuilder(row.mnemonic, mode)};
    for (int i = 0; i < 4 && row.operands[i] != T2_NONE; ++i) {
        std::vector<LineBuilder> next;
        for (const auto& b : partial)
            for (const auto& apply : Candidates(row.operands[i], i)) {
                LineBuilder c = b;
                apply(c);
                next.push_back(c);
            }
        partial = std::move(next);
    }
    std::vector<ArmParsedLine> out;
    const bool canWriteBack = row.form == 10 || row.form == 24 || row.form == 25;
    for (const auto& b : partial) {
        out.push_back(b.Line());
        if (canWriteBack)
            out.push_back(LineBuilder(b).Wb().Line());
    }
    return out;
}

// The address of a row serves as its identity in the test below, so the table must stay in place
// while cases exist.
struct Case {
    ArmParsedLine line;
    const Thumb2Instruction* row;
};

} // namespace

// Checks LlvmAssemble itself before its answers serve as the reference. The refused second entry
// must not shift the bytes of the later ones, and the two-line entry must yield both halfwords
// together: 08bf for the IT, 0120 for the move.
TEST(Thumb2Encoder, OracleSanity)
{
    if (!LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    const auto r = LlvmAssemble({"nop", "bogus r0", "it eq\nmoveq r0, #1", "bx lr"}, "thumbv7-none-eabi", "+hwdiv");
    ASSERT_EQ(r.bytes.size(), 4u);
    EXPECT_EQ(Hex(*r.bytes[0]), "00bf");
    EXPECT_FALSE(r.bytes[1].has_value());
    EXPECT_EQ(Hex(*r.bytes[2]), "08bf0120");
    EXPECT_EQ(Hex(*r.bytes[3]), "7047");
}

// Builds lines from the encoder's own table, gets their bytes from llvm-mc in a batch and compares
// them with Encode's. Rows without a line, lines LLVM refuses and too few comparisons fail as
// well, so the test cannot pass on an almost empty list.
TEST(Thumb2Encoder, EveryRowMatchesLlvm)
{
    if (!LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    CThumb2Encoder encoder;
    CARMAsmParser parser;
    std::vector<Case> cases;
    std::set<const Thumb2Instruction*> exercised;
    // A line counts for a row only if FindRow picks that row. Operand ranges overlap, so a line
    // built for one row may be taken by another; it is dropped here instead of being compared
    // under the wrong UAL text.
    for (const auto& row : CThumb2Encoder::Table())
        for (const auto& line : LinesForRow(row))
            if (encoder.FindRow(line) == &row) {
                cases.push_back({line, &row});
                exercised.insert(&row);
            }
    // Rows that an earlier row of the same mnemonic always takes first.
    std::set<std::string> shadowed;
    for (const auto& row : CThumb2Encoder::Table())
        if (!exercised.count(&row)) {
            std::string codes;
            for (auto c : row.operands)
                codes += std::to_string(c) + ",";
            shadowed.insert(Narrow(row.mnemonic) + " " + codes + " form " + std::to_string(row.form));
        }
    const std::set<std::string> expectedShadowed = {
        "add 26,26,0,0, form 13", "adc 26,26,0,0, form 13", // taken by the 16-bit "R,R" rows
    };
    // The check goes one way: an unexpected shadowed row fails, while an expected one that gets a
    // line after all does not.
    for (const auto& s : shadowed)
        EXPECT_TRUE(expectedShadowed.count(s)) << "row not exercised: " << s;

    std::vector<std::string> ual;
    for (const auto& c : cases)
        ual.push_back(UalThumb(*c.row, c.line, true));
    auto llvm = LlvmAssemble(ual, "thumbv7-none-eabi", "+hwdiv");
    // Wide forms that LLVM does not accept with ".w" (no narrow twin) are asked again without it.
    std::vector<std::size_t> retry;
    std::vector<std::string> retryText;
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (!llvm.bytes[i] && IsWideForm(cases[i].row->form)) {
            retry.push_back(i);
            retryText.push_back(UalThumb(*cases[i].row, cases[i].line, false));
        }
    const auto again = LlvmAssemble(retryText, "thumbv7-none-eabi", "+hwdiv");
    // The text is replaced along with the bytes and errors, so that the messages below show what
    // LLVM was last asked.
    for (std::size_t j = 0; j < retry.size(); ++j) {
        llvm.bytes[retry[j]] = again.bytes[j];
        llvm.errors[retry[j]] = again.errors[j];
        ual[retry[j]] = retryText[j];
    }
    int compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ArmParsedLine parsed;
        // Encoding starts from what the parser returns, not from the built line, so the parser is
        // tested on the same cases.
        ASSERT_TRUE(ParsesTo(parser, cases[i].line, parsed));
        std::vector<std::uint16_t> hw;
        const int result = encoder.Encode(parsed, hw);
        const std::string ours = Render(cases[i].line, false);
        EXPECT_TRUE(llvm.bytes[i].has_value()) << ours << "  ->  " << ual[i] << ": " << llvm.errors[i];
        if (!llvm.bytes[i])
            continue;
        EXPECT_EQ(result, static_cast<int>(hw.size() * 2)) << ours;
        EXPECT_EQ(Hex(Bytes(hw)), Hex(*llvm.bytes[i])) << ours << "  vs  " << ual[i];
        ++compared;
    }
    // Keeps the case list from shrinking unnoticed.
    EXPECT_GT(compared, 400);
    if (std::getenv("QE_ARM_DUMP"))
        for (std::size_t i = 0; i < cases.size(); ++i)
            std::printf("%s  |  %s\n", Render(cases[i].line, false).c_str(), ual[i].c_str());
}

namespace {

std::string Halfwords(const std::vector<std::uint16_t>& hw)
{
    std::string s;
    char buf[8];
    for (auto h : hw) {
        std::snprintf(buf, sizeof buf, "%s%04x", s.empty() ? "" : " ", h);
        s += buf;
    }
    return s;
}

// Encodes our dialect text through the parser.
int EncodeText(const wchar_t* text, std::vector<std::uint16_t>& hw)
{
    static CARMAsmParser parser;
    static CThumb2Encoder encoder;
    // A parse failure has its own result and leaves hw as the caller passed it.
    if (!parser.ParseLine(text))
        return CThumb2Encoder::ResultNoParse;
    return encoder.Encode(parser.GetParsedLine(), hw);
}

} // namespace

TEST(Thumb2Encoder, ExampleHalfwords)
{
    // These pairs pin down which encoding is chosen. For mov r0, 255 fits the 8-bit form, 0x100
    // takes a rotated byte and 0x101 the 16-bit immediate. Branch distances are encoded as
    // written, without a pc correction: #-200 is stored as -100 halfwords, 0x9c, while #-300 is
    // past the 8-bit field and takes the wide form. "b #-4" therefore branches to itself, as pc
    // reads 4 bytes ahead in Thumb state.
    const struct {
        const wchar_t* line;
        const char* halfwords;
    } cases[] = {
        {L"add r0, r0, r1", "1840"},
        {L"add r8, r8, r1", "4488"},
        {L"add r8, r9, r10", "eb09 080a"},
        {L"mov r0, #255", "20ff"},
        {L"mov r0, #0x100", "f44f 7080"},
        {L"mov r0, #0x101", "f240 1001"},
        {L"cmp r0, #0", "2800"},
        {L"cmp r8, r0", "4580"},
        {L"ldr r0, [r1, #4]", "6848"},
        {L"ldr r0, [r1, #128]", "f8d1 0080"},
        {L"ldr r0, [pc, #-8]", "f85f 0008"},
        {L"beq #-200", "d09c"},
        {L"beq #-300", "f43f af6a"},
        {L"eqmov r0, #1", "bf08 2001"},
        {L"rsbmi r1, r2, #0", "bf48 4251"},
        {L"nop", "bf00"},
        {L"bx lr", "4770"},
        {L"mul r0, r1, r2", "fb01 f002"},
        {L"lsl r0, r1, #3", "ea4f 00c1"},
        {L"asr r1, r2, #1", "ea4f 0162"},
        {L"lsr r5, r7, #32", "ea4f 0517"},
        {L"sub r0, #255", "f1a0 00ff"},
        {L"ldrh r0, [r1, #6]", "88c8"},
        {L"str r2, [r3, #8]", "609a"},
        {L"add sp, sp, #16", "b004"},
        {L"sub sp, sp, #16", "b084"},
        {L"b #-4", "e7fe"},
        {L"bne #0x40000", "f040 a000"},
        {L"b #0x100000", "f100 b800"},
        {L"movw r0, #0x1234", "f241 2034"},
        {L"movt r0, #0x1234", "f2c1 2034"},
        {L"add r0, r1, #0x101", "f201 1001"},
        {L"sub sp, sp, #1000", "f2ad 3de8"},
        {L"orr r4, r4, #1", "f044 0401"},
        // Mended: a single register is a load or store, not an LDM/STM of one register.
        {L"ldmia sp!, { r4 }", "f85d 4b04"},
        {L"stmdb sp!, { r4 }", "f84d 4d04"},
        {L"ldmia sp!, { r4, lr }", "e8bd 4010"},
        {L"ldmia r0, { r4, lr }", "e890 4010"},
        // Mended: "-" and "!" keep their meaning.
        {L"mov r0, #-1", "f04f 30ff"},
        {L"ldr r0, [r1, #-8]", "f851 0c08"},
        {L"ldr r0, [r1, #4]!", "f851 0f04"},
        {L"beq #-1048576", "f400 8000"},
        {L"b #-16777216", "f400 9000"},
        {L"add r0, r1, r2, rrx", "eb01 0032"},
        {L"strb r3, [r2, #+100]", "f882 3064"},
        {L"strh r3, [r9, #4094]", "f8a9 3ffe"},
        {L"ldrb r0, [r1, #4095]", "f891 0fff"},
        {L"ldrh r0, [r1, #64]", "f8b1 0040"},
        {L"add r0, #0x101", "f200 1001"},
        {L"orr r0, r1, #0x3FC00", "f441 307f"},
        {L"stm r0!, {r1, r2}", "c006"},
        {L"ldm r0, {r1, r2}", "e890 0006"},
        {L"ldm r0!, {r1, r2}", "c806"},
        {L"stm r0, {r1, r2}", "e880 0006"},
        {L"add r0, r1, #-1", "f101 30ff"},
        {L"add sp, sp, r8", "44c5"},
        {L"ror r0, r12", "fa60 f00c"},
        {L"asr r0, r1, r2", "fa41 f002"},
        {L"sub r8, sp, #4", "f2ad 0804"}, // subw
    };
    for (const auto& c : cases) {
        std::vector<std::uint16_t> hw;
        const int result = EncodeText(c.line, hw);
        EXPECT_EQ(result, static_cast<int>(hw.size() * 2)) << Narrow(c.line);
        EXPECT_EQ(Halfwords(hw), c.halfwords) << Narrow(c.line);
    }
}

TEST(Thumb2Encoder, Refusals)
{
    // The result must name the kind of refusal: an unknown mnemonic, a known one that no row fits,
    // or text that does not parse. Several lines stand one step outside a limit: a conditional
    // branch reaches from -1048576 to 1048574, so -1048578 and 1048576 are refused.
    const struct {
        const wchar_t* line;
        int result;
    } cases[] = {
        {L"xldr r0, [r1], #4", CThumb2Encoder::ResultUnknownMnemonic},
        {L"ldrmi r0, [r1]", CThumb2Encoder::ResultUnknownMnemonic},
        // No Thumb-2 load or store subtracts a register offset.
        {L"ldr r0, [r1, -r2]", CThumb2Encoder::ResultNoRow},
        {L"str r0, [r1, -r2]", CThumb2Encoder::ResultNoRow},
        // Writeback where no form has it.
        {L"ldr r0, [r1, r2]!", CThumb2Encoder::ResultNoRow},
        {L"ldr r0, [pc, #8]!", CThumb2Encoder::ResultNoRow},
        // Out of range (signed) branches, and no modified immediate.
        {L"beq #-1048578", CThumb2Encoder::ResultNoRow},
        {L"beq #1048576", CThumb2Encoder::ResultNoRow},
        {L"b #16777216", CThumb2Encoder::ResultNoRow},
        {L"b #-16777218", CThumb2Encoder::ResultNoRow},
        {L"orr r0, r0, #0x101", CThumb2Encoder::ResultNoRow},
        {L"add r0, r1, #-257", CThumb2Encoder::ResultNoRow},
        {L"ldr r0, [r1, #-256]", CThumb2Encoder::ResultNoRow},
        // Shifts the instruction cannot express.
        {L"add r8, r9, r10, ror #0", CThumb2Encoder::ResultNoRow},
        {L"add r8, r9, r10, lsl #32", CThumb2Encoder::ResultNoRow},
        // Unpredictable register lists.
        {L"ldmia sp!, {r4, sp}", CThumb2Encoder::ResultNoRow},
        {L"stmdb sp!, {r4, pc}", CThumb2Encoder::ResultNoRow},
        {L"ldmia r4!, {r4, r5}", CThumb2Encoder::ResultNoRow},
        // A byte load into pc would be a preload hint.
        {L"ldrb pc, [r1, #4]", CThumb2Encoder::ResultNoRow},
        // pc and sp are no operands of 32-bit data processing (sp only as the base of add and sub).
        {L"sub pc, r7, r9", CThumb2Encoder::ResultNoRow},
        {L"mul r1, sp, r7", CThumb2Encoder::ResultNoRow},
        {L"add r8, r9, pc", CThumb2Encoder::ResultNoRow},
        {L"mov r0, r1, foo", CThumb2Encoder::ResultNoParse},
    };
    for (const auto& c : cases) {
        std::vector<std::uint16_t> hw;
        EXPECT_EQ(EncodeText(c.line, hw), c.result) << Narrow(c.line);
    }
}

TEST(Thumb2Encoder, ModifiedImmediateConstants)
{
    for (std::uint32_t v : {0u, 255u, 0x00AB00ABu, 0xAB00AB00u, 0xABABABABu, 255u << 10, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_TRUE(CThumb2Encoder::IsModifiedImmediateConstant(static_cast<int>(v))) << std::hex << v;
    // These just miss a shape: 0x101 and 0x1FF span nine bits, 0x00AB00AC and 0x00FF00FE have
    // unequal halves, and 0x80000001 would need a byte that wraps from bit 31 to bit 0, which
    // Thumb-2 rotations do not produce.
    for (std::uint32_t v : {0x101u, 0x00AB00ACu, 0xAB00AC00u, 0xABABABACu, 0x1FFu, 0x80000001u, 0x00FF00FEu})
        EXPECT_FALSE(CThumb2Encoder::IsModifiedImmediateConstant(static_cast<int>(v))) << std::hex << v;
    unsigned long field = 0;
    ASSERT_TRUE(CThumb2Encoder::GetModifiedImmediateConstant(0x00010001, field));
    EXPECT_EQ(field, 0x1001u); // byte pattern first, not a rotated byte
    ASSERT_TRUE(CThumb2Encoder::GetModifiedImmediateConstant(0x100, field));
    // The field is already spread over the 32-bit instruction: 0x100 is 0x80 rotated right by 31,
    // the 12-bit code 0xF80, whose top bit goes to bit 26, the next three to bits 14 to 12 and the
    // rest to bits 7 to 0.
    EXPECT_EQ(field, 0x04007080u);
}

// Shifts by a constant and "sub rX, #imm" as written, without "s": LLVM's encoding of the same text (the
// wide forms, flags untouched), for every register pair of a sweep and every amount.
TEST(Thumb2Encoder, ShiftsByConstantAndSubtractedImmediatesWithoutFlags)
{
    if (!LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    std::vector<std::wstring> lines;
    const int registers[] = {0, 1, 5, 7, 8, 12, 14};
    // 7 destinations, 3 sources and 4 amounts give 84 lines per shift, 336 in total. The registers
    // lie on both sides of the border between r7 and r8, beyond which many narrow encodings do not
    // reach.
    for (const wchar_t* m : {L"asr", L"lsl", L"lsr", L"ror"})
        for (int d : registers)
            for (int s : {1, 7, 9})
                for (int amount : {1, 3, 16, 31})
                    lines.push_back(fmt::format(L"{} r{}, r{}, #{}", m, d, s, amount));
    // An amount of 32 exists for asr and lsr but not for lsl and ror.
    for (const wchar_t* m : {L"asr", L"lsr"})
        lines.push_back(fmt::format(L"{} r2, r3, #32", m));
    // 255 and 256 still fit the modified immediate; 4095 does not and needs the plain 12-bit form.
    for (const wchar_t* m : {L"sub"})
        for (int d : registers)
            for (int value : {0, 1, 7, 8, 255, 256, 4095})
                lines.push_back(fmt::format(L"{} r{}, #{}", m, d, value));
    std::vector<std::string> ual;
    for (const auto& line : lines)
        ual.push_back(Narrow(line));
    const auto llvm = LlvmAssemble(ual, "thumbv7-none-eabi", "+hwdiv");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::uint16_t> hw;
        const int result = EncodeText(lines[i].c_str(), hw);
        // ASSERT_TRUE ends the test on a refusal, because the optional is dereferenced below.
        ASSERT_TRUE(llvm.bytes[i].has_value()) << ual[i] << ": " << llvm.errors[i];
        EXPECT_EQ(result, static_cast<int>(hw.size() * 2)) << ual[i];
        EXPECT_EQ(Hex(Bytes(hw)), Hex(*llvm.bytes[i])) << ual[i];
    }
}
