/*
 * Edits a copy of one image list, in which a record has two limits and a bitmap name. The limits
 * travel as text through GetElemS and SetElemS, the bitmap as an index through GetElemI and
 * SetElemI. That index refers to the list GetEnum rebuilds from the project, so both index methods
 * go through GetEnum. SaveModified copies the records back to the model.
 */
#include "SkevoraStudio/resources/editors/core/ImgListDoc.h"

#include "QeBase/ProgramError.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PPlcConst.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"

namespace skevora {

CImgListDoc::CImgListDoc(CEditorHost& host) : CGridDocument(host) {}
CImgListDoc::~CImgListDoc() = default;

bool CImgListDoc::OnOpenDocument(const std::wstring& path)
{
    m_path = path;
    if (!OpenProject())
        return false;
    // The cast is unchecked, so the requested kind must correspond to CPageImgList.
    auto* model = static_cast<CPageImgList*>(Host().ResolvePath(path, RESKIND_IMAGELIST));
    if (!model) {
        ProgramError("ImgListDoc", __LINE__);
        return false;
    }
    m_copy = std::make_unique<CPageImgList>();
    m_copy->Copy(model);
    UpdateAllViews(EditorHint::DataLoaded);
    TitleChanged();
    return true;
}

std::wstring CImgListDoc::GetTitle() const
{
    return Host().Text(IDS_IMAGE_LISTS_TITLE) + ModifiedMark() + L" - [" + (m_copy ? m_copy->GetName() : L"") + L"] ";
}

int CImgListDoc::GetRecordNum()
{
    return m_copy ? static_cast<int>(m_copy->GetElemNum()) : 0;
}

CPageImgListElem* CImgListDoc::Record(int row) const
{
    // The pointer refers to a record inside the working copy, which owns it; null means no copy or
    // no such row.
    return m_copy && row >= 0 ? m_copy->GetAt(std::size_t(row)) : nullptr;
}

const CEnum* CImgListDoc::GetEnum(int, int col)
{
    if (col != ColBitmap)
        return nullptr;
    if (CPageManager* manager = OpenProject()) {
        // Rebuilt on each request while a project is open, so the choices follow the project's
        // bitmaps. Pointers into the earlier contents must not be kept across calls.
        m_bitmaps.RemoveAll();
        for (int i = 0; i < manager->GetBmpNum(); ++i)
            if (std::wstring name = manager->GetBmpName(i); !name.empty())
                m_bitmaps.Add(m_bitmaps.GetSize(), name);
        m_bitmaps.SortByString();
        // Without bitmaps one empty entry remains, so the list handed out is not empty.
        if (m_bitmaps.IsEmpty())
            m_bitmaps.Add(0, L"");
    }
    return &m_bitmaps;
}

int CImgListDoc::GetElemS(int row, int col, std::wstring& text)
{
    CPageImgListElem* record = Record(row);
    if (!record || (col != ColInit && col != ColEnd))
        return 0;
    text = col == ColInit ? record->m_init : record->m_end;
    return 1;
}

int CImgListDoc::SetElemS(int row, int col, const std::wstring& text, int)
{
    CPageImgListElem* record = Record(row);
    if (!record || (col != ColInit && col != ColEnd))
        return 0;
    // A reference to the chosen limit, so the assignment below writes directly into the record.
    std::wstring& limit = col == ColInit ? record->m_init : record->m_end;
    if (text == limit)
        return 1;
    // A limit is either "*" or a numeric constant; other text is refused and the old limit stays.
    if (text != L"*" && !CPPlcConst::IsNumericConst(text))
        return 0;
    limit = text;
    SetModifiedFlag(true);
    return 1;
}

int CImgListDoc::GetElemI(int row, int col, int& value)
{
    CPageImgListElem* record = Record(row);
    if (!record || col != ColBitmap)
        return 0;
    // The record stores a name, so its index is searched anew and may shift when the project's
    // bitmaps change.
    value = GetEnum(row, col)->FindString(record->m_bitmap);
    return 1;
}

int CImgListDoc::SetElemI(int row, int col, int index, int)
{
    CPageImgListElem* record = Record(row);
    if (!record || col != ColBitmap)
        return 0;
    const CEnum* bitmaps = GetEnum(row, col);
    // The index is checked against the freshly built list, which may be shorter than the one the
    // caller saw.
    if (index < 0 || index >= bitmaps->GetSize())
        return 0;
    const std::wstring& name = bitmaps->GetString(index);
    // Choosing the same bitmap again succeeds without marking the document modified.
    if (name != record->m_bitmap) {
        record->m_bitmap = name;
        SetModifiedFlag(true);
    }
    return 1;
}

bool CImgListDoc::Insert()
{
    CPageManager* manager = OpenProject();
    if (!m_copy || !manager) {
        Host().MessageBox(Host().Text(IDS_INSERT_IMAGE_RECORD_ERROR), kMbOk | kMbIconError);
        return false;
    }
    // The limits start empty, written directly and not through the check in SetElemS; the bitmap
    // is the project's first, or empty if it has none.
    m_copy->AddElem(L"", L"", manager->GetBmpNum() > 0 ? manager->GetBmpName(0) : L"");
    UpdateAllViews(EditorHint::RecordAdded, GetRecordNum() - 1);
    SetModifiedFlag(true);
    return true;
}

bool CImgListDoc::Remove(int row)
{
    // DeleteAt takes a 16-bit index. Without the upper bound, row 65536 would be cut to 0 and
    // address the first record.
    if (!m_copy || row < 0 || row > 0xFFFF || !m_copy->DeleteAt(static_cast<std::uint16_t>(row))) {
        Host().MessageBox(Host().Text(IDS_REMOVE_IMAGE_RECORD_ERROR), kMbOk | kMbIconError);
        return false;
    }
    UpdateAllViews(EditorHint::RecordRemoved, row);
    SetModifiedFlag(true);
    return true;
}

void CImgListDoc::SortByColumn(int col)
{
    if (!m_copy)
        return;
    if (col == ColInit || col == ColEnd)
        m_copy->SortByVal(col == ColInit);
    else if (col == ColBitmap)
        m_copy->SortByBmp();
    SetModifiedFlag(true);
}

bool CImgListDoc::SaveModified()
{
    if (IsModified()) {
        CPageManager* manager = OpenProject();
        if (manager && m_copy)
            if (CPageImgList* model = manager->GetPageCode().m_imageLists.FindList(m_copy->GetName()))
                model->Copy(m_copy.get());
        SetModifiedFlag(false);
    }
    return true;
}

} // namespace skevora
