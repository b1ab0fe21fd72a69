// The "Graphic Editor" options page's state without a display: the font size and face shown and stored, the
// faces' order, the grid width's text, the colour entries and their fields, and what passes through unchanged.
#include <gtest/gtest.h>

#include "Dravonix/languages/GraphOptions.h"

using namespace graphopt;

TEST(GraphOptions, FontSizeShownAndStored)
{
    struct Case {
        int fontDim;
        int shownEntry;  // index into "5".."26"
        int chosenEntry; // -1: no choice
        int stored;
    } cases[] = {
        {95, 4, -1, 90},   // 95 / 10 = 9: entry "9", stored as 90
        {110, 0, -1, 110}, // no "11": entry "5" shown, FontDim kept
        {80, 3, -1, 80},   {260, 13, -1, 260}, {40, 0, -1, 40},
        {110, 0, 6, 120},  // a chosen size wins
        {95, 4, 99, 90},   // an index out of range changes nothing
    };
    for (const Case& c : cases) {
        CGraphicSettings settings;
        settings.m_fontDim = c.fontDim;
        CGraphOptionsState state(settings, {L"DejaVu Sans"});
        EXPECT_EQ(state.SizeSelection(), c.shownEntry) << c.fontDim;
        if (c.chosenEntry >= 0)
            state.ChooseSize(c.chosenEntry);
        CGraphicSettings out = settings;
        state.Store(out);
        EXPECT_EQ(out.m_fontDim, c.stored) << c.fontDim;
    }
}

TEST(GraphOptions, FaceShownAndStored)
{
    const std::vector<std::wstring> faces = {L"Noto Sans", L"DejaVu Sans", L"dejavu serif", L"DejaVu Sans", L"",
                                             L"Cantarell"};
    EXPECT_EQ(SortedFaces(faces),
              (std::vector<std::wstring>{L"Cantarell", L"DejaVu Sans", L"dejavu serif", L"Noto Sans"}));
    struct Case {
        const wchar_t* stored;
        int shown;
        const wchar_t* chosen; // null: no choice
        const wchar_t* written;
    } cases[] = {
        {L"dejavu sans", 1, nullptr, L"DejaVu Sans"}, // found without regard to case, the list's spelling taken
        {L"Arial", 0, nullptr, L"Arial"},             // not on this screen: entry 0 shown, the stored face kept
        {L"", 0, nullptr, L""},
        {L"Arial", 0, L"Noto Sans", L"Noto Sans"},    // a face picked replaces it
    };
    for (const Case& c : cases) {
        CGraphicSettings settings;
        settings.m_fontName = c.stored;
        CGraphOptionsState state(settings, faces);
        EXPECT_EQ(state.FaceSelection(), c.shown) << c.stored;
        if (c.chosen)
            for (std::size_t i = 0; i < state.Faces().size(); ++i)
                if (state.Faces()[i] == c.chosen)
                    state.ChooseFace(int(i));
        CGraphicSettings out = settings;
        state.Store(out);
        EXPECT_EQ(out.m_fontName, c.written) << c.stored;
    }
    // Without any face the page still keeps the stored one.
    CGraphicSettings settings;
    CGraphOptionsState none(settings, {});
    none.ChooseFace(0);
    CGraphicSettings out;
    out.m_fontName = L"x";
    none.Store(out);
    EXPECT_EQ(out.m_fontName, L"Arial");
}

TEST(GraphOptions, GridWidthText)
{
    struct Case {
        const wchar_t* text;
        bool taken;
        int width;
    } cases[] = {
        {L"120", true, 120}, {L"1", true, 1},       {L"0", false, 200},   {L"", false, 200},
        {L"-5", false, 200}, {L"12a", false, 200},  {L"9999999", false, 200}, {L"007", true, 7},
    };
    for (const Case& c : cases) {
        CGraphicSettings settings;
        CGraphOptionsState state(settings, {});
        EXPECT_EQ(state.SetGridWidthText(c.text), c.taken) << c.text;
        CGraphicSettings out;
        state.Store(out);
        EXPECT_EQ(out.m_gridWidth, c.width) << c.text;
    }
}

TEST(GraphOptions, ColorEntriesEditTheirFieldOnly)
{
    CGraphicSettings settings;
    settings.SetColors(true);
    settings.m_gridColor = 0x123456;
    CGraphOptionsState state(settings, {L"DejaVu Sans"});
    // The picker stays disabled and a pick does nothing until an entry is selected.
    EXPECT_FALSE(state.IsPickerEnabled());
    state.PickColor(0x0000FF);
    CGraphicSettings unchanged = settings;
    state.Store(unchanged);
    for (std::size_t i = 0; i < CGraphicSettings::kColorCount; ++i)
        EXPECT_EQ(unchanged.ColorAt(i), settings.ColorAt(i)) << i; // the network grid colour among them
    EXPECT_EQ(ColorEntryAt(12).text, std::wstring(L"Block I/O element colors"));
    EXPECT_EQ(ColorEntryAt(16).stringId, 201u);
    state.SelectColor(12);
    EXPECT_TRUE(state.IsPickerEnabled());
    EXPECT_EQ(state.ColorOf(12), settings.m_varColor);
    state.PickColor(0xFF0000AB);
    CGraphicSettings out = settings;
    state.Store(out);
    for (std::size_t i = 0; i < CGraphicSettings::kColorCount; ++i) {
        if (CGraphicSettings::kColorKeys[i].member == &CGraphicSettings::m_varColor)
            EXPECT_EQ(out.ColorAt(i), 0x0000ABu);
        else
            EXPECT_EQ(out.ColorAt(i), settings.ColorAt(i)) << i;
    }
    state.SelectColor(17);
    EXPECT_FALSE(state.IsPickerEnabled());
}
