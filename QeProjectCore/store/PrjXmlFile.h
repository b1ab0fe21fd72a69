#pragma once
// The XML project file (root "plcProject") and the XML library file (root "plcLibrary").
//
// Two forms share the root and most of the tree: the current one (UTF-8, root attribute version "2.3"),
// the file of ".plcprj" projects and the project text of their archives and source packages; and the older
// one (UTF-16, no version), the file of the multiple-file (".ppjx") and single-file (".ppjs") kinds. The
// writers build a document from a workspace; the readers fill a workspace from a file's text. Files older
// than 2.3 are converted in memory while they are read (variables filed in folder-tree items move into
// variable groups).
//
// Readers and writers never let an exception out: a document they cannot read or build gives false (the
// workspace may then hold part of the file's values), and the caller reports it.
//
// Limits of the readers: a project or library text of at most kMaxFileChars characters (a longer one is
// refused before parsing); nesting depth is no limit (the XML layer walks iteratively); the older
// multiple-file reader reads the side files the project names, each under the same size limit.
//
//   CPrjXmlFile file(&workspace);
//   if (!file.LoadProjectFile(path, &errors, false)) report(20105);
//   file.SaveProjectFile(path);
#include <cstddef>
#include <memory>
#include <string>

#include "QeBase/XmlDocument.h"

class CPlcErrors;
class CUserInteraction;
class CWorkspaceFileSystem;

// Checks the version of an XML project ("plcProject" version) or library ("plcLibrary" schemaVersion)
// against the current "2.3": a newer major version is refused (message 20196, or 20234 for a library); a
// newer minor version is put to the user (20197 / 20233), who may cancel; older and equal versions pass; a
// text of fewer than two numbers is refused without a message. quiet, or no user interaction, shows
// nothing (a newer minor version then passes).
bool CheckXmlVersion(const std::wstring& version, bool library, bool quiet, CUserInteraction* userInteraction);

class CPrjXmlFile {
public:
    // The longest project or library text the readers take (characters).
    static constexpr std::size_t kMaxFileChars = std::size_t(1) << 28;

    explicit CPrjXmlFile(CWorkspaceFileSystem* workspace = nullptr) : m_pWks(workspace) {}

    // ---- reading (current and older form)
    // Reads the file (a read-only file makes the workspace read-only) and then its text.
    bool LoadProjectFile(const std::wstring& path, CPlcErrors* errors, bool strictChecksDefault)
    {
        return Load(path, errors, strictChecksDefault, true);
    }
    bool LoadOldProjectFile(const std::wstring& path, CPlcErrors* errors, bool strictChecksDefault)
    {
        return Load(path, errors, strictChecksDefault, false);
    }
    // strictChecksDefault: the value of strictPointerCheck and strictEnumsCheck when they are missing.
    bool ReadProject(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault)
    {
        return Read(text, errors, strictChecksDefault, true);
    }
    bool ReadOldProject(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault)
    {
        return Read(text, errors, strictChecksDefault, false);
    }

    // ---- writing
    // The current form, UTF-8; external auxiliary sources stay in their files.
    bool SaveProjectFile(const std::wstring& path);
    // The older form for the project's own extension, UTF-16 with mark; what that form cannot hold is
    // listed in notes (one message per line).
    bool SaveOldProjectFile(const std::wstring& path, std::wstring& notes);
    // Builds the current form into a new document; embedExternal writes external auxiliary sources with
    // their texts (source modules).
    bool WriteProject(std::unique_ptr<CXmlDocument>& document, bool embedExternal);
    // The older form's text for a project extension.
    bool WriteOldProject(std::wstring& text, const std::wstring& projectExt, std::wstring& notes);

    // ---- XML library file: the workspace's only library entry (a "lib" element) in its envelope
    // 0 when the document was built, 1 when not (not exactly one library, or its text is no "lib").
    int WriteLibrary(std::unique_ptr<CXmlDocument>& document);
    bool SaveLibraryFile(const std::wstring& path);

    // ---- sections
    pugi::xml_node WriteCodeGen(CXmlDocument& document, pugi::xml_node parent);
    void ReadCodeGen(pugi::xml_node codegen);
    pugi::xml_node WriteDebug(CXmlDocument& document, pugi::xml_node parent);
    // A refused autoSaveWatchList value raises CXmlException.
    void ReadDebug(pugi::xml_node debug);
    pugi::xml_node WriteUserDef(CXmlDocument& document, pugi::xml_node parent);
    void ReadUserDef(pugi::xml_node userDef);
    // Takes the folder tree when the element has a "root" child.
    void ReadWorkspace(pugi::xml_node workspace);

    // ---- files older than 2.3
    // Moves the variables that the folder tree lists under GlobalVars items into groups of the same name.
    // False when the document is unusable (no sources or main).
    static bool ConvertGlobalVarGroups(CXmlDocument& document);
    // Gives the section a group of the name (appended when missing) and moves into it the section's entries
    // that the first GlobalVars item of the name below the workspace element lists. False when there is no
    // such item.
    static bool MoveFolderVarsIntoGroup(pugi::xml_node section, const std::wstring& name, pugi::xml_node workspace);

    CWorkspaceFileSystem* m_pWks = nullptr;
    // Where the readers put the root's "caseSensitive" and the writers take it from. Null (the IDE's own
    // projects): the compiler library's process-wide switch. A caller that reads another program's project
    // (the HMI page manager reading its PLC template) points it at a flag of its own, so that the IDE's
    // switch stays as it is.
    bool* m_caseSensitive = nullptr;

private:
    bool Load(const std::wstring& path, CPlcErrors* errors, bool strictChecksDefault, bool currentForm);
    bool Read(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault, bool currentForm);
    bool DoReadProject(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault);
    bool DoReadOldProject(const std::wstring& text, CPlcErrors* errors, bool strictChecksDefault);
    bool DoWriteProject(CXmlDocument& document, bool embedExternal);
    bool DoWriteOldProject(CXmlDocument& document, const std::wstring& projectExt, std::wstring& notes);
    void ReadRootSettings(pugi::xml_node root, bool strictChecksDefault);
    void ReadTargetXmlAndLibraries(pugi::xml_node sources, CPlcErrors* errors);
    void ReadCommonTail(pugi::xml_node root);
    pugi::xml_node WriteHead(CXmlDocument& document, bool currentForm);
    void WriteRootSettings(pugi::xml_node root, bool currentForm);
    void WriteCommonTail(CXmlDocument& document, pugi::xml_node root, int kind);
    std::wstring PasswordText() const;
};
