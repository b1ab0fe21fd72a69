// The block kinds of FBD networks on a device whose text is 9 pixels a character and 16 high: geometry as
// tables, pins found by pointing, the pins of calls and their input counts, and every kind through its model
// element and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "GraphFixtures.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

using namespace graphtest;

namespace {
// Expected widths and heights below are worked out from these two numbers, so changing either one
// changes the pixel figures in nearly all of the geometry tests.
constexpr int kAw = 9;  // character width
constexpr int kAh = 16; // character height

// Each text drawn with the bottom of the clip it was drawn in (device pixels), in the order drawn.
std::vector<std::pair<std::wstring, int>> g_textClips;

// A recording context with a fixed pitch, so text measures the same on every machine. Each memory
// context made from it gets this context's memoryRecords as its sink, which lets a test read what
// went into a cached image after that context is gone.
class PitchDC : public qe::CRecordingDC {
public:
    explicit PitchDC(std::vector<std::string>* sink = nullptr) : m_sink(sink) {}
    ~PitchDC() override
    {
        // The records move to the sink at destruction, so drawing done in a memory context becomes
        // visible to a test once the block has dropped that context. The sink must outlive it.
        if (m_sink)
            m_sink->insert(m_sink->end(), Records().begin(), Records().end());
    }
    // What was drawn into cached images (the memory contexts made from this one).
    mutable std::vector<std::string> memoryRecords;
    // The method is const, hence the mutable sink. A memory context made from another memory
    // context reports to that one's own list, not to the outermost context.
    std::unique_ptr<qe::CDC> CreateCompatibleDC() const override { return std::make_unique<PitchDC>(&memoryRecords); }
    qe::CSize DevTextExtent(const qe::DevFont&, std::wstring_view text) const override
    {
        // Length times 9, whatever the letters or the font: "TON" is 27 pixels wide. Empty text is
        // 0 wide but still 16 high.
        return {int(text.size()) * kAw, kAh};
    }
    void DevText(qe::CPoint origin, std::wstring_view text, const qe::DevFont& font, qe::COLORREF color,
                 std::optional<qe::COLORREF> background) override
    {
        qe::CRecordingDC::DevText(origin, text, font, color, background);
        // The records hold no clip, so its bottom is kept separately. The list is global because
        // the memory contexts doing the drawing do not last until the test looks; a test that
        // reads it clears it first.
        g_textClips.emplace_back(text, DeviceClip().bottom);
    }

private:
    std::vector<std::string>* m_sink;
};

// Owns the context it hands out, so the pointer stays good as long as the view does, and a test
// can read dc.memoryRecords afterwards.
class PitchView : public CGraphManagerViewIntf {
public:
    PitchDC dc;
    qe::CDC* GetViewDC() override { return &dc; }
};

// An engine of the real kinds with a cell size of its own.
class KindsEngine : public CGraphManager {
public:
    // Tests change this between loads. Blocks are measured when loaded or relaid out, so the size
    // has to be set before Load for it to count.
    qe::CSize cell{10, 10};
    bool xml = false;
    explicit KindsEngine(qe::Profile* profile) : CGraphManager(L"ClpFBDObj", L"", profile) {}
    enuGraphEditorKind GetEditorKind() const override { return GRAPHEDITOR_FBD; }
    CGraphBlock* NewBlock(int type) override { return NewGraphBlock(type); }
    qe::CSize GetGridCellSize() const override { return cell; }
};

// Stands in for the document and lets a test switch between the two project forms, which decide
// where the in-out pins of a newly created function block go.
struct XmlDoc : CGraphManagerDocIntf {
    bool xml = false;
    void SetModifiedFlag(bool) override {}
    bool IsReadOnly() const override { return false; }
    bool IsXmlProject() const override { return xml; }
};

// The common setup of the tests. The members' order matters: the engine is declared last of the
// objects it points to, so it is destroyed before the document, the view, the profile and the
// folder holding the profile's file.
struct Kinds {
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    PitchView view;
    XmlDoc doc;
    KindsEngine engine{&profile};
    CNetworkWnd* network = nullptr;
    Kinds()
    {
        // Both callbacks are in place before the network is added, so whatever the network asks
        // for from then on finds a device and a document.
        engine.SetViewCallback(&view);
        engine.SetDocCallback(&doc);
        network = engine.AddNetwork(nullptr, GRAPHINSERT_END, 60, 30, 0, true);
    }
    // Builds a block in the fixture's network from an element and frees the element on return, so
    // the block has to copy what it needs. Tests pass flag as false for a variable of direction 2
    // and leave it true otherwise.
    CGraphBlock* Load(CPlcFBDElement* element, bool flag = true)
    {
        std::unique_ptr<CPlcFBDElement> owned(element);
        return engine.CreateBlock(network, element, flag);
    }
    // Makes a bare block for the CreateAt and Create tests. It knows its engine but was not put
    // into the network, so the caller deletes it, and does so while the fixture still lives.
    template <class T> T* New()
    {
        auto* block = new T;
        block->SetOwner(&engine);
        return block;
    }
};

// Returns an element the caller owns: it goes either to Load, which frees it, or into a smart
// pointer. Position is in grid cells, not pixels.
CPlcFBDElement* Element(int type, const std::wstring& id, int x, int y, const std::wstring& text)
{
    CPlcFBDElement* e = NewFBDElement(type);
    e->SetIdentity(id);
    e->SetPosition(x, y);
    e->SetText(text);
    return e;
}

// Identity, type name and instance name are fixed; the pins are what varies. Inputs are added
// before outputs, each list in the order given. A width of 0 leaves the block to find its own,
// while a nonzero one is kept on loading.
CPlcFBDElement* FunctionBlock(const std::vector<std::wstring>& in, const std::vector<std::wstring>& out, int x = 10,
                              int y = 5, int width = 0)
{
    CPlcFBDElement* e = Element(FBDOBJ_FUNCTIONBLOCK, L"FB:T1", x, y, L"TON");
    e->SetInstance(L"T1");
    e->SetWidth(width);
    for (const auto& name : in)
        e->AddPin(FBDPinDirection::Input, name);
    for (const auto& name : out)
        e->AddPin(FBDPinDirection::Output, name);
    return e;
}

// Lists the names by pin index, inputs and outputs mixed, since the index order is itself what the
// tests check.
std::vector<std::wstring> PinNames(const CGraphBlock& block)
{
    std::vector<std::wstring> names;
    for (int i = 0; i < block.GetPinCount(); ++i)
        names.push_back(block.GetPin(i)->GetName());
    return names;
}
} // namespace

