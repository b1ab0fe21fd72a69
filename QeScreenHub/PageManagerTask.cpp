// The page manager's background work: starting tasks, finishing them, and the preprocessing steps run on
// the designer's thread (the target definition applied, the option file).
#include <cwctype>
#include <fstream>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/ColorsetMng.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButtonBase.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"
#include "os/Utf8.h"

using qe::hmi::CBackGndParsing;

namespace {
constexpr const char* kUnit = "PageManager";
// The most custom formats a target definition may hold.
constexpr int kMaxCustomFormats = 4096;

// Returns an empty string when the text holds nothing but blanks; without that exit substr would
// be given npos and throw. The length is last - first + 1: for " ab " first is 1, the last kept
// index is 2, so two characters are taken.
std::wstring Trim(const std::wstring& text, const wchar_t* blanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The loop ends at the shorter of the two strings, so the final test must find both at their end.
// "post" against "POSTBUILD" stops at i = 4 with b[4] = 'B' and is unequal, although all four
// compared letters match.
bool EqualNoCase(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    return i == a.size() && !b[i];
}
} // namespace

// ---- starting tasks

bool CPageManager::PreProcessing()
{
    // An installed m_preprocessing hook takes over completely: its result is returned and none of
    // the steps below run, not even the check for a running task.
    if (m_preprocessing)
        return m_preprocessing(*this);
    if (IsBckOperationRunning())
        return false;
    // This has to come before the devices are loaded, because LoadDevicesFrom takes the default
    // real format and the Modbus word order from m_targetDef. A failure ends here, before any task
    // exists.
    if (!LoadTargetDef())
        return false;
    if (m_parameters) {
        LoadDevicesFrom(m_parameters->document_element());
        // The parameters document is used up by this one load and released, so a later run without
        // a new document skips the step.
        m_parameters.reset();
    }
    LoadColorPaletteFile();
    // An existing variable module is kept and only renamed, while the resource below is made anew
    // on each run.
    if (!m_targetVars)
        m_targetVars = std::make_unique<CPlcModule>();
    m_targetVars->SetName(m_baseName);
    m_targetVars->SetFileName(m_targetFile);
    m_resource = std::make_unique<CPlcResource>();

    return StartTask(BCKTASK_PREPROCESS, false);
}

// Starts in two locked stages with the started message between them. The task is already in m_task
// when the message goes out, so a receiver that asks IsBckOperationRunning gets true. The lock is
// not held while sending, because that question takes the same non-recursive mutex and would block
// forever.
bool CPageManager::StartTask(BckTaskType type, bool sendStarted)
{
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        // Destroys the ended task that command-line mode left behind in Message.
        m_finishedTask.reset();
        m_task = std::make_unique<CBackGndParsing>(this, m_cmdLineMode, m_taskMessage);
        m_task->SetType(type);
    }
    if (sendStarted)
        SendMessageW(PGMEVT_TASK_STARTED, 0);
    // Start is called with the lock held. A task that ends at once then waits in Message for the
    // lock, so m_task cannot be moved away, nor m_busy cleared, until the start is complete.
    std::lock_guard<std::mutex> guard(m_taskLock);
    m_busy = true;
    if (!m_task->Start()) {
        // A task that did not start must not stay in m_task, since IsBckOperationRunning would
        // then refuse each later start.
        m_task.reset();
        m_busy = false;
        return false;
    }
    return true;
}

bool CPageManager::CompileIEC(int type, bool saveFirst)
{
    // The order is the meaning of the type parameter: 0 compiles, 1 compiles and downloads, 2 only
    // generates, 3 compiles without a reload. A new entry also needs the range check below
    // widened.
    static constexpr BckTaskType kTypes[] = {BCKTASK_COMPILE, BCKTASK_COMPILE_DOWNLOAD, BCKTASK_GENERATE,
                                             BCKTASK_COMPILE_NO_RELOAD};
    if (IsBckOperationRunning())
        return false;
    // Checked before anything happens: a bad type must not leave a task that refuses every later start.
    if (type < 0 || type > 3) {
        ProgramError(kUnit, __LINE__, L"unknown compilation type");
        return false;
    }
    SendMessageW(PGMEVT_TASK_STARTING, 0);
    // Saving, and clearing the output window with it, is left out in command-line mode even when
    // saveFirst is set. A save that does not return PGMERR_DONE stops the compilation before a
    // task is created.
    if (!m_cmdLineMode && saveFirst) {
        if (m_outWindow)
            m_outWindow->Clear();
        if (Save(false) != PGMERR_DONE)
            return false;
    }
    StartTask(kTypes[type], true);
    return false;
}

