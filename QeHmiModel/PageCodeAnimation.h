#pragma once
// An animation ("ANIMS"/"ANIM"): one image of an image list chosen by a variable. Of the image's fields it
// stores only the border, visibility and style.
#include <string>

#include "QeHmiModel/PageCodeImage.h"

struct PageCodeAnimationFields {
    // Name of an image list; "*" for none.
    std::wstring m_imageList = L"*";
    std::wstring m_dataType = L"UNDEF";
    std::wstring m_variable = L"*";
};

class CPageCodeAnimation
    : public CPageCodeControl<CPageCodeAnimation, PAGEOBJ_ANIMATION, PageCodeAnimationFields, CPageCodeImage> {
public:
    // Empty name "NoName", variable "*", visible "TRUE", image list "*"; the variable goes into "SELECT" with
    // its data type as the attribute "type".
    void SerializeXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;
    // The variable (constants allowed; an emptied one empties the type), the image list emptied, the
    // visibility, then the events.
    void TransformInTemplate(CPagePlcModule* module) override;
    // No "SELECT" keeps variable and type; false without "EVENTS".
    bool ParseXML(pugi::xml_document& doc, pugi::xml_node element, CPageProcManager* procs) override;

    static void SetVersion(int version) { s_version = version; }
    static int GetVersion() { return s_version; }

private:
    static inline int s_version = 0;
};
