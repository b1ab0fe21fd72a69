// The page manager's languages, resource strings and enumerations: the operations on the model's tables,
// the language text file a translator edits (export and import), and the strings and enumerations a page
// import file delivers.
#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenSyntax/PLangFile.h"

namespace {
// Passed to ProgramError together with the line, so that a report can be traced back to this unit.
constexpr const char* kUnit = "PageManager";
// The column the texts of the strings start at (an id of 24 characters or more leaves none blank).
constexpr std::size_t kStringColumn = 25;
} // namespace

// ---- languages

bool CPageManager::AddLanguage(const std::wstring& name)
{
    // The new id is one above the highest in use, so ids 0, 1 and 4 give 5 and the gap is not
    // filled. Starting from 0 gives the first language of an empty table the id 0.
    std::int32_t next = 0;
    for (const auto& [language, id] : m_pageCode.GetLanguages())
        next = std::max(next, id + 1);
    return AddLanguage(next, name);
}

// Adds under an id the caller chose. When the page code turns the language down, the modified flag
// stays as it was.
bool CPageManager::AddLanguage(std::int32_t id, const std::wstring& name)
{
    if (!m_pageCode.AddLanguage(id, name))
        return false;
    SetModifiedFlag(true);
    return true;
}

bool CPageManager::RemoveLanguage(const std::wstring& name)
{
    if (!m_pageCode.RemoveLanguage(name))
        return false;
    SetModifiedFlag(true);
    return true;
}

bool CPageManager::SetCurrLang(const std::wstring& name)
{
    // The name is resolved into a local first, so an unknown name leaves the current language as
    // it was. Choosing the language that is already current still marks the project as modified.
    std::int32_t id = -1;
    if (!m_pageCode.GetLangID(name, id))
        return false;
    m_pageCode.m_pagesInfo.m_currentLanguage = id;
    SetModifiedFlag(true);
    return true;
}

int CPageManager::GetCurrLangID() const
{
    return m_pageCode.m_pagesInfo.m_currentLanguage;
}

std::wstring CPageManager::GetCurrLang() const
{
    return m_pageCode.GetLangName(GetCurrLangID());
}

// Returns -1 for a name without a language. Export and import both test for exactly this value.
int CPageManager::GetLangID(const std::wstring& name) const
{
    std::int32_t id = -1;
    return m_pageCode.GetLangID(name, id) ? id : -1;
}

void CPageManager::GetLangList(std::vector<std::wstring>& names) const
{
    m_pageCode.GetLangList(names);
}

bool CPageManager::GetLangStringsList(std::vector<CStringTablePair>& pairs, int languageId) const
{
    return m_pageCode.m_stringTable.GetStringList(languageId, pairs);
}

// ---- strings

std::wstring CPageManager::SearchResString(const std::wstring& id) const
{
    // The text comes in the current language, so the result for the same id changes after
    // SetCurrLang.
    return m_pageCode.m_stringTable.GetStringContent(id.c_str(), GetCurrLangID());
}

std::wstring CPageManager::GetStringContent(long index) const
{
    // The sign is tested before the cast, because -1 as std::size_t would become a huge index. A
    // negative index gives an empty text.
    return index < 0 ? std::wstring() : m_pageCode.m_stringTable.GetStringContent(std::size_t(index), GetCurrLangID());
}

std::wstring CPageManager::GetStringID(long index) const
{
    return index < 0 ? std::wstring() : m_pageCode.m_stringTable.GetStringID(std::size_t(index));
}

// Passes the table's own result on. Unlike the language operations above, this one does not touch
// the modified flag.
bool CPageManager::SetString(int languageId, const std::wstring& id, const std::wstring& text)
{
    return m_pageCode.m_stringTable.SetResString(languageId, id, text);
}

bool CPageManager::RemoveString(const std::wstring& id)
{
    return m_pageCode.m_stringTable.RemoveResString(id);
}

// Gives the string the same text in each language of the table, so that no language is left out.
// Without overwrite, an id that exists keeps the texts it has.
void CPageManager::AddResourceString(const std::wstring& id, const std::wstring& text, bool overwrite)
{
    CPageStringTable& table = m_pageCode.m_stringTable;
    if (!overwrite && table.ContainsResString(id))
        return;
    // The ids are collected before the writing starts. A table without languages gives an empty
    // list, and then nothing is stored.
    std::vector<std::int32_t> languages;
    table.GetLanguages(languages);
    for (std::int32_t language : languages)
        table.SetResString(language, id, text);
}

