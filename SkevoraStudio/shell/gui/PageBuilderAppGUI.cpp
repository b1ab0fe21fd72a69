/*
 * Supplies the wxWidgets side of the application object: templates, menus, message boxes and the
 * main frame, partly chosen by what the host offers. With a document manager a template is a real
 * wxDocTemplate; without one it has menus but no documents. The host enters through Init and
 * Terminate, which work on the single object behind TheGuiApp. The hosted menu is built on the
 * first request for its handle and dropped after the application object has terminated.
 */
#include "SkevoraStudio/shell/gui/PageBuilderAppGUI.h"
#include "SkevoraStudio/shell/gui/PageBuilderView.h"

#include <exception>

#include <wx/bookctrl.h>
#include <wx/msgdlg.h>

#include "QeLexicon/DictionaryMng.h"
#include "QeLogging/AltTrace.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeShell/gui/FrameworkApp.h"
#include "SkevoraStudio/resources/editors/gui/EditorWindows.h"
#include "SkevoraStudio/shell/core/MainFrameGUI.h"
#include "SkevoraStudio/shell/gui/DesignerFrameUi.h"
#include "os/HandleTable.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "os/Utf8.h"

namespace skevora {
namespace {
constexpr std::size_t kMaxTabCaption = 100;

// Boxes of the host's framework (its caption, top-most rules); a plain dialog outside one.
class CFrameworkBoxes : public IUiService {
public:
    // The low four bits of flags choose the buttons and the next four the icon. In the plain
    // dialog, every button set other than yes/no is shown as a single OK.
    int MessageBox(const std::wstring& text, unsigned flags) override
    {
        if (auto* app = qe::shell::CQeFrameworkApp::Get())
            return app->MessageBox(text, L"", flags);
        long style = (flags & 0xF) == kMbYesNo ? wxYES_NO : wxOK;
        switch (flags & 0xF0) {
        case kMbIconError: style |= wxICON_ERROR; break;
        case kMbIconQuestion: style |= wxICON_QUESTION; break;
        case kMbIconWarning: style |= wxICON_WARNING; break;
        case kMbIconInformation: style |= wxICON_INFORMATION; break;
        default: break;
        }
        wxMessageDialog dialog(nullptr, text, "SkevoraStudio", style);
        const int answer = dialog.ShowModal();
        // An answer other than yes, no or OK is reported as kIdCancel.
        return answer == wxID_YES ? kIdYes : answer == wxID_NO ? kIdNo : answer == wxID_OK ? kIdOk : kIdCancel;
    }
};

// A template in a host without a document manager: its menus, no documents.
class CHostlessTemplate : public CDesignerTemplate {
public:
    using CDesignerTemplate::CDesignerTemplate;
    std::vector<IDesignerDocument*> Documents() const override { return {}; }
};

CPageBuilderAppGUI theApp;
} // namespace

CPageBuilderAppGUI& TheGuiApp()
{
    return theApp;
}

// ---- templates and menus

CDesignerDocTemplate::CDesignerDocTemplate(const DocTemplateSpec& spec, wxDocManager* manager)
    : wxDocTemplate(manager, wxString(DocStringField(spec.docString, 6)), "*" + wxString(spec.suffix), wxEmptyString,
                    wxString(spec.suffix).Mid(1), wxString(DocStringField(spec.docString, 1)),
                    wxString(DocStringField(spec.docString, 1)), nullptr, nullptr, wxTEMPLATE_INVISIBLE),
      CDesignerTemplate(spec)
{
    // The page editor (template 5104) has its document and view; the other kinds' editors come with theirs.
    if (spec.resourceId == 5104) {
        // The constructor passed null class infos to wxDocTemplate. The base DoCreateDocument and
        // DoCreateView, used when the editor factories return null, create their objects from the
        // two set here.
        m_docClassInfo = CLASSINFO(CPageBuilderDocWx);
        m_viewClassInfo = CLASSINFO(CPageBuilderViewWx);
    }
}

CDesignerDocTemplate::~CDesignerDocTemplate()
{
    // Leaves the manager's list only while still on it; a template already dropped from it has
    // nothing to do.
    if (m_documentManager && m_documentManager->GetTemplates().Member(this))
        m_documentManager->DisassociateTemplate(this);
}

// Filters the manager's whole list down to the documents made by this template. One that does not
// implement IDesignerDocument is left out, and without a manager the result is empty.
std::vector<IDesignerDocument*> CDesignerDocTemplate::Documents() const
{
    std::vector<IDesignerDocument*> documents;
    if (!m_documentManager)
        return documents;
    for (wxDocument* document : m_documentManager->GetDocumentsVector())
        if (document->GetDocumentTemplate() == this)
            if (auto* designer = dynamic_cast<IDesignerDocument*>(document))
                documents.push_back(designer);
    return documents;
}

// The editors' kinds make their documents and views through the editors' factories; the page (5104), which has none
// there, through the classes its template names.
wxDocument* CDesignerDocTemplate::DoCreateDocument()
{
    if (wxDocument* document = CreateEditorDocument(Spec().kind))
        return document;
    return wxDocTemplate::DoCreateDocument();
}

wxView* CDesignerDocTemplate::DoCreateView()
{
    if (wxView* view = CreateEditorView(Spec().kind))
        return view;
    return wxDocTemplate::DoCreateView();
}

// Calls itself for each popup level. AppendSubMenu hands the child menu to its parent, so the
// caller owns only the returned root, and deleting that deletes the whole tree.
wxMenu* MakeToolkitMenu(const Menu& items)
{
    auto* menu = new wxMenu;
    for (const MenuItem& item : items) {
        if (item.IsSeparator())
            menu->AppendSeparator();
        else if (item.IsPopup())
            menu->AppendSubMenu(MakeToolkitMenu(item.items), wxString(item.text));
        else
            menu->Append(item.id, wxString(item.text));
    }
    return menu;
}

// Every call builds new menus, so two calls never share a wxMenu.
std::vector<std::pair<wxMenu*, wxString>> CDesignerDocTemplate::MakeOwnMenus() const
{
    std::vector<std::pair<wxMenu*, wxString>> menus;
    for (const MenuItem& popup : OwnPopups(SharedMenu()))
        menus.emplace_back(MakeToolkitMenu(popup.items), wxString(popup.text));
    return menus;
}

// ---- the application object

void* CPageBuilderAppGUI::GetResourceHandle() const
{
    return DesignerModule();
}

std::unique_ptr<CDesignerTemplate> CPageBuilderAppGUI::CreateDocTemplate(const DocTemplateSpec& spec)
{
    if (wxDocManager* manager = wxDocManager::GetDocumentManager())
        return std::make_unique<CDesignerDocTemplate>(spec, manager);
    return std::make_unique<CHostlessTemplate>(spec);
}

std::unique_ptr<IDesignerFrame> CPageBuilderAppGUI::CreateMainFrame()
{
    return std::make_unique<CMainFrameGUI>(*this, std::make_unique<CHostedFrameUi>());
}

// The model is translated before the toolkit menu is made from it. Later calls return the stored
// handle, so a change of dictionary shows only after DropMainMenu and a new build.
qe::Handle32 CPageBuilderAppGUI::MainMenuHandle()
{
    if (!m_mainMenu) {
        Menu model = HostedMainMenu();
        TranslateMenu(model, Dictionary());
        auto menu = std::make_unique<wxMenu>("HMI");
        for (const MenuItem& popup : model)
            menu->AppendSubMenu(MakeToolkitMenu(popup.items), wxString(popup.text));
        m_mainMenu = std::move(menu);
        // The table is given a raw pointer, which stays valid because m_mainMenu keeps the menu
        // alive until the handle is withdrawn.
        m_mainMenuHandle =
            qe::HandleTable::Process().Register(m_mainMenu.get(), kExtensionModule, qe::shell::kKindMenu);
    }
    return m_mainMenuHandle;
}

void CPageBuilderAppGUI::DropMainMenu()
{
    // The handle is withdrawn before the menu is freed, so the table never holds a dangling
    // pointer. With both members cleared, a second call does nothing and a later MainMenuHandle
    // builds a new menu.
    if (m_mainMenuHandle)
        qe::HandleTable::Process().Unregister(m_mainMenuHandle);
    m_mainMenuHandle = 0;
    m_mainMenu.reset();
}

IUiService& CPageBuilderAppGUI::DefaultUiService()
{
    // Made at the first call and kept until exit, so the returned reference stays valid.
    static CFrameworkBoxes boxes;
    return boxes;
}

void CPageBuilderAppGUI::TranslateTabCtrl(wxBookCtrlBase* tabs) const
{
    if (!tabs || !Dictionary())
        return;
    for (std::size_t page = 0; page < tabs->GetPageCount(); ++page) {
        // Both the lookup and the written caption are cut to 99 characters. A caption the
        // dictionary does not translate is left on the tab as it was, uncut.
        const std::wstring caption = tabs->GetPageText(page).ToStdWstring().substr(0, kMaxTabCaption - 1);
        std::wstring translated;
        if (Dictionary()->Translate(caption, translated))
            tabs->SetPageText(page, wxString(translated.substr(0, kMaxTabCaption - 1)));
    }
}

void CPageBuilderAppGUI::TrackPopupMenu(wxMenu* menu, int x, int y, wxWindow* owner) const
{
    if (menu && owner)
        owner->PopupMenu(menu, x, y);
}

} // namespace skevora

// ---- the exports the host calls by name; nothing thrown crosses them

#define SKEVORA_EXPORT extern "C" __attribute__((visibility("default")))

// Returns what the application object's Init answers, or 1 when it threw.
SKEVORA_EXPORT int Init(qe::shell::IExtensionHost* host)
{
    try {
        return skevora::TheGuiApp().Init(host);
    } catch (const std::exception& e) {
        qe::trace::Write(skevora::kTraceLevel, L"SkevoraStudio: Init failed: " + qe::WideFromUtf8(e.what()));
    } catch (...) {
        qe::trace::Write(skevora::kTraceLevel, L"SkevoraStudio: Init failed");
    }
    return 1;
}

SKEVORA_EXPORT qe::Variant Terminate()
{
    try {
        skevora::TheGuiApp().Terminate();
        // Runs after Terminate, so the menu and its handle exist for as long as the application
        // object is shutting down.
        skevora::TheGuiApp().DropMainMenu();
    } catch (...) {
        qe::trace::Write(skevora::kTraceLevel, L"SkevoraStudio: Terminate failed");
    }
    return {};
}
