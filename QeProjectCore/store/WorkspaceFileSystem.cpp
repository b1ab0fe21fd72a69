/*
 * Keeps the state of one open project in memory and answers questions about it. Init derives the
 * working folder and the default file names from the project path, the setters and list methods
 * then fill in texts, libraries and auxiliary sources, and Reset empties most of this before
 * another project is taken. The kind of project is not stored: it is worked out at each call from
 * the path's extension and the customisation options. XML parts are held as whole documents, so
 * nodes handed out stay valid only while their document is held.
 */
#include "QeProjectCore/store/WorkspaceFileSystem.h"

#include <cwchar>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"
#include "QeBase/TokString.h"
#include "QeBase/Utf8.h"
#include "QeTranslator/PlcImage.h"
#include "os/Environment.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PrjXmlFile.h"
#include "QeProjectCore/store/StoreText.h"

using qe::store::EqualNoCase;

namespace {
// A missing document stays missing in the copy. The members copied this way are unique pointers,
// which cannot be copied by themselves.
std::unique_ptr<CXmlDocument> CloneDocument(const CXmlDocument* source)
{
    if (!source)
        return nullptr;
    auto copy = std::make_unique<CXmlDocument>();
    copy->reset(*source);
    return copy;
}

// A new document holding a deep copy of the element (and nothing else).
std::unique_ptr<CXmlDocument> DocumentOf(pugi::xml_node element)
{
    // A null element gives no document, which is how the setters built on this release what they
    // hold.
    if (!element)
        return nullptr;
    auto document = std::make_unique<CXmlDocument>();
    document->append_copy(element);
    return document;
}
} // namespace

CWorkspaceFileSystem::CWorkspaceFileSystem(CUserInteraction* userInteraction) : m_userInteraction(userInteraction) {}

// Each copied member is named by hand, so a new field left out of this list silently starts with
// its default in the copy. Sharing m_wksDom means that an edit inside the tree shows in both
// workspaces, while giving one of them another tree leaves the other as it was. The name of the
// project held in an archive is not copied, so IsFromPlcPrjFilePrj answers false for a copied
// archive project until that name is set.
CWorkspaceFileSystem::CWorkspaceFileSystem(const CWorkspaceFileSystem& other)
    : m_userInteraction(other.m_userInteraction), m_usingCustomWorkspace(other.m_usingCustomWorkspace),
      m_wksDom(other.m_wksDom), m_workingDir(other.m_workingDir), m_path(other.m_path), m_readOnly(other.m_readOnly),
      m_compilerOptions(other.m_compilerOptions), m_imageFile(other.m_imageFile),
      m_sourceContent(other.m_sourceContent), m_sourceFileLines(other.m_sourceFileLines),
      m_sourceOrigFile(other.m_sourceOrigFile), m_targetContent(other.m_targetContent),
      m_targetFile(other.m_targetFile), m_targetXml(CloneDocument(other.m_targetXml.get())),
      m_targetXmlFile(other.m_targetXmlFile), m_targetId(other.m_targetId), m_simWorkspaces(other.m_simWorkspaces),
      m_postBuild(other.m_postBuild), m_postDownload(other.m_postDownload), m_preDownload(other.m_preDownload),
      m_usrDef(other.m_usrDef), m_ver1(other.m_ver1), m_ver2(other.m_ver2), m_watchRefresh(other.m_watchRefresh),
      m_watchMaxArray(other.m_watchMaxArray), m_watchVarSleepRefr(other.m_watchVarSleepRefr),
      m_useOldGridSize(other.m_useOldGridSize), m_commandLine(other.m_commandLine),
      m_usingExpressions(other.m_usingExpressions), m_libraries(other.m_libraries), m_auxSources(other.m_auxSources),
      m_commString(other.m_commString), m_resources(CloneDocument(other.m_resources.get())),
      m_resourcesFile(other.m_resourcesFile), m_resourcesHashInclude(other.m_resourcesHashInclude),
      m_resourcesHashExclude(other.m_resourcesHashExclude), m_sourceCodeDownloadTime(other.m_sourceCodeDownloadTime),
      m_debugSymbolsDownloadTime(other.m_debugSymbolsDownloadTime), m_autoSaveWatchList(other.m_autoSaveWatchList),
      m_enabMemoryDump(other.m_enabMemoryDump), m_useLD2(other.m_useLD2),
      m_useObjectOriented(other.m_useObjectOriented), m_watchFBLocalVars(other.m_watchFBLocalVars),
      m_pouEncoder(other.m_pouEncoder)
{}

