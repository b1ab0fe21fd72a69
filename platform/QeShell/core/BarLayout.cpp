/*
 * Reads, checks and writes the bar and pane layout in a profile. ReadBarLayout goes from the
 * summary section (version, counts, dock sizes) to the two record sections and turns each text
 * into a BarRecord with ParseBarRecord; the first fault ends the read with nullopt and its reason
 * in `why`. WriteBarLayout stores the same form with BarRecord::Text but checks nothing itself, so
 * a faulty layout is refused at the next read.
 */
#include "QeShell/core/BarLayout.h"

#include <algorithm>
#include <cwchar>
#include <set>

#include "os/NoCase.h"

namespace qe::shell {
namespace {
// The keys a pane record may hold; "name" is required, "caption" is never stored (captions follow the
// program's language, not the profile).
constexpr std::wstring_view kNumberKeys[] = {L"state",  L"dir",    L"layer",  L"row",   L"pos",  L"prop",
                                             L"bestw",  L"besth",  L"minw",   L"minh",  L"maxw", L"maxh",
                                             L"floatx", L"floaty", L"floatw", L"floath"};

// The reason is optional. Functions that return an optional use the comma form, `Fail(...),
// std::nullopt`, since the false answer would not do there.
bool Fail(std::wstring* why, std::wstring text)
{
    if (why)
        *why = std::move(text);
    return false;
}

bool ParseNumber(std::wstring_view text, std::int64_t min, std::int64_t max, std::int64_t& out)
{
    // Twelve characters hold the widest values allowed (4294967295 has ten, -1000000 eight) and
    // keep wcstoll from overflowing, so no errno check is needed.
    if (text.empty() || text.size() > 12)
        return false;
    std::wstring copy(text);
    wchar_t* end = nullptr;
    long long n = std::wcstoll(copy.c_str(), &end, 10);
    // The whole text must be the number: "12x" stops at x and is refused.
    if (end == copy.c_str() || *end != 0 || n < min || n > max)
        return false;
    out = n;
    return true;
}

std::wstring Joined(std::wstring_view section, std::wstring_view suffix)
{
    return std::wstring(section) + std::wstring(suffix);
}

// `names` is shared by the toolbar and the pane call, so a name may occur once in the whole
// layout. On a fault `out` may already hold the earlier records; ReadBarLayout then drops the
// layout.
bool ReadRecords(const IniFile& profile, const std::wstring& section, std::wstring_view prefix, std::int64_t count,
                 std::vector<BarRecord>& out, std::set<std::wstring>& names, std::wstring* why)
{
    for (std::int64_t i = 0; i < count; ++i) {
        std::wstring key = std::wstring(prefix) + std::to_wstring(i);
        const std::wstring* text = profile.FindValue(section, key);
        if (!text)
            return Fail(why, section + L": " + key + L" is missing");
        std::wstring reason;
        std::optional<BarRecord> record = ParseBarRecord(*text, &reason);
        if (!record)
            return Fail(why, section + L": " + key + L": " + reason);
        if (!names.insert(record->Name()).second)
            return Fail(why, section + L": " + key + L" names " + record->Name() + L" a second time");
        out.push_back(std::move(*record));
    }
    // Keys beyond the count mean the summary and the records were not written together.
    if (const IniFile::Section* s = profile.FindSection(section); s && std::int64_t(s->entries.size()) != count)
        return Fail(why, section + L" holds " + std::to_wstring(s->entries.size()) + L" records, the summary says " +
                             std::to_wstring(count));
    return true;
}
} // namespace

std::wstring BarRecord::Name() const
{
    const std::wstring* name = Find(L"name");
    return name ? *name : std::wstring();
}

// The pointer goes into `fields` and lasts until they change; null when the key is absent.
const std::wstring* BarRecord::Find(std::wstring_view key) const
{
    for (const auto& f : fields)
        if (f.first == key)
            return &f.second;
    return nullptr;
}

// The counterpart of ParseBarRecord: nothing is escaped, so a key or value holding ";" would be
// read back as two fields.
std::wstring BarRecord::Text() const
{
    std::wstring text;
    for (const auto& f : fields) {
        if (!text.empty())
            text += L';';
        text += f.first + L'=' + f.second;
    }
    return text;
}

std::optional<BarRecord> ParseBarRecord(std::wstring_view text, std::wstring* why)
{
    if (text.size() > kBarLayoutMaxRecordChars)
        return Fail(why, L"the record is too long"), std::nullopt;
    BarRecord record;
    std::set<std::wstring, std::less<>> seen;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(L';', pos);
        std::wstring_view field =
            text.substr(pos, end == std::wstring_view::npos ? std::wstring_view::npos : end - pos);
        // In "name=a;dir=4" the first field ends at 6 and pos becomes 7; the second finds no ";"
        // and pos becomes 12, the size, which ends the loop.
        pos = end == std::wstring_view::npos ? text.size() : end + 1;
        // A trailing ";" or ";;" gives an empty field, which is allowed.
        if (field.empty())
            continue;
        std::size_t eq = field.find(L'=');
        if (eq == std::wstring_view::npos)
            return Fail(why, L"\"" + std::wstring(field) + L"\" is no key=value"), std::nullopt;
        std::wstring key(field.substr(0, eq));
        std::wstring value(field.substr(eq + 1));
        // Refused because Find would answer the first of the two and hide the second.
        if (!seen.insert(key).second)
            return Fail(why, L"the key " + key + L" is given twice"), std::nullopt;
        if (key == L"name") {
            // Names are ours ("pane59433", "dockResources", "bar5223"): letters, digits, "_" and "-".
            bool plain = !value.empty() && value.size() <= 64 && std::all_of(value.begin(), value.end(), [](wchar_t c) {
                return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
                       c == L'-';
            });
            if (!plain)
                return Fail(why, L"the name \"" + value + L"\" is not a pane name"), std::nullopt;
        } else if (std::find(std::begin(kNumberKeys), std::end(kNumberKeys), key) != std::end(kNumberKeys)) {
            std::int64_t n = 0;
            // state takes the full unsigned 32-bit range and no negative value; the other numbers
            // lie between -1000000 and 1000000.
            bool ok = key == L"state" ? ParseNumber(value, 0, UINT32_MAX, n)
                                      : ParseNumber(value, -kBarLayoutMaxNumber, kBarLayoutMaxNumber, n);
            if (!ok)
                return Fail(why, L"the value of " + key + L" (\"" + value + L"\") is out of range"), std::nullopt;
        } else {
            return Fail(why, L"unknown key \"" + key + L"\""), std::nullopt;
        }
        // Moved only after the checks, which still need key and value; the text is stored as read,
        // so Text gives the numbers back unchanged.
        record.fields.emplace_back(std::move(key), std::move(value));
    }
    if (!record.Find(L"name"))
        return Fail(why, L"the record has no name"), std::nullopt;
    return record;
}

