// The instance data of one control: the input tables of the runtime's function blocks, one per control
// kind, the values, the variable rule and the initialisation list.
#include "QeHmiCodegen/PlcGeneratorData.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeWnd.h"

namespace {

// In each table the position of a name is its index everywhere else: values are stored by it,
// GetFieldName and GetFieldValueAt count by it, and GetInitList writes in that order. Moving a
// name therefore changes the text of the declarations.
const wchar_t* const kAnimationInputs[] = {L"wHnd",   L"x1",      L"y1",      L"x2",      L"y2",
                                           L"style",  L"bordPts", L"bordCol", L"pBmpArr", L"pCaseArr",
                                           L"nArrEl", L"pBmpDef", L"pSelVar", L"type",    L"pVisVar"};
const wchar_t* const kButtonInputs[] = {
    L"wHnd",     L"x1",      L"y1",        L"x2",      L"y2",         L"pFont",      L"pText",
    L"pSelText", L"pImage",  L"pSelImage", L"fResStr", L"format",     L"style",      L"bordPts",
    L"textCol",  L"bordCol", L"fillCol",   L"order",   L"textSelCol", L"bordSelCol", L"fillSelCol",
    L"pVisVar",  L"pTransp", L"pPressVar", L"pSelVar", L"type"};
const wchar_t* const kCheckBoxInputs[] = {L"wHnd",    L"x1",     L"y1",         L"x2",        L"y2",      L"style",
                                          L"foreCol", L"bckCol", L"foreSelCol", L"bckSelCol", L"bordCol", L"bordPts",
                                          L"order",   L"rw",     L"pVar",       L"isParam",   L"pVisVar", L"pSelVar"};
const wchar_t* const kComboBoxInputs[] = {L"wHnd",    L"x1",     L"y1",      L"x2",      L"y2",         L"pFont",
                                          L"foreCol", L"bckCol", L"bordPts", L"bordCol", L"foreSelCol", L"bckSelCol",
                                          L"rw",      L"pVar",   L"pVisVar", L"szpVar",  L"lineNr",     L"style",
                                          L"order",   L"type",   L"isParam", L"enumId",  L"pSelVar",    L"pEnumId"};
const wchar_t* const kCustomInputs[] = {L"wHnd", L"x1", L"y1", L"x2", L"y2", L"wCtrlID", L"pVisVar", L"refr"};
const wchar_t* const kEditInputs[] = {
    L"wHnd",    L"x1",      L"y1",      L"x2",      L"y2",     L"pFont",   L"style",      L"foreCol",   L"bckCol",
    L"bordPts", L"bordCol", L"rw",      L"pVar",    L"order",  L"pVisVar", L"foreSelCol", L"bckSelCol", L"refr",
    L"type",    L"enumId",  L"pVarMin", L"pVarMax", L"pLabel", L"format",  L"pCanSel",    L"pEnumId"};
const wchar_t* const kImageInputs[] = {L"wHnd",     L"x1",      L"px1",     L"type_x", L"y1",
                                       L"py1",      L"type_y",  L"dx",      L"dy",     L"style",
                                       L"floating", L"bordPts", L"bordCol", L"pBmp",   L"pVisVar"};
const wchar_t* const kLineInputs[] = {L"x1", L"y1", L"x2", L"y2", L"bordPts", L"bordCol"};
const wchar_t* const kProgressInputs[] = {L"wHnd",    L"x1",      L"y1",     L"x2",   L"y2",      L"style",
                                          L"bordPts", L"bordCol", L"barCol", L"pVar", L"pVisVar", L"format",
                                          L"type",    L"bckCol",  L"pMin",   L"pMax"};
const wchar_t* const kRectInputs[] = {L"x1", L"y1", L"x2", L"y2", L"transp", L"bordPts", L"bordCol", L"bckCol"};
const wchar_t* const kStaticInputs[] = {L"wHnd",    L"x",          L"y",          L"pFont",    L"foreCol", L"bckCol",
                                        L"fResStr", L"pString",    L"pVisVar",    L"format",   L"style",   L"bordPts",
                                        L"bordCol", L"selBackCol", L"selForeCol", L"pRefrVar", L"pSelVar", L"numChars"};
const wchar_t* const kTextBoxInputs[] = {L"wHnd",  L"x1",      L"y1",      L"x2",      L"y2",
                                         L"pFont", L"foreCol", L"bckCol",  L"bordPts", L"bordCol",
                                         L"rw",    L"pVar",    L"pVisVar", L"szpVar",  L"lineNr"};

// The chart and trend block: eight tracks, three X-axis bars and 24 track bars; ranges expand to one name
// per index.
const std::vector<std::wstring>& ChartInputNames()
{
    // Built on the first call and kept for the rest of the program, because ChartInputTable hands
    // out pointers into these strings.
    static const std::vector<std::wstring> names = [] {
        std::vector<std::wstring> list;
        auto add = [&](std::initializer_list<const wchar_t*> items) {
            for (const wchar_t* item : items)
                list.emplace_back(item);
        };
        // Both ends are included: base "arXBars" with 0 and 2 adds "arXBars[0]", "arXBars[1]" and
        // "arXBars[2]".
        auto range = [&](const wchar_t* base, int first, int last) {
            for (int i = first; i <= last; ++i)
                list.push_back(std::wstring(base) + L"[" + std::to_wstring(i) + L"]");
        };
        // The plain "arTrkData" that closes this list is an input of its own, distinct from
        // "arTrkData[0]" to "arTrkData[7]" added next.
        add({L"wHnd",         L"x1",
             L"x2",           L"y1",
             L"y2",           L"pFont",
             L"style",        L"bordPts",
             L"bordCol",      L"backCol",
             L"tyNSamples",   L"pNSamples",
             L"tyXOffset",    L"pXOffset",
             L"format",       L"formatLeft",
             L"formatRight",  L"tyXData",
             L"pXData",       L"tyTrackLeft",
             L"pTrackLeft",   L"pTrackRight",
             L"tyTrackRight", L"XLabelCol",
             L"GridCol",      L"BorderGridCol",
             L"iDotStep",     L"iSampleBuffer",
             L"fGrid",        L"iDivGridX",
             L"iDivGridY",    L"iXLabelDiv",
             L"tyXScaleType", L"pXScale",
             L"pClearVar",    L"pVisVar",
             L"pRefrVar",     L"arTrkData"});
        // All eight indexes of one base come before the next base, so "arTrkData[7]" is followed
        // by "arTrkType[0]".
        for (const wchar_t* base : {L"arTrkData", L"arTrkType", L"arTrkCol", L"arTrkScaleY", L"arTrkScaleYType",
                                    L"arTrkOffset", L"arTrkOffsetType", L"arTrkVis", L"iYLabelDiv"})
            range(base, 0, 7);
        for (const wchar_t* base : {L"arXBars", L"arXBarsType", L"arXBarsCol"})
            range(base, 0, 2);
        range(L"arTrkMinScale", 0, 7);
        // The 24 bars come in three groups, 0..7, 8..15 and 16..23, and each group lists value,
        // type, name and colour before the next one starts. "arTrkBarValue[8]" therefore follows
        // "arTrkBarCol[7]", not "arTrkBarValue[7]".
        for (int group = 0; group < 3; ++group)
            for (const wchar_t* base : {L"arTrkBarValue", L"arTrkBarValueType", L"arTrkBarName", L"arTrkBarCol"})
                range(base, group * 8, group * 8 + 7);
        range(L"arTrkLineWidth", 0, 7);
        add({L"rulerXBigMarks", L"rulerXSmallMarks", L"rulerYBigMarks", L"rulerYSmallMarks", L"bEmbeddedXFormat",
             L"bShowAcquisitions", L"XAxisMode"});
        range(L"arTrkYAxisMode", 0, 7);
        add({L"maxNSamples"});
        return list;
    }();
    return names;
}

// Gives the chart names the same shape as the fixed arrays, a run of plain character pointers, so
// that one lookup and one pair of members serve every kind.
const std::vector<const wchar_t*>& ChartInputTable()
{
    // The pointers are taken only after the list of names is complete. A string added later could
    // make the vector move its strings and leave these pointers dangling.
    static const std::vector<const wchar_t*> table = [] {
        std::vector<const wchar_t*> pointers;
        for (const std::wstring& name : ChartInputNames())
            pointers.push_back(name.c_str());
        return pointers;
    }();
    return table;
}

// The position of a name in an input table (-1 when absent), through an index made once per table.
std::int32_t IndexInTable(const wchar_t* const* table, std::int32_t count, const std::wstring& name)
{
    // Without a table every name counts as unknown, so SetValue and GetFieldValue fall back to the
    // map of extra values.
    if (!table)
        return -1;
    // The key is the address of the table, and the inner keys are views of its characters. A table
    // must therefore stay in place and unchanged for as long as lookups are made, and the count of
    // its first lookup is the one that holds.
    static std::unordered_map<const wchar_t* const*, std::unordered_map<std::wstring_view, std::int32_t>> indexes;
    auto [entry, made] = indexes.try_emplace(table);
    // Null entries get no index. If a name stood twice in a table, emplace would keep the first
    // position, and the second could not be reached by name.
    if (made)
        for (std::int32_t i = 0; i < count; ++i)
            if (table[i])
                entry->second.emplace(table[i], i);
    const auto found = entry->second.find(name);
    return found == entry->second.end() ? -1 : found->second;
}

// The length is deduced from the array itself, so adding a name to a table needs no count to be
// changed with it.
template <std::size_t N> std::pair<const wchar_t* const*, std::int32_t> Table(const wchar_t* const (&names)[N])
{
    return {names, std::int32_t(N)};
}

} // namespace

