// Variable references of controls in the generated code: a property text resolved to its generated name
// (page-local variables prefixed with the page name) and HMI type, the per-cycle code that re-points the
// inputs bound to elements selected by a variable index, the external declarations a page block needs for
// its controls and for the procedures of its events, and the instance lines of refresh and parameter blocks.
#include <array>
#include <utility>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Handed to ProgramError together with __LINE__, so a message names the place that raised it.
constexpr const char* kSource = "PlcCodeGenerator";
// Search scope that UpdateVariableIdx hands to FindVar once isLocalVar has turned a name down; a
// hit there is written without the page prefix.
constexpr int kVarNotLocalNorGenerated = 46;

using Binding = std::pair<const wchar_t*, const std::wstring*>; // function block input, property text

// The variable properties of a control and the inputs they feed, in the order the index code visits them.
std::vector<Binding> IndexBindings(const CPageCodeObj* control)
{
    // The returned pairs point at the control's own strings instead of copying them, so the list
    // must not outlive the control. The casts rely on m_kind alone: a kind that does not match the
    // object's class would make them read the wrong members.
    switch (control->m_kind) {
    case PAGEOBJ_EDIT: {
        auto* edit = static_cast<const CPageCodeEdit*>(control);
        return {{L"pVisVar", &edit->m_visible}, {L"pCanSel", &edit->m_select},  {L"pVar", &edit->m_variable},
                {L"pVarMin", &edit->m_minimum}, {L"pVarMax", &edit->m_maximum}, {L"refr", &edit->m_refresh}};
    }
    case PAGEOBJ_STRING: {
        auto* text = static_cast<const CPageCodeString*>(control);
        // Below version 1 only the visibility is bound, so an indexed refresh or select text of a
        // string produces no line there.
        if (CPageCodeString::GetVersion() >= 1)
            return {{L"pVisVar", &text->m_visible}, {L"pRefrVar", &text->m_refresh}, {L"pSelVar", &text->m_select}};
        return {{L"pVisVar", &text->m_visible}};
    }
    case PAGEOBJ_BUTTON: {
        auto* button = static_cast<const CPageCodeButton*>(control);
        std::vector<Binding> bindings{{L"pVisVar", &button->m_visible}};
        // Only versions 0 to 3 bind the transparency, and only when the object really is of the
        // old class. It goes between visibility and selection, which fixes the place of its line
        // in the generated code.
        if (CPageCodeButton::GetVersion() < 4)
            if (auto* old = dynamic_cast<const CPageCodeButton00_03*>(control))
                bindings.emplace_back(L"pTransp", &old->m_transparent);
        bindings.emplace_back(L"pSelVar", &button->m_select);
        bindings.emplace_back(L"pPressVar", &button->m_press);
        return bindings;
    }
    case PAGEOBJ_CUSTOM:
        return {{L"pVisVar", &static_cast<const CPageCodeCustomCtrl*>(control)->m_visible}};
    case PAGEOBJ_ANIMATION: {
        auto* animation = static_cast<const CPageCodeAnimation*>(control);
        return {{L"pSelVar", &animation->m_variable}, {L"pVisVar", &animation->m_visible}};
    }
    case PAGEOBJ_CHART:
    case PAGEOBJ_TREND: {
        auto* chart = static_cast<const CPageCodeChart*>(control);
        return {{L"pVisVar", &chart->m_visible}, {L"pRefrVar", &chart->m_refresh}};
    }
    case PAGEOBJ_TEXTBOX: {
        auto* box = static_cast<const CPageCodeTextBox*>(control);
        return {{L"pVisVar", &box->m_visible}, {L"pVar", &box->m_variable}};
    }
    case PAGEOBJ_PROGRESS: {
        auto* bar = static_cast<const CPageCodeProgress*>(control);
        return {{L"pVisVar", &bar->m_visible},
                {L"pVar", &bar->m_variable},
                {L"pMin", &bar->m_minimum},
                {L"pMax", &bar->m_maximum}};
    }
    case PAGEOBJ_CHECKBOX: {
        auto* box = static_cast<const CPageCodeCheckBox*>(control);
        return {{L"pVar", &box->m_variable}, {L"pVisVar", &box->m_visible}, {L"pSelVar", &box->m_select}};
    }
    case PAGEOBJ_COMBOBOX: {
        auto* box = static_cast<const CPageCodeComboBox*>(control);
        return {{L"pVar", &box->m_variable}, {L"pVisVar", &box->m_visible}, {L"pSelVar", &box->m_select}};
    }
    default:
        // Kinds without a case, such as images, lines and rectangles, give an empty list, and
        // UpdateVariableIdx then writes nothing for them.
        return {};
    }
}

