/*
 * Loads the message catalogue on the first call and returns that same handle afterwards; a failed
 * load is traced once and not retried.
 */
#include "QeProjectCore/store/ProjectStrings.h"

#include "QeLogging/AltTrace.h"

namespace qe::store {
void* CoreStringsModule()
{
    static void* const module = [] {
        std::wstring error;
        void* handle = LoadResourceModule(L"QeCoreStrings.dll", &error);
        if (!handle)
            AltTraceInN(0x100, L"QeCoreStrings.dll: %s", error.c_str());
        return handle;
    }();
    return module;
}
} // namespace qe::store
