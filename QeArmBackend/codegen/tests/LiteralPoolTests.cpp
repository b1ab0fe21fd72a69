// Literal pools: order and sharing of pool words, reach of the loads (reuse, flush behind a branch, code
// low in memory), link records of data-block and firmware addresses in the written relocation table (read
// back by a Python reader of the table's layout), and the loads as llvm-objdump reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ArmRig.h"
#include "LlvmMc.h"
#include "QeArmBackend/codegen/ARMRealDebug.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PlcVar.h"

namespace {

using armtest::Core;

// The code as the target gets it: pool words from the code area, instructions from the assembler.
std::vector<std::uint8_t> CodeImage(const armtest::Rig& rig)
{
    const std::uint32_t base = std::uint32_t(rig.addressGen->GetCodeAreaAddress());
    std::vector<std::uint8_t> code = rig.addressGen->GetCode();
    rig.WriteCode([&](std::uint32_t address, const unsigned char* bytes, std::size_t size) {
        if (code.size() < address - base + size)
            code.resize(address - base + size);
        std::copy(bytes, bytes + size, code.begin() + long(address - base));
    });
    return code;
}

std::uint32_t WordAt(const std::vector<std::uint8_t>& code, std::uint32_t base, std::uint32_t address)
{
    const std::size_t i = address - base;
    return code[i] | code[i + 1] << 8 | code[i + 2] << 16 | std::uint32_t(code[i + 3]) << 24;
}

// The word each pc-relative load reads, as llvm-objdump decodes the load.
std::map<std::uint32_t, std::uint32_t> LoadedWords(const armtest::Rig& rig)
{
    const std::vector<std::uint8_t> code = CodeImage(rig);
    const std::uint32_t base = std::uint32_t(rig.addressGen->GetCodeAreaAddress());
    std::map<std::uint32_t, std::uint32_t> loaded;
    // Only instructions: pool words may decode as loads too.
    std::set<std::uint32_t> lines;
    for (const auto& line : rig.all)
        lines.insert(std::uint32_t(line.address));
    for (const auto& [address, insn] : armtest::Disassemble(code, base, rig.core == Core::Thumb2))
        if (lines.count(address) != 0 && insn.mnemonic.rfind("ldr", 0) == 0 &&
            insn.operands.find("[pc") != std::string::npos && !insn.note.empty()) {
            // llvm-objdump names the word's place from the start of the section.
            auto target = std::uint32_t(std::stoul(insn.note, nullptr, 16));
            if (target < base)
                target += base;
            if (target < base || target + 4 > base + code.size()) {
                ADD_FAILURE() << std::hex << address << " reads outside the code: " << insn.note;
                continue;
            }
            loaded[address] = WordAt(code, base, target);
        }
    return loaded;
}

void Filler(armtest::Rig& rig, int bytes)
{
    const auto end = rig.Asm().GetAddr() + unsigned(bytes);
    while (rig.Asm().GetAddr() < end)
        ASSERT_GT(rig.Asm().AssembleLine(L"mov r0, r0"), 0);
}

const Core kCores[] = {Core::Arm32, Core::Thumb2};

} // namespace

TEST(LiteralPool, PendingLiteralsInSignedOrderOneWordEachEveryLoadPatched)
{
    if (!armtest::LlvmMcAvailable())
        GTEST_SKIP() << "llvm-objdump is not installed";
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        armtest::Rig rig(core);
        CARMCodeGen& g = *rig.generator;
        const std::uint32_t values[] = {7, 0xFFFFFFFF, 0x20000000, 7};
        std::vector<std::uint32_t> loads;
        for (int r = 0; r < 4; ++r) {
            loads.push_back(std::uint32_t(rig.Asm().GetAddr()));
            ASSERT_TRUE(g.LoadAddressInReg(r, values[r]));
        }
        EXPECT_EQ(g.GetRefTable().PendingLiteralCount(), 3u);
        EXPECT_EQ(g.GetRefTable().PendingLoadCount(), 4u);
        ASSERT_TRUE(g.ReturnFromSubroutine());
        const std::uint32_t end = std::uint32_t(rig.Asm().GetAddr());
        ASSERT_TRUE(g.WritePointerTable());
        EXPECT_FALSE(g.HasPendingReferences());
        // Three words, signed order, right behind the code.
        const std::vector<std::uint8_t> code = CodeImage(rig);
        const std::uint32_t base = std::uint32_t(rig.addressGen->GetCodeAreaAddress());
        const std::uint32_t pool = (end + 3) & ~3u;
        EXPECT_EQ(WordAt(code, base, pool), 0xFFFFFFFFu);
        EXPECT_EQ(WordAt(code, base, pool + 4), 7u);
        EXPECT_EQ(WordAt(code, base, pool + 8), 0x20000000u);
        EXPECT_EQ(rig.Asm().GetAddr(), pool + 12);
        const auto loaded = LoadedWords(rig);
        ASSERT_EQ(loaded.size(), 4u);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(loaded.at(loads[std::size_t(r)]), values[r]) << r;
    }
}