// The page's control lists in the order of the index code.
std::array<const CPageCodeObjList*, 10> IndexLists(const CPageCodeWnd* page)
{
    // The pointers refer to lists inside the page. Their order decides the order of the generated
    // assignments and of the external declarations made along the way.
    return {&page->m_staticList,    &page->m_chartList,   &page->m_editList,     &page->m_textboxList,
            &page->m_comboBoxList,  &page->m_buttonList,  &page->m_checkBoxList, &page->m_customControlList,
            &page->m_animationList, &page->m_progressList};
}

bool IsFlag(const std::wstring& text)
{
    // The comparison is exact, so an empty text or "true" in lower case does not count as a flag
    // and is treated like a variable.
    return text == L"TRUE" || text == L"FALSE";
}

} // namespace

// On success name holds the text for the generated code and hmiType its type; on failure both keep
// what the caller put in. With page "Main" and both arr and i local to it, "arr[i]" becomes
// "Main_arr[Main_i]".
bool CPlcCodeGenerator::GetVariableNameAndType(const std::wstring& reference, CPageCodeWnd* page, std::wstring& name,
                                               std::wstring& hmiType, bool constantsAllowed, bool* isConstant)
{
    if (isConstant)
        *isConstant = false;
    // A number is answered before any lookup and carries "tyUndefined", so a caller that needs a
    // real type has to look at isConstant. With constantsAllowed false the text goes on to the
    // variable search.
    if (constantsAllowed && CPPlcConst::IsNumericConst(reference)) {
        name = reference;
        hmiType = L"tyUndefined";
        if (isConstant)
            *isConstant = true;
        return true;
    }
    std::wstring prefix;
    // The page scope is searched first, so a page variable hides a global one of the same name,
    // and only this hit gets the prefix. Without a page the result is dropped and the wide search
    // decides.
    CPlcVar* var = FindVar(reference, page, kVarPage, true);
    if (var && page)
        prefix = page->m_name + L"_";
    else if (!(var = FindVar(reference, page, kVarAll, true)))
        return false;
    std::wstring resolved = reference;
    // The index is prefixed independently of the base: a global array with a page-local index
    // turns from "gArr[i]" into "gArr[Main_i]". A numeric or global index stays as written.
    if (HasVariableIdx(reference.c_str())) {
        std::wstring base;
        std::wstring index;
        ExtractIdx(reference, base, index);
        if (isLocalVar(index, page))
            resolved = base + L"[" + page->m_name + L"_" + index + L"]";
    }
    // The type is fetched into a temporary, so that a type class without an HMI counterpart leaves
    // the caller's outputs untouched.
    std::wstring type;
    if (!GetHmiTypeFromPlcType(var->GetTypeClass(), type))
        return false;
    name = prefix + resolved;
    hmiType = type;
    return true;
}

bool CPlcCodeGenerator::HasVariableIdx(const wchar_t* text)
{
    // True only for an index that must be read at run time: "a[i]" qualifies, while "a[3]", a
    // plain "a" and a null pointer do not.
    if (!text)
        return false;
    std::wstring base;
    std::wstring index;
    ExtractIdx(text, base, index);
    return !index.empty() && !CPPlcConst::IsNumericConst(index);
}

