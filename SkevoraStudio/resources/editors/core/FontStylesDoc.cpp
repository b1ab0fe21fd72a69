/*
 * Presents the project's font styles as rows, with a fixed name and default font followed by one
 * column per language. The styles live in the model and change at once, while the language columns
 * come from m_languages, a list filled on opening and kept in step by AddLanguage and
 * RemoveLanguage. Column numbers are positions in that list plus two, so the list and the grid
 * must change together. The font choices are collected once, on opening.
 */
#include "SkevoraStudio/resources/editors/core/FontStylesDoc.h"

#include <algorithm>

#include "QeHmiModel/FontStylesManager.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcObject.h"
#include "SkevoraStudio/resources/editors/core/EditorStrings.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"

namespace skevora {

CFontStylesManager* CFontStylesDoc::Model() const
{
    CPageManager* manager = OpenProject();
    return manager ? &manager->GetPageCode().m_fontStyles : nullptr;
}

bool CFontStylesDoc::OnOpenDocument(const std::wstring& path)
{
    m_path = path;
    CPageManager* manager = OpenProject();
    if (!manager)
        return false;
    // Reopening starts from an empty list. Entry 0 is the empty choice, so font i of the project
    // is added under i + 1: the first font gets 1.
    m_fonts.RemoveAll();
    m_fonts.Add(0, L"");
    for (int i = 0; i < manager->GetFontNum(); ++i)
        m_fonts.Add(i + 1, manager->GetFontName(i));
    m_languages.clear();
    // Model cannot be null here, because it depends on the same open project that was just
    // checked.
    Model()->GetUsedLanguages(m_languages);
    UpdateAllViews(EditorHint::DataLoaded);
    TitleChanged();
    return true;
}

std::wstring CFontStylesDoc::GetTitle() const
{
    return Host().Text(IDS_FONT_STYLES_TITLE) + ModifiedMark();
}

int CFontStylesDoc::GetRecordNum()
{
    CFontStylesManager* model = Model();
    return model ? static_cast<int>(model->GetCount()) : 0;
}

int CFontStylesDoc::GetElemS(int row, int col, std::wstring& text)
{
    CFontStylesManager* model = Model();
    const CFontStyle* style = model && row >= 0 ? model->GetItem(std::size_t(row)) : nullptr;
    // ColumnCount follows m_languages, so this bound also protects the index into that list below.
    if (!style || col < 0 || col >= ColumnCount())
        return 0;
    if (col == ColName)
        text = style->GetName();
    else if (col == ColDefaultFont)
        text = style->GetDefaultFont();
    else
        text = style->GetFontForLang(m_languages[std::size_t(col - ColFirstLanguage)]);
    return 1;
}

int CFontStylesDoc::SetElemS(int row, int col, const std::wstring& text, int)
{
    CFontStylesManager* model = Model();
    CFontStyle* style = model && row >= 0 ? model->GetItem(std::size_t(row)) : nullptr;
    if (!style || col < 0 || col >= ColumnCount())
        return 0;
    if (col == ColName) {
        // Has to come before the duplicate test, which would find this style under its own name.
        if (text == style->GetName())
            return 1;
        if (model->ExistsItem(text))
            return 0;
        // An invalid name is reported with a message, whereas a duplicate is refused silently
        // above.
        if (!CPlcObject::CheckName(text)) {
            Host().MessageBox(Host().Text(IDS_INVALID_VARIABLE_NAME), kMbOk | kMbIconError);
            return 0;
        }
        style->SetName(text);
    } else if (col == ColDefaultFont) {
        // The default font may not be emptied, unlike a language's font, which is passed on even
        // when the text is empty.
        if (text.empty())
            return 0;
        if (text == style->GetDefaultFont())
            return 1;
        style->SetDefaultFont(text);
    } else {
        // There is no comparison with the old font here, so an accepted call marks the document
        // modified even if the text is the same.
        style->SetFontForLang(m_languages[std::size_t(col - ColFirstLanguage)], text);
    }
    SetModifiedFlag(true);
    return 1;
}

std::wstring CFontStylesDoc::LanguageName(std::int32_t id) const
{
    CPageManager* manager = OpenProject();
    return manager ? manager->GetPageCode().GetLangName(id) : std::wstring();
}

std::vector<std::pair<std::wstring, std::int32_t>> CFontStylesDoc::LanguagesToAdd() const
{
    std::vector<std::pair<std::wstring, std::int32_t>> languages;
    CPageManager* manager = OpenProject();
    if (!manager)
        return languages;
    // Languages that already have a column are left out; the rest are sorted by id, so the order
    // does not depend on how the project stores them.
    for (const auto& [name, id] : manager->GetPageCode().GetLanguages())
        if (std::find(m_languages.begin(), m_languages.end(), id) == m_languages.end())
            languages.emplace_back(name, id);
    std::sort(languages.begin(), languages.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return languages;
}

std::vector<std::pair<std::wstring, std::int32_t>> CFontStylesDoc::LanguagesToRemove() const
{
    std::vector<std::pair<std::wstring, std::int32_t>> languages;
    // Follows m_languages unsorted, so entry i belongs to column i + 2.
    for (std::int32_t id : m_languages)
        languages.emplace_back(LanguageName(id), id);
    return languages;
}

bool CFontStylesDoc::NewFontStyle()
{
    CFontStylesManager* model = Model();
    CPageManager* manager = OpenProject();
    // The null test on the model also covers manager, since both come from the same open project.
    // A project without fonts gives the style an empty default font.
    if (!model || !model->AddItem(L"", manager->GetFontNum() > 0 ? manager->GetFontName(0) : L"")) {
        Host().MessageBox(Host().Text(IDS_INSERT_RECORD_ERROR), kMbOk | kMbIconError);
        return false;
    }
    UpdateAllViews(EditorHint::RecordAdded, GetRecordNum() - 1);
    SetModifiedFlag(true);
    return true;
}

bool CFontStylesDoc::DeleteFontStyle(int row)
{
    CFontStylesManager* model = Model();
    if (!model || row < 0 || row >= GetRecordNum())
        return false;
    if (Host().MessageBox(Host().Text(IDS_REMOVE_FONT_STYLE), kMbYesNo | kMbIconQuestion) != kIdYes)
        return false;
    if (!model->DeleteItem(std::size_t(row)))
        return false;
    UpdateAllViews(EditorHint::RecordRemoved, row);
    SetModifiedFlag(true);
    return true;
}

int CFontStylesDoc::AddLanguage(std::int32_t id)
{
    CFontStylesManager* model = Model();
    // A language may appear only once; a second request returns -1 and changes nothing.
    if (!model || std::find(m_languages.begin(), m_languages.end(), id) != m_languages.end())
        return -1;
    model->AddLanguage(id);
    m_languages.push_back(id);
    SetModifiedFlag(true);
    // The new column is the last one: with two languages before, there are now five columns and
    // the result is 4.
    return ColumnCount() - 1;
}

int CFontStylesDoc::RemoveLanguage(std::int32_t id)
{
    CFontStylesManager* model = Model();
    const auto at = std::find(m_languages.begin(), m_languages.end(), id);
    if (!model || at == m_languages.end())
        return -1;
    // Computed before the erase, which invalidates the iterator. For languages {7, 3, 9}, removing
    // 3 returns column 3, and the column of 9 moves from 4 to 3.
    const int column = ColFirstLanguage + static_cast<int>(at - m_languages.begin());
    m_languages.erase(at);
    model->RemoveLanguage(id);
    SetModifiedFlag(true);
    return column;
}

} // namespace skevora
