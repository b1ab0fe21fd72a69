// What the variables view and the type editors' view share over their grid: asking the user (through a hook
// the tests set) and keeping the grid's rows in step with the data.
#pragma once

#include <string>

class CEditGrid;
class wxWindow;

namespace declgui {

// Answers a question: the hook's answer when a hook is set and gives one (not -1), else a message box over
// the parent titled with the application's name.
using MessageHook = int (*)(const std::wstring& text, long style);
int AskUser(MessageHook hook, const std::wstring& text, long style, wxWindow* parent);

// Inserts or deletes rows at the grid's end until it has `rows`, then repaints every cell.
void SyncGridRows(CEditGrid& grid, int rows);

} // namespace declgui
