// The store's readers and what other people's files may not make them do: read a device without end, or
// inflate a small archive into gigabytes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PrjFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTest/FuzzRegression.h"
#include "QeTranslator/PlcObject.h"
#include "StoreTestSupport.h"

TEST(StoreReaderLimits, ProjectFilesNamingDevicesLoadWithoutThem)
{
    DefaultOptionsGuard guard;
    const bool caseSensitive = CPlcObject::GetCaseSensitivity();
    TempFolder dir;
    dir.Write("p.ppj", "PPJVERSION = 3\nSOURCE = /dev/zero\nTARGET = /dev/zero\nLIB = /dev/zero\n");
    const auto start = std::chrono::steady_clock::now();
    {
        CWorkspaceFileSystem wks;
        wks.Init(dir("p.ppj"));
        CPrjFile reader;
        reader.m_pWks = &wks;
        EXPECT_TRUE(reader.Load(dir("p.ppj").c_str())) << reader.GetErrorNumber();
        EXPECT_EQ(wks.GetSourceContent(), L"");
        EXPECT_EQ(wks.GetTargetContent(), L"");
        ASSERT_EQ(wks.GetNumLibs(), 1);
        EXPECT_EQ(wks.GetLibraryFileContent(0), L"");
    }
    {
        // The project file itself a device: refused with the reader's message.
        CWorkspaceFileSystem wks;
        wks.Init(L"/dev/zero");
        CPrjFile reader;
        reader.m_pWks = &wks;
        EXPECT_FALSE(reader.Load(L"/dev/zero"));
        EXPECT_NE(reader.GetErrorNumber(), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    CPlcObject::SetCaseSensitivity(caseSensitive);
}

TEST(StoreReaderLimits, CustomArchiveEntriesAreReadWithinTheLimit)
{
    DefaultOptionsGuard guard;
    std::wstring text = L"unchanged", name;
    EXPECT_FALSE(CCustomOption::LoadCustomFile(FuzzRegressionW("custom_archive", "entry_claims_3gb"), text,
                                               fileTypeUtf8, &name));
    EXPECT_EQ(text, L"unchanged");
    // An archive of ours within the limit still reads.
    TempFolder dir;
    ASSERT_TRUE(
        CCustomOption::SaveFileCustom(dir("p.ppjc"), L"p.plc", L"PROGRAM main\nEND_PROGRAM\n", L"id", fileTypeUtf8));
    EXPECT_TRUE(CCustomOption::LoadCustomFile(dir("p.ppjc"), text, fileTypeUtf8, &name));
    EXPECT_EQ(text, L"PROGRAM main\nEND_PROGRAM\n");
    EXPECT_EQ(CCustomOption::MaxEntryBytes, CFileManager::MaxReadFileBytes);
}
