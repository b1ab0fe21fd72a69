// Fuzz entry: one input read both as a simulator target description (and laid out as the simulated target)
// and as a simulator workspace.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/SimFiles.h"
#include "files/SimTargetLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kalvani::SimTargetDescription target;
    std::wstring error;
    if (kalvani::ParseTargetDescription(bytes, target, error)) {
        if (target.code == 0)
            __builtin_trap(); // a target without code memory must be refused
        CImgFile image;
        if (kalvani::BuildTargetImage(target, image, error)) {
            // Every listed record is laid out, the run-time's blocks and functions beside them.
            if (image.GetTaskRecs().size() != target.tasks.size() ||
                image.GetDataBlocks().size() != target.dataBlocks.size() + kalvani::kSystemBlocks.size() ||
                image.GetFunctionRecs().size() < kalvani::kRuntimeFunctions.size())
                __builtin_trap();
        }
    }
    kalvani::SimWorkspace workspace;
    if (kalvani::ParseWorkspace(bytes, workspace) && workspace.targetFile.empty())
        __builtin_trap();
    return 0;
}