// Only checks: the text itself is what the layout keeps. An empty text passes, as a layout without
// dock sizes.
bool CheckDockSizes(std::wstring_view text, std::wstring* why)
{
    if (text.size() > kBarLayoutMaxDockChars)
        return Fail(why, L"the dock sizes are too long");
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(L'|', pos);
        std::wstring_view part = text.substr(pos, end == std::wstring_view::npos ? std::wstring_view::npos : end - pos);
        pos = end == std::wstring_view::npos ? text.size() : end + 1;
        if (part.empty())
            continue;
        // dock_size(d,l,r)=n
        constexpr std::wstring_view head = L"dock_size(";
        // For "dock_size(4,0,1)=250" the head takes 10 characters and close is 15, so inner is
        // "4,0,1" and the size starts at 17. As the head holds no ")", close is not less than 10
        // once both tests pass, and the subtraction below cannot wrap.
        std::size_t close = part.find(L")=");
        if (!part.starts_with(head) || close == std::wstring_view::npos)
            return Fail(why, L"\"" + std::wstring(part) + L"\" is no dock size");
        std::wstring_view inner = part.substr(head.size(), close - head.size());
        std::int64_t n = 0;
        int numbers = 0;
        std::size_t p = 0;
        // `<=` so that a trailing comma counts: in "4,0,1," p reaches 6, the size, and the empty
        // fourth number is refused. With `<` the loop would end there with three numbers and
        // accept the text.
        while (p <= inner.size()) {
            std::size_t comma = inner.find(L',', p);
            std::wstring_view num =
                inner.substr(p, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - p);
            if (!ParseNumber(num, 0, kBarLayoutMaxNumber, n))
                return Fail(why, L"\"" + std::wstring(part) + L"\" has a bad dock position");
            ++numbers;
            if (comma == std::wstring_view::npos)
                break;
            p = comma + 1;
        }
        if (numbers != 3 || !ParseNumber(part.substr(close + 2), 0, kBarLayoutMaxNumber, n))
            return Fail(why, L"\"" + std::wstring(part) + L"\" is no dock size");
    }
    return true;
}

