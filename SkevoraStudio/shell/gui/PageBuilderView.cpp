/*
 * Joins the page editor's toolkit-free cores to the wxWidgets document and view classes. The
 * document wrapper forwards opening, saving and closing to its core and reaches the application
 * through one shared set of service functions. The view exists before the page is known: a
 * successful open updates the views, and that first update makes BuildPage create the page window
 * and the view core. From then on toolbar, menu and background events go to the view core. On
 * closing, the core is freed and the page window detached before the frame is destroyed.
 */
#include "SkevoraStudio/shell/gui/PageBuilderView.h"

#include <wx/artprov.h>
#include <wx/aui/tabmdi.h>
#include <wx/bmpbndl.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/print.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/sizer.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <iterator>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/text/gui/ListingPrintout.h"
#include "QeLogging/AltTrace.h"
#include "QeScreenWidgets/gui/PageWnd.h"
#include "SkevoraStudio/shell/gui/PageBuilderAppGUI.h"
#include "os/Profile.h"
#include "os/gui/ToolPlaces.h"

namespace skevora {
namespace {

// The main window of the designer's messages: the frame the host routes them to.
class RouterWindow : public qe::MessageTarget {
public:
    // Queues the message for a later turn of the event loop, so the caller goes on before the
    // frame has seen it. The arguments are captured by value, but whatever lParam points to must
    // live until then. False means there is no application to queue on.
    bool Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        if (!wxTheApp)
            return false;
        wxTheApp->CallAfter([=] { TheGuiApp().FrameRouter().OnFrameMessage(message, wParam, lParam); });
        return true;
    }
    // Runs the handler at once, on the caller's thread, and passes its result back.
    qe::LRESULT Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        return TheGuiApp().FrameRouter().OnFrameMessage(message, wParam, lParam);
    }
    // Delivers synchronously, unlike Post, and drops the handler's result.
    bool SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override
    {
        Send(message, wParam, lParam);
        return true;
    }
};

// The page editor's own pictures, drawn in the theme's text colour on a transparent ground.
wxBitmapBundle Svg(const char* body)
{
    // Read when the picture is made, so a bar built earlier keeps the colour it was drawn with.
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    const std::string colour = ink.GetAsString(wxC2S_HTML_SYNTAX).ToStdString();
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16' "
                      "fill='none' stroke='" +
                      colour + "' stroke-width='1'>" + body + "</svg>";
    // INK in a body marks a fill in the text colour, since the root element sets only the stroke
    // and leaves shapes unfilled. Each round searches from the start again; the loop ends because
    // a colour written like #1A2B3C cannot contain INK.
    for (std::size_t at = svg.find("INK"); at != std::string::npos; at = svg.find("INK"))
        svg.replace(at, 3, colour);
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(16, 16));
}

// One tool of the bars. A non-null svg takes precedence over art. An id of 0 makes the row a
// separator, and check makes the tool a toggle whose state comes from OnUpdateTool.
struct ToolRow {
    int id;
    const char* label;
    const char* svg; // our picture; null: the theme's
    wxArtID art;     // the theme's picture
    bool check;
};

