/*
 * Works out what the frame's window commands should do, from plain snapshots of panes, bars and
 * views, and changes no window itself. EnterFullScreen yields the record that the caller keeps
 * while full screen lasts; BarsToShowAgain later compares it with the bars' state at that time.
 * The Windows List rows and the tab tooltip are built from their arguments alone.
 */
#include "Dravonix/shell/core/WindowCommands.h"

#include <algorithm>
#include <cwctype>

namespace wincmd {

bool IsFullScreenPane(int paneId)
{
    static const int kPanes[] = {59425, 59436, 59433, 59426, 59427, 59434, 59435, 59428, 59430, 59431};
    return std::find(std::begin(kPanes), std::end(kPanes), paneId) != std::end(kPanes);
}

FullScreenRecord EnterFullScreen(const std::vector<PaneState>& panes, const std::vector<BarState>& bars,
                                 const std::vector<int>& alsoClose)
{
    FullScreenRecord record;
    for (const PaneState& pane : panes) {
        const bool listed = IsFullScreenPane(pane.id) ||
                            std::find(alsoClose.begin(), alsoClose.end(), pane.id) != alsoClose.end();
        // A floating or already closed pane is left out even when alsoClose names it, so the
        // record holds only panes that full screen really closes.
        if (listed && pane.open && !pane.floating)
            record.closedPanes.push_back(pane.id);
    }
    for (const BarState& bar : bars)
        if (bar.visible)
            record.hiddenBars.push_back(bar.id);
    return record;
}

std::vector<int> BarsToShowAgain(const FullScreenRecord& record, const std::vector<BarState>& now)
{
    std::vector<int> show;
    for (int id : record.hiddenBars) {
        const auto it = std::find_if(now.begin(), now.end(), [id](const BarState& bar) { return bar.id == id; });
        // A recorded bar missing from the present state counts as hidden and is shown again; one
        // already made visible is skipped.
        if (it == now.end() || !it->visible)
            show.push_back(id);
    }
    return show;
}

std::vector<WindowRow> WindowsListRows(const std::vector<ViewEntry>& views)
{
    std::vector<WindowRow> rows;
    for (const ViewEntry& entry : views) {
        if (entry.embeddedInPou)
            continue;
        // Stays empty for a view without an editor document, even if kindText is filled.
        std::wstring type;
        if (entry.editorDocument) {
            type = entry.kindText;
            std::transform(type.begin(), type.end(), type.begin(), [](wchar_t c) { return std::towupper(c); });
        }
        rows.push_back({entry.documentTitle, type, entry.view, entry.active});
    }
    return rows;
}

std::wstring PouTabTooltip(const std::wstring& fullName, const std::wstring& sourceType, const std::wstring& kind,
                           const std::wstring& library, const std::wstring& libraryLabel)
{
    // With "Main", "ST" and "PROGRAM" this gives "Main (ST PROGRAM)"; a library "Std" labelled
    // "Library" adds the line "Library: Std".
    std::wstring text = fullName + L" (" + sourceType + L" " + kind + L")";
    if (!library.empty() && library != L"MAIN")
        text += L"\n" + libraryLabel + L": " + library;
    return text;
}

} // namespace wincmd
