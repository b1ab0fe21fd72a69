/*
 * Looks up, names and addresses a field device whose parameters, and their protocol entries, are
 * held by value in nested vectors. Name setters test a text and store a corrected form when the
 * test fails, so a bad name never raises an error. The device address stays the text it was given
 * and is judged only on request: HasValidAddress picks a reader by protocol, and the numeric
 * conversion runs that check before it reads the text again. Protocol and address can therefore be
 * set in either order.
 */
#include "QeDeviceTunables/DeviceParam.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "QeDeviceTunables/NumberText.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcType.h"

namespace {

// Plain range tests keep the result independent of the locale: an accented letter is no letter
// here, and a corrected name gets "_" in its place.
bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsDecimalDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool IsNameChar(wchar_t c, bool dotAllowed)
{
    return IsAsciiLetter(c) || IsDecimalDigit(c) || c == L'_' || (dotAllowed && c == L'.');
}

// The text names a type of the PLC model (any type code but "no elementary type").
bool NamesType(const std::wstring& text)
{
    CPlcType type;
    return type.SetType(text) != TYVAR_DERIVED;
}

// Reads an unsigned number as the C library's strtoul with base 0 does: leading white space, an optional
// sign, "0x" hexadecimal, a leading "0" octal, else decimal, stopping at the first character that does not
// fit. No digits give 0; a value beyond 32 bits saturates (and so stays out of every address range).
std::uint64_t ReadAutoBase(const std::wstring& text)
{
    std::size_t i = 0;
    const bool negative = qe::devices::SkipBlanksAndSign(text, i);
    unsigned base = 10;
    // The prefix counts only with a hexadecimal digit behind it. "0x" alone takes the octal branch
    // below, reads the 0 and stops at the x, giving 0.
    if (i + 1 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') && i + 2 < text.size() &&
        std::iswxdigit(text[i + 2])) {
        base = 16;
        i += 2;
    } else if (i < text.size() && text[i] == L'0') {
        // The zero is not skipped, because it is itself a valid octal digit. "010" gives 8, and
        // "09" gives 0 because the 9 ends the number.
        base = 8;
    }
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const unsigned digit = qe::devices::DigitValue(text[i]);
        // DigitValue returns 16 for a character that is no digit, so this one test ends the number
        // in all three bases.
        if (digit >= base)
            break;
        value = value * base + digit;
        // Testing after each digit keeps the 64-bit value from overflowing, however long the text
        // is.
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    // A negated number wraps as the C library's does: anything but 0 lands far above every range.
    return negative && value != 0 ? 0xFFFFFFFFu - value + 1 : value;
}

// "%u.%u.%u.%u" as the C library's scanf reads it: each number after optional white space and sign; text
// after the fourth number is ignored. False unless all four are read.
bool ReadDottedQuad(const std::wstring& text, std::uint64_t (&numbers)[4])
{
    std::size_t i = 0;
    for (int n = 0; n < 4; ++n) {
        if (n > 0) {
            // The dot must directly follow the previous number, while blanks after it are skipped:
            // "1. 2.3.4" is read, "1 .2.3.4" is not.
            if (i >= text.size() || text[i] != L'.')
                return false;
            ++i;
        }
        const bool negative = qe::devices::SkipBlanksAndSign(text, i);
        const std::size_t start = i;
        std::uint64_t value = 0;
        // Once past 32 bits the value stays as it is while the remaining digits are consumed, so a
        // long run of digits cannot wrap round to a small number.
        for (; i < text.size() && IsDecimalDigit(text[i]); ++i)
            value = value > 0xFFFFFFFFu ? value : value * 10 + unsigned(text[i] - L'0');
        if (i == start)
            return false;
        // A negative number becomes a value above 32 bits, which the caller's limit of 255
        // rejects; "-0" stays 0.
        numbers[n] = negative && value != 0 ? 0x100000000u : value;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// CParameter

const CParProtocol& CParameter::GetProtocol(int index) const
{
    // The test comes before the cast to size_t, which would turn a negative index into a huge one;
    // the vector's operator[] checks nothing.
    if (index < 0 || index >= GetNumProtocols())
        throw std::out_of_range("CParameter::GetProtocol: index " + std::to_string(index) + " of " +
                                std::to_string(GetNumProtocols()));
    return m_protocols[std::size_t(index)];
}

bool CParameter::GetProtocol(const std::wstring& protocolName, CParProtocol& out) const
{
    // AddProtocol accepts repeated names, so a second entry of the same name is counted and
    // reachable by index but is never found here.
    for (const CParProtocol& protocol : m_protocols) {
        if (protocol.GetProtocolName() == protocolName) {
            out = protocol;
            return true;
        }
    }
    return false;
}

bool CParameter::ExistsProtocol(const std::wstring& protocolName) const
{
    CParProtocol unused;
    return GetProtocol(protocolName, unused);
}

bool CParameter::GetParAddrString(const std::wstring& protocolName, std::wstring& address, std::wstring& subIndex) const
{
    CParProtocol protocol;
    // An empty name is refused before the search, even if an entry with an empty name exists.
    if (protocolName.empty() || !GetProtocol(protocolName, protocol))
        return false;
    address = protocol.GetAddress();
    subIndex = protocol.GetSubIndex();
    return true;
}

int CParameter::GetPlcTypeTarg() const
{
    struct Row {
        std::wstring_view target;
        int code;
    };
    // Several target types share a code: float and double both give TYVAR_REAL, and the digital
    // input and output are booleans. The comparison is exact, so "Int" is unknown.
    static constexpr Row rows[] = {
        {L"char", TYVAR_SINT},          {L"unsignedChar", TYVAR_USINT}, {L"short", TYVAR_INT},
        {L"unsignedShort", TYVAR_UINT}, {L"int", TYVAR_DINT},           {L"unsignedInt", TYVAR_UDINT},
        {L"boolean", TYVAR_BOOL},       {L"digitalInput", TYVAR_BOOL},  {L"digitalOutput", TYVAR_BOOL},
        {L"float", TYVAR_REAL},         {L"double", TYVAR_REAL},        {L"string", TYVAR_STRING},
    };
    for (const Row& row : rows) {
        if (m_typeTarg == row.target)
            return row.code;
    }
    return TYVAR_UNDEFINED;
}

void CParameter::SetName(const std::wstring& name)
{
    m_name = CheckParName(name) ? name : ForceParNameChange(name);
}

bool CParameter::CheckParName(const std::wstring& name)
{
    if (name.empty() || IsDecimalDigit(name[0]))
        return false;
    for (wchar_t c : name) {
        if (!IsNameChar(c, true))
            return false;
    }
    return !NamesType(name) && !CPlcObject::IsKeyword(name);
}

std::wstring CParameter::ForceParNameChange(const std::wstring& name, bool keepDots)
{
    if (name.empty())
        return L"EMPTY_VAR_NAME";
    std::wstring result = name;
    // Runs before the replacement loop, which can only put "_" in place of a character and so
    // cannot create a new leading digit. "2nd speed" becomes "_2nd speed" here and "_2nd_speed"
    // after the loop.
    if (IsDecimalDigit(result[0]))
        result.insert(0, 1, L'_');
    for (wchar_t& c : result) {
        if (!IsNameChar(c, keepDots))
            c = L'_';
    }
    // The type and keyword tests follow the replacement because they must judge the text that will
    // be stored, not the one passed in.
    if (NamesType(result))
        result.insert(0, 1, L'_');
    if (CPlcObject::IsKeyword(result))
        result.insert(0, 1, L'_');
    return result;
}

std::wstring CParameter::ForcePlcVarNameChange(const std::wstring& name)
{
    return ForceParNameChange(name, false);
}

// ---------------------------------------------------------------------------------------------------------
// CDeviceParam

CParameter& CDeviceParam::GetParam(int index)
{
    // Shares the const overload's range check. Casting const away is allowed because this overload
    // runs only on a non-const device.
    return const_cast<CParameter&>(std::as_const(*this).GetParam(index));
}

const CParameter& CDeviceParam::GetParam(int index) const
{
    if (index < 0 || index >= GetNumParams())
        throw std::out_of_range("CDeviceParam::GetParam: index " + std::to_string(index) + " of " +
                                std::to_string(GetNumParams()));
    return m_params[std::size_t(index)];
}

CParameter* CDeviceParam::GetParam(const std::wstring& name)
{
    return const_cast<CParameter*>(std::as_const(*this).GetParam(name));
}

const CParameter* CDeviceParam::GetParam(const std::wstring& name) const
{
    // The result points into m_params, so a later AddParam or RemoveAllParams can leave it
    // dangling.
    for (const CParameter& param : m_params) {
        if (param.GetName() == name)
            return &param;
    }
    return nullptr;
}

void CDeviceParam::SetDevId(int id)
{
    m_id = id;
    // Reaches only the parameters present now. AddParam stores a parameter with the parent id it
    // already has, so one added later needs its id set separately.
    for (CParameter& param : m_params)
        param.SetParentDeviceId(id);
}

void CDeviceParam::SetDevName(const std::wstring& name)
{
    m_name = !name.empty() && CPlcObject::CheckName(name) ? name : CParameter::ForcePlcVarNameChange(name);
}

bool CDeviceParam::HasValidAddress(int& code) const
{
    switch (m_protocol) {
    case COMM_PROTOCOL_NOT_SPECIFIED:
    case COMM_PROTOCOL_LOCAL:
        return true;
    case COMM_PROTOCOL_MODBUS_RTU:
    case COMM_PROTOCOL_CANOPEN: {
        const std::uint64_t address = ReadAutoBase(m_address);
        const bool rtu = m_protocol == COMM_PROTOCOL_MODBUS_RTU;
        // The text is read leniently: for Modbus RTU "0x10" passes as 16 and "12abc" as 12, while
        // an empty text reads as 0 and fails. 200 is valid for Modbus RTU but not for CANopen.
        if (address >= 1 && address <= (rtu ? 247u : 127u))
            return true;
        code = rtu ? DEVADDR_ERR_MODBUS_RTU : DEVADDR_ERR_CANOPEN;
        return false;
    }
    case COMM_PROTOCOL_MODBUS_TCP: {
        std::uint64_t numbers[4] = {};
        if (ReadDottedQuad(m_address, numbers) && numbers[0] <= 255 && numbers[1] <= 255 && numbers[2] <= 255 &&
            numbers[3] <= 255)
            return true;
        code = DEVADDR_ERR_MODBUS_TCP;
        return false;
    }
    }
    return false;
}

bool CDeviceParam::GetCommDeviceProtocolAddressAsValue(unsigned int& value) const
{
    int code = 0;
    // This check also accepts "not specified", which has no numeric form and is turned down by the
    // default case below. The error code is dropped.
    if (!HasValidAddress(code))
        return false;
    switch (m_protocol) {
    case COMM_PROTOCOL_LOCAL:
        value = 0;
        return true;
    case COMM_PROTOCOL_MODBUS_RTU:
    case COMM_PROTOCOL_CANOPEN:
        value = unsigned(ReadAutoBase(m_address) & 0xFFu);
        return true;
    case COMM_PROTOCOL_MODBUS_TCP: {
        std::uint64_t n[4] = {};
        ReadDottedQuad(m_address, n);
        value = unsigned((n[0] << 24) | (n[1] << 16) | (n[2] << 8) | n[3]);
        return true;
    }
    default:
        return false;
    }
}

std::wstring CDeviceParam::GetCommDeviceProtocolConstString() const
{
    switch (m_protocol) {
    case COMM_PROTOCOL_LOCAL:
        return L"kCOMM_PROTO_ID_LOCAL";
    case COMM_PROTOCOL_MODBUS_RTU:
        return L"kCOMM_PROTO_ID_MODBUS_RTU";
    case COMM_PROTOCOL_MODBUS_TCP:
        return L"kCOMM_PROTO_ID_MODBUS_TCP";
    case COMM_PROTOCOL_CANOPEN:
        return L"kCOMM_PROTO_ID_CANOPEN";
    default:
        return L"kCOMM_PROTO_ID_NOT_SPECIFIED";
    }
}

void CDeviceParam::GetDistinctDBAccessProtocols(std::vector<std::wstring>& protocols) const
{
    for (const CParameter& param : m_params) {
        for (int i = 0; i < param.GetNumProtocols(); ++i) {
            const std::wstring& name = param.GetProtocol(i).GetProtocolName();
            // The search covers names the caller already had in the list, so one list can collect
            // the protocols of several devices without duplicates.
            if (std::find(protocols.begin(), protocols.end(), name) == protocols.end())
                protocols.push_back(name);
        }
    }
}
