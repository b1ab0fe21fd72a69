// The IDE's command line: the profile's "Options" text and process arguments. The input is split at NUL bytes:
// the first part is the profile's option text, every further part one argument. Checks the rules the start-up
// relies on: a batch creation needs all three values, and a batch download never keeps a change-target id.
#include <cstdint>
#include <string>
#include <vector>

#include "Dravonix/shell/core/DravonixCommandLine.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Profile.h"
#include "os/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string_view text = qefuzz::Bytes(data, size);
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\0', start);
        if (end == std::string_view::npos)
            end = text.size();
        parts.push_back(qe::WideFromUtf8(text.substr(start, end - start)));
        start = end + 1;
    }
    static qe::Profile profile(qefuzz::ScratchFolder::Path() / "Dravonix.ini");
    profile.WriteString(L"CommandLine", L"Options", parts.front());
    CDravonixCommandLine commandLine(profile);
    commandLine.ParseCommandLine(std::vector<std::wstring>(parts.begin() + 1, parts.end()));
    const CommandLinePlan plan = MakeCommandLinePlan(commandLine);
    QEFUZZ_CHECK(
        !commandLine.RunsBatchNewProject() ||
            (!commandLine.m_newPrjName.empty() && !commandLine.m_destDir.empty() && !commandLine.m_targetId.empty()),
        "a batch creation without one of its values");
    QEFUZZ_CHECK(!plan.batchDownload || plan.changeTargetId.empty(), "a batch download keeps a target change");
    QEFUZZ_CHECK(plan.showWelcomePage == (plan.fileToOpen.empty() && !plan.createNewProject),
                 "the start page beside a file or a new project");
    return 0;
}
