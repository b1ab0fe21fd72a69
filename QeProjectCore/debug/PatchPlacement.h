#pragma once
// Where debug patches live in the target's code memory. Triggers and breakpoints share the ids 0-30; id n
// takes the 1024-byte slot n counted down from the top of the free area (896 bytes of code, then the
// trigger data block of 32 words). The graphic trigger takes what lies below the slots in use (or the whole
// trace area): 1024 bytes of code on a 256-byte boundary, then its sample buffer.
#include <cstdint>
#include <vector>

#include "QeEmitter/TargetRecords.h"

class CImgFile;

namespace qe::debug {

constexpr std::uint32_t kSlotSize = 1024;
constexpr std::uint32_t kTriggerBlockWords = 32;
constexpr std::uint32_t kTriggerCodeSize = (256 - kTriggerBlockWords) * 4; // 896
constexpr std::uint16_t kTriggerBlock = 9990;
constexpr std::uint16_t kGraphBlock = 9991;
constexpr std::uint32_t kGraphCodeSize = 1024;
constexpr int kMaxIds = 31;
// Messages of the placement.
constexpr int kNoSlot = 20089;
constexpr int kGraphDoesNotFit = 20097;

// The free area of a patch image: the debug area (behind the patch descriptor when the run-time applies
// hooks) or, without one, the code space from the end of the project code to the end of the code area.
struct PatchArea {
    std::uint32_t bottom = 0;
    std::uint32_t top = 0;
};
// From the image's debug or trace area; false when it has none (the caller then takes the code symbols).
bool DebugArea(const CImgFile& image, PatchArea& area);
bool TraceArea(const CImgFile& image, PatchArea& area);

struct Placement {
    std::uint32_t codeStart = 0;
    std::uint32_t codeSize = 0;
    std::uint32_t blockAddress = 0;
    std::uint32_t blockWords = 0;
    int message = 0; // non-zero: refused with this message
};

// The slot of trigger id `id`; message 20089 when the area has no such slot (also when its top lies below
// its bottom).
Placement PlaceTrigger(const PatchArea& area, int id);
// The graphic trigger below the slots of the ids in use (all of them up to the highest, as slots go by id
// and breakpoints share them); the whole area when `reserveSlots` is false (a trace area). 20097 when
// nothing fits.
Placement PlaceGraphTrigger(const PatchArea& area, const std::vector<int>& usedIds, bool reserveSlots);
// The lowest id that neither list uses, -1 when all 31 are taken.
int FreeId(const std::vector<int>& usedIds);
// Rewrites the patch image's code area to the placement and adds the patch's data block record.
void ApplyPlacement(CImgFile& image, const Placement& placement, std::uint16_t block);

} // namespace qe::debug
