// Not built yet: bitmaps, fonts and font styles in the generated code and the resource lists of a remote
// display. Writers leave their markers.
#include "QeHmiCodegen/StubMarker.h"
#include "QeHmiModel/FontStyle.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"

using namespace qe::hmicodegen;

// Each writer appends one marker to the caller's text and returns true, so a pass over the
// resources runs to its end. Writers for a single resource put its name in the marker and accept a
// null pointer, which gives an empty name.
bool CPlcCodeGenerator::GeneratePLCBitmap(CPageObjBitmap* bitmap, enuBmpGenPhase phase, std::wstring& out)
{
    // The phase goes in as its enum number, so repeated calls for one bitmap leave distinct
    // markers. The temporary string behind c_str() lives until the whole statement ends, long
    // enough for the call.
    out += StubMarker(L"GeneratePLCBitmap", bitmap ? bitmap->GetName() : std::wstring(),
                      (L"phase " + std::to_wstring(int(phase))).c_str());
    return true;
}

// The unnamed bool has no effect on the marker.
bool CPlcCodeGenerator::GeneratePLCFont(CPageObjFont* font, enuFontGenPhase phase, bool, std::wstring& out)
{
    out += StubMarker(L"GeneratePLCFont", font ? font->GetName() : std::wstring(),
                      (L"phase " + std::to_wstring(int(phase))).c_str());
    return true;
}

bool CPlcCodeGenerator::GeneratePLCFontStyle(CFontStyle* style, std::wstring& out)
{
    out += StubMarker(L"GeneratePLCFontStyle", style ? style->GetName() : std::wstring());
    return true;
}

bool CPlcCodeGenerator::GeneratePLCFontStylesAssignments(std::wstring& out)
{
    out += StubMarker(L"GeneratePLCFontStylesAssignments");
    return true;
}

// The list is not walked: one marker stands for the whole list, even an empty one.
bool CPlcCodeGenerator::GenerateBitmapsResourcesList(const std::vector<CPageObjBitmap*>&, std::wstring& out)
{
    out += StubMarker(L"GenerateBitmapsResourcesList");
    return true;
}

bool CPlcCodeGenerator::GenerateFontsResourcesList(const std::vector<CPageObjFont*>&, std::wstring& out)
{
    out += StubMarker(L"GenerateFontsResourcesList");
    return true;
}