TEST(BlockKinds, FunctionBlockGeometry)
{
    Kinds k;
    k.engine.cell = {10, 10};
    auto* fb = static_cast<CGraphFuncBlock*>(k.Load(FunctionBlock({L"IN", L"PT"}, {L"Q"})));
    ASSERT_TRUE(fb);
    const int ch = 10, y = 5;
    EXPECT_EQ(fb->GetCharCell().cy, kAh);
    // Text height plus three cells: 16 + 30 = 46. The body starts one cell down, so it runs from
    // 10 to 56 and the window is 56 high.
    const int H = kAh + 3 * ch;
    EXPECT_EQ(fb->GetBodyRect().top, ch);
    EXPECT_EQ(fb->GetBodyRect().bottom, H + ch);
    EXPECT_EQ(fb->GetWindowRect().Height(), H + ch);
    // 5 · 10 − 25 − 8 = 17. The box is placed so that its pin rows fall on grid rows, which puts
    // its top above the row it is stored at.
    EXPECT_EQ(fb->GetPixelPos().y, static_cast<int>(std::trunc(y * ch - 2.5 * ch - kAh / 2)));
    // EN/ENO add a row and lift the box one row more (3.5 cells).
    fb->ShowEnEno(true);
    fb->Relayout(nullptr);
    // The height goes from 56 to 66 and the top from 17 to 50 − 35 − 8 = 7. The bottom edge
    // therefore stays at 73: the box grows upwards and the existing pins keep their rows.
    EXPECT_EQ(fb->GetWindowRect().Height(), H + 2 * ch);
    EXPECT_EQ(fb->GetPixelPos().y, static_cast<int>(std::trunc(y * ch - 3.5 * ch - kAh / 2)));
    EXPECT_EQ(fb->GetMinRow(), 3);

    // A loaded block keeps the stored width, names longer than the box notwithstanding.
    Kinds k2;
    // The name has 22 letters, 198 pixels, against a box of 3 · 10 = 30. Widening it on load would
    // change the user's stored drawing.
    auto* kept = k2.Load(FunctionBlock({L"A_VERY_LONG_INPUT_NAME"}, {L"Q"}, 10, 5, 3));
    EXPECT_EQ(kept->GetExtentColumns(), 3);
    // A fresh element, so the 3 read from it can have come from the block alone.
    std::unique_ptr<CPlcFBDElement> back(NewFBDElement(FBDOBJ_FUNCTIONBLOCK));
    kept->ToPlcObject(back.get());
    EXPECT_EQ(back->GetWidth(), 3);
}

// A block near the top of its network reports how many rows it needs to be moved down. The pixel
// positions are set by hand to reach the exact edge.
TEST(BlockKinds, OverflowShiftAtTheTopEdge)
{
    // Pixel y exactly 0 asks for rows: function block 3 (4 with EN/ENO), operator 2 (3).
    Kinds k;
    k.engine.cell = {16, 16};
    auto* fb = k.Load(FunctionBlock({L"IN"}, {L"Q"}, 4, 3));
    ASSERT_EQ(fb->GetPixelPos().y, 0); // 3·16 − 2.5·16 − 8
    EXPECT_EQ(fb->GetOverflowShift(), qe::CSize(0, 3));
    fb->ShowEnEno(true);
    fb->Relayout(nullptr);
    // Relayout has just lifted the block to 48 − 56 − 8 = −16, so it is put back on 0 to test the
    // edge value again, this time with EN/ENO.
    fb->SetPixelPos(fb->GetPixelPos().x, 0);
    EXPECT_EQ(fb->GetOverflowShift(), qe::CSize(0, 4));
    fb->SetPixelPos(fb->GetPixelPos().x, -3);
    EXPECT_EQ(fb->GetOverflowShift(), qe::CSize(0, 4 - 3));

    CPlcFBDElement* op = Element(FBDOBJ_OPERATOR, L"O:1", 4, 3, L"ADD");
    op->AddPin(FBDPinDirection::Input, L"0");
    op->AddPin(FBDPinDirection::Input, L"1");
    op->AddPin(FBDPinDirection::Output, L"2");
    auto* opr = k.Load(op);
    opr->SetPixelPos(opr->GetPixelPos().x, 0);
    EXPECT_EQ(opr->GetOverflowShift(), qe::CSize(0, 2));
    // No Relayout follows here: the larger shift is expected as soon as EN/ENO are switched on,
    // with the pixel position still at the 0 set above.
    opr->ShowEnEno(true);
    EXPECT_EQ(opr->GetOverflowShift(), qe::CSize(0, 3));
}

// An instance name wider than the box grows its rectangle evenly to both sides and moves the
// block's right column, which would otherwise let a neighbour be placed over the name.
TEST(BlockKinds, WideInstanceNameWidensTheNameRectangle)
{
    Kinds k;
    auto* fb = static_cast<CGraphFuncBlock*>(k.Load(FunctionBlock({L"IN"}, {L"Q"})));
    const int right = fb->GetRight();
    EXPECT_EQ(right, 10 + fb->GetExtentColumns());
    const qe::CRect narrow = fb->GetNameRect();
    fb->SetSecondText(std::wstring(30, L'N')); // 270 px, far wider than the box
    fb->Relayout(nullptr);
    const qe::CRect wide = fb->ComputeNameRect();
    // An odd difference cannot be split evenly, so one pixel is given up. With a narrow rectangle
    // of, say, 61 pixels, 270 − 61 = 209 is odd, the width becomes 269 and each side gains 104.
    EXPECT_EQ(wide.Width(), 30 * kAw - (30 * kAw - narrow.Width()) % 2);
    EXPECT_EQ(narrow.left - wide.left, wide.right - narrow.right);
    EXPECT_GT(fb->GetRight(), right);
}

