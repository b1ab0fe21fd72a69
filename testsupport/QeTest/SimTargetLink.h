#pragma once
// Tests of the device link and the simulated target: a program as its download carries it, and the command
// protocol over a CDeviceMng as a protocol object drives it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QeEmitter/TargetStruct.h"
#include "QeTargets/DeviceMng.h"
#include "simtarget/SimParameters.h"

enum class HeaderKind { Extended, Plain };

// Image header, `codeSize` code bytes from `seed`, and the byte sum where the header kind keeps it: in the
// extended header's chksum (the simulator image has the header-checksum capability) or, for the plain
// header, in a checksum word after the code. `sumError` is added to the stored sum.
inline std::vector<std::uint8_t> MakeProgram(std::uint32_t modId, std::uint32_t memoId, std::size_t codeSize,
                                             std::uint8_t seed, bool bigEndian = false,
                                             HeaderKind kind = HeaderKind::Extended, std::uint32_t sumError = 0)
{
    std::vector<std::uint8_t> code(codeSize);
    for (std::size_t i = 0; i < codeSize; ++i)
        code[i] = std::uint8_t(seed + i * 31 + (i >> 8));
    // The target runs the initialisation code at the code's start: an ARM "bx lr" (little-endian), so that
    // the filler program loads and runs without tasks.
    const std::uint8_t ret[4] = {0x1E, 0xFF, 0x2F, 0xE1};
    for (std::size_t i = 0; i < 4 && i < codeSize && !bigEndian; ++i)
        code[i] = ret[i];
    auto serialise = [bigEndian](const auto& record) {
        std::vector<std::uint8_t> bytes;
        bigEndian ? record.GetBigEndianData(bytes) : record.GetLittleEndianData(bytes);
        return bytes;
    };
    auto byteSum = [](const std::vector<std::uint8_t>& bytes) {
        std::uint32_t sum = 0;
        for (std::uint8_t b : bytes)
            sum += b;
        return sum;
    };
    std::vector<std::uint8_t> out;
    if (kind == HeaderKind::Extended) {
        _CIMG_HEAD_EX header{};
        header.Id = CIMG_HEAD_EX_ID;
        header.memoId = memoId;
        header.modId = modId;
        header.codeOffs = sizeof header;
        header.codeSize = std::uint32_t(codeSize);
        header.fileSize = std::uint32_t(sizeof header + codeSize);
        out = serialise(CCImgExtendedHeader(header));
        out.insert(out.end(), code.begin(), code.end());
        header.chksum = byteSum(out) + sumError;
        std::vector<std::uint8_t> head = serialise(CCImgExtendedHeader(header));
        std::copy(head.begin(), head.end(), out.begin());
        return out;
    }
    _CIMG_HEAD header{};
    header.Id = CIMG_HEAD_ID;
    header.memoId = memoId;
    header.modId = modId;
    header.codeOffs = sizeof header;
    header.codeSize = std::uint32_t(codeSize);
    header.fileSize = std::uint32_t(sizeof header + codeSize);
    out = serialise(CCImgHeader(header));
    out.insert(out.end(), code.begin(), code.end());
    std::uint32_t word = std::uint32_t(0u - byteSum(out)) + sumError;
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(word >> (8 * i)));
    return out;
}

