// What windows do with the values of their items: texts, truth values, VARIANTs, and writes to the target.
#include <bit>
#include <cstring>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeProjectCore/watch/WatchThread.h"
#include "QeProjectCore/watch/WatchValues.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcEnum.h"

namespace {
constexpr unsigned kIconError = 0x10, kIconInformation = 0x40;
// Tested as a bit of item.access; SetVarState and ForceVarValue both refuse an item that lacks it.
constexpr std::uint8_t kAccessWrite = 2;
constexpr unsigned kMsgValueDoesNotFit = 20117; // "The value %s does not fit the variable's type..."

// Pauses the watch thread and holds the communication lock; both end together on every path.
class WriteSession {
public:
    // The pause must come before the lock. The watch thread acknowledges a pause only at the start
    // of a cycle, and a cycle already running needs this same lock to finish, so holding it first
    // could keep the thread from ever reaching that point.
    WriteSession(CWatchManager& manager, CCommManager& comm) : m_manager(manager), m_comm(comm)
    {
        m_manager.PauseWatchThread();
        m_comm.Lock(L"CWatchManager write");
    }
    // Releases in reverse order, so the restarted thread does not find the lock still held by this
    // session.
    ~WriteSession()
    {
        m_comm.Unlock(L"CWatchManager write");
        m_manager.RestartWatchThread();
    }
    WriteSession(const WriteSession&) = delete;
    WriteSession& operator=(const WriteSession&) = delete;

private:
    CWatchManager& m_manager;
    CCommManager& m_comm;
};

// Copies at most four bytes into the low end of a zeroed word, so a short value has zero upper
// bits: bytes 34 12 with size 2 give 0x1234 on a little-endian host.
std::uint32_t LoadHost(const std::uint8_t* bytes, unsigned size)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, size > 4 ? 4 : size);
    return value;
}
} // namespace

bool CWatchManager::IsValidWatchFormat(int type, const wchar_t* format)
{
    return watch::IsValidWatchFormat(type, format ? format : L"");
}

// A held value wins over the live bytes. With neither, the text is empty and the number 0. The
// number is handed out through value only when the caller passes a pointer.
std::wstring CWatchManager::GetVarText(int index, double* value)
{
    WV_ITEM& item = Item(index);
    double number = 0;
    std::wstring text;
    // Live bytes also need m_manager; a held value is shown without it.
    if (item.held || (item.value && m_manager)) {
        if (item.d.type == TYVAR_STRING && !item.held) {
            // Only the item's own bytes: the record may hold no terminator.
            text = watch::FormatString(item.value, item.d.size, number);
        } else {
            number = item.held ? item.heldValue
                               : watch::ConvertValue(item.d.type, Comm(), item.value, item.d.bitNumber,
                                                     item.d.wholeValue, item.d.bitMask, item.d.size);
            // The number is cut to an integer for the enumeration lookup; a value that matches no
            // element falls through to the ordinary format.
            const CPlcVar* element =
                item.enumType ? item.enumType->FindElement(static_cast<long long>(number)) : nullptr;
            text = element ? element->GetName() : watch::FormatValue(item.d.type, item.format, number);
            // The formatter's "..." means there is no number to show, so the numeric result is
            // replaced by the marker as well and a caller cannot take it for a reading.
            if (!element && item.d.type != TYVAR_BOOL && text == L"...")
                number = watch::kNoValue;
        }
    }
    if (value)
        *value = number;
    return text;
}

// Answers false both for an item that is not a BOOL and for one with no value yet, so false alone
// does not prove that the variable is off.
bool CWatchManager::GetVarState(int index)
{
    WV_ITEM& item = Item(index);
    if (item.d.type != TYVAR_BOOL)
        return false;
    if (item.held)
        return item.heldValue != 0;
    if (!item.value)
        return false;
    // The load width is rounded down to 1, 2 or 4 bytes. A bit variable is then isolated by its
    // mask: bit 10 of a two-byte word tests 0x0400. The & 31 keeps the shift within the width of
    // the word.
    std::uint32_t raw = LoadHost(item.value, item.d.size >= 4 ? 4 : item.d.size >= 2 ? 2 : 1);
    if (!item.d.wholeValue)
        raw &= 1u << (item.d.bitNumber & 31);
    return raw != 0;
}

