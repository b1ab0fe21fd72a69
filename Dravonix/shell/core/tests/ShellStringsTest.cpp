/*
 * Checks how the shell's string ids turn into text, plain or with arguments, with and without a
 * loaded dictionary. The dictionary is consulted at each read, so loading or unloading it takes
 * effect with the next one.
 */
#include "Dravonix/shell/core/ShellStrings.h"

#include <gtest/gtest.h>

#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeTest/TempFolder.h"

TEST(ShellStrings, ProgramStringsAndFormats)
{
    EXPECT_EQ(LoadTranslatedString(shellstr::kCatalogFolder), L"..\\..\\Catalog");
    EXPECT_EQ(FormatTranslatedString(shellstr::kCantOpenFile, nullptr, std::wstring(L"/p/belt.rsm")),
              L"Can't open file : /p/belt.rsm.");
    // A string that is no format for the arguments comes back as it stands instead of failing.
    EXPECT_EQ(FormatTranslatedString(shellstr::kCatalogFolder, nullptr, 5), L"..\\..\\Catalog");
    // An id without a string gives an empty text.
    EXPECT_EQ(LoadTranslatedString(59999), L"");
}

TEST(ShellStrings, CustomisationStringsMakeXmlProjectsTheDefault)
{
    // This must run before the extensions are read, since it is what sets them.
    InitCustomisationStrings();
    EXPECT_EQ(CCustomOption::GetDefaultExtension(), L".plcprj");
    EXPECT_EQ(CCustomOption::GetSingleFileExt(), L".ppjs");
    EXPECT_EQ(CCustomOption::GetLibFileExt(), L".pll");
    EXPECT_FALSE(CCustomOption::HasCustomFileExt());
}

TEST(ShellStrings, TheDictionaryTranslatesEveryRead)
{
    TempFolder temp;
    // A tab separates the original from its translation, and %s stays in both for the argument.
    // The literal is split because the f after \xB6 would otherwise be read as another hex digit.
    temp.Write("lang-de.dict", "Can't open file : %s.\tDatei %s kann nicht ge\xC3\xB6"
                               "ffnet werden.\n");
    {
        CDictionaryMng dictionary(temp.path());
        ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
        EXPECT_EQ(FormatTranslatedString(shellstr::kCantOpenFile, nullptr, std::wstring(L"a.rsm")),
                  L"Datei a.rsm kann nicht ge\u00f6ffnet werden.");
        EXPECT_EQ(LoadTranslatedString(shellstr::kCatalogFolder), L"..\\..\\Catalog"); // no translation
        dictionary.Unload();
        // No cache: without the dictionary the next read is untranslated again.
        EXPECT_EQ(LoadTranslatedString(shellstr::kCantOpenFile), L"Can't open file : %s.");
    }
}
