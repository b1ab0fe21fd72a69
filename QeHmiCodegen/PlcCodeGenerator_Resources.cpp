// Bitmaps, fonts and font styles in the generated code, the resource lists of a remote display, and the
// background chains of a page's images: checked before the page is written, written with the images.
#include <algorithm>
#include <cwchar>

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/BmpCoder.h"
#include "QeHmiCodegen/FontCoder.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/FontStyle.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Writes bitmap, font and style declarations as text appended to the caller's `out`, and remembers
// in member lists what it has met. Those lists tie the calls together: a font style must be
// declared before the assignments are generated, and fonts registered as imported beforehand are
// not loaded again there. Functions that can fail return false, in many cases after recording an
// error. The image part works in two passes over the same background links: CheckImages reports
// loops, then GenImages walks each chain recursively and writes it.
constexpr const char* kSource = "PlcCodeGenerator";
constexpr int kBadResourceData = 2316;
constexpr int kEmbeddedFontInGlobals = 2318;
constexpr int kRecursiveBackground = 2353;
constexpr int kOwnBackground = 2354;

// Compares pointers, so two objects with the same name are both kept; HasName is the test by name.
template <typename T> void AddOnce(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// Null entries are skipped, so a list with gaps can be searched.
template <typename T> bool HasName(const std::vector<T*>& list, const std::wstring& name)
{
    return std::any_of(list.begin(), list.end(), [&](const T* item) { return item && item->GetName() == name; });
}

// The cast to unsigned makes a negative checksum print as its bit pattern: -1 becomes 16#FFFFFFFF,
// and 0x1A2B becomes 16#00001A2B. The text is 11 characters plus the terminator, which fits the
// buffer of 16.
std::wstring Crc(std::int32_t value)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"16#%08X", unsigned(value));
    return text;
}

// The resource list of a remote display: a count and the items' CRC-32 values.
template <typename T>
void ResourceList(const std::vector<T*>& items, const wchar_t* countName, const wchar_t* listName, std::wstring& out)
{
    // An empty list writes nothing at all, neither the count nor the array. Items must not be
    // null, since each is dereferenced for its checksum.
    if (items.empty())
        return;
    out += L"\n\t{G:\"Resources\"}\n";
    out += std::wstring(L"\t") + countName + L" : UINT := " + std::to_wstring(items.size()) + L";\n";
    // A single item is padded with a zero to a two-element array, while the count written above
    // stays 1. Readers of the generated list must therefore go by the count, not by the array
    // bounds.
    if (items.size() == 1) {
        out +=
            std::wstring(L"\t") + listName + L" : ARRAY[ 0..1 ] OF DWORD := [" + Crc(items[0]->GetCRC32()) + L", 0];";
        return;
    }
    // The upper bound is the count less one: three items give ARRAY[ 0..2 ] with two commas, and
    // the last item closes the bracket.
    out += std::wstring(L"\t") + listName + L" : ARRAY[ 0.." + std::to_wstring(items.size() - 1) + L" ] OF DWORD := [";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += Crc(items[i]->GetCRC32()) + (i + 1 < items.size() ? L"," : L"];\n");
}

} // namespace

bool CPlcCodeGenerator::GeneratePLCBitmap(CPageObjBitmap* bitmap, enuBmpGenPhase phase, std::wstring& out)
{
    if (!bitmap || !m_bmpCoder) {
        ProgramError(kSource, __LINE__, bitmap ? L"no bitmap coder" : L"no bitmap");
        return false;
    }
    // Recorded before the on-target return below, so a bitmap that gets no code here is still
    // listed. Repeated calls in this phase add it once.
    if (phase == enuBmpGenPhase(1))
        AddOnce(bitmap->IsEmbedded() ? m_embeddedBitmaps : m_otherBitmaps, bitmap);
    // Both conditions are needed to skip the coder: the generator's setting and the bitmap's own
    // target flag. The bitmap still counts as used although nothing is written to `out`.
    if (HasToGenerateBitmapOnTarget() && bitmap->GetBitmapTarget()) {
        m_bitmapUsed[bitmap->GetName()] = true;
        return true;
    }
    switch (
        m_bmpCoder->Encode(phase, *bitmap, out, m_fullBmpInCode, m_plainBmpInCode, m_bitmapColourDepth, m_bitmapDB)) {
    case CoderResult::BadData:
        AddError(kBadResourceData, nullptr, nullptr, bitmap->GetName());
        return false;
    case CoderResult::EmbeddedInGlobals:
        AddError(kEmbeddedFontInGlobals, nullptr, nullptr, bitmap->GetName());
        return false;
    default:
        // Marked as used after the coder has accepted it; the two error results above leave the
        // map untouched.
        m_bitmapUsed[bitmap->GetName()] = true;
        return true;
    }
}