// Writes one assignment for each property with a variable index and appends the declarations it
// needs to externals. For page "Main", edit "Ed1" and the variable "arr[i]", with arr global and i
// local, the line is "fbMainEd1.pVar := ?arr[Main_i];". The lines carry no indentation; the caller
// adds it.
std::wstring CPlcCodeGenerator::UpdateVariableIdx(CPageCodeObj* control, CPageCodeWnd* page,
                                                  std::vector<std::wstring>& declared, std::wstring& externals)
{
    std::wstring code;
    if (!control || !page)
        return code;
    // A name of the page (declared under the page prefix) or a global one; empty when neither.
    auto generatedName = [&](const std::wstring& name) -> std::wstring {
        // DeclareExternal receives the bare name together with the page, while the returned name
        // already carries the prefix; the two must not be mixed up.
        std::wstring declaration;
        if (isLocalVar(name, page)) {
            DeclareExternal(name, page, declared, declaration);
            externals += declaration;
            return page->m_name + L"_" + name;
        }
        if (FindVar(name, page, kVarNotLocalNorGenerated, true)) {
            DeclareExternal(name, page, declared, declaration);
            externals += declaration;
            return name;
        }
        return {};
    };
    for (const auto& [input, text] : IndexBindings(control)) {
        // A property without an index, or with a numeric one, refers to the same element in every
        // cycle and needs no re-pointing.
        if (!HasVariableIdx(text->c_str()))
            continue;
        std::wstring base;
        std::wstring index;
        ExtractIdx(*text, base, index);
        const std::wstring baseName = generatedName(base);
        if (baseName.empty())
            continue;
        const std::wstring indexName = generatedName(index);
        // Both parts have to resolve before a line is written. The base has been declared by now,
        // so externals can grow even when the index is unknown and the binding is skipped.
        if (indexName.empty())
            continue;
        code +=
            L"fb" + page->m_name + control->m_name + L"." + input + L" := ?" + baseName + L"[" + indexName + L"];\n";
    }
    return code;
}

// The returned code names variables whose declarations are in externals, so both must end up in
// the same function block. A null page gives empty code and leaves externals as it was.
std::wstring CPlcCodeGenerator::GetVariableIndexCode(CPageCodeWnd* page, std::vector<std::wstring>& declared,
                                                     std::wstring& externals)
{
    std::wstring code;
    if (!page)
        return code;
    for (const CPageCodeObjList* list : IndexLists(page))
        for (CPageCodeObj* control : *list)
            if (control)
                code += UpdateVariableIdx(control, page, declared, externals);
    return code;
}

