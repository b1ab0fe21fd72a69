#include "Dravonix/shell/core/ShellStrings.h"

#include <gtest/gtest.h>

#include "QeProjectCore/store/CustomOption.h"

TEST(ShellStrings, ProgramStringsAndFormats)
{
    EXPECT_EQ(LoadTranslatedString(shellstr::kCatalogFolder), L"..\\..\\Catalog");
    EXPECT_EQ(FormatTranslatedString(shellstr::kCantOpenFile, nullptr, std::wstring(L"/p/belt.rsm")),
              L"Can't open file : /p/belt.rsm.");
    // A string that is no format for the arguments comes back as it stands instead of failing.
    EXPECT_EQ(FormatTranslatedString(shellstr::kCatalogFolder, nullptr, 5), L"..\\..\\Catalog");
    EXPECT_EQ(LoadTranslatedString(59999), L"");
}

TEST(ShellStrings, CustomisationStringsMakeXmlProjectsTheDefault)
{
    InitCustomisationStrings();
    EXPECT_EQ(CCustomOption::GetDefaultExtension(), L".plcprj");
    EXPECT_EQ(CCustomOption::GetSingleFileExt(), L".ppjs");
    EXPECT_EQ(CCustomOption::GetLibFileExt(), L".pll");
    EXPECT_FALSE(CCustomOption::HasCustomFileExt());
}
