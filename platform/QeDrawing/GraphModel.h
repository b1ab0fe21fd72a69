#pragma once
// The strip chart without its window: tracks, settings, the clock, the visible x range with its zooms,
// the vertical arrangement of the tracks, measure bars, user strings, translation of the chart's own texts,
// the store lock and the paint snapshot. CQeGraphNControl (gui/) is this model in a window; tests drive the
// model directly.
//
// Units. x is in the axis unit: milliseconds of the graph's clock for samples appended without abscissas
// ("ms/div"), the abscissa otherwise (the sample index for the target-sampled trace: "samples/div"). The
// time division is x units per division, kHorizontalDivisions divisions across the plot. A track's value
// per division and offset place it in its band: the offset is the value on the band's middle line, and
// kVerticalDivisions divisions span the band.
//
// Threads. The store lock is recursive. LockTimer/UnlockTimer take it around a batch of AddSamples calls
// (each call takes it too); the repaint takes it only to build its snapshot, so the samples of one batch
// appear together, and drawing happens without the lock. Every other call belongs to the UI thread (or the
// one thread that owns the model), but takes the lock where it touches what the writer touches.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QeDrawing/Axis.h"
#include "QeDrawing/Decimate.h"
#include "QeDrawing/Track.h"
#include "os/Gdi.h"

// What the owner of the control hears. Every other interaction is the control's own.
class CQeGraphNEventIntf {
public:
    virtual ~CQeGraphNEventIntf() = default;
    // A variable name dropped on the control (dropped text, or the text of a variable's drag).
    virtual void OnNameDropped(const std::wstring& name) { (void)name; }
    // A key pressed while the control has the focus, as a virtual-key number (VK_DELETE 0x2E).
    virtual void OnKeyDown(int virtualKey) { (void)virtualKey; }
    // The user changed the horizontal scale (wheel, keys).
    virtual void OnScaleChanged() {}
    // The user moved a measure bar.
    virtual void OnMeasureChanged() {}
};

namespace qe::drawing {
// A line of text over the plot. x and y are the preferred position of its left top corner, in pixels from
// the plot's left top corner; lines are drawn in index order, and a line that would overlap the one
// above it moves down below it.
struct UserString {
    std::wstring text;
    int x = 0;
    int y = 0;
};

// Where the parts of the chart lie in a window of the given size.
struct GraphLayout {
    CRect client;
    CRect plot;               // the curves, grid and user strings
    CRect axis;               // the values of the vertical axis, left of the plot (empty when not shown)
    CRect timeBar;            // the x values, under the plot (empty when not shown)
    CRect list;               // the track list, right of the plot (empty when not shown)
    std::vector<CRect> bands; // one per visible track when split, else one for all
    int lineHeight = 16;      // a text line of the list and the bars
};

// The chart's own texts (track-list headers, axis units) before translation.
inline constexpr const wchar_t* kHeaderTexts[] = {L"Name", L"Unit", L"Value/div", L"Offset"};

struct TrackView {
    const CTrack* track = nullptr;
    std::wstring name;
    std::wstring unit;
    COLORREF color = 0;
    double vscale = 1;
    double offset = 0;
    bool visible = true;
    bool selected = false;
    size_t count = 0;                // samples held
    int band = -1;                   // index into the layout's bands; -1 when hidden
    std::vector<ColumnPoint> points; // the visible samples, decimated to the plot's columns
};

// What a repaint draws: copied under the lock, drawn without it.
struct GraphSnapshot {
    GraphLayout layout;
    bool grid = true, list = true, timeBar = true, values = true, showSamples = false, split = false;
    double timeDiv = 500;
    double viewStart = 0; // x at the plot's left edge
    std::wstring xUnit;   // translated "ms" or "samples"
    std::wstring headers[4];
    std::vector<TrackView> tracks;
    std::map<int, UserString> userStrings;
    bool barsShown = false;
    double bars[2] = {0, 0};
    // Device pixels per screen pixel (user-string positions are screen pixels; a printout scales them).
    double pixelScale = 1;

