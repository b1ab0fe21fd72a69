// The generator's frame: construction and destruction, configuration, the owned lists, the tokenizer and
// the error reports every other part of the generator uses.
#include "QeHmiCodegen/PlcCodeGenerator.h"

#include <set>
#include <vector>

#include "QeBase/FileManager.h"
#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/ColorsetMng.h"
#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Keeps the state that the rest of the generator works on and frees what it owns. The constructor
// prepares the variable lists and the tokenizer, then the Assign methods choose the coders for
// colours, fonts and bitmaps; AssignBmpColorMng has to precede AssignBmpInfo, which needs its
// colour set. Reports of errors and warnings all pass through AddRecord. The Find methods search
// their lists by name and return null when nothing matches.
constexpr const char* kSource = "PlcCodeGenerator";
}

// The three variable lists exist from the start, so AddLibVars and AddGeneratedGlobalVar can
// append to them without further set-up.
CPlcCodeGenerator::CPlcCodeGenerator()
    : m_generatedGlobals(std::make_unique<CPlcObjList>(false, L"Variabili Globali Autogenerate")),
      m_libraryVars(std::make_unique<CPlcObjList>(false, L"Variabili Definite in librerie")),
      m_resolvedMembers(std::make_unique<CPlcObjList>(false, L"Resolved members")),
      m_tokenizer(nullptr, 0, L'\'', L'\\')
{
    // Structured Text quoting: double-quoted and single-quoted texts, escaped with "$" as IEC 61131-3
    // escapes them ('It$'s', 'C:\'). Number literals stay whole ("2.0E-1", "16#FF", "INT#-5"): rebuilt
    // with blanks around the sign they would no longer compile.
    m_tokenizer.SetCharSettings(L'"', L'$', L'\'');
    m_tokenizer.SetOptions(true, true);
    m_tokenizer.SetSeps(L"\n\r \t");
    // Longer separators stand ahead of the shorter ones they begin with, ":=" before ":" and "<>"
    // before "<", so a search that takes the first match finds the longer one.
    for (const wchar_t* separator : {L"..", L",", L";", L"**", L"*", L"/", L"-", L"+", L"&", L":=", L"<>", L">=",
                                     L"<=", L":", L"=", L"<",  L">", L"(", L")", L"[", L"]", L"?",  L"@"})
        m_tokenizer.AddTokSep(separator);
    m_tokenizer.AddComm(L"(*", L"*)");
    m_tokenizer.AddComm(L"/*", L"*/");
    // There is no closing mark to give for a line comment, hence the null.
    m_tokenizer.AddComm(L"//", nullptr);
}

// Frees the frame-set page and then the nodes of both kinds of call tree. The page leaves the page
// list before it is deleted, so the list does not keep a dangling pointer.
CPlcCodeGenerator::~CPlcCodeGenerator()
{
    if (m_framesetPage) {
        if (m_pageList)
            m_pageList->Remove(m_framesetPage, false);
        delete m_framesetPage;
        m_framesetPage = nullptr;
    }
    // Every node once: a tree left half built by a failed BuildCallTree may reach a node from two roots.
    std::set<CPageTreeNode*> nodes;
    std::vector<CPageTreeNode*> pending(m_roots.begin(), m_roots.end());
    pending.insert(pending.end(), m_alarmRoots.begin(), m_alarmRoots.end());
    while (!pending.empty()) {
        CPageTreeNode* node = pending.back();
        pending.pop_back();
        // insert().second is true just the first time a node is met, so a shared node is expanded
        // once and even a cycle comes to an end.
        if (node && nodes.insert(node).second)
            pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
    }
    m_roots.clear();
    m_alarmRoots.clear();
    // Deletion waits until the walk is over, because the walk reads the child lists of the nodes.
    // It relies on a node not deleting its own children.
    for (CPageTreeNode* node : nodes)
        delete node;
}

// One string shared by all generators of the process, not one per object. Callers get a reference,
// so a change made by one is seen at once by every holder.
std::wstring& CPlcCodeGenerator::Indent()
{
    static std::wstring indent;
    return indent;
}

