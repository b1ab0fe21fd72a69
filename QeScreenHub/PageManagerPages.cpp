// Pages, events, actions and variables of the page project.
#include <iterator>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcModuleSymbols.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Handed to ProgramError with the line number to tell where a wrong call was noticed.
constexpr const char* kUnit = "PageManager";

// The elementary types offered for page variables, in the order the designer lists them.
constexpr int kEmbeddedTypeCodes[] = {TYVAR_BOOL,  TYVAR_SINT, TYVAR_USINT, TYVAR_INT,  TYVAR_UINT,  TYVAR_DINT,
                                      TYVAR_UDINT, TYVAR_REAL, TYVAR_BYTE,  TYVAR_WORD, TYVAR_DWORD, TYVAR_STRING};

// Building a std::wstring from a null pointer is undefined, so the methods below pass their text
// arguments through here, and null acts as an empty name.
std::wstring Text(const wchar_t* s)
{
    return s ? std::wstring(s) : std::wstring();
}

// The static_cast checks nothing itself, so the object's type is tested first. Null and objects of
// another type both give null, which lets callers wrap a lookup directly.
CPlcVar* VarOf(CPlcObject* object)
{
    return object && object->GetObjType() == PLCOBJ_VAR ? static_cast<CPlcVar*>(object) : nullptr;
}

// Accepts a null module, so GetVarType can ask modules that have not been loaded.
CPlcVar* FindVar(CPlcModule* module, const std::wstring& name)
{
    return module ? VarOf(module->GetVarList().FindEl(name)) : nullptr;
}
} // namespace

// ---- pages

CPageCodeWnd* CPageManager::CreatePage(const wchar_t* name, bool windowMode)
{
    // The page joins the page list before its module exists, and is taken out again if the module
    // cannot be made. A page in the list without its module would have nowhere to keep its events
    // and variables.
    auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
    if (!page)
        return nullptr;
    // The page's colours are palette entries of the target; a target without colour records (plain RGB) gives
    // white pages with black text, as message pages without a start page get.
    const auto paletteColour = [this](std::uint32_t index, std::uint32_t rgb) {
        const int code = m_targetDef.GetColorCode(static_cast<int>(index));
        return code == -3 ? rgb : static_cast<std::uint32_t>(code);
    };
    // Each colour field holds a palette index before this line and a colour after it. The
    // conversion may therefore run only once per page. With a code of -3 the background becomes
    // 0xFFFFFF and the text 0; with a code of 255 the field becomes 255.
    page->m_backColour = paletteColour(page->m_backColour, 0xFFFFFF);
    page->m_colour = paletteColour(page->m_colour, 0x000000);
    page->m_name = Text(name);
    page->m_windowMode = windowMode ? 1 : 0;
    // A new page covers the whole client area.
    const qe::CRect area = m_pageCode.GetClientArea();
    page->m_x = area.left;
    page->m_y = area.top;
    page->m_width = area.Width();
    page->m_height = area.Height();
    m_pageCode.m_pages.AddTail(page);
    // The page needs a module of its own: the empty name and the global module's name would share the
    // global events.
    CPagePlcModule* module = nullptr;
    if (!page->m_name.empty() && page->m_name != L"$Global")
        module = m_procManager.CreatePagePLCModule(page->m_name);
    if (!module) {
        // Undoes the AddTail above. A null or empty name ends here as well, since no module was
        // asked for.
        m_pageCode.RemovePage(page);
        return nullptr;
    }
    SetModifiedFlag(true);
    return page;
}

bool CPageManager::RemovePage(CPageCodeWnd* page)
{
    if (!page) {
        ProgramError(kUnit, __LINE__);
        return false;
    }
    // Copied first, because the module is removed by name after the page has gone and the page
    // object must not be read then.
    const std::wstring name = page->m_name;
    if (!m_pageCode.RemovePage(page))
        return false;
    // The answer is that of the module's removal, so false can also mean that the page has left
    // the list but no module was removed for it.
    return m_procManager.RemovePagePLCModule(name);
}

