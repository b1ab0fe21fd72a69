// Descriptions that are broken or hostile: each is refused with the position of its fault, and the
// description loaded before stays as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "QeEmitter/ImgFile.h"
#include "QeTest/TempFolder.h"

namespace {

std::wstring FixturePath(const char* name)
{
    return (std::filesystem::path(QE_TEST_DATA) / name).wstring();
}

// Binary mode keeps line ends and odd bytes as given, which the expected columns and the damaged
// copies depend on. The stream closes on return, so the file is complete before it is loaded.
void Write(const std::wstring& path, const std::string& text)
{
    std::ofstream out{std::filesystem::path(path), std::ios::binary};
    out << text;
}

// The text is a std::string because cases are put together from Head and, once, from 20000
// repeated characters. Line and column both count from 1.
struct HostileCase {
    const char* what;
    std::string text;
    int line;
    int column;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its short
// description instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const HostileCase& c)
{
    return out << c.what;
}

const std::string Head = "<imgx version=\"1.0\">\n";

} // namespace

class ImgxHostile : public ::testing::TestWithParam<HostileCase> {};

// A valid description is loaded first, so the failing load has something it could spoil. The copy
// taken before it is the yardstick for the last check.
TEST_P(ImgxHostile, IsRefusedAtItsPositionAndKeepsTheDescription)
{
    TempFolder temp;
    const HostileCase& c = GetParam();
    const std::wstring path = temp("hostile.imgx");
    Write(path, c.text);

    CImgFile image;
    ASSERT_TRUE(image.LoadFile(FixturePath("arm32.imgx")));
    const CImgFile before = image;
    EXPECT_FALSE(image.LoadFile(path)) << c.what;
    EXPECT_EQ(image.ErrPosition().GetLine(), c.line) << c.what;
    EXPECT_EQ(image.ErrPosition().GetStartPos(), c.column) << c.what;
    EXPECT_FALSE(image.GetErrorText().empty()) << c.what;
    EXPECT_TRUE(image.HasEqualContent(before)) << c.what;
}

// A missing attribute is expected at its element, a bad value at the name of its attribute. In "
// <targetAddresses addrCode=" the space is column 1, '<' column 2 and the element name fills 3 to
// 17, so addrCode starts at 19. A repeated element, record or attribute is reported at the second
// occurrence. Number cases sit just outside their range: 65536 for an unsigned 16-bit id, 32768
// and -32769 for a signed 16-bit size, 256 for a byte. Function names count as equal without
// regard to case. In the nesting case the second '<' already fails, at column 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImgxHostile,
    ::testing::Values(
        HostileCase{"empty file", "", 1, 1},
        HostileCase{"data block without id",
                    Head + "<dataBlocks>\n <dataBlock kind=\"memo\" elems=\"1\" elemSize=\"1\" "
                           "access=\"r\"/>\n</dataBlocks></imgx>",
                    3, 2},
        HostileCase{
            "data block without elemSize",
            Head + "<dataBlocks>\n <dataBlock id=\"1\" kind=\"memo\" elems=\"1\" access=\"r\"/>\n</dataBlocks></imgx>",
            3, 2},
        HostileCase{"task without id", Head + "<tasks>\n  <task name=\"T\"/>\n</tasks></imgx>", 3, 3},
        HostileCase{"address above 32 bits", Head + " <targetAddresses addrCode=\"0x100000000\"/>\n</imgx>", 2, 19},
        HostileCase{"decimal above 32 bits", Head + " <targetAddresses numDataBlockRec=\"4294967296\"/>\n</imgx>", 2,
                    19},
        HostileCase{"negative count", Head + " <targetExtension numTask=\"-1\"/>\n</imgx>", 2, 19},
        HostileCase{"data block id above 16 bits",
                    Head + "<dataBlocks><dataBlock id=\"65536\" kind=\"memo\" elems=\"1\" elemSize=\"1\" "
                           "access=\"r\"/></dataBlocks></imgx>",
                    2, 24},
        HostileCase{"element size above 16 bits",
                    Head + "<dataBlocks><dataBlock id=\"1\" kind=\"memo\" elems=\"1\" elemSize=\"32768\" "
                           "access=\"r\"/></dataBlocks></imgx>",
                    2, 53},
        HostileCase{"element size below 16 bits",
                    Head + "<dataBlocks><dataBlock id=\"1\" kind=\"memo\" elems=\"1\" elemSize=\"-32769\" "
                           "access=\"r\"/></dataBlocks></imgx>",
                    2, 53},
        HostileCase{"kind above a byte",
                    Head + "<dataBlocks><dataBlock id=\"1\" kind=\"256\" elems=\"1\" elemSize=\"1\" "
                           "access=\"r\"/></dataBlocks></imgx>",
                    2, 31},
        HostileCase{"task id above 16 bits", Head + "<tasks><task id=\"70000\"/></tasks></imgx>", 2, 14},
        HostileCase{"hexadecimal prefix twice", Head + " <bitArea size=\"0x0x10\"/>\n</imgx>", 2, 11},
        HostileCase{"number with a leading tab", Head + " <bitArea size=\"\t5\"/>\n</imgx>", 2, 11},
        HostileCase{"boolean neither true nor false", Head + " <onBoard sourceCode=\"yes\"/>\n</imgx>", 2, 11},
        HostileCase{"duplicate attribute",
                    Head + " <targetFlags extendedHeader=\"true\" extendedHeader=\"false\"/>\n</imgx>", 2, 37},
        HostileCase{"element given twice", Head + " <bitArea size=\"1\"/>\n <bitArea size=\"2\"/>\n</imgx>", 3, 2},
        HostileCase{"unknown field of the target addresses", Head + " <targetAddresses addrCod=\"0x1000\"/>\n</imgx>",
                    2, 19},
        HostileCase{"data block given twice",
                    Head + "<dataBlocks>\n<dataBlock id=\"1\" kind=\"input\" elems=\"1\" elemSize=\"1\" "
                           "access=\"r\"/>\n<dataBlock id=\"1\" kind=\"input\" elems=\"2\" elemSize=\"1\" "
                           "access=\"r\"/>\n</dataBlocks></imgx>",
                    4, 1},
        HostileCase{
            "function given twice",
            Head + "<functions>\n<function name=\"SQRT_LREAL\"/>\n<function name=\"sqrt_lreal\"/>\n</functions></imgx>",
            4, 1},
        HostileCase{"task given twice",
                    Head + "<tasks>\n<task id=\"2\" name=\"A\"/>\n<task id=\"2\" name=\"B\"/>\n</tasks></imgx>", 4, 1},
        HostileCase{"plugin given twice",
                    Head + "<plugins>\n<plugin name=\"FS\"/>\n<plugin name=\"FS\"/>\n</plugins></imgx>", 4, 1},
        HostileCase{"fault behind a value holding '>'",
                    Head + " <task/><tasks><task name=\"a>b\" id=\"x\"/></tasks></imgx>", 2, 33},
        HostileCase{"unclosed deep nesting", Head + std::string(20000, '<') + "\n</imgx>", 2, 2}));

