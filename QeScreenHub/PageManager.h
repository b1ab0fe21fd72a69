#pragma once
// The page manager: the one object through which the HMI designer works on a page project. It owns the
// target definition, the page project model, the page procedures, the HMI error list, the linked PLC project
// description, the devices and the page templates, keeps the project's settings and state flags, notifies
// the designer window, and holds the project lock. It opens, saves, saves as and closes page projects
// (PageManagerProject.cpp); while a project is open its folder is the process's current folder.
//
// The designer window is a qe::MessageTarget: notifications are sent (synchronously) as the message number
// given to the constructor with the code as wParam. The output window is set by the designer after
// construction.
#include <cstdint>
#include <functional>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "QeHmiCodegen/PageTreeNode.h"
#include "QeHmiModel/HmiInterfaces.h"
#include "QeHmiModel/PageCode.h"
#include "QeBase/XmlDocument.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeScreenHub/BackGndParsing.h"
#include "QeScreenHub/ColourTable.h"
#include "QeScreenHub/OutWindow.h"
#include "QeScreenHub/PageTemplate.h"
#include "QeScreenHub/PlcPrjFile.h"
#include "QeScreenImport/PagImporter.h"
#include "QeScreenHub/PropGridIntf.h"
#include "QeScreenHub/TargetDef.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcResource.h"
#include "os/MessageTarget.h"
#include "os/NamedMutex.h"

class CBitmapColorsetMng;
class CMessageBoxHost;
class CPlcObject;
class CPlcVar;

// The designer's message numbers.
constexpr qe::UINT WM_PAGEMNG_NOTIFY = 11054;
constexpr qe::UINT WM_PAGEMNG_TASK = 11056;

// wParam of WM_PAGEMNG_NOTIFY.
enum PageMngNotifyCode : unsigned {
    PGMEVT_OPENING = 1,
    PGMEVT_RESOURCES_CHANGED = 2,
    PGMEVT_BEFORE_SAVE = 3,
    PGMEVT_QUERY_CLOSE = 4,
    PGMEVT_TASK_STARTING = 6,
    PGMEVT_TASK_STARTED = 7,
    PGMEVT_PREPROCESSED = 8,
    PGMEVT_MODIFIED = 9,
    PGMEVT_RESOURCE_DELETED = 10,
    PGMEVT_CODE_GENERATED = 11,
    PGMEVT_AFTER_SAVE = 12,
    PGMEVT_COMPILED = 13,
};

// The result of Open and Save.
enum enuPageMngError : int {
    PGMERR_DONE = 0,
    PGMERR_NOT_OPENED = 1,      // declined as newer, or the page project file not read
    PGMERR_LOCKED = 2,          // the project lock is held (here or by another process)
    PGMERR_PRJ_NOT_WRITTEN = 3, // the page project file was not written
    PGMERR_WORKING_DIR = 4,     // the project folder could not be made current
    PGMERR_SAVE_CANCELLED = 5,  // declined, cancelled by the designer, or the page source not written
    PGMERR_NO_TARGET = 6,       // the project names no target file
    PGMERR_PREPROCESSING = 7,   // the preprocessing did not start (without a window: or did not succeed)
    PGMERR_CLOSE_REFUSED = 8,   // the open project could not be closed
};

// The kinds of the designer's documents; the four resource kinds are those of DeleteRes, and what
// PGMEVT_RESOURCE_DELETED points at.
enum enuDocType : int {
    DOCKIND_PAGE = 0,
    DOCKIND_PROCEDURE = 1,
    DOCKIND_LOCALVARS = 2,
    DOCKIND_GLOBALVARS = 3,
    RESKIND_BITMAP = 4,
    DOCKIND_STRINGTABLE = 5,
    RESKIND_ENUM = 6,
    RESKIND_IMAGELIST = 7,
    RESKIND_SET = 8,
    DOCKIND_FONTSTYLES = 9,
    DOCKIND_EXPRESSIONS = 10,
};
struct CResourceDeleted {
    std::int32_t kind;
    void* object;
};

// One bitmap file of the project.
struct CBmpFileInfo {
    std::wstring m_fileName;
    bool m_onTarget = false;
};

// A target as the designer describes it for a new project or a target change: file entries are full paths of
// the files to copy.
struct CNewPrjData {
    std::wstring m_projectName;
    std::wstring m_targetFile;
    std::wstring m_targetId;
    std::wstring m_destinationFolder; // without a closing separator
    std::vector<std::wstring> m_targetFiles;
    std::vector<std::wstring> m_fontFiles;
    std::vector<std::wstring> m_bitmapFiles;
    std::vector<std::wstring> m_plcLibFiles;
    // Libraries that replace one of the same file name the project already uses (target change only).
    std::vector<std::wstring> m_optionalPlcLibFiles;
    std::wstring m_targetImageFile;   // may be empty
    std::wstring m_targetDefFile;
    std::wstring m_templateProject;   // page project file of a template project; may be empty
    bool m_hasExpVars = true;
    std::wstring m_altTargetId;
    std::wstring m_expVarsFile;       // may be empty
};

// One PLC library file of the project with its module once loaded.
struct _PLCLIB_INFO {
    std::wstring m_path;
    std::unique_ptr<CPlcModule> m_module;
};

// Window model of the pages: the code generator's enPageModel.
constexpr enPageModel PAGEMODEL_HIERARCHICAL = kPageModelHierarchical;
constexpr enPageModel PAGEMODEL_FLAT = kPageModelFlat;

