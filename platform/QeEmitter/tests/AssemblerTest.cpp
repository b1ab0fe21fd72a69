#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>

#include "QeEmitter/Assembler.h"
#include "QeTest/TempFolder.h"

namespace {

// A tiny instruction set: "mov rN, #imm" (4 bytes), "b"/"bne #off" (4 bytes), "ret" (2 bytes).
class CTestAssembler : public CAssembler {
public:
    CTestAssembler(int initialSize = 8) : CAssembler(L"TEST", initialSize) {}

    int GenerateCode(bool& codeFlag) override
    {
        codeFlag = true;
        const std::wstring& line = GetCurrentLine();
        unsigned reg = 0, value = 0;
        wchar_t mnemonic[16] = {};
        if (std::swscanf(line.c_str(), L"%15ls", mnemonic) != 1)
            return -1;
        std::wstring m = mnemonic;
        if (m == L"ret") {
            const unsigned char bytes[] = {0xFF, 0x00};
            AppendBytes(bytes, 2);
            return 2;
        }
        if (m == L"mov") {
            if (std::swscanf(line.c_str(), L"mov r%u, #%u", &reg, &value) != 2)
                return -5;
            const unsigned char bytes[] = {0x01, static_cast<unsigned char>(reg), static_cast<unsigned char>(value),
                                           static_cast<unsigned char>(value >> 8)};
            AppendBytes(bytes, 4);
            return 4;
        }
        if (m == L"b" || m == L"bne") {
            if (std::swscanf(line.c_str() + m.size(), L" #0x%x", &value) != 1)
                return -5;
            const unsigned char bytes[] = {static_cast<unsigned char>(m == L"b" ? 0x02 : 0x03),
                                           static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                           static_cast<unsigned char>(value >> 16)};
            AppendBytes(bytes, 4);
            return 4;
        }
        return -2;
    }
    void WriteAsmImpl(int, int, codegen::AsmInstructionData*) override { ++implCalls; }

    int implCalls = 0;
};

// The rule by which the debugger reads a listing line back (address token, code bytes, a tab, the
// instruction, an optional comment).
bool ParseListingLine(const std::wstring& line, unsigned long& address, std::wstring& instruction,
                      std::wstring& comment)
{
    std::size_t end = line.find_first_of(L" \t");
    std::wstring token = line.substr(0, end);
    if (token.empty() || token.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos)
        return false;
    address = std::wcstoul(token.c_str(), nullptr, 16);
    std::wstring rest = end == std::wstring::npos ? L"" : line.substr(end);
    auto trim = [](std::wstring s, const wchar_t* left, const wchar_t* right) {
        std::size_t a = s.find_first_not_of(left);
        if (a == std::wstring::npos)
            return std::wstring();
        s = s.substr(a);
        std::size_t b = s.find_last_not_of(right);
        return b == std::wstring::npos ? std::wstring() : s.substr(0, b + 1);
    };
    std::size_t semi = rest.find(L';');
    if (semi != std::wstring::npos) {
        comment = trim(rest.substr(semi), L" \t", L" \t");
        rest = rest.substr(0, semi);
    } else {
        comment.clear();
    }
    rest = trim(rest, L" \t", L" \t;");
    std::size_t tab = rest.find(L'\t');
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
    EXPECT_EQ(as.GetSubst(L"_ACCX"), L"_ACCX");
    as.SetAddr(0x100);

    EXPECT_EQ(as.Assemble(L"mov _ACC, #%d", 5), 4);
    EXPECT_EQ(as.GetCurrentLine(), L"mov r0, #5");
    // Whole words only: "_TMP1" is not "_TMP" followed by "1".
    EXPECT_EQ(as.Substitute(L"add _TMP1, _TMP, #1"), L"add _TMP1, r7, #1");
    EXPECT_EQ(as.Assemble(L"mov %ls, #%d%d%d%d", L"_TMP", 1, 2, 3, 4), 4);
    EXPECT_EQ(as.GetCurrentLine(), L"mov r7, #1234");
    EXPECT_EQ(as.GetAddr(), 0x108u);
    ASSERT_EQ(as.GetCodeLength(), 8);
    const unsigned char* code = as.GetCodeBuffer();
    EXPECT_EQ((std::vector<unsigned char>(code, code + 8)),
              (std::vector<unsigned char>{0x01, 0x00, 0x05, 0x00, 0x01, 0x07, 0xD2, 0x04}));
}

TEST(Assembler, BufferGrowsAndKeepsItsBytes)
{
    CTestAssembler as(4);
    for (unsigned i = 0; i < 300; ++i)
        ASSERT_EQ(as.Assemble(L"mov r%u, #%u", i % 16, i), 4);
    EXPECT_EQ(as.GetCodeLength(), 1200);
    EXPECT_GE(as.GetCodeCapacity(), 1200);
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
    int id = as.MemoJump(-1, L"bne #0x%06X"); // 0x104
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
    EXPECT_TRUE(as.JumpTarget(other, true, 4));
    EXPECT_EQ(code[13], 0x11A - 0x110 - 4);
    EXPECT_FALSE(as.HasPendingJumps());

    const std::vector<std::wstring>& lines = listing.GetLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], L"00000104  030A0000\t\tbne #0x00000A");
    EXPECT_EQ(lines[2], L"00000108  02060000\t\tb #0x000006 ; skip");
    EXPECT_EQ(lines[3], L"0000010C  02060000\t\tb #0x000006");
    EXPECT_EQ(lines[6], L"00000116  01020300\t\tmov r2, #3");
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
    EXPECT_TRUE(comment.empty());
    // The rule itself refuses what the listing never writes.
    EXPECT_FALSE(ParseListingLine(L"01G4  E59F0010\tLDR r0, [pc, #16]", address, instruction, comment));
    EXPECT_FALSE(ParseListingLine(L"0001A4  E59F0010 LDR r0", address, instruction, comment));
}

