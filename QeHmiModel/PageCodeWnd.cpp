/*
 * Turns a page into its XML element and back, and also copies pages, checks their bounds and
 * numbers their controls. Tables of pointers to list members drive the XML of the objects, the
 * copying and the walk over the controls, so a new control kind needs its row in them as well as
 * its case in the switch and in the hand-written sequences. Reading fills the attributes first,
 * then the object lists, events and actions, sets the owners, and loads the script last. Elements
 * under "OBJECTS" that no table row matches are kept as text, travel with copies and are written
 * back.
 */
#include "QeHmiModel/PageCodeWnd.h"

#include <new>
#include <sstream>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeHmiModel/PageXmlForms.h"

using namespace qe::hmi;

namespace {

// One container of "OBJECTS": its element, the element of each object, the kind and the list holding it.
struct ObjectContainer {
    // Rows that share a container must stand next to each other in the table, because the writer
    // opens a new element whenever the name differs from the row before.
    const wchar_t* container;
    const wchar_t* element;
    PAGEObjType kind;
    // A pointer to member lets one constant table serve every page. Several rows may name the same
    // list: strings, images, lines and rectangles all live in m_staticList.
    CPageCodeObjList CPageCodeWnd::*list;
};

// In the order they are written. "CHARTS" holds both charts and trends.
constexpr ObjectContainer ObjectContainers[] = {
    {L"STRINGS", L"STRING", PAGEOBJ_STRING, &CPageCodeWnd::m_staticList},
    {L"IMGS", L"IMG", PAGEOBJ_IMAGE, &CPageCodeWnd::m_staticList},
    {L"LINES", L"LINE", PAGEOBJ_LINE, &CPageCodeWnd::m_staticList},
    {L"RECTS", L"RECT", PAGEOBJ_RECT, &CPageCodeWnd::m_staticList},
    {L"ANIMS", L"ANIM", PAGEOBJ_ANIMATION, &CPageCodeWnd::m_animationList},
    {L"EDITS", L"EDIT", PAGEOBJ_EDIT, &CPageCodeWnd::m_editList},
    {L"TEXTBOXES", L"TEXTBOX", PAGEOBJ_TEXTBOX, &CPageCodeWnd::m_textboxList},
    {L"COMBOBOXES", L"COMBOBOX", PAGEOBJ_COMBOBOX, &CPageCodeWnd::m_comboBoxList},
    {L"BUTTONS", L"BUTTON", PAGEOBJ_BUTTON, &CPageCodeWnd::m_buttonList},
    {L"CHECKBOXES", L"CHECKBOX", PAGEOBJ_CHECKBOX, &CPageCodeWnd::m_checkBoxList},
    {L"PROGRESSES", L"PROGRESS", PAGEOBJ_PROGRESS, &CPageCodeWnd::m_progressList},
    {L"CHARTS", L"CHART", PAGEOBJ_CHART, &CPageCodeWnd::m_chartList},
    {L"CHARTS", L"TREND", PAGEOBJ_TREND, &CPageCodeWnd::m_chartList},
    {L"CUSTOMS", L"CUSTOM", PAGEOBJ_CUSTOM, &CPageCodeWnd::m_customControlList},
};

// The ten control lists in the iterator's order.
constexpr CPageCodeObjList CPageCodeWnd::*ControlLists[CPageCodeWnd::ControlListCount] = {
    &CPageCodeWnd::m_staticList,        &CPageCodeWnd::m_editList,      &CPageCodeWnd::m_textboxList,
    &CPageCodeWnd::m_comboBoxList,      &CPageCodeWnd::m_buttonList,    &CPageCodeWnd::m_checkBoxList,
    &CPageCodeWnd::m_customControlList, &CPageCodeWnd::m_animationList, &CPageCodeWnd::m_chartList,
    &CPageCodeWnd::m_progressList,
};

// Every list a page copies, the actions included.
constexpr CPageCodeObjList CPageCodeWnd::*AllLists[] = {
    &CPageCodeWnd::m_staticList,        &CPageCodeWnd::m_editList,      &CPageCodeWnd::m_textboxList,
    &CPageCodeWnd::m_comboBoxList,      &CPageCodeWnd::m_buttonList,    &CPageCodeWnd::m_checkBoxList,
    &CPageCodeWnd::m_customControlList, &CPageCodeWnd::m_animationList, &CPageCodeWnd::m_chartList,
    &CPageCodeWnd::m_progressList,      &CPageCodeWnd::m_actionList,
};

} // namespace