TEST(BlockKinds, SmallBoxWidths)
{
    Kinds k;
    k.engine.cell = {12, 12};
    // A one-letter constant is 50 px before rounding: 5 cells of 12, not 3 (9 + 12 + 10 = 31).
    auto* constant = k.Load(Element(FBDOBJ_CONST, L"K:0", 5, 5, L"1"));
    // 50 rounded up to a whole number of 12-pixel cells is 60. Rounding before counting makes the
    // extent match the box exactly, 60 / 12 = 5.
    EXPECT_EQ(constant->GetWindowRect().Width(), 60);
    EXPECT_EQ(constant->GetExtentColumns(), 5);

    // A return of 45 px text with cw 10: 45 + 10 + 20 = 75, rounded up to 80, 8 cells.
    k.engine.cell = {10, 10};
    auto* ret = k.Load(Element(FBDOBJ_RETURN, L"R:1", 5, 8, L"RETRN"));
    EXPECT_EQ(ret->GetWindowRect().Width(), 80);
    EXPECT_EQ(ret->GetExtentColumns(), 8);

    // A jump's extent is floor(width / cw) + 1, also on an exact multiple: "AB" is 18 + 10 + 20 = 48 px
    // (5 columns); with cw 12 "AB" is 18 + 12 + 20 = 50 and "A" 9 + 12 + 20 = 41, 48 = 4 · 12 for a cw 12 text
    // of 16 px.
    auto* jump = k.Load(Element(FBDOBJ_JUMP, L"J:2", 5, 12, L"AB"));
    // Unlike the constant and the return above, a jump keeps its raw pixel width: 48 is not
    // rounded up to 50.
    EXPECT_EQ(jump->GetWindowRect().Width(), 48);
    EXPECT_EQ(jump->GetExtentColumns(), 5);
    k.engine.cell = {10, 10};
    auto* exact = k.Load(Element(FBDOBJ_JUMP, L"J:3", 5, 16, L"AAAAAAAAAA")); // 90 + 30 = 120 = 12 · 10
    EXPECT_EQ(exact->GetWindowRect().Width(), 120);
    // floor(120 / 10) + 1 = 13, one column more than the box covers. A plain rounding up would
    // give 12, so this case tells the two rules apart.
    EXPECT_EQ(exact->GetExtentColumns(), 13);
}

// Takes the centre of each pin's hot rectangle and expects PinFromPoint to give that same pin
// back, for one block of each kind that has pins and for variables of both directions.
TEST(BlockKinds, EveryKindFindsItsPinsByPointing)
{
    Kinds k;
    CPlcFBDElement* op = Element(FBDOBJ_OPERATOR, L"O:1", 20, 5, L"AND");
    op->AddPin(FBDPinDirection::Input, L"0");
    op->AddPin(FBDPinDirection::Input, L"1");
    op->AddPin(FBDPinDirection::Output, L"2");
    CPlcFBDElement* fn = Element(FBDOBJ_FUNCTION, L"F:2", 30, 5, L"LIMIT");
    for (const wchar_t* name : {L"MN", L"IN", L"MX"})
        fn->AddPin(FBDPinDirection::Input, name);
    fn->AddPin(FBDPinDirection::Output, L"LIMIT");
    CPlcFBDElement* me = Element(FBDOBJ_METHOD, L"M:3", 40, 5, L"Motor.Start");
    me->SetSecondName(L"M1");
    me->AddPin(FBDPinDirection::Input, L"speed");
    me->AddPin(FBDPinDirection::Output, L"Start");
    // Variables need their direction set before loading. Direction 1 is a read box and 2 a written
    // one, and the flag given to Load below has to agree with it.
    auto variable = [](int id, int x, int direction) {
        auto* v = static_cast<CPlcFBDVariable*>(Element(FBDOBJ_VARIABLE, L"V:" + std::to_wstring(id), x, 20, L"abc"));
        v->SetDirection(direction);
        return v;
    };
    std::vector<CGraphBlock*> blocks = {
        k.Load(FunctionBlock({L"IN", L"PT"}, {L"Q", L"ET"})),
        k.Load(op),
        k.Load(fn),
        k.Load(me),
        k.Load(variable(4, 10, 1), true),
        k.Load(variable(5, 20, 2), false),
        k.Load(Element(FBDOBJ_CONST, L"K:6", 30, 20, L"12")),
        k.Load(Element(FBDOBJ_EXPRESSION, L"X:7", 40, 20, L"a+b")),
        k.Load(Element(FBDOBJ_JUMP, L"J:8", 10, 25, L"Start")),
        k.Load(Element(FBDOBJ_RETURN, L"R:9", 20, 25, L"RETURN")),
    };
    for (CGraphBlock* block : blocks) {
        ASSERT_TRUE(block);
        // EN/ENO are switched on for every kind, so the crowded layout is the one tested, and
        // Relayout comes first because the hot rectangles depend on it.
        block->ShowEnEno(true);
        block->Relayout(nullptr);
        // Hot rectangles and PinFromPoint count from the block's own window corner, not from the
        // network's, so the window is rebuilt at 0,0 before the comparison.
        const qe::CRect window(0, 0, block->GetWindowRect().Width(), block->GetWindowRect().Height());
        for (CGraphPin* pin : block->GetAllPins()) {
            const qe::CRect hot = pin->GetHotRect();
            const qe::CPoint centre((hot.left + hot.right) / 2, (hot.top + hot.bottom) / 2);
            EXPECT_TRUE(window.PtInRect(centre)) << block->GetType() << " " << WideToUtf8String(pin->GetName());
            // Getting the same pin back also shows that no neighbour's hot rectangle takes
            // precedence at this point, which a mere hit test would miss.
            EXPECT_EQ(block->PinFromPoint(centre.x, centre.y), pin)
                << block->GetType() << " " << WideToUtf8String(pin->GetName());
        }
    }
}