TEST(LiteralPool, PoolRightBehindItsLoad)
{
    // On ARM32 the word then lies 4 bytes before the load's pc: a negative offset.
    if (!armtest::LlvmMcAvailable())
        GTEST_SKIP() << "llvm-objdump is not installed";
    for (Core core : kCores) {
        armtest::Rig rig(core);
        const auto load = std::uint32_t(rig.Asm().GetAddr());
        ASSERT_TRUE(rig.generator->LoadAddressInReg(0, 0x87654321));
        ASSERT_TRUE(rig.generator->WritePointerTable()) << rig.Messages();
        EXPECT_EQ(LoadedWords(rig).at(load), 0x87654321u) << armtest::CoreName(core);
    }
}

TEST(LiteralPool, ReuseWithinReachPendingBeyondAndNeverNearAddressZero)
{
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        armtest::Rig rig(core);
        CARMCodeGen& g = *rig.generator;
        ASSERT_TRUE(g.LoadAddressInReg(0, 0x12345));
        ASSERT_TRUE(g.WritePointerTable());
        rig.Take();
        // Within reach: the written word, behind the load.
        ASSERT_TRUE(g.LoadAddressInReg(1, 0x12345));
        auto lines = rig.Take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(std::regex_search(lines[0].text, std::regex(R"(ldr r1, \[pc, #-\d+\])"))) << lines[0].text;
        EXPECT_FALSE(g.HasPendingReferences());
        // 4 KiB on: waiting for the next pool again.
        Filler(rig, 4100);
        rig.Take();
        ASSERT_TRUE(g.LoadAddressInReg(2, 0x12345));
        lines = rig.Take();
        EXPECT_EQ(lines.at(0).text, "ldr r2, [pc, #+0]");
        EXPECT_TRUE(g.HasPendingReferences());
        ASSERT_TRUE(g.WritePointerTable()) << rig.Messages();
    }
    // Code near address 0: a literal that waits for its pool is not "in reach" of anything.
    for (Core core : kCores) {
        armtest::Rig rig(core);
        rig.Asm().SetAddr(0x20);
        ASSERT_TRUE(rig.generator->LoadAddressInReg(0, 0xCAFE0000));
        ASSERT_TRUE(rig.generator->LoadAddressInReg(1, 0xCAFE0000));
        const auto lines = rig.Take();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].text, "ldr r1, [pc, #+0]") << armtest::CoreName(core);
        EXPECT_EQ(rig.generator->GetRefTable().PendingLoadCount(), 2u);
    }
}

