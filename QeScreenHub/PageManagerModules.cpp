// The page manager's linked PLC modules: the exported variables (a PLC declaration source or a page import
// file), the library files, the type module merged from them and the pages' PLC modules.
#include <filesystem>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenImport/PagImpFile.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PPlcModule.h"
#include "os/Utf8.h"

namespace {
constexpr const char* kUnit = "PageManager";

// The file name without folder and extension.
std::wstring NamePart(const std::wstring& path)
{
    // Only the last extension goes: io.var.txt becomes io.var.
    return qe::WideFromPath(qe::PathFromWide(path).stem());
}

std::wstring FilePart(const std::wstring& path)
{
    // Both kinds of slash separate folders, and a path without one is already the file name.
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ExtensionPart(const std::wstring& path)
{
    // The folder is cut off first, so that a dot in it is not mistaken for an extension:
    // C:\prj.v2\vars has none.
    const std::wstring file = FilePart(path);
    const std::size_t dot = file.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : file.substr(dot);
}
} // namespace

// A module named after the file, filled from the file (file non-empty) or from the text; null on failure.
std::unique_ptr<CPlcModule> CPageManager::LoadPlcModule(const std::wstring& file, const std::wstring& name,
                                                        const std::wstring* text)
{
    auto module = std::make_unique<CPlcModule>(name);
    module->SetFileName(file);
    CMsgParser messages;
    CPPlcModule reader(module.get(), m_resource.get(), &messages, &m_errors);
    // A given text is parsed in place of the file's content, and the file is then just passed
    // along with it. On failure the half-filled module is destroyed here, so callers see a
    // complete module or null.
    const bool read = text ? reader.PreProcessPlcString(*text, file) : reader.PreProcessPlc(file);
    if (!read)
        return nullptr;
    ListGlobalVars(*module);
    return module;
}

void CPageManager::ListGlobalVars(CPlcModule& module)
{
    // Pages look variables up in the module's plain list: the globals of a declaration source go there too.
    CPlcObjList& vars = module.GetVarList();
    // A name already in the plain list is not copied again, so the entry that was there first
    // stays.
    for (CPlcObject* object : module.GetGlobalVars())
        if (object && !vars.FindEl(object->GetName()))
            vars.CopyIn(object);
}

// Reads the linked variables file, either from its own path or, with localCopy, by its bare file
// name against the working folder: D:\plc\io.pagimp becomes io.pagimp.
bool CPageManager::LoadExpVars(bool localCopy)
{
    if (m_expVarsFile.empty())
        return false;
    const std::wstring file = localCopy ? FilePart(m_expVarsFile) : m_expVarsFile;
    Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, file));
    // Only the exact lower-case extension is a page import file; ".PAGIMP" is read as a PLC source.
    if (ExtensionPart(m_expVarsFile) == L".pagimp") {
        // A local load keeps the errors collected so far, and further down it also sends no change
        // event.
        if (!localCopy)
            m_errors.Reset();
        // The import delivers into this page manager, so this branch leaves m_exportedVars alone.
        if (!CPagImpFile::Import(CFileManager::GetFullFilename(file, m_workingDir), *this, this)) {
            Print(LoadTranslatedString(IDS_PM_ABORTED));
            return false;
        }
        if (!localCopy)
            SendMessageW(PGMEVT_RESOURCES_CHANGED, 0);
        Print(LoadTranslatedString(IDS_PM_COMPLETED));
        return true;
    }
    std::unique_ptr<CPlcModule> module =
        LoadPlcModule(CFileManager::GetFullFilename(file, m_workingDir), NamePart(m_expVarsFile), nullptr);
    if (!module) {
        Print(LoadTranslatedString(IDS_PM_ABORTED));
        return false;
    }
    // The new module takes over only after a successful read, so a failed one leaves the earlier
    // variables in use.
    m_exportedVars = std::move(module);
    Print(LoadTranslatedString(IDS_PM_COMPLETED));
    return true;
}

