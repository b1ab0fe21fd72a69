#pragma once
// Helpers shared by the project store's tests: a fresh folder per test, and the customisation values put
// back to the built-in defaults around each test that changes them.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "QeBase/Utf8.h"
#include "QeBase/EncDecode.h"
#include "QeProjectCore/store/CustomOption.h"

class TempFolder {
public:
    TempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qestore-test-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        m_path = made ? made : tmpl;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::wstring operator()(const std::string& relative = "") const
    {
        return qe::Utf8ToWide((relative.empty() ? m_path : m_path / relative).string());
    }
    void Write(const std::string& relative, const std::string& bytes) const
    {
        auto p = m_path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(m_path / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_path;
};

// A wide text for test messages and command lines.
inline std::string Narrow(const std::wstring& text)
{
    return WideToUtf8String(text);
}

struct DefaultOptionsGuard {
    DefaultOptionsGuard() { CCustomOption::ResetToDefaults(); }
    ~DefaultOptionsGuard() { CCustomOption::ResetToDefaults(); }
};

// Init with the shipped values and one changed extension.
inline void InitOptions(const std::wstring& customExt, const std::wstring& libExt = L".pll")
{
    CCustomOption::Init(L".ppjs", L".ppjx", customExt, libExt, CEncDecode::BuiltInCustomerId(), L"", L".plcprj",
                        L".plclib");
}
