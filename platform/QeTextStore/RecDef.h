#pragma once
// A record type of a keyword text database held in memory: fixed-layout records T (plain structures of
// fixed-size wide-character and integer fields), filled field by field through the memo field table. The
// database readers (target definition files and the tests) declare one per record type.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QeTextStore/MemoDb.h"
#include "QeTextStore/RecDefIntf.h"

template <typename T> class CRecDef : public CRecDefIntf {
public:
    // firstCount: how many leading fields a record's first line holds (all of them when negative).
    void SetFieldTable(const MEMODB_REC* fields, int count, int firstCount = -1)
    {
        m_memo.SetFieldTable(fields, count);
        SetFieldCount(count);
        SetFirstCount(firstCount < 0 ? count : firstCount);
    }
    void* GetRecord(int i) override { return i >= 0 && i < GetRecordCount() ? &m_records[std::size_t(i)] : nullptr; }
    int SetRecordField(int field, const std::wstring& text) override
    {
        return m_memo.SetField(&m_current, sizeof m_current, field, text);
    }
    bool LoadRecord(int i) override
    {
        if (i < 0 || i >= GetRecordCount())
            return false;
        m_current = m_records[std::size_t(i)];
        return true;
    }
    MemoDbType GetRecordFieldType(int field) override { return m_memo.FieldType(field); }
    std::wstring GetRecordFieldString(int field) override
    {
        return m_memo.GetString(&m_current, sizeof m_current, field);
    }
    int GetRecordCount() override { return static_cast<int>(m_records.size()); }
    void AppendRecord() override { m_records.push_back(m_current); }
    void ClearRecord() override { std::memset(static_cast<void*>(&m_current), 0, sizeof m_current); }
    std::wstring GetRecordFieldName(std::uint16_t field) override { return m_memo.FieldName(field); }

    const T& At(int i) const { return m_records.at(std::size_t(i)); }

private:
    std::vector<T> m_records;
    T m_current{};
    CMemoDb m_memo;
};
