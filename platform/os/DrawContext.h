#pragma once
// The drawing context of the windows and printouts: the device-context model the drawing code was written
// against (current position, selected objects, saved states, text alignment, raster operations, clipping,
// mapping modes). CDC keeps that state and turns every call into device primitives in device pixels;
// a device draws them: CRecordingDC (RecordingDC.h) writes them down for layout tests, CImageDC
// (ImageDC.h) applies the raster operations to pixels, the GUI's context draws the rest with the toolkit.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Gdi.h"

namespace qe {
// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment (combinable: one horizontal, one vertical).
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;
inline constexpr unsigned TA_TOP = 0;
inline constexpr unsigned TA_BOTTOM = 8;
inline constexpr unsigned TA_BASELINE = 24;
inline constexpr unsigned TA_UPDATECP = 1;

// Mix modes of pens and brushes.
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_COPYPEN = 13;

// Raster operations of block transfers.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

// Device capabilities.
inline constexpr int HORZSIZE = 4;
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// DrawText formats.
inline constexpr unsigned DT_TOP = 0x0;
inline constexpr unsigned DT_LEFT = 0x0;
inline constexpr unsigned DT_CENTER = 0x1;
inline constexpr unsigned DT_RIGHT = 0x2;
inline constexpr unsigned DT_VCENTER = 0x4;
inline constexpr unsigned DT_BOTTOM = 0x8;
inline constexpr unsigned DT_WORDBREAK = 0x10;
inline constexpr unsigned DT_SINGLELINE = 0x20;
inline constexpr unsigned DT_NOCLIP = 0x100;
inline constexpr unsigned DT_CALCRECT = 0x400;
inline constexpr unsigned DT_NOPREFIX = 0x800;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;
// DrawEdge: the lines of an edge and the sides drawn.
inline constexpr unsigned BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
                          EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr unsigned BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF;

struct TEXTMETRIC {
    int tmHeight = 0; // ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
};

// What a device needs of the page it draws on.
struct DeviceCaps {
    int logPixelsX = 96;
    int logPixelsY = 96;
    int horzRes = 0; // printable width, pixels
    int vertRes = 0;
    int physicalWidth = 0; // paper, pixels (equals the printable size on screens)
    int physicalHeight = 0;
    int physicalOffsetX = 0; // printable area's offset on the paper
    int physicalOffsetY = 0;
};

// A pen, brush or font as the device receives it: sizes in device pixels.
struct DevPen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool IsNull() const { return style == PS_NULL; }
};
struct DevBrush {
    BrushKind kind = BrushKind::Solid;
    COLORREF color = RGB(255, 255, 255);
    // A hatch brush: its HS_ style, and the colour between its lines (none: those pixels stay as they are).
    int hatch = -1;
    std::optional<COLORREF> hatchBackground = std::nullopt;
    bool IsNull() const { return kind == BrushKind::Null; }
};
struct DevFont {
    int charHeight = 13; // em height, pixels
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    std::wstring face; // a fontconfig family: "monospace", "sans-serif", "serif" or a face name
    friend bool operator==(const DevFont&, const DevFont&) = default;
};

// The family a face of the system's dialogs and listings stands for here.
std::wstring FontFamilyOf(std::wstring_view face);