// Appends to declarations and returns false only for an unexpected kind in the static list; what
// was declared before that stays in the string. A null page has nothing to declare and counts as
// success.
bool CPlcCodeGenerator::GetCtrlExternals(CPageCodeWnd* page, std::vector<std::wstring>& declared,
                                         std::wstring& declarations)
{
    if (!page)
        return true;
    auto declare = [&](const std::wstring& name) {
        std::wstring line;
        DeclareExternal(name, page, declared, line);
        declarations += line;
    };
    // The instance name is "fb" + page + control, such as "fbMainEd1". The assignments of
    // UpdateVariableIdx and the image refresh code build the same name, so a change here has to be
    // made there too.
    auto instance = [&](const CPageCodeObj* control) { declare(L"fb" + page->m_name + control->m_name); };
    // A property naming a device parameter stands for the parameter's temporary variable.
    auto variable = [&](const std::wstring& text) {
        if (CDeviceContainer::IsNameOfParam(text)) {
            // GetParameterTempVariable fills all four strings, but only the name it returns is
            // needed for the declaration.
            std::wstring type, device, address, subAddress;
            declare(GetParameterTempVariable(text, type, device, address, subAddress));
        } else {
            declare(text);
        }
    };
    for (CPageCodeObj* object : page->m_staticList) {
        if (!object)
            continue;
        switch (object->m_kind) {
        case PAGEOBJ_STRING: {
            auto* text = static_cast<CPageCodeString*>(object);
            // From version 1 on, every string has an instance. Before that only a string whose
            // visibility is driven by a variable has one, so with a fixed "TRUE" or "FALSE"
            // nothing is declared.
            if (!IsFlag(text->m_visible) || CPageCodeString::GetVersion() >= 1) {
                instance(text);
                variable(text->m_refresh);
            }
            break;
        }
        case PAGEOBJ_IMAGE: {
            auto* image = static_cast<CPageCodeImage*>(object);
            // An image that is fixed visible and docked gets no instance unless z-order is on. Any
            // other image gets one, except when its visibility is "FALSE", which excludes it even
            // with z-order.
            const bool plainDocked = image->m_visible == L"TRUE" && image->m_position == L"Docking" && !m_zOrder;
            if (image->m_visible != L"FALSE" && !plainDocked) {
                instance(image);
                variable(image->m_visible);
            }
            break;
        }
        case PAGEOBJ_LINE:
        case PAGEOBJ_RECT:
            // Lines and rectangles have an instance only with z-order.
            if (m_zOrder)
                instance(object);
            break;
        default:
            // The static list may hold only the kinds handled above; anything else ends the
            // declarations for the page.
            ProgramError(kSource, __LINE__,
                         L"unexpected object kind " + std::to_wstring(object->m_kind) + L" in the static list of " +
                             page->m_name);
            return false;
        }
    }
    for (CPageCodeObj* object : page->m_chartList)
        if (object) {
            instance(object);
            declare(static_cast<CPageCodeChart*>(object)->m_refresh);
        }
    for (const CPageCodeObjList* list :
         {&page->m_editList, &page->m_textboxList, &page->m_comboBoxList, &page->m_buttonList})
        for (CPageCodeObj* object : *list)
            if (object)
                instance(object);
    for (CPageCodeObj* object : page->m_checkBoxList)
        if (object) {
            instance(object);
            const std::wstring& var = static_cast<CPageCodeCheckBox*>(object)->m_variable;
            // A variable local to the page is left out here; only a name from outside the page is
            // declared.
            if (!isLocalVar(var, page))
                declare(var);
        }
    for (const CPageCodeObjList* list : {&page->m_customControlList, &page->m_animationList})
        for (CPageCodeObj* object : *list)
            if (object)
                instance(object);
    for (CPageCodeObj* object : page->m_progressList)
        if (object) {
            instance(object);
            variable(static_cast<CPageCodeProgress*>(object)->m_refresh);
        }
    return true;
}

