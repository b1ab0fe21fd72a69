#pragma once
// The documents of an SFC chart's action and transition code. Each chart's document owns a CSFCDocManager with
// one CSFCDocTemplate per code language (IL, ST, FBD, LD, SFC, LD2, in that order); a template makes the
// documents of its language with the document and view classes the application's template of the same suffix
// uses, in the editors' usual child frames. Its documents never join the application's document list: the
// application's save-all and close-all reach them through their chart, which saves them before itself and
// closes them before it closes. A nested document finds its chart as the owner of its template.
//
// Internal faults are reported with the source name "SFCDocManager.cpp"; the walk that met one stops.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/docview.h>
#include <wx/weakref.h>

#include "Dravonix/languages/gui/SFCDocLink.h"

class CSFCDoc;

class CSFCDocTemplate : public wxDocTemplate, public CSFCCodeTemplateLink {
public:
    // Made over the application's document manager (for activation) but not listed by it.
    CSFCDocTemplate(wxDocManager* appManager, int resource, const wxString& name, const wxString& extension,
                    wxClassInfo* docClass, wxClassInfo* viewClass);
    // 5: a document of this template is open for the path (found, when asked); 4: the suffix is the template's
    // (letter case ignored); 3: another.
    int RateOpenPath(const wxString& path, wxDocument** found) const;
    // A new document of the template's class with its view and frame, opened on the path; null when it could
    // not be made or opened (the frame is destroyed again).
    wxDocument* OpenCodeDocument(const wxString& path, bool makeVisible);
    // Each modified document asked to save (its own question); false at the first refusal.
    bool SaveAllModified();
    // The open documents of the template, in the order they were opened.
    std::vector<wxDocument*> Documents() const;
    int GetResource() const { return m_resource; }
    CSFCDoc* GetOwner() const { return m_owner; }
    wxDocument* GetChartDocument() const override;
    void SetOwner(CSFCDoc* owner) { m_owner = owner; }
    bool HadModified() const { return m_hadModified; }
    // "Show Step in Chart" for one of the template's documents: offered for action code some step uses.
    bool CanShowStepOfCode(wxDocument* doc) const;
    bool ShowStepOfCode(wxDocument* doc);
    // Keeps the document off the application's list (the base adds it there).
    bool InitDocument(wxDocument* doc, const wxString& path, long flags = 0) override;

private:
    int m_resource;
    CSFCDoc* m_owner = nullptr;
    bool m_hadModified = false;
    mutable std::vector<wxWeakRef<wxDocument>> m_documents;
};

class CSFCDocManager {
public:
    CSFCDocManager() = default;
    // Every document closed without a question, then the templates deleted.
    ~CSFCDocManager();
    CSFCDocManager(const CSFCDocManager&) = delete;
    CSFCDocManager& operator=(const CSFCDocManager&) = delete;

    // The six code templates over the application's document manager, each owned by the chart; the classes
    // come from the application's templates of the same suffixes (a suffix without one gets none).
    void CreateTemplates(CSFCDoc* owner, wxDocManager* appManager);
    void AddDocTemplate(std::unique_ptr<CSFCDocTemplate> docTemplate);
    // Opens the path in the template rating it best (the earlier wins a tie); an open document of the path is
    // activated and returned. Null when no template takes the path (the framework's failure message).
    wxDocument* OpenDocumentFile(const wxString& path);
    bool SaveAllModified();
    // Every modified document saved through its own save command without a question; false when one failed.
    bool SaveAllSilently();
    // Nothing is closed when a document refuses to save; otherwise every document closes. With shutdown the
    // documents are not asked (their changes are dropped).
    bool CloseAllDocuments(bool shutdown);
    int GetOpenDocumentCount() const;
    // A modified document; a nested chart whose own code is modified is marked modified on the way.
    bool IsAnyModified();
    // An open document's path contains the path.
    bool FindDocumentByPath(const wxString& path) const;
    void BroadcastHint(int hint);
    void SetReadOnly(bool readOnly);
    // Every document in template order, a nested chart's own documents before the chart (depth first).
    void CollectCodeDocuments(std::vector<wxDocument*>& documents) const;
    std::vector<wxDocument*> Documents() const;
    const std::vector<std::unique_ptr<CSFCDocTemplate>>& Templates() const { return m_templates; }

    // The failure messages (the framework's "failed to open" and "failed to create"); tests replace them.
    static void SetMessageHook(std::function<void(const std::wstring&)> hook);
    static void ShowFailure(const std::wstring& text);

private:
    std::vector<std::unique_ptr<CSFCDocTemplate>> m_templates;
};
