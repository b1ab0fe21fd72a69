// The compile request and the end of the build and preprocessing task on the user-interface thread.
#include <memory>

#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/debug/RuntimeStatus.h"
#include "QeProjectCore/manager/BackGndTasks.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PlcObject.h"

namespace {
constexpr std::uint32_t kTraceManager = 0x100;
constexpr unsigned kMsgImageNotLoaded = 20013;
constexpr unsigned kMsgSourcePassword = 20158;
} // namespace

bool CPrjManager::TargetUsesSourcePassword()
{
    return m_comm.UseSourcePassword();
}

// The warning needs every condition to hold: a download time other than never, an image flagged
// for separate source download, a password that is set and not disabled, and a target that uses
// it. The target question stands last, so the communication manager is asked only when the project
// side already calls for the warning.
bool CPrjManager::SourcePasswordWarningDue(const CImgFile& image)
{
    return static_cast<int>(m_workspace.GetSourceCodeDownloadTime()) != CDownloadTime::never &&
           image.HasExtendedFlag(CImgFile::XF_SEPARATE_SOURCE_DOWNLOAD) && !m_workspace.isDisablePassword() &&
           !m_workspace.GetPassword().empty() && TargetUsesSourcePassword();
}

// Prepares a build on the calling thread and hands the work to a background task; OnEndBckParser
// later collects the outcome. False means the build did not get going, so true says nothing about
// compile errors.
bool CPrjManager::Compile()
{
    AltTraceIn0(kTraceManager, L"PRJ start of compilation");
    if (m_simulation)
        AltTraceIn0(kTraceManager, L"PRJ compiling for simulator");
    // This test comes before any state changes, so a second request during a running build leaves
    // the up-to-date flag and the output window as they are.
    if (m_buildTask) {
        AltTraceIn0(kTraceManager, L"PRJ compilation already running");
        return false;
    }
    m_codeUpToDate = false;
    SendPrjEvent(prj::PRJEVT_SHOW_OUTPUT, 0);
    ClearOutputWnd();
    if (!m_workspace.RefreshWorkingDir()) {
        AltTraceIn0(kTraceManager, L"PRJ unable to set working directory");
        return false;
    }
    SendPrjEvent(prj::PRJEVT_COMPILE_START, 0);
    if (m_cmdLineMode && m_offlineImage) {
        Print(L"\n");
        Print(L"Offline imgx compile mode set. Imgx file won't be checked.\n");
        AltTraceIn0(kTraceManager, L"Offline imgx mode set");
    } else {
        // The target image is refreshed before the file is loaded below, so the load reads what
        // this step leaves on disk.
        UpdateTargetImage();
    }
    // A fresh image each time: a second load into a bound image would add its tables again.
    CImgFile image;
    const std::wstring imageFile = m_workspace.GetImageFile(m_simulation, true);
    // An empty name skips the load and takes the same error path as a file that cannot be read.
    if (imageFile.empty() || !image.LoadFile(imageFile)) {
        AltTraceIn0(kTraceManager, L"PRJ error loading image file");
        Print(L"\n");
        const CSourceRef& position = image.ErrPosition();
        CErrorString head;
        // An image that reports no path of its own is blamed by its file name, and the same
        // fallback fills the error record below, so the printed line and the recorded error name
        // the same place.
        head.Set(0, L'I', position.GetPathName().empty() ? imageFile : position.GetPathName(), position.GetLine(), 0,
                 false);
        Print(head + L" " + image.GetErrorText() + L"\n");
        Print(qe::store::LoadString(kMsgImageNotLoaded));
        // The line above is one of the build's errors: counted with them.
        CSourceRef ref;
        ref.SetSourceName(position.GetPathName().empty() ? imageFile : position.GetPathName());
        ref.SetLine(position.GetLine());
        m_errors.AddError(0, L'I', &ref, image.GetErrorText());
        return false;
    }
    if (SourcePasswordWarningDue(image)) {
        const std::wstring text = qe::store::LoadString(kMsgSourcePassword);
        // Command-line mode has nobody to close a box, so the text goes to the output. Either way
        // the build goes on.
        if (m_cmdLineMode)
            Print(text);
        else
            MessageBoxW(text.c_str(), nullptr, prj::MB_ICONWARNING);
    }
    m_rebuildSymbolTable = nullptr;
    // Picks the symbol table an incremental build starts from; null means there is none. With
    // table id 7 and target id 7 the table is taken. With target id 9 it is dropped if a target
    // communication object exists, and without one it is taken only if the image accepts the
    // table's debug memo id.
    if (!m_fullRebuild && image.SupportsIncrementalBuild() && m_targetSymbolTable && m_targetSymbolTable->IsValid()) {
        if (m_targetSymbolTable->GetCodeID() == m_targetCodeId.load())
            m_rebuildSymbolTable = m_targetSymbolTable;
        else if (m_comm.GetTargetComm())
            m_rebuildSymbolTable = nullptr;
        else if (image.IsDebugMemoIDFromExeMemoID(m_targetSymbolTable->GetDebugMemoID()))
            m_rebuildSymbolTable = m_targetSymbolTable;
    }
    // The manager owns this table through a raw pointer, so the old one is deleted before it is
    // replaced, and pointers to it kept elsewhere end here.
    delete m_symbolTable;
    m_symbolTable = new CSymbolTable();
    m_symbolTable->SetCaseSensitive(CPlcObject::GetCaseSensitivity());
    m_symbolTable->SetCompilerOptions(m_workspace.GetCompilerOptions());
    // A handler that returns -1 cancels the build before the task starts; the symbol table is
    // already the new one by then.
    if (SendPrjEvent(prj::PRJEVT_COMPILE_REQUEST, 0) == -1)
        return false;
    RecalcCurrentCodeId();
    AltTraceIn0(kTraceManager, L"PRJ starting background compilation");
    const bool threaded = m_cmdLineMode || m_mainWindow;
    const bool started = RunBuildTask(CBackGndParsing::ModeBuild, true);
    // With neither command-line mode nor a main window the result of the start is not passed on,
    // and the caller gets true.
    return threaded ? started : true;
}