// A new function block takes its pin order from the project form, whereas a loaded one takes it
// from the stored element. Code that changes the order must keep the two apart.
TEST(BlockKinds, FunctionBlockPinsFromItsDefinition)
{
    CPlcFunctionBlock pou(L"Valve");
    auto var = [](const wchar_t* name) { return new CPlcVar(name); };
    pou.GetInputVars().AddTail(var(L"Open"));
    pou.GetOutputVars().AddTail(var(L"Done"));
    pou.GetInOutVars().AddTail(var(L"Pos"));
    for (bool xml : {true, false}) {
        // A fixture for each pass, with the project form set before CreateAt, since that is when
        // the order of the pins is decided.
        Kinds k;
        k.doc.xml = xml;
        auto* fb = k.New<CGraphFuncBlock>();
        fb->SetSecondText(L"V1");
        ASSERT_TRUE(fb->CreateAt(10, 5, nullptr, &pou, 0));
        using V = std::vector<std::wstring>;
        // XML project: inputs, outputs, then the in-out pair sharing a row; otherwise the pairs first.
        EXPECT_EQ(PinNames(*fb), xml ? V({L"Open", L"Done", L"Pos$in", L"Pos$out"})
                                     : V({L"Pos$in", L"Pos$out", L"Open", L"Done"}));
        EXPECT_EQ(fb->IsInOutsLast(), xml);
        if (xml) {
            // Created at row 5, where the first input sits. The in-out input comes in the next
            // row, 6, and its output half shares that row on the other side.
            EXPECT_EQ(fb->PinByName(L"Pos$in")->GetGridPos(), qe::CPoint(10, 6));
            EXPECT_EQ(fb->PinByName(L"Pos$out")->GetGridPos().y, 6);
        }
        // The block belongs to no network, and it must go before k, whose engine it points to.
        delete fb;
    }
    // Loaded, the stored order decides: pairs first in an XML project is the older form, drawn in the update
    // colour.
    Kinds k;
    k.doc.xml = true;
    auto* old = static_cast<CGraphFuncBlock*>(k.Load(FunctionBlock({L"Pos$in", L"Open"}, {L"Pos$out", L"Done"})));
    EXPECT_FALSE(old->IsInOutsLast());
    std::unique_ptr<CPlcFBDElement> back(NewFBDElement(FBDOBJ_FUNCTIONBLOCK));
    // Writing must keep the stored order. Putting the pair last here would silently turn the older
    // form into the newer one.
    old->ToPlcObject(back.get());
    EXPECT_EQ(static_cast<CPlcFBDPin*>(back->GetInputs()[0])->GetPinName(), L"Pos$in");
    EXPECT_TRUE(static_cast<CGraphFuncBlock*>(k.Load(FunctionBlock({L"Open", L"Pos$in"}, {L"Done", L"Pos$out"})))
                    ->IsInOutsLast());
}

// In ChangeInputCount a first argument of 1 adds inputs and 2 removes them; the second is the
// number of pins. The answer tells whether the request was accepted, not whether the pin count
// changed.
TEST(BlockKinds, InputCounts)
{
    Kinds k;
    // The id also sets the row, 5 + 10 · id, so the blocks stand ten rows apart and do not
    // overlap.
    auto function = [&](const wchar_t* name, std::vector<std::wstring> inputs, int id) {
        CPlcFBDElement* e = Element(FBDOBJ_FUNCTION, L"F:" + std::to_wstring(id), 10, 5 + 10 * id, name);
        for (const auto& in : inputs)
            e->AddPin(FBDPinDirection::Input, in);
        e->AddPin(FBDPinDirection::Output, name);
        return k.Load(e);
    };
    // MIN refuses a removal at two inputs, adds a hidden "#I2" one row below the last input and removes it.
    CGraphBlock* min = function(L"MIN", {L"#I0", L"#I1"}, 0);
    EXPECT_FALSE(min->ChangeInputCount(2, 1));
    ASSERT_TRUE(min->ChangeInputCount(1, 1));
    // Indexes 0 and 1 are the inputs and 2 the output, so the new input gets index 3. It is
    // appended behind the output, and existing pin indexes stay valid.
    CGraphPin* added = min->GetPin(3);
    EXPECT_EQ(added->GetName(), L"#I2");
    EXPECT_FALSE(added->IsNameVisible());
    // The row follows the last input, pin 1, and not the pin before it in the list, which is the
    // output.
    EXPECT_EQ(added->GetGridPos(), qe::CPoint(10, min->GetPin(1)->GetGridPos().y + 1));
    EXPECT_TRUE(min->ChangeInputCount(2, 1));
    EXPECT_EQ(min->GetPinCount(), 3);
    EXPECT_FALSE(min->GetPin(0)->IsNameVisible()); // drawn without name, keeping its row

    // MUX adds a visible "I2"; with a count of two every new pin takes its own number.
    CGraphBlock* mux = function(L"MUX", {L"K", L"I0", L"I1"}, 1);
    // K counts along with I0 and I1, so MUX is at its least with three inputs where MIN is with
    // two.
    EXPECT_FALSE(mux->ChangeInputCount(2, 1));
    ASSERT_TRUE(mux->ChangeInputCount(1, 2));
    // K, I0, I1 and the output hold indexes 0 to 3. The number in the name continues from I1, not
    // from the index, hence "I2" at 4 and "I3" at 5.
    EXPECT_EQ(mux->GetPin(4)->GetName(), L"I2");
    EXPECT_EQ(mux->GetPin(5)->GetName(), L"I3");
    EXPECT_TRUE(mux->GetPin(4)->IsNameVisible());
    CGraphBlock* max = function(L"MAX", {L"#I0", L"#I1"}, 2);
    ASSERT_TRUE(max->ChangeInputCount(1, 2));
    EXPECT_EQ(max->GetPin(3)->GetName(), L"#I2");
    EXPECT_EQ(max->GetPin(4)->GetName(), L"#I3");

    // 32 pins refuse another; a function that does not grow refuses at once.
    std::vector<std::wstring> many;
    // 31 inputs and the one output make 32 pins: the limit counts both sides.
    for (int i = 0; i < 31; ++i)
        many.push_back(L"#I" + std::to_wstring(i));
    EXPECT_FALSE(function(L"MAX", many, 3)->ChangeInputCount(1, 1));
    EXPECT_FALSE(function(L"LIMIT", {L"MN", L"IN", L"MX"}, 4)->ChangeInputCount(1, 1));

    // ADD grows "3" then "4" after its output; an unknown operator has code −1 and cannot grow.
    auto op = [&](const wchar_t* name, int id) {
        CPlcFBDElement* e = Element(FBDOBJ_OPERATOR, L"O:" + std::to_wstring(id), 30, 5 + 10 * id, name);
        e->AddPin(FBDPinDirection::Input, L"0");
        e->AddPin(FBDPinDirection::Input, L"1");
        e->AddPin(FBDPinDirection::Output, L"2");
        return static_cast<CGraphOpr*>(k.Load(e));
    };
    CGraphOpr* add = op(L"ADD", 5);
    EXPECT_EQ(add->GetOperatorCode(), 8);
    ASSERT_TRUE(add->ChangeInputCount(1, 1));
    // Operator pins are numbered through inputs and output together. With "0" and "1" as inputs
    // and "2" as output, the next input is "3", although it is drawn directly below "1".
    EXPECT_EQ(add->GetPin(3)->GetName(), L"3");
    EXPECT_EQ(add->GetPin(3)->GetGridPos().y, add->GetPin(1)->GetGridPos().y + 1);
    ASSERT_TRUE(add->ChangeInputCount(1, 1));
    EXPECT_EQ(add->GetPin(4)->GetName(), L"4");
    CGraphOpr* unknown = op(L"FOO", 6);
    EXPECT_EQ(unknown->GetOperatorCode(), -1);
    EXPECT_FALSE(unknown->ChangeInputCount(1, 1));

    // A wired input answers true and stays.
    CConnection wire;
    add->GetPin(4)->SetConnection(&wire);
    // The removal is accepted, yet all five pins remain: taking away a wired pin would leave its
    // connection without an end. Callers must not read true as "removed".
    EXPECT_TRUE(add->ChangeInputCount(2, 1));
    EXPECT_EQ(add->GetPinCount(), 5);
    // wire is declared after k and so destroyed before it. Left connected, the pin would point to
    // a dead object while the fixture is torn down.
    add->GetPin(4)->SetConnection(nullptr);
}

