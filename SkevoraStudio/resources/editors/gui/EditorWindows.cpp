/*
 * Puts wxWidgets documents and views around the toolkit-free resource documents: tables in a grid,
 * the procedure's text and the bitmap. Two factories choose the pair by document kind. The view
 * exists before its document opens, so it first makes an empty child frame and is filled by the
 * update that a successful opening sends. Later edits go from the windows into the core document,
 * whose hint and title callbacks refresh the grid and the tab. Closing clears those callbacks and
 * withdraws the editor's menus while the document still exists.
 */
#include "SkevoraStudio/resources/editors/gui/EditorWindows.h"

#include <filesystem>
#include <memory>
#include <vector>

#include <wx/aui/tabmdi.h>
#include <wx/choicdlg.h>
#include <wx/grid.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "QeCellGrid/gui/EditGrid.h"
#include "QeLogging/AltTrace.h"
#include "QeHmiModel/PageSet.h"
#include "QeShell/gui/DocWindows.h"
#include "QeShell/gui/FrameworkApp.h"
#include "SkevoraStudio/resources/editors/core/BmpDoc.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"
#include "SkevoraStudio/resources/editors/core/EnumDoc.h"
#include "SkevoraStudio/resources/editors/core/ExpressionsDoc.h"
#include "SkevoraStudio/resources/editors/core/FontStylesDoc.h"
#include "SkevoraStudio/resources/editors/core/ImgListDoc.h"
#include "SkevoraStudio/resources/editors/core/STDoc.h"
#include "SkevoraStudio/resources/editors/core/SetsDoc.h"
#include "SkevoraStudio/resources/editors/core/StringDoc.h"
#include "SkevoraStudio/resources/editors/core/VarDialogs.h"
#include "SkevoraStudio/resources/editors/core/VarsDoc.h"
#include "SkevoraStudio/resources/editors/gui/VarDialogWindows.h"
#include "SkevoraStudio/resources/gui/DialogService.h"
#include "SkevoraStudio/resources/gui/ValueDialogs.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/DocTemplates.h"
#include "SkevoraStudio/shell/core/DragPayloads.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/gui/ClipboardBridge.h"
#include "os/gui/WxDC.h"
#include "text/core/SourceLanguages.h"
#include "text/gui/EditViewWnd.h"
#include "text/gui/ListingPrintout.h"
#include "text/model/ILPrintManager.h"

namespace skevora {
namespace {

// The designer's commands of the editors' menus.
enum EditorCommand : int {
    // These numbers arrive as the ids of menu events, so they must agree with the ids the document
    // menus carry.
    CMD_STRING_INSERT = 36021,
    CMD_STRING_REMOVE = 36022,
    CMD_VAR_INSERT = 36023,
    CMD_VAR_REMOVE = 36024,
    CMD_RECORD_INSERT = 36025,
    CMD_RECORD_REMOVE = 36026,
    CMD_VAR_GROUPS = 36034,
    CMD_MOVE_UP = 36084,
    CMD_MOVE_DOWN = 36085,
    CMD_ADD_LANGUAGE = 36143,
    CMD_REMOVE_LANGUAGE = 36144,
};

// The designer's command an event's id stands for: itself, or the host's number it was renumbered to.
int DesignerCommandOf(int id)
{
    // A command added to the enumeration has to be added here as well; otherwise its events map to
    // 0 and are passed on as not the editor's.
    static const int commands[] = {CMD_STRING_INSERT, CMD_STRING_REMOVE, CMD_VAR_INSERT,   CMD_VAR_REMOVE,
                                   CMD_RECORD_INSERT, CMD_RECORD_REMOVE, CMD_VAR_GROUPS,   CMD_MOVE_UP,
                                   CMD_MOVE_DOWN,     CMD_ADD_LANGUAGE,  CMD_REMOVE_LANGUAGE};
    // HostCommandOf gives 0 for a command that was not renumbered. Without the test for 0, an
    // event with id 0 would match the first such command.
    for (int command : commands)
        if (id == command || (HostCommandOf(command) != 0 && id == HostCommandOf(command)))
            return command;
    return 0;
}

// The trace line of an editor shown (level 0x100): what the designer's checks wait for.
void TraceOpened(const wxString& title)
{
    AltTraceIn0(kTraceLevel, L"SkevoraStudio: editor opened: " + title.ToStdWstring());
}

// The editor's own popups ("&String", "V&ariables" ...) in the menu bar of the application's frame while its view is
// active, before the frame's "Window" menu (or "Help", or at the end); their commands reach the active child frame.
class CJoinedMenus {
public:
    // Covers a view that is destroyed without having been deactivated: its popups must not stay in
    // the bar.
    ~CJoinedMenus() { Leave(); }
    // Can be called repeatedly: the filling of a view and its activation both ask for it, and the
    // second call finds the menus in place and returns.
    void Join(unsigned templateId)
    {
        if (!m_menus.empty())
            return;
        wxMenuBar* bar = Bar();
        if (!bar)
            return;
        const Menu popups = OwnPopups(DocumentMenu(templateId));
        if (popups.empty())
            return;
        // With File, Edit, Window and Help in the bar, Window stands at 2. Two popups then go to 2
        // and 3, since the position counts up with each insert, and Window moves to 4.
        int at = bar->FindMenu("Window");
        if (at == wxNOT_FOUND)
            at = bar->FindMenu("Help");
        if (at == wxNOT_FOUND)
            at = int(bar->GetMenuCount());
        const int first = at;
        std::wstring titles;
        for (const MenuItem& popup : popups) {
            // Takes over one level: separators and plain commands. An item that is itself a popup
            // is left out.
            auto* menu = new wxMenu;
            for (const MenuItem& item : popup.items) {
                if (item.IsSeparator())
                    menu->AppendSeparator();
                else if (!item.IsPopup())
                    menu->Append(item.id, wxString(item.text));
            }
            // The bar owns the menu from here on. The pointer kept in the list serves only to find
            // the menu again when it is to be removed.
            bar->Insert(at++, menu, wxString(popup.text));
            m_menus.push_back(menu);
            titles += (titles.empty() ? L"" : L", ") + popup.text;
        }
        m_bar = bar;
        AltTraceIn0(kTraceLevel, L"SkevoraStudio: editor menus: " + titles + L" at " + std::to_wstring(first) +
                                     L" of " + std::to_wstring(bar->GetMenuCount()));
    }
    void Leave()
    {
        if (m_menus.empty())
            return;
        // A frame on its way out takes its menu bar and our menus with it.
        if (m_bar == Bar()) {
            // Each menu is looked up by its pointer and not by the position it was inserted at,
            // because the bar may have gained or lost other menus since.
            for (wxMenu* menu : m_menus)
                for (size_t i = 0; i < m_bar->GetMenuCount(); ++i)
                    if (m_bar->GetMenu(i) == menu) {
                        // Remove hands the menu's ownership back, so it has to be deleted here.
                        delete m_bar->Remove(i);
                        break;
                    }
            AltTraceIn0(kTraceLevel, L"SkevoraStudio: editor menus: none");
        }
        // Cleared even if the bar is a different one or gone. The menus went with the old bar
        // then, and their pointers may only be forgotten, not used.
        m_menus.clear();
        m_bar = nullptr;
    }

private:
    static wxMenuBar* Bar()
    {
        // Null without an application, without a frame as top window, and while that frame is
        // being deleted. Callers take null as no bar to work on.
        auto* frame = wxTheApp ? dynamic_cast<wxFrame*>(wxTheApp->GetTopWindow()) : nullptr;
        return frame && !frame->IsBeingDeleted() ? frame->GetMenuBar() : nullptr;
    }