// The "Page" toolbar (5105) in its order; null rows are separators.
const ToolRow kTools[] = {
    {ID_EDIT_CUT, "Cut(Ctrl+X)", nullptr, wxART_CUT, false},
    {ID_EDIT_COPY, "Copy(Ctrl+C)", nullptr, wxART_COPY, false},
    {ID_EDIT_PASTE, "Paste(Ctrl+V)", nullptr, wxART_PASTE, false},
    {ID_EDIT_UNDO, "Undo(Ctrl+Z)", nullptr, wxART_UNDO, false},
    {ID_EDIT_REDO, "Redo(Ctrl+Y)", nullptr, wxART_REDO, false},
    {0, nullptr, nullptr, {}, false},
    {ID_PAGE_GRID, "Grid", "<path d='M1 5h14M1 10h14M5 1v14M10 1v14'/>", {}, true},
    {ID_PAGE_ZOOM_IN,
     "Zoom in",
     "<circle cx='6.5' cy='6.5' r='4.5'/><path d='M10 10l5 5M4.5 6.5h4M6.5 4.5v4'/>",
     {},
     false},
    {ID_PAGE_ZOOM_OUT, "Zoom out", "<circle cx='6.5' cy='6.5' r='4.5'/><path d='M10 10l5 5M4.5 6.5h4'/>", {}, false},
    {0, nullptr, nullptr, {}, false},
    {ID_INSERT_STATIC, "Insert static", "<path d='M4 13l4-10 4 10M5.5 9.5h5'/>", {}, true},
    {ID_INSERT_EDIT, "Insert new edit", "<rect x='1.5' y='4.5' width='13' height='7'/><path d='M4 6.5v3'/>", {}, true},
    {ID_INSERT_IMAGE,
     "Insert new image",
     "<rect x='1.5' y='2.5' width='13' height='11'/><path d='M2 12l4-4 3 3 2-2 3 3'/>",
     {},
     true},
    {ID_INSERT_BUTTON,
     "Insert new button",
     "<rect x='1.5' y='4.5' width='13' height='7' rx='2'/><path d='M3 11.5h10'/>",
     {},
     true},
    {ID_INSERT_CUSTOM,
     "New custom control",
     "<rect x='1.5' y='1.5' width='13' height='13'/><path d='M2 8l6-6M2 14L14 2M8 14l6-6'/>",
     {},
     true},
    {ID_INSERT_LINE, "Insert line", "<path d='M2 14L14 2'/>", {}, true},
    {ID_INSERT_RECT, "Insert rectangle", "<rect x='2.5' y='3.5' width='11' height='9'/>", {}, true},
    {ID_INSERT_ANIMATION,
     "Insert new animation",
     "<rect x='1.5' y='3.5' width='9' height='9'/><path d='M12 5v6M14.5 5v6'/>",
     {},
     true},
    {ID_INSERT_CHART, "Insert new chart", "<path d='M1.5 1v13.5H15M3 12l3-5 3 3 5-7'/>", {}, true},
    {ID_INSERT_TREND, "Insert new trend", "<path d='M1.5 1v13.5H15M3 10c2-6 4 2 6-2s3-2 5-4'/>", {}, true},
    {ID_INSERT_TEXTBOX,
     "Insert new text box",
     "<rect x='1.5' y='1.5' width='13' height='13'/><path d='M4 5h8M4 8h8M4 11h5'/>",
     {},
     true},
    {ID_INSERT_PROGRESS,
     "Insert new progress",
     "<rect x='1.5' y='5.5' width='13' height='5'/><path d='M2 8h7' stroke-width='4'/>",
     {},
     true},
    {ID_INSERT_CHECKBOX,
     "Insert new check box",
     "<rect x='2.5' y='2.5' width='11' height='11'/><path d='M4.5 8l2.5 3 4.5-6'/>",
     {},
     true},
    {ID_INSERT_COMBOBOX,
     "Insert new combo box",
     "<rect x='1.5' y='4.5' width='13' height='7'/><path d='M9.5 4.5v7M11 7l1 1.5L13 7'/>",
     {},
     true},
    {ID_ALIGN_LEFT, "Align left", "<path d='M1.5 1v14M3 3h8v3H3zM3 9h11v3H3z'/>", {}, false},
    {ID_ALIGN_RIGHT, "Align right", "<path d='M14.5 1v14M5 3h8v3H5zM2 9h11v3H2z'/>", {}, false},
    {ID_ALIGN_TOP, "Align top", "<path d='M1 1.5h14M3 3v8h3V3zM9 3v11h3V3z'/>", {}, false},
    {ID_ALIGN_BOTTOM, "Align bottom", "<path d='M1 14.5h14M3 5v8h3V5zM9 2v11h3V2z'/>", {}, false},
    {ID_SAME_WIDTH, "Make same width", "<path d='M1 3h14M1 1v4M15 1v4M3 8h10v5H3z'/>", {}, false},
    {ID_SAME_HEIGHT, "Make same height", "<path d='M3 1v14M1 1h4M1 15h4M8 3h5v10H8z'/>", {}, false},
    {ID_SPACE_ACROSS, "Space across", "<path d='M1 4h3v8H1zM6.5 4h3v8h-3zM12 4h3v8h-3z'/>", {}, false},
    {ID_SPACE_DOWN, "Space down", "<path d='M4 1h8v3H4zM4 6.5h8v3H4zM4 12h8v3H4z'/>", {}, false},
    {ID_SEND_TO_BACK,
     "Send to back",
     "<rect x='1.5' y='1.5' width='8' height='8' fill='INK'/><rect x='6.5' y='6.5' width='8' height='8'/>",
     {},
     false},
    {ID_BRING_TO_FRONT,
     "Bring to front",
     "<rect x='1.5' y='1.5' width='8' height='8'/><rect x='6.5' y='6.5' width='8' height='8' fill='INK'/>",
     {},
     false},
};

