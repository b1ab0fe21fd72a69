#pragma once
// The open project as it lies on disk: the project file's path and its parts, the kind of project (told by
// the file extension, compared with the customisation options), the working folder, the texts the project
// keeps in memory, the project settings, the library and auxiliary source lists, the resources document,
// the project tree document and the pictures attached to blocks.
//
// File names held here are relative to the working folder, which the project manager keeps as the
// process's current directory (RefreshWorkingDir). Folder texts end with "/".
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QeBase/AsciiText.h"
#include "QeBase/EncDecode.h"
#include "QeBase/Path.h"
#include "QeBase/XmlDocument.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeProjectCore/store/DownloadTime.h"
#include "QeProjectCore/store/FileStatus.h"
#include "QeProjectCore/store/LibraryInfo.h"
#include "QeTranslator/PlcModule.h"
#include "QeProjectCore/store/PrjUserDef.h"

class CPlcErrors;
class CPlcImage;
class CPlcModule;
class CPlcObject;
class CPrjManager;
class CPrjSymbols;
class CUserInteraction;

// What the new-project and change-target dialogs hand over.
// One folder of the project tree, as GetWorkspaceFolderList lists it.
struct TWKSFolderInfo {
    std::uint32_t id = 0;
    std::wstring name;
};

struct CNewProjectData {
    std::wstring m_name;          // project name (file name without extension)
    std::wstring m_targetFile;    // target definition source
    std::wstring m_targetXmlFile; // target XML definition; may be empty
    std::wstring m_targetId;      // target (device) id
    std::wstring m_folder;        // project folder
    std::vector<std::wstring> m_extraFiles;
    std::vector<std::wstring> m_libraries;
    std::vector<std::wstring> m_librariesToRefresh;
    std::wstring m_imageFile;     // target image description; may be empty
    std::wstring m_template;      // template project; may be empty
    std::wstring m_resourcesFile; // resources document; may be empty
    bool m_caseSensitive = false;
};

// Result of loading a block picture: 0 loaded, else the code of CPlcImage::LoadFromFile.
using CPlcImageLoadCode = int;

// Modes of GetDlgFilter: the file dialogs of the IDE.
enum dlg_filter_mode : int {
    dlgOpenProject = 0,
    dlgSaveProjectAs = 1,
    dlgAddLibrary = 2,
    dlgImportObjects = 3,
    dlgExportObjects = 4,
    dlgImportLibrary = 5,
};

class CWorkspaceFileSystem {
public:
    using BlockImages = std::vector<std::unique_ptr<CPlcImage>>;
    using BlockImagesMap = std::unordered_map<std::wstring, BlockImages>;
    using BlockIconMap = std::unordered_map<std::wstring, std::unique_ptr<CPlcImage>>;

    explicit CWorkspaceFileSystem(CUserInteraction* userInteraction = nullptr);
    // Copies the project's settings and texts; the project tree document is shared with the source, the
    // resources document and the target element are deep copies; the project file text as read, the name of
    // the project held in a source module and the block pictures start empty.
    CWorkspaceFileSystem(const CWorkspaceFileSystem& other);
    CWorkspaceFileSystem& operator=(const CWorkspaceFileSystem&) = delete;
    ~CWorkspaceFileSystem();

    // Takes the project file path: sets the path, the working folder (the project folder) and the names of
    // the files beside the project. A project folder that cannot be written makes the workspace read-only
    // (and a later Init does not clear that). Nothing is read from disk.
    void Init(const std::wstring& path);
    // Forgets the project (see the source for what stays: commands, communication string, watch numbers,
    // auto-save watch list, old grid size, expressions flag, target XML file name, project tree document).
    void Reset();

    CUserInteraction* GetUserInteraction() const { return m_userInteraction; }

    // ---- working folder
    std::wstring GetWorkingDir() const { return m_workingDir; }
    bool ChangeWorkingDir(const std::wstring& folder);
    // Makes the working folder the process's current directory when it is not; false when that fails.
    bool RefreshWorkingDir();

    // ---- path parts (empty when no path is set)
    std::wstring GetPathName() const;
    std::wstring GetPrjPath() const;
    std::wstring GetPrjName() const;
    std::wstring GetExt() const;
    std::wstring GetNameExt() const;
    std::wstring GetBaseName() const;
    bool Exists() const;

