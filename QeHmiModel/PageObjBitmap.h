#pragma once
// A bitmap resource of an HMI project: the data words for the target (header: width, height, transparent
// colour, colour depth; then one pixel word per pixel, row by row from the top, in the layout of that
// depth, see CBitmapColorsetMng), its name and attributes, and the pixel matrix in display colours that
// the designer draws. The page manager creates it, hands it its data, stores its CRC-32 and target flag.
// The data is outside input: LoadBitmapW reads only what the words hold (LIMITS.md).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeHmiModel/DrawMatrix.h"

class CPageObjBitmap {
public:
    static constexpr std::size_t HeaderWords = 4;
    // Bit 30 of the transparent colour: 24-bit pixels keep or drop their alpha for display.
    static constexpr std::uint32_t AlphaFlag = 1u << 30;

    CPageObjBitmap(const std::wstring& name, bool embedded) : m_name(name), m_embedded(embedded) {}

    // Takes over the words (the caller's vector is left empty) and builds the matrix through the manager
    // (null: pixels shown as they are). False when the header is short (nothing else changes), or when the
    // words do not hold width x height pixels or the matrix cannot be made: the size is then 0 x 0 and
    // the matrix empty.
    bool LoadBitmapW(std::vector<std::uint32_t>& words, const CBitmapColorsetMng* manager);
    bool LoadBitmapW(std::vector<std::uint32_t>&& words, const CBitmapColorsetMng* manager)
    {
        return LoadBitmapW(words, manager);
    }

    const std::wstring& GetName() const { return m_name; }
    bool IsEmbedded() const { return m_embedded; }
    std::pair<std::int32_t, std::int32_t> GetBmpDim() const { return {m_width, m_height}; }
    // 0 before the first load.
    std::uint8_t GetBmpColorDepth() const { return m_colourDepth; }
    std::uint32_t GetTranspCol() const { return m_transparentColour; }
    const std::vector<std::uint32_t>& GetData() const { return m_data; }
    const CDrawMatrix& GetMatrix() const { return m_matrix; }
    std::int32_t GetCRC32() const { return m_crc32; }
    void SetCRC32(std::int32_t crc) { m_crc32 = crc; }
    bool GetBitmapTarget() const { return m_target; }
    void SetBitmapTarget(bool target) { m_target = target; }

private:
    std::vector<std::uint32_t> m_data;
    std::wstring m_name;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    CDrawMatrix m_matrix;
    std::uint32_t m_transparentColour = 0;
    bool m_target = false;
    std::int32_t m_crc32 = 0;
    std::uint8_t m_colourDepth = 0;
    bool m_embedded = false;
};
