#pragma once
// The oscilloscopes without a toolkit.
//  - the IDE-sampled oscilloscope: the sample period filter (an injectable clock), the pause/stop/restart flags
//    with their commands' states, the track's user string that lets a track register again, and the reaction
//    to project events;
//  - the target-sampled graphic trigger: the read-out planner, the decoder of a sample, and the view's answer
//    to its polling task (progress, or reading every buffer in blocks), over a narrow interface of the patch,
//    the communication manager and the graph;
//  - the settings dialogs: rows in use, change detection and Apply of the track rows and the general settings.
// The windows are Dravonix/debugwin/gui/GraphicView.h and GraphSettingsDlg.h.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CGraphModel;
class CTrack;

namespace scope {

// ---- the IDE-sampled oscilloscope

// The average time between two watch cycles in milliseconds: 0 after the first cycle, then an exponential
// filter of weight 0.4.
class CPeriodFilter {
public:
    using Clock = std::function<double()>; // milliseconds of a steady clock
    explicit CPeriodFilter(Clock clock = {});
    void OnCycle();
    double Average() const { return m_average; }
    void Restart() { m_hasPrevious = false; }

private:
    Clock m_clock;
    double m_average = 0;
    double m_previous = 0;
    bool m_hasPrevious = false;
};

// Running (neither flag), paused, or stopped (both flags).
class CAcquisitionFlags {
public:
    bool IsPaused() const { return m_paused; }
    bool IsStopped() const { return m_stopped; }
    bool IsRunning() const { return !m_paused && !m_stopped; }
    // True when the control must stop now.
    bool Pause();
    bool Stop();
    // The control runs again; true when it must also clear its samples (it was stopped).
    bool Restart();
    void Set(bool paused, bool stopped)
    {
        m_paused = paused;
        m_stopped = stopped;
    }
    // Commands 32871 (restart), 32810 (pause), 32857 (stop).
    bool RestartEnabled(bool tracks) const { return tracks; }
    bool RestartPressed(bool watchPaused) const { return IsRunning() && !watchPaused; }
    bool PauseEnabled(bool tracks) const { return tracks && !(m_paused && m_stopped); }
    bool PausePressed() const { return m_paused && !m_stopped; }
    bool StopEnabled(bool tracks) const { return tracks && !(m_paused && !m_stopped); }
    bool StopPressed() const { return m_paused && m_stopped; }

private:
    bool m_paused = false;
    bool m_stopped = false;
};

// "name|scope " of a track, and back (both parts trimmed).
std::wstring TrackUserString(const std::wstring& name, const std::wstring& scope);
std::pair<std::wstring, std::wstring> SplitTrackUserString(const std::wstring& text);
std::wstring Trim(const std::wstring& text);

enum class EventReaction { None, CloseProject, OpenProject, StopControl, Reattach, CheckOnly };
// What the oscilloscope does at a project event; every reaction but None also sets the check-status flag.
EventReaction ReactionToEvent(unsigned event);

// The question asked before the first variable when the PLC's state is not the project's (a status of
// CWatchManager::CheckPlcStatus); empty for a status that ends the add without asking.
std::wstring PlcStatusQuestion(int status);

// ---- the target-sampled graphic trigger

struct ReadBlock {
    std::uint32_t offset = 0; // bytes from the buffer's start
    int elements = 0;         // 4-byte elements
};
// The blocks of n 4-byte samples at a packet size (its two lowest bits cleared); none for n 0 or a packet
// under 4 bytes.
std::vector<ReadBlock> PlanReadBlocks(std::uint32_t samples, std::uint32_t packetSize);
// The type a sample of a variable is decoded as: the patch stores REAL for real sources and DINT/UDINT for
// the others (64-bit integers included).
int SampleType(int type);
// The samples of an integer or BOOL type (4 bytes each, as the patch stores them, in the host's order) as
// numbers, the way the watch manager converts one value; false for the other types (REAL goes through the
// communication manager's float conversion).
bool DecodeSamples(int type, const std::uint8_t* raw, std::uint32_t n, double* out);

struct TraceItem {
    std::uint32_t address = 0;
    std::uint32_t bufferAddress = 0; // 0xFFFFFFFF when the patch does not know the variable, 0 before mapping
    CTrack* track = nullptr;
    int type = 0;
    std::wstring name;
};

// What the read-out needs of the patch, the communication manager and the graph.
class CTraceOps {
public:
    virtual ~CTraceOps() = default;
    virtual bool HasComm() = 0;
    virtual std::uint32_t MaxPacketSize() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Reads `elements` 4-byte elements at the target address into the buffer.
    virtual bool ReadBlock(std::uint32_t address, std::uint8_t* buffer, int elements) = 0;
    // A sample's 4 bytes (followed by 4 zero bytes) as a number of the type.
    virtual double Convert(int type, const std::uint8_t* bytes) = 0;
    virtual std::uint32_t MaxSamples() = 0;
    virtual void UninstallPatch() = 0;
    virtual void ResetPatch() = 0;
    // To the frame's state box (WM_APP_TRIGGERSTATE).
    virtual void PostState(int state, std::uint32_t counter) = 0;
    virtual void ShowWait(bool show) = 0;
    // "Acquisition data error" (1755) with an error icon; an internal error report for anything else.
    virtual void ShowReadError() = 0;
    virtual void InternalError(const wchar_t* what) = 0;
    virtual void ResetGraph() = 0;
    virtual void SetDimBuffer(int samples) = 0;
    virtual void AddSamples(CTrack* track, int count, const double* values, const double* abscissas) = 0;
    // Arranges all tracks and refreshes the scale texts.
    virtual void ArrangeAll() = 0;
    // Stops and deletes the polling task.
    virtual void DeleteTask() = 0;
};

// What the polling task reported last.
struct PollReport {
    bool hasTask = false;
    bool done = false;
    std::uint16_t lastIndex = 0;
};

class CTraceReadOut {
public:
    static constexpr int kTries = 3;
    explicit CTraceReadOut(CTraceOps& ops) : m_ops(ops) {}

