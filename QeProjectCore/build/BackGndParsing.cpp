// The body of the build and preprocessing task.
#include "QeProjectCore/build/BackGndParsing.h"

#include <ctime>
#include <memory>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeEmitter/CodeGenerator.h"
#include "QeTranslator/PlcImage.h"
#include "QeProjectCore/build/TargetDescriptionReader.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"

namespace {
constexpr unsigned kMsgPreprocessing = 20162; // "Preprocessing module %s..."
constexpr unsigned kMsgFailed = 20011;
constexpr unsigned kMsgDone = 20003;
constexpr int kErrObjectExists = 2057;
constexpr int kErrNoProcessor = 2062;
constexpr int kWarnBrokenLibraryLink = 2084;
// Kinds whose names may repeat across modules: tasks, methods and variable groups.
constexpr std::uint32_t kNoNameCheck = PLCOBJ_TASK | PLCOBJ_METHOD | PLCOBJ_VARGROUP;
// Has all bits set but 8 and 20; the name check in PreprocessModule passes it to FindObj.
constexpr unsigned long kNameClashMask = 0xFFEFFEFF;

// The cast comes before the division, so fractions of a second survive for the %10.3f of the
// timing messages.
double Seconds(std::clock_t from)
{
    return double(std::clock() - from) / CLOCKS_PER_SEC;
}
} // namespace

// Connects the output first, then runs the one job m_mode selects. The jobs leave their outcome in
// m_result rather than returning it through here, so that is where to look once the task has
// ended.
void CBackGndParsing::RunTask()
{
    if (!m_manager) {
        ProgramError("BackGndParsing", __LINE__, L"build task without a project manager");
        return;
    }
    SetCallbackMsg(&CPrjManager::TaskMessage, m_manager);
    // A command line run gets its events through the callback and has warning 2084 masked;
    // otherwise messages go to the main window, if there is one.
    if (m_manager->IsCmdLineComp()) {
        SetCallbackEv(&CPrjManager::TaskEvent, m_manager);
        m_manager->m_errors.AddMaskedWarning(L'P', kWarnBrokenLibraryLink);
    } else if (m_manager->GetMainWindow()) {
        AddWnd(m_manager->GetMainWindow());
    }
    switch (m_mode) {
    case ModeProject:
        PreprocessProject();
        break;
    case ModeBuild: {
        CPlcErrors& errors = m_manager->m_errors;
        const CCompilerOptions& options = m_manager->m_workspace.GetCompilerOptions();
        // The build starts with a clean error list, which would also lose what was found in the
        // auxiliary sources. Those errors were set aside in m_sourceErrors by PreprocessAuxSources
        // and are put back here, so the reset has to come before AddErrors.
        errors.Reset();
        errors.AddErrors(m_manager->m_sourceErrors);
        errors.SetNoWarnings(m_manager->IsCmdLineComp() || !options.IsWarningEnable());
        // An entry is a letter followed by a number: "P2084" masks warning 2084 of letter P.
        // Entries of fewer than two characters have no number and are skipped.
        for (const std::wstring& warning : options.GetMaskedWarnings())
            if (warning.size() > 1)
                errors.AddMaskedWarning(warning[0], std::wcstol(warning.c_str() + 1, nullptr, 10));
        Build();
        break;
    }
    case ModeLibraries:
        PreprocessLibraries();
        break;
    case ModeAuxSources:
        PreprocessAuxSources();
        break;
    default:
        ProgramError("BackGndParsing", __LINE__, L"unknown build task mode");
        m_result = false;
        break;
    }
}

// Reads a single module without the name check. If the caller brings no resource, a temporary one
// takes its place and is destroyed on return, along with what was read into it.
bool CBackGndParsing::ExecutePreProcess(CPlcModule* module, CPlcResource* resource)
{
    std::unique_ptr<CPlcResource> own;
    if (!resource) {
        own = std::make_unique<CPlcResource>();
        resource = own.get();
    }
    return PreprocessModule(module, resource, false);
}