TEST(BlockKinds, CommentsLabelsAndConstantEditing)
{
    Kinds k;
    auto* comment = k.Load(Element(FBDOBJ_COMMENT, L"CO:1", 2, 2, L"\"A\"\n\n\n"));
    ASSERT_TRUE(comment);
    // The surrounding quotes and the empty lines at the end are dropped on loading, so four stored
    // lines become one.
    EXPECT_EQ(static_cast<CGraphComment*>(comment)->GetLines(), std::vector<std::wstring>{L"A"});
    comment->SetText(L"A\nB");
    EXPECT_EQ(static_cast<CGraphComment*>(comment)->GetTextLF(), L"A\nB");
    EXPECT_EQ(static_cast<CGraphComment*>(comment)->GetTextCRLF(), L"A\r\nB");

    CGraphBlock* label = k.engine.InsertLabel(k.network, 0, 0);
    ASSERT_TRUE(label);
    ASSERT_EQ(label->GetType(), GRAPHOBJ_LABEL);
    // The label is tied to its network before its text is set, because the text is expected to
    // arrive in the network's own label too.
    label->SetNetwork(k.network);
    label->SetText(L"Start");
    // The colon is added when missing and not doubled when present, so a text read from the label
    // can be set again without change.
    EXPECT_EQ(label->GetText(), L"Start:");
    label->SetText(L"Start:");
    EXPECT_EQ(label->GetText(), L"Start:");
    EXPECT_EQ(k.network->GetLabel(), L"Start:");
    label->MoveTo(7, 9);
    // A label keeps its place at the corner of the network; moving it is accepted and has no
    // effect.
    EXPECT_EQ(label->GetPixelPos(), qe::CPoint(0, 0));

    // The constant's in-place edit: empty becomes "0", cancel brings the old literal back, a refused literal
    // reopens the edit.
    auto* constant = static_cast<CGraphConst*>(k.Load(Element(FBDOBJ_CONST, L"K:2", 5, 5, L"7")));
    constant->EditInPlace(true);
    // EditText gives access to the edit's buffer. The constant's own text stays as it was until
    // the edit is applied or committed.
    constant->EditText().clear();
    EXPECT_TRUE(constant->CommitEdit());
    EXPECT_EQ(constant->GetText(), L"0");
    constant->EditInPlace(true);
    constant->EditText() = L"42";
    // Applying puts "42" into the block but leaves the edit open, so the cancel that follows can
    // still go back to the "0" from before the edit began.
    constant->ApplyEditText();
    EXPECT_EQ(constant->GetText(), L"42");
    constant->CancelEdit();
    EXPECT_EQ(constant->GetText(), L"0");
    // The hook decides whether a literal is accepted. It is set this late so that the edits above
    // run without one.
    constant->CheckLiteral = [](CGraphConst*, const std::wstring& text) { return text != L"x"; };
    constant->EditInPlace(true);
    constant->EditText() = L"x";
    // On refusal the edit stays open, so the user can correct the text; it takes the cancel below
    // to leave it, with the former "0" back.
    EXPECT_FALSE(constant->CommitEdit());
    EXPECT_TRUE(constant->IsEditing());
    constant->CancelEdit();
    EXPECT_EQ(constant->GetText(), L"0");
}

// Looks for the block image copies, the "blt" records, at the right pixel positions on the screen,
// and for the instance name among the texts.
TEST(BlockKinds, DrawingCopiesTheCachedBody)
{
    Kinds k;
    auto* fb = k.Load(FunctionBlock({L"IN", L"PT"}, {L"Q"}));
    auto* variable = static_cast<CPlcFBDVariable*>(Element(FBDOBJ_VARIABLE, L"V:1", 4, 5, L"abc"));
    variable->SetDirection(1);
    auto* read = k.Load(variable);
    SharedRecordingDC screen;
    fb->Draw(&screen, 0);
    read->Draw(&screen, 0);
    const auto& records = screen.Records();
    auto has = [&](const std::string& start) {
        // rfind with position 0 matches at the start alone, so it serves as a prefix test without
        // searching the whole record.
        return std::any_of(records.begin(), records.end(), [&](const std::string& r) { return r.rfind(start, 0) == 0; });
    };
    const qe::CRect body = fb->GetBodyRect();
    const qe::CPoint at = fb->GetPixelPos();
    // The image holds the body, not the whole window, so its target is the block's pixel position
    // plus the body's offset within the window.
    EXPECT_TRUE(has("blt " + std::to_string(at.x + body.left) + "," + std::to_string(at.y + body.top)));
    // The read box's window ends at its grid point: 4 · 10 − its width.
    EXPECT_TRUE(has("blt " + std::to_string(40 - read->GetWindowRect().Width()) + ","));
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const std::string& r) { return r.find("\"T1\"") != std::string::npos; }));
}

