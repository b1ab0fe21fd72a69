#pragma once
// The button of control versions 0 to 3: one text field that holds a text or a bitmap name, the border
// colours doubling as text colours, and a transparency.
#include <string>

#include "QeHmiModel/PageCodeButtonBase.h"

struct PageCodeButton00_03Fields {
    std::wstring m_transparent = L"FALSE";
};

class CPageCodeButton00_03
    : public CPageCodeControl<CPageCodeButton00_03, PAGEOBJ_BUTTON, PageCodeButton00_03Fields, CPageCodeButton> {
public:
    // Empty name "NoName", visible "TRUE", transparency "FALSE", press and select "*", type "Normal"; the
    // attribute "version" is the button control version; "ORDER" and "SELTEXT" from version 1.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // The button's, then the transparency (constants allowed).
    void TransformInTemplate(CPagePlcModule* module) override;
    // A style other than "Flat", "Raised" or "Sunken" reads "Raised"; an empty text reads "BMP".
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Null (reported as a program error) when no button could be made.
    CPageCodeObj* CreateCopy() const override;
    // Always keep = false: text and face swap while selected.
    void SetColors(std::uint32_t textColour, std::uint32_t faceColour, bool keep) override;
    // Style "Flat"; select "On press" when on, "FALSE" otherwise.
    void SetStyle(bool on) override;
};
