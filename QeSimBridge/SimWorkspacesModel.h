#pragma once
// The rules of the simulator workspace dialog without its window: the owner's list of workspace files (most
// recent first, names relative to the project folder where possible) edited in place, a new workspace's name
// and folder checked, a listed one checked before it is opened. The dialog (QeSimBridge/gui) shows the list and
// calls these; the user's answers come through CSimDialogUser.
//
// Names are compared as files, not as texts: two names are the same workspace when their canonical full paths
// are equal, letter case included (on this system "Plant.WKSX" and "plant.WKSX" are two files).
#include <string>
#include <vector>

// Message boxes of the dialog.
class CSimDialogUser {
public:
    // A question with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const std::wstring& text) = 0;
    virtual void ShowError(const std::wstring& text) = 0;

protected:
    ~CSimDialogUser() = default;
};

// The name a workspace file is kept under: relative to the project folder ("plant.WKSX", "../sim/a.WKSX"), the
// full path when it has no relative form.
std::wstring SimWorkspaceRelativeName(const std::wstring& fullPath, const std::wstring& projectFolder);
// A kept name as a full path: a relative one joined to the project folder, an absolute one as it is.
std::wstring SimWorkspaceFullPath(const std::wstring& name, const std::wstring& projectFolder);
// Whether two paths name one file (canonical paths, exact comparison).
bool SameSimWorkspaceFile(const std::wstring& a, const std::wstring& b);
// The file filter of "Choose other..." as the desktop's file dialog takes it: the stored "name|patterns|...||"
// without its closing bars, each pattern also in lower case (that dialog matches with letter case).
std::wstring SimWorkspaceFileFilter(const std::wstring& stored);

class CSimWorkspacesModel {
public:
    enum class Mode { Create = 0, Open = 1 };
    static constexpr const wchar_t* kExtension = L".WKSX";

    CSimWorkspacesModel(std::vector<std::wstring>& workspaces, std::wstring projectFolder, CSimDialogUser& user);

    // Open when the list has entries, else Create.
    Mode InitialMode() const;
    const std::wstring& ProjectFolder() const { return m_folder; }
    // The list box's lines: the list itself, line i its entry i.
    const std::vector<std::wstring>& Lines() const { return m_workspaces; }
    std::wstring FullPathOf(int line) const;

    // "Choose other...": a file picked in the file dialog. A file the list holds already keeps its line; another
    // is inserted at the head. Answers the line to select.
    int AddChosenFile(const std::wstring& path);
    // Removes a line and deletes its file: a file that exists is deleted only after the user agreed (with
    // `ask`; false when the user cancels, nothing changed); a file that cannot be deleted is reported. The line
    // goes whether or not there was a file to delete. False for a line outside the list.
    bool RemoveLine(int line, bool ask = true);

    // OK on "Create new workspace": false (the user told why) when the name or folder is missing or unusable or
    // the file exists; true with the results set.
    bool AcceptCreate(const std::wstring& name, const std::wstring& directory);
    // OK on "Open existing workspace" with the selected line (-1: none): false without a line, or when the file
    // has vanished (reported, its line removed); true with the results set.
    bool AcceptOpen(int line);

    // The results after an accepting OK.
    Mode ResultMode() const { return m_resultMode; }
    const std::wstring& RelativeName() const { return m_relativeName; }
    const std::wstring& FullPath() const { return m_fullPath; }

private:
    std::vector<std::wstring>& m_workspaces;
    std::wstring m_folder;
    CSimDialogUser& m_user;
    Mode m_resultMode = Mode::Create;
    std::wstring m_relativeName;
    std::wstring m_fullPath;
};
