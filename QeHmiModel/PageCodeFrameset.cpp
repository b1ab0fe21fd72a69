/*
 * Keeps the margins around the pages together with their controls: saves and loads them, copies
 * them and tells whether points and controls lie on a margin. The geometric tests combine the four
 * margin sizes with the page's width and height, which the FRAMESET element does not carry.
 * Assignment fills the control and action lists with new objects owned by the receiving frame set,
 * so source and copy can be destroyed independently.
 */
#include "QeHmiModel/PageCodeFrameset.h"

#include <new>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageXmlForms.h"
#include "QeTranslator/PlcErrors.h"

using namespace qe::hmi;

CPageCodeFrameset::CPageCodeFrameset()
{
    m_kind = PAGEOBJ_FRAMESET;
    m_name = L"Frame set";
    m_charGridWidth = 6;
    m_charGridHeight = 8;
}

CPageCodeFrameset::~CPageCodeFrameset() = default;

void CPageCodeFrameset::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    // ParseXML takes a missing element as "disabled", so leaving it out here is how that state is
    // saved.
    if (HasMargins())
        SerializeFramesetElement(doc, element);
}

void CPageCodeFrameset::SerializeFramesetElement(pugi::xml_document& doc, pugi::xml_node element)
{
    pugi::xml_node frameset = qe::xml::AppendElement(element, L"FRAMESET");
    pugi::xml_node attributes = qe::xml::AppendElement(frameset, L"ATTRIBUTES");
    form::AppendTextElement(attributes, L"FONT", m_font);
    form::AppendColorElement(attributes, L"COLOR", m_colour);
    form::AppendColorElement(attributes, L"BCKCOLOR", m_backColour);
    form::AppendTextElement(attributes, L"STYLE", m_style);
    form::AppendIntElement(attributes, L"TOPDIM", m_topMargin);
    form::AppendIntElement(attributes, L"BOTTOMDIM", m_bottomMargin);
    form::AppendIntElement(attributes, L"LEFTDIM", m_leftMargin);
    form::AppendIntElement(attributes, L"RIGHTDIM", m_rightMargin);
    form::AppendIntElement(attributes, L"CHARGRIDDIMX", m_charGridWidth);
    form::AppendIntElement(attributes, L"CHARGRIDDIMY", m_charGridHeight);
    SerializeObjects(doc, qe::xml::AppendElement(frameset, L"OBJECTS"));
}

bool CPageCodeFrameset::ParseXML(pugi::xml_document& doc, pugi::xml_node element, bool& enabled, CPageProcManager*,
                                 CPlcErrors* errors)
{
    pugi::xml_node frameset = element.child("FRAMESET");
    if (!frameset) {
        // A document without a frame set is valid, hence success rather than an error.
        enabled = false;
        return true;
    }
    try {
        m_font = form::ReadText(frameset, L"ATTRIBUTES/FONT");
        m_colour = GetRGBColorFromNodeOrAttribute(frameset, L"ATTRIBUTES/COLOR", 0, false);
        m_backColour = GetRGBColorFromNodeOrAttribute(frameset, L"ATTRIBUTES/BCKCOLOR", 0, false);
        m_style = form::ReadText(frameset, L"ATTRIBUTES/STYLE");
        // A missing grid size reads as 0, not as the 6 and 8 set by the constructor.
        m_charGridWidth = form::ReadInt(frameset, L"ATTRIBUTES/CHARGRIDDIMX", 0);
        m_charGridHeight = form::ReadInt(frameset, L"ATTRIBUTES/CHARGRIDDIMY", 0);
        m_topMargin = form::ReadInt(frameset, L"ATTRIBUTES/TOPDIM", 0);
        m_bottomMargin = form::ReadInt(frameset, L"ATTRIBUTES/BOTTOMDIM", 0);
        m_leftMargin = form::ReadInt(frameset, L"ATTRIBUTES/LEFTDIM", 0);
        m_rightMargin = form::ReadInt(frameset, L"ATTRIBUTES/RIGHTDIM", 0);
        // Set before the objects are read, so the caller has the answer even when a list then
        // fails.
        enabled = m_topMargin > 0 || m_bottomMargin > 0 || m_leftMargin > 0 || m_rightMargin > 0;
        const bool read = ParseObjects(doc, frameset.child("OBJECTS"));
        // Done whatever ParseObjects returned, so that objects read before a failure get their
        // owner too.
        SetOwnerOfObjects();
        return read;
    } catch (const CXmlException& e) {
        // Without an error list the caller learns of the damage from the return value alone.
        if (errors)
            errors->AddGenericMsg(L"Frame set: " + e.Text());
        return false;
    }
}

