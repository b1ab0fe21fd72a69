#pragma once
// An image ("IMGS"/"IMG"): a bitmap resource, optionally over a background image, that two variables can move
// at run time.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

struct PageCodeImageFields {
    // Variables that move the image; a constant or an empty text is written as "*".
    std::wstring m_moveX;
    std::wstring m_moveY;
    std::uint16_t m_borderWidth = 1;
    std::uint32_t m_borderColour = 1;
    // Names of bitmap resources; "*" for none.
    std::wstring m_bitmap = L"*";
    std::wstring m_backImage = L"*";
    std::wstring m_visible = L"TRUE";
    std::wstring m_style = L"Flat";
    std::wstring m_position = L"Docking";
};

class CPageCodeImage : public CPageCodeControl<CPageCodeImage, PAGEOBJ_IMAGE, PageCodeImageFields> {
public:
    // Empty name "NoName", visible "TRUE", bitmaps "*", position "Docking"; the movements are written as "*"
    // when empty or constant, without changing the object. No events.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Movements and visibility, constants allowed.
    void TransformInTemplate(CPagePlcModule* module) override;
    // Always true.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