// SetLiveValue stores a value and ShowLiveValue draws it. The scopes below build on each other:
// each starts with an empty device while the block remembers what it last showed.
TEST(BlockKinds, LiveValuesBesideTheBoxes)
{
    Kinds k;
    auto* variable = static_cast<CPlcFBDVariable*>(Element(FBDOBJ_VARIABLE, L"V:1", 10, 5, L"run"));
    variable->SetDirection(1);
    auto* read = static_cast<CGraphVar*>(k.Load(variable));
    auto* sum = static_cast<CGraphExpression*>(k.Load(Element(FBDOBJ_EXPRESSION, L"X:2", 30, 5, L"a>b")));
    // Keeps texts and fills alone, in drawing order, since a value is drawn as a text and erased
    // with a fill.
    auto texts = [](const SharedRecordingDC& dc) {
        std::vector<std::string> found;
        for (const std::string& r : dc.Records())
            if (r.rfind("text ", 0) == 0 || r.rfind("fill ", 0) == 0)
                found.push_back(r);
        return found;
    };
    auto hex = [](std::uint32_t c) { // a colour reference (0x00BBGGRR) as the device writes it
        char b[16];
        // The lowest byte is red and is written first: 0x000000FF becomes "#FF0000".
        std::snprintf(b, sizeof b, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return std::string(b);
    };
    const CGraphicSettings& settings = k.engine.GetSettings();
    {
        SharedRecordingDC dc;
        read->SetLiveValue(L"TRUE");
        read->ShowLiveValue(&dc);
        auto t = texts(dc);
        // Nothing was shown before, so there is nothing to erase and the text is the sole record.
        ASSERT_EQ(t.size(), 1u);
        EXPECT_NE(t[0].find("\"TRUE\""), std::string::npos);
        EXPECT_NE(t[0].find(hex(settings.m_activeColor)), std::string::npos) << t[0];
    }
    {
        // FALSE: the old text is erased first, the new one drawn in the false colour; empty only erases.
        SharedRecordingDC dc;
        read->SetLiveValue(L"FALSE");
        read->ShowLiveValue(&dc);
        read->SetLiveValue(L"");
        read->ShowLiveValue(&dc);
        auto t = texts(dc);
        // Fill over the old TRUE, text FALSE, then fill over FALSE. The first fill depends on the
        // value shown in the scope above.
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[0].rfind("fill ", 0), 0u);
        EXPECT_NE(t[1].find(hex(settings.m_falseColor)), std::string::npos) << t[1];
        EXPECT_EQ(t[2].rfind("fill ", 0), 0u);
        EXPECT_TRUE(read->GetShownValue().empty());
    }
    {
        SharedRecordingDC dc;
        sum->SetLiveValue(L"TRUE");
        sum->ShowLiveValue(&dc);
        auto t = texts(dc);
        ASSERT_EQ(t.size(), 1u);
        // An expression's colour is checked against a fixed red here, whereas the variable's
        // colours come from the settings.
        EXPECT_NE(t[0].find("#FF0000"), std::string::npos) << t[0]; // red
    }
}

// Each kind takes the program objects that fit it and refuses others. A refused block can be tried
// again, as the jump and the return are here.
TEST(BlockKinds, CreatedFromPlcObjects)
{
    Kinds k;
    CPlcOperator jmp(L"JMP", OPT_JMP), ret(L"RET", OPT_RET), other(L"ADD", 8, 2);
    auto* jump = k.New<CGraphJmp>();
    EXPECT_FALSE(jump->CreateAt(3, 3, nullptr, &other, 0));
    EXPECT_TRUE(jump->CreateAt(3, 3, nullptr, &jmp, 0));
    auto* back = k.New<CGraphReturn>();
    EXPECT_FALSE(back->CreateAt(3, 3, nullptr, &jmp, 0));
    EXPECT_TRUE(back->CreateAt(3, 3, nullptr, &ret, 0));
    auto* add = k.New<CGraphOpr>();
    ASSERT_TRUE(add->CreateAt(3, 3, nullptr, &other, 0));
    EXPECT_EQ(PinNames(*add), (std::vector<std::wstring>{L"0", L"1", L"2"}));
    CPlcVar literal(L"");
    auto* constant = k.New<CGraphConst>();
    ASSERT_TRUE(constant->CreateAt(3, 3, nullptr, &literal, 0));
    // An empty literal becomes "0", the same rule as for an emptied in-place edit.
    EXPECT_EQ(constant->GetText(), L"0");
    // A method call is made from the method and its function block only.
    CPlcFunctionBlock motor(L"Motor");
    auto* start = new CPlcMethod(L"Start");
    start->GetInputVars().AddTail(new CPlcVar(L"speed"));
    motor.AddMethod(start);
    auto* call = k.New<CGraphMethod>();
    call->SetSecondText(L"M1");
    // The method alone is refused, since the text "Motor.Start" needs the name of its function
    // block, which Create receives as an extra argument.
    EXPECT_FALSE(call->CreateAt(3, 3, nullptr, start, 0));
    ASSERT_TRUE(call->Create(3, 3, nullptr, start, &motor));
    EXPECT_EQ(call->GetText(), L"Motor.Start");
    EXPECT_EQ(call->GetPin(0)->GetName(), L"speed");
    // None of these were put into the network, so they are freed here, while the engine they point
    // to is still alive.
    for (CGraphBlock* b : std::initializer_list<CGraphBlock*>{jump, back, add, constant, call})
        delete b;
}

