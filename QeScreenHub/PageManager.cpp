#include "QeScreenHub/PageManager.h"

#include <cwctype>
#include <filesystem>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenSyntax/PPageCode.h"
#include "os/Environment.h"

namespace {
constexpr const char* kUnit = "PageManager";

bool HasDriveLetter(const std::wstring& path)
{
    return path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0]);
}
} // namespace

CPageManager::CPageManager(const std::wstring& exePath, qe::MessageTarget* designer,
                           qe::hmi::CUserInteraction* interaction, const std::wstring& compiler, qe::UINT notifyMessage,
                           qe::UINT taskMessage)
    : m_designer(designer), m_interaction(interaction), m_compiler(compiler), m_notifyMessage(notifyMessage),
      m_taskMessage(taskMessage)
{
    qe::hmi::SetUserInteraction(interaction);
    m_exePath = exePath;
    // The process's current folder stays the caller's: a relative project path given later is relative to it.
    m_workingDir = exePath;
    m_resourceModule = ScreenHubModule();
    m_procManager.m_resourceModule = m_resourceModule;
    m_procManager.m_pageEventPrefix = LoadTranslatedString(IDS_PM_PAGE_EVENT_PREFIX);
    m_procManager.m_pageVarPrefix = LoadTranslatedString(IDS_PM_PAGE_VAR_PREFIX);
    m_procManager.m_globalEventPrefix = LoadTranslatedString(IDS_PM_GLOBAL_EVENT_PREFIX);
    m_procManager.m_globalVarPrefix = LoadTranslatedString(IDS_PM_GLOBAL_VAR_PREFIX);
    m_errors.SetErrTab(HmiErrTab, HmiErrTabCount);
    m_errors.SetPageErrTab(HmiErrTab, HmiErrTabCount);
    CreateEmbeddedTypes(&m_embeddedTypes);
    GetEmbeddedTypes();
    m_procManager.m_errors = &m_errors;
    m_pageCode.m_screenWidth = m_screenWidth;
    m_pageCode.m_screenHeight = m_screenHeight;
}

CPageManager::~CPageManager()
{
    // A running task works on this object: it ends first. In command-line mode its end arrives on its own
    // thread and is waited for; in window mode the designer's end message then finds no task.
    if (m_cmdLineMode)
        WaitBckOperationEnd();
    std::unique_ptr<qe::hmi::CBackGndParsing> task;
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        task = std::move(m_task);
    }
    task.reset();
    m_finishedTask.reset();
    // Nothing is printed or cleared while the project goes, and nobody is asked: the project closes before
    // the description goes, since closing writes into it.
    m_outWindow = nullptr;
    CloseProject();
    m_plcPrjFile.SetData(nullptr);
    m_plcPrjData.reset();
    // The model must not call back into an interaction object that may go with this page manager.
    if (qe::hmi::GetUserInteraction() == m_interaction)
        qe::hmi::SetUserInteraction(nullptr);
}

void CPageManager::ForgetTargetDef()
{
    if (CPageCode::GetTargetDefIntf() == &m_targetDef)
        CPageCode::SetTargetDefIntf(nullptr);
    if (CPPageCode::GetTargetDefIntf() == &m_targetDef)
        CPPageCode::SetTargetDefIntf(nullptr);
}

// ---- property grid host

// The target's palette followed by the project's colour table (filled by the palette operations).
std::uint32_t CPageManager::GetColorsNum()
{
    return static_cast<std::uint32_t>(m_targetDef.GetColorsNum()) + static_cast<std::uint32_t>(m_projectColours.Size());
}

void CPageManager::GetPaletteColors(std::vector<std::uint32_t>& colours)
{
    colours.clear();
    const int targetColours = m_targetDef.GetColorsNum();
    for (int i = 0; i < targetColours; ++i) {
        const int code = m_targetDef.GetColorCode(i);
        const auto word = static_cast<std::uint32_t>(code);
        if (code == -3)
            colours.push_back(0);
        else
            colours.push_back(IsTransparentColor(word) ? word : word & 0xFFFFFFu);
    }
    for (std::uint32_t colour : m_projectColours.Colours())
        colours.push_back(colour);
}

bool CPageManager::IsTransparentColor(std::uint32_t colour)
{
    return m_targetDef.UseTransparency() && ((colour >> 24) & 0x7Fu) == 0x7Fu;
}

std::wstring CPageManager::GetValuesList(const std::wstring&)
{
    return {};
}

int CPageManager::GetActionID(const wchar_t* action)
{
    CPageCodeActionIntf& names = m_targetDef;
    return names.GetActionID(action);
}

std::uint16_t CPageManager::GetControlVersion(const wchar_t* controlKind)
{
    return static_cast<std::uint16_t>(m_targetDef.GetCtrlVersion(controlKind));
}