// An index outside the list, or an item without a read record, counts as having no error. The flag
// belongs to the record, so items that share a record report the same state.
bool CWatchManager::GetErrorState(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return false;
    const WV_ITEM& item = m_items[std::size_t(index)];
    if (item.recordIndex < 0 || item.recordIndex >= int(m_records.size()))
        return false;
    return m_records[std::size_t(item.recordIndex)].error != 0;
}

// A held number is first encoded into the byte layout of its type, so that held and live values
// run through the same conversion below. The result is true on every path; an item with no value
// gives an empty variant.
bool CWatchManager::GetVarVariant(int index, qe::Variant& variant)
{
    WV_ITEM& item = Item(index);
    std::uint8_t bytes[8] = {};
    if (item.held) {
        const double v = item.heldValue;
        if (item.d.type == TYVAR_REAL) {
            const float f = float(v);
            std::memcpy(bytes, &f, 4);
        } else if (item.d.type == TYVAR_LREAL) {
            std::memcpy(bytes, &v, 8);
        } else {
            // The detour through long long lets a negative number wrap to its two's complement
            // bits, -1 to 0xFFFFFFFF; converting a negative double straight to an unsigned type is
            // undefined.
            const std::uint32_t u = std::uint32_t(static_cast<long long>(v));
            std::memcpy(bytes, &u, 4);
        }
    } else if (item.value) {
        // A string copies nothing here because its text is taken from item.value directly further
        // down.
        std::memcpy(bytes, item.value, item.d.type == TYVAR_STRING ? 0 : std::min<std::size_t>(item.d.size, 8));
    } else {
        variant = qe::Variant();
        return true;
    }
    const double value = watch::ConvertValue(item.d.type, Comm(), bytes, item.d.bitNumber, true, 0, item.d.size);
    switch (item.d.type) {
    case TYVAR_BOOL: {
        const std::uint32_t raw = LoadHost(bytes, item.d.size >= 4 ? 4 : item.d.size >= 2 ? 2 : 1);
        const bool set = item.d.wholeValue ? raw != 0 : (raw >> (item.d.bitNumber & 31)) & 1u;
        variant = qe::Variant::FromBool(set);
        break;
    }
    case 2:
        variant = qe::Variant::FromInt(qe::VT_I1, static_cast<long long>(value));
        break;
    case 3:
    case 4:
        variant = qe::Variant::FromUInt(qe::VT_UI1, static_cast<unsigned long long>(value));
        break;
    case 5:
        variant = qe::Variant::FromInt(qe::VT_I2, static_cast<long long>(value));
        break;
    case 6:
    case 7:
        variant = qe::Variant::FromUInt(qe::VT_UI2, static_cast<unsigned long long>(value));
        break;
    case 9:
        variant = qe::Variant::FromInt(qe::VT_I4, static_cast<long long>(value));
        break;
    case 10:
    case 11:
        variant = qe::Variant::FromUInt(qe::VT_UI4, static_cast<unsigned long long>(value));
        break;
    case TYVAR_REAL:
        variant = qe::Variant::FromReal(qe::VT_R4, value);
        break;
    case TYVAR_LREAL:
        variant = qe::Variant::FromReal(qe::VT_R8, value);
        break;
    case TYVAR_STRING: {
        std::wstring text;
        // The last byte is kept for the terminator, so a string of size 81 yields at most 80
        // characters. Size 0 is handled apart, since subtracting 1 would wrap to a huge limit.
        const std::size_t limit = item.d.size ? item.d.size - 1u : 0u;
        for (std::size_t i = 0; !item.held && i < limit && item.value[i]; ++i)
            text += wchar_t(item.value[i]);
        variant = qe::Variant::FromText(text);
        break;
    }
    default:
        if (item.d.type <= 19)
            variant = qe::Variant();
        break;
    }
    return true;
}

