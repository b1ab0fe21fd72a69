#pragma once
// A PLC module: the objects of one source (the project, the target, a library or an auxiliary
// source) in lists by kind, its tasks, and after code generation its code buffers.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcTask.h"

namespace pugi {
class xml_document;
}

// A block of generated code.
struct CPlcCodeBuffer {
    std::uint32_t loadAddress = 0;
    std::uint32_t relocTableOffset = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t GetSize() const { return std::uint32_t(bytes.size()); }
};

// The file's line (from 1) of each element of an XML text written out again from a file, by the element's
// byte offset in the text's UTF-8 form, in increasing offsets. Places between two elements count their
// lines from the first one.
using CFileLineMap = std::vector<std::pair<std::ptrdiff_t, int>>;

class CPlcModule {
public:
    explicit CPlcModule(const std::wstring& name = {});
    ~CPlcModule();
    CPlcModule(const CPlcModule&) = delete;
    CPlcModule& operator=(const CPlcModule&) = delete;

    // ---- identity ----
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    const std::wstring& GetSourceContent() const { return m_source; }
    void SetSourceContent(const std::wstring& text)
    {
        m_source = text;
        m_sourceFileLines.clear();
    }
    void SetSourceContent(std::wstring&& text)
    {
        m_source = std::move(text);
        m_sourceFileLines.clear();
    }
    // Gives the content's memory back once it has been read into the model (with its line map).
    void ReleaseSourceContent()
    {
        std::wstring().swap(m_source);
        CFileLineMap().swap(m_sourceFileLines);
    }
    // Where the source content's elements stand in the file, when the content is a section of a file written
    // out again (CPPlcModule::SetFileLines); empty otherwise. A new content drops it.
    const CFileLineMap& GetSourceFileLines() const { return m_sourceFileLines; }
    void SetSourceFileLines(CFileLineMap lines) { m_sourceFileLines = std::move(lines); }
    const std::wstring& GetSecondText() const { return m_second; }
    void SetSecondText(const std::wstring& text) { m_second = text; }
    const std::wstring& GetFileName() const { return m_fileName; }
    void SetFileName(const std::wstring& name) { m_fileName = name; }
    const std::wstring& GetDescription() const { return m_description; }
    void SetDescription(const std::wstring& text) { m_description = text; }
    bool IsLibrary() const { return m_library; }
    void SetLibrary(bool on) { m_library = on; }
    const std::wstring& GetLibraryVersion() const { return m_libVersion; }
    void SetLibraryVersion(const std::wstring& version) { m_libVersion = version; }
    bool IsPreprocessed() const { return m_preprocessed; }
    void SetPreprocessed(bool on) { m_preprocessed = on; }
    std::uint8_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint8_t flags) { m_flags = flags; }
    // User-folder tree and the additional document ("lib" section); created on first use.
    pugi::xml_document& GetFolderTree();
    bool HasFolderTree() const { return m_folders != nullptr; }
    pugi::xml_document& GetAdditionalXML();
    bool HasAdditionalXML() const { return m_additional != nullptr; }

    // ---- lists ----
    CPlcObjList& GetPrograms() { return m_programs; }
    CPlcObjList& GetFunctionBlocks() { return m_functionBlocks; }
    CPlcObjList& GetFunctions() { return m_functions; }
    CPlcObjList& GetMacros() { return m_macros; }
    CPlcObjList& GetEnums() { return m_enums; }
    CPlcObjList& GetStructs() { return m_structs; }
    CPlcObjList& GetSubranges() { return m_subranges; }
    CPlcObjList& GetTypeDefs() { return m_typeDefs; }
    CPlcObjList& GetInterfaces() { return m_interfaces; }
    CPlcGlobalVars& GetGlobalVars() { return m_globals; }
    const CPlcGlobalVars& GetGlobalVars() const { return m_globals; }
    CPlcObjList& GetTasks() { return m_tasks; }
    // Literal constants of the build: strings named "_" + text, REALs named by their "%f" text.
    CPlcObjList& GetConstants() { return m_constants; }
    // Variables of a module without groups (HMI page modules).
    CPlcObjList& GetVarList() { return m_vars; }
    // Lists searched for derived types: 0 structures, 1 function blocks.
    CPlcObjList& GetDefinitionList(int which) { return which == 0 ? m_structs : m_functionBlocks; }
    // The list that holds objects of a kind; null for kinds kept elsewhere.
    CPlcObjList* GetList(enuPLCObjType kind);
    std::size_t GetObjectCount() const;

    // Takes ownership and files the object by kind (variables go to the global variables);
    // false (not taken) when the kind has no list or the name is taken in that list.
    bool AddObject(CPlcObject* object);
    // The same with the plc::HashName of the object's name given (hashed where the object was built).
    bool AddObject(CPlcObject* object, std::size_t hash);
    // AddObject unless FindObject finds the object's name among the kinds in the mask: false then (not taken).
    // The object's own list, when in the mask, is asked once: the add looks for the name as it files it.
    bool AddObjectUnique(CPlcObject* object, std::size_t hash, std::uint32_t kindMask);
    // Adds deep copies of the list's objects.
    void AddObjects(const CPlcObjList& list);
    // First object of a kind in the mask with that exact name; null when none.
    CPlcObject* FindObject(std::wstring_view name, std::uint32_t kindMask = PLCOBJ_MASK_NAMECLASH) const;
    // The same with the name's plc::HashName given.
    CPlcObject* FindObject(std::wstring_view name, std::size_t hash, std::uint32_t kindMask) const;
    // Removes (and deletes) an object from its list.
    bool RemoveObject(CPlcObject* object);
    // Moves every object of the other module into this one (the other is left empty); objects whose
    // names are taken here stay in the other module. Returns the number moved.
    std::size_t Merge(CPlcModule& other);
    // Modules whose global variables are allocated even when not used (main, target, aux, libraries).
    void AddForcedAllocation(CPlcModule* module);
    const std::vector<CPlcModule*>& GetForcedAllocations() const { return m_forced; }
    void SetAllReadOnly(bool on);
    void SetAllHidden(bool on);
    void MakeUpper();
    // Whether objects of the module were made on several threads (a large XML section read on helper threads).
    // Such a module is destroyed on several threads; the objects made on one thread share one heap arena, whose
    // lock threads freeing them side by side would queue for, and go on the destroying thread alone.
    void SetMadeOnThreads(bool on) { m_madeOnThreads = on; }
    bool IsMadeOnThreads() const { return m_madeOnThreads; }

    // ---- tasks ----
    CPlcTask* FindTask(std::wstring_view name) const { return static_cast<CPlcTask*>(m_tasks.FindEl(name)); }
    bool AddProgramToTask(const std::wstring& program, const std::wstring& task);
    bool RemoveProgramFromTask(const std::wstring& program, const std::wstring& task, CPlcTask** taskOut = nullptr);
    // The task after the move, or null when the task does not run the program.
    CPlcTask* MoveTaskProgram(const std::wstring& program, const std::wstring& task, bool up);
    bool IsProgramAssociated(const std::wstring& program) const;
    void RenameProgramInTasks(const std::wstring& oldName, const std::wstring& newName);

    // ---- binary files of initial values ({ INIT: "file+offset" }) ----
    // The bytes a reference names (the text between the quotes), from its offset on, as the build's preprocessing
    // read them for the variables that name it: at least as many as the largest of them holds. Null when not read.
    const std::vector<std::uint8_t>* FindInitFileBytes(const std::wstring& reference) const;
    void SetInitFileBytes(const std::wstring& reference, std::vector<std::uint8_t> bytes);
    // Every reference read, in the order of their texts.
    const std::map<std::wstring, std::vector<std::uint8_t>>& GetInitFiles() const { return m_initFiles; }

    // ---- after code generation ----
    const CPlcCodeBuffer* GetMainCodeBuffer(bool alternate) const;
    void SetMainCodeBuffer(bool alternate, const CPlcCodeBuffer& buffer);
    std::size_t GetNumAuxiliaryCodeBuffers() const { return m_auxBuffers.size(); }
    const CPlcCodeBuffer* GetAuxiliaryCodeBuffer(std::size_t index, bool alternate) const;
    void AddAuxiliaryCodeBuffer(const CPlcCodeBuffer& buffer, const CPlcCodeBuffer* alternate = nullptr);
    std::uint32_t GetInitOffset() const { return m_initOffset; }
    std::uint32_t GetRetainInitOffset() const { return m_retainInitOffset; }
    std::uint32_t GetVTableInitOffset() const { return m_vtableInitOffset; }
    void SetInitOffsets(std::uint32_t init, std::uint32_t retainInit, std::uint32_t vtableInit);
    void GetRealloc(bool& code, bool& data) const;
    void SetRealloc(bool code, bool data);
    void ResetCode();