class CPageManager : public CPropGridIntf, public IErrorHandler, public IPagImporter {
    friend class qe::hmi::CBackGndParsing;

public:
    CPageManager(const std::wstring& exePath, qe::MessageTarget* designer, qe::hmi::CUserInteraction* interaction,
                 const std::wstring& compiler, qe::UINT notifyMessage = WM_PAGEMNG_NOTIFY,
                 qe::UINT taskMessage = WM_PAGEMNG_TASK);
    virtual ~CPageManager();
    CPageManager(const CPageManager&) = delete;
    CPageManager& operator=(const CPageManager&) = delete;

    // ---- project life cycle
    // Takes the project's lock, reads the page project file, makes its folder current and starts the
    // preprocessing. A failure after the lock was taken closes everything again (no lock, no lists, the
    // application folder current); 2 leaves an open project as it was.
    enuPageMngError Open(const std::wstring& path);
    // Writes the page source (and palette), the page project file and the devices list. quiet: no questions.
    enuPageMngError Save(bool quiet);
    // Copies the project folder to the folder under a new base name and saves it there; "" or the error
    // text. Into the project folder itself only renames and saves; a folder inside it is refused.
    std::wstring SaveAs(const std::wstring& folder, const std::wstring& newBaseName, bool ask, std::wstring* newPath);
    // False when the designer answers 0 to PGMEVT_QUERY_CLOSE (nothing changes then).
    bool Close();
    // Also the description's image (name.imgx) and main source (name.plc).
    void SetBaseName(const std::wstring& name);
    // Project folder + base name + ".pajx" (".paj" for a legacy project not yet saved non-quietly).
    std::wstring GetPathName() const;
    // Whether the page source the project file names (resolved against the project file's folder) was
    // written by a newer program (version above 20181002).
    static bool IsNewerThanActual(const std::wstring& path);
    static bool CheckCompatibilityBeforeSave();
    // The question boxes of Open, Save and SaveAs; without one every question is answered No.
    void SetMessageBoxHost(CMessageBoxHost* host) { m_messageBox = host; }
    // Replaces the start of the background preprocessing of an opened project (tests of the life cycle);
    // without one Open starts the preprocessing task.
    void SetPreProcessingStarter(std::function<bool(CPageManager&)> starter) { m_preprocessing = std::move(starter); }
    // Loads the target definition, the kept devices and the palette and starts the preprocessing task; false
    // when the definition cannot be applied or the task does not start.
    bool PreProcessing();

    // ---- background task
    // Start a task: false in every case (the start shows in notifications, the end in Message); while a
    // task runs nothing happens at all.
    bool CompileIEC(int type, bool saveFirst);
    bool CmdIECCompilerDownloadPrj();
    bool GenerateFileRSM_async();
    // Not supported: a program error, false.
    bool CmdIECCompilerOpenPrj();
    // The RSM archive of the generated PLC project through the command-line compiler, synchronously (false at
    // once for compiler version 1); its output reaches the output window only when showOutput is set, the
    // three result messages always.
    bool GenerateFileRSM(bool showOutput);
    // The compiler's arguments of the RSM archive; the last command line GenerateFileRSM started.
    std::wstring GetRsmArguments() const;
    const std::wstring& GetLastRsmCommandLine() const { return m_lastRsmCommandLine; }

    // ---- new projects and target change
    // Builds a new project folder from the record (through a temporary page manager; this one stays as it is):
    // "" and the new page project file's path, or the error text. Copy errors also go into this manager's
    // HMI error list (2051). The application folder is current afterwards.
    std::wstring CreateNewProject(const CNewPrjData& data, std::wstring& newProjectPath);
    // Moves the open project to the record's target, the replaced files kept in "ChangeTargetBackup"; with
    // reopen the project is saved, closed and opened again. False on the first failing copy (nothing saved)
    // and when no project is open.
    bool ChangeTarget(const CNewPrjData& data, bool reopen);

    // ---- device link
    // The communication string the user chose in the device link's settings dialog, offered the project's
    // string (or the default one); empty when cancelled or when the link's component is missing. The
    // project setting does not change.
    std::wstring ConfigComm();
    // A task exists (from its start until its end was handled).
    bool IsBckOperationRunning() const;
    // The task is the open's preprocessing: its thread fills the pages, variables and resources meanwhile, so that
    // nothing may read them until its end was handled (PGMEVT_PREPROCESSED).
    bool IsPreprocessing() const;
    // Waits until the current task's end has been handled (command-line mode, where the end arrives on the
    // worker thread); true at once without a task.
    bool WaitBckOperationEnd();
    // The task message: code 0 the current task has ended, code 1 the value points at a text to print.
    void Message(unsigned code, long value);
    // The callbacks of a task in command-line mode; context is the page manager.
    static int TaskEvent(unsigned code, long value, void* context);
    static int TaskMessage(const wchar_t* text, bool flag, void* context);
    // The steps of generation, compile, download and archive (installed by the code generator's driver).
    void SetBckTaskSteps(qe::hmi::CBckTaskSteps steps) { m_steps = std::move(steps); }
    const qe::hmi::CBckTaskSteps& GetBckTaskSteps() const { return m_steps; }
    qe::MessageTarget* GetDesigner() const { return m_designer; }
    // The resource record the target's declarations filled at the last preprocessing.
    CPlcResource* GetResource() const { return m_resource.get(); }
    CPlcModule* GetTargetVarsModule() const { return m_targetVars.get(); }
    CPlcObjList* GetTargetVarsList() const;

