/*
 * Checks that the record wrappers turn target records into bytes and back in both byte orders. A
 * typed test fills each record with a byte pattern and sends it through both forms and through
 * copies, while the plain tests pin down sizes, chosen bytes, header validity and the handling of
 * short input. The round trip alone would accept a field that is never reversed, so the tests with
 * literal bytes are needed beside it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "QeEmitter/TargetStruct.h"
#include "RecordWrappers.h"

namespace {

template <typename W> struct WrapperCase {
    using Wrapper = W;
};

// Every wrapper: the little-endian form is the record's own bytes, the big-endian form reads back to the
// same record, and reversing twice gives the little-endian form again.
template <typename C> class TargetRecordRoundTrip : public ::testing::Test {};
TYPED_TEST_SUITE(TargetRecordRoundTrip, AllRecordWrappers);

// Fills the record byte by byte, so no member is left out. Byte i is 0x11 + 7 * i cut to eight
// bits: 0x11, 0x18, up to 0xFF at i = 34, then 0x06. As 7 is odd, values repeat only after 256
// bytes, more than the longest record has.
template <typename W> auto PatternRecord()
{
    using T = decltype(std::declval<W>().GetData());
    using R = std::remove_cvref_t<T>;
    R record;
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (size_t i = 0; i < sizeof(R); ++i)
        bytes[i] = static_cast<unsigned char>(0x11 + 7 * i);
    return record;
}

TYPED_TEST(TargetRecordRoundTrip, BothByteOrders)
{
    using W = TypeParam;
    auto record = PatternRecord<W>();
    W wrapper;
    wrapper.SetData(record);

    // The vectors start with unrelated content, so the size checks prove that the old bytes are
    // replaced and not appended to.
    std::vector<unsigned char> little{1, 2, 3};
    wrapper.GetLittleEndianData(little);
    ASSERT_EQ(little.size(), sizeof(record));
    EXPECT_EQ(0, std::memcmp(little.data(), &record, sizeof(record)));

    std::vector<unsigned char> big{9};
    wrapper.GetBigEndianData(big);
    ASSERT_EQ(big.size(), sizeof(record));

    W fromBig;
    fromBig.SetBigEndianData(big);
    auto back = static_cast<decltype(record)>(fromBig);
    EXPECT_EQ(0, std::memcmp(&back, &record, sizeof(record)));

    W fromLittle;
    fromLittle.SetLittleEndianData(little);
    back = fromLittle;
    EXPECT_EQ(0, std::memcmp(&back, &record, sizeof(record)));

    // Copies carry the record.
    W copy(fromBig);
    W assigned;
    assigned = copy;
    back = assigned;
    EXPECT_EQ(0, std::memcmp(&back, &record, sizeof(record)));
}

TEST(TargetRecords, SizesOnTheWire)
{
    // The order of the data model; _DATABLOCKREC is 14 bytes on the wire (the target table steps by 14).
    const size_t sizes[] = {sizeof(_PLCFILE_SIGNATURE),   sizeof(_TARGETADDRS),
                            sizeof(_TARGETEXT),           sizeof(_TARGETADDRS_EX),
                            sizeof(_TASKCTRLBITS),        sizeof(_CIMG_HEAD),
                            sizeof(_CIMG_HEAD_EX),        sizeof(_CIMG_TASK),
                            sizeof(_CIMG_TASK_EX),        sizeof(_CIMG_TASK_EX_1),
                            sizeof(_CIMG_HEAD_INFO),      sizeof(_CIMG_HEAD_DATA),
                            sizeof(_CIMG_SOURCE_HEAD),    sizeof(_CIMG_DEBUG_SYMBOLS_HEAD),
                            sizeof(_PLCFILE_AUXCODEAREA), sizeof(_DATABLOCKREC_EXT),
                            sizeof(_PLCIEC_FCNREC),       sizeof(_PLCIEC_TASKDEF),
                            sizeof(_DATABLOCKREC),        sizeof(_DYNAMIC_ADDRESSES),
                            sizeof(_CIMG_REALLOC_TAB),    sizeof(_CIMG_REALLOC_TAB_EX),
                            sizeof(_REC_LINK_MEMO),       sizeof(_LINK_OFFS)};
    // Each position belongs to the same position in the list above, so a new record needs an entry
    // in both. A failure names the index counted from zero: record 18 is _DATABLOCKREC with 14
    // bytes.
    const size_t expected[] = {10, 60, 64, 124, 200, 32, 64, 16, 32, 48, 32, 32,
                               32, 32, 16, 16,  36,  44, 14, 32, 28, 36, 8,  4};
    // Fatal, because the loop uses the length of sizes to index expected.
    ASSERT_EQ(std::size(sizes), std::size(expected));
    for (size_t i = 0; i < std::size(sizes); ++i)
        EXPECT_EQ(sizes[i], expected[i]) << "record " << i;
}

TEST(TargetRecords, SourceHeaderBigEndianStartsWith5352)
{
    _CIMG_SOURCE_HEAD head{};
    head.Id = CIMG_SOURCE_HEAD_ID;
    head.appId = 0x01020304;
    head.size = 0x40;
    CCImgSourceHeader wrapper(head);
    std::vector<unsigned char> little, big;
    wrapper.GetLittleEndianData(little);
    wrapper.GetBigEndianData(big);
    // Id is 0x5352, so its low byte 0x52 comes first in the little-endian form and second in the
    // big-endian one.
    EXPECT_EQ(little[0], 0x52);
    EXPECT_EQ(little[1], 0x53);
    EXPECT_EQ(big[0], 0x53);
    EXPECT_EQ(big[1], 0x52);
    EXPECT_EQ((std::vector<unsigned char>(big.begin() + 4, big.begin() + 8)), (std::vector<unsigned char>{1, 2, 3, 4}));

    CCImgSourceHeader back;
    back.SetBigEndianData(big);
    EXPECT_EQ(back.GetData().Id, 0x5352);
    EXPECT_TRUE(back.IsValid());
    // The size field counts the 32-byte header too: 0x40 - 0x20 leaves 0x20 bytes of source.
    EXPECT_EQ(back.GetSourceCodeSize(), 0x20u);
}

TEST(TargetRecords, BigEndianReversesFieldsButNotCharacters)
{
    // _CIMG_HEAD has 32-bit fields at odd-looking offsets; _PLCIEC_FCNREC holds characters.
    _CIMG_HEAD head{};
    head.Id = CIMG_HEAD_ID;
    head.targId = 0xA1A2A3A4;
    head.numTask = 0x0102;
    std::vector<unsigned char> big;
    CCImgHeader(head).GetBigEndianData(big);
    EXPECT_EQ(big[0], 0x57);
    EXPECT_EQ(big[1], 0x50);
    EXPECT_EQ((std::vector<unsigned char>(big.begin() + 2, big.begin() + 6)),
              (std::vector<unsigned char>{0xA1, 0xA2, 0xA3, 0xA4}));
    EXPECT_EQ(big[30], 0x01);
    EXPECT_EQ(big[31], 0x02);

    _PLCIEC_FCNREC fcn{};
    // The record was zeroed, so zeros follow the ten characters, and reading the bytes back as a C
    // string ends there.
    std::strcpy(fcn.name, "SQRT_LREAL");
    fcn.address = 0x11223344;
    CFunctionRecord(fcn).GetBigEndianData(big);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(big.data())), "SQRT_LREAL");
    EXPECT_EQ(big[32], 0x11);
    EXPECT_EQ(big[35], 0x44);

    _DATABLOCKREC_EXT block{};
    block.img = 1;
    block.kind = DBKIND_HANDLE;
    block.id = 0x1234;
    // As a 16-bit number -2 is 0xFFFE, which gives 0xFF at byte 12 and 0xFE at byte 13.
    block.elemSize = -2;
    block.access = DBACCESS_READWRITE;
    block.flags = DBFLAG_RETAINED;
    CDataBlockRecordExt(block).GetBigEndianData(big);
    EXPECT_EQ((std::vector<unsigned char>(big.begin(), big.begin() + 4)),
              (std::vector<unsigned char>{1, 100, 0x12, 0x34}));
    EXPECT_EQ(big[12], 0xFF);
    EXPECT_EQ(big[13], 0xFE);
    EXPECT_EQ(big[14], 3);
    EXPECT_EQ(big[15], 2);
}

TEST(TargetRecords, PackageHeaderValidity)
{
    _CIMG_DEBUG_SYMBOLS_HEAD head{};
    head.Id = CIMG_DEBUG_SYMBOLS_HEAD_ID;
    // One byte less than the header itself, so no valid package can have this size. With 132 the
    // header's 32 bytes leave 100 for the symbols.
    head.size = 31;
    EXPECT_FALSE(CCImgDebugSymbolsHeader(head).IsValid());
    head.size = 132;
    EXPECT_TRUE(CCImgDebugSymbolsHeader(head).IsValid());
    EXPECT_EQ(CCImgDebugSymbolsHeader(head).GetDebugSymbolsSize(), 100u);
    // A good size is not enough: the Id of the other package kind is refused, and so is a header
    // that was never filled.
    head.Id = CIMG_SOURCE_HEAD_ID;
    EXPECT_FALSE(CCImgDebugSymbolsHeader(head).IsValid());
    EXPECT_FALSE(CCImgSourceHeader().IsValid());
}

TEST(TargetRecords, ShortVectorLeavesRecordUnchanged)
{
    _LINK_OFFS offs{0x12345678};
    CLinkOffs wrapper(offs);
    // The count is shared by the whole program, so the test compares with its value from before.
    // Two bytes and no bytes are both fewer than the four needed, and each call adds one error.
    const unsigned before = qe::ProgramErrorCount();
    wrapper.SetBigEndianData({1, 2});
    wrapper.SetLittleEndianData({});
    EXPECT_EQ(wrapper.GetData().offs, 0x12345678u);
    EXPECT_EQ(qe::ProgramErrorCount(), before + 2); // a caller error, reported
}

} // namespace
