// Two judges of the coders that we did not write: a Python reader expands every array and compares it with
// the pixels PIL reads from the same images and with the font bytes (tools/coders_judge.py), and the
// command-line compiler builds every text as an auxiliary source of a copy of the example project.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "CoderFixture.h"
#include "DravonixcJudge.h"
#include "QeBase/XmlNode.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

using namespace codertest;
namespace fs = std::filesystem;

namespace {

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The coder texts of every depth and form and of fonts of both coders, written into a folder with the
// case list the Python reader takes; the texts of each generation phase kept for the compiler.
struct CoderCases {
    fs::path folder;
    std::ostringstream list;
    std::wstring constants;    // phase 0: VAR_GLOBAL CONSTANT
    std::wstring declarations; // phase 2: VAR_GLOBAL
    std::vector<std::pair<std::string, std::string>> plkFiles; // the reference form's files
    int count = 0;

    void Write(const std::string& file, const std::wstring& text)
    {
        std::ofstream(folder / file, std::ios::binary) << Narrow(text);
    }

    void AddBitmap(const std::wstring& name, const CPageObjBitmap& bitmap, const CBitmapColorsetMng& manager,
                   const std::string& image, const std::string& form, bool withDepth)
    {
        std::wstring text;
        CBmpCoderDefault coder(&manager);
        EXPECT_EQ(coder.Encode(kBmpGenConstants, bitmap, text, form != "reference", form == "plain", withDepth, L""),
                  CoderResult::Done)
            << Narrow(name);
        constants += text;
        // The reference form takes its bytes from "<name>.plk" at byte 12, as the page manager writes the file:
        // the header's place and the array's bytes (their values are not judged here).
        if (form == "reference")
            plkFiles.emplace_back(Narrow(name) + ".plk",
                                  std::string(12 + coder.GetDataSize(bitmap, withDepth), '\0'));
        if (image.empty())
            return;
        const std::string file = Narrow(name) + ".txt";
        Write(file, text);
        list << "kind=bitmap\ttext=" << file << "\timage=" << image << "\tdepth=" << int(bitmap.GetBmpColorDepth())
             << "\twithdepth=" << (withDepth ? 1 : 0) << "\tform=" << form << "\ttransparent=" << bitmap.GetTranspCol()
             << "\n";
        ++count;
    }