bool CPlcCodeGenerator::GeneratePLCFont(CPageObjFont* font, enuFontGenPhase phase, bool declareVariable,
                                        std::wstring& out)
{
    if (!m_fontCoder || !font) {
        ProgramError(kSource, __LINE__, font ? L"no font coder" : L"no font");
        return false;
    }
    // With fonts on the target the coder is bypassed: the globals phase writes a UDINT variable
    // per font, and other phases succeed without output.
    if (m_fontsOnTarget) {
        if (phase == kFontGenGlobals) {
            out += L"\t" + font->GetName() + L" : UDINT;\n";
            // `declareVariable` does not control the text written above, but whether the font is
            // registered and gets a CPlcVar. Registration has a later effect:
            // GeneratePLCFontStylesAssignments writes no load call for a font found in
            // m_importedFonts. The name test keeps a second call from creating a second CPlcVar.
            if (declareVariable && !HasName(m_importedFonts, font->GetName())) {
                m_importedFonts.push_back(font);
                auto var = std::make_unique<CPlcVar>(font->GetName());
                var->SetType(L"UDINT");
                m_fontVars.push_back(std::move(var));
            }
        }
        return true;
    }
    if (phase == kFontGenGlobals && font->IsEmbedded()) {
        // An embedded font is a constant array: the global variables have nothing of it. The coder refuses
        // the phase for it, which would stop every run of a project with an embedded font.
        if (!HasName(m_embeddedFonts, font->GetName()))
            m_embeddedFonts.push_back(font);
        return true;
    }
    // Recorded ahead of the encoding, so the font stays in the list even if the coder then reports
    // an error.
    if (phase == kFontGenConstants && !font->IsEmbedded() && !HasName(m_importedFonts, font->GetName()))
        m_importedFonts.push_back(font);
    switch (m_fontCoder->Encode(phase, *font, out, m_fontPlkInCode, m_fontDB)) {
    case CoderResult::BadData:
        AddError(kBadResourceData, nullptr, nullptr, font->GetName());
        return false;
    case CoderResult::EmbeddedInGlobals:
        AddError(kEmbeddedFontInGlobals, nullptr, nullptr, font->GetName());
        return false;
    default:
        return true;
    }
}

// Declares the style's variable and queues it; its value is set later by the CASE that
// GeneratePLCFontStylesAssignments writes, in the order the styles were queued here. The pointer
// is kept, so the style must outlive that call.
bool CPlcCodeGenerator::GeneratePLCFontStyle(CFontStyle* style, std::wstring& out)
{
    if (!style)
        return false;
    out += L"\t" + style->GetName() + L": UDINT;\n";
    m_fontStyleList.push_back(style);
    return true;
}

// Writes one CASE branch per language, and in each branch one assignment per queued style. Without
// styles there is no CASE and the result is still success.
bool CPlcCodeGenerator::GeneratePLCFontStylesAssignments(std::wstring& out)
{
    if (m_fontStyleList.empty())
        return true;
    out += L"\n" + Indent() + L"(* Font styles assignments *)\n";
    out += Indent() + L"CASE sysLangID OF\n";
    // Languages in the order of their ids (a removal leaves gaps in the ids, not in the order).
    std::vector<std::pair<int, std::wstring>> languages;
    // The map goes from language to id; the pairs are turned round so that sorting compares the id
    // first.
    if (m_languages)
        for (const auto& [language, id] : *m_languages)
            languages.emplace_back(id, language);
    std::sort(languages.begin(), languages.end());
    for (const auto& [id, language] : languages) {
        out += Indent() + L"\tkLang" + GetLanguageIdentifier(language) + L":\n";
        // Starts empty for each language because only one CASE branch runs at a time, so each
        // branch has to load the fonts it uses.
        std::vector<std::wstring> loaded;
        for (const CFontStyle* style : m_fontStyleList) {
            // A style without a font for this language falls back to its default font, so the
            // duplicate test below works on the font really used.
            std::wstring font = style->GetFontForLang(id);
            if (font.empty())
                font = style->GetDefaultFont();
            // Two styles sharing a font in one language give one load call followed by two
            // assignments. The load must come before the assignment, which copies the variable it
            // fills.
            if (m_fontsOnTarget && !HasName(m_importedFonts, font) &&
                std::find(loaded.begin(), loaded.end(), font) == loaded.end()) {
                out += Indent() + L"\t\t" + font + L" := Video_LoadExternalFont('" + font + L"');\n";
                loaded.push_back(font);
            }
            out += Indent() + L"\t\t" + style->GetName() + L" := " + (m_fontsOnTarget ? L"" : L"?") + font + L";\n";
        }
    }
    out += Indent() + L"END_CASE;\n";
    return true;
}