    // ---- project kinds by extension
    bool IsPlcPrjFilePrj() const;
    bool IsMultipleFilePrj() const;
    bool IsSingleFilePrj() const;
    bool IsCustomFilePrj() const;
    bool IsRsmFilePrj() const;
    // Whether the XML project reader and writer apply: for an archive (custom, ".rsm") by the project held
    // inside it, else IsPlcPrjFilePrj.
    bool IsFromPlcPrjFilePrj() const;
    static bool IsWorkspaceExt(const std::wstring& ext);
    static bool IsWorkspaceFile(const std::wstring& path);
    static std::wstring GetDefaultExt();

    // ---- conversion switches for the PLC source writer
    static int ChooseSwitch(const std::wstring& fromExt, const std::wstring& toExt);
    static int ChooseSwitchLibrary(const std::wstring& projectExt, const std::wstring& libraryExt, bool flag);

    // ---- texts and file names
    std::wstring GetOrigFileContent() const { return m_origFileContent.Wide(); }
    void SetOrigFileContent(std::wstring text) { m_origFileContent.SetWide(std::move(text)); }
    // The same text held as the reader has it (plain ASCII as its bytes).
    void SetOrigFileContent(qe::CompactText text) { m_origFileContent = std::move(text); }
    bool IsReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    CCompilerOptions& GetCompilerOptions() { return m_compilerOptions; }
    const CCompilerOptions& GetCompilerOptions() const { return m_compilerOptions; }
    std::wstring GetImageFile() const { return m_imageFile; }
    // <name>.imgx.simul in simulation, else the image file name; withFolder puts the project folder first.
    std::wstring GetImageFile(bool simulation, bool withFolder) const;
    std::wstring GetDefaultImageFileName(bool simulation) const;
    // onlyReplace: change an existing name only (false when there is none).
    bool SetImageFile(const wchar_t* name, bool onlyReplace = false);
    std::wstring GetSourceContent() const { return m_sourceContent.Wide(); }
    // The same text as it is held: plain ASCII as its bytes (AsciiBytes), which a parser of bytes takes
    // without widening; valid until the content changes.
    const qe::CompactText& GetSourceContentText() const { return m_sourceContent; }
    // onlyIfEmpty: fill an empty text only (false when there is one).
    bool SetSourceContent(const wchar_t* text, bool onlyIfEmpty = false);
    void SetSourceContent(std::wstring&& text)
    {
        m_sourceContent.SetWide(std::move(text));
        m_sourceFileLines.clear();
    }
    void SetSourceContent(qe::CompactText&& text)
    {
        m_sourceContent = std::move(text);
        m_sourceFileLines.clear();
    }
    // Where the source content's elements stand in the project file, when the content is the file's section
    // written out again; empty otherwise. A new content drops it.
    const CFileLineMap& GetSourceFileLines() const { return m_sourceFileLines; }
    void SetSourceFileLines(CFileLineMap lines) { m_sourceFileLines = std::move(lines); }
    std::wstring GetSourceOrigFile() const { return m_sourceOrigFile; }
    void SetSourceOrigFile(const wchar_t* name) { m_sourceOrigFile = name ? name : L""; }
    std::wstring GetTargetContent() const { return m_targetContent; }
    bool SetTargetContent(const wchar_t* text, bool onlyIfEmpty = false);
    std::wstring GetTargetFile() const { return m_targetFile; }
    void SetTargetFile(std::wstring name) { m_targetFile = std::move(name); }
    // The target description element, null when none is held (valid while this workspace holds it).
    pugi::xml_node GetTargetXMLContent() const;
    // Holds a deep copy of the element; a null element releases the one held.
    void SetTargetXMLContent(pugi::xml_node element);
    std::wstring GetTargetXMLFile() const { return m_targetXmlFile; }
    void SetTargetXMLFile(std::wstring name) { m_targetXmlFile = std::move(name); }
    std::wstring GetTargetID() const { return m_targetId; }
    void SetTargetID(const wchar_t* id) { m_targetId = id ? id : L""; }
    std::vector<std::wstring>& GetSimWorkspaces() { return m_simWorkspaces; }

    // ---- settings
    std::wstring GetPostBuild() const { return m_postBuild; }
    void SetPostBuild(const wchar_t* command) { m_postBuild = command ? command : L""; }
    std::wstring GetPostDownload() const { return m_postDownload; }
    void SetPostDownload(const wchar_t* command) { m_postDownload = command ? command : L""; }
    std::wstring GetPreDownload() const { return m_preDownload; }
    void SetPreDownload(const wchar_t* command) { m_preDownload = command ? command : L""; }

