// The option pages' rules on a profile of their own: defaults, a size not offered kept, colours written back,
// the language rows and the code written for the default.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "os/Profile.h"
#include "text/model/EditorOptions.h"

namespace {

struct TempProfile {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("editoroptions-" + std::to_string(::getpid()) + ".ini");
    qe::Profile profile{file};
    ~TempProfile() { std::filesystem::remove(file); }
};

TEST(EditorOptions, FontsSizesAndColors)
{
    TempProfile temp;
    CTextEditorOptions options;
    options.Load(temp.profile);
    EXPECT_EQ(options.codeFont, L"Courier");
    EXPECT_EQ(options.codeSize, 8); // the page's default; the editors' own is 10
    EXPECT_EQ(options.varFont, L"Arial");
    ASSERT_EQ(options.colors.size(), 11u);
    EXPECT_EQ(options.colors[0].color, 0xFFFFFFu); // light background

    temp.profile.WriteInt(L"Settings", L"TxtFontDim", 130);
    options.Load(temp.profile);
    EXPECT_EQ(CTextEditorOptions::SizeRow(options.codeSize), 0); // 13 is not offered: the first row shows
    options.colors[2].color = 0x123456;
    options.Store(temp.profile);
    EXPECT_EQ(temp.profile.GetInt(L"Settings", L"TxtFontDim", 0), 130); // written back unchanged
    EXPECT_EQ(temp.profile.GetInt(L"GraphicSettings", L"SourceTextEditorKeywordColor", 0), 0x123456);
    EXPECT_EQ(CTextEditorOptions::SizeRow(14), 5);
}

TEST(EditorOptions, LanguageRows)
{
    TempProfile temp;
    CLanguageOptions languages;
    languages.Fill({}, L"");
    EXPECT_FALSE(languages.Loaded());
    EXPECT_FALSE(languages.Select(temp.profile, L"Settings", L"Language"));
    languages.Fill({{L"de", L"Deutsch"}, {L"fr", L"Francais"}}, L"fr");
    ASSERT_EQ(languages.Rows().size(), 3u);
    EXPECT_EQ(languages.Rows()[1].text, L"de - Deutsch");
    EXPECT_EQ(languages.selection, 2);
    EXPECT_TRUE(languages.Select(temp.profile, L"Settings", L"Language"));
    EXPECT_EQ(temp.profile.GetString(L"Settings", L"Language", L"?"), L"fr");
    languages.selection = 0; // "Default [ English ]" writes an empty code
    EXPECT_TRUE(languages.Select(temp.profile, L"Settings", L"Language"));
    EXPECT_EQ(temp.profile.GetString(L"Settings", L"Language", L"?"), L"");
}

} // namespace