    void AddFont(const CFontCoder& coder, const std::string& coderName, const CPageObjFont& font, bool array)
    {
        std::wstring text;
        EXPECT_EQ(coder.Encode(kFontGenConstants, font, text, false, L""), CoderResult::Done) << Narrow(font.GetName());
        constants += text;
        // The declaration of phase 2 under a name of its own, beside the definition.
        CPageObjFont declared(font.GetName() + L"_decl", font.IsEmbedded());
        std::vector<std::uint8_t> bytes = font.GetData();
        EXPECT_TRUE(declared.LoadFont(bytes));
        EXPECT_EQ(coder.Encode(kFontGenDeclaration, declared, declarations, false, L""), CoderResult::Done);
        const std::string file = Narrow(font.GetName());
        Write(file + ".txt", text);
        std::ofstream(folder / (file + ".bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(font.GetData().data()), std::streamsize(font.GetData().size()));
        list << "kind=font\ttext=" << file << ".txt\tbytes=" << file << ".bin\tcoder=" << coderName
             << "\tarray=" << (array ? 1 : 0) << "\n";
        ++count;
    }
};

std::vector<std::uint8_t> NarrowFont(std::uint8_t width, std::uint8_t height, std::uint8_t count, std::uint8_t bands,
                                     std::uint8_t first)
{
    std::vector<std::uint8_t> bytes{width, height, count, bands, first};
    for (int i = 0; i < count * bands * width; ++i)
        bytes.push_back(std::uint8_t(i % 7 == 0 ? 0 : i * 29 + 3));
    return bytes;
}

class CodersJudgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cases.folder = temp.path() / "cases";
        fs::create_directories(cases.folder);
        const std::string data = QE_TEST_DATA;
        const Image colour = ReadNetpbm(data + "/sample.ppm");
        const Image mono = ReadNetpbm(data + "/sample.pbm");
        // A 1 x 1 image for the reader, written here.
        std::ofstream(cases.folder / "one.ppm", std::ios::binary) << "P6\n1 1\n255\n" << std::string("\x12\x34\x56", 3);
        const Image one = ReadNetpbm((cases.folder / "one.ppm").string());

        const char* forms[] = {"plain", "runs", "reference"};
        for (const wchar_t* set : {L"RGB", L"RGB_24", L"RGB_16", L"RGB_15", L"RGB_8", L"RGB_1"}) {
            managers.push_back(CBitmapColorsetMng::GetBmpColorsetMng(set));
            const CBitmapColorsetMng& manager = *managers.back();
            const bool isMono = manager.GetBitColorsDepth() == 1;
            const std::string tag = Narrow(set);
            for (int f = 0; f < 3; ++f)
                for (bool withDepth : {true, false}) {
                    const std::wstring name = L"bmp_" + std::wstring(set) + L"_" +
                                              std::wstring(forms[f], forms[f] + std::strlen(forms[f])) +
                                              (withDepth ? L"_cd" : L"");
                    // A transparent colour on some, converted as the bitmap files convert it.
                    const std::uint32_t transparent =
                        withDepth ? 0x80000000u |
                                        manager.PixelDataToVideoConversion(manager.GetBitColorsDepth(), 0,
                                                                           manager.PixelDataConversion(24, 0x00C80A28))
                                  : 0;
                    cases.AddBitmap(name,
                                    BitmapOfImage(name, isMono ? mono : colour, isMono ? 1 : 24, transparent, manager),
                                    manager, data + (isMono ? "/sample.pbm" : "/sample.ppm"), forms[f], withDepth);
                }
            for (bool plain : {true, false}) {
                const std::wstring suffix = std::wstring(set) + (plain ? L"_plain" : L"_runs");
                cases.AddBitmap(L"one_" + suffix, BitmapOfImage(L"one_" + suffix, one, 24, 0, manager), manager,
                                isMono ? "" : "one.ppm", plain ? "plain" : "runs", plain);
                cases.AddBitmap(L"none_" + suffix, BitmapOfImage(L"none_" + suffix, Image{}, 24, 0, manager), manager,
                                "", plain ? "plain" : "runs", plain);
            }
        }
        const CFontCoderHH hh;
        const CFontCoderVH vh;
        cases.AddFont(hh, "HH", MakeFont(L"hh_first0", true, NarrowFont(6, 8, 20, 1, 0)), true);
        cases.AddFont(hh, "HH", MakeFont(L"hh_first32", true, NarrowFont(11, 16, 96, 2, 32)), true);
        cases.AddFont(hh, "HH", MakeFont(L"hh_loose", false, NarrowFont(5, 7, 10, 1, 32)), false);
        cases.AddFont(vh, "VH", MakeFont(L"vh_first0", false, NarrowFont(6, 8, 20, 1, 0)), true);
        cases.AddFont(vh, "VH", MakeFont(L"vh_first32", false, NarrowFont(8, 16, 96, 2, 32)), true);
        cases.AddFont(vh, "VH", MakeFont(L"vh_embedded", true, NarrowFont(8, 8, 4, 1, 32)), false);
        std::vector<std::uint8_t> wide{0, 8, 8, 0, 3, 1, 0, 65, 0, 66, 0x20, 0xAC};
        for (int i = 0; i < 24; ++i)
            wide.push_back(std::uint8_t(i * 13));
        cases.AddFont(vh, "VH", MakeFont(L"vh_wide", false, wide), true);
        std::vector<std::uint8_t> proportional{255, 8, 8, 0, 2, 1, 0, 65, 0, 66, 3, 1, 2, 3, 5, 9, 9, 9, 9, 9};
        cases.AddFont(vh, "VH", MakeFont(L"vh_proportional", false, proportional), true);
        std::ofstream(cases.folder / "cases.txt") << cases.list.str();
    }

    TempFolder temp;
    std::vector<std::unique_ptr<CBitmapColorsetMng>> managers;
    CoderCases cases;
};

} // namespace

TEST_F(CodersJudgeTest, PythonReaderExpandsEveryArrayToThePixelsAndBytes)
{
    const fs::path judge = fs::path(QE_TEST_DATA) / "../tools/coders_judge.py";
    const auto [status, output] = RunTool(Python() + " " + judge.string() + " " + cases.folder.string());
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(std::to_string(cases.count) + " cases, 0 failed"), std::string::npos) << output;
}

TEST_F(CodersJudgeTest, DravonixcBuildsEveryTextAsAnAuxiliarySource)
{
    if (!fs::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    const std::wstring source =
        L"VAR_GLOBAL CONSTANT\n" + cases.constants + L"END_VAR\n\nVAR_GLOBAL\n" + cases.declarations + L"END_VAR\n";
    judge::ExpectDravonixcBuilds(temp.path(), source, "HmiResources.plc", cases.plkFiles);
}