    std::vector<TraceItem>& Items() { return m_items; }
    const std::vector<TraceItem>& Items() const { return m_items; }
    bool IsArmed() const { return m_armed; }
    void SetArmed(bool armed) { m_armed = armed; }
    bool IsBusy() const { return m_busy; }
    std::uint32_t LastIndex() const { return m_lastIndex; }
    void SetLastIndex(std::uint32_t index) { m_lastIndex = index; }
    std::uint32_t SampleCount() const { return m_samples; }
    void SetSampleCount(std::uint32_t samples) { m_samples = samples; }
    bool ArrangeAfterRead() const { return m_arrange; }
    void SetArrangeAfterRead(bool on) { m_arrange = on; }

    // The polling task's notification (wParam 0: the task ended without news).
    void OnPollNotify(std::uintptr_t wParam, const PollReport& report);
    // Reads every item's buffer and hands the samples to the graph; false when a block failed.
    bool ReadOut(const PollReport& report);

private:
    bool ReadItem(const TraceItem& item, std::uint32_t n, std::uint32_t packet, std::vector<std::uint8_t>& raw);

    CTraceOps& m_ops;
    std::vector<TraceItem> m_items;
    bool m_armed = false;
    bool m_busy = false;
    bool m_arrange = true;
    std::uint32_t m_lastIndex = 0;
    std::uint32_t m_samples = 0xFFFFFFFF;
    std::vector<std::uint8_t> m_raw;
    std::vector<double> m_values, m_abscissas;
};

// ---- the settings dialogs

inline constexpr int kAsyncRows = 20;
inline constexpr int kSyncRows = 8;
// The track rows a dialog fills, changes and applies: the async dialog the first 20, the sync dialog all of
// them up to 8 and none with more.
int RowsInUse(int tracks, bool sync);

struct RowTexts {
    std::wstring unit, scale, offset;
    bool hide = false;
};
std::wstring FormatG(double value);
RowTexts RowFromTrack(const CTrack& track);
bool RowChanged(const RowTexts& row, const CTrack& track);
// Unit; scale when it parses and is not 0; offset when it parses; visibility.
void ApplyRow(const RowTexts& row, CTrack& track);

struct GeneralTexts {
    bool grid = false, timeBar = false, list = false;
    std::wstring hscale, polling, buffer;
};
// The async dialog: polling rate of the watch manager and the graph's buffer size.
GeneralTexts AsyncGeneral(const CGraphModel& graph, unsigned refreshRate);
bool AsyncGeneralChanged(const GeneralTexts& texts, const CGraphModel& graph, unsigned refreshRate);
// Sets the graph's settings; answers the refresh rate to give the watch manager (when 0 < rate < 20000). The
// buffer size is taken when 500 < size < 100000.
std::optional<unsigned> ApplyAsyncGeneral(const GeneralTexts& texts, CGraphModel& graph);
// The sync dialog: the sample count (0 when the patch copies no variable).
GeneralTexts SyncGeneral(const CGraphModel& graph, bool copiesVariables, std::uint32_t counter);
bool SyncGeneralChanged(const GeneralTexts& texts, const CGraphModel& graph, std::uint32_t counterNow);
// Sets the graph's settings; answers the sample count to write (the entry taken as unsigned, at most the
// maximum), nothing when the entry is no number.
std::optional<std::uint32_t> ApplySyncGeneral(const GeneralTexts& texts, CGraphModel& graph, std::uint32_t maximum);

// The toolkit's view of the rows and the general controls, for the dialogs' change detection and Apply.
class CSettingsRules {
public:
    CSettingsRules(CGraphModel& graph, bool sync) : m_graph(graph), m_sync(sync) {}
    int Rows() const;
    // Row i of the graph (the first rows in use).
    CTrack* Track(int row) const;
    bool RowChanged(int row, const RowTexts& texts) const;
    // Applies every changed row of `rows`; rows beyond those in use are not touched.
    void ApplyRows(const std::vector<RowTexts>& rows);

private:
    CGraphModel& m_graph;
    bool m_sync;
};

} // namespace scope
