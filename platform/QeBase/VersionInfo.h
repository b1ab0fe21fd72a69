#pragma once
// Version of the running program. A program states its version at start-up with SetFileVersion; until
// then the version of this library's build is given.
#include <string>

class CVersionInfo {
public:
    // "major.minor.build.revision".
    static std::wstring FileVersion();
    static void SetFileVersion(const std::wstring& version);
    static constexpr const wchar_t* kLibraryVersion = L"5.0.0.0";
};
