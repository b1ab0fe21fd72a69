// The documentation's stylesheet run beside xsltproc on the same files, a stylesheet that tries to write a file,
// the page images read back by file(1) and the image folder emptied.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/Utf8.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/resources/commands/core/Documentation.h"

namespace skevora {
namespace {
namespace fs = std::filesystem;

// Both paths come from macros set at build time, so the tests find their files from whatever
// folder they are run in.
const fs::path kData = QE_TEST_DATA;
const fs::path kExample = fs::path(QE_SOURCE_ROOT) / "examples/hmi/counter.pagx";

// Reads in binary mode, so that sizes and offsets match the bytes on disk. A file that can't be
// opened gives an empty string, not an error.
std::string ReadAll(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Returns what the command writes to standard output and drops its exit status. A failed start
// gives an empty string too, so callers look for an expected text or check the disk afterwards.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    // A read may return fewer bytes than the buffer holds, so n bytes are appended; zero ends the
    // loop.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

TEST(Documentation, HtmlEqualsXsltprocsAndXmllintAcceptsIt)
{
    TempFolder work;
    const fs::path html = work.path() / "counter.html";
    std::wstring error;
    ASSERT_TRUE(RunDocumentationSheet(kExample, kData / "Documentation.xsl",
                                      {{"prjTitle", L"counter"}, {"prjDate", L"03/05/24"}, {"prjTime", L"14:07:09"}},
                                      html, &error))
        << qe::Utf8FromWide(error);
    // The reference run gets the same three parameters as the call above; a title, date or time
    // changed in one place has to change in the other.
    const fs::path reference = work.path() / "reference.html";
    const std::string command = "xsltproc --stringparam prjTitle counter --stringparam prjDate 03/05/24 "
                                "--stringparam prjTime 14:07:09 -o '" +
                                reference.string() + "' '" + (kData / "Documentation.xsl").string() + "' '" +
                                kExample.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadAll(html), ReadAll(reference));
    // Two empty files would also compare equal; the heading shows that the page has content.
    EXPECT_NE(ReadAll(html).find("<h1>counter</h1>"), std::string::npos);
    EXPECT_EQ(std::system(("xmllint --html --noout '" + html.string() + "'").c_str()), 0);
}

TEST(Documentation, AStylesheetThatWritesFilesFailsAndWritesNothing)
{
    TempFolder work;
    // The sheet is copied so that a file name resolved against the sheet's own folder lands in the
    // temporary folder. The current folder is checked as well, for a name resolved against the
    // process.
    fs::copy_file(kData / "Escape.xsl", work.path() / "Escape.xsl");
    const fs::path html = work.path() / "out.html";
    std::wstring error;
    EXPECT_FALSE(RunDocumentationSheet(kExample, work.path() / "Escape.xsl", {}, html, &error));
    // Has to come before the xsltproc run below, which creates this very file.
    EXPECT_FALSE(fs::exists(work.path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(html));
    EXPECT_FALSE(fs::exists(fs::current_path() / "escaped.txt"));
    // xsltproc with the same sheet writes the file: the refusal is ours.
    Shell("cd '" + work.path().string() + "' && xsltproc Escape.xsl '" + kExample.string() + "' >/dev/null 2>&1");
    EXPECT_TRUE(fs::exists(work.path() / "escaped.txt"));
}

TEST(Documentation, BrokenInputsFailCleanly)
{
    TempFolder work;
    // A tag that is cut off, so the sheet fails as XML before any transformation. The calls below
    // also leave out the error argument.
    work.Write("bad.xsl", "<xsl:stylesheet");
    const fs::path html = work.path() / "x.html";
    EXPECT_FALSE(RunDocumentationSheet(kExample, work.path() / "bad.xsl", {}, html));
    EXPECT_FALSE(RunDocumentationSheet(work.path() / "missing.pagx", kData / "Documentation.xsl", {}, html));
    EXPECT_FALSE(fs::exists(html));
}

TEST(Documentation, BmpImagesAndTheirFolder)
{
    TempFolder work;
    const fs::path images = work.path() / "docImages";
    // The first call meets a folder that doesn't exist yet, the second one a folder with a file in
    // it.
    ASSERT_TRUE(PrepareEmptyFolder(images));
    work.Write("docImages/old.bmp", "stale");
    ASSERT_TRUE(PrepareEmptyFolder(images));
    EXPECT_TRUE(fs::is_empty(images)) << "emptied first";

    // Red is the low byte of a pixel and blue the third, so 0x0000FF is red and 0xFF0000 is blue.
    std::vector<std::uint32_t> pixels(320 * 240, 0x0000FF); // red
    pixels[0] = 0xFF0000;                                   // top left blue
    ASSERT_TRUE(WriteBmp32(images / "Main.bmp", 320, 240, pixels));
    EXPECT_NE(Shell("file -b '" + (images / "Main.bmp").string() + "'").find("320 x 240 x 32"), std::string::npos);
    const std::string bytes = ReadAll(images / "Main.bmp");
    // 54 bytes are the 14-byte file header and the 40-byte info header; with four bytes for each
    // pixel the file has 54 + 307200 = 307254 bytes.
    ASSERT_EQ(bytes.size(), 54u + 320 * 240 * 4);
    // Bottom-up rows: the top-left pixel is the first of the last row, stored blue, green, red.
    const size_t topLeft = 54 + size_t(239) * 320 * 4;
    // The offset is 54 + 239 * 1280 = 305974. The blue pixel has 0xFF in its first byte there and
    // 0 in its third, the red one.
    EXPECT_EQ(std::uint8_t(bytes[topLeft]), 0xFF);
    EXPECT_EQ(std::uint8_t(bytes[topLeft + 2]), 0x00);
    EXPECT_EQ(std::uint8_t(bytes[54 + 2]), 0xFF) << "bottom-left red";
    // The pixel vector is not empty here, so it is the zero width that is refused.
    EXPECT_FALSE(WriteBmp32(images / "Zero.bmp", 0, 10, pixels));
}

} // namespace
} // namespace skevora
