/*
 * Draws the 16 x 16 pictures of the trees and hands them out as image-list indices. An icon value
 * becomes a string of SVG elements, the overlay's elements are appended so that they paint on top,
 * the colour placeholders are replaced for the light or dark look, and the result is rendered
 * through wxBitmapBundle. The closed and open folder take another way: their picture comes from
 * wxArtProvider, and a lock is blended into it pixel by pixel. CTreeImageList keeps the index it
 * gave for each (icon, overlay) pair, so a pair is drawn once per list, and one list per look is
 * shared while somebody holds it.
 */
#include "Dravonix/tree/gui/TreeIcons.h"

#include <algorithm>
#include <string>

#include <wx/artprov.h>

using tree::TreeIcon;
using tree::TreeOverlay;

namespace {
// Paper and ink of the light look; the dark look swaps them (see Themed).
constexpr const char* kPaper = "#ffffff";
constexpr const char* kInk = "#4a4a4a";

// A page with a folded corner, the body of every POU icon.
const std::string kPage = R"(<path d="M3 1.5h7l3 3v10H3z" fill="PAPER" stroke="INK"/><path d="M10 1.5v3h3" fill="none" stroke="INK"/>)";
// A folder, the body of the variable folders and the Methods folder.
const std::string kFolder =
    R"(<path d="M1.5 3.5h5l1.5 1.5h6.5v8.5h-13z" fill="#e9c46a" stroke="#9a7425"/><path d="M1.5 6.5h13" stroke="#9a7425" fill="none"/>)";

// The glyph follows the page in the string because SVG paints in document order; put before it,
// the glyph would be hidden under the page's fill.
std::string Page(const std::string& glyph)
{
    return kPage + glyph;
}

// A variable: a rounded field of the type family's colour, its width by the type's size, and a glyph.
std::string Field(const char* colour, int width, const std::string& glyph)
{
    // The field is centred with integer division and its edge lies on half pixels, so the
    // one-pixel outline is sharp. Width 12 gives x = 2 and a rectangle from 2.5 to 13.5, which
    // covers 12 pixels with its stroke. Width 9 gives x = 3 and 3.5 to 11.5, leaving 3 free pixels
    // on the left and 4 on the right.
    const int x = (16 - width) / 2;
    return "<rect x=\"" + std::to_string(x) + ".5\" y=\"4.5\" width=\"" + std::to_string(width - 1) +
           "\" height=\"8\" rx=\"2\" fill=\"" + colour + "\" stroke=\"#303030\"/>" + glyph;
}

// The field glyphs use coordinates of the whole icon, not of the field. This one runs from x = 5
// to 11 and so still fits the narrowest field it is used in, width 9 with its edges at 3.5 and
// 11.5.
const std::string kHash = R"(<path d="M6.5 6v5M9.5 6v5M5 7.5h6M5 9.5h6" stroke="#fff" fill="none"/>)";
const std::string kBits = R"(<path d="M5.5 6.5v4M7.5 6.5v4M10.5 6.5v4" stroke="#fff" fill="none"/><circle cx="9" cy="8.5" r="0.9" fill="#fff"/>)";
// Runs from x = 4.5 to 11.5, so it needs a field of width 12 or more; in one of width 9 it would
// touch the right edge.
const std::string kWave = R"(<path d="M4.5 10.5c1.5-4 2.5-4 3.5 0s2 4 3.5 0" stroke="#fff" fill="none"/>)";

// Gives the bare SVG elements, without the enclosing svg element and with PAPER and INK still in
// place, so callers must pass the result through Themed before rendering. An empty string means
// that there is no drawing for the icon, which Svg turns into an empty bundle.
std::string Body(TreeIcon icon)
{
    switch (icon) {
    case TreeIcon::Root:
        return R"(<path d="M8 1.5l6 3v7l-6 3-6-3v-7z" fill="#dbe7f5" stroke="#3b6ea8"/><path d="M2 4.5l6 3 6-3M8 7.5v7" stroke="#3b6ea8" fill="none"/>)";
    case TreeIcon::PouIL:
        return Page(R"(<path d="M5 7h6M5 9.5h4M5 12h5" stroke="#2a6fb0" stroke-width="1.3" fill="none"/>)");
    case TreeIcon::PouST:
        return Page(R"(<path d="M5 7h5M7 9.5h4M5 12h3" stroke="#23865a" stroke-width="1.3" fill="none"/>)");
    case TreeIcon::PouFBD:
        return Page(R"(<rect x="4.5" y="6.5" width="3" height="3" fill="none" stroke="#7a3fb0"/><rect x="8.5" y="10.5" width="3" height="2.5" fill="none" stroke="#7a3fb0"/><path d="M7.5 8h2.5v2.5" stroke="#7a3fb0" fill="none"/>)");
    case TreeIcon::PouLD:
        return Page(R"(<path d="M4.5 6v8M11.5 6v8M4.5 10h2M9.5 10h2M6.5 8v4M9.5 8v4" stroke="#c0561b" fill="none"/>)");
    case TreeIcon::PouSFC:
        return Page(R"(<rect x="5.5" y="5.5" width="5" height="3.5" fill="none" stroke="#12808a"/><path d="M8 9v4.5M6 11.5h4" stroke="#12808a" fill="none"/>)");
    case TreeIcon::PouOther:
        return Page(R"(<path d="M5.5 9.5h1M7.5 9.5h1M9.5 9.5h1" stroke="INK" fill="none"/>)");
    case TreeIcon::PouEncrypted:
        return Page(R"(<rect x="5" y="9" width="6" height="4.5" fill="#d4a514" stroke="#8a6d00"/><path d="M6.3 9V7.6a1.7 1.7 0 0 1 3.4 0V9" fill="none" stroke="#8a6d00"/>)");
    case TreeIcon::VarBOOL:
        return Field("#2f9e44", 11, R"(<path d="M4.5 10.5h2v-4h3v4h2" stroke="#fff" fill="none"/>)");
    case TreeIcon::VarSINT:
        return Field("#1c64b4", 9, kHash);
    case TreeIcon::VarINT:
        return Field("#1c64b4", 12, kHash);
    case TreeIcon::VarDINT:
        return Field("#1c64b4", 15, kHash);
    case TreeIcon::VarUSINT:
        return Field("#1598a8", 9, kHash);
    case TreeIcon::VarUINT:
        return Field("#1598a8", 12, kHash);
    case TreeIcon::VarUDINT:
        return Field("#1598a8", 15, kHash);
    case TreeIcon::VarBYTE:
        return Field("#6b7280", 9, kBits);
    case TreeIcon::VarWORD:
        return Field("#6b7280", 12, kBits);
    case TreeIcon::VarDWORD:
        return Field("#6b7280", 15, kBits);
    case TreeIcon::VarREAL:
        return Field("#d9730d", 12, kWave);
    case TreeIcon::VarLREAL:
        return Field("#d9730d", 15, kWave);
    case TreeIcon::VarSTRING:
        return Field("#8b5e34", 13, R"(<path d="M5.5 6.5v2M7 6.5v2M9 6.5v2M10.5 6.5v2" stroke="#fff" fill="none"/>)");
    case TreeIcon::VarFB:
        return R"(<rect x="4.5" y="3.5" width="7" height="9" fill="PAPER" stroke="#7a3fb0"/><path d="M2 6h2.5M2 10h2.5M11.5 8H14" stroke="#7a3fb0" fill="none"/>)";
    case TreeIcon::Structure:
        return R"(<rect x="2.5" y="2.5" width="11" height="3" fill="#cfe3f7" stroke="#2a6fb0"/><rect x="4.5" y="6.5" width="9" height="3" fill="PAPER" stroke="#2a6fb0"/><rect x="4.5" y="10.5" width="9" height="3" fill="PAPER" stroke="#2a6fb0"/><path d="M3 5.5v6.5h1.5M3 8h1.5" stroke="#2a6fb0" fill="none"/>)";
    case TreeIcon::Enumeration:
        return R"(<circle cx="4" cy="4.5" r="1.3" fill="#23865a"/><circle cx="4" cy="8" r="1.3" fill="#23865a"/><circle cx="4" cy="11.5" r="1.3" fill="#23865a"/><path d="M6.5 4.5h7M6.5 8h7M6.5 11.5h7" stroke="INK" fill="none"/>)";
    case TreeIcon::Typedef:
        return R"(<rect x="2.5" y="2.5" width="11" height="11" rx="2" fill="PAPER" stroke="#7a3fb0"/><path d="M5 5.5h6M8 5.5v6" stroke="#7a3fb0" stroke-width="1.5" fill="none"/>)";
    case TreeIcon::Subrange:
        return R"(<path d="M2 8h12" stroke="INK" fill="none"/><path d="M4.5 5v6M11.5 5v6" stroke="#c0561b" stroke-width="1.5" fill="none"/><path d="M4.5 8h7" stroke="#c0561b" stroke-width="2.5" fill="none"/>)";
    case TreeIcon::VarOtherUserType:
        return R"(<rect x="2.5" y="4.5" width="11" height="8" rx="2" fill="PAPER" stroke="INK" stroke-dasharray="2 1"/><circle cx="8" cy="8.5" r="1.5" fill="INK"/>)";
    case TreeIcon::FolderInOut:
        return kFolder + R"(<path d="M4 10h8M6 8.5L4 10l2 1.5M10 8.5l2 1.5-2 1.5" stroke="#3d2c00" fill="none"/>)";
    case TreeIcon::FolderInput:
        return kFolder + R"(<path d="M3.5 10h7M8.5 8l2 2-2 2" stroke="#1c64b4" stroke-width="1.3" fill="none"/>)";
    case TreeIcon::FolderOutput:
        return kFolder + R"(<path d="M5.5 10h7M10.5 8l2 2-2 2" stroke="#c0561b" stroke-width="1.3" fill="none"/>)";
    case TreeIcon::FolderLocal:
        return kFolder + R"(<circle cx="8" cy="10" r="2" fill="#23865a"/>)";
    case TreeIcon::FolderExternal:
        return kFolder + R"(<circle cx="8" cy="10" r="2.5" fill="none" stroke="#1c64b4"/><path d="M5.5 10h5M8 7.5c-1.2 1.5-1.2 3.5 0 5M8 7.5c1.2 1.5 1.2 3.5 0 5" stroke="#1c64b4" fill="none"/>)";
    case TreeIcon::MethodsFolder:
        return kFolder + R"(<rect x="5.5" y="8" width="5" height="4.5" fill="#fff" stroke="#7a3fb0"/><path d="M4 10.2h1.5M10.5 10.2H12" stroke="#7a3fb0" fill="none"/>)";
    case TreeIcon::TaskProgram:
        return Page(R"(<path d="M6 6.5v6l5-3z" fill="#2f9e44"/>)");
    case TreeIcon::Task:
        return R"(<circle cx="8" cy="8" r="6" fill="PAPER" stroke="INK"/><path d="M8 4.5V8l2.5 1.5" stroke="#1c64b4" stroke-width="1.3" fill="none"/>)";
    case TreeIcon::LibraryFB:
        return R"(<rect x="4.5" y="2.5" width="7" height="11" fill="#efe6f8" stroke="#7a3fb0"/><path d="M2 5.5h2.5M2 8h2.5M2 10.5h2.5M11.5 6.5H14M11.5 9.5H14" stroke="#7a3fb0" fill="none"/>)";
    case TreeIcon::LibraryFunction:
        return R"(<rect x="4.5" y="3.5" width="7" height="9" rx="3" fill="#e3f1e8" stroke="#23865a"/><path d="M2 6h2.5M2 10h2.5M11.5 8H14" stroke="#23865a" fill="none"/>)";
    case TreeIcon::MacroIL:
        return Page(R"(<path d="M5 12V7l3 3 3-3v5" stroke="#2a6fb0" stroke-width="1.3" fill="none"/>)");
    case TreeIcon::MacroST:
        return Page(R"(<path d="M5 12V7l3 3 3-3v5" stroke="#23865a" stroke-width="1.3" fill="none"/>)");
    case TreeIcon::MacroOther:
        return Page(R"(<path d="M5 12V7l3 3 3-3v5" stroke="INK" stroke-width="1.3" fill="none"/>)");
    case TreeIcon::Interface:
        return R"(<circle cx="11" cy="8" r="3.5" fill="PAPER" stroke="#1c7a8a" stroke-width="1.3"/><path d="M1.5 8h6" stroke="#1c7a8a" stroke-width="1.3" fill="none"/>)";
    case TreeIcon::MethodPrototype:
        return R"(<rect x="3.5" y="4.5" width="9" height="7" fill="PAPER" stroke="#7a3fb0" stroke-dasharray="2 1"/><path d="M1.5 8h2M12.5 8h2" stroke="#7a3fb0" fill="none"/>)";
    case TreeIcon::InterfacesGroup:
        return kFolder + R"(<circle cx="10.5" cy="10" r="2.2" fill="#fff" stroke="#1c7a8a"/><path d="M4.5 10h3.8" stroke="#1c7a8a" fill="none"/>)";
    case TreeIcon::LibraryRoot:
        return R"(<path d="M2.5 3.5h3v10h-3zM6.5 3.5h3v10h-3z" fill="#cfe3f7" stroke="#2a6fb0"/><path d="M10.2 4.2l2.8-.8 2 9.6-2.8.8z" fill="#efe6f8" stroke="#7a3fb0"/><path d="M2.5 6h3M6.5 6h3" stroke="#2a6fb0" fill="none"/>)";
    case TreeIcon::GenerationFolder:
        return kFolder + R"(<path d="M8 7.2l.9 1.9 2 .3-1.5 1.4.4 2-1.8-1-1.8 1 .4-2-1.5-1.4 2-.3z" fill="#c0561b" stroke="#fff" stroke-width="0.5"/>)";
    default:
        break;
    }
    // A POU of a kind: its language's page with the kind's mark in the upper left corner.
    if (tree::MarkOf(icon) != tree::PouMark::Program) {
        // The recursion ends when LanguageOf gives an icon that the switch above draws, such as
        // PouST. It must not give back a marked icon itself. The mark is then appended behind the
        // page, so it covers the page's upper left corner.
        const std::string page = Body(tree::LanguageOf(icon));
        if (page.empty())
            return {};
        switch (tree::MarkOf(icon)) {
        case tree::PouMark::FunctionBlock:
            return page + R"(<rect x="0.5" y="0.5" width="5" height="6" fill="#efe6f8" stroke="#7a3fb0"/><path d="M0 2.5h.5M0 4.5h.5" stroke="#7a3fb0" fill="none"/>)";
        case tree::PouMark::Function:
            return page + R"(<rect x="0.5" y="0.5" width="5.5" height="6" rx="2.5" fill="#e3f1e8" stroke="#23865a"/><path d="M3.8 2H3.1c-.5 0-.7.3-.7.8V5.5M1.6 3.4h2" stroke="#23865a" fill="none"/>)";
        case tree::PouMark::Method:
            return page + R"(<path d="M3 0.5l2.5 3-2.5 3-2.5-3z" fill="#f3e8d0" stroke="#9a5a00"/>)";
        case tree::PouMark::Action:
            return page + R"(<rect x="0.5" y="0.5" width="6" height="5" fill="#d6f0f2" stroke="#12808a"/><path d="M2 4.2l1.5-3 1.5 3M2.5 3.2h2" stroke="#12808a" stroke-width="0.8" fill="none"/>)";
        case tree::PouMark::Transition:
            return page + R"(<path d="M3.5 0v7" stroke="#12808a" fill="none"/><path d="M0.5 3.5h6" stroke="#12808a" stroke-width="2" fill="none"/>)";
        default:
            break;
        }
    }
    // Reached by an icon without a drawing and also by a mark that the inner switch does not know;
    // in that case the page already built is dropped as well.
    return {};
}

// A prototype inherited from a base interface: an upward arrow in the lower left corner.
const char* const kInherited =
    R"(<circle cx="3.5" cy="12.5" r="3" fill="#fff" stroke="#1c7a8a"/><path d="M3.5 14.5v-4M2 12l1.5-1.5L5 12" stroke="#1c7a8a" fill="none"/>)";

// The pointer and the inherited arrow sit in the lower left corner, the other overlays in the
// lower right, which lets the arrow be combined with a cross or an exclamation mark. All colours
// here are fixed, without PAPER or INK, so the lock can be rendered for a folder without Themed.
std::string OverlayBody(TreeOverlay overlay)
{
    switch (overlay) {
    case TreeOverlay::Pointer:
        return R"(<circle cx="3.5" cy="12.5" r="3" fill="#fff" stroke="#303030"/><path d="M2 14l3-3M3 11h2v2" stroke="#303030" fill="none"/>)";
    case TreeOverlay::NotInTask:
        return R"(<circle cx="12.5" cy="12.5" r="3" fill="#fff" stroke="#8a8a8a"/><path d="M10.4 14.6l4.2-4.2" stroke="#8a8a8a" fill="none"/>)";
    case TreeOverlay::Public:
        return R"(<circle cx="12.5" cy="12.5" r="2.8" fill="#2f9e44" stroke="#fff"/>)";
    case TreeOverlay::Private:
        return R"(<circle cx="12.5" cy="12.5" r="2.8" fill="#c92a2a" stroke="#fff"/><path d="M11 12.5h3" stroke="#fff" fill="none"/>)";
    case TreeOverlay::Locked:
        return R"(<rect x="9.5" y="10.5" width="6" height="5" rx="0.8" fill="#e8a317" stroke="#5a3d00"/><path d="M10.8 10.5V9a1.7 1.7 0 0 1 3.4 0v1.5" stroke="#5a3d00" fill="none"/>)";
    case TreeOverlay::Protected:
        return R"(<circle cx="12.5" cy="12.5" r="2.8" fill="#e8a317" stroke="#fff"/><path d="M12.5 11v3" stroke="#fff" fill="none"/>)";
    case TreeOverlay::NotImplemented: // a red cross: the method is missing
    case TreeOverlay::InheritedNotImplemented:
        // The std::string is needed for the addition: the literal and the result of the
        // conditional are both character pointers, which cannot be added to each other.
        return std::string(R"(<circle cx="12.5" cy="12.5" r="3" fill="#c92a2a" stroke="#fff"/><path d="M11.2 11.2l2.6 2.6M13.8 11.2l-2.6 2.6" stroke="#fff" fill="none"/>)") +
               (overlay == TreeOverlay::InheritedNotImplemented ? kInherited : "");
    case TreeOverlay::SignatureDiffers: // an orange exclamation: the method's signature is not the prototype's
    case TreeOverlay::InheritedDiffers:
        return std::string(R"(<circle cx="12.5" cy="12.5" r="3" fill="#e8590c" stroke="#fff"/><path d="M12.5 10.8v2.2M12.5 14v.4" stroke="#fff" fill="none"/>)") +
               (overlay == TreeOverlay::InheritedDiffers ? kInherited : "");
    case TreeOverlay::InheritedImplemented:
        return kInherited;
    default:
        // An empty string leaves the icon as it is when Svg appends it.
        return {};
    }
}

// Replaces plain text wherever it occurs, so the words PAPER and INK in capitals may stand in the
// drawings only as colour placeholders. A fill of PAPER becomes #ffffff in the light look and
// #3a3a3a in the dark one, while colours written as numbers are the same in both.
std::string Themed(std::string svg, bool dark)
{
    auto replace = [&svg](const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text, so a replacement is not searched again and
        // the loop ends even if it contained the placeholder.
        for (std::size_t at = svg.find(from); at != std::string::npos; at = svg.find(from, at + to.size()))
            svg.replace(at, from.size(), to);
    };
    replace("PAPER", dark ? "#3a3a3a" : kPaper);
    replace("INK", dark ? "#c8c8c8" : kInk);
    return svg;
}

// Body's switch has no drawing for these two values, so TreeIconBundle must branch off before it
// calls Svg.
bool IsFolder(TreeIcon icon)
{
    return icon == TreeIcon::FolderClosed || icon == TreeIcon::FolderOpen;
}
} // namespace

namespace {
// An icon without a body gives an empty bundle even when an overlay is asked for, so an overlay
// does not appear alone.
wxBitmapBundle Svg(TreeIcon icon, TreeOverlay overlay, bool dark)
{
    const std::string body = Body(icon);
    if (body.empty())
        return {};
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)" +
                            Themed(body + OverlayBody(overlay), dark) + "</svg>";
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(16, 16));
}
} // namespace

// The dark flag matters only for the drawn icons; a folder looks the same in both looks as far as
// this function is concerned.
wxBitmapBundle TreeIconBundle(TreeIcon icon, TreeOverlay overlay, bool dark)
{
    if (IsFolder(icon)) { // the desktop theme's folders; only the lock goes on a folder
        wxBitmapBundle folder = wxArtProvider::GetBitmapBundle(icon == TreeIcon::FolderOpen ? wxART_FOLDER_OPEN : wxART_FOLDER,
                                                               wxART_OTHER, wxSize(16, 16));
        // Overlays other than the lock are dropped for a folder. A folder bundle that is not valid
        // is also returned here, and IndexOf then puts a blank picture in its place.
        if (overlay != TreeOverlay::Locked || !folder.IsOk())
            return folder;
        const std::string lock = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)" +
                                 OverlayBody(overlay) + "</svg>";
        // Blending needs pixels, so both pictures are brought to 16 x 16 images first. The locked
        // folder is therefore a single bitmap that other sizes can only be scaled from, unlike the
        // SVG icons.
        wxImage base = folder.GetBitmap(wxSize(16, 16)).ConvertToImage();
        const wxImage mark = wxBitmapBundle::FromSVG(lock.c_str(), wxSize(16, 16)).GetBitmap(wxSize(16, 16)).ConvertToImage();
        // The loop reads and writes the folder's alpha values, which exist only once the image has
        // an alpha channel.
        if (!base.HasAlpha())
            base.InitAlpha();
        // The test of the lock picture is part of the loop condition: if it could not be rendered
        // or has no alpha, no row is visited and the folder comes back without a lock.
        for (int y = 0; y < 16 && mark.IsOk() && mark.HasAlpha(); ++y)
            for (int x = 0; x < 16; ++x)
                if (const unsigned char a = mark.GetAlpha(x, y); a > 0) {
                    // Weighted mean of lock and folder by the lock's alpha. With a = 128, 232 over
                    // 100 gives (232 * 128 + 100 * 127) / 255 = 166; with a = 255 the lock's value
                    // replaces the folder's.
                    auto mix = [a](unsigned char over, unsigned char under) {
                        return static_cast<unsigned char>((over * a + under * (255 - a)) / 255);
                    };
                    base.SetRGB(x, y, mix(mark.GetRed(x, y), base.GetRed(x, y)), mix(mark.GetGreen(x, y), base.GetGreen(x, y)),
                                mix(mark.GetBlue(x, y), base.GetBlue(x, y)));
                    // The larger alpha wins, so the lock shows where the folder is transparent (0
                    // and 200 give 200) and does not thin out an opaque pixel (255 and 128 stay
                    // 255).
                    base.SetAlpha(x, y, std::max(base.GetAlpha(x, y), a));
                }
        return wxBitmapBundle(wxBitmap(base));
    }
    return Svg(icon, overlay, dark);
}

// Draws the icons of AllTreeIcons without an overlay in advance; pairs with an overlay follow when
// IndexOf is first asked for them. The last 16 is only the initial capacity of the image list,
// which grows as needed.
CTreeImageList::CTreeImageList(bool dark) : m_list(std::make_unique<wxImageList>(16, 16, true, 16)), m_dark(dark)
{
    for (TreeIcon icon : tree::AllTreeIcons())
        IndexOf(static_cast<int>(icon), 0);
}

// The static array holds weak pointers, so it does not keep a list alive: once the last tree lets
// go, the images are freed and the next call draws a new list. An index is therefore valid only
// together with the list that gave it, and a tree must hold the shared pointer as long as it shows
// the images.
std::shared_ptr<CTreeImageList> CTreeImageList::Shared(bool dark)
{
    // The project tree and the library tree show at the start: their icons are drawn once.
    static std::weak_ptr<CTreeImageList> lists[2];
    std::weak_ptr<CTreeImageList>& held = lists[dark ? 1 : 0];
    // Gives either a counted pointer or null in one step, so a list that is found cannot disappear
    // before it is returned.
    std::shared_ptr<CTreeImageList> list = held.lock();
    if (!list) {
        list = std::make_shared<CTreeImageList>(dark);
        held = list;
    }
    return list;
}

// Looks up the pair and draws it only when it is new. Images are only appended here and not
// removed, which is why an index stored in m_indices stays right for the life of the list.
int CTreeImageList::IndexOf(int icon, int overlay)
{
    // wxTreeCtrl takes -1 as "no image", so nothing needs to be drawn or stored.
    if (icon < 0)
        return -1;
    const auto key = std::make_pair(icon, overlay);
    if (const auto it = m_indices.find(key); it != m_indices.end())
        return it->second;
    const auto treeIcon = static_cast<TreeIcon>(icon);
    const wxBitmapBundle bundle = TreeIconBundle(treeIcon, static_cast<TreeOverlay>(overlay), m_dark);
    wxBitmap bitmap = bundle.IsOk() ? bundle.GetBitmap(wxSize(16, 16)) : wxBitmap();
    // A picture that cannot be drawn is replaced by a transparent one, so the item still gets a
    // valid index and its text stays in line. The blank is stored under the key too, so the
    // drawing is not tried again.
    if (!bitmap.IsOk()) {
        wxImage blank(16, 16);
        blank.InitAlpha();
        // InitAlpha makes the image opaque, so the 256 alpha values, one for each pixel, are set
        // to 0 here.
        std::fill_n(blank.GetAlpha(), 16 * 16, 0);
        bitmap = wxBitmap(blank);
    }
    const int index = m_list->Add(bitmap);
    m_indices[key] = index;
    return index;
}
