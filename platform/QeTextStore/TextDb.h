#pragma once
// Keyword text database: a text file of lines, each beginning with a keyword that names a record type;
// the words after it are the fields of one record of that type. Derived classes register their record
// types in InitRecords, which Load calls before reading any line.
//
// Line syntax: words are split at the separator characters (tab and blank by default); a double quote,
// when it is one of the separators, delimits a word that may hold blanks (""  is an empty word); a word
// beginning with the comment prefix outside quotes ends the line. Keywords compare without regard to
// case. Lines of keywords that are not registered are skipped. Encoding: UTF-8 or UTF-16 LE by byte order
// mark, else UTF-8 when valid, else Windows-1252.
#include <string>
#include <vector>

#include "QeTextStore/RecDefIntf.h"
#include "QeTextStore/TextDbException.h"

class CTextDb {
public:
    CTextDb() = default;
    virtual ~CTextDb() = default;
    CTextDb(const CTextDb&) = delete;
    CTextDb& operator=(const CTextDb&) = delete;

    // Reads the file into the registered record types. Returns 0 when the file cannot be opened or read
    // (nothing was changed), non-zero when it was read. Throws CTextDbException* (owned by the catcher)
    // when a line of a registered keyword is malformed: fewer words than the type's first count, or a
    // word that its field refuses (an integer field given a non-number).
    int Load(const std::wstring& path);
    // The same on text already in memory; name is used in error messages.
    int LoadFromText(const std::wstring& text, const std::wstring& name);
    // Ends a read; the record tables keep what was read.
    void Close();

    void SetCommentPrefix(const std::wstring& prefix) { m_comment = prefix; }
    const std::wstring& GetCommentPrefix() const { return m_comment; }
    void SetSeparators(const std::wstring& separators) { m_separators = separators; }
    const std::wstring& GetSeparators() const { return m_separators; }

    // Registers a record type (not owned); InitRecords calls this for each type.
    void AddRecordType(CRecDefIntf* recordType);
    const std::vector<CRecDefIntf*>& GetRecordTypes() const { return m_types; }
    CRecDefIntf* FindRecordType(const std::wstring& keyword) const;

    // Splits one line as Load does (exposed for writers and tests); false when a quote is not closed.
    bool SplitLine(const std::wstring& line, std::vector<std::wstring>& words) const;

protected:
    virtual void InitRecords() = 0;

private:
    void ReadLines(const std::wstring& text, const std::wstring& name);

    std::wstring m_comment = L";";
    std::wstring m_separators = L"\t ";
    std::vector<CRecDefIntf*> m_types;
};
