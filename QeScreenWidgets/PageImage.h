#pragma once
// The bitmap controls of a page: an image (type bit 256, a CPageCodeImage, model kind 7) shows one bitmap of the
// project and may be moved at run time by variables named as its position; an animation (type bit 512, a
// CPageCodeAnimation, model kind 14) shows the default element of an image list, selected at run time by a
// variable. Both draw the bitmap cell by cell inside an optional border in the target's look.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObj.h"

class CPageObjBitmap;

namespace skevora {

class CPageImage : public CPageObj {
public:
    CPageImage();
    ~CPageImage() override;

    // "Bitmap" sizes the image to the bitmap; "XPos"/"YPos" take a number (checked as a move) or a variable.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    // The position rows are not browsed while Style is "Docking".
    bool BrowseValue(const std::wstring& name, std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    // Moves the image; the position texts that hold numbers follow, variable names stay.
    void SetPosition(CPoint point) override;
    void Update() override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    CRect GetRect() override;

    CPageObjBitmap* GetShownBitmap() const { return m_shown; }
    const std::wstring& GetXPosText() const { return m_xText; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;
    // The shown bitmap by name; the appearance id.
    virtual void ResolveBitmap();
    void ResolveAppearance();

    std::wstring m_xText;
    std::wstring m_yText;
    std::uint16_t m_thickness = 1;
    COLORREF m_borderColour;
    std::wstring m_visible = L"TRUE";
    std::wstring m_appearance = L"Flat";
    std::wstring m_style = L"Flat";
    std::wstring m_backImage;
    std::wstring m_bitmap;
    CPageObjBitmap* m_shown = nullptr;
    int m_appearanceId = 0;
};

class CPageAnimation : public CPageImage {
public:
    CPageAnimation();
    ~CPageAnimation() override;

    // "Image list" sizes the animation to its largest bitmap; "Animation variable" fills the data type.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void SetPosition(CPoint point) override { CPageObj::SetPosition(point); }
    void Update() override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;

    const std::wstring& GetDataType() const { return m_dataType; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;
    // The default element of the list (the first without one), then its bitmap.
    void ResolveBitmap() override;

private:
    std::wstring m_imageList = L"*";
    std::wstring m_dataType = L"UNDEF";
    std::wstring m_beforeUpdate, m_afterUpdate;
    std::wstring m_variable = L"*";
};

} // namespace skevora
