#pragma once
// What the two button layouts share ("BUTTONS"/"BUTTON"): colours, texts, variables and one owned action.
// The button control version chooses the layout when a button is made (CPageCode::CreatePageObj):
// CPageCodeButton00_03 below 4, CPageCodeButton04 from 4 on.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

class CPageCodeAction;

struct PageCodeButtonFields {
    std::uint16_t m_borderWidth = 1;
    // Also the text colour of the layout below version 4.
    std::uint32_t m_borderColour = 1;
    // The face.
    std::uint32_t m_colour = 0;
    // Also the selected text colour of the layout below version 4.
    std::uint32_t m_selBorderColour = 0;
    std::uint32_t m_selColour = 1;
    std::wstring m_visible = L"TRUE";
    std::wstring m_press = L"*";
    // "FALSE", "On press" or a variable.
    std::wstring m_select = L"FALSE";
    std::wstring m_style = L"Flat";
    // Below version 4 a text or the name of a bitmap.
    std::wstring m_text;
    std::wstring m_selText;
    std::wstring m_font;
    std::wstring m_align = L"Center";
    std::int32_t m_tabOrder = 0;
    // "Normal" or "Toggle".
    std::wstring m_type = L"Normal";
};

class CPageCodeButton : public CPageCodeObj, public PageCodeButtonFields {
public:
    CPageCodeButton();
    ~CPageCodeButton() override;
    CPageCodeButton(const CPageCodeButton&) = delete;

    // Visibility, press variable and selection (constants allowed); an action of code 1 loses its text, one
    // of code 0 too when the module lacks the procedure it names; then the events.
    void TransformInTemplate(CPagePlcModule* module) override;
    using CPageCodeObj::operator=;
    // The base part and the shared fields; the target gets its own copy of the source's action.
    CPageCodeButton& operator=(const CPageCodeButton& source);

    virtual std::uint32_t GetTextColor() const { return m_borderColour; }
    // Text and face colours; keep: the selected colours equal the normal ones, else text and face swap.
    virtual void SetColors(std::uint32_t textColour, std::uint32_t faceColour, bool keep);
    // Selection on press with its look; nothing at this level.
    virtual void SetStyle(bool on) {}

    // Owned; null when the button has none.
    CPageCodeAction* m_action = nullptr;

    // The control version of the buttons ("Button"), set by the page manager from the target definition
    // (0 until then, which makes the factory build the old layout).
    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

protected:
    // Normalises what both layouts normalise (name, visible, press, select, type), then writes the attributes
    // "version" and "name" and the children "FONT" to "SELBORDCOL" both layouts begin with.
    void WriteHead(pugi::xml_node element);
    // Reads what both layouts read alike: the name, font, border, style (as it stands), colours but the text
    // colours, geometry, tab order, description, type ("Normal" when empty), visible, select, press,
    // alignment and z-order.
    void ReadCommon(pugi::xml_node element);
    // "EVENTS", then "ACTION" when there is an action.
    void WriteEventsAndAction(pugi::xml_document& doc, pugi::xml_node element);
    // The events, then (when they read) the first "ACTION", which replaces the action; false when the
    // events do not read. An action that does not read leaves the button without one.
    bool ReadEventsAndAction(pugi::xml_document& doc, pugi::xml_node element);
    // "TEXT" into the text (quotes of version-0 files removed); when that is empty, "BMP".
    static std::wstring ReadTextOrBitmap(pugi::xml_node element, const wchar_t* text, const wchar_t* bitmap);

private:
    static inline int s_version = 0;
};
