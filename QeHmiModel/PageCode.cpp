/*
 * Holds the page resources of an HMI project and turns them into an XML document and back.
 * ParseXML wraps ParseDocument, which reads languages first, then the common objects, pages,
 * actions, font styles and expressions; controls are made by CreatePageObj, read by their own
 * ParseXML and appended to a list. A second part converts variable and procedure lists to script
 * text and back: a script that does not compile goes to the user callback, and LoadModuleScript
 * keeps its text if it is given up. File version, target definition and user callback are shared
 * by all CPageCode objects.
 */
#include "QeHmiModel/PageCode.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/HmiInterfaces.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeHmiModel/PageXmlForms.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcSource.h"

using namespace qe::hmi;

namespace {

// One value for the whole process, not per project: setting it for one document changes what
// GetVersion answers for the others too.
int g_fileVersion = 0;
// Both interfaces are borrowed and never deleted here. Whoever installs one has to take it out
// again before destroying it, or the pointer dangles.
CTargetDefIntf* g_targetDef = nullptr;
CUserInteraction* g_userInteraction = nullptr;

// Prefixes the exception's text with the place it came from. Without an error list the text is
// dropped, and the caller's false or null result is the one sign of the failure.
void Report(CPlcErrors* errors, const std::wstring& what, const CXmlException& e)
{
    if (errors)
        errors->AddGenericMsg(what + L": " + e.Text());
}

} // namespace

namespace qe::hmi {

// Handing back the previous callback lets a caller install its own for a while and restore the
// former one afterwards.
CUserInteraction* SetUserInteraction(CUserInteraction* interaction)
{
    CUserInteraction* previous = g_userInteraction;
    g_userInteraction = interaction;
    return previous;
}

CUserInteraction* GetUserInteraction()
{
    return g_userInteraction;
}

} // namespace qe::hmi

CPageCode::CPageCode()
{
    Reset();
}

CPageCode::~CPageCode() = default;

int CPageCode::GetVersion()
{
    return g_fileVersion;
}

void CPageCode::SetVersion(int version)
{
    g_fileVersion = version;
}

void CPageCode::SetTargetDefIntf(CTargetDefIntf* target)
{
    g_targetDef = target;
}

CTargetDefIntf* CPageCode::GetTargetDefIntf()
{
    return g_targetDef;
}

// Sets the flags to their defaults and empties the lists, but leaves the string table, the
// language names, the pages info, the frame set and the screen size as they are. The constructor
// uses it too, so a new flag needs its default here.
void CPageCode::Reset()
{
    m_stringsEnumsOnTarget = false;
    m_bitmapsOnTarget = false;
    m_fontsOnTarget = false;
    m_downloadOnlyUsedBitmaps = true;
    m_spareFlag = false;
    m_downloadChangedBitmapsOnly = true;
    m_downloadUsedFontChars = false;
    m_frameSetEnabled = false;
    m_pages.Reset();
    m_actions.Reset();
    m_enums.Reset();
    m_imageLists.Reset();
    m_sets.Reset();
    m_fontStyles.Reset();
    m_expressions.Reset();
    // The enumerations keep the project's languages.
    std::vector<std::int32_t> ids;
    // Joins the ids of the string table with those of the named languages, each once: a table with
    // 0 and 1 and names for 1 and 3 give 0, 1 and 3. This has to follow m_enums.Reset.
    m_stringTable.GetLanguages(ids);
    for (const auto& [name, id] : m_languages)
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    for (std::int32_t id : ids)
        m_enums.AddLang(id);
}

// ---- pages ------------------------------------------------------------------------------------------------

CPageCodeWnd* CPageCode::GetPage(int index)
{
    // Tested before the cast to 16 bits, as 65536 would otherwise wrap to 0 and answer the first
    // page.
    if (index < 0 || index > 0xFFFF)
        return nullptr;
    return static_cast<CPageCodeWnd*>(m_pages[std::uint16_t(index)]);
}

CPageCodeWnd* CPageCode::GetPage(const std::wstring& name)
{
    // Exact comparison, first match. The frame set is a member of its own and not in this list, so
    // it is not found here.
    for (CPageCodeObj* page : m_pages)
        if (page->m_name == name)
            return static_cast<CPageCodeWnd*>(page);
    return nullptr;
}

bool CPageCode::RemovePage(CPageCodeWnd* page)
{
    return page && m_pages.Remove(page, true);
}

// Puts the object into the page's list for its kind and makes the page its owner. The second
// argument is not used. On false the object is in no list and still belongs to the caller.
bool CPageCode::AddPageObj(const std::wstring& pageName, const std::wstring&, CPageCodeObj* object)
{
    if (!object || pageName.empty())
        return false;
    // The frame set's name is tested first, so a page of the same name could not be reached
    // through this method.
    CPageCodeWnd* page = pageName == FrameSetName ? &m_frameset : GetPage(pageName);
    if (!page)
        return false;
    // Null means that a page has no list for this kind, which is an error in the calling code and
    // not in the project's data.
    CPageCodeObjList* list = page->GetListForKind(object->m_kind);
    if (!list) {
        ProgramError("PageCode", 638);
        return false;
    }
    object->m_owner = page;
    list->AddTail(object);
    return true;
}