    // ---- preprocessing steps
    // Reads the target definition again and applies it (screen, colour translation, control versions,
    // title defaults, global timer version, REAL format, page flags); false when it cannot be applied.
    bool LoadTargetDef();
    // "<base>_ppj.opt": POSTBUILD and POSTDOWNL; false only when the file could not be read.
    bool PreProcessOptionFile();
    bool ApplyAutomaticTransformations() { return true; }
    // The devices of a "parameters" element with the target's REAL format and word order.
    bool LoadDevicesFrom(pugi::xml_node parameters);

    // ---- bitmaps and fonts
    // Files larger than this are not read as bitmaps or fonts; bitmaps hold at most this many pixels.
    static constexpr std::uint64_t MaxResourceFileBytes = 64u << 20;
    static constexpr std::uint64_t MaxBitmapPixels = 16u << 20;
    // The standard CRC-32 of the bitmap and font files.
    static std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);
    // Every bitmap file of the list; a ".plb" entry becomes one "<bitmap>.plk" entry per bitmap it held.
    bool LoadBitmaps();
    bool LoadBitmapFromFile(const std::wstring& file, bool onTarget);
    bool AddBitmap(const std::wstring& name, std::vector<std::uint32_t>& buffer, bool embedded, bool reportFailure,
                   bool onTarget, std::int32_t crc);
    // Writes the buffer as ".plk" in the layout the target takes (version 2 converts it in place).
    bool CreateBINBmp(std::vector<std::uint32_t>& buffer, const std::wstring& file, std::int32_t& crc);
    static bool CreateBINBmpV1(const std::vector<std::uint32_t>& buffer, const std::wstring& file, std::int32_t& crc);
    bool CreateBINBmpV2(std::vector<std::uint32_t>& buffer, const std::wstring& file, std::int32_t& crc);
    // A buffer of the old two-word header gets the transparency and depth words.
    static void CheckAndAdjustOldPLB(std::vector<std::uint32_t>& buffer);
    bool RemoveBmpFileName(const std::wstring& file);
    std::wstring GetBmpName(int index) const;
    int GetBmpNum() const { return static_cast<int>(m_bitmaps.size()); }
    bool IsSupportedBitmapsColorDepthOptimization() const;
    bool IsSupportedBitmapsAlphaChannel() const;
    std::unique_ptr<CBitmapColorsetMng> GetBmpColorsetMng() const;
    // Every font file of the list (always true): ".plk" read, ".plf" converted when it holds one font.
    bool LoadFonts();
    // A ".plk" font into the table; null when it is refused.
    CPageObjFont* LoadFontBinary(const std::wstring& file);
    // A ".plk" font owned by the caller; checkTable refuses a name the table holds.
    std::unique_ptr<CPageObjFont> ReadFontBinary(const std::wstring& file, bool checkTable);
    // The fonts of a ".plf" source; loaded counts those added (a font already in the table is skipped and
    // sets duplicate).
    bool LoadPLFFont(const std::wstring& plf, const std::wstring& plk, bool& converted, int& loaded, bool& duplicate);
    bool CreateBINFnt(const std::wstring& name, const std::vector<std::uint8_t>& data, const std::wstring& file,
                      std::int32_t& crc);
    // Out of the table; the file entry goes with the last font of its file.
    bool RemoveFont(const std::wstring& name);
    std::wstring GetFontName(int index) const;
    int GetFontNum() const { return static_cast<int>(m_fonts.size()); }
    // The font of the name or font style; else the target's default page font, else the first font.
    // The project's font of that name, a style's font in the current language, else the target's default page font
    // or the project's first; a project without any font answers RuntimeFont, so that its texts are drawn.
    CPageObjFont* GetFont(const std::wstring& name) const;
    // The display run-time's own font (6 x 8 pixels, codes 32 to 254), in which the target draws a text whose
    // control names no font when the project has none: unnamed, never saved, generated or listed.
    static CPageObjFont* RuntimeFont();

    // Where bitmaps and fonts are used, their import, renaming and removal.
    bool IsBitmapUsed(const std::wstring& name);
    // True when the bitmap exists and its flag changed (the project is then modified).
    bool SetBitmapOnTarget(const std::wstring& name, bool onTarget);
    // A designer's pixel buffer as "<name>.plk"; false for a name taken (any letter case).
    bool ImportBitmap(const std::wstring& name, std::vector<std::uint32_t>& buffer);
    // A bitmap, enumeration, image list or set (enuDocType) after PGMEVT_RESOURCE_DELETED.
    bool DeleteRes(const std::wstring& name, int kind);
    bool isUsedFont(const std::wstring& name);
    int ReplaceFont(const std::wstring& oldName, const std::wstring& newName);
    // A ".plf" copied into the project and loaded.
    bool ImportFont(const std::wstring& path);
    // The font with only the characters the project shows with it ("<font>_subFont.plk", ascending codes).
    std::unique_ptr<CPageObjFont> CreateSubFont(const CPageObjFont& font);
    bool SaveSubFontPLK(const CPageObjFont& font, const std::wstring& file, const std::set<std::uint16_t>& characters);

    // ---- linked PLC modules
    // The exported variables: the project's local copy of the file (localCopy) or the linked file itself; a
    // ".pagimp" file is imported through the importer slots, anything else read as a PLC source.
    bool LoadExpVars(bool localCopy);
    // Copies the source into the working folder (unless it is already there) and links it.
    bool UpdateExpVarsFile(const std::wstring& source, bool force);
    void UnlinkPlcProject();
    CPlcObjList* GetExpoVarsList() const;
    int GetExpoVarsNum() const;
    // Every library file read again; a library that fails only leaves its entry without a module.
    bool LoadLibPlcFiles();
    // The structure and function block definitions of the libraries and the target, for type lookups.
    void UpdatePlcTypes();
    // A PLC module for every named page without one.
    void CheckPLCModule();
    // Prints through the running task's channel (the worker thread), else straight into the output window.
    void Print(const std::wstring& text);

    // ---- page source, palette and devices list
    // Writes <project folder>/<page source> (a ".pag" source, or none, becomes <base>.pagx), keeping the previous
    // file as ".bck", and the palette file. False when the document cannot be built or written.
    bool SavePagFile();
    // Writes <project folder><base>.devx; false when it could not be written.
    bool GenerateDevicesList();
    // The palette file <project folder>/<base>.cplx into the colour tables; true when the project colour
    // table is not empty afterwards. An unreadable file leaves the user colours.
    bool LoadColorPaletteFile();
    // The same from a file of any name.
    bool LoadColorPaletteFile(const std::wstring& path);
    // The colours of the page source document (elements of type "RGBColor") less the target's palette,
    // and the user colours, as the palette file. Nothing when the document uses no colour.
    void SaveColorPaletteFile(pugi::xml_document& document);
    const CColourTable& GetProjectColours() const { return m_projectColours; }
    const CColourTable& GetUserColours() const { return m_userColours; }

    // ---- files the project lists
    bool ExistsFontFile(const std::wstring& file) const;
    void AddFontFile(const std::wstring& file) { m_fontFiles.push_back(file); }
    std::wstring GetFontFile(int index) const;
    int GetFontFileNum() const { return static_cast<int>(m_fontFiles.size()); }
    void AddBmpFileName(const std::wstring& file, bool onTarget) { m_bitmapFiles.push_back({file, onTarget}); }
    std::wstring GetBmpFileName(int index) const;
    int GetBmpFileNum() const { return static_cast<int>(m_bitmapFiles.size()); }
    const std::vector<CBmpFileInfo>& GetBmpFiles() const { return m_bitmapFiles; }
    // The text before the last '.', or the whole text.
    static std::wstring GetBitmapNameFromFilename(const std::wstring& file);
    // Null for an empty or unknown name.
    CPageObjBitmap* GetBitmap(const std::wstring& name) const;
    std::map<std::wstring, std::unique_ptr<CPageObjBitmap>>& GetBitmapInfo() { return m_bitmaps; }
    std::map<std::wstring, std::unique_ptr<CPageObjFont>>& GetFontInfo() { return m_fonts; }
    void AddAuxPlcFile(const std::wstring& file) { m_auxPlcFiles.push_back(file); }
    // "" out of range.
    std::wstring GetAuxPlcFile(int index) const;
    int GetAuxPlcFileNum() const { return static_cast<int>(m_auxPlcFiles.size()); }
    // Removes the first entry equal without letter case; false when none.
    bool RemoveAuxPlcFile(const std::wstring& file);
    void AddLibPlcFile(const std::wstring& path) { m_libraries.push_back({path, nullptr}); }
    void ResetLibPlcFiles() { m_libraries.clear(); }
    int GetLibPlcFileNum() const { return static_cast<int>(m_libraries.size()); }
    std::wstring GetLibPlcFileName(int index) const;
    CPlcModule* GetLibPlcModule(int index) const;
    // A copy of the page project file's "parameters" element (a null node releases it); the preprocessing
    // loads the devices from it.
    void SetParametersXmlNode(pugi::xml_node element);
    pugi::xml_node GetParametersXmlNode() const;

    // ---- linked PLC project, devices, templates
    CPlcPrjData& GetPlcPrjData() { return *m_plcPrjData; }
    CPlcPrjFile& GetPlcPrjFile() { return m_plcPrjFile; }
    CDeviceContainer& GetDevices() { return m_devices; }
    CTemplatePages& GetTemplates() { return m_templates; }

    // ---- property grid host
    std::uint32_t GetColorsNum() override;
    void GetPaletteColors(std::vector<std::uint32_t>& colours) override;
    bool IsTransparentColor(std::uint32_t colour) override;
    std::wstring GetValuesList(const std::wstring& property) override;
    int GetActionID(const wchar_t* action) override;
    std::uint16_t GetControlVersion(const wchar_t* controlKind) override;
    bool CanUseExendedColors() override;
    bool CanUseTransparentColor() override;
    std::uint32_t GetTransparentColor() override;

    // ---- errors and output
    void AddError(int code, char classLetter, const wchar_t* text) override;
    void AddWarning(int code, char classLetter, const wchar_t* text) override;
    // Prints the HMI error list and "\n%d warnings, %d errors.\n\n"; a failure without errors counts one.
    void ShowErrors(bool success);
    // Appends to the output window; nothing without one.
    void OutputMessage(const std::wstring& text);
    // The last text OutputMessage printed that says more than "aborted" (cleared by the caller): why a run stopped.
    std::wstring GetLastMessage() const
    {
        std::lock_guard<std::mutex> guard(m_lastMessageLock);
        return m_lastMessage;
    }
    void ClearLastMessage()
    {
        std::lock_guard<std::mutex> guard(m_lastMessageLock);
        m_lastMessage.clear();
    }
    void SetOutWindow(qe::hmi::COutWindow* window) { m_outWindow = window; }
    qe::hmi::COutWindow* GetOutWindow() const { return m_outWindow; }
    CPageErrors& GetErrors() { return m_errors; }

    // ---- page import: strings and enumerations in every language, the exported variables
    // Without overwrite an id the table holds stays as it is.
    void AddResourceString(const std::wstring& id, const std::wstring& text, bool overwrite) override;
    // Without overwrite an existing enumeration stays; with it its elements are replaced (its id kept).
    void AddEnum(const std::wstring& name, const std::map<int, std::wstring>& values, bool overwrite) override;
    void SetPlcVariables(const std::wstring& declarations) override;

    // ---- languages and strings
    // The next id after the greatest in use (ids keep their gaps).
    bool AddLanguage(const std::wstring& name);
    bool AddLanguage(std::int32_t id, const std::wstring& name);
    bool RemoveLanguage(const std::wstring& name);
    bool SetCurrLang(const std::wstring& name);
    int GetCurrLangID() const;
    std::wstring GetCurrLang() const;
    // -1 for an unknown name.
    int GetLangID(const std::wstring& name) const;
    void GetLangList(std::vector<std::wstring>& names) const;
    bool GetLangStringsList(std::vector<CStringTablePair>& pairs, int languageId) const;
    std::wstring SearchResString(const std::wstring& id) const;
    std::wstring GetStringContent(long index) const;
    std::wstring GetStringID(long index) const;
    int GetStringNum() const { return static_cast<int>(m_pageCode.m_stringTable.GetStringNum()); }
    bool SetString(int languageId, const std::wstring& id, const std::wstring& text);
    bool RemoveString(const std::wstring& id);
    // The language text file a translator edits: UTF-8 with its mark, "[LANGUAGE]", "[STRINGS]", "[ENUM ..]".
    bool ExportLanguage(const std::wstring& language, const std::wstring& file);
    // Reads such a file back into the texts of existing ids and values (a new language is added; an existing
    // one only after the question is answered OK).
    bool ImportLanguage(const std::wstring& file);

    // ---- notifications
    // Sends the notification to the designer window and answers its result; 0 without a window.
    qe::LRESULT SendMessageW(unsigned code, long value);

    // ---- state
    bool IsOpen() const { return m_open; }
    bool IsModified() const { return m_modified; }
    bool IsPreprocessed() const { return m_preprocessed; }
    bool IsIECGenerated() const { return m_iecGenerated; }
    bool IsCompiled() const { return m_compiled; }
    bool IsTaskEnded() const { return !m_busy; }
    // True also clears the IEC-generated and compiled flags; sends PGMEVT_MODIFIED on every call.
    void SetModifiedFlag(bool modified);
    void ResetCompiled() { m_compiled = false; }
    // The results of a background task's end: preprocessing, code generation, compilation.
    void SetTaskResults(bool preprocessed, bool iecGenerated, bool compiled)
    {
        m_preprocessed = preprocessed;
        m_iecGenerated = iecGenerated;
        m_compiled = compiled;
    }

    // ---- settings
    const std::wstring& GetExePath() const { return m_exePath; }
    const std::wstring& GetWorkingDir() const { return m_workingDir; }
    // The folder the project's stored file names are relative to (the project folder while a project is
    // open, else the application folder). The process's current folder is not changed. A folder that does
    // not exist prints "Can't set working directory\n" and keeps the old one.
    bool SetWorkingDir(const std::wstring& folder);
    // A name in the project folder (the working folder while no project is open).
    std::wstring InProjectFolder(const std::wstring& name) const;
    const std::wstring& GetBaseName() const { return m_baseName; }
    const std::wstring& GetPrjPath() const { return m_prjPath; }
    const std::wstring& GetFullPrjName() const { return m_fullPrjName; }
    const std::wstring& GetSourceFile() const { return m_sourceFile; }
    void SetSourceFile(const std::wstring& file) { m_sourceFile = file; }
    const std::wstring& GetCodeFile() const { return m_codeFile; }
    void SetCodeFile(const std::wstring& file) { m_codeFile = file; }
    const std::wstring& GetTargetFile() const { return m_targetFile; }
    // Also the description's target source.
    void SetTargetFile(const std::wstring& file);
    const std::wstring& GetTargetDefFile() const { return m_targetDefFile; }
    void SetTargetDefFile(const std::wstring& file) { m_targetDefFile = file; }
    const std::wstring& GetTargetID() const { return m_targetId; }
    // Also the description's target identifier.
    void SetTargetID(const std::wstring& id);
    const std::wstring& GetAlternativeTargetID() const { return m_altTargetId; }
    void SetAlternativeTargetID(const std::wstring& id) { m_altTargetId = id; }
    const std::wstring& GetExpVarsFile() const { return m_expVarsFile; }
    void SetExpVarsFile(const std::wstring& file) { m_expVarsFile = file; }
    bool HasExpVars() const { return m_hasExpVars; }
    void SetHasExpVarsFile(bool has) { m_hasExpVars = has; }
    const std::wstring& GetCommConfStr() const { return m_commConfStr; }
    // Assigns only a different text; then marks the project modified when mark is true.
    void SetCommConfStr(const std::wstring& text, bool mark);
    const std::wstring& GetSimCommConfStr() const { return m_simCommConfStr; }
    void SetSimCommConfStr(const std::wstring& text) { m_simCommConfStr = text; }
    bool GetSimulationMode() const { return m_simulationMode; }
    // Always marks the project modified.
    void SetSimulationMode(bool on);
    std::vector<std::wstring>& GetSimWorkspaces() { return m_simWorkspaces; }
    bool GetUseLastPort() const { return m_useLastPort; }
    void SetUseLastPort(bool on) { m_useLastPort = on; }
    bool GetSkipUploadImgx() const { return m_skipUploadImgx; }
    void SetSkipUploadImgx(bool on) { m_skipUploadImgx = on; }
    bool GetVerifyTargetID() const { return m_verifyTargetId; }
    void SetVerifyTargetID(bool on) { m_verifyTargetId = on; }
    bool GetInlineDeclarations() const { return m_inlineDeclarations; }
    void SetInlineDeclarations(bool on) { m_inlineDeclarations = on; }
    bool GetUseStringsEnumsOnTarget() const { return m_stringsEnumsOnTarget; }
    void SetUseStringsEnumsOnTarget(bool on) { m_stringsEnumsOnTarget = on; }
    bool GetUseBitmapsOnTarget() const { return m_bitmapsOnTarget; }
    void SetUseBitmapsOnTarget(bool on) { m_bitmapsOnTarget = on; }
    bool GetUseFontsOnTarget() const { return m_fontsOnTarget; }
    void SetUseFontsOnTarget(bool on) { m_fontsOnTarget = on; }
    bool GetDownloadOnlyUsedBitmaps() const { return m_downloadOnlyUsedBitmaps; }
    void SetDownloadOnlyUsedBitmaps(bool on) { m_downloadOnlyUsedBitmaps = on; }
    bool GetDownloadChangedBitmaps() const { return m_downloadChangedBitmaps; }
    void SetDownloadChangedBitmaps(bool on) { m_downloadChangedBitmaps = on; }
    bool GetDownloadUsedChars() const { return m_downloadUsedChars; }
    void SetDownloadUsedChars(bool on) { m_downloadUsedChars = on; }
    const std::wstring& GetRsmFile() const { return m_rsmFile; }
    void SetRsmFile(const std::wstring& file) { m_rsmFile = file; }
    const std::wstring& GetRsmPassword() const { return m_rsmPassword; }
    void SetRsmPassword(const std::wstring& password) { m_rsmPassword = password; }
    void GetScreenDim(int& width, int& height) const;
    qe::CSize GetScreenDim() const { return qe::CSize(m_screenWidth, m_screenHeight); }

    // ---- page limits and frame resizing (PageManagerLimits.cpp)
    // The target's per-kind control limits (CTRLMAX; 0 or less: none), page by page; the first page above a
    // limit gets V2372 and the answer is false.
    bool CheckNumElemPerPage();
    // The edit box limit and the total per page (CTRLMAX_TOTAL of targets that draw by z-order).
    bool CheckTotalNumElem();
    // V2372 "Page contains too many elements" with a reference to the page.
    void elemOverflowError(CPageCodeWnd* page);
    // The geometry checks of a page just read (CheckPageGeometry) on the screen of the target: every value set
    // right is noted for the reader's collector. The number of values set right.
    int CheckReadPage(CPageCodeWnd& page);
    // The same for every page, the frame set and the pages of every template.
    int CheckReadPages();
    // A page read in the designer (a page file, a template, a copied page, pasted controls): the notes of its
    // read, one warning line each in the output window (shown), the source named. The number of lines.
    std::size_t ShowReadNotes(const qe::hmi::CReadNotes& notes, const std::wstring& source);
    // True when the frame margin "TopDim", "BottomDim", "LeftDim" or "RightDim" may take the value; otherwise
    // the reason goes into the output window (cleared first) and the answer is false.
    bool TestResizeChildWnd(const wchar_t* dimension, int value);
    // Lays every ordinary page (not a pop-up) out in the client area of the margins with the new value,
    // which the frame set keeps when store is set. An unknown name relays out with the current margins.
    void ApplyResizeChildWnd(const wchar_t* dimension, int value, bool store);
    // All four margins to 0, stored.
    bool RemoveFrameset();
    // The extension of the generated PLC project by the target's compiler version: ".ppj" (1), ".ppjx" (2),
    // ".plcprj" (3), "" otherwise; and the working folder, base name and that extension joined.
    std::wstring GetPLCProjectExtension() const;
    std::wstring GetPLCProjectName() const;
    // Also the page model's screen, which places the pages.
    void SetScreenDim(int width, int height);
    bool IsIncompatibleProject() const { return m_incompatible; }
    void SetIsIncompatibleProject(bool on) { m_incompatible = on; }
    bool IsCmdLineComp() const { return m_cmdLineMode; }
    void SetCmdLineCompFlag(bool on) { m_cmdLineMode = on; }
    const std::wstring& GetCompilerName() const { return m_compiler; }
    std::uint32_t GetPageFlags() const { return m_pageFlags; }
    CPageCode& GetPageCode() { return m_pageCode; }
    CTargetDef& GetTargetDef() { return m_targetDef; }
    CPageProcManager& GetProcManager() { return m_procManager; }
    CPlcModule* GetPlcMod() const { return m_plcTypes.get(); }

    // ---- pages
    // A new page of the client area's position and size, with its PLC module; null when either cannot
    // be made (nothing is left behind then).
    CPageCodeWnd* CreatePage(const wchar_t* name, bool windowMode);
    bool RemovePage(CPageCodeWnd* page);
    CPageCodeWnd* GetPage(const wchar_t* name);
    CPageCodeWnd* GetMainPage();
    std::wstring GetFirstPage() const;
    void SetFirstPage(const std::wstring& name);
    enPageModel GetPageModel() const;
    void SetPageModel(enPageModel model);
    CPageCodeFrameset* GetFrameset() { return &m_pageCode.m_frameset; }
    CPageCodeObjList* GetObjList() { return &m_pageCode.m_pages; }
    CPageCodeObjList* GetGlobalActionsList() { return &m_pageCode.m_actions; }
    CPageImgList* GetImageList(const wchar_t* name);
    std::wstring GetTitleBarFont() const;
    void SetTitleBarFont(const std::wstring& font);
    unsigned long GetTitleBarColor() const;
    void SetTitleBarColor(unsigned long colour);
    unsigned long GetTitleBarBackColor() const;
    void SetTitleBarBackColor(unsigned long colour);

    // ---- events and actions
    CPlcObject* CreateEventW(const wchar_t* page, const wchar_t* event);
    bool RemoveEvent(const wchar_t* page, const wchar_t* event);
    bool ExistsEvent(const wchar_t* page, const wchar_t* event);
    CPlcObject* GetEvent(const wchar_t* page, const wchar_t* event);
    CPlcObjList* GetPageLocalEvents(CPageCodeObj* page);
    CPlcObjList* GetPageLocalEvents(const wchar_t* page);
    CPlcObjList* GetGlobEventList();
    bool IsGlobalTimerDef() const;
    std::wstring GetGlobalTimerProc() const;
    void SetGlobalTimerProc(const wchar_t* procedure);
    // A new action (owned by the caller) naming its keys and actions through the target definition.
    CPageCodeObj* CreateAction();
    // Points every action (the project's, the pages', the buttons') at the target definition.
    void UpdateActionIntf();

    // ---- variables
    CPlcObject* CreateVar(const wchar_t* name);
    CPlcVar* GetLocalVar(const wchar_t* page, const wchar_t* variable);
    CPlcObjList* GetPageLocalVars(CPageCodeObj* page);
    int GetPageLocalVarsNum(CPageCodeObj* page);
    CPlcObjList* GetGlobVarsList();
    int GetGlobalVarsNum();
    CPlcVar* GetGlobalVar(int index);
    CPlcVar* GetGlobalVar(const wchar_t* name);
    // The IEC type name of a variable a control refers to ("a[i].b" is typed as "a"), looked up in the
    // page's locals, the HMI globals, the exported variables, the target's variables and the libraries.
    std::wstring GetVarType(const wchar_t* variable, const wchar_t* page);
    // The twelve elementary types offered for page variables, rebuilt on every call.
    std::vector<std::wstring>* GetEmbeddedTypes();
    static void CreateEmbeddedTypes(CPlcObjList* list);
    const CPlcObjList& GetEmbeddedTypeObjects() const { return m_embeddedTypes; }

    // The variable modules beside the pages (filled by the linked-module loading; owned from here on).
    void SetExportedVarsModule(std::unique_ptr<CPlcModule> module) { m_exportedVars = std::move(module); }
    void SetTargetVarsModule(std::unique_ptr<CPlcModule> module) { m_targetVars = std::move(module); }
    void AddLibraryModule(std::unique_ptr<CPlcModule> module) { m_libraries.push_back({L"", std::move(module)}); }
    void SetPlcTypesModule(std::unique_ptr<CPlcModule> module) { m_plcTypes = std::move(module); }

    // ---- project lock
    // The lock name of a project path: "SKEVORAPRJ." + path + ".MTX", upper case, "/" for "\". A path
    // without a drive letter is made absolute and canonical first, so that every spelling of one file
    // (relative, with "..", through a link) names one lock.
    static std::wstring GetLockName(const std::wstring& path);
    // False for an empty path and for a project locked by anyone (this process or another).
    bool LockPrj(const std::wstring& path);
    // The lock of the path on its own (null when taken by anyone), for Open to hold apart.
    static std::unique_ptr<qe::NamedMutex> TakeLock(const std::wstring& path);
    void UnlockPrj();
    bool HoldsLock() const { return m_lock != nullptr; }

