#pragma once
// The IDE's document templates: 118, plain text files (CDravonixDoc and its view, the text editor's edit view
// over a text buffer that reads and writes the file byte for byte in code page 1252), and the editors'
// templates (".$$IL$$", ".$$ST$$" ...) whose documents are opened by pseudo paths; until an editor lands its
// template shows a stand-in view that names the object's editor. Templates are found by the path's suffix
// (CQeDocManager).
#include <wx/docmdi.h>
#include <wx/docview.h>

#include "QeShell/gui/DocWindows.h"
#include "text/gui/TextFileDocument.h"

class CEmptyPane;

// A plain text file (the text buffer's file rules: regular files, its size limit, code page 1252, line ends
// kept, saved through a temporary file renamed over the target).
class CDravonixDoc : public CTextFileDocument {
private:
    wxDECLARE_DYNAMIC_CLASS(CDravonixDoc);
};

// The edit view of a plain text file, in a child frame (tab) of the main frame. Its Edit menu commands and
// status bar indicators arrive through the active child (TextFileDocument.h).
class CDravonixView : public CTextFileView {
public:
    bool OnCreate(wxDocument* document, long flags) override;
    bool OnClose(bool deleteWindow) override;

protected:
    wxWindow* CreateViewFrame(wxDocument* document) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CDravonixView);
};

// The stand-in view of an editor template: an object's editor opened by its pseudo path.
class CEditorStandInView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    // Hint 36: this view takes the focus after the document opened.
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CEditorStandInView);
};

// Deactivates the view and destroys its child frame (with deleteWindow); the views' OnClose after wx's own.
bool CloseViewFrame(wxView& view, bool deleteWindow);

// One row of the template table.
struct TemplateRow {
    int resource;
    const char* document;
    const char* extension; // "" for template 118
};
extern const TemplateRow kTemplateRows[15];

// Creates template 118 (plain text).
wxDocTemplate* CreateTextTemplate(wxDocManager& manager);
// The document and view classes of an editor that replace its template's stand-in (by the table's document
// name, before CreateEditorTemplates runs).
void SetEditorClasses(const char* document, wxClassInfo* docClass, wxClassInfo* viewClass);
// Creates the fourteen editor templates in the table's order.
void CreateEditorTemplates(wxDocManager& manager);
