#pragma once
// A combo box ("COMBOBOXES"/"COMBOBOX") that offers a choice for a PLC variable.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

struct PageCodeComboBoxFields {
    std::int32_t m_numChars = 3;
    std::wstring m_font;
    std::wstring m_style = L"Flat";
    std::uint32_t m_textColour = 0;
    std::uint32_t m_backColour = 1;
    std::uint32_t m_selTextColour = 1;
    std::uint32_t m_selBackColour = 0;
    std::uint32_t m_borderColour = 1;
    std::uint16_t m_borderWidth = 1;
    std::wstring m_variable = L"*";
    std::wstring m_format;
    std::wstring m_access = L"RW";
    std::wstring m_visible = L"TRUE";
    // Empty for a new combo box; written "TRUE" then.
    std::wstring m_refresh;
    std::wstring m_select = L"TRUE";
    std::int32_t m_tabOrder = 0;
};

class CPageCodeComboBox : public CPageCodeControl<CPageCodeComboBox, PAGEOBJ_COMBOBOX, PageCodeComboBoxFields> {
public:
    // Empty name "NoName", variable "*", visible, select and refresh "TRUE"; then writes.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // The variable (no constants), visibility, refresh and selection; the events stay.
    void TransformInTemplate(CPagePlcModule* module) override;
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
