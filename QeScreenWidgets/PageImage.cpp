/*
 * Shows a single bitmap, or one picture of an image list, as an object on a page window and keeps
 * it in step with the page model. SetCodeObjData copies the model into the fields bound to the
 * property rows and calls Update, which turns the appearance name into an id and looks up the
 * bitmap to show; GetRect and Draw then work from those results. Edits arrive through
 * SetPropertyValue, which first derives what depends on the new value, such as the size or data
 * type. UpdateCodeObjData copies the fields back. Bitmaps, image lists and variable types come
 * from the view, so without one no picture is resolved.
 */
#include "QeScreenWidgets/PageImage.h"

#include <algorithm>
#include <iterator>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "QeTranslator/PPlcConst.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
// XPos and YPos are text rows here because an image's position may be given by a variable instead
// of a number; the animation table below has them as plain numbers.
const OBJ_PROP kImageRows[] = {
    {1, L"XPos", qe::VT_BSTR, 64, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_BSTR, 64, 0, 0, nullptr, 19018},
    {1, L"XDim", qe::VT_UI2, 1, 0, 0, nullptr, 19019},
    {1, L"YDim", qe::VT_UI2, 1, 0, 0, nullptr, 19020},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Bitmap", qe::VT_BSTR, 4, 0, 1, nullptr, 19052},
    {1, L"Background image", qe::VT_BSTR, 4, 0, 1, nullptr, 19053},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {1, L"Style", qe::VT_BSTR, 4, 0, 0, nullptr, 0},
};
const OBJ_PROP kAnimationRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"XDim", qe::VT_UI2, 1, 0, 0, nullptr, 19019},
    {1, L"YDim", qe::VT_UI2, 1, 0, 0, nullptr, 19020},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Image list", qe::VT_BSTR, 4, 0, 1, nullptr, 0},
    {1, L"Animation variable", qe::VT_BSTR, 64, 0, 1, nullptr, 0},
    {1, L"Data type", qe::VT_BSTR, 4, 0, 0, nullptr, 19030},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {2, L"BeforeUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19034},
    {2, L"AfterUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19035},
    {3, L"Description", qe::VT_BSTR, 64, 0, 1, nullptr, 19016},
};

// A position text that holds no variable: empty, "*" or a number.
bool IsFixed(const std::wstring& text)
{
    return text.empty() || text == L"*" || CPPlcConst::IsNumericConst(text);
}
} // namespace

// ---- image

CPageImage::CPageImage() : m_borderColour(draw::kWindowTextColour)
{
    m_type = PAGEOBJ_TYPE_IMAGE;
    m_width = 32;
    m_height = 32;
    Initialize(long(std::size(kImageRows)), kImageRows);
}

CPageImage::~CPageImage() = default;

// The position rows are bound to m_xText and m_yText, not to m_x and m_y. A variable name can
// therefore stand in the row while the numeric position still says where the object is drawn.
void CPageImage::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    Bind(L"XPos", &m_xText);
    Bind(L"YPos", &m_yText);
    Bind(L"XDim", &m_width);
    Bind(L"YDim", &m_height);
    Bind(L"Name", &m_name);
    Bind(L"Description", &m_description);
    Bind(L"Appearance", &m_appearance);
    Bind(L"Border points", &m_thickness);
    Bind(L"Border color", &m_borderColour);
    Bind(L"Bitmap", &m_bitmap);
    Bind(L"Background image", &m_backImage);
    Bind(L"Visible", &m_visible);
    Bind(L"Style", &m_style);
}

std::wstring CPageImage::GetContextHelpString()
{
    return L"PropertiesWndImage";
}

bool CPageImage::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

bool CPageImage::BrowseValue(const std::wstring& name, std::wstring& value)
{
    // A docked image has no position to pick, so browsing is refused for these two rows before the
    // view is asked.
    if ((qe::EqualsNoCase(name, L"XPos") || qe::EqualsNoCase(name, L"YPos")) && m_style == L"Docking")
        return false;
    return m_view ? m_view->BrowseValue(this, name, value) : false;
}

