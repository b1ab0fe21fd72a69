// File dialog filters, file status and the environment of external commands.
#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/FileManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/store/StoreText.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "os/Environment.h"

using qe::store::EqualNoCase;
using qe::store::FormatString;
using qe::store::LoadString;

namespace {
// The list must end in "||" whatever the texts of the messages end with.
std::wstring CloseFilter(std::wstring filter)
{
    // The size test comes first because size() - 2 wraps around on a shorter text and compare
    // would then throw. Only the missing bars are added: "a|b" becomes "a|b||", "a|b|" becomes
    // "a|b||", a closed list stays as it is, and an empty one becomes "||".
    if (filter.size() < 2 || filter.compare(filter.size() - 2, 2, L"||") != 0)
        filter += filter.empty() || filter.back() != L'|' ? L"||" : L"|";
    return filter;
}

std::wstring CustomLibraryLine()
{
    // The extension has to bring its own dot, as the pattern puts nothing but "*" before it:
    // ".abc" gives "(*.abc)|*.abc|". The line ends in a single bar so that a further entry can be
    // appended directly.
    const std::wstring ext = CCustomOption::GetCustomLibExt();
    return fmt::sprintf(L"PLC Custom Library files (*%s)|*%s|", ext, ext);
}
} // namespace

// Both output texts are overwritten, whatever they held. Each known mode builds its list by
// joining entries and then leaves the switch for CloseFilter, which puts the end mark on.
void CWorkspaceFileSystem::GetDlgFilter(std::wstring& defaultExt, std::wstring& filter, int mode) const
{
    const std::wstring single = CCustomOption::GetSingleFileExt();
    const std::wstring multiple = CCustomOption::GetMultipleFileExt();
    const std::wstring xml = CCustomOption::GetPlcPrjFileExt();
    const std::wstring custom = CCustomOption::GetCustomFileExt();
    const std::wstring lib = CCustomOption::GetLibFileExt();
    const std::wstring xmlLib = CCustomOption::GetPlcLibFileExt();
    const std::wstring source = CCustomOption::GetPlcSourceFileExt();
    // This asks the options, whereas the library and object modes below ask the project through
    // IsCustomFilePrj(). The two answers come from different places and are not interchangeable.
    const bool customSet = CCustomOption::HasCustomFileExt();

    // The entries are lambdas so that a message is loaded only in the modes that use it. They are
    // joined with a plain +, so each message text must bring the bar that separates it from the
    // next entry.
    const auto singleEntry = [&] { return FormatString(20183, single, single); };
    const auto multipleEntry = [&] { return FormatString(20179, multiple, multiple); };
    const auto xmlEntry = [&] { return FormatString(20181, xml, xml); };
    // The arguments are positional: the two library extensions come as a pair and are then
    // repeated, while source, project and single file follow doubled one by one. The placeholders
    // of message 20175 must keep this order.
    const auto allLibraries = [&] {
        return FormatString(20175, lib, xmlLib, lib, xmlLib, source, source, xml, xml, single, single);
    };

    switch (mode) {
    case dlgOpenProject:
        defaultExt = customSet ? custom : std::wstring();
        filter = (customSet ? FormatString(20178, custom, custom)
                            : FormatString(20177, single, multiple, xml, single, multiple, xml)) +
                 singleEntry() + multipleEntry() + xmlEntry() +
                 FormatString(20182, CCustomOption::GetRsmFileExt(), CCustomOption::GetTscFileExt(),
                              CCustomOption::GetRsmFileExt(), CCustomOption::GetTscFileExt()) +
                 FormatString(20180, CCustomOption::GetOldFileExt(), CCustomOption::GetOldFileExt()) +
                 LoadString(20184);
        break;
    case dlgSaveProjectAs: {
        // The current kind first, so that the dialog proposes it; other kinds propose the default format.
        defaultExt = GetExt();
        // With a custom extension set, saving offers just that format and the xml one; the kind of
        // the open project is not looked at.
        if (customSet)
            filter = FormatString(20178, custom, custom) + xmlEntry();
        else if (IsPlcPrjFilePrj())
            filter = xmlEntry();
        else if (IsSingleFilePrj())
            filter = singleEntry() + multipleEntry() + xmlEntry();
        else if (IsMultipleFilePrj())
            filter = multipleEntry() + singleEntry() + xmlEntry();
        else {
            // Reached when the project is none of the three kinds. The configured default picks
            // the entry that comes first, ignoring case, and a value matching neither multiple nor
            // single puts xml first.
            const std::wstring fallback = CCustomOption::GetDefaultExtension();
            if (EqualNoCase(fallback, multiple))
                filter = multipleEntry() + xmlEntry() + singleEntry();
            else if (EqualNoCase(fallback, single))
                filter = singleEntry() + xmlEntry() + multipleEntry();
            else
                filter = xmlEntry() + singleEntry() + multipleEntry();
        }
        // Entries that end in one bar reach "||" here, and CloseFilter then adds nothing.
        filter += L"|";
        break;
    }
    case dlgAddLibrary:
        if (IsCustomFilePrj()) {
            defaultExt = CCustomOption::GetCustomLibExt();
            filter = CustomLibraryLine() + LoadString(20173);
        } else {
            defaultExt = xmlLib;
            filter = LoadString(20173);
        }
        break;
    case dlgImportObjects:
        // The default extension and the list are chosen by separate tests, so a change to one does
        // not carry over to the other.
        defaultExt = IsFromPlcPrjFilePrj() ? xmlLib : lib;
        if (IsCustomFilePrj())
            filter = CustomLibraryLine() + allLibraries();
        else if (IsSingleFilePrj())
            filter = FormatString(20174, lib, lib, source, source, single, single);
        else
            filter = allLibraries();
        break;
    case dlgExportObjects:
        if (IsCustomFilePrj()) {
            defaultExt = CCustomOption::GetCustomLibExt();
            filter = FormatString(20185, defaultExt, defaultExt);
        } else if (IsPlcPrjFilePrj()) {
            defaultExt = xmlLib;
            filter = FormatString(20173, xmlLib, xmlLib, lib, lib);
        } else {
            defaultExt = lib;
            filter = LoadString(20172);
        }
        break;
    case dlgImportLibrary:
        defaultExt = xmlLib;
        filter = LoadString(20173);
        break;
    default:
        defaultExt = L"*.*";
        filter = L"||";
        return;
    }
    filter = CloseFilter(filter);
}

