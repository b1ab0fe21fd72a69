#pragma once
// The push button of an operator page (type bit 1024), editing a CPageCodeButton (model kind 6): frame or
// bevel, a bitmap and/or a text, its press and selection variables, its action with parameter and three
// events. Two models follow the target's button control version: CPageButton00_03 (versions 0 to 3, one
// field holding a text or a bitmap name) and CPageButton04 (separate text, bitmap, text colours and image
// alignment). The property table is chosen when the first model is assigned.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObjSelectable.h"

class CPageObjFont;

namespace skevora {

class CPageButton : public CPageObjSelectable {
public:
    CPageButton();
    ~CPageButton() override;

    // "Action": an action whose id is neither 0 nor 1 takes no parameter ("Action par" is emptied first).
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    // "Action par" only for actions of id 0 and 1; "Selection text/img" only from button version 1 on.
    bool CanEditProperty(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    bool IsBordElemResizable(WORD element) override;
    void Update() override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    void PreParentChangeProperty(CPageObj* parent) override;
    void ParentChangeProperty(CPageObj* parent) override;
    CRect GetRect() override;

    // What the two models answer differently.
    virtual const OBJ_PROP* GetProperties(long& count) = 0;
    virtual int GetAppearanceFromBorderStyle() = 0;
    virtual void SetTextColor(COLORREF colour) = 0;
    virtual COLORREF GetTextColor() = 0;
    virtual std::wstring GetText() = 0;
    virtual std::wstring GetTextAlignment() = 0;
    virtual std::wstring GetImage() = 0;
    virtual std::wstring GetImageAlignment() = 0;
    virtual bool IsTransparent() = 0;
    // Whether the text is drawn after a bitmap was (or was not) drawn.
    virtual bool PrintText(bool bitmapDrawn) = 0;
    // The colours again from their property texts.
    virtual void LoadColors();

    std::uint16_t GetBorderSize() const { return m_borderPoints; }
    const std::wstring& GetAction() const { return m_action; }
    const std::wstring& GetActionPar() const { return m_actionPar; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;
    // The model's fields both layouts share, in and out.
    virtual void TakeModel(const CPageCodeObj& model);
    virtual void GiveModel(CPageCodeObj& model);
    // Writes the events in the model's order.
    virtual void WriteEvents(CPageCodeObj& model) = 0;
    // Reads a colour property's text into the field (as the grid wrote it); nothing for an unknown key.
    void LoadColor(const wchar_t* key, COLORREF& field);
    CPageObjFont* LookUpFont();

    std::uint16_t m_borderPoints = 1;
    COLORREF m_borderColour;
    COLORREF m_backColour;
    COLORREF m_selBorderColour;
    COLORREF m_selBackColour;
    std::wstring m_visible = L"TRUE";
    std::wstring m_press = L"*";
    std::wstring m_selectVar = L"*";
    std::wstring m_action;
    std::wstring m_actionPar;
    std::wstring m_style = L"Flat";
    std::wstring m_font;
    int m_appearanceId = 0;
    std::wstring m_buttonType = L"Normal";
    CPageObjFont* m_fontObj = nullptr;
    CPageColourFollower m_follower;
    std::wstring m_onAction;
    std::wstring m_onRelease;
    std::wstring m_onPress;
    bool m_propsInitialized = false;
};

} // namespace skevora