// Parses one module into the given resource, merges its block pictures into the workspace and, if
// asked, looks for names already taken in the project. Each call overwrites m_result, so a caller
// that runs several modules must combine the return values itself, as PreprocessModules does.
bool CBackGndParsing::PreprocessModule(CPlcModule* module, CPlcResource* resource, bool nameCheck)
{
    if (!module) {
        ProgramError("BackGndParsing", __LINE__, L"no module to preprocess");
        return m_result = false;
    }
    CWorkspaceFileSystem& workspace = m_manager->m_workspace;
    {
        // The parser is given the address of this object, so it is declared first and destroyed
        // after the parser.
        CMsgParser messages;
        CPPlcModule parser(module, resource, &messages, &m_manager->m_errors);
        parser.SetSharedCells(m_manager->GetSharedByte(), m_manager->GetSharedWord());
        CPPlcModule::BlockIconMap icons;
        CPPlcModule::BlockImageMap images;
        parser.SetBlockMaps(&icons, &images);
        parser.SetFileLines(module->GetSourceFileLines());
        Show(qe::store::FormatString(kMsgPreprocessing, module->GetName()));
        const bool read = parser.PreProcessModule(module->GetSourceContent(), module->GetName());
        // The module's text and its line map served this reading alone (each preprocessing starts from a module
        // made anew from the workspace): they go now, not with the module, which stays as long as the project.
        module->ReleaseSourceContent();
        // The text is released before this test, so a module that failed to parse has given it up
        // too and cannot be read again as it is.
        if (!read) {
            Show(qe::store::LoadString(kMsgFailed));
            return m_result = false;
        }
        // Pictures of the module's blocks join the project's; those the project already holds stay.
        for (auto& [sid, icon] : icons)
            workspace.GetBlockIconMap().try_emplace(sid, std::move(icon));
        for (auto& [sid, pictures] : images)
            workspace.GetAllBlocksImages().try_emplace(sid, std::move(pictures));
    }
    // Set before the check because a clash only clears it: the loop goes on after the first one,
    // and every clash found gets its own error.
    m_result = true;
    if (nameCheck) {
        CPrjSymbols symbols(module);
        std::unique_ptr<CPlcObjList> list(symbols.Query(L"", L"Symbols"));
        if (list) {
            for (CPlcObject* symbol : *list) {
                if (symbol->IsKindOf(kNoNameCheck))
                    continue;
                if (m_manager->FindObj(symbol->GetName().c_str(), symbol, nullptr, kNameClashMask, false)) {
                    m_manager->m_errors.AddError(kErrObjectExists, L'P', nullptr, symbol->GetName());
                    m_result = false;
                }
            }
        }
        // A clash returns before SetPreprocessed, so a module that parsed well but has a name
        // already taken is not marked as preprocessed.
        if (!m_result) {
            Show(qe::store::LoadString(kMsgFailed));
            return false;
        }
    }
    Show(qe::store::LoadString(kMsgDone));
    module->SetPreprocessed(true);
    return true;
}

// The call stands left of the && so that a failure does not stop the modules after it from being
// read and reported. For good, bad, good the third call sets m_result to true again, but all stays
// false and is stored last. An empty list succeeds.
bool CBackGndParsing::PreprocessModules(const std::vector<CPlcModule*>& modules)
{
    bool all = true;
    for (CPlcModule* module : modules)
        all = PreprocessModule(module, m_manager->m_resource.get(), true) && all;
    return m_result = all;
}

namespace {
// The pointers do not own the modules and hold only as long as the manager keeps them.
std::vector<CPlcModule*> Pointers(const std::vector<std::unique_ptr<CPlcModule>>& modules)
{
    std::vector<CPlcModule*> out;
    for (const auto& module : modules)
        out.push_back(module.get());
    return out;
}
} // namespace

