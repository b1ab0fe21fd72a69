#include "Dravonix/shell/gui/MenuTourLog.h"

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/tabmdi.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

namespace dravonix {
namespace {
// Tabs and line ends of a label would break the record's lines.
wxString Field(const wxString& text)
{
    wxString out = text;
    out.Replace("\t", " ");
    out.Replace("\n", " ");
    return out;
}

// The text a menu is known by: its label in the menu bar, the label of the item it hangs on, or "popup".
wxString TitleOf(wxMenu* menu)
{
    if (wxMenuBar* bar = menu->GetMenuBar())
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            if (bar->GetMenu(i) == menu)
                return bar->GetMenuLabelText(i);
    if (wxMenu* parent = menu->GetParent())
        for (wxMenuItem* item : parent->GetMenuItems())
            if (item->GetSubMenu() == menu)
                return item->GetItemLabelText();
    return menu->GetTitle().empty() ? wxString("popup") : menu->GetTitle();
}

class CMenuTourLog : public wxEventFilter {
public:
    explicit CMenuTourLog(std::FILE* file) : m_file(file)
    {
        wxEvtHandler::AddFilter(this);
        wxTheApp->Bind(wxEVT_IDLE, &CMenuTourLog::OnIdle, this);
    }

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        // The user's next key or click starts a new command, as does the program's next idle time.
        if (type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP)
            m_seen = nullptr;
        if (type == wxEVT_MENU_OPEN) {
            m_seen = nullptr;
            // Written once the frame's and the views' update handlers have set the items' states.
            wxWeakRef<wxMenu> menu(static_cast<wxMenuEvent&>(event).GetMenu());
            if (menu)
                wxTheApp->CallAfter([this, menu] {
                    if (menu)
                        WriteMenu(menu);
                });
        } else if (type == wxEVT_SET_FOCUS) {
            if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject())) {
                wxWindow* top = wxGetTopLevelParent(window);
                Write(wxString::Format("focus\t%s\t%s", window->GetClassInfo()->GetClassName(),
                                       top ? Field(top->GetLabel()) : wxString()));
            }
        } else if (type == wxEVT_MENU_HIGHLIGHT) {
            m_seen = nullptr;
            Write(wxString::Format("highlight\t%d", static_cast<wxMenuEvent&>(event).GetMenuId()));
        } else if (type == wxEVT_MENU && &event != m_seen) {
            const wxString label = CommandLabel(event);
            if (!label.empty()) {
                // A command handed on (to the active view, then the frame) reaches the filter again as the same
                // event: once is enough. Another event is another command, even when no idle time came between
                // them (a key that came while the last command's work still ran was left out of the record when
                // everything up to the next idle time counted as the same command).
                m_seen = &event;
                m_command = event.GetId();
                m_modalSaid = false;
                Write(wxString::Format("run\t%d\t%s", m_command, Field(label)));
            }
        }
        return Event_Skip;
    }

private:
    // The label of a command from a menu or a tool bar (empty for other senders: those are not the user's).
    static wxString CommandLabel(const wxEvent& event)
    {
        if (auto* menu = dynamic_cast<wxMenu*>(event.GetEventObject()))
            if (wxMenuItem* item = menu->FindItem(event.GetId()))
                return item->GetItemLabelText();
        if (auto* bar = dynamic_cast<wxAuiToolBar*>(event.GetEventObject()))
            if (wxAuiToolBarItem* tool = bar->FindTool(event.GetId()))
                return "tool " + (tool->GetLabel().empty() ? tool->GetShortHelp() : tool->GetLabel());
        if (auto* bar = dynamic_cast<wxToolBar*>(event.GetEventObject()))
            if (wxToolBarToolBase* tool = bar->FindById(event.GetId()))
                return "tool " + (tool->GetLabel().empty() ? tool->GetShortHelp() : tool->GetLabel());
        return {};
    }

    void OnIdle(wxIdleEvent& event)
    {
        event.Skip();
        m_seen = nullptr; // the last command's event is gone: its place may hold the next one
        wxEventLoopBase* active = wxEventLoopBase::GetActive();
        const bool nested = active && active != wxTheApp->GetMainLoop();
        if (nested != m_nested)
            Write(nested ? "loop\tmodal" : "loop\tmain");
        m_nested = nested;
        if (m_command != 0 && nested) {
            if (!m_modalSaid)
                Write(wxString::Format("modal\t%d", m_command));
            m_modalSaid = true;
            return;
        }
        if (nested)
            return;
        WriteEditors();
        if (m_command == 0)
            return;
        Write(wxString::Format("idle\t%d", m_command));
        m_command = 0;
    }

    // The editors (tabs of the document area) and the active one's title, and the menu bar, when they changed.
    void WriteEditors()
    {
        auto* frame = dynamic_cast<wxAuiMDIParentFrame*>(wxTheApp->GetTopWindow());
        if (!frame)
            return;
        const size_t count = frame->GetClientWindow() ? frame->GetClientWindow()->GetPageCount() : 0;
        wxAuiMDIChildFrame* child = count > 0 ? frame->GetActiveChild() : nullptr;
        const wxString line =
            wxString::Format("editors\t%zu\t%s", count, child ? Field(child->GetTitle()) : wxString());
        if (line != m_editors)
            Write(line);
        m_editors = line;
        // The menu bar's titles with their mnemonics: the active editor adds menus of its own.
        wxString bar = "bar";
        if (wxMenuBar* menus = frame->GetMenuBar())
            for (size_t i = 0; i < menus->GetMenuCount(); ++i)
                bar += "\t" + Field(menus->GetMenuLabel(i));
        if (bar != m_bar)
            Write(bar);
        m_bar = bar;
    }

    void WriteMenu(wxMenu* menu)
    {
        // The open line and its items go out in one write: a reader never sees a menu with only some of its items.
        const int serial = ++m_serial;
        wxString block = wxString::Format("open\t%d\t%s", serial, Field(TitleOf(menu)));
        int index = 0;
        for (wxMenuItem* item : menu->GetMenuItems()) {
            wxString flags;
            if (item->IsSeparator())
                flags += "s";
            if (item->IsEnabled() && !item->IsSeparator())
                flags += "e";
            if (item->GetSubMenu())
                flags += "m";
            if (item->IsCheckable())
                flags += "c";
            block += wxString::Format("\nitem\t%d\t%d\t%d\t%s\t%s", serial, index++, item->GetId(),
                                      flags.empty() ? wxString("-") : flags, Field(item->GetItemLabelText()));
        }
        Write(block);
    }

    void Write(const wxString& line)
    {
        std::fputs(line.utf8_str().data(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file);
    }

    std::FILE* m_file;
    int m_serial = 0;
    int m_command = 0;
    bool m_modalSaid = false;
    const wxEvent* m_seen = nullptr; // the command event last written
    bool m_nested = false;
    wxString m_editors;
    wxString m_bar;
};
} // namespace

bool InstallMenuTourLog()
{
    const char* path = std::getenv("DRAVONIX_MENU_LOG");
    if (!path || !*path || !wxTheApp)
        return false;
    std::FILE* file = std::fopen(path, "a");
    if (!file)
        return false;
    // Room for a whole menu, which is flushed at once.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    // Lives as long as the process: the filter is asked about every event to the end.
    static CMenuTourLog* log = new CMenuTourLog(file);
    return log != nullptr;
}
} // namespace dravonix
