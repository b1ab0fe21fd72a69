#pragma once
// The fixed-pitch fonts of the desktop, as the text-editor options page lists them.
#include <wx/ctrlsub.h>

namespace skevora {

// Appends the face name of every fixed-pitch font to the list (sorted, each once); false and nothing listed
// without a list.
bool FillFixedPitchFonts(wxItemContainer* list);

} // namespace skevora