CPageCodeWnd::CPageCodeWnd()
{
    // CopyData checks this kind before it casts a source object, so a page must carry it from
    // construction on.
    m_kind = PAGEOBJ_WND;
}

CPageCodeWnd::~CPageCodeWnd() = default;

// Maps 0..9 to a list through ControlLists and gives null outside that range. The const_cast hands
// out a changeable list even from a const page, so the constness of the page does not protect its
// lists.
CPageCodeObjList* CPageCodeWnd::GetControlList(int index) const
{
    if (index < 0 || index >= ControlListCount)
        return nullptr;
    return const_cast<CPageCodeObjList*>(&(this->*ControlLists[index]));
}

// The kinds here must agree with the rows of ObjectContainers, or an object would be filed in one
// list and written from another. Events and actions fall to the default and give null.
CPageCodeObjList* CPageCodeWnd::GetListForKind(PAGEObjType kind)
{
    switch (kind) {
    case PAGEOBJ_STRING:
    case PAGEOBJ_IMAGE:
    case PAGEOBJ_LINE:
    case PAGEOBJ_RECT:
        return &m_staticList;
    case PAGEOBJ_EDIT:
        return &m_editList;
    case PAGEOBJ_TEXTBOX:
        return &m_textboxList;
    case PAGEOBJ_COMBOBOX:
        return &m_comboBoxList;
    case PAGEOBJ_BUTTON:
        return &m_buttonList;
    case PAGEOBJ_CHECKBOX:
        return &m_checkBoxList;
    case PAGEOBJ_CUSTOM:
        return &m_customControlList;
    case PAGEOBJ_ANIMATION:
        return &m_animationList;
    case PAGEOBJ_CHART:
    case PAGEOBJ_TREND:
        return &m_chartList;
    case PAGEOBJ_PROGRESS:
        return &m_progressList;
    default:
        return nullptr;
    }
}

void CPageCodeWnd::NormaliseFlags()
{
    // A message id overrides whatever was set: with id 12 a modal text "Yes" becomes "No". With id
    // 0 a given text stays, and only an empty one becomes "Yes".
    if (m_messageId != 0)
        m_modal = L"No";
    else if (m_modal.empty())
        m_modal = L"Yes";
    if (m_titleBar.empty())
        m_titleBar = L"No";
    if (m_border.empty())
        m_border = L"Yes";
    if (m_sysMenu.empty())
        m_sysMenu = L"No";
}

// Writes the known objects row by row and then the kept elements, so a kept element ends up behind
// the known ones of its container, wherever it stood when it was read.
void CPageCodeWnd::SerializeObjects(pugi::xml_document& doc, pugi::xml_node objects)
{
    pugi::xml_node container;
    const wchar_t* containerName = nullptr;
    for (const ObjectContainer& c : ObjectContainers) {
        // Only the first row of a container creates its element. The "TREND" row follows "CHART"
        // with the same name and goes on in the "CHARTS" element already open. The string_view
        // makes this a comparison of the text and not of the two pointers.
        if (!containerName || std::wstring_view(containerName) != c.container) {
            container = qe::xml::AppendElement(objects, c.container);
            containerName = c.container;
        }
        // The kind is passed along with the list because a list can hold several kinds;
        // m_staticList comes by four times, once for each of its kinds.
        CPageCode::SerControlListInXML(doc, container, c.element, c.kind, this->*c.list, nullptr);
    }
    for (const auto& [containerName, xml] : m_keptElements) {
        pugi::xml_document kept;
        // The parse flag keeps text that is only white space when it is the sole child of its
        // element, which the default flags would drop. A fragment that does not parse is skipped
        // and the others are still written.
        if (!kept.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single))
            continue;
        // The rows above have appended each known container, even for an empty list, so the lookup
        // finds it. An empty name stands for an element directly under "OBJECTS".
        pugi::xml_node parent = containerName.empty() ? objects : objects.child(containerName.c_str());
        if (!parent)
            parent = objects.append_child(containerName.c_str());
        // The node is copied deeply into the target document, so the temporary document can go at
        // the end of each round.
        parent.append_copy(kept.document_element());
    }
}