    CPrjUserDef& GetUsrDef() { return m_usrDef; }
    const CPrjUserDef& GetUsrDef() const { return m_usrDef; }
    // The release, or, when none is stored, the first 10 characters of the project name.
    std::wstring GetRelease() const;
    void SetRelease(const wchar_t* text) { m_usrDef.m_release = text ? text : L""; }
    std::wstring GetAuthor() const { return m_usrDef.m_author; }
    void SetAuthor(const wchar_t* text) { m_usrDef.m_author = text ? text : L""; }
    std::wstring GetNote() const { return m_usrDef.m_note; }
    void SetNote(const wchar_t* text) { m_usrDef.m_note = text ? text : L""; }
    std::wstring GetVersion() const { return m_usrDef.m_version; }
    // Also keeps the first two numbers separated by "." as major and minor version.
    void SetVersion(const wchar_t* text);
    std::wstring GetPassword() const { return m_usrDef.m_password; }
    void SetPassword(const wchar_t* text) { m_usrDef.m_password = text ? text : L""; }
    bool isDisablePassword() const { return m_usrDef.m_disablePassword; }
    void SetDisablePassword(bool disable) { m_usrDef.m_disablePassword = disable; }
    int GetVer1() const { return m_ver1; }
    int GetVer2() const { return m_ver2; }

    int Get_WatchRefresh() const { return m_watchRefresh; }
    void Set_WatchRefresh(int value) { m_watchRefresh = value; }
    int Get_Watch_MaxArray() const { return m_watchMaxArray; }
    void Set_Watch_MaxArray(int value) { m_watchMaxArray = value; }
    int Get_WatchVarSleepRefr() const { return m_watchVarSleepRefr; }
    void Set_WatchVarSleepRefr(int value) { m_watchVarSleepRefr = value; }
    bool Get_UseOldGridSize() const { return m_useOldGridSize; }
    void Set_UseOldGridSize(bool value) { m_useOldGridSize = value; }
    bool IsCommandLine() const { return m_commandLine; }
    bool IsUsingExpressions() const { return m_usingExpressions; }
    void SetIsUsingExpressions() { m_usingExpressions = true; }
    bool IsUsingCustomWorkspace() const { return m_usingCustomWorkspace; }
    void SetIsUsingCustomWorkspace(bool value) { m_usingCustomWorkspace = value; }
    std::wstring GetCommString() const { return m_commString; }
    void SetCommString(const wchar_t* text) { m_commString = text ? text : L""; }
    std::wstring GetSourceModuleOrigPrjName() const { return m_sourceModuleOrigPrjName; }
    void SetSourceModuleOrigPrjName(std::wstring name) { m_sourceModuleOrigPrjName = std::move(name); }
    CDownloadTime GetSourceCodeDownloadTime() const { return m_sourceCodeDownloadTime; }
    void SetSourceCodeDownloadTime(CDownloadTime time) { m_sourceCodeDownloadTime = time; }
    CDownloadTime GetDebugSymbolsDownloadTime() const { return m_debugSymbolsDownloadTime; }
    void SetDebugSymbolsDownloadTime(CDownloadTime time) { m_debugSymbolsDownloadTime = time; }
    bool Get_AutoSaveWatchList() const { return m_autoSaveWatchList; }
    void Set_AutoSaveWatchList(bool value) { m_autoSaveWatchList = value; }
    bool Get_EnabMemoryDump() const { return m_enabMemoryDump; }
    void Set_EnabMemoryDump(bool value) { m_enabMemoryDump = value; }
    bool GetUseLD2() const { return m_useLD2; }
    void SetUseLD2(bool value) { m_useLD2 = value; }
    bool GetUseObjectOriented() const { return m_useObjectOriented; }
    void SetUseObjectOriented(bool value) { m_useObjectOriented = value; }
    bool Get_WatchFBLocalVars() const { return m_watchFBLocalVars; }
    void Set_WatchFBLocalVars(bool value) { m_watchFBLocalVars = value; }
    const CEncDecode& GetPouEncoder() const { return m_pouEncoder; }
    CEncDecode& GetPouEncoder() { return m_pouEncoder; }

    // ---- project tree document (shared: copies of the workspace see the same document)
    std::shared_ptr<CXmlDocument> GetWksDOM() const { return m_wksDom; }
    // Releases the current document; a given element is deep-copied into a new document.
    void SetWksDOM(pugi::xml_node root);