TEST(LiteralPool, LongCodeWritesThePoolBehindABranchAndNeverPatchesOutOfReach)
{
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        armtest::Rig rig(core);
        CARMCodeGen& g = *rig.generator;
        const auto load = std::uint32_t(rig.Asm().GetAddr());
        ASSERT_TRUE(g.LoadAddressInReg(0, 0x55AA55AA));
        Filler(rig, 1000);
        ASSERT_TRUE(g.BeforeInstructionGeneration());
        EXPECT_TRUE(g.HasPendingReferences()) << "1 KiB is still in reach";
        Filler(rig, 1100);
        rig.Take();
        ASSERT_TRUE(g.BeforeInstructionGeneration());
        EXPECT_FALSE(g.HasPendingReferences());
        const auto lines = rig.Take();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].text.rfind("b #", 0), 0u) << lines[0].text;
        // The branch lands behind the pool, where the next instruction goes.
        const auto after = std::uint32_t(rig.Asm().GetAddr());
        if (armtest::LlvmMcAvailable()) {
            const auto code = CodeImage(rig);
            const auto base = std::uint32_t(rig.addressGen->GetCodeAreaAddress());
            const auto insns = armtest::Disassemble(code, base, core == Core::Thumb2);
            EXPECT_EQ(std::stoul(insns.at(std::uint32_t(lines[0].address)).operands, nullptr, 16), after);
            EXPECT_EQ(LoadedWords(rig).at(load), 0x55AA55AAu);
        }
    }
    // Many literals: the branch over them takes its long form where the short one cannot reach.
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        armtest::Rig rig(core);
        for (std::uint32_t v = 0; v < 600; ++v)
            ASSERT_TRUE(rig.generator->LoadAddressInReg(0, 0x10000000 + 0x10001 * v));
        ASSERT_TRUE(rig.generator->BeforeInstructionGeneration()) << rig.Messages();
        EXPECT_FALSE(rig.generator->HasPendingReferences());
        EXPECT_EQ(rig.Asm().GetAddr() % 4, 0u);
        if (armtest::LlvmMcAvailable()) {
            const auto loaded = LoadedWords(rig);
            EXPECT_EQ(loaded.size(), 600u);
            for (const auto& [address, word] : loaded)
                EXPECT_EQ((word - 0x10000000) % 0x10001, 0u) << std::hex << address;
        }
    }
    // A load that the code has left more than 4095 bytes behind is never patched with a cut offset.
    for (Core core : kCores) {
        armtest::Rig rig(core);
        ASSERT_TRUE(rig.generator->LoadAddressInReg(0, 0x1234567));
        Filler(rig, 4200);
        EXPECT_FALSE(rig.generator->WritePointerTable());
        EXPECT_TRUE(rig.HasError(CODEGEN_ERR_INTERNAL)) << rig.Messages();
    }
}

TEST(LiteralPool, WaitingLoadsAreCountedAsTheyComeAndGoWithTheirPool)
{
    CFwRefTable table;
    unsigned long oldest = 0;
    EXPECT_FALSE(table.OldestWaitingLoad(oldest));
    auto load = [](unsigned long address) {
        CFwRefTable::WaitingLoad w;
        w.address = address;
        return w;
    };
    table.AddWaitingLoad(7, load(0x1008));
    table.AddWaitingLoad(0xFFFFFFFF, load(0x1004));
    table.AddWaitingLoad(7, load(0x1010));
    EXPECT_EQ(table.PendingLoadCount(), 3u);
    EXPECT_EQ(table.PendingLiteralCount(), 2u);
    ASSERT_TRUE(table.OldestWaitingLoad(oldest));
    EXPECT_EQ(oldest, 0x1004u);
    EXPECT_EQ(table.PendingValues(), (std::vector<std::uint32_t>{0xFFFFFFFF, 7}));
    // A pool that wrote only -1 (it stopped at a load out of reach): 7 still waits with both its loads.
    table.Get(0xFFFFFFFF).waiting.clear();
    table.PoolWritten();
    EXPECT_EQ(table.PendingLoadCount(), 2u);
    EXPECT_EQ(table.PendingLiteralCount(), 1u);
    ASSERT_TRUE(table.OldestWaitingLoad(oldest));
    EXPECT_EQ(oldest, 0x1008u);
    table.Get(7).waiting.clear();
    table.PoolWritten();
    EXPECT_EQ(table.PendingLoadCount(), 0u);
    EXPECT_FALSE(table.OldestWaitingLoad(oldest));
    // The written literal waits again after a load out of its reach; the oldest load is the new one.
    table.AddWaitingLoad(7, load(0x3000));
    ASSERT_TRUE(table.OldestWaitingLoad(oldest));
    EXPECT_EQ(oldest, 0x3000u);
    table.Clear();
    EXPECT_EQ(table.PendingLoadCount(), 0u);
    EXPECT_TRUE(table.PendingValues().empty());
}

