#pragma once
// What every control class of a page shares: the frame that copies a control (the base fields, the events
// and the class's own field set) and the forms of its element (events, reference texts, texts of old files,
// template checks). A class keeps its own fields in a plain struct that is its second base, so that a copy
// takes every field of it; the fields stay public members of the control for the widgets and generators.
#include <cstdint>
#include <new>
#include <string>

#include <pugixml.hpp>

#include "QeHmiModel/PageCodeObj.h"

class CPagePlcModule;

namespace qe::hmi::ctrl {

// An empty text becomes the value (the object keeps it; writers normalise before they write).
inline void Default(std::wstring& field, const wchar_t* value)
{
    if (field.empty())
        field = value;
}

// "EVENTS" with one "EVENT" per event of the object, in list order.
void WriteEvents(pugi::xml_document& doc, pugi::xml_node element, const CPageCodeObj& object);
// Empties the object's events, then reads the "EVENT" children of "EVENTS"; false when there is no
// "EVENTS" or an event does not read. byPath: the form of the static text, where a missing "EVENTS"
// reads as no events.
bool ReadEvents(pugi::xml_document& doc, pugi::xml_node element, CPageCodeObj& object, bool byPath = false);
class Children;
// The same over the element's children gathered once (no further pass over them).
bool ReadEvents(pugi::xml_document& doc, const Children& element, CPageCodeObj& object, bool byPath = false);
// Empties the procedure name of every event the module does not declare; without a module nothing changes.
void TransformEvents(CPageCodeObj& object, CPagePlcModule* module);
// The field becomes what the template module makes of it (CPageCode::GetTemplateVar).
void TemplateVar(std::wstring& field, CPagePlcModule* module, bool constantAllowed);
// Texts of files of version 0 were written between double quotes: a leading and then a trailing one go.
std::wstring UnquoteOldText(std::wstring text);

// The children of an element by name, gathered in one pass for a reader that looks up many names of one
// element: Find gives what element.child(name) gives, the first child of that name. Lives no longer than
// the reader's look at an unchanged element.
class Children {
public:
    explicit Children(pugi::xml_node element);
    pugi::xml_node Find(const wchar_t* name) const;
    // True when the element has exactly one child of that name (and the name is among those gathered).
    bool Single(const wchar_t* name) const;
    pugi::xml_node Element() const { return m_element; }

private:
    struct Entry {
        std::uint32_t key;
        const char* name;
        pugi::xml_node node;
        bool repeated;
    };
    const Entry* Lookup(const wchar_t* name) const;
    pugi::xml_node m_element;
    Entry m_entries[64];
    std::uint8_t m_slots[128]; // open addressing by key: entry index + 1, 0 for a free slot
    std::size_t m_count = 0;
    bool m_partial = false; // more names than entries: what is not among them is looked up in the element
};

// The value forms of a control's children (the first child of that name; missing: 0 or empty). A text that is no
// integer reads as its leading number (0 when none) and is noted while a page reader collects notes.
std::wstring Text(pugi::xml_node element, const wchar_t* name);
std::int32_t Int(pugi::xml_node element, const wchar_t* name);
// An unsigned 16-bit field: a value outside 0..65535 is set to the nearer end (and noted), never wrapped.
std::uint16_t Short(pugi::xml_node element, const wchar_t* name);
std::wstring Text(const Children& element, const wchar_t* name);
std::int32_t Int(const Children& element, const wchar_t* name);
std::uint16_t Short(const Children& element, const wchar_t* name);
bool Has(const Children& element, const wchar_t* name);
// A colour through the object's colour reader (palette indices of old files converted); missing: 0.
std::uint32_t Colour(const CPageCodeObj& object, pugi::xml_node element, const wchar_t* name);
bool Has(pugi::xml_node element, const wchar_t* name);
std::uint32_t Colour(const CPageCodeObj& object, const Children& element, const wchar_t* name);

void AppendText(pugi::xml_node element, const wchar_t* name, const std::wstring& text);
void AppendInt(pugi::xml_node element, const wchar_t* name, std::int32_t value);
void AppendColour(pugi::xml_node element, const wchar_t* name, std::uint32_t colour);
// "XPOS", "YPOS", "XDIM", "YDIM" of the base.
void AppendGeometry(pugi::xml_node element, const CPageCodeObj& object);
void ReadGeometry(pugi::xml_node element, CPageCodeObj& object);
void ReadGeometry(const Children& element, CPageCodeObj& object);

} // namespace qe::hmi::ctrl

// The frame of a control class: kind, copy (CreateCopy, CopyData, assignment of the base part, then of the
// base class's and this class's fields). Derived is the final class, Fields its own field set.
template <class Derived, PAGEObjType Kind, class Fields, class Base = CPageCodeObj>
class CPageCodeControl : public Base, public Fields {
public:
    CPageCodeControl() { this->m_kind = Kind; }
    CPageCodeControl(const CPageCodeControl&) = delete;

    using CPageCodeObj::operator=;
    CPageCodeControl& operator=(const CPageCodeControl& source)
    {
        if (this != &source) {
            Base::operator=(static_cast<const Base&>(source));
            Fields::operator=(static_cast<const Fields&>(source));
        }
        return *this;
    }
    CPageCodeObj* CreateCopy() const override
    {
        auto* copy = new (std::nothrow) Derived;
        if (copy)
            *copy = static_cast<const Derived&>(*this);
        return copy;
    }
    // Accepts an object of the same class only.
    bool CopyData(const CPageCodeObj* source) override
    {
        const auto* same = dynamic_cast<const Derived*>(source);
        if (!same || source->m_kind != this->m_kind)
            return false;
        *static_cast<Derived*>(this) = *same;
        return true;
    }
};
