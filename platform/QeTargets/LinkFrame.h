#pragma once
// Frames of the device link on a stream socket (PROTOCOL.md, "Frames"): requests, answers, and a reader that
// cuts a byte stream into frames. Client (CDeviceMng) and server (the simulated target's daemon) share it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qe::targets {

constexpr std::uint32_t kLinkProtocolVersion = 1;
constexpr std::uint32_t kMaxBlockLength = 65536;
constexpr std::size_t kFrameHeaderSize = 8;                         // id, operation, status, reserved
constexpr std::size_t kMaxFrameBody = kFrameHeaderSize + 8 + 65536; // the largest: a write block
constexpr std::size_t kMaxNameBytes = 256;
// A device request's bytes: what fits beside its channel, capacity and length in the largest frame body.
constexpr std::uint32_t kMaxDeviceRequestLength = kMaxBlockLength - 2;

enum class LinkOp : std::uint8_t {
    Hello = 1,
    GetWord = 2,
    SetWord = 3,
    GetDWord = 4,
    SetDWord = 5,
    ReadBlock = 6,
    WriteBlock = 7,
    DeviceRequest = 8, // a request of the target's own services (its file area), answered by bytes
};

enum class LinkStatus : std::uint8_t { Ok = 0, Refused = 1 };

struct LinkRequest {
    std::uint32_t id = 0;
    LinkOp op = LinkOp::Hello;
    std::uint16_t index = 0;        // parameter index (word and double-word operations); device request channel
    std::uint32_t value = 0;        // value written; protocol version of hello; device request answer capacity
    std::uint32_t address = 0;      // block operations
    std::uint32_t length = 0;       // block operations
    std::vector<std::uint8_t> data; // write block; device request bytes
    std::string name;               // hello: the client's name
};

struct LinkAnswer {
    std::uint32_t id = 0;
    LinkOp op = LinkOp::Hello;
    LinkStatus status = LinkStatus::Ok;
    std::uint32_t value = 0;        // word, double word, protocol version
    std::vector<std::uint8_t> data; // read block; device request answer
    std::string name;               // hello: the target's name
};

// Whole frames, the length word included.
std::vector<std::uint8_t> EncodeRequest(const LinkRequest& request);
std::vector<std::uint8_t> EncodeAnswer(const LinkAnswer& answer);

// `body` is a frame without its length word. False when the body breaks the format (the connection must
// then be closed). An answer is decoded for the operation of the request it answers.
bool DecodeRequest(const std::uint8_t* body, std::size_t size, LinkRequest& request);
bool DecodeAnswer(const std::uint8_t* body, std::size_t size, LinkOp expected, LinkAnswer& answer);

// Cuts a byte stream into frame bodies; never holds more than one frame and a bit.
class FrameReader {
public:
    enum class Result { NeedMore, Frame, Bad };
    void Feed(const std::uint8_t* data, std::size_t size) { m_buffer.insert(m_buffer.end(), data, data + size); }
    // Frame: `body` holds the next frame body. Bad: a length outside the bounds; the stream is unusable.
    Result Next(std::vector<std::uint8_t>& body);
    std::size_t Buffered() const { return m_buffer.size() - m_start; }

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
};

} // namespace qe::targets
