/*
 * Provides the base of all page code objects and the pointer list that holds them, along with
 * event lookup, naming and colour reading. The list carries one cursor, shared by GetNext,
 * operator[] and FindEl, so a walk must not be mixed with other lookups on the same list. Copying
 * an object copies its events through CopyList, which calls each element's CreateCopy and so works
 * for any derived type. Colour reading depends on the document version and on the target
 * definition, both held by CPageCode.
 */
#include "QeHmiModel/PageCodeObj.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <new>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/HmiInterfaces.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageXmlForms.h"

// ---------------------------------------------------------------------------------------------------------
// CPageCodeObjList

CPageCodeObjList::CPageCodeObjList(const wchar_t* name, bool notOwner) : m_notOwner(notOwner)
{
    if (name)
        m_name = name;
    CursorOff();
}

CPageCodeObjList::~CPageCodeObjList()
{
    // A list built with notOwner only refers to its objects, which have to be deleted elsewhere.
    if (!m_notOwner)
        for (CPageCodeObj* object : m_items)
            delete object;
}

CPageCodeObjList& CPageCodeObjList::operator=(const CPageCodeObjList& source)
{
    if (this != &source)
        CopyList(source, nullptr);
    return *this;
}

const std::wstring& CPageCodeObjList::GetName(const wchar_t*) const
{
    return m_name;
}

void CPageCodeObjList::SetName(const wchar_t* name)
{
    if (name)
        m_name = name;
}

void CPageCodeObjList::CursorOff()
{
    // While the cursor is on an item, the index is that item's position; -1 together with end()
    // means it is on none.
    m_cursorIndex = -1;
    m_cursor = m_items.end();
}

void CPageCodeObjList::GoTop()
{
    m_cursor = m_items.begin();
    // On an empty list begin() equals end(), and operator[] then ignores the index, so it needs no
    // update.
    if (!m_items.empty())
        m_cursorIndex = 0;
}

CPageCodeObj* CPageCodeObjList::GetNext()
{
    // Also the case right after CursorOff, so a walk has to begin with GoTop.
    if (m_cursor == m_items.end()) {
        m_cursorIndex = -1;
        return nullptr;
    }
    CPageCodeObj* object = *m_cursor++;
    ++m_cursorIndex;
    return object;
}

CPageCodeObj* CPageCodeObjList::operator[](std::uint16_t index)
{
    const int wanted = index;
    // The fast path for a rising index: each access leaves the cursor on the following item. After
    // [1] the cursor stands at 2, so [2] is immediate, [5] takes three steps and [1] starts again
    // from the top.
    if (wanted == m_cursorIndex && m_cursor != m_items.end()) {
        CPageCodeObj* object = *m_cursor++;
        ++m_cursorIndex;
        return object;
    }
    if (std::size_t(wanted) >= m_items.size())
        return nullptr;
    // A cursor behind the index, or off the list (after a failed FindEl or the end of a walk), restarts
    // from the top.
    if (wanted < m_cursorIndex || m_cursor == m_items.end())
        GoTop();
    if (m_cursor == m_items.end()) {
        ProgramError("PageCodeObjList", 187);
        return nullptr;
    }
    while (m_cursorIndex < wanted) {
        ++m_cursor;
        ++m_cursorIndex;
    }
    CPageCodeObj* object = *m_cursor++;
    ++m_cursorIndex;
    return object;
}

CPageCodeObj* CPageCodeObjList::FindEl(const std::wstring& name)
{
    int index = 0;
    for (auto it = m_items.begin(); it != m_items.end(); ++it, ++index)
        if ((*it)->m_name == name) {
            // The cursor stays on the item found, not behind it, so GetNext returns the same item
            // once more. With duplicate names the first one wins.
            m_cursor = it;
            m_cursorIndex = index;
            return *it;
        }
    CursorOff();
    return nullptr;
}

