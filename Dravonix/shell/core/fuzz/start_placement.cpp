// The profile as the IDE reads it at start for the main frame's placement: any bytes as the profile file. Checks
// that a rectangle the frame is moved to has a positive size an int can hold and lies where the rule says.
#include <cstdint>
#include <limits>

#include "Dravonix/shell/core/FrameLogic.h"
#include "QeFuzz/FuzzSupport.h"
#include "os/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    qe::Profile profile(qefuzz::WriteFile("Dravonix.ini", qefuzz::Bytes(data, size)));
    for (const int show : {frame::SW_SHOWNORMAL, frame::SW_SHOWMINIMIZED, frame::SW_RESTORE}) {
        const frame::Placement placement = frame::ResolveStartPlacement(profile, show, 1280, 1024);
        if (!placement.rect)
            continue;
        const frame::Rect& r = *placement.rect;
        QEFUZZ_CHECK(placement.showCommand != frame::SW_SHOWMAXIMIZED, "a maximised frame is moved");
        QEFUZZ_CHECK(r.Width() > 0 && r.Height() > 0, "a frame of no size");
        QEFUZZ_CHECK(r.Width() <= std::numeric_limits<int>::max() && r.Height() <= std::numeric_limits<int>::max(),
                     "a frame larger than an int");
        QEFUZZ_CHECK(r.right < 1280 && r.bottom < 1024, "a frame beyond the screen");
    }
    return 0;
}
