#pragma once
// The data behind the five type editors: structures, enumerations, subranges, type definitions and the method
// prototypes of interfaces. Each is the grid's data interface over one PLC object; the structure, enumeration
// and prototype editors work on a private copy that replaces the object's contents on save, the subrange and
// type definition editors change the project's object at once and keep a backup clone to put back when the
// user discards the changes.
//
// No message box is shown here: the data sends update hints (TypeHint) to its owner's views, which show them
// (TypeHintMessage gives the texts). Copied rows stay in the data's holding list and the clipboard carries
// handles of the process handle table (module "Dravonix", kind = the format's name): when the editor closes the
// handles die with the list, and a later paste finds nothing. Toolkit-free: tested headless.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/decl/core/OrderModels.h"
#include "Dravonix/decl/core/VarsTypes.h"
#include "QeCellGrid/EditGridIntf.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcStruct.h"

class CFrameServicesIntf;
class CVarCopyList;
class CPlcMethodPrototype;
class CPlcObject;
class CPlcSubrange;
class CPlcTypeDef;
class CPrjManager;
class CPrjSymbols;

enum class TypeEditorKind { Struct, Enum, Subrange, TypeDef, MethodPrototype };

// Update hints of the type editors (the hint object in brackets).
enum TypeHint : int {
    TYPEHINT_ROWS_CHANGED = 8,    // prototype: redraw every row
    TYPEHINT_NAME_EXISTS = 10,    // a name is taken
    TYPEHINT_INVALID_CONST = 13,  // an initial value is no constant
    TYPEHINT_INVALID_NAME = 22,   // a name is no identifier
    TYPEHINT_INVALID_TYPE = 23,   // a type name is not valid
    TYPEHINT_VALUE_USED = 26,     // enumeration: the value is another element's
    TYPEHINT_SUBRANGE_TYPE = 27,  // subrange: the base type is no integer type
    TYPEHINT_SUBRANGE_LIMIT = 28, // subrange: a limit is no integer constant
    TYPEHINT_INVALID_INIT = 29,   // an initial value does not parse
    TYPEHINT_OPEN_TYPEDEF = 87,   // the initial hints (the grid data)
    TYPEHINT_OPEN_SUBRANGE = 88,
    TYPEHINT_OPEN_STRUCT = 89,
    TYPEHINT_SELECT_MEMBER = 90, // structure: select the member (std::wstring name)
    TYPEHINT_SAVED_STRUCT = 91,
    TYPEHINT_OPEN_ENUM = 92,
    TYPEHINT_SELECT_ELEMENT = 93, // enumeration: select the element (std::wstring name)
    TYPEHINT_SAVED_ENUM = 94,
    TYPEHINT_OPEN_PROTOTYPE = 99,
    TYPEHINT_SAVED_PROTOTYPE = 101,
};

// The text a view shows for a message hint of an editor kind (empty for hints that are no message).
std::wstring TypeHintMessage(TypeEditorKind kind, int hint);
// The string resources of the type editors and their dialogs.
std::wstring TypeString(unsigned id);
namespace typestr {
inline constexpr unsigned kPos = 1688, kMin = 1597, kMax = 1598, kFieldExists = 41101, kInvalidName = 1646,
                          kValueUsed = 41102, kSubrangeType = 41103, kSubrangeLimit = 41104, kSubrangeDefs = 41105,
                          kTypeDefs = 41106, kSaveChanges = 41107, kSaveSubranges = 41108, kSaveTypedefs = 41109,
                          kNamelessMembers = 41110, kReadOnlyInsert = 41111, kReadOnlyInsertEnum = 41112,
                          kTypedefNameUndefined = 41113, kWrongVersion = 41114, kIntegerNotValid = 41115,
                          kInitTooLong = 41116, kNoArray = 41117, kNewEnum = 41118, kNewStruct = 41119,
                          kNewSubrange = 41120, kNewTypedef = 41121, kCannotAddVariable = 41122;
}

// The owning document as the type data sees it.
class CTypeOwnerIntf {
public:
    virtual ~CTypeOwnerIntf() = default;
    virtual bool IsTypeReadOnly() const = 0;
    virtual void SetTypeModified(bool modified) = 0;
    // The platform's update of all views: hint and hint object.
    virtual void UpdateTypeViews(int hint, void* object) = 0;
    // The frame's replacement of a definition (project and project tree); false when refused.
    virtual bool ReplaceDefinition(CPlcObject* /*oldDefinition*/, CPlcObject* /*newDefinition*/) { return false; }
};

