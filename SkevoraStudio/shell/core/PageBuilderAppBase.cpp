/*
 * Starts and stops the designer around one object that g_app publishes, because the static save
 * functions carry no object of their own. Init fills the members in the order in which later steps
 * read them, and Terminate releases them with the frame first and the host pointer last. Searches,
 * closing and committing all walk the templates' documents through GetDocuments, which returns a
 * copy. Start-up failures end in a message box or a trace line; Init does not report them to the
 * host.
 */
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeDeviceTunables/DeviceParam.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeLogging/AltTrace.h"
#include "QeScreenHub/PageManager.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/DesignerStyle.h"
#include "os/HandleTable.h"
#include "os/Variant.h"

namespace skevora {
namespace {
CPageBuilderAppBase* g_app = nullptr;

std::wstring WithSlash(std::wstring folder)
{
    // "C:/App" becomes "C:/App/", while a folder that already ends in either slash is kept. An
    // empty folder stays empty, so that it does not turn into the root path "/".
    if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\')
        folder += L'/';
    return folder;
}
} // namespace

DesignerHooks& Hooks()
{
    static DesignerHooks hooks;
    return hooks;
}

CPageBuilderAppBase* TheApp()
{
    return g_app;
}

CPageBuilderAppBase::CPageBuilderAppBase()
    : m_plcObjFormat(qe::RegisterClipboardFormat(kClpPlcObj)), m_paramFormat(qe::RegisterClipboardFormat(kClpParam))
{
    m_previousApp = g_app;
    g_app = this;
}

CPageBuilderAppBase::~CPageBuilderAppBase()
{
    // Runs while the members still exist, so a template being deleted can still take itself off
    // m_templates.
    Terminate();
    if (g_app == this)
        g_app = m_previousApp;
}

// ---- start-up and shut-down

int CPageBuilderAppBase::Init(qe::shell::IExtensionHost* host)
{
    if (!host)
        return 1;
    // Host, folders and dictionary are stored before the frame is made, because the factory
    // receives this object and can read them.
    m_host = host;
    m_programFolder = host->GetProgramFolder();
    m_catalogFolder = host->GetCatalogFolder();
    m_dictionary = CDictionaryMng::GetGlobal();
    m_frame = Hooks().frameFactory ? Hooks().frameFactory(*this) : CreateMainFrame();
    // m_frame is already set while Initialise runs, so GetMainFrame and the router answer the new
    // frame during the call; a false result drops it again.
    if (m_frame && !m_frame->Initialise())
        m_frame.reset();
    if (!m_frame) {
        AltTraceIn0(kTraceLevel, L"SkevoraStudio: the main frame could not be built; the designer stays idle");
        return 1;
    }
    for (const DocTemplateSpec& spec : DocTemplateSpecs())
        AddDocTemplate(CreateDocTemplate(spec));
    // A missing or unreadable catalogue only shows a box; the save functions are registered all
    // the same.
    LoadTargets();
    RegisterSaveFunctions();
    return 1;
}

void CPageBuilderAppBase::Terminate()
{
    // The frame goes first, while the templates, the catalogue and the host pointer are still
    // there for its destructor.
    m_frame.reset();
    // Each template leaves the list as it goes (ForgetTemplate).
    while (!m_templates.empty())
        delete m_templates.back();
    for (qe::Handle32 handle : m_saveHandles)
        qe::HandleTable::Process().Unregister(handle);
    m_saveHandles.clear();
    m_documentPaths.DropAll();
    m_catalog.Release();
    m_host = nullptr;
}

void CPageBuilderAppBase::AddDocTemplate(std::unique_ptr<CDesignerTemplate> docTemplate)
{
    if (!docTemplate)
        return;
    MapToHostCommands(docTemplate->SharedMenu());
    TranslateMenu(docTemplate->SharedMenu(), m_dictionary);
    if (m_host)
        m_host->AddDocTemplate(docTemplate->ToolkitTemplate());
    // The owner is how a template being deleted reaches ForgetTemplate. Terminate's loop depends
    // on that call: without it the list would not shrink.
    docTemplate->SetOwner(this);
    m_templates.push_back(docTemplate.release());
}

void CPageBuilderAppBase::ForgetTemplate(CDesignerTemplate* docTemplate)
{
    // Removes the pointer only and does not delete, since the template is already on its way out;
    // an unlisted pointer changes nothing.
    std::erase(m_templates, docTemplate);
}

void CPageBuilderAppBase::LoadTargets()
{
    if (m_catalogFolder.empty() || !m_catalog.LoadCatalog(m_catalogFolder)) {
        MessageBox(LoadTranslatedString(IDS_CATALOG_NOT_INSTALLED), kMbOk | kMbIconError);
        return;
    }
    // A failed conversion shows its error log and goes on to the query, unlike the failures around
    // it, which end the loading.
    if (!m_catalog.ConvertOldDefFiles(m_programFolder, WithSlash(m_programFolder) + L"Targets"))
        MessageBox(LoadTranslatedString(IDS_CONVERT_DEFS_ERROR) + L"\n" + m_catalog.GetErrorLog(),
                   kMbOk | kMbIconError);
    switch (m_catalog.QueryTargets()) {
    case CPrsDefFile::LoadFailed:
        MessageBox(LoadTranslatedString(IDS_CATALOG_LOAD_ERROR) + m_catalogFolder, kMbOk | kMbIconError);
        return;
    case CPrsDefFile::QueryFailed:
        MessageBox(LoadTranslatedString(IDS_CATALOG_QUERY_ERROR), kMbOk | kMbIconError);
        return;
    default:
        break;
    }
    std::wstring ids;
    for (int i = 0; i < m_catalog.GetTargetCount(); ++i)
        ids += (i ? L", " : L"") + m_catalog.GetTargetId(i);
    AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: %d HMI target(s) in %s: %s", m_catalog.GetTargetCount(),
                                               m_catalog.GetCatalogFolder(), ids));
}

