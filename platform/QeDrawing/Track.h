#pragma once
// One track of the strip chart: a named series of samples (x, y) kept in a ring buffer of the graph's buffer
// size, with its display values (unit, value per division, offset, visibility), its note and its user string.
// Tracks belong to their graph (CGraphModel); AddSamples may be called from any thread and takes the
// graph's store lock itself.
#include <cstddef>
#include <string>
#include <vector>

#include "os/Gdi.h"

class CGraphModel;

namespace qe::drawing {

struct Sample {
    double x = 0;
    double y = 0;
};

// Fixed-capacity ring of samples, oldest first by logical index. Not locked: its owner locks.
class SampleRing {
public:
    explicit SampleRing(size_t capacity) : m_capacity(capacity) {}
    size_t Size() const { return m_count; }
    size_t Capacity() const { return m_capacity; }
    // The i-th sample from the oldest.
    const Sample& At(size_t i) const { return m_data[(m_head + i) % m_capacity]; }
    const Sample& Newest() const { return At(m_count - 1); }
    // Appends; when full the oldest sample goes.
    void Push(const Sample& s);
    // Appends a block: the value ys[i] at xs[i] (at `now` without xs), as Push one after the other would.
    void Append(size_t count, const double* ys, const double* xs, double now);
    // Keeps the newest min(size, capacity) samples.
    void SetCapacity(size_t capacity);
    void Clear();
    // Whether every x so far is at least the one before (x found by binary search then).
    bool Sorted() const { return m_sorted; }
    // Index of the first sample whose x is not below `x` (Size() when none); by a scan when not sorted.
    size_t LowerBound(double x) const;
    // Index of the first sample whose x is above `x` (Size() when none); by a scan when not sorted.
    size_t UpperBound(double x) const;

private:
    std::vector<Sample> m_data;
    size_t m_capacity;
    size_t m_head = 0;
    size_t m_count = 0;
    bool m_sorted = true;
};
} // namespace qe::drawing

class CTrack {
public:
    CTrack(CGraphModel& graph, std::wstring name, std::wstring note, qe::COLORREF color, size_t capacity);
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;

    // Appends n samples. Without abscissas each sample's x is the graph's clock (milliseconds since Run or
    // Reset); with them x is the abscissa. Of one call larger than the buffer only the last samples stay.
    // Safe from any thread: takes the graph's store lock.
    void AddSamples(int count, const double* values, const double* abscissas = nullptr);

    const std::wstring& Name() const { return m_name; }
    const std::wstring& Unit() const { return m_unit; }
    void SetUnit(const std::wstring& unit);
    // Value per vertical division; 0, negative and non-finite values are refused (false).
    double GetVScale() const { return m_vscale; }
    bool SetVScale(double valuePerDivision);
    // The value at the centre line of the track's band; non-finite values are refused (false).
    double GetOffset() const { return m_offset; }
    bool SetOffset(double offset);
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool visible);
    // The note (the owner keeps the debug scope here).
    const std::wstring& GetNote() const { return m_note; }
    void SetNote(const std::wstring& note);
    // Free text of the owner, kept exactly as given.
    const std::wstring& GetUserString() const { return m_userString; }
    void SetUserString(const std::wstring& text);
    qe::COLORREF GetColor() const { return m_color; }
    void SetColor(qe::COLORREF color);
    // Samples held now (locks).
    size_t GetSampleCount() const;
    // A copy of the samples, oldest first (locks).
    std::vector<qe::drawing::Sample> GetSamples() const;

private:
    friend class CGraphModel;
    CGraphModel& m_graph;
    std::wstring m_name;
    std::wstring m_note;
    std::wstring m_unit;
    std::wstring m_userString;
    qe::COLORREF m_color;
    double m_vscale = 1.0;
    double m_offset = 0.0;
    bool m_visible = true;
    bool m_abscissas = false;       // the last samples came with abscissas
    qe::drawing::SampleRing m_ring; // guarded by the graph's store lock
};
