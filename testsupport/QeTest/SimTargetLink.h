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
