/*
 * Turns command ids into toolbar buttons and builds the panel that stacks an optional toolbar over
 * a notebook of tabs. A button's picture comes from wxWidgets' stock art or from a small SVG
 * drawing, and its help texts from one string resource split at the line break. The tab panel gets
 * its buttons by toolbar id, then takes pages one at a time. Adding a tab or resizing the notebook
 * queues a trace of the screen positions of tabs and tools, which runs once the current event is
 * done and the layout has settled.
 */
#include "SkevoraStudio/shell/gui/DesignerPanes.h"

#include <map>

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeLogging/AltTrace.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora {
namespace {
// Pixel size of both stock and drawn pictures. The drawings' coordinate space is spelled out as 16
// in Picture, so changing this constant scales them without redrawing.
constexpr int kIcon = 16;

// The designer's own pictures of its commands (16 x 16): the page, procedures, actions, the build and the target.
const std::map<int, const char*>& Pictures()
{
    // Built on the first call and kept for the program's life. The values are only the inner
    // elements, drawn in a 0 to 16 square; Picture adds the enclosing svg element.
    static const std::map<int, const char*> pictures = {
        {ID_INSERT_PAGE, R"(<rect x="2" y="2" width="10" height="12" fill="#fff" stroke="#4a5a6a"/>)"
                         R"(<rect x="4" y="4" width="6" height="3" fill="#6fa8dc"/><path d="M11 9 V15 M8 12 H14" )"
                         R"(stroke="#2e8b3e" stroke-width="2"/>)"},
        {ID_INSERT_MESSAGE_PAGE, R"(<rect x="2" y="3" width="10" height="8" rx="1" fill="#fff8d0" stroke="#8a6d1a"/>)"
                                 R"(<path d="M4 11 L4 14 L7 11" fill="#fff8d0" stroke="#8a6d1a"/>)"
                                 R"(<path d="M12 9 V15 M9 12 H15" stroke="#2e8b3e" stroke-width="2"/>)"},
        {ID_REMOVE_PAGE, R"(<rect x="2" y="2" width="10" height="12" fill="#fff" stroke="#4a5a6a"/>)"
                         R"(<path d="M8 9 L14 15 M14 9 L8 15" stroke="#c0392b" stroke-width="2"/>)"},
        {ID_INSERT_PROCEDURE, R"(<path d="M3 3 H11 M3 6 H9 M3 9 H11" stroke="#4a5a6a" stroke-width="1.4"/>)"
                              R"(<path d="M12 9 V15 M9 12 H15" stroke="#2e8b3e" stroke-width="2"/>)"},
        {ID_REMOVE_PROCEDURE, R"(<path d="M3 3 H11 M3 6 H9 M3 9 H11" stroke="#4a5a6a" stroke-width="1.4"/>)"
                              R"(<path d="M9 10 L14 15 M14 10 L9 15" stroke="#c0392b" stroke-width="2"/>)"},
        {ID_INSERT_ACTION, R"(<path d="M2 8 L9 2 V6 H12 V10 H9 V14 Z" fill="#f0a030" stroke="#8a5a10"/>)"
                           R"(<path d="M12 9 V15 M9 12 H15" stroke="#2e8b3e" stroke-width="2"/>)"},
        {ID_REMOVE_ACTION, R"(<path d="M2 8 L9 2 V6 H12 V10 H9 V14 Z" fill="#f0a030" stroke="#8a5a10"/>)"
                           R"(<path d="M9 10 L14 15 M14 10 L9 15" stroke="#c0392b" stroke-width="2"/>)"},
        {ID_GENERATE, R"(<path d="M5 4 L1 8 L5 12 M11 4 L15 8 L11 12" fill="none" stroke="#2d5f8b" stroke-width="1.8"/>)"
                      R"(<path d="M9 2 L7 14" stroke="#3c8f4a" stroke-width="1.6"/>)"},
        {ID_DOWNLOAD, R"(<rect x="2" y="11" width="12" height="4" rx="1" fill="#5a6b7d"/>)"
                      R"(<circle cx="12" cy="13" r="0.9" fill="#5fe07a"/>)"
                      R"(<path d="M8 1 V8 M4.5 5 L8 8.5 L11.5 5" fill="none" stroke="#3c8f4a" stroke-width="2"/>)"},
        {ID_GENERATE_RSM, R"(<rect x="3" y="2" width="10" height="12" fill="#e8d9b0" stroke="#7a6030"/>)"
                          R"(<path d="M8 2 V14" stroke="#7a6030" stroke-dasharray="1.5 1.5"/>)"
                          R"(<rect x="6.5" y="7" width="3" height="3" fill="#7a6030"/>)"},
        {ID_SIMULATION, R"(<rect x="1.5" y="2.5" width="13" height="9" rx="1" fill="#dfe9f3" stroke="#2d5f8b"/>)"
                        R"(<path d="M6 5 L11 7 L6 9 Z" fill="#3c8f4a"/><path d="M5 14 H11" stroke="#2d5f8b" )"
                        R"(stroke-width="1.6"/>)"},
        {ID_COMM_SETTINGS, R"(<path d="M1 8 H5 M11 8 H15" stroke="#333" stroke-width="1.6"/>)"
                           R"(<rect x="4" y="5" width="3" height="6" rx="1" fill="#2d5f8b"/>)"
                           R"(<rect x="9" y="5" width="3" height="6" rx="1" fill="#2d5f8b"/>)"},
        {ID_BUILD_EVENTS, R"(<rect x="2" y="2" width="12" height="12" rx="1" fill="#20252b"/>)"
                          R"(<path d="M4 5 L7 8 L4 11" fill="none" stroke="#5fe07a" stroke-width="1.5"/>)"
                          R"(<path d="M8 11 H12" stroke="#5fe07a" stroke-width="1.5"/>)"},
        {ID_SELECT_TARGET, R"(<rect x="3" y="1.5" width="10" height="13" rx="1.5" fill="#5a6b7d"/>)"
                           R"(<rect x="4.5" y="3" width="7" height="5" fill="#bfe3ff"/>)"
                           R"(<circle cx="8" cy="11" r="1.3" fill="#ddd"/>)"},
        {ID_PARAMETERS, R"(<rect x="2" y="3" width="12" height="10" rx="1" fill="#eef" stroke="#4a5a6a"/>)"
                        R"(<path d="M4 6 H12 M4 8.5 H12 M4 11 H9" stroke="#4a5a6a"/>)"},
        {ID_REFRESH_PARAMETERS_BAR, R"(<path d="M13 8 A5 5 0 1 1 11.5 4.5" fill="none" stroke="#2d5f8b" )"
                                    R"(stroke-width="1.8"/><path d="M10 2 L13 4.5 L10 6.5 Z" fill="#2d5f8b"/>)"},
        {ID_PROFILES, R"(<circle cx="5" cy="5" r="2.5" fill="#2d5f8b"/><path d="M1 13 Q5 7 9 13 Z" fill="#2d5f8b"/>)"
                      R"(<rect x="9" y="4" width="6" height="9" rx="1" fill="#fff" stroke="#4a5a6a"/>)"},
    };
    return pictures;
}

wxBitmap Picture(const char* body)
{
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)" +
                            std::string(body) + "</svg>";
    // The const text is copied by FromSVG, so the local string may go once the bitmap is rendered.
    return wxBitmapBundle::FromSVG(svg.c_str(), wxSize(kIcon, kIcon)).GetBitmap(wxSize(kIcon, kIcon));
}

// The whole string of a command: description, line break, tooltip. Without an application object
// the text comes from DesignerText instead, so toolbars can still be labelled.
wxString CommandText(int command)
{
    CPageBuilderAppBase* app = TheApp();
    return wxString(app ? app->LoadTranslatedString(static_cast<unsigned>(command))
                        : DesignerText(static_cast<unsigned>(command)));
}
} // namespace

// Stock art is tried first, then the drawings. A command found in neither yields wxNullBitmap, so
// callers must cope with an invalid bitmap.
wxBitmap CommandImage(int command)
{
    switch (command) {
    case ID_NEW_PROJECT:
        return wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR, wxSize(kIcon, kIcon));
    case ID_OPEN_PROJECT:
        return wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR, wxSize(kIcon, kIcon));
    case ID_SAVE_PROJECT:
        return wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_TOOLBAR, wxSize(kIcon, kIcon));
    case ID_OUTPUT_COPY:
        return wxArtProvider::GetBitmap(wxART_COPY, wxART_TOOLBAR, wxSize(kIcon, kIcon));
    case ID_HELP_INDEX:
        return wxArtProvider::GetBitmap(wxART_HELP, wxART_TOOLBAR, wxSize(kIcon, kIcon));
    default:
        break;
    }
    auto picture = Pictures().find(command);
    return picture == Pictures().end() ? wxNullBitmap : Picture(picture->second);
}

// The part before the line break: "Saves the project\nSave" gives "Saves the project". A text
// without a break comes back whole.
wxString CommandDescription(int command)
{
    const wxString text = CommandText(command);
    return text.BeforeFirst('\n');
}

wxString CommandTooltip(int command)
{
    const wxString text = CommandText(command);
    // AfterFirst answers an empty string when there is no line break, hence the test: "Save" alone
    // stays "Save", while "Saves the project\nSave" gives "Save".
    return text.Contains("\n") ? text.AfterFirst('\n') : text;
}

// The parent window owns the bar returned. A command of 0 becomes a separator. mapCommand, when
// given, changes only the id a tool reports; its texts, picture and kind still follow the original
// command.
wxAuiToolBar* MakeCommandToolBar(wxWindow* parent, int toolBarId, const std::vector<int>& commands,
                                 const std::function<int(int)>& mapCommand)
{
    auto* bar = new wxAuiToolBar(parent, toolBarId, wxDefaultPosition, wxDefaultSize,
                                 wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORIZONTAL);
    for (int command : commands) {
        if (command == 0) {
            bar->AddSeparator();
            continue;
        }
        const int id = mapCommand ? mapCommand(command) : command;
        // The simulation command is a toggle that stays pressed while on; the others are plain
        // buttons.
        const int kind = command == ID_SIMULATION ? wxITEM_CHECK : wxITEM_NORMAL;
        bar->AddTool(id, CommandTooltip(command), CommandImage(command), CommandTooltip(command),
                     static_cast<wxItemKind>(kind));
        if (wxAuiToolBarItem* tool = bar->FindTool(id))
            tool->SetLongHelp(CommandDescription(command));
    }
    // Realize computes the tools' layout, so it has to follow the last AddTool.
    bar->Realize();
    return bar;
}

// ---- tab bars

CTabBar::CTabBar(wxWindow* parent, const wxString& name, int toolBarId)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // A toolbar id of 0 means a panel of tabs alone; TraceTabs therefore tests m_toolBar before
    // using it.
    if (toolBarId) {
        m_toolBar = MakeCommandToolBar(this, toolBarId, ToolBarCommands(static_cast<unsigned>(toolBarId)));
        sizer->Add(m_toolBar, 0, wxEXPAND);
    }
    m_tabs = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
    // Proportion 1 gives the notebook all the height the toolbar, added with 0, leaves over.
    sizer->Add(m_tabs, 1, wxEXPAND);
    SetSizer(sizer);
    m_tabs->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skip lets the notebook do its own sizing. The trace is deferred, since measuring inside
        // the handler would read the positions from before that.
        event.Skip();
        CallAfter([this] { TraceTabs(); });
    });
    // The page shown lays itself out again (and says where it stands, when it traces its place).
    m_tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        event.Skip();
        CallAfter([this] {
            // Asked when the deferred call runs, not when the event came: the selection may have
            // moved on by then, or no page may be left.
            if (wxWindow* page = m_tabs->GetCurrentPage())
                page->SendSizeEvent();
        });
    });
}

// Scans the notebook's area with hit tests and writes each label's middle in screen coordinates. A
// 400 by 300 notebook takes 100 x 150 = 15,000 tests, so this is not something to call in a tight
// loop.
void CTabBar::TraceTabs() const
{
    if (!m_tabs->IsShownOnScreen() || m_tabs->GetPageCount() == 0)
        return;
    // The labels found by hit tests over the notebook (the strip at the top or the bottom): each tab's middle.
    const wxSize size = m_tabs->GetSize();
    // -1 marks a side not met yet; a span whose left is still -1 was never hit.
    struct Span {
        int left = -1, right = -1, top = -1, bottom = -1;
    };
    std::vector<Span> spans(m_tabs->GetPageCount());
    for (int y = 0; y < size.y; y += 2)
        for (int x = 0; x < size.x; x += 4) {
            const int tab = m_tabs->HitTest(wxPoint(x, y));
            // Points off the labels answer a negative index. The upper bound keeps the index
            // inside spans.
            if (tab < 0 || std::size_t(tab) >= spans.size())
                continue;
            Span& span = spans[std::size_t(tab)];
            // The minimum needs the first-hit test, or -1 would always win; the maximum below does
            // not, as any coordinate beats -1.
            span.left = span.left < 0 ? x : std::min(span.left, x);
            span.right = std::max(span.right, x);
            span.top = span.top < 0 ? y : std::min(span.top, y);
            span.bottom = std::max(span.bottom, y);
        }
    std::wstring tabs;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // A label no point touched, such as one scrolled out of the strip, is left out of the
        // trace.
        if (spans[i].left < 0)
            continue;
        // Hits from x 8 to 60 and y 202 to 220 give the middle 34,211, then moved to screen
        // coordinates.
        const wxPoint at = m_tabs->ClientToScreen(
            wxPoint((spans[i].left + spans[i].right) / 2, (spans[i].top + spans[i].bottom) / 2));
        tabs += fmt::sprintf(L"[%s@%d,%d]", m_tabs->GetPageText(i).ToStdWstring(), at.x, at.y);
    }
    // The toolbar's tools, by command.
    for (std::size_t i = 0; m_toolBar && i < m_toolBar->GetToolCount(); ++i) {
        const wxAuiToolBarItem* tool = m_toolBar->FindToolByIndex(int(i));
        // Separators carry no positive id and are passed over.
        if (!tool || tool->GetId() <= 0)
            continue;
        const wxRect rect = m_toolBar->GetToolRect(tool->GetId());
        const wxPoint at = m_toolBar->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
        tabs += fmt::sprintf(L"[tool %d@%d,%d]", tool->GetId(), at.x, at.y);
    }
    AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: tabs \"%s\": %s", GetName().ToStdWstring(), tabs));
}

// Destroys the page windows, not just their tabs, so pointers to them held elsewhere go stale. The
// models are dropped only after the pages are gone.
void CTabBar::RemoveAllTabs()
{
    m_tabs->DeleteAllPages();
    m_models.clear();
}

// The notebook takes over the page, which RemoveAllTabs later destroys. m_models is not touched
// here.
void CTabBar::AddTab(wxWindow* page, const wxString& caption, bool select)
{
    m_tabs->AddPage(page, caption, select);
    CallAfter([this] { TraceTabs(); });
}

} // namespace skevora