// Works on two levels: a child of "OBJECTS" with an unknown name is kept whole, while in a known
// container only the elements that do not belong there are kept. The list from an earlier read is
// dropped first.
void CPageCodeWnd::KeepUnknownElements(pugi::xml_node objects)
{
    m_keptElements.clear();
    auto keep = [this](const std::string& container, pugi::xml_node element) {
        std::ostringstream xml;
        // Raw format adds no indentation or line breaks, so repeated reading and writing does not
        // pile up white space in the element.
        element.print(xml, "", pugi::format_raw);
        m_keptElements.emplace_back(container, xml.str());
        qe::hmi::ReadNote note;
        note.kind = qe::hmi::ReadNoteKind::UnknownElement;
        note.property = qe::xml::Name(element);
        // The note gives the path below "OBJECTS": an element "DIAL" in "CHARTS" is noted as
        // "CHARTS/DIAL", an unknown container by its name alone.
        if (!container.empty())
            note.property = qe::xml::ToWide(container.c_str()) + L"/" + note.property;
        qe::hmi::CReadNotes::Add(std::move(note));
    };
    for (pugi::xml_node child : objects.children()) {
        // Text and comments between the elements are passed over here, so they are not written
        // back.
        if (child.type() != pugi::node_element)
            continue;
        const std::wstring name = qe::xml::Name(child);
        bool known = false;
        for (const ObjectContainer& c : ObjectContainers)
            known = known || name == c.container;
        if (!known) {
            keep({}, child);
            continue;
        }
        for (pugi::xml_node element : child.children()) {
            if (element.type() != pugi::node_element)
                continue;
            const std::wstring elementName = qe::xml::Name(element);
            bool read = false;
            // Container and element must match in the same row. An "EDIT" inside "STRINGS" is
            // therefore kept as unknown, although "EDIT" is read from "EDITS".
            for (const ObjectContainer& c : ObjectContainers)
                read = read || (name == c.container && elementName == c.element);
            if (!read)
                keep(child.name(), element);
        }
    }
}

void CPageCodeWnd::SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs)
{
    // This changes the page itself, not only the output: after a write the members hold the
    // filled-in flag texts. It has to come before the elements that use them.
    NormaliseFlags();
    qe::xml::SetAttribute(element, L"name", m_name);
    pugi::xml_node attributes = qe::xml::AppendElement(element, L"ATTRIBUTES");
    form::AppendIntElement(attributes, L"MSGID", m_messageId);
    form::AppendIntElement(attributes, L"WNDMODE", m_windowMode);
    form::AppendTextElement(attributes, L"MODAL", m_modal);
    form::AppendTextElement(attributes, L"FONT", m_font);
    form::AppendColorElement(attributes, L"COLOR", m_colour);
    form::AppendColorElement(attributes, L"BCKCOLOR", m_backColour);
    form::AppendTextElement(attributes, L"STYLE", m_style);
    form::AppendIntElement(attributes, L"XDIM", m_width);
    form::AppendIntElement(attributes, L"YDIM", m_height);
    form::AppendIntElement(attributes, L"XPOS", m_x);
    form::AppendIntElement(attributes, L"YPOS", m_y);
    form::AppendIntElement(attributes, L"CHARGRIDDIMX", m_charGridWidth);
    form::AppendIntElement(attributes, L"CHARGRIDDIMY", m_charGridHeight);
    form::AppendTextElement(attributes, L"CAPTION", m_caption);
    form::AppendTextElement(attributes, L"TITLEBAR", m_titleBar);
    form::AppendTextElement(attributes, L"SYSMENU", m_sysMenu);
    form::AppendTextElement(attributes, L"BORDER", m_border);
    form::AppendTextElement(attributes, L"DESC", m_description);
    SerializeObjects(doc, qe::xml::AppendElement(element, L"OBJECTS"));
    CPageCode::SerControlListInXML(doc, qe::xml::AppendElement(element, L"EVENTS"), L"EVENT", PAGEOBJ_EVENT, m_events,
                                   nullptr);
    CPageCode::SerControlListInXML(doc, qe::xml::AppendElement(element, L"ACTIONS"), L"ACTION", PAGEOBJ_ACTION,
                                   m_actionList, nullptr);
    // An empty name would address the project's global module, which is not the page's.
    if (!procs || m_name.empty())
        return;
    // A page whose name has no module in the manager is written without "SCRIPT".
    if (CPagePlcModule* module = procs->GetPagePLCModule(m_name))
        form::AppendCDataElement(element, L"SCRIPT", CPageCode::GenerateModuleScript(*module));
}