// Defined here because the header only declares CPlcImage, and destroying the picture maps needs
// the complete type.
CWorkspaceFileSystem::~CWorkspaceFileSystem() = default;

void CWorkspaceFileSystem::Init(const std::wstring& path)
{
    // A relative name is the project in the current folder: the working folder must be a real folder.
    m_path.SetPath(path, false, true);
    m_workingDir = m_path.DrivePath();
    // The flag is only ever raised here; Reset or SetReadOnly lowers it again.
    if (!CFileManager::IsWritableDir(m_workingDir))
        m_readOnly = true;
    // The names carry no folder: a project "Pump" gets "Pump.imgx", "Pump.tgt", "Pump.pcn" and
    // "Pump.tgtx". They are defaults that the setters can replace afterwards.
    const std::wstring name = m_path.Name();
    m_imageFile = name + L".imgx";
    m_sourceOrigFile = name + CCustomOption::GetPlcSourceFileExt();
    m_targetFile = name + L".tgt";
    m_resourcesFile = name + L".pcn";
    m_targetXmlFile = name + L".tgtx";
}

// Members are cleared one by one because some settings outlive the project. A new field that
// belongs to a single project has to be cleared here as well, or its value carries over into the
// next one.
void CWorkspaceFileSystem::Reset()
{
    m_imageFile.clear();
    m_origFileContent.clear();
    m_sourceContent.clear();
    m_sourceFileLines.clear();
    m_sourceOrigFile.clear();
    m_targetId.clear();
    m_targetFile.clear();
    m_targetContent.clear();
    m_simWorkspaces.clear();
    // Nodes obtained from GetTargetXMLContent point into this document and must not be used after
    // this.
    m_targetXml.reset();
    m_path = CPath();
    m_workingDir.clear();
    m_libraries.clear();
    m_auxSources.clear();
    m_usrDef.m_author.clear();
    m_usrDef.m_release.clear();
    m_usrDef.m_note.clear();
    m_usrDef.m_version.clear();
    m_compilerOptions = CCompilerOptions::DEFAULT;
    m_readOnly = false;
    m_ver1 = 0;
    m_ver2 = 0;
    m_resources.reset();
    m_resourcesFile.clear();
    m_resourcesHashInclude.clear();
    m_resourcesHashExclude.clear();
    m_usingCustomWorkspace = false;
    m_useLD2 = false;
    m_useObjectOriented = false;
    m_sourceCodeDownloadTime = 0;
    m_debugSymbolsDownloadTime = 0;
    DeleteImages();
    m_watchFBLocalVars = false;
    m_enabMemoryDump = false;
}

bool CWorkspaceFileSystem::ChangeWorkingDir(const std::wstring& folder)
{
    // The folder is stored before the switch is tried, so it stays the working folder even when
    // the result is false.
    m_workingDir = folder;
    return RefreshWorkingDir();
}

bool CWorkspaceFileSystem::RefreshWorkingDir()
{
    // Without a project there is no folder to make current.
    if (m_workingDir.empty())
        return true;
    if (CPath(m_workingDir, true).IsActualPath())
        return true;
    return qe::SetCurrentFolder(m_workingDir);
}

std::wstring CWorkspaceFileSystem::GetPathName() const
{
    return m_path.PathName();
}
std::wstring CWorkspaceFileSystem::GetPrjPath() const
{
    return m_path.DrivePath();
}
std::wstring CWorkspaceFileSystem::GetPrjName() const
{
    return m_path.Name();
}
std::wstring CWorkspaceFileSystem::GetExt() const
{
    return m_path.Ext();
}
std::wstring CWorkspaceFileSystem::GetNameExt() const
{
    return m_path.FileName();
}
// No separator is added because the folder text already ends with one: "C:/work/" and "Pump" give
// "C:/work/Pump".
std::wstring CWorkspaceFileSystem::GetBaseName() const
{
    return m_path.DrivePath() + m_path.Name();
}

bool CWorkspaceFileSystem::Exists() const
{
    return !m_path.IsEmpty() && m_path.Exists();
}

