#pragma once
// An event of a page code object: the event's name ("OnPress", "GlobalTimer", ...) bound to the name of
// the procedure that handles it. Stored as <EVENT name="...">procedure</EVENT>.
#include <string>

#include "QeHmiModel/PageCodeObj.h"

class CPageCodeEvent : public CPageCodeObj {
public:
    explicit CPageCodeEvent(const std::wstring& name = {}, const std::wstring& code = {});
    ~CPageCodeEvent() override;

    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    CPageCodeObj* CreateCopy() const override;
    bool CopyData(const CPageCodeObj* source) override;
    // True when no procedure is bound.
    bool IsEmpty() const override { return m_code.empty(); }
    using CPageCodeObj::operator=;
    CPageCodeEvent& operator=(const CPageCodeEvent& source);

    // The procedure's name.
    std::wstring m_code;
};