// Replaces or creates an enumeration and gives each value the same text in all languages. Without
// overwrite, an existing one is left as it is, including its values.
void CPageManager::AddEnum(const std::wstring& name, const std::map<int, std::wstring>& values, bool overwrite)
{
    CPageEnums& enums = m_pageCode.m_enums;
    if (CPageEnum* existing = enums.FindPagesEnum(name)) {
        if (!overwrite)
            return;
        // The id is read before RemoveEnum, after which the pointer must not be used. Adding the
        // enumeration again under the same id drops the old values but keeps its number.
        const std::int32_t id = existing->GetID();
        enums.RemoveEnum(name);
        enums.AddEnum(name, id, nullptr);
    } else {
        // A new enumeration has no id to keep, so -1 is passed in its place.
        enums.AddEnum(name, -1, nullptr);
    }
    // The enumeration is looked up again by name, since the pointer found above belongs to the
    // removed one.
    CPageEnum* added = enums.FindPagesEnum(name);
    if (!added) {
        ProgramError(kUnit, __LINE__, L"enumeration not added: " + name);
        return;
    }
    const std::vector<std::int32_t>* languages = enums.GetLangTable();
    // On this way out the enumeration stays in the list, but without values.
    if (!languages) {
        ProgramError(kUnit, __LINE__, L"enumerations without a language table");
        return;
    }
    // Two values and three languages make six SetEnum calls, all with the text of their value.
    for (const auto& [value, text] : values)
        for (std::int32_t language : *languages)
            added->SetEnum(value, language, text);
    added->SortByVal();
}

// ---- the language text file

bool CPageManager::ExportLanguage(const std::wstring& language, const std::wstring& file)
{
    OutputMessage(FormatTranslatedString(IDS_PM_EXPORTING_LANGUAGE, language, file));
    // The language is resolved before the file is opened, so an unknown name leaves a file of that
    // name untouched.
    const int languageId = GetLangID(language);
    if (languageId == -1) {
        OutputMessage(LoadTranslatedString(IDS_PM_LANGUAGE_NOT_IMPLEMENTED));
        return false;
    }
    CStdioFile_UTF8 out;
    if (!out.Open(file) || !out.WriteBOM()) {
        OutputMessage(FormatTranslatedString(IDS_PM_CREATE_TEXT_FILE_FAILED, file));
        return false;
    }
    out.WriteString(L";\t\t\t\t\t" + m_baseName + L"\n");
    // With the working folder C:\prj and the base name hmi, the middle line names C:\prj\hmi.pajx.
    out.WriteString(fmt::sprintf(L";\n;\t%s\\%s%s\n;\n\n", m_workingDir, m_baseName, L".pajx"));
    out.WriteString(L"[LANGUAGE]\n" + language + L"\n\n[STRINGS]\n");
    const CPageStringTable& table = m_pageCode.m_stringTable;
    // A string entry keeps its texts by position, so the language id is turned into a position
    // here. The enumerations further down are asked with the id itself.
    int slot = -1;
    if (!table.GetLanguageIndex(languageId, slot)) {
        // What was written so far stays.
        out.Close();
        OutputMessage(LoadTranslatedString(IDS_PM_LANGUAGE_NOT_IMPLEMENTED));
        return false;
    }
    for (const CStringTableElem& entry : table) {
        std::wstring line = entry.m_id + L":";
        // The id IDS_OK and its colon take 7 characters, so 18 blanks follow and the quote lands
        // in the common column. The test keeps resize from cutting off a longer id.
        if (line.size() < kStringColumn)
            line.resize(kStringColumn, L' ');
        out.WriteString(line + L"\"" + entry.GetText(std::size_t(slot)) + L"\"\n");
    }
    const CPageEnums& enums = m_pageCode.m_enums;
    for (std::size_t e = 0; e < enums.GetPagesEnumNum(); ++e) {
        const CPageEnum* enumeration = enums.GetPagesEnum(e);
        // An empty place in the list is skipped without a heading.
        if (!enumeration)
            continue;
        out.WriteString(fmt::sprintf(L"\n[ENUM %d: \"%s\"]\n", enumeration->GetID(), enumeration->GetName()));
        for (std::size_t i = 0; i < enumeration->GetElemsNum(); ++i) {
            std::int32_t value = 0;
            std::wstring text;
            enumeration->GetElem(i, languageId, value, text);
            // The field is 11 characters wide, enough for each 32-bit value with its sign: 5 gets
            // ten blanks in front, -2147483648 gets none.
            out.WriteString(fmt::sprintf(L"% 11d: \"%s\"\n", value, text));
        }
    }
    // A failing Close also makes the export fail, with the same message as a file that could not
    // be created.
    if (!out.Close()) {
        OutputMessage(FormatTranslatedString(IDS_PM_CREATE_TEXT_FILE_FAILED, file));
        return false;
    }
    OutputMessage(LoadTranslatedString(IDS_PM_COMPLETED_DOT));
    return true;
}

