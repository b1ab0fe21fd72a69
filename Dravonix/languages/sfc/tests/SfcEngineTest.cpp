// The engine: lookups, wire ends, copy and paste, deletion, code objects and undo snapshots.
#include <gtest/gtest.h>

#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeBase/Utf8.h"
#include "os/Clipboard.h"

using namespace sfctest;

namespace {
// A chart of unwired steps (and jumps) at the given places.
std::wstring PlainSteps(std::initializer_list<const wchar_t*> names, int jumps = 0)
{
    // Steps stand twelve columns apart from x = 10 in row 0, with zero references and no wires.
    // Jumps are named "1", "2" and so on, stand in row 20 and all target the first step, so a
    // chart with jumps needs at least one name.
    ModelChart chart;
    auto* n = new CPlcSFCNetwork;
    n->SetNumber(1);
    n->SetSize(80, 40);
    chart.code.AddNetwork(n);
    int x = 10;
    for (const wchar_t* name : names) {
        Step(*n, name, x, 0, 0, 0);
        x += 12;
    }
    for (int j = 1; j <= jumps; ++j) {
        auto* jump = new CPlcSFCJump;
        jump->SetObjectName(std::to_wstring(j));
        jump->SetPosition(10 * j, 20);
        jump->SetTarget(*names.begin());
        jump->AddPin(true, L"I0");
        n->AddNetworkObject(jump);
    }
    return CPlcSFCCode::SerializeSFC(chart, false);
}

std::vector<std::wstring> StepNames(CSFCManager& engine, CNetworkWnd* network)
{
    // Names come in the order of the block list, which lets a test tell the pasted steps from the
    // ones that were there before.
    std::vector<std::wstring> names;
    for (CGraphBlock* block : *engine.GetBlockList(network))
        if (block->GetType() == FBDOBJ_SFCACTION)
            names.push_back(block->GetText());
    return names;
}

// Type 0 selects all blocks and wires of the network; any other type selects the blocks of that
// type and no wires.
void SelectAll(CSFCManager& engine, CNetworkWnd* network, int type = 0)
{
    engine.ClearSelection();
    for (CGraphBlock* block : *engine.GetBlockList(network))
        if (type == 0 || block->GetType() == type) {
            // An object is both marked itself and entered in the engine's selection; the helpers
            // here always do the two together.
            block->Select(1);
            engine.AddToSelection(block);
        }
    if (type == 0)
        for (CConnection* wire : *engine.GetConnectionList(network)) {
            wire->Select(1);
            engine.AddToSelection(wire);
        }
}

void Select(CSFCManager& engine, std::initializer_list<CGraphObj*> objects)
{
    // The old selection is cleared first, so the listed objects are the whole selection
    // afterwards.
    engine.ClearSelection();
    for (CGraphObj* o : objects) {
        o->Select(1);
        engine.AddToSelection(o);
    }
}
} // namespace