// The layout tools (align ... bring to front) stand on a bar of their own.
const std::size_t kLayoutStart = std::size_t(
    std::find_if(std::begin(kTools), std::end(kTools), [](const ToolRow& row) { return row.id == ID_ALIGN_LEFT; }) -
    std::begin(kTools));

// One page: the page as the window draws it, without the editing marks, fitted to the paper.
class CPagePrintout : public wxPrintout {
public:
    // Keeps a plain pointer and does not own the page window, which must therefore outlive the
    // printout.
    CPagePrintout(CPageWnd* page, const wxString& title) : wxPrintout(title), m_page(page) {}
    bool HasPage(int page) override { return page == 1; }
    // The limits and the selected range are all page 1, in line with HasPage.
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override { *minPage = *maxPage = *from = *to = 1; }
    bool OnPrintPage(int) override
    {
        wxDC* dc = GetDC();
        if (!dc || !m_page)
            return false;
        const qe::PixelImage pixels = m_page->PrintImage();
        // An empty image has nothing to draw and no size to scale by; false ends the print job.
        if (pixels.width <= 0 || pixels.height <= 0)
            return false;
        wxImage image(pixels.width, pixels.height);
        unsigned char* rgb = image.GetData();
        // A pixel holds red, green and blue from bit 16 downwards, while wxImage wants three
        // separate bytes: 0xFF8000 becomes 255, 128, 0. The image is sized from width and height,
        // so the pixel count must not exceed their product.
        for (std::size_t i = 0; i < pixels.pixels.size(); ++i) {
            const std::uint32_t p = pixels.pixels[i];
            rgb[3 * i] = (p >> 16) & 0xFF, rgb[3 * i + 1] = (p >> 8) & 0xFF, rgb[3 * i + 2] = p & 0xFF;
        }
        // Sets the scale and origin of the device context first, so that the bitmap, drawn at 0,0
        // in its own pixels, fills the paper as far as its proportions allow.
        FitThisSizeToPage(wxSize(pixels.width, pixels.height));
        dc->DrawBitmap(wxBitmap(image), 0, 0);
        return true;
    }

private:
    CPageWnd* m_page;
};

// Gives null for a view of another class as well as for a null view, so callers test the result.
CPageBuilderViewWx* ViewOf(wxView* view)
{
    return dynamic_cast<CPageBuilderViewWx*>(view);
}

} // namespace

// Both statics are made at the first call and live until exit. The set is returned by reference,
// so replacing one of its functions changes what every document uses from then on. The default
// value dialogs function returns null.
PageEditorServiceSet& PageEditorServices()
{
    static RouterWindow router;
    static PageEditorServiceSet services{
        [] { return TheGuiApp().GetPageManager(); },
        [] { return static_cast<qe::MessageTarget*>(&router); },
        [](const std::wstring& path) { return TheGuiApp().DocumentPaths().Resolve(path, 0); },
        [](const std::wstring& text, unsigned flags) { return TheGuiApp().MessageBox(text, flags); },
        [] { return static_cast<IPageValueDialogs*>(nullptr); },
    };
    return services;
}

// ---- the document

wxIMPLEMENT_DYNAMIC_CLASS(CPageBuilderDocWx, wxDocument);

CPageBuilderDocWx::CPageBuilderDocWx() : m_core(*this) {}

CPageBuilderDocWx::~CPageBuilderDocWx() = default;