bool CPageCode::RemovePageObj(CPageCodeWnd* page, CPageCodeObj* object)
{
    if (!page || !object)
        return false;
    // The list is found by the object's kind alone, so the kind must be the same as when the
    // object was added.
    CPageCodeObjList* list = page->GetListForKind(object->m_kind);
    if (!list) {
        ProgramError("PageCode", 501);
        return false;
    }
    list->Remove(object, true);
    return true;
}

CPageCodeAction* CPageCode::CreateAction()
{
    // Null instead of an exception when memory runs out; the caller owns the new action.
    return new (std::nothrow) CPageCodeAction;
}

// Makes an empty object of the class that belongs to the kind. The caller owns it and must expect
// null, either for a kind without a case here or when memory runs out. A new kind of control needs
// a case here before GenControlFromXML can read it.
CPageCodeObj* CPageCode::CreatePageObj(PAGEObjType kind)
{
    switch (kind) {
    case PAGEOBJ_WND:
        return new (std::nothrow) CPageCodeWnd;
    case PAGEOBJ_EDIT:
        return new (std::nothrow) CPageCodeEdit;
    case PAGEOBJ_STRING:
        return new (std::nothrow) CPageCodeString;
    case PAGEOBJ_BUTTON:
        // The button version picks the class: 3 gives CPageCodeButton00_03, 4 gives
        // CPageCodeButton04. It has to be right before the button is created, as the object's
        // class cannot change afterwards.
        if (CPageCodeButton::GetVersion() < 4)
            return new (std::nothrow) CPageCodeButton00_03;
        return new (std::nothrow) CPageCodeButton04;
    case PAGEOBJ_IMAGE:
        return new (std::nothrow) CPageCodeImage;
    case PAGEOBJ_LINE:
        return new (std::nothrow) CPageCodeLine;
    case PAGEOBJ_RECT:
        return new (std::nothrow) CPageCodeRect;
    case PAGEOBJ_EVENT:
        return new (std::nothrow) CPageCodeEvent;
    case PAGEOBJ_ACTION:
        return new (std::nothrow) CPageCodeAction;
    case PAGEOBJ_CUSTOM:
        return new (std::nothrow) CPageCodeCustomCtrl;
    case PAGEOBJ_ANIMATION:
        return new (std::nothrow) CPageCodeAnimation;
    case PAGEOBJ_CHART:
        return new (std::nothrow) CPageCodeChart;
    case PAGEOBJ_TREND:
        return new (std::nothrow) CPageCodeTrend;
    case PAGEOBJ_TEXTBOX:
        return new (std::nothrow) CPageCodeTextBox;
    case PAGEOBJ_PROGRESS:
        return new (std::nothrow) CPageCodeProgress;
    case PAGEOBJ_CHECKBOX:
        return new (std::nothrow) CPageCodeCheckBox;
    case PAGEOBJ_COMBOBOX:
        return new (std::nothrow) CPageCodeComboBox;
    default:
        return nullptr;
    }
}

// ---- geometry ---------------------------------------------------------------------------------------------

qe::CRect CPageCode::GetScreenArea() const
{
    return qe::CRect(0, 0, m_screenWidth, m_screenHeight);
}

// The screen less the frame set's margins. A screen of 800 x 480 with margins of 10 left, 20 top,
// 30 right and 40 bottom gives left 10, top 20, right 770 and bottom 440, an area of 760 x 420.
qe::CRect CPageCode::GetClientArea() const
{
    return qe::CRect(m_frameset.m_leftMargin, m_frameset.m_topMargin, m_screenWidth - m_frameset.m_rightMargin,
                     m_screenHeight - m_frameset.m_bottomMargin);
}

// Fits the frame set and the pages to the current screen size and margins; call it after either
// has changed. Window mode 0 fills the client area, mode 1 keeps its size where it fits and is
// moved inside, and pages of other modes are left alone.
void CPageCode::ResizePages()
{
    m_frameset.m_x = 0;
    m_frameset.m_y = 0;
    m_frameset.m_width = m_screenWidth;
    m_frameset.m_height = m_screenHeight;
    const qe::CRect c = GetClientArea();
    for (CPageCodeObj* object : m_pages) {
        auto* page = static_cast<CPageCodeWnd*>(object);
        if (page->m_windowMode == 0) {
            page->m_x = c.left;
            page->m_y = c.top;
            page->m_width = c.Width();
            page->m_height = c.Height();
        } else if (page->m_windowMode == 1) {
            // A page narrower than the area keeps its width and is shifted by the least amount.
            // With an area from 10 to 770, a page at 700 with width 200 would end at 900, so it
            // moves to 570. A page as wide as the area or wider takes the area's left edge and
            // width.
            if (page->m_width < c.Width()) {
                if (page->m_x < c.left)
                    page->m_x = c.left;
                else if (page->m_x + page->m_width > c.right)
                    page->m_x = c.right - page->m_width;
            } else {
                page->m_x = c.left;
                page->m_width = c.Width();
            }
            // The same rule for the height. Once the page is known to be lower than the area, at
            // most one of its edges can stick out, so the order of the last two tests does not
            // matter.
            if (page->m_height >= c.Height()) {
                page->m_height = c.Height();
                page->m_y = c.top;
            } else if (page->m_y + page->m_height > c.bottom) {
                page->m_y = c.bottom - page->m_height;
            } else if (page->m_y < c.top) {
                page->m_y = c.top;
            }
        }
    }
}

