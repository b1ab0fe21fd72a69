/*
 * Shows plain text files in edit views by joining a wx document, which owns the text buffer, to a
 * wx view, which owns no text. On creation the view gets a frame, puts an edit window in it and
 * attaches the document's buffer; on closing it detaches the buffer before the windows go.
 * Printing takes a text copy of the buffer, while other commands are passed to the edit window.
 * The frame factory is shared by the views here and is set when the template is added, so that
 * must happen before a view is created.
 */
#include "text/gui/TextFileDocument.h"
#include "text/gui/ListingPrintout.h"
#include "text/model/ILPrintManager.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "os/Utf8.h"
#include "text/core/TextCommands.h"
#include "text/gui/EditViewWnd.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTextFileDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CTextFileView, wxView);

namespace {
// A function static, so it exists from its first use. While it holds no function, CreateViewFrame
// makes the frame itself.
TextViewFrameFactory& FrameFactory()
{
    static TextViewFrameFactory factory;
    return factory;
}
} // namespace

bool CTextFileDocument::OnNewDocument()
{
    if (!wxDocument::OnNewDocument())
        return false;
    m_buffer.ClearAll();
    m_buffer.InitEmpty(CCrystalTextBuffer::CRLF);
    return true;
}

bool CTextFileDocument::IsModified() const
{
    return m_buffer.IsModified() || wxDocument::IsModified();
}

// Two flags are kept, and IsModified is true when either is set. Modify(false) must therefore
// clear the buffer's too, or a saved document would still count as changed; Modify(true) sets the
// document's alone.
void CTextFileDocument::Modify(bool modified)
{
    wxDocument::Modify(modified);
    if (!modified)
        m_buffer.SetModified(false);
}

bool CTextFileDocument::DoOpenDocument(const wxString& file)
{
    m_buffer.ClearAll();
    if (!m_buffer.LoadFromFile(qe::PathFromWide(file.ToStdWstring()))) {
        // A failed read may leave part of a file behind, so the buffer is emptied again and set up
        // as a new one before the failure is reported.
        m_buffer.ClearAll();
        m_buffer.InitEmpty();
        return false;
    }
    return true;
}

bool CTextFileDocument::DoSaveDocument(const wxString& file)
{
    return m_buffer.SaveToFile(qe::PathFromWide(file.ToStdWstring()));
}

wxBEGIN_EVENT_TABLE(CTextFileView, wxView) EVT_MENU_RANGE(32000, 59999, CTextFileView::OnCommand)
    EVT_UPDATE_UI_RANGE(32000, 59999, CTextFileView::OnUpdate) wxEND_EVENT_TABLE()

        bool CTextFileView::OnCreate(wxDocument* document, long flags)
{
    if (!wxView::OnCreate(document, flags))
        return false;
    m_frame = CreateViewFrame(document);
    if (!m_frame)
        return false;
    SetFrame(m_frame);
    m_window = CreateEditWindow(m_frame);
    // A frame that brings its own sizer has already arranged its contents; only a bare frame gets
    // one that lets the edit window fill it.
    if (!m_frame->GetSizer()) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_window, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
    }
    m_window->AttachBuffer(DocumentBuffer(document));
    m_frame->Layout();
    m_frame->Show();
    m_window->SetFocus();
    return true;
}

wxWindow* CTextFileView::CreateViewFrame(wxDocument* document)
{
    // A factory may also decline by returning null; the default child frame is then made, without
    // a parent if the top window is no wxFrame.
    if (FrameFactory())
        if (wxWindow* frame = FrameFactory()(document, this))
            return frame;
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    return new wxDocChildFrame(document, this, dynamic_cast<wxFrame*>(parent), wxID_ANY, document->GetTitle(),
                               wxDefaultPosition, wxSize(800, 600));
}

CCrystalTextBuffer* CTextFileView::DocumentBuffer(wxDocument* document)
{
    return &static_cast<CTextFileDocument*>(document)->Buffer();
}

CEditViewWnd* CTextFileView::CreateEditWindow(wxWindow* parent)
{
    return new CEditViewWnd(parent);
}

bool CTextFileView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow))
        return false;
    // The buffer belongs to the document and the window to the frame, which may be destroyed
    // later, so the link is cut while both exist.
    if (m_window)
        m_window->View().DisconnectBuffer();
    if (deleteWindow && m_frame) {
        m_frame->Destroy();
        m_frame = nullptr;
        SetFrame(nullptr);
    }
    m_window = nullptr;
    return true;
}

void CTextFileView::OnActivateView(bool activate, wxView*, wxView*)
{
    if (activate && m_window)
        m_window->SetFocus();
}

