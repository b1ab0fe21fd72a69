#include "Dravonix/decl/core/PLCVarsDocument.h"

#include <algorithm>
#include <cwctype>
#include <functional>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/decl/core/VarClipboard.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"

std::wstring DeclString(unsigned id)
{
    return LoadTranslatedString(id);
}

namespace {
using K = ColumnKind;

// The columns of each layout in display order.
constexpr K kSectionColumns[] = {K::Class, K::Pin, K::Name, K::Type, K::Array, K::Init, K::Attribute, K::Description};
constexpr K kProgramColumns[] = {K::Name, K::Type, K::Address, K::Array, K::Init, K::Attribute, K::Description};
constexpr K kListColumns[] = {K::Name, K::Type, K::Address, K::Group, K::Array, K::Init, K::Attribute, K::Description};

EG_COLUMN Column(K kind, Layout layout)
{
    const bool list = layout != Layout::Section;
    switch (kind) {
    case K::Class:
        return {130, 20, 0, 0, EG_TYC_ENUM, declstr::kColClass, L"Class"};
    case K::Pin:
        return {30, 3, 0, 1, EG_TYC_BTN, declstr::kColPin, L"Pin"};
    case K::Name:
        return {120, 130, 0, 0, EG_TYC_TEXT, declstr::kColName, L"Name"};
    case K::Type:
        return {80, 130, 0, 0, EG_TYC_TEXTBTN, declstr::kColType, L"Type"};
    case K::Address:
        return {70, 20, 0, 0, EG_TYC_BTN, declstr::kColAddress, L"Address"};
    case K::Group:
        return {90, 50, 0, 0, EG_TYC_ENUM, declstr::kColGroup, L"Group"};
    case K::Array:
        return {70, list ? 10 : 20, 0, 0, EG_TYC_BTN, declstr::kColArray, L"Array"};
    case K::Init:
        return {70, 50, 0, 0, EG_TYC_PERCELL, declstr::kColInit, L"Init value"};
    case K::Attribute:
        return {90, 50, 0, 0, EG_TYC_ENUM, declstr::kColAttribute, L"Attribute"};
    case K::Description:
        return {300, 200, 0, 0, EG_TYC_TEXT, declstr::kColDescription, L"Description"};
    case K::None:
        break;
    }
    return {};
}

const EN_ELEM kClassResult[] = {{VARSEC_RESULT, L"RESULT"}};
const EN_ELEM kClassInputOnly[] = {{VARSEC_INPUT, L"VAR_INPUT"}};
const EN_ELEM kClassMethod[] = {{VARSEC_VAR, L"VAR"}, {VARSEC_INPUT, L"VAR_INPUT"}};
const EN_ELEM kClassBlockEmbedded[] = {
    {VARSEC_VAR, L"VAR"}, {VARSEC_INPUT, L"VAR_INPUT"}, {VARSEC_OUTPUT, L"VAR_OUTPUT"}, {VARSEC_INOUT, L"VAR_IN_OUT"}};
const EN_ELEM kClassAll[] = {{VARSEC_VAR, L"VAR"},
                             {VARSEC_INPUT, L"VAR_INPUT"},
                             {VARSEC_OUTPUT, L"VAR_OUTPUT"},
                             {VARSEC_INOUT, L"VAR_IN_OUT"},
                             {VARSEC_EXTERNAL, L"VAR_EXTERNAL"}};
const EN_ELEM kAttrPOU[] = {{0, L".."}, {1, L"CONSTANT"}};
const EN_ELEM kAttrList[] = {{0, L"---"}, {1, L"CONSTANT"}, {2, L"RETAIN"}};

const CEnum& StaticEnum(const EN_ELEM* table, int count)
{
    static std::vector<std::pair<const EN_ELEM*, std::unique_ptr<CEnum>>> made;
    for (const auto& [key, list] : made)
        if (key == table)
            return *list;
    made.emplace_back(table, std::make_unique<CEnum>(table, count));
    return *made.back().second;
}
#define QE_ENUM(table) StaticEnum(table, int(std::size(table)))

// The model's attribute as the grid shows it: 1 constant, 2 retain.
int GridAttribute(const CPlcVar& var)
{
    if (var.GetAttribute() == ATTVAR_CONSTANT)
        return 1;
    if (var.GetAttribute() == ATTVAR_RETAIN)
        return 2;
    return 0;
}

PlcVarListKind ListOfSection(int section)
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
        return PLCVARLIST_LOCAL;
    }
}