TEST(SfcEngine, FindsObjectsByIdentity)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    struct Case {
        const wchar_t* identity;
        int type;
        const wchar_t* text;
    };
    // Type 0 stands for "not found". Besides unknown numbers, an identity fails without a prefix,
    // without the colon, with an unknown prefix or with characters after the number. A
    // transition's text is its number, while a jump's text is the name of its target step.
    for (const Case& c : {Case{L"TR:12", 0, L""}, {L"TR:3", FBDOBJ_SFCTRANSITION, L"3"}, {L"ACT:Fill", FBDOBJ_SFCACTION, L"Fill"},
                          {L":12", 0, L""}, {L"TR12", 0, L""}, {L"J:1", FBDOBJ_SFCJUMP, L"Init"}, {L"X:1", 0, L""},
                          {L"TR:3x", 0, L""}, {L"", 0, L""}}) {
        CGraphObj* found = e.engine.FindObjectByRef(e.Network(), c.identity);
        EXPECT_EQ(found ? found->GetType() : 0, c.type) << WideToUtf8String(c.identity);
        if (found)
            EXPECT_EQ(found->GetText(), c.text);
    }
    EXPECT_EQ(e.engine.TypeFromPrefix(L"ACT"), FBDOBJ_SFCACTION);
    EXPECT_EQ(e.engine.TypeFromPrefix(L"TR"), FBDOBJ_SFCTRANSITION);
    EXPECT_EQ(e.engine.TypeFromPrefix(L"J"), FBDOBJ_SFCJUMP);
    EXPECT_EQ(e.engine.TypeFromPrefix(L"FB"), 0);
    // The framework's SFC prefix table, the engine and the model answer alike.
    for (const wchar_t* prefix : {L"ACT", L"TR", L"J", L"FB", L"act", L""}) {
        // Lower-case "act" and the empty prefix have no fixed answer here; what counts is that all
        // three lookups agree, since identities pass between them.
        EXPECT_EQ(GraphTypeFromSfcPrefix(prefix), CPlcSFCObject::GetObjectTypeFromID(prefix));
        EXPECT_EQ(e.engine.TypeFromPrefix(prefix), CPlcSFCObject::GetObjectTypeFromID(prefix));
    }
    // TR:12 on a chart that has one.
    e.Block(L"TR:5")->SetNumber(12);
    // The lookup goes by the current number, so renumbering TR:5 makes TR:12 resolvable at once.
    EXPECT_EQ(e.engine.FindObjectByRef(e.Network(), L"TR:12"), e.Block(L"TR:12"));
    // Guards the comparison above, which two null results would also satisfy.
    EXPECT_NE(e.Block(L"TR:12"), nullptr);
}

TEST(SfcEngine, AWiredPinEndsThePinSearch)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    ConnectionEnd end;
    // Init's output (wired) stands at (10, 5).
    EXPECT_FALSE(e.engine.PinAtPoint(e.Network(), 10, 5, end));
    // A free pin placed at the same point later in the list is not reached.
    auto* extra = new CSFCGraphTransition;
    // The new transition's input falls on Init's output at (10, 5); its output lies three rows
    // lower, at (10, 8).
    extra->SetOwner(&e.engine);
    ASSERT_TRUE(extra->CreateAt(10, 5, nullptr, nullptr, 0));
    e.engine.AddBlockToNetwork(e.Network(), extra, false);
    EXPECT_FALSE(e.engine.PinAtPoint(e.Network(), 10, 5, end));
    // The added block can be found by its free output, so the refusal at (10, 5) comes from the
    // wired pin there and not from the block being unknown to the search.
    EXPECT_TRUE(e.engine.PinAtPoint(e.Network(), 10, 8, end));
    EXPECT_EQ(end.object, extra->GetPin(1));
    EXPECT_EQ(end.kind, PINDIR_OUTPUT);
}

TEST(SfcEngine, SelectionClosedOnlyWhenNoWireLeavesIt)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    // An empty selection does not count as closed.
    EXPECT_FALSE(e.engine.IsSelectionClosed());
    CGraphBlock* a = e.Block(L"ACT:A");
    Select(e.engine, {a});
    EXPECT_FALSE(e.engine.IsSelectionClosed());
    // Taking the step's wires along is not enough: each wire needs the objects at both of its ends
    // in the selection.
    Select(e.engine, {a, a->GetPin(0)->GetConnection(), a->GetPin(1)->GetConnection()});
    EXPECT_FALSE(e.engine.IsSelectionClosed()); // the wires lead to unselected transitions
    SelectAll(e.engine, e.Network());
    EXPECT_TRUE(e.engine.IsSelectionClosed());
    EXPECT_TRUE(e.engine.SelectionHasCode());
}

