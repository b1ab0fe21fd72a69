// Lines, rectangles and a custom control drawn at zoom 3 into the window context of the page window (a CWxDC
// over pixels of ours, wide pens through the toolkit): the picture is kept as shapes-zoom3.png in the shot
// folder for review; probes check the fill, the frames, the hatch and the grid-coloured frame.
#include <filesystem>

#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiTest/FakePageView.h"
#include "QeScreenWidgets/PageCustomCtrl.h"
#include "QeScreenWidgets/PageLine.h"
#include "QeScreenWidgets/PageRect.h"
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

constexpr std::uint32_t Pixel(qe::COLORREF c)
{
    return qe::PixelOf(c);
}

// The toolkit's drawing leaves an alpha byte in the pixels it touched.
std::uint32_t At(const qe::PixelImage& image, int x, int y)
{
    return image.At(x, y) & 0xFFFFFF;
}

} // namespace

TEST(ShapesPixels, LinesRectanglesAndACustomControlAtZoom3)
{
    CPageCodeWnd page;
    page.m_width = 120;
    page.m_height = 70;
    FakePageView view;
    view.page = &page;
    view.grid = {3, 3};
    view.gridColour = qe::RGB(0, 0, 160);

    CPageCodeLine lineModel;
    lineModel.m_name = L"Rule";
    lineModel.m_x = 4, lineModel.m_y = 6, lineModel.m_x2 = 110, lineModel.m_y2 = 6;
    lineModel.m_borderWidth = 2;
    lineModel.m_borderColour = qe::RGB(200, 0, 0);
    CPageCodeRect filledModel;
    filledModel.m_name = L"Filled";
    filledModel.m_x = 4, filledModel.m_y = 14, filledModel.m_width = 30, filledModel.m_height = 20;
    filledModel.m_borderWidth = 1;
    filledModel.m_borderColour = qe::RGB(0, 0, 0);
    filledModel.m_fillColour = qe::RGB(0, 160, 0);
    filledModel.m_transparent = L"FALSE";
    CPageCodeRect clearModel;
    clearModel.m_name = L"Clear";
    clearModel.m_x = 40, clearModel.m_y = 14, clearModel.m_width = 30, clearModel.m_height = 20;
    clearModel.m_borderWidth = 1;
    clearModel.m_borderColour = qe::RGB(0, 0, 200);
    clearModel.m_transparent = L"TRUE";
    CPageCodeRect selectedModel;
    selectedModel.m_name = L"Picked";
    selectedModel.m_x = 4, selectedModel.m_y = 42, selectedModel.m_width = 30, selectedModel.m_height = 20;
    selectedModel.m_borderWidth = 2;
    selectedModel.m_borderColour = qe::RGB(0, 0, 0);
    selectedModel.m_fillColour = qe::RGB(255, 255, 0);
    selectedModel.m_transparent = L"FALSE";
    CPageCodeCustomCtrl customModel;
    customModel.m_name = L"Gauge";
    customModel.m_x = 80, customModel.m_y = 14, customModel.m_width = 32, customModel.m_height = 32;

    CPageLine line;
    CPageRect filled, clear, selected;
    CPageCustomCtrl custom;
    const std::pair<CPageObj*, CPageCodeObj*> objects[] = {
        {&line, &lineModel}, {&filled, &filledModel}, {&clear, &clearModel}, {&selected, &selectedModel},
        {&custom, &customModel}};
    for (const auto& [obj, model] : objects) {
        obj->SetViewInterface(&view);
        obj->SetCodeObjData(model);
    }
    selected.Select(true, false);

    qe::PixelImage image(360, 210, 0xFFFFFF);
    qe::CWxDC dc(&image);
    for (const auto& [obj, model] : objects)
        obj->Draw(&dc);
    qetest::WriteImage(image, (ShotFolder() / "shapes-zoom3.png").string());

    // The filled rectangle: green inside, a black frame 3 pixels wide on its edge lines.
    EXPECT_EQ(At(image, 50, 70), Pixel(qe::RGB(0, 160, 0)));
    EXPECT_EQ(At(image, 12, 70), 0u);
    // The transparent one: white inside, a blue frame.
    EXPECT_EQ(At(image, 160, 70), 0xFFFFFFu);
    EXPECT_EQ(At(image, 120, 70), Pixel(qe::RGB(0, 0, 200)));
    // The line: red, 6 pixels thick around y = 18.
    EXPECT_EQ(At(image, 150, 18), Pixel(qe::RGB(200, 0, 0)));
    EXPECT_EQ(At(image, 150, 10), 0xFFFFFFu);
    // The custom control: a frame in the grid colour, a black hatch down from left to right inside.
    EXPECT_EQ(At(image, 240, 60), Pixel(qe::RGB(0, 0, 160)));
    EXPECT_EQ(At(image, 335, 60), Pixel(qe::RGB(0, 0, 160)));
    int ink = 0, diagonal = 0;
    for (int y = 50; y < 130; ++y)
        for (int x = 250; x < 330; ++x)
            if (At(image, x, y) == 0) {
                ++ink;
                diagonal += ((x - y) & 7) == 0 ? 1 : 0;
            }
    EXPECT_GT(ink, 700);
    EXPECT_EQ(diagonal, ink);
    // The selected rectangle is marked by a dotted frame on its edge: every other pixel of its black top edge
    // line inverted.
    int marked = 0;
    for (int x = 14; x < 100; ++x)
        marked += At(image, x, 126) == 0xFFFFFFu ? 1 : 0;
    EXPECT_GT(marked, 30);
}
