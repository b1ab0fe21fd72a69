#pragma once
// Plain text files in the IDE (document template 118): a wx document over a CCrystalTextBuffer (file bytes in
// code page 1252, line ends kept, saved through a temporary file) and a wx view showing it in an edit view.
//
// Hosting, for the main frame:
//   AddTextFileTemplate(docManager, frameFactory);   // once, at start-up: File > New and Open of "*.txt" etc.
//   menuBar->Insert(1, CreateTextEditMenu(), "&Edit");  // or merge its items into the frame's Edit menu
// The frame routes the Edit menu's command ids (TextCommands.h: ID_EDIT_UNDO 57643, ID_EDIT_REDO 57644,
// ID_EDIT_CUT 57635, ID_EDIT_COPY 57634, ID_EDIT_PASTE 57637, ID_EDIT_SELECT_ALL 57642, ID_EDIT_FIND 57636,
// ID_EDIT_REPEAT 57640, ID_EDIT_FIND_PREVIOUS 37126, ID_EDIT_REPLACE 57641, ID_EDIT_TOGGLE_BOOKMARK 37223,
// ID_EDIT_GOTO_NEXT_BOOKMARK 37224, ID_EDIT_GOTO_PREV_BOOKMARK 37225, ID_EDIT_CLEAR_BOOKMARKS 37226), both
// wxEVT_MENU and wxEVT_UPDATE_UI, to the active view: wxDocParentFrame and wxDocMDIParentFrame do that by
// themselves through the document manager; other frames call RouteToTextView.
#include <functional>
#include <memory>

#include <wx/docview.h>

#include "text/core/TextBuffer.h"

class CEditViewWnd;
class CILPrintManager;
class wxMenu;

class CTextFileDocument : public wxDocument {
public:
    // An empty buffer until a file is read: the view shown before the reading has a line to stand on.
    CTextFileDocument() { m_buffer.InitEmpty(CCrystalTextBuffer::CRLF); }
    CCrystalTextBuffer& Buffer() { return m_buffer; }

    bool OnNewDocument() override;
    bool IsModified() const override;
    void Modify(bool modified) override;

protected:
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;

private:
    CCrystalTextBuffer m_buffer;
    wxDECLARE_DYNAMIC_CLASS(CTextFileDocument);
};

class CTextFileView : public wxView {
public:
    bool OnCreate(wxDocument* document, long flags) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* active, wxView* deactive) override;
    CEditViewWnd* Window() const { return m_window; }
    // The listing printer with this view's text (Print, Print Preview, their PDF in tests).
    std::shared_ptr<CILPrintManager> MakeListing();

protected:
    // What the listing holds: a text file its text alone (no declarations, no description, no header fields).
    virtual void PrepareListing(CILPrintManager& printer);
    // The frame the view lives in: the template's factory's, else a wxDocChildFrame over the top window.
    virtual wxWindow* CreateViewFrame(wxDocument* document);
    // The buffer shown (the text file document's) and the window showing it (a plain edit view).
    virtual CCrystalTextBuffer* DocumentBuffer(wxDocument* document);
    virtual CEditViewWnd* CreateEditWindow(wxWindow* parent);

private:
    void OnCommand(wxCommandEvent& event);
    void OnUpdate(wxUpdateUIEvent& event);

    CEditViewWnd* m_window = nullptr;
    wxWindow* m_frame = nullptr;
    wxDECLARE_DYNAMIC_CLASS(CTextFileView);
    wxDECLARE_EVENT_TABLE();
};

// Makes the frame a view lives in (a child frame of the main frame, or a page of its tab client). Without a
// factory a wxDocChildFrame is made.
using TextViewFrameFactory = std::function<wxWindow*(wxDocument* document, wxView* view)>;

// The document template of plain text files ("Text files (*.txt)|*.txt"); 118 is its number in the IDE.
inline constexpr int kTextFileTemplateId = 118;
wxDocTemplate* AddTextFileTemplate(wxDocManager& manager, TextViewFrameFactory frameFactory = {});

// The Edit menu of the text views (undo, redo, clipboard, find, replace, bookmarks).
wxMenu* CreateTextEditMenu();

// Hands a menu or update event to the focused edit view; false when none has the focus or it does not
// handle the id (frames without the document manager's routing).
bool RouteToTextView(wxEvent& event);