// The core decides first. Unless it reports Opened, the file name, title and modified flag are
// left untouched and the open fails.
bool CPageBuilderDocWx::OnOpenDocument(const wxString& path)
{
    // A page document is never read from a file: a path that names no page or frame set opens nothing.
    if (m_core.OnOpenDocument(path.ToStdWstring()) != PageOpenResult::Opened)
        return false;
    // The false holds back the framework's notice to the views; the title is taken from the core
    // in the next line.
    SetFilename(path, false);
    SetTitle(m_core.GetTitle());
    Modify(false);
    // The views made before the opening build their page windows now.
    wxDocument::UpdateAllViews();
    return true;
}

bool CPageBuilderDocWx::OnCloseDocument()
{
    // The core closes before the base class clears the document's contents and modified flag.
    m_core.OnCloseDocument();
    return wxDocument::OnCloseDocument();
}

// Works in two stages: the core deals with its own changes, and a refusal there ends the save.
// Then the whole project is saved, but only if the page manager has one open and modified;
// otherwise there is nothing more to write and the answer is true.
bool CPageBuilderDocWx::Save()
{
    if (!m_core.SaveModified())
        return false;
    CPageManager* manager = GetPageManager();
    if (!manager || !manager->IsOpen() || !manager->IsModified())
        return true;
    return CPageBuilderAppBase::SaveExternalProject();
}

void CPageBuilderDocWx::CloseDocument()
{
    m_core.SaveModified();
    // Cleared before Close, whatever SaveModified answered, so the core no longer counts as
    // modified when the framework closes the document.
    m_core.SetModifiedFlag(false);
    wxDocument::Close();
    // Must stay last: the framework deletes a document along with its last view, so no member may
    // be used after this call.
    DeleteAllViews();
}

// Views that do not implement IDesignerView are left out.
std::vector<IDesignerView*> CPageBuilderDocWx::GetViews() const
{
    std::vector<IDesignerView*> views;
    for (wxView* view : GetViewsVector())
        if (auto* designer = dynamic_cast<IDesignerView*>(view))
            views.push_back(designer);
    return views;
}

// A service function may be unset, and a set one may itself return null, so callers must be ready
// for null. The other service getters below follow the same pattern.
CPageManager* CPageBuilderDocWx::GetPageManager()
{
    return PageEditorServices().pageManager ? PageEditorServices().pageManager() : nullptr;
}

qe::MessageTarget* CPageBuilderDocWx::GetMainWindow()
{
    return PageEditorServices().mainWindow ? PageEditorServices().mainWindow() : nullptr;
}

// Without a message box service nothing is shown and the answer is 0.
int CPageBuilderDocWx::MessageBox(const std::wstring& text, unsigned flags)
{
    return PageEditorServices().messageBox ? PageEditorServices().messageBox(text, flags) : 0;
}

// Gathers the cores of all open page documents, this one included; the cast passes over documents
// of other kinds.
std::vector<CPageBuilderDoc*> CPageBuilderDocWx::GetPageDocuments()
{
    std::vector<CPageBuilderDoc*> documents;
    if (wxDocManager* manager = GetDocumentManager())
        for (wxDocument* document : manager->GetDocumentsVector())
            if (auto* page = dynamic_cast<CPageBuilderDocWx*>(document))
                documents.push_back(&page->Core());
    return documents;
}

// Finds the wrapper of the given core by comparing addresses, and does nothing if no open document
// owns it.
void CPageBuilderDocWx::CloseDocument(CPageBuilderDoc& document)
{
    if (wxDocManager* manager = GetDocumentManager())
        for (wxDocument* other : manager->GetDocumentsVector())
            if (auto* page = dynamic_cast<CPageBuilderDocWx*>(other); page && &page->Core() == &document) {
                // The cast selects the parameterless CloseDocument of the interface instead of
                // this overload. The wrapper may be deleted by the call, so the function returns
                // without touching it again.
                static_cast<IDesignerDocument*>(page)->CloseDocument();
                return;
            }
}

void* CPageBuilderDocWx::ResolvePagePath(const std::wstring& path)
{
    return PageEditorServices().resolvePath ? PageEditorServices().resolvePath(path) : nullptr;
}