// A new bitmap brings its own size along, so XDim and YDim are written before the name is stored.
// Positions take a separate path because their text may be a number or a variable; every other row
// goes straight to the base class.
bool CPageImage::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    if (qe::EqualsNoCase(name, L"Bitmap") || qe::EqualsNoCase(name, L"Bitmap aux")) {
        if (CPageObjBitmap* bitmap = m_view ? m_view->GetBitmap(value.c_str()) : nullptr) {
            const auto [w, h] = bitmap->GetBmpDim();
            CPageObj::SetPropertyValue(L"XDim", std::to_wstring(std::uint32_t(w)));
            CPageObj::SetPropertyValue(L"YDim", std::to_wstring(std::uint32_t(h)));
            // The auxiliary bitmap sets the size as well, but becomes the picture shown only while
            // the main one is empty or "*".
            if (qe::EqualsNoCase(name, L"Bitmap") || m_bitmap.empty() || m_bitmap == L"*")
                m_shown = bitmap;
        }
        return CPageObj::SetPropertyValue(name, value);
    }
    if (qe::EqualsNoCase(name, L"XPos") || qe::EqualsNoCase(name, L"YPos")) {
        // Without an image model a position is refused before anything moves.
        if (!dynamic_cast<CPageCodeImage*>(m_model))
            return false;
        const bool horizontal = qe::EqualsNoCase(name, L"XPos");
        // Only a number moves the object. Entering "120" checks 120 and moves the object to the
        // coordinate handed back in valid, with the other axis unchanged; a variable name skips
        // this block, so the object stays where it was drawn and just the text changes.
        if (CPPlcConst::IsNumericConst(value)) {
            int valid = 0;
            if (!ValidateObjMove(horizontal, int(LeadingInteger(value)), valid))
                return false;
            SetPosition(horizontal ? CPoint(valid, m_y) : CPoint(m_x, valid));
        }
        // SetPosition does not touch a text that holds a variable, so when a number replaces a
        // variable name it is this call that puts the number in the row.
        if (!m_props.SetPropertyValue(name.c_str(), value.c_str()))
            return false;
        Update();
        if (m_view)
            m_view->UpdateView(true);
        return true;
    }
    return CPageObj::SetPropertyValue(name, value);
}

// Moves the object without losing a variable bound to its position. With m_x becoming 40, a text
// of "12", "*" or nothing turns into "40", while a variable name stays as it is.
void CPageImage::SetPosition(CPoint point)
{
    m_x = point.x;
    m_y = point.y;
    RecalculateRect();
    if (IsFixed(m_xText))
        m_xText = std::to_wstring(m_x);
    if (IsFixed(m_yText))
        m_yText = std::to_wstring(m_y);
    RefreshRows({L"XPos", L"YPos"});
}

// Leaves m_shown null when there is no view or the name is empty or "*"; Draw then paints the
// border alone.
void CPageImage::ResolveBitmap()
{
    m_shown = m_view && !m_bitmap.empty() && m_bitmap != L"*" ? m_view->GetBitmap(m_bitmap.c_str()) : nullptr;
}

// Without a view the last id is kept, since the name can't be translated.
void CPageImage::ResolveAppearance()
{
    if (m_view)
        m_appearanceId = m_view->GetAppearanceID(m_appearance.c_str());
}

// The lookup is tied to the geometry, so a move through SetPosition as well as an Update fetches
// the bitmap pointer afresh.
void CPageImage::RecalculateRect()
{
    ResolveBitmap();
    CPageObj::RecalculateRect();
}

void CPageImage::Update()
{
    m_reloadPending = false;
    ResolveAppearance();
    RecalculateRect();
}

// Gives the area including the border, working on a copy so that m_rect stays the bare picture.
// Appearance 0 grows by the thickness in grid cells: thickness 2 with cells of 8 by 16 adds 16 at
// the left and right and 32 at the top and bottom. Appearances 1 and 2 grow by a fixed 3 on each
// side, whatever the thickness.
CRect CPageImage::GetRect()
{
    CRect r = m_rect;
    const CSize g = Grid();
    if (m_appearanceId == 0)
        r.InflateRect(m_thickness * g.cx, m_thickness * g.cy);
    else if (m_appearanceId == 1 || m_appearanceId == 2)
        r.InflateRect(3, 3);
    return r;
}

