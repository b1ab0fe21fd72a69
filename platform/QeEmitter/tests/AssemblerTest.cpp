/*
 * Exercises CAssembler and CListing through a toy assembler whose few instructions have byte
 * patterns that can be checked by hand. Assemble formats a line, replaces symbols and passes it to
 * GenerateCode, whose bytes go to the code buffer while the address advances and an attached
 * listing gains a line. MemoJump emits a branch with a zero distance, and JumpTarget later
 * rewrites its bytes and listing line for the address current at that moment. Address and listing
 * position are shared state: a test that moves either to resolve a jump puts it back before
 * assembling on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeEmitter/Assembler.h"
#include "QeTest/ProgramErrors.h"
#include "QeTest/TempFolder.h"

namespace {

// A tiny instruction set: "mov rN, #imm" (4 bytes), "b"/"bne #off" (4 bytes), "ret" (2 bytes), "bs #off"
// (2 bytes up to 0xFF, else 4: a branch whose size depends on its distance).
class CTestAssembler : public CAssembler {
public:
    CTestAssembler(int initialSize = 8) : CAssembler(L"TEST", initialSize) {}

    // Returns the number of bytes appended, or a negative code: -1 for a line without a mnemonic,
    // -5 for operands that do not scan, -2 for an unknown mnemonic. Bytes are appended only after
    // the operands have been read, so a failing line adds nothing to the buffer.
    int GenerateCode(bool& codeFlag) override
    {
        codeFlag = true;
        const std::wstring& line = GetCurrentLine();
        unsigned reg = 0, value = 0;
        wchar_t mnemonic[16] = {};
        // The width of 15 leaves the sixteenth element for the terminator. A blank line yields no
        // word and so gives -1.
        if (std::swscanf(line.c_str(), L"%15ls", mnemonic) != 1)
            return -1;
        std::wstring m = mnemonic;
        if (m == L"ret") {
            const unsigned char bytes[] = {0xFF, 0x00};
            AppendBytes(bytes, 2);
            return 2;
        }
        if (m == L"mov") {
            // The literal '#' has to match as well: "mov r1, r2" stops after the register with one
            // value read, which gives -5.
            if (std::swscanf(line.c_str(), L"mov r%u, #%u", &reg, &value) != 2)
                return -5;
            // The value goes low byte first, so 1234, which is 0x04D2, becomes D2 04.
            const unsigned char bytes[] = {0x01, static_cast<unsigned char>(reg), static_cast<unsigned char>(value),
                                           static_cast<unsigned char>(value >> 8)};
            AppendBytes(bytes, 4);
            return 4;
        }
        if (m == L"bs") {
            // The scan resumes m.size() characters into the line, which is right behind the
            // mnemonic only when no blanks precede it.
            if (std::swscanf(line.c_str() + m.size(), L" #0x%x", &value) != 1)
                return -5;
            const unsigned char bytes[] = {0x04, static_cast<unsigned char>(value),
                                           static_cast<unsigned char>(value >> 8), 0x00};
            // The short form holds distances up to 0xFF. An unresolved branch has distance 0 and
            // is therefore emitted short, whatever distance it gets later.
            const int size = value <= 0xFF ? 2 : 4;
            AppendBytes(bytes, size);
            return size;
        }
        if (m == L"b" || m == L"bne") {
            if (std::swscanf(line.c_str() + m.size(), L" #0x%x", &value) != 1)
                return -5;
            // Only the low 24 bits are stored. A backward distance arrives as a wrapped 32-bit
            // number, so 0xFFFFFFF6 for -10 is kept as F6 FF FF.
            const unsigned char bytes[] = {static_cast<unsigned char>(m == L"b" ? 0x02 : 0x03),
                                           static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                           static_cast<unsigned char>(value >> 16)};
            AppendBytes(bytes, 4);
            return 4;
        }
        return -2;
    }
    // Counts its calls and ignores the arguments, so a test can tell that the base class took this
    // route without supplying real instruction data.
    void WriteAsmImpl(int, int, codegen::AsmInstructionData*) override { ++implCalls; }

    int implCalls = 0;
};

// The rule by which the debugger reads a listing line back (address token, code bytes, a tab, the
// instruction, an optional comment).
bool ParseListingLine(const std::wstring& line, unsigned long& address, std::wstring& instruction,
                      std::wstring& comment)
{
    // The address is everything before the first blank or tab. A comment line yields ";" and an
    // empty or indented line yields nothing, so both are refused before any output argument is
    // written.
    std::size_t end = line.find_first_of(L" \t");
    std::wstring token = line.substr(0, end);
    if (token.empty() || token.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos)
        return false;
    address = std::wcstoul(token.c_str(), nullptr, 16);
    std::wstring rest = end == std::wstring::npos ? L"" : line.substr(end);
    // Each end has its own set of characters to drop, and an empty right set leaves that end as it
    // is. Text made up only of dropped characters gives an empty string.
    auto trim = [](std::wstring s, const wchar_t* left, const wchar_t* right) {
        std::size_t a = s.find_first_not_of(left);
        if (a == std::wstring::npos)
            return std::wstring();
        s = s.substr(a);
        std::size_t b = s.find_last_not_of(right);
        return b == std::wstring::npos ? std::wstring() : s.substr(0, b + 1);
    };
    // The first semicolon starts the comment and stays part of it. Cutting the comment off before
    // the search for the tab means that a tab inside it cannot be taken for the separator.
    std::size_t semi = rest.find(L';');
    if (semi != std::wstring::npos) {
        comment = trim(rest.substr(semi), L" \t", L" \t");
        rest = rest.substr(0, semi);
    } else {
        comment.clear();
    }
    rest = trim(rest, L" \t", L" \t;");
    // The blanks in front of the code bytes are gone, so the first tab left is the one behind
    // them. Anything between the address and that tab is skipped without being checked.
    std::size_t tab = rest.find(L'\t');
    // By now address and comment have been set even though the line is refused; only instruction
    // keeps its former value.
    if (tab == std::wstring::npos)
        return false;
    instruction = trim(rest.substr(tab), L" \t", L"");
    return true;
}

TEST(Assembler, FormatsSubstitutesAndAppends)
{
    CTestAssembler as;
    as.SetSubst(L"_ACC", L"r0");
    as.SetSubst(L"_TMP", L"r7");
    EXPECT_EQ(as.GetSubst(L"_ACC"), L"r0");
    // A name without a substitution comes back unchanged, not as an empty string.
    EXPECT_EQ(as.GetSubst(L"_ACCX"), L"_ACCX");
    as.SetAddr(0x100);

    EXPECT_EQ(as.Assemble(L"mov _ACC, #%d", 5), 4);
    EXPECT_EQ(as.GetCurrentLine(), L"mov r0, #5");
    // Whole words only: "_TMP1" is not "_TMP" followed by "1".
    EXPECT_EQ(as.Substitute(L"add _TMP1, _TMP, #1"), L"add _TMP1, r7, #1");
    // The symbol arrives through an argument and is still replaced, so substitution works on the
    // formatted text.
    EXPECT_EQ(as.Assemble(L"mov %ls, #%d%d%d%d", L"_TMP", 1, 2, 3, 4), 4);
    EXPECT_EQ(as.GetCurrentLine(), L"mov r7, #1234");
    EXPECT_EQ(as.GetAddr(), 0x108u);
    ASSERT_EQ(as.GetCodeLength(), 8);
    const unsigned char* code = as.GetCodeBuffer();
    EXPECT_EQ((std::vector<unsigned char>(code, code + 8)),
              (std::vector<unsigned char>{0x01, 0x00, 0x05, 0x00, 0x01, 0x07, 0xD2, 0x04}));
}

// A symbol is replaced only where it stands as a whole word: letters, digits, '_' and '$' continue a word, anything
// else ends it.
TEST(Assembler, SubstitutesWholeWordsOnly)
{
    CTestAssembler as;
    as.SetSubst(L"_ACC", L"r0");
    as.SetSubst(L"$T", L"r1");
    // Because '$' is a word character, "$T" can itself be a symbol. Matching is case-sensitive, as
    // "_acc" shows.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"mov _ACC, _ACC", L"mov r0, r0"},
        {L"mov _ACC2, _ACC_, _ACCz, _ACC$", L"mov _ACC2, _ACC_, _ACCz, _ACC$"},
        {L"mov x_ACC, 9_ACC, Z_ACC", L"mov x_ACC, 9_ACC, Z_ACC"},
        {L"ldr _ACC,[_ACC,#4]!", L"ldr r0,[r0,#4]!"},
        {L"mov $T, x$T, $T$", L"mov r1, x$T, $T$"},
        {L"_ACC-_ACC+_ACC*_ACC/_ACC", L"r0-r0+r0*r0/r0"},
        {L"\t_ACC\t{_ACC}", L"\tr0\t{r0}"},
        {L"_acc _ACC", L"_acc r0"},
        {L"", L""},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(as.Substitute(line), expected) << line;
}

TEST(Assembler, BufferGrowsAndKeepsItsBytes)
{
    // 300 instructions of four bytes make 1200 bytes, so a buffer started at 4 has to be enlarged
    // while earlier code is already in it.
    CTestAssembler as(4);
    for (unsigned i = 0; i < 300; ++i)
        ASSERT_EQ(as.Assemble(L"mov r%u, #%u", i % 16, i), 4);
    EXPECT_EQ(as.GetCodeLength(), 1200);
    EXPECT_GE(as.GetCodeCapacity(), 1200);
    // Register and low value byte are checked for each instruction: i = 299 must have left 11 and
    // 43. Reading starts only after the last growth, so a byte lost on the way shows up here.
    for (unsigned i = 0; i < 300; ++i) {
        EXPECT_EQ(as.GetCodeBuffer()[i * 4 + 1], i % 16);
        EXPECT_EQ(as.GetCodeBuffer()[i * 4 + 2], i & 0xFF);
    }
}

TEST(Assembler, FailedLineIsReportedAndLeavesNothing)
{
    CTestAssembler as;
    std::vector<std::pair<int, std::wstring>> reports;
    as.SetErrorHandler([&](int code, const std::wstring& line) { reports.emplace_back(code, line); });
    as.SetAddr(0x40);
    as.AddComment(L"lost");
    EXPECT_EQ(as.Assemble(L"bx lr"), -2);
    EXPECT_EQ(as.Assemble(L"mov r1, r2"), -5);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (std::pair<int, std::wstring>{-2, L"bx lr"}));
    EXPECT_EQ(reports[1].first, -5);
    EXPECT_EQ(as.GetLastError(), -5);
    // A failure moves neither the code length nor the address. It does use up the comment set
    // earlier, so "lost" cannot turn up on a later line.
    EXPECT_EQ(as.GetCodeLength(), 0);
    EXPECT_EQ(as.GetAddr(), 0x40u);
    EXPECT_TRUE(as.GetComment().empty());
}

TEST(Assembler, ForwardJumpsResolveToTheTargetAddress)
{
    CTestAssembler as;
    CListing listing;
    listing.Activate();
    as.SetListing(&listing);
    as.SetAddr(0x100);

    as.Assemble(L"mov r0, #1");               // 0x100
    // An id of -1 asks for a new target, and passing a known id adds another branch to that same
    // target. The branch is assembled at once with distance 0, which reserves its bytes.
    int id = as.MemoJump(-1, L"bne #0x%06X"); // 0x104
    // A comment goes to the next assembled line, so "skip" lands on the b at 0x108 and not on the
    // bne above it.
    as.AddComment(L"skip");
    int same = as.MemoJump(id, L"b #0x%06X"); // 0x108, same target
    EXPECT_EQ(same, id);
    int other = as.MemoJump(-1, L"b #0x%06X"); // 0x10C, resolved later
    EXPECT_NE(other, id);
    as.Assemble(L"mov r1, #2"); // 0x110
    as.Assemble(L"ret");        // 0x114
    ASSERT_EQ(as.GetAddr(), 0x116u);

    // Target 0x116; a PC adjustment of 4 as on a core whose PC runs 8 ahead of a 4-byte branch.
    EXPECT_TRUE(as.JumpTarget(id, true, 4));
    const unsigned char* code = as.GetCodeBuffer();
    EXPECT_EQ(code[4], 0x03);
    // The distance is the target minus the address behind the branch minus the adjustment: 0x116 -
    // 0x108 - 4 = 0x0A for the bne at 0x104, and 6 for the b four bytes later.
    EXPECT_EQ(code[5], 0x116 - 0x108 - 4);
    EXPECT_EQ(code[8], 0x02);
    EXPECT_EQ(code[9], 0x116 - 0x10C - 4);
    EXPECT_EQ(code[12], 0x02);
    EXPECT_EQ(code[13], 0x00); // not yet resolved
    EXPECT_EQ(code[16], 0x01); // what follows is untouched
    EXPECT_EQ(code[20], 0xFF);
    EXPECT_EQ(as.GetAddr(), 0x116u);
    EXPECT_EQ(as.GetCodeLength(), 0x16);
    EXPECT_FALSE(as.JumpTarget(id, true, 4)); // nothing waits any more

    as.Assemble(L"mov r2, #3"); // 0x116
    // The mov has moved the current address to 0x11A, and that is the target this branch gets,
    // giving a distance of 6.
    EXPECT_TRUE(as.JumpTarget(other, true, 4));
    EXPECT_EQ(code[13], 0x11A - 0x110 - 4);
    EXPECT_FALSE(as.HasPendingJumps());

    const std::vector<std::wstring>& lines = listing.GetLines();
    ASSERT_EQ(lines.size(), 7u);
    // The listing must show the patched distance as well as the patched bytes. The code column
    // prints bytes in buffer order, so opcode 03 with distance 0x0A reads 030A0000.
    EXPECT_EQ(lines[1], L"00000104  030A0000\t\tbne #0x00000A");
    EXPECT_EQ(lines[2], L"00000108  02060000\t\tb #0x000006 ; skip");
    EXPECT_EQ(lines[3], L"0000010C  02060000\t\tb #0x000006");
    EXPECT_EQ(lines[6], L"00000116  01020300\t\tmov r2, #3");
    // Patching rewrites earlier lines. The position has to end up behind the last line again, or
    // the next instruction would be listed among the old ones.
    EXPECT_EQ(listing.GetPosition(), 7);
}

TEST(Assembler, ListingLinesParseBack)
{
    CTestAssembler as;
    CListing listing;
    listing.Activate();
    as.SetListing(&listing);
    as.SetAddr(0x1A4);
    as.AddComment(L"0x10");
    as.Assemble(L"mov r0, #16");
    as.Assemble(L"ret");
    ASSERT_EQ(listing.GetLines().size(), 2u);

    unsigned long address = 0;
    std::wstring instruction, comment;
    ASSERT_TRUE(ParseListingLine(listing.GetLines()[0], address, instruction, comment));
    EXPECT_EQ(address, 0x1A4u);
    EXPECT_EQ(instruction, L"mov r0, #16");
    EXPECT_EQ(comment, L"; 0x10");
    ASSERT_TRUE(ParseListingLine(listing.GetLines()[1], address, instruction, comment));
    EXPECT_EQ(address, 0x1A8u);
    EXPECT_EQ(instruction, L"ret");
    // The variable still held "; 0x10" from the first line, so the parser has to clear it when a
    // line has no semicolon.
    EXPECT_TRUE(comment.empty());
    // The rule itself refuses what the listing never writes.
    EXPECT_FALSE(ParseListingLine(L"01G4  E59F0010\tLDR r0, [pc, #16]", address, instruction, comment));
    // The address is valid here, but a blank stands before the instruction where a tab is needed,
    // so no separator is found.
    EXPECT_FALSE(ParseListingLine(L"0001A4  E59F0010 LDR r0", address, instruction, comment));
}

TEST(Assembler, FastListingOnlyWithInstructionData)
{
    CTestAssembler as;
    as.Assemble(L"ret");
    EXPECT_EQ(as.implCalls, 0);
    // The override of WriteAsmImpl never looks at the data, so the pointer only has to be
    // non-null. What counts is that the call arrives once data has been set.
    as.SetInstructionData(reinterpret_cast<codegen::AsmInstructionData*>(&as));
    as.Assemble(L"ret");
    EXPECT_EQ(as.implCalls, 1);
}

TEST(Listing, PositionsEditAndFile)
{
    TempFolder temp;
    CListing listing;
    // A writer can be created before its listing is active. What it prints until then is dropped,
    // not kept for later.
    CListingString inactive(&listing);
    inactive.Printf(L"%d\n", 1);
    EXPECT_TRUE(listing.GetLines().empty()); // not active yet

    std::wstring path = temp("app.lst");
    ASSERT_TRUE(listing.OpenFile(path));
    CListingString text(&listing);
    // Text without a newline waits as the start of a line, so this call and the next produce a
    // single line. The four newlines written in all make four lines, one of them empty.
    text.Printf(L"%08X  %08X\t\t", 0x10, 0xE3A00001);
    text.Write(L"mov r0, #1\n");
    text.Printf(L"%08X  %08X\t\tldr r1, [pc, #+0]\n", 0x14, 0xE59F1000);
    text.Write(L"\n");
    text.Write(L"; \u00e9nd\n");
    EXPECT_EQ(listing.GetLines().size(), 4u);

    int end = listing.GetPosition();
    // The search runs forward from the position, so it has to start at the top; from the end it
    // would find nothing.
    listing.SetPosition(0);
    ASSERT_TRUE(listing.SetFwPosition(L"00000014"));
    EXPECT_EQ(listing.GetPosition(), 1);
    std::wstring line = listing.GetCurrentLine();
    line.replace(line.find(L"#+0"), 3, L"#+8");
    EXPECT_TRUE(listing.SetCurrentLine(line));
    EXPECT_FALSE(listing.SetFwPosition(L"00000010")); // only forward
    EXPECT_EQ(listing.GetPosition(), 1);
    listing.SetPosition(end);
    listing.AddLine(L"tail");

    ASSERT_TRUE(listing.CloseFile());
    EXPECT_FALSE(listing.IsActive());
    std::ifstream in{std::filesystem::path(path), std::ios::binary};
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes,
              "00000010  E3A00001\t\tmov r0, #1\n00000014  E59F1000\t\tldr r1, [pc, #+8]\n\n; \xC3\xA9nd\ntail\n");
}

// The pieces handed on while a listing is written (to be compressed meanwhile) are the file's bytes in their order,
// cut at line ends, none of them much larger than a quarter of a megabyte, however short or long the listing.
TEST(Listing, PiecesWrittenAreTheFilesBytes)
{
    TempFolder temp;
    for (int lines : {0, 3, 40000}) {
        SCOPED_TRACE(lines);
        CListing listing;
        listing.Activate();
        for (int i = 0; i < lines; ++i)
            listing.AddLine(fmt::format(L"{:08X}  E3A0{:04X}\t\tmov r0, #{} ; \u00e9\n", 4 * i, i % 0xFFFF, i));
        listing.AddLine(L"no end");
        std::vector<std::string> pieces;
        const std::wstring path = temp("pieces.lst");
        ASSERT_TRUE(listing.WriteFile(path, L"; HEADER\n", [&](std::string&& piece) { pieces.push_back(piece); }));
        std::ifstream in{std::filesystem::path(path), std::ios::binary};
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::string joined;
        for (const std::string& piece : pieces) {
            // The extra 4096 bytes let a piece run past 256 KiB to the end of its last line.
            EXPECT_LE(piece.size(), (std::size_t(1) << 18) + 4096);
            // The last line was added without a newline, so the final piece passes only if
            // WriteFile has supplied one.
            EXPECT_TRUE(piece.empty() || piece.back() == '\n');
            joined += piece;
        }
        EXPECT_EQ(joined, bytes);
        EXPECT_EQ(bytes.rfind("; HEADER\n", 0), 0u);
        // Files above 1 MiB must come in more than four pieces, smaller ones in at most four. The
        // 40000 lines have up to 40 bytes each, about 1.6 MB in all or roughly six pieces.
        EXPECT_EQ(bytes.size() > (std::size_t(1) << 20), pieces.size() > 4) << bytes.size();
    }
}

TEST(Listing, FolderWithNonAsciiNameAndAFailedWrite)
{
    // Paths are the system's wide texts; whatever the process locale, they reach the file system as UTF-8.
    TempFolder temp;
    std::filesystem::create_directory(temp.path() / "Anlage f\xC3\xBCr SPS");
    std::wstring path = temp("x");
    // Dropping the one-character name leaves the temporary folder's path with its separator, ready
    // for the next name.
    path.resize(path.size() - 1);
    path += L"Anlage f\u00FCr SPS/app.lst";
    CListing listing;
    ASSERT_TRUE(listing.OpenFile(path));
    listing.AddLine(L"; \u00e9nd\n");
    ASSERT_TRUE(listing.CloseFile());
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "Anlage f\xC3\xBCr SPS" / "app.lst"));

    // A folder that does not exist: the write fails and leaves nothing behind.
    ASSERT_TRUE(listing.OpenFile(temp("missing/app.lst")));
    listing.AddLine(L"x\n");
    // OpenFile succeeds even for a missing folder, so a caller learns of the failure only from the
    // result of CloseFile.
    EXPECT_FALSE(listing.CloseFile());
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "missing"));
}

} // namespace

TEST(Assembler, ForgottenCodeTakesItsPendingJumpsWithIt)
{
    // A branch remembered before the code was forgotten has no bytes left to patch: resolving it must
    // neither touch the new code nor read outside the buffer.
    CTestAssembler as;
    as.SetAddr(0x200);
    as.Assemble(L"mov r0, #1");
    as.Assemble(L"mov r1, #1");
    const int stale = as.MemoJump(-1, L"b #0x%06X");
    ASSERT_TRUE(as.HasPendingJumps());
    as.ResetCode();
    EXPECT_FALSE(as.HasPendingJumps());
    as.Assemble(L"ret");
    // The stale branch began at offset 8, while the new code is only two bytes long.
    EXPECT_FALSE(as.JumpTarget(stale, true, 0));
    EXPECT_EQ(as.GetCodeLength(), 2);
    EXPECT_EQ(as.GetCodeBuffer()[0], 0xFF);

    // A jump remembered after the reset still resolves.
    const int fresh = as.MemoJump(-1, L"b #0x%06X");
    as.Assemble(L"ret");
    EXPECT_TRUE(as.JumpTarget(fresh, false, 0));
    // By offsets, the new branch takes bytes 2 to 5 and the ret bytes 6 and 7, so the target is 8
    // and the distance 8 - 6 = 2. Byte 3 is the low byte of that distance.
    EXPECT_EQ(as.GetCodeBuffer()[3], 2);
}

namespace {

// Gives two upper-case digits per byte without separators, the form of the listing's code column,
// so one helper serves the checks of both buffer and listing.
std::wstring Hex(const unsigned char* bytes, int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += fmt::sprintf(L"%02X", bytes[i]);
    return text;
}

} // namespace

TEST(Assembler, CallsResolvedAtTheEndRewriteOnlyTheirOwnBytesAndLines)
{
    // As a compilation's calls are resolved once every POU has its address: many branches, each among other
    // lines and behind a heading that was inserted before its lines later, resolved backward in another order.
    constexpr int kCalls = 40;
    constexpr unsigned long kStart = 0x1000;
    CTestAssembler as;
    CListing listing;
    listing.Activate();
    as.SetListing(&listing);
    as.SetAddr(kStart);
    std::vector<int> ids;
    for (int i = 0; i < kCalls; ++i) {
        // The first line of this piece. The heading is inserted here only after the piece is
        // complete, so a branch listed at index 4 * i + 1 ends up at 4 * i + 2 and its old index
        // no longer leads to it.
        const int mark = listing.GetPosition();
        ASSERT_EQ(as.Assemble(L"mov r%d, #%d", i % 8, i), 4);
        as.AddComment(fmt::sprintf(L"call %d", i));
        ids.push_back(as.MemoJump(-1, L"b #0x%06X"));
        ASSERT_EQ(as.Assemble(L"ret"), 2);
        const int end = listing.GetPosition();
        listing.SetPosition(mark);
        listing.AddLine(fmt::sprintf(L"; %d\n", i));
        // The heading has pushed the piece's lines down by one, so the end of the listing is now
        // end + 1.
        listing.SetPosition(end + 1);
    }
    ASSERT_EQ(as.Assemble(L"mov r7, #77"), 4);
    const unsigned long end = as.GetAddr();
    ASSERT_EQ(end, kStart + 10 * kCalls + 4);

    // Call i goes to the start of piece i % 5, resolved from the last call to the first; the PC adjustment
    // of 2 makes every distance a different, backward one.
    auto target = [](int i) { return kStart + 10 * static_cast<unsigned long>(i % 5); };
    for (int i = kCalls - 1; i >= 0; --i) {
        // JumpTarget takes the current address as the target, so the address is moved for each
        // call and set back to end after the loop.
        as.SetAddr(target(i));
        ASSERT_TRUE(as.JumpTarget(ids[static_cast<std::size_t>(i)], true, 2)) << i;
    }
    as.SetAddr(end);
    EXPECT_FALSE(as.HasPendingJumps());
    EXPECT_EQ(listing.GetPosition(), 4 * kCalls + 1);
    ASSERT_EQ(as.Assemble(L"ret"), 2);

    ASSERT_EQ(as.GetCodeLength(), 10 * kCalls + 6);
    const std::vector<std::wstring>& lines = listing.GetLines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(4 * kCalls + 2));
    const unsigned char* code = as.GetCodeBuffer();
    for (int i = 0; i < kCalls; ++i) {
        const unsigned long mov = kStart + 10 * static_cast<unsigned long>(i), branch = mov + 4;
        // For i = 7 the branch is at 0x104A and its target at 0x1014, so the distance is 0x1014 -
        // 0x104E - 2 = -60, held as 0xFFFFFFC4. The buffer keeps C4 FF FF, while the listing
        // prints all eight digits because %06X sets only a minimum width.
        const unsigned distance = static_cast<unsigned>(target(i) - (branch + 4) - 2);
        const unsigned char bytes[] = {0x01,
                                       static_cast<unsigned char>(i % 8),
                                       static_cast<unsigned char>(i),
                                       0x00,
                                       0x02,
                                       static_cast<unsigned char>(distance),
                                       static_cast<unsigned char>(distance >> 8),
                                       static_cast<unsigned char>(distance >> 16),
                                       0xFF,
                                       0x00};
        EXPECT_EQ(Hex(code + 10 * i, 10), Hex(bytes, 10)) << "piece " << i;
        // Each piece has four lines: heading, mov, branch and ret.
        const std::size_t at = 4 * static_cast<std::size_t>(i);
        EXPECT_EQ(lines[at], fmt::sprintf(L"; %d", i));
        EXPECT_EQ(lines[at + 1], fmt::sprintf(L"%08X  %ls\t\tmov r%d, #%d", mov, Hex(bytes, 4), i % 8, i));
        EXPECT_EQ(lines[at + 2],
                  fmt::sprintf(L"%08X  %ls\t\tb #0x%06X ; call %d", branch, Hex(bytes + 4, 4), distance, i));
        EXPECT_EQ(lines[at + 3], fmt::sprintf(L"%08X  FF00\t\tret", branch + 4));
    }
    EXPECT_EQ(lines[4 * kCalls], fmt::sprintf(L"%08X  01074D00\t\tmov r7, #77", end - 4));
    EXPECT_EQ(lines[4 * kCalls + 1], fmt::sprintf(L"%08X  FF00\t\tret", end));
}

TEST(Assembler, BranchThatWouldChangeItsSizeLeavesCodeAndListingAsTheyWere)
{
    CTestAssembler as;
    CListing listing;
    listing.Activate();
    as.SetListing(&listing);
    as.SetAddr(0x400);
    as.Assemble(L"mov r0, #1");
    const int near = as.MemoJump(-1, L"bs #0x%06X"); // 2 bytes while the distance is small
    const int far = as.MemoJump(-1, L"bs #0x%06X");
    for (int i = 0; i < 100; ++i)
        as.Assemble(L"mov r1, #%d", i);
    as.AddComment(L"pending");
    const std::vector<unsigned char> before(as.GetCodeBuffer(), as.GetCodeBuffer() + as.GetCodeLength());
    const std::vector<std::wstring> linesBefore = listing.GetLines();
    const unsigned long end = as.GetAddr();
    // The sum is 0x598. The far branch ends at 0x408, so its distance would be 0x190, more than
    // the short form can hold.
    ASSERT_EQ(end, 0x400u + 4 + 2 + 2 + 400);

    {
        // Collects the error raised by the refusal so that its text can be checked. The second
        // scope uses a fresh catcher, which shows that asking again is silent.
        ProgramErrorCatcher errors;
        EXPECT_FALSE(as.JumpTarget(far, true, 0)); // 0x190 away: the long form
        ASSERT_EQ(errors.texts.size(), 1u);
        EXPECT_NE(errors.texts[0].find(L"changed size from 2 to 4"), std::wstring::npos) << errors.texts[0];
    }
    {
        ProgramErrorCatcher errors;
        EXPECT_FALSE(as.JumpTarget(far, true, 0)); // the refused branch is forgotten
        EXPECT_TRUE(errors.texts.empty());
    }
    EXPECT_EQ(std::vector<unsigned char>(as.GetCodeBuffer(), as.GetCodeBuffer() + as.GetCodeLength()), before);
    EXPECT_EQ(listing.GetLines(), linesBefore);
    EXPECT_EQ(listing.GetPosition(), static_cast<int>(linesBefore.size()));
    EXPECT_EQ(as.GetAddr(), end);
    EXPECT_EQ(as.GetComment(), L"pending");

    // The short one still resolves, and what follows is assembled behind everything.
    as.SetAddr(0x408);
    // The near branch ends at 0x406, so the target 0x408 gives distance 2. That keeps the two-byte
    // form, and the patch is accepted.
    EXPECT_TRUE(as.JumpTarget(near, true, 0));
    as.SetAddr(end);
    EXPECT_EQ(as.GetCodeBuffer()[4], 0x04);
    EXPECT_EQ(as.GetCodeBuffer()[5], 0x408 - 0x406);
    // The rewritten line carries no comment: "pending" is still waiting and goes to the ret
    // assembled next.
    EXPECT_EQ(listing.GetLines()[1], L"00000404  0402\t\tbs #0x000002");
    ASSERT_EQ(as.Assemble(L"ret"), 2);
    EXPECT_EQ(listing.GetLines().back(), fmt::sprintf(L"%08X  FF00\t\tret ; pending", end));
    EXPECT_EQ(as.GetCodeLength(), static_cast<int>(before.size()) + 2);
}

// Replacing in the line's bytes gives what replacing in its wide text gives, lines shorter, longer or unchanged, with
// text beyond ASCII around.
TEST(Listing, ReplaceInCurrentLineAsInTheWideText)
{
    struct Case {
        const wchar_t* line;
        // First from is replaced by to, then from2 by to2 in the result, each at its first
        // occurrence only. The texts must be ASCII because the wide reference is made by widening
        // them byte by byte.
        const char *from, *to, *from2, *to2;
    };
    const Case cases[] = {
        {L"00000014  E59F1000\t\tldr r1, [pc, #+0] ; \u00e9t\u00e9 \u4e2d", "E59F1000", "E59F1008", "#+0", "#+8"},
        {L"00000014  E59F1000\t\tldr r1, [pc, #+0]", "E59F1000", "E59F1FFC", "#+0", "#+4092"}, // longer: stored anew
        {L"\u00e9 #+0 #+0 E59F1000 E59F1000", "E59F1000", "E59F", "#+0", "#-12"},              // first ones, shorter
        {L"00000014  F8DF 1000\t\tldr.w r1, [pc, #+0]", "E59F1000", "x", "#+0", "#+20"},     // the code not found
        {L"; \u00e9nd", "E59F1000", "E59F1008", "#+0", "#+8"},                                 // neither
        {L"", "E59F1000", "E59F1008", "#+0", "#+8"},
    };
    const auto wide = [](const char* text) { return std::wstring(text, text + std::strlen(text)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.from) << " " << c.to2);
        CListing byWide, byBytes;
        // The edited line stands between two others, so a replacement of a different length that
        // damaged a neighbour would show in the comparison.
        for (CListing* listing : {&byWide, &byBytes}) {
            listing->Activate();
            listing->AddLine(L"first\n");
            listing->AddLine(std::wstring(c.line) + L"\n");
            listing->AddLine(L"last\n");
            listing->SetPosition(1);
        }
        std::wstring line = byWide.GetCurrentLine();
        if (const std::size_t at = line.find(wide(c.from)); at != std::wstring::npos)
            line.replace(at, std::strlen(c.from), wide(c.to));
        if (const std::size_t at = line.find(wide(c.from2)); at != std::wstring::npos)
            line.replace(at, std::strlen(c.from2), wide(c.to2));
        ASSERT_TRUE(byWide.SetCurrentLine(line));
        // The result is true even when neither text occurs; it tells that there was a line at the
        // position, not that something was replaced.
        ASSERT_TRUE(byBytes.ReplaceInCurrentLine(c.from, c.to, c.from2, c.to2));
        EXPECT_EQ(byBytes.GetLines(), byWide.GetLines());
        EXPECT_EQ(byBytes.GetPosition(), 1);
        byBytes.SetPosition(3);
        EXPECT_FALSE(byBytes.ReplaceInCurrentLine("last", "x")); // at the end
        EXPECT_EQ(byBytes.GetLines(), byWide.GetLines());
    }
}

TEST(Assembler, ListingGoesOnAtItsEndWhenABranchLineIsNotFound)
{
    // The branch's listing line was replaced meanwhile: the branch is patched, its line left alone, and the
    // next lines still go to the end of the listing.
    CTestAssembler as;
    CListing listing;
    listing.Activate();
    as.SetListing(&listing);
    as.SetAddr(0x80);
    const int id = as.MemoJump(-1, L"b #0x%06X");
    as.Assemble(L"ret");
    listing.SetPosition(0);
    listing.SetCurrentLine(L"; replaced");
    listing.SetPosition(2);
    EXPECT_TRUE(as.JumpTarget(id, true, 0));
    // The branch occupies 0x80 to 0x83 and the ret ends at 0x86, so the distance is 2.
    EXPECT_EQ(as.GetCodeBuffer()[1], 0x86 - 0x84);
    EXPECT_EQ(listing.GetPosition(), 2);
    as.Assemble(L"ret");
    EXPECT_EQ(listing.GetLines(),
              (std::vector<std::wstring>{L"; replaced", L"00000084  FF00\t\tret", L"00000086  FF00\t\tret"}));
}

TEST(Listing, RemovedLineAndWhatFollows)
{
    // Lines "a" to "d", the position at 1 ("b") and "b" removed; then each case's steps.
    struct Case {
        const char* name;
        std::function<void(CListing&)> steps;
        // The state expected after the steps: finished lines, current position, and text still
        // waiting for its newline.
        std::vector<std::wstring> lines;
        int position;
        std::wstring pending;
    };
    // Removal leaves the position between "a" and "c". Text written there fills the gap and moves
    // the position on by one for each finished line. If nothing is written, "c" is the current
    // line, so reading, setting or removing acts on it. SetPosition(9) is cut to 3, the number of
    // lines left, and a failed search leaves the position at 1, so "x" still goes before "c".
    const Case cases[] = {
        {"written again", [](CListing& l) { l.AddLine(L"B\n"); }, {L"a", L"B", L"c", L"d"}, 2, L""},
        {"written again in pieces",
         [](CListing& l) { l.AddLine(L"B"), l.AddLine(L"1\n"); },
         {L"a", L"B1", L"c", L"d"},
         2,
         L""},
        {"two lines in its place",
         [](CListing& l) { l.AddLine(L"B\nB2\nx"); },
         {L"a", L"B", L"B2", L"c", L"d"},
         3,
         L"x"},
        {"nothing written", [](CListing&) {}, {L"a", L"c", L"d"}, 1, L""},
        {"same position set",
         [](CListing& l) { l.SetPosition(1), l.AddLine(L"B\n"); },
         {L"a", L"B", L"c", L"d"},
         2,
         L""},
        {"moved away, then written",
         [](CListing& l) { l.SetPosition(3), l.AddLine(L"x\n"); },
         {L"a", L"c", L"d", L"x"},
         4,
         L""},
        {"moved past the end", [](CListing& l) { l.SetPosition(9); }, {L"a", L"c", L"d"}, 3, L""},
        {"removed twice", [](CListing& l) { l.RemoveCurrentLine(), l.AddLine(L"y\n"); }, {L"a", L"y", L"d"}, 2, L""},
        {"current line read",
         [](CListing& l) { l.AddLine(l.GetCurrentLine() + L"!\n"); },
         {L"a", L"c!", L"c", L"d"},
         2,
         L""},
        {"current line set", [](CListing& l) { l.SetCurrentLine(L"C"); }, {L"a", L"C", L"d"}, 1, L""},
        {"current line set longer, then shorter, then its neighbour",
         [](CListing& l) {
             // In UTF-8 the line grows from 1 byte to 11 and then shrinks to 2, after which the
             // next line is emptied. Neither line may keep remains of an earlier text or disturb
             // the other.
             l.SetCurrentLine(L"C\u00e4\u20ac long"), l.SetCurrentLine(L"\u00e4"), l.SetPosition(2),
                 l.SetCurrentLine(L"");
         },
         {L"a", L"\u00e4", L""},
         2,
         L""},
        {"searched forward",
         [](CListing& l) { l.SetFwPosition(L"d"), l.AddLine(L"x\n"); },
         {L"a", L"c", L"x", L"d"},
         3,
         L""},
        {"search fails",
         [](CListing& l) { l.SetFwPosition(L"b"), l.AddLine(L"x\n"); },
         {L"a", L"x", L"c", L"d"},
         2,
         L""},
        {"closed with text pending",
         [](CListing& l) { l.AddLine(L"tail"), l.CloseFile(); },
         {L"a", L"tail", L"c", L"d"},
         2,
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CListing listing;
        listing.Activate();
        listing.AddLine(L"a\nb\nc\nd\n");
        listing.SetPosition(1);
        ASSERT_TRUE(listing.RemoveCurrentLine());
        c.steps(listing);
        EXPECT_EQ(listing.GetPosition(), c.position);
        EXPECT_EQ(listing.GetLines(), c.lines);
        EXPECT_EQ(listing.GetPendingText(), c.pending);
    }

    // Nothing to remove at the end.
    CListing listing;
    listing.Activate();
    listing.AddLine(L"a\n");
    // The position is behind the only line. The refused removal must leave no trace, so "b" is
    // appended as usual.
    EXPECT_FALSE(listing.RemoveCurrentLine());
    listing.AddLine(L"b\n");
    EXPECT_EQ(listing.GetLines(), (std::vector<std::wstring>{L"a", L"b"}));

    // Many lines over several blocks of storage, one longer than a block, each rewritten and read back.
    CListing many;
    many.Activate();
    std::vector<std::wstring> expected;
    for (int i = 0; i < 60000; ++i) {
        expected.push_back(i == 30000 ? std::wstring(3 << 20, L'x') : L"line " + std::to_wstring(i));
        many.AddLine(expected.back() + L"\n");
    }
    // Every seventh line becomes one character longer while its neighbours stay as they are, so a
    // rewrite that overran its place would show in the full comparison.
    for (int i = 0; i < 60000; i += 7) {
        many.SetPosition(i);
        expected[std::size_t(i)] += L"!";
        ASSERT_TRUE(many.SetCurrentLine(expected[std::size_t(i)]));
    }
    EXPECT_EQ(many.GetLines(), expected);
}
