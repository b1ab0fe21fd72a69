/*
 * Holds the strip chart's state: tracks with their sample rings, the visible time range, measure
 * bars, user strings and display switches. Run starts or resumes the clock; while running the view
 * follows the newest data, and Stop freezes it so that scrolling and zooming act on a stored
 * start. TakeSnapshot computes the layout and copies or thins what painting needs, and the
 * snapshot then converts between values and pixels. Tracks and time range are worked on under one
 * lock, which nested calls take again; changes are announced through Changed.
 */
#include "QeDrawing/GraphModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

using namespace qe;
using namespace qe::drawing;

namespace {
// Track colours, distinct on white and in print.
constexpr COLORREF kPalette[] = {
    RGB(0, 0, 255),   RGB(220, 0, 0),   RGB(0, 150, 0),   RGB(200, 0, 200),  RGB(0, 160, 170), RGB(230, 120, 0),
    RGB(110, 60, 20), RGB(90, 90, 90),  RGB(0, 0, 130),   RGB(140, 0, 0),    RGB(0, 90, 0),    RGB(120, 0, 160),
    RGB(0, 110, 120), RGB(170, 150, 0), RGB(255, 0, 120), RGB(80, 140, 255),
};

// Milliseconds from a steady clock, so setting the computer's time does not make samples jump.
double SystemClock()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

namespace qe::drawing {
double GraphSnapshot::XToPixel(double x) const
{
    // With the plot at 40, 500 pixels wide, and a view of 1000 starting at 100, x = 600 lies
    // halfway and gives pixel 290.
    return layout.plot.left + (x - viewStart) / Span() * layout.plot.Width();
}

double GraphSnapshot::PixelToX(double pixel) const
{
    return viewStart + (pixel - layout.plot.left) / layout.plot.Width() * Span();
}

double GraphSnapshot::ValueToPixel(const TrackView& track, double value) const
{
    // Also covers a band number the layout does not have, which would otherwise read past the
    // list.
    if (track.band < 0 || size_t(track.band) >= layout.bands.size())
        return 0;
    const CRect& band = layout.bands[size_t(track.band)];
    const double middle = (band.top + band.bottom) / 2.0;
    const double perDivision = double(band.Height()) / kVerticalDivisions;
    // Pixels grow downwards, so larger values are subtracted. In a band from 0 to 400 with offset
    // 10 and 2 per division, 14 lies two divisions of 50 pixels above the middle, at 100.
    return middle - (value - track.offset) / track.vscale * perDivision;
}
} // namespace qe::drawing

CGraphModel::CGraphModel() = default;
CGraphModel::~CGraphModel() = default;

// ---- tracks

CTrack* CGraphModel::AddTrack(const std::wstring& name, const std::wstring& note)
{
    Lock lock(m_lock);
    if (m_tracks.size() >= size_t(kMaxTracks))
        return nullptr;
    // Colours are dealt in turn and start over after the palette's sixteen. Removing a track does
    // not give its colour back until no track is left.
    const COLORREF color = kPalette[size_t(m_nextColor++) % std::size(kPalette)];
    // The model owns the track. Each one is allocated separately, so a pointer handed out stays
    // valid when the list grows, until that track is removed.
    m_tracks.push_back(std::make_unique<CTrack>(*this, name, note, color, size_t(m_dimBuffer)));
    Changed();
    return m_tracks.back().get();
}

int CGraphModel::GetTracksNo() const
{
    Lock lock(m_lock);
    return int(m_tracks.size());
}

CTrack* CGraphModel::GetTrack(int index) const
{
    Lock lock(m_lock);
    return index >= 0 && size_t(index) < m_tracks.size() ? m_tracks[size_t(index)].get() : nullptr;
}

int CGraphModel::IndexOfTrack(const CTrack* track) const
{
    Lock lock(m_lock);
    for (size_t i = 0; i < m_tracks.size(); ++i)
        if (m_tracks[i].get() == track)
            return int(i);
    return -1;
}

void CGraphModel::SelectTrack(CTrack* track)
{
    // Null is allowed and clears the selection; a track that is not in this model is ignored.
    if (track && IndexOfTrack(track) < 0)
        return;
    m_selected = track;
    Changed();
}

bool CGraphModel::RemoveTrack(CTrack* track)
{
    {
        Lock lock(m_lock);
        // Compares addresses only and never reads through the pointer, so null is simply not
        // found.
        auto it = std::find_if(m_tracks.begin(), m_tracks.end(), [&](const auto& t) { return t.get() == track; });
        if (it == m_tracks.end())
            return false;
        // The selection is dropped together with the track, or it would point to a deleted object.
        if (m_selected == track)
            m_selected = nullptr;
        m_tracks.erase(it);
        if (m_tracks.empty())
            m_nextColor = 0;
    }
    // Announced after the inner block has released the lock.
    Changed();
    return true;
}

bool CGraphModel::RemoveSelectedTrack()
{
    // The pointer is passed by value, so RemoveTrack can clear m_selected while it works.
    return m_selected && RemoveTrack(m_selected);
}

void CGraphModel::RemoveAllTracks()
{
    {
        Lock lock(m_lock);
        m_tracks.clear();
        m_selected = nullptr;
        m_nextColor = 0;
    }
    Changed();
}

// ---- settings

void CGraphModel::SetGrid(bool on)
{
    m_grid = on;
    Changed();
}

void CGraphModel::SetViewList(bool on)
{
    m_list = on;
    Changed();
}

void CGraphModel::SetViewTimeBar(bool on)
{
    m_timeBar = on;
    Changed();
}

void CGraphModel::SetViewValues(bool on)
{
    m_values = on;
    Changed();
}

void CGraphModel::SetSplit(bool on)
{
    m_split = on;
    Changed();
}

void CGraphModel::SetShowSamples(bool on)
{
    m_showSamples = on;
    Changed();
}

void CGraphModel::SetAutoArrange(bool on)
{
    m_autoArrange = on;
    Changed();
}

bool CGraphModel::SetTimeDiv(double unitsPerDivision)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(unitsPerDivision > 0) || !std::isfinite(unitsPerDivision))
        return false;
    {
        Lock lock(m_lock);
        if (!m_running) {
            // Stopped: zoom around the middle of the view.
            const double middle = m_viewStart + m_timeDiv * kHorizontalDivisions / 2;
            // Going from 100 to 50 per division with the view at 0 keeps the middle at 500 and
            // moves the start to 250. While running the start is derived from the data, so there
            // is nothing to adjust.
            m_viewStart = middle - unitsPerDivision * kHorizontalDivisions / 2;
        }
        m_timeDiv = unitsPerDivision;
    }
    Changed();
    return true;
}