    // ---- library and auxiliary source lists
    int GetNumLibs() const { return static_cast<int>(m_libraries.size()); }
    std::wstring GetLibraryFileName(int index) const;
    std::wstring GetLibraryFileContent(int index) const;
    bool IsLibraryFileLinked(int index) const;
    // Appends an entry as it stands (no check for one of the same name).
    void AppendLibrary(CLibrayInfo library) { m_libraries.push_back(std::move(library)); }
    // Adds a library or replaces the listed one of the same file name and extension (any folder, any
    // letter case; with byBaseName also one of the same name without extension). An empty text is read
    // from the file (a custom library archive as UTF-8); a failed read leaves it empty. An XML library is
    // reduced to its "lib" element and its version checked (ask: a newer minor version is put to the
    // user); false, and nothing added, when that refuses it.
    bool AddLibraryFile(const std::wstring& path, std::wstring text, bool linked, bool ask, bool byBaseName);
    // Whether a library of the same name without extension is listed (any folder, extension or case).
    bool ExistsLibrary(const std::wstring& path) const;
    void RemoveAllLibraryFile() { m_libraries.clear(); }
    // An index out of range is reported as an internal fault and changes nothing.
    void RemoveLibraryFile(int index);
    // Removes the entry whose file is the path (letter case ignored).
    void RemoveLibraryFile(const std::wstring& path);
    // Removes the first entry whose file name without extension is the name (case ignored); false when none.
    bool RemoveLibraryFileFromName(const std::wstring& name);
    // Sets the flag of the first entry whose file is exactly the path.
    void SetLibraryFileLinked(const std::wstring& path, bool linked);
    const std::vector<CLibrayInfo>& GetLibraries() const { return m_libraries; }
    int GetNumAuxes() const { return static_cast<int>(m_auxSources.size()); }
    std::wstring GetAuxFileName(int index) const;
    std::wstring GetAuxFileContent(int index) const;
    // False out of range.
    bool SetAuxFileContent(int index, const std::wstring& text);
    void AppendAuxSource(CAuxSrcInfo source) { m_auxSources.push_back(std::move(source)); }
    // Appends a source; for a name already listed (case ignored) only its text changes and the result is
    // false.
    bool AddAuxSource(const std::wstring& fileName, const std::wstring& text, bool external, int order, bool hidden);
    // False when no source has the name (case ignored).
    bool RemoveAuxSource(const std::wstring& fileName);
    // False when the list was already empty.
    bool RemoveAllAuxSources();
    // Out of range: an internal fault is reported, and the result is false or 0.
    bool IsAuxSrcExternal(int index) const;
    bool IsAuxSrcHidden(int index) const;
    int GetAuxSrcOrder(int index) const;
    // Reads the external sources again from the project folder: the one at the index, or all of them for
    // -1. The first file that cannot be read ends the reload with false (those before it keep their new
    // texts).
    bool ReloadExternalAuxSrc(int index);
    const std::vector<CAuxSrcInfo>& GetAuxSources() const { return m_auxSources; }

    // ---- old text projects
    void setDefaultOldSettings();
    // Takes the communication string from a "COMMCONF" line of an old configuration file.
    void reloadOldComm(const std::wstring& path);

    // ---- file dialog filters, file status, environment of external commands
    void GetDlgFilter(std::wstring& defaultExt, std::wstring& filter, int mode) const;
    bool GetSourceStatus(CFileStatus& status) const;
    bool GetTargetStatus(CFileStatus& status) const;
    bool GetImgStatus(bool simulation, CFileStatus& status) const;
    bool GetLibStatus(CFileStatus& status, int index) const;
    // Describes the project to external commands through the process environment.
    void SetWorkspaceEnvVar(const std::wstring& applicationPath, bool simulation) const;

    // ---- block pictures (keyed by the block's id text)
    CPlcImageLoadCode LoadBlockImage(std::wstring path, std::wstring blockId, bool icon);
    CPlcImage* GetBlockIcon(const CPlcObject* block) const;
    bool DeleteBlockIcon(const CPlcObject* block);
    BlockIconMap& GetBlockIconMap() { return m_blockIcons; }
    BlockImages* GetBlockImages(const CPlcObject* block);
    BlockImagesMap& GetAllBlocksImages() { return m_blockImages; }
    // Removes every picture of the block (all), or those of the name (case sensitive).
    bool DeleteBlockImage(const CPlcObject* block, const std::wstring& name, bool all);
    void DeleteImages();
    // Moves the pictures of a renamed block to its new id (replacing what the new id had).
    void UpdateImages(const std::wstring& oldId, const std::wstring& newId);