std::pair<const wchar_t* const*, std::int32_t> CPlcGeneratorData::InputTable(PAGEObjType kind)
{
    switch (kind) {
    case PAGEOBJ_ANIMATION:
        return Table(kAnimationInputs);
    case PAGEOBJ_BUTTON:
        return Table(kButtonInputs);
    case PAGEOBJ_CHECKBOX:
        return Table(kCheckBoxInputs);
    case PAGEOBJ_COMBOBOX:
        return Table(kComboBoxInputs);
    case PAGEOBJ_CUSTOM:
        return Table(kCustomInputs);
    case PAGEOBJ_EDIT:
        return Table(kEditInputs);
    case PAGEOBJ_IMAGE:
        return Table(kImageInputs);
    case PAGEOBJ_LINE:
        return Table(kLineInputs);
    case PAGEOBJ_PROGRESS:
        return Table(kProgressInputs);
    case PAGEOBJ_RECT:
        return Table(kRectInputs);
    case PAGEOBJ_STRING:
        return Table(kStaticInputs);
    case PAGEOBJ_TEXTBOX:
        return Table(kTextBoxInputs);
    case PAGEOBJ_CHART:
    case PAGEOBJ_TREND:
        // The vector behind this pointer is a static that is never changed after it is built, so
        // the address stays the same on every call, as the index by address requires.
        return {ChartInputTable().data(), std::int32_t(ChartInputTable().size())};
    default:
        return {nullptr, 0};
    }
}