bool CPageManager::CanUseExendedColors()
{
    return !m_targetDef.DontUseExtendedColors();
}

bool CPageManager::CanUseTransparentColor()
{
    return m_targetDef.UseTransparency();
}

std::uint32_t CPageManager::GetTransparentColor()
{
    std::vector<std::uint32_t> colours;
    GetPaletteColors(colours);
    for (std::uint32_t c : colours)
        if ((c & 0x7F000000u) == 0x7F000000u)
            return c;
    return 0;
}

// ---- errors and output

void CPageManager::AddError(int code, char classLetter, const wchar_t* text)
{
    m_errors.AddError(code, static_cast<wchar_t>(static_cast<unsigned char>(classLetter)), nullptr, text);
}

void CPageManager::AddWarning(int code, char classLetter, const wchar_t* text)
{
    m_errors.AddWarning(code, static_cast<wchar_t>(static_cast<unsigned char>(classLetter)), nullptr, text);
}

void CPageManager::ShowErrors(bool success)
{
    m_errors.GoTop();
    for (std::wstring text = m_errors.GetNextErrorString(); !text.empty(); text = m_errors.GetNextErrorString())
        OutputMessage(text + L"\n");
    const int warnings = m_errors.NumWarnings();
    int errors = m_errors.NumErrors();
    if (errors == 0 && !success)
        errors = 1;
    OutputMessage(FormatTranslatedString(IDS_PM_SUMMARY, warnings, errors));
}

void CPageManager::OutputMessage(const std::wstring& text)
{
    if (text.find_first_not_of(L" \n") != std::wstring::npos && text != LoadTranslatedString(IDS_PM_ABORTED)) {
        std::lock_guard<std::mutex> guard(m_lastMessageLock);
        m_lastMessage = text;
    }
    if (m_outWindow)
        m_outWindow->AppendText(text);
}

// ---- page import

// ---- notifications and state

qe::LRESULT CPageManager::SendMessageW(unsigned code, long value)
{
    if (!m_designer)
        return 0;
    return m_designer->Send(m_notifyMessage, static_cast<qe::WPARAM>(code), static_cast<qe::LPARAM>(value));
}

void CPageManager::SetModifiedFlag(bool modified)
{
    m_modified = modified;
    if (modified) {
        m_iecGenerated = false;
        m_compiled = false;
    }
    SendMessageW(PGMEVT_MODIFIED, 0);
}

// ---- settings

bool CPageManager::SetWorkingDir(const std::wstring& folder)
{
    // Only the page manager's folder: the process's current folder belongs to its host (the IDE, a
    // command-line caller), and a second designer window would move it under the first.
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(CFileManager::ToNativePath(folder), ec)) {
        m_workingDir = folder;
        return true;
    }
    if (m_outWindow)
        m_outWindow->AppendText(LoadTranslatedString(IDS_PM_SET_WORKING_DIR));
    return false;
}

void CPageManager::SetCommConfStr(const std::wstring& text, bool mark)
{
    if (text == m_commConfStr)
        return;
    m_commConfStr = text;
    if (mark)
        SetModifiedFlag(true);
}

void CPageManager::SetSimulationMode(bool on)
{
    m_simulationMode = on;
    SetModifiedFlag(true);
}

void CPageManager::GetScreenDim(int& width, int& height) const
{
    width = m_screenWidth;
    height = m_screenHeight;
}

void CPageManager::SetScreenDim(int width, int height)
{
    m_screenWidth = width;
    m_screenHeight = height;
    m_pageCode.m_screenWidth = width;
    m_pageCode.m_screenHeight = height;
}

// ---- project lock

std::wstring CPageManager::GetLockName(const std::wstring& path)
{
    const std::wstring spelled = HasDriveLetter(path) ? path : CFileManager::GetCanonicalFilename(path);
    std::wstring name = L"SKEVORAPRJ." + spelled + L".MTX";
    for (wchar_t& c : name)
        c = c == L'\\' ? L'/' : static_cast<wchar_t>(std::towupper(c));
    return name;
}

std::unique_ptr<qe::NamedMutex> CPageManager::TakeLock(const std::wstring& path)
{
    if (path.empty())
        return nullptr;
    qe::NamedMutex::Status status = qe::NamedMutex::Status::Failed;
    std::unique_ptr<qe::NamedMutex> lock = qe::NamedMutex::Create(GetLockName(path), &status);
    // A project locked by anyone, this page manager included, is refused.
    if (!lock || status != qe::NamedMutex::Status::Created)
        return nullptr;
    return lock;
}

bool CPageManager::LockPrj(const std::wstring& path)
{
    std::unique_ptr<qe::NamedMutex> lock = TakeLock(path);
    // A lock already held stays held.
    if (!lock)
        return false;
    m_lock = std::move(lock);
    return true;
}

void CPageManager::UnlockPrj()
{
    m_lock.reset();
}
