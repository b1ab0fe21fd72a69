// The assembly-line grammar driven by a handler that follows the line parser's classification rules:
// modes, operand records and the bookkeeping that keeps the operand index right while the driver
// backtracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ArmAsmGrammar.h"
#include "QeSyntax/CodeParser.h"

namespace {
// One operand of an assembly line. A record still at type 1 was not filled; value cannot tell
// that, because the constant 0xFFFFFFFF is also stored as -1.
struct SOPDEFARM9 {
    std::int16_t type = 1; // 1 none, 2 immediate, 4 register, 8 register list, 32 shift specifier
    std::uint8_t sizeClass = 0;
    // Its meaning follows type: a register number, the constant's 32 bits, a mask with one bit per
    // listed register, or the shift amount. The minus sign of "#-8" is not in it: value is 8 and
    // negative is 1.
    std::int32_t value = -1;
    std::uint8_t negative = 0;
    std::int32_t shiftKind = 0;       // 0 none, 1 lsl, 2 lsr, 3 asr, 4 ror, 5 rrx
    std::int32_t shiftAmountKind = 0; // 0 none, 1 register, 2 constant
};

// With a start position of 0, rfind compares at the front only and does not search the rest of the
// word.
bool StartsWith(const std::wstring& word, const wchar_t* prefix)
{
    return word.rfind(prefix, 0) == 0;
}

// IEC 61131-3 integer literals as the constant parser reads them: decimal, or base#digits with "_" allowed.
// Returns the status: 1 for success, else the message code of the literal kind.
int ConvertConstant(const std::wstring& text, double& value)
{
    // The status is chosen together with the base, so that any later failure returns the code of
    // that literal kind: "12a" gives 4612, "16#ZZ" gives 4611. An unknown base returns before
    // value is written.
    int base = 10;
    int status = 4612; // "Invalid decimal constant"
    std::wstring digits = text;
    const size_t hash = text.find(L'#');
    if (hash != std::wstring::npos) {
        const std::wstring prefix = text.substr(0, hash);
        digits = text.substr(hash + 1);
        if (prefix == L"16")
            base = 16, status = 4611;
        else if (prefix == L"8")
            base = 8, status = 4610;
        else if (prefix == L"2")
            base = 2, status = 4609;
        else
            return 4612;
    }
    if (digits.empty() || digits.front() == L'_')
        return status;
    value = 0;
    for (wchar_t c : digits) {
        if (c == L'_')
            continue;
        // Stays -1 for a character that is no hex digit, so the single range test below refuses it
        // as well as a digit too large for the base.
        int digit = -1;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        if (digit < 0 || digit >= base)
            return status;
        // For "16#FF" this gives 15, then 15 * 16 + 15 = 255. Summing in a double keeps a long
        // literal from wrapping around, so the caller can still see that it exceeds 32 bits.
        value = value * base + digit;
    }
    return 1;
}

// Handler that turns the driver's callbacks into a mode, a mnemonic and up to four operand
// records. The driver gives back tokens when an alternative fails but knows nothing of these
// fields, so TabFailure has to undo the mode and the operand index itself.
class CArmLineParser : public CStateParser {
public:
    // Tokenizer, root table and error codes are set on the handler, not on m_driver, which uses
    // the handler's when it has none of its own. The base keeps a plain pointer to the tokenizer,
    // so the tokenizer must live as long as this object.
    CArmLineParser() : m_tokenizer(nullptr, 0, L'\'', L'\\')
    {
        armasm::SetUpTokenizer(m_tokenizer);
        SetTokenizer(&m_tokenizer);
        SetRootTable(armasm::root);
        SetErrorCodes(armasm::kErrorCodes);
        m_driver.SetMsgParser(&m_sink);
    }

    // Resets all results first, because one parser object is used for many lines and the callbacks
    // only add to what is there. The substitutions and the tracing switch are kept from line to
    // line.
    bool ParseLine(const wchar_t* line)
    {
        mnemonic.clear();
        mode = 0;
        writeback = false;
        for (SOPDEFARM9& record : records)
            record = SOPDEFARM9();
        m_index = 0;
        m_outsideList = true;
        m_shiftRetry = false;
        trace.clear();
        m_driver.SetHandler(this);
        return m_driver.ParseLine(line, nullptr);
    }

