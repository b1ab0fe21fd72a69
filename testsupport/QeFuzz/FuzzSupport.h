#pragma once
// Helpers of the fuzz targets: readers that take a path get the input through a file of their own.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace qefuzz {

// A private folder of the process, removed when it ends.
class ScratchFolder {
public:
    static const std::filesystem::path& Path()
    {
        static ScratchFolder folder;
        return folder.m_path;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

private:
    ScratchFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qe-fuzz-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        m_path = made ? made : tmpl;
    }
    std::filesystem::path m_path;
};

// Writes the bytes to <scratch>/<name> and answers its path.
inline std::filesystem::path WriteFile(const std::string& name, std::string_view bytes)
{
    std::filesystem::path p = ScratchFolder::Path() / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Splits an input at the first occurrence of a separator line, for targets that need two texts.
inline std::pair<std::string_view, std::string_view> Split(std::string_view input, std::string_view separator)
{
    std::size_t at = input.find(separator);
    if (at == std::string_view::npos)
        return {input, {}};
    return {input.substr(0, at), input.substr(at + separator.size())};
}

} // namespace qefuzz

// A property every input must keep (a round trip that loads again, equal bytes): a finding when it fails.
#define QEFUZZ_CHECK(condition, what)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "fuzz check failed: %s\n", what);                                                     \
            __builtin_trap();                                                                                          \
        }                                                                                                              \
    } while (0)
