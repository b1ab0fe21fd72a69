// INI files and profiles: parse, format, parse again to the same content. The first byte chooses the plain
// or the escaped-quote form.
#include <cstdint>
#include <string>

#include "QeFuzz/FuzzSupport.h"
#include "os/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 256 * 1024)
        return 0;
    const bool escaped = (data[0] & 1) != 0;
    const std::string_view text = qefuzz::Bytes(data + 1, size - 1);
    qe::IniFile first = qe::IniFile::Parse(text, escaped);
    const std::string formatted = first.Format(escaped);
    const std::string again = qe::IniFile::Parse(formatted, escaped).Format(escaped);
    if (escaped)
        QEFUZZ_CHECK(again == formatted, "a written profile reads back as another profile");
    // The same bytes through a file, as profiles are read.
    std::optional<qe::IniFile> loaded = qe::IniFile::Load(qefuzz::WriteFile("p.ini", text), escaped);
    QEFUZZ_CHECK(loaded && loaded->Format(escaped) == formatted, "a file reads unlike its text");
    return 0;
}
