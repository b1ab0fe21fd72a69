#include "QeShell/gui/FrameworkApp.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <wx/cshelp.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>

#include "QeShell/gui/AboutDlg.h"
#include "QeShell/gui/DocWindows.h"
#include "QeShell/gui/MainFrame.h"
#include "QeShell/gui/ShellResources.h"
#include "os/Utf8.h"
#include "os/gui/Keys.h"

namespace qe::shell {
namespace {
long WxStyle(std::uint32_t type)
{
    long style = 0;
    switch (type & 0xF) {
    case kMbOkCancel:
        style = wxOK | wxCANCEL;
        break;
    case kMbYesNoCancel:
        style = wxYES_NO | wxCANCEL;
        break;
    case kMbYesNo:
        style = wxYES_NO;
        break;
    default:
        style = wxOK;
        break;
    }
    switch (type & 0xF0) {
    case kMbIconError:
        style |= wxICON_ERROR;
        break;
    case kMbIconQuestion:
        style |= wxICON_QUESTION;
        break;
    case kMbIconWarning:
        style |= wxICON_WARNING;
        break;
    case kMbIconInformation:
        style |= wxICON_INFORMATION;
        break;
    default:
        break;
    }
    if (type & (kMbSystemModal | kMbTopmost))
        style |= wxSTAY_ON_TOP;
    return style;
}
} // namespace

namespace {
CQeFrameworkApp* g_app = nullptr;
}

CQeFrameworkApp* CQeFrameworkApp::Get()
{
    return g_app;
}

CQeFrameworkApp::CQeFrameworkApp()
{
    g_app = this;
    m_buildText = wxString::Format("Build: %s %s", __DATE__, __TIME__);
}

CQeFrameworkApp::~CQeFrameworkApp()
{
    // Documents and templates go with the manager, after every window.
    m_docManager.reset();
    if (g_app == this)
        g_app = nullptr;
}

bool CQeFrameworkApp::OnInit()
{
    InstallKeyStateQuery();
    // Windows keep their help context (a topic number or a keyword) as their help text.
    if (!wxHelpProvider::Get())
        delete wxHelpProvider::Set(new wxSimpleHelpProvider);
    // Made once wx runs: the manager's print set-up needs the toolkit's paper database.
    m_docManager = std::make_unique<CQeDocManager>();
    RegisterFrameworkTemplate(*this);
    Bind(wxEVT_MENU, &CQeFrameworkApp::OnFrameworkHelp, this, kFrameworkHelpCommand);
    if (!InitInstance()) {
        m_exitCode = ExitInstance();
        return false;
    }
    return true;
}

void CQeFrameworkApp::OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                                      const wxChar* msg)
{
    const wxString condition(cond ? cond : wxT(""));
    if (condition.Contains("itemid < 0x7fff"))
        return;
    std::fprintf(stderr, "wx check failed: %s(%d) %s: %s %s\n", wxString(file).utf8_str().data(), line,
                 wxString(func).utf8_str().data(), condition.utf8_str().data(), wxString(msg).utf8_str().data());
}

int CQeFrameworkApp::OnExit()
{
    // Documents and templates first: an extension's templates and views must not outlive its code.
    m_docManager.reset();
    m_exitCode = ExitInstance();
    return m_exitCode;
}

bool CQeFrameworkApp::OpenDocumentFile(const std::wstring& path)
{
    auto* manager = dynamic_cast<CQeDocManager*>(m_docManager.get());
    if (std::wstring name, argument; ParseFrameworkWindowPath(path, name, argument))
        return GetExtensionMng().CreateFrameworkWindow(name, Variant(argument)) != nullptr;
    return manager && manager->OpenPath(path) != nullptr;
}

void CQeFrameworkApp::AddToRecentFileList(const std::wstring& path)
{
    if (m_docManager && !IsPseudoPath(path))
        m_docManager->AddFileToHistory(path);
}

