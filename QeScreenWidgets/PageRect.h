#pragma once
// A rectangle with border and optional fill (type bit 128), editing a CPageCodeRect (model kind 9). It keeps
// the line's thickness and border colour; its geometry is the box of the base object.
#include <string>

#include "QeScreenWidgets/PageLine.h"

namespace skevora {

class CPageRect : public CPageLine {
public:
    CPageRect();
    ~CPageRect() override;

    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    // A transparent rectangle not selected is picked only on its border.
    bool IsPointInObj(CPoint point) override;
    bool IsPointAlongBorder(CPoint point, WORD& element) override;
    bool IsBordElemResizable(WORD element) override;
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
    // The first model chooses the table: a target with a transparent colour offers it as a background
    // colour instead of the "Transparent" row.
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    CSize GetDimension() override;
    CRect GetRect() override { return m_rect; }

    COLORREF GetFillColor() const { return m_fillColour; }
    const std::wstring& GetTransparent() const { return m_transparent; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;

private:
    bool UsesTransparency();

    COLORREF m_fillColour;
    std::wstring m_transparent = L"TRUE";
    bool m_tableInitialized = false;
    bool m_transparencyTable = false;
};

} // namespace skevora
