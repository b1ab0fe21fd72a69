#pragma once
// The page editor's windows: the wxDocument of a page document (over CPageBuilderDoc, the working copy) and its
// wxView, a child frame holding the "Page" toolbar and a scrolled window with the page window, the background
// around the page (hatch, screen area, frame-set margins) painted as the view's rules give it. The toolbar's tools
// and the view's commands go to CPageBuilderViewCore, their enabling through EVT_UPDATE_UI.
//
// What the documents take from the application (page manager, main window, pseudo paths, message boxes, value
// dialogs) comes through PageEditorServices(), the plug-in's by default; tests replace it.
#include <functional>
#include <memory>

#include <wx/docview.h>
#include <wx/scrolwin.h>
#include <wx/toolbar.h>

#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/PageBuilderDoc.h"
#include "SkevoraStudio/shell/core/PageBuilderViewCore.h"

namespace skevora {

class CPageWnd;

struct PageEditorServiceSet {
    std::function<CPageManager*()> pageManager;
    std::function<qe::MessageTarget*()> mainWindow;
    std::function<void*(const std::wstring&)> resolvePath;
    std::function<int(const std::wstring&, unsigned)> messageBox;
    std::function<IPageValueDialogs*()> valueDialogs;
};
PageEditorServiceSet& PageEditorServices();

class CPageBuilderDocWx : public wxDocument, public IDesignerDocument, public CPageDocHost {
public:
    CPageBuilderDocWx();
    ~CPageBuilderDocWx() override;

    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString&) override { return false; }
    // File > Save: a page has no file of its own; its copy goes into the page project, which is written then.
    bool Save() override;
    bool OnCloseDocument() override;
    bool IsModified() const override { return m_core.IsModified(); }
    void Modify(bool modified) override { m_core.SetModifiedFlag(modified); }
    // The framework's question before the last view closes: the copy is written back, closing goes on.
    bool OnSaveModified() override { return m_core.SaveModified(); }

    // IDesignerDocument
    std::wstring GetPathName() const override { return GetFilename().ToStdWstring(); }
    void SetModifiedFlag(bool modified) override { m_core.SetModifiedFlag(modified); }
    bool SaveModified() override { return m_core.SaveModified(); }
    void CloseDocument() override;
    std::wstring ClassName() const override { return L"CPageBuilderDoc"; }
    std::vector<IDesignerView*> GetViews() const override;

    // CPageDocHost
    CPageManager* GetPageManager() override;
    qe::MessageTarget* GetMainWindow() override;
    int MessageBox(const std::wstring& text, unsigned flags) override;
    std::vector<CPageBuilderDoc*> GetPageDocuments() override;
    void CloseDocument(CPageBuilderDoc& document) override;
    void* ResolvePagePath(const std::wstring& path) override;
    IPageValueDialogs* GetValueDialogs() override;
    using wxDocument::UpdateAllViews;
    void UpdateAllViews(CPageBuilderDoc& document, int hint, CPageCodeObj* object) override;
    void TitleChanged(CPageBuilderDoc& document) override;

    CPageBuilderDoc& Core() { return m_core; }

private:
    CPageBuilderDoc m_core;
    wxDECLARE_DYNAMIC_CLASS(CPageBuilderDocWx);
};

class CPageBuilderViewWx : public wxView, public IDesignerView, public CPageViewHost {
public:
    CPageBuilderViewWx();
    ~CPageBuilderViewWx() override;

    bool OnCreate(wxDocument* document, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC* dc) override;
    // The first update after the document opened builds the page window.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    std::wstring ClassName() const override { return L"CPageBuilderView"; }
    // File > Print and Print Preview: the page as the page window shows it, fitted to the paper.
    wxPrintout* OnCreatePrintout() override;

    // CPageViewHost
    void UpdateScrollSizes() override;
    void FocusView() override;
    void ArrowCursor() override;

    CPageBuilderViewCore* Core() { return m_core.get(); }
    CPageWnd* PageWindow() { return m_page; }
    wxToolBar* ToolBar() { return m_toolbar; }
    wxToolBar* LayoutBar() { return m_layoutBar; }
    wxWindow* FrameWindow() { return m_frame; }
    // The frame's title follows the document's.
    void SetFrameTitle(const wxString& title);

private:
    bool BuildPage();
    // File > Print (the print dialog) or Print Preview (the preview frame) of the page.
    void PrintPage(bool preview);
    wxToolBar* MakeToolBar(wxWindow* parent, std::size_t first, std::size_t end);
    void OnTool(wxCommandEvent& event);
    void OnUpdateTool(wxUpdateUIEvent& event);
    void OnPaintBackground(wxPaintEvent& event);
    void OnBackgroundClick(wxMouseEvent& event);

    wxWindow* m_frame = nullptr;
    wxToolBar* m_toolbar = nullptr;
    wxToolBar* m_layoutBar = nullptr;
    wxScrolledWindow* m_scroll = nullptr;
    CPageWnd* m_page = nullptr;
    std::unique_ptr<CPageBuilderViewCore> m_core;
    wxDECLARE_DYNAMIC_CLASS(CPageBuilderViewWx);
};

} // namespace skevora