// Reads the rows in table order and stops at the first failure. The lists of later rows then still
// hold their old objects, and the kept elements are still those of the previous read.
bool CPageCodeWnd::ParseObjects(pugi::xml_document& doc, pugi::xml_node objects)
{
    // Remembers which lists were emptied in this call. One place per row is enough, since a row
    // adds at most one entry.
    const CPageCodeObjList* emptied[std::size(ObjectContainers)] = {};
    std::size_t emptiedCount = 0;
    for (const ObjectContainer& c : ObjectContainers) {
        CPageCodeObjList& list = this->*c.list;
        bool seen = false;
        for (std::size_t i = 0; i < emptiedCount; ++i)
            seen = seen || emptied[i] == &list;
        // A shared list may be emptied only at its first row. Emptying m_staticList again at the
        // "IMGS" row would throw away the strings that the "STRINGS" row has just read.
        if (!seen) {
            list.Reset();
            emptied[emptiedCount++] = &list;
        }
        // Container and element are joined to one path, for example "EDITS/EDIT", which is
        // resolved from the "OBJECTS" node.
        const std::wstring path = std::wstring(c.container) + L"/" + c.element;
        if (!CPageCode::GenControlListFromXML(doc, objects, path.c_str(), c.kind, list, nullptr))
            return false;
    }
    KeepUnknownElements(objects);
    return true;
}

