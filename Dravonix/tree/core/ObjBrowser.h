#pragma once
// The object browser without a window: the kinds it lists, the filling of its rows through the symbol query
// (kind by kind, with the exclusions, the variable-group filter and each row's icon), the sort order, the result
// kind of a chosen row, the settings kept in the profile per browse mode and allowed kinds, and the manage mode's
// deletion. The dialog (Dravonix/tree/gui/DlgObjBrowser.h) shows these rows and forwards its controls' states.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "QeTranslator/PlcObjList.h"

class CPlcObject;
class CPrjManager;
class CPrjSymbols;

namespace qe {
class Profile;
}

enum enuBrowseMode : int { BROWSE_PICK = 0, BROWSE_PICK_MANY = 1, BROWSE_IMPORT = 2, BROWSE_MANAGE = 4 };

enum enuBrowseKind : unsigned {
    BROWSE_PROGRAMS = 0x1,
    BROWSE_FUNCTION_BLOCKS = 0x2,
    BROWSE_FUNCTIONS = 0x4,
    BROWSE_VARIABLES = 0x8,
    BROWSE_BASIC_TYPES = 0x10,
    BROWSE_STANDARD_FUNCTIONS = 0x20,
    BROWSE_OPERATORS = 0x40,
    BROWSE_LOCAL_VARIABLES = 0x80,
    BROWSE_USER_TYPES = 0x100,
    BROWSE_INTERFACES = 0x200,
};

enum enuBrowseResult : int {
    BROWSE_RESULT_OTHER = 0,
    BROWSE_RESULT_FB = 1,
    BROWSE_RESULT_FUNCTION = 2,
    BROWSE_RESULT_OPERATOR = 4,
    BROWSE_RESULT_VARIABLE = 7,
    BROWSE_RESULT_JUMP = 9,
    BROWSE_RESULT_RETURN = 10,
    BROWSE_RESULT_USER_TYPE = 100,
};

namespace objbrowse {

struct KindEntry {
    unsigned bit;
    const wchar_t* rowText;    // the row's "Type" column
    int checkId;               // the check box
    const wchar_t* checkText;  // the check box's text
    std::uint32_t queryMask;   // 0: rows from the caller's local variables
    const wchar_t* profileKey; // the check state's entry
    int result;                // the result kind of a chosen row
};
// The ten kinds in filling order.
std::span<const KindEntry> KindTable();
const KindEntry* KindOfRowText(const std::wstring& text);
// The kind name of an object kind code, as the sort and the delete question show it.
std::wstring ObjectKindName(std::uint32_t kind);

struct ComboItem {
    std::wstring text;
    std::intptr_t data;
};

struct Row {
    CPlcObject* object;
    const KindEntry* kind;
    int icon;
};

// Strings of the browser.
namespace str {
inline constexpr unsigned kDeleteOne = 1470, kDeleteMany = 1950, kCannotDelete = 365, kCannotOpen = 364;
}

class CObjBrowserModel {
public:
    // A null query: the model makes its own over the manager and owns it. With the project's object-oriented
    // features off, the import mode drops the interfaces from the allowed kinds.
    CObjBrowserModel(CPrjManager* manager, int mode, unsigned allowed, unsigned checked, CPrjSymbols* query = nullptr,
                     bool fixedKinds = false);
    ~CObjBrowserModel();
    CObjBrowserModel(const CObjBrowserModel&) = delete;
    CObjBrowserModel& operator=(const CObjBrowserModel&) = delete;

    // ---- the caller's inputs and outputs
    unsigned AllowedKinds;
    unsigned CheckedKinds;
    CPlcObjList ExcludedObjects{true};
    CPlcObjList* LocalVariables = nullptr;
    int IntegerTypesOnly = 0;
    CPlcObjList* ChosenObjects = nullptr;
    CPlcObject* SelectedObject = nullptr;
    int ResultKind = BROWSE_RESULT_OTHER;
    int SelectedLocation = 0;

