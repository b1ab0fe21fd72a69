// The program options' values in the profile: font sizes in tenths of a point, the interval as a number, the
// merge page's texts, codes and stored names.
#include <gtest/gtest.h>

#include "Dravonix/projectui/core/ProgramOptions.h"
#include "Dravonix/tree/core/ImportMergeRules.h"
#include "QeTest/TempFolder.h"
#include "os/Profile.h"

using namespace prgopt;

TEST(ProgramOptions, GeneralValuesRoundTripWithTheStoredSizes)
{
    TempFolder folder;
    qe::Profile profile(folder.path() / "p.ini");
    // Defaults of an empty profile.
    CGeneralValues values = LoadGeneral(profile);
    EXPECT_TRUE(values.autosave);
    EXPECT_EQ(values.autosaveTime, L"1");
    EXPECT_EQ(values.maxPrevious, L"10");
    EXPECT_EQ(values.toolSize, 8);
    EXPECT_EQ(values.outFont, L"Courier");
    EXPECT_EQ(values.outSize, 10);
    // Stored sizes without an item: 95 shows "9" and writes 90; 75 shows the first item and writes 70 back.
    struct Case {
        int stored, item, written;
    };
    for (const Case& c : {Case{95, 1, 90}, Case{75, -1, 70}, Case{240, 10, 240}, Case{80, 0, 80}}) {
        profile.WriteInt(L"Settings", L"ToolFontDim", c.stored);
        profile.WriteInt(L"Settings", L"OutWFontDim", c.stored * 2);
        values = LoadGeneral(profile);
        EXPECT_EQ(SizeItem(values.toolSize), c.item) << c.stored;
        StoreGeneral(profile, values);
        EXPECT_EQ(profile.GetInt(L"Settings", L"ToolFontDim", 0), c.written) << c.stored;
        EXPECT_EQ(profile.GetInt(L"Settings", L"OutWFontDim", 0), c.stored * 2 / 10 * 10) << c.stored;
    }
    // A chosen output size is stored × 10, like the tool size; the interval as a number, the versions as typed.
    values.outSize = 14;
    values.autosaveTime = L"abc";
    values.maxPrevious = L"7";
    values.toolFont = L"";
    values.autosave = false;
    StoreGeneral(profile, values);
    EXPECT_EQ(profile.GetInt(L"Settings", L"OutWFontDim", 0), 140);
    EXPECT_EQ(profile.GetInt(L"Settings", L"AutosaveTime", -1), 0);
    EXPECT_EQ(profile.GetString(L"Settings", L"MaxPreviousVersions", L""), L"7");
    EXPECT_EQ(profile.GetInt(L"Settings", L"EnableAutosave", -1), 0);
    EXPECT_TRUE(profile.HasKey(L"Settings", L"ToolFontName"));
}

TEST(ProgramOptions, NumbersFacesAndTheThemeSwitch)
{
    EXPECT_EQ(NumberOf(L" 12min"), 12);
    EXPECT_EQ(NumberOf(L"-3"), -3);
    EXPECT_EQ(NumberOf(L""), 0);
    EXPECT_EQ(NumberOf(L"x5"), 0);
    EXPECT_GT(NumberOf(L"99999999999999999999"), 0); // no overflow
    const std::vector<std::wstring> faces = {L"- Use system font -", L"DejaVu Sans", L"Courier"};
    EXPECT_EQ(FaceItem(faces, L"courier"), 2);
    EXPECT_EQ(FaceItem(faces, L"Missing"), -1);
    EXPECT_TRUE(DarkThemeOffered(L"TRUE"));
    EXPECT_FALSE(DarkThemeOffered(L"1"));
    EXPECT_FALSE(DarkThemeOffered(L""));
}

TEST(ProgramOptions, MergeTextsCodesAndStoredNames)
{
    for (int code = 0; code <= 4; ++code)
        EXPECT_EQ(ActionOfText(ActionText(code)), code);
    EXPECT_EQ(ActionOfText(L"whatever"), CImportMergeRules::GetExternal);
    EXPECT_EQ(MergeCombos()[4].choices.size(), 2u);

    TempFolder folder;
    qe::Profile profile(folder.path() / "p.ini");
    profile.WriteInt(L"Import merge", L"enabled", 1);
    profile.WriteString(L"Import merge", L"variable_exists", L"no_such_action"); // unknown: ask
    profile.WriteString(L"Import merge", L"other_plc_obj_exists", L"get_external");
    CMergeValues values = LoadMerge(profile);
    EXPECT_TRUE(values.enabled);
    EXPECT_EQ(ActionText(values.actions[2]), L"Ask for action");
    EXPECT_EQ(ActionText(values.actions[1]), L"Take from library");
    EXPECT_EQ(ActionText(values.actions[4]), L"Do nothing"); // pasted mapped variable's default
    // Disabled: all five actions are still written, and "enabled" 0.
    values.enabled = false;
    values.actions = {CImportMergeRules::AutoRename, CImportMergeRules::GetExternal, CImportMergeRules::AutoRename,
                      CImportMergeRules::AutoRealloc, CImportMergeRules::AutoRealloc};
    StoreMerge(profile, values);
    EXPECT_EQ(profile.GetInt(L"Import merge", L"enabled", -1), 0);
    EXPECT_EQ(profile.GetString(L"Import merge", L"diff_type_obj_exists"), L"autorename");
    EXPECT_EQ(profile.GetString(L"Import merge", L"other_plc_obj_exists"), L"get_external");
    EXPECT_EQ(profile.GetString(L"Import merge", L"variable_exists"), L"autorename");
    EXPECT_EQ(profile.GetString(L"Import merge", L"variable_overlaps"), L"autorealloc");
    EXPECT_EQ(profile.GetString(L"Import merge", L"pasted_mapped_var"), L"autorealloc");
    CImportMergeRules rules;
    rules.Load(profile);
    EXPECT_EQ(rules.variableOverlaps, CImportMergeRules::AutoRealloc);
}
