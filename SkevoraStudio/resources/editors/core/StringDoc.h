#pragma once
// The string table editor's document: a working copy of the string table in the language current when it opened
// (pseudo path "StringTable.$$STR$$"), committed into the page project by SaveModified.
//
// The commit removes every id a row had before it was renamed or removed, except an id some remaining row still
// carries (renaming X to Y and back to X, or removing one of two rows sharing X, keeps X's texts in the other
// languages), then writes every row in order; a new id gets its text in every language.
#include <string>
#include <vector>

#include "QeHmiModel/PageStringTable.h"
#include "SkevoraStudio/resources/editors/core/GridDocument.h"

namespace skevora {

class CStringDoc : public CGridDocument {
public:
    enum Column { ColId = 0, ColText = 1 };

    explicit CStringDoc(CEditorHost& host);

    bool OnOpenDocument(const std::wstring& path) override;
    std::wstring GetTitle() const override;
    bool SaveModified() override;

    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override { return row >= 0 && row < GetRecordNum() && (col == 0 || col == 1); }
    int GetRecordNum() override { return static_cast<int>(m_rows.size()); }

    // Appends an empty row (hint 7); the document is not marked modified. False without a page project.
    bool Insert();
    // Removes the row (hint 8, modified); false for a row outside the list.
    bool Remove(int row);
    // Writes the rows into the page project (above) and clears the flag; false without a page project.
    bool Commit();

    const std::vector<CStringTablePair>& Rows() const { return m_rows; }
    const std::vector<std::wstring>& RemovedIds() const { return m_removed; }

private:
    std::vector<CStringTablePair> m_rows;
    std::vector<std::wstring> m_removed;
    int m_languageId = -1;
    std::wstring m_language;
    bool m_opened = false;
};

} // namespace skevora
