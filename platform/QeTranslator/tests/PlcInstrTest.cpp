/*
 * Checks the instruction records of the translator and the listing of the machine code made from
 * them. Instructions hold operands, operands hold indexes, and copying one copies that tree while
 * the variables it refers to stay shared. Machine code is gathered as bytes per instruction,
 * grouped into blocks by module and line, and written to a file that debugging queries read back.
 * Fixups may change code after it was listed, so many checks patch first and read afterwards.
 * Feeding a listing follows a fixed order: Reset, BeginModule, AddBlock, then Serialize.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "QeTest/TempFolder.h"
#include "QeTranslator/AsmInstructionData.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcObjectVisitor.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"

namespace fs = std::filesystem;

namespace {
// Appends one letter per visit, so the string shows which overload was reached and in what order.
struct KindVisitor : plc::CPlcObjectVisitor {
    std::wstring seen;
    void Visit(CPlcInstr*) override { seen += L"I"; }
    void Visit(CPlcOprRef*) override { seen += L"O"; }
    void Visit(CPlcIndexRef*) override { seen += L"X"; }
    void Visit(CPlcLabel*) override { seen += L"L"; }
};

// One ARM32 word as the assembler hands it over: most significant byte first.
void AddWord(codegen::AsmInstructionData& data, std::uint32_t word)
{
    // Takes the bytes from the top down: 0xE3A000FF is passed as E3, A0, 00, FF. The shift must be
    // signed, because the loop ends when it drops to -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        data.AddByte(static_cast<unsigned char>(word >> shift));
}
} // namespace

TEST(PlcInstr, RecordsCopyDeeplyAndVisitByClass)
{
    // Operands and indexes refer to these objects by address, and so do copies, so they must
    // outlive the instructions. Being declared first, they are destroyed last.
    CPlcVar arr(L"arr", L"INT");
    arr.SetDims(CVarDims(10));
    CPlcVar i(L"i", L"INT");
    CPlcLabel label(L"done");

    CPlcInstr ld(L"LD", OPT_LD);
    auto* opr = new CPlcOprRef(&arr, L"arr[i]");
    ASSERT_TRUE(opr->AddIndex(new CPlcIndexRef(&i, L"i", 10)));
    opr->SetSourcePos(7);
    ld.AddOperand(opr);
    CPlcInstr jmp(L"JMPCN", OPT_JMP, true, true);
    jmp.AddOperand(new CPlcOprRef(&label));

    // CreateCopy returns a pointer that needs the cast back to CPlcInstr, and the caller owns the
    // result.
    std::unique_ptr<CPlcInstr> copy(static_cast<CPlcInstr*>(ld.CreateCopy()));
    ASSERT_EQ(copy->GetNumOperands(), 1u);
    // The operand is a new object, while the variable behind it is the same one. An index inside
    // the operand must come along too, with its dimension count.
    EXPECT_NE(copy->GetOperand(0), ld.GetOperand(0));
    EXPECT_EQ(copy->GetOperand(0)->GetVar(), &arr);
    ASSERT_EQ(copy->GetOperand(0)->GetNumIndexes(), 1u);
    EXPECT_EQ(copy->GetOperand(0)->GetIndex(0)->GetRefVar(), &i);
    EXPECT_EQ(copy->GetOperand(0)->GetIndex(0)->GetDimCount(), 10);
    EXPECT_EQ(copy->GetOperand(0)->GetSourcePos(), 7u);
    EXPECT_EQ(jmp.GetOperand(0)->GetLabel(), &label);
    // One operand class refers to either a variable or a label. For a label GetVar gives null, so
    // callers have to check before using it.
    EXPECT_EQ(jmp.GetOperand(0)->GetVar(), nullptr);
    EXPECT_EQ(jmp.GetMnemonic(), L"JMPCN");
    EXPECT_EQ(ld.ToILText(), L"LD\tarr[i]");

    KindVisitor v;
    ld.Accept(v);
    // Accept does not go down into the parts: operand and index are visited by hand. If it did,
    // letters would repeat and the result would not be IOXL.
    ld.GetOperand(0)->Accept(v);
    ld.GetOperand(0)->GetIndex(0)->Accept(v);
    label.Accept(v);
    EXPECT_EQ(v.seen, L"IOXL");
}

TEST(PlcInstr, OperandKeepsAtMostThreeIndexes)
{
    CPlcVar v(L"v", L"INT");
    CPlcOprRef opr(&v);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(opr.AddIndex(new CPlcIndexRef(&v, L"v", 2)));
    // A fourth index is refused through the return value, and the count stays at three.
    EXPECT_FALSE(opr.AddIndex(new CPlcIndexRef(&v, L"v", 2)));
    EXPECT_EQ(opr.GetNumIndexes(), 3u);
}

TEST(PlcInstr, OperandsAreReplacedAppendedAndRemovedInOrder)
{
    CPlcVar a(L"a", L"INT"), b(L"b", L"INT"), c(L"c", L"INT");
    CPlcInstr call(L"F", OPT_FUNCALL);
    EXPECT_EQ(call.GetNumOperands(), 0u);
    EXPECT_EQ(call.GetOperand(0), nullptr);
    call.SetOperand(0, new CPlcOprRef(&a)); // appends at the count
    call.AddOperand(new CPlcOprRef(&b));
    // Index 2 equals the count at this point, so this appends again. With an index below the
    // count, as in the next call, the operand there is replaced.
    call.SetOperand(2, new CPlcOprRef(&c));
    ASSERT_EQ(call.GetNumOperands(), 3u);
    call.SetOperand(1, new CPlcOprRef(&c, L"c2"));
    EXPECT_EQ(call.GetOperand(1)->GetText(), L"c2");
    // Reading past the end gives null instead of failing, just as on an instruction without
    // operands.
    EXPECT_EQ(call.GetOperand(3), nullptr);
    // A function call is written with its first operand in front in place of the mnemonic F; the
    // others follow a tab, separated by commas.
    EXPECT_EQ(call.ToILText(), L"a\tc2, c");

    // The copy is made before the operands are removed, so it proves that it holds its own.
    CPlcInstr copy(call);
    call.RemoveOperands();
    EXPECT_EQ(call.GetNumOperands(), 0u);
    ASSERT_EQ(copy.GetNumOperands(), 3u);
    EXPECT_EQ(copy.GetOperand(2)->GetVar(), &c);

    // The text an operand is written with can change after it was made (a member of an instance).
    CPlcOprRef member(&a, L"fb");
    member.SetText(L"fb.q");
    EXPECT_EQ(member.GetText(), L"fb.q");
    EXPECT_EQ(CPlcOprRef(member).GetText(), L"fb.q");
}

TEST(PlcInstr, ASharedSourceReferenceChangesForOneInstructionOnly)
{
    CSourceRef base;
    base.SetSourceName(L"MAIN");
    base.SetLine(4);
    // Several instructions may point to one reference, which is const so that nobody changes it
    // for the others.
    std::shared_ptr<const CSourceRef> shared = CPlcInstr::ShareRef(base);
    CPlcInstr first(L"LD", OPT_LD), second(L"ADD", OPT_ADD);
    first.SetSourceRef(shared);
    second.SetSourceRef(shared);
    CPlcInstr copy(second);

    second.SetSourceLine(9);
    second.SetSourceCodeRef(L"__LINE_10", false);
    EXPECT_EQ(second.GetLine(), 9);
    EXPECT_EQ(second.GetSourceRef().GetCodeRef(), L"__LINE_10");
    EXPECT_EQ(second.GetSourceRef().GetSourceName(), L"MAIN");
    for (const CPlcInstr* other : {&first, &copy}) {
        EXPECT_EQ(other->GetLine(), 4);
        EXPECT_TRUE(other->GetSourceRef().GetCodeRef().empty());
    }
    // The same address as before: first was not given a new reference by the changes to second.
    EXPECT_EQ(first.GetSharedSourceRef(), shared);

    // Without any reference the line reads as 0, and setting just the source object is enough to
    // create one.
    CPlcInstr bare;
    EXPECT_EQ(bare.GetLine(), 0);
    bare.SetSourceObject(&first);
    EXPECT_EQ(bare.GetSourceRef().GetObject(), &first);
    EXPECT_TRUE(bare.GetPragma().empty());
    bare.SetPragma(L"__LINE_3");
    bare.SetText(L"LD x");
    EXPECT_EQ(CPlcInstr(bare).GetPragma(), L"__LINE_3");
    EXPECT_EQ(CPlcInstr(bare).GetText(), L"LD x");
}

TEST(PlcInstr, RecordsMadeOnOneThreadAreFreedOnAnother)
{
    // The records' pool hands memory between threads: records a worker makes, the main thread frees, and
    // both make more of them afterwards.
    CPlcVar v(L"v", L"INT");
    // Filled by the worker and read by the main thread without a lock. That works because the two
    // never touch it at the same time.
    std::vector<std::unique_ptr<CPlcInstr>> made;
    for (int round = 0; round < 3; ++round) {
        std::thread worker([&] {
            for (int k = 0; k < 3000; ++k) {
                auto instr = std::make_unique<CPlcInstr>(L"LD", OPT_LD);
                auto* opr = new CPlcOprRef(&v, L"v[" + std::to_wstring(k) + L"]");
                opr->AddIndex(new CPlcIndexRef(&v, std::to_wstring(k), 3000));
                instr->AddOperand(opr);
                made.push_back(std::move(instr));
            }
        });
        // The join must come before the first read of made: it ends the worker and makes its
        // writes visible here.
        worker.join();
        for (std::size_t k = 0; k < made.size(); ++k) {
            ASSERT_EQ(made[k]->GetOperand(0)->GetText(), L"v[" + std::to_wstring(k) + L"]");
            ASSERT_EQ(made[k]->GetOperand(0)->GetIndex(0)->GetText(), std::to_wstring(k));
        }
        // Frees on this thread the 3000 instructions, with their operands and indexes, that the
        // worker made. The worker of the next round then allocates again.
        made.clear();
        CPlcInstr local(L"ST", OPT_ST);
        local.AddOperand(new CPlcOprRef(&v));
        EXPECT_EQ(local.ToILText(), L"ST\tv");
    }
}

TEST(PlcInstr, SingleElementIdentifierIsAnIdentifierAndStable)
{
    // Dots, brackets and commas become underscores, and one from a closing bracket at the very end
    // is dropped: MAIN.arr[3] gives MAIN_arr_3. Inside a path it stays, so "]." in g.a[1,2].b
    // gives two. Direct addresses and names with $$ pass unchanged.
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"x", L"x"},
        {L"MAIN.x", L"MAIN_x"},
        {L"MAIN.arr[3]", L"MAIN_arr_3"},
        {L"g.a[1,2].b", L"g_a_1_2__b"},
        {L"%MD9990.3", L"%MD9990.3"},
        {L"$$Accumulator$$", L"$$Accumulator$$"},
    };
    for (const Case& c : cases) {
        std::wstring name = CPlcOprRef::GetSingleElementVariableIdentifier(c.path);
        EXPECT_EQ(name, c.name) << c.path;
        // Converting a name that was already converted must change nothing, so callers need not
        // know whether it was done before.
        EXPECT_EQ(CPlcOprRef::GetSingleElementVariableIdentifier(name), name) << c.path;
    }
}

TEST(AsmInstructionData, WordsReadAsTheAssemblerPassedThem)
{
    codegen::AsmInstructionDataList list;
    AddWord(list.Add(0x100, L"mov r0, #255"), 0xE3A000FF);
    AddWord(list.Add(0x104, L"ldr r1, [pc, #+0]"), 0xE59F1000);
    EXPECT_EQ(list.GetStartAddress(), 0x100u);
    EXPECT_EQ(list.GetCodeSize(), 8u);
    EXPECT_EQ(list[0].GetWord(), 0xE3A000FFu);
    EXPECT_EQ(list[0].GetCodeText(), L"E3A000FF");
    // A fixup with a wrong old word changes nothing.
    EXPECT_FALSE(list.PatchInstruction(0x104, 0x12345678, 0xE59F1008, L"#+0", L"#+8"));
    // There is no instruction at 0x200, so the patch reports failure even though the old word
    // occurs elsewhere in the list.
    EXPECT_FALSE(list.PatchInstruction(0x200, 0xE59F1000, 0xE59F1008, L"#+0", L"#+8"));
    // Address and old word both match, so the word is replaced, and in the text "#+0" becomes
    // "#+8".
    EXPECT_TRUE(list.PatchInstruction(0x104, 0xE59F1000, 0xE59F1008, L"#+0", L"#+8"));
    EXPECT_EQ(list[1].GetWord(), 0xE59F1008u);
    EXPECT_EQ(list[1].GetText(), L"ldr r1, [pc, #+8]");
}

// Instructions of any length keep their bytes in order, through copies, rewrites and fixups, whether the bytes fit in
// the object or not.
TEST(AsmInstructionData, BytesOfEveryLengthSurviveCopiesClearsAndFixups)
{
    for (std::size_t count : {0u, 1u, 2u, 4u, 7u, 8u, 9u, 12u, 40u}) {
        SCOPED_TRACE(count);
        std::vector<unsigned char> bytes;
        codegen::AsmInstructionDataList list;
        // The reference stays usable because nothing else is added to the list while it is in use.
        codegen::AsmInstructionData& data = list.Add(0x200, L"db");
        for (std::size_t i = 0; i < count; ++i) {
            // The values run from 0xA0 up to 0xC7 at 40 bytes and never repeat, so a lost or
            // swapped byte shows.
            bytes.push_back(static_cast<unsigned char>(0xA0 + i));
            data.AddByte(bytes.back());
        }
        EXPECT_EQ(data.GetSize(), count);
        EXPECT_TRUE(data.GetBytes() == bytes);
        // Walking backwards must give the same bytes in reverse.
        EXPECT_EQ(std::vector<unsigned char>(data.GetBytes().rbegin(), data.GetBytes().rend()),
                  std::vector<unsigned char>(bytes.rbegin(), bytes.rend()));
        std::string hex;
        for (unsigned char b : bytes) {
            hex += "0123456789ABCDEF"[b >> 4];
            hex += "0123456789ABCDEF"[b & 15];
        }
        EXPECT_EQ(data.GetCodeText(), std::wstring(hex.begin(), hex.end()));
        if (count >= 4) {
            // The last word, rewritten by a fixup, reads back in the copy made after it.
            const std::size_t at = count - 4;
            // The word need not start at a multiple of four: with 9 bytes it begins at offset 5
            // and is patched at address 0x205.
            const std::uint32_t old = data.GetWord(at);
            EXPECT_TRUE(list.PatchInstruction(0x200 + at, old, 0x11223344u, L"", L""));
            const codegen::AsmInstructionDataList copy(list);
            EXPECT_EQ(copy[0].GetWord(at), 0x11223344u);
            // With 4 bytes the first word is the patched one. With 7 the patch starts at offset 3,
            // so the first word reads A0 A1 A2 11. The expected value is read after the patch and
            // includes that byte.
            EXPECT_EQ(copy[0].GetWord(0), at == 0 ? 0x11223344u : data.GetWord(0));
        }
        // Cleared and filled anew (a branch resolved later), the instruction holds only its new bytes.
        data.Clear();
        EXPECT_TRUE(data.IsEmpty());
        data.AddByte(0xEA);
        EXPECT_TRUE(data.GetBytes() == std::vector<unsigned char>{0xEA});
    }
}

TEST(FastListing, SerializeInitializeSeekGivesTheSameBlockAndPatchesShow)
{
    TempFolder temp;
    const fs::path& dir = temp.path();
    codegen::CFastCodeGenerationListing listing;
    // Sets the folder that Serialize writes to later, so it comes before anything is fed.
    listing.Reset(dir.wstring());
    listing.SetCodeAreaAddress(0x10000);
    listing.SetApplicationInfo(0xC0DE, 0x11, 0x22);
    listing.BeginModule(L"MAIN");

    // Line 3: two IL instructions whose code follows without a gap form one block.
    codegen::AsmInstructionDataList first, second, third;
    AddWord(first.Add(0x10000, L"ldr r0, [pc, #+0]", L"0x1234"), 0xE59F0000);
    AddWord(second.Add(0x10004, L"add r0, r0, #1"), 0xE2800001);
    AddWord(third.Add(0x10008, L"str r0, [r11]"), 0xE58B0000);
    // One entry is reused for three blocks. Fields that are not set again, such as the line, carry
    // over to the next AddBlock.
    codegen::FastListingEntry e;
    e.line = 3;
    e.address = 0x10000;
    e.typeText = L"UNDEF";
    e.instrText = L"LD x";
    listing.AddBlock(e, first);
    e.typeText = L"INT";
    e.instrText = L"ADD 1";
    listing.AddBlock(e, second);
    // The code still follows without a gap, but the new line number starts a block of its own.
    // Three AddBlock calls therefore give two blocks.
    e.line = 4;
    e.instrText = L"ST y";
    e.codeRef = CPPlcPragma::MkPragmaLineRef(4);
    listing.AddBlock(e, third);
    listing.AddLabel(L"again", 4);
    EXPECT_EQ(listing.GetBlockCount(L"MAIN"), 2u);

    // The pool writer fixes the literal load after the block was listed.
    EXPECT_TRUE(listing.PatchInstruction(0x10000, 0xE59F0000, 0xE59F0010, L"#+0", L"#+16"));
    ASSERT_TRUE(listing.Serialize());

    // A second object is used so that the answers below can come from the file and not from what
    // the first one holds in memory.
    codegen::CFastCodeGenerationListing reread;
    ASSERT_TRUE(reread.Initialize(dir.wstring()));
    EXPECT_TRUE(reread.TestApplicationInfo(0xC0DE, 0x11, 0x22));
    EXPECT_FALSE(reread.TestApplicationInfo(0xC0DF, 0x11, 0x22));
    // Seek places the reader before the block of this line, and GetNextBlock then returns it and
    // moves on. Without the Seek there is no defined starting point for the calls that follow.
    ASSERT_TRUE(reread.Seek(L"MAIN", 3));
    codegen::CFastCodeGenerationBlock block;
    ASSERT_TRUE(reread.GetNextBlock(block));
    EXPECT_EQ(block.GetStartAddress(), 0x10000u);
    EXPECT_EQ(block.GetCodeSize(), 8u);
    // The texts of both instructions are joined by a line break, and the first already shows the
    // patched offset.
    EXPECT_EQ(block.GetLinesText(), L"ldr r0, [pc, #+16]\nadd r0, r0, #1");
    EXPECT_EQ(block.GetComments()[0], L"0x1234");
    EXPECT_EQ(block.GetCode()[0].GetWord(), 0xE59F0010u);
    EXPECT_TRUE(block.SupportsRealDebug());
    // The merged block keeps the type of its first entry, UNDEF, and not the INT of the second.
    EXPECT_EQ(block.GetResultType().GetTypeClass(), TYVAR_UNDEF);
    // The next block follows; then the module ends.
    ASSERT_TRUE(reread.GetNextBlock(block));
    EXPECT_EQ(block.GetLine(), 4);
    EXPECT_EQ(block.GetResultType().GetTypeClass(), TYVAR_INT);
    EXPECT_FALSE(reread.GetNextBlock(block));
    EXPECT_FALSE(reread.Seek(L"MAIN", 5));
    EXPECT_FALSE(reread.Seek(L"OTHER", 3));
    // Names of POUs compare without case.
    EXPECT_TRUE(reread.Seek(L"main", 4));

    EXPECT_EQ(reread.GetSharpNumber(L"MAIN", L"again"), 4);
    EXPECT_EQ(reread.GetSharpNumber(L"MAIN", L"__LINE_3"), 3);
    EXPECT_EQ(reread.GetSharpNumber(L"MAIN", L"nolabel"), -1);

    // A run-time code area elsewhere moves the addresses.
    codegen::FastListingRuntimeAddresses runtime{0x20000};
    ASSERT_TRUE(reread.Seek(L"MAIN", 3));
    // The block lies at offset 0 of the code area set to 0x10000, so with the area at 0x20000 it
    // starts there.
    ASSERT_TRUE(reread.GetNextBlock(block, &runtime));
    EXPECT_EQ(block.GetStartAddress(), 0x20000u);
}

TEST(FastListing, InitializeFailsWithoutFileOrOnBrokenFile)
{
    TempFolder temp;
    const fs::path& dir = temp.path();
    codegen::CFastCodeGenerationListing listing;
    EXPECT_FALSE(listing.Initialize(dir.wstring()));
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before Initialize reads it.
    std::ofstream(dir / codegen::CFastCodeGenerationListing::FileName) << "<fastlisting version='1'><module";
    EXPECT_FALSE(listing.Initialize(dir.wstring()));
    // Zeros do not match either: a listing that failed to load has no application info to compare
    // with.
    EXPECT_FALSE(listing.TestApplicationInfo(0, 0, 0));
}

TEST(FastListing, NextLinesFollowFallThroughAndJumps)
{
    codegen::CFastCodeGenerationListing listing;
    // No folder is given, and the queries below work on what was fed, without Serialize or
    // Initialize.
    listing.Reset();
    listing.BeginModule(L"P");
    unsigned long address = 0;
    // Adds one instruction for a line and moves the address on by 4, so the code is contiguous and
    // falling through means going to the next address.
    auto add = [&](int line, const wchar_t* jump = nullptr, bool conditional = false) {
        codegen::AsmInstructionDataList code;
        AddWord(code.Add(address, L"nop"), 0xE1A00000);
        codegen::FastListingEntry e;
        e.line = line;
        e.address = address;
        if (jump != nullptr) {
            e.jumpLabel = jump;
            e.conditional = conditional;
        }
        listing.AddBlock(e, code);
        address += 4;
    };
    // 1: IF c THEN (jumps to "else" on FALSE)  2: a := 1 (jumps to "end")  3: a := 2  4: END_IF
    add(1, L"else", true);
    add(2);
    add(2, L"end");
    // The label is added after the jump that names it, so the name cannot be resolved when the
    // jump is fed.
    listing.AddLabel(L"else", 3);
    add(3);
    listing.AddLabel(L"end", 4);
    add(4);

    auto next = listing.GetNextLines(L"P", CPPlcPragma::MkPragmaLineRef(1));
    // After a conditional jump both ways are possible: first is the line reached by falling
    // through, second is the target of the jump.
    EXPECT_EQ(next.first.GetLine(), 2);
    EXPECT_EQ(next.second.GetLine(), 3);
    next = listing.GetNextLines(L"P", CPPlcPragma::MkPragmaLineRef(2));
    EXPECT_EQ(next.first.GetLine(), 4);
    EXPECT_FALSE(next.second.IsDefined());
    next = listing.GetNextLines(L"P", CPPlcPragma::MkPragmaLineRef(4));
    EXPECT_FALSE(next.first.IsDefined());
    next = listing.GetNextLines(L"P", L"nonsense");
    // A reference that names no line gives the undefined marker.
    EXPECT_EQ(int(next.first), plc::NextSTLine::UNDEFINED_NEXT_LINE);
}

TEST(FastListing, ABuildInProgressLeavesTheStoredListingToDebugging)
{
    TempFolder temp;
    const fs::path& dir = temp.path();
    codegen::CFastCodeGenerationListing listing;
    // Feeds a module with one block. Reset is left to the caller, so that application info can be
    // set before feeding, or not at all.
    auto feed = [&](unsigned long address) {
        listing.BeginModule(L"MAIN");
        codegen::AsmInstructionDataList code;
        AddWord(code.Add(address, L"nop"), 0xE1A00000);
        codegen::FastListingEntry e;
        e.line = 1;
        e.address = address;
        listing.AddBlock(e, code);
    };
    listing.Reset(dir.wstring());
    listing.SetApplicationInfo(1, 2, 3);
    feed(0x100);
    ASSERT_TRUE(listing.Serialize());
    // The next build starts feeding; the stored listing stays what the queries see.
    listing.Reset(dir.wstring());
    feed(0x200);
    // Reads the stored file while the second build is half fed. The block at 0x200 must not show
    // through, nor be lost by this.
    ASSERT_TRUE(listing.Initialize(dir.wstring()));
    EXPECT_TRUE(listing.TestApplicationInfo(1, 2, 3));
    ASSERT_TRUE(listing.Seek(L"MAIN", 1));
    codegen::CFastCodeGenerationBlock block;
    ASSERT_TRUE(listing.GetNextBlock(block));
    EXPECT_EQ(block.GetStartAddress(), 0x100u);
    // Once stored, the new build's listing is the one read.
    ASSERT_TRUE(listing.Serialize());
    // No Initialize is needed here: after Serialize the queries already see the new build.
    ASSERT_TRUE(listing.Seek(L"MAIN", 1));
    ASSERT_TRUE(listing.GetNextBlock(block));
    EXPECT_EQ(block.GetStartAddress(), 0x200u);
    // The second build set no application info, so the values of the first must not survive its
    // Reset.
    EXPECT_FALSE(listing.TestApplicationInfo(1, 2, 3));
}

// A listing whose finished modules are kept as their text (the command-line compiler's) writes the file a listing
// kept whole writes, also when a kept module is fed again or patched; once stored, it is read back from the file.
TEST(FastListing, ModulesKeptAsTextWriteTheSameFile)
{
    TempFolder whole, kept;
    // Feeds the same content either way; the store flag alone differs, so any difference between
    // the two files comes from keeping modules as text.
    const auto feed = [](codegen::CFastCodeGenerationListing& listing, const fs::path& dir, bool store) {
        listing.Reset(dir.wstring());
        listing.SetStoreFinishedModules(store);
        listing.SetCodeAreaAddress(0x100);
        listing.SetApplicationInfo(7, 8, 9);
        const auto block = [&](int line, unsigned long address, const wchar_t* text, const wchar_t* comment,
                               std::uint32_t word) {
            codegen::AsmInstructionDataList code;
            AddWord(code.Add(address, text, comment), word);
            codegen::FastListingEntry e;
            e.line = line;
            e.address = address;
            e.typeText = L"INT";
            // Quotes, angle brackets and ampersands have a meaning in the file's markup, so they
            // must be escaped when written and restored when read.
            e.instrText = L"LD a<b & \"c\"";
            e.codeRef = CPPlcPragma::MkPragmaLineRef(line);
            // The code can be moved in because the list is local and not used afterwards.
            listing.AddBlock(e, std::move(code));
        };
        listing.BeginModule(L"Main");
        block(1, 0x100, L"ldr r0, [pc, #+0]", L"x\ty <&> 'q'", 0xE59F0000);
        listing.AddLabel(L"again", 1);
        // Ends the feeding of this module. With the flag set it is kept as text from here on, so
        // later feeding and fixups have to work on that form.
        listing.StoreModule(L"Main");
        listing.BeginModule(L"Main/Fill");
        block(2, 0x104, L"mov r0, #1", L"", 0xE3A00001);
        listing.StoreModule(L"Main/Fill");
        // Fed again: the module comes back from its text first.
        listing.BeginModule(L"Main");
        block(3, 0x108, L"bl #0", L"call", 0xEB000000);
        listing.StoreModule(L"Main");
        // A fixup of a kept module's code reaches it; one behind the code listed finds nothing.
        EXPECT_TRUE(listing.PatchInstruction(0x100, 0xE59F0000, 0xE59F0010, L"#+0", L"#+16"));
        // The last instruction is at 0x108 and is 4 bytes long, so 0x10C is the first address
        // behind the code.
        EXPECT_FALSE(listing.PatchInstruction(0x10C, 0xE59F0000, 0xE59F0010, L"#+0", L"#+16"));
        ASSERT_TRUE(listing.Serialize());
    };
    codegen::CFastCodeGenerationListing a, b;
    feed(a, whole.path(), false);
    feed(b, kept.path(), true);
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string bytes = read(whole.path() / codegen::CFastCodeGenerationListing::FileName);
    // Guards the comparison below: two empty files would be equal as well. Finding the new offset
    // also shows that the fixup got into the file.
    EXPECT_NE(bytes.find("#+16"), std::string::npos);
    EXPECT_EQ(read(kept.path() / codegen::CFastCodeGenerationListing::FileName), bytes);
    // The kept listing is read back from its file when asked.
    ASSERT_TRUE(b.Initialize(kept.path().wstring()));
    ASSERT_TRUE(b.Seek(L"MAIN", 3));
    codegen::CFastCodeGenerationBlock found;
    ASSERT_TRUE(b.GetNextBlock(found));
    EXPECT_EQ(found.GetStartAddress(), 0x108u);
    EXPECT_EQ(b.GetSharpNumber(L"Main", L"again"), 1);
    ASSERT_TRUE(b.Seek(L"Main", 1));
    ASSERT_TRUE(b.GetNextBlock(found));
    // The tab and the markup characters come back unchanged after being kept as text, written and
    // read.
    EXPECT_EQ(found.GetComments()[0], L"x\ty <&> 'q'");
}