// The test for an empty extension keeps a project without one from matching an option that is
// itself empty.
bool CWorkspaceFileSystem::IsPlcPrjFilePrj() const
{
    return !GetExt().empty() && EqualNoCase(GetExt(), CCustomOption::GetPlcPrjFileExt());
}

bool CWorkspaceFileSystem::IsMultipleFilePrj() const
{
    return !GetExt().empty() && EqualNoCase(GetExt(), CCustomOption::GetMultipleFileExt());
}

bool CWorkspaceFileSystem::IsSingleFilePrj() const
{
    return !GetExt().empty() && EqualNoCase(GetExt(), CCustomOption::GetSingleFileExt());
}

bool CWorkspaceFileSystem::IsCustomFilePrj() const
{
    return CCustomOption::HasCustomFileExt() && EqualNoCase(GetExt(), CCustomOption::GetCustomFileExt());
}

bool CWorkspaceFileSystem::IsRsmFilePrj() const
{
    return EqualNoCase(GetExt(), CCustomOption::GetRsmFileExt());
}

// An archive's own extension says nothing about the format inside, so the extension of the held
// project's name decides. While that name is empty the answer is false.
bool CWorkspaceFileSystem::IsFromPlcPrjFilePrj() const
{
    if (IsCustomFilePrj() || IsRsmFilePrj()) {
        const std::wstring held = CPath(m_sourceModuleOrigPrjName).Ext();
        return !held.empty() && EqualNoCase(held, CCustomOption::GetPlcPrjFileExt());
    }
    return IsPlcPrjFilePrj();
}

bool CWorkspaceFileSystem::IsWorkspaceExt(const std::wstring& ext)
{
    if (ext.empty())
        return false;
    for (const std::wstring& known :
         {CCustomOption::GetOldFileExt(), CCustomOption::GetMultipleFileExt(), CCustomOption::GetSingleFileExt(),
          CCustomOption::GetRsmFileExt(), CCustomOption::GetTscFileExt(), CCustomOption::GetPlcPrjFileExt()})
        if (EqualNoCase(ext, known))
            return true;
    return CCustomOption::HasCustomFileExt() && EqualNoCase(ext, CCustomOption::GetCustomFileExt());
}

bool CWorkspaceFileSystem::IsWorkspaceFile(const std::wstring& path)
{
    return IsWorkspaceExt(CPath(path).Ext());
}

std::wstring CWorkspaceFileSystem::GetDefaultExt()
{
    return CCustomOption::GetDefaultExtension();
}

// The source side is tested first: 1 when it is the XML kind, whatever the destination; 2 when
// only the destination is; 0 when neither is.
int CWorkspaceFileSystem::ChooseSwitch(const std::wstring& fromExt, const std::wstring& toExt)
{
    const std::wstring xml = CCustomOption::GetPlcPrjFileExt();
    if (EqualNoCase(fromExt, xml))
        return 1;
    if (EqualNoCase(toExt, xml))
        return 2;
    return 0;
}

// Only an XML project with a library that is not XML needs a conversion, and then the flag picks
// between 1 and 2.
int CWorkspaceFileSystem::ChooseSwitchLibrary(const std::wstring& projectExt, const std::wstring& libraryExt, bool flag)
{
    if (!EqualNoCase(projectExt, CCustomOption::GetPlcPrjFileExt()))
        return 0;
    if (EqualNoCase(libraryExt, CCustomOption::GetPlcLibFileExt()))
        return 0;
    return flag ? 2 : 1;
}

// The simulation name comes from the project name and ignores SetImageFile. For project "Pump"
// with the image set to "Other.imgx", simulation gives "Pump.imgx.simul" and the normal case
// "Other.imgx". The folder put in front is the project's, not the working folder.
std::wstring CWorkspaceFileSystem::GetImageFile(bool simulation, bool withFolder) const
{
    const std::wstring name = simulation ? GetPrjName() + L".imgx.simul" : m_imageFile;
    return withFolder ? GetPrjPath() + name : name;
}

std::wstring CWorkspaceFileSystem::GetDefaultImageFileName(bool simulation) const
{
    return GetPrjName() + (simulation ? L".imgx.simul" : L".imgx");
}

// A null name empties the stored one, after which calls with onlyReplace are refused until a name
// is set without it.
bool CWorkspaceFileSystem::SetImageFile(const wchar_t* name, bool onlyReplace)
{
    if (onlyReplace && m_imageFile.empty())
        return false;
    m_imageFile = name ? name : L"";
    return true;
}

