/*
 * Drives the dialog that gives a property its value: a variable, an expression, or a fixed value
 * such as TRUE. Open gathers the variable names by source, the expressions and the permitted kinds
 * of value, then works out from the initial string which kind and row to select. Filter bits
 * decide which sources are merged into the shown list, and the kind of value decides which
 * controls are usable. m_result carries the chosen variable by name through every rebuild of the
 * list, while the other kinds are written to it only in Ok.
 */
#include "SkevoraStudio/resources/core/SelVarModel.h"

#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/Expression.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/core/ResourcesStrings.h"
#include "SkevoraStudio/resources/core/TextOrder.h"
#include "SkevoraStudio/resources/core/TextWidths.h"

namespace skevora {

// These bits have to agree with the masks given to the filters in Open. "All" is 63, that is 1 + 2
// + 4 + 8 + 16 + 32, so a further source needs a new bit here and a larger mask there.
unsigned CSelVarModel::BitOf(Source source)
{
    switch (source) {
    case PageLocals:
        return 1;
    case Globals:
        return 2;
    case Target:
        return 4;
    case PlcApplication:
        return 8;
    case Libraries:
        return 16;
    case Parameters:
        return 32;
    }
    return 0;
}

CSelVarModel::CSelVarModel(std::wstring initial, SelVarOptions options, std::vector<int> types, CPageCodeObj* page,
                           CPageManager* manager)
    : m_initial(std::move(initial)), m_result(m_initial), m_options(options), m_types(std::move(types)), m_page(page),
      m_manager(manager)
{}

CSelVarModel::~CSelVarModel() = default;

// The type code must be among those the caller asked for. For X-axis data a null variable is
// refused as well, which keeps device parameters out of that dialog.
bool CSelVarModel::Accepts(int typeCode, const CPlcVar* variable) const
{
    if (std::find(m_types.begin(), m_types.end(), typeCode) == m_types.end())
        return false;
    // X-axis data are arrays: a variable of one element is none.
    return !m_options.xAxis || (variable && variable->GetNumElems() > 1);
}

void CSelVarModel::AddVariables(Source source, CPlcObjList* list)
{
    if (!list)
        return;
    std::vector<std::wstring>& names = m_lists[source];
    names.reserve(names.size() + list->GetCount());
    for (CPlcObject* object : *list) {
        // The list can hold other kinds of object, so the type test must come before the
        // static_cast below.
        if (!object || object->GetObjType() != PLCOBJ_VAR)
            continue;
        const auto* variable = static_cast<const CPlcVar*>(object);
        if (Accepts(variable->GetTypeClass(), variable))
            names.push_back(variable->GetName());
    }
}

// Rebuilds the list of each source regardless of the filter; ShowList does the filtering.
// Everything is cleared first because AddVariables appends, and without a manager the lists simply
// stay empty.
void CSelVarModel::FillLists()
{
    for (std::vector<std::wstring>& list : m_lists)
        list.clear();
    if (!m_manager)
        return;
    if (m_page)
        if (CPagePlcModule* module = m_manager->GetProcManager().GetPagePLCModule(m_page->m_name))
            AddVariables(PageLocals, &module->GetVarsList());
    AddVariables(Globals, m_manager->GetGlobVarsList());
    AddVariables(Target, m_manager->GetTargetVarsList());
    AddVariables(PlcApplication, m_manager->GetExpoVarsList());
    // All libraries share one list, so their names are told apart by nothing but the name itself.
    for (int i = 0; i < m_manager->GetLibPlcFileNum(); ++i)
        if (CPlcModule* module = m_manager->GetLibPlcModule(i))
            AddVariables(Libraries, &module->GetVarList());
    if (!m_options.parameters)
        return;
    CDeviceContainer& devices = m_manager->GetDevices();
    std::vector<std::wstring> deviceNames;
    devices.GetDevicesName(deviceNames);
    for (const std::wstring& deviceName : deviceNames) {
        const CDeviceParam* device = devices.GetDeviceByName(deviceName);
        // The null test sits in the loop condition, so a device name that yields no device is
        // passed over.
        for (int i = 0; device && i < device->GetNumParams(); ++i) {
            const CParameter& parameter = device->GetParam(i);
            if (Accepts(parameter.GetPlcTypeTarg(), nullptr)) // a parameter is no array
                m_lists[Parameters].push_back(devices.GetParamNameWithDevice(&parameter));
        }
    }
}

// Merges the sources the filter admits, sorts them and finds the selection again. It relies on
// m_filters, m_lists and m_widths being set; a negative filter gives mask 0 and so an empty list.
void CSelVarModel::ShowList()
{
    const unsigned bits = m_filter >= 0 ? m_filters[std::size_t(m_filter)].bits : 0;
    m_shown.clear();
    for (Source source : kShowOrder)
        if (bits & BitOf(source))
            m_shown.insert(m_shown.end(), m_lists[source].begin(), m_lists[source].end());
    SortNoCase(m_shown); // the list box sorts its entries
    int widest = 0;
    if (m_widths)
        for (const std::wstring& name : m_shown)
            widest = std::max(widest, m_widths->Width(name));
    // Without a measuring object widest stays 0, and the width then comes from the two constants
    // alone.
    m_columnWidth = m_shown.empty() ? kEmptyColumnWidth : std::max(kEmptyColumnWidth, widest + kColumnMargin);
    // The value picked stays selected while the list shows it.
    m_selectedVariable = -1;
    // The match is by name because positions shift with each filter and each added variable. If
    // the filter hides the name, nothing is selected although m_result keeps it, so a later filter
    // can select it again.
    for (std::size_t i = 0; i < m_shown.size(); ++i)
        if (EqualNoCase(m_shown[i], m_result)) {
            m_selectedVariable = int(i);
            break;
        }
    m_states.Enable(IDC_ADD_VARIABLE, AddAllowed());
}

// With a single-source filter that source alone decides: mask 2 allows adding, mask 4 does not,
// and mask 1 depends on the page. Mask 0 never enters the branch and gives false.
bool CSelVarModel::AddAllowed() const
{
    const unsigned bits = m_filter >= 0 ? m_filters[std::size_t(m_filter)].bits : 0;
    // The last source shown decides: the page's locals (not of the frame set), the globals; none of the others.
    bool allowed = false;
    for (Source source : kShowOrder) {
        if (!(bits & BitOf(source)))
            continue;
        if (source == PageLocals)
            allowed = m_page && m_page->m_kind != PAGEOBJ_FRAMESET;
        else
            allowed = source == Globals;
    }
    return allowed;
}

// The order matters: widths and filters are set before ShowList uses them, the expressions are
// sorted before a row is looked up, and ApplyValueKind comes last because it may switch off the
// add button that ShowList has just enabled.
void CSelVarModel::Open(CTextWidths* widths)
{
    m_widths = widths;
    m_title = ResourceText(m_options.xAxis ? IDS_XAXIS_DATA : IDS_PROPERTY_DEFINITION);
    m_filters = {{ResourceText(IDS_PAGE_LOCALS), 1},       {ResourceText(IDS_GLOBAL_VARIABLES), 2},
                 {ResourceText(IDS_TARGET), 4},            {ResourceText(IDS_PLC_APPLICATION), 8},
                 {ResourceText(IDS_PARAMETERS), 32},       {ResourceText(IDS_PLC_LIBRARIES), 16},
                 {ResourceText(IDS_ALL), 63}};
    // "All" has to remain the last entry for this to select it.
    m_filter = int(m_filters.size()) - 1;
    FillLists();
    ShowList();

    m_expressions.clear();
    if (m_manager) {
        CExpressionsManager& expressions = m_manager->GetPageCode().m_expressions;
        for (std::size_t i = 0; i < expressions.GetCount(); ++i)
            if (const CExpression* expression = expressions.GetItem(i))
                m_expressions.push_back({expression->GetId(), expression->GetValue(), expression->GetIECType()});
    }
    std::stable_sort(m_expressions.begin(), m_expressions.end(),
                     [](const ExpressionRow& a, const ExpressionRow& b) { return LessNoCase(a.id, b.id); });
    m_expressionIdWidth = kExpressionColumns[0];
    if (m_widths)
        for (const ExpressionRow& row : m_expressions)
            m_expressionIdWidth = std::max(m_expressionIdWidth, m_widths->Width(row.id) + kColumnMargin);

    m_values.clear();
    // This form offers only none or a variable, and the expression and on-press options are not
    // consulted. An empty string or "*" selects entry 0, a name such as "Speed" entry 1.
    if (m_options.noneAllowed || m_options.xAxis) {
        m_values = {{ResourceText(IDS_VALUE_NONE), ValueKind::None}, {ResourceText(IDS_VALUE_VARIABLE), ValueKind::Variable}};
        m_selectedValue = !m_initial.empty() && m_initial != L"*" ? 1 : 0;
    } else {
        m_values.push_back({ResourceText(IDS_VALUE_VARIABLE), ValueKind::Variable});
        if (m_options.expression)
            m_values.push_back({ResourceText(IDS_VALUE_EXPRESSION), ValueKind::Expression});
        m_values.push_back({ResourceText(IDS_VALUE_TRUE), ValueKind::True});
        m_values.push_back({ResourceText(IDS_VALUE_FALSE), ValueKind::False});
        if (m_options.onPress)
            m_values.push_back({ResourceText(IDS_VALUE_ON_PRESS), ValueKind::OnPress});
        // Anything not recognised below counts as a variable name. That includes "On press" or an
        // expression string when the matching option is off, and "true" in lower case, since these
        // comparisons are exact.
        ValueKind kind = ValueKind::Variable;
        if (m_initial.empty() || m_initial == L"*" || m_initial == L"TRUE")
            kind = ValueKind::True;
        else if (m_initial == L"FALSE")
            kind = ValueKind::False;
        else if (m_initial == L"On press" && m_options.onPress)
            kind = ValueKind::OnPress;
        else if (CExpression::IsExpressionString(m_initial) && m_options.expression)
            kind = ValueKind::Expression;
        // The position depends on the options, so it is searched by kind. For "TRUE" it is 2 when
        // expressions are offered (variable, expression, true) and 1 when they are not.
        for (std::size_t i = 0; i < m_values.size(); ++i)
            if (m_values[i].kind == kind)
                m_selectedValue = int(i);
    }
    if (Kind() == ValueKind::Expression) {
        // Expression ids are compared exactly here, unlike variable names, which ShowList matches
        // without regard to case.
        const std::wstring id = CExpression::GetExpressionId(m_initial);
        for (std::size_t i = 0; i < m_expressions.size(); ++i)
            if (m_expressions[i].id == id)
                m_selectedExpression = int(i);
    }
    ApplyValueKind();
}

// An index outside the list counts as a variable, so callers need no check of their own.
CSelVarModel::ValueKind CSelVarModel::Kind() const
{
    return m_selectedValue >= 0 && m_selectedValue < int(m_values.size()) ? m_values[std::size_t(m_selectedValue)].kind
                                                                          : ValueKind::Variable;
}

// Sets the controls for the current kind and has to be called again whenever the kind changes.
// Only the expression branch asks for the focus.
void CSelVarModel::ApplyValueKind()
{
    m_focus = 0;
    switch (Kind()) {
    case ValueKind::Expression:
        m_groupCaption = ResourceText(IDS_EXPRESSION_SELECTION);
        for (int control : {IDC_VARIABLES, IDC_FILTER, IDC_ADD_VARIABLE, IDC_FILTER_LABEL})
            m_states.Show(control, false);
        m_states.Show(IDC_EXPRESSIONS, true);
        m_states.Enable(IDC_EXPRESSIONS, true);
        m_focus = IDC_EXPRESSIONS;
        break;
    case ValueKind::Variable:
        m_groupCaption = ResourceText(IDS_VARIABLE_SELECTION);
        for (int control : {IDC_VARIABLES, IDC_FILTER, IDC_ADD_VARIABLE, IDC_FILTER_LABEL})
            m_states.Show(control, true);
        m_states.Show(IDC_EXPRESSIONS, false);
        m_states.Enable(IDC_VARIABLES, true);
        m_states.Enable(IDC_FILTER, true);
        // Worked out again because a fixed value chosen earlier has disabled the button.
        m_states.Enable(IDC_ADD_VARIABLE, AddAllowed());
        break;
    // The fixed values need no list, so the controls are disabled but neither shown nor hidden.
    // Going from an expression to True leaves the expression list visible and greyed, with its
    // caption.
    default:
        for (int control : {IDC_VARIABLES, IDC_FILTER, IDC_ADD_VARIABLE, IDC_EXPRESSIONS})
            m_states.Enable(control, false);
        break;
    }
}

void CSelVarModel::ChooseFilter(int index)
{
    if (index < 0 || index >= int(m_filters.size()))
        return;
    m_filter = index;
    ShowList();
}

void CSelVarModel::ChooseValue(int index)
{
    if (index < 0 || index >= int(m_values.size()))
        return;
    m_selectedValue = index;
    ApplyValueKind();
}

// Writes the name to m_result at once, so it survives a change of filter. An index out of range is
// ignored and the earlier pick stands.
void CSelVarModel::PickVariable(int index)
{
    if (index < 0 || index >= int(m_shown.size()))
        return;
    m_selectedVariable = index;
    m_result = m_shown[std::size_t(index)];
}

// Only the row is recorded; Ok builds the expression string from it, so m_result still holds its
// former value until then.
void CSelVarModel::PickExpression(int row)
{
    if (row < 0 || row >= int(m_expressions.size()))
        return;
    m_selectedExpression = row;
}

// The globals are tested first, so a mask with both bits would add there. AddVariable calls this
// after AddAllowed, which is true only if bit 1 or bit 2 is set, so that path does not reach the
// internal error.
CPlcObjList* CSelVarModel::AddTarget() const
{
    const unsigned bits = m_filter >= 0 ? m_filters[std::size_t(m_filter)].bits : 0;
    if (!m_manager)
        return nullptr;
    if (bits & 2)
        return m_manager->GetGlobVarsList();
    if (bits & 1) {
        CPagePlcModule* module = m_page ? m_manager->GetProcManager().GetPagePLCModule(m_page->m_name) : nullptr;
        return module ? &module->GetVarsList() : nullptr;
    }
    ProgramError("DlgSelVar.cpp", 336);
    return nullptr;
}

void CSelVarModel::AddVariable(const SelectionHost& host, CDialogUser& user)
{
    if (!AddAllowed() || !host.newVariable)
        return;
    // The dialog model owns the new variable until it is handed to the list; each early return
    // below destroys it.
    std::unique_ptr<CPlcVar> variable = host.newVariable();
    if (!variable)
        return;
    CPlcObjList* list = AddTarget();
    if (!list)
        return;
    // A second declaration of a name would break the project's script.
    if (list->FindElNoCase(variable->GetName())) {
        user.MessageBox(ResourceText(IDS_VARIABLE_EXISTS), kMbOk | kMbIconError);
        return;
    }
    // The name is taken before release(), which hands the object to the list and leaves the
    // pointer null.
    const std::wstring name = variable->GetName();
    list->AddTail(variable.release());
    // Set before the lists are rebuilt, so that ShowList selects the new variable. If its type is
    // not one this dialog accepts, FillLists leaves it out and nothing is selected.
    m_result = name;
    FillLists();
    ShowList();
    ApplyValueKind();
    if (host.refreshVariables)
        host.refreshVariables();
    // The manager cannot be null here, as AddTarget would have returned no list.
    m_manager->SetModifiedFlag(true);
}

bool CSelVarModel::Ok(CDialogUser& user)
{
    switch (Kind()) {
    case ValueKind::Variable:
        // Nothing is assigned on success, because m_result already holds the name from the initial
        // value, a pick or an added variable. An initial "speed" that matched a listed "Speed"
        // keeps its own spelling.
        if (m_selectedVariable < 0) {
            user.MessageBox(ResourceText(IDS_NO_VARIABLE), kMbOk | kMbIconWarning);
            return false;
        }
        return true;
    case ValueKind::True:
        m_result = L"TRUE";
        return true;
    case ValueKind::False:
        m_result = L"FALSE";
        return true;
    case ValueKind::None:
        // Open reads "*" back as none where none is offered, and as true in the other form.
        m_result = L"*";
        return true;
    case ValueKind::OnPress:
        // The literal is stored rather than the ResourceText label, which may be translated. Open
        // compares against this same literal, so the two have to stay equal.
        m_result = L"On press";
        return true;
    case ValueKind::Expression:
        if (m_selectedExpression < 0) {
            user.MessageBox(ResourceText(IDS_NO_EXPRESSION), kMbOk | kMbIconWarning);
            return false;
        }
        m_result = CExpression::SetExpressionString(m_expressions[std::size_t(m_selectedExpression)].id);
        return true;
    }
    return true;
}

} // namespace skevora