CPageCodeWnd* CPageManager::GetPage(const wchar_t* name)
{
    return m_pageCode.GetPage(Text(name));
}

CPageCodeWnd* CPageManager::GetMainPage()
{
    // The first page is kept by name only. If the name is empty or matches no page, exactly and
    // with case, the answer is null, so callers have to check it.
    const std::wstring& first = m_pageCode.m_pagesInfo.m_firstPage;
    if (first.empty())
        return nullptr;
    for (CPageCodeObj* object : m_pageCode.m_pages)
        if (object && object->m_name == first)
            return static_cast<CPageCodeWnd*>(object);
    return nullptr;
}

std::wstring CPageManager::GetFirstPage() const
{
    return m_pageCode.m_pagesInfo.m_firstPage;
}

void CPageManager::SetFirstPage(const std::wstring& name)
{
    // Setting the same name again must not mark the project as modified, or it would be saved for
    // nothing. SetPageModel does likewise.
    if (m_pageCode.m_pagesInfo.m_firstPage == name)
        return;
    m_pageCode.m_pagesInfo.m_firstPage = name;
    SetModifiedFlag(true);
}

enPageModel CPageManager::GetPageModel() const
{
    return static_cast<enPageModel>(m_pageCode.m_pagesInfo.m_windowModel);
}

void CPageManager::SetPageModel(enPageModel model)
{
    if (m_pageCode.m_pagesInfo.m_windowModel == model)
        return;
    m_pageCode.m_pagesInfo.m_windowModel = model;
    SetModifiedFlag(true);
}

CPageImgList* CPageManager::GetImageList(const wchar_t* name)
{
    return m_pageCode.m_imageLists.FindList(Text(name));
}

std::wstring CPageManager::GetTitleBarFont() const
{
    return m_pageCode.m_pagesInfo.m_titleBarFont;
}

void CPageManager::SetTitleBarFont(const std::wstring& font)
{
    // Unlike SetFirstPage this does not compare first: every call marks the project as modified.
    // The two title bar colour setters behave the same way.
    m_pageCode.m_pagesInfo.m_titleBarFont = font;
    SetModifiedFlag(true);
}

unsigned long CPageManager::GetTitleBarColor() const
{
    return m_pageCode.m_pagesInfo.m_titleBarColour;
}

void CPageManager::SetTitleBarColor(unsigned long colour)
{
    // unsigned long has 64 bits on some platforms, while the project keeps 32, so higher bits are
    // dropped here.
    m_pageCode.m_pagesInfo.m_titleBarColour = static_cast<std::uint32_t>(colour);
    SetModifiedFlag(true);
}

unsigned long CPageManager::GetTitleBarBackColor() const
{
    return m_pageCode.m_pagesInfo.m_titleBarBackColour;
}

void CPageManager::SetTitleBarBackColor(unsigned long colour)
{
    m_pageCode.m_pagesInfo.m_titleBarBackColour = static_cast<std::uint32_t>(colour);
    SetModifiedFlag(true);
}

// ---- events and actions

CPlcObject* CPageManager::CreateEventW(const wchar_t* page, const wchar_t* event)
{
    // The project counts as modified only if a procedure was really made. A null page becomes the
    // empty name which, as CreatePage notes, stands for the global events.
    CPlcObject* procedure = m_procManager.CreateProc(Text(page), Text(event));
    if (procedure)
        SetModifiedFlag(true);
    return procedure;
}

bool CPageManager::RemoveEvent(const wchar_t* page, const wchar_t* event)
{
    const bool removed = m_procManager.RemoveProc(Text(page), Text(event));
    if (removed)
        SetModifiedFlag(true);
    return removed;
}

bool CPageManager::ExistsEvent(const wchar_t* page, const wchar_t* event)
{
    return m_procManager.ExistsProc(Text(page), Text(event));
}

CPlcObject* CPageManager::GetEvent(const wchar_t* page, const wchar_t* event)
{
    return m_procManager.GetProc(Text(page), Text(event));
}

