#pragma once
// The project's resources document (CDRFrameworkDoc): the project's resources element held as the framework's
// document, so that the framework's extensions (the HMI designer) read and change it. It opens with the
// project (event 26, when the project has a resources element) without a window of its own; View > Resources
// shows its elements in a child frame (CDRFrameworkMDIChild). Saving stores the framework's XML back as the
// project's resources element; the project file is written by the project save that follows.
#include "QeShell/gui/DocWindows.h"

class CDRFrameworkDoc : public qe::shell::CFrameworkDocument {
public:
    ~CDRFrameworkDoc() override;
    // Made without a view: the window comes with ShowWindow.
    bool OnCreate(const wxString& path, long flags) override;
    // Loads the project's resources element into the framework document; false (an internal fault) for a
    // project without one. The extensions get their load event with the path.
    bool DoOpenDocument(const wxString& path) override;
    bool OnOpenDocument(const wxString& path) override;
    // The framework document's XML becomes the project's resources element; always true.
    bool DoSaveDocument(const wxString& path) override;
    // Only a change counts: the title with " *" and WM_DOC_MODIFIED to the main frame when modified.
    void Modify(bool modified) override;
    // Also true when the framework document's elements changed since the last load or save.
    bool IsModified() const override;
    // Command 57603: the document saved, then WM_POU_SAVED (1, 0) so that the project is written.
    bool Save() override;
    // A read-only project or one in debug mode closes without the question.
    bool OnSaveModified() override;
    bool OnCloseDocument() override;
    // Its windows closed, the document kept (Window > Close All): it lives with the project.
    void DestroyAllViews();
    void OnChangedViewList() override;
    // Shows the document's child frame (made on first use) and activates it.
    void ShowWindow();

private:
    void TitleFromFramework();
    void CloseFramework();
    bool m_keepWithoutViews = false;
    wxDECLARE_DYNAMIC_CLASS(CDRFrameworkDoc);
};

// The resources' child frame: the framework's text request answered from its view's element; the first child
// opens maximised.
class CDRFrameworkMDIChild : public qe::shell::CFrameworkChildFrame {
public:
    using qe::shell::CFrameworkChildFrame::CFrameworkChildFrame;
    bool Show(bool show = true) override;
};

class CDRFrameworkView : public qe::shell::CFrameworkView {
public:
    // An empty resources element says so instead of an empty window.
    void OnUpdate(wxView* sender, wxObject* hint) override;

protected:
    qe::shell::CFrameworkChildFrame* MakeChildFrame(wxDocument* doc, wxAuiMDIParentFrame* parent,
                                                    const wxString& title) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CDRFrameworkView);
};

// The template of the resources document (never offered by File > Open).
wxDocTemplate* CreateResourcesTemplate(wxDocManager& manager);
// Opens the open project's resources document (null when the project has none or it failed); an open one is
// returned as it is.
CDRFrameworkDoc* OpenResourcesDocument(wxDocManager& manager, const std::wstring& projectPath);
// The open resources document, or null.
CDRFrameworkDoc* FindResourcesDocument(wxDocManager& manager);
