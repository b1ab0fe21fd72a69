/*
 * Runs a chart's nested code documents as a group of their own, apart from the application's
 * document list. The manager holds one template per language, and each template remembers its
 * documents by weak reference. Walks over them use a fresh copy from Documents(), so the document
 * at hand may close. Opening rates the path against the templates, then activates the document
 * already open or has the best template make one. Templates must be added before anything can
 * open, and documents must close before their templates go, since they point back to them.
 */
#include "Dravonix/languages/gui/SFCDocManager.h"

#include <algorithm>
#include <cwctype>

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/utils.h>

#include "Dravonix/languages/gui/SFCDoc.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeShell/gui/FrameworkApp.h"

namespace {
constexpr const char* kSource = "SFCDocManager.cpp";

struct CodeTemplateRow {
    int resource;
    const char* name;
    const char* extension;
};
// One template per code language, in this order.
constexpr CodeTemplateRow kCodeTemplates[] = {
    {212, "ILCode", "$$IL$$"},   {230, "STCode", "$$ST$$"},   {211, "FBDCode", "$$FBD$$"},
    {663, "LDCode", "$$LD$$"},   {233, "SFCCode", "$$SFC$$"}, {382, "LD2Code", "$$LD2$$"},
};

// A function-local static, so the hook exists from its first use, whatever the order in which
// static objects are built. SetMessageHook writes it and ShowFailure reads it.
std::function<void(const std::wstring&)>& MessageHook()
{
    static std::function<void(const std::wstring&)> hook;
    return hook;
}

// Compares what follows the last dot: for "Main.Act1.$$st$$" that is "$$st$$", which matches
// "$$ST$$". A path without a dot matches nothing, nor does an empty extension.
bool EndsWithSuffix(const wxString& path, const wxString& extension)
{
    const int dot = path.Find('.', true);
    return dot != wxNOT_FOUND && !extension.empty() && path.Mid(dot + 1).IsSameAs(extension, false);
}
} // namespace

// ---- template

CSFCDocTemplate::CSFCDocTemplate(wxDocManager* appManager, int resource, const wxString& name,
                                 const wxString& extension, wxClassInfo* docClass, wxClassInfo* viewClass)
    : wxDocTemplate(appManager, name, "*." + extension, "", extension, name + ".Document",
                    viewClass ? wxString(viewClass->GetClassName()) : wxString(), docClass, viewClass, wxTEMPLATE_INVISIBLE),
      m_resource(resource)
{
    // Activation goes through the application's manager; its template list does not hold this one.
    if (appManager)
        appManager->DisassociateTemplate(this);
}

wxDocument* CSFCDocTemplate::GetChartDocument() const
{
    return m_owner;
}

// Does the base's set-up by hand, leaving out the step that lists the document. The document is
// remembered before OnCreate runs, so the template knows it while its view is being made. The menu
// handlers capture this template, which therefore has to outlive the document.
bool CSFCDocTemplate::InitDocument(wxDocument* doc, const wxString& path, long flags)
{
    doc->SetFilename(path);
    doc->SetDocumentTemplate(this);
    doc->SetCommandProcessor(doc->OnCreateCommandProcessor());
    m_documents.emplace_back(doc);
    // Window > "Show Step in Chart" while the code's editor is active: the chart shows the step of the action.
    doc->Bind(wxEVT_MENU, [this, doc](wxCommandEvent&) { ShowStepOfCode(doc); }, kCmdShowActionStep);
    doc->Bind(wxEVT_UPDATE_UI, [this, doc](wxUpdateUIEvent& event) { event.Enable(CanShowStepOfCode(doc)); },
              kCmdShowActionStep);
    if (doc->OnCreate(path, flags))
        return true;
    // wxDocument::DeleteAllViews deletes a document without views only when the manager lists it,
    // which is not so here; hence the explicit delete. Otherwise the document goes along with its
    // last view.
    if (doc->GetViewsVector().empty())
        delete doc;
    else
        doc->DeleteAllViews();
    return false;
}

std::vector<wxDocument*> CSFCDocTemplate::Documents() const
{
    // Closed documents leave null weak references behind. They are dropped here, in a const
    // method, which is why the list is mutable.
    std::erase_if(m_documents, [](const wxWeakRef<wxDocument>& doc) { return !doc; });
    std::vector<wxDocument*> documents;
    for (const wxWeakRef<wxDocument>& doc : m_documents)
        documents.push_back(doc.get());
    return documents;
}

namespace {
// The action a nested document edits (null for transition code).
CPlcObject* ActionOf(CSFCDoc* chart, wxDocument* doc)
{
    auto* code = dynamic_cast<CPOUDocument*>(doc);
    CPlcObject* object = code ? code->GetPLCObject() : nullptr;
    if (!chart || !object)
        return nullptr;
    // The object is looked up by pointer in the chart's action list, so code that is not in it
    // gives null.
    const std::vector<CPlcObject*> actions = chart->Actions();
    return std::find(actions.begin(), actions.end(), object) != actions.end() ? object : nullptr;
}
} // namespace

