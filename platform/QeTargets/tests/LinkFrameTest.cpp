/*
 * Checks the binary frames between link and target. Encoding puts a four-byte length before a body
 * made of an eight-byte header and a payload; FrameReader cuts a byte stream back into bodies,
 * which the decoders then turn into requests or answers. Besides the round trips, the tests pin
 * down the size limits and make sure that a decoder refuses bodies that are too short, too long or
 * inconsistent.
 */
#include <gtest/gtest.h>

#include "QeTargets/LinkFrame.h"

using namespace qe::targets;

namespace {

// Drops the length prefix, which the reader normally consumes, so the frame must hold at least
// four bytes.
std::vector<std::uint8_t> Body(const std::vector<std::uint8_t>& frame)
{
    return {frame.begin() + 4, frame.end()};
}

} // namespace

TEST(LinkFrame, RequestsAndAnswersRoundTrip)
{
    LinkRequest write;
    write.id = 7;
    write.op = LinkOp::WriteBlock;
    write.address = 0x01000010;
    write.data = {1, 2, 3};
    write.length = 3;
    LinkRequest hello;
    hello.op = LinkOp::Hello;
    hello.value = 1;
    hello.name = "client";
    LinkRequest setDWord;
    setDWord.op = LinkOp::SetDWord;
    setDWord.index = 2;
    setDWord.value = 0xCAFEBABE;
    LinkRequest device;
    device.op = LinkOp::DeviceRequest;
    device.index = 3;
    device.value = 390;
    device.data.assign(kMaxDeviceRequestLength, 0x40);
    // Fields that an operation does not carry keep their defaults on both sides, so one set of
    // comparisons serves all four requests.
    for (const LinkRequest& r : {write, hello, setDWord, device}) {
        std::vector<std::uint8_t> body = Body(EncodeRequest(r));
        LinkRequest back;
        ASSERT_TRUE(DecodeRequest(body.data(), body.size(), back));
        EXPECT_EQ(back.id, r.id);
        EXPECT_EQ(back.op, r.op);
        EXPECT_EQ(back.value, r.value);
        EXPECT_EQ(back.address, r.address);
        EXPECT_EQ(back.data, r.data);
        EXPECT_EQ(back.name, r.name);
        EXPECT_EQ(back.index, r.index);
        FrameReader reader; // the largest device request still fits a frame
        const std::vector<std::uint8_t> frame = EncodeRequest(r);
        reader.Feed(frame.data(), frame.size());
        EXPECT_EQ(reader.Next(body), FrameReader::Result::Frame);
    }
    LinkAnswer read;
    read.id = 9;
    read.op = LinkOp::ReadBlock;
    read.data = {9, 8, 7, 6};
    std::vector<std::uint8_t> body = Body(EncodeAnswer(read));
    LinkAnswer back;
    ASSERT_TRUE(DecodeAnswer(body.data(), body.size(), LinkOp::ReadBlock, back));
    EXPECT_EQ(back.data, read.data);
    EXPECT_FALSE(DecodeAnswer(body.data(), body.size(), LinkOp::GetWord, back)) << "answer to another operation";
}

TEST(LinkFrame, BreachesOfTheLimitsAreRefused)
{
    // Builds a body with id 1, the operation and a zero status, followed by the payload, so each
    // case differs from a valid request in its payload or operation only.
    auto request = [](std::vector<std::uint8_t> payload, std::uint8_t op) {
        std::vector<std::uint8_t> body{1, 0, 0, 0, op, 0, 0, 0};
        body.insert(body.end(), payload.begin(), payload.end());
        return body;
    };
    struct Case {
        const char* why;
        std::vector<std::uint8_t> body;
    };
    // Numbers have their low byte first: 1, 0, 1, 0 is 65537, one more than the largest block, and
    // 0x01, 0x01 is a name length of 257. A device request holds the index in two bytes, then the
    // answer capacity and the data length in four each.
    const Case cases[] = {
        {"short header", {1, 0, 0}},
        {"unknown operation", request({}, 9)},
        {"block length 0", request({0, 0, 0, 0, 0, 0, 0, 0}, 6)},
        {"block length 65537", request({0, 0, 0, 0, 1, 0, 1, 0}, 6)},
        {"write shorter than its length", request({0, 0, 0, 0, 4, 0, 0, 0, 1, 2}, 7)},
        {"bytes left over", request({1, 0, 5}, 2)},
        {"name longer than 256 bytes", request({1, 0, 0, 0, 0x01, 0x01}, 1)},
        {"status set in a request", {1, 0, 0, 0, 2, 1, 0, 0, 1, 0}},
        {"device request of no bytes", request({3, 0, 4, 0, 0, 0, 0, 0, 0, 0}, 8)},
        {"device request of 65535 bytes", request({3, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0}, 8)},
        {"device answer capacity 65537", request({3, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0x40}, 8)},
    };
    for (const Case& c : cases) {
        LinkRequest r;
        EXPECT_FALSE(DecodeRequest(c.body.data(), c.body.size(), r)) << c.why;
    }
    FrameReader reader;
    std::vector<std::uint8_t> body;
    const std::uint8_t huge[] = {0x11, 0x00, 0x01, 0x00}; // 65553: one byte past the largest frame body
    // The largest body is a block write: 8 header + 4 address + 4 length + 65536 data = 65552.
    // Only the prefix is fed, so the reader must refuse on the length alone instead of waiting for
    // the body.
    reader.Feed(huge, 4);
    EXPECT_EQ(reader.Next(body), FrameReader::Result::Bad);
    FrameReader tiny;
    // One byte less than the header every body starts with.
    const std::uint8_t small[] = {7, 0, 0, 0};
    tiny.Feed(small, 4);
    EXPECT_EQ(tiny.Next(body), FrameReader::Result::Bad);
}

TEST(LinkFrame, ReaderCutsAStreamFedByteByByte)
{
    LinkRequest a;
    a.op = LinkOp::GetWord;
    a.index = 1;
    LinkRequest b = a;
    b.id = 2;
    std::vector<std::uint8_t> stream = EncodeRequest(a);
    std::vector<std::uint8_t> second = EncodeRequest(b);
    stream.insert(stream.end(), second.begin(), second.end());
    FrameReader reader;
    std::vector<std::uint8_t> body;
    int frames = 0;
    for (std::uint8_t byte : stream) {
        reader.Feed(&byte, 1);
        // Next is asked after each byte and must not report a frame before its last byte is in;
        // the loop would also take several that are ready at once.
        while (reader.Next(body) == FrameReader::Result::Frame)
            ++frames;
    }
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(reader.Buffered(), 0u);
}
