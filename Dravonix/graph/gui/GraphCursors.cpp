#include "Dravonix/graph/gui/GraphCursors.h"

#include <map>

#include <wx/bmpbndl.h>
#include <wx/image.h>

namespace graphcursor {
namespace {
constexpr int kSize = 24;

struct Picture {
    int resource;
    int hotX;
    int hotY;
    const char* svg;
};

// Black strokes with a white edge so that each shows on light and dark grids alike.
constexpr Picture kPictures[] = {
    // Connection mode: a cross with a wire bending away from its centre.
    {kConnect, 7, 7,
     R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<g fill="none" stroke-linecap="square">
<path d="M7 1V13M1 7H13M7 7H17V20" stroke="#fff" stroke-width="4"/>
<path d="M7 1V13M1 7H13M7 7H17V20" stroke="#000" stroke-width="1.5"/>
</g></svg>)"},
    // Connection mode over a connectable point: the cross with a filled connection dot.
    {kConnectPoint, 7, 7,
     R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<g fill="none" stroke-linecap="square">
<path d="M7 1V13M1 7H13M7 7H17V20" stroke="#fff" stroke-width="4"/>
<path d="M7 1V13M1 7H13M7 7H17V20" stroke="#000" stroke-width="1.5"/>
</g>
<circle cx="7" cy="7" r="4" fill="#1a5fb4" stroke="#fff" stroke-width="1.5"/></svg>)"},
    // Paste placement: a small cross marking the place beside a clipboard.
    {kPaste, 5, 5,
     R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<g fill="none" stroke-linecap="square">
<path d="M5 0V10M0 5H10" stroke="#fff" stroke-width="4"/>
<path d="M5 0V10M0 5H10" stroke="#000" stroke-width="1.5"/>
</g>
<rect x="10" y="9" width="12" height="14" rx="1.5" fill="#c8a26a" stroke="#000" stroke-width="1.2"/>
<rect x="13" y="7.5" width="6" height="3.5" rx="1" fill="#ddd" stroke="#000" stroke-width="1"/>
<rect x="12.5" y="13" width="7" height="8" fill="#fff" stroke="#555" stroke-width="0.8"/></svg>)"},
    // Watch mode: a magnifying glass, the hot spot in the lens.
    {kWatch, 9, 9,
     R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<path d="M14.5 14.5L22 22" stroke="#fff" stroke-width="6" stroke-linecap="round"/>
<path d="M14.5 14.5L22 22" stroke="#000" stroke-width="3" stroke-linecap="round"/>
<circle cx="9" cy="9" r="7" fill="#fff" fill-opacity="0.6" stroke="#fff" stroke-width="4"/>
<circle cx="9" cy="9" r="7" fill="none" stroke="#000" stroke-width="2"/></svg>)"},
    // Watch mode over a pin: the glass with the pin's dot in the lens.
    {kWatchPin, 9, 9,
     R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<path d="M14.5 14.5L22 22" stroke="#fff" stroke-width="6" stroke-linecap="round"/>
<path d="M14.5 14.5L22 22" stroke="#000" stroke-width="3" stroke-linecap="round"/>
<circle cx="9" cy="9" r="7" fill="#fff" fill-opacity="0.6" stroke="#fff" stroke-width="4"/>
<circle cx="9" cy="9" r="7" fill="none" stroke="#000" stroke-width="2"/>
<circle cx="9" cy="9" r="3" fill="#c01c28"/></svg>)"},
};

const Picture* Find(int resource)
{
    for (const Picture& picture : kPictures)
        if (picture.resource == resource)
            return &picture;
    return nullptr;
}
} // namespace

wxPoint HotSpot(int resource)
{
    const Picture* picture = Find(resource);
    return picture ? wxPoint(picture->hotX, picture->hotY) : wxPoint(0, 0);
}

const wxCursor& Get(int resource)
{
    static std::map<int, wxCursor>* made = new std::map<int, wxCursor>;
    if (auto it = made->find(resource); it != made->end())
        return it->second;
    const Picture* picture = Find(resource);
    wxCursor cursor(wxCURSOR_ARROW);
    if (picture) {
        wxImage image = wxBitmapBundle::FromSVG(picture->svg, wxSize(kSize, kSize))
                            .GetBitmap(wxSize(kSize, kSize))
                            .ConvertToImage();
        if (image.IsOk()) {
            image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, picture->hotX);
            image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, picture->hotY);
            cursor = wxCursor(image);
        }
    }
    return made->emplace(resource, cursor).first->second;
}
} // namespace graphcursor
