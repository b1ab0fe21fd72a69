#pragma once
// The factory of the page widgets: the page object of a control kind put on a page window, a page window filled
// from a page of the HMI model, and (with the window library) the page windows it creates and keeps.
// CreatePageObj and UpdatePageWnd work on the window's core, so that the designer's document builds pages
// headless; CreatePageWnd and Reset (gui/PageObjMngWnd.cpp) handle the windows.
#include <memory>
#include <vector>

#include "QeScreenWidgets/PageWndCore.h"

class CPageCodeWnd;
class wxWindow;

namespace skevora {

class CPageWnd;

class CPageObjMng {
public:
    CPageObjMng();
    virtual ~CPageObjMng();
    CPageObjMng(const CPageObjMng&) = delete;
    CPageObjMng& operator=(const CPageObjMng&) = delete;

    // Destroys and deletes every page window created.
    virtual void Reset();
    // A page window for a page (frameset false) or the frame set, as a child of the parent; kept until Reset.
    // Null when the window cannot be created.
    virtual CPageWnd* CreatePageWnd(const CRect& rect, wxWindow* parent, int id, CPageEventIntf* events,
                                    CPageObjIntf* services, bool frameset);
    // The page windows still alive, in creation order.
    std::vector<CPageWnd*> GetPageWnds() const;

    // The page object of the type bit at the point (page units), added to the window; null for a null window
    // or a type bit of no kind. A button follows the model's button control version.
    static CPageObj* CreatePageObj(CPageWndCore* wnd, WORD type, CPoint position, CPropIntf* values);
    // Links the window to the page (or frame set), takes its name and character cell, and creates one object
    // per control of the page in list order (kinds without an object are skipped). The window is not emptied.
    static bool UpdatePageWnd(CPageWndCore* wnd, CPageCodeWnd* page, CPropIntf* values);
    // The same on a page window (gui/PageObjMngWnd.cpp): on its core.
    static CPageObj* CreatePageObj(CPageWnd* wnd, WORD type, CPoint position, CPropIntf* values);
    static bool UpdatePageWnd(CPageWnd* wnd, CPageCodeWnd* page, CPropIntf* values);
    // The type bit of a model object in its page list; 0 for none.
    static WORD TypeOfModel(const CPageCodeObj& model);

private:
    // The windows die with their parent too: the manager keeps weak references (gui/PageObjMngWnd.cpp).
    struct Windows;
    std::unique_ptr<Windows> m_windows;
};

} // namespace skevora
