#pragma once
// Late-bound call of a member by name: QeInvoke(server, DISPATCH_METHOD, L"Query", &result, 1, Variant(text)).
// The count states how many arguments follow; a count that does not match the arguments given is a program
// error and the call is not made.
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "os/Dispatch.h"
#include "os/Variant.h"

// Looks the name up on the object and invokes it with the arguments (first argument first). True when the name
// was found and the call succeeded; *result (may be null) then holds the answer.
bool QeInvokeArgs(qe::IDispatch* object, std::uint16_t flags, std::wstring_view member, qe::Variant* result,
                  std::span<const qe::Variant> args);

namespace qe::detail {
void QeInvokeCountMismatch(std::wstring_view member, int count, int given);
}

template <class... Args>
bool QeInvoke(qe::IDispatch* object, std::uint16_t flags, std::wstring_view member, qe::Variant* result, int count,
              Args&&... args)
{
    if (count != static_cast<int>(sizeof...(Args))) {
        qe::detail::QeInvokeCountMismatch(member, count, static_cast<int>(sizeof...(Args)));
        return false;
    }
    const qe::Variant list[sizeof...(Args) + 1] = {qe::Variant(std::forward<Args>(args))..., qe::Variant()};
    return QeInvokeArgs(object, flags, member, result, std::span<const qe::Variant>(list, sizeof...(Args)));
}
