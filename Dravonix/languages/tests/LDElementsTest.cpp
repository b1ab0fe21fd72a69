// The ladder elements on the LD engine: kind tables, geometry and the name band, pins, rails, model exchange.
#include <gtest/gtest.h>

#include <memory>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LDManager.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/ImageDC.h"
#include "os/Profile.h"

namespace {
// A cell of 20 by 20 pixels, whatever the font.
struct Scale : CLDScaleProvider {
    qe::CSize GetCellSize() const override { return {20, 20}; }
    double GetZoom() const override { return 1.0; }
};

// Pixels without text: an element's symbol and frame as the screen gets them.
class PixelDC : public qe::CImageDC {
public:
    using CImageDC::CImageDC;
    std::unique_ptr<qe::CDC> CreateCompatibleDC() const override { return std::make_unique<PixelDC>(nullptr); }
    void DevText(qe::CPoint, std::wstring_view, const qe::DevFont&, qe::COLORREF, std::optional<unsigned>) override {}
    qe::CSize DevTextExtent(const qe::DevFont&, std::wstring_view text) const override
    {
        return {int(text.size()) * 8, 16};
    }
    qe::TEXTMETRIC DevTextMetrics(const qe::DevFont&) const override
    {
        qe::TEXTMETRIC m;
        m.tmHeight = 16;
        m.tmAscent = 12;
        m.tmDescent = 4;
        m.tmAveCharWidth = m.tmMaxCharWidth = 8;
        return m;
    }
};

struct PixelView : CGraphManagerViewIntf {
    qe::PixelImage screen{200, 120};
    PixelDC dc{&screen};
    qe::CDC* GetViewDC() override { return &dc; }
};

struct Fixture {
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    Scale scale;
    CLDManager engine{&profile};
    Fixture() { engine.SetScaleProvider(&scale); }
    template <class T> std::unique_ptr<T> Element(const std::wstring& name, int x, int y, int kind = 0)
    {
        auto e = std::make_unique<T>();
        e->SetOwner(&engine);
        EXPECT_TRUE(e->Create(nullptr, name, x, y, 1, kind));
        e->CreatePinsFromDefinition(nullptr);
        return e;
    }
};
} // namespace

TEST(LDElements, KindTables)
{
    Fixture f;
    struct Case {
        bool coil;
        int from, next;
    };
    for (Case c : {Case{false, 0, 1}, {false, 2, 3}, {false, 3, 0}, {true, 3, 4}, {true, 4, 5}, {true, 5, 0}}) {
        std::unique_ptr<CLDElement> e;
        if (c.coil)
            e = f.Element<CGraphCoil>(L"x", 3, 3, c.from);
        else
            e = f.Element<CGraphContact>(L"x", 3, 3, c.from);
        e->NextKind();
        EXPECT_EQ(e->GetKind(), c.next) << c.coil << " " << c.from;
    }
    auto coil = f.Element<CGraphCoil>(L"x", 3, 3, LDKIND_SET);
    EXPECT_EQ(coil->GetKindText(), L"Type: SET");
    auto contact = f.Element<CGraphContact>(L"x", 3, 3, 17);
    EXPECT_EQ(contact->GetKindText(), L"Type: NORMAL");
    contact->SetKind(LDKIND_NEGATED);
    EXPECT_EQ(contact->GetKindText(), L"Type: CLOSED");
}