// What the five editors share: the owner, the project, the holding list of copied rows, the sort setting of
// the kind, the order of deletions.
class CTypeGridData : public CEditGridDataIntf {
public:
    CTypeGridData(CPrjManager* manager, CFrameServicesIntf* frame, const wchar_t* objFormat,
                  const wchar_t* listFormat);
    ~CTypeGridData() override;
    CTypeGridData(const CTypeGridData&) = delete;
    CTypeGridData& operator=(const CTypeGridData&) = delete;

    void SetOwner(CTypeOwnerIntf* owner) { m_owner = owner; }
    CTypeOwnerIntf* GetOwner() const { return m_owner; }
    bool IsReadOnly() const { return m_owner && m_owner->IsTypeReadOnly(); }
    CPrjManager* GetManager() const { return m_manager; }

    virtual TypeEditorKind Kind() const = 0;
    virtual std::vector<EG_COLUMN> GetColumns() const = 0;
    virtual int GetRowCount() const = 0;
    // The editors of one row (subrange, type definition) have no row commands.
    virtual bool HasRowCommands() const { return true; }

    // ---- row commands (structure, enumeration, prototype). Insert answers the rows added.
    virtual int InsertRow() { return 0; }
    // Deletes the selected rows, each once, from the highest down; skippedResult tells that a result row was
    // among them (kept). The number deleted.
    int DeleteSelectedRows(bool& skippedResult);
    // The copied rows for the clipboard (null when nothing is selected).
    virtual std::shared_ptr<const qe::DataObject> BuildCopyData();
    // The rows added from the process clipboard.
    virtual int PasteFromClipboard();
    // While a cell is edited: the clipboard holds text; otherwise: it holds one of the editor's formats.
    virtual bool CanPaste(bool editing) const;
    // A header click: false when the column does not sort.
    virtual bool SortByColumn(int column) { return false; }
    virtual int FindRowByName(const std::wstring& /*name*/) const { return -1; }
    // The cell a pasted or inserted row starts editing in.
    virtual int NameColumn() const { return 0; }

    // ---- save and discard
    virtual bool Save() = 0;
    // No to the save question: the object as saved.
    virtual void Discard() {}
    virtual CPlcObject* GetObject() const = 0;

    // The variable a row's cell dialogs work on (array size, initial value), null when none.
    virtual CPlcVar* CellVariable(int /*row*/) { return nullptr; }
    // A cell dialog changed the row's variable.
    virtual void ReportChange() { MarkModified(); }

    // The holding list's handles (tests: the handles die with it).
    const CVarCopyList& Holding() const { return *m_holding; }

protected:
    void MarkModified();
    void Notify(int hint, void* object = nullptr);
    CPrjSymbols* Symbols();
    // The data type or function block object a type name names (null when none).
    CPlcObject* FindTypeObject(const std::wstring& typeName, std::uint32_t kinds);
    // The element a row copies (structure, enumeration), null past the end.
    virtual CPlcVar* CopySourceAt(int /*row*/) { return nullptr; }
    // A copy from the clipboard (the data takes it); false when it was not added.
    virtual bool AddPasted(CPlcVar* /*copy*/) { return false; }
    // Deletes one row (in range); false for a row that stays (the result row).
    virtual bool DeleteRowAt(int row) = 0;
    // The rows after a sort: a stable sort of the row indexes with the comparison (<0, 0, >0), descending when
    // asked.
    static std::vector<int> SortedOrder(int count, bool descending, const std::function<int(int, int)>& compare);
    static int CompareNoCase(const std::wstring& a, const std::wstring& b);
    // A STRING type gives the variable its length (the type's own, else the default length).
    static void ApplyStringLength(CPlcVar& var, const CPlcType& type);
    // An initial value typed into a cell: normalised and parsed; a text that does not parse sends hint 29 and
    // changes nothing. True when the value changed.
    bool WriteInitValue(CPlcVar& var, const std::wstring& text);
    static int Compare(long long a, long long b) { return a < b ? -1 : a > b ? 1 : 0; }