void CPageBuilderAppBase::RegisterSaveFunctions()
{
    auto handleOf = [this](bool (*function)()) {
        const qe::Handle32 handle = qe::HandleTable::Process().Register(
            reinterpret_cast<void*>(function), kExtensionModule, qe::shell::kKindBoolFunction);
        m_saveHandles.push_back(handle);
        return qe::Variant::FromUInt(qe::VT_UINT, handle);
    };
    // Braces evaluate from left to right, so the save function is registered first and passed
    // first.
    const qe::Variant args[] = {handleOf(&SaveExternalProject), handleOf(&ExternalProjectNeedsSave)};
    qe::Variant result;
    // A failed call, a result that is not a bool and a plain false are treated alike: traced only.
    // The handles stay registered until Terminate.
    if (!m_host->CallFunction(L"extfunct.AddExternalPrjSaveFunc", &result, 2, args) ||
        result.Type() != qe::VT_BOOL || !result.GetBool())
        AltTraceIn0(kTraceLevel, L"SkevoraStudio: the host did not take the save functions");
}

void CPageBuilderAppBase::LoadStyle()
{
    ReadStyleFile(StyleFilePath(m_programFolder), TheDesignerStyle());
}

qe::shell::IRegisteredFrame* CPageBuilderAppBase::Router::Frame() const
{
    // The cast is repeated for every call, as the frame can come and go. A hook's frame without
    // this interface gives null, and the router then answers 0 or false.
    return dynamic_cast<qe::shell::IRegisteredFrame*>(m_app.m_frame.get());
}

qe::LRESULT CPageBuilderAppBase::Router::OnFrameMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    qe::shell::IRegisteredFrame* frame = Frame();
    return frame ? frame->OnFrameMessage(message, wParam, lParam) : 0;
}

bool CPageBuilderAppBase::Router::OnFrameCommand(qe::UINT command)
{
    qe::shell::IRegisteredFrame* frame = Frame();
    return frame && frame->OnFrameCommand(command);
}

bool CPageBuilderAppBase::Router::OnFrameCommandState(qe::UINT command, bool& enabled, bool& checked)
{
    qe::shell::IRegisteredFrame* frame = Frame();
    return frame && frame->OnFrameCommandState(command, enabled, checked);
}

// ---- services

CPageManager* CPageBuilderAppBase::PageManagerOrNull() const
{
    // The quiet form of GetPageManager, for callers that may well run without a frame: it reports
    // no error.
    return m_frame ? m_frame->GetPageManager() : nullptr;
}

CPageManager* CPageBuilderAppBase::GetPageManager() const
{
    if (!m_frame) {
        ProgramError("PageBuilderAppBase", 343);
        return nullptr;
    }
    return m_frame->GetPageManager();
}

std::vector<IDesignerDocument*> CPageBuilderAppBase::GetDocuments(const std::wstring& className) const
{
    std::vector<IDesignerDocument*> documents;
    for (const CDesignerTemplate* docTemplate : m_templates)
        for (IDesignerDocument* document : docTemplate->Documents())
            if (className.empty() || document->ClassName() == className)
                documents.push_back(document);
    return documents;
}