bool CSFCDocTemplate::CanShowStepOfCode(wxDocument* doc) const
{
    CPlcObject* action = ActionOf(m_owner, doc);
    if (!action)
        return false;
    std::vector<std::wstring> steps;
    m_owner->GetActionSteps(action->GetName(), steps);
    return !steps.empty();
}

bool CSFCDocTemplate::ShowStepOfCode(wxDocument* doc)
{
    CPlcObject* action = ActionOf(m_owner, doc);
    return action && m_owner->ShowActionStep(action->GetName());
}

int CSFCDocTemplate::RateOpenPath(const wxString& path, wxDocument** found) const
{
    // An open document wins over the suffix, and part of its file name is enough: with
    // "Main.Act1.$$ST$$" open, "Act1.$$ST$$" rates 5. The lowest result is 3, so a template never
    // turns a path down.
    for (wxDocument* doc : Documents())
        if (doc->GetFilename().Contains(path)) {
            if (found)
                *found = doc;
            return 5;
        }
    return EndsWithSuffix(path, GetDefaultExtension()) ? 4 : 3;
}

wxDocument* CSFCDocTemplate::OpenCodeDocument(const wxString& path, bool makeVisible)
{
    // The classes are null for a language the application has no template for. Such a template
    // exists but can open nothing.
    if (!GetDocClassInfo() || !GetViewClassInfo()) {
        CSFCDocManager::ShowFailure(L"Failed to create empty document.");
        return nullptr;
    }
    wxBusyCursor wait;
    wxDocument* doc = CreateDocument(path, wxDOC_SILENT);
    if (!doc) {
        CSFCDocManager::ShowFailure(L"Failed to create empty document.");
        return nullptr;
    }
    // The view and frame may already exist at this point, so a failed load has to take them down
    // again. No message is shown from here.
    if (!doc->OnOpenDocument(path)) {
        if (doc->GetViewsVector().empty())
            delete doc;
        else
            doc->DeleteAllViews();
        return nullptr;
    }
    doc->SetFilename(path, true);
    if (wxView* view = doc->GetFirstView(); view && view->GetFrame())
        view->GetFrame()->Show(makeVisible);
    return doc;
}

bool CSFCDocTemplate::SaveAllModified()
{
    for (wxDocument* doc : Documents()) {
        if (!doc->IsModified())
            continue;
        m_hadModified = true;
        if (!doc->OnSaveModified())
            return false;
    }
    return true;
}

// ---- manager

void CSFCDocManager::SetMessageHook(std::function<void(const std::wstring&)> hook)
{
    MessageHook() = std::move(hook);
}

void CSFCDocManager::ShowFailure(const std::wstring& text)
{
    if (MessageHook()) {
        MessageHook()(text);
        return;
    }
    if (CMainFrame* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr)
        frame->AskBox(text, qe::shell::kMbOk | qe::shell::kMbIconError);
}

CSFCDocManager::~CSFCDocManager()
{
    // Closing comes first, because the documents' menu handlers still use the templates.
    CloseAllDocuments(true);
    m_templates.clear();
}

void CSFCDocManager::CreateTemplates(CSFCDoc* owner, wxDocManager* appManager)
{
    // Suffixes must match exactly here. Nested templates are passed over, so that the classes come
    // from the application's own.
    for (const CodeTemplateRow& row : kCodeTemplates) {
        wxClassInfo* docClass = nullptr;
        wxClassInfo* viewClass = nullptr;
        // The editor classes the application uses for the suffix.
        if (appManager)
            for (wxDocTemplate* app : appManager->GetTemplatesVector())
                if (!dynamic_cast<CSFCDocTemplate*>(app) && app->GetDefaultExtension() == row.extension) {
                    docClass = app->GetDocClassInfo();
                    viewClass = app->GetViewClassInfo();
                    break;
                }
        auto docTemplate =
            std::make_unique<CSFCDocTemplate>(appManager, row.resource, row.name, row.extension, docClass, viewClass);
        docTemplate->SetOwner(owner);
        AddDocTemplate(std::move(docTemplate));
    }
}

void CSFCDocManager::AddDocTemplate(std::unique_ptr<CSFCDocTemplate> docTemplate)
{
    if (docTemplate)
        m_templates.push_back(std::move(docTemplate));
}

