/*
 * Carries the PLC project description to and from its XML file by way of a temporary workspace
 * that CPrjXmlFile reads or writes. Loading seeds the workspace with the description's settings,
 * reads the file over them and then merges the result back; saving fills a fresh workspace from
 * the description and writes it out. The description belongs to the caller, and without one both
 * directions return false. The letter-case setting travels beside the workspace, through a pointer
 * to a local variable.
 */
#include "QeScreenHub/PlcPrjFile.h"

#include <algorithm>
#include <filesystem>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PrjXmlFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"

namespace {
// Shared by the three name setters: true means the name was stored, even an empty one; false means
// an earlier name was kept.
bool Store(std::wstring& field, const std::wstring& name, bool onlyWhenEmpty)
{
    if (onlyWhenEmpty && !field.empty())
        return false;
    field = name;
    return true;
}

// The workspace's kind is told by its extension: the PLC project is always the multiple-file kind,
// whatever the file is called.
std::wstring WorkspacePathFor(const std::wstring& path)
{
    // Swaps the extension and keeps the rest: "plc.xml" becomes "plc" plus the multiple-file
    // extension. The result names the workspace; the file itself is still read or written under
    // the path the caller gave.
    const CPath split(path);
    return split.DrivePath() + split.Name() + CCustomOption::GetMultipleFileExt();
}

// The names a new workspace makes up from its path are not the file's.
void ForgetMadeUpNames(CWorkspaceFileSystem& workspace)
{
    // LoadPlcProject takes a non-empty name here as one read from the file, so a name left over
    // from Init would end up in the description.
    workspace.SetImageFile(L"");
    workspace.SetSourceOrigFile(L"");
    workspace.SetTargetFile(L"");
}
} // namespace

// ---- CPlcPrjData

void CPlcPrjData::AddDisabledWarning(const std::wstring& code)
{
    // Keeps the order of first appearance, so adding "A", "B", "A" leaves "A", "B".
    if (code.empty() || std::find(m_disabledWarnings.begin(), m_disabledWarnings.end(), code) != m_disabledWarnings.end())
        return;
    m_disabledWarnings.push_back(code);
}

std::wstring CPlcPrjData::GetLibrary(std::size_t index) const
{
    return index < m_libraries.size() ? m_libraries[index] : std::wstring();
}

std::wstring CPlcPrjData::GetAuxSource(std::size_t index) const
{
    return index < m_auxSources.size() ? m_auxSources[index] : std::wstring();
}

bool CPlcPrjData::SetMainSource(const std::wstring& name, bool onlyWhenEmpty)
{
    return Store(m_mainSource, name, onlyWhenEmpty);
}

bool CPlcPrjData::SetTargetSource(const std::wstring& name, bool onlyWhenEmpty)
{
    return Store(m_targetSource, name, onlyWhenEmpty);
}

bool CPlcPrjData::SetImage(const std::wstring& name, bool onlyWhenEmpty)
{
    return Store(m_image, name, onlyWhenEmpty);
}

// ---- CPlcPrjFile

bool CPlcPrjFile::LoadPlcProject(const std::wstring& path)
{
    if (!m_data)
        return false;
    // The overload with an error code does not throw for a path that cannot be examined; it
    // answers false, which counts as a missing file.
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(CFileManager::ToNativePath(path), ec))
        return false;
    // Set before the file is parsed, so the flag describes this file even when the read below
    // fails. A missing file leaves the earlier answer.
    m_readOnly = CFileManager::IsReadOnlyFile(path);

    // The settings the file may lack start as the description has them, so that an absent attribute
    // leaves them (the store's rule).
    CWorkspaceFileSystem scratch;
    // Init comes first, then the clearing of its names, then the seeding; an Init after the
    // setters could undo them.
    scratch.Init(WorkspacePathFor(path));
    ForgetMadeUpNames(scratch);
    // A reference into scratch, not a copy: it seeds the options now and gives access to the
    // loaded values after the read.
    CCompilerOptions& options = scratch.GetCompilerOptions();
    options.SetGenerateListing(m_data->m_listing);
    options.SetWarningEnable(m_data->m_warningEnable);
    options.SetUseMaps(m_data->m_symMap);
    options.SetBExtCheck(m_data->m_extcheck);
    options.SetGenerateTargetFiles(m_data->m_saveTargetFiles);
    scratch.Set_WatchRefresh(m_data->m_watchRefresh);
    scratch.Set_Watch_MaxArray(m_data->m_watchMaxArray);
    scratch.Set_UseOldGridSize(m_data->m_useOldGridSize);
    // Unlike the settings above, this one starts at false and not at the description's value.
    bool caseSensitive = false;
    CPrjXmlFile file(&scratch);
    file.m_caseSensitive = &caseSensitive;
    if (!file.LoadOldProjectFile(path, nullptr, false))
        return false;

    // The description is changed from here on. Everything before worked on scratch, which is why a
    // failed read leaves it untouched.
    CPlcPrjData& d = *m_data;
    if (!scratch.GetImageFile().empty())
        d.SetImage(scratch.GetImageFile(), true);
    d.m_caseSensitive = caseSensitive;
    d.m_extcheck = options.IsBExtCheck();
    if (!scratch.GetSourceOrigFile().empty())
        d.SetMainSource(scratch.GetSourceOrigFile(), true);
    if (!scratch.GetTargetFile().empty())
        d.SetTargetSource(scratch.GetTargetFile(), true);
    // Empty names are left out because FillWorkspace ends a list at its first empty entry; one in
    // the middle would cut off those behind it at the next save.
    for (int i = 0; i < scratch.GetNumLibs(); ++i)
        if (!scratch.GetLibraryFileName(i).empty())
            d.AddLibrary(scratch.GetLibraryFileName(i));
    for (int i = 0; i < scratch.GetNumAuxes(); ++i)
        if (!scratch.GetAuxFileName(i).empty())
            d.AddAuxSource(scratch.GetAuxFileName(i));
    d.m_listing = options.IsGenerateListing();
    d.m_warningEnable = options.IsWarningEnable();
    d.m_symMap = options.IsUseMaps();
    for (const std::wstring& warning : options.GetMaskedWarnings())
        d.AddDisabledWarning(warning);
    // These can be copied back without a test, since they were seeded: with m_watchRefresh at 20
    // and no such attribute in the file, 20 comes back.
    d.m_watchRefresh = scratch.Get_WatchRefresh();
    d.m_watchMaxArray = scratch.Get_Watch_MaxArray();
    d.m_useOldGridSize = scratch.Get_UseOldGridSize();
    // The texts were not seeded, so an empty one means the file gave none and the description's
    // text must stay.
    auto replaceWhenGiven = [](std::wstring& field, const std::wstring& text) {
        if (!text.empty())
            field = text;
    };
    replaceWhenGiven(d.m_release, scratch.GetUsrDef().m_release);
    replaceWhenGiven(d.m_author, scratch.GetAuthor());
    replaceWhenGiven(d.m_note, scratch.GetNote());
    replaceWhenGiven(d.m_version, scratch.GetVersion());
    replaceWhenGiven(d.m_postBuild, scratch.GetPostBuild());
    replaceWhenGiven(d.m_postDownload, scratch.GetPostDownload());
    replaceWhenGiven(d.m_preDownload, scratch.GetPreDownload());
    d.m_saveTargetFiles = options.IsGenerateTargetFiles();
    return true;
}

