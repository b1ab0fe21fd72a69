#pragma once
// The common frame of the control classes whose own element sets are not in the model yet: the object
// keeps the base fields, writes its element with the attribute "name" only and reads the name back, and
// copies itself with the base fields and events. The factory, the page lists, the list reader and writer
// and the page's copy work with these classes as with full ones; a class with its own fields replaces its
// shell without changing them.
#include <new>

#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCodeObj.h"

template <class Derived, PAGEObjType Kind, class Base = CPageCodeObj> class CPageCodeCtrlShell : public Base {
public:
    CPageCodeCtrlShell() { this->m_kind = Kind; }

    void SerializeXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*) override
    {
        qe::xml::SetAttribute(element, L"name", this->m_name);
    }
    bool ParseXML(pugi::xml_document&, pugi::xml_node element, CPageProcManager*) override
    {
        this->m_name = qe::xml::GetAttribute(element, L"name");
        return true;
    }
    CPageCodeObj* CreateCopy() const override
    {
        auto* copy = new (std::nothrow) Derived;
        if (copy)
            copy->CPageCodeObj::operator=(*this);
        return copy;
    }
    bool CopyData(const CPageCodeObj* source) override
    {
        if (!source || source->m_kind != Kind)
            return false;
        CPageCodeObj::operator=(*source);
        return true;
    }
};