    wxMenuBar* m_bar = nullptr;
    std::vector<wxMenu*> m_menus;
};

unsigned TemplateIdOf(int kind)
{
    // A kind without a template gives 0 here.
    const DocTemplateSpec* spec = SpecOfKind(kind);
    return spec ? spec->resourceId : 0;
}

// The child frame of a document: a tab of the host's MDI frame, or a frame of its own outside one.
wxWindow* MakeChildFrame(wxDocument* document, wxView* view, const wxString& title)
{
    // In the tabbed case the frame becomes a page of the main window. Without that window the
    // editor still works, in a frame of its own whose parent is the top window if that is a frame,
    // and otherwise none.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (auto* mdi = dynamic_cast<wxAuiMDIParentFrame*>(top))
        return new qe::shell::CFrameworkChildFrame(document, view, mdi, title);
    return new wxDocChildFrame(document, view, dynamic_cast<wxFrame*>(top), wxID_ANY, title, wxDefaultPosition,
                               wxSize(900, 600));
}

// ---- the grid documents

std::unique_ptr<CGridDocument> MakeGridCore(int kind)
{
    // Null means that the kind has no grid editor. The two factories at the end use this answer to
    // tell whether a kind is known.
    CEditorHost& host = DesignerEditorHost();
    switch (kind) {
    case DOCKIND_STRINGTABLE: return std::make_unique<CStringDoc>(host);
    case RESKIND_ENUM: return std::make_unique<CEnumDoc>(host);
    case RESKIND_IMAGELIST: return std::make_unique<CImgListDoc>(host);
    case RESKIND_SET: return std::make_unique<CSetsDoc>(host);
    case DOCKIND_FONTSTYLES: return std::make_unique<CFontStylesDoc>(host);
    case DOCKIND_EXPRESSIONS: return std::make_unique<CExpressionsDoc>(host);
    // Both lists share one class; the path it is opened with decides between them.
    case DOCKIND_GLOBALVARS:
    case DOCKIND_LOCALVARS: return std::make_unique<CVarsDoc>(host);
    default: return nullptr;
    }
}

const wchar_t* ClassNameOf(int kind)
{
    const DocTemplateSpec* spec = SpecOfKind(kind);
    return spec ? spec->docClass : L"";
}

// What the editors' wx documents share: a document opened by pseudo path (nothing is read or written there), whose
// views fill themselves once the toolkit-free document has opened, listed by the application object.
class CEditorDocumentBase : public wxDocument, public IDesignerDocument {
public:
    // These documents show something that already exists in the project, so there is no new one to
    // start. The procedure overrides this.
    bool OnNewDocument() override { return false; }
    bool OnOpenDocument(const wxString& path) override
    {
        // The path is set without telling the views, as there is nothing to show yet; they are
        // updated further down, after the core has opened. If the core refuses the path, the views
        // stay unfilled.
        SetFilename(path, false);
        if (!OpenCore(path.ToStdWstring()))
            return false;
        SetTitle(CoreTitle());
        // The views were made before the opening: they fill themselves now.
        UpdateAllViews();
        return true;
    }
    // There is no file behind a pseudo path. Save is overridden and does not come through here.
    bool OnSaveDocument(const wxString&) override { return false; }
    // File > Save (Ctrl+S) and Save As: the document's changes go into the page project, which is saved (the pseudo
    // path names no file to write; wx would offer it in a file dialog).
    bool Save() override { return SaveModified() && DesignerEditorHost().SaveProject(); }
    bool SaveAs() override { return Save(); }
    // Closing commits: the grid editors never ask.
    bool OnSaveModified() override { return SaveModified(); }
    void Modify(bool modified) override { SetModifiedFlag(modified); }
    void CloseDocument() override
    {
        // The qualified call passes over an overridden Close, so the procedure's question to the
        // user is not asked on this way. wxDocument::Close still calls OnSaveModified, which
        // commits the changes, and the views go only if that succeeded.
        if (wxDocument::Close())
            DeleteAllViews();
    }
    // Hands out the views that implement the designer's interface and leaves out the others. In
    // this program part that is the procedure's view, so a grid or a bitmap document may well give
    // an empty list.
    std::vector<IDesignerView*> GetViews() const override
    {
        std::vector<IDesignerView*> views;
        for (wxView* view : wxDocument::GetViewsVector())
            if (auto* designer = dynamic_cast<IDesignerView*>(view))
                views.push_back(designer);
        return views;
    }
    virtual std::wstring CoreTitle() const = 0;

protected:
    virtual bool OpenCore(const std::wstring& path) = 0;
};

// What the editors' views share: a child frame made at creation, filled at the first update (after the document
// opened), destroyed with the view; the main frame told of both.
class CEditorViewBase : public wxView {
public:
    // The document has not been opened at this point, so the title is provisional and no control
    // is made that would need its data.
    bool OnCreate(wxDocument* document, long flags) override
    {
        if (!wxView::OnCreate(document, flags))
            return false;
        m_frame = MakeChildFrame(document, this, document->GetTitle());
        SetFrame(m_frame);
        return true;
    }
    void OnUpdate(wxView*, wxObject*) override
    {
        // Later updates do nothing: the contents are kept current by the core's callbacks. The
        // flag is set before Fill, so an update raised while filling cannot build the controls
        // twice.
        if (m_filled || !m_frame)
            return;
        m_filled = true;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        Fill(*sizer);
        m_frame->SetSizer(sizer);
        // The cast holds because the factory makes no document that is not derived from this base.
        const std::wstring title = static_cast<CEditorDocumentBase*>(GetDocument())->CoreTitle();
        m_frame->SetLabel(title);
        m_frame->Layout();
        m_frame->Show();
        // Comes after Show, because setting the focus and reading the grid's place on the screen
        // need a visible window.
        Shown();
        DesignerEditorHost().SendToFrame(WM_HMI_DOC_MODIFIED, m_templateId, 0);
        TraceOpened(title);
        // The new tab is the active one: its menus join now (its activation came before it was filled).
        m_menus.Join(m_templateId);
    }
    void OnDraw(wxDC*) override {}
    void OnActivateView(bool activate, wxView*, wxView*) override
    {
        // An activation before the filling is ignored; OnUpdate joins the menus itself in that
        // case. A deactivation takes them out whether the view was filled or not.
        if (activate && m_filled && m_frame)
            m_menus.Join(m_templateId);
        else if (!activate)
            m_menus.Leave();
    }
    bool OnClose(bool deleteWindow) override
    {
        if (!wxView::OnClose(deleteWindow))
            return false;
        // The order counts: the view is deactivated and its menus are withdrawn first, then Detach
        // cuts the links to the document, which still needs both the frame and the document alive.
        // The frame goes last.
        Activate(false);
        m_menus.Leave();
        Detach();
        // wx passes false when the window is already on its way out, and then it must not be
        // destroyed a second time. A top-level window is deleted only at idle time, so the
        // pointers are cleared at once and late calls find null.
        if (deleteWindow && m_frame) {
            m_frame->Destroy();
            m_frame = nullptr;
            SetFrame(nullptr);
        }
        DesignerEditorHost().SendToFrame(WM_HMI_VIEW_DESTROYED, 0, 0);
        return true;
    }

protected:
    explicit CEditorViewBase(unsigned templateId) : m_templateId(templateId) {}
    // The view's windows into the frame's sizer; what follows their showing; what the closing lets go.
    virtual void Fill(wxBoxSizer& sizer) = 0;
    virtual void Shown() {}
    virtual void Detach() {}
    // The title listener of a toolkit-free document: the tab and the wx document follow it.
    std::function<void(const std::wstring&)> TitleFollower()
    {
        return [this](const std::wstring& title) {
            AltTraceIn0(kTraceLevel, L"SkevoraStudio: editor title: " + title);
            if (m_frame)
                m_frame->SetLabel(title);
            if (GetDocument())
                GetDocument()->SetTitle(title);
        };
    }

    // Null before OnCreate and again after the closing, which is why the methods test it.
    wxWindow* m_frame = nullptr;

private:
    unsigned m_templateId;
    bool m_filled = false;
    CJoinedMenus m_menus;
};
class CEditorGridDocument : public CEditorDocumentBase {
public:
    explicit CEditorGridDocument(int kind) : m_kind(kind), m_core(MakeGridCore(kind)) {}

