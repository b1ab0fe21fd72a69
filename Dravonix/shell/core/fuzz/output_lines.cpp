// Output text as external commands write it: the input is cut into pieces at 0xFF bytes and appended piece by
// piece. Whatever the cuts, the lines are those of the whole text appended at once, no line holds a CR or LF,
// and the view's updates rebuild the same lines.
#include <cstdint>
#include <string>
#include <vector>

#include "Dravonix/shell/core/OutputLines.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string_view text = qefuzz::Bytes(data, size);
    COutputLines pieces, whole;
    pieces.SetMaxLines(200);
    whole.SetMaxLines(200);
    std::wstring all;
    std::vector<std::wstring> shown;
    auto apply = [&] {
        COutputLines::Update update = pieces.TakeUpdate();
        QEFUZZ_CHECK(update.firstLine <= shown.size() || update.cleared, "an update past the shown lines");
        if (update.cleared)
            shown.clear();
        shown.resize(update.cleared ? 0 : update.firstLine);
        shown.insert(shown.end(), update.lines.begin(), update.lines.end());
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\xFF', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::wstring piece = qe::WideFromUtf8(text.substr(start, end - start));
        pieces.Append(piece);
        all += piece;
        if (all.size() % 3 == 0)
            apply();
        start = end + 1;
    }
    whole.Append(all);
    apply();
    const std::vector<std::wstring> lines = pieces.Lines();
    QEFUZZ_CHECK(lines.size() <= 200, "more lines than the limit");
    for (const std::wstring& line : lines)
        QEFUZZ_CHECK(line.find_first_of(L"\r\n") == std::wstring::npos, "a line holds a line end");
    // The limit trims at other moments when the pieces differ; compare only when it never trimmed.
    if (whole.LineCount() < 180)
        QEFUZZ_CHECK(lines == whole.Lines(), "pieces give other lines than the whole text");
    QEFUZZ_CHECK(shown == lines, "the updates rebuild other lines");
    return 0;
}
