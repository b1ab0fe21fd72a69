/*
 * Stores a chart or a trend as nested XML, reads it back and supplies default colours and time
 * formats. The writer fills empty fields with defaults before it builds the groups for grid, data,
 * labels, bars and tracks. A static control version of 2 or more adds further children, and writer
 * and reader use the same test for it. Bars and tracks are matched by their "id" and not by
 * position, and the events come last in both directions.
 */
#include "QeHmiModel/PageCodeChart.h"

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageXmlForms.h"

using namespace qe::hmi::ctrl;

namespace {

// Starting colour of each track by index, entry 0 being the track stored with id 1. If TrackCount
// grows and no entry is added, the new track silently gets 0.
constexpr std::uint32_t TrackColours[PageCodeChartFields::TrackCount] = {
    0xFF0000, 0x0000FF, 0x008000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x808080, 0xFFFFFF,
};
// Shared by all tracks; entry 0 belongs to the bar stored with id 1.
constexpr std::uint32_t BarColours[TChartTrack::BarCount] = {0xC0C0C0, 0x808000, 0xFF00FF};
// Entry 0 belongs to the bar stored with id 0, because these bars count from 0, unlike tracks and
// the bars inside them.
constexpr std::uint32_t XBarColours[PageCodeChartFields::XBarCount] = {0x00FF00, 0x00FFFF, 0xFFFF00};

// The code is not the position in the table: "hh:mm" stands at index 1 and has the code 4.
constexpr TChartTimeFmt TimeFormats[] = {{1, L"mm:ss"}, {4, L"hh:mm"}, {5, L"hh:mm:ss"}};

// The fallback is for a missing child only; one that is present but empty still gives an empty
// text.
std::wstring TextOr(const Children& element, const wchar_t* name, const wchar_t* missing)
{
    return Has(element, name) ? Text(element, name) : std::wstring(missing);
}

// Tells a missing child from a stored 0, which is returned as 0.
std::int32_t IntOr(const Children& element, const wchar_t* name, std::int32_t missing)
{
    return Has(element, name) ? Int(element, name) : missing;
}

// An empty "BAR" with the attributes of a bar.
pugi::xml_node AppendBar(pugi::xml_node bars, std::int32_t id, const std::wstring& name, std::uint32_t colour)
{
    pugi::xml_node bar = qe::xml::AppendElement(bars, L"BAR");
    qe::xml::SetAttribute(bar, L"id", id);
    // The chart's own bars pass their value as the name, so it lands in this attribute. A track's
    // bar has a separate name and keeps its value in the element's text.
    qe::xml::SetAttribute(bar, L"name", name);
    qe::xml::SetAttribute(bar, L"color", colour);
    qe::xml::SetAttribute(bar, L"type", L"RGBColor");
    return bar;
}

} // namespace

PageCodeChartFields::PageCodeChartFields()
{
    // Each track gets its own line colour, while the bar colours repeat from track to track.
    for (int t = 0; t < TrackCount; ++t) {
        m_tracks[t].m_colour = TrackColours[t];
        for (int b = 0; b < TChartTrack::BarCount; ++b)
            m_tracks[t].m_bars[b].m_colour = BarColours[b];
    }
    for (int b = 0; b < XBarCount; ++b) {
        // The same placeholder that the writer gives an emptied bar, so an untouched bar and an
        // emptied one are stored alike.
        m_xBarValues[b] = L"*";
        m_xBarColours[b] = XBarColours[b];
    }
}

const TChartTimeFmt* CPageCodeChart::GetChartTimeFormats(int& count)
{
    // Taken from the table, so a new format needs no change here. The array is static: the caller
    // must not free it.
    count = int(std::size(TimeFormats));
    return TimeFormats;
}

std::int32_t CPageCodeChart::GetChartTimeFormatValue(const std::wstring& text)
{
    // Whole strings are compared with regard to case, so "hh:mm" gives 4 and is not taken for the
    // start of "hh:mm:ss". An unknown text gives -1.
    for (const TChartTimeFmt& format : TimeFormats)
        if (text == format.text)
            return format.code;
    return -1;
}

