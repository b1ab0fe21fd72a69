#pragma once
// The pages of the open page project drawn into pixels, as the page editor draws them but without a window: each
// page (or the frame set) is copied into a throw-away page document and drawn by a page window core of the page
// widgets into a drawing context over the pixels. The documentation's images come from here; the caller chooses
// the context (the toolkit's, which also draws texts in the desktop's fonts, or the pixels' own).
#include <functional>
#include <memory>

#include "SkevoraStudio/resources/commands/core/Documentation.h"
#include "os/DrawContext.h"

class CPageManager;

namespace skevora {

// A drawing context over the pixels (not owned).
using PageImageContext = std::function<std::unique_ptr<qe::CDC>(qe::PixelImage&)>;

// Paints a page of the manager's project into the pixels (the documentation's renderer: the page's name, or "" for
// the frame set, its size and the pixels, one COLORREF each): its background in the target's colour, its frame and
// its controls. False leaves the pixels as they were (no such page, or it cannot be drawn). The manager must
// outlive the renderer.
PageRenderer MakePageImageRenderer(CPageManager& manager, PageImageContext makeContext);

} // namespace skevora