CPagePlcModule* CPageManager::PageModuleOf(const CPageCodeObj* page)
{
    // Only a named window has a module of its own. The empty name is refused here because it would
    // lead to the global events, which a caller would then take for the page's.
    if (!page || page->m_kind != PAGEOBJ_WND || page->m_name.empty())
        return nullptr;
    return m_procManager.GetPagePLCModule(page->m_name);
}

CPlcObjList* CPageManager::GetPageLocalEvents(CPageCodeObj* page)
{
    // A null page is a mistake of the caller and is reported; a page that merely has no module
    // gives null silently.
    if (!page) {
        ProgramError(kUnit, __LINE__);
        return nullptr;
    }
    CPagePlcModule* module = PageModuleOf(page);
    return module ? &module->GetProcList() : nullptr;
}

CPlcObjList* CPageManager::GetPageLocalEvents(const wchar_t* page)
{
    const std::wstring name = Text(page);
    // Refuses the empty name for the same reason as PageModuleOf.
    CPagePlcModule* module = name.empty() ? nullptr : m_procManager.GetPagePLCModule(name);
    return module ? &module->GetProcList() : nullptr;
}

CPlcObjList* CPageManager::GetGlobEventList()
{
    return m_procManager.GetGlobEventList();
}

bool CPageManager::IsGlobalTimerDef() const
{
    return !m_pageCode.m_pagesInfo.m_globalTimer.IsEmpty();
}

std::wstring CPageManager::GetGlobalTimerProc() const
{
    return m_pageCode.m_pagesInfo.m_globalTimer.m_code;
}

void CPageManager::SetGlobalTimerProc(const wchar_t* procedure)
{
    m_pageCode.m_pagesInfo.m_globalTimer.m_code = Text(procedure);
}

CPageCodeObj* CPageManager::CreateAction()
{
    CPageCodeAction* action = m_pageCode.CreateAction();
    // The action gets the address of this manager's own target definition. It does not own it, so
    // the pointer is good only as long as this manager lives.
    if (action)
        action->m_actionIntf = &m_targetDef;
    return action;
}

// Gives the interface pointer to actions that did not come from CreateAction. It visits the
// project's actions, then for each page its action list and its buttons.
void CPageManager::UpdateActionIntf()
{
    auto point = [this](CPageCodeObj* object) {
        // The kind is tested before the cast, and null is accepted, so a button without an action
        // can be passed as it is.
        if (object && object->m_kind == PAGEOBJ_ACTION)
            static_cast<CPageCodeAction*>(object)->m_actionIntf = &m_targetDef;
    };
    for (CPageCodeObj* action : m_pageCode.m_actions)
        point(action);
    for (CPageCodeObj* object : m_pageCode.m_pages) {
        auto* page = static_cast<CPageCodeWnd*>(object);
        if (!page)
            continue;
        for (CPageCodeObj* action : page->m_actionList)
            point(action);
        // A button holds its action in its own field, so walking the page's action list alone
        // would miss it.
        for (CPageCodeObj* button : page->m_buttonList)
            if (button && button->m_kind == PAGEOBJ_BUTTON)
                point(static_cast<CPageCodeButton*>(button)->m_action);
    }
}

// ---- variables

CPlcObject* CPageManager::CreateVar(const wchar_t* name)
{
    return m_procManager.CreateVarInEv(Text(name));
}

CPlcVar* CPageManager::GetLocalVar(const wchar_t* page, const wchar_t* variable)
{
    const std::wstring name = Text(page);
    CPagePlcModule* module = name.empty() ? nullptr : m_procManager.GetPagePLCModule(name);
    // Null if the page has no module, the name is unknown, or the object found is not a variable.
    return module ? VarOf(module->GetVar(Text(variable))) : nullptr;
}

CPlcObjList* CPageManager::GetPageLocalVars(CPageCodeObj* page)
{
    CPagePlcModule* module = PageModuleOf(page);
    return module ? &module->GetVarsList() : nullptr;
}

int CPageManager::GetPageLocalVarsNum(CPageCodeObj* page)
{
    CPlcObjList* list = GetPageLocalVars(page);
    return list ? static_cast<int>(list->GetCount()) : 0;
}

