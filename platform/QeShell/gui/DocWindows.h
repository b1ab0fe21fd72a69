#pragma once
// Documents of the framework on wx's document manager.
//
// Pseudo paths: an editor's document is opened by a path that names an object, not a file: the path ends in a
// template's suffix (".$$PAG$$", ".$$IL$$" ...; letters between "$$" and "$$"), and the template is chosen by
// that suffix. A pseudo path is never read, written, checked for existence or added to the recent-file list.
//
// The framework document window: the framework document (the project's resources) in a child frame of its own,
// with a view that shows its elements as a tree. The start page "Welcome.pct" is such a document, without a
// path. The child frame answers the text request (kTextRequestMessage): the text of the element selected in its
// view when that element's "flags" attribute holds kElementTextFlag and the text is not empty, else 0. The
// element's text is its "text" attribute, or else its own character data.
#include <string>
#include <string_view>

#include <pugixml.hpp>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

#include "os/MessageTarget.h"

class wxTreeCtrl;

namespace qe::shell {
class CQeFrameworkApp;

inline constexpr std::uint32_t kElementTextFlag = 0x20000;

// True for "<anything>.$$<letters, digits, _>$$" and for framework window paths ("$$QeFrameworkWindow:...").
bool IsPseudoPath(std::wstring_view path);
// The suffix of a pseudo path (".$$TEST$$"), or empty.
std::wstring PseudoSuffix(std::wstring_view path);

// The document manager: templates chosen by suffix (letter case ignored), no recent-file entry for a pseudo
// path, and the global menus added to every child frame's menu when its view is activated.
class CQeDocManager : public wxDocManager {
public:
    CQeDocManager() : wxDocManager(0, true) {}
    wxDocTemplate* FindTemplateForPath(const wxString& path) override;
    void AddFileToHistory(const wxString& file) override;
    void ActivateView(wxView* view, bool activate = true) override;
    // Opens a document silently (no dialog); null when no template takes the path or the opening failed.
    wxDocument* OpenPath(const wxString& path);
};

// A document opened by a pseudo path: nothing is read or written; the editor loads its object itself.
class CPseudoDocument : public wxDocument {
public:
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;
    bool OnNewDocument() override;

private:
    wxDECLARE_DYNAMIC_CLASS(CPseudoDocument);
};

// The framework document as a wx document: it shows the application's framework document.
class CFrameworkDocument : public CPseudoDocument {
public:
    // Adds the frame's global menus (the extensions' menus) to a template's menu bar.
    static void ApplyGlobalMenus(wxMenuBar* menuBar);

private:
    wxDECLARE_DYNAMIC_CLASS(CFrameworkDocument);
};

// The framework view: the resources elements as a tree.
class CFrameworkView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    // The element selected in the tree (null when none).
    pugi::xml_node SelectedElement() const;
    bool SelectElement(pugi::xml_node element);
    wxTreeCtrl* GetTree() const { return m_tree; }

protected:
    // The child frame the view lives in; a program gives its own (the base makes a CFrameworkChildFrame).
    virtual class CFrameworkChildFrame* MakeChildFrame(wxDocument* doc, wxAuiMDIParentFrame* parent,
                                                       const wxString& title);

private:
    wxTreeCtrl* m_tree = nullptr;
    wxDECLARE_DYNAMIC_CLASS(CFrameworkView);
};

class CFrameworkChildFrame : public wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame> {
public:
    CFrameworkChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent, const wxString& title);
    // The text request: a pointer to the element's text (valid until the next request), or 0.
    LRESULT OnTextRequest();
#ifdef __WXGTK__
    void GTKHandleRealized() override;
#endif

private:
    std::wstring m_answer;
};

// The framework's template ("Framework", no suffix of its own) and the "Start" window factory.
wxDocTemplate* RegisterFrameworkTemplate(CQeFrameworkApp& app);
} // namespace qe::shell
