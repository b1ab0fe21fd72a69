#pragma once
// Memory bookkeeping of the process (build reports show the memory a compilation took).
#include <cstddef>

// Bytes of heap in use now (allocated and not freed, including large blocks the allocator maps directly).
std::size_t DebGetMemoryUsed();
// Remembers the memory in use at start-up, for DebGetMemoryUsedSinceStart.
void _DebSetInitialMemoryState();
// Growth since _DebSetInitialMemoryState (negative when less is used now); the whole use before it is called.
long long DebGetMemoryUsedSinceStart();