bool CGraphModel::SetDimBuffer(int samples)
{
    if (samples < kMinDimBuffer || samples > kMaxDimBuffer)
        return false;
    {
        Lock lock(m_lock);
        if (samples == m_dimBuffer)
            return true; // the tracks keep their samples and their storage
        // Tracks added later take their capacity from this field, so it changes together with the
        // existing rings.
        m_dimBuffer = samples;
        for (auto& track : m_tracks)
            track->m_ring.SetCapacity(size_t(samples));
    }
    Changed();
    return true;
}

// ---- time

void CGraphModel::SetClock(Clock clock)
{
    Lock lock(m_lock);
    m_clock = std::move(clock);
    // The stored origin was read from the former clock and means nothing to the new one. Now
    // returns 0 until Run or Reset takes a new origin.
    m_clockStarted = false;
}

double CGraphModel::ClockNow() const
{
    return m_clock ? m_clock() : SystemClock();
}

void CGraphModel::StartClock()
{
    // Both callers, Run and Reset, already hold the lock.
    m_clockOrigin = ClockNow();
    m_clockStarted = true;
}

double CGraphModel::Now() const
{
    Lock lock(m_lock);
    return m_clockStarted ? ClockNow() - m_clockOrigin : 0.0;
}

void CGraphModel::Run()
{
    {
        Lock lock(m_lock);
        const bool empty =
            std::all_of(m_tracks.begin(), m_tracks.end(), [](const auto& t) { return t->m_ring.Size() == 0; });
        // After a stop with samples present the origin is kept, so new times continue after the
        // old ones; time spent stopped shows as a gap. With no samples, or no tracks at all, time
        // starts again at 0.
        if (!m_clockStarted || empty)
            StartClock();
        m_running = true;
    }
    Changed();
}

