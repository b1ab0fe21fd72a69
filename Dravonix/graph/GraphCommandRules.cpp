/*
 * Answers from the given State alone whether an editing command is enabled, keeping nothing
 * between calls.
 */
#include "Dravonix/graph/GraphCommandRules.h"

namespace graphcmd {

bool Enabled(Command command, const State& s)
{
    // Without a current network a selection does not count: selected = 3 with hasNetwork false
    // still disables Delete, Cut and Copy.
    const bool target = s.hasNetwork && (s.selected > 0 || s.headerSelected);
    switch (command) {
    case Command::Delete:
    case Command::Cut:
        return !s.readOnly && s.mode == 0 && target;
    case Command::Copy:
        return target && s.mode != 2;
    case Command::Paste:
        return !s.readOnly && s.mode != 2 && s.mode != 3 && s.canPaste;
    case Command::Undo:
        return !s.readOnly && s.canUndo;
    case Command::Redo:
        return !s.readOnly && s.canRedo;
    }
    return false;
}

} // namespace graphcmd