    CPrjManager* m_manager;
    CFrameServicesIntf* m_frame;
    CTypeOwnerIntf* m_owner = nullptr;
    std::unique_ptr<CVarCopyList> m_holding;
    qe::ClipFormat m_formatObj = 0;
    qe::ClipFormat m_formatList = 0;

private:
    std::unique_ptr<CPrjSymbols> m_symbols;
};

// One sort setting per editor kind: every header click flips the direction (the first sorts ascending).
struct TypeSortState {
    int column = -1;
    bool descending = true;
    void Click(int col)
    {
        descending = !descending;
        column = col;
    }
};

// ---- structure
class CStructDocument : public CTypeGridData {
public:
    enum Column { COL_NAME, COL_POS, COL_TYPE, COL_ARRAY, COL_INIT, COL_DESCRIPTION };
    struct Row {
        int pos = 0;
        CPlcVar* member = nullptr; // owned by the working copy
    };
    CStructDocument(CPrjManager* manager, CFrameServicesIntf* frame);

    TypeEditorKind Kind() const override { return TypeEditorKind::Struct; }
    std::vector<EG_COLUMN> GetColumns() const override;
    int GetRowCount() const override { return int(m_rows.size()); }
    int GetElemS(int row, int col, std::wstring& text) override;
    int GetColType(int row, int col) override;
    int AllowEdit(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;

    bool TakeWorkingCopy(CPlcStruct* object);
    // The members in Pos. order into the object.
    bool StoreWorkingCopy(CPlcStruct* object);
    bool AddMember(CPlcVar* member, bool notify);
    int InsertRow() override;
    bool SortByColumn(int column) override;
    int FindRowByName(const std::wstring& name) const override;
    // A type chosen in the browser: the member takes it (a string its default length), the initial value goes.
    bool SetMemberType(int row, const std::wstring& typeName);
    bool HasNamelessMember() const;
    CPlcVar* CellVariable(int row) override { return MemberAt(row); }
    // The member order dialog's rows, and its new order taken back (true when a position changed).
    std::vector<CStructPosRow> PosRows() const;
    bool ApplyPosRows(const std::vector<CStructPosRow>& rows);
    bool Save() override;
    // No: the working copy taken again from the object as saved.
    void Discard() override { TakeWorkingCopy(m_object); }
    CPlcObject* GetObject() const override { return m_object; }
    void SetObject(CPlcStruct* object) { m_object = object; }

    const std::vector<Row>& GetRows() const { return m_rows; }
    std::vector<Row>& Rows() { return m_rows; }
    const CPlcStruct& WorkingCopy() const { return m_copy; }
    static TypeSortState& SortState();

protected:
    CPlcVar* CopySourceAt(int row) override;
    bool AddPasted(CPlcVar* copy) override { return AddMember(copy, true); }
    bool DeleteRowAt(int row) override;

private:
    CPlcVar* MemberAt(int row) const;
    bool NameTaken(const std::wstring& name, const CPlcVar* except) const;

    CPlcStruct m_copy;
    CPlcStruct* m_object = nullptr;
    std::vector<Row> m_rows;
};

// ---- enumeration
class CEnumDocument : public CTypeGridData {
public:
    enum Column { COL_NAME, COL_VALUE, COL_DESCRIPTION };
    CEnumDocument(CPrjManager* manager, CFrameServicesIntf* frame);

    TypeEditorKind Kind() const override { return TypeEditorKind::Enum; }
    std::vector<EG_COLUMN> GetColumns() const override;
    int GetRowCount() const override { return int(m_rows.size()); }
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;

    bool TakeWorkingCopy(CPlcEnum* object);
    // The elements ordered by their values into the object; every element keeps the value it had.
    bool StoreWorkingCopy(CPlcEnum* object);
    // Takes the element. With newElement it gets the next value and, when its name is taken, a free one.
    bool AddEnumElement(CPlcVar* element, bool notify, bool newElement);
    std::wstring MakeNewElementName() const;
    static bool IsCanonicalInteger(const std::wstring& text);
    // The value the next new element gets: one more than the largest value, 0 without elements.
    long long NextValue();
    int InsertRow() override;
    bool SortByColumn(int column) override;
    int FindRowByName(const std::wstring& name) const override;
    bool Save() override;
    void Discard() override { TakeWorkingCopy(m_object); }
    CPlcObject* GetObject() const override { return m_object; }
    void SetObject(CPlcEnum* object) { m_object = object; }

