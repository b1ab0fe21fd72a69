/*
 * Holds the fixed descriptions of the document templates and the lookups on them. SpecOfKind finds
 * a row by document kind, and DocStringField cuts one field out of a row's newline-separated
 * document string. The rows are static, so pointers to them stay valid while the process runs. A
 * CDesignerTemplate copies its row and signs off from its owner when it is destroyed.
 */
#include "SkevoraStudio/shell/core/DocTemplates.h"

#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"

namespace skevora {

const std::array<DocTemplateSpec, 11>& DocTemplateSpecs()
{
    // Each suffix also stands as field 4 of the document string beside it, so change both
    // together. The array size is fixed: a missing row would compile and leave null pointers at
    // the end.
    static const std::array<DocTemplateSpec, 11> kSpecs = {{
        {DOCKIND_PAGE, 5104, L"\nPage\nPage\n\n.$$PAG$$\nSkevora.Document\nPage Document", L".$$PAG$$", nullptr,
         L"CPageBuilderDoc", L"CPageBuilderFrame", L"CPageBuilderView"},
        {DOCKIND_PROCEDURE, 5117, L"\nSTCode\nSTCode\n\n.$$STPROC$$\nSTCode.Document\nST Code Document",
         L".$$STPROC$$", nullptr, L"CSTDoc", L"CMDIChildImpl", L"CSTView"},
        {DOCKIND_GLOBALVARS, 5134, L"\nVARSCode\nVARSCode\n\n.$$GLOBVARS$$\nVARSCode.Document\nVARS Code Document",
         L".$$GLOBVARS$$", nullptr, L"CVarsDoc", L"CVarsChild", L"CVarsView"},
        {DOCKIND_LOCALVARS, 5137, L"\nLOCVCode\nLOCVCode\n\n.$$LOCVARS$$\nLOCVCode.Document\nLOCV Code Document",
         L".$$LOCVARS$$", nullptr, L"CVarsDoc", L"CVarsChild", L"CVarsView"},
        {DOCKIND_STRINGTABLE, 5131, L"\nSTRCode\nSTRCode\n\n.$$STR$$\nSTRCode.Document\nSTR Code Document",
         L".$$STR$$", L"StringTable", L"CStringDoc", L"CMDIChildImpl", L"CStringView"},
        {RESKIND_BITMAP, 5126, L"\nBMPCode\nBMPCode\n\n.$$BMP$$\nBMPCode.Document\nBMP Code Document", L".$$BMP$$",
         nullptr, L"CBmpDoc", L"CMDIChildImpl", L"CBmpView"},
        {RESKIND_ENUM, 5184, L"\nENUMCode\nENUMCode\n\n.$$PAGEENUM$$\nENUMCode.Document\nENUM Code Document",
         L".$$PAGEENUM$$", nullptr, L"CEnumDoc", L"CMDIChildImpl", L"CEnumView"},
        {RESKIND_IMAGELIST, 5193, L"\nIMGLCode\nIMGLCode\n\n.$$IMGL$$\nIMGLCode.Document\nIMGL Code Document",
         L".$$IMGL$$", nullptr, L"CImgListDoc", L"CMDIChildImpl", L"CImgListView"},
        {RESKIND_SET, 5211, L"\nSETSCode\nSETSCode\n\n.$$SETS$$\nSETSCode.Document\nSETS Code Document",
         L".$$SETS$$", nullptr, L"CSetsDoc", L"CMDIChildImpl", L"CSetsView"},
        {DOCKIND_FONTSTYLES, 5179,
         L"\nFontStyles\nFontStyles\n\n.$$FONTSTYLES$$\nFontStyles.Document\nFontStyles Document",
         L".$$FONTSTYLES$$", L"FontStyles", L"CFontStylesDoc", L"CMDIChildImpl", L"CFontStylesView"},
        {DOCKIND_EXPRESSIONS, 5502,
         L"\nExpressions\nExpressions\n\n.$$EXPRESSIONS$$\nExpressions.Document\nExpressions Document",
         L".$$EXPRESSIONS$$", L"Expressions", L"CExpressionsDoc", L"CMDIChildImpl", L"CExpressionsView"},
    }};
    return kSpecs;
}

// Compares kinds because the rows stand in registration order; a kind is not a row index.
const DocTemplateSpec* SpecOfKind(int kind)
{
    for (const DocTemplateSpec& spec : DocTemplateSpecs())
        if (spec.kind == kind)
            return &spec;
    return nullptr;
}

// Skips n line feeds, then takes the text up to the next one or the end. For the page string and n
// = 4, start moves through 1, 6, 11 and 12, which yields ".$$PAG$$". A null string, an empty field
// and an n past the last field all give an empty result.
std::wstring DocStringField(const wchar_t* docString, int n)
{
    std::wstring text = docString ? docString : L"";
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t next = text.find(L'\n', start);
        if (next == std::wstring::npos)
            return {};
        start = next + 1;
    }
    const std::size_t end = text.find(L'\n', start);
    return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// The derived part is already gone here, so ForgetTemplate may use the pointer to find its entry
// but must not call Documents() on it.
CDesignerTemplate::~CDesignerTemplate()
{
    if (m_owner)
        m_owner->ForgetTemplate(this);
}

} // namespace skevora
