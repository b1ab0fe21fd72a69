/*
 * Keeps the layout of the variable editors, the session and the watch list of a project, and moves
 * them between memory, the XML status file and the tree. Load and LoadLegacy fill the same two
 * record maps, one for variable groups and one for POUs, through Add. SaveString writes back the
 * records that are marked changed and whose names the project still has, so the caller gathers
 * those names first with NamesOf. The tree functions at the end of the session part turn expanded
 * items into paths of item texts and back, which lets a session outlive the item handles;
 * ExpandPaths therefore needs a tree that is already filled.
 */
#include "Dravonix/tree/core/WorkspaceStatus.h"

#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include <pugixml.hpp>

#include "Dravonix/tree/core/TreeItems.h"
#include "QeBase/XmlNode.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Utf8.h"

namespace {
// The file's form of "no pane height", which a record holds as -1. Both loaders and SaveString
// translate between the two, so 65535 in the file becomes -1 in memory and is written as 65535
// again.
constexpr int kNoPaneHeight = 0xFFFF;
// What the reader accepts as a status file (a layout file never grows near this).
constexpr std::uintmax_t kMaxFileBytes = 16u << 20;

std::string Utf8(const std::wstring& text)
{
    return qe::xml::ToUtf8(text);
}

std::wstring Wide(const char* text)
{
    return qe::xml::ToWide(text);
}

// "Decimal, converted as a plain integer": leading blanks and a sign, the digits; 0 when none.
long long Integer(const char* text)
{
    return std::strtoll(text ? text : "", nullptr, 10);
}

// Appends without looking for an existing attribute, so call it once per name and node; a second
// call would leave two attributes of the same name.
void SetInt(pugi::xml_node node, const char* name, long long value)
{
    node.append_attribute(name).set_value(std::to_string(value).c_str());
}

// Reads the whole file as raw bytes. The output string is assigned only on success, so a false
// result leaves the caller's text as it was.
bool ReadFile(const std::wstring& path, std::string& bytes)
{
    std::error_code error;
    const std::filesystem::path file = qe::PathFromWide(path);
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // A missing file already fails here, because its size can't be told. Testing the size before
    // reading keeps an oversized file out of memory; exactly 16777216 bytes still pass.
    if (error || size > kMaxFileBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}
} // namespace

// ---- records

CPouStatus* CWorkspaceStatus::Add(Records& records, const std::wstring& name, bool group)
{
    // The lookup creates an empty slot for a new name, and the slot is filled at once, so the
    // result is not null. An existing record is returned with its values, and the group flag given
    // here then has no effect. The map owns the record, so the caller must not delete it.
    auto& record = records[name];
    if (!record) {
        record = std::make_unique<CPouStatus>();
        record->isGroup = group;
    }
    return record.get();
}

CPouStatus* CWorkspaceStatus::AddPouStatus(const std::wstring& pouFullName)
{
    return Add(m_pous, pouFullName, false);
}

CPouStatus* CWorkspaceStatus::AddGlobalVarGroupStatus(const std::wstring& groupName)
{
    return Add(m_groups, groupName, true);
}

CPouStatus* CWorkspaceStatus::GetGlobalVarGroupStatus(const std::wstring& name)
{
    const auto it = m_groups.find(name);
    return it == m_groups.end() ? nullptr : it->second.get();
}

// POU records come first and a group record of the same name is the fallback, so a caller with
// only a name needs no knowledge of which sort it is. Null when neither map has it; unlike the Add
// functions, a lookup creates nothing.
CPouStatus* CWorkspaceStatus::GetPouStatus(const std::wstring& name)
{
    const auto it = m_pous.find(name);
    return it == m_pous.end() ? GetGlobalVarGroupStatus(name) : it->second.get();
}

// ---- the .wkpx file

int CWorkspaceStatus::Load(const std::wstring& path)
{
    // Loading merges into the records that are already there: names in the file overwrite their
    // fields, and other records stay.
    std::string bytes;
    if (!ReadFile(path, bytes))
        return NotRead;
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration))
        return NotRead;
    const pugi::xml_node root = document.document_element();
    m_freeText = Wide(root.attribute("perspective").value());
    // The perspective and the session are taken before the editors are checked. A file without any
    // editor entry therefore gives NotRead although both of these have already been replaced.
    ReadSession(root.child("Session"));
    const pugi::xml_node editors = root.child("VariableEditors");
    if (!editors || !editors.child("VariableEditor"))
        return NotRead;
    for (pugi::xml_node editor : editors.children("VariableEditor")) {
        const std::string type = editor.attribute("type").value();
        const std::wstring name = Wide(editor.attribute("name").value());
        CPouStatus* record = nullptr;
        // Two spellings are accepted for each sort, while SaveString writes only GLOBAL_VAR_GROUP
        // and POU. An entry of another type gets no record and is skipped, without failing the
        // load.
        if (type == "GENERAL" || type == "GLOBAL_VAR_GROUP")
            record = AddGlobalVarGroupStatus(name);
        else if (type == "SOURCE" || type == "POU")
            record = AddPouStatus(name);
        if (!record)
            continue;
        const int columns = record->isGroup ? kGroupColumns : kPouColumns;
        int column = 0;
        // Widths go by position. Surplus columns are ignored, and when the file has fewer than the
        // record, the remaining widths keep their earlier values.
        for (pugi::xml_node width : editor.child("Columns").children("Column")) {
            if (column >= columns)
                break;
            record->columnWidths[column++] = std::uint16_t(Integer(width.attribute("dimension").value()));
        }
        if (!record->isGroup) {
            // A missing attribute reads as 0 and gives a height of 0, not -1; only 65535 and
            // negative numbers stand for no height.
            const long long height = Integer(editor.attribute("yDimension").value());
            record->paneHeight = height == kNoPaneHeight || height < 0 ? -1 : int(height);
        }
        record->firstVisibleRow = int(Integer(editor.attribute("firstRow").value()));
        // Marks the record for saving; without it SaveString would drop the loaded layout from the
        // next file.
        record->changed = true;
    }
    if (const pugi::xml_node watch = root.child("WatchList")) {
        // The watch list is kept as XML text and not interpreted here; SaveString parses it again
        // to put it back. When the element is absent, the text held from before stays.
        m_watchListXml = qe::xml::OuterXml(watch);
        return ReadWithWatchList;
    }
    return Read;
}

