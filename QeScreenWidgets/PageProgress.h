#pragma once
// The progress bar of an operator page (type bit 32), editing a CPageCodeProgress (model kind 18). The editor
// shows a bar three quarters full in its orientation and keeps data type and limits in step with what the
// variable is: a plain variable, a device parameter reference or a set reference.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObjSelectable.h"

namespace skevora {

class CPageProgress : public CPageObj {
public:
    CPageProgress();
    ~CPageProgress() override;

    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override;
    bool IsDropTarget(const std::wstring& name) override;
    // A set reference locks data type, limits and visibility; a plain variable locks the data type.
    bool CanEditProperty(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void Draw(CDC* dc) override;
    bool IsBordElemResizable(WORD element) override;
    void Update() override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;
    void PreParentChangeProperty(CPageObj* parent) override;
    void ParentChangeProperty(CPageObj* parent) override;
    CRect GetRect() override;

    const std::wstring& GetDataType() const { return m_dataType; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;

private:
    // The data type of the variable (and, for a set element, limits and visibility, stored at once).
    void DeriveDataType(const std::wstring& variable);

    std::uint16_t m_thickness = 1;
    COLORREF m_borderColour;
    COLORREF m_barColour;
    COLORREF m_backColour;
    std::wstring m_variable = L"*";
    std::wstring m_lowLimit = L"0";
    std::wstring m_highLimit = L"100";
    std::wstring m_dataType = L"UNDEF";
    std::wstring m_visible = L"TRUE";
    std::wstring m_refreshTrigger = L"TRUE";
    std::wstring m_appearance = L"Flat";
    std::wstring m_orientation = L"Horizontal";
    int m_appearanceId = 0;
    std::wstring m_beforeUpdate, m_afterUpdate;
    CPageColourFollower m_follower;
};

} // namespace skevora
