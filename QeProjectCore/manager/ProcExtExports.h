#pragma once
// The exports of a processor plug-in, looked up by these plain names (extern "C"). Every object returned
// belongs to the caller. Init runs once per loaded plug-in file, before any other export, with the module
// handle of the message catalogue; it answers non-zero when the plug-in is ready.
class CAddressGen;
class CCodeGenerator;
class CFwHeaderGenerator;
class CGraphRealDebug;
class CImgFile;
class CPlcModule;
class CRealDebManager;
class CRealDebug;

namespace prj {
using ProcInitFn = int (*)(void* resourceModule);
// Address generator, module, image, init number, the processor element's XML text. All three pointers
// null asks for a generator that only answers queries (operators, embedded functions and types).
using AllocateCodeGenFn = CCodeGenerator* (*)(CAddressGen*, CPlcModule*, CImgFile*, int, const wchar_t*);
using AllocateAddressGenFn = CAddressGen* (*)(int);
using AllocateRealDebuggerFn = CRealDebug* (*)(CRealDebManager*, CImgFile*, int);
using AllocateGraphRealDebuggerFn = CGraphRealDebug* (*)(CRealDebManager*, CImgFile*, int);
using AllocateFwHeaderGeneratorFn = CFwHeaderGenerator* (*)(int);
} // namespace prj
