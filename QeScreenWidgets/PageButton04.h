#pragma once
// The button of control version 4 and above: text and bitmap apart, each with its alignment, text colours of
// their own, a bitmap and a text for the selected state.
#include "QeScreenWidgets/PageButton.h"

namespace skevora {

class CPageButton04 : public CPageButton {
public:
    CPageButton04();
    ~CPageButton04() override;

    // 31 rows; on a target with a joypad 29 ("Press variable" and "Type" left out, as the older model does).
    const OBJ_PROP* GetProperties(long& count) override;
    // "3D" exactly is raised whatever the target's list says; other names go to the target's list.
    int GetAppearanceFromBorderStyle() override;
    void SetTextColor(COLORREF colour) override { m_textColour = colour; }
    COLORREF GetTextColor() override { return m_textColour; }
    std::wstring GetText() override { return m_text; }
    std::wstring GetTextAlignment() override { return m_textAlignment; }
    std::wstring GetImage() override { return m_bitmap; }
    std::wstring GetImageAlignment() override { return m_imageAlignment; }
    bool IsTransparent() override { return false; }
    bool PrintText(bool) override { return true; }
    void LoadColors() override;

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;
    void TakeModel(const CPageCodeObj& model) override;
    void GiveModel(CPageCodeObj& model) override;
    void WriteEvents(CPageCodeObj& model) override;

private:
    COLORREF m_textColour;
    std::wstring m_textAlignment = L"Center";
    std::wstring m_imageAlignment = L"Center";
    std::wstring m_text;
    std::wstring m_bitmap;
    COLORREF m_selTextColour;
    std::wstring m_selText;
    std::wstring m_selBitmap;
};

} // namespace skevora