int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t x = std::towupper(a[i]), y = std::towupper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
int CompareExact(const std::wstring& a, const std::wstring& b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
int Cmp(long long a, long long b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The sort setting shared by every variables table.
struct SortState {
    int column = -1; // column kind
    bool descending = false;
};
SortState& Sort()
{
    static SortState state;
    return state;
}
} // namespace

// ---- text buffer

void CPLCVarsDocument::CPLCVarsTextBuffer::SetModified(bool modified)
{
    CCrystalTextBuffer::SetModified(modified);
    if (!modified)
        return;
    if (CVarsOwnerIntf* owner = m_document.GetOwner())
        owner->SetVarsModified(true);
    m_document.SetDeclarationTextActive(true);
}

// ---- construction

CPLCVarsDocument::CPLCVarsDocument(CPrjManager* manager, CFrameServicesIntf* frame)
    : m_manager(manager), m_frame(frame), m_text(*this),
      m_textManager([this](const std::wstring& name) { return ValidateTextName(name); })
{
    m_text.InitEmpty(CCrystalTextBuffer::LF);
    m_formatObj = qe::RegisterClipboardFormat(kClpPlcObj);
    m_formatList = qe::RegisterClipboardFormat(kClpPlcObjList);
    if (m_manager)
        m_symbols = std::make_unique<CPrjSymbols>(m_manager);
    CreateTextFont();
    m_snapshot = std::make_unique<CPlcObjList>(false, L"Snapshot");
}

CPLCVarsDocument::~CPLCVarsDocument()
{
    ReleaseDataSource();
    // A result row's variable belongs to its POU: nothing to free for the rows.
    m_rows.clear();
}

void CPLCVarsDocument::AddHintDocument(CVarsOwnerIntf* document)
{
    if (document && std::find(m_hintDocuments.begin(), m_hintDocuments.end(), document) == m_hintDocuments.end())
        m_hintDocuments.push_back(document);
}

void CPLCVarsDocument::RemoveHintDocument(CVarsOwnerIntf* document)
{
    m_hintDocuments.erase(std::remove(m_hintDocuments.begin(), m_hintDocuments.end(), document), m_hintDocuments.end());
}

// ---- loading

bool CPLCVarsDocument::BeginLoad(const void* scope)
{
    if (!scope) {
        QE_PROGRAM_ERROR();
        return false;
    }
    m_list = nullptr;
    m_pou = nullptr;
    m_group = nullptr;
    m_rows.clear();
    return true;
}

bool CPLCVarsDocument::LoadFromList(CPlcGlobalVars* list, bool takeSnapshot)
{
    if (!list) {
        QE_PROGRAM_ERROR();
        return false;
    }
    BeginLoad(list);
    m_list = list;
    m_sectionLayout = m_programLayout = false;
    BuildListRows();
    return takeSnapshot ? TakeWorkingCopy() : true;
}

void CPLCVarsDocument::BuildListRows()
{
    m_rows.clear();
    m_groupEnum.RemoveAll();
    m_groupEnum.Add(0, L"");
    m_rows.reserve(m_list->GetCount());
    for (CPlcObject* object : *m_list) {
        auto* var = static_cast<CPlcVar*>(object);
        CPlcVarData row;
        row.var = var;
        if (!var->GetGroupName().empty()) {
            int index = m_groupEnum.FindString(var->GetGroupName());
            if (index < 0)
                index = m_groupEnum.Add(m_groupEnum.GetSize(), var->GetGroupName());
            row.group = m_groupEnum.GetVal(index);
        }
        m_rows.push_back(row);
    }
    m_groupEnum.SortByString();
}

bool CPLCVarsDocument::LoadFromGroup(CPlcVarGroup* group, bool takeSnapshot)
{
    const bool other = group && m_group && m_group != group;
    if (!BeginLoad(group))
        return false;
    m_group = group;
    m_sectionLayout = m_programLayout = false;
    BuildGroupRows();
    if (other && m_owner)
        m_owner->SetVarsModified(true);
    return takeSnapshot ? TakeWorkingCopy() : true;
}

void CPLCVarsDocument::BuildGroupRows()
{
    m_rows.clear();
    for (CPlcObject* object : m_group->GetVarList()) {
        CPlcVarData row;
        row.var = static_cast<CPlcVar*>(object);
        m_rows.push_back(row);
    }
}

bool CPLCVarsDocument::LoadFromPOU(CPlcProgram* pou, bool takeSnapshot)
{
    if (!BeginLoad(pou))
        return false;
    m_pou = pou;
    m_programLayout = pou->GetObjType() == PLCOBJ_PROGRAM;
    m_sectionLayout = !m_programLayout;
    BuildPOURows();
    return takeSnapshot ? TakeWorkingCopy() : true;
}

void CPLCVarsDocument::BuildPOURows()
{
    m_rows.clear();
    auto add = [this](CPlcObjList& list, int section, bool pins) {
        int pin = 0;
        for (CPlcObject* object : list) {
            CPlcVarData row;
            row.section = section;
            row.pin = pins ? pin++ : 0;
            row.var = static_cast<CPlcVar*>(object);
            row.var->SetClass(row.var->GetClass()); // the model keeps its class
            m_rows.push_back(row);
        }
    };
    add(m_pou->GetLocalVars(), VARSEC_VAR, false);
    add(m_pou->GetConstantVars(), VARSEC_VAR, false);
    const enuPLCObjType kind = m_pou->GetObjType();
    if (kind == PLCOBJ_FUNCTIONBLOCK) {
        add(m_pou->GetInOutVars(), VARSEC_INOUT, true);
        add(m_pou->GetInputVars(), VARSEC_INPUT, true);
        add(m_pou->GetOutputVars(), VARSEC_OUTPUT, true);
        add(m_pou->GetExternalVars(), VARSEC_EXTERNAL, true);
    } else if (kind == PLCOBJ_FUNCTION || kind == PLCOBJ_METHOD) {
        add(m_pou->GetInputVars(), VARSEC_INPUT, true);
        CPlcVar* result = m_pou->GetResultVar();
        if (!result) {
            // A function always has a result: one of no type until the user gives it one.
            m_pou->SetResultVar(new CPlcVar(m_pou->GetName()));
            result = m_pou->GetResultVar();
        }
        result->SetName(m_pou->GetName());
        result->SetOwner(m_pou);
        result->SetDescription(DeclString(kind == PLCOBJ_FUNCTION ? declstr::kFunctionResult : declstr::kMethodResult));
        CPlcVarData row;
        row.section = VARSEC_RESULT;
        row.var = result;
        m_rows.push_back(row);
    }
}

void CPLCVarsDocument::Rebuild()
{
    if (m_pou)
        BuildPOURows();
    else if (m_group)
        BuildGroupRows();
    else if (m_list)
        BuildListRows();
}

bool CPLCVarsDocument::TakeWorkingCopy()
{
    if (m_pou) {
        m_pouCopy.reset(m_pou->CreateCopy());
        return true;
    }
    if (!m_snapshot)
        m_snapshot = std::make_unique<CPlcObjList>(false, L"Snapshot");
    m_snapshot->Reset();
    if (m_list) {
        for (CPlcObject* var : *m_list)
            m_snapshot->AddTail(var->CreateCopy());
        return true;
    }
    if (m_group) {
        m_groupDeclaration = m_group->GetIECDeclaration();
        for (CPlcObject* var : m_group->GetVarList())
            m_snapshot->AddTail(var->CreateCopy());
        return true;
    }
    QE_PROGRAM_ERROR();
    return false;
}

bool CPLCVarsDocument::StoreWorkingCopy()
{
    ReleaseDataSource();
    if (m_pou) {
        if (!m_pouCopy)
            return false;
        if (m_pou->GetOwner() && m_pou->HasSFCParent()) {
            m_pouCopy.reset();
            return true;
        }
        CPlcProgram* copy = static_cast<CPlcProgram*>(m_pouCopy.get());
        if (!m_frame || !m_frame->ReplacePOU(m_pou, copy)) {
            QE_PROGRAM_ERROR();
            return false;
        }
        // The rows pointed into the old POU: they now show the copy, which the model owns.
        m_replaced.emplace_back(m_pou);
        m_pouCopy.release();
        m_pou = copy;
        BuildPOURows();
        TakeWorkingCopy();
        return true;
    }
    if (!m_snapshot) {
        QE_PROGRAM_ERROR();
        return false;
    }
    if (m_list) {
        m_rows.clear();
        for (std::size_t i = 0; i < m_list->GetGroupCount(); ++i)
            m_list->GetGroup(i)->Reset();
        m_list->AddVarList(*m_snapshot);
        BuildListRows();
        if (m_frame)
            m_frame->RefreshGlobalVars();
    } else if (m_group) {
        m_rows.clear();
        m_group->Reset();
        for (CPlcObject* var : *m_snapshot) {
            auto* copy = static_cast<CPlcVar*>(var->CreateCopy());
            if (!m_group->AddVar(copy))
                delete copy;
        }
        m_group->GetIECDeclaration() = m_groupDeclaration;
        BuildGroupRows();
        if (m_frame)
            m_frame->OnPlcObjChanged(m_group);
    } else {
        QE_PROGRAM_ERROR();
        return false;
    }
    // The next snapshot makes a new list.
    m_snapshot.reset();
    TakeWorkingCopy();
    return true;
}

// ---- layout

Layout CPLCVarsDocument::GetLayout() const
{
    if (m_sectionLayout)
        return Layout::Section;
    return m_programLayout ? Layout::Program : Layout::List;
}

CPlcObject* CPLCVarsDocument::GetScopeObject() const
{
    if (m_pou)
        return m_pou;
    return m_group;
}

std::vector<EG_COLUMN> CPLCVarsDocument::GetColumns() const
{
    std::vector<EG_COLUMN> columns;
    const Layout layout = GetLayout();
    const int count = layout == Layout::Program ? int(std::size(kProgramColumns)) : 8;
    for (int i = 0; i < count; ++i)
        columns.push_back(Column(ColumnKind(GetColumnKind(i)), layout));
    return columns;
}

int CPLCVarsDocument::GetColumnKind(int column) const
{
    if (column < 0)
        return int(K::None);
    switch (GetLayout()) {
    case Layout::Section:
        return column < int(std::size(kSectionColumns)) ? int(kSectionColumns[column]) : 255;
    case Layout::Program:
        return column < int(std::size(kProgramColumns)) ? int(kProgramColumns[column]) : 255;
    case Layout::List:
        return column < int(std::size(kListColumns)) ? int(kListColumns[column]) : 255;
    }
    return 255;
}

// ---- reading cells

int CPLCVarsDocument::GetElemS(int row, int col, std::wstring& text)
{
    const int kind = GetColumnKind(col);
    if (row < 0 || row >= GetRowCount() || kind == 255)
        return 0;
    const CPlcVarData& data = m_rows[row];
    const CPlcVar& var = *data.var;
    text.clear();
    switch (K(kind)) {
    case K::Pin:
        if (SectionHasPins(data.section))
            text = fmt::sprintf(L"%d", data.pin);
        break;
    case K::Name:
        text = var.GetName();
        break;
    case K::Type:
        text = var.GetType().GetTypeString();
        break;
    case K::Description:
        text = var.GetDescription();
        break;
    case K::Address:
        text = var.StrAddress();
        break;
    case K::Init:
        var.GetInit().ToString(text, 30);
        break;
    case K::Array:
        text = var.StrDimensions();
        if (var.GetType().IsString()) {
            // A string's cell shows its length first.
            const std::wstring length = std::to_wstring(var.GetStringLen());
            text = text.empty() ? length : length + L", " + text;
        }
        if (text.empty())
            text = DeclString(declstr::kNo);
        break;
    default:
        break;
    }
    return 1;
}

int CPLCVarsDocument::GetElemI(int row, int col, int& value)
{
    const int kind = GetColumnKind(col);
    if (row < 0 || row >= GetRowCount() || kind == 255)
        return 0;
    const CPlcVarData& data = m_rows[row];
    switch (K(kind)) {
    case K::Class:
        value = data.section;
        return 1;
    case K::Group:
        value = data.group;
        return 1;
    case K::Attribute:
        value = GridAttribute(*data.var);
        return 1;
    default:
        return 0;
    }
}

const CEnum* CPLCVarsDocument::GetEnum(int row, int col)
{
    switch (K(GetColumnKind(col))) {
    case K::Class: {
        if (IsResultRow(row))
            return &QE_ENUM(kClassResult);
        if (!m_pou)
            return nullptr;
        const enuPLCObjType kind = m_pou->GetObjType();
        const bool embedded = m_pou->GetLanguage() == TYSRC_EMBEDDED;
        if (kind == PLCOBJ_METHOD)
            return &QE_ENUM(kClassMethod);
        if (kind == PLCOBJ_FUNCTION)
            return embedded ? &QE_ENUM(kClassInputOnly) : &QE_ENUM(kClassMethod);
        if (kind == PLCOBJ_FUNCTIONBLOCK && embedded)
            return &QE_ENUM(kClassBlockEmbedded);
        return &QE_ENUM(kClassAll);
    }
    case K::Attribute:
        return m_pou ? &QE_ENUM(kAttrPOU) : &QE_ENUM(kAttrList);
    case K::Group:
        return &m_groupEnum;
    default:
        return nullptr;
    }
}

int CPLCVarsDocument::GetColType(int row, int col)
{
    if (GetColumnKind(col) != int(K::Init)) {
        QE_PROGRAM_ERROR();
        return 1;
    }
    if (row < 0 || row >= GetRowCount())
        return 1;
    CPlcVarData& data = m_rows[row];
    const CPlcVar& var = *data.var;
    if (var.GetType().IsDerived() && m_symbols) {
        m_symbols->ResetFilters();
        m_symbols->SetFiltObjType(PLCOBJ_STRUCT | PLCOBJ_FUNCTIONBLOCK);
        if (frameservices::QueryFirst(*m_symbols, var.GetTypeName())) {
            data.instance = 1;
            return EG_TYC_BTN;
        }
    }
    data.instance = 0;
    std::wstring text;
    return var.GetInit().ToString(text, 30) ? EG_TYC_BTN : EG_TYC_TEXTBTN;
}

bool CPLCVarsDocument::InitEditable(const CPlcVar& var)
{
    if (var.GetInit().HasInitFile())
        return false;
    if (m_manager) {
        if (var.IsRetain() && !m_manager->HasIECRestartSupport())
            return false;
        if (!m_manager->ShouldInitVar(var.GetLocation()))
            return false;
    }
    if (var.GetType().IsDerived() && m_symbols) {
        m_symbols->ResetFilters();
        m_symbols->SetFiltObjType(PLCOBJ_MASK_DATATYPES_FB);
        if (!frameservices::QueryFirst(*m_symbols, var.GetTypeName()))
            return false;
    }
    if (m_pou && m_pou->GetObjType() == PLCOBJ_FUNCTION && !var.IsConstant())
        return false;
    return true;
}

int CPLCVarsDocument::AllowEdit(int row, int col)
{
    const int kind = GetColumnKind(col);
    if ((m_owner && m_owner->IsVarsReadOnly()) || row < 0 || row >= GetRowCount() || kind == 255)
        return 0;
    const CPlcVarData& data = m_rows[row];
    const CPlcVar& var = *data.var;
    if (data.section == VARSEC_RESULT)
        return kind == int(K::Type) || (kind == int(K::Array) && var.GetType().IsString());
    switch (K(kind)) {
    case K::Pin:
        return SectionHasPins(data.section);
    case K::Address:
        return !var.IsConstant();
    case K::Init:
        return InitEditable(var);
    case K::Attribute:
        if (var.IsMapped() || var.LaysOnDataBlock())
            return 0;
        if (m_pou && m_pou->GetObjType() != PLCOBJ_PROGRAM)
            return data.section == VARSEC_VAR;
        return 1;
    default:
        return 1;
    }
}

// ---- writing cells

void CPLCVarsDocument::MarkModified()
{
    if (m_owner)
        m_owner->SetVarsModified(true);
}

int CPLCVarsDocument::WriteRows(int row, const std::function<int(int row, int n)>& write)
{
    if (m_multiSet) {
        // One write for every selected row, in the order they were picked; n counts them from 1.
        m_multiSet = false;
        const std::vector<int> rows = GetSelectedRows();
        int n = 0;
        for (int selected : rows) {
            ++n;
            if (selected >= 0 && selected < GetRowCount())
                write(selected, n);
        }
        return 1;
    }
    if (row < 0 || row >= GetRowCount())
        return 0;
    return write(row, 0);
}

int CPLCVarsDocument::SetElemS(int row, int col, const std::wstring& text, int /*flag*/)
{
    const int kind = GetColumnKind(col);
    if (kind == 255)
        return 0;
    return WriteRows(row, [&](int target, int n) {
        return SetElemSOne(target, kind, n && kind == int(K::Name) ? fmt::sprintf(L"%s%i", text, n) : text);
    });
}

int CPLCVarsDocument::SetElemSOne(int row, int kind, const std::wstring& text)
{
    CPlcVarData& data = m_rows[row];
    CPlcVar* var = data.var;
    bool changed = false;
    switch (K(kind)) {
    case K::Name: {
        if (!var->CompareName(text) && !ValidateName(text, true))
            return 0;
        if (var->GetName() != text) {
            if (m_pou && data.section != VARSEC_RESULT) {
                // The POU's list indexes its variables by name.
                CPlcObjList* list = SectionList(data.section, var);
                const std::wstring old = var->GetName();
                var->SetName(text);
                if (list)
                    list->Rename(var, old);
            } else if (m_list || m_group) {
                const std::wstring old = var->GetName();
                var->SetName(text);
                if (CPlcModule* module = m_manager ? m_manager->GetMainModule() : nullptr) {
                    CPlcGlobalVars& globals = module->GetGlobalVars();
                    globals.Rename(var, old);
                    const std::wstring groupName = var->GetGroupName().empty()
                                                       ? std::wstring(CPlcGlobalVars::DefaultGroupName)
                                                       : var->GetGroupName();
                    if (CPlcVarGroup* group = globals.GetGroup(groupName))
                        group->GetVarList().Rename(var, old);
                }
            } else {
                var->SetName(text);
            }
            changed = true;
        }
        break;
    }
    case K::Type: {
        CPlcType type(text);
        bool valid = type.CheckName();
        if (!valid && type.IsDerived() && CPlcObject::CheckName(type.GetTypeNameText()) && m_symbols) {
            m_symbols->ResetFilters();
            m_symbols->SetFiltObjType(PLCOBJ_MASK_DATATYPES_FB | PLCOBJ_INTERFACE);
            valid = frameservices::QueryFirst(*m_symbols, type.GetTypeNameText()) != nullptr;
        }
        if (!valid) {
            NotifyViews(HINT_INVALID_TYPE, nullptr);
            return 0;
        }
        const CPlcType& old = var->GetType();
        if (old.GetTypeClass() == type.GetTypeClass() && old.GetSubType() == type.GetSubType() &&
            old.GetTypeNameText() == type.GetTypeNameText())
            return 1;
        const CPlcType oldType = old;
        const CVarDims oldDims = var->GetDims();
        var->SetType(text);
        if (!m_pou && m_manager && var->LaysOnDataBlock() && !m_manager->CheckDataBlockAllocation(var)) {
            var->SetType(oldType);
            var->SetDims(oldDims);
            return 0;
        }
        bool hint = false;
        if (oldType.IsString() && !type.IsString()) {
            var->GetInit().Empty();
            CVarDims dims = var->GetDims();
            dims.SetString(false);
            var->SetDims(dims);
            hint = true;
        }
        if (type.IsDerived()) {
            var->GetInit().Empty();
            hint = true;
        }
        if (type.IsString()) {
            CVarDims dims = var->GetDims();
            dims.SetStringLen(type.GetSubType() > 0 ? type.GetSubType() : CPlcType::DefaultLen());
            var->SetDims(dims);
            var->GetInit().Empty();
            hint = true;
        }
        if (hint)
            NotifyViews(HINT_ROWS_CHANGED, nullptr);
        changed = true;
        break;
    }
    case K::Init: {
        const std::wstring normal = CPlcInit::NormalizeInitString(text, false);
        std::wstring error;
        const int result = plc::CPPlcInitValues::ParseInitString(normal, error);
        if (result != 0 && result != plc::PLCINIT_EMPTY) {
            NotifyViews(HINT_INVALID_INIT, nullptr);
            return 0;
        }
        if (var->GetInit().GetInitString() != normal) {
            if (normal.empty())
                var->GetInit().Empty();
            else
                var->GetInit().SetInitString(normal);
            changed = true;
        }
        break;
    }
    case K::Description: {
        std::wstring value = text;
        std::replace(value.begin(), value.end(), L';', L' ');
        const auto first = value.find_first_not_of(L" \t\r\n");
        const auto last = value.find_last_not_of(L" \t\r\n");
        value = first == std::wstring::npos ? std::wstring() : value.substr(first, last - first + 1);
        if (value != var->GetDescription()) {
            var->SetDescription(value);
            changed = true;
        }
        break;
    }
    default:
        return 1;
    }
    if (changed) {
        MarkModified();
        NotifyOwner(var);
    }
    return 1;
}

int CPLCVarsDocument::SetElemI(int row, int col, int value, int /*flag*/)
{
    const int kind = GetColumnKind(col);
    if (kind == 255)
        return 0;
    return WriteRows(row, [&](int target, int) { return SetElemIOne(target, kind, value); });
}

int CPLCVarsDocument::SetElemIOne(int row, int kind, int value)
{
    switch (K(kind)) {
    case K::Class:
        return SetSection(row, value);
    case K::Group:
        return SetGroupValue(row, value);
    case K::Attribute:
        return SetAttribute(row, value);
    default:
        return 1;
    }
}

CPlcObjList* CPLCVarsDocument::SectionList(int section, const CPlcVar* var) const
{
    if (!m_pou)
        return nullptr;
    if (section == VARSEC_VAR && var && m_pou->GetConstantVars().IndexOf(var) >= 0)
        return &m_pou->GetConstantVars();
    if (section == VARSEC_RESULT)
        return nullptr;
    return &m_pou->GetVarList(ListOfSection(section));
}

int CPLCVarsDocument::SetSection(int row, int section)
{
    CPlcVarData& data = m_rows[row];
    if (data.section == section)
        return 1;
    if (!m_pou || section < VARSEC_VAR || section > VARSEC_EXTERNAL || data.section == VARSEC_RESULT) {
        QE_PROGRAM_ERROR();
        return 0;
    }
    CPlcVar* var = data.var;
    const int oldSection = data.section;
    CPlcObjList* from = SectionList(oldSection, var);
    CPlcObjList* to = &m_pou->GetVarList(ListOfSection(section));
    if (!from || from->IndexOf(var) < 0) {
        QE_PROGRAM_ERROR();
        return 0;
    }
    int newPin = 0;
    if (SectionHasPins(section))
        newPin = int(
            std::count_if(m_rows.begin(), m_rows.end(), [&](const CPlcVarData& r) { return r.section == section; }));
    if (SectionHasPins(oldSection))
        for (CPlcVarData& other : m_rows)
            if (&other != &data && other.section == oldSection && other.pin > data.pin)
                --other.pin;
    data.section = section;
    data.pin = newPin;
    if (oldSection == VARSEC_EXTERNAL)
        var->GetLocation().Clear();
    from->Detach(var);
    if (m_pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK && oldSection == VARSEC_VAR && var->IsConstant())
        var->SetAttribute(ATTVAR_NONE);
    // The model's class follows the list.
    static const std::uint32_t kClass[] = {VARCLASS_LOCAL, VARCLASS_INPUT, VARCLASS_OUTPUT, VARCLASS_INOUT,
                                           VARCLASS_EXTERNAL};
    var->SetClass(kClass[section]);
    to->AddTail(var);
    if (SectionHasPins(oldSection) || SectionHasPins(section))
        NotifyViews(HINT_ROWS_CHANGED, nullptr);
    MarkModified();
    NotifyOwner(var);
    return 1;
}

int CPLCVarsDocument::SetGroupValue(int row, int value)
{
    if (!m_list) {
        QE_PROGRAM_ERROR();
        return 0;
    }
    CPlcVarData& data = m_rows[row];
    if (data.group == value)
        return 1;
    const int index = m_groupEnum.FindVal(value);
    if (index < 0) {
        QE_PROGRAM_ERROR();
        return 0;
    }
    const std::wstring name = m_groupEnum.GetString(index);
    CPlcVarGroup* target = nullptr;
    if (!name.empty()) {
        target = m_manager ? dynamic_cast<CPlcVarGroup*>(
                                 m_manager->FindObj(name.c_str(), nullptr, nullptr, PLCOBJ_VARGROUP, false))
                           : nullptr;
        if (!target && m_manager)
            m_manager->NewVarGroup(name.c_str(), -2, &target, CPrjManager::ADDOBJ_SILENT);
        if (!target)
            target = m_list->GetGroup(name);
    } else {
        target = m_list->GetGroup(CPlcGlobalVars::DefaultGroupName);
    }
    if (!target) {
        QE_PROGRAM_ERROR();
        return 0;
    }
    CPlcVar* var = data.var;
    const std::wstring oldName =
        var->GetGroupName().empty() ? std::wstring(CPlcGlobalVars::DefaultGroupName) : var->GetGroupName();
    CPlcVarGroup* source = m_list->GetGroup(oldName);
    if (source != target) {
        if (!source || !CPlcVarGroup::ChangeGroup(source, var, target)) {
            QE_PROGRAM_ERROR();
            return 0;
        }
    }
    data.group = value;
    MarkModified();
    NotifyOwner(var);
    return 1;
}

int CPLCVarsDocument::AskMappingReset(int hint)
{
    int answer = 0;
    NotifyViews(hint, &answer);
    return answer;
}

int CPLCVarsDocument::SetAttribute(int row, int gridValue)
{
    CPlcVarData& data = m_rows[row];
    CPlcVar* var = data.var;
    const int oldAttribute = var->GetAttribute();
    int attribute = ATTVAR_NONE;
    if (gridValue == 1)
        attribute = ATTVAR_CONSTANT;
    else if (gridValue == 2)
        attribute = ATTVAR_RETAIN;
    if (attribute == oldAttribute)
        return 1;
    const bool mapped = var->IsMapped() || var->LaysOnDataBlock();
    if (attribute == ATTVAR_CONSTANT) {
        if (mapped && AskMappingReset(HINT_ASK_MAPPED) == kAnswerNo)
            return 1;
        var->GetLocation().Clear();
        var->SetMapped(false);
    } else if (attribute == ATTVAR_RETAIN) {
        const bool restart = m_manager && m_manager->HasIECRestartSupport();
        if (mapped || (!restart && var->HasInitValues())) {
            if (AskMappingReset(restart ? HINT_ASK_MAPPED : HINT_ASK_NO_RESTART) == kAnswerNo)
                return 1;
        }
        if (!restart)
            var->GetInit().Empty();
        var->GetLocation().Clear();
        var->SetMapped(false);
    }
    if (m_pou) {
        CPlcObjList& oldList = oldAttribute == ATTVAR_CONSTANT ? m_pou->GetConstantVars() : m_pou->GetLocalVars();
        CPlcObjList& newList = attribute == ATTVAR_CONSTANT ? m_pou->GetConstantVars() : m_pou->GetLocalVars();
        if (&oldList != &newList) {
            if (!oldList.Detach(var)) {
                QE_PROGRAM_ERROR();
                return 0;
            }
            const enuPLCObjType kind = m_pou->GetObjType();
            if (oldAttribute == ATTVAR_CONSTANT && (kind == PLCOBJ_FUNCTION || kind == PLCOBJ_METHOD))
                var->GetInit().Empty();
            newList.AddTail(var);
            var->SetClass(attribute == ATTVAR_CONSTANT ? VARCLASS_CONSTANT : VARCLASS_LOCAL);
        }
    }
    var->SetAttribute(attribute);
    NotifyViews(HINT_ROWS_CHANGED, nullptr);
    MarkModified();
    NotifyOwner(var);
    return 1;
}

// ---- rows

int CPLCVarsDocument::FindVariable(const std::wstring& name) const
{
    for (int i = 0; i < GetRowCount(); ++i)
        if (m_rows[i].var->CompareName(name))
            return i;
    return -1;
}

int CPLCVarsDocument::FindRowByName(const std::wstring& name) const
{
    for (int i = 0; i < GetRowCount(); ++i)
        if (m_rows[i].var->GetName() == name)
            return i;
    return -1;
}

CPlcVar* CPLCVarsDocument::GetVariableAtRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    static const std::uint32_t kClass[] = {VARCLASS_LOCAL, VARCLASS_INPUT,    VARCLASS_OUTPUT,
                                           VARCLASS_INOUT, VARCLASS_EXTERNAL, VARCLASS_LOCAL};
    CPlcVar* var = m_rows[row].var;
    if (m_pou && m_rows[row].section != VARSEC_RESULT && !(m_rows[row].section == VARSEC_VAR && var->IsConstant()))
        var->SetClass(kClass[m_rows[row].section]);
    return var;
}

