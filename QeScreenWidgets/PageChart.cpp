/*
 * Edits and previews the chart and trend controls of an operator page. One master list of rows
 * yields three property tables, for the newer chart, the older chart and the trend. SetCodeObjData
 * binds the chosen table straight to the fields of the model, so most edits land in the model at
 * once; only name, geometry, order and events are kept in the control and written back by
 * UpdateCodeObjData. CPageTrend reuses all of this and differs mainly in the models it accepts,
 * its table and its preview colours. The preview is a fixed sine curve, not real data.
 */
#include "QeScreenWidgets/PageChart.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
// CanEditProperty and SetPropertyValue compare the stored mode with these texts letter by letter,
// so a changed wording has to be changed there too.
const PROP_VAL kXAxisModes[] = {{0, u"Scale/offset"}, {1, u"Min/max"}};
const PROP_VAL kYesNo[] = {{0, u"No"}, {1, u"Yes"}};

// The rows of a version-2 chart; a flag tells which the older chart and the trend leave out or change.
enum RowUse : unsigned { kAll = 0, kV2 = 1, kChartOnly = 2, kTrendOnly = 4 };
// One row with the flags that limit it. A use of kAll is 0, so such a row passes every test in
// MakeTable and lands in all three tables.
struct ChartRow {
    OBJ_PROP row;
    unsigned use;
};
const ChartRow kRows[] = {
    {{1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017}, kAll},
    {{1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018}, kAll},
    {{1, L"XDim", qe::VT_UI2, 1, 0, 0, nullptr, 19019}, kAll},
    {{1, L"YDim", qe::VT_UI2, 1, 0, 0, nullptr, 19020}, kAll},
    {{1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021}, kAll},
    {{1, L"Number of samples", qe::VT_BSTR, 64, 0, 0, nullptr, 19092}, kChartOnly},
    {{1, L"Sampling time", qe::VT_BSTR, 1, 0, 1, nullptr, 19111}, kTrendOnly},
    {{1, L"Samples Buffer size", qe::VT_UI2, 1, 0, 1, nullptr, 19100}, kAll},
    {{1, L"Track 1", qe::VT_BSTR, 64, 0, 1, nullptr, 19078}, kAll},
    {{1, L"Track 2", qe::VT_BSTR, 64, 0, 1, nullptr, 19079}, kAll},
    {{1, L"Track 3", qe::VT_BSTR, 64, 0, 1, nullptr, 19080}, kAll},
    {{1, L"Track 4", qe::VT_BSTR, 64, 0, 1, nullptr, 19081}, kAll},
    {{1, L"Track 5", qe::VT_BSTR, 64, 0, 1, nullptr, 19082}, kAll},
    {{1, L"Track 6", qe::VT_BSTR, 64, 0, 1, nullptr, 19083}, kAll},
    {{1, L"Track 7", qe::VT_BSTR, 64, 0, 1, nullptr, 19084}, kAll},
    {{1, L"Track 8", qe::VT_BSTR, 64, 0, 1, nullptr, 19085}, kAll},
    {{1, L"Track left", qe::VT_BSTR, 64, 0, 1, nullptr, 19086}, kAll},
    {{1, L"Format left", qe::VT_BSTR, 64, 0, 0, nullptr, 19088}, kAll},
    {{1, L"Track right", qe::VT_BSTR, 64, 0, 1, nullptr, 19087}, kAll},
    {{1, L"Format right", qe::VT_BSTR, 64, 0, 0, nullptr, 19089}, kAll},
    {{1, L"X data", qe::VT_BSTR, 64, 0, 1, nullptr, 19097}, kChartOnly},
    {{1, L"XAxisMode", qe::VT_BSTR, 4, 2, 0, kXAxisModes, 19131}, kV2},
    {{1, L"X scale", qe::VT_BSTR, 64, 0, 1, nullptr, 19091}, kAll},
    {{1, L"X offset", qe::VT_BSTR, 64, 0, 1, nullptr, 19093}, kAll},
    {{1, L"XMin", qe::VT_BSTR, 64, 0, 1, nullptr, 19129}, kV2},
    {{1, L"XMax", qe::VT_BSTR, 64, 0, 1, nullptr, 19130}, kV2},
    {{1, L"X label step", qe::VT_UI2, 1, 0, 1, nullptr, 19090}, kAll},
    {{1, L"X label color", qe::VT_UI4, 8, 0, 0, nullptr, 19098}, kAll},
    {{1, L"X label format", qe::VT_BSTR, 64, 0, 0, nullptr, 19022}, kChartOnly},
    {{1, L"Format time", qe::VT_BSTR, 4, 0, 0, nullptr, 19022}, kTrendOnly},
    {{1, L"Grid show", qe::VT_BSTR, 4, 0, 0, nullptr, 19094}, kAll},
    {{1, L"Grid X divisions", qe::VT_UI2, 1, 0, 0, nullptr, 19095}, kAll},
    {{1, L"Grid Y divisions", qe::VT_UI2, 1, 0, 0, nullptr, 19096}, kAll},
    {{1, L"Grid dot step", qe::VT_UI2, 1, 0, 1, nullptr, 19099}, kAll},
    {{1, L"Grid color", qe::VT_UI4, 8, 0, 0, nullptr, 19101}, kAll},
    {{1, L"Grid border color", qe::VT_UI4, 8, 0, 0, nullptr, 19102}, kAll},
    {{1, L"rulerXBigMarks", qe::VT_UI2, 1, 0, 0, nullptr, 19110}, kV2},
    {{1, L"rulerXSmallMarks", qe::VT_UI2, 1, 0, 0, nullptr, 19125}, kV2},
    {{1, L"rulerYBigMarks", qe::VT_UI2, 1, 0, 0, nullptr, 19126}, kV2},
    {{1, L"rulerYSmallMarks", qe::VT_UI2, 1, 0, 0, nullptr, 19127}, kV2},
    {{1, L"showAcquisitions", qe::VT_BSTR, 4, 2, 0, kYesNo, 19128}, kV2},
    {{1, L"Background color", qe::VT_UI4, 8, 0, 0, nullptr, 19003}, kAll},
    {{1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009}, kAll},
    {{1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023}, kAll},
    {{1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024}, kAll},
    {{1, L"Font", qe::VT_BSTR, 4, 0, 0, nullptr, 19002}, kAll},
    {{1, L"Refresh", qe::VT_BSTR, 64, 0, 1, nullptr, 19072}, kAll},
    {{1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027}, kAll},
    {{1, L"Clear data", qe::VT_BSTR, 64, 0, 0, nullptr, 19132}, kAll},
    {{1, L"Vertical bar 1", qe::VT_BSTR, 64, 0, 1, nullptr, 19103}, kAll},
    {{1, L"Color bar 1", qe::VT_UI4, 8, 0, 1, nullptr, 19104}, kAll},
    {{1, L"Vertical bar 2", qe::VT_BSTR, 64, 0, 1, nullptr, 19105}, kAll},
    {{1, L"Color bar 2", qe::VT_UI4, 8, 0, 0, nullptr, 19106}, kAll},
    {{1, L"Vertical bar 3", qe::VT_BSTR, 64, 0, 1, nullptr, 19107}, kAll},
    {{1, L"Color bar 3", qe::VT_UI4, 8, 0, 0, nullptr, 19108}, kAll},
    {{2, L"BeforeUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19034}, kAll},
    {{2, L"AfterUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19035}, kAll},
};

enum class TableKind { ChartV2, ChartV1, Trend };

// Filters the 57 master rows while keeping their order. The newer chart drops the 2 trend rows and
// has 55; the older chart also drops the 8 kV2 rows and has 47; the trend drops the 8 kV2 and 3
// chart rows and has 46.
std::vector<OBJ_PROP> MakeTable(TableKind kind)
{
    std::vector<OBJ_PROP> table;
    for (const ChartRow& r : kRows) {
        const bool trend = kind == TableKind::Trend;
        if ((r.use & kV2) && kind != TableKind::ChartV2)
            continue;
        if ((r.use & kChartOnly) && trend)
            continue;
        if ((r.use & kTrendOnly) && !trend)
            continue;
        // A copy, so the two adjustments below affect this table alone and not the master row.
        OBJ_PROP row = r.row;
        // The older chart (and the trend after it) takes no variables on the x scale and offset.
        if (kind != TableKind::ChartV2 && (qe::EqualsNoCase(row.name, L"X scale") || qe::EqualsNoCase(row.name, L"X offset")))
            row.dropTarget = 0;
        // Only the name id changes. The key stays "Clear data", so the Bind call in InitializeFor
        // works for the trend as well.
        if (trend && qe::EqualsNoCase(row.name, L"Clear data"))
            row.nameId = 19109;
        table.push_back(row);
    }
    return table;
}

// The first call builds all three tables, and they are not changed afterwards. That keeps the row
// pointers handed out by Table valid for as long as the program runs.
const std::vector<OBJ_PROP>& TableOf(TableKind kind)
{
    static const std::vector<OBJ_PROP> v2 = MakeTable(TableKind::ChartV2);
    static const std::vector<OBJ_PROP> v1 = MakeTable(TableKind::ChartV1);
    static const std::vector<OBJ_PROP> trend = MakeTable(TableKind::Trend);
    return kind == TableKind::ChartV2 ? v2 : kind == TableKind::ChartV1 ? v1 : trend;
}

bool Is(const std::wstring& name, const wchar_t* key)
{
    return qe::EqualsNoCase(name, key);
}
} // namespace

CPageChart::CPageChart()
{
    m_type = PAGEOBJ_TYPE_CHART;
    m_width = 32;
    m_height = 32;
}

CPageChart::~CPageChart() = default;

std::wstring CPageChart::GetContextHelpString()
{
    return L"PropertiesWndChart";
}

// Virtual, and the gate for every access to the model: kind and class must both match. CPageTrend
// overrides it, which makes GetCodeChart accept trend models there and refuse charts.
bool CPageChart::AcceptsModel(const CPageCodeObj* model) const
{
    return model && model->m_kind == PAGEOBJ_CHART && dynamic_cast<const CPageCodeChart*>(model);
}

const OBJ_PROP* CPageChart::Table(long& count) const
{
    // The chart version is asked on each call, so the table follows the version in force when a
    // model is assigned.
    const auto& table = TableOf(CPageCodeChart::GetVersion() >= 2 ? TableKind::ChartV2 : TableKind::ChartV1);
    count = long(table.size());
    return table.data();
}

CPageCodeChart* CPageChart::GetCodeChart()
{
    // The static_cast is covered by AcceptsModel. On a trend control it relies on CPageCodeTrend
    // being derived from CPageCodeChart.
    return AcceptsModel(m_model) ? static_cast<CPageCodeChart*>(m_model) : nullptr;
}

CPageCodeTrend* CPageChart::GetCodeTrend()
{
    // Null for a model that is not a trend, and also when there is no accepted model, since
    // dynamic_cast of null gives null.
    return dynamic_cast<CPageCodeTrend*>(GetCodeChart());
}

int CPageChart::GetBorderSize()
{
    CPageCodeChart* chart = GetCodeChart();
    // Asking for the border without an accepted model counts as a program error; it is reported
    // and 0 is returned.
    if (!chart) {
        ProgramError("PageChart", 60);
        return 0;
    }
    return chart->m_borderWidth;
}

// Binds the rows to the members of the given model itself, not to copies. The bindings hold
// addresses inside c, so they have to be made again for each new model, and c must live as long as
// they are used.
void CPageChart::InitializeFor(long count, const OBJ_PROP* rows, CPageCodeChart& c)
{
    CPageObj::Initialize(count, rows);
    // The control's own property interface, if set, takes precedence over the one of the view.
    m_props.SetPropIntf(m_values ? m_values : (m_view ? m_view->GetPropIntf() : nullptr));
    BindGeometry();
    Bind(L"Number of samples", &c.m_samples);
    // Shares m_samples with "Number of samples". No table contains both rows, so the two names do
    // not compete; "X label format" and "Format time" share m_labelFormat in the same way.
    Bind(L"Sampling time", &c.m_samples);
    Bind(L"Samples Buffer size", &c.m_sampleBuffer);
    // Row names count from 1 and the array from 0: i = 0 binds "Track 1" to m_tracks[0]. The key
    // text is a temporary that ends with the statement.
    for (int i = 0; i < PageCodeChartFields::TrackCount; ++i)
        Bind((L"Track " + std::to_wstring(i + 1)).c_str(), &c.m_tracks[std::size_t(i)].m_variable);
    Bind(L"Track left", &c.m_trackLeft);
    Bind(L"Format left", &c.m_labelFormatLeft);
    Bind(L"Track right", &c.m_trackRight);
    Bind(L"Format right", &c.m_labelFormatRight);
    Bind(L"X data", &c.m_xData);
    Bind(L"XAxisMode", &c.m_xAxisMode);
    Bind(L"X scale", &c.m_xScale);
    Bind(L"X offset", &c.m_xOffset);
    Bind(L"XMin", &c.m_xMin);
    Bind(L"XMax", &c.m_xMax);
    Bind(L"X label step", &c.m_labelXDiv);
    Bind(L"X label color", &c.m_labelXColour);
    Bind(L"X label format", &c.m_labelFormat);
    Bind(L"Format time", &c.m_labelFormat);
    Bind(L"Grid show", &c.m_gridVisible);
    Bind(L"Grid X divisions", &c.m_gridDivX);
    Bind(L"Grid Y divisions", &c.m_gridDivY);
    Bind(L"Grid dot step", &c.m_gridDotStep);
    Bind(L"Grid color", &c.m_gridColour);
    Bind(L"Grid border color", &c.m_gridBorderColour);
    Bind(L"rulerXBigMarks", &c.m_rulerXBigMarks);
    Bind(L"rulerXSmallMarks", &c.m_rulerXSmallMarks);
    Bind(L"rulerYBigMarks", &c.m_rulerYBigMarks);
    Bind(L"rulerYSmallMarks", &c.m_rulerYSmallMarks);
    Bind(L"showAcquisitions", &c.m_showAcquisitions);
    Bind(L"Background color", &c.m_backColour);
    Bind(L"Appearance", &c.m_style);
    Bind(L"Border points", &c.m_borderWidth);
    Bind(L"Border color", &c.m_borderColour);
    Bind(L"Font", &c.m_font);
    Bind(L"Refresh", &c.m_refresh);
    Bind(L"Visible", &c.m_visible);
    Bind(L"Clear data", &c.m_clearData);
    for (int i = 0; i < PageCodeChartFields::XBarCount; ++i) {
        Bind((L"Vertical bar " + std::to_wstring(i + 1)).c_str(), &c.m_xBarValues[std::size_t(i)]);
        Bind((L"Color bar " + std::to_wstring(i + 1)).c_str(), &c.m_xBarColours[std::size_t(i)]);
    }
    // The events are bound to members of the control instead, because the model hands them out
    // through GetEventCode and takes them back in UpdateCodeObjData.
    Bind(L"BeforeUpdate", &m_beforeUpdate);
    Bind(L"AfterUpdate", &m_afterUpdate);
}

bool CPageChart::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

bool CPageChart::CanEditProperty(const std::wstring& name)
{
    CPageCodeChart* chart = GetCodeChart();
    if (!chart)
        return true;
    // The mode decides which pair of x axis rows is open: scale and offset, or minimum and
    // maximum. A mode text other than these two closes both pairs, and without a model nothing is
    // locked.
    if (Is(name, L"X scale") || Is(name, L"X offset"))
        return chart->m_xAxisMode == L"Scale/offset";
    if (Is(name, L"XMin") || Is(name, L"XMax"))
        return chart->m_xAxisMode == L"Min/max";
    return true;
}

bool CPageChart::CanEditWhenBrowse(const std::wstring& name)
{
    return !(Is(name, L"Format left") || Is(name, L"Format right") || Is(name, L"X label format"));
}

bool CPageChart::BrowseValue(const std::wstring& name, std::wstring& value)
{
    return m_view ? m_view->BrowseValue(this, name, value) : false;
}

bool CPageChart::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    if (Is(name, L"XAxisMode")) {
        if (CPageCodeChart* chart = GetCodeChart()) {
            // The pair that no longer applies is reset to "*". Choosing "Min/max" resets scale and
            // offset; choosing "Scale/offset" resets minimum and maximum. Any other text is
            // treated like "Min/max".
            if (value != L"Scale/offset") {
                chart->m_xScale = L"*";
                chart->m_xOffset = L"*";
            } else {
                chart->m_xMin = L"*";
                chart->m_xMax = L"*";
            }
            // The resets went directly into the model, past the property rows, so the view is told
            // to update them.
            if (m_view)
                m_view->UpdateProperties(this);
        }
    }
    return CPageObj::SetPropertyValue(name, value);
}

bool CPageChart::IsBordElemResizable(WORD element)
{
    return element != BORDER_NONE && (element & ~kBoxHandles) == 0;
}

void CPageChart::Update()
{
    m_reloadPending = false;
    // Without a view or an accepted model the previous appearance stays. It is set before the base
    // Update because GetRect depends on it.
    if (m_view)
        if (CPageCodeChart* chart = GetCodeChart())
            m_appearanceId = m_view->GetAppearanceID(chart->m_style.c_str());
    CPageObj::Update();
}

// Gives the outer rectangle, since the frame lies outside m_rect. With appearance 0, a border of 2
// and cells of 1 by 2, each side moves out by 2 horizontally and 4 vertically. Bevels add a fixed
// 3 whatever the border width, and other appearances add nothing.
CRect CPageChart::GetRect()
{
    CRect r = m_rect;
    const CSize g = Grid();
    CPageCodeChart* chart = GetCodeChart();
    const int border = chart ? chart->m_borderWidth : 0;
    if (m_appearanceId == 0)
        r.InflateRect(border * g.cx, border * g.cy);
    else if (m_appearanceId == 1 || m_appearanceId == 2)
        r.InflateRect(3, 3);
    return r;
}

void CPageChart::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    // A null or foreign model stops here, before anything is bound or copied.
    if (!AcceptsModel(model))
        return;
    auto* chart = static_cast<CPageCodeChart*>(model);
    long count = 0;
    const OBJ_PROP* rows = Table(count);
    // Done for every accepted model, unlike the button, which binds its own fields once: here the
    // bindings must point into the new model.
    InitializeFor(count, rows, *chart);
    // A name the control already has is kept; position, size and order are taken from the model in
    // any case.
    if (m_name.empty())
        m_name = chart->m_name;
    m_x = chart->m_x;
    m_y = chart->m_y;
    m_width = chart->m_width;
    m_height = chart->m_height;
    m_order = chart->m_zOrder;
    m_beforeUpdate = chart->GetEventCode(L"BeforeUpdate");
    m_afterUpdate = chart->GetEventCode(L"AfterUpdate");
    Update();
}

void CPageChart::UpdateCodeObjData()
{
    CPageCodeChart* chart = GetCodeChart();
    if (!chart)
        return;
    // Only values held in the control are copied. The remaining properties are bound to the model
    // and are already there.
    chart->m_name = m_name;
    chart->m_x = m_x;
    chart->m_y = m_y;
    chart->m_width = m_width;
    chart->m_height = m_height;
    chart->m_zOrder = m_order;
    WriteEventCode(*chart, L"BeforeUpdate", m_beforeUpdate);
    WriteEventCode(*chart, L"AfterUpdate", m_afterUpdate);
}

namespace {
void Rect(CDC* dc, const CRect& r, COLORREF colour)
{
    dc->FillSolidRect(r, colour);
}
} // namespace

// Draws the stylised control for both classes. The caller must have checked dc and m_view, which
// are used here untested. With trend set, the ground is black with white axes, a dotted grid and a
// yellow curve; otherwise the model's background is used with black axes and a blue curve.
void CPageChart::DrawPreview(CDC* dc, bool trend)
{
    const CSize g = m_view->GetGridDimension();
    CPageCodeChart* chart = GetCodeChart();
    // Default colours and a border of 0 let the preview be drawn even without an accepted model.
    const COLORREF back = m_view->IsTransparentColor(chart ? chart->m_backColour : draw::kWindowColour, nullptr);
    const COLORREF border = m_view->IsTransparentColor(chart ? chart->m_borderColour : draw::kBlack, nullptr);
    const int b = chart ? chart->m_borderWidth : 0;
    const COLORREF ink = trend ? draw::kWhite : draw::kBlack;
    dc->FillSolidRect(m_rect, trend ? draw::kBlack : back);
    if (m_appearanceId == 1 || m_appearanceId == 2) {
        draw::DrawBevel(dc, m_rect, trend ? draw::kBlack : back, false, m_appearanceId == 1);
    } else if (b != 0) {
        CRect outside = m_rect;
        outside.InflateRect(b, b);
        // Two pens are needed because cells need not be square: horizontal edges are b cell
        // heights thick, vertical edges b cell widths.
        qe::CPen horizontal(qe::PS_SOLID, b * g.cy, border);
        qe::CPen* old = dc->SelectObject(&horizontal);
        dc->MoveTo(outside.left, outside.top);
        dc->LineTo(outside.right, outside.top);
        dc->MoveTo(outside.left, outside.bottom);
        dc->LineTo(outside.right, outside.bottom);
        qe::CPen vertical(qe::PS_SOLID, b * g.cx, border);
        dc->SelectObject(&vertical);
        dc->MoveTo(outside.left, outside.top);
        dc->LineTo(outside.left, outside.bottom);
        dc->MoveTo(outside.right, outside.top);
        dc->LineTo(outside.right, outside.bottom);
        // The old pen goes back in before both pens are destroyed at the end of this block; a pen
        // still selected must not be deleted.
        dc->SelectObject(old);
    }
    // The plot area with its axes.
    CRect plot = m_rect;
    // Leaves 4 cells free at the left and bottom and 2 at the top and right. A rectangle of 0..200
    // by 0..100 with cells of 1 by 1 becomes a plot of 4..198 by 2..96.
    plot.OffsetRect(4 * g.cx, 2 * g.cy);
    plot.right -= 6 * g.cx;
    plot.bottom -= 6 * g.cy;
    qe::CPen axisPen(qe::PS_SOLID, g.cx, ink);
    qe::CPen* old = dc->SelectObject(&axisPen);
    dc->MoveTo(plot.left, plot.top);
    dc->LineTo(plot.left, plot.bottom);
    dc->LineTo(plot.right, plot.bottom);
    dc->SelectObject(old);
    // Arrow heads of three rectangles each.
    for (int k = 0; k < 3; ++k) {
        // The head of the y axis grows downwards from the tip. With 1 by 1 cells the rectangles
        // reach 1, 2 and 3 pixels to either side of the axis, each one row lower.
        Rect(dc, CRect(plot.left - g.cx - k * g.cx, plot.top + g.cy + k * g.cy, plot.left + g.cx + k * g.cx,
                       plot.top + 2 * g.cy + k * g.cy),
             ink);
        // The head of the x axis is built the same way, turned to the right: each step moves one
        // cell left and gains one cell above and below the axis.
        Rect(dc, CRect(plot.right - 2 * g.cx - k * g.cx, plot.bottom - g.cy - k * g.cy, plot.right - g.cx - k * g.cx,
                       plot.bottom + g.cy + k * g.cy),
             ink);
    }
    CRect curve = plot;
    if (trend) {
        // Moves the grid and curve clear of the axes and arrow heads. The plot of 4..198 by 2..96
        // from above gives a curve area of 5..195 by 5..95.
        curve.OffsetRect(g.cx, 3 * g.cy);
        curve.right -= 4 * g.cx;
        curve.bottom -= 4 * g.cy;
        // The pen is solid; the dots come from strokes 4 pixels long that start every 8 pixels.
        qe::CPen dotted(qe::PS_SOLID, 1, draw::kWhite);
        dc->SelectObject(&dotted);
        // Horizontal lines lie 16 cells apart, counted up from the bottom: 79, 63, 47, 31 and 15
        // for the area 5..95. The test for a positive step ends the loop at once for a cell height
        // of 0, where y would stand still.
        for (int y = curve.bottom - 16 * g.cy; y >= curve.top && 16 * g.cy > 0; y -= 16 * g.cy)
            for (int x = curve.left; x + 4 <= curve.right; x += 8) {
                dc->MoveTo(x, y);
                dc->LineTo(x + 4, y);
            }
        // Vertical lines start at the left edge and lie 32 cells apart, here 5, 37, 69, 101, 133
        // and 165, with the same guard against a zero step.
        for (int x = curve.left; x <= curve.right && 32 * g.cx > 0; x += 32 * g.cx)
            for (int y = curve.top; y + 4 <= curve.bottom; y += 8) {
                dc->MoveTo(x, y);
                dc->LineTo(x, y + 4);
            }
        dc->SelectObject(old);
    } else {
        curve.left += g.cx;
        curve.right -= 4 * g.cx;
        curve.bottom -= g.cy;
    }
    const int amplitude = curve.Height() / 2;
    const int base = curve.top + amplitude;
    qe::CPen curvePen(qe::PS_SOLID, trend ? 2 * g.cx : g.cx, trend ? qe::RGB(255, 255, 0) : qe::RGB(0, 0, 255));
    dc->SelectObject(&curvePen);
    int x = curve.left;
    dc->MoveTo(x, base);
    // One step per cell, adding 0.1 radian, so a full wave takes about 63 cells. The test on g.cx
    // keeps a zero cell width from looping without end.
    for (int k = 1; x + g.cx < curve.right && g.cx > 0; ++k) {
        x += g.cx;
        // Screen y grows downwards, so the wave first dips. With amplitude 45 and base 50, k = 16
        // gives 44 after truncation and y = 94.
        dc->LineTo(x, base + int(amplitude * std::sin(0.1 * k)));
    }
    dc->SelectObject(old);
}

void CPageChart::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    DrawPreview(dc, false);
    if (m_selected)
        draw::DrawSelectionMarks(dc, m_rect, false);
}