    int Kind() const { return m_kind; }
    // Dereferences without a check, so the document may be made only for a kind that has a grid;
    // the factory makes sure of that. The overrides below test the pointer themselves.
    CGridDocument& Core() { return *m_core; }

    bool IsModified() const override { return m_core && m_core->IsModified(); }
    std::wstring GetPathName() const override { return m_core ? m_core->GetPathName() : std::wstring(); }
    void SetModifiedFlag(bool modified) override
    {
        if (m_core)
            m_core->SetModifiedFlag(modified);
    }
    // No core means nothing to commit and counts as success, so the closing is not held up.
    bool SaveModified() override { return !m_core || m_core->SaveModified(); }
    std::wstring ClassName() const override { return ClassNameOf(m_kind); }
    std::wstring CoreTitle() const override { return m_core ? m_core->GetTitle() : std::wstring(); }

protected:
    bool OpenCore(const std::wstring& path) override { return m_core && m_core->OnOpenDocument(path); }

private:
    int m_kind;
    std::unique_ptr<CGridDocument> m_core;
};

// The grid's columns of a document kind (after the document opened: the variables' kind, the sets' layout and the
// font styles' languages decide them) and its margin.
std::vector<EG_COLUMN> ColumnsOf(int kind, CGridDocument& core, int& margin)
{
    margin = 0;
    switch (kind) {
    case DOCKIND_STRINGTABLE:
        return {{200, 30, 0, 0, EG_TYC_TEXT, 5036, L"ID"}, {300, 70, 0, 0, EG_TYC_TEXT, 5037, L"Caption"}};
    case RESKIND_ENUM:
        return {{80, 10, 0, 0, EG_TYC_TEXT, 5017, L"Value"}, {300, 255, 0, 0, EG_TYC_TEXT, 5283, L"Description"}};
    case RESKIND_IMAGELIST:
        return {{80, 10, 0, 0, EG_TYC_TEXT, 5173, L"Init Value"},
                {80, 10, 0, 0, EG_TYC_TEXT, 5022, L"End Value"},
                {300, 30, 0, 0, EG_TYC_ENUM, 5023, L"Bitmap"}};
    case DOCKIND_EXPRESSIONS:
        margin = 35;
        return {{150, 100, 0, 0, EG_TYC_TEXT, 5055, L"Expression ID"},
                {450, 400, 0, 0, EG_TYC_TEXT, 5056, L"Expression"},
                {150, 10, 1, 0, EG_TYC_TEXT, 5057, L"Result data type"}};
    case DOCKIND_FONTSTYLES: {
        margin = 35;
        auto& styles = static_cast<CFontStylesDoc&>(core);
        std::vector<EG_COLUMN> columns{{150, 100, 0, 0, EG_TYC_TEXT, 5163, L"Name"},
                                       {150, 100, 0, 0, EG_TYC_SUGGEST, 5041, L"Default font"}};
        // Shared by the calls and refilled by each, because a column holds just the pointer to its
        // caption.
        static std::vector<std::wstring> names; // the captions live as long as the grid reads them
        names.clear();
        for (std::int32_t id : styles.LanguageColumns())
            names.push_back(styles.LanguageName(id));
        // A loop of its own, started when names has its final length. Adding to the vector may
        // move the strings, and pointers taken from them earlier would then dangle.
        for (const std::wstring& name : names)
            columns.push_back({150, 100, 0, 0, EG_TYC_SUGGEST, 0, name.c_str()});
        return columns;
    }
    case RESKIND_SET: {
        margin = 35;
        // The column numbers that result here are the ones SetCellButton switches on, so a change
        // in the order of columns must be made in both places. For example, Format is column 1 and
        // Visible column 5 in the default layout, while Visible is column 1 for strings.
        switch (static_cast<CSetsDoc&>(core).Layout()) {
        case SetLayoutKind::Array:
            return {{200, 255, 0, 0, EG_TYC_TEXTBTN, 5171, L"Array"},
                    {100, 20, 0, 1, EG_TYC_TEXT, 5033, L"Offset"},
                    {100, 20, 0, 1, EG_TYC_TEXT, 5034, L"#Elements"}};
        case SetLayoutKind::Strings:
            return {{200, 255, 0, 0, EG_TYC_TEXTBTN, 5032, L"Strings"},
                    {100, 255, 0, 0, EG_TYC_TEXTBTN, 5030, L"Visible"}};
        default:
            return {{200, 255, 0, 0, EG_TYC_TEXTBTN, 5025, L"Variable/Parameter"},
                    {100, 20, 0, 0, EG_TYC_TEXTBTN, 5026, L"Format"},
                    {100, 20, 0, 0, EG_TYC_ENUM, 5027, L"Text align"},
                    {100, 255, 0, 0, EG_TYC_TEXTBTN, 5028, L"Min"},
                    {100, 255, 0, 0, EG_TYC_TEXTBTN, 5029, L"Max"},
                    {100, 255, 0, 0, EG_TYC_TEXTBTN, 5030, L"Visible"},
                    {100, 255, 0, 0, EG_TYC_TEXTBTN, 5031, L"Selectable"}};
        }
    }
    case DOCKIND_GLOBALVARS:
    case DOCKIND_LOCALVARS: {
        margin = 35;
        // Indexed by the numeric value of VarColumnKind, so the entries must stay in the order of
        // that enumeration. The document tells which kinds are shown and in what order, and the
        // loop below copies just those.
        static const EG_COLUMN byKind[] = {
            {120, 20, 0, 0, EG_TYC_TEXT, 5163, L"Name"},          {80, 30, 0, 0, EG_TYC_TEXTBTN, 5165, L"Type"},
            {70, 20, 0, 0, EG_TYC_BTN, 5167, L"Address"},         {90, 50, 0, 0, EG_TYC_ENUM, 5169, L"Group"},
            {70, 10, 0, 0, EG_TYC_BTN, 5171, L"Array"},           {70, 50, 0, 0, EG_TYC_PERCELL, 5173, L"Init value"},
            {90, 50, 0, 0, EG_TYC_ENUM, 5175, L"Attribute"},      {300, 200, 0, 0, EG_TYC_TEXT, 5177, L"Description"}};
        std::vector<EG_COLUMN> columns;
        for (VarColumnKind k : static_cast<CVarsDoc&>(core).Columns())
            columns.push_back(byKind[int(k)]);
        return columns;
    }
    default:
        return {};
    }
}

// Shows one of the grid documents, with the kind deciding on the columns, the commands and the
// extra bar for sets. It does not follow its own commands by hand: most changes come back as hints
// from the core, and the number of grid rows is then brought in line with the document.
class CEditorGridView : public CEditorViewBase, public CEditGridViewIntf {
public:
    explicit CEditorGridView(unsigned templateId) : CEditorViewBase(templateId) {}

protected:
    void Fill(wxBoxSizer& sizer) override
    {
        auto* doc = static_cast<CEditorGridDocument*>(GetDocument());
        // Added to the sizer before the grid, and so placed above it.
        if (doc->Kind() == RESKIND_SET)
            sizer.Add(MakeSetBar(), 0, wxEXPAND);
        // The view is made known before the grid is built, so that notifications during the
        // building already find their receiver.
        m_grid.SetViewIntf(this);
        BuildGrid();
        // Only now, because the window that receives the drops comes into being when BuildGrid
        // creates the grid.
        if (doc->Kind() == RESKIND_SET)
            AcceptSetDrops();
        sizer.Add(m_grid.GetWindow(), 1, wxEXPAND);
        // Set after the grid exists, since a hint works on its rows at once. Both callbacks refer
        // to this view and are cleared in Detach.
        doc->Core().onUpdate = [this](EditorHint hint, int row) { OnHint(hint, row); };
        doc->Core().onTitle = TitleFollower();
        // Commands are bound at the frame, where those of the menu bar and those of the grid's
        // context menu both arrive. The keys are bound at the grid, which has the focus.
        m_frame->Bind(wxEVT_MENU, &CEditorGridView::OnCommand, this);
        m_frame->Bind(wxEVT_UPDATE_UI, &CEditorGridView::OnUpdateCommand, this);
        m_grid.GetWindow()->Bind(wxEVT_KEY_DOWN, &CEditorGridView::OnKey, this);
    }
    void Shown() override
    {
        m_grid.GetWindow()->SetFocus();
        // The frame's window outlives the view by an idle time: the calls after a resize ask whether it still is.
        std::weak_ptr<bool> alive = m_alive;
        wxGrid* grid = m_grid.GetWindow();
        grid->Bind(wxEVT_SIZE, [this, alive, grid](wxSizeEvent& event) {
            // Lets the grid do its own handling of the new size. The trace is put off with
            // CallAfter so that it reads the sizes that result from it.
            event.Skip();
            if (alive.lock())
                grid->CallAfter([this, alive] {
                    // Asked a second time because the view may have been closed between the size
                    // event and this delayed call.
                    if (alive.lock())
                        TraceGrid();
                });
        });
        TraceGrid();
    }
    void Detach() override
    {
        // The single strong reference goes, so the weak ones held by the size handler and the drop
        // target expire. Their windows live a little longer than the view and would otherwise call
        // into it.
        m_alive.reset();
        Doc().Core().onUpdate = nullptr;
        Doc().Core().onTitle = nullptr;
    }

public:
    // ---- grid notifications
    int GetCellTextColor(int, int col, qe::COLORREF& colour) override
    {
        // The result type of an expression is drawn in grey. The answer 0 leaves the colour
        // argument untouched and the grid's own colour in force.
        if (Doc().Kind() != DOCKIND_EXPRESSIONS || col != CExpressionsDoc::ColType)
            return 0;
        colour = qe::RGB(128, 128, 128);
        return 1;
    }
    int OnCellDblClick(int row, int col) override
    {
        // The cursor moves first, because the edit mode opens on the cell that holds it. A cell
        // that may not be edited is left alone, and the click still counts as handled.
        if (Doc().Core().AllowEdit(row, col)) {
            m_grid.Move(row, col);
            m_grid.EditMode(true);
        }
        return 1;
    }
    int OnHeaderClick(int col) override
    {
        CGridDocument& core = Doc().Core();
        switch (Doc().Kind()) {
        case DOCKIND_STRINGTABLE:
            // The string table is sorted by the grid, with the direction kept here; the other
            // kinds sort in their document. A first click on column 0 sorts ascending, a second
            // one descending, and a click on column 1 starts ascending again.
            m_descending = col == m_sortedColumn ? !m_descending : false;
            m_sortedColumn = col;
            m_grid.SortByColumn(col, m_descending);
            return 1;
        case RESKIND_ENUM: static_cast<CEnumDoc&>(core).SortByColumn(col); break;
        case RESKIND_IMAGELIST: static_cast<CImgListDoc&>(core).SortByColumn(col); break;
        case DOCKIND_GLOBALVARS:
        case DOCKIND_LOCALVARS: static_cast<CVarsDoc&>(core).SortByColumn(col); break;
        default: break;
        }
        // A document that sorted itself has changed the order beneath the grid, so all rows are
        // drawn again.
        m_grid.Update(-1, -1);
        return 1;
    }
    // The variables' cell buttons: the type list, the address, the size and the init value dialogs; true when the
    // dialog ended with OK.
    int OnCellButton(int row, int col) override
    {
        const int kind = Doc().Kind();
        if (kind == RESKIND_SET)
            return SetCellButton(row, col);
        if (kind != DOCKIND_GLOBALVARS && kind != DOCKIND_LOCALVARS)
            return 0;
        auto& vars = static_cast<CVarsDoc&>(Doc().Core());
        CPlcVar* variable = vars.Variable(row);
        // The button may be pressed on a row that has no variable; there is nothing to open then.
        if (!variable)
            return 0;
        bool done = false;
        switch (vars.KindOf(col)) {
        case VarColumnKind::Type: {
            CDlgVarTypes dialog(m_frame, DesignerEditorHost().PageManager(), variable->GetTypeName());
            // Three conditions in a row: OK, a type actually chosen, and the document accepting
            // it. If one fails, the cell counts as unchanged.
            done = dialog.ShowModal() == wxID_OK && !dialog.Type().empty() &&
                   vars.SetElemS(row, col, dialog.Type(), 1) != 0;
            break;
        }
        case VarColumnKind::Address: {
            CDlgVarAddr dialog(m_frame, *variable);
            done = dialog.ShowModal() == wxID_OK;
            break;
        }
        case VarColumnKind::Size: {
            CDlgVarSize dialog(m_frame, *variable);
            done = dialog.ShowModal() == wxID_OK;
            break;
        }
        case VarColumnKind::InitValue: {
            CDlgVarInit dialog(m_frame, *variable);
            done = dialog.ShowModal() == wxID_OK;
            break;
        }
        default:
            return 0;
        }
        // A cancelled dialog ends here, so it neither marks the document nor redraws the row.
        if (!done)
            return 0;
        // The address, size and init value dialogs are given the variable itself and do not pass
        // through SetElemS, so the document is marked as modified here. The whole row is redrawn,
        // since one choice can show in several cells.
        vars.SetModifiedFlag(true);
        m_grid.Update(row, -1);
        return 1;
    }
    int OnCellRightClick(int, int) override
    {
        wxMenu menu;
        for (const auto& [id, text] : ContextCommands())
            menu.Append(id, text);
        // The menu may live on the stack because PopupMenu returns only after it has closed. A
        // chosen command travels up from the grid's window to the frame and ends in OnCommand,
        // like one from the menu bar.
        if (menu.GetMenuItemCount() > 0)
            m_grid.GetWindow()->PopupMenu(&menu);
        return 1;
    }

private:
    CEditorGridDocument& Doc() { return *static_cast<CEditorGridDocument*>(GetDocument()); }

