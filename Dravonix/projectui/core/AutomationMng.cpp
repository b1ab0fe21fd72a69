/*
 * Carries out what automation clients ask of a project: opening and saving, connecting, tasks,
 * global variables, libraries and renames. It works in one of two modes: with m_own set it drives
 * a project manager it created itself, otherwise it goes through a bound frame and borrows the
 * frame's manager. GetPrjManager hides that difference, and operations that behave differently
 * test m_own first. CreateOwnPrjManager or BindToFrame has to come first; until then there is no
 * manager and IsOpen answers false. SendFrameEvent passes changes on to a bound frame and drops
 * them in own mode.
 */
#include "Dravonix/projectui/core/AutomationMng.h"
#include "Dravonix/tree/core/RefactoringHelper.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlHelpers.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/manager/DataBlockAllocator.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/refactor/Rename.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/IECTextVarManager.h"
#include "QeTranslator/PPlcVarDecls.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTask.h"
#include "os/NoCase.h"
#include "os/Profile.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;

namespace {
// Read when a project manager is constructed, in CreateOwnPrjManager and CreateNewProject, so it
// has to be set before those run.
std::wstring g_programFolder;
// A borrowed pointer that nothing here deletes: it must outlive the managers it is handed to.
// While it is null, the direct route of CreateNewProject fails.
CPrsDefFile* g_catalogue = nullptr;

// Sent with the changed task, or with a null object when the change is not tied to one task passed
// along, as after RemoveAllPrgFromAllTasks.
constexpr unsigned kPrjEvtObjectUpdated = 44;
constexpr unsigned kPrjEvtLibraryRemoved = 37;

// The output window of the own-manager mode: the project manager's text goes nowhere.
class CSilentOutWindow : public COutWindow {
public:
    void Clear() override {}
    void AddText(const std::wstring&) override {}
};

// The library half declines: LoadLibrary answers 1, so ImportObjectsFromLibrary returns that 1
// before it looks up a name, and ExportObjects answers false. The rename half does real work
// through CRefactoringHelper.
class CDefaultTools : public CAutomationTools {
public:
    int LoadLibrary(CPrjManager&, const std::wstring&) override { return 1; }
    CPlcObject* FindInLibrary(const std::wstring&) override { return nullptr; }
    int ImportObject(CPlcObject*) override { return 1; }
    int ImportObjects() override { return 1; }
    void FreeLibrary() override {}
    bool ExportObjects(CPrjManager&, const std::vector<CPlcObject*>&, const std::wstring&) override { return false; }
    int Rename(CPrjManager& manager, CPlcObject& object, const std::wstring& newName) override
    {
        // Automation mode: no preview and no main frame; the helper saves the project itself.
        return CRefactoringHelper(&object, &manager, nullptr).Rename(newName);
    }
    int RenameInFrame(CPrjManager& manager, CPlcObject& object, const std::wstring& newName,
                      IRefactoringFrame& frame) override
    {
        return CRefactoringHelper(&object, &manager, &frame).Rename(newName);
    }
};

// Guards the casts to CPlcProgram in GetObjectSource and SetObjectSource: programs, function
// blocks and functions share that class, while macros need a cast of their own.
bool IsSourceKind(const CPlcObject* object)
{
    const auto kind = object->GetObjType();
    return kind == PLCOBJ_PROGRAM || kind == PLCOBJ_FUNCTIONBLOCK || kind == PLCOBJ_FUNCTION;
}
} // namespace

std::unique_ptr<CAutomationTools> MakeDefaultAutomationTools()
{
    return std::make_unique<CDefaultTools>();
}

// The tools are in place from construction on, so import, export and rename use m_tools without a
// null check.
CAutomationMng::CAutomationMng() : m_tools(MakeDefaultAutomationTools()) {}

// A frame's manager survives this object, because FreeOwned acts only when m_own is set.
CAutomationMng::~CAutomationMng()
{
    FreeOwned();
}

void CAutomationMng::SetProgramFolder(const std::wstring& folder)
{
    g_programFolder = folder;
}
const std::wstring& CAutomationMng::GetProgramFolder()
{
    return g_programFolder;
}
void CAutomationMng::SetCatalogue(CPrsDefFile* catalogue)
{
    g_catalogue = catalogue;
}
CPrsDefFile* CAutomationMng::GetCatalogue()
{
    return g_catalogue;
}

// Succeeds without doing anything when a manager is already reachable, whether its own or the
// frame's, so a second call does not replace an open project's manager.
bool CAutomationMng::CreateOwnPrjManager()
{
    if (GetPrjManager())
        return true;
    auto manager = std::make_unique<CPrjManager>(g_programFolder, L"");
    // GetPrjManager looks at m_manager only with this flag set; without it the new manager would
    // stay invisible.
    m_own = true;
    // This object owns the window and the manager gets a plain pointer to it, which dictates the
    // order of release in FreeOwned.
    m_outWindow = std::make_unique<CSilentOutWindow>();
    manager->SetOutputWindow(m_outWindow.get());
    manager->SetCatalogQueryIntf(g_catalogue);
    // Dropping the frame keeps the two modes exclusive.
    m_frame = nullptr;
    manager->SetCmdLineCompFlag(true);
    // The default of 1 turns the option on unless the profile stores 0.
    manager->SetUseLastPort(qe::Profile::Application().GetInt(L"Settings", L"UseLastPort", 1) != 0);
    // Ownership passes to the raw member here; FreeOwned is the place that deletes it.
    m_manager = manager.release();
    return true;
}

