// Runs a fuzz target once over given inputs, without libFuzzer: how the ordinary test build replays every
// target's seeds and kept regressions. Arguments are files, folders (every regular file in them) and
// "@list" files naming one input a line. The empty input always runs first; a crash fails the test as it is.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {
void Collect(const fs::path& path, std::vector<fs::path>& inputs)
{
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        std::vector<fs::path> inFolder;
        for (const auto& entry : fs::directory_iterator(path, ec))
            if (entry.is_regular_file(ec))
                inFolder.push_back(entry.path());
        std::sort(inFolder.begin(), inFolder.end());
        inputs.insert(inputs.end(), inFolder.begin(), inFolder.end());
    } else if (fs::is_regular_file(path, ec)) {
        inputs.push_back(path);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!arg.empty() && arg[0] == '@') {
            std::ifstream list(arg.substr(1));
            for (std::string line; std::getline(list, line);)
                if (!line.empty())
                    Collect(line, inputs);
        } else {
            Collect(arg, inputs);
        }
    }
    static const std::uint8_t none = 0;
    LLVMFuzzerTestOneInput(&none, 0);
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", input.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