// Every kind written to its element and loaded again gives the same texts, identities, positions, widths and
// negations; EN/ENO shown are written last; a wire not exported writes wire 0 and type 0.
TEST(BlockKinds, ModelRoundTripOfEveryKind)
{
    Kinds k;
    // The elements are kept to the end, unlike with Load, because each is compared with what its
    // block writes.
    std::vector<std::unique_ptr<CPlcFBDElement>> sources;
    auto keep = [&](CPlcFBDElement* e) {
        sources.emplace_back(e);
        return e;
    };
    // EN and ENO stand last in their lists because that is where writing puts them; any other
    // place here would make the pins compare unequal by order.
    CPlcFBDElement* fb = keep(FunctionBlock({L"IN", L"Pos$in", L"EN"}, {L"Q", L"Pos$out", L"ENO"}, 10, 5, 6));
    static_cast<CPlcFBDPin*>(fb->GetInputs()[0])->SetNegated(true);
    CPlcFBDElement* fn = keep(Element(FBDOBJ_FUNCTION, L"F:2", 20, 5, L"SEL"));
    fn->SetInstance(L"2");
    fn->SetWidth(4);
    for (const wchar_t* name : {L"G", L"IN0", L"IN1"})
        fn->AddPin(FBDPinDirection::Input, name);
    fn->AddPin(FBDPinDirection::Output, L"SEL");
    CPlcFBDElement* me = keep(Element(FBDOBJ_METHOD, L"M:3", 30, 5, L"Motor.Start"));
    me->SetInstance(L"3");
    me->SetSecondName(L"M1");
    me->SetWidth(5);
    me->AddPin(FBDPinDirection::Input, L"speed");
    me->AddPin(FBDPinDirection::Output, L"Start");
    CPlcFBDElement* op = keep(Element(FBDOBJ_OPERATOR, L"O:4", 40, 5, L"ADD"));
    op->SetInstance(L"4");
    op->SetWidth(4);
    for (const wchar_t* name : {L"0", L"1"})
        op->AddPin(FBDPinDirection::Input, name);
    op->AddPin(FBDPinDirection::Output, L"2");
    auto* written = static_cast<CPlcFBDVariable*>(keep(Element(FBDOBJ_VARIABLE, L"V:5", 50, 5, L"out")));
    written->SetDirection(2);
    written->AddPin(FBDPinDirection::Input, L"");
    auto* read = static_cast<CPlcFBDVariable*>(keep(Element(FBDOBJ_VARIABLE, L"V:6", 5, 5, L"in")));
    read->SetDirection(1);
    read->AddPin(FBDPinDirection::Output, L"");
    keep(Element(FBDOBJ_CONST, L"K:7", 5, 9, L"T#5s"))->AddPin(FBDPinDirection::Output, L"");
    keep(Element(FBDOBJ_EXPRESSION, L"X:8", 5, 12, L"a AND b"))->AddPin(FBDPinDirection::Output, L"");
    CPlcFBDElement* jump = keep(Element(FBDOBJ_JUMP, L"J:9", 50, 12, L"Start"));
    jump->AddPin(FBDPinDirection::Input, L"")->SetNegated(true);
    keep(Element(FBDOBJ_RETURN, L"R:10", 50, 16, L"RETURN"))->AddPin(FBDPinDirection::Input, L"");
    keep(Element(FBDOBJ_COMMENT, L"CO:11", 2, 20, L"first\nsecond"));

    for (auto& source : sources) {
        const int type = source->GetType();
        // False for a written variable alone; every other kind, and a read variable, is loaded
        // with true.
        const bool flag = type != FBDOBJ_VARIABLE || static_cast<CPlcFBDVariable*>(source.get())->GetDirection() != 2;
        CGraphBlock* block = k.engine.CreateBlock(k.network, source.get(), flag);
        ASSERT_TRUE(block) << type;
        // The target starts empty, so a property the block forgets to write shows up as a
        // difference.
        std::unique_ptr<CPlcFBDElement> out(NewFBDElement(type));
        ASSERT_TRUE(block->ToPlcObject(out.get())) << type;
        SCOPED_TRACE(type);
        EXPECT_EQ(out->GetText(), source->GetText());
        EXPECT_EQ(out->GetIdentity(), source->GetIdentity());
        EXPECT_EQ(out->GetX(), source->GetX());
        EXPECT_EQ(out->GetY(), source->GetY());
        // With no stored width the block works out one of its own and may write it, so a 0 in the
        // source is nothing to compare with.
        if (source->GetWidth() != 0)
            EXPECT_EQ(out->GetWidth(), source->GetWidth());
        EXPECT_EQ(out->GetSecondName(), source->GetSecondName());
        if (type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_METHOD ||
            type == FBDOBJ_OPERATOR)
            EXPECT_EQ(out->GetInstance(), source->GetInstance());
        if (type == FBDOBJ_VARIABLE)
            EXPECT_EQ(static_cast<CPlcFBDVariable*>(out.get())->GetDirection(),
                      static_cast<CPlcFBDVariable*>(source.get())->GetDirection());
        // These have to be fatal checks: the loop below indexes both lists with one counter, which
        // is valid when their lengths agree.
        ASSERT_EQ(out->GetInputs().GetCount(), source->GetInputs().GetCount());
        ASSERT_EQ(out->GetOutputs().GetCount(), source->GetOutputs().GetCount());
        for (int direction : {1, 2}) {
            const CPlcObjList& a = direction == 1 ? out->GetInputs() : out->GetOutputs();
            const CPlcObjList& b = direction == 1 ? source->GetInputs() : source->GetOutputs();
            for (std::size_t i = 0; i < a.GetCount(); ++i) {
                auto* pa = static_cast<CPlcFBDPin*>(a[i]);
                auto* pb = static_cast<CPlcFBDPin*>(b[i]);
                EXPECT_EQ(pa->GetPinName(), pb->GetPinName());
                EXPECT_EQ(pa->IsNegated(), pb->IsNegated());
                EXPECT_EQ(pa->GetWire(), 0u);
                EXPECT_EQ(pa->GetWireType(), 0);
            }
        }
        // Every element written passes the model's reference resolution.
        CPlcFBDNetwork network;
        // The element is handed over to the network, so out gives it up and must not be used
        // afterwards.
        network.AddNetworkObject(out.release());
        network.ResolveReferences();
    }
}