bool CPlcCodeGenerator::GenerateBitmapsResourcesList(const std::vector<CPageObjBitmap*>& bitmaps, std::wstring& out)
{
    ResourceList(bitmaps, L"kwResListBitmapNum", L"kdResListBitmap", out);
    return true;
}

bool CPlcCodeGenerator::GenerateFontsResourcesList(const std::vector<CPageObjFont*>& fonts, std::wstring& out)
{
    ResourceList(fonts, L"kwResListFontNum", L"kdResListFont", out);
    // Once set, the flag stays set: a later call with an empty list does not clear it.
    m_fontResourcesListed = m_fontResourcesListed || !fonts.empty();
    return true;
}

bool CPlcCodeGenerator::CheckImages(CPageCodeWnd* page)
{
    if (!page)
        return false;
    // Stops at the first image whose chain fails, so one call reports at most one error. The kind
    // test is what makes the static_cast valid. Each image starts with an empty visited list,
    // since several images may share a background without forming a loop.
    for (CPageCodeObj* object : page->m_staticList)
        if (object && object->m_kind == PAGEOBJ_IMAGE && !CheckImage(static_cast<CPageCodeImage*>(object), page, {}))
            return false;
    return true;
}

// Follows the background links until an image has none. `visited` holds the images before the
// current one; it is passed by value and moved onward, so each chain has its own list.
bool CPlcCodeGenerator::CheckImage(CPageCodeImage* image, CPageCodeWnd* page, std::vector<CPageCodeImage*> visited)
{
    CPageCodeImage* background = GetBckImage(image, page);
    if (!background)
        return true;
    // Tested separately because `image` is not yet in `visited`; this case has its own error code.
    if (background == image) {
        AddError(kOwnBackground, page, image);
        return false;
    }
    // For A with background B and B with background A: the first call stores A, the second finds A
    // again as B's background and reports the error on A.
    if (std::find(visited.begin(), visited.end(), background) != visited.end()) {
        AddError(kRecursiveBackground, page, background);
        return false;
    }
    visited.push_back(image);
    return CheckImage(background, page, std::move(visited));
}

// Supplies the empty chain that the recursion shares by reference.
bool CPlcCodeGenerator::GenImages(CPageCodeImage* image, CPageCodeWnd* page, int mode, std::wstring& out)
{
    std::vector<CPageCodeImage*> chain;
    return GenImageChain(image, page, mode, out, chain);
}

bool CPlcCodeGenerator::GenImageChain(CPageCodeImage* image, CPageCodeWnd* page, int mode, std::wstring& out,
                                      std::vector<CPageCodeImage*>& chain)
{
    if (!image || !page)
        return false;
    // A chain that comes back to an image (refused by CheckImages) ends there instead of recursing forever.
    if (std::find(chain.begin(), chain.end(), image) != chain.end())
        return false;
    chain.push_back(image);
    // The mode 5 write comes before the background is followed, the write in the requested mode
    // after it. Without z-order, A on background B in mode 1 gives A in 5, B in 5, B in 1, A in 1.
    // With z-order and mode 1 this first write is left out.
    if (!(m_zOrder && mode == 1) && !WriteImage(page, image, 5, out))
        return false;
    // With z-order set, backgrounds are not followed and the call handles just the one image. The
    // recursive result is not used, so a chain cut short by the loop test still lets this image
    // reach its final write.
    if (!m_zOrder)
        if (CPageCodeImage* background = GetBckImage(image, page))
            GenImageChain(background, page, mode, out, chain);
    return WriteImage(page, image, mode, out);
}
