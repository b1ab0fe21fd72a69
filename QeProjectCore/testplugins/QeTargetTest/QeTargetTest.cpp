// A target plug-in for the project manager's tests, built into the program folder and named
// "QeTargetTest.dll" in the tests' extension configuration files. It offers every export of a target
// plug-in (its generator writes big-endian, its options impose the source download) and control exports
// for the tests: how often Init ran and with which project manager, how many of the next Init calls fail,
// and the init number of the last request.
#include <atomic>

#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/manager/CustomerViewOptions.h"
#include "QeProjectCore/manager/TargetExtExports.h"
#include "QeProjectCore/store/TargetBinaryGenerator.h"

namespace {
std::atomic<int> g_initCalls{0};
std::atomic<int> g_initFailures{0};
std::atomic<int> g_lastInit{-1};
std::atomic<CPrjManager*> g_manager{nullptr};
const CCustomerViewOptions g_options(true);

class CTestTargetGenerator : public CTargetBinaryGenerator {
public:
    CTestTargetGenerator() : CTargetBinaryGenerator(true) {}
};
} // namespace

#define QE_EXPORT extern "C" __attribute__((visibility("default")))

QE_EXPORT int Init(void*, CPrjManager* manager)
{
    g_initCalls.fetch_add(1);
    if (g_initFailures.load() > 0) {
        g_initFailures.fetch_sub(1);
        return 0;
    }
    g_manager.store(manager);
    return 1;
}

QE_EXPORT CTargetComm* AllocateTargetComm(int init)
{
    g_lastInit.store(init);
    return new CTargetComm();
}

QE_EXPORT CTargetBinaryGenerator* AllocateTargetBinaryGenerator(int init)
{
    g_lastInit.store(init);
    return new CTestTargetGenerator();
}

QE_EXPORT const CCustomerViewOptions* GetCustomerViewOptions(int init)
{
    g_lastInit.store(init);
    return &g_options;
}

QE_EXPORT void QeTargetTestReset()
{
    g_initCalls = 0;
    g_initFailures = 0;
    g_lastInit = -1;
    g_manager = nullptr;
}
QE_EXPORT int QeTargetTestInitCalls()
{
    return g_initCalls.load();
}
QE_EXPORT void QeTargetTestFailInit(int count)
{
    g_initFailures.store(count);
}
QE_EXPORT int QeTargetTestLastInit()
{
    return g_lastInit.load();
}
QE_EXPORT CPrjManager* QeTargetTestManager()
{
    return g_manager.load();
}