TEST(SfcEngine, CodeObjectsByTheCaseRule)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    EXPECT_EQ(e.engine.GetActions().size(), 3u);
    EXPECT_EQ(e.engine.GetTransitions().size(), 1u);
    // The case rule is one static setting shared by the whole test process. It is saved here and
    // put back below, and the checks between are EXPECTs, which do not return early and skip the
    // restore.
    const bool sensitive = CPlcObject::GetCaseSensitivity();
    CPlcObject::SetCaseSensitivity(false);
    // FindCode looks through both lists: InitAct is an action, Cond1 the single transition.
    EXPECT_NE(e.engine.FindCode(L"initact"), nullptr);
    EXPECT_NE(e.engine.FindCode(L"COND1"), nullptr);
    CPlcObject::SetCaseSensitivity(true);
    EXPECT_EQ(e.engine.FindCode(L"initact"), nullptr);
    EXPECT_NE(e.engine.FindCode(L"InitAct"), nullptr);
    CPlcObject::SetCaseSensitivity(sensitive);
    // The name in the wrong case is refused under the restored setting, so InitAct is still there
    // for the next line to remove.
    EXPECT_FALSE(e.engine.RemoveCode(L"initact"));
    EXPECT_TRUE(e.engine.RemoveCode(L"InitAct"));
    // Deleting nothing counts as success.
    EXPECT_TRUE(e.engine.DeleteCode(nullptr));
    EXPECT_TRUE(e.engine.DeleteCode(e.engine.FindCode(L"Cond1")));
    EXPECT_TRUE(e.engine.GetTransitions().IsEmpty());
}

TEST(SfcEngine, TheClipboardTextReparsesToTheSameObjects)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    SelectAll(e.engine, e.Network());
    ASSERT_TRUE(e.engine.CopySelection(false));
    const std::wstring text = e.engine.GetClipboardData().m_payload;
    // The initial step's N code alone is written as INITIAL_.
    EXPECT_NE(text.find(L"\nINITIAL_STEP InitAct :\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\nSTEP InitPulse :\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\nSTEP FillAct :\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"\nTRANSITION Cond1 :\n"), std::wstring::npos);
    // The first and the last match are the same, so the prefix occurs once: InitPulse, the initial
    // step's other code, is written as a plain STEP.
    EXPECT_EQ(text.find(L"INITIAL_"), text.rfind(L"INITIAL_"));
    // The parse result belongs to the caller, as does the network model built below; the network
    // taken from the result is borrowed and must not outlive it.
    std::unique_ptr<CPlcSFCParsingResult> parsed(CPlcSFCCode::Deserialize(text, nullptr));
    ASSERT_TRUE(parsed);
    CPlcSFCNetwork* copied = parsed->GetSFCCode()->GetNetwork(0);
    std::unique_ptr<CPlcSFCNetwork> original(e.engine.BuildSfcNetworkModel(e.Network()));
    // The loop below pairs objects by index and casts the copy by the original's type, so it must
    // not start with lists of different length.
    ASSERT_EQ(copied->GetObjects().size(), original->GetObjects().size());
    // The copy's origin is the selection's top-left corner (10, 0): the same objects at the same places.
    for (std::size_t i = 0; i < original->GetObjects().size(); ++i) {
        auto* a = static_cast<CPlcGraphElement*>(original->GetObjects()[i]);
        auto* b = static_cast<CPlcGraphElement*>(copied->GetObjects()[i]);
        if (a->GetType() != FBDOBJ_SFCCONNECTION && a->GetType() != FBDOBJ_SFCTRANSITION) {
            auto* sa = static_cast<CPlcSFCObject*>(a);
            // The copied object is moved ten columns back to its old place; after that the whole
            // serialized text has to match, not just the position.
            static_cast<CPlcSFCObject*>(b)->SetPosition(static_cast<CPlcSFCObject*>(b)->GetX() + 10, static_cast<CPlcSFCObject*>(b)->GetY());
            EXPECT_EQ(sa->Serialize(), b->Serialize());
        } else if (a->GetType() == FBDOBJ_SFCCONNECTION) {
            // Wires are compared by what their two ends name, the block reference and the pin.
            auto* wa = static_cast<CPlcSFCConnection*>(a);
            auto* wb = static_cast<CPlcSFCConnection*>(b);
            EXPECT_EQ(wa->GetSource().reference + wa->GetSource().name, wb->GetSource().reference + wb->GetSource().name);
            EXPECT_EQ(wa->GetDestination().reference + wa->GetDestination().name,
                      wb->GetDestination().reference + wb->GetDestination().name);
        }
    }
    EXPECT_EQ(parsed->GetActions().size(), 3u);
    EXPECT_EQ(parsed->GetTransitions().size(), 1u);
}

TEST(SfcEngine, AnEmptyCopyLeavesTheClipboard)
{
    Engine e;
    // Any content will do, as it is never parsed. The final check compares pointers: the very same
    // data object must still be on the clipboard, not an equal one.
    auto data = std::make_shared<qe::DataObject>();
    data->SetData(qe::RegisterClipboardFormat(L"ClpSFCObj"), std::vector<std::uint8_t>{1, 2, 3});
    qe::Clipboard::Process().SetDataObject(data);
    // Nothing is selected, and the copy still reports success.
    EXPECT_TRUE(e.engine.CopySelection(false));
    EXPECT_EQ(qe::Clipboard::Process().GetDataObject(), data);
}

TEST(SfcEngine, PastedStepsTakeFreeNames)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(PlainSteps({L"Step3", L"Step4", L"Start"}, 2), nullptr));
    SelectAll(e.engine, e.Network());
    ASSERT_TRUE(e.engine.CopySelection(false));
    ASSERT_TRUE(e.engine.PasteAt(e.Network(), 0, 30));
    // A numbered name counts on to a free number: Step3 becomes Step5 and then Step4 becomes
    // Step6, because the first pasted step already took 5. A name without digits gets 0 appended,
    // so Start becomes Start0.
    EXPECT_EQ(StepNames(e.engine, e.Network()),
              (std::vector<std::wstring>{L"Step3", L"Step4", L"Start", L"Step5", L"Step6", L"Start0"}));
    // Jumps numbered after the last; the pasted objects end selected.
    EXPECT_NE(e.Block(L"J:3"), nullptr);
    EXPECT_NE(e.Block(L"J:4"), nullptr);
    // Three steps and two jumps; the originals, selected for the copy, are no longer in the
    // selection.
    EXPECT_EQ(e.engine.GetSelectionCount(), 5);
    // The copy is relative to its top-left corner (10, 0).
    EXPECT_EQ(e.Block(L"ACT:Step5")->GetGridPos(), qe::CPoint(0, 30));
}

