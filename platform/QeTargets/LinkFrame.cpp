/*
 * Turns link requests and answers into length-prefixed binary frames and back, and cuts a received
 * byte stream into frame bodies. Numbers go low byte first. An encoder collects the payload in a
 * Writer, whose Frame() puts the length word and header in front; a decoder walks a body with a
 * Reader and accepts it only when the last byte is used up. The two sides mirror each other
 * operation by operation, so a field changed in an encoder has to change in its decoder too.
 * FrameReader::Next supplies the bodies the decoders expect.
 */
#include "QeTargets/LinkFrame.h"

#include <cstring>

namespace qe::targets {
namespace {

class Writer {
public:
    void U8(std::uint8_t v) { m_bytes.push_back(v); }
    void U16(std::uint16_t v)
    {
        U8(std::uint8_t(v));
        U8(std::uint8_t(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(std::uint16_t(v));
        U16(std::uint16_t(v >> 16));
    }
    void Bytes(const void* data, std::size_t size)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    void Name(const std::string& name)
    {
        // Cuts an overlong name to 256 bytes, since Reader::Name rejects a larger count. The cut
        // is by bytes and can split a multi-byte character.
        std::size_t n = name.size() < kMaxNameBytes ? name.size() : kMaxNameBytes;
        U16(std::uint16_t(n));
        Bytes(name.data(), n);
    }
    // Frame = length word + header + payload.
    std::vector<std::uint8_t> Frame(std::uint32_t id, LinkOp op, LinkStatus status)
    {
        Writer frame;
        // The length word counts header and payload but not itself. A GetWord request has 2
        // payload bytes, so the word is 10 and the whole frame takes 14 bytes.
        frame.U32(std::uint32_t(kFrameHeaderSize + m_bytes.size()));
        frame.U32(id);
        frame.U8(std::uint8_t(op));
        frame.U8(std::uint8_t(status));
        frame.U16(0);
        frame.Bytes(m_bytes.data(), m_bytes.size());
        return std::move(frame.m_bytes);
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads a payload; every read checks the bytes left, and End() that nothing is left over.
class Reader {
public:
    // m_pos never passes m_size, which keeps the subtraction m_size - m_pos in the checks below
    // from wrapping around.
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool U8(std::uint8_t& v)
    {
        if (m_pos + 1 > m_size)
            return false;
        v = m_data[m_pos++];
        return true;
    }
    bool U16(std::uint16_t& v)
    {
        if (m_pos + 2 > m_size)
            return false;
        v = std::uint16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    bool U32(std::uint32_t& v)
    {
        std::uint16_t lo = 0, hi = 0;
        if (m_size - m_pos < 4 || !U16(lo) || !U16(hi))
            return false;
        v = lo | (std::uint32_t(hi) << 16);
        return true;
    }
    bool Bytes(std::size_t n, std::vector<std::uint8_t>& out)
    {
        if (n > m_size - m_pos)
            return false;
        out.assign(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return true;
    }
    bool Name(std::string& name)
    {
        std::uint16_t n = 0;
        if (!U16(n) || n > kMaxNameBytes || n > m_size - m_pos)
            return false;
        name.assign(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return true;
    }
    bool End() const { return m_pos == m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

bool ValidOp(std::uint8_t op)
{
    return op >= std::uint8_t(LinkOp::Hello) && op <= std::uint8_t(LinkOp::DeviceRequest);
}

bool ValidLength(std::uint32_t length)
{
    return length >= 1 && length <= kMaxBlockLength;
}

// Header of a body: id, operation, status, two reserved bytes.
bool ReadHeader(Reader& in, std::uint32_t& id, std::uint8_t& op, std::uint8_t& status)
{
    // The reserved bytes are read to step over them; their value is not checked. An operation
    // outside Hello to DeviceRequest fails here, which is why the decoders' switches need no case
    // for unknown numbers.
    std::uint16_t reserved = 0;
    return in.U32(id) && in.U8(op) && in.U8(status) && in.U16(reserved) && ValidOp(op);
}

} // namespace

std::vector<std::uint8_t> EncodeRequest(const LinkRequest& request)
{
    Writer out;
    switch (request.op) {
    case LinkOp::Hello:
        out.U32(request.value);
        out.Name(request.name);
        break;
    case LinkOp::GetWord:
    case LinkOp::GetDWord:
        out.U16(request.index);
        break;
    case LinkOp::SetWord:
        out.U16(request.index);
        out.U16(std::uint16_t(request.value));
        break;
    case LinkOp::SetDWord:
        out.U16(request.index);
        out.U32(request.value);
        break;
    case LinkOp::ReadBlock:
        out.U32(request.address);
        out.U32(request.length);
        break;
    case LinkOp::WriteBlock:
        out.U32(request.address);
        // The length is taken from the data itself; request.length is not sent for this operation.
        // The size limits are not checked here but by DecodeRequest on the other side.
        out.U32(std::uint32_t(request.data.size()));
        out.Bytes(request.data.data(), request.data.size());
        break;
    case LinkOp::DeviceRequest:
        out.U16(request.index);
        out.U32(request.value);
        out.U32(std::uint32_t(request.data.size()));
        out.Bytes(request.data.data(), request.data.size());
        break;
    }
    return out.Frame(request.id, request.op, LinkStatus::Ok);
}

std::vector<std::uint8_t> EncodeAnswer(const LinkAnswer& answer)
{
    Writer out;
    // A refused answer carries the header alone, and so does an Ok answer to SetWord, SetDWord or
    // WriteBlock.
    if (answer.status == LinkStatus::Ok) {
        switch (answer.op) {
        case LinkOp::Hello:
            out.U32(answer.value);
            out.Name(answer.name);
            break;
        case LinkOp::GetWord:
            out.U16(std::uint16_t(answer.value));
            break;
        case LinkOp::GetDWord:
            out.U32(answer.value);
            break;
        case LinkOp::ReadBlock:
        case LinkOp::DeviceRequest:
            out.Bytes(answer.data.data(), answer.data.size());
            break;
        default:
            break;
        }
    }
    return out.Frame(answer.id, answer.op, answer.status);
}

bool DecodeRequest(const std::uint8_t* body, std::size_t size, LinkRequest& request)
{
    Reader in(body, size);
    std::uint8_t op = 0, status = 0;
    if (!ReadHeader(in, request.id, op, status) || status != 0)
        return false;
    request.op = LinkOp(op);
    std::uint16_t word = 0;
    bool ok = false;
    switch (request.op) {
    case LinkOp::Hello:
        ok = in.U32(request.value) && in.Name(request.name);
        break;
    case LinkOp::GetWord:
    case LinkOp::GetDWord:
        ok = in.U16(request.index);
        break;
    case LinkOp::SetWord:
        ok = in.U16(request.index) && in.U16(word);
        request.value = word;
        break;
    case LinkOp::SetDWord:
        ok = in.U16(request.index) && in.U32(request.value);
        break;
    case LinkOp::ReadBlock:
        ok = in.U32(request.address) && in.U32(request.length) && ValidLength(request.length);
        break;
    case LinkOp::WriteBlock:
        ok = in.U32(request.address) && in.U32(request.length) && ValidLength(request.length) &&
             in.Bytes(request.length, request.data);
        break;
    case LinkOp::DeviceRequest:
        // request.value is the answer capacity and may be 0. At the largest length, 65534, the
        // payload is 2 + 4 + 4 + 65534 = 65544 bytes, which together with the header just reaches
        // kMaxFrameBody.
        ok = in.U16(request.index) && in.U32(request.value) && request.value <= kMaxBlockLength &&
             in.U32(request.length) && request.length >= 1 && request.length <= kMaxDeviceRequestLength &&
             in.Bytes(request.length, request.data);
        break;
    }
    return ok && in.End();
}

bool DecodeAnswer(const std::uint8_t* body, std::size_t size, LinkOp expected, LinkAnswer& answer)
{
    Reader in(body, size);
    std::uint8_t op = 0, status = 0;
    // The answer must name the operation that was asked for. Its id is only stored, so matching it
    // to the request is left to the caller.
    if (!ReadHeader(in, answer.id, op, status) || op != std::uint8_t(expected) || status > 1)
        return false;
    answer.op = LinkOp(op);
    answer.status = LinkStatus(status);
    if (answer.status == LinkStatus::Refused)
        return in.End();
    std::uint16_t word = 0;
    bool ok = true;
    switch (answer.op) {
    case LinkOp::Hello:
        ok = in.U32(answer.value) && in.Name(answer.name);
        break;
    case LinkOp::GetWord:
        ok = in.U16(word);
        answer.value = word;
        break;
    case LinkOp::GetDWord:
        ok = in.U32(answer.value);
        break;
    // ReadHeader has consumed 8 bytes by now, so the subtraction cannot wrap. The limit is needed
    // because a frame body may hold up to 65544 payload bytes, 8 more than a block.
    case LinkOp::ReadBlock:
    case LinkOp::DeviceRequest:
        // The length is checked against the request by the caller.
        ok = size - kFrameHeaderSize <= kMaxBlockLength && in.Bytes(size - kFrameHeaderSize, answer.data);
        break;
    default:
        break;
    }
    return ok && in.End();
}

FrameReader::Result FrameReader::Next(std::vector<std::uint8_t>& body)
{
    if (Buffered() < 4)
        return Result::NeedMore;
    const std::uint8_t* p = m_buffer.data() + m_start;
    // Low byte first: 0A 00 00 00 gives 10. The top byte is widened to unsigned before the shift,
    // since shifting it as an int could reach the sign bit.
    std::uint32_t length = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
    // Checked before waiting for the body, so an impossible length is reported at once. Nothing is
    // consumed, so further calls return Bad again.
    if (length < kFrameHeaderSize || length > kMaxFrameBody)
        return Result::Bad;
    if (Buffered() < 4 + std::size_t(length))
        return Result::NeedMore;
    // p points into m_buffer, so the body is copied out before the erase below moves or drops
    // those bytes.
    body.assign(p + 4, p + 4 + length);
    m_start += 4 + length;
    // Compact once the consumed part dominates, so the buffer stays about one frame long.
    if (m_start > 65536 || m_start == m_buffer.size()) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_start));
        m_start = 0;
    }
    return Result::Frame;
}

} // namespace qe::targets