IPageValueDialogs* CPageBuilderDocWx::GetValueDialogs()
{
    return PageEditorServices().valueDialogs ? PageEditorServices().valueDialogs() : nullptr;
}

// Passes a change on to every view whose page has been built. A view still waiting for BuildPage
// has no core and is passed over.
void CPageBuilderDocWx::UpdateAllViews(CPageBuilderDoc&, int hint, CPageCodeObj* object)
{
    for (wxView* view : GetViewsVector())
        if (CPageBuilderViewWx* page = ViewOf(view); page && page->Core())
            page->Core()->OnUpdate(hint, object);
}

void CPageBuilderDocWx::TitleChanged(CPageBuilderDoc& document)
{
    // Ignored while the core has no working object; OnOpenDocument sets the title itself once the
    // page is open.
    if (!document.GetWorkingObject())
        return;
    const wxString title = document.GetTitle();
    SetTitle(title);
    AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: page document title: %s", title.ToStdWstring()));
    for (wxView* view : GetViewsVector())
        if (CPageBuilderViewWx* page = ViewOf(view))
            page->SetFrameTitle(title);
}

// ---- the view

wxIMPLEMENT_DYNAMIC_CLASS(CPageBuilderViewWx, wxView);

CPageBuilderViewWx::CPageBuilderViewWx() = default;

CPageBuilderViewWx::~CPageBuilderViewWx() = default;

// Builds the frame, the bars and the scroll area but no page, which BuildPage adds later. A
// document of another class is refused.
bool CPageBuilderViewWx::OnCreate(wxDocument* document, long flags)
{
    if (!wxView::OnCreate(document, flags))
        return false;
    auto* doc = dynamic_cast<CPageBuilderDocWx*>(document);
    if (!doc)
        return false;
    // The framework makes the view before the document opens: the page window follows in the first update.
    const wxString title = doc->GetTitle();
    // Hosted: a tab of the main frame's client area; else a frame of its own. Either is a document child frame:
    // closing it by hand closes the view (and the page's copy is written back) before the window goes.
    if (auto* parent = dynamic_cast<wxAuiMDIParentFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
        m_frame = new wxDocChildFrameAny<wxAuiMDIChildFrame, wxAuiMDIParentFrame>(doc, this, parent, wxID_ANY, title);
    else
        m_frame = new wxDocChildFrame(doc, this, nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(1180, 700));

    // The table is split at kLayoutStart, with the end index exclusive: the rows before it make
    // the first bar, the rest the second.
    m_toolbar = MakeToolBar(m_frame, 0, kLayoutStart);
    m_layoutBar = MakeToolBar(m_frame, kLayoutStart, std::size(kTools));
    m_scroll = new wxScrolledWindow(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE);
    // Tells the toolkit not to erase the window first. OnPaintBackground covers the whole client
    // area, and erasing before it would flicker.
    m_scroll->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_scroll->SetScrollRate(10, 10);
    m_scroll->Bind(wxEVT_PAINT, &CPageBuilderViewWx::OnPaintBackground, this);
    m_scroll->Bind(wxEVT_LEFT_DOWN, &CPageBuilderViewWx::OnBackgroundClick, this);
    // A new size can decide whether the page is centred or scrolled, so the page is placed again.
    m_scroll->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        UpdateScrollSizes();
        event.Skip();
    });
    // The two bars side by side, the second below the first when the window is narrow.
    auto* bars = new wxWrapSizer(wxHORIZONTAL);
    bars->Add(m_toolbar, 0);
    bars->Add(m_layoutBar, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bars, 0, wxEXPAND);
    // Proportion 1 gives the scroll area all the height the bars leave over.
    sizer->Add(m_scroll, 1, wxEXPAND);
    m_frame->SetSizer(sizer);
    // Edit > Undo, Redo, Cut, Copy and Paste of the host's menu (and their keys) reach the active view first;
    // a focused text field (an editor of a pane) keeps its own.
    for (int id : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent& event) {
                if (!m_core || dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus())) {
                    // Skipping passes the event on to the next handler, which leaves the command
                    // to the text field.
                    event.Skip();
                    return;
                }
                OnTool(event);
            },
            id);
        // Makes the same test as the command handler, so the menu item shows the state of
        // whichever side would carry out the command.
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& event) {
                if (!m_core || dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus())) {
                    event.Skip();
                    return;
                }
                OnUpdateTool(event);
            },
            id);
    }
    // File > Print and Print Preview of the host's menu (Ctrl+P) print the page.
    for (int id : {int(ID_FILE_PRINT), int(ID_FILE_PRINT_PREVIEW)}) {
        Bind(
            wxEVT_MENU, [this](wxCommandEvent& event) { PrintPage(event.GetId() == ID_FILE_PRINT_PREVIEW); }, id);
        // Without a page both items are disabled; PrintPage tests for the page as well.
        Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_page != nullptr); }, id);
    }
    return true;
}

