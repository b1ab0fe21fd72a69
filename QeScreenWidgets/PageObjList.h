#pragma once
// The page objects of one page window and its selection. The window owns the objects (the list deletes them
// when asked); the selection holds some of them, in the order they were selected, and owns nothing. Both are
// plain doubly linked lists the designer walks directly.
#include <list>
#include <string>

#include "QeScreenWidgets/PageObj.h"

namespace skevora {

class CPageObjSelList : public std::list<CPageObj*> {
public:
    // Appends and selects; nothing for null or an object already in the list.
    void Add(CPageObj* object);
    // Takes out and deselects; false when absent.
    bool Remove(CPageObj* object);
    // Deselects every element and empties the list.
    void Reset();
    // Reset, then Add.
    void SelectObject(CPageObj* object);
    // The smallest x and the smallest y of the selected objects, each taken apart; (65535, 65535) when empty.
    CPoint GetTopLeftPoint() const;
    bool Contains(const CPageObj* object) const;
};

class CPageObjList : public std::list<CPageObj*> {
public:
    CPageObjList() = default;
    // Destroys nothing: the window decides (Reset (true)).
    ~CPageObjList() = default;
    CPageObjList(const CPageObjList&) = default;
    CPageObjList& operator=(const CPageObjList&) = default;

    // Takes the first occurrence out of the list (and out of the selection, so that nothing selected is ever
    // deleted), deleting it when asked; false for null or an object not in the list.
    bool Remove(CPageObj* object, bool destroy);
    // Empties the selection (deselecting), then the list, deleting the objects when asked.
    void Reset(bool destroy);
    // Of the objects under the window point, the one of the highest order; the earlier on equal orders.
    CPageObj* GetObjFromPoint(CPoint point) const;
    // Selects every object whose top-left and far corner (x + width, y + height) lie inside the rectangle
    // (page units; right and bottom outside); answers the number selected afterwards.
    int SelectInRectObj(const CRect& rect);
    // add: appended to the selection; else the only one selected.
    void SelectObject(CPageObj* object, bool add);
    // The first object of that name (exact case); nothing for an empty name or none.
    void SelectObject(const std::wstring& name, bool add);
    CPageObjSelList& GetSelectedObjs() { return m_selection; }
    const CPageObjSelList& GetSelectedObjs() const { return m_selection; }
    int GetSelectedObjsNum() const { return int(m_selection.size()); }
    void RemoveAllSelections() { m_selection.Reset(); }
    bool RemoveSelection(CPageObj* object) { return m_selection.Remove(object); }

private:
    CPageObjSelList m_selection;
};

} // namespace skevora
