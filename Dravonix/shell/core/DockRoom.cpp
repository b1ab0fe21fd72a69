#include "Dravonix/shell/core/DockRoom.h"

#include <algorithm>
#include <regex>
#include <tuple>
#include <utility>
#include <vector>

namespace frame {
namespace {
// AUI's dock directions in the perspective text.
enum : int { kTop = 1, kRight = 2, kBottom = 3, kLeft = 4 };
constexpr int kToolbarLayer = 10;

struct Dock {
    std::size_t at = 0, length = 0; // the size's digits in the text
    int direction = 0, layer = 0, row = 0, size = 0;
    int least = 0; // what its shown panes need to stay of use, captions included
    int need = 0;  // what its shown panes' contents need, captions included
};

// AUI's hidden and floating flags in a pane's "state=".
constexpr long kPaneFloating = 1 << 0, kPaneHidden = 1 << 1;

// A pane's place in the perspective text.
struct Pane {
    std::wstring name;
    bool shown = false; // docked and not hidden
    int direction = 0, layer = 0, row = 0;
    std::size_t rowAt = 0, rowLength = 0, posAt = 0, posLength = 0; // the digits in the text
};

std::vector<Pane> ReadPanes(const std::wstring& perspective)
{
    static const std::wregex kPane(LR"(name=([^;|]*);[^|]*?state=(\d+);dir=(\d+);layer=(\d+);row=(\d+);pos=(\d+))");
    std::vector<Pane> panes;
    for (auto it = std::wsregex_iterator(perspective.begin(), perspective.end(), kPane); it != std::wsregex_iterator();
         ++it) {
        const std::wsmatch& m = *it;
        Pane pane;
        pane.name = m[1].str();
        pane.shown = (std::stoll(m[2].str()) & (kPaneFloating | kPaneHidden)) == 0;
        pane.direction = std::stoi(m[3].str());
        pane.layer = std::stoi(m[4].str());
        pane.row = std::stoi(m[5].str());
        pane.rowAt = std::size_t(m.position(5));
        pane.rowLength = std::size_t(m.length(5));
        pane.posAt = std::size_t(m.position(6));
        pane.posLength = std::size_t(m.length(6));
        panes.push_back(pane);
    }
    return panes;
}

bool InDock(const Pane& pane, const Dock& dock)
{
    return pane.shown &&
           std::tie(pane.direction, pane.layer, pane.row) == std::tie(dock.direction, dock.layer, dock.row);
}

bool IsRow(const Dock& dock)
{
    return dock.direction == kTop || dock.direction == kBottom;
}

// Each dock's least size (or need) from the shown, docked panes in it that have one.
void TakePaneLeasts(const std::vector<Pane>& panes, const std::map<std::wstring, PaneLeast>& paneLeast,
                    std::vector<Dock>& docks, int Dock::*field)
{
    for (const Pane& pane : panes) {
        const auto least = paneLeast.find(pane.name);
        if (least == paneLeast.end())
            continue;
        for (Dock& dock : docks)
            if (InDock(pane, dock))
                dock.*field =
                    std::max(dock.*field, (IsRow(dock) ? least->second.height : least->second.width) + kPaneFrame);
    }
}

// The docks of a perspective: their sizes and places in the text.
std::vector<Dock> ReadDocks(const std::wstring& perspective)
{
    static const std::wregex kDockSize(LR"(dock_size\((\d+),(\d+),(\d+)\)=(\d+))");
    std::vector<Dock> docks;
    for (auto it = std::wsregex_iterator(perspective.begin(), perspective.end(), kDockSize);
         it != std::wsregex_iterator(); ++it) {
        const std::wsmatch& m = *it;
        Dock dock;
        dock.direction = std::stoi(m[1].str());
        dock.layer = std::stoi(m[2].str());
        dock.row = std::stoi(m[3].str());
        dock.at = std::size_t(m.position(4));
        dock.length = std::size_t(m.length(4));
        dock.size = int(std::min<long long>(std::stoll(m[4].str()), 100000));
        docks.push_back(dock);
    }
    return docks;
}

// A text edit: the characters at `at` replaced by `text`.
struct Edit {
    std::size_t at = 0, length = 0;
    std::wstring text;
};

// The perspective with the edits made, from its end, so that the positions before stay valid (a removed entry
// holds its size's digits).
std::wstring ApplyEdits(const std::wstring& perspective, std::vector<Edit> edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    std::wstring out = perspective;
    for (const Edit& edit : edits)
        out.replace(edit.at, edit.length, edit.text);
    return out;
}

// Where the rows at their least still leave the editors `need` pixels short: a pane alone in an outer row
// (above or below the editors, row 1 and up) joins the row at the frame's edge on its side, its row's size
// given to the editors. The edits to the text (its panes' row and place, the row's size entry taken out); the
// rows' sizes are the docks'. `need` is left at what the editors still lack.
std::vector<Edit> JoinLoneRows(const std::wstring& perspective, std::vector<Pane>& panes, std::vector<Dock>& docks,
                               int& need)
{
    std::vector<Edit> edits;
    for (Dock& lone : docks) {
        if (need <= 0)
            break;
        if (!IsRow(lone) || lone.layer >= kToolbarLayer || lone.row == 0 || lone.size == 0)
            continue;
        Pane* only = nullptr;
        int count = 0;
        for (Pane& pane : panes)
            if (InDock(pane, lone))
                ++count, only = &pane;
        const auto edge = std::find_if(docks.begin(), docks.end(), [&](const Dock& dock) {
            return dock.direction == lone.direction && dock.layer == lone.layer && dock.row == 0;
        });
        if (count != 1 || edge == docks.end())
            continue;
        const int grown = std::max({edge->size, lone.least, lone.need});
        need -= lone.size - (grown - edge->size);
        edge->size = grown;
        edge->least = std::max(edge->least, lone.least);
        edge->need = std::max(edge->need, lone.need);
        only->row = 0;
        edits.push_back({only->rowAt, only->rowLength, L"0"});
        edits.push_back({only->posAt, only->posLength, L"99"}); // after the row's own panes
        // The entry "dock_size(d,l,r)=n|" goes.
        const std::size_t entry = perspective.rfind(L"dock_size(", lone.at);
        std::size_t end = lone.at + lone.length;
        if (end < perspective.size() && perspective[end] == L'|')
            ++end;
        edits.push_back({entry, end - entry, L""});
        lone.size = 0;
    }
    return edits;
}

// Takes up to `need` pixels from the docks, each in proportion to what it has above `least` (or its own least, or
// what its contents need where they keep it, when larger): the pixels taken.
int Shrink(std::vector<Dock*>& docks, int need, int least, bool keepNeeds)
{
    const auto above = [least, keepNeeds](const Dock* dock) {
        return std::max(0, dock->size - std::max({least, dock->least, keepNeeds ? dock->need : 0}));
    };
    int spare = 0;
    for (const Dock* dock : docks)
        spare += above(dock);
    if (need <= 0 || spare <= 0)
        return 0;
    need = std::min(need, spare);
    int taken = 0;
    for (std::size_t i = 0; i < docks.size(); ++i) {
        const int own = above(docks[i]);
        // The last dock takes what rounding left over.
        const int share = i + 1 == docks.size() ? need - taken : int(static_cast<long long>(need) * own / spare);
        const int cut = std::min(own, share);
        docks[i]->size -= cut;
        taken += cut;
    }
    return taken;
}

// The docks give down to kMinDock first; only what the editors still lack then comes from below it, down to
// kLeastDock; neither takes a dock below what its contents need.
int ShrinkInTurn(std::vector<Dock*>& docks, int need)
{
    const int first = Shrink(docks, need, kMinDock, true);
    return first + Shrink(docks, need - first, kLeastDock, true);
}
} // namespace

int EditorsMinHeight(int clientHeight)
{
    return std::min(std::max(150, clientHeight * 2 / 5), clientHeight);
}

int EditorsMinWidth(int clientWidth)
{
    return std::min(std::max(250, clientWidth / 2), clientWidth);
}

std::wstring ShrinkDocks(const std::wstring& perspective, int needHeight, int needWidth,
                         const std::map<std::wstring, PaneLeast>& paneLeast,
                         const std::map<std::wstring, PaneLeast>& contentNeed)
{
    std::vector<Dock> docks = ReadDocks(perspective);
    std::vector<Pane> panes = ReadPanes(perspective);
    TakePaneLeasts(panes, paneLeast, docks, &Dock::least);
    TakePaneLeasts(panes, contentNeed, docks, &Dock::need);
    std::vector<Dock*> rows, columns;
    for (Dock& dock : docks) {
        if (dock.layer >= kToolbarLayer)
            continue;
        (IsRow(dock) ? rows : columns).push_back(&dock);
    }
    int heightLeft = needHeight - ShrinkInTurn(rows, needHeight);
    const int widthLeft = needWidth - ShrinkInTurn(columns, needWidth);
    std::vector<Edit> edits = JoinLoneRows(perspective, panes, docks, heightLeft);
    // What the editors lack still comes from the contents' needs (a pane then clips its content), down to
    // kLeastDock. The joins above gave the editors their rows' sizes.
    Shrink(rows, heightLeft, kLeastDock, false);
    Shrink(columns, widthLeft, kLeastDock, false);
    for (const Dock& dock : docks)
        if (dock.size > 0 || dock.layer >= kToolbarLayer || !IsRow(dock) || dock.row == 0)
            edits.push_back({dock.at, dock.length, std::to_wstring(dock.size)});
    return ApplyEdits(perspective, std::move(edits));
}

std::wstring GrowDocks(const std::wstring& perspective, int spareHeight, int spareWidth,
                       const std::map<std::wstring, PaneLeast>& contentNeed)
{
    std::vector<Dock> docks = ReadDocks(perspective);
    TakePaneLeasts(ReadPanes(perspective), contentNeed, docks, &Dock::need);
    std::vector<Edit> edits;
    for (Dock& dock : docks) {
        if (dock.layer >= kToolbarLayer || dock.size <= 0 || dock.need <= dock.size)
            continue;
        int& spare = IsRow(dock) ? spareHeight : spareWidth;
        const int grow = std::min(spare, dock.need - dock.size);
        if (grow <= 0)
            continue;
        spare -= grow;
        edits.push_back({dock.at, dock.length, std::to_wstring(dock.size + grow)});
    }
    return ApplyEdits(perspective, std::move(edits));
}

bool DockGrowth::Look(int clientWidth, int clientHeight, const std::map<std::wstring, PaneLeast>& needs)
{
    bool cause = clientWidth > m_width || clientHeight > m_height;
    for (const auto& [name, need] : needs) {
        const auto last = m_needs.find(name);
        cause = cause || last == m_needs.end() || need.width > last->second.width ||
                need.height > last->second.height;
    }
    m_width = clientWidth;
    m_height = clientHeight;
    m_needs = needs;
    return cause;
}
} // namespace frame