// ---- languages --------------------------------------------------------------------------------------------

bool CPageCode::AddLanguage(std::int32_t id, const std::wstring& name)
{
    // Names and ids are both unique, and both are checked before anything is changed, so a refused
    // language leaves no trace.
    if (id < 0 || id > MaxLanguageId || name.empty() || m_languages.count(name))
        return false;
    for (const auto& [other, otherId] : m_languages)
        if (otherId == id)
            return false;
    if (!m_stringTable.AddLanguage(id))
        return false;
    // If the enumerations refuse the language, it is taken out of the string table again. The name
    // is entered last, so it stands for a language that both accepted.
    if (!m_enums.AddLang(id)) {
        m_stringTable.RemoveLanguage(id);
        return false;
    }
    m_languages.emplace(name, id);
    return true;
}

bool CPageCode::RemoveLanguage(std::int32_t id)
{
    // Strings and enumerations drop the id even when no name belongs to it; the answer tells just
    // whether a name was found and removed.
    m_stringTable.RemoveLanguage(id);
    m_enums.DeleteLang(id);
    for (auto it = m_languages.begin(); it != m_languages.end(); ++it)
        if (it->second == id) {
            // The erase makes the iterator invalid, so the loop must end here. As ids are unique,
            // there is no second entry to look for.
            m_languages.erase(it);
            return true;
        }
    return false;
}

bool CPageCode::RemoveLanguage(const std::wstring& name)
{
    auto it = m_languages.find(name);
    // The id goes by value into the other overload, which erases the very entry the iterator
    // points to.
    return it != m_languages.end() && RemoveLanguage(it->second);
}

bool CPageCode::GetLangID(const std::wstring& name, std::int32_t& id) const
{
    // Set first, so that an unknown name leaves -1 and not an old value in the caller's variable.
    id = -1;
    auto it = m_languages.find(name);
    if (it == m_languages.end())
        return false;
    id = it->second;
    return true;
}

std::wstring CPageCode::GetLangName(std::int32_t id) const
{
    for (const auto& [name, languageId] : m_languages)
        if (languageId == id)
            return name;
    return {};
}

void CPageCode::GetLangList(std::vector<std::wstring>& names) const
{
    for (const auto& [name, id] : m_languages) {
        // Ids are kept within 0..MaxLanguageId by AddLanguage.
        if (id < 0 || id > MaxLanguageId)
            continue;
        // The position in the array is the language id, so gaps stay as empty names: ids 0 and 3
        // give four entries, with 1 and 2 empty. The array is not cleared first and it never
        // shrinks.
        if (names.size() <= std::size_t(id))
            names.resize(std::size_t(id) + 1);
        names[std::size_t(id)] = name;
    }
}

// ---- document ---------------------------------------------------------------------------------------------

std::wstring CPageCode::ParseXMLVersion(pugi::xml_document&, pugi::xml_node root)
{
    return qe::xml::GetAttribute(root, L"version");
}

bool CPageCode::ParseXMLVersionAndSet(pugi::xml_document& doc, pugi::xml_node root)
{
    std::int32_t version = 0;
    // A version text that is not a number counts as 0 instead of stopping the read, so the answer
    // is true either way.
    if (!qe::xml::ParseInt32(ParseXMLVersion(doc, root), version))
        version = 0;
    SetVersion(version);
    return true;
}

void CPageCode::SerializeLanguages(pugi::xml_document& doc, pugi::xml_node root)
{
    pugi::xml_node languages = qe::xml::AppendElement(root, L"LANGUAGES");
    // In id order, so that a project is written the same way every time.
    std::vector<std::pair<std::int32_t, std::wstring>> byId;
    for (const auto& [name, id] : m_languages)
        byId.emplace_back(id, name);
    // Pairs sort by their first member, the id; the name would decide only between equal ids.
    std::sort(byId.begin(), byId.end());
    for (const auto& [id, name] : byId) {
        pugi::xml_node language = qe::xml::AppendElement(languages, L"LANG");
        qe::xml::SetAttribute(language, L"id", id);
        qe::xml::SetAttribute(language, L"descr", name);
        m_enums.SerializeXML(doc, language, nullptr);
        m_stringTable.SerializeXML(doc, language);
    }
}

// The element and attribute names have to agree with the table in ParseXMLResources. A flag added
// here without a row there is written but not read back.
void CPageCode::SerializeXMLResources(pugi::xml_document&, pugi::xml_node root) const
{
    pugi::xml_node resources = qe::xml::AppendElement(root, L"RESOURCES");
    pugi::xml_node strings = qe::xml::AppendElement(resources, L"STRINGSENUMS");
    qe::xml::SetAttribute(strings, L"useOnTarget", m_stringsEnumsOnTarget);
    pugi::xml_node bitmaps = qe::xml::AppendElement(resources, L"BITMAPS");
    qe::xml::SetAttribute(bitmaps, L"useOnTarget", m_bitmapsOnTarget);
    qe::xml::SetAttribute(bitmaps, L"downloadOnlyUsed", m_downloadOnlyUsedBitmaps);
    qe::xml::SetAttribute(bitmaps, L"downloadChanged", m_downloadChangedBitmapsOnly);
    pugi::xml_node fonts = qe::xml::AppendElement(resources, L"FONTS");
    qe::xml::SetAttribute(fonts, L"useOnTarget", m_fontsOnTarget);
    qe::xml::SetAttribute(fonts, L"downloadUsedChars", m_downloadUsedFontChars);
}

