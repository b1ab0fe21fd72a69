#pragma once
// A progress bar ("PROGRESSES"/"PROGRESS") that shows a variable between a minimum and a maximum.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

struct PageCodeProgressFields {
    std::uint16_t m_borderWidth = 1;
    std::uint32_t m_borderColour = 1;
    std::uint32_t m_colour = 0;
    std::uint32_t m_backColour = 1;
    std::wstring m_variable = L"*";
    std::wstring m_dataType = L"UNDEF";
    std::wstring m_minimum = L"0";
    std::wstring m_maximum = L"100";
    std::wstring m_visible = L"TRUE";
    std::wstring m_style = L"Flat";
    // "Horizontal" or "Vertical".
    std::wstring m_orientation = L"Horizontal";
    std::wstring m_refresh = L"TRUE";
};

class CPageCodeProgress : public CPageCodeControl<CPageCodeProgress, PAGEOBJ_PROGRESS, PageCodeProgressFields> {
public:
    // Empty name "NoName", visible "TRUE", variable "*", minimum "0", maximum "100", refresh "TRUE"; the data
    // type goes twice (attribute "type" of "VAR" and "TYPE").
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Visibility, refresh, the variable (an emptied one empties the type), minimum, maximum, all with
    // constants allowed; then the events.
    void TransformInTemplate(CPagePlcModule* module) override;
    // The type from "VAR"'s attribute; no "VAR" keeps variable and type; false without "EVENTS".
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
