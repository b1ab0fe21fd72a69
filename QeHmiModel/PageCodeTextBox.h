#pragma once
// A text box ("TEXTBOXES"/"TEXTBOX") that shows a string variable on several rows.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

struct PageCodeTextBoxFields {
    std::int32_t m_numChars = 3;
    std::int32_t m_numRows = 2;
    // "Yes" or "No": whether the rows are numbered.
    std::wstring m_rowNumbers = L"Yes";
    std::wstring m_variable = L"*";
    std::wstring m_access = L"RW";
    std::wstring m_refresh = L"FALSE";
    std::wstring m_font;
    std::uint32_t m_backColour = 0;
    std::uint32_t m_textColour = 0;
    std::uint16_t m_borderWidth = 1;
    std::uint32_t m_borderColour = 1;
    std::wstring m_visible = L"TRUE";
    std::wstring m_style = L"Flat";
    std::int32_t m_tabOrder = 0;
};

class CPageCodeTextBox : public CPageCodeControl<CPageCodeTextBox, PAGEOBJ_TEXTBOX, PageCodeTextBoxFields> {
public:
    // Empty name "NoName", variable "*", refresh "FALSE", visible "TRUE"; then writes.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // The variable (no constants), refresh and visibility (constants allowed), then the events.
    void TransformInTemplate(CPagePlcModule* module) override;
    // False without "EVENTS" (the fields are read all the same).
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
