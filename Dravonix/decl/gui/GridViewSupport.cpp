/*
 * Puts questions to a test hook or a message box, and fits a grid's row count to its data.
 */
#include "Dravonix/decl/gui/GridViewSupport.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "QeCellGrid/gui/EditGrid.h"

namespace declgui {

int AskUser(MessageHook hook, const std::wstring& text, long style, wxWindow* parent)
{
    if (hook) {
        const int answer = hook(text, style);
        if (answer != -1)
            return answer;
    }
    return wxMessageBox(text, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), style, parent);
}

void SyncGridRows(CEditGrid& grid, int rows)
{
    const int difference = rows - grid.GetNumRows();
    if (difference > 0)
        grid.InsertRows(difference);
    else if (difference < 0)
        grid.DeleteRows(-difference);
    // Runs even when the count already matches, since cell contents may have changed without it.
    grid.Update(-1, -1);
}

} // namespace declgui
