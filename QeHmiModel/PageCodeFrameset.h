#pragma once
// The frame set: one special page drawn around all pages, made of four margins of the screen that hold
// controls of their own. Stored as "FRAMESET" below the document root, only while a margin is not 0.
#include <cstdint>

#include "QeHmiModel/PageCodeWnd.h"

class CPlcErrors;

class CPageCodeFrameset : public CPageCodeWnd {
public:
    CPageCodeFrameset();
    ~CPageCodeFrameset() override;

    // Creates "FRAMESET" under the element ("ATTRIBUTES", "OBJECTS"); nothing when all margins are 0.
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // Creates "FRAMESET" under the element whatever the margins (page snapshots hold every state).
    void SerializeFramesetElement(pugi::xml_document& doc, pugi::xml_node element);
    // Reads "FRAMESET" below the element (the document root). Without one the frame set is disabled and
    // keeps everything; enabled when a margin is above 0. False when a list fails or the document is
    // damaged (with the text in the error list when given).
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, bool& enabled, CPageProcManager* procs,
                  CPlcErrors* errors = nullptr);
    using CPageCodeWnd::ParseXML;
    CPageCodeObj* CreateCopy() const override;
    // Accepts only a frame set.
    bool CopyData(const CPageCodeObj* source) override;
    using CPageCodeWnd::operator=;
    // Font, colours, character grid, style, margins and the lists.
    CPageCodeFrameset& operator=(const CPageCodeFrameset& source);

    // The margin bands (top, left, bottom, right, those not 0), each less 3 pixels all round.
    bool IsPointInCodeWnd(qe::CPoint point) const override;
    // Both corners hit a band.
    bool IsRectInCodeWnd(const qe::CRect& rect) const override;
    // Every control inside the frame set with no corner in the inner area.
    bool ValidatePage() const override;

    std::int32_t m_topMargin = 0;
    std::int32_t m_bottomMargin = 0;
    std::int32_t m_leftMargin = 0;
    std::int32_t m_rightMargin = 0;

    bool HasMargins() const
    {
        return m_topMargin != 0 || m_bottomMargin != 0 || m_leftMargin != 0 || m_rightMargin != 0;
    }
};