// Collects the names that decide which records are still worth saving. Method names go in without
// their function block, which is why SaveString cuts a record's name at the point before looking
// there.
CWorkspaceStatus::ProjectNames CWorkspaceStatus::NamesOf(CPlcModule& module)
{
    ProjectNames names;
    const CPlcGlobalVars& globals = module.GetGlobalVars();
    for (std::size_t i = 0; i < globals.GetGroupCount(); ++i)
        names.groups.insert(globals.GetGroup(i)->GetName());
    for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
        for (CPlcObject* pou : *list) {
            names.pous.insert(pou->GetName());
            // All three lists go through the same loop, so the cast picks out the objects that
            // have methods.
            if (auto* block = dynamic_cast<CPlcFunctionBlock*>(pou))
                for (CPlcObject* method : block->GetMethods())
                    names.methods.insert(method->GetName());
        }
    return names;
}

// Builds the file's text in memory and touches no disk. Records that fail the checks are left out
// of the text but remain in the maps.
std::string CWorkspaceStatus::SaveString(const ProjectNames& names, bool withWatchList) const
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    document.append_child(pugi::node_comment).set_value("PLC Project workspace status");
    pugi::xml_node root = document.append_child("WorkspaceSettings");
    if (!m_freeText.empty())
        root.append_attribute("perspective").set_value(Utf8(m_freeText).c_str());
    pugi::xml_node editors = root.append_child("VariableEditors");

    // Writes the full number of columns, zero widths included, because Load assigns them by
    // position and a gap would shift the ones after it.
    const auto columnsOf = [](pugi::xml_node editor, const CPouStatus& record, int count) {
        pugi::xml_node columns = editor.append_child("Columns");
        for (int i = 0; i < count; ++i)
            SetInt(columns.append_child("Column"), "dimension", record.columnWidths[i]);
    };
    for (const auto& [name, record] : m_groups) {
        // A group that was deleted or renamed in the project is no longer among the names, so its
        // layout disappears from the file with the next save.
        if (!record->changed || !names.groups.count(name))
            continue;
        pugi::xml_node editor = editors.append_child("VariableEditor");
        editor.append_attribute("type").set_value("GLOBAL_VAR_GROUP");
        editor.append_attribute("name").set_value(Utf8(name).c_str());
        columnsOf(editor, *record, kGroupColumns);
        SetInt(editor, "firstRow", record->firstVisibleRow);
    }
    if (withWatchList && !m_watchListXml.empty()) {
        pugi::xml_document watch;
        const std::string text = Utf8(m_watchListXml);
        // The stored text is parsed before it is inserted, so text that isn't well-formed is left
        // out and can't spoil the rest of the file. The copy is deep, so the temporary document
        // may go at the end of the block.
        if (watch.load_buffer(text.data(), text.size()) && watch.document_element())
            root.append_copy(watch.document_element());
    }
    // These editors are appended to the element created before the watch list, so in the file they
    // still stand together with the groups and ahead of the watch list.
    for (const auto& [name, record] : m_pous) {
        if (!record->changed || name.empty())
            continue;
        // A method's record is named with its owner: for "Pump.Start" the part after the first
        // point, "Start", is looked up among the method names. The part before the point is not
        // compared, so any function block with a method "Start" keeps the record.
        const std::size_t point = name.find(L'.');
        const bool known = names.pous.count(name) ||
                           (point != std::wstring::npos && names.methods.count(name.substr(point + 1)));
        if (!known)
            continue;
        pugi::xml_node editor = editors.append_child("VariableEditor");
        editor.append_attribute("type").set_value("POU");
        editor.append_attribute("name").set_value(Utf8(name).c_str());
        SetInt(editor, "yDimension", record->paneHeight < 0 ? kNoPaneHeight : record->paneHeight);
        SetInt(editor, "firstRow", record->firstVisibleRow);
        columnsOf(editor, *record, kPouColumns);
    }
    WriteSession(root);
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

