// The common steps of debug patches: listing lines, conditions, positions, and the download, hook and
// restore of patch code on the simulated target.
#include <gtest/gtest.h>

#include "../comm/CommTestSupport.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PlcType.h"
#include "os/Library.h"

namespace {

// A listing line holds a hexadecimal address, the code bytes, one or more tabs, the instruction
// and an optional comment from the semicolon on. Blanks around the instruction are dropped. A line
// without a tab, with a bad digit or with a nine-digit address is refused.
TEST(DebugPatchText, ParseLine)
{
    struct Case {
        std::wstring line;
        bool ok;
        unsigned long address;
        std::wstring instruction;
        std::wstring comment;
    };
    const Case cases[] = {
        {L"0001A4  E59F0010\tLDR r0, [pc, #16] ; x", true, 0x1A4, L"LDR r0, [pc, #16]", L"; x"},
        {L"0001A4  E59F0010\t\t  b #0x10 ;", true, 0x1A4, L"b #0x10", L";"},
        {L"00008000  4770\t\tbx lr", true, 0x8000, L"bx lr", L""},
        {L"01G4  E59F0010\tLDR r0, [pc, #16]", false, 0, L"", L""},
        {L"0001A4  E59F0010 LDR r0, [pc, #16]", false, 0x1A4, L"", L""},
        {L"", false, 0, L"", L""},
        {L"123456789  00\tnop", false, 0, L"", L""},
    };
    for (const Case& c : cases) {
        // No case expects 99, so an accepted line whose address was never stored fails the
        // comparison.
        unsigned long address = 99;
        std::wstring instruction, comment;
        EXPECT_EQ(CAbstractRealDebug::ParseLine(c.line, address, instruction, comment), c.ok) << c.line;
        // The outputs of a refused line are not part of the contract; the values in those rows are
        // not compared.
        if (!c.ok)
            continue;
        EXPECT_EQ(address, c.address) << c.line;
        EXPECT_EQ(instruction, c.instruction) << c.line;
        EXPECT_EQ(comment, c.comment) << c.line;
    }
}

TEST(DebugPatchText, InlineAndFormatCondition)
{
    // The leading LD goes away and the lines are joined by single blanks: "LD a", "AND b" becomes
    // "a AND b ". The last line break turns into a blank as well, so a trailing one remains if the
    // text ended with a line break.
    const std::pair<std::wstring, std::wstring> inlined[] = {
        {L"LD a\nAND b\n", L"a AND b "},
        {L"LD  x", L"x"},
        {L"\t\tLD a\r\n  OR   b", L"a OR b"},
        {L"", L""},
    };
    for (const auto& [in, out] : inlined)
        EXPECT_EQ(CAbstractRealDebug::InlineCondition(in), out) << in;
    // White space at the end is replaced by exactly one line break, while breaks inside the text
    // stay. Empty text becomes a lone line break.
    const std::pair<std::wstring, std::wstring> formatted[] = {
        {L"LD a\r\n\t ", L"LD a\n"},
        {L"", L"\n"},
        {L" \n", L"\n"},
        {L"LD a\nST b", L"LD a\nST b\n"},
    };
    for (const auto& [in, out] : formatted)
        EXPECT_EQ(CAbstractRealDebug::FormatCondCode(in), out) << in;
}

// A position is the module name, '#', and either a line number or a reference. Here the reference
// comes with line -1 and takes its place in the text.
TEST(DebugPatchText, CodePosString)
{
    CImgFile image;
    CRealDebug patch(CRealDebug::Trigger, nullptr, &image);
    patch.SetCodePos(12, L"MAIN");
    EXPECT_EQ(patch.GetCodePosString(), L"MAIN#12");
    patch.SetCodePos(L"L1", -1, L"MAIN");
    EXPECT_EQ(patch.GetCodePosString(), L"MAIN#L1");
    EXPECT_EQ(patch.GetRef(), L"L1");
    // Setting a position by number also clears the earlier reference; otherwise L1 would still be
    // reported for the new place.
    patch.SetCodePos(0, L"PRG/ACT");
    EXPECT_EQ(patch.GetCodePosString(), L"PRG/ACT#0");
    EXPECT_TRUE(patch.GetRef().empty());
}

// The listed code a hook displaces: one-line patches take whole instructions up to the hook's size,
// the others every line of the block, and both reach into the next line's code only when it follows
// without a gap and may be hooked.
TEST(DebugPatchText, AsmInfoCoversTheHook)
{
    codegen::CFastCodeGenerationListing listing;
    listing.Reset();
    listing.BeginModule(L"MAIN");
    struct Instr {
        int line;
        unsigned long address;
        const wchar_t* text;
        int size;
        bool hookable = true;
    };
    const Instr code[] = {
        {3, 0x8000, L"movs r0, #1", 2},    {4, 0x8002, L"adds r0, #2", 2}, {4, 0x8004, L"ldr.w r1, [r2]", 4},
        {6, 0x8008, L"bl.w #0", 4, false}, {7, 0x800C, L"movs r1, #0", 2}, {8, 0x8010, L"movs r2, #0", 2},
        {9, 0x8020, L"bx lr", 2},
    };
    for (const Instr& i : code) {
        codegen::FastListingEntry entry;
        entry.line = i.line;
        entry.address = i.address;
        entry.typeText = L"INT";
        entry.instrText = L"LD x";
        entry.realDebug = i.hookable;
        codegen::AsmInstructionDataList bytes;
        codegen::AsmInstructionData& data = bytes.Add(i.address, i.text, fmt::format(L"; l{}", i.line));
        // The number of bytes gives the instruction its length; their values play no part in the
        // expected results.
        for (int b = 0; b < i.size; ++b)
            data.AddByte(0);
        listing.AddBlock(entry, bytes);
    }
    // Lets each case choose the size of the hook and whether whole lines are displaced. Manager
    // and image may be null here, since the listing supplies what GetAsmInfo needs.
    class CSizedPatch : public CRealDebug {
    public:
        CSizedPatch(unsigned size, bool firstLineOnly) : CRealDebug(Trigger, nullptr, nullptr), m_size(size)
        {
            SetFirstListingLineOnly(firstLineOnly);
        }
        unsigned GetPatchSize() const override { return m_size; }

    private:
        unsigned m_size;
    };
    struct Case {
        unsigned size;
        bool firstLineOnly;
        int line;
        const wchar_t* instruction; // null: refused
        const wchar_t* comment = L"";
    };
    const Case cases[] = {
        {0, true, 4, L"adds r0, #2", L"; l4"},
        {0, false, 4, L"adds r0, #2\nldr.w r1, [r2]", L"; l4\n; l4"},
        {4, false, 3, L"movs r0, #1\nadds r0, #2\nldr.w r1, [r2]"},
        {4, true, 3, L"movs r0, #1\nadds r0, #2", L"; l3\n; l4"},
        {4, true, 4, L"adds r0, #2\nldr.w r1, [r2]"},
        {4, false, 5, nullptr}, // no code
        {0, true, 6, nullptr},  // may not be hooked
        {4, false, 7, nullptr}, // the next line's code does not follow
        {4, false, 9, nullptr}, // the listing ends first
        {0, true, -1, nullptr},
    };
    for (const Case& c : cases) {
        CSizedPatch patch(c.size, c.firstLineOnly);
        unsigned long address = 0;
        std::wstring instruction, comment;
        CPlcType type;
        const bool ok = patch.GetAsmInfo(listing, c.line, L"MAIN", nullptr, address, instruction, comment, type);
        EXPECT_EQ(ok, c.instruction != nullptr) << c.line << " size " << c.size;
        // Also keeps a null instruction from being compared as text when a case that should be
        // refused is accepted.
        if (!ok || c.instruction == nullptr)
            continue;
        EXPECT_EQ(instruction, c.instruction) << c.line << " size " << c.size;
        // An empty expected comment means that the row does not check it.
        if (*c.comment) {
            EXPECT_EQ(comment, c.comment) << c.line;
        }
        EXPECT_EQ(address, code[0].address + 2 * (c.line - 3));
    }
}

// A patch whose hook is a fixed word; the displaced bytes are what the target held before.
class CFixedHookPatch : public CRealDebug {
public:
    CFixedHookPatch(CImgFile* image) : CRealDebug(Trigger, nullptr, image) {}
    bool InstallHook() override
    {
        const std::uint8_t hook[4] = {0xFE, 0xFF, 0xFF, 0xEA};
        return InstallPatch(hook, 4);
    }
    // Writes back whatever displaced holds, so a test has to fill it with the bytes at the patch
    // address before it removes the hook.
    bool RemoveHook() override { return UninstallPatch(displaced.data(), std::uint32_t(displaced.size())); }
    using CAbstractRealDebug::InstallPatch;
    std::vector<std::uint8_t> displaced;
};

// The patches are aimed at the start of the target's data area, where four known bytes play the
// displaced code. A test can thus tell hooked from restored memory by reading these bytes.
class DebugPatchTarget : public commtest::SimTargetTest {
protected:
    void SetUp() override
    {
        SimTargetTest::SetUp();
        ASSERT_TRUE(ConnectTo());
        const _TARGETADDRS_EX& info = engine->Image().GetTargetInfo();
        data = info.t.addrAutoVar;
        // One past the last byte of the data area; the download test uses it to place a block
        // across the end.
        dataEnd = info.t.addrAutoVar + info.t.dimData;
        // The image takes over the addresses of the simulated target, since a patch gets its
        // target information from the image.
        image.GetTargetInfo() = info;
        ASSERT_TRUE(engine->Poke(data, {1, 2, 3, 4}));
        patch.SetComm(&comm);
        patch.SetTrigger(data, L"mov r0, r1", L"; x");
        patch.displaced = {1, 2, 3, 4};
    }
    std::vector<std::uint8_t> At(std::uint32_t address, std::uint32_t length)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(engine->Peek(address, length, bytes));
        return bytes;
    }
    std::uint32_t data = 0, dataEnd = 0;
    // Declared before patch, which keeps its address, so that the image is destroyed after the
    // patch.
    CImgFile image;
    CFixedHookPatch patch{&image};
};

