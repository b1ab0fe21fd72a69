#pragma once
// A custom control ("CUSTOMS"/"CUSTOM"): a rectangle reserved for a control the target implements,
// identified by a number.
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeControl.h"

struct PageCodeCustomCtrlFields {
    std::uint16_t m_id = 65535;
    std::wstring m_visible = L"TRUE";
    std::wstring m_refresh = L"FALSE";
};

class CPageCodeCustomCtrl : public CPageCodeControl<CPageCodeCustomCtrl, PAGEOBJ_CUSTOM, PageCodeCustomCtrlFields> {
public:
    // Empty name "NoName", visible "TRUE", refresh "FALSE"; attributes "name" and "id".
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // An "id" that is missing or no number of 0..65535 raises CXmlException; false without "EVENTS".
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
