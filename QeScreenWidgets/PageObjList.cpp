/*
 * Keeps a page's objects and its selection in step by linear searches: an object entering the
 * selection is told so through Select, and told again when it leaves. The object list takes an
 * object out of the selection before deleting it, because deselecting calls the object. Each
 * object must stand in the list once, or a deleting Reset would delete it twice.
 */
#include "QeScreenWidgets/PageObjList.h"

#include <algorithm>

namespace skevora {

bool CPageObjSelList::Contains(const CPageObj* object) const
{
    return std::find(begin(), end(), object) != end();
}

void CPageObjSelList::Add(CPageObj* object)
{
    if (!object || Contains(object))
        return;
    push_back(object);
    object->Select(true, false);
}

bool CPageObjSelList::Remove(CPageObj* object)
{
    auto it = std::find(begin(), end(), object);
    if (it == end())
        return false;
    erase(it);
    object->Select(false, false);
    return true;
}

void CPageObjSelList::Reset()
{
    for (CPageObj* object : *this)
        object->Select(false, false);
    clear();
}

void CPageObjSelList::SelectObject(CPageObj* object)
{
    Reset();
    Add(object);
}

CPoint CPageObjSelList::GetTopLeftPoint() const
{
    // The start value is also a ceiling: an object further right or down does not raise the
    // result. Objects at (10, 50) and (40, 20) give (10, 20).
    CPoint p(65535, 65535);
    for (CPageObj* object : *this) {
        p.x = std::min(p.x, object->GetLeftPosX());
        p.y = std::min(p.y, object->GetTopPosY());
    }
    return p;
}

bool CPageObjList::Remove(CPageObj* object, bool destroy)
{
    auto it = std::find(begin(), end(), object);
    if (!object || it == end())
        return false;
    erase(it);
    m_selection.Remove(object);
    if (destroy)
        delete object;
    return true;
}

void CPageObjList::Reset(bool destroy)
{
    m_selection.Reset();
    if (destroy)
        for (CPageObj* object : *this)
            delete object;
    clear();
}

CPageObj* CPageObjList::GetObjFromPoint(CPoint point) const
{
    CPageObj* found = nullptr;
    for (CPageObj* object : *this)
        if (object->IsPointInObj(point) && (!found || object->GetOrder() > found->GetOrder()))
            found = object;
    return found;
}

int CPageObjList::SelectInRectObj(const CRect& rect)
{
    for (CPageObj* object : *this) {
        const CPoint topLeft(object->GetLeftPosX(), object->GetTopPosY());
        const CSize size = object->GetDimension();
        // PtInRect excludes right and bottom: in the rectangle (0, 0, 30, 30) an object at (10,
        // 10) of 20 x 20 is left out, as its far corner is (30, 30).
        if (rect.PtInRect(topLeft) && rect.PtInRect(CPoint(topLeft.x + size.cx, topLeft.y + size.cy)))
            m_selection.Add(object);
    }
    return GetSelectedObjsNum();
}

// Without add, a null object just clears the selection.
void CPageObjList::SelectObject(CPageObj* object, bool add)
{
    if (add)
        m_selection.Add(object);
    else
        m_selection.SelectObject(object);
}

void CPageObjList::SelectObject(const std::wstring& name, bool add)
{
    if (name.empty())
        return;
    // With no match the selection stays as it was, even without add.
    for (CPageObj* object : *this)
        if (object->GetName() == name) {
            SelectObject(object, add);
            return;
        }
}

} // namespace skevora