// ---- the session

namespace {
// Used in both directions, by WriteSession and ReadSession, so a new kind needs an entry here:
// without one it would be written with no kind attribute and skipped when read.
const std::pair<CSessionEditor::Kind, const char*> kEditorKinds[] = {
    {CSessionEditor::Kind::Object, "object"},
    {CSessionEditor::Kind::GlobalVariables, "globals"},
    {CSessionEditor::Kind::File, "file"},
};

// The expanded items under a session's tree element, one nested "Item" per expanded item.
void WritePaths(pugi::xml_node parent, const std::vector<std::vector<std::wstring>>& paths)
{
    // Paths with a common beginning share their items. The paths {P}, {P, A} and {P, B} give one
    // item P holding A and B, because each step first looks for an item of that text and appends
    // one only when there is none.
    for (const std::vector<std::wstring>& path : paths) {
        pugi::xml_node at = parent;
        for (const std::wstring& text : path) {
            pugi::xml_node found;
            for (pugi::xml_node item : at.children("Item"))
                if (Wide(item.attribute("text").value()) == text)
                    found = item;
            if (!found) {
                found = at.append_child("Item");
                found.append_attribute("text").set_value(Utf8(text).c_str());
            }
            at = found;
        }
    }
}

// Reverses WritePaths: each accepted item adds its own path before those of its children, so P
// holding A and B gives {P}, {P, A}, {P, B}. Parents come before children in the result. The
// vector `path` is shared by the whole recursion and is back to its length on entry when a call
// returns.
void ReadPaths(pugi::xml_node parent, std::vector<std::wstring>& path, std::vector<std::vector<std::wstring>>& into)
{
    std::set<std::wstring> seen; // an item named twice under one parent is one item
    for (pugi::xml_node item : parent.children("Item")) {
        // The depth limit also bounds the recursion, however deeply the file nests. Once the count
        // limit is reached, the calling levels return too at their next item.
        if (into.size() >= CSession::kMaxExpanded || path.size() >= CSession::kMaxDepth)
            return;
        const std::wstring text = Wide(item.attribute("text").value());
        // A skipped item takes its whole subtree with it. The test for a repeated text comes last,
        // so refused texts don't enter the set.
        if (text.empty() || text.size() > CSession::kMaxText || !seen.insert(text).second)
            continue;
        path.push_back(text);
        into.push_back(path);
        ReadPaths(item, path, into);
        path.pop_back();
    }
}
} // namespace

