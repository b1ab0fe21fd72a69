/*
 * Connects the link's requests to a target's session and keeps the in-process targets by name. The
 * registry maps a name to an endpoint it does not own, under one lock. ServeRequest calls the
 * session method that fits the operation and shapes the outcome into an answer.
 */
#include "QeTargets/Endpoint.h"

#include <map>
#include <mutex>

namespace qe::targets {
namespace {

// Local statics, like the map below, so that endpoints can register during static initialisation,
// in whatever order files are initialised.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::wstring, IDeviceEndpoint*>& Registry()
{
    static std::map<std::wstring, IDeviceEndpoint*> endpoints;
    return endpoints;
}

} // namespace

void RegisterLoopEndpoint(const std::wstring& name, IDeviceEndpoint* endpoint)
{
    std::lock_guard guard(RegistryLock());
    Registry()[name] = endpoint;
}

void UnregisterLoopEndpoint(const std::wstring& name)
{
    std::lock_guard guard(RegistryLock());
    Registry().erase(name);
}

// The lock covers only the lookup; the returned pointer is used after it is released, so the
// endpoint must stay alive until the caller is done with it.
IDeviceEndpoint* FindLoopEndpoint(const std::wstring& name)
{
    std::lock_guard guard(RegistryLock());
    auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : found->second;
}

LinkReply ServeRequest(IDeviceSession& session, const LinkRequest& request, LinkAnswer& answer)
{
    // Starts from a fresh answer so that nothing of an earlier one stays in a reused object.
    answer = LinkAnswer{};
    answer.id = request.id;
    answer.op = request.op;
    LinkReply reply;
    std::uint16_t word = 0;
    switch (request.op) {
    case LinkOp::Hello:
        reply = session.Hello(request.value, request.name, answer.name);
        answer.value = kLinkProtocolVersion;
        break;
    case LinkOp::GetWord:
        reply = session.GetWord(request.index, word);
        answer.value = word;
        break;
    case LinkOp::SetWord:
        reply = session.SetWord(request.index, std::uint16_t(request.value));
        break;
    case LinkOp::GetDWord:
        reply = session.GetDWord(request.index, answer.value);
        break;
    case LinkOp::SetDWord:
        reply = session.SetDWord(request.index, request.value);
        break;
    case LinkOp::ReadBlock:
        reply = session.ReadBlock(request.address, request.length, answer.data);
        // A session that says Ok but gives another number of bytes is turned into a refusal, since
        // readers copy the block into a buffer of the requested length.
        if (reply.kind == LinkReply::Kind::Ok && answer.data.size() != request.length)
            reply.kind = LinkReply::Kind::Refused;
        break;
    case LinkOp::WriteBlock:
        reply = session.WriteBlock(request.address, request.data.data(), std::uint32_t(request.data.size()));
        break;
    case LinkOp::DeviceRequest:
        reply = session.DeviceRequest(request.index, request.data, request.value, answer.data);
        if (reply.kind == LinkReply::Kind::Ok && answer.data.size() > request.value)
            reply.kind = LinkReply::Kind::Refused; // never more than the caller can take
        break;
    }
    // A refused answer carries no data or name, even if the session had filled them. Silent and
    // Drop go back unchanged for the caller to act on.
    if (reply.kind == LinkReply::Kind::Refused) {
        answer.status = LinkStatus::Refused;
        answer.data.clear();
        answer.name.clear();
    }
    return reply;
}

} // namespace qe::targets
