// A class server that the tests reach only through a registry hive entry naming "QeOsTestServer.dll": loading
// it registers the class "QeOsTest.Server.1", an object with one property "Name".
#include "os/ClassRegistry.h"
#include "os/Dispatch.h"

namespace {
class Server : public qe::DispatchImpl<Server> {
public:
    Server();
    qe::HRESULT GetName(qe::DispatchCall& call)
    {
        call.SetResult(qe::Variant(L"QeOs test server"));
        return qe::S_OK;
    }
    static const Member kMembers[];
};

const Server::Member Server::kMembers[] = {{L"Name", 1, qe::DISPATCH_PROPERTYGET, &Server::GetName}};

Server::Server() : DispatchImpl(kMembers) {}

const qe::ClassRegistrar g_serverClass(L"QeOsTest.Server.1", qe::GuidLiteral(L"{5B0C2E61-7A0F-4C55-9D3E-2E6B1C0A7F11}"),
                                       [] {
                                           qe::IUnknown* object = new Server;
                                           object->AddRef();
                                           return object;
                                       });
} // namespace
