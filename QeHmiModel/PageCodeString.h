#pragma once
// A static text ("STRINGS"/"STRING"): a text, or a reference that selects it, in a font and colours.
// Reference texts hold a constant ("TRUE", a number) or the name of a PLC variable.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

struct PageCodeStringFields {
    std::wstring m_align = L"Left";
    std::wstring m_refresh = L"FALSE";
    std::wstring m_select = L"FALSE";
    std::uint32_t m_selTextColour = 0;
    std::uint32_t m_selBackColour = 0;
    std::uint16_t m_numChars = 0;
    std::wstring m_font;
    std::wstring m_text;
    std::uint32_t m_backColour = 1;
    std::uint32_t m_textColour = 0;
    std::uint16_t m_borderWidth = 0;
    std::uint32_t m_borderColour = 0;
    std::wstring m_visible = L"TRUE";
    std::wstring m_style = L"Flat";
};

class CPageCodeString : public CPageCodeControl<CPageCodeString, PAGEOBJ_STRING, PageCodeStringFields> {
public:
    // Fills empty visible (and from control version 1 style, alignment, refresh, select), then writes.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Select, visibility and refresh (constants allowed), then the events.
    void TransformInTemplate(CPagePlcModule* module) override;
    // Missing elements read 0 or empty; a missing "EVENTS" reads as no events.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    // The control version of the class ("Static"), set by the page manager from the target definition.
    // From 1 on the element also holds style, border, selection, characters, alignment, refresh, select.
    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
