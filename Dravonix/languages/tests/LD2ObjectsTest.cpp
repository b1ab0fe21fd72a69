// The LD2 graphic objects (made from the laid-out model, written back into it) and the engine's selection
// rules and clipboard.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>

#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/languages/LD2GraphObjects.h"
#include "LD2Fixtures.h"
#include "QeBase/Utf8.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"

using namespace ld2test;

namespace {

// Colours become text so that they can be searched for in the device context's drawing records.
// The low byte is red, so 0x0000FF gives "#FF0000".
std::string Hex(qe::COLORREF c)
{
    return fmt::format("#{:02X}{:02X}{:02X}", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Finds the block that the layout made for a model object. Null means either that no block was
// found or that it is of another class, so one null check in the caller covers both.
template <class T>
T* BlockOf(Ld2Engine& f, CNetworkWnd* w, CPlcLD2Object* model)
{
    return dynamic_cast<T*>(f.engine.FindBlockOfModel(w, model));
}

TEST(Ld2Objects, AnotherTypeCodeMakesNothing)
{
    // In this network ID 2 is the contact and ID 3 the coil. Ten block classes other than the
    // contact class are each offered the contact and must refuse it by returning false.
    Ld2Engine f;
    CPlcLD2Network* n = SeriesNetwork(1);
    f.Show(n);
    CPlcLD2Object* contact = n->Search(L"2");
    CPlcLD2Object* coil = n->Search(L"3");
    std::vector<std::unique_ptr<CGraphBlock>> blocks;
    blocks.emplace_back(new CLD2GraphCoil);
    blocks.emplace_back(new CLD2GraphFuncBlock);
    blocks.emplace_back(new CLD2GraphFunction);
    blocks.emplace_back(new CLD2GraphMethod);
    blocks.emplace_back(new CLD2GraphOpr);
    blocks.emplace_back(new CLD2GraphVar);
    blocks.emplace_back(new CLD2GraphConst);
    blocks.emplace_back(new CLD2GraphExpression);
    blocks.emplace_back(new CLD2GraphReturn);
    blocks.emplace_back(new CLD2GraphJump);
    for (auto& block : blocks) {
        block->SetOwner(&f.engine);
        EXPECT_FALSE(block->CreateFromLD2(nullptr, contact, 0)) << typeid(*block).name();
    }
    // The contact class gets the opposite check: it refuses the coil, then takes the contact on
    // the same instance, so a refused call does not spoil the block for a later one.
    CLD2GraphContact other;
    other.SetOwner(&f.engine);
    EXPECT_FALSE(other.CreateFromLD2(nullptr, coil, 0));
    EXPECT_TRUE(other.CreateFromLD2(nullptr, contact, 0));
    EXPECT_EQ(other.GetNumber(), 2) << "the model ID read as a number";
}

TEST(Ld2Objects, EnableOutputsFollowTheBlockIntoTheModel)
{
    Ld2Engine f;
    CPlcLD2Network* n = SeriesNetwork(1);
    auto* box = Give(n, new CPlcLD2Operator(L"AND", 2, true, false));
    // The operator joins the series group that drives the first assignment before the network is
    // shown, because only laid-out objects have a block to look up.
    static_cast<CPlcLD2Group*>(n->GetAssignments()[0]->GetInput())->AddOperand(box);
    CNetworkWnd* w = f.Show(n);
    auto* block = BlockOf<CLD2GraphOpr>(f, w, box);
    ASSERT_NE(block, nullptr);
    // The operator has no enable pins in its model, yet the block holds an EN and an ENO pin.
    // Their existence therefore says nothing about whether they are shown; IsEnEnoShown has to be
    // asked.
    EXPECT_FALSE(block->IsEnEnoShown());
    EXPECT_NE(block->GetEnPin(), nullptr) << "hidden EN of its own";
    EXPECT_NE(block->GetEnoPin(), nullptr);
    // ShowEnEno is followed by SyncToModel before the model is checked, once for adding the pins
    // and once for removing them, so both directions of the write-back are covered.
    block->ShowEnEno(true);
    block->SyncToModel();
    EXPECT_TRUE(box->HasEnablePins());
    block->ShowEnEno(false);
    block->SyncToModel();
    EXPECT_FALSE(box->HasEnablePins());
    // Built again from a model with EN: the block shows them.
    box->AddEnablePins();
    // The layout builds the blocks anew, so the block is looked up again and the earlier pointer
    // is not used past this call.
    f.engine.LayoutNetwork(w);
    block = BlockOf<CLD2GraphOpr>(f, w, box);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->IsEnEnoShown());
    EXPECT_EQ(static_cast<CLD2GraphPin*>(block->GetEnPin())->GetModelPin()->GetPinName(), L"EN");
}

TEST(Ld2Objects, HashPinsHideTheirNameButKeepTheirHitRectangle)
{
    Ld2Engine f;
    CPlcLD2Network* n = SeriesNetwork(1);
    auto* fn = Give(n, new CPlcLD2Function);
    fn->SetTypeName(L"LIMIT");
    // Pin 0 has a name starting with '#' and pin 1 an ordinary one. The second serves as the
    // control: without it, a block that hid every pin name would pass too.
    fn->AddPin(L"#power", LD2PinDirection::Input, true);
    fn->AddPin(L"MN", LD2PinDirection::Input, false);
    fn->AddPin(L"", LD2PinDirection::Output, true)->SetOutputLine(true);
    static_cast<CPlcLD2Group*>(n->GetAssignments()[0]->GetInput())->AddOperand(fn);
    CNetworkWnd* w = f.Show(n);
    auto* block = BlockOf<CLD2GraphFunction>(f, w, fn);
    ASSERT_NE(block, nullptr);
    CGraphPin* hash = block->GetPin(0);
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(hash->GetName(), L"#power");
    EXPECT_FALSE(hash->IsNameVisible());
    // The hit rectangle must keep a width even with the name hidden, or the pin could not be
    // picked with the mouse. It is read after Show, when the block has been laid out.
    EXPECT_GT(hash->GetHotRect().Width(), 0);
    EXPECT_TRUE(block->GetPin(1)->IsNameVisible());
}

TEST(Ld2Objects, ContactStubsSpanItsCellsAndLiveValuesTakeTheirColours)
{
    Ld2Engine f;
    CPlcLD2Network* n = SeriesNetwork(1);
    CNetworkWnd* w = f.Show(n);
    CPlcLD2Object* a = n->Search(L"2");
    ASSERT_EQ(a->GetWidth(), 3);
    auto* contact = BlockOf<CLD2GraphContact>(f, w, a);
    ASSERT_NE(contact, nullptr);
    const qe::CSize cell = f.engine.GetGridCellSize();
    // Records left from earlier drawing are dropped, so that the lines read below come from this
    // contact alone.
    f.view.dc.Clear();
    contact->Draw(&f.view.dc, 0);
    const std::string connect = Hex(f.engine.ConnectColor());
    // The start values are impossible extremes: if no line matches, left stays at 1 << 30 and
    // right at -1, and both comparisons below fail instead of passing by chance.
    int left = 1 << 30, right = -1;
    // The model counts in grid cells and the drawing in pixels, so row and column are multiplied
    // by the cell size. With a width of 3, a contact in column 2 must reach from 2 * cx to 5 * cx.
    const int y = a->GetRow() * cell.cy;
    for (const std::string& r : f.view.dc.Records()) {
        int x0, y0, x1, y1;
        // Only horizontal lines on the contact's own row and in the connection colour count as
        // stubs. The other strokes of the symbol would otherwise widen the measured span.
        if (std::sscanf(r.c_str(), "line %d,%d %d,%d", &x0, &y0, &x1, &y1) == 4 && y0 == y && y1 == y &&
            r.find(connect) != std::string::npos) {
            left = std::min({left, x0, x1});
            right = std::max({right, x0, x1});
        }
    }
    EXPECT_EQ(left, a->GetColumn() * cell.cx);
    EXPECT_EQ(right, (a->GetColumn() + 3) * cell.cx);

    // A variable's "TRUE" in ActiveColor; an expression's in red.
    auto* box = Give(n, new CPlcLD2Operator(L"AND", 2, true, false));
    static_cast<CPlcLD2Group*>(n->GetAssignments()[0]->GetInput())->AddOperand(box);
    auto* variable = Give(n, new CPlcLD2Variable(L"flag"));
    // The variable goes to the operator's second input and the expression to a third one added for
    // it. Both need a new layout before they have blocks.
    box->GetInputPins()[1]->Connect(variable);
    auto* expression = Give(n, new CPlcLD2Expression(L"x > 3"));
    box->AddInputPin(L"IN3", true)->Connect(expression);
    f.engine.LayoutNetwork(w);
    auto* var = BlockOf<CLD2GraphVar>(f, w, variable);
    auto* expr = BlockOf<CLD2GraphExpression>(f, w, expression);
    ASSERT_TRUE(var && expr);
    EXPECT_TRUE(var->IsRead()) << "it feeds an input pin";
    // Returns the whole record of the drawn value, colour included, or an empty string if the text
    // was not drawn. A search in the empty string finds nothing, so a missing value fails the
    // check as well.
    auto textColour = [&](CGraphSmallBlock* block) {
        f.view.dc.Clear();
        block->SetLiveValue(L"TRUE");
        block->ShowLiveValue(&f.view.dc);
        for (const std::string& r : f.view.dc.Records())
            if (r.rfind("text", 0) == 0 && r.find("TRUE") != std::string::npos)
                return r;
        return std::string();
    };
    EXPECT_NE(textColour(var).find(Hex(f.engine.ActiveColor())), std::string::npos);
    EXPECT_NE(textColour(expr).find("#FF0000"), std::string::npos);
}

// --- selection ---

TEST(Ld2Selection, ContactsOfOneGroupOutputsApartCommentsAlone)
{
    Ld2Engine f;
    CPlcLD2Network* n = SeriesNetwork(2); // S(a b) => q; IDs 1 series, 2 a, 3 b, 4 q
    // b gets a parallel branch of two contacts in series: S(a P(b|S(c d)))
    auto* c = f.engine.NewParallelContact(n, n->Search(L"3"), 1);
    // Adding a contact in series to c, itself a parallel branch, wraps the two in a series group
    // of their own. The dump below confirms this nesting, on which the selection count depends.
    f.engine.NewSeriesContact(n, c, 1, L"d");
    static_cast<CPlcLD2Leaf*>(c)->SetName2(L"c");
    ASSERT_EQ(Text(Dump(n)), "[S(C:a P(C:b|S(C:c C:d))) => L:q]");
    n->SetComment(L"network note");
    CNetworkWnd* w = f.Show(n);
    CLD2Manager& e = f.engine;
    // A branch contact after a main-series contact: the whole operand (the parallel group) is taken.
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, n->Search(L"2"))));
    // c lies deeper than a, so the selection is widened to the operand of the group they share: 1
    // contact for a plus 3 for the parallel group makes 4.
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, c)));
    EXPECT_EQ(e.GetSelectionCount(), 4) << "a, then b, c, d of the parallel operand";
    EXPECT_EQ(e.GetCommonGroup(), n->GetAssignments()[0]->GetInput());
    // A coil does not join contacts.
    EXPECT_FALSE(e.AddToSelection(e.FindBlockOfModel(w, n->Search(L"4"))));
    // The common group belongs to the current selection and becomes null with it. Emptying it also
    // lets the coil be selected below, since it would be refused beside contacts.
    e.ClearSelection();
    EXPECT_EQ(e.GetCommonGroup(), nullptr);
    // A comment only into an empty selection, and nothing joins it.
    CGraphBlock* comment = nullptr;
    // The comment is a block of its own, found here by its type among the network's blocks instead
    // of through a model object.
    for (int i = 0; i < e.GetBlockCount(w); ++i)
        if (e.GetBlock(w, i)->GetType() == FBDOBJ_COMMENT)
            comment = e.GetBlock(w, i);
    ASSERT_NE(comment, nullptr);
    // Both orders are tried: the comment after the coil, then the coil after the comment. The
    // selection is cleared in between, so each refusal has a single cause.
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, n->Search(L"4"))));
    EXPECT_FALSE(e.AddToSelection(comment));
    e.ClearSelection();
    EXPECT_TRUE(e.AddToSelection(comment));
    EXPECT_FALSE(e.AddToSelection(e.FindBlockOfModel(w, n->Search(L"4"))));
    // Deleting it clears the network's comment.
    EXPECT_TRUE(e.DeleteSelection());
    EXPECT_EQ(n->GetComment(), L"");
}