CPageCodeObj* CPageCodeObjList::Find(const CPageCodeObj* object) const
{
    // Compares addresses, not names, and leaves the cursor where it is.
    for (CPageCodeObj* item : m_items)
        if (item == object)
            return item;
    return nullptr;
}

void CPageCodeObjList::AddTail(CPageCodeObj* object)
{
    // Appending to a std::list keeps iterators valid and shifts no index, so the cursor can stay.
    if (object)
        m_items.push_back(object);
}

void CPageCodeObjList::AddHead(CPageCodeObj* object)
{
    if (!object)
        return;
    m_items.push_front(object);
    // Every index moved by one.
    CursorOff();
}

void CPageCodeObjList::AddTail(const CPageCodeObjList& other)
{
    // Only pointers are copied: both lists then hold the same objects, and at most one of them may
    // own them. A list must not be inserted into itself, because std::list forbids a source range
    // from the list being changed.
    if (&other != this)
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
}

void CPageCodeObjList::AddHead(const CPageCodeObjList& other)
{
    if (&other == this)
        return;
    m_items.insert(m_items.begin(), other.m_items.begin(), other.m_items.end());
    CursorOff();
}

CPageCodeObj* CPageCodeObjList::RemoveHead()
{
    if (m_items.empty())
        return nullptr;
    CPageCodeObj* object = m_items.front();
    m_items.pop_front();
    // The cursor may have stood on the removed node, and all indices have shifted. The object is
    // not deleted; the caller takes it over.
    CursorOff();
    return object;
}

bool CPageCodeObjList::Remove(CPageCodeObj* object, bool destroy)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (*it == object) {
            m_items.erase(it);
            if (destroy)
                delete object;
            // Erasing may have invalidated the cursor. A walk that calls this function therefore
            // begins again at the first item.
            GoTop();
            return true;
        }
    GoTop();
    return false;
}

void CPageCodeObjList::Reset()
{
    std::list<CPageCodeObj*> items;
    // The list is emptied before anything is deleted, so a destructor that looks into it finds no
    // half-deleted items.
    items.swap(m_items);
    CursorOff();
    for (CPageCodeObj* object : items)
        delete object;
}

bool CPageCodeObjList::CopyList(const CPageCodeObjList& source, CPageCodeObj* owner)
{
    // Without this test Reset would delete the very objects that are to be copied.
    if (&source == this)
        return true;
    Reset();
    for (CPageCodeObj* object : source.m_items) {
        CPageCodeObj* copy = object ? object->CreateCopy() : nullptr;
        // An object that cannot be copied is left out, so the copy can be shorter than the source
        // although the result is true.
        if (!copy)
            continue;
        // With a null owner the copies keep whatever owner CreateCopy gave them.
        if (owner)
            copy->m_owner = owner;
        m_items.push_back(copy);
    }
    return true;
}