// A program that runs (ARM32, little-endian, extended header with 48-byte task records): the initialisation
// code, then one cycle per task, each a list of words placed one after the other (pc-relative loads stay
// inside their cycle). Periods in milliseconds (the records keep microseconds).
struct SimTaskDef {
    std::uint16_t id;
    std::uint32_t period;
};
inline std::vector<std::uint8_t> MakeArmProgram(std::uint32_t modId, std::uint32_t memoId,
                                                const std::vector<SimTaskDef>& tasks,
                                                const std::vector<std::vector<std::uint32_t>>& cycles,
                                                const std::vector<std::uint32_t>& init = {0xE12FFF1E},
                                                std::uint32_t retainedSignature = 0)
{
    std::vector<std::uint32_t> words = init;
    std::vector<std::uint32_t> entries;
    for (const std::vector<std::uint32_t>& cycle : cycles) {
        entries.push_back(std::uint32_t(words.size() * 4));
        words.insert(words.end(), cycle.begin(), cycle.end());
    }
    const std::uint32_t headers = std::uint32_t(sizeof(_CIMG_HEAD_EX) + sizeof(_CIMG_TASK_EX_1) * tasks.size());
    const std::uint32_t codeSize = std::uint32_t(words.size() * 4);
    _CIMG_HEAD_EX header{};
    header.Id = CIMG_HEAD_EX_ID;
    header.numTask = std::uint16_t(tasks.size());
    header.memoId = memoId;
    header.modId = modId;
    header.codeOffs = headers;
    header.codeSize = codeSize;
    header.fileSize = headers + codeSize;
    header.retDataSignature = retainedSignature;
    std::vector<std::uint8_t> out(headers + codeSize);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        _CIMG_TASK_EX_1 record{};
        record.Id = CIMG_TASK_EX_1_ID;
        record.taskId = tasks[i].id;
        record.offTask = i < entries.size() ? entries[i] : 0;
        record.exePeriod = tasks[i].period * 1000;
        std::memcpy(out.data() + sizeof header + sizeof record * i, &record, sizeof record);
    }
    std::memcpy(out.data() + headers, words.data(), codeSize);
    std::memcpy(out.data(), &header, sizeof header);
    std::uint32_t sum = 0;
    for (std::uint8_t b : out)
        sum += b;
    header.chksum = sum;
    std::memcpy(out.data(), &header, sizeof header);
    return out;
}

// Per task a cycle of about 100 instructions (a loop of 50) that adds 1 to the word at `counter` + 4 * its
// index when `counter` is not 0.
inline std::vector<std::uint8_t> MakeTaskProgram(std::uint32_t modId, std::uint32_t memoId,
                                                 const std::vector<SimTaskDef>& tasks, std::uint32_t counter = 0)
{
    std::vector<std::vector<std::uint32_t>> cycles;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        cycles.push_back({
            0xE3A00032, // mov r0, #50
            0xE2500001, // subs r0, r0, #1
            0x1AFFFFFD, // bne the subs
            0xE59F1010, // ldr r1, [pc, #16]: the counter's address
            0xE3510000, // cmp r1, #0
            0x15912000, // ldrne r2, [r1]
            0x12822001, // addne r2, r2, #1
            0x15812000, // strne r2, [r1]
            0xE12FFF1E, // bx lr
            counter == 0 ? 0u : counter + std::uint32_t(4 * i),
        });
    return MakeArmProgram(modId, memoId, tasks, cycles);
}

inline unsigned short Command(CDeviceMng& link, unsigned short command)
{
    link.SetParWord(command, qe::sim::PAR_COMMAND, 0);
    return link.GetParWord(qe::sim::PAR_COMMAND, 0);
}

// Command with an argument and its answer; false when the command was not acknowledged (a refusal is 255
// or, in the extended mode, bit 13; an unchanged word is no acknowledgement).
inline bool Ask(CDeviceMng& link, unsigned short command, unsigned long* answer = nullptr, long argument = -1)
{
    if (argument >= 0)
        link.SetParDWord(static_cast<unsigned long>(argument), qe::sim::PAR_RESPONSE, 0);
    unsigned short word = Command(link, command);
    if (!link.GetSuccess() || word == 255 || (word & 0x2000) != 0 || word == command)
        return false;
    if (answer)
        *answer = link.GetParDWord(qe::sim::PAR_RESPONSE, 0);
    return link.GetSuccess();
}

// Writes `bytes` to the download address in blocks; stops after `blocks` blocks when given.
inline bool WriteProgram(CDeviceMng& link, const std::vector<std::uint8_t>& bytes, std::size_t blockSize = 4096,
                         std::size_t blocks = SIZE_MAX)
{
    unsigned long address = link.GetParDWord(qe::sim::PAR_DOWNLOAD_ADDRESS, 0);
    for (std::size_t at = 0, n = 0; at < bytes.size() && n < blocks; at += blockSize, ++n) {
        std::size_t piece = std::min(blockSize, bytes.size() - at);
        if (!link.WriteBlock(address + at, bytes.data() + at, piece))
            return false;
    }
    return true;
}

// Prepare, write whole, reset: true when the reset was acknowledged (the commit took).
inline bool Download(CDeviceMng& link, const std::vector<std::uint8_t>& program)
{
    unsigned long answer = 1;
    return Ask(link, qe::sim::CMD_PREPARE_DOWNLOAD, &answer) && answer == 0 && WriteProgram(link, program) &&
           Ask(link, qe::sim::CMD_RESET);
}