bool CPageManager::CmdIECCompilerDownloadPrj()
{
    return StartWithoutSave(BCKTASK_DOWNLOAD, true);
}

bool CPageManager::GenerateFileRSM_async()
{
    return StartWithoutSave(BCKTASK_RSM, false);
}

// The shared path of the download and RSM commands. Unlike CompileIEC it saves nothing and clears
// the output window in either mode; sendStarted decides whether PGMEVT_TASK_STARTED follows
// PGMEVT_TASK_STARTING.
bool CPageManager::StartWithoutSave(BckTaskType type, bool sendStarted)
{
    if (IsBckOperationRunning())
        return false;
    SendMessageW(PGMEVT_TASK_STARTING, 0);
    if (m_outWindow)
        m_outWindow->Clear();
    StartTask(type, sendStarted);
    return false;
}

bool CPageManager::CmdIECCompilerOpenPrj()
{
    ProgramError(kUnit, __LINE__, L"opening the PLC project in the IDE is not supported");
    return false;
}

// Running means that m_task is set, not that its thread is active. The answer therefore stays true
// while Message handles the end of the task and turns false only when the task is moved out.
bool CPageManager::IsBckOperationRunning() const
{
    std::lock_guard<std::mutex> guard(m_taskLock);
    return m_task != nullptr;
}

bool CPageManager::IsPreprocessing() const
{
    std::lock_guard<std::mutex> guard(m_taskLock);
    return m_task && m_task->GetType() == BCKTASK_PREPROCESS;
}

// Returns at once when no task is set; otherwise it sleeps until Message has finished the end
// handling and emptied m_task. It must not be called on the thread that is to run Message for that
// task, because the end could then never be handled.
bool CPageManager::WaitBckOperationEnd()
{
    std::unique_lock<std::mutex> guard(m_taskLock);
    m_taskEnded.wait(guard, [this] { return m_task == nullptr; });
    return true;
}

// ---- the end of a task

void CPageManager::Message(unsigned code, long value)
{
    if (code == 1) {
        if (value)
            OutputMessage(reinterpret_cast<const wchar_t*>(value));
        return;
    }
    if (code != 0)
        return;
    // Only the pointer is fetched under the lock. The handling below runs unlocked because
    // OnEndBckPreproc takes the same mutex. The pointer stays good meanwhile, as m_task is given
    // up only at the bottom of this method.
    CBackGndParsing* task = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        task = m_task.get();
    }
    if (!task) {
        ProgramError(kUnit, __LINE__, L"task end without a task");
        return;
    }
    switch (task->GetType()) {
    case BCKTASK_PREPROCESS:
        OnEndBckPreproc(*task);
        break;
    case BCKTASK_DOWNLOAD:
    case BCKTASK_RSM:
        // These two types also show the error list when the task failed without a single error or
        // warning counted. The generate and compile cases go by the counts alone.
        if (m_errors.NumErrors() > 0 || m_errors.NumWarnings() > 0 || !task->GetSuccess())
            ShowErrors(task->GetSuccess());
        break;
    case BCKTASK_GENERATE:
        if (m_errors.NumErrors() > 0 || m_errors.NumWarnings() > 0)
            ShowErrors(task->GetSuccess());
        m_iecGenerated = task->GetCodeGenerated();
        break;
    case BCKTASK_COMPILE:
    case BCKTASK_COMPILE_DOWNLOAD:
    case BCKTASK_COMPILE_NO_RELOAD:
        if (m_errors.NumErrors() > 0 || m_errors.NumWarnings() > 0)
            ShowErrors(task->GetSuccess());
        m_compiled = task->GetCompiled();
        break;
    default:
        ProgramError(kUnit, __LINE__, L"unknown task type");
        break;
    }
    // Declared outside the locked block so that the task is destroyed only when the method
    // returns, after the lock is released and the waiters are woken. Destroying it under the lock
    // could block a task thread that still needs the mutex.
    std::unique_ptr<CBackGndParsing> ended;
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        m_busy = false;
        // In command-line mode this runs on the task's own thread, which cannot wait for itself: the task is
        // kept until the next start or the page manager goes.
        if (m_cmdLineMode)
            m_finishedTask = std::move(m_task);
        else
            ended = std::move(m_task);
    }
    m_taskEnded.notify_all();
}

