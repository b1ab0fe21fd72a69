/*
 * Routes documents named by pseudo paths through wx's document manager and shows the framework
 * document's XML elements as a tree. PseudoSuffix takes a path apart for the choice of template,
 * and IsPseudoPath lets opening and saving succeed without touching a file. The start page runs
 * from the "Start" factory through its template to OnCreate, which makes the child frame and the
 * tree and has OnUpdate fill it. Tree items hold handles to the framework's own XML nodes, so the
 * tree has to be refilled when that document is rebuilt.
 */
#include "QeShell/gui/DocWindows.h"

#include <fstream>
#include <sstream>

#include <wx/treectrl.h>

#include "QeShell/gui/FrameworkApp.h"
#include "QeShell/gui/MainFrame.h"
#include "QeShell/gui/ShellResources.h"
#include "os/NoCase.h"
#include "os/Utf8.h"

namespace qe::shell {
// The templates create documents and views from their class information, so these classes must
// keep a default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(CPseudoDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CFrameworkDocument, CPseudoDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CFrameworkView, wxView);

namespace {
// Compares plain ASCII ranges, so the result does not depend on the locale; an accented letter is
// refused.
bool IsSuffixChar(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// The element's text: its "text" attribute, else its character data.
std::wstring ElementText(pugi::xml_node element)
{
    // A "text" attribute that is present but empty still wins over the character data.
    if (pugi::xml_attribute text = element.attribute("text"))
        return WideFromUtf8(text.value());
    return WideFromUtf8(element.text().get());
}

// Ties a tree item to its element. The tree deletes this object with the item; the node is a
// handle that does not own the XML.
class ElementData : public wxTreeItemData {
public:
    explicit ElementData(pugi::xml_node node) : element(node) {}
    pugi::xml_node element;
};

void AddElements(wxTreeCtrl* tree, const wxTreeItemId& parent, pugi::xml_node element, int depth)
{
    // The first call has depth 0, so 65 levels below the starting element are shown.
    if (depth > 64) // deeper nesting is not shown (and cannot exhaust the stack)
        return;
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // An element <page name="Main"> is labelled "page Main".
        wxString label = wxString::FromUTF8(child.name());
        if (pugi::xml_attribute name = child.attribute("name"))
            label += " " + wxString::FromUTF8(name.value());
        wxTreeItemId item = tree->AppendItem(parent, label, -1, -1, new ElementData(child));
        AddElements(tree, item, child, depth + 1);
    }
}

// The application's framework window of the start page: opens the framework document in its child frame.
class CFrameworkTemplate : public wxDocTemplate {
public:
    // The empty extension keeps this template out of the suffix search in FindTemplateForPath.
    CFrameworkTemplate(wxDocManager* manager)
        : wxDocTemplate(manager, "Framework", "", "", "", "Framework Document", "Framework View",
                        CLASSINFO(CFrameworkDocument), CLASSINFO(CFrameworkView))
    {}
};
} // namespace

bool IsPseudoPath(std::wstring_view path)
{
    return path.starts_with(L"$$QeFrameworkWindow:") || !PseudoSuffix(path).empty();
}

std::wstring PseudoSuffix(std::wstring_view path)
{
    // The shortest suffix, one letter as in ".$$x$$", has 6 characters.
    if (path.size() < 6 || !path.ends_with(L"$$"))
        return {};
    // Searches backwards from before the closing "$$". For "a.$$PAG$$" (9 characters) start is 1
    // and the letters are the 9 - 1 - 5 = 3 characters from index 4, "PAG"; the result is
    // ".$$PAG$$".
    std::size_t start = path.rfind(L".$$", path.size() - 3);
    if (start == std::wstring_view::npos)
        return {};
    std::wstring_view letters = path.substr(start + 3, path.size() - start - 5);
    if (letters.empty() || !std::all_of(letters.begin(), letters.end(), IsSuffixChar))
        return {};
    return std::wstring(path.substr(start));
}

// ---- document manager

wxDocTemplate* CQeDocManager::FindTemplateForPath(const wxString& path)
{
    const std::wstring suffix = PseudoSuffix(path.ToStdWstring());
    if (suffix.empty())
        return wxDocManager::FindTemplateForPath(path);
    // A template's extension is stored without the dot, so "$$PAG$$" is compared as ".$$PAG$$".
    // The first match wins.
    for (wxDocTemplate* t : GetTemplatesVector())
        if (!t->GetDefaultExtension().empty() && EqualsNoCase(L"." + t->GetDefaultExtension().ToStdWstring(), suffix))
            return t;
    // No fallback to wx's own search: a pseudo path with an unknown suffix must not land in a
    // template for files.
    return nullptr;
}

void CQeDocManager::AddFileToHistory(const wxString& file)
{
    if (!IsPseudoPath(file.ToStdWstring()))
        wxDocManager::AddFileToHistory(file);
}

void CQeDocManager::ActivateView(wxView* view, bool activate)
{
    wxDocManager::ActivateView(view, activate);
    if (!activate || !view)
        return;
    // Runs at each activation, so the same menu bar is handed over repeatedly.
    if (auto* child = dynamic_cast<wxFrame*>(view->GetFrame()))
        CFrameworkDocument::ApplyGlobalMenus(child->GetMenuBar());
}

wxDocument* CQeDocManager::OpenPath(const wxString& path)
{
    if (!FindTemplateForPath(path))
        return nullptr;
    return CreateDocument(path, wxDOC_SILENT);
}

// ---- documents

bool CPseudoDocument::DoOpenDocument(const wxString& file)
{
    // A pseudo path names an object: there is nothing to read. A real path is read as wx does.
    return IsPseudoPath(file.ToStdWstring()) || wxDocument::DoOpenDocument(file);
}

bool CPseudoDocument::DoSaveDocument(const wxString& file)
{
    // True makes wx go on as after a successful save and clear the modified mark.
    return IsPseudoPath(file.ToStdWstring()) || wxDocument::DoSaveDocument(file);
}

// Does not call the base, which would give the document a generated "unnamed" title.
bool CPseudoDocument::OnNewDocument()
{
    Modify(false);
    return true;
}

void CFrameworkDocument::ApplyGlobalMenus(wxMenuBar* menuBar)
{
    // Does nothing while there is no application or main frame yet.
    auto* app = CQeFrameworkApp::Get();
    if (app && app->GetMainFrame())
        app->GetMainFrame()->ApplyGlobalMenus(menuBar);
}

// ---- framework view and child frame

CFrameworkChildFrame::CFrameworkChildFrame(wxDocument* doc, wxView* view, wxAuiMDIParentFrame* parent,
                                           const wxString& title)
{
    // Made in two steps so that the window, realised while it is made, is already this class (below).
    Create(doc, view, parent, wxID_ANY, title);
}

#ifdef __WXGTK__
void CFrameworkChildFrame::GTKHandleRealized()
{
    // A tab's child frame is a plain child window: the top-level window's handling (decorations, the resize
    // grip) took its widget for a GtkWindow, and GTK warned of the invalid cast.
    wxWindow::GTKHandleRealized();
}
#endif

LRESULT CFrameworkChildFrame::OnTextRequest()
{
    auto* view = dynamic_cast<CFrameworkView*>(GetView());
    if (!view)
        return 0;
    pugi::xml_node element = view->SelectedElement();
    // A missing "flags" attribute reads as 0 and so refuses; 131072 (0x20000) has the bit set.
    if (!element || !(element.attribute("flags").as_uint() & kElementTextFlag))
        return 0;
    // Kept in a member because the caller receives a bare pointer; the next answer overwrites it.
    m_answer = ElementText(element);
    return m_answer.empty() ? 0 : reinterpret_cast<LRESULT>(m_answer.c_str());
}

bool CFrameworkView::OnCreate(wxDocument* doc, long)
{
    auto* app = CQeFrameworkApp::Get();
    // False makes wx give up the new view, and the document is not opened.
    if (!app || !app->GetMainFrame())
        return false;
    CFrameworkDoc* framework = app->GetFrameworkDocBase();
    wxString title = framework && !framework->GetTitle().empty() ? wxString(framework->GetTitle())
                                                                 : wxString(LoadFrameworkString(kStrStartPage));
    CFrameworkChildFrame* frame = MakeChildFrame(doc, app->GetMainFrame(), title);
    if (!frame)
        return false;
    m_tree = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    SetFrame(frame);
    // Must follow the making of m_tree, without which OnUpdate returns at once.
    OnUpdate(nullptr, nullptr);
    frame->Show();
    return true;
}

CFrameworkChildFrame* CFrameworkView::MakeChildFrame(wxDocument* doc, wxAuiMDIParentFrame* parent,
                                                    const wxString& title)
{
    return new CFrameworkChildFrame(doc, this, parent, title);
}

void CFrameworkView::OnUpdate(wxView*, wxObject*)
{
    if (!m_tree)
        return;
    m_tree->DeleteAllItems();
    // The root is hidden and carries no ElementData, hence the null checks where item data is
    // read.
    wxTreeItemId root = m_tree->AddRoot("resources");
    auto* app = CQeFrameworkApp::Get();
    if (CFrameworkDoc* framework = app ? app->GetFrameworkDocBase() : nullptr)
        AddElements(m_tree, root, framework->Root(), 0);
}

bool CFrameworkView::OnClose(bool deleteWindow)
{
    // The base closes the document, which can refuse; the view then keeps its tree.
    if (!wxView::OnClose(deleteWindow))
        return false;
    // The tree window belongs to the child frame. Cleared here, so that later updates and
    // selection calls do nothing instead of using a dying window.
    m_tree = nullptr;
    return true;
}

pugi::xml_node CFrameworkView::SelectedElement() const
{
    if (!m_tree)
        return {};
    wxTreeItemId item = m_tree->GetSelection();
    if (!item.IsOk())
        return {};
    auto* data = static_cast<ElementData*>(m_tree->GetItemData(item));
    return data ? data->element : pugi::xml_node();
}

bool CFrameworkView::SelectElement(pugi::xml_node element)
{
    if (!m_tree)
        return false;
    // Depth-first over the tree items.
    std::vector<wxTreeItemId> stack{m_tree->GetRootItem()};
    while (!stack.empty()) {
        wxTreeItemId item = stack.back();
        stack.pop_back();
        auto* data = static_cast<ElementData*>(m_tree->GetItemData(item));
        // Compares node handles: the very same node matches, not one with equal content. An
        // element below the depth limit has no item and gives false.
        if (data && data->element == element) {
            m_tree->SelectItem(item);
            return true;
        }
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = m_tree->GetFirstChild(item, cookie); c.IsOk(); c = m_tree->GetNextChild(item, cookie))
            stack.push_back(c);
    }
    return false;
}

wxDocTemplate* RegisterFrameworkTemplate(CQeFrameworkApp& app)
{
    wxDocManager* manager = app.GetDocManager();
    // The template registers itself with the manager, which deletes it; the factory's captured
    // pointer is valid as long as the manager keeps the template.
    auto* docTemplate = new CFrameworkTemplate(manager);
    // The "Start" framework window: the framework document (the start page) in its child frame.
    app.GetExtensionMng().RegisterWindowFactory(L"Start", [docTemplate](const Variant&) {
        // Making the document makes its view and child frame.
        wxDocument* doc = docTemplate->CreateDocument(wxString(), wxDOC_NEW | wxDOC_SILENT);
        if (!doc)
            return false;
        // The template's CreateDocument does not call this itself, unlike the manager's.
        doc->OnNewDocument();
        return true;
    });
    return docTemplate;
}
} // namespace qe::shell
