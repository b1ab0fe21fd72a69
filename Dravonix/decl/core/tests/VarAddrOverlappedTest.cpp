// The "Select address" model on a copy of the example with data blocks of the target: level lies at
// %MB60000.0 and a library variable wants the same place. The frames' texts, the proposal of the first free
// index, and OK: a new index is read as decimal or hexadecimal and refused when it is no number, lies outside
// the block or overlaps a variable (the dialog stays open, the proposal unchanged); the other two choices
// answer the library's or the project's address.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Dravonix/decl/core/VarAddrOverlapped.h"
#include "QeProjectCore/manager/DataBlockAllocator.h"
#include "VarsTestSupport.h"

using namespace varstest;
using namespace vardlg;

namespace {
class VarAddrOverlappedTest : public VarsTest {
protected:
    void SetUp() override
    {
        VarsTest::SetUp();
        AddDataBlocks();
        library = std::make_unique<CPlcVar>(L"probe", L"BYTE");
        CLocVar at;
        ASSERT_TRUE(at.FromString(L"%MB60000.0"));
        library->SetLocation(at);
        library->SetDescription(L"A description longer than thirty characters");
        project = Main().GetGlobalVars().FindVar(L"level");
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(allocator.Init(ide->manager.get()));
        CPlcVar* block = allocator.GetIOTargetVar(at.GetKind(), at.GetDataBlock());
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(allocator.SetDataBlock(block) && allocator.RecalcHoles());
        proposal = at;
        proposal.SetIndex(allocator.FindFreeSpace(library.get()));
    }
    void TearDown() override
    {
        owned.reset();
        VarsTest::TearDown();
    }
    std::unique_ptr<CPlcVar> library;
    CPlcVar* project = nullptr;
    // Goes before the IDE: its address generator comes from the processor plug-in the IDE unloads.
    std::unique_ptr<CDataBlockAllocator> owned = std::make_unique<CDataBlockAllocator>();
    CDataBlockAllocator& allocator = *owned;
    CLocVar proposal;
};
} // namespace

TEST_F(VarAddrOverlappedTest, FramesProposalAndFreeRanges)
{
    CVarAddrOverlappedModel model(project, library.get(), proposal, ide->manager.get(), &allocator);
    const auto left = model.ProjectSide(), right = model.LibrarySide();
    EXPECT_EQ(left.name, L"level");
    EXPECT_EQ(left.address, L"%MB60000.0");
    EXPECT_EQ(left.type, L"BYTE");
    EXPECT_EQ(left.elements, L"1");
    EXPECT_EQ(right.name, L"probe");
    EXPECT_EQ(right.description, L"A description longer than thir") << "cut to 30 characters";
    EXPECT_EQ(model.TypeLetters(), L"MB");
    EXPECT_EQ(model.DataBlockText(), L"60000");
    EXPECT_EQ(model.IndexText(), L"1") << "the first free place after level";
    EXPECT_EQ(model.BlockDescription(), L"Bytes");
    ASSERT_FALSE(model.FreeRanges().empty());
    EXPECT_EQ(model.FreeRanges().front().index, 1);
    EXPECT_EQ(model.FreeRanges().front().units, 63);
    model.SetIndex(7);
    EXPECT_EQ(model.IndexText(), L"7") << "the free indexes list's choice";
}

TEST_F(VarAddrOverlappedTest, OkChecksTheNewIndexAndTheOtherChoicesAnswerTheirAddress)
{
    CVarAddrOverlappedModel model(project, library.get(), proposal, ide->manager.get(), &allocator);
    const struct {
        const wchar_t* text;
        const wchar_t* message; // null: accepted
        const wchar_t* address;
    } cases[] = {
        {L"0", L"The inserted address is overlapping\nthe variable level mapped on %MB60000.0", L"%MB60000.1"},
        {L"abc", L"The index must be a number (decimal, or hexadecimal after 0x)", L"%MB60000.1"},
        {L"-1", L"The index must be a number (decimal, or hexadecimal after 0x)", L"%MB60000.1"},
        {L"", L"The index must be a number (decimal, or hexadecimal after 0x)", L"%MB60000.1"},
        {L"64", L"The index lies outside the data block", L"%MB60000.1"},
        {L" 5 ", nullptr, L"%MB60000.5"},
        {L"0x3F", nullptr, L"%MB60000.63"},
    };
    for (const auto& c : cases) {
        const Check check = model.Commit(CVarAddrOverlappedModel::NewAddress, c.text);
        EXPECT_EQ(check.ok, c.message == nullptr) << qe::Utf8FromWide(c.text);
        if (c.message)
            EXPECT_EQ(check.message, c.message) << qe::Utf8FromWide(c.text);
        EXPECT_EQ(model.Address().ToString(), c.address) << qe::Utf8FromWide(c.text);
    }
    EXPECT_TRUE(model.Commit(CVarAddrOverlappedModel::TakeFromLibrary, L"").ok);
    EXPECT_EQ(model.Address().ToString(), L"%MB60000.0");
    CLocVar elsewhere;
    ASSERT_TRUE(elsewhere.FromString(L"%MB60000.9"));
    project->SetLocation(elsewhere);
    EXPECT_TRUE(model.Commit(CVarAddrOverlappedModel::DoNothing, L"junk").ok);
    EXPECT_EQ(model.Address().ToString(), L"%MB60000.9");
}

TEST(VarAddrOverlappedIndex, DecimalAndHexadecimalTexts)
{
    const struct {
        const wchar_t* text;
        int value;
    } cases[] = {{L"0", 0},      {L"12", 12},         {L"0x1f", 31},   {L"0X1F", 31},  {L"0x", -1},
                 {L"1f", -1},    {L"2147483647", 2147483647}, {L"2147483648", -1}, {L"0x80000000", -1},
                 {L"12 3", -1},  {L"+1", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CVarAddrOverlappedModel::ParseIndex(c.text), c.value) << qe::Utf8FromWide(c.text);
}