    const CMsgParser& Sink() const { return m_sink; }
    CCodeParser& Driver() { return m_driver; }

    // Symbol names and the words that replace them before classification. The lookup needs the
    // whole word and is done once, so a replacement is not looked up again.
    std::map<std::wstring, std::wstring> substitutions;
    std::wstring mnemonic;
    int mode = 0;
    bool writeback = false;
    SOPDEFARM9 records[4];
    bool tracing = false;
    std::vector<std::wstring> trace;

    // Entering a mode's sub-state records its number at once; a state that is no mode leaves the
    // number alone, so nested states do not disturb it.
    void InitState(const wchar_t* name) override
    {
        Trace(L"init", name);
        const int m = ModeOf(name);
        if (m > 0)
            mode = m;
        // Forgets a shift failure from an earlier attempt, so that only one inside this attempt
        // makes TabFailure step the index back.
        if (std::wstring(name) == L"oprOpzOp1Reg")
            m_shiftRetry = false;
    }
    bool EndState(const wchar_t* name) override
    {
        Trace(L"end", name);
        return true;
    }
    // Undoes what the failed state left behind. A failed mode goes back to 0, which is also the
    // result for a line that matches without a mode, such as "nop". The index steps back by one or
    // two operands, so that the next alternative fills the same records again; record contents
    // stay and are overwritten.
    void TabFailure(const wchar_t* name) override
    {
        Trace(L"fail", name);
        const std::wstring state(name);
        if (ModeOf(name) > 0)
            mode = 0;
        else if (state == L"oprOpzReg")
            --m_index;
        else if (state == L"oprShiftOpz1")
            m_shiftRetry = true;
        else if (state == L"oprOpzOp1Reg" && m_shiftRetry)
            m_index = std::max(0, m_index - 2);
    }
    void SubStateDone(const wchar_t* name, bool succeeded) override { Trace(succeeded ? L"done+" : L"done-", name); }
    // Keeps the operand index and the flags in step with the punctuation. A comma moves to the
    // next record only outside a register list, since the members of "{r1, r2}" share one record.
    void TokenMatchedEx(const wchar_t* text, bool matched, const PRS_ELLOG* log) override
    {
        Trace(matched ? L"tok+" : L"tok-", text);
        EXPECT_NE(log, nullptr);
        if (!matched)
            return;
        // The sign comes before its constant, so it marks the record that the constant is about to
        // fill. The index can already be 4 here, after the comma before a fifth operand.
        const std::wstring token(text);
        if (token == L"," && m_outsideList)
            ++m_index;
        else if (token == L"!")
            writeback = true;
        else if (token == L"{")
            m_outsideList = false;
        else if (token == L"-" && m_index < 4)
            records[m_index].negative = 1;
    }
    // The trace shows the word after substitution, followed by the element number, as in "elem+
    // bl/6".
    bool StateElem(const std::wstring& text, int element) override
    {
        auto it = substitutions.find(text);
        const std::wstring word = it == substitutions.end() ? text : it->second;
        const bool ok = Classify(word, element);
        Trace(ok ? L"elem+" : L"elem-", (word + L"/" + std::to_wstring(element)).c_str());
        return ok;
    }

private:
    // Returns 1 to 7 for a mode's sub-state and 0 for any other name; the search starts at 1
    // because 0 means no mode.
    static int ModeOf(const wchar_t* name)
    {
        for (int m = 1; m < 8; ++m)
            if (std::wstring(name) == armasm::kModeNames[m])
                return m;
        return 0;
    }

    void Trace(const wchar_t* what, const wchar_t* name)
    {
        if (tracing)
            trace.push_back(std::wstring(what) + L" " + name);
    }

