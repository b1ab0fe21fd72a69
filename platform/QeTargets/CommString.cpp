/*
 * Takes a communication string apart and puts it together again. ParseCommString checks length and
 * control characters, cuts at the first '#', and then cuts each half at its first ':' into a name
 * and its parameters. The parameters stay raw text; Address, Param and Port split and read them
 * anew on each call, so edits to the fields take effect at once.
 */
#include "QeTargets/CommString.h"

#include <cwctype>
#include <vector>

namespace qe::targets {
namespace {

constexpr std::size_t kMaxNameLength = 32;

bool IsNameChar(wchar_t c)
{
    // Explicit ranges keep names to ASCII whatever the locale.
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
}

bool HasControl(const std::wstring& text)
{
    for (wchar_t c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// "NAME:params" or "NAME" alone; false when the name is empty, too long or holds other characters.
bool SplitNamed(const std::wstring& part, std::wstring& name, std::wstring& params)
{
    // Only the first colon counts, so "TCP:host:502" gives the name "TCP" and the parameters
    // "host:502".
    std::size_t colon = part.find(L':');
    name = part.substr(0, colon);
    params = colon == std::wstring::npos ? std::wstring() : part.substr(colon + 1);
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (wchar_t c : name)
        if (!IsNameChar(c))
            return false;
    return true;
}

// Returns at least one item, an empty one for empty text, which is why callers may use front()
// unchecked. Empty fields are kept: "1,,3" gives three items.
std::vector<std::wstring> SplitList(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> items;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        items.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos)
            return items;
        start = end + 1;
    }
}

bool ParseNumber(const std::wstring& text, int& value)
{
    // Nine digits at most keep the result within a 32-bit int. A sign is refused like any other
    // non-digit.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        // On failure value may hold a partial result, 12 for "12x", so callers must go by the
        // return value.
        value = value * 10 + (c - L'0');
    }
    return true;
}

bool SameNoCase(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    return i == a.size() && b[i] == 0;
}

} // namespace

TransportKind CommString::Kind() const
{
    if (SameNoCase(transport, L"UNIX"))
        return TransportKind::Unix;
    if (SameNoCase(transport, L"LOOP"))
        return TransportKind::Loop;
    if (SameNoCase(transport, L"COM"))
        return TransportKind::Com;
    if (SameNoCase(transport, L"TCP"))
        return TransportKind::Tcp;
    return TransportKind::Unknown;
}

int CommString::Address() const
{
    // "1,1000,M" gives 1, while "target=plc1,address=5" has no leading number and gives 5.
    std::vector<std::wstring> items = SplitList(protocolParams, L',');
    int value = 0;
    if (ParseNumber(items.front(), value))
        return value;
    return ParseNumber(Param(L"address"), value) ? value : 0;
}

std::wstring CommString::Param(const std::wstring& key) const
{
    for (const std::wstring& item : SplitList(protocolParams, L',')) {
        std::size_t eq = item.find(L'=');
        // Compares the whole text before '=' with the key, case included, so "addr" does not find
        // "address=5". The first match wins.
        if (eq != std::wstring::npos && item.compare(0, eq, key) == 0)
            return item.substr(eq + 1);
    }
    return {};
}

int CommString::Port() const
{
    int value = -1;
    if (Kind() != TransportKind::Com || !ParseNumber(SplitList(transportParams, L',').front(), value))
        return -1;
    return value;
}

std::wstring CommString::Format() const
{
    // Both colons are written even without parameters: "SIM#LOOP" comes back as "SIM:#LOOP:",
    // which parses to the same parts.
    return protocol + L":" + protocolParams + L"#" + transport + L":" + transportParams;
}

bool ParseCommString(const std::wstring& text, CommString& result, std::wstring* error)
{
    auto fail = [error](const wchar_t* why) {
        if (error)
            *error = why;
        return false;
    };
    if (text.size() > kMaxCommStringLength)
        return fail(L"communication string longer than 1024 characters");
    if (HasControl(text))
        return fail(L"control character in the communication string");
    // The first '#' splits, so a later one stays in the transport parameters.
    std::size_t hash = text.find(L'#');
    if (hash == std::wstring::npos)
        return fail(L"no '#' between protocol and transport");
    // Filled separately so that a failure in the second half leaves result untouched.
    CommString parsed;
    if (!SplitNamed(text.substr(0, hash), parsed.protocol, parsed.protocolParams))
        return fail(L"protocol name missing or not made of letters, digits and '_'");
    if (!SplitNamed(text.substr(hash + 1), parsed.transport, parsed.transportParams))
        return fail(L"transport name missing or not made of letters, digits and '_'");
    result = parsed;
    return true;
}

} // namespace qe::targets
