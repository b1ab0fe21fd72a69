#pragma once
// The button of control versions 0 to 3: one field "Text/img" holds a text or the name of a bitmap (the
// bitmap when one of that name exists), one alignment serves both, and the border colour is the text colour.
#include "QeScreenWidgets/PageButton.h"

namespace skevora {

class CPageButton00_03 : public CPageButton {
public:
    CPageButton00_03();
    ~CPageButton00_03() override;

    // 25 rows on a target with a joypad ("Press variable" and "Type" left out), else 27.
    const OBJ_PROP* GetProperties(long& count) override;
    int GetAppearanceFromBorderStyle() override;
    void SetTextColor(COLORREF colour) override { m_borderColour = colour; }
    COLORREF GetTextColor() override { return m_borderColour; }
    std::wstring GetText() override { return m_textImg; }
    std::wstring GetTextAlignment() override { return m_alignment; }
    std::wstring GetImage() override { return m_textImg; }
    std::wstring GetImageAlignment() override { return m_alignment; }
    bool IsTransparent() override { return m_transparent == L"TRUE"; }
    bool PrintText(bool bitmapDrawn) override { return !bitmapDrawn; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;
    void TakeModel(const CPageCodeObj& model) override;
    void GiveModel(CPageCodeObj& model) override;
    void WriteEvents(CPageCodeObj& model) override;

private:
    std::wstring m_transparent = L"FALSE";
    std::wstring m_alignment = L"Center";
    std::wstring m_textImg;
    std::wstring m_selTextImg;
};

} // namespace skevora
