#pragma once
// "PLC library management" (CDlgPlcLibList) without a toolkit: the page project's PLC libraries (".pll" files in its
// folder) as two parallel lists of names and project-relative paths, adding (a library of another folder copied into
// the project folder), removing and OK, which rebuilds the page manager's list. The window in resources/commands/gui
// shows these lists; the main frame's "PLC libraries..." reloads the libraries when the result says changed.
//
// Folders compare exactly (after making them canonical), as this file system does; a library whose name is listed
// in another letter case replaces the listed file, so that the project keeps one file of that name in use.
#include <functional>
#include <string>
#include <vector>

class CPageManager;

namespace skevora {

class CPlcLibList {
public:
    enum Message : unsigned {
        kMsgCopyError = 5050, // "ERROR copying library to project folder: %s\n"
        kMsgCopied = 5051,    // "External library '%s' has been copied to project folder\n"
    };
    // Writes a text to the output window (the message number and its one argument).
    using Output = std::function<void(unsigned message, const std::wstring& argument)>;

    // Without a page manager the lists stay empty (an internal error report, as the dialog's).
    CPlcLibList(CPageManager* manager, Output output);

    // Add: the chosen files in the order the file dialog gave them; stops at the first copy that fails (the files
    // before it stay added).
    void Add(const std::vector<std::wstring>& files);
    // Remove: the entries with these paths (the first equal path each).
    void Remove(const std::vector<std::wstring>& paths);
    void RemoveAll();
    // OK: the page manager's list replaced by the paths in list order; answers the modified result.
    bool Apply();

    const std::vector<std::wstring>& Names() const { return m_names; }
    const std::vector<std::wstring>& Paths() const { return m_paths; }
    bool Changed() const { return m_changed; }

private:
    CPageManager* m_manager;
    Output m_output;
    std::wstring m_projectFolder;
    std::vector<std::wstring> m_names;
    std::vector<std::wstring> m_paths;
    bool m_changed = false;
};

} // namespace skevora