bool CWorkspaceFileSystem::SetSourceContent(const wchar_t* text, bool onlyIfEmpty)
{
    if (onlyIfEmpty && !m_sourceContent.empty())
        return false;
    m_sourceContent.SetWide(text ? text : L"");
    // The line map describes the text just replaced. A refused call returns earlier and keeps
    // both.
    m_sourceFileLines.clear();
    return true;
}

bool CWorkspaceFileSystem::SetTargetContent(const wchar_t* text, bool onlyIfEmpty)
{
    if (onlyIfEmpty && !m_targetContent.empty())
        return false;
    m_targetContent = text ? text : L"";
    return true;
}

pugi::xml_node CWorkspaceFileSystem::GetTargetXMLContent() const
{
    return m_targetXml ? m_targetXml->document_element() : pugi::xml_node();
}

void CWorkspaceFileSystem::SetTargetXMLContent(pugi::xml_node element)
{
    // The copy is finished before the old document is released, so the element may come from the
    // document held now.
    m_targetXml = DocumentOf(element);
}

std::wstring CWorkspaceFileSystem::GetRelease() const
{
    if (!m_usrDef.m_release.empty())
        return m_usrDef.m_release;
    // A shorter name comes back whole, and "PumpStation12" becomes "PumpStatio".
    return GetPrjName().substr(0, 10);
}

// "2.15.3" gives 2 and 15, and the last number remains only in the text. A piece that does not
// begin with a number counts as 0, so "2.x" gives 2 and 0.
void CWorkspaceFileSystem::SetVersion(const wchar_t* text)
{
    m_usrDef.m_version = text ? text : L"";
    CTokString pieces(m_usrDef.m_version, L".");
    const auto number = [&pieces](int index) {
        const std::wstring piece = pieces.GetToken(index);
        return static_cast<int>(std::wcstol(piece.c_str(), nullptr, 10));
    };
    m_ver1 = number(0);
    m_ver2 = number(1);
}

// Copies of this workspace that share the old tree keep it; only this one moves to the new
// document.
void CWorkspaceFileSystem::SetWksDOM(pugi::xml_node root)
{
    // The copy comes first: the element may belong to the document released here.
    m_wksDom = std::shared_ptr<CXmlDocument>(DocumentOf(root));
}

// A wrong index is not reported, so callers cannot tell it from an entry whose text is empty. The
// content getter below and the two for auxiliary sources behave the same way.
std::wstring CWorkspaceFileSystem::GetLibraryFileName(int index) const
{
    return index >= 0 && index < GetNumLibs() ? m_libraries[static_cast<size_t>(index)].m_file : std::wstring();
}

std::wstring CWorkspaceFileSystem::GetLibraryFileContent(int index) const
{
    return index >= 0 && index < GetNumLibs() ? m_libraries[static_cast<size_t>(index)].m_text : std::wstring();
}

bool CWorkspaceFileSystem::IsLibraryFileLinked(int index) const
{
    return index >= 0 && index < GetNumLibs() && m_libraries[static_cast<size_t>(index)].m_linked;
}

std::wstring CWorkspaceFileSystem::GetAuxFileName(int index) const
{
    return index >= 0 && index < GetNumAuxes() ? m_auxSources[static_cast<size_t>(index)].m_fileName : std::wstring();
}

std::wstring CWorkspaceFileSystem::GetAuxFileContent(int index) const
{
    return index >= 0 && index < GetNumAuxes() ? m_auxSources[static_cast<size_t>(index)].m_text : std::wstring();
}

