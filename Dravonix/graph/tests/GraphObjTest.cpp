// The diagram vocabulary (type codes of identity prefixes, identity texts) and the root object's defaults.
#include <gtest/gtest.h>

#include "GraphFixtures.h"
#include "QeTest/ProgramErrors.h"

using namespace graphtest;

// Each row goes through both member lookups of a PlainObj and through the free
// GraphTypeFromPrefix, which has to give the same answer as TypeFromPrefix.
TEST(GraphVocabulary, PrefixesCompareWholeAndCaseSensitive)
{
    // In fbd and sfc, 0 means that the lookup does not know the prefix; why is only printed when a
    // row fails.
    struct Row {
        const wchar_t* prefix;
        int fbd;
        int sfc;
        const char* why;
    };
    // Prefixes sharing a first letter stand side by side on purpose: a lookup that stopped at the
    // first letter would answer 7 for "CN" instead of 17.
    const Row rows[] = {
        {L"CN", 17, 0, "whole string: not C followed by N"},
        {L"C", 7, 0, "a wire"},
        {L"CO", 14, 0, "a comment"},
        {L"CL", 18, 0, "a coil"},
        {L"PR", 16, 0, "a power rail"},
        {L"FB", 2, 0, "a function block before F"},
        {L"F", 3, 0, "a function"},
        {L"M", 24, 0, "a method"},
        {L"X", 23, 0, "an expression"},
        {L"I", 6, 0, "a junction"},
        {L"J", 12, 105, "a jump: SFC's table answers its own jump"},
        {L"TR", 0, 104, "only SFC knows transitions"},
        {L"ACT", 0, 103, "only SFC knows steps"},
        {L"fb", 0, 0, "lower case is no prefix"},
        {L"L", 0, 0, "labels appear in pin identities only"},
        {L"", 0, 0, "empty"},
        {L"FB ", 0, 0, "no trimming"},
    };
    PlainObj root;
    for (const Row& row : rows) {
        EXPECT_EQ(root.TypeFromPrefix(row.prefix), row.fbd) << row.why;
        EXPECT_EQ(root.TypeFromSfcPrefix(row.prefix), row.sfc) << row.why;
        EXPECT_EQ(GraphTypeFromPrefix(row.prefix), row.fbd) << row.why;
    }
}

TEST(GraphVocabulary, ReferencesSplitAtTheFirstSeparator)
{
    // The network reference splits at the dollar sign, so the colon and the dot stay in the tail
    // for the next split.
    EXPECT_EQ(SplitNetworkRef(L"3$FB:T1.IN").head, L"3");
    EXPECT_EQ(SplitNetworkRef(L"3$FB:T1.IN").tail, L"FB:T1.IN");
    // With two dots the first one counts: the pin part keeps its own dot as "IN.x".
    EXPECT_EQ(SplitPinRef(L"FB:T1.IN.x").head, L"FB:T1");
    EXPECT_EQ(SplitPinRef(L"FB:T1.IN.x").tail, L"IN.x");
    EXPECT_EQ(SplitBlockRef(L"PR:0.1").head, L"PR");
    // Without a separator, split is false and the whole text lands in head, so callers have to
    // check split before relying on tail.
    EXPECT_FALSE(SplitBlockRef(L"V4").split);
    EXPECT_EQ(SplitBlockRef(L"V4").head, L"V4");
}

TEST(GraphRoot, FreshObjectAndItsDefaults)
{
    PlainObj object;
    EXPECT_EQ(object.GetType(), 0);
    EXPECT_EQ(object.GetIdentity(), L"");
    EXPECT_EQ(object.GetGridPos(), qe::CPoint(0, 0));
    EXPECT_EQ(object.GetNumber(), 0);
    EXPECT_EQ(object.GetNetwork(), nullptr);
    EXPECT_EQ(object.GetOwner(), nullptr);
    EXPECT_EQ(object.GetExportFlag(), 1);
    EXPECT_EQ(object.GetState(), 0u);
    EXPECT_EQ(object.GetAttachPoint(), qe::CPoint(-1, -1));
    EXPECT_EQ(object.GetMinRow(), 1);
    EXPECT_FALSE(object.MoveTo(3, 3));
    // The rectangle surrounds the object's cell (0, 0), yet the root object still answers false.
    EXPECT_FALSE(object.IsInRect({-100, -100, 100, 100}));

    // Select is on only for exactly 1.
    for (int value : {1, 2, -1, 0}) {
        // Selecting first makes the loop meaningful: 2, -1 and 0 have to clear a selection that is
        // already on, not merely fail to set one.
        object.Select(1);
        object.Select(value);
        EXPECT_EQ(object.IsSelected(), value == 1) << value;
    }
    // Validate of an object without a rule of its own leaves exactly the error bit.
    object.Select(1);
    // The live marks and the selection put other bits into the state, so the exact comparison
    // after Validate shows that they were dropped.
    object.SetLiveMarkA(true);
    object.SetLiveMarkB(true);
    object.Validate();
    EXPECT_EQ(object.GetState(), GRAPHSTATE_ERROR);
    EXPECT_FALSE(object.IsSelected());
    EXPECT_FALSE(object.IsValid());
    EXPECT_TRUE(object.HasError());
    object.SetError(false);
    EXPECT_TRUE(object.IsValid());

    // The number given with the marks has to survive when only one of the two mark bits is
    // cleared.
    object.SetDebugMarks(GRAPHMARK_BREAKPOINT | GRAPHMARK_TRIGGER1, 7);
    object.ClearDebugMarks(GRAPHMARK_TRIGGER1);
    EXPECT_EQ(object.GetDebugMarks(), GRAPHMARK_BREAKPOINT);
    EXPECT_EQ(object.GetDebugNumber(), 7);
}