    bool Classify(const std::wstring& word, int element)
    {
        // Stores the word as soon as an element accepts it, even if its mode fails later. The mode
        // tried next then overwrites it with its own match.
        auto setMnemonic = [&](bool accepted) {
            if (accepted)
                mnemonic = word;
            return accepted;
        };
        const size_t n = word.size();
        switch (element) {
        case armasm::kBlockTransferMnemonic:
            return setMnemonic(StartsWith(word, L"ldm") || StartsWith(word, L"stm"));
        // The prefix test must come first: it guarantees three characters, which back() and
        // substr() rely on. "ldrsb" and "strd" are accepted, while "ldrb" ends in "rb" and is left
        // for the plain transfer element.
        case armasm::kHalfwordMnemonic:
            return setMnemonic((StartsWith(word, L"ldr") || StartsWith(word, L"str")) &&
                               (word.back() == L'h' || word.back() == L'd' || (n >= 2 && word.substr(n - 2) == L"sb")));
        case armasm::kTransferMnemonic:
            return setMnemonic(StartsWith(word, L"ldr") || StartsWith(word, L"str") || StartsWith(word, L"eqldr") ||
                               StartsWith(word, L"eqstr"));
        case armasm::kAnyMnemonic:
            return setMnemonic(true);
        case armasm::kMultiplyMnemonic:
            return setMnemonic(StartsWith(word, L"mul") || StartsWith(word, L"mla"));
        // Deliberately wide: "bic" and "bx" pass here too. They drop out of the branch mode at the
        // "#" it requires next, and the general mode takes them.
        case armasm::kBranchMnemonic:
            return setMnemonic(StartsWith(word, L"b"));
        case armasm::kPostIndexedMnemonic:
            return setMnemonic(StartsWith(word, L"xldr") || StartsWith(word, L"xstr"));
        case armasm::kRegister:
            return Register(word);
        case armasm::kConstant:
            return Constant(word);
        case armasm::kShiftKind: {
            static const wchar_t* kinds[] = {L"lsl", L"lsr", L"asr", L"ror", L"rrx"};
            for (int k = 0; k < 5; ++k)
                if (word == kinds[k] && m_index < 4) {
                    // The type is set before the amount is read, so Register and Constant can see
                    // that they are reading a shift amount. "rrx" has none and leaves
                    // shiftAmountKind at 0.
                    records[m_index].type = 32;
                    records[m_index].shiftKind = k + 1;
                    return true;
                }
            return false;
        }
        default:
            return false;
        }
    }

    // Accepts pc, lr, sp or "r" with a number. The two shift names are excluded because they start
    // with "r" too: without that, "ror" would be read as register 0, as no digits follow the "r".
    bool Register(const std::wstring& word)
    {
        int number = 0;
        if (word == L"pc")
            number = 15;
        else if (word == L"lr")
            number = 14;
        else if (word == L"sp")
            number = 13;
        // "ror" and "rrx" are shift kinds, never registers.
        else if (StartsWith(word, L"r") && word != L"ror" && word != L"rrx")
            number = std::wcstol(word.c_str() + 1, nullptr, 10);
        else
            return false;
        if (m_index >= 4)
            return false; // a fifth operand
        SOPDEFARM9& record = records[m_index];
        if (m_outsideList) {
            // Only an unused record becomes a register operand; one already marked as a shift
            // keeps type 32.
            if (record.type == 1)
                record.type = 4;
            record.value = number;
        } else {
            record.type = 8;
            // The initial -1 has all bits set, so it must be cleared before the first register is
            // added to the mask. "{ r4, lr }" then gives 0x10 + 0x4000 = 0x4010.
            if (record.value == -1)
                record.value = 0;
            record.value |= 1 << number;
        }
        if (record.type == 32) {
            record.shiftAmountKind = 1;
            record.value = number;
        }
        return true;
    }

    bool Constant(const std::wstring& word)
    {
        if (m_index >= 4)
            return false;
        // Rewrites the C spelling to the IEC one that ConvertConstant reads, so "0x3F" becomes
        // "16#3F".
        const std::wstring text = StartsWith(word, L"0x") ? L"16#" + word.substr(2) : word;
        double number = 0;
        const int status = ConvertConstant(text, number);
        // The range is checked before the cast, because converting a double that does not fit into
        // the unsigned type is undefined. A literal that is well formed but too large has status
        // 1, so 4612 is reported in its place.
        if (status != 1 || number > 4294967295.0) {
            m_sink.Error(status != 1 ? status : 4612, false);
            return false;
        }
        SOPDEFARM9& record = records[m_index];
        if (record.type == 1)
            record.type = 2;
        const auto value = static_cast<std::uint32_t>(number);
        record.value = static_cast<std::int32_t>(value);
        // True when the bits from fromBit upwards are all 0 or all 1, so the value fits that width
        // unsigned or sign-extended. 0xFFFFFFF8 shifted by 8 is 0xFFFFFF, all ones, giving class
        // 8; 256 leaves 1 there and gets 16.
        auto uniform = [&](int fromBit) {
            const std::uint32_t high = value >> fromBit;
            return high == 0 || high == (0xFFFFFFFFu >> fromBit);
        };
        record.sizeClass = uniform(8) ? 8 : (uniform(16) ? 16 : 32);
        if (record.type == 32)
            record.shiftAmountKind = 2;
        return true;
    }