bool CWorkspaceFileSystem::AddLibraryFile(const std::wstring& path, std::wstring text, bool linked, bool ask,
                                          bool byBaseName)
{
    const CPath file(path);
    // An empty text is a request to read the file, not an empty library. After a failed read a
    // text library is still listed with an empty text, while an XML library is refused by the
    // check that follows.
    if (text.empty()) {
        if (EqualNoCase(file.Ext(), CCustomOption::GetCustomLibExt()))
            CCustomOption::LoadCustomFile(path, text, fileTypeUtf8);
        else if (!CFileManager::ReadFullFile(path, text))
            text.clear();
    }
    // The check comes before the list is touched, so a refusal leaves an entry of the same name as
    // it was. On success the text has become the bare "lib" element.
    if (EqualNoCase(file.Ext(), CCustomOption::GetPlcLibFileExt()) && !CheckAndGetPlcLibContent(text, ask))
        return false;
    for (CLibrayInfo& library : m_libraries) {
        const CPath listed(library.m_file);
        // Folders do not count: "new/MATH.LIB" replaces "old/Math.lib". With byBaseName "Math.txt"
        // would replace it too. The entry is overwritten in place, so the indexes of the list do
        // not move.
        if ((byBaseName && EqualNoCase(listed.Name(), file.Name())) ||
            EqualNoCase(listed.FileName(), file.FileName())) {
            library.m_text = std::move(text);
            library.m_file = path;
            library.m_linked = linked;
            return true;
        }
    }
    m_libraries.push_back({path, std::move(text), linked});
    return true;
}

bool CWorkspaceFileSystem::CheckAndGetPlcLibContent(std::wstring& text, bool ask)
{
    CXmlDocument document;
    if (!document.LoadText(text))
        return false;
    const pugi::xml_node root = document.DocumentElement();
    if (!root)
        return false;
    const std::wstring rootName = qe::xml::Name(root);
    // A text whose root is already "lib" is accepted unchanged and without a version check; any
    // other root is refused.
    if (rootName != L"plcLibrary")
        return rootName == L"lib";
    const pugi::xml_node lib = root.child("lib");
    if (!lib)
        return false;
    // The text is replaced before the version is checked, so after a refusal the caller's string
    // is already changed and should be dropped, as AddLibraryFile does with its own copy.
    text = qe::xml::OuterXml(lib);
    const std::wstring version = qe::xml::GetAttribute(root, L"schemaVersion");
    // An envelope without a schema version is accepted.
    if (version.empty())
        return true;
    return CheckXmlVersion(version, true, !ask, m_userInteraction);
}

bool CWorkspaceFileSystem::ExistsLibrary(const std::wstring& path) const
{
    const std::wstring name = CPath(path).Name();
    for (const CLibrayInfo& library : m_libraries)
        if (EqualNoCase(CPath(library.m_file).Name(), name))
            return true;
    return false;
}

void CWorkspaceFileSystem::RemoveLibraryFile(int index)
{
    if (index < 0 || index >= GetNumLibs()) {
        ProgramError("WorkspaceFileSystem", __LINE__, L"library index out of range");
        return;
    }
    // Later entries move down by one: after removing index 1 of three, the former index 2 is index
    // 1. A loop that removes by index has to run from the end.
    m_libraries.erase(m_libraries.begin() + index);
}

// The whole path text is compared, so the same file listed under another spelling of its folder is
// not found. RemoveLibraryFileFromName looks at the name alone.
void CWorkspaceFileSystem::RemoveLibraryFile(const std::wstring& path)
{
    for (auto it = m_libraries.begin(); it != m_libraries.end(); ++it)
        if (EqualNoCase(it->m_file, path)) {
            // Erasing invalidates the iterator, so the loop must end here.
            m_libraries.erase(it);
            return;
        }
}

bool CWorkspaceFileSystem::RemoveLibraryFileFromName(const std::wstring& name)
{
    for (auto it = m_libraries.begin(); it != m_libraries.end(); ++it)
        if (EqualNoCase(CPath(it->m_file).Name(), name)) {
            m_libraries.erase(it);
            return true;
        }
    return false;
}

// Letter case counts here, unlike in the removal by path. A path that is not listed changes
// nothing and is not reported.
void CWorkspaceFileSystem::SetLibraryFileLinked(const std::wstring& path, bool linked)
{
    for (CLibrayInfo& library : m_libraries)
        if (library.m_file == path) {
            library.m_linked = linked;
            return;
        }
}

bool CWorkspaceFileSystem::SetAuxFileContent(int index, const std::wstring& text)
{
    if (index < 0 || index >= GetNumAuxes())
        return false;
    m_auxSources[static_cast<size_t>(index)].m_text = text;
    return true;
}

// For a listed name the external, order and hidden arguments are ignored and the entry keeps its
// own. The full stored name is compared, so "a/x.src" and "b/x.src" are two sources.
bool CWorkspaceFileSystem::AddAuxSource(const std::wstring& fileName, const std::wstring& text, bool external,
                                        int order, bool hidden)
{
    for (CAuxSrcInfo& source : m_auxSources)
        if (EqualNoCase(source.m_fileName, fileName)) {
            source.m_text = text;
            return false;
        }
    m_auxSources.push_back({fileName, text, external, order, hidden});
    return true;
}