// An empty session writes no element at all, and ReadSession turns a missing element into an empty
// session again.
void CWorkspaceStatus::WriteSession(pugi::xml_node root) const
{
    if (m_session.Empty())
        return;
    pugi::xml_node session = root.append_child("Session");
    for (std::size_t i = 0; i < m_session.editors.size() && i < CSession::kMaxEditors; ++i) {
        const CSessionEditor& editor = m_session.editors[i];
        pugi::xml_node node = session.append_child("Editor");
        for (const auto& [kind, text] : kEditorKinds)
            if (kind == editor.kind)
                node.append_attribute("kind").set_value(text);
        node.append_attribute("name").set_value(Utf8(editor.name).c_str());
        if (editor.kind == CSessionEditor::Kind::Object)
            SetInt(node, "type", editor.type);
        // The active editor is marked on its own node instead of by number, so the reader can skip
        // entries without the mark moving to another editor. No entry is marked when the active
        // index lies outside the editors written.
        if (int(i) == m_session.active)
            node.append_attribute("active").set_value("true");
    }
    if (!m_session.expanded.empty())
        WritePaths(session.append_child("ProjectTree"), m_session.expanded);
}

void CWorkspaceStatus::ReadSession(pugi::xml_node session)
{
    // The old session is dropped first, so nothing of it mixes with the one read; a null node
    // leaves the default session.
    m_session = CSession{};
    for (pugi::xml_node node : session.children("Editor")) {
        if (m_session.editors.size() >= CSession::kMaxEditors)
            break;
        CSessionEditor editor;
        bool known = false;
        for (const auto& [kind, text] : kEditorKinds)
            if (std::string_view(node.attribute("kind").value()) == text) {
                editor.kind = kind;
                known = true;
            }
        editor.name = Wide(node.attribute("name").value());
        editor.type = std::uint32_t(Integer(node.attribute("type").value()));
        // Only the global variables editor may do without a name. The checks come before the
        // active mark, so a refused entry can't become the active one.
        if (!known || editor.name.size() > CSession::kMaxText ||
            (editor.name.empty() && editor.kind != CSessionEditor::Kind::GlobalVariables))
            continue;
        // The index is the place the editor is about to take, so this has to run before the
        // push_back. If the first entry of a file is refused and the second is active, the index
        // is 0. With several marks the last one counts.
        if (std::string_view(node.attribute("active").value()) == "true")
            m_session.active = int(m_session.editors.size());
        m_session.editors.push_back(std::move(editor));
    }
    std::vector<std::wstring> path;
    ReadPaths(session.child("ProjectTree"), path, m_session.expanded);
}

// Walks from the root and goes down only through expanded items, so an expanded item below a
// collapsed one is not recorded. Parents are listed before their children, and both limits are the
// ones ReadPaths applies.
std::vector<std::vector<std::wstring>> CWorkspaceStatus::ExpandedPaths(const CTreeItems& items)
{
    std::vector<std::vector<std::wstring>> paths;
    std::vector<std::wstring> path;
    const std::function<void(TreeItem)> walk = [&](TreeItem item) {
        // Returns before the push, so each push below has its pop and siblings start from the same
        // path.
        if (!items.IsExpanded(item) || paths.size() >= CSession::kMaxExpanded || path.size() >= CSession::kMaxDepth)
            return;
        path.push_back(items.Text(item));
        paths.push_back(path);
        for (TreeItem child : items.Children(item))
            walk(child);
        path.pop_back();
    };
    if (const TreeItem root = items.Root())
        walk(root);
    return paths;
}

