#pragma once
// Runs LLVM's assembler over a batch of lines and returns the bytes of each line, so that the tests can
// compare our encodings with an independent assembler.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace armtest {

struct LlvmResult {
    // Bytes of each input entry in memory order; nullopt when llvm-mc refused it. An entry may hold
    // several lines separated by '\n' (an IT instruction and its conditional instruction).
    std::vector<std::optional<std::vector<std::uint8_t>>> bytes;
    std::vector<std::string> errors; // llvm-mc's message per refused entry
};

bool LlvmMcAvailable();
LlvmResult LlvmAssemble(const std::vector<std::string>& entries, const std::string& triple, const std::string& mattr);

std::string Hex(const std::vector<std::uint8_t>& bytes);

} // namespace armtest
