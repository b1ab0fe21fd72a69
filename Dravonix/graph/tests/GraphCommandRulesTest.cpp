// When the graphic view's editing commands are enabled: one table over modes, selections and the undo list.
#include <gtest/gtest.h>

#include "Dravonix/graph/GraphCommandRules.h"

using namespace graphcmd;

// Each row pairs a state with the expected answer for the six commands, and the loop asks Enabled
// for each of them. The rows show how conditions combine: a selection or a selected header opens
// Delete, Cut and Copy in mode 0, while modes 1 to 3 and read-only each take some of that away.
TEST(GraphCommandRules, EnablingTable)
{
    struct Case {
        const char* what;
        State state;
        bool del, cut, copy, paste, undo, redo;
    };
    // Arguments are positional, so four neighbouring booleans can be swapped without a compile
    // error. hasNetwork is set here for every row, leaving the missing network to the checks after
    // the loop.
    auto st = [](bool ro, int mode, int selected, bool header, bool paste, bool undo, bool redo) {
        State s;
        s.readOnly = ro;
        s.mode = mode;
        s.selected = selected;
        s.headerSelected = header;
        s.hasNetwork = true;
        s.canPaste = paste;
        s.canUndo = undo;
        s.canRedo = redo;
        return s;
    };
    // The six trailing booleans follow the order of Case. The read-only row has paste, undo and
    // redo available, yet expects Copy alone.
    const Case cases[] = {
        {"nothing selected", st(false, 0, 0, false, false, false, false), false, false, false, false, false, false},
        {"an object", st(false, 0, 1, false, false, false, false), true, true, true, false, false, false},
        {"only the header", st(false, 0, 0, true, false, false, false), true, true, true, false, false, false},
        {"connection mode", st(false, 1, 2, false, true, false, false), false, false, true, true, false, false},
        {"paste placement", st(false, 2, 1, false, true, true, false), false, false, false, false, true, false},
        {"watch mode", st(false, 3, 1, false, true, false, false), false, false, true, false, false, false},
        {"read-only", st(true, 0, 1, true, true, true, true), false, false, true, false, false, false},
        {"undo list in the middle", st(false, 0, 0, false, false, true, true), false, false, false, false, true, true},
        {"clipboard filled", st(false, 0, 0, false, true, false, false), false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Enabled(Command::Delete, c.state), c.del) << c.what;
        EXPECT_EQ(Enabled(Command::Cut, c.state), c.cut) << c.what;
        EXPECT_EQ(Enabled(Command::Copy, c.state), c.copy) << c.what;
        EXPECT_EQ(Enabled(Command::Paste, c.state), c.paste) << c.what;
        EXPECT_EQ(Enabled(Command::Undo, c.state), c.undo) << c.what;
        EXPECT_EQ(Enabled(Command::Redo, c.state), c.redo) << c.what;
    }
    // Built without the helper, so hasNetwork keeps its default.
    State none;
    none.selected = 1; // without a current network nothing acts
    EXPECT_FALSE(Enabled(Command::Delete, none));
    EXPECT_FALSE(Enabled(Command::Copy, none));
}