// A null table forces the count to 0, whatever was passed, so loops up to m_count never touch the
// missing table.
CPlcGeneratorData::CPlcGeneratorData(const wchar_t* const* inputNames, std::int32_t count, CPlcCodeGenerator* generator,
                                     CPageCodeObj* control, CPageCodeWnd* page)
    : m_inputNames(inputNames), m_count(inputNames ? count : 0), m_generator(generator), m_control(control),
      m_page(page)
{}

CPlcGeneratorData::CPlcGeneratorData(PAGEObjType kind, CPlcCodeGenerator* generator, CPageCodeObj* control,
                                     CPageCodeWnd* page)
    : m_generator(generator)
{
    std::tie(m_inputNames, m_count) = InputTable(kind);
    // The chart's data knows its control and page from the start; the others get them from their builder.
    if (kind == PAGEOBJ_CHART || kind == PAGEOBJ_TREND) {
        // For the other kinds both arguments are ignored. Until SetPage and SetControl are called,
        // SetVariable passes a null page and control to the generator.
        m_control = control;
        m_page = page;
    }
}

std::wstring CPlcGeneratorData::GetFieldName(std::int32_t index) const
{
    if (!m_inputNames || index < 0 || index >= m_count || !m_inputNames[index])
        return {};
    return m_inputNames[index];
}

// Takes the same decision as SetValue, table slot or extra map, so a name is read from the place
// it was written to.
std::wstring CPlcGeneratorData::GetFieldValue(const std::wstring& name) const
{
    const std::int32_t index = IndexInTable(m_inputNames, m_count, name);
    if (index >= 0)
        return GetFieldValueAt(index);
    auto it = m_values.find(name);
    return it == m_values.end() ? std::wstring() : it->second;
}