private:
    std::unique_ptr<CPlcModule> LoadPlcModule(const std::wstring& file, const std::wstring& name,
                                              const std::wstring* text);
    static void ListGlobalVars(CPlcModule& module);
    bool ImportLanguageFile(const std::wstring& file);
    template <class Visit> void ForEachPage(Visit visit);
    struct SourceVariable {
        std::wstring name;
        std::vector<double> values;
        bool embedded = false;
    };
    bool ReadSourceVariables(const std::wstring& file, std::vector<SourceVariable>& variables);
    bool LoadBitmapFromFile(const std::wstring& file, bool onTarget, std::vector<std::wstring>& converted);
    // Makes the task current and starts it (notification 7 first when asked); false when it did not start.
    bool StartTask(BckTaskType type, bool sendStarted);
    // Notification 6, the output cleared, the task started.
    bool StartWithoutSave(BckTaskType type, bool sendStarted);
    // The end handlers of Message.
    void OnEndBckPreproc(qe::hmi::CBackGndParsing& task);
    CPagePlcModule* PageModuleOf(const CPageCodeObj* page);
    // Steps 2 to 13 of Close: everything of the project goes, the application folder becomes current;
    // clearOutput false keeps the output window's text.
    void CloseProject(bool clearOutput = true);
    // The page model and the old page source reader keep the target of the last parse class-wide: when it is
    // this manager's, they forget it (the project closes, or the manager goes).
    void ForgetTargetDef();
    // A Yes/No question; No without a message box host.
    bool AskYes(unsigned text, unsigned icon);
    // CreateNewProject's steps on the temporary manager; questions and copy errors go to the caller.
    std::wstring BuildNewProject(const CNewPrjData& data, CPageManager& caller, std::wstring& newProjectPath);
    // A failed Open: the project goes again.
    enuPageMngError FailOpen(enuPageMngError result);
    // The files a save writes under the base name, for SaveAs to drop the old ones.
    std::vector<std::wstring> SavedFileNames(const std::wstring& baseName) const;

    CTargetDef m_targetDef;
    CPageProcManager m_procManager;
    std::unique_ptr<CPlcModule> m_exportedVars;
    std::unique_ptr<CPlcModule> m_targetVars;
    CPlcObjList m_embeddedTypes{false, L"EmbeddedTypes"};
    CPageErrors m_errors;
    qe::hmi::COutWindow* m_outWindow = nullptr;
    qe::MessageTarget* m_designer = nullptr;
    qe::hmi::CUserInteraction* m_interaction = nullptr;
    void* m_resourceModule = nullptr;
    bool m_cmdLineMode = false;
    std::unique_ptr<qe::NamedMutex> m_lock;
    bool m_open = false;
    bool m_modified = false;
    bool m_preprocessed = false;
    bool m_iecGenerated = false;
    bool m_compiled = false;
    std::atomic<bool> m_busy{false}; // also read while a task ends on its own thread
    bool m_simulationMode = false;
    bool m_useLastPort = false;
    std::wstring m_exePath;
    std::wstring m_baseName;
    std::wstring m_sourceFile;
    std::wstring m_codeFile;
    std::wstring m_prjPath;
    std::wstring m_fullPrjName;
    std::wstring m_targetFile;
    std::vector<std::wstring> m_simWorkspaces;
    std::wstring m_targetDefFile;
    std::wstring m_expVarsFile;
    std::wstring m_commConfStr;
    std::wstring m_workingDir;
    std::wstring m_targetId;
    std::wstring m_simCommConfStr;
    std::wstring m_lastRsmCommandLine;
    bool m_skipUploadImgx = false;
    bool m_verifyTargetId = false;
    bool m_inlineDeclarations = true;
    std::vector<std::wstring> m_embeddedTypeNames;
    std::vector<_PLCLIB_INFO> m_libraries;
    std::vector<std::wstring> m_fontFiles;
    std::vector<CBmpFileInfo> m_bitmapFiles;
    std::vector<std::wstring> m_auxPlcFiles;
    std::map<std::wstring, std::unique_ptr<CPageObjFont>> m_fonts;
    std::map<std::wstring, std::unique_ptr<CPageObjBitmap>> m_bitmaps;
    std::unique_ptr<CXmlDocument> m_parameters;
    std::unique_ptr<CPlcPrjData> m_plcPrjData = std::make_unique<CPlcPrjData>();
    CPlcPrjFile m_plcPrjFile{m_plcPrjData.get()};
    CDeviceContainer m_devices;
    CTemplatePages m_templates;
    std::wstring m_lastMessage; // written by the task's thread and the designer's
    mutable std::mutex m_lastMessageLock;
    CMessageBoxHost* m_messageBox = nullptr;
    std::function<bool(CPageManager&)> m_preprocessing;
    CPageCode m_pageCode;
    int m_screenWidth = 126;
    int m_screenHeight = 64;
    bool m_stringsEnumsOnTarget = false;
    bool m_bitmapsOnTarget = false;
    bool m_fontsOnTarget = false;
    bool m_downloadOnlyUsedBitmaps = false;
    bool m_downloadChangedBitmaps = false;
    bool m_downloadUsedChars = false;
    std::uint32_t m_pageFlags = 0;
    std::wstring m_rsmFile;
    std::wstring m_rsmPassword;
    bool m_hasExpVars = true;
    bool m_incompatible = false;
    CColourTable m_projectColours;
    CColourTable m_userColours;
    std::wstring m_altTargetId;
    std::unique_ptr<CPlcModule> m_plcTypes;
    std::wstring m_compiler;
    qe::UINT m_notifyMessage;
    qe::UINT m_taskMessage;
    std::unique_ptr<CPlcResource> m_resource;
    qe::hmi::CBckTaskSteps m_steps;
    // The current task, and in command-line mode the last finished one (it cannot delete itself).
    mutable std::mutex m_taskLock;
    std::condition_variable m_taskEnded;
    std::unique_ptr<qe::hmi::CBackGndParsing> m_task;
    std::unique_ptr<qe::hmi::CBackGndParsing> m_finishedTask;
};