// Adds to variables each variable that the procedures behind the control's events name. It stops
// with false at the first procedure that cannot be found or tokenized, and variables found up to
// then remain in the list. The callers here ignore the result and go on with the next control.
bool CPlcCodeGenerator::ProcedureVarsDecl(const CPageCodeObj* control, CPageCodeWnd* page, CPlcObjList& variables)
{
    if (!control || !m_procs)
        return false;
    CPagePlcModule* module = nullptr;
    bool moduleLooked = false;
    for (const CPageCodeObj* item : control->m_events) {
        const auto* event = static_cast<const CPageCodeEvent*>(item);
        if (!event || event->m_code.empty())
            continue;
        // The module is looked up once, at the first event that has code, so a control without
        // event code raises no error on a page without a module. Frameset pages may lack a module;
        // for them the global event list is still tried.
        if (page && !moduleLooked) {
            moduleLooked = true;
            module = m_procs->GetPagePLCModule(page->m_name);
            if (!module && page->m_kind != PAGEOBJ_FRAMESET && !IsFramesetPage(page)) {
                AddError(2312, page, control);
                return false;
            }
        }
        // A procedure of the page's module takes precedence over a global one of the same name.
        CPlcObject* proc = module ? module->GetProc(event->m_code) : nullptr;
        if (!proc && m_procs->GetGlobEventList())
            proc = m_procs->GetGlobEventList()->FindEl(event->m_code);
        auto* program = dynamic_cast<CPlcProgram*>(proc);
        if (!program)
            return false;
        if (!m_tokenizer.Parse(program->GetSourceText())) {
            ProgramError(kSource, __LINE__, L"procedure does not tokenize: " + event->m_code);
            return false;
        }
        for (const CParserToken& token : m_tokenizer.GetTokens()) {
            // A word inside a string literal could equal a variable name and would be declared for
            // nothing.
            if (token.isQuoted)
                continue;
            // Only the part before the first dot can be a variable: "motor.speed" is looked up as
            // "motor". Without a dot the whole token is taken, and a token that starts with a dot
            // leaves nothing and is skipped.
            const std::wstring head = token.text.substr(0, token.text.find(L'.'));
            if (head.empty())
                continue;
            CPlcVar* var = module ? dynamic_cast<CPlcVar*>(module->GetVar(head)) : nullptr;
            if (!var)
                var = FindVar(head, nullptr, kVarAllGlobals, true);
            // Duplicates are found by the variable's own name, so calls for several controls can
            // share one list and still hold each variable once.
            if (var && !variables.FindEl(var->GetName()))
                variables.AddTail(var);
        }
    }
    return true;
}

// Gathers into one list the variables of the procedures behind the controls, the button actions,
// the global actions, the page actions and the page's own events. One failing lookup does not keep
// the others from being collected.
void CPlcCodeGenerator::GetProcExternals(CPageCodeWnd* page, CPlcObjList& variables)
{
    if (!page)
        return;
    // A procedure an action runs, as the event of a temporary object.
    auto actionProcedure = [&](const CPageCodeAction* action, CPageCodeWnd* where) {
        // Only an action with id 0 and a text names a procedure to search; others add nothing.
        if (!action || action->m_actionId != 0 || action->m_text.empty())
            return;
        // The action text is wrapped as an event, so that ProcedureVarsDecl can search actions and
        // controls by the same rules.
        CPageCodeObj holder;
        holder.m_name = L"Action";
        holder.SetEventCode(L"OnAction", action->m_text);
        ProcedureVarsDecl(&holder, where, variables);
    };
    for (const CPageCodeObjList* list :
         {&page->m_staticList, &page->m_buttonList, &page->m_checkBoxList, &page->m_editList, &page->m_textboxList,
          &page->m_comboBoxList, &page->m_customControlList, &page->m_animationList, &page->m_chartList,
          &page->m_progressList})
        for (CPageCodeObj* control : *list) {
            if (!control)
                continue;
            ProcedureVarsDecl(control, page, variables);
            if (control->m_kind == PAGEOBJ_BUTTON)
                actionProcedure(static_cast<CPageCodeButton*>(control)->m_action, page);
        }
    // Global actions belong to no page. The null page keeps ProcedureVarsDecl from looking for a
    // module, so both the procedure and its variables are searched among the globals only.
    if (m_globalActions)
        for (CPageCodeObj* action : *m_globalActions)
            actionProcedure(static_cast<CPageCodeAction*>(action), nullptr);
    for (CPageCodeObj* action : page->m_actionList)
        actionProcedure(static_cast<CPageCodeAction*>(action), page);
    ProcedureVarsDecl(page, page, variables);
}

std::wstring CPlcCodeGenerator::GetDeclaringFBCodeFromType(const std::wstring& pageName, const std::wstring& prefix)
{
    // For page "Main" and prefix "Param" this gives "fbParamMain : ParamMain;" with a line end and
    // no indentation.
    return L"fb" + prefix + pageName + L" : " + prefix + pageName + L";\n";
}
