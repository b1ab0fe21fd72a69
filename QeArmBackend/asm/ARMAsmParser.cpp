/*
 * Fills one ArmParsedLine from the callbacks the table driver makes while it walks the grammar.
 * ParseLine clears the record and starts the driver, InitState and TabFailure keep the record in
 * step with the shapes tried and dropped, TokenMatchedEx reacts to punctuation, and StateElem
 * classifies words and stores their values. The callbacks share m_oprIndex, the number of the
 * operand record being filled. It moves on with commas, so an attempt that fails after consuming
 * some must give them back before the next one starts.
 */
#include "QeArmBackend/asm/ARMAsmParser.h"

#include <cmath>
#include <cstring>

#include "QeArmBackend/asm/ARMAsmGrammar.h"
#include "QeEmitter/Assembler.h"
#include "QeTranslator/PPlcConst.h"

namespace {

bool BeginsWith(const std::wstring& word, const wchar_t* prefix)
{
    return word.compare(0, std::wcslen(prefix), prefix) == 0;
}

bool EndsWith(const std::wstring& word, const wchar_t* suffix)
{
    const std::size_t n = std::wcslen(suffix);
    return word.size() >= n && word.compare(word.size() - n, n, suffix) == 0;
}

// oprMode1 .. oprMode7 give their number, anything else 0.
int ModeOf(const wchar_t* name)
{
    // The tests run left to right, so name[7] and name[8] are read only once the seven characters
    // before them have matched.
    if (std::wcsncmp(name, L"oprMode", 7) == 0 && name[7] >= L'1' && name[7] <= L'7' && name[8] == 0)
        return name[7] - L'0';
    return 0;
}

} // namespace

CARMAsmParser::CARMAsmParser(CAssembler* assembler) : m_tokenizer(nullptr, 0, L'\'', L'\\'), m_assembler(assembler)
{
    arm::asmgrammar::SetUpTokenizer(m_tokenizer);
    SetTokenizer(&m_tokenizer);
    SetRootTable(arm::asmgrammar::root);
    SetErrorCodes(arm::asmgrammar::kErrorCodes);
    m_driver.SetTokenizer(&m_tokenizer);
    m_driver.SetRootTable(arm::asmgrammar::root);
    m_driver.SetMsgParser(&m_sink);
}

void CARMAsmParser::ResetLine()
{
    m_line.Reset();
    m_oprIndex = 0;
    m_outsideList = true;
    m_shiftRetry = false;
}

// A null line is parsed as an empty one. After a failure only the mode is cleared, so the mnemonic
// and operand records may still hold parts of the last shape tried.
bool CARMAsmParser::ParseLine(const wchar_t* line)
{
    ResetLine();
    m_driver.SetHandler(this);
    const bool ok = m_driver.ParseLine(line ? std::wstring_view(line) : std::wstring_view());
    if (!ok)
        m_line.mode = ARM_MODE_NONE;
    return ok;
}

void CARMAsmParser::InitState(const wchar_t* name)
{
    if (const int mode = ModeOf(name)) {
        // Every line shape starts from empty records: a shape tried before may have filled some.
        const std::wstring mnemonic = m_line.mnemonic;
        ResetLine();
        m_line.mnemonic = mnemonic;
        m_line.mode = mode;
    } else if (std::wcscmp(name, L"oprMode0") == 0) {
        // ModeOf gives 0 for oprMode0 as for any other table, so this shape is recognized by name.
        // It restores no mnemonic, because its own element stores one.
        ResetLine();
    } else if (std::wcscmp(name, L"oprOpzOp1Reg") == 0) {
        m_shiftRetry = false;
    }
}

bool CARMAsmParser::EndState(const wchar_t*)
{
    return true;
}

