/*
 * Calls a member of a dispatch object by name: the name is looked up to get its DISPID, which is
 * then invoked with the arguments. The QeInvoke template comes here once its argument count
 * matches, and to QeInvokeCountMismatch when it does not.
 */
#include "QeBase/QeInvoke.h"

#include <string>

#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"

void qe::detail::QeInvokeCountMismatch(std::wstring_view member, int count, int given)
{
    ProgramError(__FILE__, __LINE__,
                 fmt::sprintf(L"QeInvoke %ls: %d arguments announced, %d given", std::wstring(member), count, given));
}

bool QeInvokeArgs(qe::IDispatch* object, std::uint16_t flags, std::wstring_view member, qe::Variant* result,
                  std::span<const qe::Variant> args)
{
    if (!object || member.empty())
        return false;
    std::wstring name(member);
    qe::DISPID id = qe::DISPID_UNKNOWN;
    if (qe::Failed(object->GetIDsOfNames(std::span<const std::wstring>(&name, 1), &id)))
        return false;
    qe::ExcepInfo excep;
    qe::HRESULT hr = object->Invoke(id, flags, args, result, &excep);
    if (qe::Failed(hr)) {
        // An exception raised by the member is traced with its description; other failures show in
        // the false result alone.
        if (hr == qe::DISP_E_EXCEPTION)
            AltTraceInN(4, L"QeInvoke %ls failed: %ls", name, excep.description);
        return false;
    }
    return true;
}