TEST(LDElements, GeometryNameBandAndRightColumn)
{
    Fixture f;
    auto contact = f.Element<CGraphContact>(L"Motor", 4, 3);
    EXPECT_EQ(contact->GetWindowRect(), qe::CRect(0, 0, 40, contact->GetCharCell().cy));
    EXPECT_EQ(contact->GetPixelPos().x, 80);
    // The body's middle lies on the row line.
    EXPECT_EQ(contact->GetPixelPos().y + contact->GetBodyRect().Height() / 2, 60);
    const int hh = contact->GetCharCell().cy / 2;
    EXPECT_EQ(contact->GetBodyRect().left, 20 - hh - 1);
    auto coil0 = f.Element<CGraphCoil>(L"Motor", 4, 3);
    EXPECT_EQ(coil0->GetBodyRect().left, 20 - hh - 2);
    EXPECT_EQ(coil0->GetAttachPoint(), qe::CPoint(4, 3));
    // A name whose band reaches 20 to 39 pixels past the window: one column more for a contact only.
    std::wstring name = L"A";
    bool found = false;
    for (int i = 0; i < 60 && !found; ++i, name += L"W") {
        auto c = f.Element<CGraphContact>(name, 4, 3);
        const int past = c->GetNameBand().right - (c->GetPixelPos().x + 40);
        if (past >= 20 && past < 40) {
            found = true;
            EXPECT_EQ(c->GetRight(), 4 + 3) << past;
            auto coil = f.Element<CGraphCoil>(name, 4, 3);
            EXPECT_EQ(coil->GetRight(), 4 + 2);
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(contact->GetRight(), 6); // a short name stays within the window
    // Moving moves both pins by the same columns.
    contact->MoveTo(7, 3);
    EXPECT_EQ(contact->PinByName(L"I")->GetGridPos(), qe::CPoint(7, 3));
    EXPECT_EQ(contact->PinByName(L"O")->GetGridPos(), qe::CPoint(9, 3));
}

TEST(LDElements, PinsAreFoundByPointing)
{
    Fixture f;
    auto contact = f.Element<CGraphContact>(L"a", 4, 3);
    const int row = 3 * 20 - contact->GetPixelPos().y; // the row line in block-window pixels
    EXPECT_EQ(contact->PinFromPoint(3, row), contact->PinByName(L"I"));
    EXPECT_EQ(contact->PinFromPoint(37, row), contact->PinByName(L"O"));
    EXPECT_EQ(contact->PinFromPoint(20, row + 5), nullptr);
}

TEST(LDElements, RailsLineAndPins)
{
    Fixture f;
    CNetworkWnd* network = f.engine.AddNetwork(nullptr, GRAPHINSERT_END, 40, 10, 0, true);
    CGraphPwrRail left;
    left.SetOwner(&f.engine);
    ASSERT_TRUE(left.CreateAt(5, 0, nullptr, nullptr, 0));
    left.SetNetwork(network);
    EXPECT_EQ(left.GetPixelPos(), qe::CPoint(0, 0));
    EXPECT_EQ(left.GetLineX(), 10);
    EXPECT_EQ(left.GetHeight(), 10 * 20);
    CConnection wire;
    ASSERT_TRUE(left.AttachConnection(&wire, 5, 3));
    EXPECT_EQ(left.GetPin(0)->GetGridPos(), qe::CPoint(1, 3));
    EXPECT_EQ(left.GetPin(0)->GetDirection(), PINDIR_OUTPUT);
    EXPECT_EQ(wire.Source().object, left.GetPin(0));
    EXPECT_EQ(left.GetPinName(0), L"0");

    CGraphPwrRail right;
    right.SetOwner(&f.engine);
    ASSERT_TRUE(right.CreateAt(30, 0, nullptr, nullptr, 1));
    CConnection other;
    ASSERT_TRUE(right.AttachConnection(&other, 30, 3));
    EXPECT_EQ(right.GetPixelPos(), qe::CPoint(600, 0));
    right.MoveTo(34, 5);
    EXPECT_EQ(right.GetGridPos(), qe::CPoint(34, 0));
    EXPECT_EQ(right.GetPin(0)->GetGridPos(), qe::CPoint(34, 3));
    EXPECT_EQ(right.GetPin(0)->GetDirection(), PINDIR_INPUT);
    EXPECT_EQ(right.GetPinDirection(7), 0);
    EXPECT_EQ(right.GetPinName(7), L"");
    EXPECT_FALSE(right.AttachConnection(nullptr, 34, 5));
    // The wires go before the rails that hold their pins.
    left.GetPin(0)->DetachConnection();
    right.GetPin(0)->DetachConnection();
}

TEST(LDElements, ModelExchange)
{
    Fixture f;
    // A model coil is refused by the contact.
    CPlcLDCoil coilModel;
    coilModel.SetIdentity(L"CL:1");
    CGraphContact contact;
    contact.SetOwner(&f.engine);
    EXPECT_FALSE(contact.CreateFromModel(nullptr, &coilModel, 0));
    EXPECT_EQ(contact.GetPinCount(), 0);
    // An empty name reads "?", and an open input writes wire type 0.
    auto unnamed = f.Element<CGraphContact>(L"", 3, 3, LDKIND_NEGATIVE);
    EXPECT_EQ(unnamed->GetText(), L"?");
    CPlcLDContact model;
    ASSERT_TRUE(unnamed->ToPlcObject(&model));
    EXPECT_EQ(model.GetText(), L"?");
    EXPECT_EQ(model.GetIdentity(), L"CN:1");
    EXPECT_EQ(model.GetKind(), LDKIND_NEGATIVE);
    ASSERT_EQ(model.GetInputs().size(), 1u);
    auto* in = static_cast<CPlcFBDPin*>(model.GetInputs()[0]);
    EXPECT_EQ(in->GetPinName(), L"I");
    EXPECT_EQ(in->GetWireType(), 0);
    EXPECT_EQ(in->GetWire(), 0u);
    // Read back: number, kind, name and position.
    CGraphContact back;
    back.SetOwner(&f.engine);
    ASSERT_TRUE(back.CreateFromModel(nullptr, &model, model.GetKind()));
    EXPECT_EQ(back.GetNumber(), 1);
    EXPECT_EQ(back.GetKind(), LDKIND_NEGATIVE);
    EXPECT_EQ(back.GetGridPos(), qe::CPoint(3, 3));
    EXPECT_EQ(back.PinByName(L"O")->GetGridPos(), qe::CPoint(5, 3));
}

TEST(LDElements, SelectionIsDrawnAroundTheSymbol)
{
    // A selected contact keeps its symbol on the grid's background, drawn in the selection colour, with a frame
    // in that colour just outside it; unselected, nothing of that colour is drawn.
    Fixture f;
    PixelView view;
    f.engine.SetViewCallback(&view);
    const std::uint32_t background = qe::PixelOf(f.engine.BkgndGridColor());
    const std::uint32_t selection = qe::PixelOf(f.engine.SelConnectionColor());
    ASSERT_NE(background, selection);
    auto contact = f.Element<CGraphContact>(L"Motor", 2, 3);
    const qe::CPoint at = contact->GetPixelPos();
    const qe::CRect local = contact->GetBodyRect();
    const qe::CRect body(local.left + at.x, local.top + at.y, local.right + at.x, local.bottom + at.y);
    auto count = [&](const qe::CRect& area, std::uint32_t colour) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += view.screen.Contains(x, y) && view.screen.At(x, y) == colour;
        return n;
    };
    for (bool selected : {false, true}) {
        view.screen = qe::PixelImage(200, 120, 0x123456);
        contact->Select(selected ? 1 : 0);
        contact->Draw(&view.dc, 0);
        // Most of the body is background either way: the symbol is not hidden under a filled box.
        EXPECT_GT(count(body, background), body.Width() * body.Height() / 2) << selected;
        // The symbol's bars are in the selection colour when selected, in the ladder's colour when not.
        EXPECT_EQ(count(body, selection) >= 2 * body.Height(), selected);
        EXPECT_EQ(count(body, qe::PixelOf(f.engine.ObjectLDColor())) >= 2 * body.Height(), !selected);
        // The frame's left edge lies left of the body, crossed only by the wire at the row line.
        const qe::CRect frameLeft(body.left - 3, body.top, body.left - 2, body.bottom);
        if (selected)
            EXPECT_GE(count(frameLeft, selection), body.Height() - 1);
        else
            EXPECT_EQ(count(frameLeft, selection), 0);
    }
    f.engine.SetViewCallback(nullptr);
}