bool CPLCVarsDocument::IsResultRow(int row) const
{
    return row >= 0 && row < GetRowCount() && m_rows[row].section == VARSEC_RESULT;
}

// ---- sorting

void CPLCVarsDocument::GetSortState(int& columnKind, bool& descending)
{
    columnKind = Sort().column;
    descending = Sort().descending;
}

void CPLCVarsDocument::ResetSortState()
{
    Sort() = SortState();
}

bool CPLCVarsDocument::SortByColumn(int column)
{
    const int kind = GetColumnKind(column);
    if (kind > int(K::Address))
        return false;
    SortState& state = Sort();
    state.descending = state.column == kind ? !state.descending : false;
    state.column = kind;
    const int dir = state.descending ? -1 : 1;
    auto pinOf = [](const CPlcVarData& r) { return SectionHasPins(r.section) ? r.pin : -1; };
    auto groupName = [this](const CPlcVarData& r) { return m_groupEnum.ValToString(r.group); };
    // Negative when a comes first.
    auto compare = [&](const CPlcVarData& a, const CPlcVarData& b) -> int {
        const CPlcVar& x = *a.var;
        const CPlcVar& y = *b.var;
        int c = 0;
        switch (K(kind)) {
        case K::Class:
            if ((c = Cmp(a.section, b.section)))
                return c * dir;
            if ((c = Cmp(pinOf(a), pinOf(b))))
                return c;
            if ((c = CompareExact(x.GetName(), y.GetName())))
                return c * dir;
            if ((c = Cmp(x.GetTypeClass(), y.GetTypeClass())))
                return c * dir;
            return CompareNoCase(x.GetName(), y.GetName()) * dir;
        case K::Pin:
            if ((c = Cmp(a.section, b.section)))
                return c;
            if ((c = Cmp(a.pin, b.pin)))
                return c * dir;
            if (x.GetName() != y.GetName())
                return CompareNoCase(x.GetName(), y.GetName()) * dir;
            if ((c = Cmp(x.GetTypeClass(), y.GetTypeClass())))
                return c * dir;
            return CompareExact(x.GetTypeName(), y.GetTypeName()) * dir;
        case K::Name:
            if (x.GetName() != y.GetName())
                return CompareNoCase(x.GetName(), y.GetName()) * dir;
            if ((c = Cmp(a.section, b.section)))
                return c * dir;
            if ((c = Cmp(x.GetTypeClass(), y.GetTypeClass())))
                return c * dir;
            return CompareExact(x.GetTypeName(), y.GetTypeName()) * dir;
        case K::Type:
            if ((c = Cmp(x.GetTypeClass(), y.GetTypeClass())))
                return c * dir;
            if (x.GetTypeName() != y.GetTypeName())
                return CompareNoCase(x.GetTypeName(), y.GetTypeName()) * dir;
            if (x.GetName() != y.GetName())
                return CompareNoCase(x.GetName(), y.GetName()) * dir;
            return Cmp(a.section, b.section) * dir;
        case K::Group:
            if ((c = CompareExact(groupName(a), groupName(b))))
                return c;
            return CompareNoCase(x.GetName(), y.GetName()) * dir;
        case K::Address: {
            const bool mx = x.LaysOnDataBlock(), my = y.LaysOnDataBlock();
            if (mx != my)
                return mx ? -1 : 1;
            if (mx) {
                const CLocVar& lx = x.GetLocation();
                const CLocVar& ly = y.GetLocation();
                if ((c = Cmp(lx.GetKind(), ly.GetKind())) || (c = Cmp(lx.GetDataBlock(), ly.GetDataBlock())) ||
                    (c = Cmp(lx.GetIndex(), ly.GetIndex())))
                    return c;
                return 0;
            }
            return CompareNoCase(x.GetName(), y.GetName()) * dir;
        }
        default:
            return 0;
        }
    };
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&](const CPlcVarData& a, const CPlcVarData& b) { return compare(a, b) < 0; });
    return true;
}

