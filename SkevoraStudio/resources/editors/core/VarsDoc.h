#pragma once
// The HMI variables editor's document: the global variables of the page project (pseudo path handle +
// ".$$GLOBVARS$$") or the local variables of one page (".$$LOCVARS$$"), worked on in the model's list itself.
// Besides the cells it holds what the view's commands do to the list: insert through the main frame's new-variable
// dialog, remove, copy as a "ClpPlcObj" handle and paste under a name made unique, the group list, and the sort.
//
// A name the list holds already is refused wherever one comes in (the name cell, insert, paste keeps it unique),
// with message 5732 naming it: the compiler would otherwise meet two declarations of one name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeBase/Enum.h"
#include "SkevoraStudio/resources/editors/core/GridDocument.h"
#include "os/HandleTable.h"

class CPlcObjList;
class CPlcVar;

namespace skevora {

enum class VarColumnKind : int {
    Name = 0,
    Type = 1,
    Address = 2,
    Group = 3,
    Size = 4,
    InitValue = 5,
    Attribute = 6,
    Description = 7,
};

class CVarsDoc : public CGridDocument {
public:
    // The init value column's longest text.
    static constexpr int kInitValueChars = 50;

    explicit CVarsDoc(CEditorHost& host);
    ~CVarsDoc() override;

    bool OnOpenDocument(const std::wstring& path) override;
    std::wstring GetTitle() const override;
    // Clears the flag and posts 0x2B21 when modified.
    bool SaveModified() override;

    std::shared_ptr<const qe::DataObject> GetDataSource(int row, int col) override;
    void ReleaseDataSource() override;
    int GetColType(int row, int col) override;
    const CEnum* GetEnum(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int SetElemI(int row, int col, int index, int flag) override;
    int GetElemI(int row, int col, int& value) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override;
    int GetRecordNum() override;

    bool IsGlobal() const { return m_global; }
    // The page of local variables (set by the main frame after opening); retitles.
    void SetPageName(const std::wstring& page);
    CPlcObjList* List() const { return m_list; }
    CPlcVar* Variable(int row) const;
    // The column kinds of the layout, in column order.
    const std::vector<VarColumnKind>& Columns() const;
    VarColumnKind KindOf(int col) const;
    int ColumnOf(VarColumnKind kind) const;

    // Insert (36023): the frame's new-variable dialog through 0x2B15; a cancelled dialog does nothing, a name the
    // list holds is refused with 5732. True when a variable was added (hint 4).
    bool Insert();
    // Remove (36024): false, with message 5306, without such a row.
    bool Remove(int row);
    // Whether the list holds a variable of exactly this name.
    bool Exists(const std::wstring& name) const;
    // The name a pasted copy of `name` gets in this list (above).
    std::wstring UniqueName(const std::wstring& name) const;
    // Paste (57637 outside a cell): a copy of the clipboard's variable under a unique name; false for data without
    // a live "ClpPlcObj" variable handle.
    bool Paste(const qe::DataObject& data);
    // The variable a "ClpPlcObj" payload names: a live handle of the designer's to a variable, else null.
    static CPlcVar* VariableOfData(const qe::DataObject& data);
    // The group list (36034's dialog edits a copy); an emptied list gets its empty entry back.
    const CEnum& Groups() const { return m_groups; }
    void SetGroups(const CEnum& groups);
    // The first row whose variable has exactly that name, or -1.
    int RowOf(const std::wstring& name) const;

    // Header click: sorts by name, type, address or group (other kinds do nothing; false). The kind sorted last
    // reverses the direction, another keeps it; the state is shared by all variables documents.
    bool SortByColumn(int col);
    static void ResetSortState();
    // The order of the sort on a list of variables (used by the benchmark too).
    static void SortVariables(std::vector<CPlcVar*>& variables, VarColumnKind kind, bool descending);

private:
    // The steps after an accepted change of a cell: the flag first cleared and 0x2B21 posted, then marked.
    void Changed();
    void BuildGroups();
    bool Duplicate(const std::wstring& name);

    CPlcObjList* m_list = nullptr;
    bool m_global = true;
    std::wstring m_page;
    CEnum m_groups;
    CEnum m_attributes;
    qe::ClipFormat m_plcObjFormat = 0;
    std::shared_ptr<qe::DataObject> m_dataSource;
    std::vector<qe::Handle32> m_handles;
};

} // namespace skevora
