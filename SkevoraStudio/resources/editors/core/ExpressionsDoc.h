#pragma once
// The expressions editor's document (pseudo path "Expressions.$$EXPRESSIONS$$"): it works on the page project's
// expressions themselves, every accepted edit changes the model at once. The result type stays "BOOL".
#include <string>

#include "SkevoraStudio/resources/editors/core/GridDocument.h"

class CExpressionsManager;

namespace skevora {

class CExpressionsDoc : public CGridDocument {
public:
    enum Column { ColId = 0, ColValue = 1, ColType = 2 };

    explicit CExpressionsDoc(CEditorHost& host) : CGridDocument(host) {}

    bool OnOpenDocument(const std::wstring& path) override;
    std::wstring GetTitle() const override;

    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override { return row >= 0 && row < GetRecordNum() && col >= 0 && col <= 2; }
    int GetRecordNum() override;

    // "Expr<n>" with the smallest free n, text "TRUE", type "BOOL" (hint 10, modified); false without a project.
    bool NewExpression();
    // Deletes the row after the question 5054 answered Yes; false when nothing was removed.
    bool DeleteExpression(int row);

private:
    CExpressionsManager* Model() const;
};

} // namespace skevora
