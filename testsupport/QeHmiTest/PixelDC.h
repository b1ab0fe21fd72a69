#pragma once
// A drawing context over pixels for tests without a display: the pixel code of CImageDC, text measured by the
// fixed-pitch model of the recording context and not drawn.
#include <memory>
#include <optional>
#include <string_view>

#include "os/ImageDC.h"
#include "os/RecordingDC.h"

class PixelDC : public qe::CImageDC {
public:
    explicit PixelDC(qe::PixelImage* image) : CImageDC(image) {}
    std::unique_ptr<qe::CDC> CreateCompatibleDC() const override { return std::make_unique<PixelDC>(nullptr); }

protected:
    void DevText(qe::CPoint, std::wstring_view, const qe::DevFont&, qe::COLORREF, std::optional<qe::COLORREF>) override
    {}
    qe::CSize DevTextExtent(const qe::DevFont& font, std::wstring_view text) const override
    {
        return {int(text.size()) * qe::FixedPitchMetrics(font.charHeight).tmAveCharWidth, font.charHeight};
    }
    qe::TEXTMETRIC DevTextMetrics(const qe::DevFont& font) const override
    {
        return qe::FixedPitchMetrics(font.charHeight);
    }
};