    // Where the grid stands and how many rows it shows, for the checks that drive it from outside (trace level
    // 0x100): the screen place of its window, the header's and a row's height, the margin and the columns' widths.
    void TraceGrid()
    {
        wxGrid* grid = m_grid.GetWindow();
        // A hidden grid has no place on the screen that would be worth reporting.
        if (!grid || !grid->IsShownOnScreen())
            return;
        const wxPoint at = grid->GetScreenPosition();
        std::wstring widths;
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            widths += (col ? L"," : L"") + std::to_wstring(grid->GetColSize(col));
        AltTraceIn0(kTraceLevel, L"SkevoraStudio: editor grid: " + Doc().CoreTitle() + L": " +
                                     std::to_wstring(grid->GetNumberRows()) + L" rows at " + std::to_wstring(at.x) +
                                     L"," + std::to_wstring(at.y) + L" header " +
                                     std::to_wstring(grid->GetColLabelSize()) + L" row " +
                                     std::to_wstring(grid->GetDefaultRowSize()) + L" margin " +
                                     std::to_wstring(grid->GetRowLabelSize()) + L" columns " + widths);
    }

    // Serves the first building and every later change of columns, such as another set layout or
    // an added language. The columns are asked for anew each time, and the rows are then emptied
    // and counted again from the document.
    void BuildGrid()
    {
        int margin = 0;
        const std::vector<EG_COLUMN> columns = ColumnsOf(Doc().Kind(), Doc().Core(), margin);
        m_grid.SetCols(columns.data(), int(columns.size()));
        // The header, the margin and the window are made once, the first two before Create. Later
        // calls exchange only the columns and the rows.
        if (!m_created) {
            m_grid.AddHeader();
            if (margin)
                m_grid.AddMargin(margin);
            m_grid.Create(&Doc().Core(), m_frame);
            m_grid.EnableSelection(true);
            m_created = true;
        }
        m_grid.ResetContent();
        m_grid.InsertRows(Doc().Core().GetRecordNum());
    }

