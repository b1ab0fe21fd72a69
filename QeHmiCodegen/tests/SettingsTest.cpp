// The generator's settings: their defaults, whether bitmaps and strings live on the target by the control
// versions, the lists the run empties, and the auxiliary PLC source read as the project store writes it.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeTest/TempFolder.h"

using namespace gentest;
namespace fs = std::filesystem;

TEST(Settings, DefaultsAndResourcesOnTheTarget)
{
    Project p;
    EXPECT_EQ(p.Gen().GetRefreshPeriod(), 100);
    EXPECT_EQ(p.Gen().GetPageErrors(), &p.errors);

    // animation, image, button (bitmaps); edit, combo box, static text, button (strings and enumerations)
    struct Row {
        // The first row holds the lowest versions that pass: animation 2, image 2 and button 5 for
        // bitmaps; edit 3, combo box 3, static text 2 and button 5 for strings. The next six rows
        // each lower one version by one, so a failure points at a single threshold. Only the
        // button counts for both answers.
        int animation, image, button, edit, combo, text;
        // Both flags are needed: new enough controls do not help if either the support or the
        // request is missing.
        bool support, asked;
        bool bitmaps, strings;
    } rows[] = {
        {2, 2, 5, 3, 3, 2, true, true, true, true},
        {2, 2, 4, 3, 3, 2, true, true, false, false}, // a button of version 4 needs both coded
        {1, 2, 5, 3, 3, 2, true, true, false, true},
        {2, 1, 5, 3, 3, 2, true, true, false, true},
        {2, 2, 5, 2, 3, 2, true, true, true, false},
        {2, 2, 5, 3, 2, 2, true, true, true, false},
        {2, 2, 5, 3, 3, 1, true, true, true, false},
        {2, 2, 5, 3, 3, 2, false, true, false, false},
        {2, 2, 5, 3, 3, 2, true, false, false, false},
    };
    for (const Row& row : rows) {
        // The object is never passed to the generator, so the versions reach it through shared
        // state and must be set before the questions below.
        ControlVersions versions;
        versions.Animation(row.animation)
            .Image(row.image)
            .Button(row.button)
            .Edit(row.edit)
            .ComboBox(row.combo)
            .Static(row.text);
        CPlcCodeGenerator g;
        g.AssignResBitmapPropertySupport(row.support);
        g.AssignResBitmapProperty(row.asked);
        g.AssignResLanguagePropertySupport(row.support);
        g.AssignResLanguageProperty(row.asked);
        // The pointer difference is the row's number in the table, which works only because the
        // loop takes rows by reference.
        EXPECT_EQ(g.HasToGenerateBitmapOnTarget(), row.bitmaps) << &row - rows;
        EXPECT_EQ(g.HasToGenerateStringEnumOnTarget(), row.strings) << &row - rows;
        // This answer depends on the versions alone, so the last two rows expect false here
        // although bitmaps are off.
        EXPECT_EQ(g.HasOldControlsWithoutBitmapOnTarget(), !(row.animation >= 2 && row.image >= 2 && row.button >= 5));
    }
    // The constructor asks for both.
    ControlVersions versions;
    // The versions sit exactly on the thresholds and no flag is assigned, so the answers below
    // rest on the constructor's defaults.
    versions.Animation(2).Image(2).Button(5).Edit(3).ComboBox(3).Static(2);
    CPlcCodeGenerator g;
    EXPECT_TRUE(g.HasToGenerateBitmapOnTarget());
    EXPECT_TRUE(g.HasToGenerateStringEnumOnTarget());
}

TEST(Settings, ListsTheRunEmpties)
{
    Project p;
    CPlcCodeGenerator& g = p.Gen();
    g.AddBitmapName(L"Logo", true);
    g.AddBitmapName(L"Icon", false);
    EXPECT_EQ(g.GetBitmapList(), (std::map<std::wstring, bool>{{L"Logo", true}, {L"Icon", false}}));
    g.ResetBitmapList();
    EXPECT_TRUE(g.GetBitmapList().empty());
    // Null entries are enough, since only the emptying is tested; InitBitmapsAndFonts must
    // therefore not dereference them.
    g.GetEmbeddedFonts().push_back(nullptr);
    g.GetImportedFonts().push_back(nullptr);
    g.InitBitmapsAndFonts();
    EXPECT_TRUE(g.GetEmbeddedFonts().empty());
    EXPECT_TRUE(g.GetImportedFonts().empty());
}

TEST(Settings, AuxiliarySourcesInEitherEncoding)
{
    TempFolder temp;
    const fs::path ansi = temp.path() / "ansi.plc";
    const fs::path utf8 = temp.path() / "utf8.plc";
    // Binary mode keeps the line ends as written. A lone E9 byte is not valid UTF-8 and there is
    // no byte order mark, so it must be read as one character, U+00E9. The temporary stream closes
    // at the end of the statement, before the file is read.
    std::ofstream(ansi, std::ios::binary) << "(* Caf\xE9 *)\r\nVAR_GLOBAL x : INT; END_VAR\r\n";
    // The byte order mark EF BB BF marks this file as UTF-8 and must not appear in the text. CE A9
    // is then one character, U+03A9.
    std::ofstream(utf8, std::ios::binary)
        << "\xEF\xBB\xBF(* \xCE\xA9 = 'Ohm' *)\nVAR_GLOBAL s : STRING := 'Gr\xC3\xBC\xC3\x9F'; END_VAR\n";
    Project p;
    std::wstring text = L"before";
    // The old content shows that the text is replaced, not appended to; the second call likewise
    // drops the first file's text.
    ASSERT_TRUE(p.Gen().IncludeAuxPlcSourceCode(text, ansi.wstring()));
    EXPECT_TRUE(text == L"(* Caf\u00e9 *)\r\nVAR_GLOBAL x : INT; END_VAR\r\n") << Narrow(text);
    ASSERT_TRUE(p.Gen().IncludeAuxPlcSourceCode(text, utf8.wstring()));
    EXPECT_TRUE(text == L"(* \u03a9 = 'Ohm' *)\nVAR_GLOBAL s : STRING := 'Gr\u00fc\u00df'; END_VAR\n") << Narrow(text);
    text = L"kept";
    // A file that cannot be read gives false and leaves the caller's text as it was.
    EXPECT_FALSE(p.Gen().IncludeAuxPlcSourceCode(text, (temp.path() / "missing.plc").wstring()));
    EXPECT_EQ(text, L"kept");
}
