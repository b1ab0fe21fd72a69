/*
 * Keeps a target record in host memory form and converts it to and from byte vectors.
 * CTargetStruct copies the record's raw bytes as they lie in memory, and CTargetRecord builds the
 * big-endian form on top by swapping the fields in a copy, never in the stored record. A macro
 * then stamps out one named class per record type. The two package headers at the end add checks
 * of tag and size, on which their content sizes depend.
 */
#pragma once
// A record of the target image held by value, with its little- and big-endian byte forms.
#include <algorithm>
#include <cstring>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeEmitter/EndiannessAgnostic.h"
#include "QeEmitter/TargetRecords.h"

template <typename T> class CTargetStruct : public CEndiannessAgnosticObject {
public:
    // T must be a plain, trivially copyable record, since it is filled and copied here as raw
    // bytes. Clearing the whole storage gives fields without initializers a defined value.
    CTargetStruct() { std::memset(&m_data, 0, sizeof(T)); }
    explicit CTargetStruct(const T& data) : m_data(data) {}
    CTargetStruct(const CTargetStruct&) = default;
    CTargetStruct& operator=(const CTargetStruct&) = default;
    ~CTargetStruct() override = default;

    void SetData(const T& data) { m_data = data; }
    operator T() const { return m_data; }
    const T& GetData() const { return m_data; }
    // Writes through this reference go straight into the record and show up in the next call that
    // produces bytes.
    T& GetData() { return m_data; }

    void GetLittleEndianData(std::vector<unsigned char>& data) const override
    {
        data.clear();
        // The memory image is taken as the little-endian form, which holds on a little-endian
        // host. Padding inside T is part of it.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&m_data);
        data.assign(bytes, bytes + sizeof(T));
    }
    // Reads exactly sizeof(T) bytes from the front; a shorter vector is a caller error and changes nothing.
    void SetLittleEndianData(const std::vector<unsigned char>& data) override
    {
        // The test comes before the copy because memcpy reads sizeof(T) bytes whatever the vector
        // holds. A longer vector is accepted: for a 16-byte record, the last 4 of 20 bytes are
        // ignored.
        if (data.size() < sizeof(T)) {
            ProgramError(__FILE__, __LINE__, L"record vector too short");
            return;
        }
        std::memcpy(&m_data, data.data(), sizeof(T));
    }

protected:
    // Held in host byte order; big-endian bytes exist only in the vectors and the local buffer of
    // the conversions.
    T m_data;
};

// The wrappers add the big-endian pair, driven by the record's field table.
template <typename T> class CTargetRecord : public CTargetStruct<T> {
public:
    using CTargetStruct<T>::CTargetStruct;

    void GetBigEndianData(std::vector<unsigned char>& data) const override
    {
        // This call also sizes the vector to sizeof(T), so the swap below has a whole record to
        // work on. A four-byte field 0x11223344 leaves here as 44 33 22 11 and becomes 11 22 33
        // 44. The "this->" is needed because the base class depends on T.
        this->GetLittleEndianData(data);
        qe::emitter::SwapFields<T>(data.data());
    }
    void SetBigEndianData(const std::vector<unsigned char>& data) override
    {
        if (data.size() < sizeof(T)) {
            ProgramError(__FILE__, __LINE__, L"record vector too short");
            return;
        }
        // The input is const, so the swap runs in a local buffer, and the record receives only
        // bytes already in host order.
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, data.data(), sizeof(T));
        qe::emitter::SwapFields<T>(bytes);
        std::memcpy(&this->m_data, bytes, sizeof(T));
    }
};

// Inherited constructors do not include the default one, and declaring a copy constructor
// suppresses the implicit one, so the macro has to declare it; it zeroes the record through the
// base. The macro is undefined after the list, so new records belong above that point. Their types
// need a field table for SwapFields too.
#define QE_TARGET_RECORD_CLASS(Name, Type)                                                                             \
    class Name : public CTargetRecord<Type> {                                                                          \
    public:                                                                                                            \
        using CTargetRecord<Type>::CTargetRecord;                                                                      \
        Name() = default;                                                                                              \
        Name(const Name&) = default;                                                                                   \
        Name& operator=(const Name&) = default;                                                                        \
        ~Name() override = default;                                                                                    \
    }

