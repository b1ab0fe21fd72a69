#pragma once
// One record type of a keyword text database: its keyword, how many fields a line carries and how many
// of them it must give, and the table that receives the records. The record storage itself belongs to
// the implementer (usually a CRecDef<T> over a fixed-layout record T and a CMemoDb).
#include <cstdint>
#include <string>

#include "QeTextStore/MemoDb.h"

class CRecDefIntf {
public:
    virtual void* GetRecord(int index) = 0;                              // null outside the table
    virtual int SetRecordField(int field, const std::wstring& text) = 0; // into the current record; 0 = refused
    virtual bool LoadRecord(int index) = 0;                              // stored record -> current record
    virtual MemoDbType GetRecordFieldType(int field) = 0;
    virtual std::wstring GetRecordFieldString(int field) = 0; // field of the current record as text
    virtual int GetRecordCount() = 0;
    virtual void AppendRecord() = 0; // copy of the current record appended to the table
    virtual void ClearRecord() = 0;  // every byte of the current record zero
    virtual std::wstring GetRecordFieldName(std::uint16_t field) = 0;
    virtual ~CRecDefIntf() = default;

    void SetKeyword(const std::wstring& keyword) { m_keyword = keyword; }
    const std::wstring& GetKeyword() const { return m_keyword; }
    // Number of fields a line of this type carries (further words on the line are ignored).
    void SetFieldCount(int count) { m_fieldCount = count; }
    int GetFieldCount() const { return m_fieldCount; }
    // Number of leading fields a line must give ("first count"); a shorter line is a format error.
    void SetFirstCount(int count) { m_firstCount = count; }
    int GetFirstCount() const { return m_firstCount; }
    // Comment written before the records of this type by a writer of the database.
    void SetHeaderComment(const std::wstring& comment) { m_headerComment = comment; }
    const std::wstring& GetHeaderComment() const { return m_headerComment; }

private:
    std::wstring m_keyword;
    int m_fieldCount = 0;
    int m_firstCount = 0;
    std::wstring m_headerComment;
};