// Writes the sections one after another below the root. "PAGES" and "ACTIONS" are created even
// when their lists are empty. The procedures are handed to the pages, while actions are written
// without them.
void CPageCode::SerializeXML(pugi::xml_document& doc, pugi::xml_node root, CPageProcManager* procs)
{
    SerializeLanguages(doc, root);
    m_pagesInfo.SerializeXML(doc, root, nullptr);
    pugi::xml_node common = qe::xml::AppendElement(root, L"COMMON_OBJECTS");
    m_imageLists.SerializeXML(doc, common);
    m_sets.SerializeXML(doc, common);
    m_frameset.SerializeXML(doc, root, nullptr);
    SerializeXMLResources(doc, root);
    SerControlListInXML(doc, qe::xml::AppendElement(root, L"PAGES"), L"PAGE", PAGEOBJ_WND, m_pages, procs);
    SerControlListInXML(doc, qe::xml::AppendElement(root, L"ACTIONS"), L"ACTION", PAGEOBJ_ACTION, m_actions, nullptr);
    m_fontStyles.SerializeXML(doc, root);
    m_expressions.SerializeXML(doc, root);
}

bool CPageCode::ParseXMLResources(pugi::xml_document&, pugi::xml_node root, CPlcErrors*)
{
    struct Flag {
        const char* element;
        const wchar_t* attribute;
        bool CPageCode::*flag;
    };
    // One row per flag: the element below "RESOURCES", its attribute and the member it sets.
    static constexpr Flag flags[] = {
        {"STRINGSENUMS", L"useOnTarget", &CPageCode::m_stringsEnumsOnTarget},
        {"BITMAPS", L"useOnTarget", &CPageCode::m_bitmapsOnTarget},
        {"BITMAPS", L"downloadOnlyUsed", &CPageCode::m_downloadOnlyUsedBitmaps},
        {"BITMAPS", L"downloadChanged", &CPageCode::m_downloadChangedBitmapsOnly},
        {"FONTS", L"useOnTarget", &CPageCode::m_fontsOnTarget},
        {"FONTS", L"downloadUsedChars", &CPageCode::m_downloadUsedFontChars},
    };
    // A missing element is a null node in pugixml, and its children are null nodes too, so a
    // document without "RESOURCES" passes through here with no flag changed.
    pugi::xml_node resources = root.child("RESOURCES");
    for (const Flag& f : flags) {
        pugi::xml_node element = resources.child(f.element);
        // An absent attribute leaves the member as it was. Without "downloadChanged", for example,
        // a freshly reset project keeps true, though the reader's own fallback is false.
        if (element && qe::xml::HasAttribute(element, f.attribute))
            this->*f.flag = form::ReadBoolAttribute(element, f.attribute, false);
    }
    return true;
}

// Replaces the project's languages, with their enumerations and strings, by those of the document.
// The old ones are cleared before the ids are checked, so a false answer or an exception does not
// bring them back.
bool CPageCode::ParseLanguages(pugi::xml_document& doc, pugi::xml_node root, CPageErrors* errors)
{
    const std::vector<pugi::xml_node> elements = qe::xml::SelectNodes(root, L"LANGUAGES/LANG");
    m_languages.clear();
    m_enums.Reset();
    m_stringTable.Reset();
    m_imageLists.Reset();
    // Each "LANG" by its own id, ascending: ids keep the gaps that removed languages left.
    std::vector<std::pair<std::int32_t, pugi::xml_node>> byId;
    for (pugi::xml_node element : elements) {
        // A missing or non-numeric id raises CXmlException, which ParseXML turns into an error
        // message.
        const std::int32_t id = qe::xml::RequireAttributeInt(element, L"id");
        if (id < 0 || id > MaxLanguageId) {
            if (errors)
                errors->AddGenericMsg(L"Language id " + std::to_wstring(id) + L" is outside 0.." +
                                      std::to_wstring(MaxLanguageId));
            return false;
        }
        byId.emplace_back(id, element);
    }
    // Sorting puts equal ids side by side, so comparing neighbours finds them: 2, 0, 2 becomes 0,
    // 2, 2 and the last pair is reported. This check ends before the first language is added.
    std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < byId.size(); ++i)
        if (byId[i].first == byId[i - 1].first) {
            if (errors)
                errors->AddGenericMsg(L"Language id " + std::to_wstring(byId[i].first) + L" is used twice");
            return false;
        }
    for (const auto& [id, element] : byId) {
        AddLanguage(id, qe::xml::GetAttribute(element, L"descr"));
        // The enumerations and strings of a language are children of its own "LANG" element, so
        // they are read one language at a time.
        if (!m_enums.ParseXML(doc, element, errors, nullptr, true) || !m_stringTable.ParseXML(doc, element))
            return false;
    }
    return true;
}

