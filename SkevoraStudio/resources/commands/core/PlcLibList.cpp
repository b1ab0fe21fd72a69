/*
 * Keeps a working copy of the project's library list, edits it and writes it back on request. The
 * constructor reads the page manager's entries into two lists that share one index, so every
 * insert and erase has to touch both. Adding may also copy files into the project folder at once,
 * whereas the manager's own list changes only in Apply. One flag collects whether anything
 * changed, and Apply returns it.
 */
#include "SkevoraStudio/resources/commands/core/PlcLibList.h"

#include <filesystem>
#include <system_error>

#include "QeBase/ProgramError.h"
#include "QeScreenHub/PageManager.h"
#include "os/NoCase.h"

namespace skevora {
namespace fs = std::filesystem;

namespace {

fs::path PathOf(const std::wstring& text)
{
    // Backslashes become "/" because std::filesystem on POSIX systems takes "\" as an ordinary
    // character, and stem() and filename() would then return the whole Windows path.
    std::wstring slashed = text;
    for (wchar_t& c : slashed)
        if (c == L'\\')
            c = L'/';
    return fs::path(slashed);
}

// The folder made canonical where it exists (symbolic links and ".." resolved), else made absolute.
fs::path CanonicalFolder(const fs::path& folder)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(folder, error);
    if (error)
        canonical = fs::absolute(folder, error).lexically_normal();
    // A trailing separator leaves an empty last element, so "/srv/prj/" would not equal "/srv/prj"
    // in Add's folder comparison.
    if (!canonical.empty() && !canonical.has_filename())
        canonical = canonical.parent_path();
    return canonical;
}

} // namespace

CPlcLibList::CPlcLibList(CPageManager* manager, Output output) : m_manager(manager), m_output(std::move(output))
{
    if (!m_manager) {
        ProgramError("DlgPlcLibList", 70);
        return;
    }
    // The working folder stands in for the project folder while no project is open.
    m_projectFolder = m_manager->GetPrjPath().empty() ? m_manager->GetWorkingDir() : m_manager->GetPrjPath();
    const fs::path folder = PathOf(m_projectFolder);
    for (int i = 0; i < m_manager->GetLibPlcFileNum(); ++i) {
        const fs::path path = PathOf(m_manager->GetLibPlcFileName(i));
        const fs::path full = path.is_absolute() ? path : folder / path;
        m_names.push_back(full.stem().wstring());
        // Computed from the text alone, without looking at the disk: with folder "/srv/prj",
        // "/srv/prj/a.pll" gives "a.pll" and "/srv/lib/a.pll" gives "../lib/a.pll".
        m_paths.push_back(full.lexically_relative(folder).wstring());
    }
}

void CPlcLibList::Add(const std::vector<std::wstring>& files)
{
    if (!m_manager) {
        ProgramError("DlgPlcLibList", 130);
        return;
    }
    const fs::path projectFolder = CanonicalFolder(PathOf(m_projectFolder));
    for (const std::wstring& file : files) {
        const fs::path source = PathOf(file);
        const std::wstring name = source.stem().wstring();
        std::wstring fileName = source.filename().wstring();
        // A library listed under this name in another letter case: the copy replaces the listed file.
        int listed = -1;
        for (int i = 0; i < int(m_names.size()); ++i)
            if (qe::EqualsNoCase(m_names[size_t(i)], name)) {
                listed = i;
                break;
            }
        if (listed >= 0)
            fileName = PathOf(m_paths[size_t(listed)]).filename().wstring();
        // A file already in the project folder still needs copying when its name differs in case
        // from the listed one.
        if (CanonicalFolder(source.parent_path()) != projectFolder || fileName != source.filename().wstring()) {
            std::error_code error;
            const fs::path target = projectFolder / fileName;
            // copy_file reports an error when source and target are the same file, which would end
            // the whole Add.
            if (fs::exists(target, error) && fs::equivalent(source, target, error)) {
                // The same file under another spelling of its folder: nothing to copy.
            } else if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, error)) {
                if (m_output)
                    m_output(kMsgCopyError, file);
                return;
            } else {
                if (m_output)
                    m_output(kMsgCopied, fileName);
                // Overwriting a listed file leaves both lists as they were, yet the library's
                // content is new, so it counts as a change.
                m_changed = true;
            }
        }
        if (listed < 0) {
            m_names.push_back(name);
            m_paths.push_back(fileName);
            m_changed = true;
        }
    }
}

void CPlcLibList::Remove(const std::vector<std::wstring>& paths)
{
    for (const std::wstring& path : paths)
        for (size_t i = 0; i < m_paths.size(); ++i)
            if (qe::EqualsNoCase(m_paths[i], path)) {
                m_paths.erase(m_paths.begin() + std::ptrdiff_t(i));
                m_names.erase(m_names.begin() + std::ptrdiff_t(i));
                m_changed = true;
                // Stops after one erase, so a path listed twice loses one entry per request; the
                // files stay on disk.
                break;
            }
}

void CPlcLibList::RemoveAll()
{
    m_names.clear();
    m_paths.clear();
    m_changed = true;
}

bool CPlcLibList::Apply()
{
    if (!m_manager)
        return false;
    // The rebuild runs even when nothing changed.
    m_manager->ResetLibPlcFiles();
    for (const std::wstring& path : m_paths)
        m_manager->AddLibPlcFile(path);
    return m_changed;
}

} // namespace skevora