void CGraphModel::Stop()
{
    {
        Lock lock(m_lock);
        // Stores the start the view had while following, so the picture does not jump. A second
        // Stop must not do this, or it would discard the user's scrolling.
        if (m_running)
            FreezeView();
        m_running = false;
    }
    Changed();
}

void CGraphModel::Reset()
{
    {
        Lock lock(m_lock);
        for (auto& track : m_tracks)
            track->m_ring.Clear();
        // Samples and time origin go together: old samples on a new origin would overlap the new
        // ones. The running state is left as it is.
        StartClock();
        m_viewStart = 0;
        // Lets the next ShowMeasureBars place the bars anew in the new time range.
        m_barsPlaced = false;
    }
    Changed();
}

// ---- the visible x range

double CGraphModel::FollowingStart() const
{
    double first, last;
    if (!GetDataRange(first, last))
        return 0;
    const double span = m_timeDiv * kHorizontalDivisions;
    // Data shorter than the view starts at its first sample; longer data keeps the newest at the
    // right edge. With 100 per division the view spans 1000, so data from 0 to 3000 starts at 2000
    // and data from 0 to 400 at 0.
    return last - first < span ? first : last - span;
}

void CGraphModel::FreezeView()
{
    m_viewStart = FollowingStart();
}

double CGraphModel::GetViewStart() const
{
    Lock lock(m_lock);
    return m_running ? FollowingStart() : m_viewStart;
}

void CGraphModel::ScrollBy(double divisions)
{
    // A running view is derived from the data, so a scrolled start would have no effect.
    if (m_running || !std::isfinite(divisions))
        return;
    m_viewStart += divisions * m_timeDiv;
    Changed();
}

void CGraphModel::ZoomIn()
{
    // Goes through SetTimeDiv, which keeps the middle of a stopped view in place and refuses a
    // value that has shrunk to zero.
    SetTimeDiv(m_timeDiv / 2);
}

void CGraphModel::ZoomOut()
{
    SetTimeDiv(m_timeDiv * 2);
}

void CGraphModel::ZoomAll()
{
    double first, last;
    {
        Lock lock(m_lock);
        if (!GetDataRange(first, last) || !(last > first))
            return;
        // Set directly, because SetTimeDiv would shift the start around the middle. Data from 200
        // to 1200 gives 100 per division and a start of 200. A single x value has no width to fit,
        // so the view stays unchanged.
        m_timeDiv = (last - first) / kHorizontalDivisions;
        m_viewStart = first;
    }
    Changed();
}

bool CGraphModel::GetDataRange(double& first, double& last) const
{
    Lock lock(m_lock);
    // The results are written only when some track has a usable sample; on false the caller's
    // variables keep whatever they held.
    bool any = false;
    for (const auto& track : m_tracks) {
        const SampleRing& ring = track->m_ring;
        if (ring.Size() == 0)
            continue;
        // In a ring in x order the oldest and newest samples are the extremes, so no scan is
        // needed.
        double low = ring.At(0).x, high = ring.Newest().x;
        if (!ring.Sorted()) {
            // Samples whose x is not finite have no place on the axis.
            low = std::numeric_limits<double>::infinity();
            // Starts with an inverted range, so low above high after the scan means that no finite
            // x was found.
            high = -low;
            for (size_t i = 0; i < ring.Size(); ++i)
                if (std::isfinite(ring.At(i).x)) {
                    low = std::min(low, ring.At(i).x);
                    high = std::max(high, ring.At(i).x);
                }
            if (low > high)
                continue;
        }
        first = any ? std::min(first, low) : low;
        last = any ? std::max(last, high) : high;
        any = true;
    }
    return any;
}

