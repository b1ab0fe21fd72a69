#pragma once
// A check box ("CHECKBOXES"/"CHECKBOX") that shows and sets a PLC variable as a tick.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

struct PageCodeCheckBoxFields {
    std::wstring m_style = L"Flat";
    std::uint32_t m_textColour = 1;
    std::uint32_t m_backColour = 0;
    std::uint32_t m_selTextColour = 0;
    std::uint32_t m_selBackColour = 1;
    std::uint32_t m_borderColour = 1;
    std::uint16_t m_borderWidth = 1;
    std::wstring m_access = L"RW";
    std::wstring m_variable = L"*";
    std::wstring m_visible = L"TRUE";
    std::wstring m_refresh = L"TRUE";
    std::wstring m_select = L"TRUE";
    std::int32_t m_tabOrder = 0;
};

class CPageCodeCheckBox : public CPageCodeControl<CPageCodeCheckBox, PAGEOBJ_CHECKBOX, PageCodeCheckBoxFields> {
public:
    // Empty name "NoName", variable "*", visible, refresh and select "TRUE"; then writes.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // The variable (no constants), visibility, refresh and selection; the events stay.
    void TransformInTemplate(CPagePlcModule* module) override;
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
