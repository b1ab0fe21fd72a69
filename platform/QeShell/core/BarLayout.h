#pragma once
// The stored layout of the main frame's bars and panes, kept in the profile. The toolkit half turns the live
// layout into records (one text per pane, "key=value;key=value"), this file checks and stores them, and the
// toolkit half applies what a load gives back. A layout is kept under three sections named after the section
// the frame uses ("BarState" -> "BarState_CommandBars-Summary", "BarState_CommandBars-Bar",
// "BarState_CommandBars-DockBar"), so that resetting the layout is deleting every section whose name holds
// one of those three parts.
//
// The summary holds the layout version, the numbers of toolbars and panes and the dock sizes; "-Bar" holds
// the toolbars ("Bar0" ...), "-DockBar" the docking panes ("Pane0" ...). A load checks everything a profile
// edited by hand can break: a missing key, a count that does not match, a value outside its range, an unknown
// key, a name given twice. Any such fault rejects the whole layout; the caller then sets its default.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/Profile.h"

namespace qe::shell {
// Raised whenever the stored form changes meaning; a stored layout of another version is not applied.
inline constexpr int kBarLayoutVersion = 1;
inline constexpr std::size_t kBarLayoutMaxRecords = 256;      // toolbars or panes
inline constexpr std::size_t kBarLayoutMaxRecordChars = 2048; // one pane's text
inline constexpr std::size_t kBarLayoutMaxDockChars = 8192;   // the dock sizes
inline constexpr std::int64_t kBarLayoutMaxNumber = 1000000;  // any number in a record
inline constexpr std::wstring_view kSummarySuffix = L"_CommandBars-Summary";
inline constexpr std::wstring_view kBarSuffix = L"_CommandBars-Bar";
inline constexpr std::wstring_view kDockBarSuffix = L"_CommandBars-DockBar";

// One pane or toolbar: its fields in the order written.
struct BarRecord {
    std::vector<std::pair<std::wstring, std::wstring>> fields;
    std::wstring Name() const;
    const std::wstring* Find(std::wstring_view key) const;
    // "key=value;key=value".
    std::wstring Text() const;
};

struct BarLayout {
    int version = kBarLayoutVersion;
    std::vector<BarRecord> bars;
    std::vector<BarRecord> panes;
    // "dock_size(direction,layer,row)=size" entries, separated by "|".
    std::wstring docks;
};

// Splits and checks one record; nullopt (with the reason) when it breaks a rule.
std::optional<BarRecord> ParseBarRecord(std::wstring_view text, std::wstring* why = nullptr);
// Checks the dock sizes text.
bool CheckDockSizes(std::wstring_view text, std::wstring* why = nullptr);

// Reads the layout stored under `section`; nullopt (with the reason) when it is missing, of another version or
// broken in any way.
std::optional<BarLayout> ReadBarLayout(const IniFile& profile, std::wstring_view section, std::wstring* why = nullptr);
// Replaces the three sections in the content (what Profile::Update hands over).
void WriteBarLayout(IniFile& profile, std::wstring_view section, const BarLayout& layout);
// Deletes every section whose name holds one of the three parts (the reset of the bar layout); answers how many.
std::size_t DeleteBarLayoutSections(IniFile& profile);
// Whether a section name belongs to a stored bar layout.
bool IsBarLayoutSection(std::wstring_view name);
} // namespace qe::shell