void CPageCodeChart::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    // Saving changes the object: empty members take their defaults first, and the appends below
    // then store the members.
    Default(m_name, L"Chart");
    Default(m_refresh, L"FALSE");
    Default(m_visible, L"TRUE");
    Default(m_xScale, L"*");
    Default(m_gridVisible, L"No");
    Default(m_samples, L"*");
    Default(m_xOffset, L"*");
    // One class serves two kinds of object, told apart by m_kind, and the default follows the
    // kind.
    Default(m_labelFormat, m_kind == PAGEOBJ_CHART ? L"%f" : L"ss");
    Default(m_xData, L"*");
    for (std::wstring& value : m_xBarValues)
        Default(value, L"*");
    // The list holds addresses because a braced list of the strings would hold copies, and the
    // defaults would be lost with them.
    for (std::wstring* field : {&m_trackRight, &m_trackLeft, &m_labelFormatLeft, &m_labelFormatRight, &m_clearData})
        Default(*field, L"*");
    Default(m_showAcquisitions, L"No");
    Default(m_xAxisMode, L"Scale/offset");
    // ParseXML makes the same test, so both must change together. The element carries no version
    // of its own, so the static version has to be set before either runs.
    const bool extended = s_version >= 2;

    qe::xml::SetAttribute(element, L"name", m_name);
    qe::xml::SetAttribute(element, L"type", m_kind == PAGEOBJ_CHART ? L"chart" : L"trend");
    AppendText(element, L"FONT", m_font);
    AppendInt(element, L"BORDPTS", m_borderWidth);
    AppendColour(element, L"BORDCOL", m_borderColour);
    AppendText(element, L"STYLE", m_style);
    AppendColour(element, L"BCKCOLOR", m_backColour);
    AppendGeometry(element, *this);
    AppendText(element, L"REFRESH", m_refresh);
    AppendText(element, L"VISIBLE", m_visible);
    AppendInt(element, L"ZORDER", m_zOrder);

    pugi::xml_node grid = qe::xml::AppendElement(element, L"GRID");
    AppendText(grid, L"VISIBLE", m_gridVisible);
    AppendInt(grid, L"DIVX", m_gridDivX);
    AppendInt(grid, L"DIVY", m_gridDivY);
    AppendColour(grid, L"COLOR", m_gridColour);
    AppendColour(grid, L"BORDCOL", m_gridBorderColour);
    AppendInt(grid, L"DOTSTEP", m_gridDotStep);
    if (extended) {
        AppendInt(grid, L"RULERXBIGMARKS", m_rulerXBigMarks);
        AppendInt(grid, L"RULERXSMALLMARKS", m_rulerXSmallMarks);
        AppendInt(grid, L"RULERYBIGMARKS", m_rulerYBigMarks);
        AppendInt(grid, L"RULERYSMALLMARKS", m_rulerYSmallMarks);
    }

    pugi::xml_node data = qe::xml::AppendElement(element, L"DATA");
    AppendText(data, L"SAMPLES", m_samples);
    AppendText(data, L"XOFFSET", m_xOffset);
    AppendText(data, L"XSCALE", m_xScale);
    AppendText(data, L"XDATA", m_xData);
    AppendInt(data, L"SAMPLEBUFF", m_sampleBuffer);
    AppendText(data, L"CLEARDATA", m_clearData);
    if (extended) {
        AppendText(data, L"SHOWACQUISITIONS", m_showAcquisitions);
        AppendText(data, L"XMIN", m_xMin);
        AppendText(data, L"XMAX", m_xMax);
        AppendText(data, L"XAXISMODE", m_xAxisMode);
    }

    pugi::xml_node label = qe::xml::AppendElement(element, L"LABEL");
    // A colour word in the plain integer form, unlike every other colour of the control.
    AppendInt(label, L"LABELXCOL", std::int32_t(m_labelXColour));
    AppendInt(label, L"LABELXDIV", m_labelXDiv);
    AppendText(label, L"FORMAT", m_labelFormat);
    AppendText(label, L"TRACKLEFT", m_trackLeft);
    AppendText(label, L"TRACKRIGHT", m_trackRight);
    AppendText(label, L"FORMATLEFT", m_labelFormatLeft);
    AppendText(label, L"FORMATRIGHT", m_labelFormatRight);

    pugi::xml_node xBars = qe::xml::AppendElement(element, L"BARS");
    // Every bar is written, unset ones too, with ids starting at 0.
    for (int b = 0; b < XBarCount; ++b)
        AppendBar(xBars, b, m_xBarValues[b], m_xBarColours[b]);

    pugi::xml_node tracks = qe::xml::AppendElement(element, L"TRACKS");
    for (int t = 0; t < TrackCount; ++t) {
        TChartTrack& track = m_tracks[t];
        // Skipping leaves gaps in the ids: with just the tracks at index 0 and 2 in use, ids 1 and
        // 3 are written. The reader therefore has to place tracks by id.
        if (!track.IsUsed())
            continue;
        pugi::xml_node node = qe::xml::AppendElement(tracks, L"TRACK");
        qe::xml::SetAttribute(node, L"id", std::int32_t(t + 1));
        AppendText(node, L"VAR", track.m_variable);
        AppendColour(node, L"COLOR", track.m_colour);
        AppendText(node, L"SCALEY", track.m_scaleY);
        AppendText(node, L"OFFSETY", track.m_offsetY);
        AppendText(node, L"VISIBLE", track.m_visible);
        AppendInt(node, L"LABELYDIV", track.m_labelYDiv);
        if (extended) {
            AppendInt(node, L"LINEWIDTH", track.m_lineWidth);
            AppendText(node, L"YMIN", track.m_yMin);
            AppendText(node, L"YMAX", track.m_yMax);
            AppendInt(node, L"YAXISMODE", track.m_yAxisMode);
        }
        pugi::xml_node bars = qe::xml::AppendElement(node, L"BARS");
        for (int b = 0; b < TChartTrack::BarCount; ++b) {
            TChartBar& bar = track.m_bars[b];
            // Done here and not with the defaults at the top, so the bars of a skipped track stay
            // as they are.
            Default(bar.m_name, L"*");
            Default(bar.m_value, L"*");
            qe::xml::SetText(AppendBar(bars, b + 1, bar.m_name, bar.m_colour), bar.m_value);
        }
    }
    WriteEvents(doc, element, *this);
}

