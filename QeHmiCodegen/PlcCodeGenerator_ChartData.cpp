// The instance data of charts and trends: one block of 247 inputs for both kinds, filled from the control's
// data settings, grid, labels, bars and eight tracks; and their initialisation code, which assigns the
// indexed inputs in either declaration mode.
#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcVar.h"

namespace {

constexpr const char* kSource = "PlcCodeGenerator";

// Settings use both an empty text and * for no value.
bool IsUnset(const std::wstring& text)
{
    return text.empty() || text == L"*";
}

// Builds the name of one array element: arTrkData and 3 give arTrkData[3].
std::wstring Indexed(const wchar_t* base, int index)
{
    return std::wstring(base) + L"[" + std::to_wstring(index) + L"]";
}

} // namespace

// The rules charts and trends share: geometry, font, style, colours, the grid and the bar names.
class ChartRules {
public:
    // Keeps references and plain pointers and owns nothing, so it must not outlive the generator
    // call that creates it.
    ChartRules(CPlcCodeGenerator& generator, CPlcGeneratorData& data, CPageCodeChart* chart, CPageCodeWnd* page)
        : gen(generator), data(data), chart(chart), page(page)
    {}

    // Without m_initZero a value of 0 or less is left out of the data. Number differs for negative
    // values: -5 is skipped here but written there.
    void Positive(const std::wstring& field, long long value)
    {
        if (value > 0 || gen.m_initZero)
            data.SetValue(field, std::to_wstring(value));
    }
    void Number(const std::wstring& field, long long value)
    {
        if (value != 0 || gen.m_initZero)
            data.SetValue(field, std::to_wstring(value));
    }
    void Frame()
    {
        // Handles start at 0, so the very first one is written only with m_initZero.
        Positive(L"wHnd", chart->m_controlHandle);
        // The corners are page position plus control position, with inclusive far edges: page x
        // 100, chart x 20 and width 50 give x1 120 and x2 169. The sum is widened before adding,
        // so it cannot overflow an int.
        const long long x1 = (long long)page->m_x + chart->m_x;
        const long long y1 = (long long)page->m_y + chart->m_y;
        Positive(L"x1", x1);
        Positive(L"y1", y1);
        Positive(L"x2", x1 + chart->m_width - 1);
        Positive(L"y2", y1 + chart->m_height - 1);
        gen.SetFontProperty(data, L"pFont", chart->m_font);
        int style = 0;
        // Without a style table, or with a style it does not list, the style stays 0.
        if (gen.m_borderStyles)
            if (auto it = gen.m_borderStyles->find(chart->m_style); it != gen.m_borderStyles->end())
                style = it->second;
        if (style > 0)
            data.SetValue(L"style", style);
        else if (gen.m_initZero)
            data.SetValue(L"style", 0);
        Number(L"bordPts", chart->m_borderWidth);
        Number(L"bordCol", chart->m_borderColour);
        Number(L"backCol", chart->m_backColour);
    }
    // The label formats: false after the format service reported its error.
    bool Formats()
    {
        for (const auto& [field, base, text] : {std::tuple{L"formatLeft", 8u, &chart->m_labelFormatLeft},
                                                std::tuple{L"formatRight", 0x20u, &chart->m_labelFormatRight}}) {
            const std::wstring word = gen.GetChartFormatStr(field, base, chart, *text, page, {}, false);
            if (word.empty())
                return false;
            data.SetValue(field, word);
        }
        return true;
    }
    void Colours()
    {
        data.SetValue(L"XLabelCol", chart->m_labelXColour);
        data.SetValue(L"GridCol", chart->m_gridColour);
        data.SetValue(L"BorderGridCol", chart->m_gridBorderColour);
    }
    // Both numbers must be at least 1; the first that is not ends the generation with its own
    // error.
    bool Grid()
    {
        if (chart->m_gridDotStep < 1)
            return Fail(2335);
        data.SetValue(L"iDotStep", chart->m_gridDotStep);
        if (chart->m_sampleBuffer < 1)
            return Fail(2336);
        data.SetValue(L"iSampleBuffer", chart->m_sampleBuffer);
        return true;
    }
    bool Divisions()
    {
        // Yes writes TRUE; No writes FALSE only with m_initZero; any other text leaves the field
        // out.
        if (chart->m_gridVisible == L"Yes")
            data.SetValue(L"fGrid", L"TRUE");
        else if (chart->m_gridVisible == L"No" && gen.m_initZero)
            data.SetValue(L"fGrid", L"FALSE");
        // Both division counts must be at least 1, whereas the label division below is passed on
        // unchecked.
        if (chart->m_gridDivX < 1 || chart->m_gridDivY < 1)
            return Fail(2324);
        data.SetValue(L"iDivGridX", chart->m_gridDivX);
        data.SetValue(L"iDivGridY", chart->m_gridDivY);
        data.SetValue(L"iXLabelDiv", chart->m_labelXDiv);
        return true;
    }
    // A bar's name as an explicit string constant, escaped as every display text is; 0 without a name.
    void BarName(int k, const std::wstring& name)
    {
        const std::wstring field = Indexed(L"arTrkBarName", k);
        if (IsUnset(name)) {
            data.SetValue(field, 0);
            return;
        }
        // Escaping comes first, so the multi-byte conversion works on the escaped text.
        std::wstring value = CPlcCodeGenerator::ReplaceInvalidChars(name);
        if (gen.m_unicode)
            value = CPlcCodeGenerator::GetPlcMultiByteString(value);
        std::wstring constant;
        if (gen.GenerateExplicitString(value, constant))
            data.SetValue(field, constant);
    }
    // Returns false in all cases, so that a caller can report and leave in one statement.
    bool Fail(int code, const std::wstring& text = {})
    {
        gen.AddError(code, page, chart, text);
        return false;
    }
    // A trend's reference resolved directly: "?" + name for a variable, a constant as it stands (where
    // allowed); false after the error.
    bool Resolve(const std::wstring& text, const std::wstring& pointer, const std::wstring& type, bool constants,
                 int error, const std::wstring& errorText)
    {
        std::wstring name, hmiType;
        bool constant = false;
        if (!gen.GetVariableNameAndType(text, page, name, hmiType, constants, &constant))
            return Fail(error, errorText);
        // An empty type field name means that the input has no companion type input, and just the
        // pointer is written.
        if (!type.empty())
            data.SetValue(type, hmiType);
        data.SetValue(pointer, constant ? name : L"?" + name);
        return true;
    }