std::shared_ptr<CILPrintManager> CTextFileView::MakeListing()
{
    auto printer = std::make_shared<CILPrintManager>();
    PrepareListing(*printer);
    return printer;
}

void CTextFileView::PrepareListing(CILPrintManager& printer)
{
    if (m_window && m_window->View().GetBuffer()) {
        CCrystalTextBuffer& buffer = *m_window->View().GetBuffer();
        std::wstring text;
        // Each line gets a newline, the last one too: lines "a" and "b" become "a\nb\n".
        for (int i = 0; i < buffer.GetLineCount(); ++i)
            text += buffer.GetLineText(i) + L"\n";
        printer.SetSource(text);
    }
    printer.SetDocInfo(L"", GetDocument() ? GetDocument()->GetUserReadableName().ToStdWstring() : L"", L"");
}

void CTextFileView::OnCommand(wxCommandEvent& event)
{
    const wxString title = GetDocument() ? GetDocument()->GetUserReadableName() : wxString("Text");
    switch (event.GetId()) {
    case ID_FILE_PRINT: PrintListing(m_window, MakeListing(), title); return;
    case ID_FILE_PRINT_PREVIEW: PreviewListing(m_window, MakeListing(), title); return;
    case ID_FILE_PRINT_SETUP: RunPageSetup(m_window); return;
    default: break;
    }
    // Ids the edit window does not handle are skipped, so that wx goes on looking for another
    // handler.
    if (!m_window || !m_window->DoCommand(event.GetId()))
        event.Skip();
}

void CTextFileView::OnUpdate(wxUpdateUIEvent& event)
{
    if (event.GetId() == ID_FILE_PRINT || event.GetId() == ID_FILE_PRINT_PREVIEW || event.GetId() == ID_FILE_PRINT_SETUP) {
        event.Enable(m_window != nullptr);
        return;
    }
    if (m_window && m_window->AnswersUpdate(event.GetId()))
        m_window->UpdateCommand(event);
    else
        event.Skip();
}

wxDocTemplate* AddTextFileTemplate(wxDocManager& manager, TextViewFrameFactory frameFactory)
{
    // A later call replaces the factory for views created from then on. The manager takes
    // ownership of the returned template.
    FrameFactory() = std::move(frameFactory);
    return new wxDocTemplate(&manager, "Text files", "*.txt", "", "txt", "Text document", "Text view",
                             CLASSINFO(CTextFileDocument), CLASSINFO(CTextFileView));
}

wxMenu* CreateTextEditMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_EDIT_UNDO, "&Undo\tCtrl+Z");
    menu->Append(ID_EDIT_REDO, "&Redo\tCtrl+Y");
    menu->AppendSeparator();
    menu->Append(ID_EDIT_CUT, "Cu&t\tCtrl+X");
    menu->Append(ID_EDIT_COPY, "&Copy\tCtrl+C");
    menu->Append(ID_EDIT_PASTE, "&Paste\tCtrl+V");
    menu->Append(ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A");
    menu->AppendSeparator();
    menu->Append(ID_EDIT_FIND, "&Find...\tCtrl+F");
    menu->Append(ID_EDIT_REPEAT, "Find &Next\tF3");
    menu->Append(ID_EDIT_FIND_PREVIOUS, "Find Pre&vious\tShift+F3");
    menu->Append(ID_EDIT_REPLACE, "&Replace\tCtrl+H");
    menu->AppendSeparator();
    auto* bookmarks = new wxMenu;
    bookmarks->Append(ID_EDIT_TOGGLE_BOOKMARK, "&Add/toggle\tCtrl+F2");
    bookmarks->Append(ID_EDIT_GOTO_NEXT_BOOKMARK, "Next\tF2");
    bookmarks->Append(ID_EDIT_GOTO_PREV_BOOKMARK, "&Prev\tShift+F2");
    bookmarks->Append(ID_EDIT_CLEAR_BOOKMARKS, "&Remove all");
    menu->AppendSubMenu(bookmarks, "&Bookmarks");
    return menu;
}

bool RouteToTextView(wxEvent& event)
{
    // The focus may lie in a child of the edit view, so the parents are searched too. The nearest
    // edit view decides alone: if it refuses the id, the result is false and the search ends.
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
        if (auto* view = dynamic_cast<CEditViewWnd*>(w)) {
            if (auto* update = dynamic_cast<wxUpdateUIEvent*>(&event)) {
                if (!view->AnswersUpdate(update->GetId()))
                    return false;
                view->UpdateCommand(*update);
                return true;
            }
            return view->DoCommand(event.GetId());
        }
    }
    return false;
}