CPlcObjList* CPageManager::GetGlobVarsList()
{
    return m_procManager.GetGlobVarsList();
}

int CPageManager::GetGlobalVarsNum()
{
    CPlcObjList* list = GetGlobVarsList();
    return list ? static_cast<int>(list->GetCount()) : 0;
}

CPlcVar* CPageManager::GetGlobalVar(int index)
{
    // GetGlobalVarsNum answers 0 for a missing list, so this check also keeps the next line from
    // using a null list.
    if (index < 0 || index >= GetGlobalVarsNum())
        return nullptr;
    return VarOf(GetGlobVarsList()->GetAt(static_cast<std::size_t>(index)));
}

CPlcVar* CPageManager::GetGlobalVar(const wchar_t* name)
{
    CPlcObjList* list = GetGlobVarsList();
    return list ? VarOf(list->FindEl(Text(name))) : nullptr;
}

// Finds the variable by the first part of the path, then the type of what the path names. For
// "Pump[2].Speed" the bracket cuts the name to "Pump"; for "Axis.Pos[1]" the bracket leaves
// "Axis.Pos" and the dot then "Axis". An unknown variable gives an empty text.
std::wstring CPageManager::GetVarType(const wchar_t* variable, const wchar_t* page)
{
    const std::wstring full = Text(variable);
    if (full.empty() || full == L"*")
        return {};
    // These two names are answered before any lookup, so a variable of the same name cannot change
    // their type.
    if (full == L"$PagIndex" || full == L"$PagNumber")
        return CPlcType::GetTypeName(TYVAR_UINT);
    std::wstring name = full;
    // A bracket or dot in first place does not cut, as that would leave an empty name to search
    // for.
    if (const auto bracket = name.find(L'['); bracket != std::wstring::npos && bracket > 0)
        name.resize(bracket);
    if (const auto dot = name.find(L'.'); dot != std::wstring::npos && dot > 0)
        name.resize(dot);

    // The search order is the rule for equal names: the page's variables hide the global ones,
    // then come exported variables, target variables and the libraries in list order. The first
    // hit ends the search.
    CPlcVar* var = nullptr;
    if (page && *page)
        var = GetLocalVar(page, name.c_str());
    if (!var)
        var = GetGlobalVar(name.c_str());
    if (!var)
        var = FindVar(m_exportedVars.get(), name);
    if (!var)
        var = FindVar(m_targetVars.get(), name);
    for (std::size_t i = 0; !var && i < m_libraries.size(); ++i)
        var = FindVar(m_libraries[i].m_module.get(), name);
    if (!var)
        return {};
    if (var->GetTypeClass() != TYVAR_DERIVED)
        return var->GetTypeName();
    // A user type: the symbols of the PLC types name what the whole path ends at.
    if (!m_plcTypes)
        return {};
    // Gets the full path and not the shortened name: for "Pump[2].Speed" the type wanted is that
    // of Speed, not of Pump.
    CPlcModuleSymbols symbols(m_plcTypes.get());
    CPlcVar* end = VarOf(symbols.GetTopBaseObject(full, var));
    return end ? end->GetTypeName() : std::wstring();
}

std::vector<std::wstring>* CPageManager::GetEmbeddedTypes()
{
    // The list belongs to the manager and is rebuilt on each call, so callers must not delete it
    // or keep references to its strings across calls.
    m_embeddedTypeNames.clear();
    for (int code : kEmbeddedTypeCodes)
        m_embeddedTypeNames.push_back(CPlcType::GetTypeName(code));
    return &m_embeddedTypeNames;
}

void CPageManager::CreateEmbeddedTypes(CPlcObjList* list)
{
    if (!list)
        return;
    // Makes new type objects and appends them without looking for types already there, so a second
    // call on one list adds the same twelve again. No pointer to them is kept here; they are
    // reached through the list alone.
    for (int code : kEmbeddedTypeCodes) {
        auto* type = new CPlcType();
        type->SetType(CPlcType::GetTypeName(code));
        list->AddTail(type);
    }
}