    void OnHint(EditorHint hint, int)
    {
        // The document has already changed when the hint arrives, so its count is the target and
        // the grid's count is what has to follow.
        const int rows = Doc().Core().GetRecordNum();
        switch (hint) {
        case EditorHint::StringAdded:
        case EditorHint::RecordAdded:
        case EditorHint::VariableAdded:
            // Works with the difference: with 5 rows in the grid and 6 records, one row is
            // inserted and the cursor goes to row 5, the last.
            m_grid.InsertRows(rows - m_grid.GetNumRows());
            m_grid.Move(rows - 1, 0);
            break;
        case EditorHint::StringRemoved:
        case EditorHint::RecordRemoved:
        case EditorHint::VariableRemoved:
            // Takes away as many rows as the grid has too many. Which record was removed does not
            // matter here, since the update below shows the document's data again in all the rows
            // that remain.
            m_grid.DeleteRows(m_grid.GetNumRows() - rows);
            break;
        case EditorHint::SetLayout:
            // Another layout means other columns, so adjusting the number of rows would not be
            // enough.
            BuildGrid();
            break;
        case EditorHint::SetType:
            RefreshSetBar();
            break;
        default:
            break;
        }
        m_grid.Update(-1, -1);
        TraceGrid();
    }

    std::vector<std::pair<int, wxString>> ContextCommands() const
    {
        switch (static_cast<const CEditorGridDocument*>(GetDocument())->Kind()) {
        case DOCKIND_STRINGTABLE: return {{CMD_STRING_INSERT, "&Insert..."}, {CMD_STRING_REMOVE, "&Remove"}};
        case DOCKIND_GLOBALVARS:
        case DOCKIND_LOCALVARS: return {{CMD_VAR_INSERT, "&Insert..."}, {CMD_VAR_REMOVE, "&Remove"}};
        case RESKIND_ENUM:
            return {{CMD_RECORD_INSERT, "&Insert..."}, {CMD_RECORD_REMOVE, "&Remove"}, {CMD_MOVE_UP, "Move up"},
                    {CMD_MOVE_DOWN, "Move down"}};
        case DOCKIND_FONTSTYLES:
            return {{CMD_RECORD_INSERT, "&New font style"}, {CMD_RECORD_REMOVE, "&Delete font style"}};
        case DOCKIND_EXPRESSIONS:
            return {{CMD_RECORD_INSERT, "&New expression..."}, {CMD_RECORD_REMOVE, "&Delete expression"}};
        default: return {{CMD_RECORD_INSERT, "&Insert..."}, {CMD_RECORD_REMOVE, "&Remove"}};
        }
    }

    void OnKey(wxKeyEvent& event)
    {
        // Alt and Ctrl keys are the menus' (Alt+S opens the "String" menu, Ctrl+S saves): they neither type into
        // a cell nor open its editor.
        if (event.HasModifiers()) {
            event.Skip();
            return;
        }
        // The grid gets the key before the Delete check below, and what it uses itself goes no
        // further.
        if (m_grid.ProcessKey(event.GetKeyCode()))
            return;
        // While a cell is being edited, Delete belongs to the text in it and must not remove the
        // record. Otherwise it runs the same command as the menu, under the number that fits the
        // document kind.
        if (event.GetKeyCode() == WXK_DELETE && !m_grid.IsEditing()) {
            const int kind = Doc().Kind();
            Run(kind == DOCKIND_STRINGTABLE                                    ? CMD_STRING_REMOVE
                : kind == DOCKIND_GLOBALVARS || kind == DOCKIND_LOCALVARS ? CMD_VAR_REMOVE
                                                                               : CMD_RECORD_REMOVE);
            return;
        }
        event.Skip();
    }

    void OnCommand(wxCommandEvent& event)
    {
        const int command = DesignerCommandOf(event.GetId());
        // An id that is not the editor's, or a command this kind does not have, is skipped and so
        // goes on to the handlers further up.
        if (!command || !Run(command))
            event.Skip();
    }

    void OnUpdateCommand(wxUpdateUIEvent& event)
    {
        const int command = DesignerCommandOf(event.GetId());
        if (!command) {
            event.Skip();
            return;
        }
        event.Enable(Enabled(command));
    }

    // Whether a command of the editor's menu can run now.
    bool Enabled(int command)
    {
        // The general rule is that inserting is possible at any time and removing needs at least
        // one row. The cases below depart from it where a kind has more conditions.
        const int rows = Doc().Core().GetRecordNum();
        const bool remove = command == CMD_RECORD_REMOVE || command == CMD_VAR_REMOVE || command == CMD_STRING_REMOVE;
        switch (Doc().Kind()) {
        case RESKIND_ENUM:
            // Moving is switched off during a cell edit, because the row being edited would change
            // its place under the open editor.
            if (command == CMD_MOVE_UP || command == CMD_MOVE_DOWN)
                return !m_grid.IsEditing();
            return !remove || rows > 0;
        case RESKIND_SET: {
            const CPageSet* set = SetsDoc().Set();
            // An array set describes one array with its offset and size, so it has no records to
            // insert or remove. The pointer is tested because the document may have no set.
            return set && !set->IsArray() && (!remove || rows > 0);
        }
        case DOCKIND_STRINGTABLE:
            // Enabled even for an empty table; Run does nothing when no row is selected.
            return true;
        default:
            return !remove || rows > 0;
        }
    }

