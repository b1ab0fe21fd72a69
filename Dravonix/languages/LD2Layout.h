#pragma once
// CLD2LayoutHelperImpl, what the LD2 model's layout (CPlcLD2Network::CalcPosAndSize) asks of the editor: text
// sizes measured in a drawing context with the editor's font (or its bold form), the square cell, whether
// object comments are shown, the description of a named PLC object and the size of a block's icon. One helper
// serves one layout pass; it refers to the context, the project and the POU without owning them, and keeps
// its own copy of the icon map (the images stay the project's).
#include <map>
#include <string>

#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "os/DrawContext.h"
#include "os/Gdi.h"

class CPlcObject;
class CPrjManager;

class CLD2LayoutHelperImpl : public CLD2LayoutHelper {
public:
    // The font is copied and a bold (weight 900) form made from it; a null font measures with the context's.
    CLD2LayoutHelperImpl(qe::CDC* dc, const qe::CFont* font, int cellWidth, int cellHeight, bool showComments,
                         CPrjManager* project, CPlcObject* pou);

    void GetTextExtent(const std::wstring& text, bool bold, int& width, int& height) override;
    void GetCellSize(int& width, int& height) override;
    bool ShowComments() override { return m_showComments; }
    // The description of the variable of that name in the POU's scope (FindObj, kind 2); empty when none.
    std::wstring GetObjectComment(const std::wstring& name) override;
    void SetBlockIconMap(const std::map<std::wstring, CPlcImage*>* icons) override;
    void GetBlockIconSize(const std::wstring& name, int& width, int& height) override;
    // The project's icons (an unordered map of owned images) as the model's map of names to images.
    template <class Map>
    static std::map<std::wstring, CPlcImage*> IconMapOf(const Map& icons)
    {
        std::map<std::wstring, CPlcImage*> out;
        for (const auto& [name, image] : icons)
            out.emplace(name, image.get());
        return out;
    }

private:
    qe::CDC* m_dc;
    qe::CFont m_font;
    qe::CFont m_bold;
    bool m_hasFont = false;
    int m_cellWidth;
    int m_cellHeight;
    bool m_showComments;
    CPrjManager* m_project;
    CPlcObject* m_pou;
    std::map<std::wstring, CPlcImage*> m_icons;
};