// ---- vertical arrangement

bool CGraphModel::TrackRange(const CTrack& track, double& low, double& high) const
{
    bool any = false;
    const SampleRing& ring = track.m_ring;
    // Looks at every stored sample, not just the visible part, and skips values that are not
    // finite because FitRange could not place them.
    for (size_t i = 0; i < ring.Size(); ++i) {
        const double y = ring.At(i).y;
        if (!std::isfinite(y))
            continue;
        low = any ? std::min(low, y) : y;
        high = any ? std::max(high, y) : y;
        any = true;
    }
    return any;
}

bool CGraphModel::ArrangeTrack(CTrack* track)
{
    {
        Lock lock(m_lock);
        double low, high;
        // Membership is tested first, so an unknown or null track is never dereferenced.
        if (IndexOfTrack(track) < 0 || !TrackRange(*track, low, high))
            return false;
        const VerticalFit fit = FitRange(low, high);
        track->m_vscale = fit.valuePerDivision;
        track->m_offset = fit.offset;
    }
    Changed();
    return true;
}

void CGraphModel::ArrangeAll()
{
    {
        // ArrangeTrack and IndexOfTrack take the same lock again, so m_lock must allow one thread
        // to enter it repeatedly.
        Lock lock(m_lock);
        for (auto& track : m_tracks)
            ArrangeTrack(track.get());
    }
    ZoomAll();
}

void CGraphModel::VZoomIn()
{
    // Fewer units per division make the curve taller, so zooming in halves the scale.
    if (m_selected)
        m_selected->SetVScale(m_selected->GetVScale() / 2);
}

void CGraphModel::VZoomOut()
{
    if (m_selected)
        m_selected->SetVScale(m_selected->GetVScale() * 2);
}

void CGraphModel::VZoomAll()
{
    if (m_selected)
        ArrangeTrack(m_selected);
}

// ---- measure bars

void CGraphModel::ShowMeasureBars(bool show)
{
    // Only the first showing places the bars, at one and two thirds of the view: 300 and 600 for a
    // view from 0 to 900, each moved to the nearest sample. Hiding and showing them again keeps
    // their positions.
    if (show && !m_barsPlaced) {
        const double start = GetViewStart(), span = m_timeDiv * kHorizontalDivisions;
        m_bars[0] = SnapToSample(start + span / 3);
        m_bars[1] = SnapToSample(start + 2 * span / 3);
        m_barsPlaced = true;
    }
    m_barsShown = show;
    Changed();
}

bool CGraphModel::SetMeasureBar(int bar, double x)
{
    if ((bar != 0 && bar != 1) || !std::isfinite(x))
        return false;
    // The stored position can differ from the one asked for; without any visible samples it is x
    // itself.
    m_bars[bar] = SnapToSample(x);
    m_barsPlaced = true;
    Changed();
    return true;
}

double CGraphModel::GetMeasureBar(int bar) const
{
    return bar == 0 || bar == 1 ? m_bars[bar] : 0.0;
}

double CGraphModel::GetTimeDiff() const
{
    // The bars may be dragged past each other, so the difference is taken without its sign.
    return std::fabs(m_bars[1] - m_bars[0]);
}

