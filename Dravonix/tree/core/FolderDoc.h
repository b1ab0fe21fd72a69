#pragma once
// The user-folder tree's document: the XML in which a project (or a library) arranges its programs, function
// blocks, functions, global variable groups and definitions in folders of any depth.
//
//   <libWorkspace>
//     <root nextID="7" name="conveyor">
//       <folder name="Drives" id="1"> <Pou name="Motor" id="2"/> <GlobalVars name="DriveVars" id="3"/> </folder>
//       <folder name="Definitions" id="4"> <folder name="Structures" id="5"> <Definition name="Pt" id="6"/> ...
//
// Every element has an id unique in the document, handed out from the root's "nextID"; the tree window ties
// its items to elements by these ids. Names come into queries as XPath variables, never spliced into the
// expression text, so any name (an apostrophe, a quote) is found. The rules of sorting the tree's items and
// of the folder properties dialog live here too; all of it is toolkit-free.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

class CPlcObject;

namespace folders {

// "true", "yes" or "1" in any letter case; anything else (an empty or missing text) false.
bool StringToBool(const char* text);
// An id or counter as written: a leading "0x" reads hexadecimal, a leading 0 octal, else decimal; a text that
// is no number reads 0.
long ReadNumber(const char* text);

enum class ElementKind { None, Pou, Definition, GlobalVars, Var, Folder };
const char* ElementName(ElementKind kind);
// Programs, function blocks and functions are "Pou"; macros, enumerations, structures, subranges, typedefs
// and interfaces "Definition"; a global variable group "GlobalVars"; a global variable "var".
ElementKind ElementKindOf(const CPlcObject& object);
ElementKind ElementKindOfType(std::uint32_t objectKind);
// The sub-folder of "Definitions" that holds a definition kind ("Macros", "Structures", ...); empty for other
// kinds.
std::wstring DefinitionFolderName(std::uint32_t objectKind);

// A folder as the tree shows it.
struct FolderEntry {
    int id = -1;
    int parentId = -1; // -1: under the root
    std::wstring name;
    bool rootLib = false;
    bool locked = false; // a non-empty "ROPassword"
};

// An object's element.
struct FoundElement {
    pugi::xml_node element;
    int id = -1;
    int parentId = -1; // -1: directly under the root
    // The element's "ROPassword": 0 none, 1 present and empty, 2 present and not empty.
    int readOnlyStamp = 0;
    explicit operator bool() const { return bool(element); }
};

// What the tree tells of a folder (GetSelectedFolder).
struct FolderInfo {
    int id = -1;
    std::wstring name;
    bool generation = false, inheritedGeneration = false, passwordSet = false, found = false;
};

class CFolderDocument {
public:
    // Works on the document (not owned); an empty document gets "<libWorkspace><root></root></libWorkspace>".
    explicit CFolderDocument(pugi::xml_document& document);

    pugi::xml_document& Document() { return m_document; }
    pugi::xml_node Root() const;
    // The counter: 1 until ReadCounter finds a "nextID" on the root.
    void ReadCounter();
    int NextId() const { return m_nextId; }
    // Hands out the counter and writes the next one into "nextID".
    int AllocateId();

    // The folders the tree shows, parents before children, siblings in document order. A folder without
    // "id" hides itself and its later siblings (with their subtrees), not the earlier ones.
    std::vector<FolderEntry> Folders() const;
    // The element with the id anywhere in the document (//*[@id=N]); null when none.
    pugi::xml_node ElementById(int id) const;
    // Id of an element's parent folder: -1 when the parent is the root (or there is none).
    static int ParentId(pugi::xml_node element);

