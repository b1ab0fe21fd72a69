#pragma once
// The simulated target's image description, built from a ".tgsx". The file gives the memory sizes, the
// tasks, the data blocks and the target functions; the rest (addresses, capability flags, memory ids, what
// each task reports) is laid out as the simulator's own image description "<project>.imgx.simul" lays it
// out, the description the IDE compiles against for simulation. With that file's sizes the layout is the
// same address for address; larger sizes move the areas behind them up.
#include <array>
#include <string>

#include "QeEmitter/ImgFile.h"
#include "files/SimFiles.h"

namespace kalvani {
// The functions the simulator's run-time provides itself: a ".tgsx" never lists them, the target's function
// table always holds them (after the listed functions).
extern const std::array<const wchar_t*, 67> kRuntimeFunctions;

// The memory blocks 60000-60002 the run-time keeps for itself, which a ".tgsx" leaves out: ids, elements and
// element sizes (the third one retained).
struct SystemBlock {
    std::uint16_t id;
    std::uint32_t elems;
    std::int16_t elemSize;
    std::uint8_t flags;
};
extern const std::array<SystemBlock, 3> kSystemBlocks;

// False with a message when the layout does not fit 32-bit addresses (nothing else is refused here: the
// description was checked when it was read).
bool BuildTargetImage(const SimTargetDescription& target, CImgFile& image, std::wstring& error);
} // namespace kalvani