TEST_F(DebugPatchTarget, DownloadGoesInPacketBlocksAndStopsAtTheFirstFailure)
{
    const unsigned long block = comm.GetMaxPacketSize();
    ASSERT_GT(block, 0u);
    // Five full packets and a rest of 24 bytes give six writes, the last one at data + 5 * block.
    std::vector<std::uint8_t> code(block * 5 + 24);
    for (std::size_t i = 0; i < code.size(); ++i)
        code[i] = std::uint8_t(i * 13 + 1);
    engine->ClearAccessLog();
    ASSERT_TRUE(patch.DownloadCode(code, data));
    EXPECT_EQ(At(data, std::uint32_t(code.size())), code);
    std::vector<std::string> writes;
    for (const std::string& line : AccessLog())
        if (line.rfind("write", 0) == 0)
            writes.push_back(line);
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes.back(), fmt::format("write 0x{:08X} 24", data + block * 5));
    // DownloadCode must release each lock it takes on the connection, or the depth would stay
    // above zero.
    EXPECT_EQ(comm.GetLockDepth(), 0);

    // The third block reaches past the data area: the download stops there.
    engine->ClearAccessLog();
    // Two blocks fit and leave 10 bytes before the end, so the third is the first that cannot be
    // written completely.
    const std::uint32_t start = dataEnd - std::uint32_t(block * 2) - 10;
    EXPECT_FALSE(patch.DownloadCode(code, start));
    EXPECT_EQ(patch.GetLastMessage(), CAbstractRealDebug::kBlockNotWritten);
    int tried = 0;
    for (const std::string& line : AccessLog())
        tried += line.rfind("write", 0) == 0;
    // Three attempts mean that the failed block is not sent again and that the remaining three are
    // not tried.
    EXPECT_EQ(tried, 3);

    // This patch never gets a connection, so it must fail with its own message before anything is
    // sent.
    CFixedHookPatch offline(&image);
    EXPECT_FALSE(offline.DownloadCode(code, data));
    EXPECT_EQ(offline.GetLastMessage(), CAbstractRealDebug::kNoCommForDownload);
}