// ---- trend

CPageTrend::CPageTrend()
{
    // The chart constructor has already run and set the size of 32 by 32; only the type is
    // replaced.
    m_type = PAGEOBJ_TYPE_TREND;
}

CPageTrend::~CPageTrend() = default;

bool CPageTrend::AcceptsModel(const CPageCodeObj* model) const
{
    return model && model->m_kind == PAGEOBJ_TREND && dynamic_cast<const CPageCodeTrend*>(model);
}

const OBJ_PROP* CPageTrend::Table(long& count) const
{
    // There is one trend table, so the chart version plays no part here.
    const auto& table = TableOf(TableKind::Trend);
    count = long(table.size());
    return table.data();
}

std::wstring CPageTrend::GetContextHelpString()
{
    return L"PropertiesWndTrend";
}

bool CPageTrend::BrowseValue(const std::wstring& name, std::wstring& value)
{
    return CPageChart::BrowseValue(name, value);
}

bool CPageTrend::IsDropTarget(const std::wstring& name)
{
    return CPageChart::IsDropTarget(name);
}

bool CPageTrend::CanEditWhenBrowse(const std::wstring& name)
{
    // The chart's "X label format" is missing from this list because the trend table has "Format
    // time" in its place, and that row stays editable while browsing.
    return !(Is(name, L"Format left") || Is(name, L"Format right"));
}

bool CPageTrend::IsBordElemResizable(WORD element)
{
    return CPageChart::IsBordElemResizable(element);
}

void CPageTrend::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    // The checks above are what DrawPreview depends on. The marks follow last so that the preview
    // does not paint over them.
    DrawPreview(dc, true);
    if (m_selected)
        draw::DrawSelectionMarks(dc, m_rect, false);
}

} // namespace skevora
