#pragma once
// CAutomationMng: what the automation object ("QePlc.QeCommand") and its variable objects ask of the IDE. It
// works in one of two modes, fixed when it is bound:
//   - own project manager (headless): a CPrjManager of its own with an output window that discards text, in
//     command-line mode (task ends on its own dispatcher); the program started by COM and every object from
//     CreateNewInstance;
//   - main frame: the frame's project manager, and the frame (CAutomationFrame) for what needs the windows.
// Every operation answers false, null, "" or 0 when no project manager is held; nothing is shown to the user.
// User-interface thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QeTranslator/PlcVar.h"

class CPrjManager;
class CPlcObject;
class CPlcObjList;
class CPlcTask;
class COutWindow;
class CCatalogQueryIntf;
class CPrsDefFile;

// What the back end asks of the main frame (implemented by the IDE's frame; absent in the own-manager mode).
class IRefactoringFrame;

class CAutomationFrame {
public:
    virtual ~CAutomationFrame() = default;
    virtual CPrjManager* GetPrjManager() = 0;
    // Posted: the frame opens the project later (WM_OPEN_PROJECT); true when the request was queued.
    virtual bool PostOpenProject(const std::wstring& path, bool preprocess) = 0;
    virtual bool PostCreateProject(const std::wstring& name, const std::wstring& folder, const std::wstring& targetId,
                                   bool caseSensitive) = 0;
    virtual void CloseProjectCommand() = 0;
    virtual void SaveProjectCommand() = 0;
    virtual void ConnectCommand() = 0; // toggles the connection
    virtual void DownloadCode(bool reload) = 0;
    virtual bool ChangeTarget(const std::wstring& targetId) = 0;
    virtual bool IsPrjModified() = 0;
    virtual bool OpenObject(CPlcObject* object) = 0;
    virtual void SendPrjEvent(unsigned code, CPlcObject* object) = 0;
    virtual void CloseLibraryEditors() = 0;
    virtual void CloseLibraryDocuments(CPlcObject* module) = 0;
    virtual bool ReloadGlobalVars() = 0;
    virtual bool GetSuppressQuestions() = 0;
    virtual void SetSuppressQuestions(bool on) = 0;
    // The frame's side of a rename (its trees, documents, event 55 and save); null: the rename runs alone.
    virtual IRefactoringFrame* GetRefactoringFrame() { return nullptr; }
};

// Library import and export and renames, done by the object management and project tools; the back end only
// sequences them. Tests install recording doubles.
class CAutomationTools {
public:
    virtual ~CAutomationTools() = default;
    // Loads a library file for import: 0, or the import's error code.
    virtual int LoadLibrary(CPrjManager& manager, const std::wstring& libraryFile) = 0;
    // The object of the loaded library with the name, or null.
    virtual CPlcObject* FindInLibrary(const std::wstring& name) = 0;
    virtual int ImportObject(CPlcObject* object) = 0;
    // Imports what ImportObject collected: 0, or an error code.
    virtual int ImportObjects() = 0;
    virtual void FreeLibrary() = 0;
    // Exports the objects (silently) into the library file; its result.
    virtual bool ExportObjects(CPrjManager& manager, const std::vector<CPlcObject*>& objects,
                               const std::wstring& libraryFile) = 0;
    // Renames an object and its occurrences: the rename helper's code (2 done; 0 nothing done, 1 no
    // occurrence, 3 unsaved changes, 4 no object); may throw.
    virtual int Rename(CPrjManager& manager, CPlcObject& object, const std::wstring& newName) = 0;
    // The same while the IDE shows the project: the frame follows the rename (no preview for a given name).
    virtual int RenameInFrame(CPrjManager& manager, CPlcObject& object, const std::wstring& newName,
                              IRefactoringFrame& frame)
    {
        (void)frame;
        return Rename(manager, object, newName);
    }
};

// The tools of this build: renames through the rename helper without a frame; library import and export are not
// offered yet (they answer failure codes).
std::unique_ptr<CAutomationTools> MakeDefaultAutomationTools();

class CAutomationMng {
public:
    // Codes of ImportObjectsFromLibrary.
    enum ImportCode : int { ImportNoManager = 2, ImportNoNames = 8, ImportNameMissing = 9 };

    CAutomationMng();
    virtual ~CAutomationMng();
    CAutomationMng(const CAutomationMng&) = delete;
    CAutomationMng& operator=(const CAutomationMng&) = delete;

    // Program folder (absolute) and catalogue of the application; set before CreateOwnPrjManager.
    static void SetProgramFolder(const std::wstring& folder);
    static const std::wstring& GetProgramFolder();
    static void SetCatalogue(CPrsDefFile* catalogue);
    static CPrsDefFile* GetCatalogue();

