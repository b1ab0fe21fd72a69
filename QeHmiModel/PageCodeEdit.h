#pragma once
// An edit field ("EDITS"/"EDIT"): shows a PLC variable in a display format and accepts a new value within
// limits. The class also recognises custom and metric display formats and keeps the target's redefined
// default format of REAL values.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

struct PageCodeEditFields {
    std::int32_t m_numChars = 3;
    std::wstring m_variable = L"*";
    std::wstring m_dataType = L"UNDEF";
    std::wstring m_minimum = L"*";
    std::wstring m_maximum = L"*";
    // printf-like ("%6.2f"), custom ("CF:" and a name) or metric ("[%6.2f]um").
    std::wstring m_format;
    std::wstring m_align = L"Right";
    std::wstring m_access = L"RW";
    std::wstring m_refresh = L"FALSE";
    std::wstring m_select = L"TRUE";
    std::uint32_t m_selTextColour = 1;
    std::uint32_t m_selBackColour = 0;
    std::wstring m_font;
    // Copied, never stored.
    std::wstring m_spareText;
    std::wstring m_label;
    std::uint32_t m_backColour = 1;
    std::uint32_t m_textColour = 0;
    std::uint16_t m_borderWidth = 1;
    std::uint32_t m_borderColour = 1;
    std::wstring m_visible = L"TRUE";
    std::wstring m_style = L"Flat";
    std::int32_t m_tabOrder = 0;
};

class CPageCodeEdit : public CPageCodeControl<CPageCodeEdit, PAGEOBJ_EDIT, PageCodeEditFields> {
public:
    // Empty name "NoName", variable, minimum and maximum "*", refresh "FALSE", visible and select "TRUE",
    // alignment "Right"; the data type goes twice (attribute "type" of "VAR" and "TYPE"); the limits only
    // from control version 1.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Limits (constants allowed), the variable (no constants; an emptied one empties the type), refresh,
    // visibility, selection, then the events.
    void TransformInTemplate(CPagePlcModule* module) override;
    // The type comes from "VAR"'s attribute only; no "VAR" keeps variable and type; limits from version 1.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    // "CF:" and at least one more character: the name is what follows.
    static bool IsCustomFormat(const std::wstring& format, std::wstring& name);
    // "[%" ... "]um": the inner format runs from the "%" to before "]um".
    static bool IsMetricFormat(const std::wstring& format, std::wstring& inner);
    // Set by the page manager at each load of a target definition; empty before.
    static std::wstring GetRedefDefaultRealFormat() { return s_redefDefaultRealFormat; }
    static void SetRedefDefaultRealFormat(const std::wstring& format) { s_redefDefaultRealFormat = format; }

    // The control version ("EditBox"); from 1 on the element holds "VARMIN" and "VARMAX".
    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
    static inline std::wstring s_redefDefaultRealFormat;
};