TEST(SfcEngine, PastingAWiredChartRenumbersTransitionsAndWires)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    SelectAll(e.engine, e.Network());
    ASSERT_TRUE(e.engine.CopySelection(false));
    ASSERT_TRUE(e.engine.PasteAt(e.Network(), 30, 0));
    // The fixture's 13 blocks, doubled.
    EXPECT_EQ(e.engine.GetBlockCount(e.Network()), 26);
    EXPECT_NE(e.Block(L"TR:10"), nullptr);
    // Pasted wires must name the new numbers of their transitions; an end that resolved to no
    // block would show up here.
    for (CConnection* wire : *e.engine.GetConnectionList(e.Network()))
        EXPECT_FALSE(wire->IsDangling()) << wire->GetNumber();
    // The pasted initial step keeps being the second initial step of the network: the chart saves and loads.
    std::wstring saved;
    e.engine.SaveBody(saved);
    Engine again;
    ASSERT_TRUE(again.engine.OpenBody(saved, nullptr)) << WideToUtf8String(again.engine.GetLastError());
    std::wstring twice;
    again.engine.SaveBody(twice);
    // Saving, loading and saving again gives the same text, so loading neither renumbers nor loses
    // any object of the doubled chart.
    EXPECT_EQ(twice, saved);
}

