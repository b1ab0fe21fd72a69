/*
 * Turns one line of text into calls on the simulation engine and formats the reply. The line is
 * split at white space and the first word selects the branch. Apart from "fault", which reports
 * its own errors, a branch is entered only if the number of words and the arguments fit, so a
 * malformed command falls through to the common error at the end. Numbers and byte strings pass
 * through the same two parsers, which makes their syntax equal for the commands.
 */
#include "simtarget/SimControl.h"

#include <sstream>
#include <vector>

#include <fmt/format.h>

namespace qe::sim {
namespace {

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Accepts decimal or "0x" numbers up to 0xFFFFFFFF and leaves the value untouched on failure. Ten
// characters are enough for both "4294967295" and "0xFFFFFFFF".
bool Number(const std::string& text, std::uint32_t& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::size_t used = 0;
    try {
        unsigned long parsed = std::stoul(text, &used, text.rfind("0x", 0) == 0 ? 16 : 10);
        // stoul stops at the first character that does not fit, so "12x" gives used = 2 against a
        // size of 3, and a bare "0x" fails the same way. It also accepts signs and wraps "-1" to a
        // large number, hence the test of the first character. The range test matters where
        // unsigned long has 64 bits.
        if (used != text.size() || parsed > 0xFFFFFFFFul || text[0] == '-' || text[0] == '+')
            return false;
        value = std::uint32_t(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Reads two digits per byte without a prefix, so "0a1f" gives 0x0A and 0x1F. The limit counts
// bytes, not characters. After a bad pair the vector keeps the bytes read so far, so callers use
// it only on success.
bool HexBytes(const std::string& text, std::vector<std::uint8_t>& bytes, std::size_t limit)
{
    if (text.size() % 2 != 0 || text.size() / 2 > limit)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        std::uint32_t value = 0;
        if (!Number("0x" + text.substr(i, 2), value))
            return false;
        bytes.push_back(std::uint8_t(value));
    }
    return true;
}

// Writes two digits for each byte, so the output of "peek" can be passed back to "poke" unchanged.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    for (std::uint8_t b : bytes)
        out += fmt::format("{:02x}", b);
    return out;
}

struct FaultName {
    const char* name;
    FaultKind kind;
};
constexpr FaultName kFaultNames[] = {
    {"noack", FaultKind::NoAck},
    {"nack", FaultKind::Nack},
    {"refuse-read", FaultKind::RefuseRead},
    {"silent-read", FaultKind::SilentRead},
    {"fail-block", FaultKind::FailBlock},
    {"delay", FaultKind::Delay},
    {"drop", FaultKind::Drop},
    {"wrong-ids", FaultKind::WrongIds},
    {"fail-file", FaultKind::FailFile},
};

// Checks the words and queues one fault. A count of 0 makes the fault permanent, because the
// engine's TakeFault only uses up counts from 1 upwards.
std::string Fault(CSimEngine& engine, const std::vector<std::string>& w)
{
    if (w.size() < 4 || w.size() > 5)
        return "error fault <kind> <key> <count> [value]";
    SimFault fault{FaultKind::NoAck, std::nullopt, 1, 0};
    bool known = false;
    for (const FaultName& name : kFaultNames)
        if (w[1] == name.name) {
            fault.kind = name.kind;
            known = true;
        }
    std::uint32_t key = 0, count = 0;
    if (!known)
        return "error unknown fault kind " + w[1];
    // With "*" the key stays empty, and such a fault strikes whatever address, index or command
    // comes next.
    if (w[2] != "*") {
        if (!Number(w[2], key))
            return "error bad key " + w[2];
        fault.key = key;
    }
    if (!Number(w[3], count) || (w.size() == 5 && !Number(w[4], fault.value)))
        return "error bad number";
    fault.count = count;
    engine.InjectFault(fault);
    return "ok";
}

} // namespace

std::string RunControlLine(CSimEngine& engine, const std::string& line)
{
    if (line.size() > kMaxControlLine)
        return "error line longer than 4096 characters";
    std::vector<std::string> w = Words(line);
    if (w.empty())
        return "error empty line";
    const std::string& verb = w[0];
    std::uint32_t a = 0, b = 0, c = 0;
    if (verb == "fault")
        return Fault(engine, w);
    if (verb == "clear" && w.size() == 1) {
        engine.ClearFaults();
        return "ok";
    }
    // Without a fourth word the count stays 0, and the answer is replaced until the faults are
    // cleared; a count of 2 replaces it twice.
    if (verb == "answer" && (w.size() == 3 || w.size() == 4) && Number(w[1], a) && a <= 0xFFFF && Number(w[2], b) &&
        (w.size() == 3 || Number(w[3], c))) {
        engine.SetAnswer(std::uint16_t(a), b, c);
        return "ok";
    }
    std::vector<std::uint8_t> bytes;
    if (verb == "poke" && w.size() == 3 && Number(w[1], a) && HexBytes(w[2], bytes, kMaxControlLine))
        return engine.Poke(a, bytes) ? "ok" : "error outside every area";
    // The cap of 1024 bytes keeps the answer, two digits per byte, to a little over 2048
    // characters.
    if (verb == "peek" && w.size() == 3 && Number(w[1], a) && Number(w[2], b) && b <= 1024)
        return engine.Peek(a, b, bytes) ? "ok " + Hex(bytes) : "error outside every area";
    if (verb == "bpstatus" && w.size() == 2 && Number(w[1], a)) {
        engine.SetBreakpointStatus(a);
        return "ok";
    }
    if (verb == "remotelog" && w.size() == 2 && HexBytes(w[1], bytes, kRemoteLogSize)) {
        engine.QueueRemoteLog(bytes);
        return "ok";
    }
    if (verb == "step" && w.size() == 2 && Number(w[1], a) && a <= 1000000) {
        engine.StepClock(a);
        return "ok";
    }
    if (verb == "input" && w.size() == 3 && Number(w[1], a) && HexBytes(w[2], bytes, kMaxControlLine))
        return engine.SetInput(a, bytes) ? "ok" : "error outside the input block";
    if (verb == "force" && w.size() == 3 && Number(w[1], a) && HexBytes(w[2], bytes, kMaxControlLine))
        return engine.Force(a, bytes) ? "ok" : "error outside the program's data";
    // The "*" is tested first, so Number is not asked to parse it; the engine then gets no address
    // instead of one.
    if (verb == "unforce" && w.size() == 2 && (w[1] == "*" || Number(w[1], a))) {
        engine.Unforce(w[1] == "*" ? std::nullopt : std::optional<std::uint32_t>(a));
        return "ok";
    }
    if (verb == "run" && w.size() == 1) {
        SimRunView r = engine.RunView();
        std::string out = fmt::format("ok loaded={} running={} now={} error={} line={} instructions={}",
                                      r.loaded ? 1 : 0, r.running ? 1 : 0, r.nowMs, r.errorCode, r.errorLine,
                                      r.instructions);
        // The task fields are id=period/count/last/maximum instructions, with "/halted" added for
        // a task that is stopped.
        for (const SimRunTask& t : r.tasks)
            out += fmt::format(" task{}={}/{}/{}/{}{}", t.id, t.period, t.count, t.lastInstructions, t.maxInstructions,
                               t.halted ? "/halted" : "");
        return out;
    }
    if (verb == "state" && w.size() == 1) {
        SimStateView s = engine.GetState();
        return fmt::format("ok codeId=0x{:08X} exeMemoId=0x{:08X} fullMemoId=0x{:08X} running={} patches={} logs={}",
                           s.codeId, s.exeMemoId, s.fullMemoId, s.running ? 1 : 0, s.patches, s.logsQueued);
    }
    if (verb == "log" && w.size() == 1) {
        std::string out;
        for (const SimAccess& access : engine.GetAccessLog())
            out += access.Text() + "\n";
        // An empty log gives just "end", so a reader can collect lines until that word in either
        // case.
        return out + "end";
    }
    if (verb == "clearlog" && w.size() == 1) {
        engine.ClearAccessLog();
        return "ok";
    }
    // Repeats no more than 80 characters of the command, since the line itself may have 4096.
    return "error unknown or malformed command: " + line.substr(0, 80);
}

} // namespace qe::sim
