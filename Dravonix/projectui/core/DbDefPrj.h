#pragma once
// The old target definition file (".def"): a keyword text database of three record types, PARVER (parameter
// version), TARGVER (a target: its description, target file and up to 22 further files) and LANG (a
// language). The catalogue reader converts its TARGVER records into device templates.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QeTextStore/MemoDb.h"
#include "QeTextStore/TextDb.h"

// One record type over fixed-layout records T, read through the field table.
template <typename T> class CRecDef : public CRecDefIntf {
public:
    void SetFieldTable(const MEMODB_REC* fields, int count, int firstCount)
    {
        m_memo.SetFieldTable(fields, count);
        SetFieldCount(count);
        SetFirstCount(firstCount);
    }
    void* GetRecord(int i) override { return i >= 0 && i < GetRecordCount() ? &m_records[i] : nullptr; }
    int SetRecordField(int field, const std::wstring& text) override
    {
        return m_memo.SetField(&m_current, sizeof m_current, field, text);
    }
    bool LoadRecord(int i) override
    {
        if (i < 0 || i >= GetRecordCount())
            return false;
        m_current = m_records[static_cast<std::size_t>(i)];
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

private:
    std::vector<T> m_records;
    T m_current{};
    CMemoDb m_memo;
};

struct DBDEFVER {
    wchar_t descr[30];
    std::int32_t id;
};
struct DBDEFTARG {
    wchar_t descr[30];
    wchar_t tar[260];
    wchar_t file[22][260];
};
struct DBDEFLANG {
    wchar_t descr[30];
    wchar_t dll[260];
    wchar_t err[260];
};

class CDbDefPrj : public CTextDb {
public:
    CRecDef<DBDEFVER> m_version;
    CRecDef<DBDEFTARG> m_targets;
    CRecDef<DBDEFLANG> m_languages;

protected:
    void InitRecords() override;
};