// Climbs from the item to the root and puts each text in front, so the result reads from the root
// down, as FindPath expects. An item of 0 gives an empty path. Below the depth limit the upper end
// is cut off, and the path then no longer starts at the root.
std::vector<std::wstring> CWorkspaceStatus::PathOf(const CTreeItems& items, TreeItem item)
{
    std::vector<std::wstring> path;
    for (; item && items.IsLive(item) && path.size() < CSession::kMaxDepth; item = items.Parent(item))
        path.insert(path.begin(), items.Text(item));
    return path;
}

// Follows the texts from the root, one level per step. The path's first text must be the root's
// own, so a changed root text makes all older paths fail. Among siblings of the same text the
// first is taken; 0 when a step finds no match.
TreeItem CWorkspaceStatus::FindPath(const CTreeItems& items, const std::vector<std::wstring>& path)
{
    TreeItem item = items.Root();
    if (!item || path.empty() || items.Text(item) != path.front())
        return 0;
    for (std::size_t step = 1; item && step < path.size(); ++step) {
        TreeItem next = 0;
        for (TreeItem child : items.Children(item))
            if (items.Text(child) == path[step]) {
                next = child;
                break;
            }
        item = next;
    }
    return item;
}

// Paths whose items are gone are passed over without a message. Childless and already expanded
// items are left alone, so SetExpanded is called only where it changes something.
void CWorkspaceStatus::ExpandPaths(CTreeItems& items, const std::vector<std::vector<std::wstring>>& paths)
{
    for (const std::vector<std::wstring>& path : paths)
        if (const TreeItem item = FindPath(items, path); item && items.HasChildren(item) && !items.IsExpanded(item))
            items.SetExpanded(item, true);
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// leaves the previous status file in place.
bool CWorkspaceStatus::Save(const std::wstring& path, const ProjectNames& names, bool withWatchList)
{
    const std::string text = SaveString(names, withWatchList);
    const std::filesystem::path file = qe::PathFromWide(path);
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        // The inner block closes the stream before the rename; Windows would refuse to rename a
        // file that is still open for writing.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(text.data(), std::streamsize(text.size())) || !out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        // The removal reuses `error`, but the result is false either way, so its own outcome
        // doesn't matter.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

bool CWorkspaceStatus::Save(const std::wstring& path, CPrjManager* manager, bool withWatchList)
{
    if (!manager || !manager->GetMainModule())
        return false;
    return Save(path, NamesOf(*manager->GetMainModule()), withWatchList);
}

// ---- the older .wkp text file

namespace {
// The file's tokens: words split at blanks and tabs, each line end a token of its own ("\n"), comments from
// ";" to the line end left out.
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string word;
    bool comment = false;
    const auto flush = [&] {
        if (!word.empty())
            tokens.push_back(word);
        word.clear();
    };
    // The text "COLS: 10 20;wide" with a line end gives "COLS:", "10", "20" and "\n". The line end
    // is kept even after a comment, because the widths of a COLS: entry stop there. Carriage
    // returns are dropped, so both styles of line end give the same tokens.
    for (char c : text) {
        if (c == '\n') {
            flush();
            comment = false;
            tokens.emplace_back("\n");
        } else if (comment || c == '\r') {
            continue;
        } else if (c == ';') {
            flush();
            comment = true;
        } else if (c == ' ' || c == '\t') {
            flush();
        } else {
            word += c;
        }
    }
    // Saves the last word of a file that doesn't end with a line end or blank.
    flush();
    return tokens;
}

// Stricter than Integer: the whole token must be a number, so "12a" is refused instead of read as
// 12. At most ten digits pass, which fit a long long, so stoll can't throw. The value is left
// unchanged on false.
bool Number(const std::string& token, long long& value)
{
    if (token.empty())
        return false;
    std::size_t i = token[0] == '-' || token[0] == '+' ? 1 : 0;
    if (i == token.size())
        return false;
    for (std::size_t j = i; j < token.size(); ++j)
        if (token[j] < '0' || token[j] > '9' || j - i > 9)
            return false;
    value = std::stoll(token);
    return true;
}
} // namespace

// Reads GENERAL and SOURCE: sections until the tokens run out; an empty file counts as read. Each
// section is collected in local variables and stored only at its END word, so a broken section
// leaves no half-filled record, though sections completed before it stay stored.
int CWorkspaceStatus::LoadLegacy(const std::wstring& path)
{
    std::string bytes;
    if (!ReadFile(path, bytes))
        return NotRead;
    const std::vector<std::string> tokens = Tokens(bytes);
    std::size_t at = 0;
    const auto skipLines = [&] {
        while (at < tokens.size() && tokens[at] == "\n")
            ++at;
    };
    // The widths after "COLS:" up to the line end; false for a width that is no number, negative or one
    // too many.
    const auto widths = [&](std::uint16_t* into, int limit, int& count) {
        // Stops on the line end without consuming it; skipLines does that. The count belongs to
        // the section, so widths may be spread over several COLS: lines, and the limit applies to
        // their sum.
        for (; at < tokens.size() && tokens[at] != "\n"; ++at) {
            long long value = 0;
            if (!Number(tokens[at], value) || value < 0 || value > 0xFFFF || count >= limit)
                return false;
            into[count++] = std::uint16_t(value);
        }
        return true;
    };
    while (true) {
        skipLines();
        if (at == tokens.size())
            return Read;
        const std::string keyword = tokens[at++];
        if (keyword == "GENERAL") {
            std::uint16_t read[kGroupColumns] = {};
            int count = 0;
            bool ended = false;
            while (!ended) {
                skipLines();
                if (at == tokens.size())
                    return NotRead;
                const std::string word = tokens[at++];
                if (word == "COLS:") {
                    if (!widths(read, kGroupColumns, count))
                        return NotRead;
                } else if (word == "END_GENERAL") {
                    ended = true;
                } else {
                    return NotRead;
                }
            }
            CPouStatus* record = AddGlobalVarGroupStatus(L"GLOBAL_VAR_GROUP");
            std::copy(read, read + kGroupColumns, record->columnWidths);
            // Only a complete set of widths marks the record for saving. With fewer, the record
            // still takes them, with zeros for the rest.
            record->changed = count == kGroupColumns;
        } else if (keyword == "SOURCE:") {
            if (at == tokens.size() || tokens[at] == "\n")
                return NotRead; // widths need a name
            const std::wstring name = Wide(tokens[at++].c_str());
            std::uint16_t read[kPouColumns] = {};
            int count = 0;
            long long height = kNoPaneHeight;
            bool ended = false;
            while (!ended) {
                skipLines();
                if (at == tokens.size())
                    return NotRead;
                const std::string word = tokens[at++];
                if (word == "DIMY:") {
                    // A line end right after DIMY: is refused too, since that token is not a
                    // number. Nothing else may follow the height on its line.
                    if (at == tokens.size() || !Number(tokens[at], height))
                        return NotRead;
                    ++at;
                    if (at < tokens.size() && tokens[at] != "\n")
                        return NotRead;
                } else if (word == "COLS:") {
                    if (!widths(read, kPouColumns, count))
                        return NotRead;
                } else if (word == "END_SOURCE") {
                    ended = true;
                } else {
                    return NotRead;
                }
            }
            CPouStatus* record = AddPouStatus(name);
            std::copy(read, read + kPouColumns, record->columnWidths);
            // The same translation as in Load. The height starts as 65535, so a section without
            // DIMY: ends up with -1.
            record->paneHeight = height == kNoPaneHeight || height < 0 ? -1 : int(height);
            record->changed = count == kPouColumns;
        } else {
            return NotRead;
        }
    }
}
