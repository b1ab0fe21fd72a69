#pragma once
// The models of the two order dialogs: CPinOrderModel behind CDlgPins (the pins of a POU: inputs, outputs,
// in-outs) and CPosOrderModel behind CDlgPosStruct (the members of a structure). Items move up and down in a
// list; OK renumbers the caller's rows from 0 in list order. The dialogs only show the lists and forward the
// buttons. Toolkit-free.
#include <string>
#include <vector>

#include "Dravonix/decl/core/VarsTypes.h"

class CPlcObject;

// One list of the dialogs: names with the caller's row index, one selected item (-1: none).
class COrderList {
public:
    struct Item {
        std::wstring name;
        int row = -1;
    };
    // Inserted before the first item with a greater key, so equal keys keep their insertion order.
    void Insert(const std::wstring& name, int row, int key);
    const std::vector<Item>& Items() const { return m_items; }
    int GetSelection() const { return m_selection; }
    void SetSelection(int index) { m_selection = index >= 0 && index < int(m_items.size()) ? index : -1; }
    // Select the item of that name (without letter case); -1 when none.
    int SelectName(const std::wstring& name);
    // Swap the selected item with its neighbour; false at the edge or without a selection.
    bool MoveUp();
    bool MoveDown();
    void Clear();

private:
    std::vector<Item> m_items;
    std::vector<int> m_keys;
    int m_selection = -1;
};

class CPinOrderModel {
public:
    // A function block shows all three sections, the selected one by the row's section (outputs for 2,
    // in-outs for 3, else inputs); any other POU only the inputs.
    CPinOrderModel(int pouKind, int rowSection, const std::wstring& varName);

    // The caller's rows (not owned; renumbered on OK). Without rows nothing is filled.
    void SetRows(std::vector<CPlcVarData>* rows) { m_rows = rows; }
    // Fills the lists (opening the dialog).
    void Fill();
    // The shown sections, in combo-box order (VARSEC_INPUT, VARSEC_OUTPUT, VARSEC_INOUT).
    const std::vector<int>& Sections() const { return m_shown; }
    static const wchar_t* SectionName(int section);
    int GetSelectedSection() const { return m_selected; }
    // Makes the section the shown one; the selection of the others is cleared.
    void SelectSection(int section);
    COrderList& List(int section);
    COrderList& Shown() { return List(m_selected); }
    bool MoveUp();
    bool MoveDown();
    // OK: when something moved, every list's rows are renumbered from 0 and the result is set.
    void Apply();
    bool IsChanged() const { return m_changed; }
    bool GetResult() const { return m_result; }

private:
    std::vector<CPlcVarData>* m_rows = nullptr;
    std::wstring m_name;
    std::vector<int> m_shown;
    int m_selected = VARSEC_INPUT;
    COrderList m_lists[3];
    bool m_changed = false;
    bool m_result = false;
};

// A structure member row of the structure editor: its position and the member.
struct CStructPosRow {
    int pos = 0;
    CPlcObject* member = nullptr;
};

class CPosOrderModel {
public:
    void SetRows(std::vector<CStructPosRow>* rows) { m_rows = rows; }
    void Fill();
    COrderList& List() { return m_list; }
    bool MoveUp();
    bool MoveDown();
    // OK renumbers the rows from 0 in list order; Cancel clears the changed flag.
    void Apply();
    void Cancel() { m_changed = false; }
    bool IsChanged() const { return m_changed; }

private:
    std::vector<CStructPosRow>* m_rows = nullptr;
    COrderList m_list;
    bool m_changed = false;
};