int CQeFrameworkApp::MessageBox(const std::wstring& text, const std::wstring& caption, std::uint32_t type)
{
    wxWindow* parent = m_mainFrame && m_mainFrame->IsShown() ? m_mainFrame : nullptr;
    wxMessageDialog dialog(parent, text, caption.empty() ? wxString(Parameters().applicationName) : wxString(caption),
                           WxStyle(type));
    switch (dialog.ShowModal()) {
    case wxID_OK:
        return kIdOk;
    case wxID_YES:
        return kIdYes;
    case wxID_NO:
        return kIdNo;
    default:
        return kIdCancel;
    }
}

std::uint32_t CQeFrameworkApp::TrackPopupMenuEx(void* menu, std::uint32_t, int x, int y, void*)
{
    return m_mainFrame ? static_cast<std::uint32_t>(m_mainFrame->TrackPopupMenu(static_cast<wxMenu*>(menu), x, y)) : 0;
}

void CQeFrameworkApp::CloseAllWindows()
{
    if (m_docManager)
        m_docManager->CloseDocuments(false);
    CQeFrameworkAppCore::CloseAllWindows();
}

void CQeFrameworkApp::ShowSplash(bool show)
{
    CQeFrameworkAppCore::ShowSplash(show);
    if (!show || m_automation)
        return;
    ResourceSelection resources;
    auto* splash = new CAboutDlg(nullptr, true, 5000, m_buildText, m_webAddress);
    splash->ShowSplash();
}

void CQeFrameworkApp::ShowAbout()
{
    if (m_automation)
        return;
    ResourceSelection resources;
    CAboutDlg about(m_mainFrame, false, 3000, m_buildText, m_webAddress);
    about.ShowModal();
}

std::vector<std::wstring> CQeFrameworkApp::GetDocumentPaths() const
{
    std::vector<std::wstring> paths;
    if (!m_docManager)
        return paths;
    for (wxDocument* doc : m_docManager->GetDocumentsVector())
        if (!doc->GetFilename().empty())
            paths.push_back(doc->GetFilename().ToStdWstring());
    return paths;
}

bool CQeFrameworkApp::ShowStartPage()
{
    const std::filesystem::path file =
        std::filesystem::path(Utf8FromWide(GetInstallFolder())) / Utf8FromWide(Parameters().startPage);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) > kStartPageMaxBytes)
        return false;
    // A framework document with a path is a project's: the start page does not replace it.
    if (CFrameworkDoc* doc = GetFrameworkDocBase(); doc && !doc->GetPathName().empty())
        return false;
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    pugi::xml_document page;
    if (!page.load_string(bytes.str().c_str()) || !page.document_element())
        return false;
    OpenFrameworkDoc(page.document_element(), L"");
    return OpenDocumentFile(std::wstring(kFrameworkWindowPrefix) + L"Start,1");
}

void CQeFrameworkApp::OnFrameworkHelp(wxCommandEvent&)
{
    if (m_mainFrame)
        m_mainFrame->OnFrameworkHelp();
}

namespace {
// Opening the display, the toolkit asks it for OpenGL, for windows drawn with GL: that loads the GL driver and
// the shader compiler behind it, about half of a bare window's start. None of our windows draws with GL, so the
// toolkit is told to leave it, unless the user set the toolkit's GL setting himself. Only while the display
// opens: programs started from here (the designer's own window, a browser) get the environment the user gave.
bool OpenDisplayWithoutGl(int& argc, char** argv)
{
    constexpr const char* kGdkGl = "GDK_GL";
    const bool given = std::getenv(kGdkGl) != nullptr;
    if (!given)
        ::setenv(kGdkGl, "disable", 1);
    const bool opened = wxEntryStart(argc, argv);
    if (!given)
        ::unsetenv(kGdkGl);
    return opened;
}
} // namespace

int RunFrameworkApp(CQeFrameworkApp* app, int argc, char** argv)
{
    wxApp::SetInstance(app);
    if (!OpenDisplayWithoutGl(argc, argv)) {
        std::fprintf(stderr, "the window system could not be started (no display?)\n");
        return 2;
    }
    int code = 0;
    if (!app->CallOnInit()) {
        code = app->GetExitCode();
    } else {
        app->OnRun();
        app->OnExit();
        code = app->GetExitCode();
    }
    wxEntryCleanup();
    return code;
}
} // namespace qe::shell
