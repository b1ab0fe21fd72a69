/*
 * Shows the project's expressions as a three-column grid and applies edits straight to the model.
 * Each method asks Model for the manager again instead of keeping a pointer, so a closed project
 * yields empty results rather than a stale access. Edits, additions and removals raise the
 * modified flag, and the latter two also send a hint so that the views can follow the row change.
 */
#include "SkevoraStudio/resources/editors/core/ExpressionsDoc.h"

#include "QeHmiModel/ExpressionsManager.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcObject.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"

namespace skevora {

CExpressionsManager* CExpressionsDoc::Model() const
{
    CPageManager* manager = OpenProject();
    // Points into the open project's page code, which keeps ownership; callers must not delete it
    // or hold it beyond the call.
    return manager ? &manager->GetPageCode().m_expressions : nullptr;
}

bool CExpressionsDoc::OnOpenDocument(const std::wstring& path)
{
    m_path = path;
    if (!Model())
        return false;
    UpdateAllViews(EditorHint::DataLoaded);
    TitleChanged();
    return true;
}

std::wstring CExpressionsDoc::GetTitle() const
{
    return Host().Text(IDS_EXPRESSIONS_TITLE) + ModifiedMark();
}

int CExpressionsDoc::GetRecordNum()
{
    CExpressionsManager* model = Model();
    return model ? static_cast<int>(model->GetCount()) : 0;
}

int CExpressionsDoc::GetElemS(int row, int col, std::wstring& text)
{
    CExpressionsManager* model = Model();
    // A negative row is stopped before the conversion to size_t, which would turn -1 into a huge
    // index.
    CExpression* item = model && row >= 0 ? model->GetItem(std::size_t(row)) : nullptr;
    if (!item)
        return 0;
    switch (col) {
    case ColId: text = item->GetId(); return 1;
    case ColValue: text = item->GetValue(); return 1;
    case ColType: text = item->GetIECType(); return 1;
    default: return 0;
    }
}

int CExpressionsDoc::SetElemS(int row, int col, const std::wstring& text, int)
{
    CExpressionsManager* model = Model();
    CExpression* item = model && row >= 0 ? model->GetItem(std::size_t(row)) : nullptr;
    if (!item)
        return 0;
    switch (col) {
    case ColId:
        // Compared before the duplicate test, because the item's own name would otherwise be found
        // as already existing and an unchanged cell would be refused.
        if (text == item->GetId())
            return 1;
        // An id must be non-empty, pass the name check and not be in use; a refusal is silent and
        // returns 0.
        if (text.empty() || !CPlcObject::CheckName(text) || model->ExistsItem(text))
            return 0;
        item->SetId(text);
        break;
    case ColValue:
        if (text == item->GetValue())
            return 1;
        if (text.empty())
            return 0;
        item->SetValue(text);
        break;
    case ColType:
        // The typed text only triggers the assignment and is not stored: "INT" entered over "BOOL"
        // returns 1 and leaves "BOOL".
        if (text.empty())
            return 0;
        if (text == item->GetIECType())
            return 1;
        // BOOL is the one result type the code generator supports.
        item->SetIECType(L"BOOL");
        break;
    default:
        return 0;
    }
    SetModifiedFlag(true);
    return 1;
}

bool CExpressionsDoc::NewExpression()
{
    CExpressionsManager* model = Model();
    if (!model)
        return false;
    std::wstring id;
    // Counts up until a name is free, so gaps are reused: with Expr0 and Expr2 present, the result
    // is Expr1.
    for (int n = 0;; ++n) {
        id = L"Expr" + std::to_wstring(n);
        if (!model->ExistsItem(id))
            break;
    }
    if (!model->AddItem(id, L"TRUE", L"BOOL"))
        return false;
    UpdateAllViews(EditorHint::RecordAdded, GetRecordNum() - 1);
    SetModifiedFlag(true);
    return true;
}

bool CExpressionsDoc::DeleteExpression(int row)
{
    CExpressionsManager* model = Model();
    // The range is checked before the question, so the user is not asked about a row that does not
    // exist.
    if (!model || row < 0 || row >= GetRecordNum())
        return false;
    if (Host().MessageBox(Host().Text(IDS_REMOVE_EXPRESSION), kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;
    if (!model->DeleteItem(std::size_t(row)))
        return false;
    // Sent after the deletion, with the index the row had before it.
    UpdateAllViews(EditorHint::RecordRemoved, row);
    SetModifiedFlag(true);
    return true;
}

} // namespace skevora
