/*
 * Saves and loads the project-wide page settings and holds the defaults for the title bar. Those
 * defaults are file-level variables shared by all instances, and ParseXML falls back on them when
 * the document gives no title font or colour. They must therefore be set before a document is
 * read, as must the document version and the target definition, which decide how a colour number
 * is understood.
 */
#include "QeHmiModel/PageCodeInfo.h"

#include "QeBase/XmlNode.h"
#include "QeHmiModel/HmiInterfaces.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageXmlForms.h"

using namespace qe::hmi;

namespace {
int g_globalTimerVersion = 0;
std::int32_t g_defaultTitleColour = 0;
std::int32_t g_defaultTitleBackColour = 0;
std::wstring g_defaultTitleFont;
} // namespace

CPageCodeInfo::CPageCodeInfo()
{
    m_kind = PAGEOBJ_INFO;
}

CPageCodeInfo::~CPageCodeInfo() = default;

void CPageCodeInfo::SetGTVersion(int version)
{
    g_globalTimerVersion = version;
}

int CPageCodeInfo::GetGTVersion()
{
    return g_globalTimerVersion;
}

void CPageCodeInfo::SetDefaultTitleColor(std::int32_t colour, std::int32_t backColour, const wchar_t* font)
{
    g_defaultTitleColour = colour;
    g_defaultTitleBackColour = backColour;
    // An empty font, unlike a null one, does replace the default.
    if (font)
        g_defaultTitleFont = font;
}

std::int32_t CPageCodeInfo::GetDefaultTitleColor()
{
    return g_defaultTitleColour;
}

std::int32_t CPageCodeInfo::GetDefaultTitleBackColor()
{
    return g_defaultTitleBackColour;
}

const std::wstring& CPageCodeInfo::GetDefaultTitleFont()
{
    return g_defaultTitleFont;
}

void CPageCodeInfo::SerializeXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    pugi::xml_node info = qe::xml::AppendElement(element, L"PAGES_INFO");
    form::AppendTextElement(info, L"MODEL", m_windowModel == 1 ? L"flat" : L"hierachical");
    form::AppendTextElement(info, L"FIRST_PAGE", m_firstPage);
    form::AppendIntElement(info, L"CURR_LANG", m_currentLanguage);
    form::AppendTextElement(info, L"TITLEBAR_FONT", m_titleBarFont);
    form::AppendColorElement(info, L"TITLEBAR_COLOR", m_titleBarColour);
    form::AppendColorElement(info, L"TITLEBAR_BCKCOLOR", m_titleBarBackColour);
    form::AppendTextElement(info, L"GLOBAL_TIMER", m_globalTimer.m_code);
}

std::uint32_t CPageCodeInfo::DefaultTitleColour(std::int32_t paletteIndex) const
{
    // Up to this version the palette index itself is returned; after it the target definition
    // translates the index into a colour value.
    if (CPageCode::GetVersion() <= CPageCode::LastPaletteVersion)
        return std::uint32_t(paletteIndex);
    // Without a target definition the colour stays "none".
    CTargetDefIntf* target = CPageCode::GetTargetDefIntf();
    return target ? std::uint32_t(target->GetColorCode(paletteIndex)) : std::uint32_t(-1);
}

bool CPageCodeInfo::ParseXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*)
{
    // Only the exact text "flat" gives 1; any other text and a missing element give 0.
    m_windowModel = form::ReadText(element, L"PAGES_INFO/MODEL") == L"flat" ? 1 : 0;
    m_firstPage = form::ReadText(element, L"PAGES_INFO/FIRST_PAGE");
    m_titleBarFont = form::ReadText(element, L"PAGES_INFO/TITLEBAR_FONT");
    if (m_titleBarFont.empty())
        m_titleBarFont = g_defaultTitleFont;
    // Serves as the default of both reads, so a missing colour and a stored -1 look alike and both
    // get the class-wide default below.
    constexpr std::uint32_t None = std::uint32_t(-1);
    m_titleBarColour = GetRGBColorFromNodeOrAttribute(element, L"PAGES_INFO/TITLEBAR_COLOR", None, false);
    m_titleBarBackColour = GetRGBColorFromNodeOrAttribute(element, L"PAGES_INFO/TITLEBAR_BCKCOLOR", None, false);
    if (m_titleBarBackColour == None)
        m_titleBarBackColour = DefaultTitleColour(g_defaultTitleBackColour);
    if (m_titleBarColour == None)
        m_titleBarColour = DefaultTitleColour(g_defaultTitleColour);
    // A missing language becomes 0, whereas an object that was never loaded holds -1.
    m_currentLanguage = form::ReadInt(element, L"PAGES_INFO/CURR_LANG", 0);
    // The name is not in the document, so it is set again at each load.
    m_globalTimer.m_name = L"GlobalTimer";
    m_globalTimer.m_code = form::ReadText(element, L"PAGES_INFO/GLOBAL_TIMER");
    return true;
}

CPageCodeInfo& CPageCodeInfo::operator=(const CPageCodeInfo& source)
{
    if (this == &source)
        return *this;
    m_firstPage = source.m_firstPage;
    m_titleBarFont = source.m_titleBarFont;
    m_titleBarColour = source.m_titleBarColour;
    m_titleBarBackColour = source.m_titleBarBackColour;
    m_currentLanguage = source.m_currentLanguage;
    // Name and code are copied one by one because assigning the whole event would also take over
    // the owner of the source's event.
    m_globalTimer.m_name = source.m_globalTimer.m_name;
    m_globalTimer.m_code = source.m_globalTimer.m_code;
    return *this;
}
