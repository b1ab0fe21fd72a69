/*
 * Decides what the oscilloscope windows and their settings dialogs do, with the hardware, clock
 * and drawing reached through objects handed in. For the target-sampled trace, a poll notification
 * either posts progress or starts a read-out, which plans blocks, reads them under a lock, decodes
 * 4-byte slots into doubles and passes them to the graph. For the dialogs, graph values become
 * texts, the edited texts are compared with freshly formatted ones, and entries that parse and lie
 * in range are written back. Change detection therefore relies on the same formatting being used
 * in both directions.
 */
#include "Dravonix/debugwin/core/GraphRules.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

#include "QeDrawing/GraphModel.h"
#include "QeDrawing/Track.h"

namespace scope {

// ---- the IDE-sampled oscilloscope

CPeriodFilter::CPeriodFilter(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] {
            using namespace std::chrono;
            return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
        };
}

// Cycles at 0, 100 and 200 ms give averages of 0, 40 and 64, so the value climbs towards the true
// period over several cycles. After Restart the next cycle only records its time and sets the
// average back to 0, which keeps the gap across a pause out of the filter.
void CPeriodFilter::OnCycle()
{
    const double now = m_clock();
    if (m_hasPrevious)
        m_average += 0.4 * ((now - m_previous) - m_average);
    else
        m_average = 0;
    m_previous = now;
    m_hasPrevious = true;
}

bool CAcquisitionFlags::Pause()
{
    if (m_paused)
        return false;
    m_paused = true;
    return true;
}

// Takes effect only from the running state: a paused scope stays paused and the call answers
// false, in line with StopEnabled, which is false in that state.
bool CAcquisitionFlags::Stop()
{
    if (m_paused)
        return false;
    m_paused = m_stopped = true;
    return true;
}

bool CAcquisitionFlags::Restart()
{
    // Read before the flags are cleared, since the answer tells the caller whether samples must be
    // dropped.
    const bool wasStopped = m_stopped;
    m_paused = m_stopped = false;
    return wasStopped;
}

