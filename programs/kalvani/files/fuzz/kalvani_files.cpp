// Fuzz entry: one input read both as a simulator target description and as a simulator workspace.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/SimFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kalvani::SimTargetDescription target;
    std::wstring error;
    if (kalvani::ParseTargetDescription(bytes, target, error) && target.code == 0)
        __builtin_trap(); // a target without code memory must be refused
    kalvani::SimWorkspace workspace;
    if (kalvani::ParseWorkspace(bytes, workspace) && workspace.targetFile.empty())
        __builtin_trap();
    return 0;
}
