#pragma once
// The font styles editor's document (pseudo path "FontStyles.$$FONTSTYLES$$"): it works on the page project's font
// styles themselves. Columns: name, default font, then one column per language some style has a font for.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QeBase/Enum.h"
#include "SkevoraStudio/resources/editors/core/GridDocument.h"

class CFontStylesManager;

namespace skevora {

class CFontStylesDoc : public CGridDocument {
public:
    enum Column { ColName = 0, ColDefaultFont = 1, ColFirstLanguage = 2 };

    explicit CFontStylesDoc(CEditorHost& host) : CGridDocument(host) {}

    // Builds the font list (every font of the project, one ".plf" may hold several) and the language columns.
    bool OnOpenDocument(const std::wstring& path) override;
    std::wstring GetTitle() const override;

    const CEnum* GetEnum(int row, int col) override { return col >= ColDefaultFont ? &m_fonts : nullptr; }
    int SetElemS(int row, int col, const std::wstring& text, int flag) override;
    int GetElemS(int row, int col, std::wstring& text) override;
    int AllowEdit(int row, int col) override { return row >= 0 && row < GetRecordNum() && col >= 0 && col < ColumnCount(); }
    int GetRecordNum() override;

    int ColumnCount() const { return ColFirstLanguage + static_cast<int>(m_languages.size()); }
    const std::vector<std::int32_t>& LanguageColumns() const { return m_languages; }
    // The project's languages (name, id) that have no column yet, and those that have one, in column order.
    std::vector<std::pair<std::wstring, std::int32_t>> LanguagesToAdd() const;
    std::vector<std::pair<std::wstring, std::int32_t>> LanguagesToRemove() const;
    std::wstring LanguageName(std::int32_t id) const;

    // "&New font style": an unnamed style with the project's first font (hint 10, modified); false (message 5095)
    // while an unnamed style exists.
    bool NewFontStyle();
    // "&Delete font style" after question 5042 answered Yes.
    bool DeleteFontStyle(int row);
    // A language column added (its index) or removed (the index it had); -1 when nothing changed.
    int AddLanguage(std::int32_t id);
    int RemoveLanguage(std::int32_t id);

private:
    CFontStylesManager* Model() const;

    CEnum m_fonts;
    std::vector<std::int32_t> m_languages;
};

} // namespace skevora