std::wstring Trim(const std::wstring& text)
{
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    const auto last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::wstring TrackUserString(const std::wstring& name, const std::wstring& scope)
{
    return name + L"|" + scope + L" ";
}

std::pair<std::wstring, std::wstring> SplitTrackUserString(const std::wstring& text)
{
    // The first bar separates the parts, so a scope may contain further bars. The blank that
    // TrackUserString appends is removed by the trimming.
    const auto bar = text.find(L'|');
    if (bar == std::wstring::npos)
        return {Trim(text), L""};
    return {Trim(text.substr(0, bar)), Trim(text.substr(bar + 1))};
}

EventReaction ReactionToEvent(unsigned event)
{
    switch (event) {
    case 5:
        return EventReaction::CloseProject;
    case 7:
    case 21:
        return EventReaction::OpenProject;
    case 10:
    case 11:
    case 19:
    case 24:
    case 42:
        return EventReaction::StopControl;
    case 12:
    case 20:
    case 25:
    case 43:
    case 49:
        return EventReaction::Reattach;
    case 48:
        return EventReaction::CheckOnly;
    default:
        return EventReaction::None;
    }
}

std::wstring PlcStatusQuestion(int status)
{
    switch (status) {
    case 1:
        return L"No PLC application running on the target.\nProceed anyway ?";
    case 2:
        return L"PLC application on the target is currently halted.\nProceed anyway ?";
    case 3:
        return L"PLC application on the target is currently halted.\nProject could be different from the PLC "
               L"application on the target device.\nProceed anyway ?";
    case 4:
        return L"Project is different from the PLC application currently executing on the target device.\n"
               L"Proceed anyway ?";
    default:
        return {};
    }
}

// ---- the target-sampled graphic trigger

std::vector<ReadBlock> PlanReadBlocks(std::uint32_t samples, std::uint32_t packetSize)
{
    std::vector<ReadBlock> blocks;
    // Rounding down to a multiple of 4 keeps a sample from being split over two blocks. With 100
    // samples and a packet size of 242, the packet becomes 240 and the 400 bytes give two blocks:
    // offset 0 with 60 elements and offset 240 with 40.
    const std::uint32_t packet = packetSize & ~3u;
    // A packet of 0 must leave here, because the loop below advances by it and would never end.
    if (samples == 0 || packet == 0)
        return blocks;
    // Held in 64 bits because samples * 4 can exceed 32 bits, and a wrapped total would plan too
    // few blocks.
    const std::uint64_t total = std::uint64_t(samples) * 4;
    for (std::uint64_t offset = 0; offset < total; offset += packet) {
        const std::uint64_t bytes = std::min<std::uint64_t>(total - offset, packet);
        blocks.push_back({std::uint32_t(offset), int(bytes / 4)});
    }
    return blocks;
}

// The results 9 and 10 are decoded directly by DecodeSamples, while 15 is refused there and goes
// through m_ops.Convert in ReadOut.
int SampleType(int type)
{
    switch (type) {
    case 16: // LREAL: sampled as REAL
        return 15;
    case 12: // LINT: sampled as DINT
        return 9;
    case 13: // ULINT, LWORD: sampled as UDINT
    case 14:
        return 10;
    default:
        return type;
    }
}

// Handles the end of the task before looking at m_busy, so that notification is never dropped.
// Other notifications that arrive while one is still being handled are ignored, which prevents a
// second read-out from starting inside the first.
void CTraceReadOut::OnPollNotify(std::uintptr_t wParam, const PollReport& report)
{
    if (wParam == 0 || !report.hasTask) {
        m_ops.DeleteTask();
        m_busy = false;
        return;
    }
    if (m_busy)
        return;
    m_busy = true;
    if (!report.done) {
        // State 1 reports that the index moved since the last notification, state 0 that it stood
        // still. m_lastIndex is updated only on a move, so it holds the index last posted as
        // progress.
        if (report.lastIndex != m_lastIndex) {
            m_ops.PostState(1, report.lastIndex);
            m_lastIndex = report.lastIndex;
        } else {
            m_ops.PostState(0, report.lastIndex);
        }
        m_busy = false;
        return;
    }
    ReadOut(report);
    m_busy = false;
}

// Fills raw from its start with the item's samples, each block landing at its own offset, so raw
// must already hold n * 4 bytes. The first block that fails on all its tries abandons the rest,
// and raw is then only partly filled.
bool CTraceReadOut::ReadItem(const TraceItem& item, std::uint32_t n, std::uint32_t packet,
                             std::vector<std::uint8_t>& raw)
{
    // One lock for all the blocks of a variable, released exactly once whatever happens.
    m_ops.Lock();
    bool ok = true;
    for (const ReadBlock& block : PlanReadBlocks(n, packet)) {
        bool read = false;
        // Each block gets up to kTries attempts of its own, so a single failed transfer does not
        // cost the whole trace.
        for (int attempt = 0; attempt < kTries && !read; ++attempt)
            read = m_ops.ReadBlock(item.bufferAddress + block.offset, raw.data() + block.offset, block.elements);
        if (!read) {
            ok = false;
            break;
        }
    }
    m_ops.Unlock();
    return ok;
}

namespace {
// Each sample occupies a 4-byte slot whatever its type, and only the first sizeof(T) bytes of it
// are used, so T may not be wider than 4 bytes. On a little-endian host the slot FE FF 00 00 gives
// -2 as int16 and 65534 as uint16. Copying with memcpy avoids any demand on the alignment of raw.
template <class T> void DecodeAs(const std::uint8_t* raw, std::uint32_t n, double* out)
{
    for (std::uint32_t i = 0; i < n; ++i) {
        T value;
        std::memcpy(&value, raw + std::size_t(i) * 4, sizeof(T));
        out[i] = double(value);
    }
}
} // namespace

bool DecodeSamples(int type, const std::uint8_t* raw, std::uint32_t n, double* out)
{
    switch (type) {
    case 1: // BOOL: the whole first byte
        for (std::uint32_t i = 0; i < n; ++i)
            out[i] = raw[std::size_t(i) * 4] ? 1.0 : 0.0;
        return true;
    case 2: DecodeAs<std::int8_t>(raw, n, out); return true;
    case 3:
    case 4: DecodeAs<std::uint8_t>(raw, n, out); return true;
    case 5: DecodeAs<std::int16_t>(raw, n, out); return true;
    case 6:
    case 7: DecodeAs<std::uint16_t>(raw, n, out); return true;
    case 9: DecodeAs<std::int32_t>(raw, n, out); return true;
    case 10:
    case 11:
    case 20:
    case 21: DecodeAs<std::uint32_t>(raw, n, out); return true;
    // Nothing has been written to out at this point, so the caller must fill all n values itself.
    default: return false;
    }
}

bool CTraceReadOut::ReadOut(const PollReport& report)
{
    m_ops.UninstallPatch();
    m_ops.PostState(2, report.lastIndex);
    // Every return below this line has to hide the wait display again.
    m_ops.ShowWait(true);
    // Arming lasts for one read-out: the flag is cleared even if a later check ends this one
    // early.
    if (m_armed) {
        m_ops.PostState(2, report.hasTask ? m_samples : 0);
        m_armed = false;
    }
    if (!m_ops.HasComm()) {
        m_ops.ShowWait(false);
        return false;
    }
    const std::uint32_t n = m_samples;
    // A sample count that was never chosen, or one the patch cannot hold, reads nothing.
    if (n == 0 || n > m_ops.MaxSamples()) {
        // SetSampleCount has not been called while m_samples still has its initial 0xFFFFFFFF,
        // which the comparison with MaxSamples is meant to catch.
        m_ops.ShowWait(false);
        m_ops.InternalError(L"a read-out without a valid sample count");
        return false;
    }
    // The buffers stay from one read-out to the next.
    std::vector<std::uint8_t>& raw = m_raw;
    std::vector<double>& values = m_values;
    std::vector<double>& abscissas = m_abscissas;
    try {
        // Sized before any item is read, since ReadItem and DecodeSamples write through plain
        // pointers without checking bounds.
        raw.resize(std::size_t(n) * 4 + 4);
        values.resize(n);
        abscissas.resize(n);
    } catch (const std::bad_alloc&) {
        m_ops.ShowWait(false);
        m_ops.InternalError(L"no memory for the trace's samples");
        return false;
    }
    m_ops.SetDimBuffer(int(n));
    // The abscissas are sample numbers from 0 to n - 1, not times, and all tracks share them.
    for (std::uint32_t i = 0; i < n; ++i)
        abscissas[i] = double(i);
    const std::uint32_t packet = m_ops.MaxPacketSize() & ~3u;
    for (const TraceItem& item : m_items) {
        // Items without a track or a usable buffer address are passed over without counting as a
        // failure.
        if (!item.track || item.bufferAddress == 0 || item.bufferAddress == 0xFFFFFFFF)
            continue;
        // One unreadable item ends the whole read-out: the graph is reset and the remaining items
        // are not read.
        if (!ReadItem(item, n, packet, raw)) {
            m_ops.ResetPatch();
            m_ops.ShowWait(false);
            m_ops.ResetGraph();
            m_ops.ShowReadError();
            return false;
        }
        const int type = SampleType(item.type);
        if (!DecodeSamples(type, raw.data(), n, values.data()))
            for (std::uint32_t i = 0; i < n; ++i) {
                // Convert expects eight bytes, but a slot has only four, so the upper half stays
                // zero.
                std::uint8_t bytes[8] = {};
                std::memcpy(bytes, raw.data() + std::size_t(i) * 4, 4);
                values[i] = m_ops.Convert(type, bytes);
            }
        m_ops.AddSamples(item.track, int(n), values.data(), abscissas.data());
    }
    m_ops.ResetPatch();
    m_ops.ShowWait(false);
    // Arranging happens once, after a successful read-out. It stays pending when a read-out fails
    // and must be requested again through SetArrangeAfterRead.
    if (m_arrange) {
        m_ops.ArrangeAll();
        m_arrange = false;
    }
    return true;
}

// ---- the settings dialogs

int RowsInUse(int tracks, bool sync)
{
    // With 9 tracks the sync dialog uses no row at all, whereas the async dialog with 25 tracks
    // uses the first 20.
    if (tracks < 0)
        return 0;
    if (sync)
        return tracks > kSyncRows ? 0 : tracks;
    return std::min(tracks, kAsyncRows);
}

// %g keeps six significant digits, so 1234567.8 becomes 1.23457e+06. Comparing these texts rather
// than the doubles means a value the user did not edit is not seen as changed.
std::wstring FormatG(double value)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%g", value);
    return text;
}