TEST(BlockKinds, TitlesAboveThePinNames)
{
    // Rows as high as the text: the title and each input's name keep to rows of their own, and every name's row
    // holds its pin's wire (a function's rows start a row below its title's top, a function block's half a row
    // lower still).
    Kinds k;
    k.engine.cell = {10, kAh};
    CPlcFBDElement* fn = Element(FBDOBJ_FUNCTION, L"F:1", 10, 5, L"Clamp");
    for (const wchar_t* name : {L"x", L"lo", L"hi"})
        fn->AddPin(FBDPinDirection::Input, name);
    fn->AddPin(FBDPinDirection::Output, L"Clamp");
    // The body image as drawing renders it.
    auto rendered = [&](CGraphBlock* block) {
        k.view.dc.memoryRecords.clear();
        if (block)
            block->Draw(&k.view.dc, 0);
        return k.view.dc.memoryRecords;
    };
    CGraphBlock* function = k.Load(fn);
    const std::vector<std::string> functionRecords = rendered(function);
    CGraphBlock* fb = k.Load(FunctionBlock({L"IN", L"PT"}, {L"Q", L"ET"}, 30, 5));
    const std::vector<std::string> blockRecords = rendered(fb);
    struct Case {
        CGraphBlock* block;
        // Refers to the two local vectors, which therefore have to live as long as the table does.
        const std::vector<std::string>& records;
        const char* title;
        std::vector<std::string> inputs;
    } cases[] = {{function, functionRecords, "Clamp", {"x", "lo", "hi"}}, {fb, blockRecords, "TON", {"IN", "PT"}}};
    for (const Case& c : cases) {
        ASSERT_NE(c.block, nullptr);
        // The top of the text drawn for a name, in body-image pixels.
        auto top = [&](const std::string& name) {
            for (const std::string& r : c.records)
                if (r.rfind("text ", 0) == 0 && r.find(" \"" + name + "\"") != std::string::npos)
                    return std::stoi(r.substr(r.find(',') + 1));
            ADD_FAILURE() << c.title << ": no text " << name;
            // A recorded failure does not end the lambda, so it needs a value to return; this one
            // lies far outside any real row.
            return -1000;
        };
        // Texts were recorded in image pixels and pins lie on the grid, so this is what converts
        // one to the other. For the function block at row 5: 80 − 40 − 8 = 32, plus the body's 16,
        // gives 48.
        const int bodyTop = c.block->GetPixelPos().y + c.block->GetBodyRect().top;
        EXPECT_GE(top(c.inputs[0]), top(c.title) + kAh) << c.title << ": the title overlaps the first input's name";
        for (std::size_t i = 0; i < c.inputs.size(); ++i) {
            const int row = top(c.inputs[i]);
            // With a body top of 48, a pin in row 5 has its wire at 5 · 16 − 48 = 32 in the image.
            const int wire = c.block->GetPin(int(i))->GetGridPos().y * kAh - bodyTop;
            // The lower end is excluded: a wire at row + 16 already lies in the next name's row.
            EXPECT_TRUE(wire >= row && wire < row + kAh) << c.title << " " << c.inputs[i] << ": row " << row
                                                          << ", wire " << wire;
        }
    }
}

// A cell lower than the bold title's line (10 pixels beside 16-pixel letters): the title of an operator, of a
// function and of a function block is drawn in a clip as high as its letters (the operator's "ADD" lost its lower
// half).
TEST(BlockKinds, TitlesAreDrawnWhole)
{
    Kinds k;
    k.engine.cell = {10, 10};
    CPlcFBDElement* add = Element(FBDOBJ_OPERATOR, L"O:1", 10, 5, L"ADD");
    // Nameless pins, so the operator's title is the one text to be found in its image.
    for (const wchar_t* name : {L"", L""})
        add->AddPin(FBDPinDirection::Input, name);
    add->AddPin(FBDPinDirection::Output, L"");
    CPlcFBDElement* fn = Element(FBDOBJ_FUNCTION, L"F:2", 30, 5, L"Clamp");
    for (const wchar_t* name : {L"x", L"lo", L"hi"})
        fn->AddPin(FBDPinDirection::Input, name);
    fn->AddPin(FBDPinDirection::Output, L"Clamp");
    for (const auto& [element, name] : {std::pair{add, "ADD"}, std::pair{fn, "Clamp"},
                                         std::pair{FunctionBlock({L"IN", L"PT"}, {L"Q", L"ET"}, 50, 5), "TON"}}) {
        const char* title = name; // named apart: lambdas below take it (clang refuses a structured binding there)
        CGraphBlock* block = k.Load(element);
        ASSERT_NE(block, nullptr) << title;
        k.view.dc.memoryRecords.clear();
        // Both lists are emptied just before drawing, so a title found below comes from this block
        // and not from an earlier one.
        g_textClips.clear();
        block->Draw(&k.view.dc, 0);
        const std::vector<std::string>& records = k.view.dc.memoryRecords;
        const auto text = std::find_if(records.begin(), records.end(), [&](const std::string& r) {
            return r.rfind("text ", 0) == 0 && r.find(" \"" + std::string(title) + "\"") != std::string::npos;
        });
        // The records give the title's top and this list the bottom of its clip. The list holds
        // wide text as it was drawn, hence the conversion.
        const auto clip = std::find_if(g_textClips.begin(), g_textClips.end(),
                                       [&](const auto& drawn) { return drawn.first == qe::WideFromUtf8(title); });
        // Has to be fatal, as both iterators are dereferenced next.
        ASSERT_TRUE(text != records.end() && clip != g_textClips.end()) << title;
        const int top = std::stoi(text->substr(text->find(',') + 1));
        // The clip must reach 16 pixels below the title's top. One that is a single cell high
        // would end after 10 and cut off the lowest 6.
        EXPECT_GE(clip->second, top + kAh) << title << " clipped at " << clip->second << ", its top at " << top;
    }
}