const std::wstring& CPlcGeneratorData::GetFieldValueAt(std::int32_t index) const
{
    // The result is a reference, so the empty answer needs an object that outlives the call. It is
    // also the answer for a valid index while no table input has been set, since the slots are
    // still empty then.
    static const std::wstring none;
    return index >= 0 && std::size_t(index) < m_slots.size() ? m_slots[std::size_t(index)] : none;
}

void CPlcGeneratorData::SetValue(const std::wstring& name, const std::wstring& value)
{
    const std::int32_t index = IndexInTable(m_inputNames, m_count, name);
    if (index < 0) {
        // Such a value can be read back by its name, but it has no index, so GetInitList does not
        // see it.
        m_values[name] = value;
        return;
    }
    // The slots are made at the first write and at full table size, so an index found in the table
    // always fits and objects that stay unset hold no strings.
    if (m_slots.empty())
        m_slots.resize(std::size_t(m_count));
    m_slots[std::size_t(index)] = value;
}

void CPlcGeneratorData::SetValue(const std::wstring& name, int value)
{
    SetValue(name, std::to_wstring(value));
}

// Kept apart from the int overload so that large values stay positive: 4294967295 is stored as
// "4294967295", not as "-1".
void CPlcGeneratorData::SetValue(const std::wstring& name, unsigned value)
{
    SetValue(name, std::to_wstring(value));
}

bool CPlcGeneratorData::SetVariable(const std::wstring& text, const std::wstring& addressInput,
                                    const std::wstring& typeInput, bool constantsAllowed, int errorCode,
                                    const std::wstring& defaultAddress, const std::wstring& defaultType)
{
    if (text.empty() || text == L"*") {
        // The default is stored as given, without the "?" that a resolved name gets. If it is
        // empty, a value set earlier stays.
        if (!addressInput.empty() && !defaultAddress.empty())
            SetValue(addressInput, defaultAddress);
        if (!typeInput.empty() && !defaultType.empty())
            SetValue(typeInput, defaultType);
        return true;
    }
    // This failure adds no error, since there is no generator to take it.
    if (!m_generator)
        return false;
    std::wstring name;
    std::wstring hmiType;
    bool isConstant = false;
    // A reference that does not resolve returns before either input is written, so both keep their
    // earlier values.
    if (!m_generator->GetVariableNameAndType(text, m_page, name, hmiType, constantsAllowed, &isConstant)) {
        m_generator->AddError(errorCode, m_page, m_control, text);
        return false;
    }
    // A variable resolved to Speed is stored as "?Speed", while a constant returned as 100 stays
    // "100".
    if (!addressInput.empty())
        SetValue(addressInput, isConstant ? name : L"?" + name);
    if (!typeInput.empty())
        SetValue(typeInput, hmiType);
    return true;
}

std::wstring CPlcGeneratorData::GetInitList() const
{
    // Every control's declaration asks for its list: the pieces are appended in place, a name is looked at where
    // it lies, and only the font input, the one the generator may leave out, is handed to it as a text.
    const auto holdsAny = [](std::wstring_view text, std::wstring_view characters) {
        return text.find_first_of(characters) != std::wstring_view::npos;
    };
    std::wstring list;
    for (std::int32_t i = 0; i < m_count; ++i) {
        const std::wstring& value = GetFieldValueAt(i);
        if (value.empty() || !m_inputNames[i] || !*m_inputNames[i])
            continue;
        const std::wstring_view name = m_inputNames[i];
        // "arTrkData[0]" drops out by its bracket, a value 'OK' by its quote and 1.5 by its point.
        // These inputs can still be read with GetFieldName and GetFieldValueAt.
        if (holdsAny(name, L"[]',.") || holdsAny(value, L"[]',.$"))
            continue;
        // The name is compared first, so the generator is asked about pFont alone. Without a
        // generator the font input is written like the others.
        if (m_generator && name == L"pFont" && m_generator->IsDynamicFontVar(std::wstring(name), value))
            continue;
        // The first input written opens the bracket, even when earlier ones were skipped. For a
        // rectangle with x1 = 10, y1 unset and x2 = 50, the finished text is " := (x1:=10,
        // x2:=50)", in whatever order the values were set.
        list += list.empty() ? L" := (" : L", ";
        list.append(name).append(L":=").append(value);
    }
    // Closes the bracket only if one was opened, so a control without usable values gives an empty
    // text rather than a stray ")".
    if (!list.empty())
        list += L')';
    return list;
}