// Works out where the item lives right now: the address, plus the pointer's content for an
// indirect item, plus each index times its stride. With address 1000 and indexes 3 and 2 at
// strides 4 and 40, the target is 1000 + 12 + 80 = 1092. The indexes are also left in
// item.d.indexValues, which ForceValue relies on. Callers hold a WriteSession.
bool CWatchManager::ReadIndexesAndPointer(CCommManager& comm, WV_ITEM& item, std::uint32_t& target)
{
    for (int k = 0; k < item.d.varIndexCount && k < 3; ++k) {
        WV_READ& index = item.index[k];
        std::uint8_t bytes[8] = {};
        if (!ReadRecord(comm, index, bytes, m_blockReads))
            return false;
        item.d.indexValues[k] = index.constant
                                    ? std::int32_t(index.constValue)
                                    : std::int32_t(watch::ConvertValue(index.type, &comm, bytes, index.bitNumber,
                                                                       index.wholeValue, index.bitMask, index.size));
    }
    std::uint32_t pointer = 0;
    // A null pointer is refused like a failed read; otherwise the write would land at the bare
    // offset.
    if (item.d.indirect && (!comm.ReadVar(&pointer, item.d.pointerAddress, 4, 1) || pointer == 0))
        return false;
    // Summed in 64 bits so that a large index times its stride does not overflow, and a negative
    // index moves the address down before the result is cut to 32 bits.
    std::int64_t offset = 0;
    for (int k = 0; k < item.d.varIndexCount && k < 3; ++k)
        offset += std::int64_t(item.d.indexValues[k]) * item.d.indexStrides[k];
    target = std::uint32_t(item.d.address + pointer + offset);
    return true;
}

// Changes only the bits in mask. The bits argument must already be shifted into position; whatever
// lies outside the mask is dropped in the fallback.
bool CWatchManager::WriteMasked(CCommManager& comm, std::uint32_t address, unsigned size, std::uint32_t mask,
                                std::uint32_t bits)
{
    if (size != 1 && size != 2 && size != 4)
        return false;
    if (comm.WriteMemoryBitMask(address, mask, std::uint8_t(size * 8), bits))
        return true;
    // A target without a masked write: read, change the bits, write back, all under the caller's lock.
    std::uint32_t word = 0;
    // The read and the write back must take the same route, either both converting or both raw, or
    // the mask would be applied to a differently ordered word.
    const bool converted = !m_blockReads;
    if (!(converted ? comm.ReadVar(&word, address, int(size), 1) : comm.ReadMemory(&word, address, size)))
        return false;
    // For example, word 0xF5 with mask 0xF0 and bits 0x30 becomes 0x35.
    word = (word & ~mask) | (bits & mask);
    return converted ? comm.WriteVar(&word, address, int(size), 1) : comm.WriteMemory(&word, address, size);
}

// Switches a BOOL without parsing any text. Items that are held, not writable or in a data block
// are refused before the target is touched.
bool CWatchManager::SetVarState(int index, bool state)
{
    WV_ITEM& item = Item(index);
    CCommManager* comm = Comm();
    if (item.d.type != TYVAR_BOOL || item.held || !(item.access & kAccessWrite) || item.d.dataBlock || !comm)
        return false;
    // The read-modify-write below uses a 16-bit word, so a larger size would run past it.
    if (item.d.size > 2) {
        ProgramError("WatchManager", __LINE__, L"a BOOL of more than 2 bytes cannot be switched");
        return false;
    }
    // Opened only after the checks, so a refused call does not disturb the watch thread. It spans
    // the address lookup, the read and the write, which keeps the watch thread out between them.
    WriteSession session(*this, *comm);
    std::uint32_t address = 0;
    if (!ReadIndexesAndPointer(*comm, item, address))
        return false;
    // A BOOL that fills its whole byte is written with the item's own true and false codes, with
    // no need to read first.
    if (item.d.wholeValue) {
        const std::uint8_t byte = state ? item.d.trueValue : item.d.falseValue;
        return comm->WriteMemory(&byte, address, 1);
    }
    const unsigned size = item.d.size ? item.d.size : 1;
    std::uint16_t word = 0;
    if (!comm->ReadMemory(&word, address, size))
        return false;
    const std::uint16_t bit = std::uint16_t(1u << (item.d.bitNumber & 15));
    // The neighbouring bits of the word are written back as they were read.
    word = state ? std::uint16_t(word | bit) : std::uint16_t(word & ~bit);
    return comm->WriteMemory(&word, address, size);
}