TEST_F(DebugPatchTarget, HookWrittenAndRestoredExactly)
{
    EXPECT_TRUE(patch.UninstallPatch()) << "nothing hooked yet: nothing written";
    engine->ClearAccessLog();
    ASSERT_TRUE(patch.InstallHook());
    EXPECT_TRUE(patch.IsInstalled());
    EXPECT_EQ(At(data, 4), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xEA}));
    EXPECT_EQ(AccessLog(), std::vector<std::string>{fmt::format("write 0x{:08X} 4", data)})
        << "one write at the patch address, no descriptor check";
    ASSERT_TRUE(patch.UninstallPatch());
    EXPECT_FALSE(patch.IsInstalled());
    EXPECT_EQ(At(data, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

// With this flag the hook is not written at the patch address. It goes into a descriptor: address
// at offset 0, length at 4, bytes from 8 on. The address is written last, so the other fields are
// already in place when it appears. Command 1536 then asks the run-time for its verdict.
TEST_F(DebugPatchTarget, DescriptorWrittenBytesLengthAddressThenChecked)
{
    image.SetTargetFlags(image.GetTargetFlags() | CImgFile::TF_PATCH_DESCRIPTOR);
    // 0x40 bytes further on, the 12-byte descriptor cannot overlap the four bytes at the patch
    // address, which must stay unchanged.
    const std::uint32_t descriptor = data + 0x40;
    image.GetTargetInfo().e.addrDebug = descriptor;
    engine->ClearAccessLog();
    ASSERT_TRUE(patch.InstallHook());
    std::vector<std::string> log = AccessLog();
    const std::vector<std::string> expected = {
        fmt::format("write 0x{:08X} 4", descriptor + 8),
        fmt::format("write 0x{:08X} 4", descriptor + 4),
        fmt::format("write 0x{:08X} 4", descriptor),
    };
    // The next checks step three entries into the log, and at least one more is needed for the
    // check command.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3), expected);
    EXPECT_NE(std::find(log.begin() + 3, log.end(), "cmd 1536"), log.end());
    const std::vector<std::uint8_t> bytes = At(descriptor, 12);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{std::uint8_t(data), std::uint8_t(data >> 8), std::uint8_t(data >> 16),
                                                std::uint8_t(data >> 24), 4, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xEA}));
    EXPECT_EQ(At(data, 4), (std::vector<std::uint8_t>{1, 2, 3, 4})) << "the run-time applies the descriptor";

    // The run-time refusing the restored code is a failed removal: the hook stays counted.
    engine->SetAnswer(1536, 3, 1);
    EXPECT_FALSE(patch.UninstallPatch());
    EXPECT_TRUE(patch.IsInstalled());
    EXPECT_EQ(patch.GetLastMessage(), CAbstractRealDebug::kHookNotRemoved);
    EXPECT_TRUE(patch.UninstallPatch());
    EXPECT_FALSE(patch.IsInstalled());
}