CPageCodeObj* CPageCodeFrameset::CreateCopy() const
{
    auto* copy = new (std::nothrow) CPageCodeFrameset;
    if (copy)
        copy->CopyData(this);
    return copy;
}

bool CPageCodeFrameset::CopyData(const CPageCodeObj* source)
{
    // CreateCopy relies on this function; the kind must be tested before the cast, since any page
    // code object may be passed.
    if (!source || source->m_kind != PAGEOBJ_FRAMESET)
        return false;
    if (source == this)
        return true;
    const auto& frameset = *static_cast<const CPageCodeFrameset*>(source);
    CopyPage(frameset, this);
    m_topMargin = frameset.m_topMargin;
    m_bottomMargin = frameset.m_bottomMargin;
    m_leftMargin = frameset.m_leftMargin;
    m_rightMargin = frameset.m_rightMargin;
    return true;
}

CPageCodeFrameset& CPageCodeFrameset::operator=(const CPageCodeFrameset& source)
{
    if (this == &source)
        return *this;
    // Name, position and size are not assigned here, so the target keeps its own.
    m_font = source.m_font;
    m_backColour = source.m_backColour;
    m_colour = source.m_colour;
    m_charGridWidth = source.m_charGridWidth;
    m_charGridHeight = source.m_charGridHeight;
    m_style = source.m_style;
    m_topMargin = source.m_topMargin;
    m_bottomMargin = source.m_bottomMargin;
    m_leftMargin = source.m_leftMargin;
    m_rightMargin = source.m_rightMargin;
    // Lists are paired by index. CopyList deletes what the target list held before and makes this
    // object the owner of the copies.
    for (int i = 0; i < ControlListCount; ++i)
        GetControlList(i)->CopyList(*source.GetControlList(i), this);
    m_actionList.CopyList(source.m_actionList, this);
    return *this;
}

bool CPageCodeFrameset::IsPointInCodeWnd(qe::CPoint point) const
{
    // A margin of 0 gives an empty rectangle, which the loop skips. The bands overlap in the
    // screen corners, where a point may hit either of two. With a width of 320 and a top margin of
    // 20 the top band is (0, 0, 320, 20).
    const qe::CRect bands[] = {
        m_topMargin != 0 ? qe::CRect(0, 0, m_width, m_topMargin) : qe::CRect(),
        m_leftMargin != 0 ? qe::CRect(0, 0, m_leftMargin, m_height) : qe::CRect(),
        m_bottomMargin != 0 ? qe::CRect(0, m_height - m_bottomMargin, m_width, m_height) : qe::CRect(),
        m_rightMargin != 0 ? qe::CRect(m_width - m_rightMargin, 0, m_width, m_height) : qe::CRect(),
    };
    for (qe::CRect band : bands) {
        if (band == qe::CRect())
            continue;
        // The band above shrinks to (3, 3, 317, 17). A margin of 6 ends with top and bottom both
        // at 3, so no point can hit it. The loop works on a copy because this call changes the
        // rectangle.
        band.DeflateRect(3, 3);
        if (InHalfOpen(band, point))
            return true;
    }
    return false;
}

bool CPageCodeFrameset::IsRectInCodeWnd(const qe::CRect& rect) const
{
    return IsPointInCodeWnd(rect.TopLeft()) && IsPointInCodeWnd(rect.BottomRight());
}

bool CPageCodeFrameset::ValidatePage() const
{
    const qe::CRect frame = GetObjectRect();
    CPageCodeWndControlIterator controls(*this);
    // The frame set lies at 0, 0: control rectangles are not shifted.
    while (CPageCodeObj* control = controls.GetNextControl())
        if (!IsControlInside(frame, *control, 0, 0))
            return false;
    // The area left for the ordinary pages. With a left margin of 40 it starts at x = 40: a
    // control at x = 10 with width 30 ends at 39 and stays clear, while with width 31 its right
    // corners reach column 40.
    const qe::CRect inner(m_leftMargin, m_topMargin, frame.right - m_rightMargin, frame.bottom - m_bottomMargin);
    // The first loop has run the iterator to its end, so the second needs a restart.
    controls.GoToStart();
    while (CPageCodeObj* control = controls.GetNextControl()) {
        const qe::CRect r = control->GetObjectRect();
        for (qe::CPoint corner : {qe::CPoint(r.left, r.top), qe::CPoint(r.right, r.top), qe::CPoint(r.left, r.bottom),
                                  qe::CPoint(r.right, r.bottom)})
            if (InHalfOpen(inner, corner))
                return false;
    }
    return true;
}