bool CWorkspaceFileSystem::RemoveAuxSource(const std::wstring& fileName)
{
    for (auto it = m_auxSources.begin(); it != m_auxSources.end(); ++it)
        if (EqualNoCase(it->m_fileName, fileName)) {
            m_auxSources.erase(it);
            return true;
        }
    return false;
}

// The pointer leads into the vector, so it must not be kept across a call that adds or removes
// sources.
const CAuxSrcInfo* CWorkspaceFileSystem::AuxAt(int index) const
{
    if (index >= 0 && index < GetNumAuxes())
        return &m_auxSources[static_cast<size_t>(index)];
    ProgramError("WorkspaceFileSystem", __LINE__, L"auxiliary source index out of range");
    return nullptr;
}

bool CWorkspaceFileSystem::IsAuxSrcExternal(int index) const
{
    const CAuxSrcInfo* source = AuxAt(index);
    return source && source->m_external;
}

bool CWorkspaceFileSystem::IsAuxSrcHidden(int index) const
{
    const CAuxSrcInfo* source = AuxAt(index);
    return source && source->m_hidden;
}

int CWorkspaceFileSystem::GetAuxSrcOrder(int index) const
{
    const CAuxSrcInfo* source = AuxAt(index);
    return source ? source->m_order : 0;
}

bool CWorkspaceFileSystem::ReloadExternalAuxSrc(int index)
{
    for (size_t i = 0; i < m_auxSources.size(); ++i) {
        CAuxSrcInfo& source = m_auxSources[i];
        // An index that is out of range or names a source that is not external matches nothing, so
        // no file is read and the result is true.
        if (!source.m_external || (index != -1 && static_cast<size_t>(index) != i))
            continue;
        std::wstring text;
        // Reading into a local text keeps the source's old content when the read fails.
        if (!CFileManager::ReadFullFile(GetPrjPath() + source.m_fileName, text))
            return false;
        source.m_text = std::move(text);
    }
    return true;
}

bool CWorkspaceFileSystem::RemoveAllAuxSources()
{
    if (m_auxSources.empty())
        return false;
    m_auxSources.clear();
    return true;
}

// Only the options named here change; the others keep what m_compilerOptions holds at the time of
// the call.
void CWorkspaceFileSystem::setDefaultOldSettings()
{
    m_compilerOptions.SetBExtCheck(false);
    m_compilerOptions.SetSFCControlFlags(false);
    m_compilerOptions.SetGenerateListing(true);
    m_compilerOptions.SetGenerateCrossReference(false, false);
    m_compilerOptions.SetCheckIndexType(false);
    m_compilerOptions.SetUseMaps(true);
    m_compilerOptions.SetWarningEnable(true);
    m_compilerOptions.SetUnusedVariableAllocation(false);
    m_compilerOptions.SetStrictPointerCheck(false);
}

// An unreadable file leaves the communication string as it is. When several lines qualify, the
// last one with a value wins.
void CWorkspaceFileSystem::reloadOldComm(const std::wstring& path)
{
    std::wstring text;
    if (!CFileManager::ReadFullFile(path, text))
        return;
    static const std::wstring kKey = L"COMMCONF";
    size_t start = 0;
    // A last line without a line break is still taken: its end becomes the text size, and start
    // then passes the size, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        // On a line of blanks the search finds nothing and the erase empties the line. Trimming
        // first also lets the test for ";" below see the first real character.
        line.erase(0, line.find_first_not_of(L" \t"));
        const size_t at = line.find(kKey);
        if (at == std::wstring::npos || (!line.empty() && line.front() == L';'))
            continue;
        // Skips the key and one character after it. In COMMCONF = "COM1,9600" the key is 8 long,
        // so the rest starts at 9, and piece 1 between the quotes is COM1,9600. The length test
        // matters when the key ends the line, where substr would throw.
        const size_t after = at + kKey.size() + 1;
        CTokString pieces(after < line.size() ? line.substr(after) : std::wstring(), L"\"");
        const std::wstring value = pieces.GetToken(1);
        if (!value.empty())
            m_commString = value;
    }
}