    // Carries out a command of the editor's menu; false for one it does not have.
    bool Run(int command)
    {
        CGridDocument& core = Doc().Core();
        // Read once, before a command changes the rows. It is negative when nothing is selected.
        const int row = m_grid.SelectedRow();
        auto error = [](unsigned id) {
            DesignerEditorHost().MessageBox(DesignerEditorHost().Text(id), kMbOk | kMbIconError);
        };
        switch (Doc().Kind()) {
        case DOCKIND_STRINGTABLE: {
            auto& doc = static_cast<CStringDoc&>(core);
            // The string commands and the general record commands lead to the same action, so
            // either set of menu numbers works. The variables do the same.
            if (command == CMD_STRING_INSERT || command == CMD_RECORD_INSERT) {
                if (!doc.Insert())
                    error(IDS_INSERT_STRING_ERROR);
            } else if (command == CMD_STRING_REMOVE || command == CMD_RECORD_REMOVE) {
                // No selection is not an error and gives no message; a refused removal of a
                // selected row does.
                if (row >= 0 && !doc.Remove(row))
                    error(IDS_REMOVE_STRING_ERROR);
            } else {
                return false;
            }
            return true;
        }
        case DOCKIND_GLOBALVARS:
        case DOCKIND_LOCALVARS: {
            auto& doc = static_cast<CVarsDoc&>(core);
            if (command == CMD_VAR_INSERT || command == CMD_RECORD_INSERT) {
                doc.Insert();
            } else if (command == CMD_VAR_REMOVE || command == CMD_RECORD_REMOVE) {
                doc.Remove(row);
            } else if (command == CMD_VAR_GROUPS && doc.IsGlobal()) {
                // Closes an open cell editor first, as the list of groups it might be showing is
                // about to change.
                m_grid.EditMode(false);
                CDlgVarGroup dialog(m_frame, doc.Groups());
                if (dialog.ShowModal() == wxID_OK) {
                    // The groups reach the document only after OK; until then the dialog's list
                    // stands apart from it.
                    doc.SetGroups(dialog.Groups());
                    m_grid.Update(-1, -1);
                }
            } else {
                return false;
            }
            return true;
        }
        case RESKIND_ENUM: {
            auto& doc = static_cast<CEnumDoc&>(core);
            // Stays at -1 for an insert or a removal, so that only a move carries the cursor
            // along.
            int moved = -1;
            if (command == CMD_RECORD_INSERT) {
                if (!doc.Insert())
                    error(IDS_INSERT_ENUM_ERROR);
            } else if (command == CMD_RECORD_REMOVE) {
                doc.Remove(row);
            } else if (command == CMD_MOVE_UP || command == CMD_MOVE_DOWN) {
                m_grid.EditMode(false);
                // The document answers with the record's new row, or with a negative number if it
                // could not be moved.
                moved = command == CMD_MOVE_UP ? doc.MoveUp(row) : doc.MoveDown(row);
            } else {
                return false;
            }
            m_grid.Update(-1, -1);
            // The cursor follows the record, so pressing the command again moves the same record
            // further.
            if (moved >= 0)
                m_grid.Move(moved, 0);
            return true;
        }
        case RESKIND_IMAGELIST: {
            auto& doc = static_cast<CImgListDoc&>(core);
            if (command == CMD_RECORD_INSERT)
                doc.Insert();
            else if (command == CMD_RECORD_REMOVE)
                doc.Remove(row);
            else
                return false;
            return true;
        }
        case RESKIND_SET: {
            auto& doc = static_cast<CSetsDoc&>(core);
            // The new element goes after the selected row; with -1, no selection, it becomes the
            // first.
            if (command == CMD_RECORD_INSERT)
                doc.Insert(row);
            else if (command == CMD_RECORD_REMOVE)
                doc.Remove(row);
            else
                return false;
            return true;
        }
        case DOCKIND_EXPRESSIONS: {
            auto& doc = static_cast<CExpressionsDoc&>(core);
            if (command == CMD_RECORD_INSERT) {
                if (!doc.NewExpression())
                    error(IDS_INSERT_RECORD_ERROR);
                // A new record is the last one. The cursor goes to its first cell and the editor
                // opens, so the user can type over the name right away.
                m_grid.Move(core.GetRecordNum() - 1, 0);
                m_grid.EditMode(true);
            } else if (command == CMD_RECORD_REMOVE) {
                doc.DeleteExpression(row);
            } else {
                return false;
            }
            return true;
        }
        case DOCKIND_FONTSTYLES: {
            auto& doc = static_cast<CFontStylesDoc&>(core);
            if (command == CMD_RECORD_INSERT) {
                doc.NewFontStyle();
                m_grid.Move(core.GetRecordNum() - 1, 0);
                m_grid.EditMode(true);
            } else if (command == CMD_RECORD_REMOVE) {
                doc.DeleteFontStyle(row);
            } else if (command == CMD_ADD_LANGUAGE || command == CMD_REMOVE_LANGUAGE) {
                const bool add = command == CMD_ADD_LANGUAGE;
                // The pairs hold the name first and the id second. The names shown keep the order
                // of this list, so the index chosen in the dialog is also the index of the id.
                const auto languages = add ? doc.LanguagesToAdd() : doc.LanguagesToRemove();
                wxArrayString names;
                for (const auto& language : languages)
                    names.Add(wxString(language.first));
                wxSingleChoiceDialog dialog(m_frame, "", DesignerEditorHost().Text(add ? IDS_ADD_LANGUAGE
                                                                                        : IDS_REMOVE_LANGUAGE),
                                            names);
                // The empty list is tested before ShowModal, so no dialog without choices appears.
                // Nothing to choose and a cancelled dialog both count as handled.
                if (names.empty() || dialog.ShowModal() != wxID_OK || dialog.GetSelection() < 0)
                    return true;
                const std::int32_t id = languages[std::size_t(dialog.GetSelection())].second;
                // A negative answer means the document changed nothing. After a success the grid
                // is rebuilt, because every language is a column of its own.
                if ((add ? doc.AddLanguage(id) : doc.RemoveLanguage(id)) >= 0) {
                    BuildGrid();
                    m_grid.Update(-1, -1);
                    TraceGrid();
                }
            } else {
                return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    // ---- the sets' button bar
    wxWindow* MakeSetBar()
    {
        auto* bar = new wxPanel(m_frame);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        CEditorHost& host = DesignerEditorHost();
        (void)host;
        // One group: the toolkit cannot clear a radio button that stands alone, and showed both chosen. A refused
        // type change chooses the set's own type again.
        m_variant = new wxRadioButton(bar, 1, "VARIANT", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        m_strings = new wxRadioButton(bar, 2, "STRINGS");
        m_dynamic = new wxCheckBox(bar, 3, "Dynamic");
        m_array = new wxCheckBox(bar, 4, "Array");
        row->Add(m_variant, 0, wxALL, 8);
        row->Add(m_strings, 0, wxALL, 8);
        row->AddSpacer(60);
        row->Add(m_dynamic, 0, wxALL, 8);
        row->Add(m_array, 0, wxALL, 8);
        bar->SetSizer(row);
        // The bar is refreshed whether or not the type was changed: the click has already moved
        // the button, and a cancelled question has to move it back.
        m_variant->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetsDoc().ChangeType(L"VARIANT"); RefreshSetBar(); });
        m_strings->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetsDoc().ChangeType(L"STRINGS"); RefreshSetBar(); });
        m_dynamic->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SetsDoc().ToggleDynamic(); });
        // The same holds for the array box, which must show the set's state and not the click.
        m_array->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            SetsDoc().ToggleArray();
            RefreshSetBar();
        });
        // Called when all four controls exist, since it writes to each of them.
        RefreshSetBar();
        return bar;
    }
    // Valid only while the document kind is a set; the cast is not checked.
    CSetsDoc& SetsDoc() { return static_cast<CSetsDoc&>(Doc().Core()); }

    // The sets' cell buttons: the variable selection (with "None", or with expressions, TRUE and FALSE), the
    // resource strings, and the display format by the variable's type; true when a value was written.
    int SetCellButton(int row, int col)
    {
        CSetsDoc& doc = SetsDoc();
        CPageManager* manager = DesignerEditorHost().PageManager();
        // Goes in and out: it starts as the cell's text, so the dialog opens on the present
        // choice, and holds the new choice afterwards.
        std::wstring value;
        doc.GetElemS(row, col, value);
        SelectionHost host;
        // The frame returns the new variable as a number, which is turned back into a pointer and
        // owned from here on. The answer code is needed by the message but not read, as a missing
        // variable already shows as null.
        host.newVariable = [] {
            int answer = 0;
            return std::unique_ptr<CPlcVar>(reinterpret_cast<CPlcVar*>(DesignerEditorHost().SendToFrame(
                WM_HMI_NEW_VARIABLE, 0, reinterpret_cast<qe::LPARAM>(&answer))));
        };
        host.refreshVariables = [] { DesignerEditorHost().PostToFrame(WM_HMI_REFRESH_VARIABLES, 0, 0); };
        const SelVarOptions variableOrNone{true, false, false, false, false};
        const SelVarOptions variableOrValue{false, false, false, false, true};
        auto select = [&](const SelVarOptions& options) {
            return RunSelectVariable(m_frame, manager, nullptr, options, {}, host, value);
        };
        bool written = false;
        switch (doc.Layout()) {
        case SetLayoutKind::Array:
            // Only the array's name has a dialog; the offset and the number of elements are typed.
            written = col == 0 && select(variableOrNone) && doc.SetElemS(row, col, value, 1) != 0;
            break;
        case SetLayoutKind::Strings:
            if (col == 0)
                written = RunResourceString(m_frame, manager, value) && doc.SetElemS(row, col, value, 1) != 0;
            else if (col == 1)
                written = select(variableOrValue) && doc.SetElemS(row, col, value, 1) != 0;
            break;
        default:
            if (col == 0) {
                // Uses ApplyChosenName where the other columns use SetElemS, because a new
                // variable brings its format and alignment with it: an integer such as Counter
                // gets %d and Right.
                written = select(variableOrNone) && doc.ApplyChosenName(row, col, value);
            } else if (col == 3 || col == 4) {
                written = select(variableOrNone) && doc.SetElemS(row, col, value, 1) != 0;
            } else if (col == 5 || col == 6) {
                written = select(variableOrValue) && doc.SetElemS(row, col, value, 1) != 0;
            } else if (col == 1) {
                std::wstring name;
                // The format depends on the variable in column 0 of the same row. Without a name,
                // or without a project to look it up in, there is no type to offer formats for.
                doc.GetElemS(row, 0, name);
                if (name.empty() || !manager)
                    return 0;
                const std::wstring type = manager->GetVarType(name.c_str(), nullptr);
                bool chosen = false;
                // The type comes as text, so it is compared with the type names. Whatever is
                // neither of these two is offered the integer formats.
                if (type == CPlcType::GetTypeName(15))
                    chosen = RunRealFormat(m_frame, manager, value);
                else if (type == CPlcType::GetTypeName(17))
                    chosen = RunStringFormat(m_frame, value);
                else
                    chosen = RunIntegerFormat(m_frame, manager, false, value);
                // The value is written only after a choice, so a cancelled format dialog leaves
                // the cell as it was.
                written = chosen && doc.SetElemS(row, col, value, 1) != 0;
            }
            break;
        }
        if (written)
            m_grid.Update(-1, -1);
        return written ? 1 : 0;
    }

    // Variables (a data block's or a global of the project) and device parameters dropped from the panes join the
    // set after the selected row; anything else, and a stale or foreign handle, is refused.
    void AcceptSetDrops()
    {
        std::weak_ptr<bool> alive = m_alive;
        // The window takes over the drop target and keeps it until it is destroyed, which may be
        // after the view is gone. The function therefore holds a weak token and asks it before
        // touching the view.
        m_grid.GetWindow()->GetGridWindow()->SetDropTarget(new qe::CDropTarget(
            [this, alive](const std::shared_ptr<const qe::DataObject>& data, wxCoord, wxCoord, wxDragResult suggested) {
                if (!alive.lock() || !data || !SetsDoc().Set())
                    return wxDragNone;
                // An empty grid has no selected row to ask for; -1 puts the first element at row
                // 0.
                const int selected = m_grid.GetNumRows() > 0 ? m_grid.SelectedRow() : -1;
                int cursor = -1;
                bool dropped = false;
                // The variable is tried first and the parameter second. If neither handle leads to
                // a live object, the drop is refused.
                if (CPlcVar* variable = UsableVariableOf(*data, DesignerEditorHost().PageManager(), L""))
                    dropped = SetsDoc().DropVariable(*variable, selected, cursor);
                else if (CParameter* parameter = ParamOf(*data))
                    dropped = SetsDoc().DropParameter(*parameter, selected, cursor);
                else
                    return wxDragNone;
                // The cursor goes to the new element, so the next drop lands right below it.
                if (dropped && cursor >= 0)
                    m_grid.Move(cursor, 0);
                // A move is reported back as a copy: the set takes over a reference by name, and
                // the source must not remove its object because of that.
                return dropped ? (suggested == wxDragMove ? wxDragCopy : suggested) : wxDragNone;
            }));
    }
    // Copies the set's state into the four controls. In wx, SetValue on these controls sends no
    // event, so calling this from their own handlers does not start them again.
    void RefreshSetBar()
    {
        // Nothing to do before the bar has been made or while the document has no set.
        if (!m_variant || !SetsDoc().Set())
            return;
        const CPageSet& set = *SetsDoc().Set();
        if (set.GetType() == L"STRINGS")
            m_strings->SetValue(true);
        else
            m_variant->SetValue(true);
        m_dynamic->SetValue(set.IsDynamic());
        m_array->SetValue(set.IsArray());
        // A STRINGS set cannot be an array, so the box is greyed for it.
        m_array->Enable(set.GetType() != L"STRINGS");
    }

    CEditGrid m_grid{false};
    // A token for calls that may come after the view: this is the one strong reference, and Detach
    // or the view's destruction ends it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_created = false;
    // No column has been sorted yet; -1 matches no real column, so the first click on any of them
    // sorts ascending.
    int m_sortedColumn = -1;
    bool m_descending = false;
    wxRadioButton* m_variant = nullptr;
    wxRadioButton* m_strings = nullptr;
    wxCheckBox* m_dynamic = nullptr;
    wxCheckBox* m_array = nullptr;
};