// Copies the file into the working folder, links it and loads it. The result true means that the
// file was linked, even when loading it failed; that shows in the error output and the modified
// flag.
bool CPageManager::UpdateExpVarsFile(const std::wstring& source, bool force)
{
    if (!m_open || source.empty())
        return false;
    const std::filesystem::path from = CFileManager::ToNativePath(source);
    const std::filesystem::path to = std::filesystem::path(CFileManager::ToNativePath(m_workingDir)) / from.filename();
    std::error_code ec;
    // A file already in the working folder would be copied onto itself (and emptied on the way).
    if (!std::filesystem::equivalent(from, to, ec)) {
        // Copying comes before any change to the link, so a failed copy leaves the old one in
        // force. If the target does not exist yet, the comparison above gives false, and ec keeps
        // it from throwing.
        if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec))
            return false;
    }
    OutputMessage(LoadTranslatedString(IDS_PM_IMPORTING_PLC_PROJECT));
    // Remembered before the overwrite, for the comparison that decides on the modified flag.
    const std::wstring old = m_expVarsFile;
    m_expVarsFile = source;
    const bool loaded = LoadExpVars(false);
    ShowErrors(loaded);
    // The working folder is set again after loading. If that fails, the result is false although
    // the new link is already in place.
    if (!SetWorkingDir(m_workingDir)) {
        OutputMessage(LoadTranslatedString(IDS_PM_SET_PRJ_DIR_FAILED));
        return false;
    }
    // Loading the same path again counts as a change only with force.
    if (loaded && (force || m_expVarsFile != old))
        SetModifiedFlag(true);
    return true;
}

void CPageManager::UnlinkPlcProject()
{
    // Only a link that existed makes the project modified, while the change event goes out in
    // either case.
    const bool had = !m_expVarsFile.empty();
    m_expVarsFile.clear();
    m_exportedVars.reset();
    if (had)
        SetModifiedFlag(true);
    SendMessageW(PGMEVT_RESOURCES_CHANGED, 0);
}

// Replaces the exported variables by those in the text, under the name of the linked file. A text
// that cannot be read leaves the earlier ones in place.
void CPageManager::SetPlcVariables(const std::wstring& declarations)
{
    std::unique_ptr<CPlcModule> module = LoadPlcModule(m_expVarsFile, NamePart(m_expVarsFile), &declarations);
    if (module)
        m_exportedVars = std::move(module);
}

// The list belongs to the exported module, so the pointer holds only until a load, SetPlcVariables
// or UnlinkPlcProject replaces or drops that module.
CPlcObjList* CPageManager::GetExpoVarsList() const
{
    return m_exportedVars ? &m_exportedVars->GetVarList() : nullptr;
}

int CPageManager::GetExpoVarsNum() const
{
    return m_exportedVars ? static_cast<int>(m_exportedVars->GetVarList().GetCount()) : 0;
}

bool CPageManager::LoadLibPlcFiles()
{
    // All old modules go first, so none of them is left beside newly loaded ones.
    for (_PLCLIB_INFO& library : m_libraries)
        library.m_module.reset();
    for (_PLCLIB_INFO& library : m_libraries) {
        Print(FormatTranslatedString(IDS_PM_PREPROCESSING_FILE, library.m_path));
        // A library that fails keeps a null module and the others are still loaded. The result is
        // true regardless, so users of the list test each module.
        library.m_module = LoadPlcModule(CFileManager::GetFullFilename(library.m_path, m_workingDir),
                                         NamePart(library.m_path), nullptr);
        Print(LoadTranslatedString(library.m_module ? IDS_PM_COMPLETED : IDS_PM_ABORTED));
    }
    return true;
}

// Builds the type module anew from the library modules and then the target's variables. It sees
// only what is loaded at that moment, so it has to run after LoadLibPlcFiles.
void CPageManager::UpdatePlcTypes()
{
    m_plcTypes = std::make_unique<CPlcModule>();
    auto copyDefinitions = [this](CPlcModule& from) {
        // Both definition lists, 0 and 1, are merged, each into its counterpart.
        for (int which = 0; which < 2; ++which)
            m_plcTypes->GetDefinitionList(which).CopyIn(from.GetDefinitionList(which));
    };
    for (_PLCLIB_INFO& library : m_libraries)
        if (library.m_module)
            copyDefinitions(*library.m_module);
    if (m_targetVars)
        copyDefinitions(*m_targetVars);
}

// Creates the modules that are missing and leaves existing ones alone, so it can be called
// repeatedly. A page without a name is skipped, since modules are found by page name.
void CPageManager::CheckPLCModule()
{
    for (CPageCodeObj* page : m_pageCode.m_pages) {
        if (!page || page->m_name.empty() || m_procManager.GetPagePLCModule(page->m_name))
            continue;
        // A failure is reported for its page, and the loop goes on with the next.
        if (!m_procManager.CreatePagePLCModule(page->m_name))
            ProgramError(kUnit, __LINE__, L"no PLC module for page " + page->m_name);
    }
}
