#pragma once
// The communication string "<protocol>:<params>#<transport>:<params>" (grammar in PROTOCOL.md). One parser
// for every program that edits or opens a device link.
#include <string>

namespace qe::targets {

enum class TransportKind { Unix, Loop, Com, Tcp, Unknown };

struct CommString {
    std::wstring protocol;
    std::wstring protocolParams;
    std::wstring transport;
    std::wstring transportParams;

    TransportKind Kind() const;
    // The device address: the first protocol parameter when it is a plain number, else "address=", else 0.
    int Address() const;
    // A named protocol parameter ("target" of "target=plc1"); empty when absent.
    std::wstring Param(const std::wstring& key) const;
    // The serial port number of a COM transport, -1 for the others or when it does not parse.
    int Port() const;
    std::wstring Format() const;
};

constexpr std::size_t kMaxCommStringLength = 1024;

// False with a reason in `error` when the text does not follow the grammar; `result` is then unchanged.
bool ParseCommString(const std::wstring& text, CommString& result, std::wstring* error = nullptr);

} // namespace qe::targets
