/*
 * Keeps an editable copy of the project's strings for one language and writes it back on demand.
 * Opening fills the rows, cell edits and row commands touch only that copy, and Commit replays the
 * outcome into the page project: first the removals gathered along the way, then the rows. The
 * rows and the list of given-up ids therefore have to change together.
 */
#include "SkevoraStudio/resources/editors/core/StringDoc.h"

#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcObject.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"

namespace skevora {

CStringDoc::CStringDoc(CEditorHost& host) : CGridDocument(host) {}

bool CStringDoc::OnOpenDocument(const std::wstring& path)
{
    m_path = path;
    CPageManager* manager = OpenProject();
    if (!manager)
        return false;
    // Kept for Commit, which writes to this language even if the project's current one has changed
    // since.
    m_languageId = manager->GetCurrLangID();
    m_rows.clear();
    manager->GetLangStringsList(m_rows, m_languageId);
    m_language = manager->GetCurrLang();
    m_opened = true;
    UpdateAllViews(EditorHint::DataLoaded);
    TitleChanged();
    return true;
}

std::wstring CStringDoc::GetTitle() const
{
    return Host().Text(IDS_STRING_TABLE_TITLE) + L" (" + m_language + L")" + ModifiedMark();
}

int CStringDoc::SetElemS(int row, int col, const std::wstring& text, int)
{
    if (row < 0 || row >= GetRecordNum())
        return 0;
    CStringTablePair& pair = m_rows[std::size_t(row)];
    if (col == ColId) {
        // An unchanged id is accepted without marking the document. An empty text never takes this
        // way out, so it is refused below even while the row's own id is still empty.
        if (text == pair.id && !text.empty())
            return 1;
        if (text.empty() || !CPlcObject::CheckName(text))
            return 0;
        // A row fresh from Insert has no id to give up. Renaming A to B and then to C records both
        // A and B.
        if (!pair.id.empty())
            m_removed.push_back(pair.id);
        pair.id = text;
        SetModifiedFlag(true);
        return 1;
    }
    if (col == ColText) {
        if (text == pair.text)
            return 1;
        // The generated resource source writes the texts between double quotes; a backslash would escape.
        if (text.find_first_of(L"\"\\") != std::wstring::npos)
            return 0;
        pair.text = text;
        SetModifiedFlag(true);
        return 1;
    }
    return 1;
}

int CStringDoc::GetElemS(int row, int col, std::wstring& text)
{
    if (row < 0 || row >= GetRecordNum() || (col != ColId && col != ColText))
        return 0;
    text = col == ColId ? m_rows[std::size_t(row)].id : m_rows[std::size_t(row)].text;
    return 1;
}

bool CStringDoc::Insert()
{
    if (!m_opened) {
        ProgramError("StringDoc", __LINE__);
        return false;
    }
    m_rows.push_back({});
    UpdateAllViews(EditorHint::StringAdded, GetRecordNum() - 1);
    return true;
}

bool CStringDoc::Remove(int row)
{
    if (row < 0 || row >= GetRecordNum())
        return false;
    if (!m_rows[std::size_t(row)].id.empty())
        m_removed.push_back(m_rows[std::size_t(row)].id);
    m_rows.erase(m_rows.begin() + row);
    SetModifiedFlag(true);
    UpdateAllViews(EditorHint::StringRemoved, row);
    return true;
}

bool CStringDoc::Commit()
{
    CPageManager* manager = OpenProject();
    if (!manager)
        return false;
    for (const std::wstring& id : m_removed) {
        const bool stillCarried =
            std::any_of(m_rows.begin(), m_rows.end(), [&](const CStringTablePair& pair) { return pair.id == id; });
        if (!stillCarried)
            manager->RemoveString(id);
    }
    m_removed.clear();
    // Rows still without an id stay in the working copy only. When two rows share an id, the lower
    // row's text is written last.
    for (const CStringTablePair& pair : m_rows)
        if (!pair.id.empty())
            manager->SetString(m_languageId, pair.id, pair.text);
    SetModifiedFlag(false);
    return true;
}

bool CStringDoc::SaveModified()
{
    if (IsModified())
        Commit();
    return true;
}

} // namespace skevora