bool CPageCode::ParseDocument(pugi::xml_document& doc, pugi::xml_node root, CPageErrors* errors,
                              CPageProcManager* procs)
{
    // Has to come before the image lists are read, because ParseLanguages empties them.
    if (!ParseLanguages(doc, root, errors))
        return false;
    if (!m_pagesInfo.ParseXML(doc, root, nullptr))
        return false;
    if (!m_imageLists.ParseXML(doc, root) || !m_sets.ParseXML(doc, root))
        return false;
    m_frameset.ParseXML(doc, root, m_frameSetEnabled, nullptr, errors);
    ParseXMLResources(doc, root, errors);
    // Pages, like actions below, are emptied here. Font styles and expressions are not: their
    // readers add to what is held, and a held name or id wins over a read one. Call Reset before
    // reading another document into the same object.
    m_pages.Reset();
    if (!GenControlListFromXML(doc, root, L"PAGES/PAGE", PAGEOBJ_WND, m_pages, procs, errors))
        return false;
    m_actions.Reset();
    if (!GenControlListFromXML(doc, root, L"ACTIONS/ACTION", PAGEOBJ_ACTION, m_actions, nullptr, errors))
        return false;
    return m_fontStyles.ParseXML(doc, root) && m_expressions.ParseXML(doc, root);
}

// The boundary for XML exceptions: a CXmlException from the sections becomes a message and false.
// Sections read before the failure stay in the object, so after false its contents are incomplete.
bool CPageCode::ParseXML(pugi::xml_document& doc, pugi::xml_node root, CPageErrors* errors, CPageProcManager* procs)
{
    if (!root)
        return false;
    try {
        return ParseDocument(doc, root, errors, procs);
    } catch (const CXmlException& e) {
        Report(errors, L"Page resources", e);
        return false;
    }
}

// Creates an object of the kind and lets it read itself from the element. Null means that the
// element was null, the object could not be created or its reading failed; in the last case the
// half-read object is deleted. A returned object belongs to the caller.
CPageCodeObj* CPageCode::GenControlFromXML(pugi::xml_document& doc, pugi::xml_node element, PAGEObjType kind,
                                           CPageProcManager* procs, CPlcErrors* errors)
{
    if (!element)
        return nullptr;
    CPageCodeObj* object = CreatePageObj(kind);
    if (!object)
        return nullptr;
    bool read = false;
    // Taken before the reading starts, because the object's name is known only after it; the notes
    // added since this mark are then given that name.
    const std::size_t mark = qe::hmi::CReadNotes::Mark();
    try {
        read = object->ParseXML(doc, element, procs);
    } catch (const CXmlException& e) {
        Report(errors, qe::xml::Name(element), e);
        read = false;
    }
    if (!read) {
        delete object;
        return nullptr;
    }
    // What the reader noted while it read the object names it.
    if (kind == PAGEOBJ_WND || kind == PAGEOBJ_FRAMESET)
        qe::hmi::CReadNotes::NamePage(mark, object->m_name);
    else
        qe::hmi::CReadNotes::NameControl(mark, object->m_name);
    return object;
}

// Reads the elements that the path selects below the parent and appends them in that order. The
// first object that cannot be read ends it with false, and the objects before it stay in the list.
bool CPageCode::GenControlListFromXML(pugi::xml_document& doc, pugi::xml_node parent, const wchar_t* path,
                                      PAGEObjType kind, CPageCodeObjList& list, CPageProcManager* procs,
                                      CPlcErrors* errors)
{
    if (!parent)
        return false;
    std::vector<pugi::xml_node> nodes;
    qe::hmi::form::PlainPath plain;
    // Paths that PlainPath does not take go through the XPath evaluation, which can raise an
    // exception; that is caught here, so the caller sees false.
    if (plain.Parse(path)) {
        plain.All(parent, nodes); // what the XPath selects, without evaluating one per control
    } else {
        try {
            nodes = qe::xml::SelectNodes(parent, path);
        } catch (const CXmlException& e) {
            Report(errors, path, e);
            return false;
        }
    }
    for (pugi::xml_node node : nodes) {
        // A selected node that is no element ends the list as a success; the nodes after it are
        // not read.
        if (node.type() != pugi::node_element)
            return true;
        CPageCodeObj* object = GenControlFromXML(doc, node, kind, procs, errors);
        if (!object)
            return false;
        list.AddTail(object);
    }
    return true;
}

void CPageCode::SerControlInXML(pugi::xml_document& doc, pugi::xml_node parent, const wchar_t* elementName,
                                CPageCodeObj* object, CPageProcManager* procs)
{
    if (!object)
        return;
    // The element is appended here and filled by the object itself, so one object gives one
    // element of the given name.
    object->SerializeXML(doc, qe::xml::AppendElement(parent, elementName), procs);
}

void CPageCode::SerControlListInXML(pugi::xml_document& doc, pugi::xml_node parent, const wchar_t* elementName,
                                    PAGEObjType kind, const CPageCodeObjList& list, CPageProcManager* procs)
{
    for (CPageCodeObj* object : list)
        if (object && object->m_kind == kind)
            SerControlInXML(doc, parent, elementName, object, procs);
}

// ---- events and script code -------------------------------------------------------------------------------

bool CPageCode::ConvertEventsFromOnClickToOnPress()
{
    bool converted = false;
    // Goes through the buttons in the page lists; those of the frame set are not visited.
    for (CPageCodeObj* page : m_pages)
        for (CPageCodeObj* button : static_cast<CPageCodeWnd*>(page)->m_buttonList) {
            const std::wstring code = button->GetEventCode(L"OnClick");
            if (code.empty())
                continue;
            // The code was copied out above, so it outlives the removal of its event. A button
            // without "OnClick" code is left as it is.
            button->RemoveEventCode(L"OnClick");
            button->SetEventCode(L"OnPress", code);
            converted = true;
        }
    return converted;
}

