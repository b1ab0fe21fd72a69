/*
 * Moves a communication string into four editable fields and back, leaving the grammar to
 * ParseCommString in both directions. Load assigns the fields only after a successful parse.
 * Format builds a candidate, parses it again and hands it out only if the same four parts return,
 * so text is unchanged on failure.
 */
#include "QeTargets/CommStringModel.h"

#include "os/NoCase.h"

namespace qe::targets {
bool CommStringModel::Load(const std::wstring& text, std::wstring* error)
{
    CommString parsed;
    if (!ParseCommString(text.empty() ? std::wstring(kDefaultCommString) : text, parsed, error))
        return false;
    protocol = parsed.protocol;
    protocolParams = parsed.protocolParams;
    transport = parsed.transport;
    transportParams = parsed.transportParams;
    return true;
}

bool CommStringModel::Format(std::wstring& text, std::wstring* error) const
{
    CommString parts{protocol, protocolParams, transport, transportParams};
    const std::wstring candidate = parts.Format();
    CommString check;
    // Parsing alone is not enough: protocol parameters "1#X:2" before "COM:1" still parse, but as
    // transport "X" with "2#COM:1". The comparison below catches that.
    if (!ParseCommString(candidate, check, error))
        return false;
    // A '#' in the protocol's parameters would move the split: the string must give back the same parts.
    if (check.protocol != protocol || check.protocolParams != protocolParams || check.transport != transport ||
        check.transportParams != transportParams) {
        if (error)
            *error = L"'#' separates protocol and transport; it cannot be part of the protocol parameters";
        return false;
    }
    text = candidate;
    return true;
}

std::vector<std::wstring> CommStringModel::Protocols()
{
    return {L"Modbus", L"SIM"};
}

std::vector<std::wstring> CommStringModel::Transports()
{
    return {L"COM", L"UNIX", L"LOOP", L"TCP"};
}

std::wstring CommStringModel::TransportParamsHint(const std::wstring& transport)
{
    // Case is ignored, and a transport outside this list gets an empty hint.
    if (EqualsNoCase(transport, L"COM"))
        return L"port, baud, parity, bits, stop, handshake";
    if (EqualsNoCase(transport, L"UNIX"))
        return L"socket path";
    if (EqualsNoCase(transport, L"LOOP"))
        return L"endpoint name";
    if (EqualsNoCase(transport, L"TCP"))
        return L"host:port";
    return L"";
}
} // namespace qe::targets
