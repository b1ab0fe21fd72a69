#include "Dravonix/shell/gui/Documents.h"

#include <filesystem>

#include <wx/aui/tabmdi.h>
#include <wx/file.h>
#include <wx/textctrl.h>

#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/EmptyPane.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDravonixDoc, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CDravonixView, wxView);
wxIMPLEMENT_DYNAMIC_CLASS(CEditorStandInView, wxView);

const TemplateRow kTemplateRows[15] = {
    {118, "CDravonixDoc", ""},
    {212, "CILDocument", ".$$IL$$"},
    {230, "CSTDocument", ".$$ST$$"},
    {211, "CFBDDoc", ".$$FBD$$"},
    {663, "CLDDoc", ".$$LD$$"},
    {233, "CSFCDoc", ".$$SFC$$"},
    {164, "CPLCVarsDoc", ".$$VARS$$"},
    {976, "CTypeDefDoc", ".$$TYPEDEF$$"},
    {985, "CSubrangeDoc", ".$$SUBRANGE$$"},
    {974, "CStructDoc", ".$$STRUCT$$"},
    {983, "CEnumDoc", ".$$ENUM$$"},
    {236, "CMacroILDoc", ".$$MACIL$$"},
    {238, "CMacroSTDoc", ".$$MACST$$"},
    {382, "CLD2Doc", ".$$LD2$$"},
    {1310, "CMethodPrototypeDoc", ".$$MTHDPROT$$"},
};

namespace {
using ChildFrame = wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>;

ChildFrame* MakeChild(wxDocument* doc, wxView* view)
{
    auto* parent = wxDynamicCast(wxTheApp->GetTopWindow(), wxAuiMDIParentFrame);
    if (!parent)
        return nullptr;
    return new ChildFrame(doc, view, parent, wxID_ANY, doc->GetUserReadableName());
}
} // namespace

// ---- plain text

wxTextCtrl* CDravonixDoc::GetText() const
{
    auto* view = dynamic_cast<CDravonixView*>(GetFirstView());
    return view ? view->GetText() : nullptr;
}

bool CDravonixDoc::OnNewDocument()
{
    if (!wxDocument::OnNewDocument())
        return false;
    if (wxTextCtrl* text = GetText())
        text->Clear();
    return true;
}

bool CDravonixDoc::DoOpenDocument(const wxString& file)
{
    wxTextCtrl* text = GetText();
    std::error_code ec;
    if (!text || !std::filesystem::is_regular_file(std::filesystem::path(file.utf8_string()), ec))
        return false;
    wxFile in;
    if (!in.Open(file))
        return false;
    const wxFileOffset length = in.Length();
    if (length < 0 || length > kMaxTextFileBytes)
        return false;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (length > 0 && in.Read(bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
    // UTF-8 when it is, else the ANSI code page (Windows-1252) of the older files.
    wxString content = wxString::FromUTF8(bytes.data(), bytes.size());
    if (content.empty() && !bytes.empty())
        content = wxString(bytes.data(), wxCSConv(wxFONTENCODING_CP1252), bytes.size());
    text->ChangeValue(content); // no change event: the document is not modified by opening it
    text->SetModified(false);
    return true;
}

bool CDravonixDoc::DoSaveDocument(const wxString& file)
{
    wxTextCtrl* text = GetText();
    if (!text)
        return false;
    // Through a temporary file, so that a failed write leaves the file as it was.
    const wxString temporary = file + ".tmp~";
    if (!text->SaveFile(temporary) || !wxRenameFile(temporary, file, true)) {
        wxRemoveFile(temporary);
        return false;
    }
    text->SetModified(false);
    return true;
}

bool CDravonixDoc::IsModified() const
{
    wxTextCtrl* text = GetText();
    return wxDocument::IsModified() || (text && text->IsModified());
}

void CDravonixDoc::Modify(bool modified)
{
    wxDocument::Modify(modified);
    if (wxTextCtrl* text = GetText(); text && !modified)
        text->SetModified(false);
}

bool CDravonixView::OnCreate(wxDocument* doc, long)
{
    ChildFrame* child = MakeChild(doc, this);
    if (!child)
        return false;
    m_text = new wxTextCtrl(child, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_RICH2 | wxHSCROLL | wxTE_DONTWRAP | wxBORDER_NONE, wxDefaultValidator,
                            "textDocument");
    m_text->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    m_text->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        if (GetDocument())
            GetDocument()->Modify(true);
        e.Skip();
    });
    SetFrame(child);
    child->Show();
    m_text->SetFocus();
    return true;
}

bool CloseViewFrame(wxView& view, bool deleteWindow)
{
    view.Activate(false);
    if (deleteWindow && view.GetFrame()) {
        view.GetFrame()->Destroy();
        view.SetFrame(nullptr);
    }
    return true;
}

bool CDravonixView::OnClose(bool deleteWindow)
{
    return wxView::OnClose(deleteWindow) && CloseViewFrame(*this, deleteWindow);
}

// ---- editor stand-ins

bool CEditorStandInView::OnCreate(wxDocument* doc, long)
{
    ChildFrame* child = MakeChild(doc, this);
    if (!child)
        return false;
    const wxString type = doc->GetDocumentTemplate() ? doc->GetDocumentTemplate()->GetDescription() : wxString();
    new CEmptyPane(child, wxID_ANY, wxString::Format("The %s editor is not part of this version", type),
                   "editorStandIn");
    SetFrame(child);
    child->Show();
    return true;
}

bool CEditorStandInView::OnClose(bool deleteWindow)
{
    return wxView::OnClose(deleteWindow) && CloseViewFrame(*this, deleteWindow);
}

wxDocTemplate* CreateTextTemplate(wxDocManager& manager)
{
    // Type id "Ix-Vento.Document": document string 5 of resource 118.
    return new wxDocTemplate(&manager, "Text file", "*.*", "", "", "Ix-Vento.Document", "CDravonixView",
                             CLASSINFO(CDravonixDoc), CLASSINFO(CDravonixView));
}

void CreateEditorTemplates(wxDocManager& manager)
{
    for (const TemplateRow& row : kTemplateRows) {
        if (!*row.extension)
            continue;
        const wxString extension = wxString(row.extension).Mid(1);
        // The POU editors stand on CPOUDocument, the others on CDocumentRO.
        const bool pou = extension == "$$IL$$" || extension == "$$ST$$" || extension == "$$FBD$$" ||
                         extension == "$$LD$$" || extension == "$$SFC$$" || extension == "$$LD2$$";
        // The macro editors sit in a splitter child (their variables above).
        const bool macro = extension == "$$MACIL$$" || extension == "$$MACST$$";
        new wxDocTemplate(&manager, wxString(row.document).Mid(1), "*." + extension, "", extension, row.document,
                          "CEditorStandInView", pou ? CLASSINFO(CPOUDocument) : CLASSINFO(CDocumentRO),
                          macro ? CLASSINFO(CMacroStandInView) : CLASSINFO(CEditorStandInView), wxTEMPLATE_INVISIBLE);
    }
}
