#pragma once
// The selectable controls one character cell high and a whole number of cells wide (edit box, combo box): their
// font, appearance and border, their width from the number of chars, and the left and right edges dragged in whole
// cells (the left edge keeps the right one).
#include <cstdint>
#include <string>
#include <utility>

#include "QeScreenWidgets/PageObjSelectable.h"

class CPageObjFont;

namespace skevora {

class CPageObjCells : public CPageObjSelectable {
public:
    CPageObjCells(std::int32_t numChars, std::wstring appearance, int appearanceId)
        : m_numChars(numChars), m_appearance(std::move(appearance)), m_appearanceId(appearanceId)
    {}

    void RecalculateRect() override { RecalculateReverseRect(-1); }
    // The font looked up again after a model came in, the appearance's id taken from the view.
    void Update() override;
    // The left and right edges.
    bool IsBordElemResizable(WORD element) override;
    bool Resize(WORD element, CPoint point) override;

    // Characters of the font that fit the width (page units); -1 without a font.
    int GetNumCharByWidth(int width);
    // Sizes the box from the font and the number of chars; a positive anchor keeps the right edge there.
    void RecalculateReverseRect(int anchor);
    std::int32_t GetNumChars() const { return m_numChars; }

protected:
    CPageObjFont* LookUpFont();

    std::int32_t m_numChars;
    std::wstring m_font;
    CPageObjFont* m_fontObj = nullptr;
    std::wstring m_appearance;
    int m_appearanceId;
    std::uint16_t m_borderPoints = 0;
};

} // namespace skevora
