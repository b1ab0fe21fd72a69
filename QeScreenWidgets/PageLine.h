#pragma once
// A straight line between two end points (type bit 64), editing a CPageCodeLine (model kind 8). The base
// position is the first end point; the line has no size of its own, only the box its ends span.
#include <cstdint>

#include "QeScreenWidgets/PageObj.h"

namespace skevora {

class CPageLine : public CPageObj {
public:
    CPageLine();
    ~CPageLine() override;

    // "XPos", "YPos", "X2Pos", "Y2Pos": refused (false) when the line would leave the page.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    // Inside the box of the ends grown by half the thickness and one unit.
    bool IsPointInObj(CPoint point) override;
    // 512 near the first end, 1024 near the second.
    bool IsPointAlongBorder(CPoint point, WORD& element) override;
    bool IsBordElemResizable(WORD element) override;
    // Moves the first end there and the second by the same offset; a line not placed yet becomes horizontal
    // and 16 units long.
    void SetPosition(CPoint point) override;
    int GetLeftPosX() override;
    int GetTopPosY() override;
    int GetRightPosX() override;
    int GetBottomPosY() override;
    void AlignPosition(WORD side, int value) override;
    bool Resize(WORD element, CPoint point) override;
    bool SetHeight(int height) override;
    bool SetWidth(int width) override;
    void Update() override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    CSize GetDimension() override;
    CRect GetRect() override;

    CPoint GetEnd() const { return {m_x2, m_y2}; }
    std::uint16_t GetBorderSize() const { return m_thickness; }
    COLORREF GetBorderColor() const { return m_borderColour; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;
    // Both ends with one coordinate changed lie on the current page.
    bool EndsOnPage(const std::wstring& name, int value);

    std::int32_t m_x2 = -1;
    std::int32_t m_y2 = -1;
    std::uint16_t m_thickness = 1;
    COLORREF m_borderColour;
};

} // namespace skevora
