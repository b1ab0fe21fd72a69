// The Mapped variable dialog's model on a copy of the example with data blocks of the target: a block row fills
// the number, the letters and a proposed subindex ("###" when nothing fits), a retentive block gives RETAIN,
// the type sets the size code, UNDEF and "###" are refused at OK, a good placement is added.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Dravonix/decl/core/MappedVarModel.h"
#include "QeTranslator/PlcCodes.h"
#include "VarsTestSupport.h"

using namespace varstest;
using namespace vardlg;

namespace {
class MappedVarTest : public VarsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it provides the project the data blocks are added
        // to.
        VarsTest::SetUp();
        AddDataBlocks();
    }
    // Finds a block by its exact description, case included. Returns -1 when there is none, so a
    // caller must check the result before using it as an index.
    int Row(const CMappedVarModel& model, const wchar_t* description)
    {
        for (size_t row = 0; row < model.Blocks().size(); ++row)
            if (model.Blocks()[row].description == description)
                return int(row);
        return -1;
    }
};
} // namespace

TEST_F(MappedVarTest, BlocksSubindexSizeCodeAndOk)
{
    CMappedVarModel model(ide->manager.get(), nullptr);
    ASSERT_TRUE(model.Start());
    EXPECT_EQ(model.SubindexText(), L"###") << "no row chosen";
    ASSERT_GE(model.Blocks().size(), 4u);
    EXPECT_EQ(model.Blocks().back().description, L"Other data blocks");
    const int bytes = Row(model, L"Bytes"), tiny = Row(model, L"Tiny"), kept = Row(model, L"kept words");
    ASSERT_TRUE(bytes >= 0 && tiny >= 0 && kept >= 0);
    // The order Bytes, kept words, Tiny holds only without case: by character code the capital T
    // would come before the small k.
    EXPECT_LT(bytes, kept) << "ordered by description without case";
    EXPECT_LT(kept, tiny);
    EXPECT_EQ(model.Blocks()[size_t(bytes)].address, L"%MB60000.0");
    EXPECT_EQ(model.Blocks()[size_t(bytes)].size, L"64");
    EXPECT_EQ(model.Blocks()[size_t(bytes)].unused, L"63") << "level takes one byte";

    model.SelectBlock(bytes);
    EXPECT_EQ(model.DataBlockText(), L"60000");
    EXPECT_EQ(model.BlockLetters(), L"M.B");
    EXPECT_EQ(model.TypeText(), L"BYTE") << "the block's element type";
    EXPECT_EQ(model.SubindexText(), L"1") << "the first free index after level";
    // The number may be typed in hex: 0xEA60 is 60000, the block of the row Bytes.
    EXPECT_EQ(model.RowOfDataBlock(L"0xEA60"), bytes);
    // No listed block has the number 7, so the last row, "Other data blocks", is returned.
    EXPECT_EQ(model.RowOfDataBlock(L"7"), int(model.Blocks().size()) - 1);
    EXPECT_FALSE(model.FreeRanges().empty());

    model.OnTypeChanged(L"BOOL");
    // The size code follows the type at each change: 0 for BOOL, then 2 for INT.
    EXPECT_EQ(model.Var().GetLocation().GetSize(), 0);
    model.OnTypeChanged(L"INT");
    EXPECT_EQ(model.Var().GetLocation().GetSize(), 2) << "BOOL to INT: the size code follows";

    model.SelectBlock(tiny);
    model.SetTypeTouched();
    model.OnTypeChanged(L"DINT");
    EXPECT_EQ(model.SubindexText(), L"###") << "nothing fits";
    CPlcVar* added = nullptr;
    // The placeholder "###" is handed on as the subindex text, just as the dialog would show it,
    // and Commit refuses it as no number.
    EXPECT_EQ(model.Commit({L"wide", L"DINT", model.DataBlockText(), model.SubindexText(), L""}, added).message,
              L"Invalid data block subindex");
    EXPECT_EQ(model.Commit({L"wide", L"UNDEF", L"60011", L"0", L""}, added).message, L"Invalid data type");
    // Subindex 1 is free and BYTE suits the block, so the name level, already taken by a global
    // variable, is the only reason left to refuse.
    EXPECT_EQ(model.Commit({L"level", L"BYTE", L"60000", L"1", L""}, added).message, L"Object name already exist");

    // The last row stands for no particular block, so choosing it clears the number and resets the
    // type to UNDEF.
    model.SelectBlock(int(model.Blocks().size()) - 1);
    EXPECT_EQ(model.TypeText(), L"UNDEF");
    EXPECT_EQ(model.DataBlockText(), L"");

    // A fresh model, so RETAIN can come only from the block selected here and not from the earlier
    // selections.
    CMappedVarModel retained(ide->manager.get(), nullptr);
    ASSERT_TRUE(retained.Start());
    retained.SelectBlock(kept);
    EXPECT_TRUE(retained.Var().IsRetain()) << "a retentive block gives RETAIN";

    CMappedVarModel good(ide->manager.get(), nullptr);
    ASSERT_TRUE(good.Start());
    good.SelectBlock(bytes);
    // Commits exactly what the model proposed: block 60000 and subindex 1, the byte after level,
    // which gives the address %MB60000.1 checked below.
    const Check ok = good.Commit({L"ioByte", L"BYTE", good.DataBlockText(), good.SubindexText(), L"a byte", 0}, added);
    ASSERT_TRUE(ok.ok) << qe::Utf8FromWide(ok.message);
    ASSERT_NE(added, nullptr);
    // The variable handed back is the very object held in the project's global list, not a copy.
    EXPECT_EQ(Main().GetGlobalVars().FindVar(L"ioByte"), added);
    EXPECT_EQ(added->StrAddress(), L"%MB60000.1");
}