// Assigns straight to the members, so a read that returns false leaves the page partly changed.
// Use the page only after true, or read into a fresh one.
bool CPageCodeWnd::ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs)
{
    m_name = qe::xml::QuickAttribute(element, "name");
    m_messageId = form::ReadInt(element, L"ATTRIBUTES/MSGID", 0);
    // The cast wraps values outside 0..65535: -1 in the file becomes 65535.
    m_windowMode = std::uint16_t(form::ReadInt(element, L"ATTRIBUTES/WNDMODE", 0));
    m_modal = form::ReadText(element, L"ATTRIBUTES/MODAL");
    m_font = form::ReadText(element, L"ATTRIBUTES/FONT");
    m_colour = GetRGBColorFromNodeOrAttribute(element, L"ATTRIBUTES/COLOR", 0, false);
    m_backColour = GetRGBColorFromNodeOrAttribute(element, L"ATTRIBUTES/BCKCOLOR", 0, false);
    m_style = form::ReadText(element, L"ATTRIBUTES/STYLE");
    m_width = form::ReadInt(element, L"ATTRIBUTES/XDIM", 0);
    m_height = form::ReadInt(element, L"ATTRIBUTES/YDIM", 0);
    m_x = form::ReadInt(element, L"ATTRIBUTES/XPOS", 0);
    m_y = form::ReadInt(element, L"ATTRIBUTES/YPOS", 0);
    m_charGridWidth = form::ReadInt(element, L"ATTRIBUTES/CHARGRIDDIMX", 0);
    m_charGridHeight = form::ReadInt(element, L"ATTRIBUTES/CHARGRIDDIMY", 0);
    m_caption = form::ReadText(element, L"ATTRIBUTES/CAPTION");
    // A lone "*" in the file stands for no caption and is held as an empty text.
    if (m_caption == L"*")
        m_caption.clear();
    m_description = form::ReadText(element, L"ATTRIBUTES/DESC");
    m_titleBar = form::ReadText(element, L"ATTRIBUTES/TITLEBAR");
    m_sysMenu = form::ReadText(element, L"ATTRIBUTES/SYSMENU");
    m_border = form::ReadText(element, L"ATTRIBUTES/BORDER");
    // Only the border gets its default at once. Empty modal, title bar and system menu texts stay
    // empty until NormaliseFlags runs at the next write.
    if (m_border.empty())
        m_border = L"Yes";

    // A page without "OBJECTS" fails at its first list.
    if (!ParseObjects(doc, element.child("OBJECTS")))
        return false;
    pugi::xml_node events = element.child("EVENTS");
    // The list is emptied before the check, so a page without "EVENTS" fails with no events rather
    // than with those of an earlier read.
    m_events.Reset();
    if (!events || !CPageCode::GenControlListFromXML(doc, events, L"EVENT", PAGEOBJ_EVENT, m_events, nullptr))
        return false;
    pugi::xml_node actions = element.child("ACTIONS");
    m_actionList.Reset();
    if (!actions || !CPageCode::GenControlListFromXML(doc, actions, L"ACTION", PAGEOBJ_ACTION, m_actionList, nullptr))
        return false;
    // Has to follow the last list that is read, because it only reaches objects that are already
    // in the lists.
    SetOwnerOfObjects();

    // A page without name has no module of its own (the empty name addresses the global one).
    if (!procs || m_name.empty())
        return true;
    CPagePlcModule* module = procs->CreatePagePLCModule(m_name);
    // A manager that returns no module does not fail the read; the page is complete except for its
    // script.
    if (!module)
        return true;
    // At this point all lists are filled, so false from here means that the script failed and not
    // the objects.
    return CPageCode::LoadModuleScript(*module, form::ReadText(element, L"SCRIPT"));
}

void CPageCodeWnd::SetOwnerOfObjects()
{
    for (CPageCodeObjList CPageCodeWnd::*list : AllLists)
        for (CPageCodeObj* object : this->*list)
            object->m_owner = this;
    // The events need their own loop because AllLists does not contain m_events.
    for (CPageCodeObj* event : m_events)
        event->m_owner = this;
}

// Fields are copied by name, so a new attribute must be added here or copies lose it. m_pageId and
// m_spareWnd are left out: the target keeps its own, which is -1 for the page id of a fresh copy.
void CPageCodeWnd::CopyPage(const CPageCodeWnd& source, CPageCodeObj* owner)
{
    m_name = source.m_name;
    m_x = source.m_x;
    m_y = source.m_y;
    m_width = source.m_width;
    m_height = source.m_height;
    m_font = source.m_font;
    m_backColour = source.m_backColour;
    m_colour = source.m_colour;
    m_messageId = source.m_messageId;
    m_charGridWidth = source.m_charGridWidth;
    m_charGridHeight = source.m_charGridHeight;
    m_titleBar = source.m_titleBar;
    m_border = source.m_border;
    m_caption = source.m_caption;
    m_sysMenu = source.m_sysMenu;
    m_style = source.m_style;
    m_modal = source.m_modal;
    m_windowMode = source.m_windowMode;
    m_description = source.m_description;
    for (CPageCodeObjList CPageCodeWnd::*list : AllLists)
        (this->*list).CopyList(source.*list, owner);
    m_events.CopyList(source.m_events, owner);
    // Without this a copied page would lose its unknown elements when it is written.
    m_keptElements = source.m_keptElements;
}