// Closes an open project, then deletes the manager and last its output window. A second call does
// nothing because m_manager is null by then. m_own stays set, so GetPrjManager answers null until
// a new manager is created or a frame is bound.
void CAutomationMng::FreeOwned()
{
    if (m_own && m_manager) {
        if (m_manager->IsOpen())
            m_manager->Close(false);
        // Detached first and freed after the manager, so the manager has no pointer to a dead
        // window while it is being destroyed.
        m_manager->SetOutputWindow(nullptr);
        delete m_manager;
        m_manager = nullptr;
        m_outWindow.reset();
    }
}

// Ignored once a manager is reachable, so an own manager is not abandoned halfway. A frame that
// has no manager yet can be bound, since GetPrjManager asks the frame again at each call.
void CAutomationMng::BindToFrame(CAutomationFrame* frame)
{
    if (GetPrjManager())
        return;
    m_frame = frame;
    m_own = false;
}

// The frame's manager is not cached: it is fetched anew each time, so a manager the frame creates
// or replaces later is picked up.
CPrjManager* CAutomationMng::GetPrjManager() const
{
    if (m_own)
        return m_manager;
    return m_frame ? m_frame->GetPrjManager() : nullptr;
}

bool CAutomationMng::IsOpen() const
{
    CPrjManager* manager = GetPrjManager();
    return manager && manager->IsOpen();
}

void CAutomationMng::MarkModified()
{
    if (CPrjManager* manager = GetPrjManager())
        manager->SetModifiedFlag(true);
}

// Callers need not test the mode: without a bound frame the event is dropped.
void CAutomationMng::SendFrameEvent(unsigned code, CPlcObject* object)
{
    if (!m_own && m_frame)
        m_frame->SendPrjEvent(code, object);
}

// ---- project operations

bool CAutomationMng::Open(const std::wstring& path, bool preprocess)
{
    // Own mode answers with the result of the manager's Open. A frame gets the path just as the
    // client wrote it and answers for the request, so a client should wait for IsOpen to turn
    // true.
    if (m_own && m_manager) {
        // Absolute paths only: the process's current folder is nobody's business.
        const std::wstring absolute = qe::WideFromPath(fs::absolute(qe::PathFromWide(path)));
        return m_manager->Open(absolute, preprocess, false, 0);
    }
    if (m_frame)
        return m_frame->PostOpenProject(path, preprocess);
    return false;
}

// Having nothing open counts as success, which lets CreateNewProject call this unconditionally. In
// frame mode true means that the command was given; IsOpen tells what became of it.
bool CAutomationMng::Close()
{
    if (!IsOpen())
        return true;
    if (m_own)
        return m_manager->Close(true);
    // No null check is needed: outside own mode IsOpen can be true only through a frame's manager.
    m_frame->CloseProjectCommand();
    return true;
}

// Answers 0 when the project was saved and 5 for each failure: no open project, a refused save, or
// a project still modified after the frame's command.
long CAutomationMng::Save()
{
    if (!IsOpen())
        return 5;
    if (m_own)
        return m_manager->SaveProject() ? 0 : 5;
    if (m_frame) {
        // The command saves synchronously; a project that is still modified was not saved.
        m_frame->SaveProjectCommand();
        return m_frame->IsPrjModified() ? 5 : 0;
    }
    return 5;
}

// The argument is the wanted state, not a toggle: asking for the state the manager is already in
// succeeds without touching the connection.
bool CAutomationMng::Connect(bool on)
{
    if (!IsOpen())
        return false;
    CPrjManager* manager = GetPrjManager();
    if (manager->IsConnected() == on)
        return true;
    if (m_own) {
        // A communication string a client set (CommString) is the one it means; else the project's.
        const std::wstring live = manager->GetComm()->GetConfigString();
        if (!manager->Connect(on, live.empty() ? nullptr : live.c_str(), nullptr))
            return false;
        if (on)
            manager->UpdateOnLineInformation(true);
        return true;
    }
    // The command is not told which state is wanted. It is therefore given only when the states
    // differ, and the outcome is read back from the manager.
    m_frame->ConnectCommand();
    return manager->IsConnected() == on;
}

bool CAutomationMng::Download(bool reload)
{
    // The manager may be null here; the test of IsOpen must stay first in the condition, because
    // it is false in that case and keeps IsConnected from being called.
    CPrjManager* manager = GetPrjManager();
    if (!IsOpen() || !manager->IsConnected())
        return false;
    if (m_own) {
        // Codes 0, 2, 7 and 8 let the download go ahead; a code not listed here refuses it.
        switch (manager->CanDownload()) {
        case 0:
        case 2:
        case 7:
        case 8:
            return manager->Download(reload, false);
        default:
            return false;
        }
    }
    // The frame gets the command without a CanDownload test here, and true means no more than that
    // it was given.
    m_frame->DownloadCode(reload);
    return true;
}

std::wstring CAutomationMng::GetCompilerErrString()
{
    return IsOpen() ? GetPrjManager()->GetCompilerErrString() : L"";
}

std::wstring CAutomationMng::GetProjectPath()
{
    return IsOpen() ? GetPrjManager()->GetWorkspace().GetPathName() : L"";
}

// The empty string covers several cases alike: no open project, an unknown name, a kind of object
// without source text, and an object whose source is empty.
std::wstring CAutomationMng::GetObjectSource(const std::wstring& name)
{
    if (!IsOpen() || name.empty())
        return L"";
    CPlcObject* object = GetPrjManager()->FindObj(name.c_str(), nullptr, nullptr, PLCOBJ_MASK_NAMECLASH, false);
    if (!object)
        return L"";
    if (IsSourceKind(object))
        return static_cast<CPlcProgram*>(object)->GetSourceText();
    if (object->GetObjType() == PLCOBJ_MACRO)
        return static_cast<CPlcMacro*>(object)->GetSourceText();
    return L"";
}

