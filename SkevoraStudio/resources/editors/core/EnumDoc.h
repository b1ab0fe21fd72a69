#pragma once
// The enumerations editor's document: a working copy of one enumeration (pseudo path handle + ".$$PAGEENUM$$"),
// edited in the resource language current when it opened and written over the model enumeration of the same name
// by SaveModified. The copy shares the project's language table, so the other languages' texts go through the
// commit as they were.
#include <memory>
#include <string>

#include "QeHmiModel/PageEnum.h"
#include "SkevoraStudio/resources/editors/core/GridDocument.h"

namespace skevora {

class CEnumDoc : public CGridDocument {
public:
    enum Column { ColValue = 0, ColText = 1 };

    explicit CEnumDoc(CEditorHost& host);
    ~CEnumDoc() override;

    bool OnOpenDocument(const std::wstring& path) override;
    std::wstring GetTitle() const override;
    bool SaveModified() override;

    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override { return row >= 0 && row < GetRecordNum() && (col == 0 || col == 1); }
    int GetRecordNum() override;

    // Commands of the "&Records" menu; false when nothing was done.
    bool Insert();
    bool Remove(int row);
    // Moves the row up or down; the row the cursor goes to, or -1 when nothing moved.
    int MoveUp(int row);
    int MoveDown(int row);
    // Header click: sorts by value (column 0) or by the texts (column 1); modified.
    void SortByColumn(int col);

    CPageEnum* WorkingCopy() const { return m_copy.get(); }

private:
    std::unique_ptr<CPageEnum> m_copy;
    int m_languageId = -1;
    std::wstring m_language;
};

} // namespace skevora