TEST(ImgxHostile, DamagedCopiesOfAFixtureFailWithAPositionOrRoundTrip)
{
    // Seeded damage (bytes removed, inserted, replaced, copied about): every copy either fails with a
    // position or loads and survives a write and a reload unchanged.
    TempFolder temp;
    std::ifstream in{std::filesystem::path(QE_TEST_DATA) / "arm32_vfp.imgx", std::ios::binary};
    const std::string base((std::istreambuf_iterator<char>(in)), {});
    // The fixed seed makes the engine deliver the same numbers in each run, so a failing round can
    // be repeated. The assertions also print the damaged text.
    std::mt19937 rng(1234);
    // Holds markup characters, quotes, white space, digits and letters, plus the two UTF-8 bytes
    // of one umlaut and 0xFF, which UTF-8 does not allow. As single bytes are drawn, half a
    // character can end up in the text.
    const std::string alphabet = "<>/=\"' \n\tx09aZ&;#!?[]\xC3\xBC\xFF-";
    const std::wstring path = temp("damaged.imgx");
    const std::wstring copy = temp("copy.imgx");
    for (int round = 0; round < 300; ++round) {
        std::string text = base;
        // Between one and six edits are made to each copy, one after the other on the same text.
        for (int edits = 1 + int(rng() % 6); edits > 0; --edits) {
            // The position may equal the length. That is a valid place to insert, but there is no
            // byte there to remove or replace, so those two branches test for it.
            const std::size_t at = rng() % (text.size() + 1);
            switch (rng() % 4) {
            case 0:
                // Removes one to eight bytes; erase stops at the end of the text by itself.
                if (at < text.size())
                    text.erase(at, 1 + rng() % 8);
                break;
            case 1:
                text.insert(at, 1, alphabet[rng() % alphabet.size()]);
                break;
            case 2:
                if (at < text.size())
                    text[at] = alphabet[rng() % alphabet.size()];
                break;
            default:
                // Copies up to 79 bytes from elsewhere in the text, which can produce repeated
                // attributes and elements or tags nested wrongly.
                text.insert(at, text.substr(rng() % text.size(), rng() % 80));
                break;
            }
        }
        Write(path, text);
        CImgFile image;
        // Damage may hit a harmless spot, such as white space, so loading is allowed to succeed.
        // What was loaded must then be writable, and the written file must load again.
        if (image.LoadFile(path)) {
            ASSERT_TRUE(image.CreateFile(copy));
            CImgFile again;
            ASSERT_TRUE(again.LoadFile(copy)) << again.GetErrorText() << "\n" << text;
            // Compares content and not bytes, since the written file need not be laid out like the
            // damaged one.
            ASSERT_TRUE(again.HasEqualContent(image)) << text;
        } else {
            // Positions count from 1, so a 0 would mean that the failure was reported without a
            // place.
            ASSERT_GE(image.ErrPosition().GetLine(), 1) << text;
            ASSERT_GE(image.ErrPosition().GetStartPos(), 1) << text;
            ASSERT_FALSE(image.GetErrorText().empty()) << text;
        }
    }
}