// Silently ignores an unknown name and objects that are neither a source kind nor a macro,
// matching the kinds GetObjectSource can read.
void CAutomationMng::SetObjectSource(const std::wstring& name, const std::wstring& text)
{
    if (!IsOpen() || name.empty())
        return;
    CPlcObject* object = GetPrjManager()->FindObj(name.c_str(), nullptr, nullptr, PLCOBJ_MASK_NAMECLASH, false);
    if (!object)
        return;
    if (IsSourceKind(object))
        static_cast<CPlcProgram*>(object)->SetSourceText(text);
    else if (object->GetObjType() == PLCOBJ_MACRO)
        static_cast<CPlcMacro*>(object)->SetSourceText(text);
}

bool CAutomationMng::SaveProjectToRSM(const std::wstring& fileName, const std::wstring& password)
{
    return IsOpen() && GetPrjManager()->GetWorkspace().SaveSourceModuleFormat(fileName, password);
}

// A project without resources answers the empty string instead of formatting an absent node.
std::wstring CAutomationMng::GetResourcesXMLContent()
{
    if (!IsOpen() || !GetPrjManager()->GetWorkspace().HasResourcesPCN())
        return L"";
    return XmlGetFormattedString(GetPrjManager()->GetWorkspace().GetResourcesPCN(), false, true);
}

// Empty text replaces the resources with a null node. Text that does not parse to a root element
// changes nothing and leaves the modified flag alone.
void CAutomationMng::SetResourcesXMLContent(const std::wstring& text)
{
    if (!IsOpen())
        return;
    CWorkspaceFileSystem& workspace = GetPrjManager()->GetWorkspace();
    if (text.empty()) {
        workspace.SetResourcesPCN(pugi::xml_node());
    } else {
        std::unique_ptr<CXmlDocument> document = XmlCreateAndLoadFromString(text);
        if (!document || !document->document_element())
            return;
        workspace.SetResourcesPCN(document->document_element());
    }
    MarkModified();
}

// An empty name and "*" both mean all auxiliary sources. The project is marked modified only when
// the workspace reports a removal.
bool CAutomationMng::RemoveAuxSource(const std::wstring& name)
{
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return false;
    const bool removed = name.empty() || name == L"*" ? manager->GetWorkspace().RemoveAllAuxSources()
                                                      : manager->GetWorkspace().RemoveAuxSource(name);
    if (removed)
        MarkModified();
    return removed;
}

// True describes the end state, the program not being in that project task, so an unknown task or
// an absent program also succeeds. False means there is no open project or no main module.
bool CAutomationMng::RemoveProgramFromTask(const std::wstring& program, const std::wstring& task)
{
    if (!IsOpen() || !GetPrjManager()->GetMainModule())
        return false;
    if (CPlcTask* changed = ProjectTask(task); changed && changed->RemoveProgram(program)) {
        MarkModified();
        SendFrameEvent(kPrjEvtObjectUpdated, changed);
    }
    return true;
}

// A task known only to the target is first copied into the project, and the program then goes into
// the copy. The target's own task object stays as it was.
bool CAutomationMng::AddProgramToTask(const std::wstring& program, const std::wstring& task)
{
    if (!IsOpen() || !GetPrjManager()->GetMainModule())
        return false;
    CPlcTask* target = ProjectTask(task);
    if (!target) {
        CPlcTask* fromTarget = TargetTask(task);
        // TargetTask uses the manager without a check; the IsOpen test above is what makes the
        // call valid.
        if (!fromTarget || !ProjectTasks())
            return false;
        target = static_cast<CPlcTask*>(fromTarget->CreateCopy());
        // The copy starts without programs, so the project's task does not repeat those listed in
        // the target's task.
        target->SetPrograms({});
        ProjectTasks()->AddTail(target);
    }
    // A negative index means the program is absent. One that is already listed is not added twice,
    // and the call still succeeds.
    if (target->FindProgram(program) < 0 && !target->AddProgram(program))
        return false;
    SendFrameEvent(kPrjEvtObjectUpdated, target);
    return true;
}

void CAutomationMng::RemoveAllPrgFromAllTasks()
{
    if (!IsOpen() || !ProjectTasks())
        return;
    // The tasks themselves stay, with their periods and hidden flags; just their program lists are
    // emptied.
    for (CPlcObject* task : *ProjectTasks())
        static_cast<CPlcTask*>(task)->SetPrograms({});
    MarkModified();
    SendFrameEvent(kPrjEvtObjectUpdated, nullptr);
}

// Takes one of two routes. With openNow set, a bound frame and a program not started by COM, the
// frame does the work. In the other cases the project is created directly here, either by a
// temporary manager that leaves the open project alone or by the current manager followed by Open.
bool CAutomationMng::CreateNewProject(const std::wstring& name, const std::wstring& folder,
                                      const std::wstring& targetId, bool caseSensitive, bool openNow, bool startedByCom)
{
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return false;
    if (!openNow || startedByCom || !m_frame || m_own) {
        CNewProjectData data;
        // Looked up before Close, so an unknown target fails while the current project is still
        // open.
        if (!g_catalogue || !g_catalogue->FillNewProjectData(targetId, data))
            return false;
        if (openNow && !Close())
            return false;
        data.m_name = name;
        data.m_folder = qe::WideFromPath(fs::absolute(qe::PathFromWide(folder)));
        data.m_caseSensitive = caseSensitive;
        std::wstring path;
        if (!openNow) {
            // Created by a project manager of its own: the open project's manager keeps its workspace.
            CPrjManager creator(g_programFolder, L"");
            creator.SetCatalogQueryIntf(g_catalogue);
            return creator.Create(data, path);
        }
        if (!manager->Create(data, path))
            return false;
        // Goes through Open so that both modes are served: COM may have started a program that has
        // a bound frame.
        return Open(path, true);
    }
    return m_frame->PostCreateProject(name, folder, targetId, caseSensitive);
}