// Writes a BOOL or a masked bit field. It takes no lock itself: ForceVarValue opens the session
// and limits the size to four bytes, which the local buffer depends on.
bool CWatchManager::ForceBit(CCommManager& comm, WV_ITEM& item, double value)
{
    const bool on = value != 0;
    if (item.d.dataBlock) {
        std::uint8_t bytes[4] = {};
        if (item.d.wholeValue) {
            bytes[0] = on ? item.d.trueValue : item.d.falseValue;
            return comm.WriteDatablock(bytes, 1, 0, item.d.dataBlockDesc, item.d.locVar);
        }
        const unsigned size = item.d.size ? item.d.size : 1;
        // A data block is read whole, changed in the host word and written back, so that the other
        // bits survive.
        if (!comm.ReadDatablock(bytes, std::uint16_t(size), 0, item.d.dataBlockDesc, item.d.locVar))
            return false;
        std::uint32_t word = LoadHost(bytes, size);
        // A masked field takes the number itself, shifted into place: 5 at bit 4 with mask 0x70
        // gives 0x50. Without a mask only zero or nonzero matters.
        if (item.d.bitMask)
            word = (word & ~item.d.bitMask) |
                   ((std::uint32_t(static_cast<long long>(value)) << (item.d.bitNumber & 31)) & item.d.bitMask);
        else
            word = on ? word | (1u << (item.d.bitNumber & 31)) : word & ~(1u << (item.d.bitNumber & 31));
        std::memcpy(bytes, &word, size);
        return comm.WriteDatablock(bytes, std::uint16_t(size), 0, item.d.dataBlockDesc, item.d.locVar);
    }
    std::uint32_t address = 0;
    if (!ReadIndexesAndPointer(comm, item, address))
        return false;
    if (item.d.wholeValue && !item.d.bitMask) {
        const std::uint8_t byte = on ? item.d.trueValue : item.d.falseValue;
        return comm.WriteMemory(&byte, address, 1);
    }
    if (item.d.bitMask)
        return WriteMasked(comm, address, item.d.size, item.d.bitMask,
                           std::uint32_t(static_cast<long long>(value)) << (item.d.bitNumber & 31));
    return comm.WriteMemoryBit(on ? 1 : 0, address, item.d.size ? item.d.size : 1, std::uint8_t(item.d.bitNumber));
}

// Encodes the literal in the layout of the item's type, then picks one of four routes: function
// access, data block, converted write or raw write. The caller has already checked that the
// literal fits and holds the session.
bool CWatchManager::ForceValue(CCommManager& comm, WV_ITEM& item, const CPlcLiteral& literal)
{
    const std::size_t size = item.d.type == TYVAR_STRING ? item.d.size : 8;
    // At least eight zero bytes, so the fixed 4- and 8-byte copies stay inside the buffer for
    // small items, and a short string is padded with zeros.
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(size, 8), 0);
    if (item.d.type == TYVAR_REAL) {
        const float f = comm.ConvertFloat(float(literal.value));
        std::memcpy(buffer.data(), &f, 4);
    } else if (item.d.type == TYVAR_LREAL) {
        std::memcpy(buffer.data(), &literal.value, 8);
    } else if (item.d.type == TYVAR_STRING) {
        // Stops one byte early to leave a terminating zero; a character above 255 has no
        // single-byte form and becomes a question mark.
        for (std::size_t i = 0; i + 1 < size && i < literal.text.size(); ++i)
            buffer[i] = literal.text[i] < 256 ? std::uint8_t(literal.text[i]) : std::uint8_t('?');
    } else if (item.d.size > 4) {
        // LINT, ULINT, LWORD: all eight bytes (an unsigned value above the signed range keeps its bits).
        const std::uint64_t u = literal.value >= 9223372036854775808.0
                                    ? std::uint64_t(literal.value)
                                    : std::uint64_t(static_cast<long long>(literal.value));
        std::memcpy(buffer.data(), &u, 8);
    } else {
        // The item's low bytes are the ones sent later: -2 becomes 0xFFFFFFFE, and an INT writes
        // just FE FF on a little-endian host.
        const std::uint32_t u = std::uint32_t(static_cast<long long>(literal.value));
        std::memcpy(buffer.data(), &u, 4);
    }
    // Here the item's address holds a base pointer, and WriteVariable takes the indexes one by one
    // instead of a finished address.
    if (item.d.funcAccess) {
        std::uint32_t base = 0;
        if (!comm.ReadVar(&base, item.d.address, 4, 1))
            return false;
        std::uint32_t unused = 0;
        WV_ITEM copy;
        copy.d = item.d;
        copy.d.funcAccess = false;
        // Cleared so that the helper only reads the indexes and follows no pointer. Its computed
        // address is discarded; working on a copy leaves the item's own index values alone.
        copy.d.indirect = false;
        for (int k = 0; k < 3; ++k)
            copy.index[k] = item.index[k];
        if (!ReadIndexesAndPointer(comm, copy, unused))
            return false;
        return comm.WriteVariable(buffer.data(), base, std::uint32_t(copy.d.indexValues[0]),
                                  std::uint32_t(copy.d.indexValues[1]), std::uint32_t(copy.d.indexValues[2]),
                                  item.d.type, item.d.size);
    }
    if (item.d.dataBlock)
        return comm.WriteDatablock(buffer.data(), item.d.size, 0, item.d.dataBlockDesc, item.d.locVar);
    std::uint32_t address = 0;
    if (!ReadIndexesAndPointer(comm, item, address))
        return false;
    // Text is a plain run of bytes, so it takes the raw write in either mode.
    if (!m_blockReads && item.d.type != TYVAR_STRING)
        return comm.WriteVar(buffer.data(), address, item.d.size, 1);
    return comm.WriteMemory(buffer.data(), address, item.d.size);
}

