#include "KalvaniDoc.h"

#include <algorithm>

#include "os/Utf8.h"
#include "os/broker/Broker.h"

namespace kalvani {
using namespace qe;
namespace fs = std::filesystem;

const Guid kDocumentClass = GuidLiteral(L"{37D57619-D48F-4F5C-899C-72DC448BD895}");
const Guid kDocumentIid = GuidLiteral(L"{FABFB58E-2C82-4C65-A843-03BF70C4B3B6}");

namespace {
const KalvaniDoc::Member kMembers[] = {
    {L"RegisterClient", 1, DISPATCH_METHOD, &KalvaniDoc::RegisterClient},
    {L"UnregisterClient", 2, DISPATCH_METHOD, &KalvaniDoc::UnregisterClient},
    {L"PlcProjectPath", 3, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYGET, &KalvaniDoc::PlcProjectPath},
    {L"HmiProjectPath", 4, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYGET, &KalvaniDoc::HmiProjectPath},
    {L"InstanceTargetId", 5, DISPATCH_PROPERTYGET, &KalvaniDoc::InstanceTargetId},
    {L"WorkspacePath", 6, DISPATCH_PROPERTYGET, &KalvaniDoc::WorkspacePath},
    {L"OpenSimWorkspace", 7, DISPATCH_METHOD, &KalvaniDoc::OpenSimWorkspace},
    {L"CreateSimWorkspace", 8, DISPATCH_METHOD, &KalvaniDoc::CreateSimWorkspace},
    {L"InstanceTargetName", 9, DISPATCH_PROPERTYGET, &KalvaniDoc::InstanceTargetName},
    {L"SimCommString", 10, DISPATCH_PROPERTYGET, &KalvaniDoc::SimCommString},
    {L"PlcReadyState", 11, DISPATCH_PROPERTYGET, &KalvaniDoc::PlcReadyState},
    {L"HmiReadyState", 12, DISPATCH_PROPERTYGET, &KalvaniDoc::HmiReadyState},
};

fs::path PathArg(const Variant& v)
{
    return v.Type() == VT_BSTR ? PathFromWide(v.GetText()) : fs::path();
}
} // namespace

KalvaniDoc::KalvaniDoc() : DispatchImpl(kMembers) {}

void* KalvaniDoc::QueryExtraInterface(const Guid& iid)
{
    return iid == kDocumentIid ? static_cast<IDispatch*>(this) : nullptr;
}

bool KalvaniDoc::WorkspaceOpen() const
{
    std::lock_guard g(m_lock);
    return !m_file.empty();
}

HRESULT KalvaniDoc::RegisterClient(DispatchCall& c)
{
    std::wstring name = VariantToText(c.Arg(0));
    int caller = broker::Broker::CallerPid();
    std::lock_guard g(m_lock);
    // The names of a process that is gone (its connection closed) no longer hold the instance.
    if (m_clientPid && broker::ProcessStartTime(m_clientPid) != m_clientStart) {
        m_clients.clear();
        m_clientPid = 0;
    }
    if (name.empty() || (!m_clients.empty() && m_clientPid != caller)) {
        c.SetResult(false);
        return S_OK;
    }
    m_clientPid = caller;
    m_clientStart = broker::ProcessStartTime(caller);
    if (std::find(m_clients.begin(), m_clients.end(), name) == m_clients.end())
        m_clients.push_back(name);
    c.SetResult(true);
    return S_OK;
}

HRESULT KalvaniDoc::UnregisterClient(DispatchCall& c)
{
    std::wstring name = VariantToText(c.Arg(0));
    std::lock_guard g(m_lock);
    auto it = std::find(m_clients.begin(), m_clients.end(), name);
    bool found = it != m_clients.end() && m_clientPid == broker::Broker::CallerPid();
    if (found)
        m_clients.erase(it);
    if (m_clients.empty())
        m_clientPid = 0;
    c.SetResult(found);
    return S_OK;
}

HRESULT KalvaniDoc::PutPath(DispatchCall& c, std::wstring SimWorkspace::*field)
{
    std::lock_guard g(m_lock);
    if (!(c.Flags() & DISPATCH_PROPERTYPUT)) {
        c.SetResult(m_workspace.*field);
        return S_OK;
    }
    m_workspace.*field = VariantToText(c.Arg(c.ArgCount() ? c.ArgCount() - 1 : 0));
    if (!m_file.empty() && !WriteWorkspace(m_file, m_workspace))
        return c.Fail(L"The workspace \"" + WideFromPath(m_file) + L"\" cannot be saved.");
    return S_OK;
}

HRESULT KalvaniDoc::PlcProjectPath(DispatchCall& c)
{
    return PutPath(c, &SimWorkspace::plcProject);
}

HRESULT KalvaniDoc::HmiProjectPath(DispatchCall& c)
{
    return PutPath(c, &SimWorkspace::hmiProject);
}

HRESULT KalvaniDoc::InstanceTargetId(DispatchCall& c)
{
    std::lock_guard g(m_lock);
    c.SetResult(m_target.id);
    return S_OK;
}

HRESULT KalvaniDoc::InstanceTargetName(DispatchCall& c)
{
    std::lock_guard g(m_lock);
    c.SetResult(m_target.descr);
    return S_OK;
}

HRESULT KalvaniDoc::WorkspacePath(DispatchCall& c)
{
    std::lock_guard g(m_lock);
    c.SetResult(m_file.empty() ? std::wstring() : WideFromPath(m_file));
    return S_OK;
}

bool KalvaniDoc::Open(const fs::path& file, const SimWorkspace& workspace)
{
    SimTargetDescription target;
    std::wstring error;
    if (!ReadTargetDescription(ResolveTargetFile(file, workspace), target, error))
        return false;
    std::lock_guard g(m_lock);
    m_file = file;
    m_workspace = workspace;
    m_target = std::move(target);
    return true;
}

HRESULT KalvaniDoc::OpenSimWorkspace(DispatchCall& c)
{
    std::error_code ec;
    fs::path file = fs::absolute(PathArg(c.Arg(0)), ec);
    SimWorkspace workspace;
    c.SetResult(!ec && !file.empty() && ReadWorkspace(file, workspace) && Open(file, workspace));
    return S_OK;
}

HRESULT KalvaniDoc::CreateSimWorkspace(DispatchCall& c)
{
    std::error_code ec;
    fs::path file = fs::absolute(PathArg(c.Arg(0)), ec);
    SimWorkspace workspace{c.Arg(1).Type() == VT_BSTR ? c.Arg(1).GetText() : L"", VariantToText(c.Arg(2)),
                           VariantToText(c.Arg(3))};
    SimTargetDescription target;
    std::wstring error;
    bool ok = !ec && !file.empty() && fs::is_directory(file.parent_path(), ec) &&
              ReadTargetDescription(ResolveTargetFile(file, workspace), target, error) &&
              WriteWorkspace(file, workspace) && Open(file, workspace);
    c.SetResult(ok);
    return S_OK;
}

HRESULT KalvaniDoc::SimCommString(DispatchCall& c)
{
    // The simulated target's own link is not served yet: no communication string until it is.
    c.SetResult(std::wstring());
    return S_OK;
}

HRESULT KalvaniDoc::PlcReadyState(DispatchCall& c)
{
    c.SetResult(false); // no simulated target runs yet
    return S_OK;
}

HRESULT KalvaniDoc::HmiReadyState(DispatchCall& c)
{
    c.SetResult(false); // an HMI is ready only beside a running PLC
    return S_OK;
}
} // namespace kalvani
