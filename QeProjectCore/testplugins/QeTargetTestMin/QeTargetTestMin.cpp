// A target plug-in with only the required exports ("QeTargetTestMin.dll" in the tests' configuration
// files): the project manager must fall back to the default generator and view options.
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/manager/TargetExtExports.h"

#define QE_EXPORT extern "C" __attribute__((visibility("default")))

QE_EXPORT int Init(void*, CPrjManager*)
{
    return 1;
}

QE_EXPORT CTargetComm* AllocateTargetComm(int)
{
    return new CTargetComm();
}
