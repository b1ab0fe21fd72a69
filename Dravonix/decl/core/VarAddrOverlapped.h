#pragma once
// The "Select address" choice (dialog 1377): a library variable being imported lies on the place of a project
// variable in a data block. The user takes the library's address as it is, gives the variable a new index in
// its block (proposed: the first free place), or keeps the project variable's address. The model holds what
// the two frames show, the proposal, the free ranges of the block for the free indexes list, and OK's check:
// a new index must be a number inside the block where no other variable lies. No wx: tested headless.
#include <string>
#include <vector>

#include "Dravonix/decl/core/MappedVarModel.h"
#include "Dravonix/decl/core/VarDialogModels.h"
#include "QeTranslator/PlcVar.h"

class CDataBlockAllocator;
class CPrjManager;

namespace vardlg {

class CVarAddrOverlappedModel {
public:
    enum Choice { TakeFromLibrary = 0, NewAddress = 1, DoNothing = 2 };
    // What one frame shows of a variable.
    struct Side {
        std::wstring name, address, type, elements, description;
    };
    static constexpr std::size_t kDescriptionShown = 30;
    // Message ids: 375 the new index overlaps a variable; the other two refuse an index that is no number or
    // lies outside the block.
    static constexpr unsigned kOverlapping = 375, kBadIndex = 1960, kOutsideBlock = 1961;

    // allocator: the caller's, set on the block of the library variable with its holes computed (may be null:
    // no free ranges, no block size known).
    CVarAddrOverlappedModel(CPlcVar* project, CPlcVar* library, const CLocVar& proposal, CPrjManager* manager,
                            const CDataBlockAllocator* allocator);

    Side ProjectSide() const { return Describe(m_project); }
    Side LibrarySide() const { return Describe(m_library); }
    // The proposal's two letters (block class and size, "MB"), its data block number and its index.
    std::wstring TypeLetters() const;
    std::wstring DataBlockText() const;
    std::wstring IndexText() const;
    // The block's description (the target variable's) and its free ranges, for the free indexes list.
    std::wstring BlockDescription() const;
    const std::vector<CMappedVarModel::FreeRange>& FreeRanges() const { return m_ranges; }
    // The free indexes list's choice: the proposal's new index.
    void SetIndex(int index) { m_address.SetIndex(index); }

    // OK: with NewAddress the index text is read (decimal, or hexadecimal after "0x") and checked on a clone
    // of the library variable; a refusal keeps the dialog open with its message. TakeFromLibrary answers the
    // library variable's address, DoNothing the project variable's.
    Check Commit(Choice choice, const std::wstring& indexText);
    // The address chosen by the last accepted Commit (the proposal before).
    const CLocVar& Address() const { return m_address; }

    static Side Describe(const CPlcVar* var);
    // "12", "0x1F": the number; -1 for anything else (negative, empty, trailing text, too large).
    static int ParseIndex(const std::wstring& text);

private:
    CPlcVar* m_project;
    CPlcVar* m_library;
    CLocVar m_address;
    CPrjManager* m_manager;
    CPlcVar* m_block = nullptr;
    std::vector<CMappedVarModel::FreeRange> m_ranges;
};

std::wstring OverlapString(unsigned id);

} // namespace vardlg
