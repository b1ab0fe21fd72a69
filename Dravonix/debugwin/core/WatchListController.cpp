/*
 * Keeps the rows of a watch grid in step with the items of the watch manager, for one window. A
 * request is resolved into an expression and becomes a row or a tree of rows; a plain variable at
 * top level gets its manager item at once, a child when its parent is expanded. The link between
 * the two is the item's user data, which points to the row, so rows and items have to be changed
 * together. Changes to the items pause the watch thread first, and m_busy holds off refreshes
 * while rows and items disagree. Project events detach the items and later register the rows on
 * display again from their stored expression and location.
 */
#include "Dravonix/debugwin/core/WatchListController.h"

#include <algorithm>
#include <cwctype>

using namespace watchlist;

namespace {
// Blank text gives an empty string; without that check substr would throw on the npos start.
std::wstring Trim(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// The expression without its placeholder part: "ARR[#1,#2]" shows as "ARR", "S[#1].X" as "S.X".
std::wstring DisplayOfExpression(const std::wstring& expression)
{
    const size_t at = expression.find(L"[#");
    if (at == std::wstring::npos)
        return expression;
    std::wstring display = expression.substr(0, at);
    const size_t close = expression.find(L']', at);
    // With the bracket at the very end, as in "ARR[#1]", there is nothing left to append.
    if (close != std::wstring::npos && close + 1 < expression.size())
        display += expression.substr(close + 1);
    return display;
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text cannot loop for ever.
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A null result means there is no question for this status, which AskStatus takes as a refusal.
// Status 5 passes there before this function is asked.
const wchar_t* StatusQuestion(int status)
{
    switch (status) {
    case 1:
        return L"No PLC application running on the target.\nProceed anyway ?";
    case 2:
        return L"PLC application on the target is currently halted.\nProceed anyway ?";
    case 3:
        return L"PLC application on the target is currently halted.\nProject could be different from the PLC "
               L"application on the target device.\nProceed anyway ?";
    case 4:
        return L"Project is different from the PLC application currently executing on the target device.\nProceed "
               L"anyway ?";
    default:
        return nullptr;
    }
}
} // namespace

CWatchListController::CWatchListController(CTreeGridModel& grid, CWatchItemsIntf& items, CWatchListHost& host)
    : m_grid(grid), m_items(items), m_host(host)
{}

// An empty scope is the global one; the location column shows kGlobal for it. ScopeOf turns the
// cell text back, so a location can be stored in the grid alone and still be handed to the
// manager.
std::wstring CWatchListController::LocationOf(const std::wstring& scope)
{
    return scope.empty() ? std::wstring(kGlobal) : scope;
}

std::wstring CWatchListController::ScopeOf(const std::wstring& location)
{
    return location == kGlobal ? std::wstring() : location;
}

// Folds the letters only when the object model ignores case, so that the same name typed in two
// ways ends up as one text and the duplicate check can compare plainly.
std::wstring CWatchListController::Upper(const std::wstring& text) const
{
    if (!m_items.IsCaseInsensitive())
        return text;
    std::wstring upper = text;
    for (wchar_t& c : upper)
        c = wchar_t(std::towupper(c));
    return upper;
}

// ---- adding

bool CWatchListController::AddWatch(const std::wstring& name, const std::wstring& scope)
{
    return AddItems({CNewWatchItem{Trim(name), Trim(scope), {}}});
}

// Status 5 and local mode pass without a question. The pending flag is cleared only when the check
// passes, so after a "No" the next add asks again; the project events set it anew.
bool CWatchListController::AskStatus()
{
    const int status = m_items.CheckPlcStatus();
    if (!localMode && status != 5) {
        const wchar_t* question = StatusQuestion(status);
        if (!question || m_host.Ask(question, false) != WatchAnswer::Yes)
            return false;
    }
    m_statusCheckPending = false;
    return true;
}

// Adds the requests one by one and returns false if one of them failed, though the others stay in
// the list. An empty request list counts as success and touches nothing.
bool CWatchListController::AddItems(const std::vector<CNewWatchItem>& requests)
{
    if (requests.empty())
        return true;
    m_busy = true;
    const bool quiet = m_items.GetQuietMode();
    if (localMode)
        m_items.SetQuietMode(true);
    // Every exit after this point has to go through finish, or the manager would stay in quiet
    // mode and m_busy would block all later refreshes.
    auto finish = [&](bool result) {
        m_items.SetQuietMode(quiet);
        m_busy = false;
        return result;
    };
    if (m_statusCheckPending && !AskStatus())
        return finish(false);
    if (!m_items.HasSymbols() && !localMode)
        return finish(false);

    m_items.PauseWatchThread();
    bool result = true;
    for (const CNewWatchItem& request : requests) {
        const std::wstring name = Upper(request.name);
        const std::wstring scope = Upper(request.scope);
        if (InsertExpression(nullptr, name, name, scope, request.format))
            continue;
        // Local mode keeps a name that could not be inserted as a read-only row without an item.
        // Its expression is stored, so ReattachItems can try to register it later and then fill in
        // its type.
        if (!localMode)
            result = false;
        else
            InsertRow(nullptr, name, L"...", L"", LocationOf(scope), name, RowImageKind::Unavailable, true, L"", true);
    }
    m_items.AddWnd();
    m_items.Run();
    m_items.RestartWatchThread();
    // Cleared before finish does it, because OnWatchRefresh skips its work while m_busy is set and
    // the new rows would keep their "...".
    m_busy = false;
    OnWatchRefresh();
    m_grid.EnsureVisible(m_grid.GetRowCount() - 1);
    SaveToWorkspace();
    return finish(result);
}

// Builds the row's data and hands it to the grid. The order of subItems has to match the column
// constants (kValue, kType, kLocation and so on) by which the cells are read later. A null parent
// makes a root row, for which show has no effect. The returned pointer serves as item user data
// and as key in m_forced, so both must be dropped before the row is deleted.
CTreeItem* CWatchListController::InsertRow(CTreeItem* parent, const std::wstring& display, const std::wstring& value,
                                           const std::wstring& type, const std::wstring& location,
                                           const std::wstring& expression, RowImageKind image, bool show,
                                           const std::wstring& description, bool readOnly)
{
    auto data = std::make_unique<CItemInfo>();
    data->text = display;
    data->subItems = {value, type, location, description, expression};
    data->image = int(image);
    data->readOnly = readOnly;
    return parent ? m_grid.InsertItem(parent, std::move(data), show) : m_grid.InsertRootItem(std::move(data));
}

// Tells rows with a value of their own from mere containers. A leaf is watched; a row with exactly
// one child is watched if its type text marks a pointer or reference, since that child is the
// target. The type test is needed because a structure with a single member also has one child.
bool CWatchListController::IsWatchedRow(const CTreeItem& node)
{
    if (!node.HasChildren())
        return true;
    if (node.Children().size() != 1)
        return false;
    const std::wstring& type = node.Data().GetSubItem(kType);
    return type.starts_with(L"@") || type.ends_with(L"^");
}

// Inserts one expression and, by calling itself, everything below it: array elements, members, and
// the target of a pointer or reference. The result is false when nothing was inserted: unresolved,
// already in the list, cancelled by the user or refused by the manager.
bool CWatchListController::InsertExpression(CTreeItem* parent, std::wstring display, std::wstring expression,
                                            std::wstring scope, const std::wstring& format)
{
    std::optional<WatchSymbolInfo> found = m_items.Resolve(expression, scope);
    if (!found)
        return false;
    const WatchSymbolInfo& info = *found;
    const bool top = parent == nullptr;
    // Duplicates are refused among root rows only, by display text and scope. This has to follow
    // Resolve, which may have completed both the expression and the scope.
    if (top) {
        display = DisplayOfExpression(expression);
        for (const auto& root : m_grid.Roots())
            if (root->Data().text == display && ScopeOf(root->Data().GetSubItem(kLocation)) == scope)
                return false;
    }
    const std::wstring location = LocationOf(scope);
    bool indexesAsked = false;
    bool displayIsExpression = false;

    // The parser result belongs to the Resolve call above, so it must be read before a nested
    // insert resolves something else.
    if (info.kind == WatchSymbolInfo::Kind::Array && !info.dims.empty() &&
        m_items.GetLastParserResult() == kParseArrayWithoutIndex) {
        // Set when the user wants a single element. The array then goes on below as a plain
        // variable with the expression InsertArray has rewritten.
        bool plain = false;
        if (!InsertArray(parent, display, expression, scope, format, info, plain, indexesAsked, displayIsExpression))
            return false;
        if (!plain)
            return true;
    } else if (info.kind == WatchSymbolInfo::Kind::Structure || info.kind == WatchSymbolInfo::Kind::Block) {
        // A structure is read-only through the variable or through its type, and either one passes
        // on to its members.
        const bool readOnly = info.readOnly || info.typeReadOnly;
        const bool block = info.kind == WatchSymbolInfo::Kind::Block;
        CTreeItem* row = InsertRow(parent, display, L"-", info.typeName, location, expression,
                                   block ? RowImageKind::Instance : RowImageKind::Structure, false, info.description,
                                   readOnly);
        if (block)
            for (const WatchSymbolInfo::BaseBlock& base : info.bases) {
                // A base block's group row carries the expression of the instance, because
                // inherited members are addressed through it: for an instance FB1 with a base B
                // that has X, the group shows "B" and its child has the expression "FB1.X".
                CTreeItem* group = InsertRow(row, base.name, L"-", base.baseName, location, expression,
                                             RowImageKind::BaseBlock, false, info.description,
                                             readOnly || base.readOnly);
                InsertMembers(group, expression, scope, format, base.members, readOnly || base.readOnly);
                if (m_host.WatchFBLocalVars())
                    InsertMembers(group, expression, scope, format, base.locals, readOnly || base.readOnly);
            }
        InsertMembers(row, expression, scope, format, info.members, readOnly);
        if (block && m_host.WatchFBLocalVars())
            InsertMembers(row, expression, scope, format, info.locals, readOnly);
        return true;
    }

    // A plain variable: registered at top level; children wait for their parent's expansion.
    bool registered = true;
    // AddItem takes the expression and scope by reference and may change them, so the row is built
    // from them afterwards. If it refuses, no row has been inserted yet and there is nothing to
    // undo.
    if (top)
        registered = m_items.AddItem(expression, scope, true, localMode, format.empty() ? nullptr : format.c_str(),
                                     indexesAsked);
    if (!registered)
        return false;
    // After the index question the display text still lacks the chosen index, so the full
    // expression is shown instead.
    CTreeItem* row = InsertRow(parent, displayIsExpression ? expression : display, L"...", info.typeName,
                               LocationOf(scope), expression, RowImageKind::Unchanged, true, info.description,
                               info.readOnly);
    // Relies on the new item being the last one in the manager's array; nothing may be added
    // between AddItem and this line.
    if (top)
        m_items.SetUserData(m_items.GetItemCount() - 1, row);
    // A pointer gets its target as a child. The "@" goes before the last name, not before the
    // whole path: "FB1.P" becomes "FB1.@P", and "P" becomes "@P". If the target does not resolve,
    // the pointer row simply stays without a child.
    if (info.typeCode == 20) {
        const size_t dot = expression.rfind(L'.');
        const std::wstring target =
            dot == std::wstring::npos ? L"@" + expression : expression.substr(0, dot + 1) + L"@" + expression.substr(dot + 1);
        InsertExpression(row, L"@" + row->Data().text, target, scope, {});
    } else if (info.typeCode == 21) {
        InsertExpression(row, row->Data().text + L"^", expression + L"^", scope, {});
    }
    return true;
}

// Inserts the array row and one child per element. False means the user cancelled. With plain set
// nothing has been inserted, and the caller continues with one element.
bool CWatchListController::InsertArray(CTreeItem* parent, std::wstring& display, std::wstring& expression,
                                       const std::wstring& scope, const std::wstring& format,
                                       const WatchSymbolInfo& info, bool& plain, bool& indexesAsked,
                                       bool& displayIsExpression)
{
    // Dimensions past the third are not walked. A dimension of zero or less makes the count zero,
    // which leaves the array row without children.
    const size_t dims = std::min<size_t>(info.dims.size(), 3);
    long long count = 1;
    for (size_t k = 0; k < dims; ++k)
        count *= std::max(info.dims[k], 0);
    const int limit = m_host.WatchMaxArray();
    // The question comes for a root array only; arrays nested in structures or other arrays are
    // inserted in full without asking. With a limit of 100, dimensions of 20 and 10 give 200
    // elements and the question, while a limit of 0 switches it off.
    if (!parent && !localMode && limit > 0 && count > limit) {
        const WatchAnswer answer =
            m_host.Ask(L"The array " + expression + L" has a lot of elements (" + std::to_wstring(count) +
                           L").\nDo you want to watch all of them?\n\n( YES: Watch all, NO: Watch only one )",
                       true);
        if (answer == WatchAnswer::Cancel)
            return false;
        if (answer == WatchAnswer::No) {
            // The index dialog gets the bare name: "ARR[#1,#2]" is cut to "ARR" first.
            const size_t at = expression.find(L"[#");
            if (at != std::wstring::npos)
                expression.erase(at);
            m_items.AskForUnresolvedIndexes(expression);
            indexesAsked = true;
            displayIsExpression = true;
            plain = true;
            return true;
        }
    }
    CTreeItem* row = InsertRow(parent, display, L"-", info.typeName + L"[]", LocationOf(scope), expression,
                               RowImageKind::Array, false, info.description, info.readOnly);
    // Counts through the elements like an odometer. Dimensions 2 and 3 give [0,0], [0,1], [0,2],
    // [1,0], [1,1], [1,2]: index[1] reaches 3, falls back to 0 and carries into index[0].
    std::vector<int> index(dims, 0);
    for (long long element = 0; element < count; ++element) {
        std::wstring elementExpression = expression;
        std::wstring elementDisplay = L"[";
        for (size_t k = 0; k < dims; ++k) {
            elementExpression =
                ReplaceAll(elementExpression, L"#" + std::to_wstring(k + 1), std::to_wstring(index[k]));
            elementDisplay += (k ? L"," : L"") + std::to_wstring(index[k]);
        }
        elementDisplay += L"]";
        // Goes through the full insert again, so an element that is a structure gets its own
        // subtree. The result is ignored: an element that does not resolve is left out and the
        // rest still follow.
        InsertExpression(row, elementDisplay, elementExpression, scope, format);
        // The last dimension runs fastest.
        for (size_t k = dims; k-- > 0;) {
            if (++index[k] < info.dims[k])
                break;
            index[k] = 0;
        }
    }
    return true;
}

void CWatchListController::InsertMembers(CTreeItem* row, const std::wstring& expression, const std::wstring& scope,
                                         const std::wstring& format, const std::vector<std::wstring>& names,
                                         bool readOnly)
{
    // A member that fails to resolve is skipped. After a successful insert the new row is the last
    // child of its parent, which is why back() can be marked read-only.
    for (const std::wstring& name : names) {
        const std::wstring member = expression + L"." + name;
        if (!InsertExpression(row, member, member, scope, format) || !readOnly)
            continue;
        // Members of a read-only structure or base block are read-only.
        row->Children().back()->Data().readOnly = true;
    }
}

// ---- refresh

void CWatchListController::OnWatchRefresh()
{
    // A refresh reads the rows through the items' user data, so it is skipped while m_busy says
    // that rows or items are being changed, and also when the thread is paused, the list is
    // suspended, the window is hidden or there is no connection.
    if (!m_items.IsThreadPaused() && !m_suspended && !m_busy && m_host.IsWindowVisible() && m_host.IsConnected()) {
        for (int i = 0; i < m_items.GetItemCount(); ++i) {
            if (!m_items.IsMine(i) || !m_items.IsEnabled(i))
                continue;
            auto* node = static_cast<CTreeItem*>(m_items.GetUserData(i));
            std::wstring text = L"...";
            int image = int(RowImageKind::Unavailable);
            // Starts from the previous value, so that an item in error keeps its last good number
            // and the first good reading afterwards is compared with that.
            double value = m_items.GetPrevValue(i);
            if (m_items.IsConstant(i) || !m_items.GetErrorState(i)) {
                // The image compares the new reading with the one of the last refresh: 5 then 7
                // shows Increased, and another 7 shows Unchanged. A text without a number gets
                // image -1, and type 1 is drawn as true or false.
                text = m_items.GetVarText(i, &value);
                if (m_items.IsConstant(i))
                    image = int(RowImageKind::Unchanged);
                else if (value == kNoNumber)
                    image = -1;
                else if (m_items.GetType(i) == 1)
                    image = int(value != 0 ? RowImageKind::True : RowImageKind::False);
                else if (value > m_items.GetPrevValue(i))
                    image = int(RowImageKind::Increased);
                else if (value < m_items.GetPrevValue(i))
                    image = int(RowImageKind::Decreased);
                else
                    image = int(RowImageKind::Unchanged);
            }
            if (node && !m_forced.empty()) {
                if (const auto forced = m_forced.find(node); forced != m_forced.end()) {
                    // A forced value is written again at every refresh: what the program wrote meanwhile is
                    // overwritten.
                    m_items.ForceVarValue(i, forced->second);
                    image = int(RowImageKind::Forced);
                }
            }
            // The row is repainted only when its text or image differs. The previous image is
            // compared too, so that Release can demand a redraw by setting it to -1.
            if (node && (text != node->Data().GetSubItem(kValue) || image != m_items.GetPrevImage(i) ||
                         image != node->Data().image)) {
                node->Data().SetSubItemText(kValue, text);
                node->Data().image = image;
                m_host.RepaintValue(m_grid.GetCurIndex(node));
            }
            // Stored only after the comparisons above, which need the old value.
            m_items.SetPrevValue(i, value);
            m_items.SetPrevImage(i, image);
        }
    }
    // Done on every call, also when the refresh itself was skipped.
    m_items.ResetMsgFlag();
}

// Enables the items whose rows are on screen and disables the others, so that OnWatchRefresh
// passes over rows nobody sees. A hidden window disables all of its linked items.
void CWatchListController::UpdateVisibleItems()
{
    const int first = m_grid.GetTopRow();
    const int page = m_grid.GetRowsPerPage();
    const bool visible = m_host.IsWindowVisible();
    const bool wasPaused = m_items.IsThreadPaused();
    if (!wasPaused)
        m_items.PauseWatchThread();
    for (int i = 0; i < m_items.GetItemCount(); ++i) {
        if (!m_items.IsMine(i))
            continue;
        const auto* node = static_cast<const CTreeItem*>(m_items.GetUserData(i));
        if (!node)
            continue;
        const int row = m_grid.GetCurIndex(node);
        // The upper bound is inclusive and takes in one row beyond the page: with a top row of 10
        // and a page of 20, rows 10 to 30 are enabled.
        const bool onScreen = visible && row >= first && row <= first + page;
        if (m_items.IsEnabled(i) != onScreen)
            m_items.EnableWatchItem(i, onScreen);
    }
    // Runs the thread even if it was paused on entry. OnItemExpanded and OnItemCollapsing depend
    // on this: they pause the thread and leave the restart to the scheduled update.
    m_items.Run();
    if (wasPaused)
        OnWatchRefresh();
}

// Switching on waits for the host's timer, while switching off brings the items in line with the
// window's visibility at once.
void CWatchListController::EnableRefresh(bool on)
{
    m_refreshEnabled = on;
    if (on) {
        m_host.ScheduleVisibleUpdate();
        return;
    }
    UpdateVisibleItems();
    m_items.ResetMsgFlag();
}

// ---- events

void CWatchListController::OnPrjEvent(unsigned event)
{
    // The begin events detach the items and the matching end events attach them again. Each event
    // handled here also makes the status check due, since what runs on the target may have
    // changed.
    switch (event) {
    case prj::PRJEVT_PROJECT_CLOSING:
        m_statusCheckPending = true;
        // The forced values are keyed by row pointers, so they are cleared together with the rows.
        m_itemData.clear();
        m_forced.clear();
        m_grid.DeleteAll();
        break;
    case prj::PRJEVT_PROJECT_OPENED:
    case prj::PRJEVT_PROJECT_CREATED:
        m_statusCheckPending = true;
        m_itemData.clear();
        break;
    case prj::PRJEVT_DISCONNECTED:
    case prj::PRJEVT_IMAGE_UPLOAD_BEGIN:
    case prj::PRJEVT_DOWNLOAD_REQUEST:
    case prj::PRJEVT_COMM_CONFIG_BEGIN:
    case prj::PRJEVT_SYMBOLS_UPDATE_BEGIN:
        m_statusCheckPending = true;
        DetachItems();
        break;
    case prj::PRJEVT_IMAGE_UPLOAD_END:
    case prj::PRJEVT_DOWNLOAD_END:
    case prj::PRJEVT_COMM_CONFIG_END:
    case prj::PRJEVT_SYMBOLS_UPDATE_END:
    case prj::PRJEVT_ONLINE_INFO_UPDATED:
        m_statusCheckPending = true;
        ReattachItems();
        break;
    case prj::PRJEVT_PLC_APP_STOPPED:
        m_statusCheckPending = true;
        break;
    default:
        break;
    }
}

// Saves format and type of each item under its key for ReattachItems, then takes the window out of
// the manager. The rows themselves stay. ReleaseAll has to come before RemoveWnd because it still
// looks up the items of the forced rows.
void CWatchListController::DetachItems()
{
    // A second begin event may arrive when the window is already unregistered; without this check
    // it would empty the saved formats.
    if (m_items.HasWnd()) {
        m_itemData.clear();
        for (int i = 0; i < m_items.GetItemCount(); ++i)
            if (m_items.IsMine(i))
                m_itemData[m_items.GetKey(i)] = {m_items.GetFormat(i), m_items.GetType(i)};
    }
    // Forcing ends with the connection or the symbols it wrote through.
    ReleaseAll();
    for (const auto& root : m_grid.Roots())
        ResetRowValues(*root);
    m_items.RemoveWnd();
}

void CWatchListController::ResetRowValues(CTreeItem& node)
{
    if (IsWatchedRow(node)) {
        node.Data().SetSubItemText(kValue, L"...");
        node.Data().image = int(RowImageKind::Unavailable);
        m_host.RepaintRow(m_grid.GetCurIndex(&node));
    }
    // Children of a collapsed row are left alone; RegisterChild resets their value when the row is
    // expanded.
    if (node.HasChildren() && !node.IsCollapsed())
        for (const auto& child : node.Children())
            ResetRowValues(*child);
}

// Registers the rows the grid currently lists again, using their stored expression and location. A
// row the manager refuses keeps its "..." and is passed over. Without rows or a connection nothing
// happens.
void CWatchListController::ReattachItems()
{
    if (m_grid.GetRowCount() == 0 || !m_host.IsConnected())
        return;
    m_busy = true;
    const std::wstring keptScope = m_scope;
    m_items.PauseWatchThread();
    for (int row = 0; row < m_grid.GetRowCount(); ++row) {
        CTreeItem& node = *m_grid.GetNodeAt(row);
        if (!IsWatchedRow(node))
            continue;
        CItemInfo& data = node.Data();
        std::wstring expression = data.GetSubItem(kExpression);
        std::wstring scope = ScopeOf(data.GetSubItem(kLocation));
        if (!m_items.AddItem(expression, scope, false, localMode, nullptr, false))
            continue;
        const int index = m_items.GetItemCount() - 1;
        m_items.SetUserData(index, &node);
        const int type = m_items.GetType(index);
        const auto kept = m_itemData.find(m_items.GetKey(index));
        // For a known key the saved format returns only if it suits the type, which may have
        // changed with new symbols; the type cell is then updated as well. For an unknown key,
        // such as a name that did not resolve before, an empty type and the completed location are
        // filled in.
        if (kept != m_itemData.end()) {
            if (m_items.IsValidWatchFormat(type, kept->second.format))
                m_items.SetItemFormat(index, kept->second.format);
            if (type != kept->second.type)
                data.SetSubItemText(kType, m_items.TypeName(type));
        } else {
            if (data.GetSubItem(kType).empty())
                data.SetSubItemText(kType, m_items.TypeName(type));
            if (ScopeOf(data.GetSubItem(kLocation)) != scope)
                data.SetSubItemText(kLocation, LocationOf(scope));
        }
        m_host.RepaintRow(row);
    }
    // m_busy is still set here, so a refresh started inside does nothing; the real one follows at
    // the end, once the window is registered.
    UpdateVisibleItems();
    m_items.AddWnd();
    m_items.Run();
    m_scope = keptScope;
    m_busy = false;
    OnWatchRefresh();
}

// ---- notifications of the grid

int CWatchListController::ItemOfRow(const CTreeItem* node) const
{
    if (!node)
        return -1;
    // Items point to rows but not the other way round, so this is a search through the items of
    // all windows. The result holds only until the next removal.
    for (int i = 0; i < m_items.GetItemCount(); ++i)
        if (m_items.IsMine(i) && m_items.GetUserData(i) == node)
            return i;
    return -1;
}

// The index is looked up again after each removal, because removing an item may shift those behind
// it.
void CWatchListController::UnregisterRow(CTreeItem& node)
{
    // A row may be linked to more than one item (a name added twice through instances).
    for (int index = ItemOfRow(&node); index >= 0; index = ItemOfRow(&node))
        m_items.RemoveItem(index);
}

// Goes down only into expanded rows, as collapsing a row has already unregistered what lies below
// it.
void CWatchListController::UnregisterChildren(CTreeItem& node)
{
    for (const auto& child : node.Children()) {
        UnregisterRow(*child);
        if (child->HasChildren() && !child->IsCollapsed())
            UnregisterChildren(*child);
    }
}

// Takes the row and its expanded descendants out of the manager while they still exist in the
// grid. False means that no items were touched: no open project, no connection, or local mode.
// Since the row is still counted among the roots here, a size of 1 means that the last one is
// going.
bool CWatchListController::OnItemRemoving(CTreeItem& node)
{
    // The grid may delete the row even when this refuses: nothing may stay held for it.
    ForgetForced(node);
    if (!m_host.IsProjectOpen() || !m_host.IsConnected() || localMode)
        return false;
    m_items.PauseWatchThread();
    m_busy = true;
    UnregisterRow(node);
    if (node.HasChildren() && !node.IsCollapsed())
        UnregisterChildren(node);
    UpdateVisibleItems();
    // A trigger's list stays registered without rows: its trigger's hits are still counted for it.
    if (!node.GetParent() && m_grid.Roots().size() == 1 && !triggerList)
        m_items.RemoveWnd();
    else
        m_items.Run();
    m_items.RestartWatchThread();
    m_busy = false;
    // The row goes after this answer: the workspace copy is written without it.
    m_removing = &node;
    SaveToWorkspace();
    m_removing = nullptr;
    return true;
}

bool CWatchListController::RegisterChild(CTreeItem& child)
{
    CItemInfo& data = child.Data();
    std::wstring expression = data.GetSubItem(kExpression);
    // A pointer target without a stored expression falls back on its display text, which carries
    // the "@".
    if (expression.empty() && data.text.starts_with(L"@"))
        expression = data.text;
    std::wstring scope = ScopeOf(data.GetSubItem(kLocation));
    // Reset before registering, so that a refused row does not go on showing an old value.
    data.SetSubItemText(kValue, L"...");
    if (!m_items.AddItem(expression, scope, false, localMode, nullptr, false))
        return false;
    m_items.SetUserData(m_items.GetItemCount() - 1, &child);
    return true;
}

// Registers the direct children that have a value and no item yet; the lookup keeps a row from
// being added twice. The thread stays paused until the scheduled update runs it again.
void CWatchListController::OnItemExpanded(CTreeItem& node)
{
    if (!m_host.IsProjectOpen() || !m_host.IsConnected())
        return;
    m_items.PauseWatchThread();
    for (const auto& child : node.Children())
        if (IsWatchedRow(*child) && ItemOfRow(child.get()) < 0)
            RegisterChild(*child);
    m_host.ScheduleVisibleUpdate();
}

// Drops the items of the rows about to disappear, so that the manager holds none for them;
// expanding the row registers its children anew.
void CWatchListController::OnItemCollapsing(CTreeItem& node, int*)
{
    if (!m_host.IsProjectOpen() || !m_host.IsConnected())
        return;
    m_items.PauseWatchThread();
    UnregisterChildren(node);
    m_host.ScheduleVisibleUpdate();
}

void CWatchListController::OnValueEdited(CTreeItem& node)
{
    const int index = ItemOfRow(&node);
    // Copied first, because the cell is overwritten below.
    const std::wstring typed = node.Data().GetSubItem(kValue);
    // The cell shows what the target holds, not what was typed: the last value read until the next refresh
    // reads the new one (a refused value never shows as if written).
    if (index < 0) {
        node.Data().SetSubItemText(kValue, L"...");
        m_host.RepaintValue(m_grid.GetCurIndex(&node));
        return;
    }
    const bool written = m_items.ForceVarValue(index, typed);
    node.Data().SetSubItemText(kValue, m_items.GetErrorState(index) ? L"..." : m_items.GetVarText(index, nullptr));
    m_host.RepaintValue(m_grid.GetCurIndex(&node));
    // On a forced row the typed value becomes the one held; otherwise the next refresh would write
    // the old one back.
    if (written && IsForced(node))
        m_forced[&node] = typed;
}

// ---- forced values

bool CWatchListController::IsForced(const CTreeItem& node) const
{
    return m_forced.count(&node) != 0;
}

// Only a leaf with an item of its own can be forced. That leaves out structures and arrays as well
// as a pointer or reference row that has its target as a child.
bool CWatchListController::CanForce(const CTreeItem* node) const
{
    return node && !triggerList && !node->Data().readOnly && !node->HasChildren() && ItemOfRow(node) >= 0 &&
           m_host.IsConnected();
}

// Writes first and remembers the value only if the write succeeded, so a refused value is not
// repeated at each refresh.
bool CWatchListController::Force(CTreeItem& node, const std::wstring& value)
{
    if (!CanForce(&node))
        return false;
    const int index = ItemOfRow(&node);
    if (!m_items.ForceVarValue(index, value))
        return false;
    m_forced[&node] = value;
    ShowForced(node, index);
    return true;
}

bool CWatchListController::ForceSelected()
{
    CTreeItem* node = m_grid.GetSelectedNode();
    // In an error state there is no current value that could be held.
    if (!CanForce(node) || m_items.GetErrorState(ItemOfRow(node)))
        return false;
    // The value the row shows is the one held.
    return Force(*node, m_items.GetVarText(ItemOfRow(node), nullptr));
}

// Stops the repeated writing but writes nothing itself: the variable keeps the last forced value
// until the program or the user changes it. A row that is not forced is left untouched.
void CWatchListController::Release(CTreeItem& node)
{
    if (m_forced.erase(&node) == 0)
        return;
    node.Data().cellColors.erase(kValue);
    const int index = ItemOfRow(&node);
    if (index >= 0)
        m_items.SetPrevImage(index, -1); // the next refresh draws the value's own image again
    m_host.RepaintRow(m_grid.GetCurIndex(&node));
}

void CWatchListController::ReleaseSelected()
{
    if (CTreeItem* node = m_grid.GetSelectedNode())
        Release(*node);
}

void CWatchListController::ReleaseAll()
{
    // Release erases the entry, so the loop starts from begin() each time instead of keeping an
    // iterator that would no longer be valid.
    while (!m_forced.empty())
        Release(*const_cast<CTreeItem*>(m_forced.begin()->first));
}

void CWatchListController::ForgetForced(const CTreeItem& node)
{
    // The row and its descendants go: nothing is held for them any more.
    for (auto it = m_forced.begin(); it != m_forced.end();) {
        const CTreeItem* row = it->first;
        // Climbs from the forced row towards the root. Meeting node means that the row is node
        // itself or lies below it; running out of parents means that the entry stays.
        while (row && row != &node)
            row = row->GetParent();
        it = row ? m_forced.erase(it) : std::next(it);
    }
}

// Marks the row at once instead of waiting for a refresh. The previous image is set as well, so
// that the next refresh sees no change unless the text differs.
void CWatchListController::ShowForced(CTreeItem& node, int index)
{
    node.Data().cellColors[kValue] = kForcedColour;
    node.Data().image = int(RowImageKind::Forced);
    m_items.SetPrevImage(index, int(RowImageKind::Forced));
    m_host.RepaintRow(m_grid.GetCurIndex(&node));
}

// ---- commands

void CWatchListController::EditValueFormat()
{
    const int index = ItemOfRow(m_grid.GetSelectedNode());
    if (index < 0)
        return;
    std::wstring format = m_items.GetFormat(index);
    if (!m_host.EditFormat(index, m_items.GetType(index), format))
        return;
    // The thread is paused while the format changes. The list is saved afterwards because the
    // format is part of a saved entry.
    m_items.PauseWatchThread();
    m_items.SetItemFormat(index, format);
    m_items.RestartWatchThread();
    SaveToWorkspace();
}

void CWatchListController::RemoveAllItems()
{
    // The rows are deleted before their items, so for a while the user data points to rows that
    // are gone; m_busy keeps a refresh from following those pointers.
    m_busy = true;
    const bool wasPaused = m_items.IsThreadPaused();
    if (!wasPaused)
        m_items.PauseWatchThread();
    m_itemData.clear();
    m_forced.clear();
    m_grid.DeleteAll();
    // Runs backwards, so that a removal does not shift the items still to be visited.
    for (int i = m_items.GetItemCount() - 1; i >= 0; --i)
        if (m_items.IsMine(i))
            m_items.RemoveItem(i);
    m_items.RemoveWnd();
    if (!wasPaused)
        m_items.Run();
    m_busy = false;
    SaveToWorkspace();
}

bool CWatchListController::MoveItem(bool up)
{
    m_items.PauseWatchThread();
    const bool moved = m_grid.MoveRootItem(up);
    // Moving a root shifts rows in or out of the visible part, so the enabled items are worked out
    // again even though none was added or removed.
    UpdateVisibleItems();
    m_items.Run();
    if (moved)
        SaveToWorkspace();
    return moved;
}

// No selection, or a row without an item, gives kNoItemType.
int CWatchListController::GetSelectedItemType() const
{
    const int index = ItemOfRow(m_grid.GetSelectedNode());
    return index < 0 ? kNoItemType : m_items.GetType(index);
}

// ---- files

std::vector<WatchFileEntry> CWatchListController::SaveEntries() const
{
    // Saves root rows only, since loading an entry builds its children again.
    std::vector<WatchFileEntry> entries;
    for (const auto& root : m_grid.Roots()) {
        if (root.get() == m_removing)
            continue;
        const CItemInfo& data = root->Data();
        // A root with children is saved without asking the manager; "[]" in its type text, as
        // InsertArray writes it, tells an array from the rest. A leaf takes its format from its
        // item, and one linked to two items gives two entries.
        if (root->HasChildren()) {
            const bool array = data.GetSubItem(kType).find(L"[]") != std::wstring::npos;
            entries.push_back({data.text, data.GetSubItem(kLocation), array ? L"" : L"%u", !array});
            continue;
        }
        for (int i = 0; i < m_items.GetItemCount(); ++i)
            if (m_items.IsMine(i) && m_items.GetUserData(i) == root.get())
                entries.push_back({data.text, data.GetSubItem(kLocation), m_items.GetFormat(i), true});
    }
    return entries;
}

bool CWatchListController::LoadFromXml(const std::wstring& text, bool append)
{
    std::vector<CNewWatchItem> requests;
    // Parsed before anything is removed, so unreadable text leaves the present list as it was. The
    // return value tells whether the text could be read, not whether each entry could be added.
    if (!watchfile::ParseXml(text, requests))
        return false;
    if (!append)
        RemoveAllItems();
    AddItems(requests);
    return true;
}

void CWatchListController::LoadFromWls(const std::wstring& text, bool append)
{
    if (!append)
        RemoveAllItems();
    // Each entry is added under its own scope, so m_scope is changed on the way and put back at
    // the end.
    const std::wstring keptScope = m_scope;
    for (const CNewWatchItem& request : watchfile::ReadWls(text)) {
        m_scope = request.scope;
        AddWatch(request.name, m_scope);
    }
    m_scope = keptScope;
    UpdateVisibleItems();
}

void CWatchListController::SaveToWorkspace()
{
    // A trigger's list is not stored, so it cannot replace the saved watch list of the workspace.
    if (m_host.AutoSaveWatchList() && !triggerList)
        m_host.StoreWorkspaceXml(BuildXml());
}
