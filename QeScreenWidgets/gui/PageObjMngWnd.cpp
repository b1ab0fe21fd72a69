// The window half of the factory: the page windows it creates and keeps.
#include "QeScreenWidgets/PageObjMng.h"

#include <wx/weakref.h>

#include "QeScreenWidgets/gui/PageWnd.h"

namespace skevora {

// Weak references, because a parent window may destroy a page window at any time; its entry then
// turns null and is skipped instead of dangling.
struct CPageObjMng::Windows {
    std::vector<wxWeakRef<CPageWnd>> list;
};

CPageObjMng::CPageObjMng() : m_windows(std::make_unique<Windows>()) {}

// Page windows still open are destroyed together with the factory.
CPageObjMng::~CPageObjMng()
{
    Reset();
}

void CPageObjMng::Reset()
{
    for (wxWeakRef<CPageWnd>& window : m_windows->list)
        if (window)
            window->Destroy();
    m_windows->list.clear();
}

// Lists just the windows alive at this moment; the pointers are not owned by the caller and should
// not be kept.
std::vector<CPageWnd*> CPageObjMng::GetPageWnds() const
{
    std::vector<CPageWnd*> alive;
    for (const wxWeakRef<CPageWnd>& window : m_windows->list)
        if (window)
            alive.push_back(window.get());
    return alive;
}

CPageWnd* CPageObjMng::CreatePageWnd(const CRect& rect, wxWindow* parent, int id, CPageEventIntf* events,
                                     CPageObjIntf* services, bool frameset)
{
    auto* window = new CPageWnd(frameset);
    // A window that could not be created is deleted here and never enters the list.
    if (!window->Create(rect, parent, id, events, services)) {
        delete window;
        return nullptr;
    }
    m_windows->list.emplace_back(window);
    return window;
}

// Forwards to the overload that works on the window's core; a null window gives null.
CPageObj* CPageObjMng::CreatePageObj(CPageWnd* wnd, WORD type, CPoint position, CPropIntf* values)
{
    return wnd ? CreatePageObj(&wnd->Core(), type, position, values) : nullptr;
}

bool CPageObjMng::UpdatePageWnd(CPageWnd* wnd, CPageCodeWnd* page, CPropIntf* values)
{
    return wnd && UpdatePageWnd(&wnd->Core(), page, values);
}

} // namespace skevora