// No value means there is no open project or main module, while an empty list means no program
// matched. Filter 0 takes every program, 1 those in some project task and 2 those in none; another
// value gives an empty list.
std::optional<std::vector<std::wstring>> CAutomationMng::GetProgramsList(long filter)
{
    if (!IsOpen() || !GetPrjManager()->GetMainModule())
        return std::nullopt;
    CPlcModule* module = GetPrjManager()->GetMainModule();
    std::vector<std::wstring> names;
    for (CPlcObject* program : module->GetPrograms()) {
        const bool assigned = IsProgramAssociated(program->GetName());
        if (filter == 0 || (filter == 1 && assigned) || (filter == 2 && !assigned))
            names.push_back(program->GetName());
    }
    return names;
}

// As in GetProgramsList, no value means no open project and an empty list means a project without
// loaded libraries.
std::optional<std::vector<std::wstring>> CAutomationMng::GetLibrariesList()
{
    if (!IsOpen())
        return std::nullopt;
    std::vector<std::wstring> names;
    for (const auto& module : GetPrjManager()->GetLibModules())
        names.push_back(module->GetName());
    return names;
}

std::wstring CAutomationMng::GetLibraryContent(const std::wstring& name)
{
    if (!IsOpen() || name.empty())
        return L"";
    // The position among the loaded modules doubles as the index of the library file in the
    // workspace, so the two lists must keep the same order. The name has to match in case too.
    const auto& modules = GetPrjManager()->GetLibModules();
    for (std::size_t i = 0; i < modules.size(); ++i)
        if (modules[i]->GetName() == name)
            return GetPrjManager()->GetWorkspace().GetLibraryFileContent(static_cast<int>(i));
    return L"";
}

// The file is read before the workspace is touched, so an unreadable library leaves the project as
// it was. The workspace receives the content together with a path based on the project's folder.
bool CAutomationMng::AddLibrary(const std::wstring& fileName, bool linked, bool waitPreProcess)
{
    CPrjManager* manager = GetPrjManager();
    if (!IsOpen() || fileName.empty())
        return false;
    std::wstring content;
    if (!CFileManager::ReadFullFile(fileName, content))
        return false;
    CWorkspaceFileSystem& workspace = manager->GetWorkspace();
    const fs::path project = qe::PathFromWide(workspace.GetPathName());
    const std::wstring relative = CPath(fileName).BasedPath(qe::WideFromPath(project.parent_path()));
    if (!workspace.AddLibraryFile(relative, content, linked, true, false))
        return false;
    // Only projects with the multiple-file extension get a copy of the library beside them.
    if (qe::EqualsNoCase(qe::WideFromPath(project.extension()), CCustomOption::GetMultipleFileExt())) {
        // A library that already lies in the project folder is not copied onto itself (that would empty it).
        const fs::path source = qe::PathFromWide(fileName);
        const fs::path target = project.parent_path() / source.filename();
        std::error_code ec;
        // While the target does not exist yet, equivalent answers false and reports through ec
        // instead of throwing, so a first copy goes ahead.
        if (!fs::equivalent(source, target, ec))
            fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    }
    // The flag is inverted on the way: waiting for the preprocessing passes false.
    return manager->LoadLibraries(!waitPreProcess);
}

bool CAutomationMng::RemoveLibrary(const std::wstring& name, bool waitPreProcess)
{
    CPrjManager* manager = GetPrjManager();
    if (!IsOpen() || !manager->GetWorkspace().RemoveLibraryFileFromName(name))
        return false;
    CPlcModule* found = nullptr;
    for (const auto& module : manager->GetLibModules())
        if (module->GetName() == name) {
            found = module.get();
            break;
        }
    if (!found)
        return false;
    // Done before LoadLibraries, while found still points to a loaded module.
    if (!m_own && m_frame)
        m_frame->CloseLibraryDocuments(reinterpret_cast<CPlcObject*>(found));
    return manager->LoadLibraries(!waitPreProcess);
}

// A frame's library editors are closed before the refresh starts, whatever its result. The
// libraries are loaded again only when RefreshAllLibs answers exactly 1.
bool CAutomationMng::RefreshAllLibraries()
{
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return false;
    if (!m_own && m_frame)
        m_frame->CloseLibraryEditors();
    std::vector<std::wstring> changed;
    return manager->GetWorkspace().RefreshAllLibs(manager, changed) == 1 && manager->LoadLibraries(true);
}

// Switches cross-reference generation on when it is off and then compiles; the answer is that of
// the compilation. The changed settings are not put back afterwards.
bool CAutomationMng::GenerateCrossReference(unsigned long options)
{
    if (!IsOpen())
        return false;
    CCompilerOptions& compiler = GetPrjManager()->GetWorkspace().GetCompilerOptions();
    if (!compiler.IsGenerateCrossReference())
        compiler.SetGenerateCrossReference(true, true);
    compiler.SetCrossReferenceOptions(options);
    return GetPrjManager()->Compile();
}

std::wstring CAutomationMng::GetTargetComm()
{
    CPrjManager* manager = GetPrjManager();
    return manager ? manager->GetTargetCommName(nullptr) : L"";
}