bool CPageCode::HasAlmostOneOnPressEvents() const
{
    for (CPageCodeObj* page : m_pages)
        for (CPageCodeObj* button : static_cast<CPageCodeWnd*>(page)->m_buttonList)
            if (!button->GetEventCode(L"OnPress").empty())
                return true;
    return false;
}

// Writes the variables in three global sections, then the procedures, as one text for
// LoadScriptCode to read back. A null list is left out. The procedure list must hold CPlcProgram
// objects, as the cast below is not checked.
std::wstring CPageCode::GenerateScriptCode(CPlcObjList* variables, CPlcObjList* procedures)
{
    std::wstring text;
    CPlcSource source(true);
    if (variables) {
        // Global, retained and constant variables, each section with its attribute.
        const int sections[3][2] = {{PLCSRC_VAR_GLOBAL, ATTVAR_NONE},
                                    {PLCSRC_VAR_GLOBAL_RETAIN, ATTVAR_RETAIN},
                                    {PLCSRC_VAR_GLOBAL_CONSTANT, ATTVAR_CONSTANT}};
        for (const auto& [section, attribute] : sections) {
            source.SaveVars(section, *variables, attribute, false, true, true, false, true);
            text += source.GetSourceText();
        }
    }
    if (procedures)
        for (CPlcObject* procedure : *procedures) {
            source.SaveProgram(static_cast<const CPlcProgram*>(procedure), true, true, 0, true);
            text += source.GetSourceText();
        }
    return text;
}

namespace {

constexpr int kDuplicateDeclaration = 4102; // the IEC reader's "variable declared twice"

bool IsNameChar(wchar_t c)
{
    // Plain ASCII letters, digits and the underscore; any other character ends the name in
    // DeclarationAt.
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_';
}

std::wstring Upper(std::wstring text)
{
    // Changes ASCII letters one for one, so the length stays the same. DeclarationAt depends on
    // that: a position in the upper-case copy is the same position in the original text.
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
    return text;
}

// Past a comment or a string starting at i (i unchanged when none starts there); npos when it does not end.
std::size_t SkipCommentOrString(const std::wstring& text, std::size_t i)
{
    if (text.compare(i, 2, L"(*") == 0) {
        // The search starts behind the opening pair, so "(*)" does not close itself. For "(*a*)b"
        // at 0 the end is found at 3 and the answer is 5, the place of "b". Comments do not nest.
        const std::size_t end = text.find(L"*)", i + 2);
        return end == std::wstring::npos ? end : end + 2;
    }
    if (text[i] == L'\'' || text[i] == L'"') {
        // A "$" escapes the character after it, so both are passed over: in 'a$'b' the quote at 3
        // does not end the string, the one at 5 does, and the answer is 6. A string ends with the
        // same kind of quote it began with.
        for (std::size_t j = i + 1; j < text.size(); ++j)
            if (text[j] == L'$')
                ++j;
            else if (text[j] == text[i])
                return j + 1;
        return std::wstring::npos;
    }
    return i;
}

// The declaration of the variable whose name starts at the place, cut out of a script as a script of its own:
// the global section it stands in (with RETAIN or CONSTANT), the group pragma above it in that section, and the
// text from its name to the semicolon that ends it, other names of a list ("a, b : INT;") left out. Empty when
// the place holds no such declaration.
std::wstring DeclarationAt(const std::wstring& text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && IsNameChar(text[end]))
        ++end;
    // Also keeps the substr below within the text, since a place beyond the end would make it
    // throw.
    if (at >= text.size() || end == at)
        return {};
    // The words before the place, comments and strings blanked: it must lie in a global section.
    std::wstring upper = Upper(text.substr(0, at));
    // Overwrites with blanks instead of cutting out, so that positions stay valid. Without this a
    // "VAR_GLOBAL" or "END_VAR" inside a comment or a string would be taken for a real one.
    for (std::size_t i = 0; i < upper.size();) {
        const std::size_t past = SkipCommentOrString(upper, i);
        if (past == i) {
            ++i;
            continue;
        }
        // A comment or string still open at the place gives npos, which is cut back to the end of
        // the copy.
        const std::size_t end = std::min(past, upper.size());
        std::fill(upper.begin() + std::ptrdiff_t(i), upper.begin() + std::ptrdiff_t(end), L' ');
        i = end;
    }
    // The last "VAR_GLOBAL" before the place counts. An "END_VAR" after it means that this section
    // is already closed and the place lies outside it.
    const std::size_t section = upper.rfind(L"VAR_GLOBAL");
    const std::size_t sectionEnd = upper.rfind(L"END_VAR");
    if (section == std::wstring::npos || (sectionEnd != std::wstring::npos && sectionEnd > section))
        return {};
    std::wstring keyword = L"VAR_GLOBAL";
    // Blanks and tabs are passed over but line ends are not, so an attribute counts only on the
    // line of "VAR_GLOBAL". Both words are compared at the same position, so at most one is added.
    std::size_t word = section + keyword.size();
    while (word < upper.size() && (upper[word] == L' ' || upper[word] == L'\t'))
        ++word;
    for (const wchar_t* attribute : {L"RETAIN", L"CONSTANT"})
        if (upper.compare(word, std::wcslen(attribute), attribute) == 0)
            keyword += std::wstring(L" ") + attribute;
    std::wstring group;
    const std::size_t pragma = text.rfind(L"{G:", at);
    if (pragma != std::wstring::npos && pragma > section) {
        const std::size_t close = text.find(L'}', pragma);
        if (close != std::wstring::npos && close < at)
            group = text.substr(pragma, close - pragma + 1) + L"\n";
    }
    // The other names of a list up to the colon, then the type and the initial value up to the semicolon.
    std::size_t i = end;
    while (i < text.size() && text[i] != L':') {
        const std::size_t past = SkipCommentOrString(text, i);
        // A semicolon before the colon means that the statement ends without a type, so it is no
        // declaration. Comments are jumped over whole, and a colon inside one does not count.
        if (past == std::wstring::npos || text[i] == L';')
            return {};
        i = past == i ? i + 1 : past;
    }
    const std::size_t colon = i;
    // Strings are jumped over here as well, so the semicolon in an initial value such as 'x;y'
    // does not end the declaration early.
    while (i < text.size() && text[i] != L';') {
        const std::size_t past = SkipCommentOrString(text, i);
        if (past == std::wstring::npos)
            return {};
        i = past == i ? i + 1 : past;
    }
    if (i >= text.size())
        return {};
    // For "a, b : INT;" with the place at "a" the result is "VAR_GLOBAL", a line with a tab and "a
    // : INT;", and "END_VAR". The text from the colon on is copied as it stands.
    return keyword + L"\n" + group + L"\t" + text.substr(at, end - at) + L" " + text.substr(colon, i - colon + 1) +
           L"\nEND_VAR\n";
}

