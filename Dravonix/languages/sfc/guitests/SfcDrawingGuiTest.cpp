// The fixture chart drawn on the toolkit's drawing context: steps, branches, conditions and the jump as the
// view will paint them; the picture is kept for a look and probed.
#include <gtest/gtest.h>

#include <wx/image.h>

#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeTest/GuiTest.h"
#include "os/gui/WxDC.h"

using namespace sfctest;

namespace {
class PixelView : public CGraphManagerViewIntf {
public:
    explicit PixelView(qe::CDC* dc) : m_dc(dc) {}
    qe::CDC* GetViewDC() override { return m_dc; }

private:
    qe::CDC* m_dc;
};
} // namespace

TEST(SfcDrawingOnScreen, TheFixtureChartPaints)
{
    wxInitAllImageHandlers();
    qe::PixelImage image(560, 1000, 0xFFFFFF);
    qe::CWxDC dc(&image);
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    PixelView view(&dc);
    CSFCManager engine(&profile);
    engine.SetViewCallback(&view);
    engine.SetMeasureContext(&dc);
    engine.SetFont(100, L"Sans");
    ASSERT_TRUE(engine.OpenBody(FixtureBody(false), nullptr));
    CNetworkWnd* net = engine.GetNetworkAt(0);
    dc.FillSolidRect(qe::CRect(0, 0, image.width, image.height), engine.BkgndGridColor());
    for (CConnection* wire : *engine.GetConnectionList(net))
        wire->DrawConnection(&dc);
    CGraphBlock* fill = nullptr;
    for (CGraphBlock* block : *engine.GetBlockList(net)) {
        if (block->GetText() == L"Fill") {
            block->Select(1);
            fill = block;
        }
        block->Draw(&dc, 0);
    }
    ASSERT_TRUE(fill);
    const std::filesystem::path out = std::filesystem::path(QE_BIN_DIR).parent_path() / "testhome" / "sfc_chart.png";
    std::filesystem::create_directories(out.parent_path());
    EXPECT_TRUE(qe::ToWxImage(image, qe::CRect(0, 0, image.width, image.height)).SaveFile(out.string(), wxBITMAP_TYPE_PNG));
    // A step's body: the block colour; the selected step's: its darker shade.
    const qe::CSize cell = engine.GetGridCellSize();
    auto bodyPixel = [&](CGraphBlock* step) {
        const qe::CPoint p = step->GetPixelPos();
        return image.At(p.x + 12, p.y + cell.cx / 2 + cell.cy * 3);
    };
    EXPECT_EQ(bodyPixel(engine.FindObjectByRef(net, L"ACT:A") ? static_cast<CGraphBlock*>(engine.FindObjectByRef(net, L"ACT:A")) : nullptr),
              qe::PixelOf(engine.SFCBlockColor()));
    EXPECT_EQ(bodyPixel(fill), qe::PixelOf(SfcSelectedShade(engine.SFCBlockColor())));
}
