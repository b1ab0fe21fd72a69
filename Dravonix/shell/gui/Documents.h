#pragma once
// The IDE's document templates: 118, plain text files (CDravonixDoc and its view, a text window that reads
// and writes the file as it is), and the editors' templates (".$$IL$$", ".$$ST$$" ...) whose documents are
// opened by pseudo paths; until an editor lands its template shows a stand-in view that names the object's
// editor. Templates are found by the path's suffix (CQeDocManager).
#include <wx/docmdi.h>
#include <wx/docview.h>

#include "QeShell/gui/DocWindows.h"

class wxTextCtrl;
class CEmptyPane;

// The largest text file opened (a bigger one is refused with the document manager's message).
inline constexpr long long kMaxTextFileBytes = 64ll << 20;

// A plain text file.
class CDravonixDoc : public wxDocument {
public:
    bool OnNewDocument() override;
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;
    bool IsModified() const override;
    void Modify(bool modified) override;
    wxTextCtrl* GetText() const;

private:
    wxDECLARE_DYNAMIC_CLASS(CDravonixDoc);
};

class CDravonixView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;
    wxTextCtrl* GetText() const { return m_text; }

private:
    wxTextCtrl* m_text = nullptr;
    wxDECLARE_DYNAMIC_CLASS(CDravonixView);
};

// The stand-in view of an editor template: an object's editor opened by its pseudo path.
class CEditorStandInView : public wxView {
public:
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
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
// Creates the fourteen editor templates in the table's order.
void CreateEditorTemplates(wxDocManager& manager);