double CGraphModel::SnapToSample(double x) const
{
    Lock lock(m_lock);
    double best = x, bestDistance = std::numeric_limits<double>::infinity();
    auto consider = [&](double candidate) {
        const double d = std::fabs(candidate - x);
        // A strict comparison keeps the first of two equally near samples, and a NaN distance
        // never passes it.
        if (d < bestDistance && std::isfinite(candidate)) {
            bestDistance = d;
            best = candidate;
        }
    };
    for (const auto& track : m_tracks) {
        const SampleRing& ring = track->m_ring;
        if (!track->m_visible || ring.Size() == 0)
            continue;
        if (ring.Sorted()) {
            // In x order only the samples on either side of x can be nearest. For samples at 10
            // and 20 and x = 14, the bound finds 20 at distance 6 and the one before it, 10, wins
            // with 4.
            const size_t i = ring.LowerBound(x);
            if (i < ring.Size())
                consider(ring.At(i).x);
            if (i > 0)
                consider(ring.At(i - 1).x);
        } else {
            for (size_t i = 0; i < ring.Size(); ++i)
                consider(ring.At(i).x);
        }
    }
    return best;
}

// ---- user strings

void CGraphModel::AddUserString(const std::wstring& text, int x, int y, int index)
{
    // An index already in use is overwritten, and texts beyond the limit are cut.
    m_userStrings[index] = {text.substr(0, kMaxUserStringChars), x, y};
    Changed();
}

bool CGraphModel::RemoveUserString(int index)
{
    const bool removed = m_userStrings.erase(index) != 0;
    Changed();
    return removed;
}

bool CGraphModel::SetUserString(int index, const std::wstring& text)
{
    auto it = m_userStrings.find(index);
    if (it == m_userStrings.end())
        return false;
    it->second.text = text.substr(0, kMaxUserStringChars);
    Changed();
    return true;
}

bool CGraphModel::GetUserString(int index, std::wstring& text) const
{
    auto it = m_userStrings.find(index);
    if (it == m_userStrings.end())
        return false;
    text = it->second.text;
    return true;
}

std::map<int, UserString> CGraphModel::GetUserStrings() const
{
    return m_userStrings;
}

std::wstring CGraphModel::Translate(const std::wstring& text) const
{
    if (!m_translate)
        return text;
    // The buffer starts as zeros and its last character is set to zero afterwards, so the result
    // ends inside it whatever the owner's function writes. An empty result falls back to the
    // original text.
    wchar_t buffer[256] = {};
    m_translate(text.c_str(), buffer, int(std::size(buffer)));
    buffer[std::size(buffer) - 1] = 0;
    return buffer[0] ? std::wstring(buffer) : text;
}

// ---- painting

size_t CGraphModel::VisibleCount() const
{
    return size_t(std::count_if(m_tracks.begin(), m_tracks.end(), [](const auto& t) { return t->m_visible; }));
}

GraphLayout CGraphModel::ComputeLayout(const CRect& client, int lineHeight, bool listBelow) const
{
    GraphLayout layout;
    layout.client = client;
    layout.lineHeight = std::max(8, lineHeight);
    // Parts are cut off this rectangle in turn: list, time bar, value axis. What remains becomes
    // the plot, so the order decides who gets the corners.
    CRect area = client;
    if (m_list && listBelow) {
        // One line per track and one for the headings, plus 8 pixels, but at most half the window:
        // three tracks at a line height of 16 need 72.
        const int height = std::min(client.Height() / 2, (GetTracksNo() + 1) * layout.lineHeight + 8);
        layout.list = CRect(area.left, area.bottom - height, area.right, area.bottom);
        // Leaves one free line between the chart and the list.
        area.bottom = layout.list.top - layout.lineHeight;
    } else if (m_list) {
        // A third of the width, capped by the text size: 900 pixels give 300, but at a line height
        // of 10 the cap is 220.
        const int width = std::clamp(client.Width() / 3, 0, 22 * layout.lineHeight);
        layout.list = CRect(area.right - width, area.top, area.right, area.bottom);
        area.right = layout.list.left;
    }
    if (m_timeBar) {
        layout.timeBar = CRect(area.left, area.bottom - layout.lineHeight - 6, area.right, area.bottom);
        area.bottom = layout.timeBar.top;
    }
    if (m_values) {
        layout.axis = CRect(area.left, area.top, area.left + 4 * layout.lineHeight, area.bottom);
        area.left = layout.axis.right;
    }
    layout.plot = area;
    // In a very small window the cuts can cross; the plot then becomes empty instead of having a
    // negative size.
    if (layout.plot.right < layout.plot.left)
        layout.plot.right = layout.plot.left;
    if (layout.plot.bottom < layout.plot.top)
        layout.plot.bottom = layout.plot.top;
    // The time bar was cut before the axis took its strip, so its left edge is moved to line up
    // with the plot.
    if (layout.timeBar.right > 0)
        layout.timeBar.left = layout.plot.left;
    Lock lock(m_lock);
    // At least one band remains even when every track is hidden.
    const size_t bands = m_split ? std::max<size_t>(1, VisibleCount()) : 1;
    for (size_t i = 0; i < bands; ++i) {
        // Each edge is computed from the full height, so neighbouring bands meet without gaps: 100
        // pixels in three bands give 0 to 33, 33 to 66 and 66 to 100.
        const int top = layout.plot.top + int(layout.plot.Height() * i / bands);
        const int bottom = layout.plot.top + int(layout.plot.Height() * (i + 1) / bands);
        layout.bands.emplace_back(layout.plot.left, top, layout.plot.right, bottom);
    }
    return layout;
}