    CPlcCodeGenerator& gen;
    CPlcGeneratorData& data;
    CPageCodeChart* chart;
    CPageCodeWnd* page;
};

// Fills the inputs of one chart and stops at the first error, leaving those already written in the
// data. Most settings go through SetVariable with a fallback, while fields of the newer layout are
// written from version 2 on.
bool CPlcCodeGenerator::GenerateChartData(const std::wstring& instance, CPageCodeChart* chart, CPageCodeWnd* page)
{
    if (!chart || !page)
        return false;
    const int version = CPageCodeChart::GetVersion();
    CPlcGeneratorData* data = NewControlData(chart, page, instance);
    ChartRules r(*this, *data, chart, page);
    // Binds the data object's SetVariable to a default type of tyUndefined; an input without a
    // type field passes an empty one instead.
    auto reference = [&](const std::wstring& text, const std::wstring& pointer, const std::wstring& type,
                         bool constants, int error, const std::wstring& fallback,
                         const std::wstring& fallbackType = L"tyUndefined") {
        return data->SetVariable(text, pointer, type, constants, error, fallback, type.empty() ? L"" : fallbackType);
    };
    r.Frame();
    // A chart must name its sample count, whereas a trend without one falls back to 1.
    if (IsUnset(chart->m_samples))
        return r.Fail(2323);
    if (!reference(chart->m_samples, L"pNSamples", L"tyNSamples", true, 2323, L"0"))
        return false;
    // From version 2 on, the Min/max mode fills the same four inputs further down, so they are
    // left alone here in that mode.
    if (version < 2 || chart->m_xAxisMode == L"Scale/offset")
        if (!reference(chart->m_xScale, L"pXScale", L"tyXScaleType", true, 2326, L"0") ||
            !reference(chart->m_xOffset, L"pXOffset", L"tyXOffset", true, 2334, L"0"))
            return false;
    // A value of -1 means no built-in time format, be it an older version or a text that is none;
    // the label format then becomes a format word.
    const std::int32_t timeFormat = version >= 2 ? CPageCodeChart::GetChartTimeFormatValue(chart->m_labelFormat) : -1;
    if (timeFormat != -1) {
        data->SetValue(L"bEmbeddedXFormat", L"TRUE");
        data->SetValue(L"format", timeFormat);
    } else {
        const std::wstring word = GetChartFormatStr(L"format", 0x20, chart, chart->m_labelFormat, page, {}, false);
        if (word.empty())
            return false;
        data->SetValue(L"format", word);
    }
    if (!r.Formats())
        return false;
    if (!reference(chart->m_xData, L"pXData", L"tyXData", true, 2362, L"1"))
        return false;
    // Ends up as the smallest element count of the arrays used: x data of 500 elements with tracks
    // of 400 and 600 gives 400. The starting value is the largest 32-bit signed number, which
    // stands if nothing lowers it.
    long long sampleLimit = 2147483647;
    // A missing or constant x value has no elements and sets no limit.
    if (!IsUnset(chart->m_xData) && !CPPlcConst::IsNumericConst(chart->m_xData)) {
        // The reference above has already been resolved, so a variable missing here is a program
        // error, not a user's mistake.
        const CPlcVar* var = FindVar(chart->m_xData, page, kVarAll, true);
        if (!var) {
            ProgramError(kSource, __LINE__, L"chart x data without variable: " + chart->m_xData);
            return false;
        }
        sampleLimit = var->GetNumElems();
    }
    if (!reference(chart->m_trackLeft, L"pTrackLeft", L"tyTrackLeft", true, 2338, L"0") ||
        !reference(chart->m_trackRight, L"pTrackRight", L"tyTrackRight", true, 2339, L"0"))
        return false;
    r.Colours();
    if (!r.Grid())
        return false;
    for (int j = 0; j < PageCodeChartFields::XBarCount; ++j) {
        const std::wstring& value = chart->m_xBarValues[std::size_t(j)];
        if (!reference(value, Indexed(L"arXBars", j), Indexed(L"arXBarsType", j), true, 2337, L"0"))
            return false;
        // The colour is written only for a bar that has a value.
        if (!IsUnset(value))
            data->SetValue(Indexed(L"arXBarsCol", j), chart->m_xBarColours[std::size_t(j)]);
    }
    if (!r.Divisions())
        return false;
    if (!reference(chart->m_clearData, L"pClearVar", L"", false, 2344, L"0"))
        return false;
    // The constants are written as 0 and 1 without a variable, the 0 only with m_initZero; an
    // empty setting leaves the input out.
    if (chart->m_visible == L"FALSE") {
        if (m_initZero)
            data->SetValue(L"pVisVar", 0);
    } else if (chart->m_visible == L"TRUE") {
        data->SetValue(L"pVisVar", 1);
    } else if (!chart->m_visible.empty() && !reference(chart->m_visible, L"pVisVar", L"", false, 2345, L"0")) {
        return false;
    }
    const std::wstring& refresh = chart->m_refresh;
    // A constant cannot trigger a refresh by changing, so TRUE and FALSE are treated like a
    // missing variable and give 0.
    if (refresh == L"FALSE" || refresh == L"TRUE" || IsUnset(refresh))
        data->SetValue(L"pRefrVar", 0);
    else if (!reference(refresh, L"pRefrVar", L"", false, 2348, L"0"))
        return false;
    if (version >= 2) {
        data->SetValue(L"rulerXBigMarks", chart->m_rulerXBigMarks);
        data->SetValue(L"rulerXSmallMarks", chart->m_rulerXSmallMarks);
        data->SetValue(L"rulerYBigMarks", chart->m_rulerYBigMarks);
        data->SetValue(L"rulerYSmallMarks", chart->m_rulerYSmallMarks);
        data->SetValue(L"bShowAcquisitions", chart->m_showAcquisitions == L"Yes" ? L"TRUE" : L"FALSE");
        if (chart->m_xAxisMode == L"Min/max") {
            data->SetValue(L"XAxisMode", 1);
            // Both limits are required; this test keeps a missing one from quietly becoming the
            // fallback 0.
            if (IsUnset(chart->m_xMin) || IsUnset(chart->m_xMax))
                return r.Fail(2365);
            // The minimum travels in the scale inputs and the maximum in the offset inputs;
            // XAxisMode tells which meaning applies.
            if (!reference(chart->m_xMin, L"pXScale", L"tyXScaleType", true, 2363, L"0") ||
                !reference(chart->m_xMax, L"pXOffset", L"tyXOffset", true, 2364, L"0"))
                return false;
        } else {
            data->SetValue(L"XAxisMode", 0);
        }
    }
    for (int t = 0; t < PageCodeChartFields::TrackCount; ++t) {
        const TChartTrack& track = chart->m_tracks[std::size_t(t)];
        // Unused tracks are passed over without closing the gap, so a track keeps its own index.
        if (!track.IsUsed())
            continue;
        // Constants are refused, as a track needs a variable to read its samples from.
        if (!reference(track.m_variable, Indexed(L"arTrkData", t), Indexed(L"arTrkType", t), false, 2308, L"0"))
            return false;
        const CPlcVar* var = FindVar(track.m_variable, page, kVarAll, true);
        if (!var) {
            ProgramError(kSource, __LINE__, L"chart track without variable: " + track.m_variable);
            return false;
        }
        // Each used track can lower the limit, so the curve with the fewest elements decides.
        sampleLimit = std::min<long long>(sampleLimit, var->GetNumElems());
        r.Number(Indexed(L"arTrkCol", t), track.m_colour);
        if (version >= 2)
            data->SetValue(Indexed(L"arTrkYAxisMode", t), track.m_yAxisMode);
        // As on the x axis, one pair of inputs has two meanings: minimum and maximum in mode 1,
        // scale and offset otherwise. The errors and the fallback follow: a missing scale is 1, a
        // missing minimum 0.
        const bool minMax = version >= 2 && track.m_yAxisMode == 1;
        if (!reference(minMax ? track.m_yMin : track.m_scaleY, Indexed(L"arTrkScaleY", t),
                       Indexed(L"arTrkScaleYType", t), true, minMax ? 2366 : 2340, minMax ? L"0" : L"1") ||
            !reference(minMax ? track.m_yMax : track.m_offsetY, Indexed(L"arTrkOffset", t),
                       Indexed(L"arTrkOffsetType", t), true, minMax ? 2367 : 2341, L"0"))
            return false;
        if (track.m_labelYDiv < 1)
            return r.Fail(2342);
        data->SetValue(Indexed(L"iYLabelDiv", t), track.m_labelYDiv);
        const std::wstring visField = Indexed(L"arTrkVis", t);
        // An unset condition gives 0 with or without m_initZero; an explicit FALSE is written only
        // with it.
        if (track.m_visible == L"FALSE" || IsUnset(track.m_visible)) {
            if (m_initZero)
                data->SetValue(visField, 0);
            else if (IsUnset(track.m_visible))
                data->SetValue(visField, L"0");
        } else if (track.m_visible == L"TRUE") {
            data->SetValue(visField, 1);
        } else if (!reference(track.m_visible, visField, L"", true, 2346, L"0")) {
            return false;
        }
        if (version >= 2)
            data->SetValue(Indexed(L"arTrkLineWidth", t), track.m_lineWidth);
        for (int b = 0; b < TChartTrack::BarCount; ++b) {
            // The bars of all tracks lie in one flat array, three places to a track: track 2, bar
            // 1 is element 7. The factor has to match BarCount, or the places of neighbouring
            // tracks would run into each other.
            const int k = 3 * t + b;
            const TChartBar& bar = track.m_bars[std::size_t(b)];
            if (!reference(bar.m_value, Indexed(L"arTrkBarValue", k), Indexed(L"arTrkBarValueType", k), true, 2343,
                           L"0", L"tyString"))
                return false;
            // A bar without a value gets neither colour nor name; its value inputs hold the
            // fallbacks.
            if (!IsUnset(bar.m_value)) {
                data->SetValue(Indexed(L"arTrkBarCol", k), bar.m_colour);
                r.BarName(k, bar.m_name);
            }
        }
    }
    // Written last, since the limit is final only after all tracks have been seen.
    if (version >= 2)
        data->SetValue(L"maxNSamples", std::to_wstring(sampleLimit));
    return true;
}