TEST(LiteralPool, OneDataBlockLinkPerAddressWidenedToTheLargestAccess)
{
    CFwRefTable table;
    CPlcVar word(L"w", L"INT"), dword(L"d", L"DINT"), flag(L"b", L"BOOL");
    for (CPlcVar* v : {&word, &dword, &flag})
        v->GetAddr().SetRelocation({'K', 60001, 6});
    table.AddDataBlockLink(0x20031006, word);
    EXPECT_EQ(table.FindDataBlockLink(0x20031006)->size, 2);
    table.AddDataBlockLink(0x20031006, dword);
    table.AddDataBlockLink(0x20031006, flag);
    ASSERT_NE(table.FindDataBlockLink(0x20031006), nullptr);
    EXPECT_EQ(table.FindDataBlockLink(0x20031006)->size, 4);
    EXPECT_EQ(table.FindDataBlockLink(0x20031006)->number, 60001);
    EXPECT_EQ(table.FindDataBlockLink(0x20031006)->offset, 6);
    table.AddDataBlockLink(0x20031010, flag);
    EXPECT_EQ(table.FindDataBlockLink(0x20031010)->size, 1);
    // A function link keeps its first name; names are cut to 31 characters.
    table.AddFunctionLink(0x3000, L"A_ROUTINE_WITH_A_NAME_LONGER_THAN_31_CHARACTERS");
    table.AddFunctionLink(0x3000, L"OTHER");
    EXPECT_STREQ(table.FindFunctionLink(0x3000)->name, "A_ROUTINE_WITH_A_NAME_LONGER_TH");
    EXPECT_THROW(table.PoolAddress(0x4444), CAddressNotFoundException);
}

namespace {

// The relocation table read from the code buffer by its documented layout (not by our code).
const char* const kRelocationReader = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = int(sys.argv[2])
magic, groups, links, first = struct.unpack_from('<HHII', data, at)
code_start = struct.unpack_from('<I', data, at + 12)[0]
m, d, f = struct.unpack_from('<III', data, at + 36)
print('H', hex(magic), groups, links, first, hex(code_start), m, d, f)
p = at + first + 8 * m
for i in range(d):
    number, offset, ident, size, pad, reserved, position = struct.unpack_from('<iiBBHii', data, p)
    print('D', number, offset, ident, size, reserved, position)
    p += 20
for i in range(f):
    name, value, position = struct.unpack_from('<32sii', data, p)
    print('F', name.split(b'\0')[0].decode(), value, position)
    p += 40
)";

const wchar_t* const kLinkedApplication = LR"(
VAR_GLOBAL
	w AT %MW60001.3 : INT;
	x : DINT;
	r : REAL;
END_VAR

PROGRAM Main
{CODE:IL}
	LD	w
	ST	x
	LD	x
	ST	w
	TO_REAL
	ST	r
	RET
END_PROGRAM
)";

} // namespace

TEST(LiteralPool, LinkRecordsInTheRelocationTableAndEveryLoadReadsItsListedValue)
{
    if (!armtest::LlvmMcAvailable())
        GTEST_SKIP() << "llvm-objdump is not installed";
    armtest::Rig rig(Core::Arm32);
    rig.AddFirmware("_i_to_float", 0x3000);
    for (const auto& block : rig.image.GetDataBlocks())
        rig.addressGen->AddDataBlockRec(block, true);
    CCompilerOptions options;
    options.SetDataBlockAccessPatch(true);
    options.SetFunctAccessPatch(true);
    ASSERT_TRUE(armtest::Generate(rig, kLinkedApplication, &options));
    const CPlcCodeBuffer* buffer = rig.module.GetMainCodeBuffer(false);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(buffer->relocTableOffset, 0u);
    TempFolder temp;
    temp.Write("reader.py", kRelocationReader);
    const auto path = temp.path() / "code.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(buffer->bytes.data()), std::streamsize(buffer->bytes.size()));
    const std::string out = armtest::RunCommand("python3 " + (temp.path() / "reader.py").string() + " " +
                                                path.string() + " " + std::to_string(buffer->relocTableOffset));
    std::istringstream lines(out);
    std::vector<std::vector<std::string>> records;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        records.emplace_back();
        for (std::string w; words >> w;)
            records.back().push_back(w);
    }
    ASSERT_EQ(records.size(), 3u) << out;
    EXPECT_EQ(records[0][1], "0x5254") << out;
    // The data-block link: block 60001, word 3 (offset 6), 2 bytes accessed; the function link by name.
    ASSERT_EQ(records[1][0], "D") << out;
    EXPECT_EQ(records[1][1], "60001");
    EXPECT_EQ(records[1][2], "6");
    EXPECT_EQ(records[1][4], "2");
    ASSERT_EQ(records[2][0], "F") << out;
    std::string name = records[2][1];
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    EXPECT_EQ(name, "_I_TO_FLOAT");
    const std::uint32_t base = std::uint32_t(rig.addressGen->GetCodeAreaAddress());
    const std::vector<std::uint8_t>& code = rig.addressGen->GetCode();
    for (const auto& record : {records[1], records[2]}) {
        const auto position = std::uint32_t(std::stoul(record.back()));
        EXPECT_EQ(WordAt(code, base, base + position), 0xFFFFFFFFu) << "the target fills the word in";
    }

    // Every pc-relative load reads the word its listing line names (0xFFFFFFFF for a link); no "#+0"
    // is left in the listing.
    std::map<std::uint32_t, std::uint32_t> listed;
    bool placeholder = false;
    static const std::regex line(R"(^([0-9A-F]{8})  [0-9A-F]{8}\s+ldr \S+, \[pc, #[-+]\d+\] ; .*0x([0-9A-F]+)\s*$)");
    for (const std::wstring& w : rig.generator->GetListing().GetLines()) {
        const std::string text(w.begin(), w.end());
        placeholder = placeholder || text.find("#+0]") != std::string::npos;
        std::smatch m;
        if (std::regex_search(text, m, line))
            listed[std::uint32_t(std::stoul(m[1].str(), nullptr, 16))] =
                std::uint32_t(std::stoul(m[2].str(), nullptr, 16));
    }
    EXPECT_FALSE(placeholder);
    const auto loaded = LoadedWords(rig);
    ASSERT_GE(loaded.size(), 3u);
    for (const auto& [address, word] : loaded) {
        ASSERT_TRUE(listed.count(address)) << std::hex << address;
        const bool link = word == 0xFFFFFFFFu;
        EXPECT_TRUE(link || word == listed[address]) << std::hex << address << ": " << word;
    }
}

