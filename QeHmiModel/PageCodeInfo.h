#pragma once
// The page settings of an HMI project ("PAGES_INFO"): window model, first page, title bar font and colours,
// current language and the global timer's procedure; and the class-wide defaults the page manager sets from
// the target definition.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageCodeObj.h"

class CPageCodeInfo : public CPageCodeObj {
public:
    CPageCodeInfo();
    ~CPageCodeInfo() override;

    // Creates "PAGES_INFO" under the element with its seven children.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Reads the paths "PAGES_INFO/..." below the element; missing children give their defaults. True.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    using CPageCodeObj::operator=;
    // First page, title bar font and colours, current language and the global timer event; the window model
    // and the base fields stay.
    virtual CPageCodeInfo& operator=(const CPageCodeInfo& source);

    static void SetGTVersion(int version);
    static int GetGTVersion();
    // Palette indices; a null font leaves the default font as it is.
    static void SetDefaultTitleColor(std::int32_t colour, std::int32_t backColour, const wchar_t* font);
    static std::int32_t GetDefaultTitleColor();
    static std::int32_t GetDefaultTitleBackColor();
    static const std::wstring& GetDefaultTitleFont();

    // 1 flat, 0 hierarchical; unset until a document is read.
    std::int32_t m_windowModel = 0;
    std::wstring m_firstPage;
    std::wstring m_titleBarFont;
    std::int32_t m_currentLanguage = -1;
    CPageCodeEvent m_globalTimer{L"GlobalTimer"};
    std::uint32_t m_titleBarColour = std::uint32_t(-1);
    std::uint32_t m_titleBarBackColour = std::uint32_t(-1);

private:
    // A colour read as -1: the default palette index, converted for files that hold colour words.
    std::uint32_t DefaultTitleColour(std::int32_t paletteIndex) const;
};
