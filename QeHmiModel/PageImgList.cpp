/*
 * Holds the records of an image list, sorts them and checks that they form a consistent mapping
 * from values to bitmaps. The limits stay texts and are turned into numbers by
 * CPageImgListElem::Value where they are compared, so AddElem accepts any text and a bad limit
 * shows up only in Validate.
 */
#include "QeHmiModel/PageImgList.h"

#include <climits>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/ResourceLists.h"

std::int32_t CPageImgListElem::Value(const std::wstring& limit)
{
    return limit == L"*" ? INT32_MIN : qe::xml::LeadingInt(limit);
}

// The order of the tests decides the code: an empty init with "*" as end is a bad default record,
// not a bad limit. "10" to "5" is reversed, "5" to "5" is allowed, and a default record needs a
// known bitmap too.
int CPageImgListElem::Validate(const BitmapNameMap& bitmaps) const
{
    if ((m_init == L"*") != (m_end == L"*"))
        return BadDefaultRecord;
    if (m_init.empty() || m_end.empty())
        return BadRangeLimits;
    if (m_init != L"*" && Value(m_end) < Value(m_init))
        return RangeLimitsReversed;
    if (!bitmaps.count(m_bitmap))
        return UnknownBitmap;
    return 0;
}

CPageImgList::~CPageImgList()
{
    Reset();
}

void CPageImgList::AddElem(const std::wstring& init, const std::wstring& end, const std::wstring& bitmap)
{
    m_records.push_back(std::make_unique<CPageImgListElem>(CPageImgListElem{init, end, bitmap}));
}

bool CPageImgList::DeleteAt(std::uint16_t index)
{
    if (index >= m_records.size())
        return false;
    m_records.erase(m_records.begin() + index);
    return true;
}

// The 16-bit parameter wraps a larger index, so 65536 arrives as 0; GetAt takes the full range.
CPageImgListElem* CPageImgList::operator[](std::uint16_t index) const
{
    return index < m_records.size() ? m_records[index].get() : nullptr;
}

CPageImgListElem* CPageImgList::GetDefault() const
{
    for (const auto& record : m_records)
        if (record->IsDefault())
            return record.get();
    return nullptr;
}

void CPageImgList::Copy(const CPageImgList* other)
{
    if (!other || other == this)
        return;
    // Reset removes the records but not the name, which is therefore replaced separately.
    Reset();
    m_name = other->m_name;
    for (const auto& record : other->m_records)
        m_records.push_back(std::make_unique<CPageImgListElem>(*record));
}

void CPageImgList::Reset()
{
    while (!m_records.empty())
        m_records.pop_back();
}

void CPageImgList::SortByVal(bool byInit)
{
    // Compares numbers, not texts, so "9" comes before "10".
    qe::hmi::SortLaterFirst(m_records, [byInit](const auto& a, const auto& b) {
        return byInit ? CPageImgListElem::Value(a->m_init) < CPageImgListElem::Value(b->m_init)
                      : CPageImgListElem::Value(a->m_end) < CPageImgListElem::Value(b->m_end);
    });
}

void CPageImgList::SortByBmp()
{
    qe::hmi::SortLaterFirst(m_records, [](const auto& a, const auto& b) { return a->m_bitmap < b->m_bitmap; });
}

int CPageImgList::Validate(int& index, const BitmapNameMap& bitmaps) const
{
    index = -1;
    if (m_records.size() < 2)
        return CPageImgListElem::TooFewRecords;
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (const int code = m_records[i]->Validate(bitmaps)) {
            index = int(i);
            return code;
        }
    // Pairs are compared only after each record has passed alone, so "*" as init now implies "*"
    // as end. Gaps between ranges are accepted, and so is a list without a default record.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const CPageImgListElem& a = *m_records[i];
        const bool defaultA = a.m_init == L"*";
        for (std::size_t j = i + 1; j < m_records.size(); ++j) {
            const CPageImgListElem& b = *m_records[j];
            const bool defaultB = b.m_init == L"*";
            if (defaultA && defaultB)
                return CPageImgListElem::TwoDefaultRecords;
            // Both limits belong to the range: 0 to 10 and 10 to 20 overlap at 10, while 0 to 9
            // and 10 to 20 do not. A default record is left out, as it overlaps nothing.
            if (!defaultA && !defaultB && CPageImgListElem::Value(b.m_end) >= CPageImgListElem::Value(a.m_init) &&
                CPageImgListElem::Value(a.m_end) >= CPageImgListElem::Value(b.m_init))
                return CPageImgListElem::OverlappingRanges;
        }
    }
    return 0;
}