void CPageBuilderViewWx::PrintPage(bool preview)
{
    if (!m_page)
        return;
    const wxString title = GetDocument() ? GetDocument()->GetUserReadableName() : wxString();
    // The session's paper and printer, shared with the IDE's other printouts.
    wxPrintDialogData data(ListingPageSetup().GetPrintData());
    if (preview) {
        // The preview takes over both printouts, one for the screen and one for printing from the
        // preview window, and copies the print data, so the local variable may go out of scope.
        ShowPrintPreview(new wxPrintPreview(OnCreatePrintout(), OnCreatePrintout(), &data), m_frame, title,
                         "printPreview");
        return;
    }
    wxPrinter printer(&data);
    // wxPrinter does not take over the printout, so the smart pointer frees it on either way out.
    std::unique_ptr<wxPrintout> printout(OnCreatePrintout());
    // The true asks for the print dialog. A cancelled or failed print leaves here, so its settings
    // are not stored for the session.
    if (!printer.Print(m_frame, printout.get(), true))
        return;
    ListingPageSetup().SetPrintData(printer.GetPrintDialogData().GetPrintData());
    AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: printed page %s", title.ToStdWstring()));
}

// Makes the page window and the view core once. A repeated call answers true without work, and a
// document without a working object answers false. If the window cannot be created, both parts are
// undone, so a later update can try again.
bool CPageBuilderViewWx::BuildPage()
{
    auto* doc = dynamic_cast<CPageBuilderDocWx*>(GetDocument());
    if (m_core || !doc || !doc->Core().GetWorkingObject())
        return m_core != nullptr;
    m_page = new CPageWnd(doc->Core().IsFrameset());
    // The view core needs the page window's core, so the window object comes first; the window
    // gets the view core in return when it is created below.
    m_core = std::make_unique<CPageBuilderViewCore>(doc->Core(), m_page->Core(), *this, &qe::Profile::Application());
    // The 10 x 10 rectangle is provisional: UpdateScrollSizes sets the window's size and place.
    if (!m_page->Create(CRect(0, 0, 10, 10), m_scroll, 100, m_core.get(), &doc->Core())) {
        delete m_page;
        m_page = nullptr;
        m_core.reset();
        return false;
    }
    m_core->InitialUpdate();
    SetFrameTitle(doc->Core().GetTitle());
    m_frame->Layout();
    m_frame->Show();
    UpdateScrollSizes();
    // Comes after the core exists, because OnActivateView passes nothing on without one.
    Activate(true);
    return true;
}

void CPageBuilderViewWx::OnUpdate(wxView*, wxObject*)
{
    // Every update is a cue to build; once the page exists the call returns at once.
    BuildPage();
}

