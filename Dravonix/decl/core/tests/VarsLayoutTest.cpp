// The column layout kept in the workspace status: 7 widths for a POU (a block's Description is not kept), 8 for
// a group, the Group column's width in and out of user-folder projects, the first visible row and pane height.
#include <gtest/gtest.h>

#include "Dravonix/decl/core/VarsLayout.h"
#include "Dravonix/tree/core/WorkspaceStatus.h"
#include "VarsTestSupport.h"

using namespace varstest;

TEST_F(VarsTest, LayoutRecordsOfPOUsAndGroups)
{
    CWorkspaceStatus status;
    auto block = Doc(POU(L"Motor"));
    int first = -5, pane = -5;
    std::vector<EG_COLUMN> columns = varslayout::StoredColumns(*block, &status, false, first, pane);
    ASSERT_EQ(columns.size(), 8u);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(pane, -1);
    const std::vector<EG_COLUMN> defaults = columns;
    for (size_t col = 0; col < columns.size(); ++col)
        columns[col].width = int(40 + col);
    varslayout::StoreLayout(*block, &status, false, columns, 3, 150);
    const CPouStatus* record = status.GetPouStatus(L"Motor");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->changed);
    columns = varslayout::StoredColumns(*block, &status, false, first, pane);
    for (size_t col = 0; col < 7; ++col)
        EXPECT_EQ(columns[col].width, int(40 + col)) << col;
    EXPECT_EQ(columns[7].width, defaults[7].width) << "a block's Description width is not kept";
    EXPECT_EQ(first, 3);
    EXPECT_EQ(pane, 150);

    // A method's record has the block's name in front.
    varslayout::StoreLayout(*Doc(Method()), &status, false, columns, 0, -1);
    EXPECT_NE(status.GetPouStatus(L"Motor.Start"), nullptr);
    EXPECT_EQ(status.GetPouStatus(L"Motor")->paneHeight, 150) << "the method's record is its own";

    // A group: 8 widths; its Group column keeps its width, a stored 0 comes back as 90 and is hidden with user
    // folders. The whole list keeps no record.
    CPlcVarGroup* group = nullptr;
    ide->Ui([&] { ide->manager->NewVarGroup(L"Drives", -2, &group, CPrjManager::ADDOBJ_SILENT); });
    ASSERT_NE(group, nullptr);
    auto groupDoc = std::make_unique<CPLCVarsDocument>(ide->manager.get(), frame.get());
    ASSERT_TRUE(groupDoc->LoadFromGroup(group, true));
    columns = varslayout::StoredColumns(*groupDoc, &status, false, first, pane);
    ASSERT_EQ(columns.size(), 8u);
    const int groupCol = Col(*groupDoc, ColumnKind::Group);
    for (size_t col = 0; col < columns.size(); ++col)
        columns[col].width = int(60 + col);
    columns[size_t(groupCol)].width = 0;
    varslayout::StoreLayout(*groupDoc, &status, false, columns, 1, 300);
    EXPECT_TRUE(status.GetPouStatus(L"Drives")->isGroup);
    EXPECT_EQ(status.GetPouStatus(L"Drives")->columnWidths[groupCol], 90);
    columns = varslayout::StoredColumns(*groupDoc, &status, false, first, pane);
    EXPECT_EQ(columns[7].width, 67) << "a group keeps 8 widths";
    EXPECT_EQ(columns[size_t(groupCol)].width, 90);
    EXPECT_EQ(pane, -1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(varslayout::StoredColumns(*groupDoc, &status, true, first, pane)[size_t(groupCol)].width, 0);

    auto list = ListDoc();
    varslayout::StoreLayout(*list, &status, false, columns, 0, -1);
    EXPECT_EQ(varslayout::RecordName(*list), L"");
}
