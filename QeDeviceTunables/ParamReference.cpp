// Parameter references: "@device.parameter" and "@id.address.subindex:Type", their number rule and the
// packed 32-bit parameter id. Both forms are judged on the text after its last "@" (no part may hold one).
#include <algorithm>
#include <string_view>

#include "QeDeviceTunables/DeviceContainer.h"
#include "QeDeviceTunables/NumberText.h"

namespace {

bool IsLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The text after the last "@", or nothing when there is no "@".
bool ReferenceBody(const std::wstring& text, std::wstring_view& body)
{
    const std::size_t at = text.rfind(L'@');
    if (at == std::wstring::npos)
        return false;
    // The view points into the caller's string and must not outlive it. With "@" as the last
    // character it is empty, and the first TakeRun then fails.
    body = std::wstring_view(text).substr(at + 1);
    return true;
}

// Takes one or more characters of the class from the front of the text.
template <typename Class> bool TakeRun(std::wstring_view& rest, Class inClass, std::wstring_view& run)
{
    // Takes the longest run and never gives characters back, so a separator that follows must lie
    // outside the class. On failure the rest is left unchanged.
    std::size_t n = 0;
    while (n < rest.size() && inClass(rest[n]))
        ++n;
    if (n == 0)
        return false;
    run = rest.substr(0, n);
    rest.remove_prefix(n);
    return true;
}

bool TakeChar(std::wstring_view& rest, wchar_t c)
{
    if (rest.empty() || rest.front() != c)
        return false;
    rest.remove_prefix(1);
    return true;
}

// "@{[a-zA-Z0-9_]+}\.{[a-zA-Z0-9_.]+}$"
bool SplitSymbolic(const std::wstring& text, std::wstring& device, std::wstring& param)
{
    std::wstring_view rest, devicePart, paramPart;
    const auto deviceChar = [](wchar_t c) { return IsLetter(c) || IsDigit(c) || c == L'_'; };
    const auto paramChar = [](wchar_t c) { return IsLetter(c) || IsDigit(c) || c == L'_' || c == L'.'; };
    // The calls must run in this order, as each consumes the front of the rest. Device characters
    // exclude the dot, so the first dot separates the names: "@pump.status.word" gives device
    // "pump" and parameter "status.word". The outputs are assigned only after the whole text has
    // matched.
    if (!ReferenceBody(text, rest) || !TakeRun(rest, deviceChar, devicePart) || !TakeChar(rest, L'.') ||
        !TakeRun(rest, paramChar, paramPart) || !rest.empty())
        return false;
    device.assign(devicePart);
    param.assign(paramPart);
    return true;
}

// "@{[0-9x]+}\.{[0-9x]+}\.{[0-9x]+}\:{[a-zA-Z]+}$"
bool SplitExplicit(const std::wstring& text, std::wstring_view (&parts)[4])
{
    std::wstring_view rest;
    const auto numberChar = [](wchar_t c) { return IsDigit(c) || c == L'x'; };
    // The parts are views into the text, and some may already be filled when a later step fails.
    // Only the characters are tested here: "1x2" passes as a number part and is refused later by
    // ReadParamNumber.
    return ReferenceBody(text, rest) && TakeRun(rest, numberChar, parts[0]) && TakeChar(rest, L'.') &&
           TakeRun(rest, numberChar, parts[1]) && TakeChar(rest, L'.') && TakeRun(rest, numberChar, parts[2]) &&
           TakeChar(rest, L':') && TakeRun(rest, IsLetter, parts[3]) && rest.empty();
}

// Digits of the base, at least one, saturating at 32 bits.
bool ReadDigits(std::wstring_view text, unsigned base, std::uint32_t& value)
{
    if (text.empty())
        return false;
    std::uint64_t v = 0;
    for (wchar_t c : text) {
        const unsigned digit = qe::devices::DigitValue(c);
        if (digit >= base)
            return false;
        // Limiting the value at every digit keeps the 64-bit product from overflowing for a text
        // of any length.
        v = std::min<std::uint64_t>(v * base + digit, 0xFFFFFFFFu);
    }
    value = std::uint32_t(v);
    return true;
}

} // namespace

