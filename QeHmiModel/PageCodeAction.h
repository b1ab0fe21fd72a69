#pragma once
// A key action: a key of the target bound to one of its actions (open a page, close it, ...) with a text
// argument such as a page name. Held by a page's "ActionList", by the project's actions and by buttons.
// Stored as <ACTION id="action" key="key">text</ACTION>.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeObj.h"

class CPageCodeActionIntf;

class CPageCodeAction : public CPageCodeObj {
public:
    CPageCodeAction();
    ~CPageCodeAction() override;

    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // The text, then the integer attributes "id" and "key": a missing or non-numeric one raises CXmlException.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    CPageCodeObj* CreateCopy() const override;
    bool CopyData(const CPageCodeObj* source) override;
    using CPageCodeObj::operator=;
    CPageCodeAction& operator=(const CPageCodeAction& source);

    // The names through the naming interface; empty without one.
    std::wstring GetKeyString() const;
    std::wstring GetActionString() const;

    std::int32_t m_keyCode = 0;
    std::int32_t m_actionId = 0;
    std::wstring m_text;
    // Set by the page manager; not owned.
    CPageCodeActionIntf* m_actionIntf = nullptr;
};