// The variable a second declaration at the place declares, read on its own; null when it does not read so.
std::unique_ptr<CPlcObject> SecondDeclaration(const std::wstring& text, std::size_t at)
{
    const std::wstring declaration = DeclarationAt(text, at);
    if (declaration.empty())
        return nullptr;
    // The cut-out text is read into a module and an error list of its own, so neither its result
    // nor its errors reach the caller's.
    CPlcErrors errors;
    CPlcModule module;
    CMsgParser messages;
    CPPlcModule parser(&module, nullptr, &messages, &errors);
    if (!parser.PreProcessPlcString(declaration, L"PageScript") || errors.NumErrors() != 0 ||
        module.GetGlobalVars().GetCount() != 1)
        return nullptr;
    // The module owns the variable and is gone after the return, so the caller gets a copy.
    return std::unique_ptr<CPlcObject>(module.GetGlobalVars()[0]->CreateCopy());
}

} // namespace

bool CPageCode::LoadScriptCode(CPlcObjList* variables, CPlcObjList* procedures, const std::wstring& text,
                               CPlcErrors* errors)
{
    // Without an array for duplicates the reading is strict: a variable declared twice refuses the
    // script like any other error.
    return LoadScriptCode(variables, procedures, text, errors, nullptr);
}

// Reads a script into the two lists, replacing their contents only if the whole text is accepted.
// With an array for duplicates, a script whose errors are all second declarations of globals is
// accepted too; these are then kept as further variables and named in the array.
bool CPageCode::LoadScriptCode(CPlcObjList* variables, CPlcObjList* procedures, const std::wstring& text,
                               CPlcErrors* errors, std::vector<ScriptDuplicate>* duplicates)
{
    if (!variables || !procedures)
        return false;
    // An empty script succeeds and leaves both lists and the duplicates as they were; they are not
    // emptied.
    if (text.empty())
        return true;
    CPlcErrors read;
    // The text is read into a temporary module first, so a refused script leaves the caller's
    // lists untouched.
    CPlcModule module;
    CMsgParser messages;
    CPPlcModule parser(&module, nullptr, &messages, &read);
    const bool parsed = parser.PreProcessPlcString(text, L"PageScript");
    bool accepted = parsed && read.NumErrors() == 0;
    std::vector<std::unique_ptr<CPlcObject>> seconds;
    std::vector<ScriptDuplicate> found;
    // A failed parse without a recorded error is not let through here, as there would be nothing
    // to show that duplicates were the cause.
    if (!accepted && duplicates && read.NumErrors() > 0) {
        // Only second declarations of globals: each read again on its own and kept.
        accepted = true;
        // The number of byte order marks at the start of the text. It is added to the reader's
        // positions to index into the text: with one mark, position 20 is looked up at 21.
        const std::size_t marks = text.find_first_not_of(L'\xFEFF');
        for (std::size_t i = 0; accepted; ++i) {
            const PLCERRREC* record = read.FindIndex(i);
            if (!record)
                break;
            // Records that are not errors, such as warnings, do not decide whether the script is
            // accepted.
            if (!record->IsError())
                continue;
            std::unique_ptr<CPlcObject> second;
            // An error of another kind, one without a position or a declaration that does not read
            // on its own leaves this null, which ends the loop and refuses the script.
            if (record->number == kDuplicateDeclaration && record->hasRef && record->ref.GetStartPos() >= 0)
                second = SecondDeclaration(text, std::size_t(record->ref.GetStartPos()) + marks);
            accepted = second != nullptr;
            if (accepted) {
                found.push_back({second->GetName(), record->ref.GetLine()});
                seconds.push_back(std::move(second));
            }
        }
    }
    if (!accepted) {
        // The reader's errors are passed on only for a refused script; an accepted one reports its
        // duplicates through the array.
        if (errors)
            errors->AddErrors(read);
        return false;
    }
    variables->Reset();
    variables->CopyIn(module.GetGlobalVars());
    // Appended after the module's own variables in the order of the error records, so a name
    // declared twice is in the list twice. The release hands the copy over to the list.
    for (std::unique_ptr<CPlcObject>& second : seconds)
        variables->AddTail(second.release());
    procedures->Reset();
    procedures->CopyIn(module.GetPrograms());
    if (duplicates)
        *duplicates = std::move(found);
    return true;
}