// Has the signature a qsort callback needs. For 2000000000 and -2000000000 the difference would be
// 4000000000, beyond a 32-bit int, while the comparison simply gives 1. A null argument counts as
// equal.
int CPlcCodeGenerator::CompareIntValues(const void* a, const void* b)
{
    if (!a || !b)
        return 0;
    // Compared, not subtracted: the difference of two far-apart values does not fit an int.
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Errors get the letter V unless the caller picks another through AddErrorClass.
void CPlcCodeGenerator::AddError(int code, const CPageCodeObj* page, const CPageCodeObj* object,
                                 const std::wstring& text)
{
    AddErrorClass(code, L'V', page, object, text);
}

void CPlcCodeGenerator::AddWarning(int code, const CPageCodeObj* page, const CPageCodeObj* object,
                                   const std::wstring& text)
{
    AddRecord(code, L'V', true, page, object, text);
}

void CPlcCodeGenerator::AddErrorClass(int code, wchar_t letter, const CPageCodeObj* page, const CPageCodeObj* object,
                                      const std::wstring& text)
{
    AddRecord(code, letter, false, page, object, text);
}

void CPlcCodeGenerator::AddRecord(int code, wchar_t letter, bool warning, const CPageCodeObj* page,
                                  const CPageCodeObj* object, const std::wstring& text)
{
    // Without an error list the record itself is dropped; ProgramError gets the code so that it
    // does not vanish silently.
    if (!m_errors) {
        ProgramError(kSource, __LINE__, L"no error list for " + std::to_wstring(code));
        return;
    }
    CSourceRef ref;
    // The error list keeps a reference to the objects named here, so callers must pass ones that
    // outlive the run, not temporaries.
    ref.SetPage(const_cast<CPageCodeObj*>(page));
    ref.SetPageObj(const_cast<CPageCodeObj*>(object));
    // An empty text is passed as null, meaning no argument rather than a blank one.
    const wchar_t* argument = text.empty() ? nullptr : text.c_str();
    if (warning)
        m_errors->AddWarning(code, letter, &ref, argument);
    else
        m_errors->AddError(code, letter, &ref, argument);
}

bool CPlcCodeGenerator::IsFramesetPage(const CPageCodeObj* page) const
{
    // The null test matters: while there is no frame-set page, a null argument would otherwise
    // compare equal to it.
    return page && page == m_framesetPage;
}

CPageCodeWnd* CPlcCodeGenerator::FindPage(const std::wstring& name) const
{
    if (!m_pageList || name.empty())
        return nullptr;
    // The first page of that name wins. The cast relies on the page list holding nothing but
    // CPageCodeWnd objects.
    for (CPageCodeObj* object : *m_pageList)
        if (object && object->m_name == name)
            return static_cast<CPageCodeWnd*>(object);
    return nullptr;
}

// ---- configuration ----

bool CPlcCodeGenerator::AssignColorCodes(std::vector<std::uint32_t>* palette, const std::wstring& colourSetName)
{
    if (m_colourSet)
        ProgramError(kSource, __LINE__, L"colour set chosen twice");
    m_palette = palette;
    m_colourSet = CColorsetMng::GetColorsetMng(colourSetName);
    if (!m_colourSet) {
        AddError(2329, nullptr, nullptr, colourSetName);
        return false;
    }
    // The caller's palette is rewritten in place, each colour replaced by its pixel code. Running
    // this twice would convert codes instead of colours. The generator keeps the pointer, so the
    // vector must stay alive.
    if (m_palette)
        for (std::uint32_t& colour : *m_palette)
            colour = m_colourSet->GetPixelCode(colour);
    return true;
}

bool CPlcCodeGenerator::AssignFontInfo(const std::wstring& fontFormat,
                                       const std::map<std::wstring, CPageObjFont*>* fonts)
{
    if (m_fontCoder)
        ProgramError(kSource, __LINE__, L"font coder chosen twice");
    // The map is kept by pointer, not copied, so it must outlive its use by the generator.
    m_fonts = fonts;
    m_fontCoder = CFontCoder::GetFontCoder(fontFormat);
    if (!m_fontCoder) {
        AddError(2330, nullptr, nullptr, fontFormat);
        return false;
    }
    return true;
}

bool CPlcCodeGenerator::AssignBmpColorMng(const std::wstring& bitmapColourSetName)
{
    if (m_bitmapColourSet)
        ProgramError(kSource, __LINE__, L"bitmap colour set chosen twice");
    m_bitmapColourSet = CBitmapColorsetMng::GetBmpColorsetMng(bitmapColourSetName);
    if (!m_bitmapColourSet) {
        AddError(2329, nullptr, nullptr, bitmapColourSetName);
        return false;
    }
    return true;
}

bool CPlcCodeGenerator::AssignBmpInfo(const std::wstring& bitmapFormat,
                                      const std::map<std::wstring, CPageObjBitmap*>* bitmaps)
{
    if (m_bmpCoder)
        ProgramError(kSource, __LINE__, L"bitmap coder chosen twice");
    m_bitmaps = bitmaps;
    // Fails without recording an error when AssignBmpColorMng has not supplied a colour set yet.
    // The coder is handed a raw pointer; ownership stays with the generator.
    if (!m_bitmapColourSet)
        return false;
    m_bmpCoder = CBmpCoder::GetBmpCoder(bitmapFormat, m_bitmapColourSet.get());
    if (!m_bmpCoder) {
        AddError(2331, nullptr, nullptr, bitmapFormat);
        return false;
    }
    return true;
}

void CPlcCodeGenerator::AssignImgListMng(const CPageImgListManager* imageLists)
{
    // Lists from an earlier call are dropped first. A null argument therefore leaves none, and
    // GenerateGlobalVars then declares no image arrays.
    m_imageLists.reset();
    if (imageLists) {
        m_imageLists = std::make_unique<CPageImgListManager>();
        m_imageLists->Copy(imageLists);
    }
}

void CPlcCodeGenerator::AddLibVars(const CPlcObjList* libraryVars)
{
    if (!m_libraryVars || !libraryVars)
        return;
    // Copies are appended, so the source list keeps its own objects and repeated calls add up.
    // Objects that are not variables are skipped.
    for (CPlcObject* object : *libraryVars)
        if (auto* var = dynamic_cast<CPlcVar*>(object))
            m_libraryVars->AddTail(new CPlcVar(*var));
}

bool CPlcCodeGenerator::AddGeneratedGlobalVar(const std::wstring& name, const std::wstring& typeName, int arraySize)
{
    if (!m_generatedGlobals)
        return false;
    auto* var = new CPlcVar(name);
    // Sizes of 0 and 1 both give a scalar; GenerateGlobalVars passes 0 for its expression
    // variables.
    if (arraySize > 1)
        var->SetDims(CVarDims(arraySize));
    var->SetType(typeName);
    m_generatedGlobals->AddTail(var);
    return true;
}

void CPlcCodeGenerator::SetCustomFormatsArray(std::vector<std::wstring>* formats)
{
    // Takes ownership: the vector must come from new, and the caller must not delete it. The order
    // of the names matters, since CustomFormatBits encodes the position of a name.
    m_customFormats.reset(formats);
}

void CPlcCodeGenerator::AssignWndSysProps(const std::wstring& titleFont, std::uint32_t titleColour,
                                          std::uint32_t titleBackColour)
{
    m_titleFont = titleFont;
    m_titleColour = titleColour;
    m_titleBackColour = titleBackColour;
}

void CPlcCodeGenerator::SetConstantDB(const std::wstring& bitmaps, const std::wstring& fonts,
                                      const std::wstring& strings)
{
    m_bitmapDB = bitmaps;
    m_fontDB = fonts;
    m_stringDB = strings;
}

// ---- collections of the run ----

void CPlcCodeGenerator::ResetBitmapList()
{
    m_bitmapOnTarget.clear();
    m_bitmapUsed.clear();
}

void CPlcCodeGenerator::AddBitmapName(const std::wstring& name, bool onTarget)
{
    // Both maps are filled under the same name, so they keep the same keys. Adding a name again
    // replaces its target flag and marks it unused once more.
    m_bitmapOnTarget[name] = onTarget;
    m_bitmapUsed[name] = false;
}

// The maps filled by AddBitmapName are not touched here; ResetBitmapList clears those.
void CPlcCodeGenerator::InitBitmapsAndFonts()
{
    m_embeddedFonts.clear();
    m_importedFonts.clear();
    m_fontVars.clear();
    m_remoteBitmaps.clear();
    m_otherBitmaps.clear();
    m_embeddedBitmaps.clear();
    m_fontStyleList.clear();
}

bool CPlcCodeGenerator::IsUsedSet(const std::wstring& setName) const
{
    return m_projectSetUses.count(setName) != 0;
}

void CPlcCodeGenerator::AddGeneratorData(CPlcGeneratorData* data)
{
    if (data)
        m_generatorData.emplace_back(data);
}

CPageObjFont* CPlcCodeGenerator::FindEmbeddedFont(const std::wstring& name) const
{
    for (CPageObjFont* font : m_embeddedFonts)
        if (font && font->GetName() == name)
            return font;
    return nullptr;
}

CPageObjFont* CPlcCodeGenerator::FindImportedFont(const std::wstring& name) const
{
    for (CPageObjFont* font : m_importedFonts)
        if (font && font->GetName() == name)
            return font;
    return nullptr;
}
