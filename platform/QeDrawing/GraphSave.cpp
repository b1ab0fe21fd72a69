// The ".oscx" writer (format in OSCX.md).
#include <string>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeDrawing/GraphModel.h"

using namespace qe::drawing;
namespace xml = qe::xml;

namespace {
// One track's values as Save writes them, held by value so that writing touches neither the track
// nor its lock. Save fills it by position, so the order of members must match the braces there;
// two swapped strings would still compile.
struct TrackCopy {
    std::wstring name, unit, note, userString;
    double vscale, offset;
    bool visible;
    qe::COLORREF color;
    std::vector<Sample> samples;
};

// Goes through ShortestText like the sample lines, so that all doubles in the file share one
// number form.
void SetNumber(pugi::xml_node node, const char* name, double value)
{
    node.append_attribute(name).set_value(ShortestText(value).c_str());
}

void SetFlag(pugi::xml_node node, const char* name, bool value)
{
    node.append_attribute(name).set_value(value ? "1" : "0");
}

// Red comes first whatever the byte order inside the value: red 255, green 128, blue 0 gives
// #FF8000.
std::wstring ColorText(qe::COLORREF c)
{
    // Holds the hash sign, six hex digits and the terminator.
    wchar_t text[8];
    std::swprintf(text, 8, L"#%02X%02X%02X", qe::GetRValue(c), qe::GetGValue(c), qe::GetBValue(c));
    return text;
}

// "x y" per line, oldest first.
std::string SampleText(const std::vector<Sample>& samples)
{
    std::string text;
    // Sixteen bytes a sample is an estimate; longer numbers just make the string grow.
    text.reserve(samples.size() * 16 + 1);
    text += '\n';
    for (const Sample& s : samples) {
        text += ShortestText(s.x);
        text += ' ';
        text += ShortestText(s.y);
        text += '\n';
    }
    return text;
}
} // namespace

bool CGraphModel::Save(const std::wstring& path, std::wstring* error) const
{
    // Copy under the lock, write without it: the watch thread goes on meanwhile.
    std::vector<TrackCopy> tracks;
    double viewStart;
    {
        Lock lock(m_lock);
        // While running, the view follows the samples, so its start is worked out under the same
        // lock as the copies and fits them.
        viewStart = m_running ? FollowingStart() : m_viewStart;
        // GetSamples takes the store lock again for each track, which works only because that
        // mutex is recursive.
        for (const auto& t : m_tracks)
            tracks.push_back({t->m_name, t->m_unit, t->m_note, t->m_userString, t->m_vscale, t->m_offset, t->m_visible,
                              t->m_color, t->GetSamples()});
    }

    pugi::xml_document document;
    xml::AppendProcessingInstruction(document, L"xml", L"version=\"1.0\" encoding=\"UTF-8\"");
    pugi::xml_node root = document.append_child("oscilloscope");
    root.append_attribute("version").set_value("1");
    pugi::xml_node settings = root.append_child("settings");
    SetFlag(settings, "grid", m_grid);
    SetFlag(settings, "list", m_list);
    SetFlag(settings, "timeBar", m_timeBar);
    SetFlag(settings, "values", m_values);
    SetFlag(settings, "split", m_split);
    SetFlag(settings, "samples", m_showSamples);
    SetNumber(settings, "timeDiv", m_timeDiv);
    settings.append_attribute("dimBuffer").set_value(m_dimBuffer);
    SetNumber(settings, "viewStart", viewStart);
    pugi::xml_node bars = root.append_child("measureBars");
    SetFlag(bars, "shown", m_barsShown);
    SetNumber(bars, "x1", m_bars[0]);
    SetNumber(bars, "x2", m_bars[1]);
    pugi::xml_node strings = root.append_child("userStrings");
    for (const auto& [index, s] : m_userStrings) {
        pugi::xml_node node = xml::AppendElement(strings, L"userString", s.text);
        node.append_attribute("index").set_value(index);
        node.append_attribute("x").set_value(s.x);
        node.append_attribute("y").set_value(s.y);
    }
    pugi::xml_node list = root.append_child("tracks");
    for (const TrackCopy& t : tracks) {
        pugi::xml_node track = list.append_child("track");
        SetNumber(track, "vScale", t.vscale);
        SetNumber(track, "offset", t.offset);
        SetFlag(track, "visible", t.visible);
        xml::AppendAttribute(track, "color", ColorText(t.color));
        xml::AppendElement(track, L"name", t.name);
        xml::AppendElement(track, L"unit", t.unit);
        xml::AppendElement(track, L"note", t.note);
        xml::AppendElement(track, L"userString", t.userString);
        pugi::xml_node samples = track.append_child("samples");
        samples.append_attribute("count").set_value(static_cast<unsigned long long>(t.samples.size()));
        // An empty track keeps its samples element with count 0 and no text; SampleText would
        // otherwise add a lone newline.
        if (!t.samples.empty())
            samples.append_child(pugi::node_pcdata).set_value(SampleText(t.samples).c_str());
    }
    std::wstring reason;
    if (xml::SaveDocument(document, path, true, XmlEncoding::Utf8, reason))
        return true;
    // The caller may pass null, and its string changes only on failure.
    if (error)
        *error = reason;
    return false;
}
