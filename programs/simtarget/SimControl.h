#pragma once
// The control line protocol of the daemon (PROTOCOL.md, "Control socket"): one command line in, the answer
// text out. Shared by the daemon and the tests.
#include <string>

#include "simtarget/SimEngine.h"

namespace qe::sim {

constexpr std::size_t kMaxControlLine = 4096;

// The answer to one line, without the final newline: "ok ...", "error ...", or for "log" the entries
// followed by "end", one per line.
std::string RunControlLine(CSimEngine& engine, const std::string& line);

} // namespace qe::sim