// Fills the same inputs as a chart, but resolves variables through Resolve and writes the defaults
// for unset settings itself. It has no version branches and sets no sample limit. The first error
// ends it.
bool CPlcCodeGenerator::GenerateTrendData(const std::wstring& instance, CPageCodeTrend* trend, CPageCodeWnd* page)
{
    if (!trend || !page)
        return false;
    CPlcGeneratorData* data = NewControlData(trend, page, instance);
    // A trend's data keeps neither the control nor the page.
    data->SetControl(nullptr);
    data->SetPage(nullptr);
    // The rules hold the trend and the page themselves, so errors can still name both after the
    // data has let go of them.
    ChartRules r(*this, *data, trend, page);
    r.Frame();
    const std::wstring& refresh = trend->m_refresh;
    if (refresh == L"FALSE" || refresh == L"TRUE" || IsUnset(refresh))
        data->SetValue(L"pRefrVar", 0);
    else if (!r.Resolve(refresh, L"pRefrVar", L"", false, 2348, refresh))
        return false;
    // Only a variable is accepted here; a constant is reported as error 2334.
    if (IsUnset(trend->m_xOffset)) {
        data->SetValue(L"pXOffset", L"0");
        data->SetValue(L"tyXOffset", L"tyUndefined");
    } else if (!r.Resolve(trend->m_xOffset, L"pXOffset", L"tyXOffset", false, 2334, trend->m_xOffset)) {
        return false;
    }
    if (IsUnset(trend->m_samples)) {
        data->SetValue(L"pNSamples", L"1");
        // A constant is passed without a variable behind it, hence the undefined type.
        data->SetValue(L"tyNSamples", L"tyUndefined");
    } else if (CPPlcConst::IsNumericConst(trend->m_samples)) {
        data->SetValue(L"pNSamples", trend->m_samples);
        data->SetValue(L"tyNSamples", L"tyUndefined");
    } else {
        // Unlike a chart, a trend takes its sample count only as a number, so a variable name is
        // an error.
        return r.Fail(2347, trend->m_samples);
    }
    // The label format must equal one of these four texts exactly; hh.mm gives 2, and any other
    // text leaves -1 and is reported below.
    static const std::pair<const wchar_t*, int> formats[] = {{L"ss", 0}, {L"mm.ss", 1}, {L"hh.mm", 2}, {L"hh.mm.ss", 3}};
    int format = -1;
    for (const auto& [text, value] : formats)
        if (trend->m_labelFormat == text)
            format = value;
    if (format < 0)
        return r.Fail(2310, trend->m_labelFormat);
    data->SetValue(L"format", format);
    if (!r.Formats())
        return false;
    for (const auto& [text, pointer, type, error] :
         {std::tuple{&trend->m_trackLeft, L"pTrackLeft", L"tyTrackLeft", 2338},
          std::tuple{&trend->m_trackRight, L"pTrackRight", L"tyTrackRight", 2339}}) {
        // Unset lines are written out as 0 with an undefined type, regardless of m_initZero.
        if (IsUnset(*text)) {
            data->SetValue(type, L"tyUndefined");
            data->SetValue(pointer, 0);
        } else if (!r.Resolve(*text, pointer, type, true, error, *text)) {
            return false;
        }
    }
    r.Colours();
    if (!r.Grid())
        return false;
    for (int j = 0; j < PageCodeChartFields::XBarCount; ++j) {
        const std::wstring& value = trend->m_xBarValues[std::size_t(j)];
        // The unused bar's inputs are filled with defaults and its colour is left out.
        if (IsUnset(value)) {
            data->SetValue(Indexed(L"arXBars", j), 0);
            data->SetValue(Indexed(L"arXBarsType", j), L"tyUndefined");
            continue;
        }
        if (!r.Resolve(value, Indexed(L"arXBars", j), Indexed(L"arXBarsType", j), false, 2337, value))
            return false;
        data->SetValue(Indexed(L"arXBarsCol", j), trend->m_xBarColours[std::size_t(j)]);
    }
    if (!r.Divisions())
        return false;
    if (IsUnset(trend->m_xScale)) {
        data->SetValue(L"pXScale", L"0");
        data->SetValue(L"tyXScaleType", L"tyUndefined");
    } else if (!r.Resolve(trend->m_xScale, L"pXScale", L"tyXScaleType", false, 2333, trend->m_xScale)) {
        return false;
    }
    if (IsUnset(trend->m_clearData))
        data->SetValue(L"pClearVar", 0);
    else if (!r.Resolve(trend->m_clearData, L"pClearVar", L"", false, 2344, trend->m_clearData))
        return false;
    // Handles a visibility setting: TRUE gives 1, FALSE gives 0 only with m_initZero, an unset
    // text writes nothing, and other text must name a variable. False is returned only when that
    // fails.
    auto flag = [&](const std::wstring& text, const std::wstring& field, int error) {
        if (text == L"FALSE") {
            if (m_initZero)
                data->SetValue(field, 0);
        } else if (text == L"TRUE") {
            data->SetValue(field, 1);
        } else if (!IsUnset(text)) {
            return r.Resolve(text, field, L"", false, error, text);
        }
        return true;
    };
    if (!flag(trend->m_visible, L"pVisVar", 2345))
        return false;
    for (int t = 0; t < PageCodeChartFields::TrackCount; ++t) {
        const TChartTrack& track = trend->m_tracks[std::size_t(t)];
        if (!track.IsUsed())
            continue;
        // The error text counts tracks from 1, so index 0 is reported as TRACK 1.
        if (!r.Resolve(track.m_variable, Indexed(L"arTrkData", t), Indexed(L"arTrkType", t), false, 2308,
                       L"TRACK " + std::to_wstring(t + 1) + L": " + track.m_variable))
            return false;
        r.Number(Indexed(L"arTrkCol", t), track.m_colour);
        // Scale and offset follow the same pattern, and unlike the track's variable they may be
        // constants.
        for (const auto& [text, pointer, type, fallback, error] :
             {std::tuple{&track.m_scaleY, L"arTrkScaleY", L"arTrkScaleYType", 1, 2340},
              std::tuple{&track.m_offsetY, L"arTrkOffset", L"arTrkOffsetType", 1, 2341}}) {
            if (IsUnset(*text)) {
                data->SetValue(Indexed(pointer, t), fallback);
                data->SetValue(Indexed(type, t), L"tyUndefined");
            } else if (!r.Resolve(*text, Indexed(pointer, t), Indexed(type, t), true, error, *text)) {
                return false;
            }
        }
        // The label division must be at least 1 for each used track, as for charts.
        if (track.m_labelYDiv < 1)
            return r.Fail(2342);
        data->SetValue(Indexed(L"iYLabelDiv", t), track.m_labelYDiv);
        for (int b = 0; b < TChartTrack::BarCount; ++b) {
            // The same flat numbering as in a chart: track 7, bar 2 is element 23.
            const int k = 3 * t + b;
            const TChartBar& bar = track.m_bars[std::size_t(b)];
            // An unset bar value still gets the type tyString, the fallback type a chart uses for
            // it as well.
            if (IsUnset(bar.m_value)) {
                data->SetValue(Indexed(L"arTrkBarValue", k), 0);
                data->SetValue(Indexed(L"arTrkBarValueType", k), L"tyString");
                continue;
            }
            if (!r.Resolve(bar.m_value, Indexed(L"arTrkBarValue", k), Indexed(L"arTrkBarValueType", k), true, 2343,
                           bar.m_value))
                return false;
            data->SetValue(Indexed(L"arTrkBarCol", k), bar.m_colour);
            r.BarName(k, bar.m_name);
        }
        if (!flag(track.m_visible, Indexed(L"arTrkVis", t), 2346))
            return false;
    }
    return true;
}