TEST(SfcEngine, DeletionRules)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    // The initial step refuses the deletion, code included.
    Select(e.engine, {e.Block(L"ACT:Init"), e.Block(L"ACT:Fill")});
    // The refusal covers the whole selection: Fill could be deleted alone, but it stays too, along
    // with its action.
    EXPECT_FALSE(e.engine.DeleteSelection(true));
    EXPECT_EQ(e.engine.GetBlockCount(e.Network()), 13);
    EXPECT_NE(e.engine.FindCode(L"FillAct"), nullptr);
    // An action another step names stays.
    static_cast<CSFCGraphBlock*>(e.Block(L"ACT:A"))->SetCodeName(L"FillAct");
    // From here on both A and Fill use FillAct, so deleting Fill must not take the action with it.
    static_cast<CSFCGraphBlock*>(e.Block(L"ACT:A"))->SetHasCode(true);
    Select(e.engine, {e.Block(L"ACT:Fill")});
    EXPECT_TRUE(e.engine.DeleteSelection(true));
    EXPECT_EQ(e.Block(L"ACT:Fill"), nullptr);
    EXPECT_NE(e.engine.FindCode(L"FillAct"), nullptr);
    EXPECT_EQ(e.engine.GetSelectionCount(), 0);
    // Without another user the action goes with its step; a paste of the cut brings body and step back.
    Select(e.engine, {e.Block(L"ACT:A")});
    // The text is copied now because the code object is gone after the deletion.
    const std::wstring body = e.engine.FindCode(L"FillAct")->GetSourceText();
    EXPECT_TRUE(e.engine.DeleteSelection(true));
    EXPECT_EQ(e.engine.FindCode(L"FillAct"), nullptr);
    // There was no CopySelection call: the deletion itself put step and code on the clipboard.
    ASSERT_TRUE(e.engine.PasteAt(e.Network(), 0, 0));
    ASSERT_NE(e.engine.FindCode(L"FillAct"), nullptr);
    EXPECT_EQ(e.engine.FindCode(L"FillAct")->GetSourceText(), body);
    // The name FillAct was free again, so the pasted code keeps it and is reported under it.
    EXPECT_EQ(e.engine.GetPastedCodeNames(), (std::vector<std::wstring>{L"FillAct"}));
    EXPECT_NE(e.Block(L"ACT:A"), nullptr);
}

TEST(SfcEngine, UndoAndRedoThroughSnapshots)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    // A snapshot holds the chart as it stands at the call: one is taken before the move and one
    // after it.
    ASSERT_TRUE(e.engine.PushUndoSnapshot());
    CGraphBlock* d = e.Block(L"ACT:D");
    static_cast<CSFCGraphBlock*>(d)->SetFreeColumn(true);
    d->MoveTo(40, 44);
    ASSERT_TRUE(e.engine.PushUndoSnapshot());
    std::unique_ptr<CPlcSFCParsingResult> older(e.engine.LoadSnapshot(true));
    ASSERT_TRUE(older);
    ASSERT_TRUE(e.engine.RebuildFromSnapshot(*older, nullptr));
    // The block is looked up again after each rebuild instead of through d, so nothing here
    // depends on the old block surviving. D stood at (20, 44) before the move.
    EXPECT_EQ(e.Block(L"ACT:D")->GetGridPos(), qe::CPoint(20, 44));
    // The first snapshot is the oldest, so a further step back yields null.
    EXPECT_EQ(e.engine.LoadSnapshot(true), nullptr);
    std::unique_ptr<CPlcSFCParsingResult> newer(e.engine.LoadSnapshot(false));
    ASSERT_TRUE(newer);
    ASSERT_TRUE(e.engine.RebuildFromSnapshot(*newer, nullptr));
    EXPECT_EQ(e.Block(L"ACT:D")->GetGridPos(), qe::CPoint(40, 44));
    EXPECT_EQ(e.engine.GetNetworkAt(0)->GetLabel(), L"Main sequence");
}

TEST(SfcEngine, PastedCodeWithATakenNameIsRenamedAndItsStepFollows)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(false), nullptr));
    // The document's check refuses FillAct0 (a local variable of that name, say); attached code is recorded.
    e.engine.SetCodeNameCheck([](const std::wstring& name) { return name != L"FillAct0"; });
    std::vector<std::pair<std::wstring, bool>> attached;
    // The callback takes over the pasted code and has to put it in a list itself; FindCode finds
    // FillAct1 below because it was added to the actions here. The flag is false for an action.
    e.engine.SetCodeAttach([&](CPlcProgram* code, bool transition) {
        attached.emplace_back(code->GetName(), transition);
        e.engine.GetActions().AddTail(code);
        return true;
    });
    Select(e.engine, {e.Block(L"ACT:Fill")});
    ASSERT_TRUE(e.engine.CopySelection(false));
    ASSERT_TRUE(e.engine.PasteAt(e.Network(), 40, 0));
    auto* pasted = dynamic_cast<CSFCGraphAction*>(e.Block(L"ACT:Fill0"));
    ASSERT_NE(pasted, nullptr);
    // FillAct is taken and the check refuses FillAct0, so the code becomes FillAct1 and the pasted
    // step has to name it. The step's own name is chosen separately and ends as Fill0.
    EXPECT_EQ(pasted->GetCodeName(), L"FillAct1");
    EXPECT_EQ(attached, (std::vector<std::pair<std::wstring, bool>>{{L"FillAct1", false}}));
    ASSERT_NE(e.engine.FindCode(L"FillAct1"), nullptr);
    EXPECT_NE(e.engine.FindCode(L"FillAct1"), e.engine.FindCode(L"FillAct"));
    // The renaming must not touch the step that was copied.
    EXPECT_EQ(static_cast<CSFCGraphAction*>(e.Block(L"ACT:Fill"))->GetCodeName(), L"FillAct");
}