class CDC {
public:
    explicit CDC(DeviceCaps caps);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // --- state ---
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(CPoint p) { return MoveTo(p.x, p.y); }
    bool LineTo(int x, int y);
    bool LineTo(CPoint p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const { return m_state.position; }

    // Each answers the object selected before (null for the context's default).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    // Makes the context draw into the bitmap (memory contexts only); answers the bitmap selected before.
    CBitmap* SelectObject(CBitmap* bitmap);
    const CPen& CurrentPen() const;
    const CBrush& CurrentBrush() const;
    LOGFONT CurrentLogFont() const;

    // Saves the state on a stack; answers its level (from 1), 0 on failure.
    int SaveDC();
    // A positive level restores that state and drops the later ones; -1 is the last saved. False when
    // no such level exists.
    bool RestoreDC(int level);

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_state.textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_state.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_state.bkMode; }
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return m_state.textAlign; }
    int SetROP2(int mode);
    int GetROP2() const { return m_state.rop2; }

    // Clipping by rectangles, in logical units. Null resets to the whole device.
    void SelectClipRect(const CRect* rect);
    void IntersectClipRect(const CRect& rect);
    void IntersectClipRect(int l, int t, int r, int b) { IntersectClipRect(CRect(l, t, r, b)); }
    // The clip rectangle in logical units.
    CRect GetClipBox() const;

    int SetMapMode(int mode);
    int GetMapMode() const { return m_state.mapMode; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(CPoint p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const { return m_state.windowOrg; }
    CSize SetWindowExt(int cx, int cy);
    CSize SetWindowExt(CSize s) { return SetWindowExt(s.cx, s.cy); }
    CSize GetWindowExt() const;
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(CPoint p) { return SetViewportOrg(p.x, p.y); }
    CPoint GetViewportOrg() const { return m_state.viewportOrg; }
    CSize SetViewportExt(int cx, int cy);
    CSize SetViewportExt(CSize s) { return SetViewportExt(s.cx, s.cy); }
    // The effective extent: in MM_ISOTROPIC, shrunk on one axis so both axes scale alike.
    CSize GetViewportExt() const;
    void LPtoDP(CPoint* points, int count = 1) const;
    void LPtoDP(CRect* rect) const;
    void DPtoLP(CPoint* points, int count = 1) const;
    void DPtoLP(CRect* rect) const;
    void LPtoDP(CSize* size) const;
    void DPtoLP(CSize* size) const;

    int GetDeviceCaps(int index) const;

    // --- drawing (logical units) ---
    bool Rectangle(int l, int t, int r, int b);
    bool Rectangle(const CRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
    void FillSolidRect(const CRect& rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
    {
        FillSolidRect(CRect(x, y, x + cx, y + cy), color);
    }
    void FillRect(const CRect& rect, const CBrush& brush);
    void FrameRect(const CRect& rect, const CBrush& brush);
    // The three-dimensional frame of a rectangle (the system's edge and border flags below): the sides the flags
    // name, an outer and an inner line each, in the button shadow (128, 128, 128) and highlight (white) colours.
    // Only the etched, bump, sunken and raised edges are drawn. True.
    bool DrawEdge(CRect* rect, unsigned edge, unsigned flags);
    bool Ellipse(int l, int t, int r, int b);
    bool Ellipse(const CRect& r) { return Ellipse(r.left, r.top, r.right, r.bottom); }
    bool Polygon(const CPoint* points, int count);
    bool Polyline(const CPoint* points, int count);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF SetPixel(CPoint p, COLORREF color) { return SetPixel(p.x, p.y, color); }
    // The colour at the point; CLR_INVALID when the device keeps no pixels or the point is outside.
    COLORREF GetPixel(int x, int y) const;
    bool TextOut(int x, int y, std::wstring_view text);
    // Lays out the text in the rectangle; answers the height of the text drawn (logical units). With
    // DT_CALCRECT it only measures: the rectangle's right and bottom are set to fit the text.
    int DrawText(std::wstring_view text, CRect* rect, unsigned format);
    // The text with its tabs expanded to the tab stops (logical units, measured from tabOrigin): no stops puts
    // one every eight average character widths, one stop repeats that distance, more stops stand where given
    // and the rest of the tabs become blanks. Answers the width and height of the text drawn.
    CSize TabbedTextOut(int x, int y, std::wstring_view text, int tabCount, const int* tabStops, int tabOrigin);
    CSize GetTextExtent(std::wstring_view text) const;
    bool GetTextMetrics(TEXTMETRIC* metrics) const;
    // The dotted frame of a focused item; drawn twice it leaves the pixels as they were.
    void DrawFocusRect(const CRect& rect);
    // Fills with the selected brush by the raster operation (PATCOPY, PATINVERT, DSTINVERT).
    bool PatBlt(int x, int y, int width, int height, DWORD rop);
    // Copies from another context (SRCCOPY, SRCINVERT).
    bool BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
    // Copies the source rectangle into the destination rectangle, scaled when their sizes differ (SRCCOPY,
    // SRCINVERT). A device that cannot scale copies from the source's origin at its own size.
    bool StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop);
    // Copies every pixel but those of the transparent colour.
    bool TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, COLORREF transparent);

    // A memory context of the same kind of device, drawing into no bitmap until one is selected.
    virtual std::unique_ptr<CDC> CreateCompatibleDC() const = 0;
    // The pixels the context draws into, when it keeps any.
    virtual PixelImage* Pixels() { return nullptr; }
    // A printer or a document: drawing buffers draw straight into it.
    virtual bool IsPrinting() const { return false; }

    static constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

protected:
    // Device primitives: coordinates in device pixels, already clipped to nothing; `clip` is the device clip.
    // Rectangles and ellipses span [left, right) × [top, bottom); lines leave out their last point.
    virtual void DevPolyline(const std::vector<CPoint>& points, const DevPen& pen, int rop2) = 0;
    virtual void DevPolygon(const std::vector<CPoint>& points, const DevPen& pen, const DevBrush& brush, int rop2) = 0;
    virtual void DevRectangle(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2) = 0;
    virtual void DevEllipse(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2) = 0;
    virtual void DevFillSolid(const CRect& rect, COLORREF color) = 0;
    virtual void DevSetPixel(CPoint p, COLORREF color) = 0;
    virtual COLORREF DevGetPixel(CPoint) const { return CLR_INVALID; }
    // `origin` is the top left corner of the text's cell; `background` set in OPAQUE mode.
    virtual void DevText(CPoint origin, std::wstring_view text, const DevFont& font, COLORREF color,
                         std::optional<COLORREF> background) = 0;
    virtual CSize DevTextExtent(const DevFont& font, std::wstring_view text) const = 0;
    virtual TEXTMETRIC DevTextMetrics(const DevFont& font) const = 0;
    virtual void DevFocusRect(const CRect& rect) = 0;
    virtual void DevPatBlt(const CRect& rect, const DevBrush& brush, DWORD rop) = 0;
    virtual bool DevBitBlt(const CRect& dest, CDC& source, CPoint sourceOrigin, DWORD rop) = 0;
    virtual bool DevTransparentBlt(const CRect& dest, CDC& source, const CRect& sourceRect, COLORREF transparent) = 0;
    // A copy whose source and destination differ in size (a scaled mapping mode); the devices that cannot
    // scale copy from the source's origin as DevBitBlt does.
    virtual bool DevStretchBlt(const CRect& dest, CDC& source, const CRect& sourceRect, DWORD rop)
    {
        return DevBitBlt(dest, source, sourceRect.TopLeft(), rop);
    }
    // The device's size in pixels (the clip of a fresh context).
    virtual CSize DevSize() const = 0;
    // A bitmap was selected into a memory context.
    virtual void DevSelectBitmap(CBitmap*) {}

    CRect DeviceClip() const;
    DevFont DeviceFont() const;
    const DeviceCaps& Caps() const { return m_caps; }

private:
    struct State {
        CPoint position;
        CPen* pen = nullptr;
        CBrush* brush = nullptr;
        CFont* font = nullptr;
        COLORREF textColor = RGB(0, 0, 0);
        COLORREF bkColor = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        unsigned textAlign = TA_LEFT | TA_TOP;
        int rop2 = R2_COPYPEN;
        std::optional<CRect> clip; // device pixels
        int mapMode = MM_TEXT;
        CPoint windowOrg;
        CSize windowExt{1, 1};
        CPoint viewportOrg;
        CSize viewportExt{1, 1};
    };
    DevPen DevicePen() const;
    DevBrush DeviceBrush(const CBrush& brush) const;
    CPoint ToDevice(CPoint p) const;
    CRect ToDevice(const CRect& r) const;
    int ScaleX(int logical) const;
    int ScaleY(int logical) const;
    // The left top of a text's cell at the reference point, by the text alignment.
    CPoint AlignedOrigin(CPoint reference, std::wstring_view text, const DevFont& font) const;
    // One line of DrawText, cut with "..." when it does not fit and DT_END_ELLIPSIS is asked.
    std::wstring FitLine(std::wstring_view line, int width, unsigned format) const;
    std::vector<std::wstring> BreakLines(std::wstring_view text, int width, unsigned format) const;

    DeviceCaps m_caps;
    State m_state;
    std::vector<State> m_saved;
    CBitmap* m_bitmap = nullptr;
};

// A drawing buffer over a target context: drawing goes to a bitmap of the rectangle's size (same logical
// coordinates), which is copied to the target when the buffer goes out of scope. On a printing context there
// is nothing to flicker: the buffer draws straight into the target. Either way the rectangle is first filled
// with the target's background colour.
class CMemDC {
public:
    CMemDC(CDC& target, const CRect& logicalRect);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;
    CDC* operator->() { return &GetDC(); }
    CDC& GetDC() { return m_memory ? *m_memory : m_target; }
    // False when the buffer draws straight into a printing target.
    bool IsBuffered() const { return m_memory != nullptr; }

private:
    CDC& m_target;
    CRect m_rect; // logical
    CRect m_device;
    std::unique_ptr<CDC> m_memory;
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
};
} // namespace qe