    CParser m_tokenizer;
    CCodeParser m_driver;
    CMsgParser m_sink;
    // Record that the next operand fills. It reaches 4 on a fifth operand, so code that uses it as
    // an index checks it first.
    int m_index = 0;
    bool m_outsideList = true;
    // Set when oprShiftOpz1 fails; tells TabFailure that the enclosing oprOpzOp1Reg has to give
    // back two operands.
    bool m_shiftRetry = false;
};

// The framework builds a new fixture for each test, so tracing switched on in one test does not
// reach another.
class ArmAsmGrammar : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const wchar_t* name : {L"_ACC", L"_IDX", L"_TMP", L"_TMP1", L"_FP", L"_SP", L"_LR", L"_ADRCALL"})
            parser.substitutions[name] = L"r0";
        // These two replace the r0 that the loop has just given them, so they must come after it.
        parser.substitutions[L"_TMP"] = L"r12";
        parser.substitutions[L"_SP"] = L"sp";
    }
    CArmLineParser parser;
};

// Checks which alternative ends up with each line. Lines that look alike are told apart by their
// operands: "b" and "bl" with a "#" constant are mode 6, "bx lr" is mode 1.
TEST_F(ArmAsmGrammar, ModesFollowTheRootOrder)
{
    struct Case {
        const wchar_t* line;
        int mode;
        const wchar_t* mnemonic;
    };
    const Case cases[] = {
        {L"ldrb r0, [r1]", 2, L"ldrb"},
        {L"ldrsb r0, [r1]", 3, L"ldrsb"},
        {L"eqstr r0, [r1]", 2, L"eqstr"},
        {L"ldrh r0, [r1, #2]", 3, L"ldrh"},
        {L"strd r0, [r1]", 3, L"strd"},
        {L"bl #8", 6, L"bl"},
        {L"bne #-12", 6, L"bne"},
        {L"b #0x000010", 6, L"b"},
        {L"bx lr", 1, L"bx"},
        {L"blx r4", 1, L"blx"},
        {L"bic r0, r0, #1", 1, L"bic"},
        {L"mul _IDX, _IDX, r2", 5, L"mul"},
        {L"mla r0, r1, r2, r3", 5, L"mla"},
        {L"ldm r0, {r1, r2, r3}", 4, L"ldm"},
        {L"xldr r0, [r1], #4", 7, L"xldr"},
        {L"ldr r0, [pc, #+0]", 2, L"ldr"},
        {L"mov r0, r1", 1, L"mov"},
        {L"nop", 0, L"nop"},
        {L"ldr r0, [_TMP]", 2, L"ldr"},
        {L"sdiv r3, r0, r1", 1, L"sdiv"},
        {L"orr _ADRCALL, _ADRCALL, #1", 1, L"orr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.line, c.line + wcslen(c.line)));
        ASSERT_TRUE(parser.ParseLine(c.line));
        EXPECT_EQ(parser.mode, c.mode);
        EXPECT_EQ(parser.mnemonic, c.mnemonic);
        EXPECT_FALSE(parser.Sink().IsError());
    }
}

TEST_F(ArmAsmGrammar, OperandRecordsOfTheDocumentedShapes)
{
    ASSERT_TRUE(parser.ParseLine(L"add r0, r1, r2, lsl #2"));
    EXPECT_EQ(parser.mode, 1);
    // Register numbers were chosen equal to the operand positions, so a skipped or doubled index
    // step shows up as a wrong value.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parser.records[i].type, 4);
        EXPECT_EQ(parser.records[i].value, i);
    }
    EXPECT_EQ(parser.records[3].type, 32);
    EXPECT_EQ(parser.records[3].shiftKind, 1);
    EXPECT_EQ(parser.records[3].shiftAmountKind, 2);
    EXPECT_EQ(parser.records[3].value, 2);

    ASSERT_TRUE(parser.ParseLine(L"mov r0, #255, 4"));
    EXPECT_EQ(parser.records[1].type, 2);
    EXPECT_EQ(parser.records[1].value, 255);
    EXPECT_EQ(parser.records[1].sizeClass, 8);
    EXPECT_EQ(parser.records[2].type, 2);
    EXPECT_EQ(parser.records[2].value, 4);
    // This record held the shift of the line before, so type 1 also proves that ParseLine reset
    // it.
    EXPECT_EQ(parser.records[3].type, 1);

    ASSERT_TRUE(parser.ParseLine(L"ldr r0, [r1, #-8]!"));
    EXPECT_EQ(parser.mode, 2);
    EXPECT_TRUE(parser.writeback);
    EXPECT_EQ(parser.records[1].value, 1);
    EXPECT_EQ(parser.records[2].type, 2);
    EXPECT_EQ(parser.records[2].value, 8);
    EXPECT_EQ(parser.records[2].negative, 1);

    ASSERT_TRUE(parser.ParseLine(L"stmdb sp!, { r4, lr }"));
    EXPECT_EQ(parser.mode, 4);
    EXPECT_TRUE(parser.writeback);
    EXPECT_EQ(parser.records[0].value, 13);
    EXPECT_EQ(parser.records[1].type, 8);
    EXPECT_EQ(parser.records[1].value, 0x4010);

    ASSERT_TRUE(parser.ParseLine(L"ldm r0, {r1, r2, r3}"));
    EXPECT_EQ(parser.records[1].value, 0x000E);
    EXPECT_EQ(parser.records[2].type, 1) << "commas inside the braces do not advance";

    ASSERT_TRUE(parser.ParseLine(L"bx lr"));
    EXPECT_EQ(parser.records[0].type, 4);
    EXPECT_EQ(parser.records[0].value, 14);

    ASSERT_TRUE(parser.ParseLine(L"ldr r0, [pc, #-12]"));
    EXPECT_EQ(parser.records[1].value, 15);
    EXPECT_EQ(parser.records[2].value, 12);
    EXPECT_EQ(parser.records[2].negative, 1);

    ASSERT_TRUE(parser.ParseLine(L"mov r0, r1"));
    EXPECT_EQ(parser.records[1].type, 4);
    EXPECT_EQ(parser.records[1].value, 1);
    EXPECT_EQ(parser.records[2].type, 1);

    // The shift follows a two-operand form here, so it must land in record 2 with r1 untouched in
    // record 1, whatever the driver tried before.
    ASSERT_TRUE(parser.ParseLine(L"mov r0, r1, ror #2"));
    EXPECT_EQ(parser.records[1].value, 1);
    EXPECT_EQ(parser.records[2].type, 32);
    EXPECT_EQ(parser.records[2].shiftKind, 4);
    EXPECT_EQ(parser.records[2].shiftAmountKind, 2);
    EXPECT_EQ(parser.records[2].value, 2);

    ASSERT_TRUE(parser.ParseLine(L"mov r0, r1, lsl r2"));
    EXPECT_EQ(parser.records[2].type, 32);
    EXPECT_EQ(parser.records[2].shiftAmountKind, 1);
    EXPECT_EQ(parser.records[2].value, 2);

    ASSERT_TRUE(parser.ParseLine(L"mov r0, r1, rrx"));
    EXPECT_EQ(parser.records[1].value, 1);
    EXPECT_EQ(parser.records[2].type, 32);
    EXPECT_EQ(parser.records[2].shiftKind, 5);

    ASSERT_TRUE(parser.ParseLine(L"ldr r0, [r1, r2, rrx]"));
    EXPECT_EQ(parser.records[2].value, 2);
    EXPECT_EQ(parser.records[3].type, 32);
    EXPECT_EQ(parser.records[3].shiftKind, 5);
    EXPECT_EQ(parser.records[3].shiftAmountKind, 0);

    ASSERT_TRUE(parser.ParseLine(L"orr r0, r1, #0x3F, 12"));
    EXPECT_EQ(parser.records[2].value, 0x3F);
    EXPECT_EQ(parser.records[3].value, 12);
}

