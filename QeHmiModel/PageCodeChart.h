#pragma once
// A chart ("CHARTS"/"CHART"): up to eight value tracks over a sampled x axis, with a grid, rulers, axis
// labels, three x-axis bars and three bars per track. The trend (CPageCodeTrend) is the same control over
// time. Tracks and bars are fixed arrays: the page widgets bind to their fields, which keep their address
// while the chart lives. The element layout follows the chart control version alone (trends too).
#include <array>
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

struct TChartBar {
    std::wstring m_name;
    // A constant or a variable.
    std::wstring m_value;
    std::uint32_t m_colour = 0;
};

struct TChartTrack {
    static constexpr int BarCount = 3;

    // A track is used (and written) when its variable is neither empty nor "*".
    bool IsUsed() const { return !m_variable.empty() && m_variable != L"*"; }

    std::wstring m_variable = L"*";
    std::uint32_t m_colour = 0;
    std::int32_t m_labelYDiv = 1;
    std::array<TChartBar, BarCount> m_bars;
    std::wstring m_scaleY = L"0";
    std::wstring m_offsetY = L"0";
    std::wstring m_visible = L"TRUE";
    std::int32_t m_lineWidth = 2;
    std::wstring m_yMin;
    std::wstring m_yMax;
    std::int32_t m_yAxisMode = 0;
};

// One entry of the time formats offered for the x-axis labels.
struct TChartTimeFmt {
    std::int32_t code;
    const wchar_t* text;
};

struct PageCodeChartFields {
    static constexpr int TrackCount = 8;
    static constexpr int XBarCount = 3;

    PageCodeChartFields();

    std::wstring m_samples = L"*";
    std::wstring m_gridVisible = L"Yes";
    std::wstring m_style = L"Flat";
    std::uint32_t m_backColour = 0;
    std::uint16_t m_borderWidth = 1;
    std::uint32_t m_borderColour = 0;
    std::wstring m_font;
    std::wstring m_refresh = L"TRUE";
    std::wstring m_visible = L"TRUE";
    std::array<TChartTrack, TrackCount> m_tracks;
    std::int32_t m_gridDivX = 10;
    std::int32_t m_gridDivY = 5;
    std::int32_t m_labelXDiv = 0;
    std::wstring m_xScale = L"0";
    std::wstring m_clearData = L"*";
    std::wstring m_xOffset = L"0";
    std::wstring m_trackRight;
    std::wstring m_trackLeft;
    std::wstring m_labelFormat = L"%f";
    std::wstring m_labelFormatLeft = L"%f";
    std::wstring m_labelFormatRight = L"%f";
    std::wstring m_xData = L"*";
    std::int32_t m_gridDotStep = 4;
    std::int32_t m_sampleBuffer = 1000;
    std::uint32_t m_gridColour = 0xC0C0C0;
    std::uint32_t m_gridBorderColour = 0x808080;
    std::uint32_t m_labelXColour = 0xC0C0C0;
    std::array<std::wstring, XBarCount> m_xBarValues;
    std::array<std::uint32_t, XBarCount> m_xBarColours;
    std::int32_t m_rulerXBigMarks = 0;
    std::int32_t m_rulerXSmallMarks = 0;
    std::int32_t m_rulerYBigMarks = 0;
    std::int32_t m_rulerYSmallMarks = 0;
    std::wstring m_showAcquisitions = L"No";
    std::wstring m_xMin;
    std::wstring m_xMax;
    // "Scale/offset" or "Min/max".
    std::wstring m_xAxisMode = L"Scale/offset";
};

class CPageCodeChart : public CPageCodeControl<CPageCodeChart, PAGEOBJ_CHART, PageCodeChartFields> {
public:
    // Fills the empty texts (name "Chart", x label format "%f" for charts and "ss" for trends, ...), then
    // writes; only used tracks; rulers, acquisitions, x bounds and track line width, y bounds and y axis
    // mode from chart control version 2.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Track visibility and y scale and offset, the chart's reference texts and the x-bar values (constants
    // allowed), then the events.
    void TransformInTemplate(CPagePlcModule* module) override;
    // Tracks and bars the element does not name keep their values; ids outside the slots are ignored.
    // A "TRACK" or "BAR" without numeric "id" raises CXmlException. False without "EVENTS".
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    // The three time formats ("mm:ss" 1, "hh:mm" 4, "hh:mm:ss" 5); count receives 3.
    static const TChartTimeFmt* GetChartTimeFormats(int& count);
    // The code of the format of exactly that text; -1 for none.
    static std::int32_t GetChartTimeFormatValue(const std::wstring& text);

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