// ---- groups, pins, names from outside

void CPLCVarsDocument::ApplyGroupList()
{
    for (CPlcVarData& row : m_rows) {
        const int index = m_groupEnum.FindVal(row.group);
        row.var->SetGroupName(index < 0 ? std::wstring() : m_groupEnum.GetString(index));
        if (index < 0)
            row.group = 0;
    }
}

bool CPLCVarsDocument::ReorderPins()
{
    if (!m_pou) {
        QE_PROGRAM_ERROR();
        return false;
    }
    const bool block = m_pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK;
    const int sections[] = {VARSEC_INPUT, VARSEC_OUTPUT, VARSEC_INOUT};
    // Every section's pins must be exactly 0..n-1 before any list is touched, so that nothing is lost.
    std::vector<std::vector<CPlcVar*>> ordered(3);
    for (int s = 0; s < (block ? 3 : 1); ++s) {
        const int section = sections[s];
        CPlcObjList& list = m_pou->GetVarList(ListOfSection(section));
        std::vector<CPlcVar*>& order = ordered[s];
        order.assign(list.GetCount(), nullptr);
        std::size_t rows = 0;
        for (const CPlcVarData& row : m_rows) {
            if (row.section != section)
                continue;
            ++rows;
            if (!row.var || row.pin < 0 || std::size_t(row.pin) >= order.size() || order[row.pin] ||
                list.IndexOf(row.var) < 0) {
                QE_PROGRAM_ERROR();
                return false;
            }
            order[row.pin] = row.var;
        }
        if (rows != order.size()) {
            QE_PROGRAM_ERROR();
            return false;
        }
    }
    for (int s = 0; s < (block ? 3 : 1); ++s) {
        CPlcObjList& list = m_pou->GetVarList(ListOfSection(sections[s]));
        list.RemoveAll();
        for (CPlcVar* var : ordered[s])
            list.AddTail(var);
    }
    MarkModified();
    NotifyOwner(nullptr);
    return true;
}