std::vector<IDesignerView*> CPageBuilderAppBase::GetViews(const std::wstring& className) const
{
    std::vector<IDesignerView*> views;
    for (IDesignerDocument* document : GetDocuments())
        for (IDesignerView* view : document->GetViews())
            if (className.empty() || view->ClassName() == className)
                views.push_back(view);
    return views;
}

IDesignerDocument* CPageBuilderAppBase::FindDocument(const std::wstring& path) const
{
    // The comparison is exact, so a path that differs only in case or slash style is not found.
    for (IDesignerDocument* document : GetDocuments())
        if (document->GetPathName() == path)
            return document;
    return nullptr;
}

bool CPageBuilderAppBase::CloseDocument(const std::wstring& path)
{
    IDesignerDocument* document = FindDocument(path);
    if (!document)
        return false;
    document->SetModifiedFlag(false);
    document->CloseDocument();
    return true;
}

void CPageBuilderAppBase::CloseAllDocuments()
{
    // The loop runs over the returned copy, so a document may leave its template's list while it
    // closes.
    for (IDesignerDocument* document : GetDocuments()) {
        document->SetModifiedFlag(false);
        document->CloseDocument();
    }
}

bool CPageBuilderAppBase::CommitAllDocuments()
{
    bool all = true;
    for (IDesignerDocument* document : GetDocuments())
        all = document->SaveModified() && all;
    return all;
}

std::wstring CPageBuilderAppBase::LoadTranslatedString(unsigned id, void* module) const
{
    std::wstring text = GetResourceString(module ? module : DesignerModule(), id);
    std::wstring translated;
    // An empty text is not looked up, and a text without a translation is returned as the resource
    // holds it.
    if (m_dictionary && !text.empty() && m_dictionary->Translate(text, translated))
        return translated;
    return text;
}

int CPageBuilderAppBase::MessageBox(const std::wstring& text, unsigned flags)
{
    AltTraceIn0(kTraceLevel, L"SkevoraStudio: box: " + text);
    return UiService().MessageBox(text, flags);
}

IUiService& CPageBuilderAppBase::UiService()
{
    return Hooks().uiService ? *Hooks().uiService : DefaultUiService();
}

CPlcVar* CPageBuilderAppBase::GetPlcObjFromDataObject(const qe::DataObject& data, const wchar_t* program) const
{
    const std::optional<qe::Handle32> handle = data.GetHandle(m_plcObjFormat);
    auto* object = handle ? qe::HandleTable::Process().ResolveAs<CPlcObject>(*handle, kHandleModule, kClpPlcObj)
                          : nullptr;
    if (!object || object->GetObjType() != PLCOBJ_VAR)
        return nullptr;
    auto* variable = static_cast<CPlcVar*>(object);
    // A data block is accepted without asking the page manager, so this also works when there is
    // no frame.
    if (variable->IsDataBlock())
        return variable;
    CPageManager* manager = PageManagerOrNull();
    if (!manager)
        return nullptr;
    const std::wstring name = variable->GetName();
    // The name lookup must lead back to the very same object, not just to one of that name. A
    // local "x" of another program therefore fails here, and at the global test below too.
    if (program && manager->GetLocalVar(program, name.c_str()) == variable)
        return variable;
    return manager->GetGlobalVar(name.c_str()) == variable ? variable : nullptr;
}

CParameter* CPageBuilderAppBase::GetParamFromDataObject(const qe::DataObject& data) const
{
    const std::optional<qe::Handle32> handle = data.GetHandle(m_paramFormat);
    return handle ? qe::HandleTable::Process().ResolveAs<CParameter>(*handle, kHandleModule, kClpParam) : nullptr;
}

bool CPageBuilderAppBase::SaveExternalProject()
{
    // The host calls this through a bare handle, so the object comes from g_app; without one the
    // answer is false.
    IDesignerFrame* frame = g_app ? g_app->GetMainFrame() : nullptr;
    return frame && frame->SaveHmiProject();
}

bool CPageBuilderAppBase::ExternalProjectNeedsSave()
{
    CPageManager* manager = g_app ? g_app->PageManagerOrNull() : nullptr;
    return manager && manager->IsOpen() && !manager->IsBckOperationRunning() && manager->IsModified();
}

} // namespace skevora
