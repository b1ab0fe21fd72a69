#pragma once
// A rectangle ("RECTS"/"RECT") at the base position and size, built on the line of which it uses only the
// border width and colour (the second end point is neither read nor written).
#include <cstdint>
#include <string>

#include "QeHmiModel/PageCodeLine.h"

struct PageCodeRectFields {
    std::uint32_t m_fillColour = 0;
    std::wstring m_transparent = L"TRUE";
};

class CPageCodeRect : public CPageCodeControl<CPageCodeRect, PAGEOBJ_RECT, PageCodeRectFields, CPageCodeLine> {
public:
    // An empty transparency becomes "TRUE". No events.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Always true.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // The base's rectangle, not the line's.
    qe::CRect GetObjectRect() const override { return CPageCodeObj::GetObjectRect(); }

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