// A debug patch runs the instructions its hook displaced from their listed text, assembled again: every
// line of the code-generation listing, a load whose literal a later pool placed included, assembles at its
// address to the bytes the target runs there.
TEST(LiteralPool, ListedTextsAssembleToTheCodeTheTargetRuns)
{
    const wchar_t* const text = LR"(
VAR_GLOBAL
	a : DINT; b : DINT; c : DINT; arr : ARRAY[0..9] OF DINT; k : INT;
END_VAR
PROGRAM Main
{CODE:IL}
	LD	a
	ADD	b
	ST	c
	LD	16#12345678
	ST	arr[k]
	LD	a
	GT	b
	JMPC	skip
	LD	c
	ST	a
skip:
	LD	arr[3]
	ST	b
	RET
END_PROGRAM
)";
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        armtest::Rig rig(core);
        ASSERT_TRUE(armtest::Generate(rig, text));
        const std::vector<std::uint8_t> code = CodeImage(rig);
        const std::uint32_t base = std::uint32_t(rig.addressGen->GetCodeAreaAddress());
        const auto asmCore = core == Core::Thumb2 ? qe::arm::Core::Thumb2 : qe::arm::Core::Arm32;
        auto& listing = codegen::CFastCodeGenerationListingUtils::GetInstance();
        int line = 1;
        while (line < 40 && !listing.Seek(L"Main", line))
            ++line;
        int checked = 0, pooled = 0;
        for (codegen::CFastCodeGenerationBlock block; listing.GetNextBlock(block);) {
            const codegen::AsmInstructionDataList& items = block.GetCode();
            for (std::size_t i = 0; i < items.size(); ++i) {
                const auto address = std::uint32_t(items[i].GetAddress());
                const std::wstring& line = items[i].GetText();
                SCOPED_TRACE(std::string(line.begin(), line.end()));
                ASSERT_LE(address - base + items[i].GetSize(), code.size());
                const std::vector<std::uint8_t> expected(code.begin() + long(address - base),
                                                         code.begin() + long(address - base + items[i].GetSize()));
                EXPECT_EQ(qe::arm::AssembleAt(asmCore, address, line), expected);
                pooled += line.find(L"[pc, #") != std::wstring::npos && line.find(L"#+0]") == std::wstring::npos;
                ++checked;
            }
        }
        EXPECT_GT(checked, 20);
        EXPECT_GT(pooled, 5) << "loads of literals that a later pool placed";
    }
}
