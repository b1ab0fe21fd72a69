#pragma once
// The project trees' icons: our own small SVGs for what is particular to PLC projects (POU languages,
// variables by type, variable folders, tasks, libraries, macros, the overlays), the desktop theme's folders
// through wxArtProvider. An item's image is an icon with an overlay drawn into its corner.
#include <map>
#include <memory>
#include <utility>

#include <wx/bmpbndl.h>
#include <wx/imaglist.h>

#include "Dravonix/tree/core/TreeResources.h"

// The icon with the overlay drawn in (16 x 16); the dark variant draws light lines on dark paper.
wxBitmapBundle TreeIconBundle(tree::TreeIcon icon, tree::TreeOverlay overlay, bool dark);

// An image list of one look, every icon drawn in it when it is made, that adds each (icon, overlay) pair on first
// use. The trees of a look share one (Shared): an index once given stays, whichever tree added it.
class CTreeImageList {
public:
    explicit CTreeImageList(bool dark);
    // The list of the look while a tree holds it, else a new one.
    static std::shared_ptr<CTreeImageList> Shared(bool dark);
    // -1 for TreeIcon::None.
    int IndexOf(int icon, int overlay);
    wxImageList* List() const { return m_list.get(); }

private:
    std::unique_ptr<wxImageList> m_list;
    std::map<std::pair<int, int>, int> m_indices;
    bool m_dark;
};
