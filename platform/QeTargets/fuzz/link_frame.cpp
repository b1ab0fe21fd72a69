// Fuzz entry: a byte stream from a target (or a client) cut into frames and decoded as every kind of answer
// and as a request; and the same bytes as a communication string.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QeTargets/CommString.h"
#include "QeTargets/LinkFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qe::targets;
    FrameReader reader;
    // Fed in two pieces, so that frames cut across reads are exercised.
    reader.Feed(data, size / 2);
    std::vector<std::uint8_t> body;
    bool fedRest = false;
    while (true) {
        FrameReader::Result next = reader.Next(body);
        if (next == FrameReader::Result::Bad)
            break;
        if (next == FrameReader::Result::NeedMore) {
            if (fedRest)
                break;
            reader.Feed(data + size / 2, size - size / 2);
            fedRest = true;
            continue;
        }
        LinkRequest request;
        DecodeRequest(body.data(), body.size(), request);
        for (int op = 1; op <= 7; ++op) {
            LinkAnswer answer;
            if (DecodeAnswer(body.data(), body.size(), LinkOp(op), answer) && answer.data.size() > kMaxBlockLength)
                __builtin_trap();
        }
    }
    std::wstring text(data, data + std::min<std::size_t>(size, 2048));
    CommString parsed;
    if (ParseCommString(text, parsed)) {
        parsed.Address();
        parsed.Port();
        parsed.Param(L"target");
    }
    return 0;
}