// A restore that did not reach the target must not read as success, or the slot would be reused under a
// live hook.
TEST_F(DebugPatchTarget, FailedRestoreKeepsTheHook)
{
    ASSERT_TRUE(patch.InstallHook());
    Protocol().SetCommandTiming(50, 1);
    // One failed block is enough to make the restore fail here. The fault is then used up, so the
    // second UninstallPatch gets through.
    engine->InjectFault({qe::sim::FaultKind::FailBlock, std::nullopt, 1, 0});
    EXPECT_FALSE(patch.UninstallPatch());
    EXPECT_TRUE(patch.IsInstalled());
    EXPECT_EQ(patch.GetLastMessage(), CAbstractRealDebug::kHookNotRemoved);
    // The memory still holds the hook, so IsInstalled agrees with the target and a later removal
    // has something to restore.
    EXPECT_EQ(At(data, 4), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xEA}));
    EXPECT_TRUE(patch.UninstallPatch());
    EXPECT_EQ(At(data, 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));

    CFixedHookPatch offline(&image);
    EXPECT_FALSE(offline.InstallHook());
    EXPECT_EQ(offline.GetLastMessage(), CAbstractRealDebug::kNoCommForHook);
}

} // namespace

namespace {

// The ARM plug-in's patches, loaded by name, hooked into the simulated target's memory.
TEST_F(DebugPatchTarget, ArmHooksWrittenAndRestored)
{
    std::wstring error;
    // The patches run code from this library. It is declared before them, so it stays loaded until
    // the last one has been deleted.
    auto library = qe::Library::Load(L"QeArmBackend.dll", &error);
    ASSERT_TRUE(library) << qe::Utf8FromWide(error);
    using RealFn = CRealDebug* (*)(CRealDebManager*, CImgFile*, int);
    // The cast has to match the exported function exactly, because the compiler cannot check it.
    auto allocate = reinterpret_cast<RealFn>(library->GetProcAddress("AllocateRealDebugger"));
    ASSERT_TRUE(allocate);
    struct Case {
        int code;
        std::wstring displaced;
        std::vector<std::uint8_t> original;
        std::vector<std::uint8_t> hook; // a branch 0x100 bytes ahead
    };
    // The first patch displaces one 4-byte instruction, the second two 2-byte instructions. In
    // both cases the four bytes of the hook cover whole instructions.
    const Case cases[] = {
        {0, L"mov r0, r1", {0x01, 0x00, 0xA0, 0xE1}, {0x3E, 0x00, 0x00, 0xEA}},
        {7, L"movs r0, #1\nmovs r1, #2", {0x01, 0x20, 0x02, 0x21}, {0x00, 0xF0, 0x7E, 0xB8}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->Poke(data, c.original));
        std::unique_ptr<CRealDebug> hook(allocate(nullptr, &image, c.code));
        ASSERT_TRUE(hook);
        hook->SetComm(&comm);
        // The patch is told the displaced code as text, one instruction per line, and not as
        // bytes. The restored memory must still equal the original bytes.
        hook->SetTrigger(data, c.displaced, L"");
        // Must be set before InstallHook, because the branch is computed from the distance between
        // the patch address and this entry, here 0x100.
        hook->SetEntryAddr(data + 0x100);
        ASSERT_TRUE(hook->InstallHook()) << c.code;
        EXPECT_EQ(At(data, 4), c.hook) << c.code;
        ASSERT_TRUE(hook->UninstallPatch()) << c.code;
        EXPECT_EQ(At(data, 4), c.original) << c.code << ": every displaced instruction comes back";
        // Deleting a patch that still hooks the code restores it first.
        ASSERT_TRUE(hook->InstallHook());
        // The connection is still open at this point, which the patch needs to write the old code
        // back while it is being deleted.
        hook.reset();
        EXPECT_EQ(At(data, 4), c.original) << c.code;
    }
}

} // namespace
