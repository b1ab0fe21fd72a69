// Adding, deleting and copying rows of the variables data: Insert, Paste and drops, the multiple-variables
// command's copies, deletion, and the clipboard and drag data of the selected rows.
#include <algorithm>

#include "Dravonix/tree/core/ImportMergeRules.h"
#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/DataBlockAllocator.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/IECTextVarManager.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Clipboard.h"

namespace {
// A copy's class records the section of its row; a result row's copy has none.
constexpr std::uint32_t kResultCopyClass = 0;

// The copy leaves its row behind, so the class has to carry the section; CreateVariable turns it
// back with SectionOfClass. The result row gets 0, the value by which CreateVariable and
// AddVariable refuse such a copy.
std::uint32_t ClassOfSection(int section)
{
    switch (section) {
    case VARSEC_INPUT:
        return VARCLASS_INPUT;
    case VARSEC_OUTPUT:
        return VARCLASS_OUTPUT;
    case VARSEC_INOUT:
        return VARCLASS_INOUT;
    case VARSEC_EXTERNAL:
        return VARCLASS_EXTERNAL;
    case VARSEC_RESULT:
        return kResultCopyClass;
    default:
        return VARCLASS_LOCAL;
    }
}

// The bits are tested in a fixed order and the first match wins. A class with none of them, 0
// included, counts as a plain variable.
int SectionOfClass(std::uint32_t varClass)
{
    if (varClass & VARCLASS_INPUT)
        return VARSEC_INPUT;
    if (varClass & VARCLASS_OUTPUT)
        return VARSEC_OUTPUT;
    if (varClass & VARCLASS_INOUT)
        return VARSEC_INOUT;
    if (varClass & VARCLASS_EXTERNAL)
        return VARSEC_EXTERNAL;
    return VARSEC_VAR;
}

PlcVarListKind ListKind(int section, const CPlcVar& var)
{
    switch (section) {
    case VARSEC_INPUT:
        return PLCVARLIST_INPUT;
    case VARSEC_OUTPUT:
        return PLCVARLIST_OUTPUT;
    case VARSEC_INOUT:
        return PLCVARLIST_INOUT;
    case VARSEC_EXTERNAL:
        return PLCVARLIST_EXTERNAL;
    default:
        // Being constant matters only for plain variables; pins and externals keep the list of
        // their section.
        return var.IsConstant() ? PLCVARLIST_CONSTANT : PLCVARLIST_LOCAL;
    }
}

// Null gives false, since dynamic_cast passes null through. The class bit alone is not enough: the
// variable must also have no owner.
bool IsGlobalVariable(const CPlcObject* object)
{
    auto* var = dynamic_cast<const CPlcVar*>(object);
    return var && !var->GetOwner() && (var->GetClass() & VARCLASS_GLOBAL);
}
} // namespace

// The count is also the pin expected next, so it grows only along an unbroken run from 0 in row
// order. Pins 0, 1, 2 give 3, while 0, 2 give 1. The variable itself is left out, so it may
// already be in the table.
int CPLCVarsDocument::NextPinIndex(const CPlcVar* var) const
{
    int section = var ? SectionOfClass(var->GetClass()) : VARSEC_VAR;
    // A variable already in the table takes the section of its row, which overrides the one
    // derived from its class.
    for (const CPlcVarData& row : m_rows)
        if (row.var == var)
            section = row.section;
    int count = 0;
    for (const CPlcVarData& row : m_rows)
        if (row.section == section && row.var != var && row.pin == count)
            ++count;
    return count;
}

