#pragma once
// The generated project the build benchmarks share: a copy of the example project (examples/conveyor) whose main
// source holds `count` programs of the fast task, even ones in IL and odd ones in ST, with debug information on.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <pugixml.hpp>

#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcSource.h"
#include "os/Utf8.h"

namespace {

// The source tree: this file's path is absolute, or relative to the build folder (the bin folder's parent)
// when the compiler launcher rewrote it, or relative to the source tree itself; failing those, the first folder
// above the program that holds the examples.
inline const std::filesystem::path& RepoFolder()
{
    static const std::filesystem::path repo = [] {
        namespace fs = std::filesystem;
        const fs::path file(__FILE__);
        const fs::path exe = fs::read_symlink("/proc/self/exe");
        auto holdsExamples = [](const fs::path& folder) {
            std::error_code ec;
            return fs::is_directory(folder / "examples" / "conveyor", ec);
        };
        if (file.is_absolute())
            return file.parent_path().parent_path();
        const fs::path fromBuild = fs::weakly_canonical(exe.parent_path().parent_path() / file).parent_path().parent_path();
        if (holdsExamples(fromBuild))
            return fromBuild;
        for (fs::path folder = exe.parent_path(); !folder.empty() && folder != folder.root_path();
             folder = folder.parent_path())
            if (holdsExamples(folder))
                return folder;
        return fromBuild;
    }();
    return repo;
}

inline std::wstring GeneratedSource(int count)
{
    std::wstring text = L"CONFIGURATION Conveyor\n\tRESOURCE Cpu1 ON ArmCortex\n\tEND_RESOURCE\nEND_CONFIGURATION\n";
    for (int i = 0; i < count; ++i)
        text += L"PROGRAM P" + std::to_wstring(i) + L" WITH Fast;\n";
    text += L"VAR_GLOBAL\n\tspeed : INT := 5;\nEND_VAR\n";
    for (int i = 0; i < count; ++i) {
        const std::wstring n = std::to_wstring(i);
        text += L"PROGRAM P" + n + L"\nVAR\n\ta : INT;\n\tb : INT;\nEND_VAR\n";
        if (i % 2 == 0)
            text += L"{CODE:IL}\n\tLD speed\n\tADD " + n + L"\n\tST a\n\tLD a\n\tMUL 3\n\tST b\nEND_PROGRAM\n";
        else
            text += L"{CODE:ST}\na := speed + " + n +
                    L";\nIF a > 10 THEN\n\tb := a * 3;\nELSE\n\tb := 0;\nEND_IF;\n"
                    L"END_PROGRAM\n";
    }
    return text;
}

// Writes the project into `folder` (which must not exist) and sets `project` to its file; false when a step
// failed. More than 2 000 programs need more than the example target's 256 KiB of code and 64 KiB of data: its
// code area then gets 16 MiB, and its data area 16 MiB at 0x30000000, clear of the other areas.
inline bool WriteGeneratedProject(const std::filesystem::path& folder, int count, std::filesystem::path& project)
{
    namespace fs = std::filesystem;
    fs::copy(RepoFolder() / "examples" / "conveyor", folder, fs::copy_options::recursive);
    project = folder / "conveyor.plcprj";
    if (count > 2000) {
        const fs::path image = folder / "conveyor.imgx";
        std::ifstream in(image);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        in.close();
        const std::pair<const char*, const char*> changes[] = {
            {"dimCode=\"0x00040000\"", "dimCode=\"0x01000000\""},
            {"addrAutoVar=\"0x20000000\"", "addrAutoVar=\"0x30000000\""},
            {"dimData=\"0x00010000\"", "dimData=\"0x01000000\""}};
        for (const auto& [from, to] : changes) {
            const std::size_t at = text.find(from);
            if (at == std::string::npos)
                return false;
            text.replace(at, std::strlen(from), to);
        }
        std::ofstream(image, std::ios::trunc) << text;
    }
    CPlcModule module(L"MAIN");
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    if (!reader.PreProcessModule(GeneratedSource(count), L"main.plc"))
        return false;
    CPlcSource writer(true);
    pugi::xml_document doc;
    CWorkspaceFileSystem wks;
    wks.Init(qe::WideFromPath(project));
    std::wstring message;
    if (!wks.LoadWorkspace(message, nullptr))
        return false;
    wks.GetCompilerOptions().SetDebugInfo(true);
    wks.SetSourceContent(XmlGetFormattedString(writer.XMLSaveModule(module, nullptr, doc), true, true));
    return wks.SaveWorkspace(nullptr, message, true, L"");
}

} // namespace