// --- clipboard ---

TEST(Ld2Clipboard, TwoOfThreeParallelContactsPasteAsAGroupWithFreshIDs)
{
    Ld2Engine f;
    CLD2Manager& e = f.engine;
    CPlcLD2Network* n = SeriesNetwork(1); // S(a) => q
    CPlcLD2Object* a = n->Search(L"2");
    CPlcLD2Object* b = e.NewParallelContact(n, a, 1);
    CPlcLD2Object* c = e.NewParallelContact(n, b, 1);
    static_cast<CPlcLD2Leaf*>(b)->SetName2(L"b");
    static_cast<CPlcLD2Leaf*>(c)->SetName2(L"c");
    // With a null last argument no operator is made and the result is null. The dump below also
    // shows that the call left nothing behind in the network.
    auto* box = static_cast<CPlcLD2ExeObject*>(e.NewOperator(n, n->GetAssignments()[0], 1, nullptr));
    EXPECT_EQ(box, nullptr);
    CNetworkWnd* w = f.Show(n);
    ASSERT_EQ(Text(Dump(n)), "[S(P(C:a|C:b|C:c)) => L:q]");
    // a and c are selected and b, between them, is left out, so the copy has to pick single
    // branches and cannot take the group as it stands.
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, a)));
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, c)));
    ASSERT_TRUE(e.CopySelection(false));
    // The payload: one assignment element, well formed for an outside reader.
    const std::wstring payload = e.GetClipboardData().m_payload;
    EXPECT_TRUE(payload.starts_with(L"<assignment")) << Text(payload);
    TempFolder folder;
    folder.Write("payload.xml", WideToUtf8String(payload));
    // The check runs the external xmllint tool, which must be installed. Exit status 0 means that
    // the payload parses as XML; otherwise its output is shown with the failure.
    auto [status, out] = RunTool("xmllint --noout '" + (folder.path() / "payload.xml").string() + "'");
    EXPECT_EQ(status, 0) << out;
    e.ClearSelection();

    // Pasted after contact a of another network: a parallel group of the two copies, in series.
    CPlcLD2Network* target = SeriesNetwork(1);
    CNetworkWnd* tw = f.Show(target);
    ASSERT_TRUE(e.PasteObjectsAt(tw, target->Search(L"2"), 1));
    EXPECT_EQ(Text(Dump(target)), "[S(C:a P(C:a|C:c)) => L:q]");
    // Both networks number their contact a as "2", so a copy that kept its ID would collide with
    // the target's own contact. A set insert that reports false reveals the duplicate. Pins are
    // left out of the comparison.
    std::set<std::wstring> ids;
    std::vector<CPlcLD2Object*> all;
    target->GetChildrenRecursive(all);
    for (CPlcLD2Object* o : all)
        if (o->GetType() != FBDOBJ_PIN)
            EXPECT_TRUE(ids.insert(o->GetID()).second) << "ID twice: " << Text(o->GetID());
    // A coil copied: refused where no assignment stands above the target.
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, n->Search(L"3"))));
    // This copy replaces the contacts on the clipboard. Pasted at a contact, the coil does not go
    // beside it but joins the outputs of the assignment above, hence the second "L:q" in the dump.
    ASSERT_TRUE(e.CopySelection(false));
    EXPECT_FALSE(e.PasteObjectsAt(tw, target, 1)) << "the network itself has no assignment above it";
    EXPECT_TRUE(e.PasteObjectsAt(tw, target->Search(L"2"), 1));
    EXPECT_EQ(Text(Dump(target)), "[S(C:a P(C:a|C:c)) => L:q L:q]");
}

