/*
 * Edits one enumeration through a private copy that the grid reads and changes by row and column.
 * Opening fills the copy and fixes the language whose texts are shown; cell edits, row commands
 * and sorting then touch the copy alone and raise the modified flag. SaveModified carries the
 * result back to the page project. Before a successful open there is no copy, and the row methods
 * answer with 0, false or -1.
 */
#include "SkevoraStudio/resources/editors/core/EnumDoc.h"

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageEnums.h"
#include "QeScreenHub/PageManager.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"

namespace skevora {

CEnumDoc::CEnumDoc(CEditorHost& host) : CGridDocument(host) {}
CEnumDoc::~CEnumDoc() = default;

bool CEnumDoc::OnOpenDocument(const std::wstring& path)
{
    m_path = path;
    CPageManager* manager = OpenProject();
    if (!manager)
        return false;
    m_languageId = manager->GetCurrLangID();
    m_language = manager->GetCurrLang();
    // The cast does not check the object's type, so the kind passed here must be the one that
    // belongs to CPageEnum.
    auto* model = static_cast<CPageEnum*>(Host().ResolvePath(path, RESKIND_ENUM));
    if (!model) {
        ProgramError("EnumDoc", __LINE__);
        return false;
    }
    m_copy = std::make_unique<CPageEnum>();
    m_copy->SetLangTable(manager->GetPageCode().m_enums.GetLangTable());
    m_copy->Copy(model);
    UpdateAllViews(EditorHint::DataLoaded);
    TitleChanged();
    return true;
}

std::wstring CEnumDoc::GetTitle() const
{
    return Host().Text(IDS_ENUMERATIVES_TITLE) + L" - [" + (m_copy ? m_copy->GetName() : std::wstring()) + L"] (" +
           m_language + L")" + ModifiedMark();
}

int CEnumDoc::GetRecordNum()
{
    return m_copy ? static_cast<int>(m_copy->GetElemsNum()) : 0;
}

int CEnumDoc::GetElemS(int row, int col, std::wstring& text)
{
    std::int32_t value = 0;
    std::wstring description;
    if (!m_copy || row < 0 || !m_copy->GetElem(std::size_t(row), m_languageId, value, description))
        return 0;
    if (col == ColValue)
        text = DecimalText(value);
    else if (col == ColText)
        text = description;
    else
        return 0;
    return 1;
}

int CEnumDoc::SetElemS(int row, int col, const std::wstring& text, int)
{
    std::int32_t value = 0;
    std::wstring description;
    // Fetches the row's current value and text first: the value is the key for both updates below,
    // and each is compared with the input to detect an unchanged cell.
    if (!m_copy || row < 0 || !m_copy->GetElem(std::size_t(row), m_languageId, value, description))
        return 0;
    if (col == ColValue) {
        // Only the leading integer counts: "12abc" gives 12, and text without digits gives 0.
        const auto typed = static_cast<std::int32_t>(LeadingInteger(text));
        if (typed == value)
            return 1;
        // The element is addressed by its old value, not by its row; a refusal leaves the flag
        // untouched.
        if (!m_copy->UpdateVal(value, typed))
            return 0;
        SetModifiedFlag(true);
        return 1;
    }
    if (col == ColText) {
        if (text == description)
            return 1;
        if (!m_copy->SetEnum(value, m_languageId, text))
            return 0;
        SetModifiedFlag(true);
        return 1;
    }
    return 0;
}

bool CEnumDoc::Insert()
{
    // The new element gets the next value from the copy and an empty text in the opened language.
    if (!m_copy || !m_copy->SetEnum(m_copy->GetNextValue(), m_languageId, L""))
        return false;
    // The count is read after the insertion, so with three rows before it the hint names row 3,
    // the last one.
    UpdateAllViews(EditorHint::RecordAdded, GetRecordNum() - 1);
    SetModifiedFlag(true);
    return true;
}

bool CEnumDoc::Remove(int row)
{
    if (!m_copy || row < 0 || !m_copy->DeleteEnum(std::size_t(row)))
        return false;
    UpdateAllViews(EditorHint::RecordRemoved, row);
    SetModifiedFlag(true);
    return true;
}

int CEnumDoc::MoveUp(int row)
{
    // Row 0 has nothing above it. No hint is sent to the views; the returned row tells the caller
    // where the element went.
    if (!m_copy || row < 1 || row >= GetRecordNum() || !m_copy->Shift(std::size_t(row), true))
        return -1;
    SetModifiedFlag(true);
    return row - 1;
}

int CEnumDoc::MoveDown(int row)
{
    // The last row cannot go down: with four rows, row 3 fails because 3 + 1 reaches the count.
    if (!m_copy || row < 0 || row + 1 >= GetRecordNum() || !m_copy->Shift(std::size_t(row), false))
        return -1;
    SetModifiedFlag(true);
    return row + 1;
}

void CEnumDoc::SortByColumn(int col)
{
    if (!m_copy)
        return;
    if (col == ColValue)
        m_copy->SortByVal();
    else if (col == ColText)
        m_copy->SortByDescr(m_languageId);
    SetModifiedFlag(true);
}

bool CEnumDoc::SaveModified()
{
    if (IsModified()) {
        CPageManager* manager = OpenProject();
        if (manager && m_copy)
            if (CPageEnum* model = manager->GetPageCode().m_enums.FindPagesEnum(m_copy->GetName()))
                model->Copy(m_copy.get());
        SetModifiedFlag(false);
    }
    return true;
}

} // namespace skevora
