#pragma once
// The rules of the designer's dialogs for the page project as a whole, without a toolkit: "New project"
// (CDlgNewProject), "Select target" (CDlgPrjSelTarget), "Save as ..." (CDlgSaveAs), "Generate redistributable source
// module" (CDlgRsm) and "Get password" (CDlgPwd). The windows of resources/commands/gui keep one of these forms per
// run and call it on every user action; the main frame's commands and the tests use them directly.
//
// Folders are typed and stored as the user gives them: a project folder may be written with "\" (a Windows path
// read from a stored project) or with "/"; both count as separators, and a separator the form adds is the one the
// text already uses ("/" when it has none).
#include <ctime>
#include <string>
#include <vector>

namespace skevora {

// One target of the HMI catalogue as the dialogs show it.
struct CatalogTarget {
    std::wstring id;      // the device id ("" for none)
    std::wstring caption; // "caption version"
    std::wstring visible; // the text of "HMIdef/@visible" ("" when absent)
};

// The message a form answers when it refuses an input (0: accepted).
enum FormMessage : unsigned {
    kFormOk = 0,
    kMsgNoTargets = 5082,        // "No targets defined!"
    kMsgInsertName = 5286,       // "Insert project name"
    kMsgInsertDirectory = 5287,  // "Insert project directory"
    kMsgEmptyPassword = 5241,    // "Invalid empty password"
    kMsgPasswordMismatch = 5242, // "passwords don't match"
    kMsgPasswordTooShort = 5243, // "Invalid password. Need at least %d chars"
};

// The folder text cut for the profile value "LastNewPrjDir": up to its last "\" or "/", without it; empty when it
// has none ("C:\Work\Line1" gives "C:\Work", "/srv/w/Line1" gives "/srv/w").
std::wstring LastNewProjectFolder(const std::wstring& folder);
// "true", "yes" or "1" without regard to case.
bool IsTrueText(const std::wstring& text);

// "New project": name, folder text and the targets offered.
class CNewProjectForm {
public:
    // Opening: the folder text gets a closing separator; the targets that are not hidden and have a caption are
    // offered (their catalogue index kept), the first one selected.
    void Open(const std::wstring& initialFolder, const std::vector<CatalogTarget>& targets);
    // Typing in Name: the folder text becomes the base folder followed by the name.
    void SetName(const std::wstring& name);
    // Typing in Directory: the base folder becomes the text up to and including its last separator.
    void SetFolderText(const std::wstring& text);
    // The browser confirmed a folder: nothing when it is the one chosen last time (any letter case), otherwise it
    // becomes the base folder and the folder text is it, a separator and the name.
    void Browsed(const std::wstring& folder);
    void Select(int entry) { m_selected = entry; }
    // Selects the entry of that catalogue index; nothing when it is not offered.
    void SelectTarget(int catalogIndex);

    // OK: the message that keeps the dialog open, kFormOk to close. catalogHasTargets/record: whether the caller
    // gave a catalogue with targets and a record.
    unsigned Validate(bool catalogHasTargets, bool hasRecord) const;

    const std::wstring& Name() const { return m_name; }
    const std::wstring& FolderText() const { return m_folderText; }
    const std::wstring& BaseFolder() const { return m_baseFolder; }
    // The offered entries (captions) and the catalogue index behind each.
    const std::vector<std::wstring>& Entries() const { return m_entries; }
    int Selected() const { return m_selected; }
    // The catalogue index of the selected entry; -1 when none is selected.
    int SelectedTarget() const;

private:
    std::wstring m_name;
    std::wstring m_folderText;
    std::wstring m_baseFolder;
    std::wstring m_lastBrowsed;
    std::vector<std::wstring> m_entries;
    std::vector<int> m_indexes;
    int m_selected = -1;
};

// "Select target": the targets listed, the current one preselected, "Change" enabled by the selection.
class CSelectTargetForm {
public:
    void Open(const std::vector<CatalogTarget>& targets, const std::wstring& currentId);
    void Select(int entry) { m_selected = entry; }
    // "Change" (the OK button) is enabled.
    bool CanChange() const;
    // "Change": the chosen catalogue index and id; false when it is not enabled.
    bool Change(int& index, std::wstring& id) const;

    const std::vector<std::wstring>& Entries() const { return m_entries; }
    int Selected() const { return m_selected; }

private:
    std::vector<CatalogTarget> m_targets;
    std::vector<std::wstring> m_entries;
    std::vector<int> m_indexes;
    std::wstring m_currentId;
    int m_selected = -1;
};

// "Save as ...": OK's checks.
unsigned ValidateSaveAs(const std::wstring& name, const std::wstring& folder);

// The archive's name: the base name, "_", day, month, four-digit year, hour, minute, second and ".rsm"
// ("Line1_05032024140709.rsm").
std::wstring RsmArchiveName(const std::wstring& baseName, const std::tm& now);

// "Get password": OK's checks on the texts as typed; trims them in place.
unsigned ValidatePassword(std::wstring& password, std::wstring& confirmation, bool confirm, int minimumLength);

// "Generate redistributable source module": the password follows the check box. A password is taken only when the
// box is set and the password dialog confirmed it; clearing the box drops it, so OK hands on a password only while
// the box is set.
class CRsmForm {
public:
    explicit CRsmForm(std::wstring fileName) : m_fileName(std::move(fileName)) {}
    // The box clicked: when now set, the password dialog runs through `ask` (true and the password on OK); its
    // Cancel clears the box again. Answers the box's new state.
    template <class Ask> bool Toggle(Ask&& ask)
    {
        if (m_checked) {
            m_checked = false;
            m_password.clear();
            return false;
        }
        std::wstring password;
        if (!ask(password))
            return false;
        m_checked = true;
        m_password = password;
        return true;
    }
    bool Checked() const { return m_checked; }
    const std::wstring& FileName() const { return m_fileName; }
    // The password OK hands on: empty while the box is clear.
    std::wstring Password() const { return m_checked ? m_password : std::wstring(); }

private:
    std::wstring m_fileName;
    std::wstring m_password;
    bool m_checked = false;
};

} // namespace skevora
