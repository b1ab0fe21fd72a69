#pragma once
// The firmware routines a program of the ARM back end calls, in C++: what the simulated target's run-time
// provides itself (conversions, REAL and LREAL arithmetic without VFP, integer division and remainder, the
// math functions, the string functions and copies, the limit helpers). Arguments come in r0-r3 (an LREAL in
// a register pair, low word first), the result goes to r0 (r0:r1). String routines that make a string
// return the address of a result buffer of the run-time (Machine::kScratch, eight buffers in turn).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ArmExec.h"

namespace armexec {

// What the routines need of the run-time around them.
class FirmwareHost {
public:
    virtual ~FirmwareHost() = default;
    // "_plcerror": code (1 division by zero, 2 array bound), the value, the addresses of the location texts
    // (0: none) and the line word (-1: none).
    virtual void PlcError(Machine& m, std::uint32_t code, std::uint32_t value, std::uint32_t name,
                          std::uint32_t detail, std::int32_t line) = 0;
    // A message of the program for the target's log.
    virtual void LogMessage(const std::string& text) = 0;
    // The run-time's millisecond tick.
    virtual std::uint32_t Milliseconds() = 0;
};

using Routine = std::function<void(Machine&)>;

// The routine of that name (letter case ignored); empty when the run-time has none. The host is kept for the
// routines that need it (it must outlive them).
Routine FirmwareRoutine(const std::string& name, FirmwareHost* host);
// Every name FirmwareRoutine answers, in upper case.
const std::vector<std::string>& FirmwareNames();

// Helpers of the routines, for tests that check them against the host.
std::string ReadString(const Machine& m, std::uint32_t address, std::size_t limit = 255);

} // namespace armexec
