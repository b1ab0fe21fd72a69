#pragma once
// The linked PLC project of a page project: the description the page manager hands to the command-line
// compiler (CPlcPrjData) and its reader and writer (CPlcPrjFile).
//
// The description starts from the target's template (an XML PLC project in the older UTF-16 ".ppjx" form,
// root "plcProject"), takes the page project's own settings (commands, disabled warnings, the names the
// facade sets) and is written as the generated PLC project. The file format is the project store's: the
// reader and writer go through a ".ppjx" CWorkspaceFileSystem and CPrjXmlFile, so there is one XML
// project code in the system. Where the store reads a field in its own way, its rule holds (see
// LoadPlcProject).
//
// The compiler's letter-case switch is process-wide and belongs to the IDE; the description keeps the
// template's "caseSensitive" in a field of its own, and the writer writes that field.
#include <string>
#include <vector>

class CWorkspaceFileSystem;

class CPlcPrjData {
public:
    // ---- fields taken from and written to the PLC project
    bool m_listing = true;
    bool m_warningEnable = true;
    bool m_symMap = true;
    bool m_extcheck = true;
    // The page project was read from a legacy ".paj" file (a save tells the user it changes format).
    bool m_legacyPageProject = false;
    bool m_saveExpFile = false;
    bool m_waitExtension = false;
    int m_watchRefresh = 20;
    int m_watchMaxArray = 20;
    bool m_useOldGridSize = false;
    std::wstring m_release, m_author, m_note, m_version;
    std::wstring m_postDownload;
    std::wstring m_postBuild;
    // Kept in the page project file only; never written to the PLC project.
    std::wstring m_postCodeGen;
    std::wstring m_commSettings;
    std::wstring m_targetId;
    std::wstring m_preDownload;
    bool m_saveTargetFiles = false;
    // The root's "caseSensitive" of the template, written back as it was read.
    bool m_caseSensitive = false;

    // ---- lists
    const std::vector<std::wstring>& GetDisabledWarnings() const { return m_disabledWarnings; }
    // Appends the code unless it is empty or already listed (exact comparison).
    void AddDisabledWarning(const std::wstring& code);
    void ClearDisabledWarnings() { m_disabledWarnings.clear(); }
    const std::vector<std::wstring>& GetLibraries() const { return m_libraries; }
    void AddLibrary(const std::wstring& name) { m_libraries.push_back(name); }
    void ClearLibraries() { m_libraries.clear(); }
    // The entry at the position; "" past the end.
    std::wstring GetLibrary(std::size_t index) const;
    const std::vector<std::wstring>& GetAuxSources() const { return m_auxSources; }
    void AddAuxSource(const std::wstring& name) { m_auxSources.push_back(name); }
    void ClearAuxSources() { m_auxSources.clear(); }
    std::wstring GetAuxSource(std::size_t index) const;

    // ---- the three names the facade sets; onlyWhenEmpty leaves a stored name (and answers false)
    const std::wstring& GetMainSource() const { return m_mainSource; }
    bool SetMainSource(const std::wstring& name, bool onlyWhenEmpty = false);
    const std::wstring& GetTargetSource() const { return m_targetSource; }
    bool SetTargetSource(const std::wstring& name, bool onlyWhenEmpty = false);
    const std::wstring& GetImage() const { return m_image; }
    bool SetImage(const std::wstring& name, bool onlyWhenEmpty = false);

private:
    std::vector<std::wstring> m_disabledWarnings;
    std::vector<std::wstring> m_auxSources;
    std::vector<std::wstring> m_libraries;
    std::wstring m_targetSource;
    std::wstring m_mainSource;
    std::wstring m_image;
};

class CPlcPrjFile {
public:
    explicit CPlcPrjFile(CPlcPrjData* data = nullptr) : m_data(data) {}

    void SetData(CPlcPrjData* data) { m_data = data; }
    CPlcPrjData* GetData() const { return m_data; }
    // Whether the file LoadPlcProject read last is read-only.
    bool IsReadOnly() const { return m_readOnly; }

    // Reads the PLC project and merges it into the description: the image, main and target sources only
    // when the description has none; libraries, auxiliary sources and disabled warnings appended (warnings
    // once); the user texts and commands replaced when the file has them; the settings as the store reads
    // them (an attribute the file lacks leaves the description's value). The store copies a library it
    // cannot find beside the project into the current folder (the caller makes the generated project's
    // folder current). False, with the description untouched, when the file is missing or no XML project.
    bool LoadPlcProject(const std::wstring& path);
    // Writes the description as a UTF-16 ".ppjx" PLC project (libraries unlinked). False without a
    // description or when the file cannot be written.
    bool SavePlcProject(const std::wstring& path);

private:
    // The description as a workspace of the ".ppjx" kind named by the path.
    void FillWorkspace(CWorkspaceFileSystem& workspace, const std::wstring& path) const;

    bool m_readOnly = false;
    CPlcPrjData* m_data = nullptr;
};