    const std::vector<CPlcVar*>& GetRows() const { return m_rows; }
    const CPlcEnum& WorkingCopy() const { return m_copy; }
    static TypeSortState& SortState();

protected:
    CPlcVar* CopySourceAt(int row) override;
    bool AddPasted(CPlcVar* copy) override { return AddEnumElement(copy, true, true); }
    bool DeleteRowAt(int row) override;

private:
    CPlcVar* ElementAt(int row) const;
    std::wstring FreeName(const std::wstring& name);
    // Every element's value in the working copy's order (the model's rule in one pass).
    std::vector<long long> Values() const;
    // What consecutive additions (a paste of many elements) ask again and again: the names upper-cased, the
    // next value, the numbers taken after each name stem. Any other change drops it.
    struct Cache {
        bool valid = false;
        std::unordered_set<std::wstring> names;
        long long next = 0;
        std::map<std::wstring, std::pair<std::set<long long>, long long>> stems;
    };
    void BuildCache();
    void Invalidate() { m_cache = Cache(); }
    bool NameTaken(const std::wstring& name);

    Cache m_cache;
    CPlcEnum m_copy;
    CPlcEnum* m_object = nullptr;
    std::vector<CPlcVar*> m_rows;
};

// ---- subrange and type definition: one row over the project's object, a backup clone for discarding.
class COneRowTypeData : public CTypeGridData {
public:
    COneRowTypeData(CPrjManager* manager, CFrameServicesIntf* frame);
    ~COneRowTypeData() override;
    int GetRowCount() const override { return 1; }
    bool HasRowCommands() const override { return false; }
    CPlcObject* GetObject() const override { return m_object; }
    // The object edited; the backup is cloned from it.
    bool Attach(CPlcObject* object);
    // The backup renewed.
    bool Save() override;
    // The backup back in the object's place (through the owner's frame); the data then edits the backup.
    void Discard() override;
    const CPlcObject* GetBackup() const { return m_backup.get(); }
    void ReportChange() override { Changed(); }

protected:
    bool DeleteRowAt(int) override { return false; }
    // After an accepted edit: the frame's notice, the modified flag.
    void Changed();
    // The name rule of both: an identifier no project object has (a case-only change by the model's rule
    // changes nothing); false after the hint.
    int CheckNewName(const std::wstring& text, bool& unchanged);

    CPlcObject* m_object = nullptr;
    std::unique_ptr<CPlcObject> m_backup;
    std::vector<std::unique_ptr<CPlcObject>> m_replaced; // objects a discard put out of the project
};

class CSubrangeDocument : public COneRowTypeData {
public:
    enum Column { COL_NAME, COL_TYPE, COL_MIN, COL_MAX, COL_DESCRIPTION };
    using COneRowTypeData::COneRowTypeData;
    TypeEditorKind Kind() const override { return TypeEditorKind::Subrange; }
    std::vector<EG_COLUMN> GetColumns() const override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    // A type chosen in the browser.
    bool SetBaseType(const std::wstring& typeName);
    CPlcSubrange* Subrange() const;
};

class CTypeDefDocument : public COneRowTypeData {
public:
    enum Column { COL_NAME, COL_TYPE, COL_ARRAY, COL_INIT, COL_DESCRIPTION };
    using COneRowTypeData::COneRowTypeData;
    TypeEditorKind Kind() const override { return TypeEditorKind::TypeDef; }
    std::vector<EG_COLUMN> GetColumns() const override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int GetColType(int row, int col) override;
    int AllowEdit(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    // A type chosen in the browser: the type, and the initial value emptied.
    bool SetBaseType(const std::wstring& typeName);
    // The array dialog's or the initial value dialog's result.
    void SetDimensions(const CVarDims& dims);
    void SetInitText(const std::wstring& text);
    CPlcTypeDef* TypeDef() const;
    CPlcVar* CellVariable(int row) override;
    // "<base type> <name>", or "Type Definitions".
    std::wstring Caption() const;
};

// ---- method prototype
class CMethodPrototypeData : public CTypeGridData {
public:
    enum Column { COL_CLASS, COL_PIN, COL_NAME, COL_TYPE, COL_ARRAY, COL_DESCRIPTION };
    CMethodPrototypeData(CPrjManager* manager, CFrameServicesIntf* frame);
    ~CMethodPrototypeData() override;