    // The object's element by kind and name: anywhere with folder -1, else below the folder of the id. The
    // first in document order, as the query "//Kind[@name=...]" selects it.
    FoundElement FindElement(ElementKind kind, const std::wstring& name, int folder = -1) const;
    // Keeps an index of the elements by kind and name, built by one walk of the document at the next
    // FindElement with folder -1 and dropped by every change made here: a load places each object without a
    // query over the whole document (one query per object grows with the square of the objects).
    void SetIndexed(bool on);
    // A new element of the kind with the name and a fresh id, appended to the folder of the id (-1 the root,
    // also when no element has the id).
    pugi::xml_node AddElement(ElementKind kind, const std::wstring& name, int parentId);
    // Where a definition of the kind goes when placed with -1: "Definitions" under the root (made when
    // missing) and in it the kind's folder (made when missing); -4 for a kind without one.
    int DefinitionFolderId(std::uint32_t objectKind);
    // A new folder element with a fresh id under the folder of the id (-1 the root); -1 when the parent id
    // names no element.
    int NewFolder(const std::wstring& name, int parentId);
    // Moves the element of the id, with everything below it, to the end of the target folder or group (-1:
    // the root). Ids do not change. False when either is missing or the target lies inside the source.
    bool MoveElement(int id, int targetId);
    // Removes the one element of the id (a group and a POU may share a name: only this one goes).
    bool RemoveElement(int id);
    // Sets the element's "name" (an empty name changes nothing).
    bool SetElementName(int id, const std::wstring& name);
    // The element of the id lies below a folder with an "ROPassword" attribute, whatever its value.
    bool IsInProtectedFolder(int id) const;
    FolderInfo GetFolderInfo(int id) const;
    // A library document of the folder: "<libWorkspace>" with a copy of the folder named after the library,
    // the ids below the copy removed (the copy keeps its own). Null for an id that names no "folder" (the
    // root, an object) or an empty library name.
    std::unique_ptr<pugi::xml_document> ExtractFolderLibraryXml(int folderId, const std::wstring& libraryName) const;
    // Adds the first folder of a library's document under the root with fresh ids everywhere; false when the
    // document has no folder.
    bool ImportFolder(const pugi::xml_document& foreign);
    // The library tree: the library's top folder (the first "folder" of its document) copied under the root
    // as a library root folder ("rootLib" "true", "name" the library), or the one a former load made; then
    // every element but the document element numbered again from 1 in document order ("nextID" one above the
    // last), so earlier libraries keep their ids. A library without document or top folder gets an empty
    // root folder of its name. The root folder's id; -1 for an empty name.
    int AddLibraryRootFolder(const pugi::xml_document* library, const std::wstring& name);

private:
    void Changed() { m_index.clear(); }
    pugi::xml_document& m_document;
    int m_nextId = 1;
    bool m_indexed = false;
    mutable std::map<std::pair<std::string, std::string>, pugi::xml_node> m_index;
};

// ---- sorting the tree's items

struct SortKey {
    bool hasRecord = true;
    int type = 0;          // the tree's item type (29 folder, 30 group, 9 "Tasks", 10 task, ...)
    std::wstring text;
    int order = -1;        // an input variable's declaration position
    bool fixedOrder = false;
    int taskNumber = -1;   // a task's number, -1 without task object
};
// A strict weak order of siblings: folders first, "Actions", "Transitions", then the other kinds by text,
// "Methods", variable groups, "Aux Variables", "Tasks" last; one kind by text without letter case; tasks by
// number, parameters by order. Items of fixed order (programs of a task) keep theirs (the sort is stable).
bool SortsBefore(const SortKey& a, const SortKey& b);
// Sorts the keys in place (stable) and answers the old position of each new one.
std::vector<std::size_t> SortKeys(std::vector<SortKey>& keys);

// ---- the folder properties dialog's rules

struct FolderProperties {
    bool topLevel = false;  // the folder's parent is the root
    bool enable = false;    // "libGeneration"
    std::wstring version, description, password;
    bool cryptAll = false;  // "genCryptedChildren"
    bool readOnly = false;
    std::wstring readOnlyStamp; // the encoded read-only password
};
// What the dialog shows of the folder element. An empty "ROPassword" is no protection: the folder opens
// unlocked (as the tree shows it).
FolderProperties ReadFolderProperties(pugi::xml_node folder);
// 0 when OK may write; 186 a version that is not "X.Y.Z" (nor empty); 188 a password (given, or asked by
// "Crypt all contents") shorter than 4 characters; 0xFFFF read-only without a stamp.
int CheckFolderProperties(const FolderProperties& properties);
// Writes the properties into the element and stamps (or unstamps) everything below it; Crypt all contents
// drops the "genCrypted" marks below. A subfolder gets "false" and empty generation values.
void WriteFolderProperties(pugi::xml_node folder, const FolderProperties& properties);
// The stored form of a read-only password (equal passwords give equal forms); empty when it cannot be made.
std::wstring EncodeReadOnlyPassword(const std::wstring& password);
// Whether the typed password unlocks the stamp.
bool ReadOnlyPasswordMatches(const std::wstring& password, const std::wstring& stamp);
// "^([0-9]+\.){2}([0-9]+)$"
bool IsVersionText(const std::wstring& version);

} // namespace folders
