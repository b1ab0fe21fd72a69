/*
 * Describes three keyword-led record types of a text definition database and tells from the target
 * records which application owns a file. InitRecords ties each named field to an offset in a plain
 * struct, so the field tables must stay in step with those structs. OwnerOf then reads the target
 * records through the same struct and looks only at file extensions.
 */
#include "Dravonix/projectui/core/DbDefPrj.h"

#include <cstddef>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <string_view>

namespace {
const MEMODB_REC kVersionFields[] = {{L"descr", MEMODB_STRING, 30, offsetof(DBDEFVER, descr)},
                                     {L"id", MEMODB_INTEGER, 0, offsetof(DBDEFVER, id)}};

// "descr", "tar", then "file0" ... "file21".
struct TargetFields {
    MEMODB_REC fields[24];
    // Storage for the generated field names; "file21" with its terminator takes 7 of the 8
    // characters.
    wchar_t names[22][8];
    TargetFields()
    {
        fields[0] = {L"descr", MEMODB_STRING, 30, offsetof(DBDEFTARG, descr)};
        fields[1] = {L"tar", MEMODB_STRING, 260, offsetof(DBDEFTARG, tar)};
        for (int n = 0; n < 22; ++n) {
            std::swprintf(names[n], 8, L"file%d", n);
            // The file fields follow the two fixed ones: n = 3 fills fields[5] as "file3", three
            // array rows past the start of file.
            fields[2 + n] = {names[n], MEMODB_STRING, 260,
                             static_cast<int>(offsetof(DBDEFTARG, file) + sizeof(DBDEFTARG::file[0]) * n)};
        }
    }
};

const MEMODB_REC kLanguageFields[] = {{L"descr", MEMODB_STRING, 30, offsetof(DBDEFLANG, descr)},
                                      {L"dll", MEMODB_STRING, 260, offsetof(DBDEFLANG, dll)},
                                      {L"err", MEMODB_STRING, 260, offsetof(DBDEFLANG, err)}};
} // namespace

void CDbDefPrj::InitRecords()
{
    // Static, so the table is built once, on the first call, and outlives it.
    static const TargetFields kTargetFields;
    SetCommentPrefix(L";");
    SetSeparators(L"\t \"");
    m_version.SetFieldTable(kVersionFields, 2, 2);
    m_version.SetKeyword(L"PARVER");
    m_version.SetHeaderComment(L";\n;\tParameters Version\n;\n");
    AddRecordType(&m_version);
    m_targets.SetFieldTable(kTargetFields.fields, 24, 3);
    m_targets.SetKeyword(L"TARGVER");
    m_targets.SetHeaderComment(L";\n;\tTarget type\n;\n");
    AddRecordType(&m_targets);
    m_languages.SetFieldTable(kLanguageFields, 3, 3);
    m_languages.SetKeyword(L"LANG");
    m_languages.SetHeaderComment(L";\n;\tLanguage type\n;\n");
    AddRecordType(&m_languages);
}

namespace {
// The field's extension, lower case ("" without one).
std::wstring LowerExtension(const wchar_t* field, std::size_t size)
{
    // The length is bounded by the field size, so a completely filled field without a terminator
    // is not read past its end.
    const std::wstring_view text(field, wcsnlen(field, size));
    // Path separators are searched too, so a dot in a folder name does not count: "a.b\PANEL"
    // gives "", "a.b\PANEL.PLF" gives ".plf".
    const std::size_t dot = text.find_last_of(L".\\/");
    if (dot == std::wstring_view::npos || text[dot] != L'.')
        return {};
    std::wstring extension(text.substr(dot));
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    return extension;
}
} // namespace

DefFileOwner OwnerOf(CDbDefPrj& database)
{
    for (int i = 0; i < database.m_targets.GetRecordCount(); ++i) {
        const auto* record = static_cast<const DBDEFTARG*>(database.m_targets.GetRecord(i));
        if (!record)
            continue;
        auto isDisplayFile = [](const wchar_t* field, std::size_t size) {
            const std::wstring extension = LowerExtension(field, size);
            return extension == L".def" || extension == L".plf" || extension == L".plb";
        };
        // One matching name in any target record settles the answer.
        if (isDisplayFile(record->tar, std::size(record->tar)))
            return DefFileOwner::HmiDesigner;
        for (const auto& file : record->file)
            if (isDisplayFile(file, std::size(file)))
                return DefFileOwner::HmiDesigner;
    }
    // Also the answer when there are no target records.
    return DefFileOwner::Ide;
}