wxDocument* CSFCDocManager::OpenDocumentFile(const wxString& path)
{
    // For a path ending in "$$ST$$" with nothing open, the six templates rate 3, 4, 3, 3, 3, 3 and
    // the second wins. With an unknown suffix all rate 3 and the first keeps it, as only a higher
    // rating replaces the best. A 5 leaves the document in open, which is returned before
    // bestRating is looked at.
    CSFCDocTemplate* best = nullptr;
    int bestRating = 0;
    wxDocument* open = nullptr;
    for (const auto& docTemplate : m_templates) {
        const int rating = docTemplate->RateOpenPath(path, &open);
        if (rating == 5) {
            best = docTemplate.get();
            break;
        }
        if (rating > bestRating) {
            bestRating = rating;
            best = docTemplate.get();
        }
        open = nullptr;
    }
    if (open) {
        if (wxView* view = open->GetFirstView()) {
            if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame()))
                child->Activate();
            else if (wxWindow* frame = view->GetFrame())
                frame->Raise();
            view->Activate(true);
        }
        return open;
    }
    // Ratings start at 3, so this is reached only when the manager has no templates.
    if (!best || bestRating <= 0) {
        ShowFailure(L"Failed to open document.");
        return nullptr;
    }
    return best->OpenCodeDocument(path, true);
}

bool CSFCDocManager::SaveAllModified()
{
    for (const auto& docTemplate : m_templates)
        if (!docTemplate->SaveAllModified())
            return false;
    return true;
}

bool CSFCDocManager::SaveAllSilently()
{
    for (wxDocument* doc : Documents()) {
        if (!doc->IsModified())
            continue;
        if (!dynamic_cast<CPOUDocument*>(doc)) {
            ProgramError(kSource, __LINE__, L"nested document that is no POU document");
            return false;
        }
        // A save counts only when it also leaves the document unmodified.
        if (!doc->Save() || doc->IsModified())
            return false;
    }
    return true;
}

bool CSFCDocManager::CloseAllDocuments(bool shutdown)
{
    if (!shutdown && !SaveAllModified())
        return false;
    for (wxDocument* doc : Documents()) {
        auto* chart = dynamic_cast<CSFCDoc*>(doc);
        if (shutdown && doc->IsModified()) {
            // The close cannot stop here: the document is asked, whatever it answers it closes.
            if (chart)
                chart->SetForcedClose(true);
            doc->OnSaveModified();
        }
        // Clearing the flag keeps the closing below from asking about the same changes again. The
        // qualified call goes straight to CPseudoDocument's version, past any override.
        if (auto* pou = dynamic_cast<CPOUDocument*>(doc))
            pou->qe::shell::CPseudoDocument::Modify(false);
        if (chart)
            chart->SetForcedClose(true);
        if (doc->GetViewsVector().empty()) {
            doc->OnCloseDocument();
            delete doc;
        } else {
            doc->DeleteAllViews();
        }
    }
    return true;
}

std::vector<wxDocument*> CSFCDocManager::Documents() const
{
    std::vector<wxDocument*> documents;
    for (const auto& docTemplate : m_templates)
        for (wxDocument* doc : docTemplate->Documents())
            documents.push_back(doc);
    return documents;
}

int CSFCDocManager::GetOpenDocumentCount() const
{
    return static_cast<int>(Documents().size());
}

// Stops at the first modified document, so nested charts after it are not brought up to date in
// this call.
bool CSFCDocManager::IsAnyModified()
{
    for (wxDocument* doc : Documents()) {
        if (doc->IsModified())
            return true;
        if (auto* chart = dynamic_cast<CSFCDoc*>(doc); chart && chart->PropagateCodeModified())
            return true;
    }
    return false;
}

bool CSFCDocManager::FindDocumentByPath(const wxString& path) const
{
    for (wxDocument* doc : Documents())
        if (doc->GetFilename().Contains(path))
            return true;
    return false;
}

void CSFCDocManager::BroadcastHint(int hint)
{
    for (wxDocument* doc : Documents()) {
        // The hint lives on the stack for one document's views, so a view must not keep the
        // pointer.
        CDocHint update(hint, nullptr);
        doc->UpdateAllViews(nullptr, &update);
    }
}

void CSFCDocManager::SetReadOnly(bool readOnly)
{
    for (wxDocument* doc : Documents())
        if (auto* ro = dynamic_cast<CDocumentRO*>(doc))
            ro->SetReadOnly(readOnly);
}

void CSFCDocManager::CollectCodeDocuments(std::vector<wxDocument*>& documents) const
{
    for (wxDocument* doc : Documents()) {
        if (!dynamic_cast<CPOUDocument*>(doc)) {
            // What was appended before the fault stays in the caller's list.
            ProgramError(kSource, __LINE__, L"nested document that is no POU document");
            return;
        }
        if (auto* chart = dynamic_cast<CSFCDoc*>(doc))
            chart->CollectCodeDocuments(documents);
        documents.push_back(doc);
    }
}