    double Span() const { return timeDiv * kHorizontalDivisions; }
    // Pixel column of x, and back (plot coordinates of the layout).
    double XToPixel(double x) const;
    double PixelToX(double pixel) const;
    // Pixel row of a track's value in its band.
    double ValueToPixel(const TrackView& track, double value) const;
};
} // namespace qe::drawing

class CGraphModel {
public:
    using TranslateFunc = int (*)(const wchar_t* text, wchar_t* buffer, int size);
    // Milliseconds on a steady clock; the model measures from Run or Reset.
    using Clock = std::function<double()>;
    static constexpr int kMinDimBuffer = 1;
    static constexpr int kMaxDimBuffer = 10'000'000;
    static constexpr int kDefaultDimBuffer = 10'000;
    static constexpr int kMaxTracks = 256;
    static constexpr size_t kMaxUserStringChars = 1024;

    CGraphModel();
    virtual ~CGraphModel();
    CGraphModel(const CGraphModel&) = delete;
    CGraphModel& operator=(const CGraphModel&) = delete;

    void SetEventSink(CQeGraphNEventIntf* sink) { m_sink = sink; }
    CQeGraphNEventIntf* GetEventSink() const { return m_sink; }

    // ---- tracks
    // A new track with the next colour of the palette; null past kMaxTracks.
    CTrack* AddTrack(const std::wstring& name, const std::wstring& note = {});
    int GetTracksNo() const;
    CTrack* GetTrack(int index) const;
    int IndexOfTrack(const CTrack* track) const;
    CTrack* GetSelectedTrack() const { return m_selected; }
    // Null or a track of this graph.
    void SelectTrack(CTrack* track);
    // The pointer is dangling afterwards. False when the track is not one of ours.
    bool RemoveTrack(CTrack* track);
    bool RemoveSelectedTrack();
    void RemoveAllTracks();

    // ---- settings
    bool GetGrid() const { return m_grid; }
    void SetGrid(bool on);
    bool GetViewList() const { return m_list; }
    void SetViewList(bool on);
    bool GetViewTimeBar() const { return m_timeBar; }
    void SetViewTimeBar(bool on);
    // The values on the vertical axis.
    bool GetViewValues() const { return m_values; }
    void SetViewValues(bool on);
    // Each visible track in a band of its own, or all in one.
    bool GetSplit() const { return m_split; }
    void SetSplit(bool on);
    // Marks on the samples.
    bool GetShowSamples() const { return m_showSamples; }
    void SetShowSamples(bool on);
    // Arrange the tracks vertically at every repaint.
    bool GetAutoArrange() const { return m_autoArrange; }
    void SetAutoArrange(bool on);
    // x units per division (500 at creation); 0, negative and non-finite values are refused.
    double GetTimeDiv() const { return m_timeDiv; }
    bool SetTimeDiv(double unitsPerDivision);
    // Samples kept per track. A change keeps the newest samples; values outside
    // [kMinDimBuffer, kMaxDimBuffer] are refused (false).
    int GetDimBuffer() const { return m_dimBuffer; }
    bool SetDimBuffer(int samples);

    // ---- time
    // A steady clock of the tests' choice (null: the system's steady clock).
    void SetClock(Clock clock);
    // Milliseconds since the clock was started (0 before).
    double Now() const;
    // Runs: the view follows the newest sample. The clock starts when it was not started, or when no
    // track holds a sample (a pause keeps the time going, so that x stays in order).
    void Run();
    // Stops: the view stays where it is while samples keep arriving; the user may scroll and zoom.
    void Stop();
    bool IsRunning() const { return m_running; }
    // Clears every sample and restarts the clock.
    void Reset();

    // ---- the visible x range
    // x at the plot's left edge now (running: following the newest sample).
    double GetViewStart() const;
    // Moves the view by a number of divisions (stops following while stopped only).
    void ScrollBy(double divisions);
    // Halve, double, or fit the time division to the whole x range of the samples.
    void ZoomIn();
    void ZoomOut();
    void ZoomAll();
    // The smallest and largest x over every track's samples; false without samples.
    bool GetDataRange(double& first, double& last) const;

