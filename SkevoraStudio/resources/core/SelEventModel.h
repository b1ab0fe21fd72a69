#pragma once
// The other three choosing dialogs: "Procedure selection" (5485), an event procedure of the page or a global one,
// with the start of a new procedure; "Resource string selection" (5693), a string id of the current language; and
// "Variable types" (5174), one of the target's embedded types.
#include <string>
#include <vector>

#include "SkevoraStudio/resources/core/SelVarModel.h"

class CPageManager;

namespace skevora {

class CSelEventModel {
public:
    enum ControlId { IDC_PROCEDURES = 5436, IDC_FILTER = 5497, IDC_ADD = 5508 };
    struct FilterEntry {
        std::wstring text;
        unsigned bits;
    };

    // page: the page whose procedures are offered (empty: none); globalOnly: only global procedures, the filter
    // fixed; procedure: the current name, selected when listed.
    CSelEventModel(CPageManager* manager, std::wstring page, bool globalOnly, std::wstring procedure);

    void Open();
    void ChooseFilter(int index);
    void PickProcedure(int index) { m_selected = index >= 0 && index < int(m_shown.size()) ? index : -1; }
    // "Add": a new global procedure (command 36032) or a new procedure of the page (WM_HMI_NEW_EVENT), then the
    // lists again, the new procedure selected (the selection kept when none was made).
    void Add(const SelectionHost& host);
    // The chosen name (empty when none is selected).
    void Ok();

    const std::vector<FilterEntry>& Filters() const { return m_filters; }
    int SelectedFilter() const { return m_filter; }
    const std::vector<std::wstring>& ShownProcedures() const { return m_shown; }
    int SelectedProcedure() const { return m_selected; }
    const CControlStates& States() const { return m_states; }
    const std::wstring& Procedure() const { return m_procedure; }

private:
    void FillLists();
    void ShowList();
    bool AddAllowed() const;

    CPageManager* m_manager;
    std::wstring m_page;
    bool m_globalOnly;
    std::wstring m_procedure;
    std::vector<std::wstring> m_locals;
    std::vector<std::wstring> m_globals;
    std::vector<FilterEntry> m_filters;
    int m_filter = 0;
    std::vector<std::wstring> m_shown;
    int m_selected = -1;
    CControlStates m_states;
};

class CResStringSelModel {
public:
    static constexpr int IDC_STRINGS = 5600;
    static constexpr int kColumns[2] = {150, 300};
    struct Row {
        std::wstring id;
        std::wstring text;
    };

    explicit CResStringSelModel(CPageManager* manager) : m_manager(manager) {}
    // The strings of the current language, ordered by id; nothing without a page manager (an internal error).
    void Open();
    void Pick(int row) { m_selected = row >= 0 && row < int(m_rows.size()) ? row : -1; }
    // False without a selected row (the dialog stays open, without a message).
    bool Ok();

    const std::vector<Row>& Rows() const { return m_rows; }
    int Selected() const { return m_selected; }
    const std::wstring& StringId() const { return m_id; }

private:
    CPageManager* m_manager;
    std::vector<Row> m_rows;
    int m_selected = -1;
    std::wstring m_id;
};

class CVarTypesModel {
public:
    static constexpr int IDC_TYPES = 5429;

    CVarTypesModel(CPageManager* manager, std::wstring type) : m_manager(manager), m_type(std::move(type)) {}
    // The embedded types, sorted; the first that begins with the current type name selected.
    void Open();
    void Pick(int index) { m_selected = index >= 0 && index < int(m_types.size()) ? index : -1; }
    // The selected type (empty without a selection).
    void Ok();

    const std::vector<std::wstring>& Types() const { return m_types; }
    int Selected() const { return m_selected; }
    const std::wstring& Type() const { return m_type; }

private:
    CPageManager* m_manager;
    std::wstring m_type;
    std::vector<std::wstring> m_types;
    int m_selected = -1;
};

} // namespace skevora