    int Mode() const { return m_mode; }
    bool FixedKinds() const { return m_fixed; }
    bool ManageMode() const { return (m_mode & (BROWSE_IMPORT | BROWSE_MANAGE)) != 0; }
    bool ImportMode() const { return (m_mode & BROWSE_IMPORT) != 0; }
    bool MultipleSelection() const { return ManageMode() || (m_mode & BROWSE_PICK_MANY); }
    bool UseObjectOriented() const { return m_useOO; }
    CPrjSymbols* Query() const { return m_query; }
    CPrjManager* Manager() const { return m_manager; }

    // "DlgObjBrowser_%X" with mode, allowed kinds and the fixed-kinds flag in one number.
    std::uint32_t ProfileKeyValue() const;
    std::wstring ProfileSection() const;

    // ---- the controls' states
    unsigned Checks = 0; // the kind check boxes
    bool KindEnabled(unsigned bit) const { return !m_fixed && (AllowedKinds & bit); }
    // Check all (true, false), check none (false, false) and the opening (true, true).
    void SetKindChecks(bool check, bool initial);
    std::wstring Pattern = L"*";
    int LocationIndex = 0, VarTypeIndex = 0, LibraryIndex = 0, GroupIndex = 0;
    static std::span<const ComboItem> LocationItems();
    static std::span<const ComboItem> VarTypeItems();
    // "All" and the project's libraries sorted by name, data the library's index.
    const std::vector<ComboItem>& LibraryItems() const { return m_libraries; }
    // "*" and the global variable groups (data the group object), refreshed by Fill(true).
    const std::vector<ComboItem>& GroupItems() const { return m_groups; }
    bool LibraryBoxEnabled() const;

    // A box changed: the query's filters follow it.
    void LocationChanged(int index);
    void LibraryChanged(int index);
    void VarTypeChanged(int index);

    // The rows for the checked kinds, sorted; with groups the variable-group box is refilled first.
    const std::vector<Row>& Fill(bool groups);
    const std::vector<Row>& Rows() const { return m_rows; }

    // ---- sorting
    int SortColumn = 0, SortDirection = 1;
    void HeaderClick(int column);
    void Sort();
    int Compare(const CPlcObject* a, const CPlcObject* b) const;

    // ---- the profile
    void LoadSettings(qe::Profile& profile);
    void SaveSettings(qe::Profile& profile) const;

    // ---- results
    // OK over the selected rows (row positions in row order).
    void Accept(const std::vector<int>& selected);
    // After the dialog ended: the return and jump pseudo-objects get their own result kinds.
    void CorrectResultKind();

    // ---- the manage mode
    using AskFn = std::function<int(const std::wstring& text, unsigned type)>;
    using CloseFn = std::function<void(CPlcObject* object)>;
    // Deletes the selected rows' objects after one question; closes their editors first. Answers whether the
    // rows were refilled (at least one deletion succeeded).
    bool DeleteObjects(const std::vector<int>& selected, const AskFn& ask, const CloseFn& closeEditor);
    // The objects of the rows whose editors can open; the others counted in refused.
    std::vector<CPlcObject*> OpenableObjects(const std::vector<int>& selected, int& refused) const;

private:
    void FillGroups();
    void ApplyLibrary(int index);
    bool LeftOut(const CPlcObject* object, const KindEntry& kind) const;
    int RowIcon(CPlcObject* object);

    CPrjManager* m_manager;
    CPrjSymbols* m_query;
    std::unique_ptr<CPrjSymbols> m_ownQuery;
    int m_mode;
    bool m_fixed;
    bool m_useOO;
    std::vector<ComboItem> m_libraries;
    std::vector<ComboItem> m_groups;
    std::vector<Row> m_rows;
    std::map<std::wstring, int> m_typeIcons;
};

} // namespace objbrowse