wxToolBar* CPageBuilderViewWx::MakeToolBar(wxWindow* parent, std::size_t first, std::size_t end)
{
    auto* bar = new wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    // Only the first bar starts at row 0, so the start index also picks the name.
    bar->SetName(first == 0 ? "Page" : "Layout");
    for (std::size_t i = first; i < end; ++i) {
        const ToolRow& row = kTools[i];
        if (row.id == 0) {
            bar->AddSeparator();
            continue;
        }
        const wxBitmapBundle picture =
            row.svg ? Svg(row.svg) : wxArtProvider::GetBitmapBundle(row.art, wxART_TOOLBAR, wxSize(16, 16));
        bar->AddTool(row.id, row.label, picture, row.label, row.check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    // Has to follow the last tool added, since the toolkit lays out the tools only here.
    bar->Realize();
    bar->Bind(wxEVT_TOOL, &CPageBuilderViewWx::OnTool, this);
    bar->Bind(wxEVT_UPDATE_UI, &CPageBuilderViewWx::OnUpdateTool, this);
    return bar;
}

void CPageBuilderViewWx::OnTool(wxCommandEvent& event)
{
    if (m_core)
        m_core->OnCommand(event.GetId());
    // The page is repainted after every command, whichever it was; without a core the command
    // itself is dropped.
    if (m_page)
        m_page->Refresh();
}

void CPageBuilderViewWx::OnUpdateTool(wxUpdateUIEvent& event)
{
    // The bars' own update (their window's id) comes here too: it is no command, and disabling it would leave the
    // whole bar deaf to clicks while its pictures still looked enabled.
    const bool tool = std::any_of(std::begin(kTools), std::end(kTools),
                                  [&event](const ToolRow& row) { return row.id != 0 && row.id == event.GetId(); });
    if (!m_core || !tool) {
        event.Skip();
        return;
    }
    const CommandState state = m_core->GetCommandState(event.GetId());
    event.Enable(state.enabled);
    // The checked state is set only on items that can show one; plain tools get just the enabled
    // state.
    if (event.IsCheckable())
        event.Check(state.checked);
}

// The order matters. The view core is told first, while the page window still exists, and then the
// base class closes the document. If that is refused, the core, page window and frame all stay.
// Only afterwards are they taken down.
bool CPageBuilderViewWx::OnClose(bool deleteWindow)
{
    if (m_core)
        m_core->OnDestroy();
    if (!wxView::OnClose(deleteWindow))
        return false;
    // Deactivated before the core is freed, so OnActivateView can still pass the change on to it.
    Activate(false);
    m_core.reset();
    // The page window goes with the frame at a later turn of the event loop, after the document: until then it
    // neither paints nor reaches the view or the document.
    if (m_page) {
        m_page->Hide();
        m_page->Core().Detach();
        m_page = nullptr;
    }
    if (deleteWindow && m_frame) {
        m_frame->Destroy();
        // Both references to the frame are cleared at once, so nothing reaches it while it is
        // being destroyed.
        SetFrame(nullptr);
        m_frame = nullptr;
    }
    return true;
}

// wxView requires this function, but the page window paints itself and printing goes through
// CPagePrintout, so nothing is drawn here.
void CPageBuilderViewWx::OnDraw(wxDC*) {}

// The caller owns the printout. The result is null before the page is built and after the view has
// closed.
wxPrintout* CPageBuilderViewWx::OnCreatePrintout()
{
    return m_page ? new CPagePrintout(m_page, GetDocument() ? GetDocument()->GetTitle() : wxString()) : nullptr;
}

void CPageBuilderViewWx::OnActivateView(bool activate, wxView*, wxView*)
{
    if (m_core)
        m_core->OnActivateView(activate);
}

void CPageBuilderViewWx::UpdateScrollSizes()
{
    if (!m_page || !m_scroll)
        return;
    const CRect page = m_page->Core().GetWndRect();
    // At least 1 x 1, even for an empty page rectangle.
    const wxSize size(std::max(page.Width(), 1), std::max(page.Height(), 1));
    // The extra 40 is a margin of 20 pixels on each side.
    m_scroll->SetVirtualSize(size + wxSize(40, 40));
    // Centred while the whole page fits, else at the scrolled origin with a margin.
    const wxSize client = m_scroll->GetClientSize();
    int x = 20, y = 20;
    // Each direction is decided on its own. In a client area 800 wide, a page of 300 stands at x
    // 250; a page of 780 would need 820, so it stays at 20 and scrolls.
    if (size.x + 40 <= client.x)
        x = (client.x - size.x) / 2;
    if (size.y + 40 <= client.y)
        y = (client.y - size.y) / 2;
    // Turns the place from the scrolled area's coordinates into the window's: scrolled down by 100
    // pixels, y 20 becomes -80.
    const wxPoint at = m_scroll->CalcScrolledPosition(wxPoint(x, y));
    m_page->SetSize(at.x, at.y, size.x, size.y);
    m_scroll->Refresh();
    // Where the page stands on the screen and its pixels per page unit, for the checks that drive the editor from
    // outside (trace level 0x100), once laid out.
    CallAfter([this] {
        // Tested again because the view may have closed its page before the queued call runs.
        if (!m_page || !m_page->IsShownOnScreen())
            return;
        const wxPoint screen = m_page->GetScreenPosition();
        const wxSize shown = m_page->GetSize();
        const CSize grid = m_page->Core().GetGridDimension();
        AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: page view: page at %d,%d size %dx%d grid %d,%d",
                                              screen.x, screen.y, shown.x, shown.y, int(grid.cx), int(grid.cy)));
        // And the middle of each tool of the two bars, by command.
        std::wstring tools;
        for (const wxToolBar* bar : {m_toolbar, m_layoutBar})
            for (std::size_t i = 0; bar && i < bar->GetToolsCount(); ++i)
                if (const wxToolBarToolBase* tool = bar->GetToolByPos(int(i)); tool && !tool->IsSeparator()) {
                    const wxRect place = qe::ToolScreenRect(*bar, tool->GetId());
                    if (!place.IsEmpty())
                        tools += fmt::sprintf(L"[%d@%d,%d]", tool->GetId(), place.x + place.width / 2,
                                              place.y + place.height / 2);
                }
        AltTraceIn0(kTraceLevel, L"SkevoraStudio: page view: tools " + tools);
    });
}

