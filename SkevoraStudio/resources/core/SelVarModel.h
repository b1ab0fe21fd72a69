#pragma once
// The variable selection (5178): a value for a variable-like property of a page object. The value is a variable of
// six sources (the page's locals, the project's globals, the target's variables, the linked PLC application's
// exported variables, the PLC libraries' variables and the devices' parameters), an expression ("EXPR:" id), a
// constant TRUE or FALSE, no value ("*") or "On press". A new variable can be declared on the way (through the main
// window, which runs the new-variable dialog) into the page's locals or the globals.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SkevoraStudio/resources/core/DialogModel.h"

class CPageCodeObj;
class CPageManager;
class CPlcObjList;
class CPlcVar;

namespace skevora {

class CTextWidths;

// What the main window does for the selection dialogs.
struct SelectionHost {
    // WM_HMI_NEW_VARIABLE: runs the new-variable dialog; the declared variable, or null when cancelled.
    std::function<std::unique_ptr<CPlcVar>()> newVariable;
    // WM_HMI_REFRESH_VARIABLES (posted): the project tree rebuilds its variables.
    std::function<void()> refreshVariables;
    // Command 36032: a new global procedure.
    std::function<void()> insertGlobalProcedure;
    // WM_HMI_NEW_EVENT: a new procedure of the page.
    std::function<void(const std::wstring& page)> newPageProcedure;
};

// The five options of the variable selection, in the callers' order.
struct SelVarOptions {
    bool noneAllowed = false; // "None" (the value "*") may be chosen
    bool xAxis = false;       // only arrays are offered
    bool parameters = false;  // device parameters are offered
    bool onPress = false;     // "On press" may be chosen
    bool expression = false;  // an expression may be chosen
};

class CSelVarModel {
public:
    enum ControlId {
        IDC_VARIABLE_GROUP = 5500,
        IDC_VARIABLES = 5436,
        IDC_EXPRESSIONS = 5703,
        IDC_FILTER_LABEL = 5498,
        IDC_FILTER = 5497,
        IDC_ADD_VARIABLE = 5433,
        IDC_VALUE_GROUP = 5631,
        IDC_VALUES = 5590,
    };
    enum class ValueKind { Variable = 0, True = 1, False = 2, None = 3, OnPress = 4, Expression = 5 };
    // The sources' lists, their bits and the order in which the list box shows them.
    enum Source { PageLocals = 0, Globals = 1, Target = 2, PlcApplication = 3, Parameters = 4, Libraries = 5 };
    static constexpr std::array<Source, 6> kShowOrder{PageLocals, Globals, Target, Libraries, PlcApplication,
                                                      Parameters};
    static unsigned BitOf(Source source);

    struct FilterEntry {
        std::wstring text;
        unsigned bits;
    };
    struct ValueEntry {
        std::wstring text;
        ValueKind kind;
    };
    struct ExpressionRow {
        std::wstring id;
        std::wstring value;
        std::wstring type;
    };
    // Column widths of the expressions' list view (the first widened to its widest identifier).
    static constexpr int kExpressionColumns[3] = {100, 200, 100};
    // The variables' column without entries.
    static constexpr int kEmptyColumnWidth = 90;
    // Room beside an entry in its column.
    static constexpr int kColumnMargin = 12;

    // types: the accepted PLC type codes; page: the page the property's object lies on (null: none); manager: the
    // main frame's page manager (null: every list empty).
    CSelVarModel(std::wstring initial, SelVarOptions options, std::vector<int> types, CPageCodeObj* page,
                 CPageManager* manager);
    ~CSelVarModel();

    // Fills the filters, the lists, the expressions and the value kinds and selects from the initial value.
    // widths: measures the entries (null: every width 0); kept, and used again by every later listing, so it must
    // outlive the model's last step.
    void Open(CTextWidths* widths);
    // The filter combo box's entry.
    void ChooseFilter(int index);
    // The value list's entry.
    void ChooseValue(int index);
    // A click on an entry of the variables list (index into ShownVariables) or a row of the expressions.
    void PickVariable(int index);
    void PickExpression(int row);
    // "&Add variable": a new variable through the host, into the globals or the page's locals.
    void AddVariable(const SelectionHost& host, CDialogUser& user);
    // False (after the box) keeps the dialog open; else Result() holds the value.
    bool Ok(CDialogUser& user);

    const std::wstring& Title() const { return m_title; }
    const std::wstring& GroupCaption() const { return m_groupCaption; }
    const std::vector<FilterEntry>& Filters() const { return m_filters; }
    int SelectedFilter() const { return m_filter; }
    const std::vector<std::wstring>& ShownVariables() const { return m_shown; }
    int SelectedVariable() const { return m_selectedVariable; }
    int ColumnWidth() const { return m_columnWidth; }
    const std::vector<ExpressionRow>& Expressions() const { return m_expressions; }
    int SelectedExpression() const { return m_selectedExpression; }
    int ExpressionIdWidth() const { return m_expressionIdWidth; }
    const std::vector<ValueEntry>& Values() const { return m_values; }
    int SelectedValue() const { return m_selectedValue; }
    ValueKind Kind() const;
    const CControlStates& States() const { return m_states; }
    // The control the window focuses after the last step (0: none).
    int FocusControl() const { return m_focus; }
    const std::wstring& Result() const { return m_result; }
    // The names of one source, as filled.
    const std::vector<std::wstring>& SourceNames(Source source) const { return m_lists[source]; }

private:
    bool Accepts(int typeCode, const CPlcVar* variable) const;
    void AddVariables(Source source, CPlcObjList* list);
    void FillLists();
    void ShowList();
    bool AddAllowed() const;
    void ApplyValueKind();
    // The list the "&Add variable" appends to for the filter; null when none.
    CPlcObjList* AddTarget() const;

    std::wstring m_initial;
    std::wstring m_result;
    SelVarOptions m_options;
    std::vector<int> m_types;
    CPageCodeObj* m_page;
    CPageManager* m_manager;
    CTextWidths* m_widths = nullptr;
    std::array<std::vector<std::wstring>, 6> m_lists;
    std::vector<FilterEntry> m_filters;
    int m_filter = -1;
    std::vector<std::wstring> m_shown;
    int m_selectedVariable = -1;
    int m_columnWidth = kEmptyColumnWidth;
    std::vector<ExpressionRow> m_expressions;
    int m_selectedExpression = -1;
    int m_expressionIdWidth = kExpressionColumns[0];
    std::vector<ValueEntry> m_values;
    int m_selectedValue = -1;
    std::wstring m_title;
    std::wstring m_groupCaption;
    CControlStates m_states;
    int m_focus = 0;
};

} // namespace skevora
