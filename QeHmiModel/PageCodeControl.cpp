/*
 * Gives page controls their shared helpers for reading and writing XML elements. A reader gathers
 * the children of an element once in a Children table and then asks it for texts, integers,
 * colours and geometry by name, while the overloads on a plain node search the element at each
 * call. The table keeps nodes and name pointers of the document, so the element must not change
 * while it is in use. Events are built through CPageCode and get their owner here, once the list
 * is filled.
 */
#include "QeHmiModel/PageCodeControl.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeHmiModel/PageXmlForms.h"

namespace qe::hmi::ctrl {

namespace {

// Element names of the document are ASCII: narrowed on the stack, without an allocation per lookup.
pugi::xml_node Child(pugi::xml_node element, const wchar_t* name)
{
    // Holds 31 letters and the closing zero; a longer name, or one with a letter above 0x7F, is
    // converted to UTF-8 instead.
    char narrow[32];
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i + 1 >= sizeof narrow || name[i] > 0x7F)
            return element.child(qe::xml::ToUtf8(name).c_str());
        narrow[i] = char(name[i]);
    }
    narrow[i] = 0;
    return element.child(narrow);
}

// A hash of a name for a first comparison (names are short upper-case words: a rotate and add per letter).
inline std::uint32_t Mix(std::uint32_t key, char c)
{
    // The cast keeps bytes above 0x7F positive, whatever the sign of char. "AB" gives 65, then 65
    // * 32 + 66 = 2146.
    return ((key << 5) | (key >> 27)) + static_cast<unsigned char>(c);
}

std::uint32_t Key(const char* name)
{
    std::uint32_t key = 0;
    for (; *name; ++name)
        key = Mix(key, *name);
    return key;
}

// The element's integer; while a page reader collects notes, a text that is no integer is noted.
std::int32_t CheckedInt(pugi::xml_node child, const wchar_t* name)
{
    const std::int32_t value = qe::xml::QuickLeadingInt(child);
    // The text is fetched a second time only while notes are collected, which spares ordinary
    // reads that work.
    if (CReadNotes::Active())
        NoteIfNoInteger(qe::xml::QuickText(child), name, value);
    return value;
}

std::uint16_t KeptShort(std::int32_t value, const wchar_t* name)
{
    // Values in range pass without a note; -5 becomes 0 and 70000 becomes 65535, each noted with
    // the text read and the value kept.
    if (value >= 0 && value <= 0xFFFF)
        return std::uint16_t(value);
    const std::uint16_t kept = value < 0 ? 0 : 0xFFFF;
    ReadNote note;
    note.kind = ReadNoteKind::OutOfRange;
    note.property = name;
    note.text = std::to_wstring(value);
    note.value = std::to_wstring(kept);
    CReadNotes::Add(std::move(note));
    return kept;
}

} // namespace

Children::Children(pugi::xml_node element) : m_element(element)
{
    // Zero marks a free slot, so the table must be cleared before the first probe.
    std::memset(m_slots, 0, sizeof m_slots);
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        if (!*name)
            continue; // texts and comments: no name to find them by
        const std::uint32_t key = Key(name);
        // Folds higher bits of the key into the slot number. "VAR" has the key 90226; 90226 >> 7
        // is 704, and the XOR of both modulo 128 gives slot 50.
        std::size_t slot = (key ^ (key >> 7)) % std::size(m_slots);
        bool seen = false;
        // Probes onwards until the name or a free slot turns up. At most 64 of the 128 slots are
        // ever taken, so a free one exists and the loop ends. If the name is new, slot is left at
        // the free place used below.
        for (; m_slots[slot] != 0 && !seen; slot = (slot + 1) % std::size(m_slots)) {
            Entry& entry = m_entries[m_slots[slot] - 1];
            seen = entry.key == key && std::strcmp(entry.name, name) == 0;
            if (seen)
                entry.repeated = true; // a later child of a name already found
        }
        if (seen)
            continue;
        // The 65th different name ends the gathering. Children after it are not looked at, not
        // even repeats of names already held, which is why Single gives no positive answer for a
        // partial table.
        if (m_count == std::size(m_entries)) {
            m_partial = true;
            break;
        }
        m_entries[m_count] = {key, name, child, false};
        // Stores the entry index plus 1, so 1 to 64, which fits the byte and stays distinct from
        // the free mark 0.
        m_slots[slot] = std::uint8_t(++m_count);
    }
}

