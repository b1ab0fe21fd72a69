/*
 * Holds the editable state behind a dialog for one chart track. FromTrack unpacks a TChartTrack
 * into values, Open then derives the lists, filters, colour pickers and control states from them,
 * and ToTrack packs them back. In between, the Choose and Pick methods change values and refresh
 * what depends on them. Lists are kept per variable source, and the shown lists are rebuilt from
 * these whenever a filter changes. Selections are not stored but looked up by name, so values
 * stays the one source of truth.
 */
#include "SkevoraStudio/resources/core/TrackDefModel.h"

#include <set>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeHmiModel/PageCodeChart.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenWidgets/PageObj.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/core/PagePropModels.h"
#include "SkevoraStudio/resources/core/ResourcesStrings.h"
#include "SkevoraStudio/resources/core/TextOrder.h"

namespace skevora {
namespace {
// Codes compared with GetTypeClass in FillLists, where they decide which list a variable enters.
constexpr int kBool = 1;
constexpr int kString = 17;
// Indexed by the list's kind. Open's filter entries use the same bits, so both must change
// together: 4 shows only the third list, 15 (1+2+4+8) all four.
constexpr unsigned kKindBits[4] = {1, 2, 4, 8};

// Merges the lists whose bit is set and sorts the result as a whole. A name present in two sources
// appears twice.
std::vector<std::wstring> Shown(const std::array<std::vector<std::wstring>, 4>& lists, unsigned bits)
{
    std::vector<std::wstring> shown;
    for (std::size_t kind = 0; kind < lists.size(); ++kind)
        if (bits & kKindBits[kind])
            shown.insert(shown.end(), lists[kind].begin(), lists[kind].end());
    SortNoCase(shown);
    return shown;
}
} // namespace

CTrackDefModel::CTrackDefModel(CPageObj* object, CPageCodeObj* page, CPageObjIntf* document, CPageManager* manager)
    : m_object(object), m_page(page), m_document(document), m_manager(manager)
{}

void CTrackDefModel::FromTrack(const TChartTrack& track)
{
    // Starts from defaults, so no index or visibility variable of an earlier track survives where
    // the branches below assign nothing.
    values = Values();
    const std::wstring& text = track.m_variable;
    // "Temp[3]" gives open 4 and close 6, hence variable "Temp" and index "3". Without "[" close
    // becomes npos too, and the text is taken whole.
    const std::size_t open = text.find(L'['), close = open == std::wstring::npos ? open : text.find(L']', open);
    if (close != std::wstring::npos) {
        values.variable = text.substr(0, open);
        values.index = text.substr(open + 1, close - open - 1);
        // Set for empty brackets as well; ToTrack then writes the bare name, because it also asks
        // for an index.
        values.indexed = true;
    } else if (text != L"*") {
        // "*" stands for no variable and leaves the name empty; ToTrack turns an empty name back
        // into "*".
        values.variable = text;
    }
    values.colour = track.m_colour;
    values.labelStep = track.m_labelYDiv;
    for (std::size_t i = 0; i < values.bars.size(); ++i)
        values.bars[i] = {track.m_bars[i].m_name, track.m_bars[i].m_value, track.m_bars[i].m_colour};
    values.yScale = track.m_scaleY;
    values.yOffset = track.m_offsetY;
    // A variable, also one the document cannot type now (a PLC project not yet linked): OK writes it back.
    values.visibleAlways = track.m_visible.empty() || track.m_visible == L"TRUE" || track.m_visible == L"*";
    // Only a real variable name is kept, so the texts that mean always visible never turn up as a
    // name to look for in the list.
    if (!values.visibleAlways)
        values.visibleVariable = track.m_visible;
    values.width = track.m_lineWidth;
    values.yMin = track.m_yMin;
    values.yMax = track.m_yMax;
    values.yMode = track.m_yAxisMode;
}

void CTrackDefModel::ToTrack(TChartTrack& track) const
{
    if (values.variable.empty())
        track.m_variable = L"*";
    else if (values.indexed && !values.index.empty())
        track.m_variable = fmt::sprintf(L"%s[%s]", values.variable, values.index);
    else
        track.m_variable = values.variable;
    track.m_colour = values.colour;
    track.m_labelYDiv = values.labelStep;
    for (std::size_t i = 0; i < values.bars.size(); ++i) {
        track.m_bars[i].m_name = values.bars[i].name;
        track.m_bars[i].m_value = values.bars[i].value;
        track.m_bars[i].m_colour = values.bars[i].colour;
    }
    track.m_scaleY = values.yScale;
    track.m_offsetY = values.yOffset;
    // The three spellings of always visible all come back as TRUE, and so does a choice of
    // "variable" for which no name was picked.
    track.m_visible = values.visibleAlways || values.visibleVariable.empty() ? L"TRUE" : values.visibleVariable;
    track.m_lineWidth = values.width;
    track.m_yMin = values.yMin;
    track.m_yMax = values.yMax;
    track.m_yAxisMode = values.yMode;
}

void CTrackDefModel::FillLists()
{
    // Cleared before the test for null, so a model without object or document ends with empty
    // lists, not old ones.
    for (auto& list : m_data)
        list.clear();
    for (auto& list : m_visibility)
        list.clear();
    if (!m_object || !m_document)
        return;
    // The order must follow the enumerators Locals to PlcApplication, since kind indexes this
    // array, m_data and m_visibility alike.
    CPlcObjList* lists[4] = {m_document->GetPageLocalVars(m_page), m_document->GetGlobVarsList(),
                             m_document->GetTargetVarsList(), m_document->GetExpoVarsList()};
    // Collected before the main loop, as the PLC application's entries are checked against it. The
    // comparison is by exact letter case.
    std::set<std::wstring> target;
    if (lists[Target])
        for (CPlcObject* object : *lists[Target])
            if (object)
                target.insert(object->GetName());
    for (int kind = Locals; kind <= PlcApplication; ++kind) {
        if (!lists[kind])
            continue;
        for (CPlcObject* object : *lists[kind]) {
            if (!object || object->GetObjType() != PLCOBJ_VAR)
                continue;
            // The PLC application's copy of a target variable is listed once.
            if (kind == PlcApplication && target.count(object->GetName()))
                continue;
            const int type = static_cast<const CPlcVar*>(object)->GetTypeClass();
            // Strings are left out of the data list. A BOOL goes into both lists, as it can be
            // plotted and can also control visibility.
            if (type != kString)
                m_data[std::size_t(kind)].push_back(object->GetName());
            if (type == kBool)
                m_visibility[std::size_t(kind)].push_back(object->GetName());
        }
    }
}

void CTrackDefModel::ShowData()
{
    // The filter index is not checked here: Open must have filled m_filters, and ChooseDataFilter
    // refuses an index out of range.
    m_dataShown = Shown(m_data, m_filters[std::size_t(m_dataFilter)].bits);
}

void CTrackDefModel::ShowVisibility()
{
    m_visibilityShown = Shown(m_visibility, m_filters[std::size_t(m_visibilityFilter)].bits);
}

int CTrackDefModel::SelectedData() const
{
    // The name is searched in the filtered list, so -1 may just mean that the filter hides it. The
    // value itself stays and is still written by ToTrack.
    return values.variable.empty() ? -1 : FindExactNoCase(m_dataShown, values.variable);
}

int CTrackDefModel::SelectedVisibility() const
{
    return values.visibleVariable.empty() ? -1 : FindExactNoCase(m_visibilityShown, values.visibleVariable);
}

void CTrackDefModel::ShowYMode()
{
    // Scale with offset and minimum with maximum exclude each other; showing one set hides the
    // other.
    const bool scale = values.yMode == 0;
    for (int control : {IDC_SCALE_LABEL, IDC_SCALE, IDC_SCALE_BROWSE, IDC_OFFSET_LABEL, IDC_OFFSET, IDC_OFFSET_BROWSE})
        m_states.Show(control, scale);
    for (int control : {IDC_MIN_LABEL, IDC_MIN, IDC_MIN_BROWSE, IDC_MAX_LABEL, IDC_MAX, IDC_MAX_BROWSE})
        m_states.Show(control, !scale);
}

void CTrackDefModel::Open()
{
    // The filters come first because ShowData and ShowVisibility read their bits. The values must
    // already be loaded, since the steps below read them.
    m_filters = {{ResourceText(IDS_PAGE_LOCALS), 1},
                 {ResourceText(IDS_GLOBAL_VARIABLES), 2},
                 {ResourceText(IDS_TARGET), 4},
                 {ResourceText(IDS_PLC_APPLICATION), 8},
                 {ResourceText(IDS_ALL), 15}};
    // Both filters start on the last entry, which shows all sources, so a listed variable is found
    // whatever its source.
    m_dataFilter = m_visibilityFilter = int(m_filters.size()) - 1;
    FillLists();
    ShowData();
    ShowVisibility();
    ShowYMode();
    // Leaves the choice as loaded; the call is made for the enabling of the visibility controls.
    ChooseVisibility(!values.visibleAlways);
    // Slot 0 belongs to the track's colour and slot i + 1 to bar i; Picker relies on the same
    // shift.
    m_pickers[0] = TargetPickerSettings(m_manager, values.colour);
    for (std::size_t i = 0; i < values.bars.size(); ++i)
        m_pickers[i + 1] = TargetPickerSettings(m_manager, values.bars[i].colour);
    const CPageCodeObj* code = m_object ? m_object->GetCodeObjData() : nullptr;
    // A missing object or code object counts as no chart axis, which disables the three controls
    // below.
    m_chartAxis = code && code->m_kind == PAGEOBJ_CHART && CPageCodeChart::GetVersion() > 1;
    for (int control : {IDC_WIDTH, IDC_SCALE_OFFSET, IDC_MIN_MAX})
        m_states.Enable(control, m_chartAxis);
}

void CTrackDefModel::ChooseDataFilter(int index)
{
    if (index < 0 || index >= int(m_filters.size()))
        return;
    m_dataFilter = index;
    ShowData();
}

void CTrackDefModel::ChooseVisibilityFilter(int index)
{
    if (index < 0 || index >= int(m_filters.size()))
        return;
    m_visibilityFilter = index;
    ShowVisibility();
}

void CTrackDefModel::PickData(int index)
{
    // The index counts in the filtered, sorted list. The array index in values is untouched:
    // picking "Press" while "Temp[3]" is set yields "Press[3]".
    if (index >= 0 && index < int(m_dataShown.size()))
        values.variable = m_dataShown[std::size_t(index)];
}

void CTrackDefModel::PickVisibility(int index)
{
    if (index >= 0 && index < int(m_visibilityShown.size()))
        values.visibleVariable = m_visibilityShown[std::size_t(index)];
}

void CTrackDefModel::ChooseVisibility(bool variable)
{
    // The picked name is kept when switching to always visible, so switching back finds it again;
    // ToTrack ignores it meanwhile.
    values.visibleAlways = !variable;
    m_states.Enable(IDC_VISIBILITY_LIST, variable);
    m_states.Enable(IDC_VISIBILITY_FILTER, variable);
}

void CTrackDefModel::ChooseYMode(int mode)
{
    values.yMode = mode == 1 ? 1 : 0;
    // The fields of the mode not chosen are emptied, so ToTrack cannot write leftovers of it.
    // Switching back does not restore them.
    if (values.yMode == 0) {
        values.yMin.clear();
        values.yMax.clear();
    } else {
        values.yScale.clear();
        values.yOffset.clear();
    }
    ShowYMode();
}

bool CTrackDefModel::Browse(int button)
{
    std::wstring* field = nullptr;
    const wchar_t* property = nullptr;
    // A bar's button leads to the value of the bar with the same position, so kBarBrowse must keep
    // the order of values.bars.
    for (std::size_t i = 0; i < kBarBrowse.size(); ++i)
        if (button == kBarBrowse[i]) {
            field = &values.bars[i].value;
            property = L"Horizontal bar value";
        }
    switch (button) {
    case IDC_SCALE_BROWSE:
        field = &values.yScale, property = L"Y scale";
        break;
    case IDC_OFFSET_BROWSE:
        field = &values.yOffset, property = L"Y offset";
        break;
    case IDC_MIN_BROWSE:
        field = &values.yMin, property = L"YMin";
        break;
    case IDC_MAX_BROWSE:
        field = &values.yMax, property = L"YMax";
        break;
    default:
        break;
    }
    // An unknown button leaves field null and ends here with false, as does a model without
    // document or object.
    if (!field || !m_document || !m_object)
        return false;
    return m_document->BrowseValue(m_object, property, *field);
}

bool CTrackDefModel::Ok(CDialogUser& user)
{
    // Minimum and maximum are required together: "0" with an empty maximum brings the box and
    // false. Scale and offset may stay empty. Nothing is written to a track here; that is left to
    // ToTrack.
    if (values.yMode == 1 && (values.yMin.empty() || values.yMax.empty())) {
        user.MessageBox(ResourceText(IDS_YMIN_YMAX_BOTH), kMbOk | kMbIconWarning);
        return false;
    }
    return true;
}

const PickerSettings& CTrackDefModel::Picker(int control) const
{
    for (std::size_t i = 0; i < kBarColours.size(); ++i)
        if (control == kBarColours[i])
            return m_pickers[i + 1];
    // Any control that is not a bar's colour gets the settings of the track's own colour.
    return m_pickers[0];
}

} // namespace skevora
