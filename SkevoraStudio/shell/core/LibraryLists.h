#pragma once
// The list views of the target variables and parameters pane and of the templates pane, as rows without a toolkit:
// the blocks of a PLC library (CLibTargBlkView), variables with their group folders (CTargVarsView), the
// parameters of a field device (CParamListView) and the pages of a page template (CTemplateListView), with their
// sort rules and the handles their drags carry. The plug-in's list controls show these rows.
#include <optional>
#include <string>
#include <vector>

#include "SkevoraStudio/shell/core/DragPayloads.h"

class CDeviceParam;
class CParameter;
class CPageCodeWnd;
class CPlcObject;
class CPlcObjList;
class CPlcVar;

namespace skevora {

// The sort key a column click gives in the library lists: columns 0, 1, 2, 4 give themselves, 5 gives 3, any
// other none (-1).
int LibrarySortKeyOfColumn(int column);

// ---- the blocks of a PLC library

enum class BlockIcon { FunctionBlock, Function, Macro, Structure, Other };
struct BlockRow {
    CPlcObject* object = nullptr;
    std::wstring name;
    std::wstring type;        // "Function block", "Function", "Macro", "Structure" or empty
    std::wstring description; // the title, or the description; tabs and line ends as blanks
    BlockIcon icon = BlockIcon::Other;
};

class CLibTargBlkList {
public:
    // Adds each object of the list, in order, at the top (so the last added stands first).
    void AddObjects(const CPlcObjList& list);
    // False for a null object (a program error) or an empty name.
    bool AddBlock(CPlcObject* object);
    void OnColumnClick(int column);
    int GetSortKey() const { return m_sortKey; }
    // <0, 0, >0 by the sort key (no key: equal).
    static int Compare(const CPlcObject* a, const CPlcObject* b, int key);
    const std::vector<BlockRow>& Rows() const { return m_rows; }
    // Puts the row's name on the clipboard as Unicode text; false for none.
    bool CopyName(int row) const;
    // The data of a drag of the row: only "ClpPlcObj"; null for none.
    std::shared_ptr<qe::DataObject> DragData(int row);
    void Clear();

private:
    std::vector<BlockRow> m_rows;
    int m_sortKey = -1;
    DragHandles m_handles;
};

// ---- variables with their groups

struct VarRow {
    CPlcVar* variable = nullptr; // null for a group folder and ".."
    std::wstring name;           // the variable's name, the group's name or ".."
    std::wstring type;
    std::wstring address;
    std::wstring size;
    std::wstring group;
    std::wstring description;
    int typeCode = 0; // the icon: by type code; 0 for folders
};

class CTargVarsList {
public:
    // Takes a copy of the list's variables (other objects are left out) and rebuilds the groups.
    void AddObjects(const CPlcObjList& list);
    void SetGroupMode(bool on);
    bool IsGroupMode() const { return m_groupMode; }
    const std::wstring& CurrentGroup() const { return m_group; }
    const std::vector<std::wstring>& Groups() const { return m_groups; }
    // Enter or a double click on a folder opens it, on ".." goes back; false for a variable's row.
    bool Open(int row);
    // Backspace: back to the top level inside a group; false at the top.
    bool Back();
    void OnColumnClick(int column);
    static int Compare(const VarRow& a, const VarRow& b, int key);
    const std::vector<VarRow>& Rows() const { return m_rows; }
    // "ClpPlcObj" and the name as text; null for folders.
    std::shared_ptr<qe::DataObject> DragData(int row);

private:
    void Refill();

    std::vector<CPlcVar*> m_variables;
    std::vector<std::wstring> m_groups;
    bool m_groupMode = false;
    std::wstring m_group;
    int m_sortKey = -1;
    std::vector<VarRow> m_rows;
    DragHandles m_handles;
};

// ---- the parameters of a device

struct ParamRow {
    CParameter* parameter = nullptr;
    std::wstring cells[7]; // Name, Type, Address, Min, Max, Um, Description
};

class CParamList {
public:
    void Fill(CDeviceParam* device);
    // A second click on the sort column turns the order round; another column sorts ascending.
    void OnColumnClick(int column);
    const std::vector<ParamRow>& Rows() const { return m_rows; }
    std::shared_ptr<qe::DataObject> DragData(int row);

private:
    void Sort();

    CDeviceParam* m_device = nullptr;
    std::vector<ParamRow> m_rows;
    int m_sortColumn = -1;
    bool m_descending = false;
    DragHandles m_handles;
};

// The icon resource of a template page: 5494 with a message id, 5498 of window mode 1, 5185 otherwise.
int TemplatePageIcon(const CPageCodeWnd& page);

} // namespace skevora
