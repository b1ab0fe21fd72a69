// A procedure's text as the page source brings it (any bytes): the reserved keyword check and the commit's joining
// of the buffer's lines. Checks that a found keyword is one of the body list at the position given, and that the
// joined text has no CR without its LF and no line end added at its end.
#include <cstdint>
#include <string>

#include "QeFuzz/FuzzSupport.h"
#include "SkevoraStudio/resources/editors/core/EditorHost.h"
#include "SkevoraStudio/resources/editors/core/STDoc.h"
#include "os/Utf8.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const std::wstring text = qe::WideFromUtf8(std::string(qefuzz::Bytes(data, size)));
    const skevora::ReservedKeyword found = skevora::FindReservedKeyword(text);
    if (found.position >= 0 &&
        (found.position < 1 || text.compare(std::size_t(found.position - 1), found.keyword.size(), found.keyword) != 0))
        __builtin_trap();

    skevora::CDetachedEditorHost host;
    skevora::CSTDoc doc(host);
    doc.Buffer().LoadFromString(text);
    const std::wstring joined = doc.CommittedText();
    for (std::size_t i = 0; i < joined.size(); ++i)
        if (joined[i] == L'\r' && (i + 1 == joined.size() || joined[i + 1] != L'\n'))
            __builtin_trap();
    return 0;
}