void CPageImage::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    const COLORREF border = m_view->IsTransparentColor(m_borderColour, nullptr);
    const int saved = dc->SaveDC();
    CRect clip = m_rect;
    if (m_appearanceId == 1 || m_appearanceId == 2) {
        // The ring just outside the picture is filled first, so that the bevel is drawn over it.
        CRect grown = m_rect;
        grown.InflateRect(1, 1);
        dc->FillSolidRect(grown, border);
        clip = draw::DrawBevel(dc, m_rect, border, true, m_appearanceId == 1);
    } else if (m_thickness != 0) {
        clip = draw::DrawBandBorder(dc, m_rect, m_thickness, g.cx, g.cy, border);
    }
    // The border helpers return the area left for the picture; clipping to it keeps the bitmap's
    // cells from painting over the border.
    dc->IntersectClipRect(clip);
    if (m_shown)
        draw::DrawBitmapCells(dc, m_shown->GetMatrix(), m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), g.cx,
                              g.cy, m_shown->GetTranspCol());
    // Restoring the context drops the clip region before the selection marks are drawn, otherwise
    // marks outside the picture area would be cut off.
    dc->RestoreDC(saved);
    if (m_selected)
        draw::DrawSelectionMarks(dc, m_rect, false);
}

void CPageImage::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* image = dynamic_cast<CPageCodeImage*>(model);
    // A null model fails the cast, so its kind is not read. For a model of another kind the fields
    // keep their values.
    if (!image || model->m_kind != PAGEOBJ_IMAGE)
        return;
    TakeGeometry(*image, TakeName::WhenUnnamed);
    // A variable in m_moveX wins over the number. With m_x at 25, an m_moveX that is empty, "*" or
    // "7" gives the text "25", while a variable name is taken over unchanged.
    m_xText = IsFixed(image->m_moveX) ? std::to_wstring(image->m_x) : image->m_moveX;
    m_yText = IsFixed(image->m_moveY) ? std::to_wstring(image->m_y) : image->m_moveY;
    m_thickness = image->m_borderWidth;
    m_borderColour = image->m_borderColour;
    m_bitmap = image->m_bitmap;
    m_backImage = image->m_backImage;
    m_visible = image->m_visible;
    // The names cross over: the model's m_style holds the Appearance row, and its m_position holds
    // the Style row. UpdateCodeObjData makes the same swap, and the two must stay in step.
    m_appearance = image->m_style;
    m_style = image->m_position;
    m_reloadPending = true;
    Update();
}

void CPageImage::UpdateCodeObjData()
{
    auto* image = dynamic_cast<CPageCodeImage*>(m_model);
    if (!image || m_model->m_kind != PAGEOBJ_IMAGE)
        return;
    GiveGeometry(*image);
    // A variable is written to the model as it is. For a fixed position the model's own text is
    // kept for now and settled by the checks below.
    image->m_moveX = IsFixed(m_xText) ? image->m_moveX : m_xText;
    image->m_moveY = IsFixed(m_yText) ? image->m_moveY : m_yText;
    // When a number has replaced a variable, the old name must go, or the next SetCodeObjData
    // would bring it back. A model text that is already fixed, such as "*", is left alone.
    if (IsFixed(m_xText) && !IsFixed(image->m_moveX))
        image->m_moveX.clear();
    if (IsFixed(m_yText) && !IsFixed(image->m_moveY))
        image->m_moveY.clear();
    image->m_borderWidth = m_thickness;
    image->m_borderColour = m_borderColour;
    image->m_bitmap = m_bitmap;
    image->m_backImage = m_backImage;
    image->m_visible = m_visible;
    image->m_style = m_appearance;
    image->m_position = m_style;
}

// ---- animation

CPageAnimation::CPageAnimation()
{
    m_type = PAGEOBJ_TYPE_ANIMATION;
    m_props.Reset();
    Initialize(long(std::size(kAnimationRows)), kAnimationRows);
}

CPageAnimation::~CPageAnimation() = default;

void CPageAnimation::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    BindGeometry();
    Bind(L"Appearance", &m_appearance);
    Bind(L"Border points", &m_thickness);
    Bind(L"Border color", &m_borderColour);
    Bind(L"Image list", &m_imageList);
    Bind(L"Animation variable", &m_variable);
    Bind(L"Data type", &m_dataType);
    Bind(L"Visible", &m_visible);
    Bind(L"BeforeUpdate", &m_beforeUpdate);
    Bind(L"AfterUpdate", &m_afterUpdate);
}

std::wstring CPageAnimation::GetContextHelpString()
{
    return L"PropertiesWndAnim";
}

bool CPageAnimation::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