// Called from Message while m_task is still set, so IsPreprocessing remains true throughout.
// Command-line mode returns early; with a designer, success updates the pages and tells the
// listeners, and failure closes the project.
void CPageManager::OnEndBckPreproc(CBackGndParsing& task)
{
    ShowErrors(task.GetSuccess());
    m_preprocessed = task.GetPreprocessed();
    // What the reading set right (a font converted, a file list updated) the next save writes; the open itself
    // changes nothing the user did.
    if (m_preprocessed && m_modified)
        SetModifiedFlag(false);
    if (m_cmdLineMode) {
        // Without a window the generation still needs what the designer's open gives a project: named keys
        // and actions, and a procedure module for every page (pages of an old page source come without).
        // A failed preprocessing is closed by Open, on the caller's thread.
        UpdateActionIntf();
        if (m_preprocessed)
            CheckPLCModule();
        return;
    }
    if (m_preprocessed)
        SendMessageW(PGMEVT_PREPROCESSED, 0);
    UpdateActionIntf();
    if (m_preprocessed) {
        CheckPLCModule();
        // The pages are checked and resized before PGMEVT_RESOURCES_CHANGED, so that its receivers
        // find the finished state.
        m_pageCode.ResizePages();
        SendMessageW(PGMEVT_RESOURCES_CHANGED, 0);
        return;
    }
    // The base name goes with the project: taken before it closes.
    const std::wstring baseName = m_baseName;
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        m_busy = false;
    }
    // The output window is detached while Close runs, so nothing can reach it through m_outWindow
    // in that time. It is put back before the error text, which is meant to appear there.
    qe::hmi::COutWindow* out = m_outWindow;
    m_outWindow = nullptr;
    Close();
    m_outWindow = out;
    OutputMessage(FormatTranslatedString(IDS_PM_OPEN_PROJECT_ERROR, baseName));
}

// The static entry for task events: context must be the CPageManager pointer itself, since the
// cast from void* is unchecked.
int CPageManager::TaskEvent(unsigned code, long value, void* context)
{
    if (!context) {
        ProgramError(kUnit, __LINE__, L"task event without a page manager");
        return 0;
    }
    static_cast<CPageManager*>(context)->Message(code, value);
    return 0;
}

int CPageManager::TaskMessage(const wchar_t* text, bool, void* context)
{
    if (!context) {
        ProgramError(kUnit, __LINE__, L"task text without a page manager");
        return 0;
    }
    static_cast<CPageManager*>(context)->Message(1, reinterpret_cast<long>(text));
    return 0;
}

// Hands the text to the task while one is running and otherwise writes it directly. A task that is
// set but does not report itself as running is passed over.
void CPageManager::Print(const std::wstring& text)
{
    CBackGndParsing* task = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        task = m_task.get();
    }
    if (task && task->IsRunning())
        task->Print(text);
    else
        OutputMessage(text);
}

// ---- preprocessing steps

bool CPageManager::LoadTargetDef()
{
    if (m_targetDefFile.empty())
        m_targetDefFile = m_baseName + L".def";
    OutputMessage(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, m_targetDefFile));
    const int opened = m_targetDef.Open(CFileManager::GetFullFilename(m_targetDefFile, m_workingDir));
    if (opened != CTargetDef::openOk) {
        // The screen size is set even when opening failed, from whatever m_targetDef then reports.
        // An old format also adds a warning to the list, on top of the aborted text.
        const qe::CSize screen = m_targetDef.GetScreenDim();
        SetScreenDim(screen.cx, screen.cy);
        OutputMessage(LoadTranslatedString(IDS_PM_ABORTED));
        if (opened == CTargetDef::openOldFormat)
            m_errors.AddWarning(2053, L'P', nullptr, m_targetDefFile.c_str());
        return false;
    }
    const int formats = m_targetDef.GetCustomFormatsCount();
    // The limit itself is allowed: 4096 formats pass and 4097 stop the preprocessing.
    if (formats > kMaxCustomFormats) {
        OutputMessage(FormatTranslatedString(IDS_PM_TOO_MANY_CUSTOM_FORMATS, formats, kMaxCustomFormats));
        return false;
    }
    const qe::CSize screen = m_targetDef.GetScreenDim();
    SetScreenDim(screen.cx, screen.cy);
    {
        CColorsetMng::TranslationTable table;
        std::map<std::uint32_t, std::uint32_t> colours;
        m_targetDef.GetColorTranslationTable(colours);
        for (const auto& [from, to] : colours)
            table[from] = to;
        CColorsetMng::SetColorTranlationTable(table);
    }
    // Versions are set on the classes, not on objects, so they hold for the whole process until
    // the next target definition replaces them. A new control class with a version needs its line
    // here, or it keeps its previous one.
    CPageCodeString::SetVersion(m_targetDef.GetCtrlVersion(L"Static"));
    CPageCodeLine::SetVersion(m_targetDef.GetCtrlVersion(L"Line"));
    CPageCodeRect::SetVersion(m_targetDef.GetCtrlVersion(L"Rect"));
    CPageCodeEdit::SetVersion(m_targetDef.GetCtrlVersion(L"EditBox"));
    CPageCodeTextBox::SetVersion(m_targetDef.GetCtrlVersion(L"TextBox"));
    CPageCodeComboBox::SetVersion(m_targetDef.GetCtrlVersion(L"ComboBox"));
    CPageCodeButton::SetVersion(m_targetDef.GetCtrlVersion(L"Button"));
    CPageCodeCheckBox::SetVersion(m_targetDef.GetCtrlVersion(L"CheckBox"));
    CPageCodeProgress::SetVersion(m_targetDef.GetCtrlVersion(L"Progress"));
    CPageCodeAnimation::SetVersion(m_targetDef.GetCtrlVersion(L"Animation"));
    CPageCodeImage::SetVersion(m_targetDef.GetCtrlVersion(L"Image"));
    CPageCodeCustomCtrl::SetVersion(m_targetDef.GetCtrlVersion(L"CustomCtrl"));
    CPageCodeChart::SetVersion(m_targetDef.GetCtrlVersion(L"Chart"));
    CPageCodeTrend::SetVersion(m_targetDef.GetCtrlVersion(L"Trend"));
    // A definition without a title font gives none: the font of a target read earlier in the process must not stay.
    const wchar_t* titleFont = m_targetDef.GetDefaultTitleFontName();
    CPageCodeInfo::SetDefaultTitleColor(m_targetDef.GetDefaultTitleForeColor(), m_targetDef.GetDefaultTitleBackColor(),
                                        titleFont ? titleFont : L"");
    CPageCodeInfo::SetGTVersion(m_targetDef.GetCtrlVersion(L"GlobalTimer"));
    // As with the title font, a missing format is passed on as an empty one, which replaces that
    // of an earlier target.
    const wchar_t* realFormat = m_targetDef.GetDefaultRealFormat();
    CPageCodeEdit::SetRedefDefaultRealFormat(realFormat ? realFormat : L"");
    OutputMessage(LoadTranslatedString(IDS_PM_COMPLETED));
    // Read through the same lookup as the control versions but kept as an unsigned value. It is
    // reached only on success, so a failed load leaves the earlier flags.
    m_pageFlags = static_cast<std::uint32_t>(m_targetDef.GetCtrlVersion(L"Flags"));
    return true;
}