namespace {
std::optional<double> ParseReal(const std::wstring& text)
{
    const std::wstring t = Trim(text);
    if (t.empty())
        return std::nullopt;
    wchar_t* end = nullptr;
    const double value = std::wcstod(t.c_str(), &end);
    // The whole trimmed text must be a number, so 1.5x is refused, and so are inf, nan and entries
    // that overflow to infinity.
    if (!end || *end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> ParseInteger(const std::wstring& text)
{
    const std::wstring t = Trim(text);
    if (t.empty())
        return std::nullopt;
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long long value = std::wcstoll(t.c_str(), &end, 10);
    if (!end || *end || errno == ERANGE)
        return std::nullopt;
    return value;
}
} // namespace

RowTexts RowFromTrack(const CTrack& track)
{
    return {track.Unit(), FormatG(track.GetVScale()), FormatG(track.GetOffset()), !track.GetVisible()};
}

bool RowChanged(const RowTexts& row, const CTrack& track)
{
    // hide is the opposite of visible, so equal values mean that the row differs from the track.
    return row.unit != track.Unit() || row.scale != FormatG(track.GetVScale()) ||
           row.offset != FormatG(track.GetOffset()) || row.hide == track.GetVisible();
}

void ApplyRow(const RowTexts& row, CTrack& track)
{
    track.SetUnit(row.unit);
    // An entry that does not parse, or a scale of 0, leaves the track's present value in place
    // without any message.
    if (const auto scale = ParseReal(row.scale); scale && *scale != 0)
        track.SetVScale(*scale);
    if (const auto offset = ParseReal(row.offset))
        track.SetOffset(*offset);
    track.SetVisible(!row.hide);
}

GeneralTexts AsyncGeneral(const CGraphModel& graph, unsigned refreshRate)
{
    GeneralTexts t;
    t.grid = graph.GetGrid();
    t.timeBar = graph.GetViewTimeBar();
    t.list = graph.GetViewList();
    t.hscale = FormatG(graph.GetTimeDiv());
    // Only the low 16 bits are shown. The rates accepted by ApplyAsyncGeneral stay below 20000 and
    // fit.
    t.polling = std::to_wstring(int(std::uint16_t(refreshRate)));
    t.buffer = std::to_wstring(graph.GetDimBuffer());
    return t;
}

bool AsyncGeneralChanged(const GeneralTexts& texts, const CGraphModel& graph, unsigned refreshRate)
{
    const GeneralTexts now = AsyncGeneral(graph, refreshRate);
    return texts.grid != now.grid || texts.timeBar != now.timeBar || texts.list != now.list ||
           texts.hscale != now.hscale || texts.polling != now.polling || texts.buffer != now.buffer;
}

namespace {
void ApplyCommon(const GeneralTexts& texts, CGraphModel& graph)
{
    graph.SetGrid(texts.grid);
    graph.SetViewList(texts.list);
    graph.SetViewTimeBar(texts.timeBar);
    if (const auto scale = ParseReal(texts.hscale); scale && *scale != 0)
        graph.SetTimeDiv(*scale);
}
} // namespace

std::optional<unsigned> ApplyAsyncGeneral(const GeneralTexts& texts, CGraphModel& graph)
{
    ApplyCommon(texts, graph);
    // Both limits are exclusive, giving 501 to 99999 for the buffer and 1 to 19999 for the rate.
    // An entry outside them is ignored and does not stop the other from being applied.
    if (const auto buffer = ParseInteger(texts.buffer); buffer && *buffer > 500 && *buffer < 100000)
        graph.SetDimBuffer(int(*buffer));
    if (const auto rate = ParseInteger(texts.polling); rate && *rate > 0 && *rate < 20000)
        return unsigned(*rate);
    return std::nullopt;
}

GeneralTexts SyncGeneral(const CGraphModel& graph, bool copiesVariables, std::uint32_t counter)
{
    GeneralTexts t;
    t.grid = graph.GetGrid();
    t.timeBar = graph.GetViewTimeBar();
    t.list = graph.GetViewList();
    t.hscale = FormatG(graph.GetTimeDiv());
    t.buffer = std::to_wstring(copiesVariables ? int(counter) : 0);
    return t;
}

// The counter is printed as a signed int here and in SyncGeneral, so 0xFFFFFFFF reads -1 on both
// sides and does not look like an edit.
bool SyncGeneralChanged(const GeneralTexts& texts, const CGraphModel& graph, std::uint32_t counterNow)
{
    return texts.grid != graph.GetGrid() || texts.timeBar != graph.GetViewTimeBar() ||
           texts.list != graph.GetViewList() || texts.hscale != FormatG(graph.GetTimeDiv()) ||
           texts.buffer != std::to_wstring(int(counterNow));
}

std::optional<std::uint32_t> ApplySyncGeneral(const GeneralTexts& texts, CGraphModel& graph, std::uint32_t maximum)
{
    ApplyCommon(texts, graph);
    const auto count = ParseInteger(texts.buffer);
    if (!count)
        return std::nullopt;
    // Taken as unsigned: a negative entry is a huge count, so it becomes the maximum.
    const std::uint32_t asUnsigned = std::uint32_t(*count);
    // Checked on the 64-bit value, because the cast above keeps only the low 32 bits. With a
    // maximum of 1000, the entry 200 gives 200, while 1500 and -1 both give 1000.
    if (*count < 0 || *count > 0xFFFFFFFFll)
        return maximum;
    return std::min(asUnsigned, maximum);
}

int CSettingsRules::Rows() const
{
    return RowsInUse(m_graph.GetTracksNo(), m_sync);
}

CTrack* CSettingsRules::Track(int row) const
{
    // The row is checked against Rows() and not against the track count, so tracks the dialog does
    // not show cannot be reached.
    return row >= 0 && row < Rows() ? m_graph.GetTrack(row) : nullptr;
}

bool CSettingsRules::RowChanged(int row, const RowTexts& texts) const
{
    const CTrack* track = Track(row);
    // The qualifier is needed because the member of the same name hides the free function.
    return track && scope::RowChanged(texts, *track);
}

void CSettingsRules::ApplyRows(const std::vector<RowTexts>& rows)
{
    // Stops at the shorter of the two lists, and tracks whose texts are unchanged are not written
    // at all.
    for (int row = 0; row < Rows() && row < int(rows.size()); ++row)
        if (CTrack* track = Track(row); track && scope::RowChanged(rows[std::size_t(row)], *track))
            ApplyRow(rows[std::size_t(row)], *track);
}

} // namespace scope
