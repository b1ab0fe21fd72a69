#pragma once
// The checks of the Mapped variable dialog without its window: the data blocks of the target with their
// address, size and free space, the proposal of the first free index for the variable's type, the size code
// that follows the type, the free ranges of a block (the free indexes dialog), and OK, which adds the variable
// to the project. Toolkit-free.
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/decl/core/VarDialogModels.h"
#include "QeProjectCore/manager/DataBlockAllocator.h"

class CPlcVarGroup;
class CPrjManager;

namespace vardlg {
class CMappedVarModel {
public:
    struct BlockRow {
        CPlcVar* block = nullptr; // null: "Other data blocks"
        std::wstring description, address, size, unused;
    };
    struct FreeRange {
        int index = 0, units = 0;
    };
    static constexpr const wchar_t* kNoIndex = L"###";

    CMappedVarModel(CPrjManager* manager, CPlcObject* group);
    ~CMappedVarModel();

    // The start: false (an internal error) without a project.
    bool Start();
    const std::vector<BlockRow>& Blocks() const { return m_blocks; }
    const std::vector<CNewVarModel::GroupEntry>& Groups() const { return m_groups; }
    int SelectedGroup() const { return m_selectedGroup; }
    CPlcVar& Var() { return *m_var; }

    // A row chosen (-1 none). The fields the dialog shows afterwards come from the getters below.
    void SelectBlock(int row);
    int SelectedBlock() const { return m_selected; }
    // The type text edited (touched: by the user's own choice, which a block row then keeps).
    void OnTypeChanged(const std::wstring& typeText);
    void SetTypeTouched() { m_typeTouched = true; }
    // The row whose block has the data block number (text: decimal or 0x...), else the "Other" row.
    int RowOfDataBlock(const std::wstring& text) const;

    // Shown fields.
    std::wstring TypeText() const { return m_typeText; }
    std::wstring SizeText() const;
    std::wstring BlockLetters() const;
    std::wstring DataBlockText() const;
    std::wstring SubindexText() const { return m_subindex; }
    void SetSubindexText(const std::wstring& text) { m_subindex = text; }
    // The free ranges of the selected block, for the free indexes dialog.
    std::vector<FreeRange> FreeRanges() const;

    struct Input {
        std::wstring name, typeText, dataBlock, subindex, description;
        int group = -1;
    };
    Check Commit(const Input& input, CPlcVar*& added);

private:
    void ProposeSubindex();

    CPrjManager* m_manager;
    CPlcObject* m_preselected;
    CDataBlockAllocator m_allocator;
    std::unique_ptr<CPlcVar> m_var;
    std::vector<BlockRow> m_blocks;
    std::vector<CNewVarModel::GroupEntry> m_groups;
    int m_selectedGroup = -1;
    int m_selected = -1;
    bool m_typeTouched = false;
    bool m_custom = false;
    std::wstring m_typeText, m_subindex, m_dataBlock;
};
} // namespace vardlg
