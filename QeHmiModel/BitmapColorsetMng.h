#pragma once
// The colour sets of the target's bitmaps: which colour depth, optimisation and alpha channel a target
// supports, and the conversions between designer colour words (red in bits 0-7, green 8-15, blue 16-23),
// the pixel words of each depth (blue in the high bits: 8-bit BBBGGGRR, 15-bit 5:5:5, 16-bit 5:6:5, 24-bit
// a colour word with alpha in bits 24-31; 1-bit 0 black, anything else white) and display colours. The
// page manager writes the target's pixel data and the code generator its bitmap arrays through these.
#include <cstdint>
#include <memory>
#include <string>

class CBitmapColorsetMng {
public:
    virtual ~CBitmapColorsetMng();
    // The manager of a colour set name (exact case: "", "RGB", "RGBA_32", "RGB_24", "RGB_16", "RGB_15",
    // "RGB_8", "RGB_1"); null for any other name.
    static std::unique_ptr<CBitmapColorsetMng> GetBmpColorsetMng(const std::wstring& name);

    // The colour word reduced to what the set can show (with the set's depth, else 24 bits).
    virtual std::uint32_t ConvertRGB(std::uint32_t colour, bool useDepth) const;
    virtual std::uint32_t GetPixelCode(std::uint32_t colour) const;
    virtual std::uint8_t GetBitColorsDepth() const;
    // Bits one pixel takes in the target's data.
    virtual std::uint32_t GetPixelDataBits() const;
    // A pixel of the source depth in the set's depth.
    virtual std::uint32_t PixelDataConversion(std::uint8_t sourceDepth, std::uint32_t pixel) const;
    // The display colour of a pixel of the source depth; the alpha flag is bit 30 of a bitmap's
    // transparent colour.
    virtual std::uint32_t PixelDataToVideoConversion(std::uint8_t sourceDepth, int alphaFlag,
                                                     std::uint32_t pixel) const;
    virtual bool IsBitmapColorDepthOptimizationSupported() const;
    virtual bool IsBitmapAlphaChannelSupported() const;
};

class CBitmapColorsetMngRGB : public CBitmapColorsetMng {
public:
    CBitmapColorsetMngRGB(int depth, bool optimisation, bool alpha)
        : m_depth(depth), m_optimisation(optimisation), m_alpha(alpha)
    {}

    std::uint32_t ConvertRGB(std::uint32_t colour, bool useDepth) const override;
    std::uint32_t GetPixelCode(std::uint32_t colour) const override { return colour; }
    std::uint8_t GetBitColorsDepth() const override { return std::uint8_t(m_depth); }
    std::uint32_t GetPixelDataBits() const override;
    std::uint32_t PixelDataConversion(std::uint8_t sourceDepth, std::uint32_t pixel) const override;
    std::uint32_t PixelDataToVideoConversion(std::uint8_t sourceDepth, int alphaFlag,
                                             std::uint32_t pixel) const override;
    bool IsBitmapColorDepthOptimizationSupported() const override { return m_optimisation; }
    bool IsBitmapAlphaChannelSupported() const override { return m_alpha; }

private:
    int m_depth;
    bool m_optimisation;
    bool m_alpha;
};
