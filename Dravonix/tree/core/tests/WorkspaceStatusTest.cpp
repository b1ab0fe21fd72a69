#include "Dravonix/tree/core/WorkspaceStatus.h"

#include <gtest/gtest.h>

TEST(WorkspaceStatus, RecordsInMemory)
{
    CWorkspaceStatus status;
    EXPECT_EQ(status.Load(L"/nowhere/p.wkpx"), CWorkspaceStatus::NotRead);
    EXPECT_EQ(status.GetPouStatus(L"Main"), nullptr);
    CPouStatus* pou = status.AddPouStatus(L"Main");
    ASSERT_NE(pou, nullptr);
    pou->columnWidths[0] = 120;
    EXPECT_EQ(status.GetPouStatus(L"Main"), pou);
    EXPECT_FALSE(pou->isGroup);
    EXPECT_TRUE(status.AddGlobalVarGroupStatus(L"Belt")->isGroup);
    EXPECT_EQ(status.GetPouStatus(L"main"), nullptr); // full names compare exactly
    status.m_freeText = L"layout";
    EXPECT_EQ(status.m_freeText, L"layout");
}
