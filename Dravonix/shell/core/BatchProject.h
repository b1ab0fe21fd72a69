#pragma once
// Batch project creation (BATCHNEWPRJ): the catalogue fills the new-project record of the device, a private
// project manager over the program folder creates the project. No window, no question.
#include <string>

class CPrsDefFile;

// True when the project was created. The current directory becomes the program folder first. errorText, when
// given, receives why it failed (unknown device, the project manager's errors).
bool CreateProjectBatch(CPrsDefFile& catalogue, const std::wstring& programFolder, const std::wstring& name,
                        const std::wstring& folder, const std::wstring& targetId, bool caseSensitive,
                        std::wstring* errorText = nullptr);
// The process exit code of a batch creation: 0 success, 1 failure.
inline int BatchExitCode(bool created)
{
    return created ? 0 : 1;
}
