#pragma once
// The read-only bitmap document (pseudo path handle + ".$$BMP$$") and the drawing of its view: the project bitmap
// centred in the window (or from the left and top when larger), with an etched edge, its transparent colour
// skipped and its alpha blended over what is under it.
#include <string>

#include "SkevoraStudio/resources/editors/core/GridDocument.h"
#include "os/DrawContext.h"

class CPageObjBitmap;

namespace skevora {

class CBmpDoc {
public:
    explicit CBmpDoc(CEditorHost& host) : m_host(host) {}

    // False when the path names no live bitmap of the project.
    bool OnOpenDocument(const std::wstring& path);
    // "<name> [w:<width> x h:<height>]".
    std::wstring GetTitle() const;
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }
    const CPageObjBitmap* Bitmap() const { return m_bitmap; }
    const std::wstring& GetPathName() const { return m_path; }
    CEditorHost& Host() const { return m_host; }

private:
    CEditorHost& m_host;
    const CPageObjBitmap* m_bitmap = nullptr;
    std::wstring m_path;
    bool m_modified = false;
};

// Draws the bitmap as the bitmap view shows it in a client area of that size; answers the scroll size
// (width + 20 by height + 20).
qe::CSize DrawBitmapView(qe::CDC& dc, const CPageObjBitmap& bitmap, qe::CSize client);

// One pixel of a bitmap with the alpha flag: alpha 255 the source, 0 the screen, otherwise each of the three bytes
// (source x a + screen x (255 - a)) / 256. Colours as COLORREF (red in the lowest byte), alpha in bits 24 to 31.
qe::COLORREF BlendAlpha(std::uint32_t source, qe::COLORREF screen);

} // namespace skevora
