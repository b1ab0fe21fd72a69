// Fuzz entry: desktop clipboard entries from another program, imported as a data object. The input is
// cut into entries: a type up to a NUL byte, a length byte, then that many bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/ClipboardTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const qe::ClipFormat kFormats[] = {qe::RegisterClipboardFormat(L"ClpPlcObj"),
                                              qe::RegisterClipboardFormat(L"ClpFBDObj")};
    (void)kFormats;
    std::vector<qe::DesktopEntry> entries;
    std::size_t i = 0;
    while (i < size) {
        qe::DesktopEntry e;
        while (i < size && data[i] != 0)
            e.mimeType += char(data[i++]);
        ++i;
        std::size_t n = i < size ? data[i++] : 0;
        for (; n > 0 && i < size; --n)
            e.bytes.push_back(data[i++]);
        entries.push_back(std::move(e));
    }
    auto object = qe::ImportDesktopEntries(entries, 1);
    for (qe::ClipFormat f : object->Formats()) {
        object->GetText(f);
        object->GetHandle(f);
    }
    qe::ExportDataObject(*object, 2);
    return 0;
}