// A branch has a single operand, so the constant is in record 0. In "#16#10" the first "#" marks
// the operand and the second belongs to the literal.
TEST_F(ArmAsmGrammar, ConstantSizeClasses)
{
    struct Case {
        const wchar_t* line;
        std::uint32_t value;
        int sizeClass;
    };
    const Case cases[] = {
        {L"bl #0x10", 16, 8},
        {L"bl #16#10", 16, 8},
        {L"bl #256", 256, 16},
        {L"bl #0x10000", 0x10000, 32},
        {L"bl #0xFFFFFFF8", 0xFFFFFFF8u, 8},
        {L"bl #0xFFFF8000", 0xFFFF8000u, 16},
        {L"bl #2#1010", 10, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.line, c.line + wcslen(c.line)));
        ASSERT_TRUE(parser.ParseLine(c.line));
        EXPECT_EQ(static_cast<std::uint32_t>(parser.records[0].value), c.value);
        EXPECT_EQ(parser.records[0].sizeClass, c.sizeClass);
    }
}

// The codes from 4609 to 4612 come from the handler's constant conversion, the others from the
// driver. In these cases 1111 goes with a line that ends too early and 1109 with a word that does
// not fit.
TEST_F(ArmAsmGrammar, BadLinesFailWithTheirCodes)
{
    struct Case {
        const wchar_t* line;
        int code;
    };
    const Case cases[] = {
        {L"mov r0, #0xZZ", 4611}, // the constant parser's status reaches the sink
        {L"bl #12a", 4612},
        {L"ldr r0, [_FOO]", 1109}, // an unregistered symbol is no register
        {L"ldr r0, [r1", 1111},    // the line ends inside the brackets
        {L"mul r0, r1", 1111},     // the multiply guard forbids falling back to the general mode
        {L"ldm r0, {r1, r2", 1111},
        {L"mov r0, r1, r2, r3, r4", 1109},
        {L"", 1111},
        {L"add r0, r1, r2, lsl #2, 4", 1109}, // a fifth operand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.line, c.line + wcslen(c.line)));
        EXPECT_FALSE(parser.ParseLine(c.line));
        EXPECT_EQ(parser.Sink().GetCode(), c.code);
    }
}