// Expects m_data to be set; SavePlcProject tests it before the call.
void CPlcPrjFile::FillWorkspace(CWorkspaceFileSystem& w, const std::wstring& path) const
{
    const CPlcPrjData& d = *m_data;
    w.Init(WorkspacePathFor(path));
    ForgetMadeUpNames(w);
    w.SetImageFile(d.GetImage().c_str());
    w.SetCommString(d.m_commSettings.c_str());
    w.SetSourceOrigFile(d.GetMainSource().c_str());
    w.SetTargetFile(d.GetTargetSource());
    w.SetTargetID(d.m_targetId.c_str());
    // Both lists end at their first empty entry.
    for (const std::wstring& library : d.GetLibraries()) {
        // Ends the list instead of skipping: "a", "", "b" writes "a" alone.
        if (library.empty())
            break;
        w.AppendLibrary(CLibrayInfo{library, L"", false});
    }
    for (const std::wstring& source : d.GetAuxSources()) {
        if (source.empty())
            break;
        w.AppendAuxSource(CAuxSrcInfo{source, L"", false, 0, false});
    }
    CCompilerOptions& o = w.GetCompilerOptions();
    o.SetBExtCheck(d.m_extcheck);
    o.SetGenerateListing(d.m_listing);
    o.SetWarningEnable(d.m_warningEnable);
    o.SetUseMaps(d.m_symMap);
    // This option and the wait extension, like the target id and the communication string, come
    // from the description as its owner set them; LoadPlcProject does not fill them from a file.
    o.SetGenerateEXP(d.m_saveExpFile);
    o.SetEnableWaitExtension(d.m_waitExtension);
    o.SetGenerateTargetFiles(d.m_saveTargetFiles);
    for (const std::wstring& warning : d.GetDisabledWarnings())
        o.AddMaskedWarning(warning);
    w.Set_WatchRefresh(d.m_watchRefresh);
    w.Set_Watch_MaxArray(d.m_watchMaxArray);
    w.Set_UseOldGridSize(d.m_useOldGridSize);
    w.SetRelease(d.m_release.c_str());
    w.SetAuthor(d.m_author.c_str());
    w.SetNote(d.m_note.c_str());
    w.SetVersion(d.m_version.c_str());
    w.SetPostBuild(d.m_postBuild.c_str());
    w.SetPostDownload(d.m_postDownload.c_str());
    w.SetPreDownload(d.m_preDownload.c_str());
}

bool CPlcPrjFile::SavePlcProject(const std::wstring& path)
{
    if (!m_data)
        return false;
    CWorkspaceFileSystem workspace;
    FillWorkspace(workspace, path);
    // A local copy, so the pointer given to the writer does not reach into the description. It
    // must outlive the SaveOldProjectFile call.
    bool caseSensitive = m_data->m_caseSensitive;
    CPrjXmlFile file(&workspace);
    file.m_caseSensitive = &caseSensitive;
    std::wstring notes; // what the older form cannot hold: nothing the description has
    return file.SaveOldProjectFile(path, notes);
}
