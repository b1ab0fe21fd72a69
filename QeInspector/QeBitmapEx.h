#pragma once
// CQeBitmapEx: a bitmap that knows its width and height (read once from the bitmap, when first asked) and copies
// itself to a drawing context at a point.
#include "os/DrawContext.h"

namespace skevora {

class CQeBitmapEx : public qe::CBitmap {
public:
    int GetWidth();
    int GetHeight();
    // Copies the whole bitmap with its top left corner at (x, y); false without pixels.
    bool Draw(qe::CDC& dc, int x, int y);

private:
    void ReadSize();
    bool m_sizeRead = false;
    int m_width = 0;
    int m_height = 0;
};

} // namespace skevora
