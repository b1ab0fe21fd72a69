/*
 * Reads keyword lines into the record types that a derived class registers. Load fetches the text,
 * LoadFromText registers the types afresh, and ReadLines splits each line, finds the type by its
 * first word, fills that type's current record and appends it. The types are borrowed pointers and
 * hold the records themselves, so they must stay alive as long as they are registered.
 */
#include "QeTextStore/TextDb.h"

#include <filesystem>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeBase/FileManager.h"
#include "os/NoCase.h"

std::wstring CTextDbException::GetErrorMessage() const
{
    if (m_line > 0)
        return fmt::sprintf(L"%ls(%d): %ls", m_fileName, m_line, m_detail);
    return fmt::sprintf(L"%ls: %ls", m_fileName, m_detail);
}

void CTextDb::AddRecordType(CRecDefIntf* recordType)
{
    if (!recordType) {
        ProgramError(__FILE__, __LINE__, L"null record type");
        return;
    }
    m_types.push_back(recordType);
}

// The first match in registration order wins, so a second type with the same keyword would get no
// lines.
CRecDefIntf* CTextDb::FindRecordType(const std::wstring& keyword) const
{
    for (CRecDefIntf* type : m_types)
        if (qe::EqualsNoCase(type->GetKeyword(), keyword))
            return type;
    return nullptr;
}

int CTextDb::Load(const std::wstring& path)
{
    std::wstring text;
    std::error_code ec;
    // The error_code overload reports a missing path as false instead of throwing, and a directory
    // is turned away before any read.
    if (!std::filesystem::is_regular_file(std::filesystem::path(CFileManager::ToNativePath(path)), ec) || !CFileManager::ReadFullFile(path, text))
        return 0;
    return LoadFromText(text, path);
}

int CTextDb::LoadFromText(const std::wstring& text, const std::wstring& name)
{
    // Only the registrations are dropped. Records stored by an earlier read stay in their types,
    // and new ones are appended behind them.
    m_types.clear(); // InitRecords registers them afresh for every read
    InitRecords();
    ReadLines(text, name);
    return 1;
}

void CTextDb::Close()
{
    m_types.clear();
}

bool CTextDb::SplitLine(const std::wstring& line, std::vector<std::wstring>& words) const
{
    words.clear();
    // A quote among the separators switches quoting on; it is not skipped like a blank, because an
    // empty quoted word must still count as a word.
    const bool quotes = m_separators.find(L'"') != std::wstring::npos;
    auto isSeparator = [&](wchar_t c) { return c != L'"' && m_separators.find(c) != std::wstring::npos; };
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && (isSeparator(line[i]) || line[i] == L'\r' || line[i] == L'\n'))
            ++i;
        if (i >= n)
            break;
        if (quotes && line[i] == L'"') {
            std::size_t end = line.find(L'"', i + 1);
            if (end == std::wstring::npos) {
                words.push_back(line.substr(i + 1));
                // The unfinished word is kept, so the caller can still look at the keyword before
                // deciding whether the open quote matters.
                return false;
            }
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // Tested only where a word starts: with prefix ";", the text "a;b" is one word, while "a
        // ;b" ends after "a".
        if (!m_comment.empty() && line.compare(i, m_comment.size(), m_comment) == 0)
            break;
        std::size_t start = i;
        // An opening quote also ends a plain word, so a"b c" gives the two words a and b c.
        while (i < n && !isSeparator(line[i]) && !(quotes && line[i] == L'"') && line[i] != L'\r')
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return true;
}

void CTextDb::ReadLines(const std::wstring& text, const std::wstring& name)
{
    std::vector<std::wstring> words;
    int lineNumber = 0;
    std::size_t pos = 0;
    // With <=, the text after the last newline is read as a line too. If it is empty it yields no
    // words and is skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;

        bool closed = SplitLine(line, words);
        if (words.empty())
            continue;
        CRecDefIntf* type = FindRecordType(words[0]);
        if (!type)
            continue; // other programs' keywords share these files
        if (!closed)
            throw new CTextDbException(CTextDbException::formatError, name, lineNumber, L"missing closing quote");
        const int given = static_cast<int>(words.size()) - 1;
        if (given < type->GetFirstCount())
            throw new CTextDbException(CTextDbException::formatError, name, lineNumber,
                                       fmt::sprintf(L"%ls needs %d fields, the line gives %d", type->GetKeyword(),
                                                    type->GetFirstCount(), given));
        // Fields that the line leaves out stay zero instead of keeping the values of the previous
        // line.
        type->ClearRecord();
        const int fields = std::min(given, type->GetFieldCount());
        for (int f = 0; f < fields; ++f) {
            // The exception leaves before AppendRecord, so the bad line is not stored, but records
            // from earlier lines remain.
            if (type->SetRecordField(f, words[static_cast<std::size_t>(f) + 1]) == 0)
                throw new CTextDbException(CTextDbException::formatError, name, lineNumber,
                                           fmt::sprintf(L"%ls: invalid value \"%ls\" for field %ls", type->GetKeyword(),
                                                        words[static_cast<std::size_t>(f) + 1],
                                                        type->GetRecordFieldName(static_cast<std::uint16_t>(f))));
        }
        type->AppendRecord();
    }
}