bool CPageCodeWnd::CopyData(const CPageCodeObj* source)
{
    // The cast below is valid only for objects built on CPageCodeWnd, so other kinds are refused.
    // A frame set is taken as such an object too.
    if (!source || (source->m_kind != PAGEOBJ_WND && source->m_kind != PAGEOBJ_FRAMESET))
        return false;
    // Copying onto itself counts as success but does nothing, because CopyPage would replace each
    // list while reading from the same list.
    if (source != this)
        CopyPage(*static_cast<const CPageCodeWnd*>(source), this);
    return true;
}

// Returns a new page that the caller owns, or null when there is no memory for the page object.
// Its kind comes from the constructor, since CopyData does not copy the kind.
CPageCodeObj* CPageCodeWnd::CreateCopy() const
{
    auto* copy = new (std::nothrow) CPageCodeWnd;
    if (copy)
        copy->CopyData(this);
    return copy;
}

CPageCodeWnd& CPageCodeWnd::operator=(const CPageCodeWnd& source)
{
    if (this == &source)
        return *this;
    // The base part goes first, so that CopyPage has the last word on the name, the position and
    // the owner of the events.
    CPageCodeObj::operator=(source);
    // The copies belong to this page: the source's objects may go before it does.
    CopyPage(source, this);
    return *this;
}

bool CPageCodeWnd::IsPointInCodeWnd(qe::CPoint point) const
{
    // With a width of 100 the rectangle runs from 3 to 97 and x from 3 to 96 is inside. A page 6
    // pixels wide or high, or less, contains no point at all.
    return InHalfOpen(qe::CRect(3, 3, m_width - 3, m_height - 3), point);
}

// The right and bottom edges count as pixels that must exist on the page: with a width of 100 a
// right edge of 99 passes and 100 does not. IsControlInside is wider, as it lets edges coincide.
bool CPageCodeWnd::IsRectInCodeWnd(const qe::CRect& rect) const
{
    auto inX = [this](int x) { return x >= 0 && x <= m_width - 1; };
    auto inY = [this](int y) { return y >= 0 && y <= m_height - 1; };
    return inX(rect.left) && inX(rect.right) && inY(rect.top) && inY(rect.bottom);
}

bool CPageCodeWnd::IsControlInside(const qe::CRect& page, const CPageCodeObj& control, int dx, int dy) const
{
    // The offset moves a rectangle in page coordinates to where the page stands. With a page
    // rectangle from x 10 to 110 and dx 10, a control from 0 to 100 becomes 10 to 110 and still
    // fits.
    qe::CRect r = control.GetObjectRect();
    r.OffsetRect(dx, dy);
    return r.top >= page.top && r.bottom <= page.bottom && r.left >= page.left && r.right <= page.right;
}

// Walks the ten control lists and stops at the first control that sticks out. Actions are not
// visited, and a page without controls is valid.
bool CPageCodeWnd::ValidatePage() const
{
    const qe::CRect page = GetObjectRect();
    CPageCodeWndControlIterator controls(*this);
    while (CPageCodeObj* control = controls.GetNextControl())
        if (!IsControlInside(page, *control, m_x, m_y))
            return false;
    return true;
}

// Lines, rectangles and custom controls are not passed on. The chart list is handed over twice,
// once for each of its kinds.
void CPageCodeWnd::TransformInTemplate(CPagePlcModule* module)
{
    CPageCode::TransformControlListinTemplate(PAGEOBJ_STRING, m_staticList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_IMAGE, m_staticList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_ANIMATION, m_animationList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_EDIT, m_editList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_TEXTBOX, m_textboxList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_COMBOBOX, m_comboBoxList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_BUTTON, m_buttonList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_CHECKBOX, m_checkBoxList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_PROGRESS, m_progressList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_CHART, m_chartList, module);
    CPageCode::TransformControlListinTemplate(PAGEOBJ_TREND, m_chartList, module);
    for (CPageCodeObj* object : m_events) {
        auto* event = static_cast<CPageCodeEvent*>(object);
        // An event that names a procedure the module does not have loses the name, so the template
        // holds no dangling reference. Without a module nothing can be checked and the names stay.
        if (!event->m_code.empty() && module && !module->GetProc(event->m_code))
            event->m_code.clear();
    }
}

