// Fuzz entry: the words of Dravonixc's command line (the input split at zero bytes, each word read as UTF-8).
// Whatever the words, the parse ends with a result and a run has a project exactly when it is Run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "DravonixcCore/CommandLine.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::wstring> words;
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(qe::WideFromUtf8(word));
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    words.push_back(qe::WideFromUtf8(word));
    dravonixc::CCommandLine line;
    const dravonixc::ParseResult result = dravonixc::ParseCommandLine(words, line);
    if (result.kind == dravonixc::ParseKind::Run && line.project.empty())
        std::abort();
    if (result.kind == dravonixc::ParseKind::Usage && result.error.empty())
        std::abort();
    return 0;
}