// ---- the procedure

class CEditorSTDocument : public CEditorDocumentBase {
public:
    CSTDoc& Core() { return m_core; }
    // Unlike the other documents, a procedure can be started empty.
    bool OnNewDocument() override { return m_core.OnNewDocument(); }
    bool IsModified() const override { return m_core.IsModified(); }
    // Closed by the user, a modified text asks whether its changes are kept; a text with a reserved keyword stays
    // (the keyword is shown).
    bool Close() override { return m_core.QueryClose() && wxDocument::Close(); }

    std::wstring GetPathName() const override { return m_core.GetPathName(); }
    void SetModifiedFlag(bool modified) override { m_core.SetModifiedFlag(modified); }
    bool SaveModified() override { return m_core.SaveModified(); }
    std::wstring ClassName() const override { return L"CSTDoc"; }
    std::wstring CoreTitle() const override { return m_core.GetTitle(); }

protected:
    bool OpenCore(const std::wstring& path) override { return m_core.OnOpenDocument(path); }

private:
    CSTDoc m_core{DesignerEditorHost()};
};

// The procedure's text window: a drop of a PLC object inserts the name of the live object its handle names (a stale
// or foreign handle is refused); a drop of plain text is taken as the editor takes it.
class CProcedureWnd : public CEditViewWnd {
public:
    using CEditViewWnd::CEditViewWnd;
    std::optional<std::wstring> DroppedText(const qe::DataObject& data) override
    {
        // Once the data carries an object handle, its text is not considered. A copied variable
        // also brings its name as plain text, so falling back to it would insert the name of a
        // variable that no longer exists.
        if (data.GetHandle(qe::RegisterClipboardFormat(kClpPlcObj)))
            return CSTDoc::PlcObjectName(data);
        return CEditViewWnd::DroppedText(data);
    }
};

