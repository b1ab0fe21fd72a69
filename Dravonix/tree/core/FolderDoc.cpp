/*
 * Keeps a folder tree in an XML document, where elements are addressed by a numeric id attribute.
 * CFolderDocument takes new ids from one counter, held in m_nextId and mirrored in the root
 * element's nextID; the constructor does not load it, so ReadCounter has to run before ids are
 * taken in a document that already has some. The editing methods call Changed before they touch
 * the tree, and FindElement may answer from an index it builds on demand. The free functions order
 * sort keys and read, check and write the properties of a single folder, including its read-only
 * stamp.
 */
#include "Dravonix/tree/core/FolderDoc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <numeric>
#include <regex>

#include "QeBase/EncDecode.h"
#include "QeBase/XmlNode.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"

namespace folders {
namespace {
// The fixed key of the read-only stamps (four characters).
constexpr const wchar_t* kReadOnlyKey = L"RoFd";

std::string Utf8(const std::wstring& text)
{
    return qe::xml::ToUtf8(text);
}

std::wstring Wide(const char* text)
{
    return qe::xml::ToWide(text);
}

int IdOf(pugi::xml_node element)
{
    // A missing or unreadable id gives 0.
    return int(ReadNumber(element.attribute("id").value()));
}

// Takes every attribute of the name off the element. The reader accepts an element that repeats an attribute;
// what reads only the first would leave the others behind.
void RemoveAll(pugi::xml_node node, const char* name)
{
    while (node.remove_attribute(name)) {
    }
}

// The element's one attribute of the name (any repetition of it removed), appended when it has none.
pugi::xml_attribute SingleAttribute(pugi::xml_node node, const char* name)
{
    pugi::xml_attribute first = node.attribute(name);
    if (!first)
        return node.append_attribute(name);
    for (pugi::xml_attribute next = first.next_attribute(); next;) {
        // The successor is fetched before the removal, because a removed attribute can no longer
        // lead to the next one.
        const pugi::xml_attribute after = next.next_attribute();
        if (std::strcmp(next.name(), name) == 0)
            node.remove_attribute(next);
        next = after;
    }
    return first;
}

void SetNumber(pugi::xml_node node, const char* name, long value)
{
    SingleAttribute(node, name).set_value(std::to_string(value).c_str());
}

void SetText(pugi::xml_node node, const char* name, const std::string& value)
{
    SingleAttribute(node, name).set_value(value.c_str());
}

// The first element the query selects below the node, with the name and id as variables $name and $id.
pugi::xml_node Select(pugi::xml_node node, const char* xpath, const std::wstring* name = nullptr, int id = 0)
{
    // Passing the name as a variable keeps quotes in it from breaking the query. The id is a
    // double because XPath numbers are, and the comparison is numeric: id "07" matches 7.
    pugi::xpath_variable_set variables;
    variables.set("name", name ? Utf8(*name).c_str() : "");
    variables.set("id", double(id));
    const pugi::xpath_query query(xpath, &variables);
    return query.evaluate_node(node).node();
}

bool IsAncestor(pugi::xml_node ancestor, pugi::xml_node node)
{
    // The node counts as its own ancestor, which MoveElement relies on to refuse moving an element
    // into itself.
    for (; node; node = node.parent())
        if (node == ancestor)
            return true;
    return false;
}

int Rank(const SortKey& key)
{
    // Keys without a record or type share the last rank, and SortsBefore leaves them in their
    // given order. Types not listed below take rank 3, between "Transitions" and "Methods".
    if (!key.hasRecord || key.type == 0)
        return 8;
    switch (key.type) {
    case 29: return 0; // folders
    case 17: return 1; // "Actions"
    case 18: return 2; // "Transitions"
    case 19: return 4; // "Methods"
    case 30: return 5; // variable groups
    case 31: return 6; // "Aux Variables"
    case 9: return 7;  // "Tasks"
    default: return 3;
    }
}

int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wint_t x = std::towlower(wint_t(a[i])), y = std::towlower(wint_t(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text is the start of the other, the shorter comes first: "Ab" is below "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
} // namespace

bool StringToBool(const char* text)
{
    if (!text)
        return false;
    std::string lower(text);
    // The unsigned char parameter matters: tolower is undefined for negative values, which UTF-8
    // bytes can be in a plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower == "true" || lower == "yes" || lower == "1";
}

long ReadNumber(const char* text)
{
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8. Trailing text is
    // ignored, so "12ab" is 12, while "ab" gives 0.
    const long value = std::strtol(text, &end, 0);
    return end == text ? 0 : value;
}

const char* ElementName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Pou: return "Pou";
    case ElementKind::Definition: return "Definition";
    case ElementKind::GlobalVars: return "GlobalVars";
    case ElementKind::Var: return "var";
    case ElementKind::Folder: return "folder";
    default: return "";
    }
}

ElementKind ElementKindOfType(std::uint32_t kind)
{
    switch (kind) {
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION: return ElementKind::Pou;
    case PLCOBJ_MACRO:
    case PLCOBJ_ENUM:
    case PLCOBJ_STRUCT:
    case PLCOBJ_SUBRANGE:
    case PLCOBJ_TYPEDEF:
    case PLCOBJ_INTERFACE: return ElementKind::Definition;
    case PLCOBJ_VARGROUP: return ElementKind::GlobalVars;
    case PLCOBJ_VAR: return ElementKind::Var;
    // None makes AddElement and FindElement answer an empty result.
    default: return ElementKind::None;
    }
}

ElementKind ElementKindOf(const CPlcObject& object)
{
    return ElementKindOfType(std::uint32_t(object.GetObjType()));
}

std::wstring DefinitionFolderName(std::uint32_t kind)
{
    switch (kind) {
    case PLCOBJ_MACRO: return L"Macros";
    case PLCOBJ_ENUM: return L"Enumerations";
    case PLCOBJ_STRUCT: return L"Structures";
    case PLCOBJ_SUBRANGE: return L"SubRanges";
    case PLCOBJ_TYPEDEF: return L"TypeDefs";
    case PLCOBJ_INTERFACE: return L"Interfaces";
    // DefinitionFolderId takes the empty name as the sign that the kind has no folder of its own.
    default: return {};
    }
}

// ---- the document

CFolderDocument::CFolderDocument(pugi::xml_document& document) : m_document(document)
{
    // Makes sure that Root() finds an element afterwards, both for an empty document and for one
    // whose document element lacks "root".
    if (!m_document.document_element())
        m_document.load_string("<libWorkspace><root></root></libWorkspace>");
    else if (!Root())
        m_document.document_element().append_child("root");
}

pugi::xml_node CFolderDocument::Root() const
{
    return m_document.document_element().child("root");
}

void CFolderDocument::ReadCounter()
{
    const char* text = Root().attribute("nextID").value();
    // Without a stored counter m_nextId keeps its present value.
    if (*text)
        m_nextId = int(ReadNumber(text));
}

int CFolderDocument::AllocateId()
{
    // The new counter goes into the document at once, so a saved tree carries the next free id.
    // With m_nextId at 7 this answers 7 and writes nextID 8.
    const int id = m_nextId++;
    SetNumber(Root(), "nextID", m_nextId);
    return id;
}

std::vector<FolderEntry> CFolderDocument::Folders() const
{
    std::vector<FolderEntry> out;
    // Level by level, parents first: (element, parent id).
    std::vector<std::pair<pugi::xml_node, int>> pending{{Root(), -1}};
    // The loop goes by index and copies each pair, because emplace_back below may move the
    // vector's storage and would invalidate an iterator or reference into it.
    for (std::size_t next = 0; next < pending.size(); ++next) {
        const auto [parent, parentId] = pending[next];
        for (pugi::xml_node folder : parent.children("folder")) {
            if (!*folder.attribute("id").value())
                break; // an element without id ends its level
            FolderEntry entry;
            entry.id = IdOf(folder);
            entry.parentId = parentId;
            entry.name = Wide(folder.attribute("name").value());
            entry.rootLib = StringToBool(folder.attribute("rootLib").value());
            entry.locked = *folder.attribute("ROPassword").value() != 0;
            out.push_back(entry);
            pending.emplace_back(folder, entry.id);
        }
    }
    return out;
}

void CFolderDocument::SetIndexed(bool on)
{
    m_indexed = on;
    Changed();
}

pugi::xml_node CFolderDocument::ElementById(int id) const
{
    return Select(m_document, "//*[@id=$id]", nullptr, id);
}

int CFolderDocument::ParentId(pugi::xml_node element)
{
    // The test for "root" comes before the id is read, since AddLibraryRootFolder gives the root
    // element an id too; its direct children still answer -1.
    const pugi::xml_node parent = element.parent();
    if (!parent || std::strcmp(parent.name(), "root") == 0 || !parent.attribute("id"))
        return -1;
    return IdOf(parent);
}

FoundElement CFolderDocument::FindElement(ElementKind kind, const std::wstring& name, int folder) const
{
    FoundElement found;
    // Folders are not looked up by name here; the result stays empty for them.
    if (kind == ElementKind::None || kind == ElementKind::Folder)
        return found;
    const std::string element = ElementName(kind);
    // The index covers only searches of the whole document. A search inside a folder goes through
    // XPath and finds matches at any depth below it.
    if (folder == -1 && m_indexed) {
        if (m_index.empty()) {
            // Document order, depth first: the first element of a kind and name is the one indexed.
            std::vector<pugi::xml_node> pending{m_document.document_element()};
            while (!pending.empty()) {
                const pugi::xml_node node = pending.back();
                pending.pop_back();
                if (node.type() != pugi::node_element)
                    continue;
                // emplace leaves an existing key alone, so the first element with a given tag and
                // name wins, as it does in the XPath search.
                m_index.emplace(std::make_pair(std::string(node.name()), std::string(node.attribute("name").value())),
                                node);
                // Children are pushed in reverse so that the first one is popped next, which keeps
                // the walk in document order.
                std::vector<pugi::xml_node> children(node.begin(), node.end());
                pending.insert(pending.end(), children.rbegin(), children.rend());
            }
        }
        const auto it = m_index.find({element, Utf8(name)});
        if (it != m_index.end())
            found.element = it->second;
    } else {
        const std::string xpath = folder == -1 ? "//" + element + "[@name=$name]"
                                               : "//*[@id=$id]//" + element + "[@name=$name]";
        found.element = Select(m_document, xpath.c_str(), &name, folder);
    }
    if (!found.element)
        return found;
    found.id = IdOf(found.element);
    found.parentId = ParentId(found.element);
    // 2 stands for a stamp with text, 1 for an attribute that is present but empty.
    if (const pugi::xml_attribute stamp = found.element.attribute("ROPassword"))
        found.readOnlyStamp = *stamp.value() ? 2 : 1;
    return found;
}

pugi::xml_node CFolderDocument::AddElement(ElementKind kind, const std::wstring& name, int parentId)
{
    Changed();
    if (kind == ElementKind::None)
        return {};
    // A parent id that is not found falls back to the root, unlike NewFolder, which answers -1 and
    // adds nothing.
    pugi::xml_node parent = parentId == -1 ? pugi::xml_node() : ElementById(parentId);
    if (!parent)
        parent = Root();
    pugi::xml_node element = parent.append_child(ElementName(kind));
    SetText(element, "name", Utf8(name));
    SetNumber(element, "id", AllocateId());
    return element;
}

int CFolderDocument::NewFolder(const std::wstring& name, int parentId)
{
    Changed();
    pugi::xml_node parent = Root();
    // The parent is looked up before an id is allocated, so a refused call does not use one up.
    if (parentId != -1) {
        parent = ElementById(parentId);
        if (!parent)
            return -1;
    }
    pugi::xml_node folder = parent.append_child("folder");
    SetText(folder, "name", Utf8(name));
    const int id = AllocateId();
    SetNumber(folder, "id", id);
    return id;
}

int CFolderDocument::DefinitionFolderId(std::uint32_t objectKind)
{
    // Finds or creates the path Definitions/<kind folder>, so calling it again answers the same
    // folder. A struct, for example, leads to Definitions/Structures. Kinds without a folder name
    // answer -4 and create nothing.
    const std::wstring sub = DefinitionFolderName(objectKind);
    if (sub.empty())
        return -4;
    const std::wstring definitions = L"Definitions";
    pugi::xml_node folder = Select(Root(), "folder[@name=$name]", &definitions);
    const int definitionsId = folder ? IdOf(folder) : NewFolder(definitions, -1);
    // Below 1 covers both -1 from NewFolder and 0 from an existing folder without a readable id.
    if (definitionsId < 1)
        return -4;
    const pugi::xml_node kindFolder = Select(m_document, "//folder[@id=$id]/folder[@name=$name]", &sub, definitionsId);
    return kindFolder ? IdOf(kindFolder) : NewFolder(sub, definitionsId);
}

bool CFolderDocument::MoveElement(int id, int targetId)
{
    Changed();
    const pugi::xml_node source = ElementById(id);
    if (!source)
        return false;
    pugi::xml_node target = Root();
    if (targetId != -1) {
        // Only folders and variable groups can receive elements; the id of any other element is
        // refused as a target.
        target = Select(m_document, "//folder[@id=$id] | //GlobalVars[@id=$id]", nullptr, targetId);
        if (!target)
            return false;
    }
    // A node cannot hang below itself or one of its own descendants, as its subtree would lose its
    // link to the root.
    if (IsAncestor(source, target))
        return false;
    // The element moves with its whole subtree, keeps its id and becomes the target's last child.
    return target.append_move(source);
}

bool CFolderDocument::RemoveElement(int id)
{
    Changed();
    // Removing an element takes everything below it along.
    const pugi::xml_node element = id >= 1 ? ElementById(id) : pugi::xml_node();
    return element && element.parent().remove_child(element);
}

bool CFolderDocument::SetElementName(int id, const std::wstring& name)
{
    Changed();
    // An empty name is refused before any lookup.
    pugi::xml_node element = name.empty() ? pugi::xml_node() : ElementById(id);
    if (!element)
        return false;
    SetText(element, "name", Utf8(name));
    return true;
}

bool CFolderDocument::IsInProtectedFolder(int id) const
{
    const pugi::xml_node element = ElementById(id);
    // Looks at the folders above the element only, so a folder's own stamp does not count. The
    // attribute's presence is enough here, even when it is empty, while passwordSet in
    // GetFolderInfo asks for text.
    return element && Select(element, "(ancestor::folder[@ROPassword])[last()]");
}

FolderInfo CFolderDocument::GetFolderInfo(int id) const
{
    FolderInfo info;
    info.id = id;
    const pugi::xml_node folder = Select(m_document, "//folder[@id=$id]", nullptr, id);
    // An unknown id, or the id of something other than a folder, comes back with only the id
    // filled in.
    if (!folder)
        return info;
    info.name = Wide(folder.attribute("name").value());
    info.generation = StringToBool(folder.attribute("libGeneration").value());
    // The inherited flag is looked up only when the folder's own flag is off, so at most one of
    // the two is set.
    if (!info.generation)
        info.inheritedGeneration = bool(Select(folder, "(ancestor::folder[@libGeneration = 'true'])[last()]"));
    info.passwordSet = *folder.attribute("ROPassword").value() != 0;
    info.found = true;
    return info;
}

std::unique_ptr<pugi::xml_document> CFolderDocument::ExtractFolderLibraryXml(int folderId,
                                                                            const std::wstring& libraryName) const
{
    // Answers null for the root id, an empty library name or an element that is not a folder.
    // Otherwise the caller owns a separate document, and the project's tree stays as it was.
    if (folderId == -1 || libraryName.empty())
        return nullptr;
    const pugi::xml_node folder = ElementById(folderId);
    if (!folder || std::strcmp(folder.name(), "folder") != 0)
        return nullptr;
    auto library = std::make_unique<pugi::xml_document>();
    pugi::xml_node copy = library->append_child("libWorkspace").append_copy(folder);
    SetText(copy, "name", Utf8(libraryName));
    // The query starts below the copied folder, so that folder keeps its id while the elements
    // under it lose theirs.
    for (const pugi::xpath_node& below : copy.select_nodes(".//*[@id]"))
        RemoveAll(below.node(), "id");
    return library;
}

bool CFolderDocument::ImportFolder(const pugi::xml_document& foreign)
{
    Changed();
    // Only the first folder directly under the foreign document element is imported; of its
    // attributes just the name is carried over.
    const pugi::xml_node source = foreign.document_element().child("folder");
    if (!source)
        return false;
    pugi::xml_node folder = Root().append_child("folder");
    SetText(folder, "name", source.attribute("name").value());
    SetNumber(folder, "id", AllocateId());
    // A copy of the source renumbered in document order, then its children of the placed kinds.
    pugi::xml_document copy;
    // The foreign document is const, so the renumbering needs a copy. Fresh ids keep the imported
    // elements from clashing with those already in the tree.
    copy.append_copy(foreign.document_element());
    // The query also covers the document element and the source folder, which use up ids without
    // being placed. With the counter at 10 the new folder gets 10, those two get 11 and 12, and
    // the first child gets 13.
    for (const pugi::xpath_node& element : copy.select_nodes("//*"))
        SetNumber(element.node(), "id", AllocateId());
    const pugi::xml_node copied = copy.document_element().child("folder");
    for (const pugi::xpath_node& child : copied.select_nodes("var | Pou | folder | GlobalVars | Definition"))
        folder.append_copy(child.node());
    return true;
}

int CFolderDocument::AddLibraryRootFolder(const pugi::xml_document* library, const std::wstring& name)
{
    if (name.empty())
        return -1;
    Changed();
    const std::string utf8 = qe::xml::ToUtf8(name);
    pugi::xml_node folder;
    // A root folder already marked as a library with this name is reused, and the library document
    // is then not read.
    for (pugi::xml_node child : Root().children("folder"))
        if (utf8 == child.attribute("name").value() && std::string(child.attribute("rootLib").value()) == "true") {
            folder = child;
            break;
        }
    if (!folder) {
        // A library document holds its folder under the document element; one saved as a project's folders
        // under "root".
        pugi::xml_node top = library ? library->document_element().child("folder") : pugi::xml_node();
        if (!top && library)
            top = library->document_element().child("root").child("folder");
        // Without a usable library document an empty folder stands in for the library.
        folder = top ? Root().append_copy(top) : Root().append_child("folder");
        SetText(folder, "rootLib", "true");
        SetText(folder, "name", utf8.c_str());
    }
    // Renumbers the whole tree, because the copied folder brings ids that may repeat existing
    // ones. In a tree of one folder, root becomes 1, the folder 2, and nextID 3. Ids obtained
    // before this call no longer hold, which is why the folder's id is read only at the end.
    m_nextId = 1;
    for (const pugi::xpath_node& element : m_document.select_nodes("//*"))
        if (element.node() != m_document.document_element())
            SetNumber(element.node(), "id", m_nextId++);
    SetNumber(Root(), "nextID", m_nextId);
    return int(ReadNumber(folder.attribute("id").value()));
}

// ---- sorting

bool SortsBefore(const SortKey& a, const SortKey& b)
{
    // Rank decides first; only keys of equal rank go on to the numbers and texts below.
    const int ra = Rank(a), rb = Rank(b);
    if (ra != rb)
        return ra < rb;
    // Answering false both ways makes these keys equal, and the stable sort keeps their order.
    if (ra == 8)
        return false;
    if (a.type == b.type) {
        // Negative numbers count as not set, and equal ones settle nothing; either way the
        // comparison goes on. Two keys of type 8 with orders 2 and 5 sort in that order whatever
        // their texts are.
        if (a.type == 10 && a.taskNumber >= 0 && b.taskNumber >= 0 && a.taskNumber != b.taskNumber)
            return a.taskNumber < b.taskNumber;
        if ((a.type == 8 || a.type == 7) && a.order >= 0 && b.order >= 0 && a.order != b.order)
            return a.order < b.order;
        // Two keys of one type with a fixed order count as equal, so they stay as they were given.
        if (a.fixedOrder && b.fixedOrder)
            return false;
    }
    // Other kinds of one rank (and one kind) by text; an input variable with an order before one without.
    if ((a.type == 8 || a.type == 7) && a.type == b.type && (a.order >= 0) != (b.order >= 0))
        return a.order >= 0;
    return CompareNoCase(a.text, b.text) < 0;
}

std::vector<std::size_t> SortKeys(std::vector<SortKey>& keys)
{
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Stability is needed because SortsBefore reports several cases as equal. The comparator reads
    // keys by original position, so the keys themselves are rearranged only after the sort.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return SortsBefore(keys[x], keys[y]); });
    std::vector<SortKey> sorted;
    sorted.reserve(keys.size());
    for (std::size_t i : order)
        sorted.push_back(keys[i]);
    keys.swap(sorted);
    // Entry i tells where the key now at i stood before: texts b, a, c of one plain type give 1,
    // 0, 2. Callers can arrange parallel data the same way.
    return order;
}

// ---- folder properties

bool IsVersionText(const std::wstring& version)
{
    // The pattern is built once, on first use. "10.0.12" passes; "1.2" and "v1.2.3" do not.
    static const std::wregex pattern(LR"(^([0-9]+\.){2}([0-9]+)$)");
    return std::regex_match(version, pattern);
}

FolderProperties ReadFolderProperties(pugi::xml_node folder)
{
    FolderProperties properties;
    properties.topLevel = folder.parent() && std::strcmp(folder.parent().name(), "root") == 0;
    properties.readOnlyStamp = Wide(folder.attribute("ROPassword").value());
    properties.readOnly = !properties.readOnlyStamp.empty();
    // The library properties are read only for folders directly under "root"; deeper ones keep the
    // defaults.
    if (properties.topLevel) {
        properties.enable = StringToBool(folder.attribute("libGeneration").value());
        properties.description = Wide(folder.attribute("descr").value());
        properties.version = Wide(folder.attribute("version").value());
        properties.password = Wide(folder.attribute("password").value());
        properties.cryptAll = StringToBool(folder.attribute("genCryptedChildren").value());
    }
    return properties;
}

int CheckFolderProperties(const FolderProperties& p)
{
    // The checks run in this order and the first failure is answered. An empty version is
    // accepted.
    if (!p.version.empty() && !IsVersionText(p.version))
        return 186;
    // cryptAll demands a password, since an empty one has length 0 and fails; so does "abc". An
    // empty password without cryptAll passes.
    if ((!p.password.empty() || p.cryptAll) && p.password.size() < 4)
        return 188;
    // EncodeReadOnlyPassword answers an empty stamp when it fails, and this keeps such a stamp
    // from being written as protection.
    if (p.readOnly && p.readOnlyStamp.empty())
        return 0xFFFF;
    return 0;
}

void WriteFolderProperties(pugi::xml_node folder, const FolderProperties& p)
{
    const bool top = p.topLevel;
    // A folder that is not top level gets these attributes too, but with "false" or empty values,
    // whatever the properties hold.
    SetText(folder, "genCryptedChildren", top && p.cryptAll ? "true" : "false");
    SetText(folder, "password", top ? Utf8(p.password) : std::string());
    SetText(folder, "libGeneration", top && p.enable ? "true" : "false");
    SetText(folder, "descr", top ? Utf8(p.description) : std::string());
    SetText(folder, "version", top ? Utf8(p.version) : std::string());
    // The stamp the folder had: what clearing removes below it.
    const std::string oldStamp = folder.attribute("ROPassword").value();
    const std::string stamp = Utf8(p.readOnlyStamp);
    if (p.readOnly)
        SetText(folder, "ROPassword", stamp);
    else
        RemoveAll(folder, "ROPassword");
    for (const pugi::xpath_node& below : folder.select_nodes(".//*")) {
        pugi::xml_node element = below.node();
        // Once the whole folder is to be encrypted, the separate marks on the elements below it
        // are dropped.
        if (top && p.cryptAll)
            RemoveAll(element, "genCrypted");
        if (p.readOnly) {
            // Setting the stamp replaces any other stamp below the folder. Clearing is narrower:
            // an element whose stamp differs from both the folder's old one and the given one
            // keeps it, so a subfolder protected under another password stays protected.
            SetText(element, "ROPassword", stamp);
        } else if (const pugi::xml_attribute attribute = element.attribute("ROPassword")) {
            const std::string value = attribute.value();
            if (value == oldStamp || value == stamp)
                RemoveAll(element, "ROPassword");
        }
    }
}

std::wstring EncodeReadOnlyPassword(const std::wstring& password)
{
    std::wstring encoded;
    // An empty password and a failed encoding both give an empty text, so callers test for that
    // alone.
    if (password.empty() || CEncDecode().EncodeString(password, kReadOnlyKey, encoded) != encdecOk)
        return {};
    return encoded;
}

bool ReadOnlyPasswordMatches(const std::wstring& password, const std::wstring& stamp)
{
    // The stamp is never decoded; the entered password is encoded the same way and the results are
    // compared. The test for an empty result keeps an empty password from matching an empty stamp.
    const std::wstring encoded = EncodeReadOnlyPassword(password);
    return !encoded.empty() && encoded == stamp;
}

} // namespace folders
