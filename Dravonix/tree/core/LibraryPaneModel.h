#pragma once
// The rows of the "Operators and blocks" pane without a toolkit: which tabs a project gets (operators and
// standard functions always; target variables only with global variables; target blocks only with functions or
// function blocks), and for each tab the objects it lists, its folder mode (one folder row per group name, ".."
// inside a folder; group names compared case-sensitively), its sort column and direction (folder rows first in
// both directions), the column texts, icons and widths, and the help keyword of a row. The pane holds
// references to model objects and owns none; hidden objects are never listed.
#include <cstdint>
#include <string>
#include <vector>

class CPlcObject;
class CPlcObjList;
class CPlcVar;

namespace libpane {

// Tab kinds: their index in the tab row.
inline constexpr int kTabOperators = 0, kTabTargetVars = 2, kTabTargetBlocks = 3;

// String ids of the pane.
inline constexpr unsigned kStrPaneTitle = 145;        // "Operators and blocks"
inline constexpr unsigned kStrOperatorsTab = 1820;    // "Operator and standard blocks"
inline constexpr unsigned kStrTargetVarsTab = 1511;   // "Target variables"
inline constexpr unsigned kStrTargetBlocksTab = 1512; // "Target blocks"
void RegisterStrings();

struct Column {
    std::wstring heading;
    int width;
};
// The columns of a tab kind.
std::vector<Column> ColumnsOf(int kind);

// Icons of the rows (indexes of the pane's image list).
enum Icon : int {
    kIconNone = -1,
    kIconOperator = 0,
    kIconFunction,
    kIconConversion,
    kIconFunctionBlock,
    kIconProgram,
    kIconMacro,
    kIconEnum,
    kIconStruct,
    kIconSubrange,
    kIconTypedef,
    kIconVariable,
    kIconFolder,
    kIconCount
};

struct Row {
    CPlcObject* object = nullptr; // none for a folder row and ".."
    std::vector<std::wstring> cells;
    int icon = kIconNone;
};

// A derived type's kind for the icon of a target variable (64, 4096, 8192, 16384, 32768; 0 none).
using TypeKindLookup = std::uint32_t (*)(const std::wstring& typeName, void* context);

class CLibraryListModel {
public:
    explicit CLibraryListModel(int kind);
    int GetKind() const { return m_kind; }

    // Folder names of the listed objects (exact, case-sensitive), kept sorted by the current direction.
    void FillFromList(const CPlcObjList& list);
    // FillFromList, and the objects appended. On the operators tab a name is listed once: a standard function
    // that an operator already lists under its name (NOT, MOD) is left out, the operator's row stands for both.
    bool AddObjects(const CPlcObjList& list);
    void AddObject(CPlcObject* object);
    void Clear();
    const std::vector<CPlcObject*>& Objects() const { return m_objects; }
    const std::vector<std::wstring>& FolderNames() const { return m_folders; }

    // The target id put before names in help keywords (empty on the operators tab).
    void SetTargetId(const std::wstring& id) { m_targetId = id; }
    void SetTypeKindLookup(TypeKindLookup lookup, void* context)
    {
        m_lookup = lookup;
        m_lookupContext = context;
    }

    // ---- folders
    bool GetFolderMode() const { return m_folderMode; }
    // Whether it changed (the rows are to be refilled).
    bool SetFolderMode(bool on);
    const std::wstring& GetCurrentFolder() const { return m_currentFolder; }
    // A folder row opens it, ".." goes back to the top; false for an object row or outside folder mode.
    bool OpenRow(const Row& row);
    // Backspace: back to the top level; false when already there.
    bool Back();

    // ---- rows (ShowFolder): folder rows first, then the objects that pass, sorted
    std::vector<Row> BuildRows() const;
    // The row of one object (AddItem); false when it is not listed (empty name, another folder, hidden).
    bool MakeRow(CPlcObject* object, Row& row) const;

    // ---- sorting: column -1 unsorted; direction 1 ascending, 2 descending
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortDirection() const { return m_direction; }
    // A click on the sort column flips the direction, on another column sorts it ascending.
    void ClickColumn(int column);
    void SortRows(std::vector<Row>& rows) const;
    // The compare routine (negative, 0, positive) in the current direction.
    int Compare(const Row& a, const Row& b) const;

    // ---- help and columns
    // ":" + target id + "." + name, or the name alone; empty for a folder row.
    std::wstring HelpKeyword(const Row& row) const;
    // The width every column takes in list style: the larger of 100 and the longest name's width + 50.
    static int ListColumnWidth(int longestNameWidth) { return longestNameWidth + 50 > 100 ? longestNameWidth + 50 : 100; }
    // The longest name (in characters) of the listed objects that are not hidden.
    std::wstring LongestName() const;

private:
    void SortFolderNames();
    // Whether an object that is shown already has the name (letter case aside).
    bool ListsName(const std::wstring& name) const;
    int CompareObjects(const CPlcObject& a, const CPlcObject& b) const;

    int m_kind;
    bool m_folderMode = false;
    std::wstring m_currentFolder;
    std::vector<std::wstring> m_folders;
    std::vector<CPlcObject*> m_objects;
    int m_sortColumn = 0;
    int m_direction = 1;
    std::wstring m_targetId;
    TypeKindLookup m_lookup = nullptr;
    void* m_lookupContext = nullptr;
};

// The group an object is filed under (a variable's group name; empty for others).
std::wstring GroupOf(const CPlcObject& object);
// The operators tab's icon of an object.
int OperatorIcon(const CPlcObject& object);
// The description column: the title when set, else the description; tabs and line breaks become spaces
// (collapsed into one on the operators tab, removed on the target variables tab).
std::wstring DescriptionText(const CPlcObject& object, int kind);

// Which tabs a target module gives: the operators always, the others by the module's contents.
struct TabPlan {
    bool targetVars = false;
    bool targetBlocks = false;
};
TabPlan PlanTabs(bool hasGlobalVariables, bool hasFunctionsOrBlocks);
// The index a tab of the kind is inserted at among `pageCount` pages.
inline int TabIndex(int kind, int pageCount) { return kind < pageCount ? kind : pageCount; }

} // namespace libpane