class CEditorSTView : public CEditorViewBase, public IDesignerView {
public:
    CEditorSTView() : CEditorViewBase(5117) {}
    std::wstring ClassName() const override { return L"CSTView"; }

protected:
    void Fill(wxBoxSizer& sizer) override
    {
        auto* doc = static_cast<CEditorSTDocument*>(GetDocument());
        m_window = new CProcedureWnd(m_frame);
        sizer.Add(m_window, 1, wxEXPAND);
        // ST colouring, without the WAITING extension.
        auto language = std::make_unique<CSTLanguage>();
        language->SetWaitExtension(false);
        // The language is told its view before the pointer is moved into that view; afterwards the
        // local pointer is empty.
        language->SetOwnerView(&m_window->View());
        m_window->View().SetLanguage(std::move(language));
        // The text belongs to the document and the window only attaches to it, which is why Detach
        // has to disconnect it again.
        m_window->AttachBuffer(&doc->Core().Buffer());
        // Needs the window just made; without one it returns at once.
        LoadFontSettings();
        doc->Core().onTitle = TitleFollower();
        // The host's Edit and File commands (undo, clipboard, find, print) reach the active procedure.
        m_frame->Bind(wxEVT_MENU, &CEditorSTView::OnCommand, this);
        m_frame->Bind(wxEVT_UPDATE_UI, &CEditorSTView::OnUpdateCommand, this);
    }
    void OnCommand(wxCommandEvent& event)
    {
        // After Detach the frame can live on for a moment and still receive commands, with no text
        // window left to carry them out.
        if (!m_window) {
            event.Skip();
            return;
        }
        auto* doc = static_cast<CEditorSTDocument*>(GetDocument());
        // The printed title is the procedure's, without the tab's mark of a modified text; the page project
        // names the project.
        std::wstring title = doc->CoreTitle();
        // Takes off just the one trailing mark, so an unmodified title passes unchanged.
        if (!title.empty() && title.back() == L'*')
            title.pop_back();
        CPageManager* manager = DesignerEditorHost().PageManager();
        // The project's file name without folder and extension. With no project open the name
        // stays empty, and printing still works.
        const std::wstring project =
            manager ? std::filesystem::path(manager->GetFullPrjName()).stem().wstring() : std::wstring();
        switch (event.GetId()) {
        case ID_FILE_PRINT: PrintListing(m_window, ProcedureListing(doc->Core().Buffer(), title, project), title); return;
        case ID_FILE_PRINT_PREVIEW:
            PreviewListing(m_window, ProcedureListing(doc->Core().Buffer(), title, project), title);
            return;
        case ID_FILE_PRINT_SETUP: RunPageSetup(m_window); return;
        default: break;
        }
        // Undo, clipboard and find are left to the text window; what it does not know either is
        // skipped on to the main frame.
        if (!m_window->DoCommand(event.GetId()))
            event.Skip();
    }
    void OnUpdateCommand(wxUpdateUIEvent& event)
    {
        const int id = event.GetId();
        // Printing is answered here and not by the text window, matching the split in OnCommand.
        // Other ids go to the window only if it says it answers them.
        if (id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW || id == ID_FILE_PRINT_SETUP)
            event.Enable(m_window != nullptr);
        else if (m_window && m_window->AnswersUpdate(id))
            m_window->UpdateCommand(event);
        else
            event.Skip();
    }
    void Shown() override { m_window->SetFocus(); }
    void Detach() override
    {
        // The listener is removed first, then the text is disconnected, and the pointer is dropped
        // last. The window itself remains until the frame is destroyed, and by then it must not
        // refer to the document's buffer.
        static_cast<CEditorSTDocument*>(GetDocument())->Core().onTitle = nullptr;
        if (m_window)
            m_window->View().DisconnectBuffer();
        m_window = nullptr;
    }

public:
    // The profile's text font (0x2B2D makes every procedure view read it again).
    void LoadFontSettings() override
    {
        const auto setting = ReadTextFontSetting();
        // Without a stored setting the window keeps the font it has.
        if (!setting || !m_window)
            return;
        qe::LOGFONT font;
        const int dpi = std::max(wxGetDisplayPPI().y, 72);
        // Converts tenths of a point to pixels, with 360 added to round to the nearest. 11 points
        // at 96 dpi give (110 * 96 + 360) / 720, which is 15. The minus sign asks for the height
        // of the characters and not of the whole line cell.
        font.lfHeight = -int((setting->tenthsOfPoint * dpi + 360) / 720);
        // Copies at most one character less than the array holds, so its last element stays free
        // for the terminator.
        setting->face.copy(font.lfFaceName, std::size(font.lfFaceName) - 1);
        m_window->View().SetTextFont(font);
        m_window->Refresh();
    }

private:
    CProcedureWnd* m_window = nullptr;
};

// ---- the bitmap

class CEditorBmpDocument : public CEditorDocumentBase {
public:
    CBmpDoc& Core() { return m_core; }
    bool IsModified() const override { return m_core.IsModified(); }
    std::wstring GetPathName() const override { return m_core.GetPathName(); }
    void SetModifiedFlag(bool modified) override { m_core.SetModifiedFlag(modified); }
    // A bitmap has no edits to commit, so closing is never held up here and Save goes straight on
    // to saving the project.
    bool SaveModified() override { return true; }
    std::wstring ClassName() const override { return L"CBmpDoc"; }
    std::wstring CoreTitle() const override { return m_core.GetTitle(); }

protected:
    bool OpenCore(const std::wstring& path) override { return m_core.OnOpenDocument(path); }

private:
    CBmpDoc m_core{DesignerEditorHost()};
};

class CBitmapCanvas : public wxScrolledWindow {
public:
    CBitmapCanvas(wxWindow* parent, CBmpDoc& doc) : wxScrolledWindow(parent), m_doc(doc)
    {
        // The paint handler covers the whole client area itself, so the background is not erased
        // beforehand, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetScrollRate(1, 1);
        // A placeholder: the real size is known only after the first drawing, which returns it.
        SetVirtualSize(1, 1);
        Bind(wxEVT_PAINT, &CBitmapCanvas::OnPaint, this);
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC paint(this);
        DoPrepareDC(paint);
        const wxSize client = GetClientSize();
        // At least one pixel each way, because the client area can shrink to nothing. The image
        // starts filled with the window's background colour, which the blend then reads.
        qe::PixelImage image(std::max(client.x, 1), std::max(client.y, 1), qe::PixelOf(ToColour(GetBackgroundColour())));
        // Drawn into pixels of ours (the alpha blend reads what is under it), then shown.
        qe::CWxDC dc(&image);
        if (m_doc.Bitmap()) {
            const qe::CSize scroll = DrawBitmapView(dc, *m_doc.Bitmap(), {client.x, client.y});
            // The size is set after the painting has ended, since changing the scroll range inside
            // a paint handler could move the contents being drawn. It is asked for only when it
            // differs from the present one.
            if (GetVirtualSize() != wxSize(scroll.cx, scroll.cy))
                CallAfter([this, scroll] { SetVirtualSize(scroll.cx, scroll.cy); });
        }
        // DoPrepareDC has shifted the origin by the scroll position, and the image covers just the
        // visible part. With the view scrolled down by 40 pixels it is drawn at y = 40, which is
        // the top edge of the window.
        paint.DrawBitmap(wxBitmap(qe::ToWxImage(image, qe::CRect(0, 0, image.width, image.height))),
                         CalcUnscrolledPosition(wxPoint(0, 0)));
    }
    static qe::COLORREF ToColour(const wxColour& c) { return qe::RGB(c.Red(), c.Green(), c.Blue()); }

    CBmpDoc& m_doc;
};

class CEditorBmpView : public CEditorViewBase {
public:
    CEditorBmpView() : CEditorViewBase(5126) {}

protected:
    void Fill(wxBoxSizer& sizer) override
    {
        // The canvas is owned by the frame and reads the bitmap from the document. No callback is
        // installed, so this view needs no Detach.
        sizer.Add(new CBitmapCanvas(m_frame, static_cast<CEditorBmpDocument*>(GetDocument())->Core()), 1, wxEXPAND);
    }
};

} // namespace

wxDocument* CreateEditorDocument(int kind)
{
    switch (kind) {
    case DOCKIND_PROCEDURE: return new CEditorSTDocument;
    case RESKIND_BITMAP: return new CEditorBmpDocument;
    // The core made here serves only to ask whether the kind has a grid and is dropped at once;
    // the document makes its own. A kind with no editor gives null.
    default: return MakeGridCore(kind) ? new CEditorGridDocument(kind) : nullptr;
    }
}

// Must know exactly the kinds the document factory knows, and pair them the same way: the views
// cast their document to the matching class without a check.
wxView* CreateEditorView(int kind)
{
    switch (kind) {
    case DOCKIND_PROCEDURE: return new CEditorSTView;
    case RESKIND_BITMAP: return new CEditorBmpView;
    default: return MakeGridCore(kind) ? new CEditorGridView(TemplateIdOf(kind)) : nullptr;
    }
}

std::shared_ptr<CILPrintManager> ProcedureListing(const CCrystalTextBuffer& buffer, const std::wstring& title,
                                                  const std::wstring& project)
{
    auto printer = std::make_shared<CILPrintManager>();
    std::wstring text;
    // Each line gets a line feed, the last one included. An empty buffer range gives an empty
    // text, and the listing is made all the same.
    for (int line = 0; line < buffer.GetLineCount(); ++line)
        text += buffer.GetLineText(line) + L"\n";
    printer->SetSource(text);
    printer->SetDocInfo(project, title, L"Procedure");
    return printer;
}

bool SetEditorDocumentPage(wxDocument* document, const std::wstring& page)
{
    // Page names matter to local variables and procedures alone. A grid of another kind falls
    // through to the second cast, which fails for it, and the answer is false, as it is for a null
    // document.
    if (auto* grid = dynamic_cast<CEditorGridDocument*>(document); grid && grid->Kind() == DOCKIND_LOCALVARS) {
        static_cast<CVarsDoc&>(grid->Core()).SetPageName(page);
        return true;
    }
    if (auto* procedure = dynamic_cast<CEditorSTDocument*>(document)) {
        procedure->Core().SetOwnerText(page);
        return true;
    }
    return false;
}

} // namespace skevora