void CPrjManager::OnEndBckParser()
{
    if (!m_buildTask)
        return;
    // The results are copied out because the task is destroyed further down, while the mode and
    // the project result are still needed after that.
    const bool result = m_buildTask->GetResult();
    const int mode = m_buildTask->GetMode();
    const bool projectDone = m_buildTask->IsProjectDone();
    if (mode == CBackGndParsing::ModeProject) {
        m_preprocessed = projectDone;
        if (m_symbolTableAtOpen)
            LoadSymbolTable(true);
        LoadTargetSymbolTable(true);
        CImgFile image;
        const std::wstring file = m_workspace.GetImageFile(false, true);
        const bool loaded = !file.empty() && image.LoadFile(file);
        if (loaded && image.HasExtendedFlag(CImgFile::XF_RUNTIME_MONITOR) && m_resource)
            m_runtimeStatus = std::make_unique<CRuntimeStatus>(*m_resource, image, &m_comm);
        // Without a loaded image the operator list is still created, from a null image.
        CreateStdOpList(loaded ? &image : nullptr);
        if (!m_objectOriented)
            m_workspace.SetUseObjectOriented(false);
    }
    ShowErrors(result, true, false);
    // Once the task is released Compile no longer sees a running build, so a handler of the end
    // events below may request a new one.
    m_buildTask.reset();
    // Only a project whose own sources failed is abandoned; libraries that failed are dropped below.
    if (mode == CBackGndParsing::ModeProject && !projectDone) {
        // An abandoned project gets no end event: the method returns before the switch.
        Abort();
        return;
    }
    // Libraries that did not preprocess leave the project.
    for (auto it = m_libModules.begin(); it != m_libModules.end();) {
        // Only the branch that keeps a module advances the iterator; the other continues from what
        // erase returns. The file name is read for the workspace before the entry is erased.
        if ((*it)->IsPreprocessed()) {
            ++it;
            continue;
        }
        m_workspace.RemoveLibraryFile((*it)->GetFileName());
        it = m_libModules.erase(it);
        m_modified = true;
        m_codeUpToDate = false;
    }
    m_rebuildSymbolTable = nullptr;
    if (m_preprocessed && m_sessionBackups)
        m_workspace.GenerateBackup(nullptr);
    SetCodeUpdateStatus();
    // Called for each finished build without a look at the result here, and ahead of the end
    // event, so handlers of that event run after the command.
    if (mode == CBackGndParsing::ModeBuild)
        RunPostBuildCommand();
    switch (mode) {
    case CBackGndParsing::ModeProject:
        SendPrjEvent(prj::PRJEVT_PREPROCESS_END, 0);
        break;
    case CBackGndParsing::ModeBuild:
        SendPrjEvent(prj::PRJEVT_BUILD_END, 0);
        break;
    case CBackGndParsing::ModeLibraries:
        SendPrjEvent(prj::PRJEVT_LIBS_PREPROCESS_END, 0);
        break;
    case CBackGndParsing::ModeAuxSources:
        SendPrjEvent(prj::PRJEVT_AUX_PREPROCESS_END, 0);
        break;
    default:
        break;
    }
}