// Wraps ImportLanguageFile, which returns from several places, so that the collected messages are
// shown and the list is emptied whichever way it ends.
bool CPageManager::ImportLanguage(const std::wstring& file)
{
    OutputMessage(FormatTranslatedString(IDS_PM_IMPORTING_RESOURCES, file));
    m_errors.Reset();
    const bool imported = ImportLanguageFile(file);
    m_errors.GoTop();
    // An empty text marks the end of the list. Warnings about skipped entries are printed after a
    // successful import too.
    for (std::wstring text = m_errors.GetNextErrorString(); !text.empty(); text = m_errors.GetNextErrorString())
        OutputMessage(text + L"\n");
    m_errors.Reset();
    OutputMessage(LoadTranslatedString(imported ? IDS_PM_COMPLETED_DOT : IDS_PM_FAILED_DOT));
    return imported;
}

// Reads the file into the reader's own page code and then updates the texts of strings and
// enumerations the model already has. An abort in the middle is not rolled back: a language added
// and texts set before it remain.
bool CPageManager::ImportLanguageFile(const std::wstring& file)
{
    CPLangFile reader;
    reader.SetPageErrors(&m_errors);
    const bool read = reader.LoadLangFile(file);
    CPageCode* imported = reader.GetTmpCode();
    const std::wstring language = reader.GetLangName();
    // A file that was not read, or that names no language, ends the import before the model is
    // changed.
    if (!read || !imported || language.empty())
        return false;
    if (GetLangID(language) != -1) {
        // Existing texts are replaced only after an explicit OK. Without a message box nobody can
        // agree, so that counts as a refusal, and the import is reported as failed.
        if (!m_messageBox || m_messageBox->MessageBox(LoadTranslatedString(IDS_PM_ASK_OVERWRITE_LANGUAGE), L"",
                                                      prj::MB_OKCANCEL | prj::MB_ICONWARNING) != prj::IDOK)
            return false;
    } else if (!AddLanguage(language)) {
        return false;
    }
    // AddLanguage picks the id itself and returns only success, so the id is looked up by name for
    // both cases.
    const std::int32_t languageId = GetLangID(language);

    CPageStringTable& strings = m_pageCode.m_stringTable;
    for (const CStringTableElem& entry : imported->m_stringTable) {
        // A string the model does not know is not added: it gets a warning, and the import goes on
        // with the next one.
        if (!strings.ContainsResString(entry.m_id)) {
            m_errors.AddWarning(3618, L'I', nullptr, entry.m_id.c_str());
            continue;
        }
        // The file carries a single language, so an entry must have exactly one text, and that is
        // the one taken below.
        if (entry.m_texts.size() != 1) {
            ProgramError(kUnit, __LINE__, L"imported string without its one text: " + entry.m_id);
            return false;
        }
        strings.SetResString(languageId, entry.m_id, entry.m_texts[0]);
    }

    CPageEnums& enums = m_pageCode.m_enums;
    for (std::size_t e = 0; e < imported->m_enums.GetPagesEnumNum(); ++e) {
        const CPageEnum* source = imported->m_enums.GetPagesEnum(e);
        if (!source)
            continue;
        // Enumerations are matched by name, and an unknown one is skipped with a warning like an
        // unknown string.
        if (!enums.FindPagesEnum(source->GetName())) {
            m_errors.AddWarning(3619, L'I', nullptr, source->GetName().c_str());
            continue;
        }
        enums.AddEnum(source->GetName(), source->GetID(), nullptr);
        CPageEnum* target = enums.FindPagesEnum(source->GetName());
        for (std::size_t i = 0; target && i < source->GetElemsNum(); ++i) {
            std::int32_t value = 0;
            std::wstring text;
            // The source is asked with language id 1, while the target is written under the id the
            // language has in the model.
            source->GetElem(i, 1, value, text);
            // A value without an element for this language is reported by name and number, such as
            // Colors[3], and the remaining values still go through.
            if (!target->FindElem(value, languageId)) {
                const std::wstring where = fmt::sprintf(L"%s[%d]", source->GetName(), value);
                m_errors.AddWarning(3620, L'I', nullptr, where.c_str());
                continue;
            }
            target->SetEnum(value, languageId, text);
        }
    }
    return true;
}