bool CPageCodeObjList::MoveList(CPageCodeObjList& source)
{
    if (&source == this)
        return true;
    // Moves the nodes themselves behind the existing items, without copying objects. The source's
    // cursor would now point into this list, hence the CursorOff.
    m_items.splice(m_items.end(), source.m_items);
    source.CursorOff();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// CPageCodeObj

CPageCodeObj::CPageCodeObj() = default;

CPageCodeObj::~CPageCodeObj() = default;

void CPageCodeObj::SerializeXML(pugi::xml_document&, pugi::xml_node, CPageProcManager*) {}

void CPageCodeObj::TransformInTemplate(CPagePlcModule*) {}

bool CPageCodeObj::ParseXML(pugi::xml_document&, pugi::xml_node, CPageProcManager*)
{
    return false;
}

CPageCodeObj* CPageCodeObj::CreateCopy() const
{
    // CopyList skips an object that gives null, so a derived type has to override this to survive
    // copying.
    return nullptr;
}

bool CPageCodeObj::CopyData(const CPageCodeObj*)
{
    return false;
}

std::wstring CPageCodeObj::GetEventCode(const std::wstring& eventName) const
{
    // The cast relies on m_events holding nothing but CPageCodeEvent objects.
    for (CPageCodeObj* event : m_events)
        if (event->m_name == eventName)
            return static_cast<CPageCodeEvent*>(event)->m_code;
    return {};
}

void CPageCodeObj::RemoveEventCode(const std::wstring& eventName)
{
    // Names are not forced to be unique, so the search repeats until no event of that name is
    // left.
    for (;;) {
        CPageCodeObj* event = m_events.FindEl(eventName);
        if (!event)
            return;
        m_events.Remove(event, true);
    }
}

void CPageCodeObj::SetEventCode(const std::wstring& eventName, const std::wstring& code)
{
    // Changes the first event of that name, the same one GetEventCode reads. An empty code leaves
    // the event in the list, unbound.
    for (CPageCodeObj* event : m_events)
        if (event->m_name == eventName) {
            static_cast<CPageCodeEvent*>(event)->m_code = code;
            return;
        }
    auto* event = new (std::nothrow) CPageCodeEvent(eventName, code);
    if (!event) {
        ProgramError("PageCode", 263);
        return;
    }
    event->m_owner = this;
    m_events.AddTail(event);
}

void CPageCodeObj::SetOrderName(const std::wstring& base, int number)
{
    std::wstring stem = base;
    std::size_t at = stem.size();
    // "Button_12" with number 3 becomes "Button_3". "Edit5" has no underscore before its digits
    // and becomes "Edit5_3"; "_7" keeps its leading underscore and becomes "_7_3".
    while (at > 0 && std::iswdigit(stem[at - 1]))
        --at;
    // Stopped on an underscore that is not the first character: "Button_12" and "Button_" lose "_...".
    if (at > 1 && stem[at - 1] == L'_')
        stem.erase(at - 1);
    m_name = stem + L"_" + std::to_wstring(number);
}

bool CPageCodeObj::IsEmpty() const
{
    return false;
}

qe::CRect CPageCodeObj::GetObjectRect() const
{
    // The corners are inclusive: x = 10 with width 5 gives right = 14, the last column covered.
    return qe::CRect(m_x, m_y, m_x + m_width - 1, m_y + m_height - 1);
}

namespace {

// SelectInt, with a plain child name or a short path of them looked up directly (the same node as the
// XPath selects, without one).
std::int32_t SelectColourInt(pugi::xml_node element, const wchar_t* path, std::int32_t defaultValue)
{
    qe::hmi::form::PlainPath steps;
    if (!*path)
        return defaultValue;
    if (!steps.Parse(path))
        return qe::xml::SelectInt(element, path, defaultValue);
    // A single name keeps the lookup it always had.
    pugi::xml_node child = steps.count == 1 ? element.child(steps.steps[0]) : steps.First(element);
    return child ? qe::xml::QuickLeadingInt(child) : defaultValue;
}

// RequireAttributeInt and RequireAttributeUInt, quick for an ASCII name.
std::int32_t RequireInt(pugi::xml_node element, const wchar_t* name)
{
    char narrow[32];
    // A name that does not fit the narrow buffer as ASCII takes the slower wide lookup.
    return qe::hmi::form::NarrowName(name, name + std::wcslen(name), narrow, sizeof narrow)
               ? qe::xml::QuickRequireInt(element, narrow)
               : qe::xml::RequireAttributeInt(element, name);
}

std::uint32_t RequireUInt(pugi::xml_node element, const wchar_t* name)
{
    char narrow[32];
    return qe::hmi::form::NarrowName(name, name + std::wcslen(name), narrow, sizeof narrow)
               ? qe::xml::QuickRequireUInt(element, narrow)
               : qe::xml::RequireAttributeUInt(element, name);
}

} // namespace

std::uint32_t CPageCodeObj::GetRGBColorFromChild(pugi::xml_node child, std::uint32_t defaultColour) const
{
    // The default goes through the same conversion as a stored value: in palette versions a
    // default of 0 means palette place 0, not the colour value 0.
    const std::int32_t value = child ? qe::xml::QuickLeadingInt(child) : std::int32_t(defaultColour);
    if (CPageCode::GetVersion() > CPageCode::LastPaletteVersion)
        return std::uint32_t(value);
    CTargetDefIntf* target = CPageCode::GetTargetDefIntf();
    if (!target)
        return 1;
    if (value == -1)
        return std::uint32_t(-1);
    return std::uint32_t(target->GetColorCode(value));
}

std::uint32_t CPageCodeObj::GetRGBColorFromNodeOrAttribute(pugi::xml_node element, const wchar_t* name,
                                                           std::uint32_t defaultColour, bool fromAttribute) const
{
    if (CPageCode::GetVersion() > CPageCode::LastPaletteVersion) {
        if (fromAttribute)
            return RequireUInt(element, name);
        // The casts keep all 32 bits, so a default of -1 comes back as 0xFFFFFFFF.
        return std::uint32_t(SelectColourInt(element, name, std::int32_t(defaultColour)));
    }
    CTargetDefIntf* target = CPageCode::GetTargetDefIntf();
    if (!target)
        return 1;
    // defaultColour has no effect on an attribute, only on a child element.
    const std::int32_t index = fromAttribute ? RequireInt(element, name)
                                             : SelectColourInt(element, name, std::int32_t(defaultColour));
    // -1 is "no colour" in both forms, not a palette place.
    if (index == -1)
        return std::uint32_t(-1);
    return std::uint32_t(target->GetColorCode(index));
}

CPageCodeObj& CPageCodeObj::operator=(const CPageCodeObj& source)
{
    // Besides saving work, this keeps an object's own fields and events out of the copying below.
    if (this == &source)
        return *this;
    m_owner = source.m_owner;
    m_kind = source.m_kind;
    m_name = source.m_name;
    m_x = source.m_x;
    m_y = source.m_y;
    m_width = source.m_width;
    m_height = source.m_height;
    m_spare = source.m_spare;
    m_zOrder = source.m_zOrder;
    m_description = source.m_description;
    // The copies belong to this object: the source's events may go before it does.
    m_events.CopyList(source.m_events, this);
    return *this;
}

const wchar_t* const* CPageCodeObj::GetKeywords()
{
    // The closing nullptr marks the end, as no count is returned; the array is static, so the
    // pointer stays valid.
    static const wchar_t* const keywords[] = {
        L"MSG_ID",     L"FONT",       L"COLOR",    L"SELECTION",   L"DATATYPE",     L"BORDER",      L"STYLE",
        L"PAGE",       L"END_PAGE",   L"STATIC",   L"STRING",      L"IMAGE",        L"LINE",        L"RECT",
        L"END_STATIC", L"GROUP",      L"EDIT",     L"EDIT01",      L"TEXTBOX",      L"END_EDIT",    L"END_GROUP",
        L"BUTTONS",    L"BUTTON",     L"BUTTON01", L"END_BUTTONS", L"CUSTOM_CTRLS", L"CUSTOM_CTRL", L"END_CUSTOM_CTRLS",
        L"ACTION",     L"END_ACTION", L"EVENT",    L"END_EVENT",   L"PAGES_INFO",   L"FIRSTPAGE",   L"PAGES_INFO_END",
        L"ENUMS",      L"ENUMS_END",  L"ENUM",     L"ENUM_END",    L"TRACK",        L"CHART",       L"TREND",
        nullptr,
    };
    return keywords;
}

std::wstring CPageCodeObj::GetIndentString(int count)
{
    // A negative count gives an empty text; cast directly to size_t it would turn into a huge
    // length.
    return std::wstring(std::size_t(count > 0 ? count : 0), L'\t');
}
