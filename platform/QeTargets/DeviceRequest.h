#pragma once
// The request interface of the device object that GetDeviceLinkDispatch hands to automation clients: small
// byte-coded requests to the target's own services, answered by bytes. Channel 3 is the target's file area
// (requests "@O", "@R", "@W", "@C", "@D", "@d"; PROTOCOL.md, "Device requests").
#include "os/Guid.h"
#include "os/Unknown.h"

namespace qe::targets {
// {4A1EDF78-D561-414C-8C6E-993BEC194249}
inline constexpr qe::Guid kIID_IDeviceRequest{
    0x4A1EDF78, 0xD561, 0x414C, {0x8C, 0x6E, 0x99, 0x3B, 0xEC, 0x19, 0x42, 0x49}};
inline constexpr int kDeviceFileChannel = 3;
} // namespace qe::targets

class IDeviceRequest : public qe::IUnknown {
public:
    // `responseLength` holds the size of `response` on entry and the answer's length on return (never more
    // than it was). A negative result is a failed request: refused by the target, not answered in time, or
    // the link is gone.
    virtual qe::HRESULT Request(int channel, const unsigned char* request, unsigned long requestLength,
                                unsigned char* response, unsigned long* responseLength) = 0;
};
