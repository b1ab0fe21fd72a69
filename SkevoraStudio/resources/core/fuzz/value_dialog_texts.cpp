// What the value dialogs read from a page project: a display format text of any object (opened into the integer,
// real, X label and string format dialogs) and a chart track's variable and visibility texts; any bytes, at most
// 4096 characters. Checks that a format the dialog built and opened again builds the same text (what OK writes is
// what the next opening shows), that it stays a short printf format, and that a track's texts survive a round
// trip through the dialog's values.
#include <cstdint>
#include <memory>
#include <string>

#include "QeFuzz/FuzzSupport.h"
#include "QeHmiModel/PageCodeChart.h"
#include "SkevoraStudio/resources/core/FormatModel.h"
#include "SkevoraStudio/resources/core/TrackDefModel.h"
#include "os/Utf8.h"

namespace {
struct SilentUser : skevora::CDialogUser {
    int MessageBox(const std::wstring&, unsigned, const std::wstring&) override { return skevora::kIdOk; }
};

std::unique_ptr<skevora::CFormatModel> Make(int kind)
{
    const std::vector<std::wstring> custom{L"Temp"};
    switch (kind) {
    case 0:
        return std::make_unique<skevora::CIntFormatModel>(false, std::vector<std::wstring>{L"Colours"}, custom);
    case 1:
        return std::make_unique<skevora::CRealFormatModel>(custom);
    default:
        return std::make_unique<skevora::CXLabelFormatModel>(custom);
    }
}

// Opens the text and presses OK; the text built, or none when OK kept the dialog open.
bool Build(int kind, const std::wstring& text, std::wstring& built)
{
    SilentUser user;
    std::unique_ptr<skevora::CFormatModel> model = Make(kind);
    model->format = text;
    model->Open();
    if (!model->Ok(user))
        return false;
    built = model->format;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const std::wstring text = qe::WideFromUtf8(std::string(qefuzz::Bytes(data, size)));

    for (int kind = 0; kind < 3; ++kind) {
        std::wstring first, second;
        if (!Build(kind, text, first))
            continue;
        if (first.size() > 64)
            __builtin_trap();
        if (!Build(kind, first, second) || second != first)
            __builtin_trap();
    }
    skevora::CStringFormatModel strings;
    strings.format = text;
    strings.Open();
    strings.Ok();
    if (strings.format != L"%s" && strings.format != L"%@s")
        __builtin_trap();

    TChartTrack track;
    track.m_variable = text;
    track.m_visible = text;
    skevora::CTrackDefModel model(nullptr, nullptr, nullptr, nullptr);
    model.FromTrack(track);
    TChartTrack written;
    model.ToTrack(written);
    TChartTrack again;
    model.FromTrack(written);
    model.ToTrack(again);
    if (again.m_variable != written.m_variable || again.m_visible != written.m_visible)
        __builtin_trap();
    return 0;
}
