/*
 * Holds the input rules behind the project dialogs as plain state and text functions. The two
 * target forms filter the catalogue into a list of captions plus a parallel list of catalogue
 * indexes, and translate a selected entry back through the latter. The new-project form keeps a
 * base folder apart from the displayed folder text, so that typing a name can rebuild the text
 * each time. Open has to run before a selection means anything. The validators return the first
 * message that applies, or kFormOk.
 */
#include "SkevoraStudio/resources/commands/core/ProjectDialogs.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "os/NoCase.h"

namespace skevora {
namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The separator a folder text already uses: "\" for a Windows path, "/" otherwise.
wchar_t SeparatorOf(const std::wstring& folder)
{
    return folder.find(L'\\') != std::wstring::npos && folder.find(L'/') == std::wstring::npos ? L'\\' : L'/';
}

std::wstring WithSeparator(const std::wstring& folder)
{
    // An empty folder stays empty; adding a separator would turn it into the root "/".
    if (folder.empty() || IsSeparator(folder.back()))
        return folder;
    return folder + SeparatorOf(folder);
}

std::wstring Trimmed(const std::wstring& text)
{
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    // For "  ab " first is 2 and the last kept position is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

} // namespace

std::wstring LastNewProjectFolder(const std::wstring& folder)
{
    const auto last = folder.find_last_of(L"\\/");
    return last == std::wstring::npos ? std::wstring() : folder.substr(0, last);
}

bool IsTrueText(const std::wstring& text)
{
    return qe::EqualsNoCase(text, L"true") || qe::EqualsNoCase(text, L"yes") || text == L"1";
}

// ---- New project

void CNewProjectForm::Open(const std::wstring& initialFolder, const std::vector<CatalogTarget>& targets)
{
    m_folderText = WithSeparator(initialFolder);
    m_baseFolder = m_folderText;
    m_entries.clear();
    m_indexes.clear();
    for (int i = 0; i < int(targets.size()); ++i) {
        const CatalogTarget& target = targets[size_t(i)];
        // An absent visibility text counts as visible; only a non-empty text that is not true
        // hides the target.
        if (!target.visible.empty() && !IsTrueText(target.visible))
            continue;
        if (target.caption.empty())
            continue;
        m_entries.push_back(target.caption);
        // Skipped targets make entry and catalogue index differ: with target 0 hidden, entry 0
        // maps to index 1.
        m_indexes.push_back(i);
    }
    m_selected = m_entries.empty() ? -1 : 0;
}

void CNewProjectForm::SetName(const std::wstring& name)
{
    m_name = name;
    // Built from the base folder, not from the current text, so typing "L" then "Li" gives
    // "/srv/L" then "/srv/Li", not "/srv/LLi".
    m_folderText = m_baseFolder + name;
}

void CNewProjectForm::SetFolderText(const std::wstring& text)
{
    m_folderText = text;
    const auto last = text.find_last_of(L"\\/");
    // Keeps the separator, since SetName appends directly: "/srv/w/Line1" leaves "/srv/w/".
    // Without a separator the base is empty, and the next name replaces the whole text.
    m_baseFolder = last == std::wstring::npos ? std::wstring() : text.substr(0, last + 1);
}

void CNewProjectForm::Browsed(const std::wstring& folder)
{
    // Confirming the same folder again keeps whatever the user has typed into the folder text
    // since.
    if (folder.empty() || qe::EqualsNoCase(folder, m_lastBrowsed))
        return;
    m_lastBrowsed = folder;
    m_baseFolder = WithSeparator(folder);
    m_folderText = m_baseFolder + m_name;
}

unsigned CNewProjectForm::Validate(bool catalogHasTargets, bool hasRecord) const
{
    if (!catalogHasTargets || !hasRecord)
        return kMsgNoTargets;
    if (m_name.empty())
        return kMsgInsertName;
    if (m_folderText.empty())
        return kMsgInsertDirectory;
    if (SelectedTarget() < 0)
        return kMsgNoTargets;
    return kFormOk;
}

void CNewProjectForm::SelectTarget(int catalogIndex)
{
    for (std::size_t entry = 0; entry < m_indexes.size(); ++entry)
        if (m_indexes[entry] == catalogIndex)
            m_selected = int(entry);
}

int CNewProjectForm::SelectedTarget() const
{
    // Select stores any number unchecked, so the range is tested here before indexing.
    return m_selected >= 0 && m_selected < int(m_indexes.size()) ? m_indexes[size_t(m_selected)] : -1;
}

// ---- Select target

void CSelectTargetForm::Open(const std::vector<CatalogTarget>& targets, const std::wstring& currentId)
{
    m_targets = targets;
    m_currentId = currentId;
    m_entries.clear();
    m_indexes.clear();
    m_selected = -1;
    for (int i = 0; i < int(targets.size()); ++i) {
        const CatalogTarget& target = targets[size_t(i)];
        const bool current = target.id == currentId;
        // The current target stays listed even when hidden, so that it can be preselected.
        if (!target.visible.empty() && !IsTrueText(target.visible) && !current)
            continue;
        if (current)
            m_selected = int(m_entries.size()); // the last of several wins
        m_entries.push_back(target.caption);
        m_indexes.push_back(i);
    }
}

bool CSelectTargetForm::CanChange() const
{
    if (m_selected < 0 || m_selected >= int(m_indexes.size()))
        return false;
    // Two steps: the entry gives the catalogue index, which gives the target in the copy taken by
    // Open.
    const std::wstring& id = m_targets[size_t(m_indexes[size_t(m_selected)])].id;
    return !id.empty() && id != m_currentId;
}

bool CSelectTargetForm::Change(int& index, std::wstring& id) const
{
    // On refusal index and id keep the caller's values.
    if (!CanChange())
        return false;
    index = m_indexes[size_t(m_selected)];
    id = m_targets[size_t(index)].id;
    return true;
}

// ---- Save as, archive, password

unsigned ValidateSaveAs(const std::wstring& name, const std::wstring& folder)
{
    if (name.empty())
        return kMsgInsertName;
    if (folder.empty())
        return kMsgInsertDirectory;
    return kFormOk;
}

std::wstring RsmArchiveName(const std::wstring& baseName, const std::tm& now)
{
    // std::tm counts months from 0 and years from 1900, so March 2024 arrives as 2 and 124.
    return baseName + fmt::sprintf(L"_%02d%02d%d%02d%02d%02d%s", now.tm_mday, now.tm_mon + 1, now.tm_year + 1900,
                                   now.tm_hour, now.tm_min, now.tm_sec, L".rsm");
}

unsigned ValidatePassword(std::wstring& password, std::wstring& confirmation, bool confirm, int minimumLength)
{
    // The caller's strings are changed even when the check then fails. Spaces inside the password
    // stay.
    password = Trimmed(password);
    confirmation = Trimmed(confirmation);
    if (password.empty())
        return kMsgEmptyPassword;
    if (confirm && confirmation.empty())
        return kMsgEmptyPassword;
    if (confirm && confirmation != password)
        return kMsgPasswordMismatch;
    // Tested last, so two different short passwords report the mismatch. The length counts wchar_t
    // units after trimming.
    if (int(password.size()) < minimumLength)
        return kMsgPasswordTooShort;
    return kFormOk;
}

} // namespace skevora