// Transitions and jumps drawn new take the next free number of their kind (their identities "TR:n" and "J:n" are
// what wires name; all drawn as 0 made every wire of a drawn chart name "TR:0"); steps are left alone.
TEST(SfcEngine, DrawnTransitionsAndJumpsTakeTheNextFreeNumbers)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(PlainSteps({L"Init"}, 2), nullptr));
    // Each block is numbered before it joins the network and added before the next one is drawn.
    // The second transition therefore sees the first and gets 2.
    auto draw = [&](CSFCGraphBlock* block, int x, int y) {
        block->SetOwner(&e.engine);
        EXPECT_TRUE(block->CreateAt(x, y, nullptr, nullptr, 0));
        e.engine.NumberNewBlock(e.Network(), block);
        EXPECT_TRUE(e.engine.AddBlockToNetwork(e.Network(), block, false));
        return block;
    };
    CSFCGraphBlock* first = draw(new CSFCGraphTransition, 10, 5);
    CSFCGraphBlock* second = draw(new CSFCGraphTransition, 10, 12);
    CSFCGraphBlock* jump = draw(new CSFCGraphJump, 10, 30);
    CSFCGraphBlock* step = draw(new CSFCGraphAction, 30, 8);
    EXPECT_EQ(first->GetNumber(), 1);
    // The text follows the number, so a transition needs no separate call to set it.
    EXPECT_EQ(first->GetText(), L"1");
    EXPECT_EQ(second->GetNumber(), 2);
    EXPECT_EQ(jump->GetNumber(), 3); // after the chart's jumps 1 and 2
    EXPECT_EQ(step->GetNumber(), 0);
    // The identities must lead to the drawn blocks themselves, as wires refer to them in this
    // form.
    EXPECT_EQ(e.Block(L"TR:2"), second);
    EXPECT_EQ(e.Block(L"J:3"), jump);
    std::wstring saved;
    e.engine.SaveBody(saved);
    for (const wchar_t* text : {L"@transition name=\"1\"", L"@transition name=\"2\"", L"@jump name=\"3\""})
        EXPECT_NE(saved.find(text), std::wstring::npos) << WideToUtf8String(text) << "\n" << WideToUtf8String(saved);
}

// A step made initial drops its unwired input pin (a new chart's first step is made as any step, then initial):
// kept, it was saved as an unconnected input and the build refused the step.
TEST(SfcEngine, AStepMadeInitialDropsItsUnwiredInput)
{
    Engine e;
    ASSERT_TRUE(e.engine.OpenBody(PlainSteps({L"Fill"}), nullptr));
    // The step lives on the stack and is not added to a network; the engine serves just as its
    // owner.
    CSFCGraphAction step;
    step.SetOwner(&e.engine);
    ASSERT_TRUE(step.CreateAt(5, 0, nullptr, nullptr, 0));
    ASSERT_EQ(step.GetPinCount(), 2);
    // The change comes after CreateAt has already made both pins, so the input has to be removed
    // again. The output then moves to index 0.
    step.SetInitial(true);
    ASSERT_EQ(step.GetPinCount(), 1);
    EXPECT_EQ(step.GetPin(0)->GetDirection(), PINDIR_OUTPUT);
    CPlcSFCAction model;
    // The model is what gets saved, so the input must be missing there as well as on the drawn
    // step.
    ASSERT_TRUE(step.ToSfcObject(&model));
    EXPECT_TRUE(model.GetInputs().IsEmpty());
}