// Needs m_targetDef to be loaded, as the real format and the word order come from there.
bool CPageManager::LoadDevicesFrom(pugi::xml_node parameters)
{
    const wchar_t* realFormat = m_targetDef.GetDefaultRealFormat();
    return m_devices.LoadDevices(parameters, m_prjPath, realFormat ? realFormat : L"",
                                 m_targetDef.HasModbus_Words_Order());
}

// Reads KEY=value lines. A file that cannot be opened counts as having no options and gives true;
// lines without an equals sign and unknown keys are skipped, and a repeated key keeps its last
// value.
bool CPageManager::PreProcessOptionFile()
{
    const std::wstring path = CFileManager::GetFullFilename(m_baseName + L"_ppj.opt", m_workingDir);
    std::ifstream file(CFileManager::ToNativePath(path), std::ios::binary);
    if (!file.is_open())
        return true;
    std::string line;
    while (std::getline(file, line)) {
        const std::wstring text = qe::WideFromUtf8(line);
        // Only the first equals sign splits the line, so a value may hold more of them: postbuild
        // = "copy a=b" gives the key postbuild and the value copy a=b. The file is opened in
        // binary, so a carriage return may end the line; Trim removes it.
        const std::size_t equals = text.find(L'=');
        if (equals == std::wstring::npos)
            continue;
        const std::wstring key = Trim(text.substr(0, equals), L" \t\r\n");
        std::wstring value = Trim(text.substr(equals + 1), L" \t\r\n");
        // Quotes are stripped after the outer blanks, so blanks inside the quotes survive. A value
        // of nothing but quotes becomes empty, again to keep npos out of substr.
        const std::size_t first = value.find_first_not_of(L'"');
        value = first == std::wstring::npos ? std::wstring()
                                            : value.substr(first, value.find_last_not_of(L'"') - first + 1);
        if (EqualNoCase(key, L"POSTBUILD"))
            m_plcPrjData->m_postBuild = value;
        else if (EqualNoCase(key, L"POSTDOWNL"))
            m_plcPrjData->m_postDownload = value;
    }
    // The loop normally ends with the end and fail bits set, so only bad, a real read error,
    // counts as failure.
    return !file.bad();
}

// The list belongs to m_targetVars, so the caller must not delete it or keep it beyond that
// module. The result is null as long as no module exists.
CPlcObjList* CPageManager::GetTargetVarsList() const
{
    return m_targetVars ? &m_targetVars->GetVarList() : nullptr;
}