// The order of the calls below is the default drawing order. For a static list of string, line,
// image and rectangle plus one button, the line gets 1, the rectangle 2, the button 3, the string
// 4 and the image 5.
void CPageCodeWnd::AttribDefOrder()
{
    int order = 1;
    // One counter runs through all calls. Kinds given together are numbered in list order, so
    // lines and rectangles stay mixed as they stand in the list.
    auto number = [&order](CPageCodeObjList& list, std::initializer_list<PAGEObjType> kinds) {
        for (CPageCodeObj* control : list)
            for (PAGEObjType kind : kinds)
                if (control->m_kind == kind) {
                    control->m_zOrder = order++;
                    break;
                }
    };
    number(m_staticList, {PAGEOBJ_LINE, PAGEOBJ_RECT});
    number(m_buttonList, {PAGEOBJ_BUTTON});
    number(m_checkBoxList, {PAGEOBJ_CHECKBOX});
    number(m_staticList, {PAGEOBJ_STRING});
    number(m_staticList, {PAGEOBJ_IMAGE});
    number(m_chartList, {PAGEOBJ_CHART});
    number(m_chartList, {PAGEOBJ_TREND});
    number(m_animationList, {PAGEOBJ_ANIMATION});
    number(m_editList, {PAGEOBJ_EDIT});
    number(m_textboxList, {PAGEOBJ_TEXTBOX});
    number(m_comboBoxList, {PAGEOBJ_COMBOBOX});
    number(m_progressList, {PAGEOBJ_PROGRESS});
    number(m_customControlList, {PAGEOBJ_CUSTOM});
}

bool CPageCodeWnd::ExistsLocalKey(std::int32_t keyCode) const
{
    // Looks only at this page's own actions. The kind is tested first because the cast is valid
    // for actions alone.
    for (CPageCodeObj* object : m_actionList)
        if (object->m_kind == PAGEOBJ_ACTION && static_cast<CPageCodeAction*>(object)->m_keyCode == keyCode)
            return true;
    return false;
}

// Counts from 0 while GetEditName counts from 1, so the field at index 0 is GetEditName(1). With
// equal names the first one wins.
int CPageCodeWnd::GetEditIndex(const std::wstring& name) const
{
    int index = 0;
    for (CPageCodeObj* edit : m_editList) {
        if (edit->m_name == name)
            return index;
        ++index;
    }
    return -1;
}

std::wstring CPageCodeWnd::GetEditName(int n) const
{
    // The test for n below 1 must come first: a negative n cast to an unsigned size would become a
    // huge number.
    if (n < 1 || std::size_t(n) > m_editList.GetCount())
        return {};
    auto it = m_editList.begin();
    std::advance(it, n - 1);
    return (*it)->m_name;
}

// ---------------------------------------------------------------------------------------------------------

CPageCodeWndControlIterator::CPageCodeWndControlIterator(const CPageCodeWnd& page) : m_page(&page)
{
    GoToStart();
}

void CPageCodeWndControlIterator::GoToStart()
{
    // m_position keeps its old value; clearing m_inList is what stops GetNextControl from using
    // it.
    m_listIndex = 0;
    m_list = nullptr;
    m_inList = false;
}

CPageCodeObj* CPageCodeWndControlIterator::GetNextControl()
{
    // Opens lists until one has a control left, which skips empty ones. m_inList is tested first
    // because m_list is null before the first list is opened. After the last control the position
    // stays at the end and the index at 10, so further calls keep returning null.
    while (!m_inList || m_position == m_list->end()) {
        if (m_listIndex >= CPageCodeWnd::ControlListCount)
            return nullptr;
        m_list = m_page->GetControlList(m_listIndex++);
        m_position = m_list->begin();
        m_inList = true;
    }
    // The position moves on before the control is returned, so it already points at the following
    // entry when the caller works with this one.
    return *m_position++;
}
