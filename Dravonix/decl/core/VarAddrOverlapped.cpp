/*
 * Decides which address an imported library variable gets when its place is already taken by a
 * project variable. The constructor stores the proposed address and turns the allocator's holes
 * into free index ranges. Commit then replaces the stored address with the library's, the
 * project's or a newly typed index. A new index passes through ParseIndex, the block size check
 * and an overlap check on a clone, and the stored address changes only after all of them succeed.
 */
#include "Dravonix/decl/core/VarAddrOverlapped.h"

#include <cwctype>
#include <memory>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "Dravonix/decl/core/VarsTypes.h"
#include "QeProjectCore/manager/DataBlockAllocator.h"
#include "QeProjectCore/manager/PrjManager.h"

namespace vardlg {

// The two index messages have their text here; every other id goes to DeclString.
std::wstring OverlapString(unsigned id)
{
    switch (id) {
    case CVarAddrOverlappedModel::kBadIndex:
        return L"The index must be a number (decimal, or hexadecimal after 0x)";
    case CVarAddrOverlappedModel::kOutsideBlock:
        return L"The index lies outside the data block";
    default:
        return DeclString(id);
    }
}

CVarAddrOverlappedModel::CVarAddrOverlappedModel(CPlcVar* project, CPlcVar* library, const CLocVar& proposal,
                                                 CPrjManager* manager, const CDataBlockAllocator* allocator)
    : m_project(project), m_library(library), m_address(proposal), m_manager(manager)
{
    if (!allocator)
        return;
    // Without an allocator m_block stays null, which leaves the description empty and switches off
    // the size check in Commit.
    m_block = allocator->GetDataBlock();
    const int unit = allocator->GetNumBits();
    // Hole sizes are converted into whole units, so a size of 48 with a unit of 16 gives 3 free
    // indexes. The test also prevents a division by zero.
    if (unit > 0)
        for (const HOLEREC& hole : allocator->GetArrHoles())
            m_ranges.push_back({hole.offset, hole.size / unit});
}

// A null variable gives a side with empty texts.
CVarAddrOverlappedModel::Side CVarAddrOverlappedModel::Describe(const CPlcVar* var)
{
    Side side;
    if (!var)
        return side;
    side.name = var->GetName();
    side.address = var->GetLocation().ToString();
    side.type = var->GetTypeName();
    side.elements = std::to_wstring(var->GetNumElems());
    side.description = var->GetDescription().substr(0, kDescriptionShown);
    return side;
}

std::wstring CVarAddrOverlappedModel::TypeLetters() const
{
    return {m_address.DataBlockClass(), m_address.DataBlockType()};
}

std::wstring CVarAddrOverlappedModel::DataBlockText() const
{
    return std::to_wstring(m_address.GetDataBlock());
}

std::wstring CVarAddrOverlappedModel::IndexText() const
{
    return std::to_wstring(m_address.GetIndex());
}

std::wstring CVarAddrOverlappedModel::BlockDescription() const
{
    return m_block ? m_block->GetDescription() : std::wstring();
}

int CVarAddrOverlappedModel::ParseIndex(const std::wstring& text)
{
    std::size_t start = 0, end = text.size();
    while (start < end && std::iswspace(text[start]))
        ++start;
    while (end > start && std::iswspace(text[end - 1]))
        --end;
    const std::wstring digits = text.substr(start, end - start);
    // More than two characters are needed, so a bare "0x" is read as decimal and fails at the x.
    const bool hex = digits.size() > 2 && digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X');
    const std::wstring body = hex ? digits.substr(2) : digits;
    // The length limit bounds the loop, but leading zeros count towards it, so eleven digits are
    // refused whatever their value.
    if (body.empty() || body.size() > 10)
        return -1;
    long long value = 0;
    for (wchar_t c : body) {
        int digit = -1;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (hex && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        if (digit < 0)
            return -1;
        // "0x1F" gives 1, then 1 * 16 + 15 = 31. Testing the limit after each digit keeps the
        // value far from overflowing long long and makes the final cast to int lossless.
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x7FFFFFFF)
            return -1;
    }
    return int(value);
}

// A refusal leaves m_address as it was, so the user can correct the index and try again.
Check CVarAddrOverlappedModel::Commit(Choice choice, const std::wstring& indexText)
{
    if (choice == TakeFromLibrary) {
        // Without a library variable the current address stays and the choice is still accepted.
        if (m_library)
            m_address = m_library->GetLocation();
        return {};
    }
    if (choice == DoNothing) {
        if (m_project)
            m_address = m_project->GetLocation();
        return {};
    }
    const int index = ParseIndex(indexText);
    if (index < 0)
        return Check::Refused(OverlapString(kBadIndex), Check::Warning);
    // The block's elements are its units: an index past them lies outside.
    if (m_block && m_block->GetNumElems() > 0 && index - m_block->GetLocation().GetIndex() >= m_block->GetNumElems())
        return Check::Refused(OverlapString(kOutsideBlock), Check::Warning);
    if (!m_library || !m_manager)
        return Check::Refused(OverlapString(kBadIndex), Check::Warning);
    // The check needs a variable lying at the new address, so a clone is moved there and the
    // library variable stays untouched. The clone is deleted when Commit returns.
    std::unique_ptr<CPlcObject> clone(m_manager->CloneObject(m_library));
    auto* probe = dynamic_cast<CPlcVar*>(clone.get());
    if (!probe)
        return Check::Refused(OverlapString(kBadIndex), Check::Warning);
    // Only the index is replaced; the data block and the letters come from the proposal.
    CLocVar address = m_address;
    address.SetIndex(index);
    probe->SetLocation(address);
    if (CPlcVar* other = m_manager->VarIsOverlapped(probe))
        return Check::Refused(fmt::sprintf(OverlapString(kOverlapping), other->GetName(), other->GetLocation().ToString()),
                              Check::Warning);
    m_address = address;
    return {};
}

} // namespace vardlg