TEST(Assembler, FastListingOnlyWithInstructionData)
{
    CTestAssembler as;
    as.Assemble(L"ret");
    EXPECT_EQ(as.implCalls, 0);
    as.SetInstructionData(reinterpret_cast<codegen::AsmInstructionData*>(&as));
    as.Assemble(L"ret");
    EXPECT_EQ(as.implCalls, 1);
}

TEST(Listing, PositionsEditAndFile)
{
    TempFolder temp;
    CListing listing;
    CListingString inactive(&listing);
    inactive.Printf(L"%d\n", 1);
    EXPECT_TRUE(listing.GetLines().empty()); // not active yet

    std::wstring path = temp("app.lst");
    ASSERT_TRUE(listing.OpenFile(path));
    CListingString text(&listing);
    text.Printf(L"%08X  %08X\t\t", 0x10, 0xE3A00001);
    text.Write(L"mov r0, #1\n");
    text.Printf(L"%08X  %08X\t\tldr r1, [pc, #+0]\n", 0x14, 0xE59F1000);
    text.Write(L"\n");
    text.Write(L"; \u00e9nd\n");
    EXPECT_EQ(listing.GetLines().size(), 4u);

    int end = listing.GetPosition();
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

TEST(Listing, FolderWithNonAsciiNameAndAFailedWrite)
{
    // Paths are the system's wide texts; whatever the process locale, they reach the file system as UTF-8.
    TempFolder temp;
    std::filesystem::create_directory(temp.path() / "Anlage f\xC3\xBCr SPS");
    std::wstring path = temp("x");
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
    EXPECT_FALSE(as.JumpTarget(stale, true, 0));
    EXPECT_EQ(as.GetCodeLength(), 2);
    EXPECT_EQ(as.GetCodeBuffer()[0], 0xFF);

    // A jump remembered after the reset still resolves.
    const int fresh = as.MemoJump(-1, L"b #0x%06X");
    as.Assemble(L"ret");
    EXPECT_TRUE(as.JumpTarget(fresh, false, 0));
    EXPECT_EQ(as.GetCodeBuffer()[3], 2);
}
