// Bitmaps, fonts and font styles of the generated code and the background chains of images: the order in
// which a chain is deleted and drawn, its loops, the resource lists of a remote display against a CRC-32
// computed bit by bit in Python, the font-style assignments and fonts kept on the target.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeBase/Utf8.h"
#include "QeHmiModel/FontStyle.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

using namespace gentest;
namespace fs = std::filesystem;

namespace {

// One page P, to which a test adds its images. A background is given by name, so an image may name
// one created after it, or itself; the whole chain has to be in place before the generator walks
// it.
struct ImageProject : Project {
    CPageCodeWnd* page;
    ImageProject() { page = Page(L"P"); }
    CPageCodeImage* Image(const std::wstring& name, const std::wstring& background)
    {
        auto* image = Control<CPageCodeImage>(page, name);
        image->m_backImage = background;
        // A moving image is driven through its instance in every access (a docked one is printed directly).
        image->m_position = L"Moving";
        return image;
    }
};

// The CRC-32 the judge computes of each text, as the page manager stores it (a signed 32-bit number).
std::int32_t Crc(const std::string& text)
{
    // The register starts as all ones and is inverted at the end, as CRC-32 requires. Bits are
    // taken from the low end, hence the right shift and the bit-reversed polynomial.
    std::uint32_t crc = 0xFFFFFFFF;
    // Reading the byte as unsigned matters: a signed char above 127 would be sign-extended and
    // change the upper 24 bits of the register as well.
    for (unsigned char byte : text) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    // The 32 bits stay the same and are read as signed: "123456789" gives 16#CBF43926, which is a
    // negative number here.
    return std::int32_t(crc ^ 0xFFFFFFFF);
}

// Hands the code, the name of one list and the source texts to the Python script and returns what
// it prints. A failing status is recorded but does not stop the test, so the caller still compares
// the output.
std::string JudgeList(const std::wstring& code, const std::string& list, const std::vector<std::string>& texts)
{
    TempFolder temp;
    const fs::path file = temp.path() / "lists.st";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it. Binary mode keeps the line feeds as generated.
    std::ofstream(file, std::ios::binary) << WideToUtf8String(code);
    std::string command =
        Python() + " " + (fs::path(QE_TEST_DATA) / "../tools/crc_judge.py").string() + " " + file.string() + " " + list;
    // Single quotes keep a text together as one argument, so a text must not contain a single
    // quote itself.
    for (const std::string& text : texts)
        command += " '" + text + "'";
    const auto [status, output] = RunTool(command);
    EXPECT_EQ(status, 0) << output;
    return output;
}

} // namespace

// Reads the order of accesses back from the generated calls, first for a sound chain in three
// settings, then for a chain that loops below its first image; the last two projects check which
// loops are refused.
TEST(Resources, BackgroundChainsAreDeletedThenDrawnInOrder)
{
    struct Case {
        bool zOrder;
        int mode;
        std::wstring expected;
    };
    // "fbPA( accMode := kACS_DELETE );" gives "A 5".
    const std::wregex call(L"fbP(\\w+)\\( accMode := kACS_(\\w+) \\);");
    // The numbers are the access modes passed to GenImages. An access that is not listed makes
    // at() throw, so an unexpected call fails the test.
    const std::map<std::wstring, std::wstring> modes = {{L"INIT", L"1"}, {L"PRINT", L"2"}, {L"DELETE", L"5"}};
    // Without z-order, printing A deletes from A down to C and then draws from C up, so that A
    // ends on top of its backgrounds. With z-order the calls concern A alone, and mode 1 just
    // initialises it.
    for (const Case& c :
         {Case{false, 2, L"A 5|B 5|C 5|C 2|B 2|A 2|"}, Case{true, 2, L"A 5|A 2|"}, Case{true, 1, L"A 1|"}}) {
        ImageProject p;
        CPageCodeImage* a = p.Image(L"A", L"B");
        p.Image(L"B", L"C");
        // The "*" ends the chain: the expected orders name nothing below C.
        p.Image(L"C", L"*");
        p.Gen().SetUseZorder(c.zOrder);
        ASSERT_TRUE(p.Gen().CheckImages(p.page));
        std::wstring out;
        ASSERT_TRUE(p.Gen().GenImages(a, p.page, c.mode, out));
        std::wstring order;
        for (std::wsregex_iterator it(out.begin(), out.end(), call), end; it != end; ++it)
            order += (*it)[1].str() + L" " + modes.at((*it)[2].str()) + L"|";
        EXPECT_EQ(order, c.expected) << "z-order " << c.zOrder << " mode " << c.mode;
    }

    // A chain that comes back into itself below its first image ends where it repeats (no endless
    // recursion when drawing goes ahead without the check, as the frame set's images do).
    ImageProject tail;
    // C stands on A, A on B, and B on A again. The walk goes C, A, B and stops because A has been
    // visited, then draws back up as B, A, C.
    CPageCodeImage* c = tail.Image(L"C", L"A");
    tail.Image(L"A", L"B");
    tail.Image(L"B", L"A");
    std::wstring chain;
    EXPECT_TRUE(tail.Gen().GenImages(c, tail.page, 2, chain));
    std::wstring order;
    for (std::wsregex_iterator it(chain.begin(), chain.end(), call), end; it != end; ++it)
        order += (*it)[1].str() + L" " + modes.at((*it)[2].str()) + L"|";
    EXPECT_EQ(order, L"C 5|A 5|B 5|B 2|A 2|C 2|");

    // All three images lie on the loop, yet it is reported once, not once per image.
    ImageProject loop;
    loop.Image(L"A", L"B");
    loop.Image(L"B", L"C");
    loop.Image(L"C", L"A");
    EXPECT_FALSE(loop.Gen().CheckImages(loop.page));
    EXPECT_EQ(loop.Errors(), std::vector<std::string>{"V2353"});
    // An image that is its own background gets a message of its own, different from that of a
    // longer loop.
    ImageProject self;
    self.Image(L"S", L"S");
    EXPECT_FALSE(self.Gen().CheckImages(self.page));
    EXPECT_EQ(self.Errors(), std::vector<std::string>{"V2354"});
}