bool CBackGndParsing::PreprocessAuxSources()
{
    const std::clock_t start = std::clock();
    CPlcErrors& errors = m_manager->m_errors;
    // Marks where this run's messages begin. With 3 records before and 5 after, the loop below
    // looks at indexes 3 and 4 and copies just the errors among them, not the warnings, so that
    // m_sourceErrors holds this run alone when a build picks it up.
    const std::size_t before = errors.GetCount();
    const bool result = PreprocessModules(Pointers(m_manager->m_auxModules));
    m_manager->m_sourceErrors.Reset();
    for (std::size_t i = before; i < errors.GetCount(); ++i)
        if (const PLCERRREC* record = errors.FindIndex(i); record != nullptr && record->IsError())
            m_manager->m_sourceErrors.AddError(record->number, record->letter, record->hasRef ? &record->ref : nullptr,
                                               record->argument);
    const auto& sources = m_manager->m_workspace.GetAuxSources();
    // Modules and workspace sources are matched by position, so both must stay in the same order.
    // The size test below covers a module with no source at its index, which then is not hidden.
    for (std::size_t i = 0; i < m_manager->m_auxModules.size(); ++i) {
        CPlcModule& module = *m_manager->m_auxModules[i];
        module.SetAllReadOnly(true);
        // Messages about its POUs and types name the source they come from.
        for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions(),
                                  &module.GetStructs(), &module.GetTypeDefs()})
            for (CPlcObject* pou : *list)
                pou->SetSourceFileName(module.GetName());
        // And so do those about its global variables, which belong to no POU.
        for (CPlcObject* var : module.GetGlobalVars())
            var->SetSourceFileName(module.GetName());
        if (i < sources.size() && sources[i].m_hidden)
            module.SetAllHidden(true);
    }
    if (m_manager->m_workspace.GetCompilerOptions().IsDebugInfo())
        Show(fmt::sprintf(L"PreProcessAuxSources      %10.3f\n", Seconds(start)));
    return result;
}

bool CBackGndParsing::PreprocessLibraries()
{
    const std::clock_t start = std::clock();
    const bool result = PreprocessModules(Pointers(m_manager->m_libModules));
    // Locked only after parsing, and whether or not the parsing succeeded.
    for (const auto& module : m_manager->m_libModules)
        module->SetAllReadOnly(true);
    if (m_manager->m_workspace.GetCompilerOptions().IsDebugInfo())
        Show(fmt::sprintf(L"PreProcessLibs      %10.3f\n", Seconds(start)));
    return result;
}

// The order matters: the target module and its description fill the first resource, the main
// module fills the second, and only then can the main module's tasks be compared with the
// target's. Auxiliary sources and libraries follow, and they are checked for names against the
// project.
bool CBackGndParsing::PreprocessProject()
{
    CPrjManager& manager = *m_manager;
    // Cleared first, so that each early return below leaves the project marked as not done.
    m_projectDone = false;
    CPlcResource* first = manager.m_resource.get();
    CPlcResource* second = manager.m_resource2.get();
    if (!manager.m_targetModule || !manager.m_mainModule || !first || !second) {
        ProgramError("BackGndParsing", __LINE__, L"project preprocessing without modules");
        return m_result = false;
    }
    if (!PreprocessModule(manager.m_targetModule.get(), first, false))
        return false;
    manager.m_targetModule->SetAllReadOnly(true);
    // An empty node converts to false, so a workspace without a target description skips this
    // step.
    if (pugi::xml_node target = manager.m_workspace.GetTargetXMLContent()) {
        CTargetDescriptionReader reader(target, &manager.m_errors);
        reader.ReadResource(first);
    }
    if (!PreprocessModule(manager.m_mainModule.get(), second, false))
        return false;
    // Copied after the main module is parsed, so the target's names replace whatever that parse
    // put there.
    second->SetName(first->GetName());
    second->SetTypeName(first->GetTypeName());
    // Tasks the target does not define cannot run.
    CPlcObjList& tasks = manager.m_mainModule->GetTasks();
    // Collected first and removed afterwards, because removing from the list while walking it
    // would upset the iteration.
    std::vector<CPlcObject*> unknown;
    for (CPlcObject* task : tasks)
        if (!first->FindTask(task->GetName()))
            unknown.push_back(task);
    for (CPlcObject* task : unknown)
        tasks.Remove(task, true);

    // A failure here does not fail the project: the next line overwrites m_result, and the errors
    // wait in m_sourceErrors for the build. The libraries run after that line, so their outcome is
    // what m_result ends with, while m_projectDone stays true either way.
    PreprocessAuxSources();
    m_result = m_projectDone = true;
    PreprocessLibraries();

    // Created just to ask whether the target supports object orientation, then destroyed on
    // return. Without a generator the user gets a warning, m_objectOriented keeps its earlier
    // value, and the result is not affected.
    std::unique_ptr<CCodeGenerator> generator(manager.CreateCodeGen(nullptr, nullptr, nullptr));
    if (!generator)
        manager.m_errors.AddWarning(kErrNoProcessor, L'P', nullptr, manager.GetTargetProcName(false));
    else
        manager.m_objectOriented = generator->IsObjectOrientedSupported();
    // Initial values of globals that the target does not initialise stay in the model (the source writer
    // saves the model); the build leaves such variables out of the initialisation code.
    return m_result;
}
