#pragma once
// A straight line ("LINES"/"LINE") from the base position (x, y) to a second end point. The base size is not
// used and not stored.
#include <cstdint>

#include "QeHmiModel/PageCodeControl.h"

struct PageCodeLineFields {
    std::int32_t m_x2 = 0;
    std::int32_t m_y2 = 0;
    std::uint16_t m_borderWidth = 1;
    std::uint32_t m_borderColour = 1;
};

class CPageCodeLine : public CPageCodeControl<CPageCodeLine, PAGEOBJ_LINE, PageCodeLineFields> {
public:
    // No normalisation, no size, visibility or events.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Always true.
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // The bounding box of both ends (inclusive corners), so that page validation tests both ends.
    qe::CRect GetObjectRect() const override;

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
