#pragma once
// A trend ("CHARTS"/"TREND"): a chart over time, with its own defaults for samples, x scale, x offset and
// x label format. It reads and writes the chart's element under the chart control version.
#include "QeHmiModel/PageCodeChart.h"

struct PageCodeTrendFields {};

class CPageCodeTrend : public CPageCodeControl<CPageCodeTrend, PAGEOBJ_TREND, PageCodeTrendFields, CPageCodeChart> {
public:
    CPageCodeTrend()
    {
        m_samples = L"1";
        m_xScale = L"*";
        m_xOffset = L"*";
        m_labelFormat = L"ss";
    }

    // Its own control version, kept for the page manager; the element follows the chart's.
    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