bool CWorkspaceFileSystem::GetSourceStatus(CFileStatus& status) const
{
    // Only a multiple file project has a source file of its own. For the other kinds this and
    // GetTargetStatus both report on the project file.
    return CFileStatus::GetStatus(IsMultipleFilePrj() ? m_sourceOrigFile : GetPathName(), status);
}

bool CWorkspaceFileSystem::GetTargetStatus(CFileStatus& status) const
{
    return CFileStatus::GetStatus(IsMultipleFilePrj() ? m_targetFile : GetPathName(), status);
}

bool CWorkspaceFileSystem::GetImgStatus(bool simulation, CFileStatus& status) const
{
    return CFileStatus::GetStatus(GetImageFile(simulation, true), status);
}

bool CWorkspaceFileSystem::GetLibStatus(CFileStatus& status, int index) const
{
    // Without separate library files the index is ignored, so even -1 yields the status of the
    // project file.
    if (!IsMultipleFilePrj())
        return CFileStatus::GetStatus(GetPathName(), status);
    // The range must be checked before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= GetNumLibs())
        return false;
    // The project's copy of the library, in the working folder.
    return CFileStatus::GetStatus(CPath(m_libraries[static_cast<size_t>(index)].m_file).FileName(), status);
}

// The values are a snapshot of the project at the time of the call, so call this before starting a
// command and again once the name, version or connection has changed.
void CWorkspaceFileSystem::SetWorkspaceEnvVar(const std::wstring& applicationPath, bool simulation) const
{
    qe::SetEnvVar(L"PRJTITLE", GetPrjName());
    qe::SetEnvVar(L"PRJPATH", GetPrjPath());
    qe::SetEnvVar(L"PRJBASENAME", GetBaseName());
    qe::SetEnvVar(L"PRJFULLNAME", GetPathName());
    qe::SetEnvVar(L"IMGNAME", m_imageFile);
    // The other kinds have no target file apart from the project file, which PRJFULLNAME already
    // gives.
    if (IsMultipleFilePrj())
        qe::SetEnvVar(L"TARGETDEFNAME", m_targetFile);
    qe::SetEnvVar(L"PRJRELEASE", m_usrDef.m_release);
    qe::SetEnvVar(L"PRJVERSION", m_usrDef.m_version);
    qe::SetEnvVar(L"PRJAUTHOR", m_usrDef.m_author);
    qe::SetEnvVar(L"PRJCONN", m_commString);
    qe::SetEnvVar(L"APPLPATH", applicationPath);
    // Set in both cases, so a command has to test the value and not whether the variable exists.
    qe::SetEnvVar(L"SIMUL", simulation ? L"1" : L"0");
}