// Works in two steps: the search leaves its results in the manager, and they are then read back as
// XML.
std::wstring CAutomationMng::FindString(const std::wstring& text, bool matchCase, bool wordOnly,
                                        unsigned long searchType, long symLoc)
{
    CPrjManager* manager = GetPrjManager();
    if (!IsOpen())
        return L"";
    manager->FindInPrj(text, matchCase, wordOnly, static_cast<unsigned>(searchType), static_cast<int>(symLoc), nullptr,
                       L"");
    return manager->GetFindResults_XMLString();
}

CPlcVar* CAutomationMng::FindSymbol(const std::wstring& name, const std::wstring& path)
{
    if (!IsOpen())
        return nullptr;
    // The object of the name: a global of the project, or a variable of the POU the path names.
    CPrjManager* manager = GetPrjManager();
    CPlcObject* scope = nullptr;
    if (!path.empty()) {
        // A path that finds no POU ends the search; falling back to the globals could return a
        // different variable of the same name.
        scope = manager->FindObj(path.c_str(), nullptr, nullptr, PLCOBJ_MASK_POUS, false);
        if (!scope)
            return nullptr;
    }
    CPlcObject* found = scope ? manager->FindSymbol(name.c_str(), scope)
                              : manager->FindObj(name.c_str(), nullptr, nullptr, PLCOBJ_VAR, false);
    // The lookup inside a POU is not limited to variables, so the kind is checked before the cast.
    return found && found->GetObjType() == PLCOBJ_VAR ? static_cast<CPlcVar*>(found) : nullptr;
}

// Answers an address only for a unique match: two symbols that fit give 0, just like none.
unsigned long CAutomationMng::GetVarAddress(const std::wstring& name, const std::wstring& path)
{
    if (!IsOpen() || !GetPrjManager()->GetSymbolTable())
        return 0;
    const auto found = GetPrjManager()->GetSymbolTable()->FindSymbol(name, path, false, true);
    return found.size() == 1 ? found.front()->address : 0;
}

// Elementary types are answered from their class. Derived ones are looked up by name and resolved
// by kind, and 0 means the type is unknown or has no usable size.
unsigned long CAutomationMng::GetTypeBitSize(const std::wstring& typeName)
{
    if (typeName.empty())
        return 0;
    CPlcType type(typeName);
    // A negative bit count is raised to 0 first, since casting it to unsigned would turn it into a
    // huge number.
    if (type.GetTypeClass() != TYVAR_DERIVED)
        return static_cast<unsigned long>(std::max(0, type.NumBits()));
    // When several types match the name, the first one in the list decides.
    auto found = QuerySymbols(PLCOBJ_MASK_DATATYPES_FB, 0, typeName, L"");
    if (!found || found->IsEmpty())
        return 0;
    CPlcObject* object = found->GetHead();
    switch (object->GetObjType()) {
    // An enumeration takes the size of a DINT, 32 bits.
    case PLCOBJ_ENUM:
        return static_cast<unsigned long>(CPlcType::NumBits(TYVAR_DINT));
    case PLCOBJ_SUBRANGE:
        return static_cast<unsigned long>(std::max(0, static_cast<CPlcSubrange*>(object)->GetBaseType().NumBits()));
    // Aliases are followed by recursion until the base is not derived: for A defined as B and B as
    // INT, the call for A asks for B, which answers 16.
    case PLCOBJ_TYPEDEF: {
        const CPlcType& base = static_cast<CPlcVar*>(object)->GetType();
        return base.GetTypeClass() == TYVAR_DERIVED ? GetTypeBitSize(base.GetTypeNameText())
                                                    : static_cast<unsigned long>(std::max(0, base.NumBits()));
    }
    // The using declaration in Sizer makes CalcBitSize callable from here.
    default: {
        // Structures and function blocks: the size the project's layout gives a variable of the type.
        struct Sizer : CDataBlockAllocator {
            using CDataBlockAllocator::CalcBitSize;
        } allocator;
        // A throwaway variable of the type, measured but not added to the project.
        CPlcVar probe(L"probe", typeName);
        if (!allocator.Init(GetPrjManager()))
            return 0;
        const int bits = allocator.CalcBitSize(&probe, true);
        return bits > 0 ? static_cast<unsigned long>(bits) : 0;
    }
    }
}

// ---- tasks

CPlcObjList* CAutomationMng::ProjectTasks() const
{
    // A task configuration takes precedence over the main module's own list. Readers and writers
    // both come through here, so they agree on which list holds the project's tasks. The list
    // belongs to the manager, and the answer is null when there is no source for it.
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return nullptr;
    if (CPlcResource* configuration = manager->GetTaskConfiguration())
        return &configuration->GetTaskList();
    return manager->GetMainModule() ? &manager->GetMainModule()->GetTasks() : nullptr;
}

bool CAutomationMng::IsProgramAssociated(const std::wstring& program) const
{
    // Only the project's tasks count: a program named just by a target task is reported as
    // unassigned.
    if (CPlcObjList* tasks = ProjectTasks())
        for (CPlcObject* task : *tasks)
            if (static_cast<CPlcTask*>(task)->FindProgram(program) >= 0)
                return true;
    return false;
}

// Task names are compared without regard to case, so "slow" finds "Slow".
CPlcTask* CAutomationMng::ProjectTask(const std::wstring& name)
{
    CPlcObjList* tasks = ProjectTasks();
    return tasks ? static_cast<CPlcTask*>(tasks->FindElNoCase(name)) : nullptr;
}

// Needs a manager, so callers check IsOpen first. The task found belongs to the target's resource:
// callers copy it before changing anything.
CPlcTask* CAutomationMng::TargetTask(const std::wstring& name)
{
    CPlcResource* resource = GetPrjManager()->GetPlcResource();
    if (!resource)
        return nullptr;
    return static_cast<CPlcTask*>(resource->GetTaskList().FindElNoCase(name));
}

