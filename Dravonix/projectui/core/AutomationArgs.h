#pragma once
// What the automation objects' members read of a call: whether it is a property put, and the value it puts
// (the last argument, after a property's parameter).
#include "os/Dispatch.h"

namespace automation {
inline bool IsPut(const qe::DispatchCall& call)
{
    return (call.Flags() & qe::DISPATCH_PROPERTYPUT) != 0;
}

inline const qe::Variant& PutValue(const qe::DispatchCall& call)
{
    return call.Arg(call.ArgCount() == 0 ? 0 : call.ArgCount() - 1);
}
} // namespace automation
