// Fuzz entry: device file requests as a client sends them to the simulated target's file area. The input is a
// series of requests, each a byte of answer capacity, a u16 length (little-endian) and the request. Answers
// must stay within their capacity, and nothing outside the area may change (a file beside it is checked).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "simtarget/SimFileArea.h"

namespace {

struct Sandbox {
    std::filesystem::path root, area, outside;
    Sandbox()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qe-fuzz-files-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort(); // never work in a folder that is not our own
        root = pattern;
        area = root / "area";
        outside = root / "outside.txt";
        std::ofstream(outside) << "outside";
    }
    bool OutsideIntact() const
    {
        std::ifstream in(outside);
        std::string text;
        std::getline(in, text);
        return text == "outside" && std::filesystem::is_directory(root) && !std::filesystem::exists(root / "x");
    }
};

Sandbox& Box()
{
    static Sandbox* box = [] {
        auto* made = new Sandbox;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(Box().root, ec);
        });
        return made;
    }();
    return *box;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Sandbox& box = Box();
    std::error_code ec;
    std::filesystem::remove_all(box.area, ec);
    std::filesystem::create_directories(box.area / "sub", ec);
    std::filesystem::create_symlink("..", box.area / "up", ec);
    std::filesystem::create_symlink(box.outside, box.area / "out.txt", ec);
    std::ofstream(box.area / "sub" / "f.txt") << std::string(1000, 'f');

    qe::sim::SimFileArea area;
    std::string error;
    if (!area.Open(box.area.string(), error))
        return 0;
    {
        qe::sim::SimFileHandles handles;
        std::size_t pos = 0;
        int requests = 0;
        while (pos + 3 <= size && requests++ < 64) {
            const std::uint32_t capacity = std::uint32_t(data[pos]) * 4;
            const std::size_t length = data[pos + 1] | (data[pos + 2] << 8);
            pos += 3;
            if (length > size - pos)
                break;
            std::vector<std::uint8_t> request(data + pos, data + pos + length), response;
            pos += length;
            char letter = 0;
            std::uint32_t count = 0;
            area.Request(handles, request, capacity, response, {}, letter, count);
            if (response.size() > capacity)
                std::abort();
        }
    }
    if (!box.OutsideIntact())
        std::abort();
    return 0;
}
