// The big-endian form of every record checked against a field list written independently of the
// conversion's own table: each named member reversed where it lies, characters and bytes left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "QeEmitter/TargetStruct.h"
#include "RecordWrappers.h"

namespace {

// One member as a byte range plus the width at which it is reversed. The size must be a multiple
// of the width. In _PLCIEC_FCNREC the name is {0, 32, 1} and stays as it is, while the address is
// {32, 4, 4} and is turned round as a whole.
struct Field {
    std::size_t offset;
    std::size_t size;  // bytes of the member (all elements)
    std::size_t width; // bytes of one element
};

// For members that are arrays of numbers: each element is reversed by itself and the elements keep
// their order. SCALAR on such a member would give the whole array as one width and turn the
// element order round too.
#define ARRAY_FIELD(T, m)                                                                                              \
    Field                                                                                                              \
    {                                                                                                                  \
        offsetof(T, m), sizeof(T::m), sizeof(T::m[0])                                                                  \
    }

// Declared without a body, so a record type in the wrapper list that has no field list stops the
// build instead of going unchecked.
template <typename T> struct Fields;

// Makes the specialization for one record. The list is variadic because records have different
// numbers of members, and the closing semicolon comes from the place of use.
#define RECORD_FIELDS(T, ...)                                                                                          \
    template <> struct Fields<T> {                                                                                     \
        static std::vector<Field> Get() { return {__VA_ARGS__}; }                                                      \
    }

// For a scalar member std::extent_v is 0; these spell the width out.
#define SCALAR(T, m)                                                                                                   \
    Field                                                                                                              \
    {                                                                                                                  \
        offsetof(T, m), sizeof(T::m), sizeof(T::m)                                                                     \
    }
// A width of 1 makes the reversal of each element a no-op, whatever the element type is. It serves
// for text and for the filler members called zero.
#define CHARS(T, m)                                                                                                    \
    Field                                                                                                              \
    {                                                                                                                  \
        offsetof(T, m), sizeof(T::m), 1                                                                                \
    }

// The order of entries does not matter to the test, since each offset comes from offsetof. A
// member added to a record must be added to its list as well, or the coverage check finds its
// bytes uncovered.
RECORD_FIELDS(_TARGETADDRS, SCALAR(_TARGETADDRS, targId), SCALAR(_TARGETADDRS, memoId), SCALAR(_TARGETADDRS, addrCode),
              SCALAR(_TARGETADDRS, addrAutoVar), SCALAR(_TARGETADDRS, addrBitVar), SCALAR(_TARGETADDRS, addrRitVar),
              SCALAR(_TARGETADDRS, addrDataBlockTab), SCALAR(_TARGETADDRS, addrFunctionTab),
              SCALAR(_TARGETADDRS, numDataBlockRec), SCALAR(_TARGETADDRS, numFunctionRec),
              SCALAR(_TARGETADDRS, dimCode), SCALAR(_TARGETADDRS, dimData), SCALAR(_TARGETADDRS, dimDataBit),
              SCALAR(_TARGETADDRS, dimRitData), SCALAR(_TARGETADDRS, dimDebug));
RECORD_FIELDS(_TARGETEXT, SCALAR(_TARGETEXT, addrCode1), SCALAR(_TARGETEXT, addrCode2),
              SCALAR(_TARGETEXT, addrTaskCtrlBits), SCALAR(_TARGETEXT, addrDebug), SCALAR(_TARGETEXT, addrTrace),
              SCALAR(_TARGETEXT, dimTrace), SCALAR(_TARGETEXT, dimCodeNoSwap), SCALAR(_TARGETEXT, addrCodeNoSwap),
              SCALAR(_TARGETEXT, addrFunctionTable), ARRAY_FIELD(_TARGETEXT, reserved1), SCALAR(_TARGETEXT, extOptions),
              SCALAR(_TARGETEXT, addrTaskTab), SCALAR(_TARGETEXT, numTask), SCALAR(_TARGETEXT, reserved2));
// The array sits between two scalars, so a wrong element width would change only the middle of the
// expected bytes, while the coverage check would still pass.
RECORD_FIELDS(_TASKCTRLBITS, SCALAR(_TASKCTRLBITS, modId), ARRAY_FIELD(_TASKCTRLBITS, taskBits),
              SCALAR(_TASKCTRLBITS, allocationInfo));
// The records are packed: Id takes bytes 0 and 1, and targId starts at byte 2, not at a multiple
// of four. Padding would appear here as uncovered bytes.
RECORD_FIELDS(_CIMG_HEAD, SCALAR(_CIMG_HEAD, Id), SCALAR(_CIMG_HEAD, targId), SCALAR(_CIMG_HEAD, memoId),
              SCALAR(_CIMG_HEAD, modId), SCALAR(_CIMG_HEAD, fileSize), SCALAR(_CIMG_HEAD, codeSize),
              SCALAR(_CIMG_HEAD, codeOffs), SCALAR(_CIMG_HEAD, initCodeOffs), SCALAR(_CIMG_HEAD, numTask));
RECORD_FIELDS(_CIMG_HEAD_EX, SCALAR(_CIMG_HEAD_EX, Id), SCALAR(_CIMG_HEAD_EX, numTask), SCALAR(_CIMG_HEAD_EX, targId),
              SCALAR(_CIMG_HEAD_EX, memoId), SCALAR(_CIMG_HEAD_EX, modId), SCALAR(_CIMG_HEAD_EX, fileSize),
              SCALAR(_CIMG_HEAD_EX, codeSize), SCALAR(_CIMG_HEAD_EX, codeOffs), SCALAR(_CIMG_HEAD_EX, initCodeOffs),
              SCALAR(_CIMG_HEAD_EX, chksum), SCALAR(_CIMG_HEAD_EX, execAddr), SCALAR(_CIMG_HEAD_EX, reallocOffs),
              SCALAR(_CIMG_HEAD_EX, sourceOffs), SCALAR(_CIMG_HEAD_EX, retDataSignature),
              SCALAR(_CIMG_HEAD_EX, retDataInitCodeOffs), SCALAR(_CIMG_HEAD_EX, vtblsInitCodeOffs),
              SCALAR(_CIMG_HEAD_EX, spare));
RECORD_FIELDS(_CIMG_TASK, SCALAR(_CIMG_TASK, Id), SCALAR(_CIMG_TASK, taskId), SCALAR(_CIMG_TASK, offTask),
              SCALAR(_CIMG_TASK, offInp), SCALAR(_CIMG_TASK, offOut));
RECORD_FIELDS(_CIMG_TASK_EX, SCALAR(_CIMG_TASK_EX, Id), SCALAR(_CIMG_TASK_EX, taskId), SCALAR(_CIMG_TASK_EX, offTask),
              SCALAR(_CIMG_TASK_EX, offInp), SCALAR(_CIMG_TASK_EX, offOut), SCALAR(_CIMG_TASK_EX, offInit),
              SCALAR(_CIMG_TASK_EX, adrLine), SCALAR(_CIMG_TASK_EX, adrProgName), SCALAR(_CIMG_TASK_EX, exePeriod));
// Here spare is an array and is reversed element by element, whereas the spare of _CIMG_HEAD_EX is
// a single number.
RECORD_FIELDS(_CIMG_TASK_EX_1, SCALAR(_CIMG_TASK_EX_1, Id), SCALAR(_CIMG_TASK_EX_1, taskId),
              SCALAR(_CIMG_TASK_EX_1, offTask), SCALAR(_CIMG_TASK_EX_1, offInp), SCALAR(_CIMG_TASK_EX_1, offOut),
              SCALAR(_CIMG_TASK_EX_1, offInit), SCALAR(_CIMG_TASK_EX_1, adrLine), SCALAR(_CIMG_TASK_EX_1, adrProgName),
              SCALAR(_CIMG_TASK_EX_1, exePeriod), SCALAR(_CIMG_TASK_EX_1, numPOUs), SCALAR(_CIMG_TASK_EX_1, spareW),
              SCALAR(_CIMG_TASK_EX_1, pouControlBlock), ARRAY_FIELD(_CIMG_TASK_EX_1, spare));
// Text, numbers and filler in one record: strApp and zero must come through unchanged while the
// members between them are reversed.
RECORD_FIELDS(_CIMG_HEAD_INFO, SCALAR(_CIMG_HEAD_INFO, Id), CHARS(_CIMG_HEAD_INFO, strApp),
              SCALAR(_CIMG_HEAD_INFO, appVer1), SCALAR(_CIMG_HEAD_INFO, appVer2), SCALAR(_CIMG_HEAD_INFO, spare32),
              CHARS(_CIMG_HEAD_INFO, zero));
RECORD_FIELDS(_CIMG_HEAD_DATA, SCALAR(_CIMG_HEAD_DATA, Id), SCALAR(_CIMG_HEAD_DATA, spare),
              SCALAR(_CIMG_HEAD_DATA, dataAreaSize), CHARS(_CIMG_HEAD_DATA, zero));
RECORD_FIELDS(_CIMG_SOURCE_HEAD, SCALAR(_CIMG_SOURCE_HEAD, Id), SCALAR(_CIMG_SOURCE_HEAD, spare),
              SCALAR(_CIMG_SOURCE_HEAD, appId), SCALAR(_CIMG_SOURCE_HEAD, size), SCALAR(_CIMG_SOURCE_HEAD, chksum),
              CHARS(_CIMG_SOURCE_HEAD, zero));
RECORD_FIELDS(_CIMG_DEBUG_SYMBOLS_HEAD, SCALAR(_CIMG_DEBUG_SYMBOLS_HEAD, Id), SCALAR(_CIMG_DEBUG_SYMBOLS_HEAD, spare),
              SCALAR(_CIMG_DEBUG_SYMBOLS_HEAD, appId), SCALAR(_CIMG_DEBUG_SYMBOLS_HEAD, size),
              SCALAR(_CIMG_DEBUG_SYMBOLS_HEAD, chksum), CHARS(_CIMG_DEBUG_SYMBOLS_HEAD, zero));
RECORD_FIELDS(_PLCFILE_SIGNATURE, CHARS(_PLCFILE_SIGNATURE, fileId), SCALAR(_PLCFILE_SIGNATURE, ver1),
              SCALAR(_PLCFILE_SIGNATURE, ver2), SCALAR(_PLCFILE_SIGNATURE, nextAreaOffs));
RECORD_FIELDS(_PLCFILE_AUXCODEAREA, CHARS(_PLCFILE_AUXCODEAREA, Id), SCALAR(_PLCFILE_AUXCODEAREA, loadAddr),
              SCALAR(_PLCFILE_AUXCODEAREA, loadSize), SCALAR(_PLCFILE_AUXCODEAREA, nextAreaOffs));
// img, kind, access and flags are one byte each, so SCALAR gives them width 1 and they stay as
// they are. Only id, address, numElems and elemSize change.
RECORD_FIELDS(_DATABLOCKREC_EXT, SCALAR(_DATABLOCKREC_EXT, img), SCALAR(_DATABLOCKREC_EXT, kind),
              SCALAR(_DATABLOCKREC_EXT, id), SCALAR(_DATABLOCKREC_EXT, address), SCALAR(_DATABLOCKREC_EXT, numElems),
              SCALAR(_DATABLOCKREC_EXT, elemSize), SCALAR(_DATABLOCKREC_EXT, access), SCALAR(_DATABLOCKREC_EXT, flags));
// With 14 bytes the record is no multiple of four. If it were padded to 16, the two extra bytes
// would belong to no field and fail the coverage check.
RECORD_FIELDS(_DATABLOCKREC, SCALAR(_DATABLOCKREC, id), SCALAR(_DATABLOCKREC, kind), SCALAR(_DATABLOCKREC, attr),
              SCALAR(_DATABLOCKREC, address), SCALAR(_DATABLOCKREC, numElems), SCALAR(_DATABLOCKREC, elemSize));
RECORD_FIELDS(_PLCIEC_FCNREC, CHARS(_PLCIEC_FCNREC, name), SCALAR(_PLCIEC_FCNREC, address));
RECORD_FIELDS(_PLCIEC_TASKDEF, SCALAR(_PLCIEC_TASKDEF, taskId), CHARS(_PLCIEC_TASKDEF, name),
              SCALAR(_PLCIEC_TASKDEF, flags), SCALAR(_PLCIEC_TASKDEF, period), SCALAR(_PLCIEC_TASKDEF, reserved));
RECORD_FIELDS(_DYNAMIC_ADDRESSES, ARRAY_FIELD(_DYNAMIC_ADDRESSES, words), SCALAR(_DYNAMIC_ADDRESSES, numFirst),
              SCALAR(_DYNAMIC_ADDRESSES, addrFirst), SCALAR(_DYNAMIC_ADDRESSES, numSecond),
              SCALAR(_DYNAMIC_ADDRESSES, addrSecond));
RECORD_FIELDS(_CIMG_REALLOC_TAB, SCALAR(_CIMG_REALLOC_TAB, Id), SCALAR(_CIMG_REALLOC_TAB, numAreas),
              SCALAR(_CIMG_REALLOC_TAB, numLinks), SCALAR(_CIMG_REALLOC_TAB, linksOffs),
              SCALAR(_CIMG_REALLOC_TAB, codeBase), SCALAR(_CIMG_REALLOC_TAB, dataBase),
              SCALAR(_CIMG_REALLOC_TAB, bitDataBase), SCALAR(_CIMG_REALLOC_TAB, retDataBase));
RECORD_FIELDS(_CIMG_REALLOC_TAB_EX, SCALAR(_CIMG_REALLOC_TAB_EX, Id), SCALAR(_CIMG_REALLOC_TAB_EX, numAreas),
              SCALAR(_CIMG_REALLOC_TAB_EX, numLinks), SCALAR(_CIMG_REALLOC_TAB_EX, linksOffs),
              SCALAR(_CIMG_REALLOC_TAB_EX, codeBase), SCALAR(_CIMG_REALLOC_TAB_EX, dataBase),
              SCALAR(_CIMG_REALLOC_TAB_EX, bitDataBase), SCALAR(_CIMG_REALLOC_TAB_EX, retDataBase),
              SCALAR(_CIMG_REALLOC_TAB_EX, auxDataBase), SCALAR(_CIMG_REALLOC_TAB_EX, functionTabBase));
RECORD_FIELDS(_REC_LINK_MEMO, SCALAR(_REC_LINK_MEMO, codeOffs), SCALAR(_REC_LINK_MEMO, area),
              SCALAR(_REC_LINK_MEMO, index));
// The smallest record: its single member covers all four bytes, so 01 02 03 04 becomes 04 03 02
// 01.
RECORD_FIELDS(_LINK_OFFS, SCALAR(_LINK_OFFS, offs));

// Composed from the two lists above, because this record holds a _TARGETADDRS followed by a
// _TARGETEXT as its member e. A change to either part is picked up here without a second list.
template <> struct Fields<_TARGETADDRS_EX> {
    static std::vector<Field> Get()
    {
        std::vector<Field> all = Fields<_TARGETADDRS>::Get();
        for (Field f : Fields<_TARGETEXT>::Get()) {
            // The offsets in the second list count from the start of _TARGETEXT and have to be
            // moved to where e begins. The first part takes 60 bytes, so addrCode1 goes from 0 to
            // 60, and the whole comes to 60 + 64 = 124 bytes.
            f.offset += offsetof(_TARGETADDRS_EX, e);
            all.push_back(f);
        }
        return all;
    }
};

// Holds no state; it exists so that the test below is instantiated once for each wrapper type.
template <typename W> class RecordFields : public ::testing::Test {};
TYPED_TEST_SUITE(RecordFields, AllRecordWrappers);

TYPED_TEST(RecordFields, BigEndianReversesEachNamedFieldWhereItLies)
{
    using W = TypeParam;
    using R = std::remove_cvref_t<decltype(std::declval<W>().GetData())>;
    // R is the plain record type, taken from what GetData returns with reference and const
    // removed. The field lists are keyed by the record and not by the wrapper.
    const std::vector<Field> fields = Fields<R>::Get();

    // The list covers the record without gaps or overlaps.
    std::vector<int> covered(sizeof(R), 0);
    // Counts how often each byte is claimed: 0 means a member is missing from the list or the
    // record has padding, 2 means that two entries overlap.
    for (const Field& f : fields)
        for (std::size_t i = f.offset; i < f.offset + f.size; ++i)
            ++covered[i];
    EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int c) { return c == 1; }));

    std::vector<unsigned char> little(sizeof(R));
    // Byte i gets the value i + 1. The longest record has 200 bytes, so the values run up to 200
    // without wrapping and no two bytes are equal; any byte that moves is therefore seen.
    for (std::size_t i = 0; i < little.size(); ++i)
        little[i] = static_cast<unsigned char>(1 + i);
    std::vector<unsigned char> expected = little;
    // Steps through a member one element at a time. A member of 4 bytes with width 2 turns 1 2 3 4
    // into 2 1 4 3; with width 4 it becomes 4 3 2 1.
    for (const Field& f : fields)
        for (std::size_t at = f.offset; at < f.offset + f.size; at += f.width)
            std::reverse(expected.begin() + long(at), expected.begin() + long(at + f.width));

    // The expected bytes were made without the wrapper, so this also catches an error that a round
    // trip would hide, such as a field that is left unreversed in both directions.
    W fromLittle;
    fromLittle.SetLittleEndianData(little);
    std::vector<unsigned char> big;
    fromLittle.GetBigEndianData(big);
    EXPECT_EQ(big, expected);

    // And back: the big-endian bytes read as the same record.
    W fromBig;
    // Starts from the expected bytes and not from big, so this direction is judged by itself even
    // if the comparison above has failed.
    fromBig.SetBigEndianData(expected);
    std::vector<unsigned char> again;
    fromBig.GetLittleEndianData(again);
    EXPECT_EQ(again, little);
}

} // namespace