// The task must come from ProjectTasks, which is what guarantees the list exists; callers do not
// use the pointer after this.
void CAutomationMng::RemoveProjectTask(CPlcTask* task)
{
    ProjectTasks()->Remove(task, true);
}

// Periods are stored in microseconds and answered in milliseconds: 100001 becomes 100.001. The
// answer -1 means no open project or no such task, and fromTarget is then left unwritten, so
// callers preset it.
float CAutomationMng::GetTaskPeriod(const std::wstring& name, bool* fromTarget)
{
    if (!IsOpen())
        return -1.0f;
    // A project setting with period 0 takes the target's period.
    CPlcTask* project = ProjectTask(name);
    CPlcTask* target = TargetTask(name);
    // With a project period of 0 and a target period of 10000 the answer is 10 and fromTarget is
    // true. If the target has no such task, the project's 0 stands.
    const bool useTarget = !project || (project->GetPeriod() == 0 && target);
    CPlcTask* task = useTarget ? target : project;
    if (!task)
        return -1.0f;
    if (fromTarget)
        *fromTarget = useTarget;
    return static_cast<float>(task->GetPeriod() / 1000.0);
}

// The period is in milliseconds. The project keeps a task of its own only as long as it differs
// from the target's or holds programs, so this may change, create or remove a project task.
bool CAutomationMng::SetTaskPeriod(const std::wstring& name, double period)
{
    if (!IsOpen() || GetPrjManager()->IsReadOnly())
        return false;
    // Periods are microseconds on 32 bits: refuse what cannot be one rather than wrap or cut it.
    if (std::isnan(period) || period < 0 || period * 1000.0 > 4294967295.0)
        return false;
    // Rounding matters for values that arrive as floats: 100.001f is about 100.0009995, which
    // gives 100000.99945 microseconds. Truncation would store 100000, while rounding stores
    // 100001.
    const std::uint32_t value = static_cast<std::uint32_t>(std::llround(period * 1000.0));
    bool fromTarget = false;
    const float current = GetTaskPeriod(name, &fromTarget);
    CPlcTask* target = TargetTask(name);
    // Without a target task there is nothing to copy or compare with, so even an existing project
    // task is refused.
    if (!target)
        return false;
    CPlcTask* project = ProjectTask(name);
    // Compared in whole microseconds from the tasks themselves, since the float from GetTaskPeriod
    // cannot hold every 32-bit value exactly. That float only tells whether a period exists.
    const std::uint32_t currentValue =
        current < 0 ? 0 : (fromTarget || !project ? target->GetPeriod() : project->GetPeriod());
    // Two requests change nothing: the period already in effect, and 0 while the target's period
    // already applies. With a target at 10000 and no project task, asking for 10 ms creates no
    // copy.
    if (currentValue == value || (fromTarget && value == 0))
        return true;
    if (project) {
        // Zero means going back to the target's period. Its value is written out so that the
        // comparison below can recognise the project task as redundant.
        project->SetPeriod(value == 0 ? target->GetPeriod() : value);
        // With a target at 10000 and a project task at 20000 without programs, a request for 0
        // sets 10000 and, if the hidden flags agree, removes the project task.
        if (project->GetPeriod() == target->GetPeriod() && project->IsHidden() == target->IsHidden() &&
            project->GetPrograms().empty())
            RemoveProjectTask(project);
    } else {
        // The copy carries over the target's other settings, such as the hidden flag, but not its
        // programs.
        auto* copy = static_cast<CPlcTask*>(target->CreateCopy());
        copy->SetPeriod(value);
        copy->SetPrograms({});
        ProjectTasks()->AddTail(copy);
    }
    MarkModified();
    return true;
}

// A project task decides alone, even when its period of 0 is taken from the target. An unknown
// task counts as visible.
bool CAutomationMng::GetTaskHidden(const std::wstring& name)
{
    if (!IsOpen())
        return false;
    CPlcTask* task = ProjectTask(name);
    if (!task)
        task = TargetTask(name);
    return task && task->IsHidden();
}

// Works like SetTaskPeriod: the project task is created when the flag first differs from the
// target's and removed when it no longer adds anything.
bool CAutomationMng::SetTaskHidden(const std::wstring& name, bool hidden)
{
    if (!IsOpen() || GetPrjManager()->IsReadOnly())
        return false;
    CPlcTask* target = TargetTask(name);
    if (!target)
        return false;
    if (GetTaskHidden(name) == hidden)
        return true;
    if (CPlcTask* project = ProjectTask(name)) {
        project->SetHidden(hidden);
        // A period of 0 also counts as equal to the target's, because GetTaskPeriod resolves it to
        // the target's value.
        if ((project->GetPeriod() == target->GetPeriod() || project->GetPeriod() == 0) &&
            project->IsHidden() == target->IsHidden() && project->GetPrograms().empty())
            RemoveProjectTask(project);
    } else {
        // The copy brings the target's period along, so hiding a task does not change the period
        // clients read.
        auto* copy = static_cast<CPlcTask*>(target->CreateCopy());
        copy->SetHidden(hidden);
        copy->SetPrograms({});
        ProjectTasks()->AddTail(copy);
    }
    MarkModified();
    SendFrameEvent(kPrjEvtObjectUpdated, nullptr);
    return true;
}

