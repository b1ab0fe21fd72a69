/*
 * Runs llvm-mc on a batch of assembly entries and sorts its output back to them. The entries go
 * into one temporary source file, with a table from file line to entry. Error messages carry a
 * line number and mark refused entries; encodings are dealt out in order to the lines that did not
 * fail. Callers should first ask whether the tool can be started, since without it the entries
 * would look accepted but have no bytes.
 */
#include "QeTest/TempFolder.h"
#include "LlvmMc.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace armtest {

bool LlvmMcAvailable()
{
    return std::system("llvm-mc --version >/dev/null 2>&1") == 0;
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string s;
    char buf[4];
    for (auto b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
    }
    return s;
}

LlvmResult LlvmAssemble(const std::vector<std::string>& entries, const std::string& triple, const std::string& mattr)
{
    namespace fs = std::filesystem;
    TempFolder temp;
    const fs::path& dir = temp.path();
    const fs::path src = dir / "in.s", out = dir / "out.txt", err = dir / "err.txt";
    std::vector<int> entryOfLine{-1}; // file lines are 1-based
    {
        // The inner scope closes the stream, so the text is written out before llvm-mc reads it.
        std::ofstream f(src);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::istringstream lines(entries[i]);
            std::string line;
            while (std::getline(lines, line)) {
                f << line << '\n';
                entryOfLine.push_back(static_cast<int>(i));
            }
        }
    }
    const std::string cmd = "llvm-mc -triple=" + triple + (mattr.empty() ? "" : " -mattr=" + mattr) +
                            " -show-encoding " + src.string() + " >" + out.string() + " 2>" + err.string();
    // The exit status is not used: refusals are an expected outcome and are read from the error
    // file.
    std::system(cmd.c_str());

    LlvmResult result;
    result.bytes.assign(entries.size(), std::vector<std::uint8_t>{});
    result.errors.assign(entries.size(), std::string());
    std::vector<bool> lineFailed(entryOfLine.size(), false);
    {
        std::ifstream f(err);
        std::string line;
        const std::string prefix = src.string() + ":";
        while (std::getline(f, line)) {
            if (line.rfind(prefix, 0) != 0 || line.find("error:") == std::string::npos)
                continue;
            const int n = std::atoi(line.c_str() + prefix.size());
            if (n > 0 && n < static_cast<int>(entryOfLine.size()) && !lineFailed[n]) {
                lineFailed[n] = true;
                const int e = entryOfLine[n];
                result.bytes[e].reset();
                result.errors[e] = line.substr(line.find("error:"));
            }
        }
    }
    std::vector<std::vector<std::uint8_t>> encodings;
    {
        std::ifstream f(out);
        std::string line;
        while (std::getline(f, line)) {
            const auto at = line.find("encoding: [");
            if (at == std::string::npos)
                continue;
            std::vector<std::uint8_t> bytes;
            std::istringstream in(line.substr(at + 11));
            std::string tok;
            while (std::getline(in, tok, ',')) {
                bytes.push_back(static_cast<std::uint8_t>(std::strtoul(tok.c_str(), nullptr, 16)));
                if (tok.find(']') != std::string::npos)
                    break;
            }
            encodings.push_back(bytes);
        }
    }
    // This pairing needs exactly one encoding per accepted line, so entries must not hold blank
    // lines, comments or directives; one of these would shift the bytes of what follows.
    std::size_t next = 0;
    for (std::size_t n = 1; n < entryOfLine.size(); ++n) {
        if (lineFailed[n])
            continue;
        auto& slot = result.bytes[entryOfLine[n]];
        if (next < encodings.size() && slot)
            slot->insert(slot->end(), encodings[next].begin(), encodings[next].end());
        // Also counts when another line of the entry was refused, so that later lines keep their
        // own encodings.
        ++next;
    }
    return result;
}

} // namespace armtest
