// The FBD view's enabling and ticking rules without a display: one table through the rules the update handlers
// answer with.
#include <gtest/gtest.h>

#include "Dravonix/languages/FBDCommandRules.h"

using namespace fbdcmd;

namespace {
State Editable()
{
    State s;
    s.hasNetwork = true;
    s.returnAllowed = true;
    return s;
}
} // namespace

TEST(FBDCommandRules, InsertCommandsByModeReturnAndProject)
{
    const int inserts[] = {kNewFunction, kNewFunctionBlock, kNewVariable, kNewConstant, kNewOperator, kNewComment,
                           kNewBlock, kNewReturn, kNewJump, kNewExpression};
    struct Case {
        int mode;
        bool readOnly, returnAllowed, xml;
        bool plain, ret, expression; // enabled: the plain inserts, Return/Jump, Expression
    } cases[] = {
        {0, false, true, true, true, true, true},     // insert/move
        {1, false, true, true, true, true, true},     // connection mode: enabled, the command leaves it first
        {2, false, true, true, false, false, false},  // paste placement
        {3, false, true, true, false, false, false},  // watch mode
        {0, true, true, true, false, false, false},   // read-only
        {0, false, false, true, true, false, true},   // no RET in the project
        {1, false, false, false, true, false, false}, // neither RET nor a single-file XML project
    };
    for (const Case& c : cases) {
        State s = Editable();
        s.mode = c.mode;
        s.readOnly = c.readOnly;
        s.returnAllowed = c.returnAllowed;
        s.singleFileXml = c.xml;
        for (int id : inserts) {
            const bool expected = id == kNewReturn || id == kNewJump ? c.ret
                                  : id == kNewExpression            ? c.expression
                                                                    : c.plain;
            EXPECT_EQ(Enabled(id, s), expected) << "mode " << c.mode << " id " << id;
        }
        for (int id : {kNetTop, kNetBottom, kNetBefore, kNetAfter})
            EXPECT_EQ(Enabled(id, s), !c.readOnly && c.mode <= 1) << id;
    }
}

TEST(FBDCommandRules, SingleObjectCommands)
{
    struct Case {
        int selected, type;
        bool extensible;
        bool instance, pins, enEno, properties, source;
    } cases[] = {
        {1, kTypeFunctionBlock, false, true, false, true, true, true},
        {1, kTypeFunction, true, false, true, true, true, true},
        {1, kTypeOperator, true, false, true, true, true, false},
        {1, kTypeMethod, false, true, false, true, true, true},
        {1, kTypeVariable, false, false, false, false, true, false},
        {1, kTypeWire, true, false, false, false, false, false},     // one wire: no pin commands
        {1, kTypeJunction, false, false, false, false, false, false},
        {2, 0, false, false, false, false, false, false},            // two objects: none of them
        {0, 0, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        State s = Editable();
        s.selected = c.selected;
        s.singleType = c.type;
        s.singleExtensible = c.extensible;
        s.singleNamed = true;
        EXPECT_EQ(Enabled(kInstanceName, s), c.instance) << c.type;
        EXPECT_EQ(Enabled(kIncreasePins, s), c.pins) << c.type;
        EXPECT_EQ(Enabled(kDecreasePins, s), c.pins) << c.type;
        EXPECT_EQ(Enabled(kEnEno, s), c.enEno) << c.type;
        EXPECT_EQ(Enabled(kProperties, s), c.properties) << c.type;
        EXPECT_EQ(Enabled(kOpenSource, s), c.source) << c.type;
    }
    State unnamed = Editable();
    unnamed.selected = 1;
    unnamed.singleType = kTypeFunction;
    EXPECT_FALSE(Enabled(kOpenSource, unnamed));
    EXPECT_FALSE(Enabled(kPlcObjectProperties, unnamed));
}

TEST(FBDCommandRules, TogglesTicksAndWires)
{
    State s = Editable();
    s.autoConnect = true;
    s.grid = false;
    EXPECT_TRUE(Checked(kAutoConnect, s));
    EXPECT_FALSE(Checked(kGrid, s));
    EXPECT_TRUE(Checked(kEditMode, s));
    s.mode = 1;
    EXPECT_TRUE(Checked(kConnectMode, s));
    EXPECT_FALSE(Checked(kEditMode, s));
    // A wire being drawn: no broken-wire deletion, no mode switch to insert/move or watch.
    s.trackState = 2;
    EXPECT_FALSE(Enabled(kDeleteInvalid, s));
    EXPECT_FALSE(Enabled(kEditMode, s));
    EXPECT_FALSE(Enabled(kWatchMode, s));
    EXPECT_TRUE(Enabled(kConnectMode, s));
    s.trackState = 0;
    EXPECT_TRUE(Enabled(kDeleteInvalid, s));
    // The pending kind ticks its command; "New block" for the browser's kinds 1 to 6; the expression never.
    for (int kind : {1, 2, 4, 7, 8, 9, 10, 11, 13}) {
        s.pendingKind = kind;
        EXPECT_EQ(Checked(kNewVariable, s), kind == 7);
        EXPECT_EQ(Checked(kNewConstant, s), kind == 8);
        EXPECT_EQ(Checked(kNewComment, s), kind == 11);
        EXPECT_EQ(Checked(kNewBlock, s), kind >= 1 && kind <= 6);
        EXPECT_FALSE(Checked(kNewExpression, s));
    }
    // Find next only while this view's results are the current ones.
    EXPECT_FALSE(Enabled(kFindNext, s));
    s.findResultsCurrent = true;
    EXPECT_TRUE(Enabled(kFindNext, s));
    EXPECT_TRUE(Enabled(kFind, s));
}

TEST(FBDCommandRules, TextsAndToolbarsNameKnownCommands)
{
    for (int id : kEditorToolbar)
        if (id != 0)
            EXPECT_NE(TextOf(id), nullptr) << id;
    for (int id : kNetworkToolbar)
        if (id != 0)
            EXPECT_NE(TextOf(id), nullptr) << id;
    ASSERT_NE(TextOf(kDeleteInvalid), nullptr);
    EXPECT_EQ(std::wstring(TextOf(kDeleteInvalid)->label), L"Delete &invalid connection\tCtrl+M");
    EXPECT_EQ(TextOf(12345), nullptr);
    EXPECT_EQ(InsertKindOf(kNewVariable), 7);
    EXPECT_EQ(InsertKindOf(kNewExpression), 13);
    EXPECT_FALSE(IsInsertCommand(kGrid));
}
