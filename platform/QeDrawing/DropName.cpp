/*
 * Takes a name from dropped data, preferring its text over the resolver's answer, and accepts it
 * only after trimming and checking.
 */
#include "QeDrawing/DropName.h"

#include <cwctype>

namespace qe::drawing {
namespace {
std::wstring Trimmed(const std::wstring& text)
{
    size_t b = 0, e = text.size();
    while (b < e && std::iswspace(text[b]))
        ++b;
    while (e > b && std::iswspace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}
} // namespace

std::optional<std::wstring> DroppedName(const DataObject& data,
                                        const std::function<std::wstring(const DataObject&)>& resolver)
{
    std::wstring name;
    // Text that is present but blank still wins: the resolver is not asked, and the empty result
    // is rejected below.
    if (std::optional<std::wstring> text = data.GetText(CF_UNICODETEXT))
        name = Trimmed(*text);
    else if (resolver)
        name = Trimmed(resolver(data));
    // The length is checked after trimming, so surrounding blanks do not count.
    if (name.empty() || name.size() > kMaxDroppedName || name.find_first_of(L"\r\n") != std::wstring::npos)
        return std::nullopt;
    return name;
}
} // namespace qe::drawing
