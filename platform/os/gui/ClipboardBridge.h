#pragma once
// The process clipboard (os/Clipboard.h) on the desktop, and drag-and-drop with other windows and programs.
// Copies, from any thread, are mirrored to the desktop clipboard on the UI thread in the form of
// os/ClipboardTransfer.h (text, "application/x-qe-<name>" blocks, the origin token). Reading takes the
// desktop's content only when another program or instance owns it; our own copy is used as it stands,
// handles included. Nothing here empties the desktop clipboard: emptying the process clipboard or
// dropping every data object leaves what other programs see.
#include <functional>
#include <memory>

#include <wx/dnd.h>

#include "os/Clipboard.h"

namespace qe {
// Starts and stops the mirroring (UI thread).
void InstallClipboardBridge();
void RemoveClipboardBridge();

// Brings the desktop clipboard into the process clipboard when another program or instance put it there
// (call before pasting). Answers whether the process clipboard holds anything afterwards.
bool ImportDesktopClipboard();

// The toolkit's form of a data object (a composite of text and one custom object per block).
std::unique_ptr<wxDataObject> MakeWxDataObject(const DataObject& data);

// Drags the data from the window; drop targets of ours read it through DragSession::Current().
wxDragResult DoDragDrop(wxWindow* source, std::shared_ptr<const DataObject> data, int flags = wxDrag_CopyOnly);

// A drop target that hands over a DataObject: the dragged object itself for drags of this process, the
// imported form for drags from other programs.
class CDropTarget : public wxDropTarget {
public:
    using OnDrop = std::function<wxDragResult(const std::shared_ptr<const DataObject>& data, wxCoord x, wxCoord y,
                                              wxDragResult suggested)>;
    explicit CDropTarget(OnDrop onDrop);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

private:
    OnDrop m_onDrop;
};
} // namespace qe
