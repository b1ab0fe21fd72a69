// Fuzz entry of the values-list text (entries "%d,%s|", from page objects and the target's choice lists): any
// bytes as UTF-8 text. Every bar ends one entry, no entry text holds a bar, and written back as "%d,%s|" the
// entries read again the same, as long as no text begins with "&" (whose ampersands a reading removes).
#include <cstddef>
#include <cstdint>

#include "QeFuzz/FuzzSupport.h"
#include "QeInspector/PropValuesList.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = qe::WideFromUtf8(std::string(qefuzz::Bytes(data, size)));
    const std::vector<skevora::PropListEntry> entries = skevora::ParseValuesList(text);
    std::size_t bars = 0;
    for (wchar_t c : text)
        bars += c == L'|';
    QEFUZZ_CHECK(entries.size() == bars, "one entry per bar");
    std::wstring written;
    bool ampersand = false;
    skevora::CPropValuesList list;
    for (const auto& e : entries) {
        QEFUZZ_CHECK(e.text.find(L'|') == std::wstring::npos, "no entry text holds a bar");
        ampersand = ampersand || (!e.text.empty() && e.text.front() == L'&');
        written += std::to_wstring(e.value) + L"," + e.text + L"|";
        QEFUZZ_CHECK(list.AddValue(e.value, e.text.c_str()), "a record is added");
    }
    QEFUZZ_CHECK(list.GetValuesNum() == int(entries.size()), "one record per entry");
    for (int i = 0; i < list.GetValuesNum(); ++i)
        QEFUZZ_CHECK(skevora::PropValName(list.GetValuesList()[i]).size() <= 24, "at most 24 characters a name");
    if (!ampersand)
        QEFUZZ_CHECK(skevora::ParseValuesList(written) == entries, "written back, the entries read the same");
    return 0;
}
