/*
 * Lets a user place a new project variable in a data block of the target, and computes what the
 * dialog shows meanwhile. Start collects groups and blocks and must run first, as the row "Other
 * data blocks" it puts last is the fallback for lookups. Choosing a block points the allocator at
 * it, and a change of type sets dimensions and size on the pending variable; both end in a new
 * index proposal, which needs all of these. Commit checks the input, completes the pending
 * variable and hands it to the project, then starts a fresh one.
 */
#include "Dravonix/decl/core/MappedVarModel.h"

#include <algorithm>
#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/decl/core/VarsTypes.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"

namespace vardlg {
namespace {
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(c));
    return text;
}

// A number as typed: decimal, or hexadecimal after "0x"; false for anything else.
bool ReadNumber(const std::wstring& text, int& value)
{
    try {
        size_t used = 0;
        const bool hex = text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
        const long parsed = std::stol(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
        // The whole text must be consumed: "12a" stops after two of three characters and is
        // refused. "0x1F" is read from "1F" and gives 31. Negative numbers and those above the int
        // range fail too.
        if (used != (hex ? text.size() - 2 : text.size()) || parsed < 0 || parsed > 0x7FFFFFFF)
            return false;
        value = int(parsed);
        // The conversion throws for text without digits and for numbers too large for a long; both
        // count as not a number.
        return true;
    } catch (...) {
        return false;
    }
}

// The size code of a type class; -1 leaves the variable's.
int SizeCodeOf(int typeClass)
{
    switch (typeClass) {
    case TYVAR_BOOL:
        return 0;
    case TYVAR_SINT:
    case TYVAR_USINT:
    case TYVAR_BYTE:
    case TYVAR_STRING:
    case TYVAR_DERIVED:
        // Strings and derived types share the code of the one-byte types.
        return 1;
    case TYVAR_INT:
    case TYVAR_UINT:
    case TYVAR_WORD:
        return 2;
    case TYVAR_DINT:
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_REAL:
        return 3;
    default:
        return -1;
    }
}
} // namespace

CMappedVarModel::CMappedVarModel(CPrjManager* manager, CPlcObject* group)
    : m_manager(manager), m_preselected(group), m_var(std::make_unique<CPlcVar>(L"", L"UNDEF"))
{
}

CMappedVarModel::~CMappedVarModel() = default;

bool CMappedVarModel::Start()
{
    m_blocks.clear();
    m_groups.clear();
    if (!m_manager || !m_manager->GetMainModule()) {
        ProgramError("DlgMappedVar", 205);
        return false;
    }
    // The allocator has to be ready before the block loop below, which asks it for the free space
    // of each block.
    if (!m_allocator.Init(m_manager))
        return false;
    m_typeText = L"UNDEF";
    // The groups as in the New variable dialog.
    CNewVarModel groups(m_manager, ATTVAR_NONE, m_preselected);
    if (groups.Start()) {
        m_groups = groups.Groups();
        m_selectedGroup = groups.SelectedGroup();
    }
    m_custom = groups.UsesCustomWorkspace();
    // Without a target module the list holds just the closing row for other blocks.
    if (m_manager->GetTargetModule()) {
        CPlcObjList all(true, L"globals"); // a reference list: the variables stay the modules'
        m_manager->GetGlobalVariables(all);
        std::vector<CPlcVar*> blocks;
        for (CPlcObject* object : all) {
            auto* var = dynamic_cast<CPlcVar*>(object);
            // Blocks without a description get no row; their number can still be typed, and
            // RowOfDataBlock then answers with the last row.
            if (var && var->IsDataBlock() && !var->GetDescription().empty())
                blocks.push_back(var);
        }
        std::stable_sort(blocks.begin(), blocks.end(), [](CPlcVar* a, CPlcVar* b) {
            return Lower(a->GetDescription()) < Lower(b->GetDescription());
        });
        for (CPlcVar* block : blocks) {
            BlockRow row;
            row.block = block;
            row.description = block->GetSingleLineDescription();
            row.address = block->StrAddress();
            row.size = std::to_wstring(block->GetDims().GetNumElems());
            // The allocator is borrowed for each block in turn. If it can't compute the holes, the
            // column stays empty.
            if (m_allocator.SetDataBlock(block) && m_allocator.RecalcHoles())
                row.unused = std::to_wstring(m_allocator.GetTotalFreeSpace());
            m_blocks.push_back(row);
        }
    }
    // This row must stay the last one: RowOfDataBlock leaves it out of its search and returns it
    // when no block matches.
    m_blocks.push_back({nullptr, L"Other data blocks", L"...", L"...", L"..."});
    // The loop left the allocator on the last block listed, while no row is chosen yet.
    m_allocator.Reset();
    m_var->GetLocation().Set(LOCVAR_MEMORY, 0, 0, 0);
    m_selected = -1;
    ProposeSubindex();
    return true;
}