bool CDeviceContainer::ReadParamNumber(const std::wstring& text, std::uint32_t& value)
{
    if (text.empty()) {
        value = 0;
        return true;
    }
    // Decimal is tried first, so "10" is 10, while "1F" fails here and is read below as
    // hexadecimal 31. A leading zero does not mean octal: "010" is 10. A failed attempt leaves the
    // value untouched.
    if (ReadDigits(text, 10, value))
        return true;
    std::wstring_view hex(text);
    // The prefix is optional for hexadecimal. "0x" alone leaves no digits and is refused.
    if (hex.starts_with(L"0x") || hex.starts_with(L"0X"))
        hex.remove_prefix(2);
    return ReadDigits(hex, 16, value);
}

std::uint32_t CDeviceContainer::PackParamId(std::uint32_t deviceId, std::uint32_t address, std::uint32_t subIndex)
{
    // The device id lands in bits 24 to 31, the address in bits 8 to 23 and the sub-index in bits
    // 0 to 7; higher bits of each are dropped. Device 2, address 0x1234 and sub-index 5 give
    // 0x02123405.
    return (((deviceId << 16) | (address & 0xFFFFu)) << 8) | (subIndex & 0xFFu);
}

bool CDeviceContainer::IsSymbolicNameOfParam(const std::wstring& text)
{
    std::wstring device, param;
    return SplitSymbolic(text, device, param);
}

bool CDeviceContainer::IsExplicitNameOfParam(const std::wstring& text)
{
    std::wstring_view parts[4];
    return SplitExplicit(text, parts);
}

bool CDeviceContainer::GetValuesFromExplicitParameters(const std::wstring& text, std::wstring& deviceId,
                                                       std::wstring& address, std::wstring& subIndex,
                                                       std::wstring& type)
{
    std::wstring_view parts[4];
    if (!SplitExplicit(text, parts))
        return false;
    // The four texts are assigned before the numbers are tested, so they can be filled although
    // the result is false.
    deviceId.assign(parts[0]);
    address.assign(parts[1]);
    subIndex.assign(parts[2]);
    type.assign(parts[3]);
    std::uint32_t unused;
    return ReadParamNumber(deviceId, unused) && ReadParamNumber(address, unused) && ReadParamNumber(subIndex, unused);
}

CDeviceParam* CDeviceContainer::GetDeviceFromUrl(const std::wstring& text) const
{
    std::wstring device, param;
    return SplitSymbolic(text, device, param) ? GetDeviceByName(device) : nullptr;
}

CParameter* CDeviceContainer::GetParamFromUrl(const std::wstring& text) const
{
    std::wstring deviceName, paramName;
    if (!SplitSymbolic(text, deviceName, paramName))
        return nullptr;
    CDeviceParam* device = GetDeviceByName(deviceName);
    return device ? device->GetParam(paramName) : nullptr;
}

std::uint32_t CDeviceContainer::GetParamValueFromUrl(const std::wstring& text) const
{
    std::uint32_t device = 0, address = 0, subIndex = 0;
    std::wstring deviceText, addressText, subIndexText, type;
    // The two forms exclude each other: the explicit one requires a colon, which no part of the
    // symbolic one may contain.
    if (IsExplicitNameOfParam(text)) {
        // The result is not needed because the three numbers are read again just below. The type
        // takes no part in the id.
        GetValuesFromExplicitParameters(text, deviceText, addressText, subIndexText, type);
        if (ReadParamNumber(deviceText, device) && ReadParamNumber(addressText, address) &&
            ReadParamNumber(subIndexText, subIndex))
            return PackParamId(device, address, subIndex);
        return UnresolvedParam;
    }
    const CDeviceParam* owner = GetDeviceFromUrl(text);
    const CParameter* param = GetParamFromUrl(text);
    if (!owner || !param)
        return UnresolvedParam;
    // A parameter without an entry for the default protocol leaves both texts empty, which read as 0.
    param->GetParAddrString(owner->GetDefProtocol(), addressText, subIndexText);
    // For device id 3, address "100" and an empty sub-index the id is 0x03006400. An address or
    // sub-index text that is no number leaves the reference unresolved.
    if (ReadParamNumber(addressText, address) && ReadParamNumber(subIndexText, subIndex))
        return PackParamId(std::uint32_t(owner->GetDevId()), address, subIndex);
    return UnresolvedParam;
}

std::wstring CDeviceContainer::GetParamNameWithDevice(const CParameter* param) const
{
    if (!param)
        return {};
    // The device is found through the parameter's stored parent id, so that id must have been set,
    // as SetDevId does, for the right name to appear.
    return L"@" + GetDeviceNameById(param->GetParentDeviceId()) + L"." + param->GetName();
}