private:
    void ForEachList(const std::function<void(CPlcObjList&)>& fn);

    std::wstring m_name, m_source, m_second, m_fileName, m_description, m_libVersion;
    CFileLineMap m_sourceFileLines;
    std::unique_ptr<pugi::xml_document> m_folders;
    std::unique_ptr<pugi::xml_document> m_additional;
    CPlcObjList m_programs{false, L"Programs"};
    CPlcObjList m_functionBlocks{false, L"Function blocks"};
    CPlcObjList m_functions{false, L"Functions"};
    CPlcObjList m_macros{false, L"Macros"};
    CPlcObjList m_enums{false, L"Enumerations"};
    CPlcObjList m_structs{false, L"Structures"};
    CPlcObjList m_subranges{false, L"Subranges"};
    CPlcObjList m_typeDefs{false, L"Type definitions"};
    CPlcObjList m_interfaces{false, L"Interfaces"};
    CPlcObjList m_tasks{false, L"Tasks"};
    CPlcObjList m_constants{false, L"Constants"};
    CPlcObjList m_vars{false, L"Variables"};
    CPlcGlobalVars m_globals;
    std::vector<CPlcModule*> m_forced;
    std::map<std::wstring, std::vector<std::uint8_t>> m_initFiles;
    CPlcCodeBuffer m_main[2];
    bool m_hasMain[2] = {false, false};
    std::vector<CPlcCodeBuffer> m_auxBuffers;
    std::vector<CPlcCodeBuffer> m_auxBuffersAlt;
    std::uint32_t m_initOffset = 0, m_retainInitOffset = 0, m_vtableInitOffset = 0;
    bool m_reallocCode = false, m_reallocData = false;
    bool m_library = false;
    bool m_preprocessed = false;
    bool m_madeOnThreads = false;
    std::uint8_t m_flags = 0;
};