// Pins the callback order. The optional sign state fails without failing the line: both of its
// tokens are compared, then TabFailure and SubStateDone follow. On success EndState comes before
// SubStateDone, and the root, whose name is empty, gets no SubStateDone.
TEST_F(ArmAsmGrammar, CallbacksOfABranchLine)
{
    parser.tracing = true;
    ASSERT_TRUE(parser.ParseLine(L"bl #8"));
    const std::vector<std::wstring> expected = {
        L"init ",        L"init oprMode6", L"elem+ bl/6", L"tok+ #",       L"init oprSign",   L"tok- +", L"tok- -",
        L"fail oprSign", L"done- oprSign", L"elem+ 8/8",  L"end oprMode6", L"done+ oprMode6", L"end ",
    };
    EXPECT_EQ(parser.trace, expected);
}

TEST_F(ArmAsmGrammar, AFailedModeIsUndoneBeforeTheNext)
{
    // "bic" is first taken as a branch, which fails at "#"; then the general mode takes the line.
    parser.tracing = true;
    ASSERT_TRUE(parser.ParseLine(L"bic r0, r0, #1"));
    const auto& t = parser.trace;
    // Stops the test here if the trace is too short, since the checks below index it directly.
    ASSERT_GE(t.size(), 6u);
    EXPECT_EQ(t[1], L"init oprMode6");
    EXPECT_EQ(t[2], L"elem+ bic/6");
    EXPECT_EQ(t[3], L"tok- #");
    EXPECT_EQ(t[4], L"fail oprMode6");
    EXPECT_EQ(t[5], L"done- oprMode6");
    // Mode 1 shows that the 6 set by the failed branch attempt did not survive, and record 2 that
    // the operands were counted from the start again.
    EXPECT_EQ(parser.mode, 1);
    EXPECT_EQ(parser.records[2].type, 2);
}
} // namespace
