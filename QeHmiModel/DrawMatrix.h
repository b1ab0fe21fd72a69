#pragma once
// A width x height rectangle of 32-bit pixel values, row by row (column x, row y at x + y * width): the
// display form of a bitmap and of every font character, read directly by the page widgets. An empty
// matrix has no pixels and size 0 x 0; a matrix with a size always has its pixels.
#include <cstdint>
#include <new>
#include <vector>

#include "QeBase/ProgramError.h"

struct CDrawMatrix {
    // Matrices of this many pixels or more are refused.
    static constexpr std::int64_t MaxPixels = std::int64_t(1) << 30;

    std::vector<std::uint32_t> m_pixels;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;

    // Every pixel 0xFFFFFFFF. A negative size, one of MaxPixels or more, or memory that cannot be had is a
    // program error: the matrix is then empty (0 x 0), never a size without pixels, and the answer false.
    bool Create(std::int32_t width, std::int32_t height)
    {
        Clear();
        const std::int64_t count = std::int64_t(width) * std::int64_t(height);
        if (width < 0 || height < 0 || count >= MaxPixels) {
            ProgramError("DrawMatrix", 31);
            return false;
        }
        try {
            m_pixels.assign(std::size_t(count), 0xFFFFFFFFu);
        } catch (const std::bad_alloc&) {
            ProgramError("DrawMatrix", 31);
            return false;
        }
        m_width = width;
        m_height = height;
        return true;
    }
    // Stores the value at a pixel inside the matrix; does nothing outside.
    void SetPixel(std::int32_t column, std::int32_t row, std::uint32_t value)
    {
        if (column >= 0 && column < m_width && row >= 0 && row < m_height)
            m_pixels[std::size_t(column) + std::size_t(row) * std::size_t(m_width)] = value;
    }
    // Null outside; otherwise the pixel.
    const std::uint32_t* GetPixel(std::int32_t column, std::int32_t row) const
    {
        if (column < 0 || column >= m_width || row < 0 || row >= m_height)
            return nullptr;
        return &m_pixels[std::size_t(column) + std::size_t(row) * std::size_t(m_width)];
    }
    bool HasPixels() const { return !m_pixels.empty(); }
    void Clear()
    {
        m_pixels.clear();
        m_pixels.shrink_to_fit();
        m_width = 0;
        m_height = 0;
    }
};
