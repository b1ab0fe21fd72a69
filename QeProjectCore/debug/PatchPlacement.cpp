/*
 * Turns a target's address records into room for a debug patch and enters that room in the patch
 * image. DebugArea or TraceArea yields a range, PlaceTrigger or PlaceGraphTrigger carves code and
 * data block out of it, and ApplyPlacement writes the result. No state is kept between calls, so
 * the caller passes in the ids in use. It must also look at the placement's message before
 * applying, as ApplyPlacement does not.
 */
#include "QeProjectCore/debug/PatchPlacement.h"

#include <algorithm>

#include "QeEmitter/ImgFile.h"

namespace qe::debug {

bool DebugArea(const CImgFile& image, PatchArea& area)
{
    const std::uint32_t flags = image.GetTargetFlags();
    if ((flags & CImgFile::TF_DEBUG_AREA) == 0)
        return false;
    const _TARGETADDRS_EX& info = image.GetTargetInfo();
    // The descriptor takes 32 bytes from the area without moving its top: addrDebug 0x8000 with
    // dimDebug 0x1000 gives 0x8020 to 0x9000.
    area.bottom = info.e.addrDebug + ((flags & CImgFile::TF_PATCH_DESCRIPTOR) != 0 ? 32u : 0u);
    area.top = info.e.addrDebug + info.t.dimDebug;
    return true;
}

bool TraceArea(const CImgFile& image, PatchArea& area)
{
    if ((image.GetTargetFlags() & CImgFile::TF_TRACE_AREA) == 0)
        return false;
    const _TARGETADDRS_EX& info = image.GetTargetInfo();
    area.bottom = info.e.addrTrace;
    area.top = info.e.addrTrace + info.e.dimTrace;
    return true;
}

Placement PlaceTrigger(const PatchArea& area, int id)
{
    Placement placement;
    // An area whose top lies below its bottom has no slot at all, not four thousand million of them.
    const std::uint32_t slots = area.top > area.bottom ? (area.top - area.bottom) / kSlotSize : 0;
    if (id < 0 || static_cast<std::uint32_t>(id) >= slots) {
        placement.message = kNoSlot;
        return placement;
    }
    // An area from 0x8020 to 0x9000 has 3 whole slots: id 0 has its code at 0x8C00 and its block
    // at 0x8F80, id 2 starts at 0x8400, and id 3 was refused above.
    placement.codeStart = area.top - (static_cast<std::uint32_t>(id) + 1) * kSlotSize;
    placement.codeSize = kTriggerCodeSize;
    placement.blockAddress = placement.codeStart + kTriggerCodeSize;
    placement.blockWords = kTriggerBlockWords;
    return placement;
}

Placement PlaceGraphTrigger(const PatchArea& area, const std::vector<int>& usedIds, bool reserveSlots)
{
    Placement placement;
    std::uint64_t reserved = 0;
    if (reserveSlots && !usedIds.empty())
        reserved = (static_cast<std::uint64_t>(*std::max_element(usedIds.begin(), usedIds.end())) + 1) * kSlotSize;
    // Rounds up to a 256-byte boundary, in 64 bits so that the sums cannot wrap. From 0x8020 to
    // 0x9000 with id 0 in use, the code starts at 0x8100 and the buffer at 0x8500 has 448 words,
    // ending at 0x8C00 where slot 0 begins.
    const std::uint64_t start = (static_cast<std::uint64_t>(area.bottom) + 255) & ~std::uint64_t(255);
    if (area.top <= area.bottom || start + reserved >= area.top) {
        placement.message = kGraphDoesNotFit;
        return placement;
    }
    const std::uint64_t length = (area.top - start - reserved) & ~std::uint64_t(255);
    if (length <= kGraphCodeSize) {
        placement.message = kGraphDoesNotFit;
        return placement;
    }
    placement.codeStart = static_cast<std::uint32_t>(start);
    placement.codeSize = kGraphCodeSize;
    placement.blockAddress = placement.codeStart + kGraphCodeSize;
    placement.blockWords = static_cast<std::uint32_t>((length - kGraphCodeSize) / 4);
    return placement;
}

// Gaps are reused: with 0, 1 and 3 taken the result is 2.
int FreeId(const std::vector<int>& usedIds)
{
    for (int id = 0; id < kMaxIds; ++id)
        if (std::find(usedIds.begin(), usedIds.end(), id) == usedIds.end())
            return id;
    return -1;
}

void ApplyPlacement(CImgFile& image, const Placement& placement, std::uint16_t block)
{
    _TARGETADDRS_EX& info = image.GetTargetInfo();
    info.t.addrCode = placement.codeStart;
    info.t.dimCode = placement.codeSize;
    // The code is generated for the slot, wherever the project's code is downloaded.
    if (image.HasCodeAddress())
        image.SetCodeAddress(placement.codeStart);
    _DATABLOCKREC_EXT record{};
    record.img = 0;
    record.kind = 0;
    record.id = block;
    record.address = placement.blockAddress;
    record.numElems = placement.blockWords;
    record.elemSize = 4;
    record.access = 3;
    record.flags = 0;
    image.AddDataBlockRec(record);
}

} // namespace qe::debug