bool CPageCodeChart::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager*)
{
    const Children children(element);
    m_name = qe::xml::QuickAttribute(element, "name");
    const pugi::xml_node grid = children.Find(L"GRID");
    const pugi::xml_node data = children.Find(L"DATA");
    const pugi::xml_node label = children.Find(L"LABEL");
    // Each group gets its own lookup because names such as "VISIBLE" and "BORDCOL" occur both in
    // the grid and directly under the chart.
    const Children gridChildren(grid), dataChildren(data), labelChildren(label);

    m_font = Text(children, L"FONT");
    m_style = Text(children, L"STYLE");
    m_refresh = Text(children, L"REFRESH");
    m_visible = Text(children, L"VISIBLE");
    m_gridVisible = Text(gridChildren, L"VISIBLE");
    m_samples = Text(dataChildren, L"SAMPLES");
    m_xOffset = Text(dataChildren, L"XOFFSET");
    m_xScale = Text(dataChildren, L"XSCALE");
    m_xData = Text(dataChildren, L"XDATA");
    m_clearData = Text(dataChildren, L"CLEARDATA");
    m_labelFormat = Text(labelChildren, L"FORMAT");
    m_trackLeft = Text(labelChildren, L"TRACKLEFT");
    m_trackRight = Text(labelChildren, L"TRACKRIGHT");
    m_labelFormatLeft = Text(labelChildren, L"FORMATLEFT");
    m_labelFormatRight = Text(labelChildren, L"FORMATRIGHT");

    m_borderWidth = Short(children, L"BORDPTS");
    ReadGeometry(children, *this);
    m_zOrder = Int(children, L"ZORDER");
    m_gridDivX = Int(gridChildren, L"DIVX");
    m_gridDivY = Int(gridChildren, L"DIVY");
    m_gridDotStep = Int(gridChildren, L"DOTSTEP");
    m_sampleBuffer = Int(dataChildren, L"SAMPLEBUFF");
    // Undoes the cast of the writer: a colour of 0xFFFFFFFF passes through as -1 and comes back
    // unchanged.
    m_labelXColour = std::uint32_t(Int(labelChildren, L"LABELXCOL"));
    m_labelXDiv = Int(labelChildren, L"LABELXDIV");

    m_borderColour = Colour(*this, children, L"BORDCOL");
    m_backColour = Colour(*this, children, L"BCKCOLOR");
    // The path starts at the chart's own children, which keeps the grid's "BORDCOL" apart from the
    // border colour read above.
    m_gridColour = Colour(*this, children, L"GRID/COLOR");
    m_gridBorderColour = Colour(*this, children, L"GRID/BORDCOL");

    const bool extended = s_version >= 2;
    // Below version 2 these members are not touched and keep what the object held.
    if (extended) {
        m_rulerXBigMarks = Int(gridChildren, L"RULERXBIGMARKS");
        m_rulerXSmallMarks = Int(gridChildren, L"RULERXSMALLMARKS");
        m_rulerYBigMarks = Int(gridChildren, L"RULERYBIGMARKS");
        m_rulerYSmallMarks = Int(gridChildren, L"RULERYSMALLMARKS");
        // The fallbacks here and on the next line equal the writer's defaults. A child that is
        // present but empty stays empty until the next save.
        m_xAxisMode = TextOr(dataChildren, L"XAXISMODE", L"Scale/offset");
        m_showAcquisitions = TextOr(dataChildren, L"SHOWACQUISITIONS", L"No");
        m_xMin = Text(dataChildren, L"XMIN");
        m_xMax = Text(dataChildren, L"XMAX");
    }

    // Nothing is cleared first, so a bar the element leaves out keeps its present value and
    // colour.
    for (pugi::xml_node bar : children.Find(L"BARS").children("BAR")) {
        // A missing or non-numeric id raises an exception and ends the whole read, whereas a
        // number out of range just skips the bar.
        const std::int32_t id = qe::xml::QuickRequireInt(bar, "id");
        const std::wstring value = qe::xml::QuickAttribute(bar, "name");
        const std::uint32_t colour = GetRGBColorFromNodeOrAttribute(bar, L"color", 0, true);
        // Guards the two arrays below; when an id occurs twice, the later bar wins.
        if (id < 0 || id >= XBarCount)
            continue;
        m_xBarValues[id] = value;
        m_xBarColours[id] = colour;
    }
    for (pugi::xml_node node : children.Find(L"TRACKS").children("TRACK")) {
        const std::int32_t id = qe::xml::QuickRequireInt(node, "id");
        // Ids count from 1 here: id 1 goes to index 0, while 0 and TrackCount + 1 are skipped. A
        // track with no element keeps its earlier content, so a full replacement needs a newly
        // made chart.
        if (id < 1 || id > TrackCount)
            continue;
        TChartTrack& track = m_tracks[id - 1];
        const Children trackChildren(node);
        track.m_variable = Text(trackChildren, L"VAR");
        track.m_scaleY = Text(trackChildren, L"SCALEY");
        track.m_offsetY = Text(trackChildren, L"OFFSETY");
        track.m_visible = Text(trackChildren, L"VISIBLE");
        // A missing child reads as 1 here, and a missing line width as 2 below.
        track.m_labelYDiv = IntOr(trackChildren, L"LABELYDIV", 1);
        if (extended) {
            track.m_lineWidth = IntOr(trackChildren, L"LINEWIDTH", 2);
            track.m_yMin = Text(trackChildren, L"YMIN");
            track.m_yMax = Text(trackChildren, L"YMAX");
            track.m_yAxisMode = Int(trackChildren, L"YAXISMODE");
        }
        track.m_colour = Colour(*this, trackChildren, L"COLOR");
        for (pugi::xml_node bar : trackChildren.Find(L"BARS").children("BAR")) {
            const std::int32_t barId = qe::xml::QuickRequireInt(bar, "id");
            const std::wstring value = qe::xml::QuickText(bar);
            const std::wstring name = qe::xml::QuickAttribute(bar, "name");
            const std::uint32_t colour = GetRGBColorFromNodeOrAttribute(bar, L"color", 0, true);
            if (barId < 1 || barId > TChartTrack::BarCount)
                continue;
            // The order must follow the members of the bar: name and value are both strings, so
            // swapping them would still compile.
            track.m_bars[barId - 1] = {name, value, colour};
        }
    }
    // False does not undo anything; the fields read so far stay changed.
    return ReadEvents(doc, children, *this);
}

void CPageCodeChart::TransformInTemplate(CPagePlcModule* module)
{
    // There is no IsUsed test, so tracks that the writer would skip are adapted as well.
    for (TChartTrack& track : m_tracks) {
        TemplateVar(track.m_visible, module, true);
        TemplateVar(track.m_scaleY, module, true);
        TemplateVar(track.m_offsetY, module, true);
    }
    // Addresses again, so that the members themselves are changed and not copies.
    for (std::wstring* field : {&m_trackLeft, &m_trackRight, &m_xScale, &m_samples, &m_xOffset, &m_refresh, &m_visible,
                                &m_xData, &m_clearData})
        TemplateVar(*field, module, true);
    for (std::wstring& value : m_xBarValues)
        TemplateVar(value, module, true);
    TransformEvents(*this, module);
}
