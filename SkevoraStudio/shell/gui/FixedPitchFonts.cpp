/*
 * Fills a list control with the desktop's fixed-pitch font faces.
 */
#include "SkevoraStudio/shell/gui/FixedPitchFonts.h"

#include <wx/fontenum.h>

namespace skevora {

bool FillFixedPitchFonts(wxItemContainer* list)
{
    if (!list)
        return false;
    wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, true);
    // Sorting puts equal names side by side, so comparing with the last one appended is enough to
    // drop duplicates.
    faces.Sort();
    wxString last;
    for (const wxString& face : faces)
        if (face != last) {
            list->Append(face);
            last = face;
        }
    return true;
}

} // namespace skevora