// Loads a page's script and answers true in every case. A script that compiles fills the module's
// lists, with a note for each duplicate. One that does not is offered to the user as often as the
// callback asks for another try; when given up, its text is kept in the module and noted as not
// read.
bool CPageCode::LoadModuleScript(CPagePlcModule& module, const std::wstring& text)
{
    // An earlier kept text has to go first; otherwise GenerateModuleScript would write it in front
    // of the newly loaded script.
    module.SetKeptScript({});
    std::wstring script = text;
    for (;;) {
        // New for each round, so the errors of a failed try are not shown again after the user has
        // changed the text.
        CPlcErrors errors;
        std::vector<ScriptDuplicate> duplicates;
        if (LoadScriptCode(&module.GetVarsList(), &module.GetProcList(), script, &errors, &duplicates)) {
            for (const ScriptDuplicate& duplicate : duplicates) {
                qe::hmi::ReadNote note;
                note.kind = qe::hmi::ReadNoteKind::DuplicateVariable;
                note.property = duplicate.name;
                note.line = duplicate.line;
                qe::hmi::CReadNotes::Add(std::move(note));
            }
            return true;
        }
        CUserInteraction* user = GetUserInteraction();
        if (user && user->RetryScript(errors, script))
            continue;
        // Kept as it was read: the module's lists stay empty, the next save writes the text back.
        module.GetVarsList().Reset();
        module.GetProcList().Reset();
        // The text as it was passed in is kept, not the version the user may have edited in the
        // failed tries.
        module.SetKeptScript(text);
        qe::hmi::ReadNote note;
        note.kind = qe::hmi::ReadNoteKind::ScriptNotRead;
        // The first record gives the note its line and text, with the argument standing in for an
        // empty message. Without a record the note has neither.
        if (const PLCERRREC* first = errors.FindIndex(0)) {
            note.line = first->GetLine();
            note.text = first->message.empty() ? first->argument : first->message;
        }
        qe::hmi::CReadNotes::Add(std::move(note));
        return true;
    }
}

// The counterpart of LoadModuleScript. Without a kept text the script is generated from the lists;
// with one and empty lists the kept text goes back unchanged; with both, the generated part
// follows the kept text.
std::wstring CPageCode::GenerateModuleScript(CPagePlcModule& module)
{
    const std::wstring kept = module.GetKeptScript();
    if (kept.empty())
        return GenerateScriptCode(&module.GetVarsList(), &module.GetProcList());
    if (module.GetVarsList().IsEmpty() && module.GetProcList().IsEmpty())
        return kept;
    std::wstring text = kept;
    // The kept text is not empty at this point, so back() is valid. The line end stops the
    // generated text from joining the last kept line.
    if (text.back() != L'\n')
        text += L'\n';
    return text + GenerateScriptCode(&module.GetVarsList(), &module.GetProcList());
}

// Like LoadModuleScript it asks the user until the script compiles or is given up, but it is
// strict about duplicates, keeps no refused text and answers false.
bool CPageCode::LoadScriptCodeWithRetry(CPlcObjList* variables, CPlcObjList* procedures, const std::wstring& text)
{
    std::wstring script = text;
    for (;;) {
        CPlcErrors errors;
        if (LoadScriptCode(variables, procedures, script, &errors))
            return true;
        CUserInteraction* user = GetUserInteraction();
        // A null list makes LoadScriptCode fail whatever the text says, so without this test the
        // user would be asked again and again for nothing.
        if (!user || !variables || !procedures || !user->RetryScript(errors, script))
            return false;
    }
}

// Answers the name itself when it can be used in the template, and an empty text when it cannot.
std::wstring CPageCode::GetTemplateVar(const std::wstring& name, CPagePlcModule* module, bool constantAllowed)
{
    // Tested before the module, so a numeric constant is accepted even when there is no module.
    if (constantAllowed && CPPlcConst::IsNumericConst(name))
        return name;
    if (!module)
        return {};
    if (!module->GetVar(CPagePlcModule::GetNameWithoutArray(name)))
        return {};
    // For an array element the array was looked up above without its index. If an index name is
    // answered here, it has to be a variable of the module as well.
    const std::wstring index = CPagePlcModule::GetIndexNameOfArray(name);
    if (!index.empty() && !module->GetVar(index))
        return {};
    return name;
}

void CPageCode::TransformControlListinTemplate(PAGEObjType kind, CPageCodeObjList& list, CPagePlcModule* module)
{
    for (CPageCodeObj* object : list)
        if (object && object->m_kind == kind)
            object->TransformInTemplate(module);
}
