#include "Dravonix/shell/gui/DocumentBases.h"

#include <algorithm>

#include <wx/app.h>

#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcObject.h"
#include "QeShell/gui/FrameworkApp.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDocumentRO, qe::shell::CPseudoDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CPOUDocument, CDocumentRO);

namespace {
CMainFrame* Frame()
{
    return wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
}
} // namespace

// ---- CDocumentRO

void CDocumentRO::SetReadOnly(bool readOnly)
{
    m_readOnly = m_locked || readOnly;
    unsigned char value = m_readOnly ? 1 : 0;
    CDocHint hint(kHintReadOnly, &value);
    UpdateAllViews(nullptr, &hint);
}

void CDocumentRO::SetModifiedFlag(bool modified)
{
    if (modified && IsModified())
        return;
    qe::shell::CPseudoDocument::Modify(modified);
    UpdateTitle();
    if (modified)
        if (CMainFrame* frame = Frame())
            frame->OnWindowMessage(WM_DOC_MODIFIED, 0, 1);
}

std::wstring CDocumentRO::FrameLabel() const
{
    return BuildTitle() + (IsModified() ? L" *" : L"");
}

void CDocumentRO::UpdateTitle()
{
    SetTitle(BuildTitle());
    const std::wstring label = FrameLabel();
    for (wxObject* item : GetViews())
        if (wxWindow* frame = static_cast<wxView*>(item)->GetFrame())
            frame->SetLabel(label);
}

bool CDocumentRO::DoOpenDocument(const wxString& file)
{
    CMainFrame* frame = Frame();
    m_object = frame ? frame->ObjectOfDocPath(file.ToStdWstring()) : nullptr;
    if (!m_object)
        return false;
    m_plainTitle = m_object->GetName();
    SetTitle(BuildTitle());
    return true;
}

// ---- CPOUDocument

void CPOUDocument::SetInstancePath(const std::wstring& path)
{
    m_instancePath = path;
    UpdateTitle();
}

std::wstring CPOUDocument::BuildTitle() const
{
    std::wstring title = m_object ? m_object->GetName() : m_plainTitle;
    if (!m_instancePath.empty())
        title += L" - " + m_instancePath;
    return title;
}

std::wstring CPOUDocument::GetDocDescription() const
{
    return m_object ? m_object->GetName() : L"";
}

bool CPOUDocument::CloseChildDocuments(bool discard)
{
    if (!m_object)
        return true;
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return true;
    std::vector<CPOUDocument*> children;
    for (wxDocument* doc : manager->GetDocumentsVector())
        if (auto* pou = dynamic_cast<CPOUDocument*>(doc);
            pou && pou != this && pou->m_object && pou->m_object != m_object && pou->m_object->GetOwner() == m_object)
            children.push_back(pou);
    for (CPOUDocument* child : children) {
        if (!discard && !child->OnSaveModified())
            return false;
        child->qe::shell::CPseudoDocument::Modify(false);
    }
    // The children close once this call is over: the document manager's walk over its list (closing all
    // documents) does not expect one document to delete another under it.
    for (CPOUDocument* child : children) {
        child->m_closePending = true;
        wxTheApp->CallAfter([manager, child] {
            const auto docs = manager->GetDocumentsVector();
            if (std::find(docs.begin(), docs.end(), child) != docs.end() && child->m_closePending)
                manager->CloseDocument(child, true);
        });
    }
    return true;
}

bool CPOUDocument::OnSaveModified()
{
    if (!IsModified())
        return true;
    CMainFrame* frame = Frame();
    const int answer = frame ? frame->AskBox(L"Save changes to " + BuildTitle() + L"?",
                                             qe::shell::kMbYesNoCancel | qe::shell::kMbIconQuestion)
                             : qe::shell::kIdNo;
    if (answer == qe::shell::kIdCancel)
        return false;
    if (answer == qe::shell::kIdYes)
        return Save();
    qe::shell::CPseudoDocument::Modify(false);
    return true;
}

bool CPOUDocument::Close()
{
    if (!CloseChildDocuments(false) || !OnSaveModified())
        return false;
    CMainFrame* frame = Frame();
    if (frame)
        frame->OnWindowMessage(WM_DOC_CLOSING, 0, reinterpret_cast<qe::LPARAM>(m_object));
    const bool closed = OnCloseDocument();
    if (frame)
        frame->OnWindowMessage(WM_DOC_CLOSED, 0, 0);
    return closed;
}