bool CAutomationMng::AddApplicationDB(unsigned short index, wchar_t area, wchar_t elementType, unsigned short size,
                                      std::uint8_t mode)
{
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return false;
    // Refuses an index already held by a block that is not an application block. Without a symbol
    // table or address generator there is nothing to compare with, and the record is added
    // unchecked.
    if (CSymbolTable* table = manager->GetSymbolTable(); table && table->GetAddressGen()) {
        const int blockClass = area == L'I' ? 1 : (area == L'O' || area == L'Q') ? 2 : 0;
        CDataBlock block;
        if (table->GetAddressGen()->FindDataBlock(blockClass, index, block) && !block.IsApplicationDataBlock())
            return false;
    }
    PRJUSERDB record;
    record.index = index;
    record.area = area;
    record.elemType = elementType;
    record.size = size;
    record.rw = mode;
    manager->GetWorkspace().GetCompilerOptions().AddApplDataBlock(record);
    return true;
}

// ---- variables

CPlcVar* CAutomationMng::AddGlobalVariable(const std::wstring& name, const std::wstring& type,
                                           const std::wstring& dataBlock, const std::wstring& group,
                                           const CVarDims& dims, unsigned long attributes,
                                           const std::wstring& description)
{
    // The variable is built completely before it joins the project. The unique_ptr frees it on
    // each failing return, and the pointer answered at the end belongs to the project.
    if (!IsOpen() || name.empty())
        return nullptr;
    CPrjManager* manager = GetPrjManager();
    const std::wstring groupName = group.empty() ? L"Ungrouped_vars" : CPlcVarGroup::GetIECGroupName(group);
    auto var = std::make_unique<CPlcVar>(name);
    var->SetType(type);
    var->SetGroupName(groupName);
    var->SetAttribute(static_cast<int>(attributes));
    var->SetDescription(description);
    if (!CPlcObject::CheckName(name))
        return nullptr;
    // The automation's dimension record (1, 0, 0) is a scalar; a STRING keeps its default length first.
    CVarDims withType;
    // Both (1, 0, 0) and (0, 0, 0) are scalars, while (4, 2, 0) is an array.
    const bool scalar = dims[0] <= 1 && dims[1] == 0 && dims[2] == 0;
    // For a STRING the requested dimensions move up one place behind the length: (4, 2, 0) is set
    // at places 1 and 2, and a third dimension is not taken over.
    if (var->GetType().IsString()) {
        withType.SetString(true);
        withType.SetStringLen(CPlcType::DefaultLen());
        if (!scalar)
            for (int i = 0; i < 2; ++i)
                withType.Set(i + 1, dims[i]);
    } else if (!scalar) {
        withType = dims;
    }
    var->SetDims(withType);
    // An empty block name or "auto" sets no location. A leading % is read as a fixed address, and
    // other text as the name of a data block to find room in.
    if (!dataBlock.empty() && !qe::EqualsNoCase(dataBlock, L"auto")) {
        const bool allocated = dataBlock.front() == L'%' ? AllocateAtAddress(var.get(), dataBlock)
                                                         : AllocateOnDataBlock(var.get(), dataBlock);
        if (!allocated)
            return nullptr;
    }
    auto* groupObject =
        static_cast<CPlcVarGroup*>(manager->FindObj(groupName.c_str(), nullptr, nullptr, PLCOBJ_VARGROUP, false));
    // A missing group is created on the way; NewVarGroup signals success with 0.
    if (!groupObject && manager->NewVarGroup(groupName.c_str(), -1, &groupObject, 2) != 0)
        return nullptr;
    CPlcVar* added = var.get();
    if (!manager->AddObject(added, groupObject, 0, -1))
        return nullptr;
    // The project holds the variable from here on; without the release it would be deleted a
    // second time at the end of the scope.
    var.release();
    // The declaration text is built from the owner, which the variable has only once AddObject
    // succeeded.
    UpdateIECDeclaration(added);
    MarkModified();
    return added;
}

// Finds room for the variable inside the block of that name and gives it the block's kind and
// number with the free index. The location is written only after space was found, so a failure
// leaves it unchanged.
bool CAutomationMng::AllocateOnDataBlock(CPlcVar* var, const std::wstring& blockName)
{
    if (!var || blockName.empty() || !GetPrjManager())
        return false;
    // The block is looked for under symbol location 2 and, when that yields nothing, under 3.
    auto blocks = QuerySymbols(PLCOBJ_VAR, 2, blockName, L"");
    if (!blocks || blocks->IsEmpty())
        blocks = QuerySymbols(PLCOBJ_VAR, 3, blockName, L"");
    if (!blocks || blocks->IsEmpty())
        return false;
    auto* block = static_cast<CPlcVar*>(blocks->GetHead());
    CDataBlockAllocator allocator;
    // The order counts: the allocator needs the project, then the block, and then the recalculated
    // holes before FindFreeSpace can search them.
    if (!allocator.Init(GetPrjManager()) || !allocator.SetDataBlock(block) || !allocator.RecalcHoles())
        return false;
    const int index = allocator.FindFreeSpace(var);
    if (index < 0)
        return false;
    CLocVar& location = var->GetLocation();
    // The size codes are 0 for a bit, 1 for 8 bits, 2 for 16 and 3 for 32. A STRING is addressed
    // by its bytes and so gets 1; types not listed keep the size their location already had.
    switch (var->GetTypeClass()) {
    case TYVAR_BOOL:
        location.SetSize(0);
        break;
    case TYVAR_SINT:
    case TYVAR_USINT:
    case TYVAR_BYTE:
    case TYVAR_STRING:
        location.SetSize(1);
        break;
    case TYVAR_INT:
    case TYVAR_UINT:
    case TYVAR_WORD:
        location.SetSize(2);
        break;
    case TYVAR_DINT:
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_REAL:
        location.SetSize(3);
        break;
    default:
        break;
    }
    location.SetKind(block->GetLocation().GetKind());
    location.SetDataBlock(block->GetLocation().GetDataBlock());
    location.SetIndex(index);
    UpdateIECDeclaration(var);
    MarkModified();
    return true;
}