// Paints in layers, each over the last: the light ground, the hatching, and then, once there is a
// page, the screen area and the dark margins.
void CPageBuilderViewWx::OnPaintBackground(wxPaintEvent&)
{
    wxPaintDC dc(m_scroll);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const COLORREF faceRef = qe::RGB(face.Red(), face.Green(), face.Blue());
    // Without a core the two shades are worked out from the button colour, with no screen area and
    // no margins.
    const EraseAreas areas =
        m_core ? m_core->ComputeErase(faceRef) : EraseAreas{LightShade(faceRef), DarkShade(faceRef), false, {}, {}};
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is pure red here, the reverse of the
    // pixel order in the printout.
    auto colour = [](COLORREF c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    const wxSize client = m_scroll->GetClientSize();
    // Without a pen the rectangles get no outline, so only the brush colours their area.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour(areas.light)));
    dc.DrawRectangle(0, 0, client.x, client.y);
    dc.SetBrush(wxBrush(wxColour(100, 100, 100), wxBRUSHSTYLE_CROSSDIAG_HATCH));
    dc.DrawRectangle(0, 0, client.x, client.y);
    if (!m_page)
        return;
    // The areas are in the page window's pixels: moved to where the page window stands.
    const wxPoint origin = m_page->GetPosition();
    auto fill = [&](const CRect& r, COLORREF c) {
        dc.SetBrush(wxBrush(colour(c)));
        dc.DrawRectangle(origin.x + r.left, origin.y + r.top, r.Width(), r.Height());
    };
    if (areas.screenDiffers)
        fill(areas.screen, areas.light);
    for (const CRect& band : areas.margins)
        fill(band, areas.dark);
}

void CPageBuilderViewWx::OnBackgroundClick(wxMouseEvent& event)
{
    if (m_core)
        m_core->OnBackgroundClick();
    if (m_page)
        m_page->Refresh();
    // Passes the click on, so the toolkit's own handling of it still takes place.
    event.Skip();
}

void CPageBuilderViewWx::FocusView()
{
    if (m_page)
        m_page->SetFocus();
}

void CPageBuilderViewWx::ArrowCursor()
{
    // The null cursor removes the one set on the page window, which then shows the default again.
    if (m_page)
        m_page->SetCursor(wxNullCursor);
}

void CPageBuilderViewWx::SetFrameTitle(const wxString& title)
{
    if (m_frame)
        m_frame->SetLabel(title);
}

} // namespace skevora