const Children::Entry* Children::Lookup(const wchar_t* name) const
{
    // Null means either that the name is not in the table or that the table cannot look it up
    // (empty, over 31 letters or not ASCII); Find tells these cases apart. The key must be built
    // with the same Mix as in the constructor, or present names would be missed.
    char narrow[32];
    std::uint32_t key = 0;
    std::size_t i = 0;
    for (; name[i] != 0; ++i) {
        if (i + 1 >= sizeof narrow || name[i] > 0x7F)
            return nullptr;
        narrow[i] = char(name[i]);
        key = Mix(key, narrow[i]);
    }
    narrow[i] = 0;
    if (i == 0)
        return nullptr;
    // Entries are never removed, so the first free slot proves that the name was not gathered.
    for (std::size_t slot = (key ^ (key >> 7)) % std::size(m_slots); m_slots[slot] != 0; slot = (slot + 1) % std::size(m_slots)) {
        const Entry& entry = m_entries[m_slots[slot] - 1];
        if (entry.key == key && std::strcmp(entry.name, narrow) == 0)
            return &entry;
    }
    return nullptr;
}

pugi::xml_node Children::Find(const wchar_t* name) const
{
    if (const Entry* entry = Lookup(name))
        return entry->node;
    // Names the table cannot hold, and any name once the element had more names than entries.
    const bool plain = name[0] != 0 && std::wcslen(name) < 32 &&
                       std::all_of(name, name + std::wcslen(name), [](wchar_t c) { return c <= 0x7F; });
    // For a plain name and a complete table the miss is final and needs no further search. The
    // limit of 32 must match the buffer in Lookup: a longer name accepted here would be reported
    // missing without being searched for.
    return plain && !m_partial ? pugi::xml_node() : Child(m_element, name);
}

bool Children::Single(const wchar_t* name) const
{
    // Once the table is full, a later child of that name may have gone unseen.
    const Entry* entry = m_partial ? nullptr : Lookup(name);
    // A missing name gives false just as a repeated one does.
    return entry && !entry->repeated;
}

void WriteEvents(pugi::xml_document& doc, pugi::xml_node element, const CPageCodeObj& object)
{
    // "EVENTS" is appended even when the list is empty, because ReadEvents without byPath takes
    // its absence as a failed read.
    CPageCode::SerControlListInXML(doc, qe::xml::AppendElement(element, L"EVENTS"), L"EVENT", PAGEOBJ_EVENT,
                                   object.m_events, nullptr);
}

bool ReadEvents(pugi::xml_document& doc, const Children& element, CPageCodeObj& object, bool byPath)
{
    // By path every "EVENTS" counts: with one of them, its "EVENT" children are what the path selects.
    if (byPath && !element.Single(L"EVENTS"))
        return ReadEvents(doc, element.Element(), object, true);
    object.m_events.Reset();
    pugi::xml_node events = element.Find(L"EVENTS");
    // With byPath, Single has already ensured that "EVENTS" exists. Without it, a missing "EVENTS"
    // gives a null node, whose child is null too, so the loop is skipped and the result is false.
    bool read = byPath || bool(events);
    for (pugi::xml_node node = events.child("EVENT"); read && node; node = node.next_sibling("EVENT")) {
        // The path selects elements only, while child() and next_sibling() also match other named
        // nodes, such as a processing instruction called EVENT.
        if (byPath && node.type() != pugi::node_element)
            continue;
        CPageCodeObj* event = CPageCode::GenControlFromXML(doc, node, PAGEOBJ_EVENT, nullptr);
        // An event that does not read ends the loop through its condition and makes the result
        // false.
        read = event != nullptr;
        object.m_events.AddTail(event);
    }
    // The event reader is not given the object, so the owner has to be set here.
    for (CPageCodeObj* event : object.m_events)
        event->m_owner = &object;
    return read;
}

bool ReadEvents(pugi::xml_document& doc, pugi::xml_node element, CPageCodeObj& object, bool byPath)
{
    object.m_events.Reset();
    bool read = false;
    if (byPath) {
        read = CPageCode::GenControlListFromXML(doc, element, L"EVENTS/EVENT", PAGEOBJ_EVENT, object.m_events, nullptr);
    } else {
        // The "EVENT" children of the first "EVENTS", in document order, as the list reader takes them.
        pugi::xml_node events = element.child("EVENTS");
        read = bool(events);
        for (pugi::xml_node node = events.child("EVENT"); read && node; node = node.next_sibling("EVENT")) {
            CPageCodeObj* event = CPageCode::GenControlFromXML(doc, node, PAGEOBJ_EVENT, nullptr);
            read = event != nullptr;
            object.m_events.AddTail(event);
        }
    }
    for (CPageCodeObj* event : object.m_events)
        event->m_owner = &object;
    return read;
}