void CPLCVarsDocument::SyncResultName(int row)
{
    if (IsResultRow(row) && m_pou)
        m_rows[row].var->SetName(m_pou->GetName());
}

bool CPLCVarsDocument::NameUnnamedInstance(CPlcObject* block, const std::wstring& name)
{
    if (!block)
        return false;
    for (CPlcVarData& row : m_rows) {
        CPlcVar* var = row.var;
        if (var->GetType().IsDerived() && CPlcObject::CompareName(var->GetTypeName(), block->GetName()) &&
            var->GetName().empty()) {
            var->SetName(name);
            return true;
        }
    }
    return false;
}

bool CPLCVarsDocument::RenameFromObject(CPlcObject* renamed, CPlcObject* oldCopy)
{
    if (!renamed || !oldCopy)
        return false;
    const int row = FindRowByName(oldCopy->GetName());
    if (row < 0)
        return false;
    CPlcVar* var = m_rows[row].var;
    var->SetName(var->GetName() + L"_");
    if (m_owner && !m_owner->GetOwnerPOUName().empty() && m_owner->GetOwnerPOUName() == renamed->GetName())
        return true;
    if (SymbolExists(renamed->GetName()))
        return true;
    var->SetName(renamed->GetName());
    var->SetDescription(renamed->GetDescription());
    TakeWorkingCopy();
    return true;
}