// Rolls m_oprIndex back when a sub-table fails. In "mov r0, r1, lsl #2" oprOpzOp1Reg takes ", r1"
// and then fails at "lsl" with the index at 2. The index returns to 0, and oprShiftOpz1 reads the
// same text again, with r1 in record 1 and the shift in record 2.
void CARMAsmParser::TabFailure(const wchar_t* name)
{
    if (ModeOf(name)) {
        m_line.mode = ARM_MODE_NONE;
    } else if (std::wcscmp(name, L"oprOpzReg") == 0) {
        --m_oprIndex; // undoes its comma
    } else if (std::wcscmp(name, L"oprShiftOpz1") == 0) {
        // Tells the enclosing oprOpzOp1Reg that its register part had already matched, so that
        // part's comma must be undone too. If oprOpzReg itself failed, it has taken back its own
        // comma and the flag stays false.
        m_shiftRetry = true;
    } else if (std::wcscmp(name, L"oprOpzOp1Reg") == 0 && m_shiftRetry) {
        m_oprIndex = m_oprIndex >= 2 ? m_oprIndex - 2 : 0;
    }
}

void CARMAsmParser::TokenMatchedEx(const wchar_t* text, bool matched, const PRS_ELLOG*)
{
    // Only one-character tokens matter here; words reach StateElem instead.
    if (!matched || !text || !text[0] || text[1])
        return;
    switch (text[0]) {
    case L',':
        // Commas between braces separate registers of one list, which share a single operand
        // record.
        if (m_outsideList)
            ++m_oprIndex;
        break;
    case L'!':
        m_line.writeback = true;
        break;
    case L'{':
        m_outsideList = false;
        break;
    case L'-':
        // The sign is kept apart from the magnitude: "#-4" leaves negative at 1 and value at 4.
        if (auto* o = Current())
            o->negative = 1;
        break;
    default:
        break;
    }
}

bool CARMAsmParser::StateElem(const std::wstring& text, int element)
{
    const std::wstring& word = m_assembler ? m_assembler->GetSubst(text) : text;
    using namespace arm::asmgrammar;
    // Stores the word only when it is accepted, so a refused mnemonic element leaves the line
    // untouched.
    auto mnemonic = [&](bool accept) {
        if (accept)
            m_line.mnemonic = word;
        return accept;
    };
    switch (element) {
    case kBlockTransferMnemonic:
        return mnemonic(BeginsWith(word, L"ldm") || BeginsWith(word, L"stm"));
    case kHalfwordMnemonic:
        // Condition-prefixed transfers ("eqstrh") are halfword transfers as well.
        return mnemonic((BeginsWith(word, L"ldr") || BeginsWith(word, L"str") || BeginsWith(word, L"eqldr") ||
                         BeginsWith(word, L"eqstr")) &&
                        (EndsWith(word, L"h") || EndsWith(word, L"d") || EndsWith(word, L"sb")));
    case kTransferMnemonic:
        return mnemonic(BeginsWith(word, L"ldr") || BeginsWith(word, L"str") || BeginsWith(word, L"eqldr") ||
                        BeginsWith(word, L"eqstr"));
    case kAnyMnemonic:
        return mnemonic(!word.empty());
    case kMultiplyMnemonic:
        return mnemonic(BeginsWith(word, L"mul") || BeginsWith(word, L"mla"));
    case kBranchMnemonic:
        // Also accepts words such as "bic". Those fail on the "#" that oprMode6 wants next and go
        // on to the later shapes.
        return mnemonic(BeginsWith(word, L"b"));
    case kPostIndexedMnemonic:
        return mnemonic(BeginsWith(word, L"xldr") || BeginsWith(word, L"xstr"));
    case kRegister:
        return RegisterElem(word);
    case kConstant:
        return ConstantElem(word);
    case kShiftKind: {
        static const wchar_t* const kinds[] = {L"lsl", L"lsr", L"asr", L"ror", L"rrx"};
        for (int k = 0; k < 5; ++k)
            if (word == kinds[k]) {
                SOPDEFARM9* o = Current();
                if (!o)
                    return false;
                // Set before the amount is read: RegisterElem and ConstantElem see this type and
                // store their value as the shift amount instead of a new operand kind. The kind is
                // one-based, so "asr" gives 3.
                o->type = OPR_SHIFT;
                o->shiftKind = k + 1;
                return true;
            }
        return false;
    }
    default:
        return false;
    }
}