QE_TARGET_RECORD_CLASS(CTargetAddresses, _TARGETADDRS);
QE_TARGET_RECORD_CLASS(CTargetAddressesExtension, _TARGETEXT);
QE_TARGET_RECORD_CLASS(CFunctionRecord, _PLCIEC_FCNREC);
QE_TARGET_RECORD_CLASS(CDataBlockRecord, _DATABLOCKREC);
QE_TARGET_RECORD_CLASS(CDataBlockRecordExt, _DATABLOCKREC_EXT);
QE_TARGET_RECORD_CLASS(CTaskRecord, _PLCIEC_TASKDEF);
QE_TARGET_RECORD_CLASS(CTaskCtrlBits, _TASKCTRLBITS);
QE_TARGET_RECORD_CLASS(CCImgHeader, _CIMG_HEAD);
QE_TARGET_RECORD_CLASS(CCImgExtendedHeader, _CIMG_HEAD_EX);
QE_TARGET_RECORD_CLASS(CCImgInfoHeader, _CIMG_HEAD_INFO);
QE_TARGET_RECORD_CLASS(CCImgDataHeader, _CIMG_HEAD_DATA);
QE_TARGET_RECORD_CLASS(CCImgTaskHeader, _CIMG_TASK);
QE_TARGET_RECORD_CLASS(CCImgExtendedTaskHeader, _CIMG_TASK_EX);
QE_TARGET_RECORD_CLASS(CCImgExtendedTaskHeader_1, _CIMG_TASK_EX_1);
QE_TARGET_RECORD_CLASS(CDynamicAddresses, _DYNAMIC_ADDRESSES);
QE_TARGET_RECORD_CLASS(CCImgReallocTab, _CIMG_REALLOC_TAB);
QE_TARGET_RECORD_CLASS(CCImgReallocTabEx, _CIMG_REALLOC_TAB_EX);
QE_TARGET_RECORD_CLASS(CRecLinkMemo, _REC_LINK_MEMO);
QE_TARGET_RECORD_CLASS(CLinkOffs, _LINK_OFFS);
QE_TARGET_RECORD_CLASS(CPlcFileSignature, _PLCFILE_SIGNATURE);
QE_TARGET_RECORD_CLASS(CAuxCodeAreaHeader, _PLCFILE_AUXCODEAREA);
QE_TARGET_RECORD_CLASS(CTargetAddressesEx, _TARGETADDRS_EX);

#undef QE_TARGET_RECORD_CLASS

// The package headers check only what a header alone can show: the tag and a size that holds the header.
// The checksum covers the content too and is checked by the package classes.
class CCImgSourceHeader : public CTargetRecord<_CIMG_SOURCE_HEAD> {
public:
    using CTargetRecord<_CIMG_SOURCE_HEAD>::CTargetRecord;
    CCImgSourceHeader() = default;
    CCImgSourceHeader(const CCImgSourceHeader&) = default;
    CCImgSourceHeader& operator=(const CCImgSourceHeader&) = default;
    ~CCImgSourceHeader() override = default;

    // The size field counts header and content together, so a size equal to the header's is valid
    // and means empty content. A header fresh from the default constructor fails, as its size is
    // 0.
    bool IsValid() const { return m_data.Id == CIMG_SOURCE_HEAD_ID && m_data.size >= sizeof(_CIMG_SOURCE_HEAD); }
    // Without the IsValid test a size below the header's would wrap round to a huge unsigned
    // number. With a 32-byte header, for example, size 132 gives 100 and size 12 gives 0. As 0
    // also stands for empty content, ask IsValid to tell the two apart.
    unsigned long GetSourceCodeSize() const { return IsValid() ? m_data.size - sizeof(_CIMG_SOURCE_HEAD) : 0; }
};

class CCImgDebugSymbolsHeader : public CTargetRecord<_CIMG_DEBUG_SYMBOLS_HEAD> {
public:
    using CTargetRecord<_CIMG_DEBUG_SYMBOLS_HEAD>::CTargetRecord;
    CCImgDebugSymbolsHeader() = default;
    CCImgDebugSymbolsHeader(const CCImgDebugSymbolsHeader&) = default;
    CCImgDebugSymbolsHeader& operator=(const CCImgDebugSymbolsHeader&) = default;
    ~CCImgDebugSymbolsHeader() override = default;

    bool IsValid() const
    {
        return m_data.Id == CIMG_DEBUG_SYMBOLS_HEAD_ID && m_data.size >= sizeof(_CIMG_DEBUG_SYMBOLS_HEAD);
    }
    // Follows the same rule as the source header: the subtraction runs only once the size is known
    // to cover the header.
    unsigned long GetDebugSymbolsSize() const { return IsValid() ? m_data.size - sizeof(_CIMG_DEBUG_SYMBOLS_HEAD) : 0; }
};