// ---- names

bool CPLCVarsDocument::ValidateName(const std::wstring& name, bool messages)
{
    if (!CPlcObject::CheckName(name)) {
        if (messages)
            NotifyViews(HINT_INVALID_NAME, nullptr);
        return false;
    }
    bool free = true;
    if (m_pou) {
        std::wstring checked = name;
        if (m_pou->GetObjType() == PLCOBJ_METHOD && m_pou->CompareName(name))
            checked = m_pou->GetFullPOUName();
        free = IsNameFreeInPOU(checked);
    } else if (m_symbols) {
        m_symbols->ResetFilters();
        free = !frameservices::QueryFinds(*m_symbols, name);
    }
    if (!free && messages)
        NotifyViews(HINT_DUPLICATE_NAME, nullptr);
    return free;
}

bool CPLCVarsDocument::ValidateTextName(const std::wstring& name)
{
    // The text replaces the scope's own variables: their names are no clash.
    if (m_pou && CPlcObject::CheckName(name)) {
        for (const CPlcObject* var : m_pou->GetVariableList(false))
            if (var->CompareName(name))
                return true;
    }
    if (m_group && CPlcObject::CheckName(name) && m_group->GetVarList().FindElNoCase(name))
        return true;
    return ValidateName(name, false);
}

bool CPLCVarsDocument::IsNameFreeInPOU(const std::wstring& name)
{
    if (!m_symbols)
        return true;
    m_symbols->ResetFilters();
    m_symbols->SetFiltObjType(PLCOBJ_OPERATOR);
    if (frameservices::QueryFirst(*m_symbols, name))
        return false;
    m_symbols->ResetFilters();
    m_symbols->SetFiltSymLoc(SYMLOC_BUILTIN);
    if (frameservices::QueryFinds(*m_symbols, name))
        return false;
    return !SymbolExists(name);
}

