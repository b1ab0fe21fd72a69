// The controls of an operator page drawn at zoom 3 into the page window's context with a 6 x 8 bitmap font
// (rasterised here from the desktop's monospace face, in the target's font format): each kind flat, raised
// and sunken, selected and not. The picture is kept as controls-zoom3.png; probes check a bevel's four
// colours and the text colour.
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiTest/FakePageView.h"
#include "QeScreenWidgets/PageButton04.h"
#include "QeScreenWidgets/PageCheckBox.h"
#include "QeScreenWidgets/PageComboBox.h"
#include "QeScreenWidgets/PageEdit.h"
#include "QeScreenWidgets/PageStatic.h"
#include "QeScreenWidgets/PageTextBox.h"
#include "QeTest/GuiTest.h"
#include "os/gui/WxDC.h"

using namespace skevora;

namespace {

std::filesystem::path ShotFolder()
{
    const auto folder = std::filesystem::path(QE_BIN_DIR).parent_path() / "testhome" / "screenwidgets";
    std::filesystem::create_directories(folder);
    return folder;
}

// The printable ASCII characters in cells of 6 x 8 (one band), drawn by the toolkit and kept where dark.
std::unique_ptr<CPageObjFont> RasterFont()
{
    constexpr int w = 6, h = 8;
    std::vector<std::uint8_t> bytes = {w, h, 95, 1, 32};
    wxBitmap bitmap(w, h, 24);
    for (int c = 32; c <= 126; ++c) {
        {
            wxMemoryDC dc(bitmap);
            dc.SetFont(wxFontInfo(wxSize(0, 10)).Family(wxFONTFAMILY_TELETYPE));
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(wxString(wxUniChar(c)), 0, -1);
        }
        const wxImage glyph = bitmap.ConvertToImage();
        for (int x = 0; x < w; ++x) {
            std::uint8_t column = 0;
            for (int y = 0; y < h; ++y)
                if (glyph.GetRed(x, y) < 160)
                    column |= std::uint8_t(1u << y);
            bytes.push_back(column);
        }
    }
    auto font = std::make_unique<CPageObjFont>(L"Target", false);
    EXPECT_TRUE(font->LoadFont(bytes));
    return font;
}

std::uint32_t At(const qe::PixelImage& image, int x, int y)
{
    return image.At(x, y) & 0xFFFFFF;
}

} // namespace

TEST(ControlsPixels, EveryKindFlatRaisedAndSunken)
{
    auto font = RasterFont();
    CPageCodeWnd page;
    page.m_width = 200;
    page.m_height = 120;
    FakePageView view;
    view.page = &page;
    view.grid = {3, 3};
    view.fonts[L"Target"] = font.get();
    view.appearances = {{L"Flat", 0}, {L"Raised", 1}, {L"Sunken", 2}};
    const COLORREF text = qe::RGB(0, 0, 160), face = qe::RGB(230, 230, 230);

    std::vector<std::unique_ptr<CPageCodeObj>> models;
    std::vector<std::unique_ptr<CPageObj>> objects;
    const wchar_t* styles[] = {L"Flat", L"Raised", L"Sunken"};
    for (int row = 0; row < 3; ++row) {
        const int y = 4 + row * 36;
        auto button = std::make_unique<CPageCodeButton04>();
        button->m_name = L"Button";
        button->m_x = 4, button->m_y = y, button->m_width = 40, button->m_height = 14;
        button->m_text = L"Start", button->m_font = L"Target", button->m_style = styles[row];
        button->m_textColour = text, button->m_colour = face, button->m_borderColour = 0;
        auto edit = std::make_unique<CPageCodeEdit>();
        edit->m_name = L"Edit";
        edit->m_x = 52, edit->m_y = y, edit->m_numChars = 6, edit->m_format = L"%5.1f";
        edit->m_font = L"Target", edit->m_style = styles[row], edit->m_textColour = text, edit->m_backColour = 0xFFFFFF;
        edit->m_borderWidth = row == 0 ? 1 : 0, edit->m_borderColour = 0;
        auto check = std::make_unique<CPageCodeCheckBox>();
        check->m_name = L"Check";
        check->m_x = 96, check->m_y = y, check->m_width = 12, check->m_height = 12;
        check->m_style = styles[row], check->m_textColour = text, check->m_backColour = 0xFFFFFF, check->m_borderColour = 0;
        auto combo = std::make_unique<CPageCodeComboBox>();
        combo->m_name = L"Combo";
        combo->m_x = 116, combo->m_y = y, combo->m_numChars = 5, combo->m_font = L"Target", combo->m_style = styles[row];
        combo->m_textColour = text, combo->m_backColour = 0xFFFFFF, combo->m_borderColour = 0;
        auto box = std::make_unique<CPageCodeTextBox>();
        box->m_name = L"Box";
        box->m_x = 160, box->m_y = y, box->m_numChars = 5, box->m_numRows = 2, box->m_font = L"Target";
        box->m_style = styles[row], box->m_textColour = text, box->m_backColour = 0xFFFFFF, box->m_borderColour = 0;
        auto label = std::make_unique<CPageCodeString>();
        label->m_name = L"Label";
        label->m_x = 4, label->m_y = y + 20, label->m_text = L"Belt speed", label->m_font = L"Target";
        label->m_style = styles[row], label->m_textColour = text, label->m_backColour = face;
        objects.push_back(std::make_unique<CPageButton04>());
        models.push_back(std::move(button));
        objects.push_back(std::make_unique<CPageEdit>());
        models.push_back(std::move(edit));
        objects.push_back(std::make_unique<CPageCheckBox>());
        models.push_back(std::move(check));
        objects.push_back(std::make_unique<CPageComboBox>());
        models.push_back(std::move(combo));
        objects.push_back(std::make_unique<CPageTextBox>());
        models.push_back(std::move(box));
        objects.push_back(std::make_unique<CPageStatic>());
        models.push_back(std::move(label));
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        objects[i]->SetViewInterface(&view);
        objects[i]->SetCodeObjData(models[i].get());
        // The middle row selected.
        objects[i]->Select(i >= 6 && i < 12, false);
    }
    qe::PixelImage image(620, 330, qe::PixelOf(qe::RGB(200, 220, 240)));
    qe::CWxDC dc(&image);
    for (auto& object : objects)
        object->Draw(&dc);
    qetest::WriteImage(image, (ShotFolder() / "controls-zoom3.png").string());

    // The raised button (row 1 at y = 40): the window rectangle (12, 120, 132, 162); inner ring white at the top
    // and dark grey at the bottom, outer ring light grey at the top and black at the bottom.
    EXPECT_EQ(At(image, 60, 119), 0xFFFFFFu);
    EXPECT_EQ(At(image, 60, 163), qe::PixelOf(0x606060));
    EXPECT_EQ(At(image, 60, 118), qe::PixelOf(0xC4C4C4));
    EXPECT_EQ(At(image, 60, 164), 0u);
    // Sunken (row 2 at y = 76): the colours swapped.
    EXPECT_EQ(At(image, 60, 227), 0u);
    EXPECT_EQ(At(image, 60, 271), qe::PixelOf(0xC4C4C4));
    EXPECT_EQ(At(image, 60, 226), qe::PixelOf(0x606060));
    EXPECT_EQ(At(image, 60, 272), 0xFFFFFFu);
    // The text cells of the flat button are drawn in its text colour.
    int ink = 0;
    for (int y = 12; y < 54; ++y)
        for (int x = 12; x < 132; ++x)
            ink += At(image, x, y) == qe::PixelOf(text) ? 1 : 0;
    EXPECT_GT(ink, 9 * 10);
}