    // ---- resources document
    bool HasResourcesPCN() const { return m_resources != nullptr; }
    // The root element of the resources, null when there are none (valid while held here).
    pugi::xml_node GetResourcesPCN() const;
    // A document whose root element becomes the resources: a deep copy with clone, else the document
    // itself is taken over and the caller's pointer left empty. A null pointer releases the resources.
    void SetResourcesPCN(std::unique_ptr<CXmlDocument>& element, bool clone);
    // The element is always copied; a null node releases the resources.
    void SetResourcesPCN(pugi::xml_node element);
    // XPath expressions that select what of the resources enters the workspace identity hash: included
    // (all when none) and excluded parts. A null pointer empties the list.
    void SetResourcesPCNHashFilter(const std::vector<std::wstring>* include, const std::vector<std::wstring>* exclude);
    std::wstring GetResourcesFile() const { return m_resourcesFile; }
    void SetResourcesFile(std::wstring name) { m_resourcesFile = std::move(name); }
    // The text of the resources that enters the identity hash. The document itself is not changed.
    std::wstring GetResourcesXMLStringToHash() const;

    // ---- load and save
    // Loads the project whose path Init set. On failure message holds the text for the user.
    bool LoadWorkspace(std::wstring& message, CPlcErrors* errors, bool* unused = nullptr);
    // With symbols the main source (or the XML "main" section) is regenerated first. saveAs: this
    // workspace is the copy made for save-as, fromExt the extension of the project saved from. A plain save
    // archives the project file as it was (previous version) and writes the backup afterwards.
    bool SaveWorkspace(CPrjSymbols* symbols, std::wstring& message, bool saveAs, std::wstring fromExt);
    // Renames an old text project's files to "<name>_OLD.*" and moves the project to the default extension;
    // message tells the user. Other kinds: nothing.
    bool BeforeSaveWorkspace(std::wstring& message);
    // The whole project as one source module archive; an empty password writes no password entry.
    bool SaveSourceModuleFormat(std::wstring archivePath, std::wstring password);
    // A new project folder from the dialog data; the new project's path goes to newPath. The first failure
    // adds one project error (2055, 2061, 2071) and answers false.
    bool CreateWorkspace(const CNewProjectData& data, std::wstring& newPath, CPlcErrors& errors);
    // ---- target change and the folder tree built from the objects
    // Moves the project to the target the data describes: definition, target XML, image description (the
    // old one kept in "ChangeTargetBackup"), libraries, extra files and, with takeResources, the resources.
    // The first failure adds one project error (2055, 2071) and answers false; the steps before stay done.
    bool ChangeTarget(const CNewProjectData& data, bool takeResources, CPlcErrors& errors);
    // Replaces the project tree by one built from the module's objects: a folder per kind, the global
    // variables filed by class and group. The variables' group texts are emptied.
    bool GenerateCustomWksFromOldWks(CPlcModule* module);
    // Appends one entry per folder of the tree (only the folders directly below the root with topLevelOnly).
    void GetWorkspaceFolderList(std::vector<TWKSFolderInfo>& folders, bool topLevelOnly) const;

    // Identity of the project's content (texts and versions), not of its place on disk.
    std::uint32_t GetWorkspaceID(bool unused = false) const;

    // ---- backups and previous versions
    // "$" copies of the project file (multiple-file kind: also the main source and the resources) in the
    // folder (null: "Backup") under the working folder; serialised from memory.
    void GenerateBackup(const wchar_t* folder = nullptr);
    bool ExistsBackup() const;
    // Puts the backup in place of the project's files; each replaced file is kept in "Restore" first, and a
    // file whose safety copy failed is left as it is. output receives a line for each file skipped.
    void RestoreBackup(std::wstring* output = nullptr);
    void ClearBackup();
    void ClearRestore();