// Without a POU nothing can be dropped. A variable is accepted only by a function block, and only
// if it is global and not constant; a function block is accepted by every POU, and other objects
// must be definitions but not macros.
bool CPLCVarsDocument::CanDropObject(const CPlcObject* object) const
{
    if (!object || !m_pou)
        return false;
    if (object->GetObjType() == PLCOBJ_VAR) {
        auto* var = static_cast<const CPlcVar*>(object);
        return m_pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK && IsGlobalVariable(var) && !var->IsConstant();
    }
    if (object->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        return true;
    return object->IsDefinition() && object->GetObjType() != PLCOBJ_MACRO;
}

CPlcObject* CPLCVarsDocument::DraggedObject(const qe::DataObject& data)
{
    static const qe::ClipFormat format = qe::RegisterClipboardFormat(kClpPlcObj);
    const auto handle = data.GetHandle(format);
    return handle ? qe::HandleTable::Process().ResolveAs<CPlcObject>(*handle, kHandleModule, kClpPlcObj) : nullptr;
}

bool CPLCVarsDocument::CanAcceptDrop(const qe::DataObject& data) const
{
    // Set while this table's own rows are being dragged, so they cannot be dropped back on it.
    // ReleaseDataSource lifts the block.
    if (m_dragSource)
        return false;
    const CPlcObject* object = DraggedObject(data);
    return object && CanDropObject(object);
}

// Returns the number of variables added. A paste ignores the source argument and reads the
// clipboard, trying the single object format before the list format; the given name applies to a
// single variable only, as one name cannot serve a whole list.
int CPLCVarsDocument::NewVariable(CPlcObject* source, bool paste, bool validate, const std::wstring* name)
{
    if (m_dragSource && !paste)
        return 0;
    if (paste && !m_addList) {
        const std::shared_ptr<const qe::DataObject> data = qe::Clipboard::Process().GetDataObject();
        if (!data)
            return 0;
        if (auto handle = data->GetHandle(m_formatObj)) {
            CPlcVar* var = CVarCopyList::ResolveVar(*handle);
            return var && CreateVariable(var, true, validate, name) ? 1 : 0;
        }
        if (auto handle = data->GetHandle(m_formatList)) {
            const CPlcObjList* list = CVarCopyList::ResolveList(*handle);
            if (!list)
                return 0;
            int created = 0;
            // While this is set CreateVariable does not notify, so the views hear of the whole
            // list once, after the loop.
            m_addList = true;
            for (CPlcObject* element : *list) {
                // The first refusal ends the paste, but the variables already made stay: if the
                // third of five is refused, the answer is 2.
                if (!CreateVariable(element, true, validate, nullptr))
                    break;
                ++created;
            }
            m_addList = false;
            NotifyRowsChanged();
            return created;
        }
        return 0;
    }
    return CreateVariable(source, paste, validate, name) ? 1 : 0;
}

// Builds the variable under a unique_ptr, fits it to this table, then adds the row and the model
// entry; until the release near the end, every early return destroys it. Without a source the
// result is a BOOL with the placeholder name. A function block or type definition becomes the
// variable's type, and a variable is copied.
bool CPLCVarsDocument::CreateVariable(CPlcObject* source, bool paste, bool validate, const std::wstring* name)
{
    if (paste && source && source->GetObjType() == PLCOBJ_VAR &&
        static_cast<CPlcVar*>(source)->GetClass() == kResultCopyClass) {
        QE_PROGRAM_ERROR(); // the result row is never copied into another table
        return false;
    }
    auto var = std::make_unique<CPlcVar>();
    var->GetType().SetType(TYVAR_BOOL, 0);
    var->SetOwner(m_pou);
    int section = VARSEC_VAR;
    bool unique = false;
    const bool sectionLayout = GetLayout() == Layout::Section;
    const enuPLCObjType pouKind = m_pou ? m_pou->GetObjType() : PLCOBJ_UNDEF;
    if (source) {
        if (source->GetObjType() == PLCOBJ_FUNCTIONBLOCK || (source->IsDefinition() && !source->IsPOU())) {
            if (source->GetObjType() == PLCOBJ_MACRO)
                return false;
            var->SetType(source->GetName());
            if (paste) {
                var->SetName(source->GetName());
                if (source->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
                    var->SetDescription(source->GetDescription());
                unique = true;
            } else {
                // The empty name is replaced further down by the placeholder, which is then made
                // unique.
                var->SetName(L"");
            }
        } else if (source->GetObjType() == PLCOBJ_VAR) {
            auto* from = static_cast<CPlcVar*>(source);
            const bool global = IsGlobalVariable(from);
            // The copy replaces the default variable made above, and with it the owner set there,
            // so a paste sets the owner again.
            var.reset(static_cast<CPlcVar*>(from->CreateCopy()));
            if (paste)
                var->SetOwner(m_pou);
            section = SectionOfClass(from->GetClass());
            if (m_pou)
                var->SetGroupName(L"");
            if (paste) {
                // Externals and tables in the section layout, which has no Address column, do not
                // take over the source's address.
                if (section == VARSEC_EXTERNAL || sectionLayout) {
                    var->GetLocation().Clear();
                    var->SetMapped(false);
                }
                if (pouKind == PLCOBJ_FUNCTION)
                    var->GetInit().Empty();
                if (m_pou && var->IsRetain()) {
                    var->SetAttribute(ATTVAR_NONE);
                    var->SetRetain(false);
                }
                unique = true;
            }
            // The section is narrowed to what the table can hold. An output pasted into a function
            // becomes a plain variable, while in a function block it stays an output; functions
            // and methods keep only inputs, programs and global tables none.
            if (!m_pou || pouKind == PLCOBJ_PROGRAM ||
                ((pouKind == PLCOBJ_FUNCTION || pouKind == PLCOBJ_METHOD) && section != VARSEC_INPUT))
                section = VARSEC_VAR;
            // This must follow the clearing above, so that an address just dropped is not given a
            // new place.
            if (paste && var->LaysOnDataBlock() && !ReallocatePasted(var.get()))
                return false;
            if (!paste && global && m_pou) {
                // A global dropped on a block's table is declared there as external.
                if (pouKind != PLCOBJ_FUNCTIONBLOCK)
                    return false;
                var->SetOwner(m_pou);
                var->SetAttribute(ATTVAR_NONE);
                var->SetGroupName(L"");
                var->GetLocation().Clear();
                section = m_pou->GetLanguage() == TYSRC_EMBEDDED ? VARSEC_VAR : VARSEC_EXTERNAL;
            }
        } else {
            return false;
        }
    }
    // The group value from the group enumeration.
    int group = 0;
    // The row keeps the number of the group, the variable its name. A name missing from the
    // enumeration leaves 0 in the row.
    if (!var->GetGroupName().empty()) {
        const int index = m_groupEnum.FindString(var->GetGroupName());
        if (index >= 0)
            group = m_groupEnum.GetVal(index);
    }
    // The caller's name replaces the source's before the empty and uniqueness checks, so both
    // apply to it.
    if (name)
        var->SetName(*name);
    if (var->GetName().empty()) {
        var->SetName(DeclString(declstr::kNoName));
        unique = true;
    }
    if (unique && m_frame)
        var->SetName(m_frame->MakeUniqueName(var->GetName(), m_pou));
    int pin = 0;
    if (paste && sectionLayout && SectionHasPins(section)) {
        // The class must be set first: the variable has no row yet, so NextPinIndex can learn its
        // section only from the class. An output pasted beside outputs with pins 0 and 1 gets pin
        // 2.
        var->SetClass(ClassOfSection(section));
        pin = NextPinIndex(var.get());
    }
    // A pasted name that went through the unique step skips validation; a dropped or newly entered
    // one is checked when the caller asks for it.
    if ((!paste || !unique) && validate && !ValidateName(var->GetName(), true))
        return false;
    CPlcVarData row;
    row.section = section;
    row.pin = pin;
    row.group = group;
    row.var = var.get();
    m_rows.push_back(row);
    if (!AddToModel(var.get(), section)) {
        // Taking the row out again keeps the table and the model in step, and no row is left
        // pointing at the variable about to be destroyed.
        m_rows.pop_back();
        return false;
    }
    // The model has accepted the variable and owns it from here, so the unique_ptr must let go.
    CPlcVar* added = var.release();
    MarkModified();
    UpdateDeclarationTextAdd(*added);
    if (!m_addList)
        NotifyRowsChanged();
    return true;
}

// Gives a pasted variable a free offset in its data block. True with the address unchanged means
// the import rules do not ask for reallocation; false makes CreateVariable give up the paste.
bool CPLCVarsDocument::ReallocatePasted(CPlcVar* var)
{
    CImportMergeRules rules;
    rules.Load();
    if (!rules.IsEnabled() || rules.pastedMappedVar != CImportMergeRules::AutoRealloc)
        return true;
    CDataBlockAllocator allocator;
    if (!m_manager || !allocator.Init(m_manager))
        return false;
    // The allocator is given this table's variables before the holes are calculated, so that the
    // search for space can take them into account.
    for (const CPlcVarData& row : m_rows)
        allocator.Add(row.var);
    CPlcVar* block = allocator.GetIOTargetVar(var->GetLocation().GetKind(), var->GetLocation().GetDataBlock());
    if (!block || !allocator.SetDataBlock(block) || !allocator.RecalcHoles())
        return false;
    const int offset = allocator.FindFreeSpace(var);
    if (offset < 0) {
        // Holds a string id, not text. Of the failures here, only the lack of space sets it.
        m_pasteMessage = declstr::kNoFreeSpace;
        return false;
    }
    var->GetLocation().SetIndex(offset);
    return true;
}

// The targets are tried in the order group, global list, POU. In the list an empty or unknown
// group name falls back to the default group, and without that group the variable goes into the
// list itself. The result row is refused, as it is not a declared variable.
bool CPLCVarsDocument::AddToModel(CPlcVar* var, int section)
{
    if (section == VARSEC_RESULT)
        return false;
    if (m_group)
        return m_group->AddVar(var);
    if (m_list) {
        const std::wstring& name = var->GetGroupName();
        CPlcVarGroup* group = name.empty() ? nullptr : m_list->GetGroup(name);
        if (!group)
            group = m_list->GetGroup(CPlcGlobalVars::DefaultGroupName);
        if (group)
            return group->AddVar(var);
        return m_list->AddVar(var);
    }
    if (m_pou)
        return m_pou->AddVariable(var, ListKind(section, *var));
    return false;
}

void CPLCVarsDocument::UpdateDeclarationTextAdd(const CPlcVar& var)
{
    if (!IsDeclarationTextActive())
        return;
    CPlcVarIECDeclaration& declaration = m_pou ? m_pou->GetIECDeclaration() : m_group->GetIECDeclaration();
    declaration.SetIECDeclarationString(plc::CIECTextVarManager::AddVar(declaration.GetIECDeclarationString(), var));
}

// Adds a copy, so the caller keeps its own variable; the returned pointer belongs to the model,
// and null means refused. The row starts as a plain variable with pin and group 0. With notify
// false the caller has to tell the views itself.
CPlcVar* CPLCVarsDocument::AddVariable(const CPlcVar* var, const std::wstring* description, bool notify)
{
    if (!var || !ValidateName(var->GetName(), true))
        return nullptr;
    if (var->GetClass() == kResultCopyClass)
        return nullptr;
    auto copy = std::unique_ptr<CPlcVar>(static_cast<CPlcVar*>(var->CreateCopy()));
    copy->SetOwner(m_pou);
    if (description)
        copy->SetDescription(*description);
    if (!AddToModel(copy.get(), VARSEC_VAR))
        return nullptr;
    CPlcVarData row;
    row.var = copy.get();
    m_rows.push_back(row);
    MarkModified();
    UpdateDeclarationTextAdd(*copy);
    if (notify)
        NotifyRowsChanged();
    return copy.release();
}

bool CPLCVarsDocument::DeleteRow(int row, bool notify)
{
    if (row < 0 || row >= GetRowCount() || IsResultRow(row))
        return false;
    // Row data and name are copied first: the erase below destroys the row, and the name is still
    // needed to find the entry in the declaration text.
    const CPlcVarData data = m_rows[row];
    CPlcVar* var = data.var;
    const std::wstring name = var->GetName();
    bool removed = false;
    if (m_group) {
        removed = m_group->RemoveVar(var, true);
    } else if (m_list) {
        const std::wstring groupName =
            var->GetGroupName().empty() ? std::wstring(CPlcGlobalVars::DefaultGroupName) : var->GetGroupName();
        CPlcVarGroup* group = m_list->GetGroup(groupName);
        if (!group)
            group = m_list->GetGroup(CPlcGlobalVars::DefaultGroupName);
        if (!group) {
            QE_PROGRAM_ERROR();
            return false;
        }
        removed = group->RemoveVar(var, true);
    } else if (m_pou) {
        removed = m_pou->RemoveVariable(var);
    }
    if (!removed) {
        QE_PROGRAM_ERROR();
        return false;
    }
    m_rows.erase(m_rows.begin() + row);
    // Closes the gap in the pin numbers: deleting pin 1 of 0, 1, 2 turns 2 into 1. NextPinIndex
    // relies on this unbroken run.
    if (SectionHasPins(data.section))
        for (CPlcVarData& other : m_rows)
            if (other.section == data.section && other.pin >= data.pin)
                --other.pin;
    if (IsDeclarationTextActive()) {
        CPlcVarIECDeclaration& declaration = m_pou ? m_pou->GetIECDeclaration() : m_group->GetIECDeclaration();
        declaration.SetIECDeclarationString(
            plc::CIECTextVarManager::DeleteVar(declaration.GetIECDeclarationString(), name));
    }
    MarkModified();
    if (notify)
        NotifyOwner(nullptr);
    return true;
}

int CPLCVarsDocument::DeleteSelectedRows(bool& skippedResult)
{
    skippedResult = false;
    // The grid reports rows in the order the user picked them: deleting by number must go from the highest row
    // down, each row once, or a later number would name another row.
    std::vector<int> rows = GetSelectedRows();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int deleted = 0;
    for (int row : rows) {
        if (row < 0 || row >= GetRowCount())
            continue;
        if (IsResultRow(row)) {
            skippedResult = true;
            continue;
        }
        // Notification is held back here, so that the views are told once after the last deletion
        // rather than in the middle of it.
        if (DeleteRow(row, false))
            ++deleted;
    }
    // The selected numbers now name other rows or none, so the selection must not outlive the
    // deletion.
    ResetRowSelection();
    if (m_list) {
        if (m_frame && !m_frame->RefreshGlobalVars())
            QE_PROGRAM_ERROR();
    } else {
        NotifyOwner(nullptr);
    }
    NotifyViews(HINT_ROWS_CHANGED, nullptr);
    return deleted;
}

bool CPLCVarsDocument::DeleteVariable(const std::wstring& name)
{
    // An index outside the table is refused by DeleteRow, so the search result needs no check
    // here.
    return DeleteRow(FindVariable(name), true);
}

// ---- copy and drag

void CPLCVarsDocument::ReleaseDataSource()
{
    m_dataSource.reset();
    m_dragSource = false;
}

// The cell is ignored, because the selected rows decide what is handed out. The flag tells a copy
// command from a drag.
std::shared_ptr<const qe::DataObject> CPLCVarsDocument::GetDataSource(int /*row*/, int /*col*/)
{
    return BuildDataSource(m_copyCommand);
}

std::shared_ptr<const qe::DataObject> CPLCVarsDocument::BuildCopyData()
{
    m_copyCommand = true;
    return BuildDataSource(true);
}

// Copies the selected rows and publishes them in the list for the copy command or the one for the
// grid. Each copy is given a class, a derived type also its function block, so that it can be used
// without its row.
std::shared_ptr<const qe::DataObject> CPLCVarsDocument::BuildDataSource(bool copyCommand)
{
    // Reset at once, so a later GetDataSource counts as a drag unless a copy command sets the flag
    // again.
    m_copyCommand = false;
    CVarCopyList& list = copyCommand ? CVarCopyList::ForCopyCommand() : CVarCopyList::ForGrid();
    std::vector<CPlcVar*> originals;
    std::vector<CPlcVar*> copies;
    std::vector<CPlcVar*> made;
    for (int row : GetSelectedRows()) {
        if (row < 0 || row >= GetRowCount())
            break;
        CPlcVar* var = m_rows[row].var;
        auto* copy = static_cast<CPlcVar*>(var->CreateCopy());
        copy->SetClass(ClassOfSection(m_rows[row].section));
        if (m_pou && m_rows[row].section == VARSEC_VAR && var->IsConstant())
            copy->SetClass(VARCLASS_CONSTANT);
        // Outside a POU every variable is global, whatever section its row shows; IsGlobalVariable
        // looks for this class when the copy is dropped.
        if (!m_pou)
            copy->SetClass(VARCLASS_GLOBAL);
        if (var->GetType().IsDerived() && m_symbols) {
            // Filters left from an earlier query would narrow this one, so they are cleared before
            // function blocks are selected.
            m_symbols->ResetFilters();
            m_symbols->SetFiltObjType(PLCOBJ_FUNCTIONBLOCK);
            copy->SetBaseObject(frameservices::QueryFirst(*m_symbols, var->GetTypeName()));
        }
        originals.push_back(var);
        made.push_back(copy);
    }
    // With nothing selected nothing is published, and the drag flag stays as it was.
    if (made.empty()) {
        return nullptr;
    }
    std::shared_ptr<qe::DataObject> data = list.Publish(made, originals, m_formatObj, m_formatList, m_frame);
    // Only a drag sets the flag; after a copy command the same table must still accept drops.
    if (!copyCommand)
        m_dragSource = true;
    m_dataSource = data;
    return data;
}