// Runs from cheap refusals through normalising, parsing and the range check to the write. Nothing
// is sent until the text has passed them all.
bool CWatchManager::ForceVarValue(int index, const std::wstring& text)
{
    WV_ITEM& item = Item(index);
    if (item.held)
        return false;
    if (!(item.access & kAccessWrite)) {
        ShowMessage(20134, kIconInformation);
        return false;
    }
    CCommManager* comm = Comm();
    if (!comm)
        return false;
    std::wstring source = text;
    if (item.d.type == TYVAR_STRING) {
        // Quotes are optional for the user: abc, 'abc and 'abc' all become 'abc'. At most one
        // quote is removed at each end, so inner ones reach the parser.
        std::wstring inner = text;
        if (!inner.empty() && inner.front() == L'\'')
            inner.erase(0, 1);
        if (!inner.empty() && inner.back() == L'\'')
            inner.pop_back();
        source = L"'" + inner + L"'";
    }
    // An element name is replaced by its initial value, as text if it has one, otherwise as a
    // number. Text that names no element goes on unchanged, so a plain number can still be
    // entered.
    if (item.enumType)
        if (const CPlcVar* element = item.enumType->FindElement(std::wstring_view(text));
            element && element->GetInit().GetCount() > 0)
            source = element->GetInit().GetInitString().empty()
                         ? std::to_wstring(static_cast<long long>(element->GetInit()[0].Value))
                         : element->GetInit().GetInitString();
    CPlcLiteral literal;
    if (CPPlcConst::ParseLiteral(source, literal) != PLCCONST_OK || !literal.isLiteral) {
        ShowMessage(20116, kIconError);
        return false;
    }
    // Nothing is cut or converted on the way: 3.7 into an INT or 70000 into an INT is refused, not written as
    // 3 or 4464.
    const bool bitField = item.d.bitMask != 0 && item.d.type != TYVAR_BOOL;
    // The count of mask bits is the width of the field: mask 0x70 has 3 bits, enough for 0 to 7.
    if (!watch::LiteralFits(item.d.type, literal, bitField, unsigned(std::popcount(item.d.bitMask)))) {
        ShowMessage(kMsgValueDoesNotFit, kIconError, text);
        return false;
    }
    if (item.d.type == TYVAR_BOOL || item.d.bitMask) {
        if (item.d.size > 2 && !(item.d.bitMask && item.d.size == 4)) {
            ProgramError("WatchManager", __LINE__, L"a bit of more than 2 bytes cannot be forced");
            return false;
        }
        WriteSession session(*this, *comm);
        return ForceBit(*comm, item, literal.value);
    }
    WriteSession session(*this, *comm);
    return ForceValue(*comm, item, literal);
}