    // ---- vertical arrangement (value per division and offset of the tracks)
    // Fits each track's minimum and maximum into its band with a 1-2-5 value per division; then fits x.
    void ArrangeAll();
    // Fits one track; false without finite samples.
    bool ArrangeTrack(CTrack* track);
    // The selected track only: halve or double its value per division, or arrange it.
    void VZoomIn();
    void VZoomOut();
    void VZoomAll();

    // ---- measure bars (bar 0 and 1)
    void ShowMeasureBars(bool show);
    bool GetMeasureBarsShown() const { return m_barsShown; }
    // Sets the bar to the sample nearest to x (x itself without samples). False for another bar number
    // or a non-finite x.
    bool SetMeasureBar(int bar, double x);
    double GetMeasureBar(int bar) const;
    // |x2 - x1| in the axis unit: the time difference (ms) or the distance (samples).
    double GetTimeDiff() const;
    double GetDistance() const { return GetTimeDiff(); }
    // The x of the sample nearest to x over the visible tracks; x itself without samples.
    double SnapToSample(double x) const;

    // ---- user strings
    // Sets the string of the index (added or replaced). Texts longer than kMaxUserStringChars are cut.
    void AddUserString(const std::wstring& text, int x, int y, int index);
    bool RemoveUserString(int index);
    bool SetUserString(int index, const std::wstring& text);
    bool GetUserString(int index, std::wstring& text) const;
    std::map<int, qe::drawing::UserString> GetUserStrings() const;

    // ---- translation of the chart's own texts
    void SetTranslateFunc(TranslateFunc function) { m_translate = function; }
    std::wstring Translate(const std::wstring& text) const;

    // ---- the store lock
    void LockTimer() { m_lock.lock(); }
    void UnlockTimer() { m_lock.unlock(); }

    // ---- painting
    // Grows with every append: a repaint timer compares it to decide whether anything new arrived.
    unsigned long long GetGeneration() const { return m_generation.load(std::memory_order_relaxed); }
    // The layout of a client area: lineHeight is the height of a text line of the device. listBelow puts
    // the track list under the time bar across the whole width (the printed page), when the list is shown.
    qe::drawing::GraphLayout ComputeLayout(const qe::CRect& client, int lineHeight, bool listBelow = false) const;
    // What a repaint of the client area draws (takes the lock while copying).
    qe::drawing::GraphSnapshot TakeSnapshot(const qe::CRect& client, int lineHeight, bool listBelow = false) const;

    // ---- saving
    // Writes the ".oscx" file through a temporary file and a rename. False (with the reason) when it
    // cannot be written; an existing file is then left as it was.
    bool Save(const std::wstring& path, std::wstring* error = nullptr) const;

protected:
    // A setting, a track or the view changed: the window repaints.
    virtual void Changed() {}

private:
    friend class CTrack;
    using Lock = std::lock_guard<std::recursive_mutex>;
    double ClockNow() const;
    void StartClock();
    // The view start while running: the newest x minus the span, not before the oldest x.
    double FollowingStart() const;
    // Freezes the view where it is now (before zooming or scrolling while stopped).
    void FreezeView();
    size_t VisibleCount() const;
    bool TrackRange(const CTrack& track, double& low, double& high) const;

    mutable std::recursive_mutex m_lock;
    std::atomic<unsigned long long> m_generation{0}; // counts appends, so that a timer repaints on news only
    std::vector<std::unique_ptr<CTrack>> m_tracks;   // guarded by m_lock
    CTrack* m_selected = nullptr;
    CQeGraphNEventIntf* m_sink = nullptr;
    TranslateFunc m_translate = nullptr;
    Clock m_clock;
    double m_clockOrigin = 0;
    bool m_clockStarted = false;
    bool m_running = false;
    bool m_grid = true, m_list = true, m_timeBar = true, m_values = false, m_split = false;
    bool m_showSamples = false, m_autoArrange = false;
    double m_timeDiv = 500;
    int m_dimBuffer = kDefaultDimBuffer;
    double m_viewStart = 0; // while stopped
    bool m_barsShown = false;
    bool m_barsPlaced = false;
    double m_bars[2] = {0, 0};
    std::map<int, qe::drawing::UserString> m_userStrings;
    int m_nextColor = 0;
};
