#pragma once
// The build and preprocessing task of the project manager (task kind 2). One object runs one mode once:
// 1 project preprocessing, 2 build, 3 library preprocessing, 4 auxiliary-source preprocessing. Its body runs
// on its own thread (Start) or on the starter's (RunTask); the end reaches CPrjManager::OnEndBckParser on the
// user-interface thread through the task message. While it runs, the manager's modules, resources and error
// list belong to the task.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "QeBase/WndTask.h"
#include "QeEmitter/ModulePreprocessor.h"

class CAddressGen;
class CCodeGenerator;
class CCompilerOptions;
class CImgFile;
class CPlcFile;
class CPlcModule;
class CSymbolTable;
class CPlcResource;
class CPrjManager;

class CBackGndParsing : public CWndTask, public CModulePreprocessor {
public:
    static constexpr int kTaskKind = 2;
    enum Mode : int { ModeNone = 0, ModeProject = 1, ModeBuild = 2, ModeLibraries = 3, ModeAuxSources = 4 };

    CBackGndParsing(CPrjManager* manager, qe::UINT taskMessage)
        : CWndTask(L"CBackGndParsing", kTaskKind, taskMessage), m_manager(manager)
    {}
    ~CBackGndParsing() override
    {
        WaitEnd(10, 100, false);
        CloseListings();
    }

    void RunTask() override;
    // A build's state is freed on a worker thread after the build; this waits until that is done (its objects
    // include the processor plug-in's: the plug-in's library must stay loaded until then).
    static void WaitForReleasedBuilds();
    // Preprocesses a module the code generator made (a null resource: a fresh empty one), without the
    // name check against the project.
    bool ExecutePreProcess(CPlcModule* module, CPlcResource* resource) override;

    int GetMode() const { return m_mode; }
    void SetMode(int mode) { m_mode = mode; }
    bool GetResult() const { return m_result; }
    bool IsProjectDone() const { return m_projectDone; }

private:
    bool PreprocessProject();
    bool PreprocessLibraries();
    bool PreprocessAuxSources();
    bool PreprocessModules(const std::vector<CPlcModule*>& modules);
    bool PreprocessModule(CPlcModule* module, CPlcResource* resource, bool nameCheck);
    // ---- the build (mode 2)
    struct BuildState;
    void Build();
    void OpenListings();
    void CloseListings();
    void PrepareTargetOptions(CCompilerOptions& options);
    bool ValidateTaskPeriods();
    bool PrepareTasks(CPlcModule& build, const CImgFile& image, unsigned short& count, int policy);
    bool AssembleModule(CPlcModule& build);
    void WriteOutputs(BuildState& state, CSymbolTable& symbols, const std::wstring& base);
    // Starts writing the source package on a thread of its own, when the target takes one.
    void StartSourcePackage(BuildState& state, const std::wstring& base);
    void WriteDownloadBinaries(const CImgFile& image, CPlcFile& codeFile, const CCompilerOptions& options);
    void ReportMemoryUsage(const CImgFile& image, CCodeGenerator& generator, CAddressGen& addressGen);
    void ReportDebugInformation(std::size_t memoryAtStart, CCodeGenerator& generator, const CCompilerOptions& options);

    // Shows a text through the task's message path (the manager's output window).
    void Show(const std::wstring& text) { Msg(text.c_str(), false); }

    bool m_result = false;
    bool m_projectDone = false;
    CPrjManager* m_manager;
    int m_mode = ModeNone;
    static constexpr int kListings = 5;
    std::array<std::FILE*, kListings> m_listings{};
    enum : int { TimeStart, TimeListings, TimeBeforeGeneration, TimeAfterGeneration, TimeEnd, TimeCount };
    std::array<long long, TimeCount> m_times{};
    std::array<double, 12> m_timers{};
};
