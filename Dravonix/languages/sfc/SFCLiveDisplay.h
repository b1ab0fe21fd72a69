#pragma once
// The live display of a running chart (no toolkit): every step is watched through a state and a latch
// variable, every transition branch through its state variable and, when it has one, a latch. The target sets
// a latch when its step was active (its branch fired); the display shows it for at least 500 ms and writes it
// back FALSE, so that a step active for a single cycle is still seen. The chart's active-scheme flag is written
// back FALSE at most every 2000 ms; while it reads TRUE (or cannot be found) the marks take the running style,
// otherwise the idle style.
//
// It stands on a narrow watch interface (the IDE's watch manager behind it; a fake in the tests) and a clock in
// milliseconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CSFCGraphBlock;
class CSFCTransitionCode;

class CSfcWatchIntf {
public:
    virtual ~CSfcWatchIntf() = default;
    // Registers a watched name for the view; false when it cannot be watched.
    virtual bool AddItem(const std::wstring& name, const std::wstring& instanceRoot) = 0;
    // The view's items: their names and current boolean values.
    virtual int GetItemCount() const = 0;
    virtual bool IsMine(int index) const = 0;
    virtual std::wstring GetName(int index) const = 0;
    virtual bool GetVarState(int index) = 0;
    // Writes a boolean to the item's target variable; false when it cannot be written.
    virtual bool SetVarState(int index, bool value) = 0;
};

// One watched step or transition branch and its two variable names (latch empty: a branch without latch).
struct SfcLiveTarget {
    CSFCGraphBlock* object = nullptr;
    CSFCTransitionCode* branch = nullptr; // null for a step
    std::wstring stateName;
    std::wstring latchName;
};

class CSfcLiveDisplay {
public:
    static constexpr std::int64_t kLatchShownMs = 500;
    static constexpr std::int64_t kSchemeResetMs = 2000;

    CSfcLiveDisplay(CSfcWatchIntf& watch, std::function<std::int64_t()> clock);
    // Empties the map, then registers the flag and every target in order; a state name already registered for
    // a branch is skipped, a repeated step name or latch name stops the registration (false, with the name).
    bool Register(const std::wstring& flagName, const std::vector<SfcLiveTarget>& targets,
                  const std::wstring& instanceRoot, std::wstring* repeated = nullptr);
    // One refresh of the watch thread: values read, latches shown and written back, marks set. The objects
    // whose marks changed (each once).
    std::vector<CSFCGraphBlock*> Refresh();
    bool IsSchemeRunning() const { return m_running; }
    std::int64_t LastSchemeReset() const { return m_lastReset; }
    int EntryCount() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        bool latch = false;
        bool state = false;
        std::int64_t edge = 0;
        bool isBranch = false;
        bool hasLatch = false;
        bool shown = false;
        CSFCGraphBlock* object = nullptr;
        CSFCTransitionCode* branch = nullptr;
    };
    struct Ref {
        int which; // 0 state, 1 latch
        Entry* entry;
    };
    CSfcWatchIntf& m_watch;
    std::function<std::int64_t()> m_clock;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::unordered_map<std::wstring, Ref> m_map;
    std::wstring m_flag;
    std::int64_t m_lastReset = 0;
    bool m_running = true;
};
