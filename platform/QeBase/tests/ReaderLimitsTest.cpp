// What the support library's readers refuse: files that are no regular files or too large, XML
// declarations that would not load again once saved, and includes that multiply.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlHelpers.h"
#include "QeTest/TempFolder.h"

TEST(ReaderLimits, WholeFilesAreRegularFilesWithinTheLimit)
{
    TempFolder dir;
    // The limit is inclusive: 100 bytes pass with a limit of 100 and fail with 99.
    dir.Write("hundred.txt", std::string(100, 'x'));
    // Opening a FIFO for reading normally waits until a writer comes, so a reader that simply
    // opened it would hang the test here.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::string bytes;
    std::wstring error;
    EXPECT_TRUE(CFileManager::ReadFileBytes(dir("hundred.txt"), bytes, 100, &error)) << error;
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_FALSE(CFileManager::ReadFileBytes(dir("hundred.txt"), bytes, 99, &error));
    EXPECT_NE(error.find(L"larger than 99 bytes"), std::wstring::npos) << error;
    EXPECT_EQ(bytes.size(), 100u); // unchanged on failure
    // A FIFO without writer, a device that never ends, a folder: refused at once.
    for (const std::wstring& path : {dir("fifo"), std::wstring(L"/dev/zero"), dir()}) {
        // Each path goes through both the text reader and the XML loader, since neither may be a
        // way round the check on the file's kind.
        std::wstring text;
        EXPECT_FALSE(CFileManager::ReadFullFile(path, text, nullptr, &error)) << path;
        EXPECT_FALSE(error.empty());
        CXmlDocument doc;
        EXPECT_FALSE(doc.LoadFile(path));
    }
    // 64u << 20 is 67,108,864 bytes, so the default limit must allow files of at least 64 MiB.
    EXPECT_GE(CFileManager::MaxReadFileBytes, 64u << 20);
}

TEST(ReaderLimits, LoadedDeclarationsSaveToBytesThatLoad)
{
    // A version such as 1.1 and the spelling "utf-8" are kept. A version that is not a plain
    // number falls back to 1.0, a standalone value other than yes or no is dropped, and so are
    // unknown attributes. Any other encoding is replaced by UTF-8, because those are the bytes
    // that get written.
    struct Case {
        const char* declaration;
        const char* saved; // the declaration written back
    } cases[] = {
        {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"<?xml version=\"1.1\" encoding=\"utf-8\"?>", "<?xml version=\"1.1\" encoding=\"utf-8\"?>"},
        {"<?xml version=\"1.0\" standalone=\"yes\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
        {"<?xml version='1.0' encoding='UTF-8' standalone='no'?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"},
        {"<?xml version='1\"' encoding='UTF-8'?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"<?xml version=\"1.0\" standalone='x\" standalone=\"y'?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"<?xml version=\"1.0\" other=\"a&quot;b\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(c.declaration) + "<a b=\"1\"/>";
        CXmlDocument first;
        ASSERT_TRUE(first.LoadBytes(text.data(), text.size())) << c.declaration;
        const std::string saved = first.SaveToBytes(false);
        // The declaration ends at the first "?>", and adding 2 keeps those two characters in the
        // compared part.
        EXPECT_EQ(saved.substr(0, saved.find("?>") + 2), c.saved) << c.declaration;
        CXmlDocument second;
        ASSERT_TRUE(second.LoadBytes(saved.data(), saved.size())) << saved << "\n"
                                                                  << WideToUtf8String(second.LastError());
        // Saving once has to reach a stable form: loading and saving again changes nothing.
        EXPECT_EQ(second.SaveToBytes(false), saved);
    }
}

TEST(ReaderLimits, IncludesAreCountedPerDocument)
{
    TempFolder dir;
    // Each file includes the next four times: 4^12 loads without a budget.
    for (int i = 0; i < 12; ++i) {
        // The nesting is only 12 deep and has no cycle, so neither a depth limit nor a cycle check
        // would stop it. The last level alone would be 4^12 = 16,777,216 includes, which is why
        // the total is counted.
        std::string body = "<f" + std::to_string(i) + ">";
        for (int k = 0; k < 4; ++k)
            body += "<?include f" + std::to_string(i + 1) + ".xml?>";
        dir.Write("f" + std::to_string(i) + ".xml", body + "</f" + std::to_string(i) + ">");
    }
    dir.Write("f12.xml", "<leaf/>");
    CXmlDocument doc;
    EXPECT_FALSE(LoadXMLFileWithPreProcess(doc, dir("f0.xml")));
    EXPECT_NE(doc.LastError().find(L"more than 1000 includes"), std::wstring::npos) << doc.LastError();

    // 1000 includes in all load; one more does not.
    dir.Write("leaf.xml", "<leaf/>");
    // Includes of the same file count each time, and each round has a new document, so the count
    // starts again at zero.
    for (int count : {1000, 1001}) {
        std::string body = "<root>";
        for (int k = 0; k < count; ++k)
            body += "<?include leaf.xml?>";
        dir.Write("many.xml", body + "</root>");
        CXmlDocument many;
        EXPECT_EQ(LoadXMLFileWithPreProcess(many, dir("many.xml")), count == 1000) << count;
    }
    // An include of a device is refused, not read.
    dir.Write("device.xml", "<root><?include /dev/zero?></root>");
    // The device never reports an end, so reading it whole would not finish.
    CXmlDocument device;
    EXPECT_FALSE(LoadXMLFileWithPreProcess(device, dir("device.xml")));
}
