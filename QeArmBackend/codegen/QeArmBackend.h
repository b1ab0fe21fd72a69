#pragma once
// The exports of the ARM processor plug-in, looked up by their plain names after the library is loaded
// ("QeArmBackend.dll"). ProcessorCode: the core (0 ARM32, 7 Thumb-2), plus 10 when VFP instructions are to be
// used. The caller owns every object returned and deletes it through its virtual destructor.
class CAddressGen;
class CCodeGenerator;
class CFwHeaderGenerator;
class CGraphRealDebug;
class CImgFile;
class CPlcModule;
class CRealDebManager;
class CRealDebug;

#define QE_ARM_EXPORT extern "C" __attribute__((visibility("default")))

// Keeps the message library's handle (may be null); always 1.
QE_ARM_EXPORT int Init(void* resourceLibrary);
// CARMAddressGen for ARM32, CARMThumb2AddressGen for Thumb-2.
QE_ARM_EXPORT CAddressGen* AllocateAddressGen(int processorCode);
// CARM32CodeGen or CARMThumb2CodeGen; with three null pointers a query-only generator without assembler.
QE_ARM_EXPORT CCodeGenerator* AllocateCodeGen(CAddressGen* addressGen, CPlcModule* module, CImgFile* image,
                                              int processorCode, const wchar_t* processorXml);
// A trigger patch of the core (CARM32RealDebug or CARMThumb2RealDebug); the ARM32 one hooks the first
// listed instruction of a line, the Thumb-2 one every instruction listed for it.
QE_ARM_EXPORT CRealDebug* AllocateRealDebugger(CRealDebManager* manager, CImgFile* image, int processorCode);
// The graphic trigger's patch of the core (CARM32GraphRealDebug or CARMThumb2GraphRealDebug).
QE_ARM_EXPORT CGraphRealDebug* AllocateGraphRealDebugger(CRealDebManager* manager, CImgFile* image, int processorCode);
// The firmware header generator, a CARMFwHeaderGenerator laid out by the ProcessorCode's address generator.
QE_ARM_EXPORT CFwHeaderGenerator* AllocateFwHeaderGenerator(int processorCode);

namespace qe::arm {
// The core of a ProcessorCode (0 or 7); an unknown core is reported as a program error and taken as ARM32.
int DecodeCore(int processorCode);
// The handle Init received.
void* GetResourceLibrary();
} // namespace qe::arm
