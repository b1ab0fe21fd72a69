#pragma once
// A placeholder for a control the target application implements itself (type bit 8192), editing a
// CPageCodeCustomCtrl (model kind 12): its rectangle, a control id for the generated code, visibility,
// refresh and two event procedures. Drawn as a black diagonal hatch in a frame of the grid colour.
#include <cstdint>
#include <string>

#include "QeScreenWidgets/PageObj.h"

namespace skevora {

class CPageCustomCtrl : public CPageObj {
public:
    CPageCustomCtrl();
    ~CPageCustomCtrl() override;

    bool IsDropTarget(const std::wstring& name) override;
    std::wstring GetContextHelpString() override;
    void RecalculateRect() override;
    void Draw(CDC* dc) override;
    bool IsBordElemResizable(WORD element) override;
    void SetCodeObjData(CPageCodeObj* model) override;
    void UpdateCodeObjData() override;

    std::uint16_t GetControlId() const { return m_controlId; }
    const std::wstring& GetVisible() const { return m_visible; }
    const std::wstring& GetRefresh() const { return m_refresh; }

protected:
    void Initialize(long count, const OBJ_PROP* rows) override;

private:
    std::uint16_t m_controlId = 0xFFFF;
    std::wstring m_visible = L"TRUE";
    std::wstring m_refresh = L"FALSE";
    std::wstring m_beforeUpdate;
    std::wstring m_afterUpdate;
};

} // namespace skevora