    // ---- binding
    bool CreateOwnPrjManager();
    void FreeOwned();
    void ClearOwnFlag() { m_own = false; }
    void BindToFrame(CAutomationFrame* frame);
    bool IsOwnManager() const { return m_own; }
    CPrjManager* GetPrjManager() const;
    CAutomationFrame* GetFrame() const { return m_frame; }
    bool IsOpen() const;
    void SetTools(std::unique_ptr<CAutomationTools> tools) { m_tools = std::move(tools); }

    // ---- project operations
    bool Open(const std::wstring& path, bool preprocess);
    bool Close();
    // 0 saved, 5 failed or still modified afterwards.
    long Save();
    bool Connect(bool on);
    bool Download(bool reload);
    std::wstring GetCompilerErrString();
    std::wstring GetProjectPath();
    std::wstring GetObjectSource(const std::wstring& name);
    void SetObjectSource(const std::wstring& name, const std::wstring& text);
    bool SaveProjectToRSM(const std::wstring& fileName, const std::wstring& password);
    std::wstring GetResourcesXMLContent();
    void SetResourcesXMLContent(const std::wstring& text);
    bool RemoveAuxSource(const std::wstring& name);
    bool RemoveProgramFromTask(const std::wstring& program, const std::wstring& task);
    // Assigns a program to a task of the project (a task of the target gets a project setting first).
    bool AddProgramToTask(const std::wstring& program, const std::wstring& task);
    void RemoveAllPrgFromAllTasks();
    // createBatch: creates without opening (the application's batch creation), used when openNow is false.
    bool CreateNewProject(const std::wstring& name, const std::wstring& folder, const std::wstring& targetId,
                          bool caseSensitive, bool openNow, bool startedByCom);
    // Program names by filter (0 all, 1 assigned to a task, 2 not assigned, other: none); nullopt when not open.
    std::optional<std::vector<std::wstring>> GetProgramsList(long filter);
    std::optional<std::vector<std::wstring>> GetLibrariesList();
    std::wstring GetLibraryContent(const std::wstring& name);
    bool AddLibrary(const std::wstring& fileName, bool linked, bool waitPreProcess);
    bool RemoveLibrary(const std::wstring& name, bool waitPreProcess);
    bool RefreshAllLibraries();
    bool GenerateCrossReference(unsigned long options);
    std::wstring GetTargetComm();
    std::wstring FindString(const std::wstring& text, bool matchCase, bool wordOnly, unsigned long searchType,
                            long symLoc);
    CPlcVar* FindSymbol(const std::wstring& name, const std::wstring& path);
    unsigned long GetVarAddress(const std::wstring& name, const std::wstring& path);
    unsigned long GetTypeBitSize(const std::wstring& typeName);

    // ---- tasks: periods in milliseconds
    float GetTaskPeriod(const std::wstring& task, bool* fromTarget = nullptr);
    bool SetTaskPeriod(const std::wstring& task, double period);
    bool GetTaskHidden(const std::wstring& task);
    bool SetTaskHidden(const std::wstring& task, bool hidden);

    bool AddApplicationDB(unsigned short index, wchar_t area, wchar_t elementType, unsigned short size,
                          std::uint8_t mode);
    CPlcVar* AddGlobalVariable(const std::wstring& name, const std::wstring& type, const std::wstring& dataBlock,
                               const std::wstring& group, const CVarDims& dims, unsigned long attributes,
                               const std::wstring& description);
    bool AllocateOnDataBlock(CPlcVar* var, const std::wstring& blockName);
    bool AllocateAtAddress(CPlcVar* var, const std::wstring& address);
    bool UpdateIECDeclaration(CPlcVar* var);
    // Owned by the caller; null without a project manager.
    std::unique_ptr<CPlcObjList> QuerySymbols(unsigned long objType, unsigned long symLoc, const std::wstring& pattern,
                                              const std::wstring& module);
    int ImportObjectsFromLibrary(const std::wstring& libraryFile, const std::vector<std::wstring>& names);
    bool ExportObjectsToLibrary(const std::vector<std::wstring>& sids, const std::wstring& libraryFile);
    int Refactor(CPlcObject* object, const std::wstring& newName);
    bool RefreshGlobalVariables(bool startedByCom);

    // The project was changed through this back end.
    void MarkModified();

private:
    // The project's task settings (the task configuration of the project file).
    CPlcObjList* ProjectTasks() const;
    bool IsProgramAssociated(const std::wstring& program) const;
    CPlcTask* ProjectTask(const std::wstring& name);
    CPlcTask* TargetTask(const std::wstring& name);
    void RemoveProjectTask(CPlcTask* task);
    void SendFrameEvent(unsigned code, CPlcObject* object);

    bool m_own = false;
    CPrjManager* m_manager = nullptr; // owned with m_own
    std::unique_ptr<COutWindow> m_outWindow;
    CAutomationFrame* m_frame = nullptr;
    std::unique_ptr<CAutomationTools> m_tools;
};
