#pragma once
// An image list of an HMI project: records mapping a range of an integer value (init to end, inclusive)
// to a bitmap; one default record may hold "*" as both limits. Numbers are read from the texts as leading
// decimal integers (blanks and a sign may lead; 0 without digits). Names compare exactly.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The project's bitmap names (only the presence of a name counts).
using BitmapNameMap = std::map<std::wstring, bool>;

class CPageImgListElem {
public:
    // The checks of the image list, reported with these codes (class 'V').
    static constexpr int BadDefaultRecord = 2561;
    static constexpr int BadRangeLimits = 2562;
    static constexpr int RangeLimitsReversed = 2564;
    static constexpr int OverlappingRanges = 2565;
    static constexpr int TwoDefaultRecords = 2566;
    static constexpr int TooFewRecords = 2567;
    static constexpr int UnknownBitmap = 2568;

    std::wstring m_init;
    std::wstring m_end;
    std::wstring m_bitmap;

    bool IsDefault() const { return m_init == L"*" && m_end == L"*"; }
    // The value of a limit; "*" is below every other value.
    static std::int32_t Value(const std::wstring& limit);
    // 0 or the first failing check's code.
    int Validate(const BitmapNameMap& bitmaps) const;
};

class CPageImgList {
public:
    CPageImgList() = default;
    virtual ~CPageImgList();
    CPageImgList(const CPageImgList&) = delete;
    CPageImgList& operator=(const CPageImgList&) = delete;

    void AddElem(const std::wstring& init, const std::wstring& end, const std::wstring& bitmap);
    // False when the index is not below the number of records.
    bool DeleteAt(std::uint16_t index);
    // Null out of range.
    CPageImgListElem* operator[](std::uint16_t index) const;
    // Null out of range; for lists longer than 16-bit indexes reach.
    CPageImgListElem* GetAt(std::size_t index) const
    {
        return index < m_records.size() ? m_records[index].get() : nullptr;
    }
    std::size_t GetElemNum() const { return m_records.size(); }
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }
    // The first record with "*" as both limits, or null.
    CPageImgListElem* GetDefault() const;
    // The other list's name and copies of its records; nothing for null.
    void Copy(const CPageImgList* other);
    void Reset();
    // By init (true) or end value; "*" first. Equal keys end reversed.
    void SortByVal(bool byInit);
    // By bitmap name, exactly. Equal keys end reversed.
    void SortByBmp();
    // 0 when sound, else the first problem's code; the out index names the failing record, or -1 for a
    // list too short, overlapping ranges and a second default record.
    int Validate(int& index, const BitmapNameMap& bitmaps) const;

private:
    std::wstring m_name;
    std::vector<std::unique_ptr<CPageImgListElem>> m_records;
};
