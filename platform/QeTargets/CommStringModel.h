#pragma once
// What the link settings dialog edits: the protocol and the transport of a communication string, each with
// its parameters, checked by the one parser (CommString.h). Toolkit-free; QeTargetsGui shows it.
#include <string>
#include <vector>

#include "QeTargets/CommString.h"

namespace qe::targets {
// The string a project without one starts from.
inline constexpr const wchar_t* kDefaultCommString = L"Modbus:1,1000,M#COM:1,38400,N,8,1,H";

struct CommStringModel {
    std::wstring protocol;
    std::wstring protocolParams;
    std::wstring transport;
    std::wstring transportParams;

    // Takes the string apart; an empty string gives the default. False (model unchanged) when it does not
    // parse, with the parser's reason in `error`.
    bool Load(const std::wstring& text, std::wstring* error = nullptr);
    // The string; false with the reason when the edited parts do not make one.
    bool Format(std::wstring& text, std::wstring* error = nullptr) const;

    // The protocols and transports the dialog offers (others in a loaded string are kept as they are).
    static std::vector<std::wstring> Protocols();
    static std::vector<std::wstring> Transports();
    // What the transport's parameters are, for the dialog's hint ("port, baud, parity, bits, stop, handshake").
    static std::wstring TransportParamsHint(const std::wstring& transport);
};
} // namespace qe::targets
