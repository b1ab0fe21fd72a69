#pragma once
// A record type of a keyword text database held in memory: fixed-layout records T (plain structures of
// fixed-size wide-character and integer fields), filled field by field through the memo field table. The
// database readers (target definition files, the catalogue's old ".def" files, the tests) declare one per
// record type.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QeTextStore/MemoDb.h"
#include "QeTextStore/RecDefIntf.h"

template <typename T> class CRecDef : public CRecDefIntf {
public:
    // Most records one keyword keeps: records have a fixed size (a few KiB each), so a file of many short
    // lines must not make gigabytes of them. Real files hold a few hundred lines in all.
    static constexpr int MaxRecords = 8192;

    CRecDef() { ClearRecord(); }
    // Set when a keyword had more than MaxRecords lines (the reader then refuses the file).
    void SetOverflowFlag(bool* flag) { m_overflow = flag; }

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
    int GetRecordCount() override { return Count(); }
    // Past MaxRecords nothing is stored and the overflow flag is set.
    void AppendRecord() override
    {
        if (Count() >= MaxRecords) {
            if (m_overflow != nullptr)
                *m_overflow = true;
            return;
        }
        m_records.push_back(m_current);
    }
    void ClearRecord() override { std::memset(static_cast<void*>(&m_current), 0, sizeof m_current); }
    std::wstring GetRecordFieldName(std::uint16_t field) override { return m_memo.FieldName(field); }

    // Typed access: null outside the records.
    const T* At(int i) const { return i >= 0 && i < Count() ? &m_records[std::size_t(i)] : nullptr; }
    const T* First() const { return At(0); }
    int Count() const { return static_cast<int>(m_records.size()); }

private:
    std::vector<T> m_records;
    T m_current;
    CMemoDb m_memo;
    bool* m_overflow = nullptr;
};
