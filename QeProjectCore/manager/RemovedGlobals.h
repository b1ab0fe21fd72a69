#pragma once
#include <cstddef>
// Global variables taken out of the open project (CPrjManager::DelObject). An editor or the project tree may
// still show such a variable until it refreshes, so it is not freed at once: the manager keeps it until the
// project's model goes (the project closes, is opened again, or the manager ends).
class CPrjManager;
class CPlcVar;

namespace prj {
// The manager takes the removed variable over.
void KeepRemovedGlobal(const CPrjManager& manager, CPlcVar* var);
// Frees the variables the manager kept.
void FreeRemovedGlobals(const CPrjManager& manager);
// How many the manager keeps (for the tests).
std::size_t RemovedGlobalCount(const CPrjManager& manager);
} // namespace prj