void CMappedVarModel::SelectBlock(int row)
{
    m_selected = row >= 0 && row < int(m_blocks.size()) ? row : -1;
    CPlcVar* block = m_selected >= 0 ? m_blocks[size_t(m_selected)].block : nullptr;
    if (m_selected < 0) {
        ProposeSubindex();
        return;
    }
    // For other blocks the user types number and index, so both fields are emptied. The type goes
    // back to UNDEF, and ProposeSubindex leaves the fields alone for a row without a block.
    if (!block) {
        m_allocator.Reset();
        m_dataBlock.clear();
        m_subindex.clear();
        OnTypeChanged(L"UNDEF");
        return;
    }
    // The allocator must be on this block before OnTypeChanged at the end, which searches it for a
    // free index.
    m_allocator.SetDataBlock(block);
    m_allocator.RecalcHoles();
    const CLocVar& at = block->GetLocation();
    m_dataBlock = std::to_wstring(at.GetDataBlock());
    CLocVar& loc = m_var->GetLocation();
    // Kind and block number come from the chosen block; the size belongs to the variable's type
    // and is kept.
    loc.Set(at.GetKind(), loc.GetSize(), at.GetDataBlock(), loc.GetIndex());
    if (block->IsRetain())
        m_var->SetAttribute(ATTVAR_RETAIN);
    std::wstring type = m_typeText;
    // A type the user chose survives a change of block. An untouched, empty or UNDEF type is
    // replaced by that of the block.
    if (type.empty() || type == L"UNDEF" || !m_typeTouched) {
        // The block's element type.
        CPlcVar element(L"", block->GetTypeName());
        type = element.GetTypeName();
    }
    m_typeText.clear(); // the type change runs even for the same text
    OnTypeChanged(type);
}

void CMappedVarModel::OnTypeChanged(const std::wstring& typeText)
{
    // A type that is already set keeps its dimensions, so the call from Commit doesn't undo an
    // array size given through Var(). A new type starts with one default: a string length of 32,
    // or the plain dimensions.
    if (typeText != m_typeText || typeText != m_var->GetTypeName()) {
        m_typeText = typeText;
        m_var->SetType(typeText);
        CVarDims dims;
        if (m_var->GetType().IsString())
            dims.SetStringLen(32);
        else
            dims.Set(0, 1);
        m_var->SetDims(dims);
        if (const int code = SizeCodeOf(m_var->GetTypeClass()); code >= 0)
            m_var->GetLocation().SetSize(code);
    }
    // The proposal runs even for an unchanged type, because the chosen block may be another one.
    ProposeSubindex();
}

void CMappedVarModel::ProposeSubindex()
{
    if (m_selected < 0) {
        m_dataBlock.clear();
        m_subindex = kNoIndex;
        return;
    }
    if (!m_blocks[size_t(m_selected)].block)
        return;
    // The search takes the whole variable, so its type, dimensions and size code must be set
    // before. A negative answer means no room and shows as "###".
    const int index = m_allocator.FindFreeSpace(m_var.get());
    m_subindex = index >= 0 ? std::to_wstring(index) : std::wstring(kNoIndex);
}

int CMappedVarModel::RowOfDataBlock(const std::wstring& text) const
{
    int number = 0;
    // Text that is no number leads to the last row as well. "0x10" finds block 16.
    if (!ReadNumber(text, number))
        return int(m_blocks.size()) - 1;
    for (size_t row = 0; row + 1 < m_blocks.size(); ++row)
        if (m_blocks[row].block && m_blocks[row].block->GetLocation().GetDataBlock() == number)
            return int(row);
    return int(m_blocks.size()) - 1;
}

