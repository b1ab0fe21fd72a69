// The build of a generated project of 2 000 POUs (1 000 IL and 1 000 ST programs) through the facade in
// command-line mode with the test processor plug-in (the tiny back end): open and preprocess once, then
// build per iteration. Besides the total build time, the build's own debug report is printed once: the
// preprocessor's twelve timers and the code generator's two, so the pipeline's own share shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include <unistd.h>

#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcSource.h"

namespace fs = std::filesystem;

namespace {
// The source tree: this file's path is relative to the build folder, the parent of the program's folder.
const fs::path kRepo = [] {
    const fs::path file(__FILE__);
    if (file.is_absolute())
        return file.parent_path().parent_path();
    const fs::path buildFolder = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    return fs::weakly_canonical(buildFolder / file).parent_path().parent_path();
}();
// 2 000 POUs; QE_BENCH_BUILD_POUS sets another count, to see how the build grows with the project.
const int kPous = [] {
    const char* text = std::getenv("QE_BENCH_BUILD_POUS");
    const int count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : 2000;
}();

std::mutex g_lock;
std::condition_variable g_wake;
int g_buildEnds = 0, g_preprocessEnds = 0;

long Events(unsigned, unsigned code, long)
{
    std::lock_guard hold(g_lock);
    if (code == prj::PRJEVT_BUILD_END)
        ++g_buildEnds;
    if (code == prj::PRJEVT_PREPROCESS_END)
        ++g_preprocessEnds;
    g_wake.notify_all();
    return 0;
}

bool WaitCount(const int& counter, int value)
{
    std::unique_lock hold(g_lock);
    return g_wake.wait_for(hold, std::chrono::minutes(5), [&] { return counter >= value; });
}

class Pane : public COutWindow {
public:
    void Clear() override { text.clear(); }
    void AddText(const std::wstring& more) override { text += more; }
    std::wstring GetSelectedLine() override { return {}; }
    std::wstring text;
};

std::wstring Source()
{
    std::wstring text = L"CONFIGURATION Conveyor\n\tRESOURCE Cpu1 ON ArmCortex\n\tEND_RESOURCE\nEND_CONFIGURATION\n";
    for (int i = 0; i < kPous; ++i)
        text += L"PROGRAM P" + std::to_wstring(i) + L" WITH Fast;\n";
    text += L"VAR_GLOBAL\n\tspeed : INT := 5;\nEND_VAR\n";
    for (int i = 0; i < kPous; ++i) {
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

std::wstring MakeProject(const fs::path& folder)
{
    fs::copy(kRepo / "examples" / "conveyor", folder, fs::copy_options::recursive);
    const std::wstring path = qe::WideFromUtf8((folder / "conveyor.plcprj").string());
    // More than 2 000 POUs need more than the example target's 256 KiB of code: 16 MiB.
    if (kPous > 2000) {
        const fs::path image = folder / "conveyor.imgx";
        std::ifstream in(image);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string from = "dimCode=\"0x00040000\"";
        const std::size_t at = text.find(from);
        if (at == std::string::npos)
            return L"";
        text.replace(at, from.size(), "dimCode=\"0x01000000\"");
        in.close();
        std::ofstream(image, std::ios::trunc) << text;
    }
    CPlcModule module(L"MAIN");
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    if (!reader.PreProcessModule(Source(), L"main.plc"))
        return L"";
    CPlcSource writer(true);
    pugi::xml_document doc;
    CWorkspaceFileSystem wks;
    wks.Init(path);
    std::wstring message;
    if (!wks.LoadWorkspace(message, nullptr))
        return L"";
    wks.GetCompilerOptions().SetDebugInfo(true);
    wks.SetSourceContent(XmlGetFormattedString(writer.XMLSaveModule(module, nullptr, doc), true, true));
    return wks.SaveWorkspace(nullptr, message, true, L"") ? path : L"";
}

void BM_Build(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("qe-bench-build-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const std::wstring path = MakeProject(folder);
    if (path.empty()) {
        state.SkipWithError("project not written");
        return;
    }
    CPrjManager::SetMessageCallbackFunc(&Events);
    Pane pane;
    {
        CPrjManager manager(qe::WideFromUtf8((kRepo / "QeProjectCore/tests/data/manager/ide").string()),
                            qe::WideFromUtf8(folder.string()));
        manager.SetOutputWindow(&pane);
        manager.SetCmdLineCompFlag(true);
        if (!manager.Open(path, true, false, CPrjManager::RESTORE_NEVER) || !WaitCount(g_preprocessEnds, 1)) {
            state.SkipWithError("project not opened");
            return;
        }
        manager.GetWorkspace().GetCompilerOptions().SetDebugInfo(true);
        bool reported = false;
        for (auto _ : state) {
            const int before = g_buildEnds;
            pane.Clear();
            if (!manager.Compile() || !WaitCount(g_buildEnds, before + 1) || manager.GetErrorNum() != 0) {
                state.SkipWithError("build failed");
                std::wcerr << pane.text;
                break;
            }
            if (!reported) {
                const std::size_t at = pane.text.find(L"Compilation process execution times");
                std::cout << qe::Utf8FromWide(at == std::wstring::npos ? pane.text : pane.text.substr(at)) << "\n";
                reported = true;
            }
        }
        manager.Close(false);
    }
    CPrjManager::SetMessageCallbackFunc(nullptr);
    fs::remove_all(folder);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