// A chart without generated data is no error: nothing is added to the output and the result is
// true.
bool CPlcCodeGenerator::GenerateChart(std::wstring& out, const CPageCodeObj* chart)
{
    const auto* data = chart ? static_cast<const CPlcGeneratorData*>(chart->GetCodeGenData()) : nullptr;
    return !data || GenerateObjectInitialization(out, data, true);
}

namespace {

// Charts and trends share m_chartList, so each of the two callers picks its own kind from it. A
// null page adds nothing.
bool ChartsOfKind(CPlcCodeGenerator& generator, std::wstring& out, CPageCodeWnd* page, PAGEObjType kind,
                  const wchar_t* title, bool inlineMode)
{
    if (!page)
        return true;
    // The heading is left out in the inline mode; otherwise it is written even if the page has no
    // control of this kind.
    if (!inlineMode)
        out += L"\n" + CPlcCodeGenerator::Indent() + L"(* *** " + title + L" *** *)\n";
    for (CPageCodeObj* chart : page->m_chartList)
        if (chart && chart->m_kind == kind)
            generator.GenerateChart(out, chart);
    return true;
}

} // namespace

bool CPlcCodeGenerator::GenerateCharts(std::wstring& out, CPageCodeWnd* page)
{
    return ChartsOfKind(*this, out, page, PAGEOBJ_CHART, L"Charts", m_inlineDeclaration);
}

bool CPlcCodeGenerator::GenerateTrends(std::wstring& out, CPageCodeWnd* page)
{
    return ChartsOfKind(*this, out, page, PAGEOBJ_TREND, L"Trends", m_inlineDeclaration);
}