bool CPLCVarsDocument::SymbolExists(const std::wstring& name)
{
    if (!m_pou)
        return true;
    if (!m_symbols)
        return m_pou->FindVariable(CPlcObject::CaseTransformString(name)) != nullptr;
    m_symbols->ResetFilters();
    m_symbols->SetFiltSymLoc(SYMLOC_LOCAL);
    m_symbols->SetFiltObjType(PLCOBJ_VAR);
    m_symbols->SetCheckInheritedObjects(true);
    m_symbols->m_scopeObject = m_pou;
    const bool found = frameservices::QueryFinds(*m_symbols, name);
    m_symbols->m_scopeObject = nullptr;
    return found;
}

// ---- declaration text

bool CPLCVarsDocument::IsDeclarationTextActive() const
{
    if (m_pou)
        return m_pou->GetIECDeclaration().GetIECDeclarationActive();
    if (m_group)
        return m_group->GetIECDeclaration().GetIECDeclarationActive();
    return false;
}

bool CPLCVarsDocument::SetDeclarationTextActive(bool active)
{
    if (m_pou)
        m_pou->GetIECDeclaration().SetIECDeclarationActive(active);
    else if (m_group)
        m_group->GetIECDeclaration().SetIECDeclarationActive(active);
    else {
        QE_PROGRAM_ERROR();
        return false;
    }
    return true;
}