bool CAutomationMng::AllocateAtAddress(CPlcVar* var, const std::wstring& address)
{
    if (!var)
        return false;
    // The address is parsed into a temporary variable, of which just the location is used; text
    // that is no address yields none and fails.
    std::unique_ptr<CPlcVar> parsed(CPPlcVarDecls::GetAddressVar(address));
    if (!parsed)
        return false;
    // The address is taken as given: unlike AllocateOnDataBlock, this does not search for free
    // space.
    var->SetLocation(parsed->GetLocation());
    UpdateIECDeclaration(var);
    MarkModified();
    return true;
}

// Variable groups and POUs each keep their declaration as text beside the objects, and it has to
// follow a change to a variable. False means there is no variable, no owner, or an owner of
// another kind.
bool CAutomationMng::UpdateIECDeclaration(CPlcVar* var)
{
    if (!var)
        return false;
    CPlcObject* owner = var->GetOwner();
    if (!owner)
        return false;
    CPlcVarIECDeclaration* declaration = nullptr;
    if (owner->GetObjType() == PLCOBJ_VARGROUP)
        declaration = &static_cast<CPlcVarGroup*>(owner)->GetIECDeclaration();
    else if (owner->GetObjType() & PLCOBJ_MASK_POUS)
        declaration = &static_cast<CPlcProgram*>(owner)->GetIECDeclaration();
    else
        return false;
    // The text is rebuilt from the owner and marked valid only while the declaration is active. An
    // inactive one is left alone, which still counts as success.
    if (declaration->GetIECDeclarationActive()) {
        declaration->SetIECDeclarationString(plc::CIECTextVarManager().Update(owner));
        declaration->SetIECDeclarationValid(true);
    }
    return true;
}

// The filters must be set before Query runs. The caller owns the list, and has to test for null as
// well as for an empty list.
std::unique_ptr<CPlcObjList> CAutomationMng::QuerySymbols(unsigned long objType, unsigned long symLoc,
                                                          const std::wstring& pattern, const std::wstring& module)
{
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return nullptr;
    CPrjSymbols symbols(manager);
    symbols.SetFiltObjType(static_cast<std::uint32_t>(objType));
    symbols.SetFiltSymLoc(static_cast<int>(symLoc));
    symbols.SetFiltModName(module);
    return std::unique_ptr<CPlcObjList>(symbols.Query(pattern, L""));
}

// Runs in two stages: the names are handed to ImportObject one by one, and ImportObjects completes
// the import only if none of them failed. Codes from the tools are passed through unchanged, and 0
// is success.
int CAutomationMng::ImportObjectsFromLibrary(const std::wstring& libraryFile, const std::vector<std::wstring>& names)
{
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return ImportNoManager;
    if (names.empty())
        return ImportNoNames;
    if (const int loaded = m_tools->LoadLibrary(*manager, libraryFile); loaded != 0)
        return loaded;
    int result = 0;
    for (const std::wstring& name : names) {
        CPlcObject* object = m_tools->FindInLibrary(name);
        // The first missing name ends the loop, and the final stage is then skipped.
        if (!object) {
            result = ImportNameMissing;
            break;
        }
        result = m_tools->ImportObject(object);
        if (result != 0)
            break;
    }
    if (result == 0)
        result = m_tools->ImportObjects();
    // Reached after success and after failure alike, so a library that was loaded is released
    // again.
    m_tools->FreeLibrary();
    return result;
}

bool CAutomationMng::ExportObjectsToLibrary(const std::vector<std::wstring>& sids, const std::wstring& libraryFile)
{
    CPrjManager* manager = GetPrjManager();
    if (!manager || libraryFile.empty() || sids.empty())
        return false;
    std::vector<CPlcObject*> objects;
    // An identifier that finds no object is skipped, and the remaining objects are still exported.
    for (const std::wstring& sid : sids)
        if (CPlcObject* object = manager->GetObjectFromSID(sid))
            objects.push_back(object);
    return m_tools->ExportObjects(*manager, objects, libraryFile);
}

int CAutomationMng::Refactor(CPlcObject* object, const std::wstring& newName)
{
    CPrjManager* manager = GetPrjManager();
    if (!manager)
        return CRefactoringHelper::NothingDone;
    if (!object)
        return CRefactoringHelper::NoObject;
    // The rename helper's codes: 2 renamed, 0 nothing done, 1 no occurrence, 3 unsaved changes, 4 no object.
    // A rename that throws (an invalid or used name, a failed replacement) did nothing the caller can
    // count on: 0, never the success code 2.
    try {
        // With the IDE's frame the trees, the open documents and the extensions follow the rename.
        if (IRefactoringFrame* frame = !m_own && m_frame ? m_frame->GetRefactoringFrame() : nullptr)
            return newName.empty() ? CRefactoringHelper::NothingDone
                                   : m_tools->RenameInFrame(*manager, *object, newName, *frame);
        // Taken in own mode, and also when a bound frame has no refactoring frame to offer.
        return m_tools->Rename(*manager, *object, newName);
    } catch (...) {
        return CRefactoringHelper::NothingDone;
    }
}

// Needs a bound frame in a program that COM did not start; otherwise it answers false without
// reloading anything.
bool CAutomationMng::RefreshGlobalVariables(bool startedByCom)
{
    if (startedByCom || m_own || !m_frame)
        return false;
    m_frame->ReloadGlobalVars();
    // Fetched after the reload: a manager or main module missing at this point is raised as a
    // program error, not answered as false.
    CPrjManager* manager = GetPrjManager();
    if (!manager || !manager->GetMainModule())
        ProgramError("MainFrm", 1833);
    return true;
}
