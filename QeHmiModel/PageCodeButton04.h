#pragma once
// The button of control version 4 and above: separate text colours, bitmaps and an image alignment. Its
// reader converts elements written by the older layout (the element's "version" below 4).
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeButtonBase.h"

struct PageCodeButton04Fields {
    std::uint32_t m_textColour = 1;
    std::uint32_t m_selTextColour = 0;
    std::wstring m_bitmap;
    std::wstring m_selBitmap;
    std::wstring m_imageAlign = L"Center";
    // Copied, never stored.
    std::wstring m_spare = L"FALSE";
};

class CPageCodeButton04
    : public CPageCodeControl<CPageCodeButton04, PAGEOBJ_BUTTON, PageCodeButton04Fields, CPageCodeButton> {
public:
    // Empty name "NoName", visible "TRUE", press and select "*", type "Normal"; attribute "version".
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Elements of "version" below 4: missing text colours come from the border colours, a text starting with
    // "Bmp" is a bitmap name, a missing image alignment copies the alignment.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Null (reported as a program error) when no button could be made.
    CPageCodeObj* CreateCopy() const override;
    std::uint32_t GetTextColor() const override { return m_textColour; }
    // The button's, then the text colour and the selected text colour (the text colour when keep, else the
    // face colour).
    void SetColors(std::uint32_t textColour, std::uint32_t faceColour, bool keep) override;
    // On: style "3D" and select "On press"; off: "Flat" and "FALSE".
    void SetStyle(bool on) override;

private:
    // Steps of the reading for the text or the selected text and its bitmap.
    void ReadTextAndBitmap(pugi::xml_node element, int elementVersion, const wchar_t* textName,
                           const wchar_t* bitmapName, std::wstring& text, std::wstring& bitmap);
};
