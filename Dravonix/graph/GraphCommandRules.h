#pragma once
// When the graphic view's editing commands are enabled, without a toolkit: the view fills a State from its
// engine and document, the update handlers answer Enabled.
namespace graphcmd {

enum class Command { Delete, Cut, Copy, Paste, Undo, Redo };

struct State {
    bool readOnly = false;
    int mode = 0;            // 0 edit, 1 connection, 2 paste placement, 3 watch
    int selected = 0;        // selected objects
    bool headerSelected = false; // the current network's header
    bool hasNetwork = false;     // a current network
    bool canPaste = false;       // the clipboard holds what the engine pastes
    bool canUndo = false;
    bool canRedo = false;
};

// Delete and Cut: an editable document in edit mode with objects or the current network's header selected;
// Copy: objects or the header selected; Paste: an editable document outside paste placement with something to
// paste; Undo and Redo: the undo list's position not at its end.
bool Enabled(Command command, const State& state);

} // namespace graphcmd