bool CARMAsmParser::RegisterElem(const std::wstring& word)
{
    int number = -1;
    if (word == L"pc")
        number = 15;
    else if (word == L"lr")
        number = 14;
    else if (word == L"sp")
        number = 13;
    else if (word.size() >= 2 && word.size() <= 3 && word[0] == L'r') {
        // r0 .. r15 only: a word such as "rrx" or "rax" is no register (it would otherwise read as r0).
        number = 0;
        for (std::size_t i = 1; i < word.size(); ++i) {
            if (word[i] < L'0' || word[i] > L'9')
                return false;
            number = number * 10 + (word[i] - L'0');
        }
        // Refuses numbers above 15 and a leading zero, so "r16" and "r07" are no registers while
        // "r0" and "r10" are.
        if (number > 15 || (word.size() == 3 && word[1] == L'0'))
            return false;
    }
    if (number < 0)
        return false;
    SOPDEFARM9* o = Current();
    if (!o)
        return false; // a fifth operand
    if (!m_outsideList) {
        o->type = OPR_REGLIST;
        // A value of -1 means no register has been added yet. It must become 0 first, since OR-ing
        // bits into -1 would change nothing. "{r4, lr}" gives 0x10 | 0x4000 = 0x4010.
        if (o->value == -1)
            o->value = 0;
        o->value |= static_cast<std::int32_t>(1u << number);
        return true;
    }
    if (o->type == OPR_NONE)
        o->type = OPR_REGISTER;
    if (o->type == OPR_SHIFT)
        o->shiftAmountKind = SHIFT_AMOUNT_REGISTER;
    o->value = number;
    return true;
}

bool CARMAsmParser::ConstantElem(const std::wstring& word)
{
    SOPDEFARM9* o = Current();
    if (!o)
        return false;
    // Plain decimal and 0x-hexadecimal numbers, the forms the generators write, are read here directly.
    std::uint64_t quick = 0;
    // Ten characters hold any 32-bit decimal number, or "0x" with eight digits. Ten digits can
    // exceed 32 bits, so the sum is kept in 64 bits and compared afterwards.
    bool plain = !word.empty() && word.size() <= 10;
    const bool hex = word.size() > 2 && word.size() <= 10 && word[0] == L'0' && (word[1] == L'x' || word[1] == L'X');
    for (std::size_t i = hex ? 2 : 0; plain && i < word.size(); ++i) {
        const wchar_t c = word[i];
        if (c >= L'0' && c <= L'9')
            quick = quick * (hex ? 16 : 10) + std::uint64_t(c - L'0');
        else if (hex && c >= L'a' && c <= L'f')
            quick = quick * 16 + std::uint64_t(c - L'a' + 10);
        else if (hex && c >= L'A' && c <= L'F')
            quick = quick * 16 + std::uint64_t(c - L'A' + 10);
        else
            plain = false;
    }
    if (plain)
        return quick <= 0xFFFFFFFFull && StoreConstant(*o, static_cast<std::uint32_t>(quick));
    std::wstring text = word;
    // Rewrites the prefix into the based form that GetNumericConst is given, so "0x" numbers too
    // long for the direct path still get converted.
    if (BeginsWith(word, L"0x") || BeginsWith(word, L"0X"))
        text = L"16#" + word.substr(2);
    double value = 0;
    const int status = CPPlcConst::GetNumericConst(text, value);
    if (status != PLCCONST_OK) {
        // A nonzero failure status is passed to m_sink as a message code; a status of 0 fails
        // without one.
        if (status != 0)
            m_sink.Error(status, false);
        return false; // not a number (a name) or a malformed one
    }
    // Whole numbers that fit 32 bits only: a fraction or a larger value has no encoding.
    if (value < 0 || value > 4294967295.0 || std::floor(value) != value)
        return false;
    return StoreConstant(*o, static_cast<std::uint32_t>(value));
}

bool CARMAsmParser::StoreConstant(SOPDEFARM9& o, std::uint32_t v)
{
    if (o.type == OPR_NONE)
        o.type = OPR_IMMEDIATE;
    // Keeps the bit pattern, so 4294967295 is stored as -1; the size class is taken from the
    // unsigned value.
    o.value = static_cast<std::int32_t>(v);
    o.sizeClass = ImmediateSizeClass(v);
    if (o.type == OPR_SHIFT)
        o.shiftAmountKind = SHIFT_AMOUNT_CONSTANT;
    return true;
}
