#include "QeDrawing/Track.h"

#include <algorithm>
#include <cmath>

#include "QeDrawing/GraphModel.h"

namespace qe::drawing {
void SampleRing::Push(const Sample& s)
{
    // x out of order, or not finite (it has no place on the axis): searches scan from now on.
    if (!std::isfinite(s.x) || (m_count > 0 && !(s.x >= Newest().x)))
        m_sorted = false;
    if (m_count < m_capacity) {
        // Not yet full: the head is 0 and the data grows as samples arrive.
        m_data.push_back(s);
        ++m_count;
        return;
    }
    m_data[m_head] = s;
    m_head = (m_head + 1) % m_capacity;
}

void SampleRing::Append(size_t count, const double* ys, const double* xs, double now)
{
    size_t i = 0;
    if (m_count < m_capacity) {
        // Not yet full: the data grows behind the newest sample (the head is 0), without the ring's index.
        const size_t direct = std::min(m_capacity - m_count, count);
        m_data.reserve(m_count + direct);
        bool sorted = m_sorted;
        bool previous = m_count > 0;
        double last = previous ? m_data.back().x : 0.0;
        for (; i < direct; ++i) {
            const double x = xs ? xs[i] : now;
            if (!std::isfinite(x) || (previous && !(x >= last)))
                sorted = false;
            m_data.push_back({x, ys[i]});
            last = x;
            previous = true;
        }
        m_count += direct;
        m_sorted = sorted;
    }
    for (; i < count; ++i)
        Push({xs ? xs[i] : now, ys[i]});
}

void SampleRing::SetCapacity(size_t capacity)
{
    const size_t keep = std::min(m_count, capacity);
    std::vector<Sample> data;
    data.reserve(keep);
    for (size_t i = m_count - keep; i < m_count; ++i)
        data.push_back(At(i));
    m_data = std::move(data);
    m_capacity = capacity;
    m_head = 0;
    m_count = keep;
}

void SampleRing::Clear()
{
    // The storage stays for the next samples (at most the capacity the owner chose).
    m_data.clear();
    m_head = 0;
    m_count = 0;
    m_sorted = true;
}

namespace {
// The first index whose sample is not `before` x: binary search in order, else a scan.
template <class Before> size_t Partition(const SampleRing& ring, bool sorted, Before before)
{
    if (!sorted) {
        for (size_t i = 0; i < ring.Size(); ++i)
            if (!before(ring.At(i).x))
                return i;
        return ring.Size();
    }
    size_t low = 0, high = ring.Size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (before(ring.At(mid).x))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}
} // namespace

size_t SampleRing::LowerBound(double x) const
{
    return Partition(*this, m_sorted, [x](double v) { return v < x; });
}

size_t SampleRing::UpperBound(double x) const
{
    return Partition(*this, m_sorted, [x](double v) { return v <= x; });
}
} // namespace qe::drawing

CTrack::CTrack(CGraphModel& graph, std::wstring name, std::wstring note, qe::COLORREF color, size_t capacity)
    : m_graph(graph), m_name(std::move(name)), m_note(std::move(note)), m_color(color), m_ring(capacity)
{}

void CTrack::AddSamples(int count, const double* values, const double* abscissas)
{
    if (count <= 0 || !values)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    const double now = abscissas ? 0.0 : m_graph.Now();
    // Of a call larger than the buffer only the last samples would stay: skip the others.
    const size_t skip = size_t(count) > m_ring.Capacity() ? size_t(count) - m_ring.Capacity() : 0;
    m_ring.Append(size_t(count) - skip, values + skip, abscissas ? abscissas + skip : nullptr, now);
    m_abscissas = abscissas != nullptr;
    m_graph.m_generation.fetch_add(1, std::memory_order_relaxed);
}

void CTrack::SetUnit(const std::wstring& unit)
{
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    m_unit = unit;
    m_graph.Changed();
}

bool CTrack::SetVScale(double valuePerDivision)
{
    if (!(valuePerDivision > 0) || !std::isfinite(valuePerDivision))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    m_vscale = valuePerDivision;
    m_graph.Changed();
    return true;
}

bool CTrack::SetOffset(double offset)
{
    if (!std::isfinite(offset))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    m_offset = offset;
    m_graph.Changed();
    return true;
}

void CTrack::SetVisible(bool visible)
{
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    m_visible = visible;
    m_graph.Changed();
}

void CTrack::SetNote(const std::wstring& note)
{
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    m_note = note;
}

void CTrack::SetUserString(const std::wstring& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    m_userString = text;
}

void CTrack::SetColor(qe::COLORREF color)
{
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    m_color = color;
    m_graph.Changed();
}

size_t CTrack::GetSampleCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    return m_ring.Size();
}

std::vector<qe::drawing::Sample> CTrack::GetSamples() const
{
    std::lock_guard<std::recursive_mutex> lock(m_graph.m_lock);
    std::vector<qe::drawing::Sample> out;
    out.reserve(m_ring.Size());
    for (size_t i = 0; i < m_ring.Size(); ++i)
        out.push_back(m_ring.At(i));
    return out;
}