    // ---- libraries against their files
    // True when the new text is to replace the current one (text libraries: different; XML: greater
    // "version" of the "lib" element).
    bool CompareLibraries(std::wstring current, std::wstring candidate) const;
    // True when a newer library file is found for the entry (and, unless checkOnly, taken over). An absolute
    // path is re-pointed to the candidate of the same file name. path receives the file looked at.
    bool UpdateLibrary(int index, bool checkOnly, const std::vector<std::wstring>& candidates, std::wstring& path);
    bool CheckForNewerLibraries(std::vector<std::wstring>& found, const std::vector<std::wstring>& candidates);
    // A library (text, XML, custom archive, or a project used as library) read into a new module owned by
    // the caller; null on failure (the compiler's messages go to errors). text receives the text read.
    CPlcModule* LoadLibraryObj(const std::wstring& path, std::wstring& text, CPlcErrors* errors,
                               void* unused = nullptr);
    // Re-reads every library: 0 no libraries, 1 all refreshed, 2 some failed (listed in failed, old texts
    // kept).
    int RefreshAllLibs(CPrjManager* manager, std::vector<std::wstring>& failed);
    // Saves the project as a library file at this workspace's path (the workspace is the library's).
    bool SaveLibrary(CPrjManager* manager, CPrjSymbols* symbols);

private:
    bool SaveWorkspacePlcPrjMode(CPrjSymbols* symbols, std::wstring& message, bool saveAs, const std::wstring& fromExt);
    bool SaveWorkspacePpjPrjMode(CPrjSymbols* symbols, std::wstring& message, bool saveAs, const std::wstring& fromExt);
    // The project file, with the previous version before and the backup after, unless saving as.
    bool SavePrjFileWithSafetyCopies(std::wstring& message, bool saveAs);
    // Only the project file, in the format of the project's kind.
    bool SavePrjFile(const std::wstring& path, std::wstring& message);
    bool SavePreviousPrjBackup();
    bool SaveLibraryPllLibMode(CPrjManager* manager, CPrjSymbols* symbols, int formatSwitch);
    bool SaveLibraryPlcLibMode(CPrjManager* manager, CPrjSymbols* symbols, int formatSwitch);
    // The reader for the project's kind on a file (or on a text read from an archive).
    bool ReadProjectText(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault);
    bool ReadProjectFile(const std::wstring& path, CPlcErrors* errors, bool strictChecksDefault = false);

    // An XML library text becomes its "lib" element; a "plcLibrary" envelope is unwrapped and its schema
    // version checked. False when the text is no library of this kind or the version is refused.
    bool CheckAndGetPlcLibContent(std::wstring& text, bool ask);
    const CAuxSrcInfo* AuxAt(int index) const;

    CUserInteraction* m_userInteraction = nullptr;
    bool m_usingCustomWorkspace = false;
    std::shared_ptr<CXmlDocument> m_wksDom;
    std::wstring m_workingDir;
    CPath m_path;
    qe::CompactText m_origFileContent;
    bool m_readOnly = false;
    CCompilerOptions m_compilerOptions;
    std::wstring m_imageFile;
    qe::CompactText m_sourceContent;
    CFileLineMap m_sourceFileLines;
    std::wstring m_sourceOrigFile;
    std::wstring m_targetContent;
    std::wstring m_targetFile;
    std::unique_ptr<CXmlDocument> m_targetXml;
    std::wstring m_targetXmlFile;
    std::wstring m_targetId;
    std::vector<std::wstring> m_simWorkspaces;
    std::wstring m_postBuild;
    std::wstring m_postDownload;
    std::wstring m_preDownload;
    CPrjUserDef m_usrDef;
    int m_ver1 = 0;
    int m_ver2 = 0;
    int m_watchRefresh = 20;
    int m_watchMaxArray = 20;
    int m_watchVarSleepRefr = 0;
    bool m_useOldGridSize = false;
    bool m_commandLine = false;
    bool m_usingExpressions = false;
    std::vector<CLibrayInfo> m_libraries;
    std::vector<CAuxSrcInfo> m_auxSources;
    std::wstring m_commString;
    std::unique_ptr<CXmlDocument> m_resources;
    std::wstring m_resourcesFile;
    std::vector<std::wstring> m_resourcesHashInclude;
    std::vector<std::wstring> m_resourcesHashExclude;
    std::wstring m_sourceModuleOrigPrjName;
    CDownloadTime m_sourceCodeDownloadTime;
    CDownloadTime m_debugSymbolsDownloadTime;
    bool m_autoSaveWatchList = false;
    bool m_enabMemoryDump = false;
    bool m_useLD2 = false;
    bool m_useObjectOriented = false;
    bool m_watchFBLocalVars = false;
    CEncDecode m_pouEncoder;
    BlockImagesMap m_blockImages;
    BlockIconMap m_blockIcons;
};