std::wstring CPLCVarsDocument::GetDeclarationText() const
{
    return m_text.GetAllText();
}

void CPLCVarsDocument::LoadDeclarationText()
{
    const CPlcVarIECDeclaration* declaration = m_pou     ? &m_pou->GetIECDeclaration()
                                               : m_group ? &m_group->GetIECDeclaration()
                                                         : nullptr;
    const bool modified = m_text.IsModified();
    m_text.LoadFromString(declaration ? declaration->GetIECDeclarationString() : std::wstring());
    m_text.CCrystalTextBuffer::SetModified(modified);
}

bool CPLCVarsDocument::RegenerateDeclarationText(std::wstring& text)
{
    CPlcObject* scope = GetScopeObject();
    if (!scope) {
        QE_PROGRAM_ERROR();
        text.clear();
        return false;
    }
    text = m_textManager.Update(scope);
    CPlcVarIECDeclaration& declaration = m_pou ? m_pou->GetIECDeclaration() : m_group->GetIECDeclaration();
    declaration.SetIECDeclarationString(text);
    declaration.SetIECDeclarationValid(true);
    return true;
}

bool CPLCVarsDocument::ParseDeclarationText(const std::wstring& text, std::wstring& error)
{
    CPlcObject* scope = GetScopeObject();
    if (!scope)
        return false;
    CPlcVarIECDeclaration& declaration = m_pou ? m_pou->GetIECDeclaration() : m_group->GetIECDeclaration();
    bool valid = true;
    error.clear();
    m_rows.clear(); // the rows point at the variables the commit replaces
    try {
        m_textManager.Commit(text, scope);
    } catch (const parser::CParserException& e) {
        error = fmt::sprintf(L"%s, near line %d, column %d", e.GetMessage(), e.GetLineStart(), e.GetColStart());
        valid = false;
    }
    Rebuild();
    declaration.SetIECDeclarationString(text);
    declaration.SetIECDeclarationValid(valid);
    return valid;
}

void CPLCVarsDocument::CreateTextFont()
{
    qe::Profile& profile = qe::Profile::Application();
    m_font.face = profile.GetString(L"Settings", L"TxtFontName", L"Courier");
    m_font.tenthsOfPoint = int(profile.GetInt(L"Settings", L"TxtFontDim", 100));
}

// ---- notifications

void CPLCVarsDocument::NotifyViews(int hint, void* object)
{
    if (m_owner)
        m_owner->UpdateVarsViews(hint, object);
    for (CVarsOwnerIntf* document : m_hintDocuments)
        document->UpdateVarsViews(hint, object);
}

void CPLCVarsDocument::NotifyOwner(CPlcObject* variable)
{
    if (!m_frame)
        return;
    if (m_pou)
        m_frame->OnPlcObjChanged(m_pou);
    else if (variable)
        m_frame->OnPlcObjChanged(variable);
    else if (m_group)
        m_frame->OnPlcObjChanged(m_group);
    else if (m_list)
        m_frame->RefreshGlobalVars();
}

void CPLCVarsDocument::NotifyRowsChanged()
{
    NotifyViews(HINT_ROWS_CHANGED, nullptr);
    NotifyOwner(nullptr);
}
