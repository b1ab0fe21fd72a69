#include "Dravonix/shell/gui/Documents.h"

#include <map>
#include <string>

#include <wx/aui/tabmdi.h>

#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/EmptyPane.h"
#include "Dravonix/shell/gui/GlobalVarsDocument.h"
#include "Dravonix/shell/gui/TypeDocuments.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDravonixDoc, CTextFileDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CDravonixView, CTextFileView);
wxIMPLEMENT_DYNAMIC_CLASS(CEditorStandInView, wxView);

// The document name serves three times: as key into the class table, as the template's document
// name and, without its first letter, as its description. The array size is also fixed in the
// header; a missing row would leave null strings that CreateEditorTemplates dereferences.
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


// ---- plain text

bool CDravonixView::OnCreate(wxDocument* document, long flags)
{
    if (!CTextFileView::OnCreate(document, flags))
        return false;
    // The tab's activation came while its frame was being made, before the frame listened: the new view becomes
    // the document manager's active one here, so that the menus and the status bar reach it.
    Activate(true);
    return true;
}

wxWindow* CDravonixView::CreateViewFrame(wxDocument* document)
{
    return MakeEditorChild(document, this);
}

bool CloseViewFrame(wxView& view, bool deleteWindow)
{
    // Deactivated while the frame still exists, so that the document manager does not keep a
    // current view whose window is gone.
    view.Activate(false);
    if (deleteWindow && view.GetFrame()) {
        view.GetFrame()->Destroy();
        // With the pointer cleared, a second call finds no frame and destroys nothing.
        view.SetFrame(nullptr);
    }
    return true;
}

bool CDravonixView::OnClose(bool deleteWindow)
{
    // The base destroys the frame with deleteWindow; the view is then no longer the active one.
    if (!CTextFileView::OnClose(deleteWindow))
        return false;
    Activate(false);
    return true;
}

// ---- editor stand-ins

bool CEditorStandInView::OnCreate(wxDocument* doc, long)
{
    CMDIChildImpl* child = MakeEditorChild(doc, this);
    if (!child)
        return false;
    // The description is the class name without its first letter, so for CSTDocument the pane
    // names "STDocument". A document without a template gives an empty name.
    const wxString type = doc->GetDocumentTemplate() ? doc->GetDocumentTemplate()->GetDescription() : wxString();
    new CEmptyPane(child, wxID_ANY, wxString::Format("The %s editor is not part of this version", type),
                   "editorStandIn");
    // CloseViewFrame finds the tab through GetFrame; without this line, closing the view would
    // leave the tab behind.
    SetFrame(child);
    child->Show();
    return true;
}

void CEditorStandInView::OnUpdate(wxView*, wxObject* hint)
{
    // The hint's data is an out-parameter: the sender passes the address of a wxView pointer and
    // the view writes itself there. The cast from void is unchecked, so this hint code must carry
    // exactly that type. A null hint is ignored.
    if (auto* docHint = dynamic_cast<CDocHint*>(hint); docHint && docHint->hint == kHintFocusView && docHint->data)
        *static_cast<wxView**>(docHint->data) = this;
}

bool CEditorStandInView::OnClose(bool deleteWindow)
{
    // The order matters: wx's own OnClose may refuse, and then the frame must stay.
    return wxView::OnClose(deleteWindow) && CloseViewFrame(*this, deleteWindow);
}

// The template registers itself with the manager, which owns and deletes it, so callers must not
// delete the result.
wxDocTemplate* CreateTextTemplate(wxDocManager& manager)
{
    // Type id "Ix-Vento.Document": document string 5 of resource 118.
    return new wxDocTemplate(&manager, "Text file", "*.*", "", "", "Ix-Vento.Document", "CDravonixView",
                             CLASSINFO(CDravonixDoc), CLASSINFO(CDravonixView));
}

namespace {
struct EditorClasses {
    wxClassInfo* doc;
    wxClassInfo* view;
};
std::map<std::string, EditorClasses>& EditorClassTable()
{
    // Built on the first call, so classes can be registered at any point of start-up. The
    // std::string key compares names by text, not by pointer.
    static std::map<std::string, EditorClasses> table;
    return table;
}
} // namespace

void SetEditorClasses(const char* document, wxClassInfo* docClass, wxClassInfo* viewClass)
{
    // A second registration under the same name replaces the first.
    EditorClassTable()[document] = {docClass, viewClass};
}

void CreateEditorTemplates(wxDocManager& manager)
{
    RegisterTypeEditors();
    for (const TemplateRow& row : kTemplateRows) {
        if (!*row.extension)
            continue;
        // wx expects the extension without its dot: ".$$ST$$" becomes "$$ST$$" and the filter
        // "*.$$ST$$".
        const wxString extension = wxString(row.extension).Mid(1);
        // The POU editors stand on CPOUDocument, the others on CDocumentRO.
        const bool pou = extension == "$$IL$$" || extension == "$$ST$$" || extension == "$$FBD$$" ||
                         extension == "$$LD$$" || extension == "$$SFC$$" || extension == "$$LD2$$";
        // The macro editors sit in a splitter child (their variables above).
        const bool macro = extension == "$$MACIL$$" || extension == "$$MACST$$";
        // Tested before the variables case, so registered classes replace the built-in grid too.
        // The view class must not be null, as its name is read at once.
        if (const auto built = EditorClassTable().find(row.document); built != EditorClassTable().end()) {
            new wxDocTemplate(&manager, wxString(row.document).Mid(1), "*." + extension, "", extension, row.document,
                              built->second.view->GetClassName(), built->second.doc, built->second.view,
                              wxTEMPLATE_INVISIBLE);
            continue;
        }
        if (extension == "$$VARS$$") {
            // The global variables: the variables grid over the list or a group.
            new wxDocTemplate(&manager, wxString(row.document).Mid(1), "*." + extension, "", extension, row.document,
                              "CPLCVarsDocView", CLASSINFO(CPLCVarsDoc), CLASSINFO(CPLCVarsDocView),
                              wxTEMPLATE_INVISIBLE);
            continue;
        }
        // For example, CSTDocument gets CPOUDocument with CEditorStandInView, CStructDoc gets
        // CDocumentRO with the same view, and CMacroSTDoc gets CDocumentRO with CMacroStandInView.
        new wxDocTemplate(&manager, wxString(row.document).Mid(1), "*." + extension, "", extension, row.document,
                          "CEditorStandInView", pou ? CLASSINFO(CPOUDocument) : CLASSINFO(CDocumentRO),
                          macro ? CLASSINFO(CMacroStandInView) : CLASSINFO(CEditorStandInView), wxTEMPLATE_INVISIBLE);
    }
}