// Needs a model, even for rows that have no special handling. Choosing an image list also sets the
// size, and choosing a variable also sets the data type.
bool CPageAnimation::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    if (!m_model) {
        ProgramError("PageAnimation", 150);
        return false;
    }
    if (qe::EqualsNoCase(name, L"Image list")) {
        int width = 0, height = 0;
        // Width and height are maximised separately so that every picture found fits: pictures of
        // 40 by 10 and 20 by 30 give 40 by 30. Elements without a bitmap are passed over.
        if (CPageImgList* list = m_view ? m_view->GetImageList(value.c_str()) : nullptr)
            for (std::size_t i = 0; i < list->GetElemNum(); ++i)
                if (const CPageImgListElem* element = list->GetAt(i))
                    if (CPageObjBitmap* bitmap = m_view->GetBitmap(element->m_bitmap.c_str())) {
                        width = std::max(width, bitmap->GetBmpDim().first);
                        height = std::max(height, bitmap->GetBmpDim().second);
                    }
        // An unknown or empty list, or one whose bitmaps are not found, falls back to the 32 by 32
        // that a new image also starts with.
        if (width == 0 && height == 0)
            width = height = 32;
        CPageObj::SetPropertyValue(L"XDim", std::to_wstring(std::uint32_t(width)));
        CPageObj::SetPropertyValue(L"YDim", std::to_wstring(std::uint32_t(height)));
        return CPageObj::SetPropertyValue(name, value);
    }
    if (qe::EqualsNoCase(name, L"Animation variable")) {
        std::wstring type = m_view ? m_view->GetVarType(value) : std::wstring();
        // The type is written first, so if it is refused the variable keeps its old value. A
        // variable whose type is not known gets "UNDEF".
        if (!CPageObj::SetPropertyValue(L"Data type", type.empty() ? L"UNDEF" : type))
            return false;
    }
    return CPageObj::SetPropertyValue(name, value);
}

// A still picture stands for the animation: the list's default element, or the first one if no
// default is set. An empty list leaves m_shown null.
void CPageAnimation::ResolveBitmap()
{
    m_shown = nullptr;
    CPageImgList* list = m_view ? m_view->GetImageList(m_imageList.c_str()) : nullptr;
    if (!list)
        return;
    const CPageImgListElem* element = list->GetDefault();
    if (!element && list->GetElemNum() > 0)
        element = list->GetAt(0);
    if (element)
        m_shown = m_view->GetBitmap(element->m_bitmap.c_str());
}

void CPageAnimation::RecalculateRect()
{
    ResolveBitmap();
    CPageObj::RecalculateRect();
}

void CPageAnimation::Update()
{
    if (m_reloadPending) {
        m_reloadPending = false;
        ResolveBitmap();
    }
    ResolveAppearance();
    RecalculateRect();
}

void CPageAnimation::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* animation = dynamic_cast<CPageCodeAnimation*>(model);
    if (!animation || model->m_kind != PAGEOBJ_ANIMATION)
        return;
    TakeGeometry(*animation, TakeName::WhenUnnamed);
    m_thickness = animation->m_borderWidth;
    m_borderColour = animation->m_borderColour;
    m_imageList = animation->m_imageList;
    m_variable = animation->m_variable;
    m_visible = animation->m_visible;
    m_appearance = animation->m_style;
    // The type the view reports now takes precedence over the one saved in the model, which is
    // used only when there is no view to ask.
    if (m_view) {
        const std::wstring type = m_view->GetVarType(m_variable);
        m_dataType = type.empty() ? L"UNDEF" : type;
    } else {
        m_dataType = animation->m_dataType;
    }
    m_beforeUpdate = animation->GetEventCode(L"BeforeUpdate");
    m_afterUpdate = animation->GetEventCode(L"AfterUpdate");
    m_reloadPending = true;
    Update();
}

void CPageAnimation::UpdateCodeObjData()
{
    auto* animation = dynamic_cast<CPageCodeAnimation*>(m_model);
    if (!animation || m_model->m_kind != PAGEOBJ_ANIMATION)
        return;
    GiveGeometry(*animation);
    animation->m_borderWidth = m_thickness;
    animation->m_borderColour = m_borderColour;
    animation->m_imageList = m_imageList;
    animation->m_variable = m_variable;
    animation->m_visible = m_visible;
    animation->m_style = m_appearance;
    // The type is looked up again on writing, so a variable whose type has changed since loading
    // is saved with its current one.
    if (m_view) {
        const std::wstring type = m_view->GetVarType(m_variable);
        m_dataType = type.empty() ? L"UNDEF" : type;
    }
    animation->m_dataType = m_dataType;
    WriteEventCode(*animation, L"BeforeUpdate", m_beforeUpdate);
    WriteEventCode(*animation, L"AfterUpdate", m_afterUpdate);
}

} // namespace skevora