    TypeEditorKind Kind() const override { return TypeEditorKind::MethodPrototype; }
    std::vector<EG_COLUMN> GetColumns() const override;
    int GetRowCount() const override { return int(m_rows.size()); }
    int GetElemS(int row, int col, std::wstring& text) override;
    int GetElemI(int row, int col, int& value) override;
    const CEnum* GetEnum(int row, int col) override;
    int AllowEdit(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    // The Class column's value is the place in the class list (0 RESULT, 1 VAR_INPUT).
    int SetElemI(int row, int col, int index, int flag) override;

    bool TakeWorkingCopy(CPlcMethodPrototype* prototype);
    // Inputs in pin order; the result is the row most recently made RESULT.
    bool StoreWorkingCopy(CPlcMethodPrototype* prototype);
    // A new parameter (no source), a copy of a variable source, or (fromClipboard) the clipboard's variables.
    int AddParameter(CPlcObject* source, bool fromClipboard, bool refuseUsedName);
    bool IsNameUsed(const std::wstring& name);
    std::wstring MakeUniqueParameterName(const std::wstring& name);
    void SyncResultName(int row);
    // The prototype was renamed in the project: the result rows follow; true when it is this prototype.
    bool OnDefinitionRenamed(CPlcObject* object);
    int InsertRow() override { return AddParameter(nullptr, false, false); }
    int PasteFromClipboard() override { return AddParameter(nullptr, true, true); }
    std::shared_ptr<const qe::DataObject> BuildCopyData() override;
    bool CanPaste(bool editing) const override;
    bool SortByColumn(int column) override;
    int FindRowByName(const std::wstring& name) const override;
    int NameColumn() const override { return COL_NAME; }
    CPlcVar* CellVariable(int row) override
    {
        return row >= 0 && row < GetRowCount() ? m_rows[std::size_t(row)].var : nullptr;
    }
    bool Save() override;
    void Discard() override { TakeWorkingCopy(m_prototype); }
    CPlcObject* GetObject() const override;
    void SetPrototype(CPlcMethodPrototype* prototype) { m_prototype = prototype; }
    void SetMultiSet(bool on) { m_multiSet = on; }

    const std::vector<CPlcVarData>& GetRows() const { return m_rows; }
    std::vector<CPlcVarData>& Rows() { return m_rows; }
    CPlcVar* GetLastAdded() const { return m_lastAdded; }
    // Sort column (-1 none) and direction of every prototype editor.
    static void GetSortState(int& column, bool& descending);
    static void ResetSortState();
    // "<interface>.<prototype>".
    std::wstring Title() const;

protected:
    bool DeleteRowAt(int row) override;

private:
    int SetOneS(int row, int col, const std::wstring& text);
    int SetSection(int row, int section);
    int AddOne(CPlcObject* source, bool fromClipboard, bool refuseUsedName);

    CPlcMethodPrototype* m_prototype = nullptr;
    std::vector<CPlcVarData> m_rows;     // the variables are this data's copies
    std::vector<std::uint64_t> m_stamps; // per row: when it was last made RESULT (0: from load)
    std::uint64_t m_stampCounter = 0;
    CPlcVar* m_lastAdded = nullptr;
    bool m_pasting = false;
    bool m_multiSet = false;
};

// ---- the new data type dialogs' checks and creation. The first failure's message (string id) and whether it
// is shown with the exclamation icon (else the error icon); on success the project owns the new object.
struct NewTypeFields {
    std::wstring name, title, description;
    std::wstring version = L"1.0.0"; // structure
    std::wstring type;               // subrange, type definition
    std::wstring minText, maxText;   // subrange
    std::wstring initText;           // type definition
};
struct NewTypeResult {
    unsigned message = 0; // 0: added
    bool exclamation = false;
    CPlcObject* object = nullptr;
    explicit operator bool() const { return message == 0; }
};
NewTypeResult CreateNewEnum(CPrjManager& manager, const NewTypeFields& fields);
NewTypeResult CreateNewStruct(CPrjManager& manager, const NewTypeFields& fields);
NewTypeResult CreateNewSubrange(CPrjManager& manager, const NewTypeFields& fields);
// working: the variable that collected the dimensions and the initial value of the dialog's buttons.
NewTypeResult CreateNewTypedef(CPrjManager& manager, const NewTypeFields& fields, CPlcVar& working);
// The Title field is editable only in an XML project.
bool NewTypeTitleEditable(CPrjManager& manager);
