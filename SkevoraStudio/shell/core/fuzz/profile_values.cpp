// What the hosted designer takes from its host as text: a profile's stored page project path (the host's named
// value, kept in the PLC project's file), the folder of a profile (a line of the extension list), and a library's
// name and text handed over for a file of the page project's folder; any bytes. Checks that a resolved path is the
// stored one or lies under the PLC project's folder, and that a library never becomes a file outside that folder.
#include <cstdint>
#include <string>

#include "QeFuzz/FuzzSupport.h"
#include "SkevoraStudio/shell/core/HmiProfiles.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    const std::wstring text = qe::WideFromUtf8(qefuzz::Bytes(data, size));
    const std::filesystem::path plc = "/w/Prj/Line.ppjx";

    const std::filesystem::path resolved = skevora::ResolveProfilePath(text, plc);
    if (!skevora::IsAbsoluteStoredPath(text)) {
        const std::string full = resolved.generic_string();
        if (full.rfind("/w/Prj/", 0) != 0)
            __builtin_trap();
    } else if (resolved != skevora::StoredPath(text)) {
        __builtin_trap();
    }

    skevora::HMIPrjProfile profile;
    profile.folder = text.substr(0, 256);
    if (skevora::ProfileRelativePath(profile, L"Line").find(L"\\Line.pajx") == std::wstring::npos)
        __builtin_trap();

    const std::size_t split = text.find(L'\n');
    const std::wstring name = text.substr(0, split);
    const std::wstring content = split == std::wstring::npos ? std::wstring() : text.substr(split + 1);
    const std::wstring file = skevora::LibraryFileName(name, content);
    if (!file.empty() &&
        (file.find_first_of(L"/\\:") != std::wstring::npos || file.rfind(name, 0) != 0 ||
         std::filesystem::path(qe::PathFromWide(file)).has_parent_path()))
        __builtin_trap();
    return 0;
}
