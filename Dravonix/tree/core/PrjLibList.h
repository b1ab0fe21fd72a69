#pragma once
// The rules of the "Project library list" dialog, free of any window: the project's libraries as rows
// (name, link path), and the changes Add, Remove, Remove all, UnLink and ReLink made at once through the
// project store. The caller reads the changed flag afterwards and reloads the libraries when it is set.
#include <functional>
#include <set>
#include <string>
#include <vector>

class CPrjManager;
class CPlcModule;
namespace qe {
class Profile;
}

class CPrjLibList {
public:
    struct Row {
        std::wstring name; // the library as the store names it
        std::wstring link; // the linked file, empty when not linked
    };
    struct Buttons {
        bool remove = false, relink = false, unlink = false;
    };
    enum RelinkResult { Ignored, Corrupted, Relinked };

    CPrjLibList(CPrjManager* manager, qe::Profile& profile) : m_manager(manager), m_profile(profile) {}

    // Reads the project's libraries into the rows.
    void Load();
    const std::vector<Row>& Rows() const { return m_rows; }
    // The link cell: the link path relative to the project folder.
    std::wstring LinkCell(std::size_t row) const;
    Buttons ButtonsFor(const std::set<std::size_t>& selection) const;
    bool IsChanged() const { return m_changed; }

    // The file dialogs' default extension, filter and start folder.
    std::wstring DefaultExt() const;
    std::wstring Filter() const;
    std::wstring LastFolder() const;

    // Adds the files in the given order; answers how many were added. A custom library that cannot be read
    // ends the adding there.
    int Add(const std::vector<std::wstring>& files);
    void Remove(const std::set<std::size_t>& selection);
    void RemoveAll();
    void UnLink(const std::set<std::size_t>& selection);
    RelinkResult Relink(const std::wstring& file);

    // Event 37 for a library module that leaves the project (the frame rebuilds its library views).
    std::function<void(CPlcModule*)> onLibraryRemoved;

private:
    bool ReadLibrary(const std::wstring& file, std::wstring& text) const;
    // The copy of the file into the project folder of a multiple-file project (none onto itself).
    void CopyIntoProject(const std::wstring& file) const;
    void Take(const std::wstring& file);
    void AnnounceRemoved(const std::wstring& name);

    CPrjManager* m_manager;
    qe::Profile& m_profile;
    std::vector<Row> m_rows;
    bool m_changed = false;
};
