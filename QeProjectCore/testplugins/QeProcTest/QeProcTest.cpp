// A processor plug-in for the project manager's tests, built into the program folder and named
// "QeProcTest.dll" in the tests' extension configuration files. Its generators are the framework's tiny
// back end. Besides the six exports of a processor plug-in it offers control exports for the tests:
// how often Init ran, how many of the next Init calls fail, and the init number of the last request.
#include <atomic>

#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/FwHeaderGenerator.h"
#include "QeProjectCore/manager/ProcExtExports.h"
#include "QeTinyBackEnd/TinyBackEnd.h"

namespace {
std::atomic<int> g_initCalls{0};
std::atomic<int> g_initFailures{0};
std::atomic<int> g_lastInit{-1};
std::atomic<void*> g_resourceModule{nullptr};
} // namespace

#define QE_EXPORT extern "C" __attribute__((visibility("default")))

QE_EXPORT int Init(void* resourceModule)
{
    g_initCalls.fetch_add(1);
    if (g_initFailures.load() > 0) {
        g_initFailures.fetch_sub(1);
        return 0;
    }
    g_resourceModule.store(resourceModule);
    return 1;
}

QE_EXPORT CCodeGenerator* AllocateCodeGen(CAddressGen* addressGen, CPlcModule* module, CImgFile* image, int init,
                                          const wchar_t*)
{
    g_lastInit.store(init);
    return new tiny::CTinyCodeGen(module, addressGen, image);
}

QE_EXPORT CAddressGen* AllocateAddressGen(int init)
{
    g_lastInit.store(init);
    return new tiny::CTinyAddressGen();
}

QE_EXPORT CRealDebug* AllocateRealDebugger(CRealDebManager* manager, CImgFile* image, int init)
{
    g_lastInit.store(init);
    return new CRealDebug(CRealDebug::Trigger, manager, image);
}

QE_EXPORT CGraphRealDebug* AllocateGraphRealDebugger(CRealDebManager* manager, CImgFile* image, int init)
{
    g_lastInit.store(init);
    return new CGraphRealDebug(manager, image);
}

namespace {
// A plug-in's own header generator: pointers written as integers, its own address generator, and a mark
// before each function prototype, so that the tests see which generator wrote a header.
class CTestFwHeaderGenerator : public CFwHeaderGenerator {
public:
    CTestFwHeaderGenerator() : CFwHeaderGenerator(true, new tiny::CTinyAddressGen()) {}
    bool GenerateFunctionHeader(const CPlcFunction* function) override
    {
        Write(L"/* QeProcTest */\n");
        return CFwHeaderGenerator::GenerateFunctionHeader(function);
    }
};
} // namespace

QE_EXPORT CFwHeaderGenerator* AllocateFwHeaderGenerator(int init)
{
    g_lastInit.store(init);
    return new CTestFwHeaderGenerator();
}

// ---- control of the tests
QE_EXPORT int QeProcTestInitCalls()
{
    return g_initCalls.load();
}

QE_EXPORT void QeProcTestFailInit(int count)
{
    g_initFailures.store(count);
}

QE_EXPORT int QeProcTestLastInit()
{
    return g_lastInit.load();
}

QE_EXPORT void QeProcTestReset()
{
    g_initCalls.store(0);
    g_initFailures.store(0);
    g_lastInit.store(-1);
}
