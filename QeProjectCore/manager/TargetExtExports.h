#pragma once
// The exports of a target plug-in, looked up by these plain names (extern "C"). Init runs once per target
// name before any other export, with the module handle of the message catalogue and the project manager;
// it answers non-zero when the plug-in is ready. The others take the target element's "init" number.
// AllocateTargetComm and AllocateTargetBinaryGenerator hand over new objects that the caller deletes;
// GetCustomerViewOptions (optional, as is AllocateTargetBinaryGenerator) points at the plug-in's options,
// which the caller copies.
class CCustomerViewOptions;
class CPrjManager;
class CTargetBinaryGenerator;
class CTargetComm;

namespace prj {
using TargetInitFn = int (*)(void* resourceModule, CPrjManager* manager);
using AllocateTargetCommFn = CTargetComm* (*)(int);
using AllocateTargetBinaryGeneratorFn = CTargetBinaryGenerator* (*)(int);
using GetCustomerViewOptionsFn = const CCustomerViewOptions* (*)(int);
} // namespace prj
