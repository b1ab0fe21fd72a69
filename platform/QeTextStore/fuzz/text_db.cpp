// The keyword text database of target definition files: lines of registered and unknown keywords.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QeFuzz/FuzzSupport.h"
#include "QeTextStore/TextDb.h"
#include "os/Utf8.h"

namespace {
struct Target {
    wchar_t descr[30];
    wchar_t file[260];
    std::int32_t version;
    bool flag;
};
// The order of the entries is the order of the words on a line: the first word after the keyword
// goes to descr, the fourth to flag.
const MEMODB_REC kFields[] = {{L"descr", MEMODB_STRING, 30, offsetof(Target, descr)},
                              {L"file", MEMODB_STRING, 260, offsetof(Target, file)},
                              {L"version", MEMODB_INTEGER, 0, offsetof(Target, version)},
                              {L"flag", MEMODB_INTEGER, 0, offsetof(Target, flag)}};

class Records : public CRecDefIntf {
public:
    Records()
    {
        m_memo.SetFieldTable(kFields, 4);
        SetFieldCount(4);
        // Two to four words fill a record; version and flag stay zero when they are left out.
        SetFirstCount(2);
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
    int GetRecordCount() override { return int(m_records.size()); }
    // There is no record limit here, unlike in CRecDef, so the size of the input is what bounds
    // the table.
    void AppendRecord() override { m_records.push_back(m_current); }
    void ClearRecord() override { std::memset(static_cast<void*>(&m_current), 0, sizeof m_current); }
    std::wstring GetRecordFieldName(std::uint16_t field) override { return m_memo.FieldName(field); }

private:
    std::vector<Target> m_records;
    Target m_current{};
    CMemoDb m_memo;
};

class Database : public CTextDb {
public:
    // Two types with the same layout but separate tables, so the keyword lookup has a real choice
    // to make.
    Records target, lang;

protected:
    void InitRecords() override
    {
        SetCommentPrefix(L";");
        // The quote in the list turns on quoted words, which the default separators leave off.
        SetSeparators(L"\t \"");
        target.SetKeyword(L"TARGVER");
        AddRecordType(&target);
        lang.SetKeyword(L"LANG");
        AddRecordType(&lang);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A nine-byte line such as "LANG a b" with its newline creates a record of over 1160 bytes, so
    // 256 KiB can already grow to about 29,000 records or 34 MB.
    if (size > 256 * 1024)
        return 0;
    // A new database for each input, so no records carry over from one run to the next.
    Database db;
    try {
        // Going through a real file also exercises the reading and decoding of the bytes, not only
        // the line parser.
        db.Load(qe::WideFromPath(qefuzz::WriteFile("targets.txt", qefuzz::Bytes(data, size))));
    } catch (CTextDbException* e) {
        delete e;
    }
    return 0;
}