GraphSnapshot CGraphModel::TakeSnapshot(const CRect& client, int lineHeight, bool listBelow) const
{
    GraphSnapshot snap;
    snap.layout = ComputeLayout(client, lineHeight, listBelow);
    snap.grid = m_grid;
    snap.list = m_list;
    snap.timeBar = m_timeBar;
    snap.values = m_values;
    snap.showSamples = m_showSamples;
    snap.split = m_split;
    snap.barsShown = m_barsShown;
    snap.bars[0] = m_bars[0];
    snap.bars[1] = m_bars[1];
    snap.userStrings = m_userStrings;
    bool abscissas = false;
    {
        Lock lock(m_lock);
        // Automatic arrangement writes scale and offset into the tracks themselves, although this
        // method is const, so they keep the values after the snapshot. It must come before the
        // loop that copies them.
        if (m_autoArrange)
            for (const auto& track : m_tracks) {
                double low, high;
                if (TrackRange(*track, low, high)) {
                    const VerticalFit fit = FitRange(low, high);
                    track->m_vscale = fit.valuePerDivision;
                    track->m_offset = fit.offset;
                }
            }
        snap.timeDiv = m_timeDiv;
        snap.viewStart = m_running ? FollowingStart() : m_viewStart;
        // Decimation returns nothing for zero columns, so a plot without width still counts as
        // one.
        const int columns = std::max(1, snap.layout.plot.Width());
        int band = 0;
        snap.tracks.reserve(m_tracks.size());
        for (const auto& track : m_tracks) {
            TrackView view;
            // A plain pointer that is good only while the track stays in the model; the other
            // fields are copies.
            view.track = track.get();
            view.name = track->m_name;
            view.unit = track->m_unit;
            view.color = track->m_color;
            view.vscale = track->m_vscale;
            view.offset = track->m_offset;
            view.visible = track->m_visible;
            view.selected = track.get() == m_selected;
            view.count = track->m_ring.Size();
            // One track with this flag, even a hidden one, switches the unit of the whole axis.
            abscissas = abscissas || track->m_abscissas;
            if (view.visible) {
                // Only visible tracks use up a band when split, in step with the count
                // ComputeLayout made bands for. Hidden tracks stay in the list but get no points.
                view.band = m_split ? band++ : 0;
                DecimateRing(track->m_ring, snap.viewStart, snap.viewStart + snap.Span(), columns, view.points);
            }
            snap.tracks.push_back(std::move(view));
        }
    }
    // Translation happens outside the lock: the function is the owner's.
    for (size_t i = 0; i < std::size(kHeaderTexts); ++i)
        snap.headers[i] = Translate(kHeaderTexts[i]);
    snap.xUnit = Translate(abscissas ? L"samples" : L"ms");
    return snap;
}