void TransformEvents(CPageCodeObj& object, CPagePlcModule* module)
{
    if (!module)
        return;
    for (CPageCodeObj* item : object.m_events) {
        // The cast is unchecked: m_events must hold CPageCodeEvent objects only.
        auto* event = static_cast<CPageCodeEvent*>(item);
        // The event itself stays in the list; only its procedure name is emptied.
        if (!event->m_code.empty() && !module->GetProc(event->m_code))
            event->m_code.clear();
    }
}

void TemplateVar(std::wstring& field, CPagePlcModule* module, bool constantAllowed)
{
    field = CPageCode::GetTemplateVar(field, module, constantAllowed);
}

std::wstring UnquoteOldText(std::wstring text)
{
    if (!text.empty() && text.front() == L'"')
        text.erase(0, 1);
    // Tests for empty again because the first step may have removed the only character: a lone
    // quote becomes an empty text. One quote goes per end, so ""a"" becomes "a".
    if (!text.empty() && text.back() == L'"')
        text.pop_back();
    return text;
}

std::wstring Text(pugi::xml_node element, const wchar_t* name)
{
    pugi::xml_node child = Child(element, name);
    return child ? qe::xml::QuickText(child) : std::wstring();
}

std::int32_t Int(pugi::xml_node element, const wchar_t* name)
{
    pugi::xml_node child = Child(element, name);
    return child ? CheckedInt(child, name) : 0;
}

std::uint16_t Short(pugi::xml_node element, const wchar_t* name)
{
    return KeptShort(Int(element, name), name);
}

std::uint32_t Colour(const CPageCodeObj& object, pugi::xml_node element, const wchar_t* name)
{
    return object.GetRGBColorFromNodeOrAttribute(element, name, 0, false);
}

std::wstring Text(const Children& element, const wchar_t* name)
{
    pugi::xml_node child = element.Find(name);
    return child ? qe::xml::QuickText(child) : std::wstring();
}

std::int32_t Int(const Children& element, const wchar_t* name)
{
    pugi::xml_node child = element.Find(name);
    return child ? CheckedInt(child, name) : 0;
}

std::uint16_t Short(const Children& element, const wchar_t* name)
{
    return KeptShort(Int(element, name), name);
}

bool Has(const Children& element, const wchar_t* name)
{
    return bool(element.Find(name));
}

std::uint32_t Colour(const CPageCodeObj& object, const Children& element, const wchar_t* name)
{
    // A name with a slash is a path, which the table of direct children cannot resolve, so the
    // element itself is searched.
    if (std::wcschr(name, L'/'))
        return Colour(object, element.Element(), name);
    return object.GetRGBColorFromChild(element.Find(name), 0);
}

bool Has(pugi::xml_node element, const wchar_t* name)
{
    return bool(Child(element, name));
}

void AppendText(pugi::xml_node element, const wchar_t* name, const std::wstring& text)
{
    form::AppendTextElement(element, name, text);
}

void AppendInt(pugi::xml_node element, const wchar_t* name, std::int32_t value)
{
    form::AppendIntElement(element, name, value);
}

void AppendColour(pugi::xml_node element, const wchar_t* name, std::uint32_t colour)
{
    form::AppendColorElement(element, name, colour);
}

void AppendGeometry(pugi::xml_node element, const CPageCodeObj& object)
{
    AppendInt(element, L"XPOS", object.m_x);
    AppendInt(element, L"YPOS", object.m_y);
    AppendInt(element, L"XDIM", object.m_width);
    AppendInt(element, L"YDIM", object.m_height);
}

void ReadGeometry(pugi::xml_node element, CPageCodeObj& object)
{
    // The temporary table lives until the call ends, so one pass over the children serves all four
    // lookups.
    ReadGeometry(Children(element), object);
}

void ReadGeometry(const Children& element, CPageCodeObj& object)
{
    object.m_x = Int(element, L"XPOS");
    object.m_y = Int(element, L"YPOS");
    object.m_width = Int(element, L"XDIM");
    object.m_height = Int(element, L"YDIM");
}

} // namespace qe::hmi::ctrl
