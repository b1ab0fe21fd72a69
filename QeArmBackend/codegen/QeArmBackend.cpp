/*
 * Creates the objects through which a host uses the ARM plug-in. Each factory picks a class by the
 * core in the processor code, except the firmware header factory, which passes the code on
 * undecoded. The one piece of shared state is the library handle that Init stores and
 * GetResourceLibrary hands back.
 */
#include "QeArmBackend/codegen/QeArmBackend.h"

#include <atomic>
#include <new>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/codegen/ARM32CodeGen.h"
#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeArmBackend/codegen/ARMFwHeaderGenerator.h"
#include "QeArmBackend/codegen/ARMRealDebug.h"
#include "QeArmBackend/codegen/ARMThumb2CodeGen.h"
#include "QeBase/ProgramError.h"

namespace {
// Atomic, so Init and readers on other threads need no lock; null until Init has run.
std::atomic<void*> g_resourceLibrary{nullptr};
constexpr int kCoreArm32 = 0;
constexpr int kCoreThumb2 = 7;
} // namespace

namespace qe::arm {

int DecodeCore(int processorCode)
{
    // Takes off the VFP offset: 17 becomes 7 and 10 becomes 0. A code such as 27 leaves 17, which
    // is reported and then treated as ARM32.
    const int core = processorCode >= 10 ? processorCode - 10 : processorCode;
    if (core != kCoreArm32 && core != kCoreThumb2) {
        ProgramError(__FILE__, __LINE__, fmt::sprintf(L"QeArmBackend: unknown processor code %d", processorCode));
        return kCoreArm32;
    }
    return core;
}

void* GetResourceLibrary()
{
    return g_resourceLibrary.load();
}

} // namespace qe::arm

int Init(void* resourceLibrary)
{
    g_resourceLibrary.store(resourceLibrary);
    return 1;
}

CAddressGen* AllocateAddressGen(int processorCode)
{
    if (qe::arm::DecodeCore(processorCode) == kCoreThumb2)
        return new (std::nothrow) CARMThumb2AddressGen;
    return new (std::nothrow) CARMAddressGen;
}

CCodeGenerator* AllocateCodeGen(CAddressGen* addressGen, CPlcModule* module, CImgFile* image, int processorCode,
                                const wchar_t*)
{
    const int core = qe::arm::DecodeCore(processorCode);
    // All three pointers must be null for a query-only generator; if just one is given, the full
    // constructor runs and receives the other nulls.
    const bool queryOnly = addressGen == nullptr && module == nullptr && image == nullptr;
    CARMCodeGen* generator = nullptr;
    if (core == kCoreThumb2)
        generator = queryOnly ? new (std::nothrow) CARMThumb2CodeGen
                              : new (std::nothrow) CARMThumb2CodeGen(module, addressGen, image);
    else
        generator =
            queryOnly ? new (std::nothrow) CARM32CodeGen : new (std::nothrow) CARM32CodeGen(module, addressGen, image);
    // A nothrow new gives null when memory runs out, and that null is returned to the caller.
    if (generator != nullptr)
        generator->SetUseVfpInstructions(processorCode > 9);
    return generator;
}

CRealDebug* AllocateRealDebugger(CRealDebManager* manager, CImgFile* image, int processorCode)
{
    if (qe::arm::DecodeCore(processorCode) == kCoreThumb2)
        return new (std::nothrow) CARMThumb2RealDebug(CRealDebug::Trigger, manager, image);
    return new (std::nothrow) CARM32RealDebug(CRealDebug::Trigger, manager, image);
}

CGraphRealDebug* AllocateGraphRealDebugger(CRealDebManager* manager, CImgFile* image, int processorCode)
{
    if (qe::arm::DecodeCore(processorCode) == kCoreThumb2)
        return new (std::nothrow) CARMThumb2GraphRealDebug(manager, image);
    return new (std::nothrow) CARM32GraphRealDebug(manager, image);
}

CFwHeaderGenerator* AllocateFwHeaderGenerator(int processorCode)
{
    return new (std::nothrow) CARMFwHeaderGenerator(processorCode);
}