TEST(Resources, ListsOfARemoteDisplayCarryTheCrcs)
{
    Project p;
    CPageObjBitmap one(L"One", true), two(L"Two", true);
    one.SetCRC32(Crc("123456789"));
    two.SetCRC32(Crc("logo.bmp"));
    CPageObjFont font(L"Arial", true);
    font.SetPLK(false, Crc("arial.fnt"));
    std::wstring out;
    // Both lists are appended to the same text, bitmaps first, so the final character checked
    // below belongs to the font list.
    ASSERT_TRUE(p.Gen().GenerateBitmapsResourcesList({&one, &two}, out));
    ASSERT_TRUE(p.Gen().GenerateFontsResourcesList({&font}, out));
    char second[16];
    // The cast to unsigned gives the eight hex digits of the bit pattern even when the stored
    // number is negative; with the closing zero they take 9 of the 16 characters.
    std::snprintf(second, sizeof second, "%08X", unsigned(Crc("logo.bmp")));
    EXPECT_EQ(JudgeList(out, "kdResListBitmap", {"123456789", "logo.bmp"}),
              std::string("CBF43926 ") + second + "\nOK\n");
    EXPECT_NE(JudgeList(out, "kdResListFont", {"arial.fnt"}).find("OK"), std::string::npos);
    EXPECT_NE(out.find(L"\tkwResListFontNum : UINT := 1;\n\tkdResListFont : ARRAY[ 0..1 ] OF DWORD := [16#"),
              std::wstring::npos);
    EXPECT_EQ(out.back(), L';') << "a single item ends the text without a line feed";
    // An empty list is a success that writes nothing, not even a count of 0.
    std::wstring none;
    ASSERT_TRUE(p.Gen().GenerateBitmapsResourcesList({}, none));
    EXPECT_EQ(none, L"");
}

TEST(Resources, FontStylesFallBackToTheDefaultFont)
{
    for (bool onTarget : {false, true}) {
        Project p;
        std::map<std::wstring, int> languages{{L"English (UK)", 1}, {L"Deutsch", 4}};
        std::vector<CSimpleEnumsArray> enums{{L"English (UK)", {}}, {L"Deutsch", {}}};
        p.Gen().AssignLanguages(&languages);
        p.Gen().AssignEnums(&enums);
        p.Gen().SetUseFontsOnTarget(onTarget);
        std::wstring ids;
        // The constants are named after the languages with unsuitable characters replaced:
        // "English (UK)" becomes kLangEnglish__UK_, as the space and both brackets each turn into
        // an underscore.
        ASSERT_TRUE(p.Gen().GenerateLanguageIDs(ids));
        CFontStyle heading(L"Heading", L"Arial");
        // 4 is the id of Deutsch in the map above; English has no font of its own and so falls
        // back to Arial.
        heading.SetFontForLang(4, L"Courier");
        std::wstring globals, code;
        // This call also makes the style known to the generator: the assignments below are
        // requested without naming it and still contain Heading.
        ASSERT_TRUE(p.Gen().GeneratePLCFontStyle(&heading, globals));
        EXPECT_EQ(globals, L"\tHeading: UDINT;\n");
        ASSERT_TRUE(p.Gen().GeneratePLCFontStylesAssignments(code));
        const std::wstring ref = onTarget ? L"" : L"?";
        // Fonts on the target are loaded into their variable before the style takes its value;
        // otherwise there is no load line and the style takes a reference, written with "?".
        std::wstring load = [&](const wchar_t* font) {
            return onTarget ? std::wstring(L"\t\t") + font + L" := Video_LoadExternalFont('" + font + L"');\n"
                            : std::wstring();
        }(L"Courier");
        std::wstring loadArial = onTarget ? L"\t\tArial := Video_LoadExternalFont('Arial');\n" : L"";
        // In the order of the language ids: English (1) before Deutsch (4).
        EXPECT_EQ(code, L"\n(* Font styles assignments *)\nCASE sysLangID OF\n\tkLangEnglish__UK_:\n" + loadArial +
                            L"\t\tHeading := " + ref + L"Arial;\n\tkLangDeutsch:\n" + load + L"\t\tHeading := " + ref +
                            L"Courier;\nEND_CASE;\n")
            << Narrow(code);
    }
}

TEST(Resources, FontsOnTheTargetAreGlobalsOnly)
{
    Project p;
    ASSERT_TRUE(p.Gen().AssignFontInfo(L"HH", nullptr));
    p.Gen().SetUseFontsOnTarget(true);
    CPageObjFont font(L"Arial", false);
    std::wstring globals, constants;
    ASSERT_TRUE(p.Gen().GeneratePLCFont(&font, kFontGenGlobals, true, globals));
    // The constants pass still succeeds for a font kept on the target, but writes nothing.
    ASSERT_TRUE(p.Gen().GeneratePLCFont(&font, kFontGenConstants, true, constants));
    EXPECT_EQ(globals, L"\tArial : UDINT;\n");
    EXPECT_EQ(constants, L"");
    // The indent is shared by all generators, so it is cleared to keep it out of later tests.
    CPlcCodeGenerator::Indent().clear();
    EXPECT_NE(p.Gen().FindVar(L"Arial", nullptr, CPlcCodeGenerator::kVarGenerated, false), nullptr)
        << "the font's variable is seen by the variable lookup";
}