std::optional<BarLayout> ReadBarLayout(const IniFile& profile, std::wstring_view section, std::wstring* why)
{
    const std::wstring summary = Joined(section, kSummarySuffix);
    if (!profile.FindSection(summary))
        return Fail(why, L"no stored layout"), std::nullopt;
    std::int64_t version = 0, bars = 0, panes = 0;
    auto number = [&](std::wstring_view key, std::int64_t max, std::int64_t& out) {
        const std::wstring* text = profile.FindValue(summary, key);
        return text && ParseNumber(*text, 0, max, out);
    };
    // Tested before the other keys, whose meaning is fixed only for this version.
    if (!number(L"Version", kBarLayoutMaxNumber, version) || version != kBarLayoutVersion)
        return Fail(why, L"the stored layout is of another version"), std::nullopt;
    if (!number(L"Bars", kBarLayoutMaxRecords, bars) || !number(L"Panes", kBarLayoutMaxRecords, panes))
        return Fail(why, L"the summary's counts are missing or out of range"), std::nullopt;
    BarLayout layout;
    layout.version = static_cast<int>(version);
    const std::wstring* docks = profile.FindValue(summary, L"Docks");
    // CheckDockSizes has already put its reason into `why`; only a missing key needs one here.
    if (!docks || !CheckDockSizes(*docks, why))
        return docks ? std::nullopt : (Fail(why, L"the dock sizes are missing"), std::nullopt);
    layout.docks = *docks;
    std::set<std::wstring> names;
    if (!ReadRecords(profile, Joined(section, kBarSuffix), L"Bar", bars, layout.bars, names, why) ||
        !ReadRecords(profile, Joined(section, kDockBarSuffix), L"Pane", panes, layout.panes, names, why))
        return std::nullopt;
    return layout;
}

void WriteBarLayout(IniFile& profile, std::wstring_view section, const BarLayout& layout)
{
    const std::wstring summary = Joined(section, kSummarySuffix);
    const std::wstring barSection = Joined(section, kBarSuffix);
    const std::wstring paneSection = Joined(section, kDockBarSuffix);
    // Without this, records left from a longer layout would stay: writing three bars over eight
    // would leave Bar3 to Bar7, eight entries against a count of 3, and the next read would refuse
    // the layout.
    for (const std::wstring& s : {summary, barSection, paneSection})
        profile.DeleteSection(s);
    profile.SetValue(summary, L"Version", std::to_wstring(layout.version));
    profile.SetValue(summary, L"Bars", std::to_wstring(layout.bars.size()));
    profile.SetValue(summary, L"Panes", std::to_wstring(layout.panes.size()));
    profile.SetValue(summary, L"Docks", layout.docks);
    for (std::size_t i = 0; i < layout.bars.size(); ++i)
        profile.SetValue(barSection, L"Bar" + std::to_wstring(i), layout.bars[i].Text());
    for (std::size_t i = 0; i < layout.panes.size(); ++i)
        profile.SetValue(paneSection, L"Pane" + std::to_wstring(i), layout.panes[i].Text());
}

bool IsBarLayoutSection(std::wstring_view name)
{
    // The parts are looked for anywhere in the name, not just at its end, so sections with
    // something after the suffix belong too.
    return name.find(kSummarySuffix) != std::wstring_view::npos || name.find(kBarSuffix) != std::wstring_view::npos ||
           name.find(kDockBarSuffix) != std::wstring_view::npos;
}

std::size_t DeleteBarLayoutSections(IniFile& profile)
{
    std::size_t count = 0;
    for (const std::wstring& name : profile.SectionNames())
        if (IsBarLayoutSection(name) && profile.DeleteSection(name))
            ++count;
    return count;
}
} // namespace qe::shell
