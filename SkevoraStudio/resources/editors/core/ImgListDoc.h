#pragma once
// The image lists editor's document: a working copy of one image list (pseudo path handle + ".$$IMGL$$"), whose
// records map a value range ("*" or numeric constants) to a project bitmap; written over the model list of the
// same name by SaveModified.
#include <memory>
#include <string>

#include "QeBase/Enum.h"
#include "QeHmiModel/PageImgList.h"
#include "SkevoraStudio/resources/editors/core/GridDocument.h"

namespace skevora {

class CImgListDoc : public CGridDocument {
public:
    enum Column { ColInit = 0, ColEnd = 1, ColBitmap = 2 };

    explicit CImgListDoc(CEditorHost& host);
    ~CImgListDoc() override;

    bool OnOpenDocument(const std::wstring& path) override;
    std::wstring GetTitle() const override;
    bool SaveModified() override;

    // Column 2: the project's bitmap names, sorted, rebuilt at every call (one empty entry without bitmaps).
    const CEnum* GetEnum(int row, int col) override;
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int SetElemI(int row, int col, int index, int flag) override;
    int GetElemI(int row, int col, int& value) override;
    int AllowEdit(int row, int col) override { return row >= 0 && row < GetRecordNum() && col >= 0 && col <= 2; }
    int GetRecordNum() override;

    // Insert (36025) appends a record with the project's first bitmap; Remove (36026) deletes one.
    bool Insert();
    bool Remove(int row);
    // Header click: by init value, end value or bitmap name; modified.
    void SortByColumn(int col);

    CPageImgList* WorkingCopy() const { return m_copy.get(); }

private:
    CPageImgListElem* Record(int row) const;

    std::unique_ptr<CPageImgList> m_copy;
    CEnum m_bitmaps;
};

} // namespace skevora
