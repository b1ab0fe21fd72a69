// Entries read whole stay within their limit and their header's claim; entries this build cannot decode are
// refused before they are opened; only regular files are archives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QeArchive/ZipArchive.h"
#include "QeTest/FuzzRegression.h"
#include "QeTest/TempFolder.h"

// The limit is inclusive: the five bytes of "hello" pass a limit of 5 and are refused at 4, with
// the limit named in the error text.
TEST(ArchiveLimits, EntriesReadWholeWithinTheLimit)
{
    TempFolder dir;
    {
        CZipArchive zip;
        zip.Open(dir("five.zip"), CZipArchive::zipCreate);
        CZipFileHeader header(L"five.txt");
        ASSERT_TRUE(zip.OpenNewFile(header));
        ASSERT_TRUE(zip.WriteNewFile("hello", 5));
        ASSERT_TRUE(zip.CloseNewFile());
        // Close puts the archive in place; destroyed without it, the object would leave no file
        // for the reader below to open.
        zip.Close();
    }
    CZipArchive zip;
    zip.Open(dir("five.zip"), CZipArchive::zipOpenReadOnly);
    std::vector<uint8_t> data;
    EXPECT_TRUE(zip.ReadWholeFile(0, data, 5)) << zip.GetLastError();
    EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
    EXPECT_FALSE(zip.ReadWholeFile(0, data, 4));
    EXPECT_NE(zip.GetLastError().find(L"larger than 4 bytes"), std::wstring::npos);
    EXPECT_GE(CZipArchive::MaxWholeEntryBytes, 64u << 20);
}

// Each sample must fail for its own reason: a fragment of the error text is compared, so a refusal
// on other grounds does not pass.
TEST(ArchiveLimits, HostileEntriesAreRefused)
{
    struct Case {
        const char* file;
        const wchar_t* reason;
    } cases[] = {
        {"entry_claims_3gb", L"larger than"},
        {"entry_longer_than_claimed", L"not as long as its header says"},
        {"unsupported_encryption", L"encryption method"},
    };
    for (const Case& c : cases) {
        CZipArchive zip;
        zip.Open(FuzzRegressionW("zip_archive", c.file), CZipArchive::zipOpenReadOnly);
        // The fuzz target sets the same password, so the samples are read here as they were there.
        zip.SetPassword(L"secret");
        std::vector<uint8_t> data;
        EXPECT_FALSE(zip.ReadWholeFile(0, data)) << c.file;
        EXPECT_NE(zip.GetLastError().find(c.reason), std::wstring::npos) << c.file;
        // A refused read hands out no partial data, even where the entry holds more than its
        // header claims.
        EXPECT_TRUE(data.empty());
        zip.Close(CZipArchive::afterException);
    }
}

// Reading /dev/zero never reaches an end, so both ways of adding must refuse it up front rather
// than copy until end of file.
TEST(ArchiveLimits, DevicesAreNeitherArchivesNorEntries)
{
    TempFolder dir;
    CZipArchive zip;
    zip.Open(dir("new.zip"), CZipArchive::zipCreate);
    EXPECT_FALSE(zip.AddNewFile(L"/dev/zero"));
    EXPECT_FALSE(zip.AddNewFileAs(L"/dev/zero", L"zero.bin"));
    zip.Close(CZipArchive::afterException);
}

TEST(ArchiveLimits, DevicesAndUndecodableArchivesDoNotOpen)
{
    // A device is no archive; an AES entry of unknown strength makes libzip refuse the whole archive.
    for (const std::wstring& path :
         {std::wstring(L"/dev/zero"), FuzzRegressionW("zip_archive", "aes_unknown_strength")}) {
        CZipArchive zip;
        try {
            zip.Open(path, CZipArchive::zipOpenReadOnly);
            // Records the failure without leaving the test, so the other path is still tried.
            ADD_FAILURE() << "opened as an archive";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.GetCause(), CZipException::badZipFile);
        }
    }
}