TEST(GraphRoot, ObjectAtHitsOnlyItsOwnCell)
{
    PlainObj object;
    object.SetGridPos(4, 6);
    EXPECT_EQ(object.ObjectAt(4, 6), &object);
    // The four direct neighbours of (4, 6) catch an off-by-one in either direction on both axes.
    for (qe::CPoint p : {qe::CPoint(5, 6), qe::CPoint(4, 7), qe::CPoint(3, 6), qe::CPoint(4, 5)})
        EXPECT_EQ(object.ObjectAt(p.x, p.y), nullptr) << p.x << "," << p.y;
}

TEST(GraphIdentity, BlocksAndPins)
{
    EngineFixture f;
    CNetworkWnd* network = f.engine.AddNetwork(nullptr, GRAPHINSERT_END, 0, 0, 0, true);
    ASSERT_NE(network, nullptr);
    // The network number supplies the "3$" in front of block identities; pin identities leave it
    // out.
    network->SetNumber(3);

    auto* timer = new TestBlock(FBDOBJ_FUNCTIONBLOCK);
    timer->SetSecondText(L"Timer1");
    CGraphPin* in = timer->Pin(L"IN", PINDIR_INPUT);
    auto* add = new TestBlock(FBDOBJ_FUNCTION);
    CGraphPin* in1 = add->Pin(L"IN1", PINDIR_INPUT);
    auto* variable = new TestBlock(FBDOBJ_VARIABLE);
    CGraphPin* varPin = variable->Pin(L"", PINDIR_OUTPUT);
    auto* rail = new TestBlock(FBDOBJ_POWERRAIL);
    CGraphPin* railPin = rail->Pin(L"1", PINDIR_OUTPUT);
    auto* label = new TestBlock(GRAPHOBJ_LABEL);
    label->SetSecondText(L"Start");
    CGraphPin* labelPin = label->Pin(L"OUT", PINDIR_OUTPUT);
    auto* comment = new TestBlock(FBDOBJ_COMMENT);
    CGraphPin* stray = comment->Pin(L"X", PINDIR_INPUT);

    // Numbered in list order, function blocks left out: rail 0, add 1, timer (instance name), variable 2 ...
    for (CGraphBlock* block : std::initializer_list<CGraphBlock*>{rail, add, timer, variable, label, comment})
        ASSERT_TRUE(f.engine.AddBlock(network, block, true));
    // Set after AddBlock, which assigns its own numbers; 4 and 2 differ from those, so the
    // identities below must use the current number.
    variable->SetNumber(4);
    add->SetNumber(2);

    EXPECT_EQ(timer->GetIdentity(), L"3$FB:Timer1");
    EXPECT_EQ(add->GetIdentity(), L"3$F:2");
    // A variable block has no identity text of its own, although its pin does.
    EXPECT_EQ(variable->GetIdentity(), L"");
    EXPECT_EQ(in->GetIdentity(), L"FB:Timer1.IN");
    EXPECT_EQ(in1->GetIdentity(), L"F:2.IN1");
    // The pin's name is empty, so no dot and no name follow the block part.
    EXPECT_EQ(varPin->GetIdentity(), L"V:4");
    EXPECT_EQ(railPin->GetIdentity(), L"PR:0.1");
    EXPECT_EQ(labelPin->GetIdentity(), L"L:Start.OUT");
    // Renaming the instance renames its pins.
    timer->SetSecondText(L"Timer2");
    // An identity text stored when the pin was created would still say Timer1 here.
    EXPECT_EQ(in->GetIdentity(), L"FB:Timer2.IN");

    // The catcher has to exist before the two faulty lookups, since the counts below rely on the
    // reports it collects.
    ProgramErrorCatcher errors;
    EXPECT_EQ(stray->GetIdentity(), L"Undefined");
    EXPECT_EQ(errors.texts.size(), 1u);
    // A pin without a block yields an empty text rather than "Undefined", but is reported too,
    // which raises the count from 1 to 2.
    CGraphPin orphan;
    EXPECT_EQ(orphan.GetIdentity(), L"");
    EXPECT_EQ(errors.texts.size(), 2u);
}
