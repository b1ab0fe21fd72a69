#pragma once
// The edit box of an operator page (type bit 2048), editing a CPageCodeEdit (model kind 4): a field that shows
// and edits a variable or device parameter with a printf-like format. The editor shows a sample built from
// the format (0.00 for "%4.2f"), derives data type, limits and format from the variable, and keeps the box a
// whole number of character cells wide and one cell high.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObjCells.h"

namespace skevora {

class CPageEdit : public CPageObjCells {
public:
    CPageEdit();
    ~CPageEdit() override;

    // Refused without a model and for a property that may not be edited now; "Variable" fills the data type,
    // the limits and the format from what the variable is.
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    // "Format" needs a variable first (message 19048).
    bool BrowseValue(const std::wstring& name, std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    bool CanEditProperty(const std::wstring& name) override;
    // "Format" is only chosen in its dialog.
    bool CanEditWhenBrowse(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void Draw(CDC* dc) override;
    // The height follows the font: always false.
    bool SetHeight(int height) override;
    bool SetWidth(int width) override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    void PreParentChangeProperty(CPageObj* parent) override;
    void ParentChangeProperty(CPageObj* parent) override;
    CRect GetRect() override;

    // The sample the box shows for its format and number of chars.
    std::wstring InitEditDisplay();
    std::uint16_t GetBorderSize() const { return m_borderPoints; }
    bool HasRealVariable() const;
    bool HasStringVariable() const;
    const std::wstring& GetDataType() const { return m_dataType; }
    const std::wstring& GetFormat() const { return m_format; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;

private:
    // The data type of a variable, with what a set element carries (applied to the box when asked).
    std::wstring DeriveDataType(const std::wstring& variable, bool applySetElement);
    // Limits and format after a change of the variable; false at the first refusal.
    bool DeriveLimitsAndFormat(const std::wstring& variable, const std::wstring& dataType);
    // Stores a value through the base operation (no checks of this class).
    bool SetBase(const wchar_t* name, const std::wstring& value);

    std::wstring m_format;
    std::wstring m_label;
    std::wstring m_access = L"RW";
    std::wstring m_variable = L"*";
    std::wstring m_dataType = L"UNDEF";
    std::wstring m_lowLimit = L"*";
    std::wstring m_highLimit = L"*";
    std::wstring m_alignment = L"Right";
    std::wstring m_refresh = L"FALSE";
    std::wstring m_selectable = L"TRUE";
    COLORREF m_selForeColour;
    COLORREF m_selBackColour;
    std::wstring m_onGotFocus, m_onLostFocus, m_onClick, m_onEnter, m_onChange;
    std::wstring m_text;
    std::wstring m_visible = L"TRUE";
    std::wstring m_beforeUpdate, m_afterUpdate;
    COLORREF m_textColour;
    COLORREF m_backColour;
    COLORREF m_borderColour;
    CPageColourFollower m_follower;
};

} // namespace skevora