std::wstring CMappedVarModel::SizeText() const
{
    return ArrayText(*m_var);
}

std::wstring CMappedVarModel::BlockLetters() const
{
    if (m_selected < 0 || !m_blocks[size_t(m_selected)].block)
        return {};
    return fmt::sprintf(L"%c.%c", m_var->BlockClass(), m_var->BlockType());
}

std::wstring CMappedVarModel::DataBlockText() const
{
    return m_dataBlock;
}

std::vector<CMappedVarModel::FreeRange> CMappedVarModel::FreeRanges() const
{
    std::vector<FreeRange> ranges;
    const int unit = m_allocator.GetNumBits();
    // Without a positive unit the division below is impossible, and the list stays empty. A hole
    // of size 48 with a unit of 16 gives 3 units.
    if (unit <= 0)
        return ranges;
    for (const HOLEREC& hole : m_allocator.GetArrHoles())
        ranges.push_back({hole.offset, hole.size / unit});
    return ranges;
}

Check CMappedVarModel::Commit(const Input& input, CPlcVar*& added)
{
    added = nullptr;
    if (!m_manager || !m_var) {
        ProgramError("DlgMappedVar", 592);
        return Check::Refused(DeclString(1534));
    }
    if (!CPlcObject::CheckName(input.name))
        return Check::Refused(DeclString(1646));
    if (m_manager->FindObj(input.name.c_str(), nullptr, nullptr, 0xFFEFFEFFul, false))
        return Check::Refused(DeclString(1545));
    // A group index out of range, such as the default -1, means no group.
    CPlcVarGroup* group =
        input.group >= 0 && input.group < int(m_groups.size()) ? m_groups[size_t(input.group)].group : nullptr;
    if (group && group->GetIECDeclaration().GetIECDeclarationHasErrors())
        return Check::Refused(fmt::sprintf(DeclString(1945), group->GetName()));
    // The type is applied before it is checked, since the check needs the class the variable
    // derives from the text. This also makes a new proposal, but the index used below is the one
    // from the input.
    OnTypeChanged(input.typeText);
    const int typeClass = m_var->GetTypeClass();
    if (input.typeText.empty() || typeClass == TYVAR_UNDEF || typeClass == TYVAR_UNDEFINED ||
        CPlcObject::CompareStrings(input.typeText, L"UNDEF"))
        return Check::Refused(DeclString(1833));
    int dataBlock = 0, index = 0;
    if (input.dataBlock.empty() || !ReadNumber(input.dataBlock, dataBlock))
        return Check::Refused(DeclString(1848));
    if (input.subindex.empty() || input.subindex == kNoIndex || !ReadNumber(input.subindex, index))
        return Check::Refused(DeclString(1847));
    // A user-folder project keeps every global variable in a group: refused before anything is added.
    if (m_custom && !group) {
        ProgramError("DlgMappedVar", 667);
        return Check::Refused(DeclString(1534));
    }
    m_var->SetName(input.name);
    m_var->SetGroupName(group ? group->GetName() : std::wstring());
    CLocVar& loc = m_var->GetLocation();
    // Only block and index come from the input; kind, size and the extra part stay as the block
    // and the type set them.
    loc.Set(loc.GetKind(), loc.GetSize(), dataBlock, index, loc.GetExtra());
    m_var->SetDescription(input.description);
    if (!m_manager->CheckDataBlockAllocation(m_var.get()))
        return Check::Refused(L"");
    // The variable is still owned here during the call. If the project refuses it, m_var keeps it
    // and the answer also tells the dialog to close.
    if (!m_manager->AddObject(m_var.get(), group, CPrjManager::ADDOBJ_SILENT, -1)) {
        Check failed = Check::Refused(DeclString(1534));
        failed.closes = true;
        return failed;
    }
    // Ownership is given up only after the project has taken the variable, so the caller's pointer
    // refers to an object of the project. The new empty variable keeps Var() valid.
    added = m_var.release();
    m_var = std::make_unique<CPlcVar>(L"", L"UNDEF");
    return {};
}
} // namespace vardlg