TEST(Ld2Clipboard, BlocksKeepTheirPinsAndNetworksReadBackWhole)
{
    Ld2Engine f;
    CLD2Manager& e = f.engine;
    CPlcLD2Network* n = SeriesNetwork(1);
    auto* box = Give(n, new CPlcLD2Operator(L"AND", 2, true, false));
    static_cast<CPlcLD2Group*>(n->GetAssignments()[0]->GetInput())->AddOperand(box);
    CNetworkWnd* w = f.Show(n);
    ASSERT_TRUE(e.AddToSelection(e.FindBlockOfModel(w, box)));
    ASSERT_TRUE(e.CopySelection(false));
    e.ClearSelection();
    // The last argument 0 means before the target, so the copy becomes the first operand of the
    // series group, where it is picked up below.
    ASSERT_TRUE(e.PasteObjectsAt(w, n->Search(L"2"), 0));
    f.engine.LayoutNetwork(w);
    auto* pasted = static_cast<CPlcLD2ExeObject*>(static_cast<CPlcLD2Group*>(n->GetAssignments()[0]->GetInput())
                                                      ->GetOperands()
                                                      .front());
    // The type is asserted before any pin is read, since the static_cast above checks nothing and
    // the front operand would be the contact if the paste had gone elsewhere.
    ASSERT_TRUE(ld2::IsCallType(pasted->GetType())) << Text(Dump(n));
    EXPECT_NE(pasted->GetID(), box->GetID());
    ASSERT_EQ(pasted->GetInputPins().size(), 2u);
    EXPECT_EQ(pasted->GetInputPins()[1]->GetPinName(), L"IN2");

    // A network on the clipboard reads back as a whole code.
    ASSERT_TRUE(e.CopyNetwork(w, false));
    EXPECT_TRUE(e.ClipboardHoldsNetwork());
    std::wstring error;
    std::unique_ptr<CPlcLD2Code> code = ld2::LoadLD2Code(e.GetClipboardData().m_payload, error);
    ASSERT_TRUE(code) << Text(error);
    ASSERT_EQ(code->GetNetworks().size(), 1u);
    // Equal dumps compare structure and names in one step. The same comparison follows for the
    // network object, so both ways of reading the clipboard must give the same result.
    EXPECT_EQ(Dump(code->GetNetworks()[0]), Dump(n));
    // The caller owns the network it gets here, so a unique_ptr takes it over.
    std::unique_ptr<CPlcLD2Network> detached(e.GetClipboardNetwork());
    ASSERT_TRUE(detached);
    EXPECT_EQ(Dump(detached.get()), Dump(n));
    // An object payload that is no XML pastes nothing.
    e.GetClipboardData().m_payload = L"<assignment><input>";
    // The damaged payload is put on the clipboard again, so that the paste below meets it. Equal
    // dumps before and after show that a failed paste leaves the network unchanged.
    ASSERT_TRUE(e.GetClipboardData().CopyToClipboard(0));
    const std::wstring before = Dump(n);
    EXPECT_FALSE(e.PasteObjectsAt(w, n->Search(L"2"), 1));
    EXPECT_EQ(Dump(n), before);
}

} // namespace
