#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PPlcVarDecls.h"

#include "QeTranslator/PlcVar.h"

namespace {
int NumberAfter(std::wstring_view text, std::wstring_view prefix)
{
    std::size_t pos = 0;
    // A prefix without a usable number does not end the search; a later one may still match.
    while ((pos = text.find(prefix, pos)) != std::wstring_view::npos) {
        std::size_t i = pos + prefix.size();
        long long v = 0;
        std::size_t start = i;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9' && v < 0x7FFFFFFF)
            v = v * 10 + (text[i++] - L'0');
        if (i > start && v <= 0x7FFFFFFF)
            return int(v);
        pos += prefix.size();
    }
    return -1;
}
} // namespace

std::wstring CPPlcPragma::MkPragmaLineRef(int line)
{
    return LinePrefix + std::to_wstring(line < 0 ? 0 : line);
}

bool CPPlcPragma::ContainsPragmaLineRef(std::wstring_view text)
{
    return NumberAfter(text, LinePrefix) >= 0;
}

int CPPlcPragma::GetLineFromPragmaLineRef(std::wstring_view text)
{
    return NumberAfter(text, LinePrefix);
}

std::wstring CPPlcPragma::MkPragmaGraphDescFromInt(int network)
{
    return std::to_wstring(network < 0 ? 0 : network) + L"$";
}

int CPPlcPragma::GetNetworkFromPragmaGraphDesc(std::wstring_view text)
{
    std::size_t dollar = text.find(L'$');
    if (dollar == std::wstring_view::npos || dollar == 0)
        return -1;
    // Walks back from the first dollar sign only, so "ab12$" gives 12.
    std::size_t from = dollar;
    while (from > 0 && text[from - 1] >= L'0' && text[from - 1] <= L'9')
        --from;
    // Ten digits cannot overflow the long long below; "2147483648$" passes here and is refused at
    // the end.
    if (from == dollar || dollar - from > 10)
        return -1;
    long long value = 0;
    for (std::size_t i = from; i < dollar; ++i)
        value = value * 10 + (text[i] - L'0');
    return value > 0x7FFFFFFF ? -1 : int(value);
}

// The caller owns the variable; null when the address does not parse.
CPlcVar* CPPlcVarDecls::GetAddressVar(const std::wstring& address)
{
    CLocVar loc;
    if (!loc.FromString(address))
        return nullptr;
    static const int typeOfSize[] = {TYVAR_BOOL, TYVAR_BYTE, TYVAR_WORD, TYVAR_DWORD, TYVAR_LWORD, TYVAR_REAL};
    auto* var = new CPlcVar(loc.ToString());
    var->GetType().SetType(typeOfSize[loc.GetSize()], 0);
    var->SetLocation(loc);
    return var;
}
