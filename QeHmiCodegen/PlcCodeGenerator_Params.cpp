// Device parameters in the generated code: which properties of a page name parameters, the temporary
// variable a parameter is read into ("$Param_<device>_<address>_<subaddress>", shared by every page), the
// reading statements, and the parameter function block "Param<page>" that reads them all and reports read
// errors as messages.
#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeDeviceTunables/DeviceParam.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeTranslator/PlcType.h"

namespace {

constexpr const char* kSource = "PlcCodeGenerator";

} // namespace

// The texts of the page that may name parameters, in the order they are read: images, static texts, edits,
// buttons, check boxes, custom controls, animations, progress bars, text boxes. A control whose variable is
// a set reference contributes the attributes of every element of the set. Combo boxes are not read.
std::vector<std::wstring> CPlcCodeGenerator::ParameterTexts(CPageCodeWnd* page)
{
    std::vector<std::wstring> texts;
    if (!page)
        return texts;
    // The attributes of the elements of the set a reference names (visible, selectable, maximum, minimum).
    auto setElements = [&](const std::wstring& reference, bool visible, bool selectable, bool limits) {
        // A reference that leads to no set contributes nothing, and no error is raised.
        CPageSet* set = m_sets ? m_sets->GetSetFromName(reference) : nullptr;
        if (!set)
            return;
        for (std::size_t i = 0; i < set->GetElemNum(); ++i) {
            const CPageSetElem* element = set->GetElement(i);
            if (visible)
                texts.push_back(element->GetVisible());
            if (selectable)
                texts.push_back(element->GetSelectable());
            if (limits) {
                texts.push_back(element->GetMax());
                texts.push_back(element->GetMin());
            }
        }
    };
    // The static list is walked twice, so that images come before static texts however the two are
    // mixed in it. The order of this vector decides the order of the reading statements.
    for (const CPageCodeObj* object : page->m_staticList)
        if (object && object->m_kind == PAGEOBJ_IMAGE) {
            auto* image = static_cast<const CPageCodeImage*>(object);
            texts.insert(texts.end(), {image->m_visible, image->m_moveX, image->m_moveY});
        }
    for (const CPageCodeObj* object : page->m_staticList)
        if (object && object->m_kind == PAGEOBJ_STRING) {
            auto* text = static_cast<const CPageCodeString*>(object);
            // The set is looked for in the displayed text, and its elements replace the visibility
            // alone; the selection and refresh texts come from the control in either case.
            if (CPageSet::IsNameOfSet(text->m_text))
                setElements(text->m_text, true, false, false);
            else
                texts.push_back(text->m_visible);
            texts.insert(texts.end(), {text->m_select, text->m_refresh});
        }
    for (const CPageCodeObj* object : page->m_editList)
        if (object) {
            auto* edit = static_cast<const CPageCodeEdit*>(object);
            if (CPageSet::IsNameOfSet(edit->m_variable))
                setElements(edit->m_variable, true, true, true);
            else
                texts.insert(texts.end(), {edit->m_visible, edit->m_select, edit->m_minimum, edit->m_maximum});
        }
    for (const CPageCodeObj* object : page->m_buttonList)
        if (object) {
            auto* button = static_cast<const CPageCodeButton*>(object);
            texts.push_back(button->m_visible);
            // The transparency text exists only in the old button class, so it is asked for up to
            // version 3 and only if the object really is of that class.
            if (CPageCodeButton::GetVersion() <= 3)
                if (auto* old = dynamic_cast<const CPageCodeButton00_03*>(object))
                    texts.push_back(old->m_transparent);
            texts.push_back(button->m_select);
        }
    for (const CPageCodeObj* object : page->m_checkBoxList)
        if (object) {
            auto* box = static_cast<const CPageCodeCheckBox*>(object);
            if (CPageSet::IsNameOfSet(box->m_variable))
                setElements(box->m_variable, true, true, true);
            else
                texts.insert(texts.end(), {box->m_visible, box->m_select});
        }
    for (const CPageCodeObj* object : page->m_customControlList)
        if (object) {
            auto* custom = static_cast<const CPageCodeCustomCtrl*>(object);
            texts.insert(texts.end(), {custom->m_visible, custom->m_refresh});
        }
    for (const CPageCodeObj* object : page->m_animationList)
        if (object) {
            auto* animation = static_cast<const CPageCodeAnimation*>(object);
            // The animation's own variable is collected as well, so it may name a parameter
            // directly; for the other controls here the variable serves at most to find a set.
            texts.insert(texts.end(), {animation->m_variable, animation->m_visible});
        }
    for (const CPageCodeObj* object : page->m_progressList)
        if (object) {
            auto* bar = static_cast<const CPageCodeProgress*>(object);
            if (CPageSet::IsNameOfSet(bar->m_variable))
                setElements(bar->m_variable, true, false, true);
            else
                texts.insert(texts.end(), {bar->m_visible, bar->m_minimum, bar->m_maximum});
            texts.push_back(bar->m_refresh);
        }
    for (const CPageCodeObj* object : page->m_textboxList)
        if (object) {
            auto* box = static_cast<const CPageCodeTextBox*>(object);
            texts.insert(texts.end(), {box->m_visible, box->m_refresh});
        }
    return texts;
}

// Looks at the form of the names only and resolves nothing. A page whose parameters all fail to
// resolve therefore still answers true and gets a block without readings.
bool CPlcCodeGenerator::HasParameterInPage(CPageCodeWnd* page)
{
    const std::vector<std::wstring> texts = ParameterTexts(page);
    return std::any_of(texts.begin(), texts.end(),
                       [](const std::wstring& text) { return CDeviceContainer::IsNameOfParam(text); });
}

std::wstring CPlcCodeGenerator::GetParameterTempVariable(const std::wstring& reference, std::wstring& type,
                                                         std::wstring& device, std::wstring& address,
                                                         std::wstring& subAddress)
{
    // A symbolic name is looked up in the device data, which supplies the device, address and
    // type. An explicit name carries these values in its own text. An empty result means the
    // reference can't be used; the output arguments may be partly filled by then, so callers must
    // test the result and not them.
    if (CDeviceContainer::IsSymbolicNameOfParam(reference)) {
        const CParameter* param = m_devices ? m_devices->GetParamFromUrl(reference) : nullptr;
        // The devices are used here only when a parameter was found, which already implies that
        // m_devices is not null.
        const CDeviceParam* owner = param ? m_devices->GetDeviceById(param->GetParentDeviceId()) : nullptr;
        if (!owner)
            return {};
        std::wstring first;
        std::wstring second;
        // A parameter without an address under the device's protocol cannot be read.
        if (!param->GetParAddrString(owner->GetDefProtocol(), first, second))
            return {};
        device = std::to_wstring(param->GetParentDeviceId());
        address = first;
        subAddress = second;
        // The symbolic form derives the type name from the parameter's target type, while the
        // explicit form below takes it as text from the reference.
        type = CPlcType::GetTypeName(param->GetPlcTypeTarg());
    } else if (CDeviceContainer::IsExplicitNameOfParam(reference)) {
        std::wstring id, first, second, typeName;
        if (!CDeviceContainer::GetValuesFromExplicitParameters(reference, id, first, second, typeName))
            return {};
        device = id;
        address = first;
        subAddress = second;
        type = typeName;
    } else {
        return {};
    }
    // Device files write addresses in decimal or in hexadecimal ("0x10"); the generated code passes them as
    // arguments and in the variable's name, so they are written as the decimal numbers they stand for.
    for (std::wstring* text : {&device, &address, &subAddress}) {
        // The three texts are rewritten in place, so that different spellings of one address meet
        // in one variable: device 2, address "0x10" and subaddress "0" give "$Param_2_16_0", just
        // as address "16" would. A text that isn't a number makes the whole reference unusable.
        std::uint32_t number = 0;
        if (!CDeviceContainer::ReadParamNumber(*text, number))
            return {};
        *text = std::to_wstring(number);
    }
    return L"$Param_" + device + L"_" + address + L"_" + subAddress;
}

std::wstring CPlcCodeGenerator::GetParameterVarRefreshCode(CPageCodeWnd* page, CPageCodeObj*,
                                                           const std::wstring& reference,
                                                           std::vector<std::wstring>& declared, std::wstring& externals,
                                                           int readIndex)
{
    // An empty return tells GenerateParametersCode that nothing was read and that readIndex is
    // still free. This happens for a text that names no parameter, a parameter that doesn't
    // resolve and a type without an HMI counterpart.
    if (!CDeviceContainer::IsNameOfParam(reference))
        return {};
    std::wstring type, device, address, subAddress;
    const std::wstring variable = GetParameterTempVariable(reference, type, device, address, subAddress);
    if (variable.empty())
        return {};
    // The type is checked before the external declaration is made, so a refused parameter leaves
    // no declaration behind.
    std::wstring hmiType;
    if (!GetHmiTypeFromPlcType(CPlcType::GetTypeFromName(type), hmiType))
        return {};
    std::wstring declaration;
    // The list of declared names passes from call to call within one block, while the text gathers
    // in externals until the caller writes the VAR_EXTERNAL section ahead of the statements.
    DeclareExternal(variable, page, declared, declaration);
    externals += declaration;
    IndentIn();
    std::wstring code = Indent() + L"(* Reading parameter " + reference + L" *)\n";
    // The variable is passed by address ("?"), and the call's own result goes into errorRes. For
    // index 0 of the example above the statement begins "errorRes[0] := Video_GetParam( 2, 16, 0,
    // ?$Param_2_16_0, ".
    const std::wstring arguments = device + L", " + address + L", " + subAddress + L", ?" + variable + L", " + hmiType;
    // The background call takes one more argument at the end, and its result may say that the
    // reading is still in progress; RecursiveParamCodeGen must choose its error check by the same
    // flag.
    if (m_backgroundParams)
        code += Indent() + L"errorRes[" + std::to_wstring(readIndex) + L"] := Video_GetParamBckgnd( " + arguments +
                L", 0 );\n\n";
    else
        code +=
            Indent() + L"errorRes[" + std::to_wstring(readIndex) + L"] := Video_GetParam( " + arguments + L" );\n\n";
    IndentOut();
    return code;
}

bool CPlcCodeGenerator::GenerateParametersCode(CPageCodeWnd* page, std::wstring& out,
                                               std::vector<std::wstring>& declared, std::wstring& externals,
                                               int& readIndex)
{
    // Repeated references are recognised by their text alone. Two spellings of the same parameter
    // are both read, each with its own index, into the same variable.
    std::vector<std::wstring> done;
    for (const std::wstring& text : ParameterTexts(page)) {
        if (!CDeviceContainer::IsNameOfParam(text) || std::find(done.begin(), done.end(), text) != done.end())
            continue;
        done.push_back(text);
        const std::wstring code = GetParameterVarRefreshCode(page, nullptr, text, declared, externals, readIndex);
        // The index moves on only when a statement was written, so the indexes run from 0 to count
        // - 1 without gaps. The size of errorRes and the bounds of the checking loop are built on
        // this.
        if (!code.empty()) {
            out += code;
            ++readIndex;
        }
    }
    return true;
}

bool CPlcCodeGenerator::RecursiveParamCodeGen(CPageTreeNode* node, std::wstring& out)
{
    if (!node || !node->m_page) {
        ProgramError(kSource, __LINE__, L"call tree node without page");
        return false;
    }
    CPageCodeWnd* page = node->m_page;
    // This list is a member and isn't cleared here, so it remembers pages across the calls for
    // different roots. A block is written once per page, and a second generation over the same
    // list would add nothing.
    std::vector<CPageCodeWnd*>& written = m_pageLists[2];
    // Stopping here leaves out the children too: they belong to the first visit of the page. It
    // also ends the recursion if pages open each other in a circle.
    if (std::find(written.begin(), written.end(), page) != written.end())
        return true;
    written.push_back(page);

    if (HasParameterInPage(page)) {
        std::wstring statements;
        // Statements and declarations are collected separately, because the declarations are known
        // only after the statements have been generated but must stand before them in the block.
        std::wstring declarations;
        std::vector<std::wstring> declared;
        int count = 0;
        // The shared indentation is emptied so that the block starts at the left edge, whatever
        // the depth of the caller.
        Indent().clear();
        if (!GenerateParametersCode(page, statements, declared, declarations, count))
            return false;
        const std::wstring base = Indent();
        out += base + L"FUNCTION_BLOCK Param" + page->m_name + L"\n\n";
        IndentIn();
        out += Indent() + L"VAR_EXTERNAL\n" + declarations + Indent() + L"END_VAR\n\n";
        // Without a reading (parameters that do not resolve) there is nothing to declare or check.
        if (count > 0) {
            out += Indent() + L"VAR\n";
            IndentIn();
            out += Indent() + L"idx : UINT;\n" + Indent() + L"res : UINT;\n";
            // Three readings give ARRAY[ 0..2 ]. A single reading gives 0..1 instead of 0..0, with
            // one element to spare; the loop below still ends at count - 1 and never looks at it.
            out += Indent() + L"errorRes : ARRAY[ 0.." + std::to_wstring(count == 1 ? 1 : count - 1) + L" ] OF UINT;\n";
            IndentOut();
            out += Indent() + L"END_VAR\n\n";
        }
        out += Indent() + L"{CODE:ST}\n" + statements;
        if (count > 0) {
            // Each error branch ends in EXIT, so the first error found ends the loop and one call
            // of the block sends at most one message.
            out += Indent() + L"FOR idx := 0 TO " + std::to_wstring(count - 1) + L" DO\n";
            IndentIn();
            out += Indent() + L"(* Sending an error message if necessary *)\n";
            out += Indent() + L"IF errorRes[idx] = kPAR_ERR_NOTFOUND OR errorRes[idx] = kPAR_ERR_INVTYPE THEN\n";
            IndentIn();
            out += Indent() + L"res := Video_SendEvent( kWM_MSG, kPAR_MSG_NOTFOUND );\n" + Indent() + L"EXIT;\n";
            IndentOut();
            // A background reading that hasn't finished is no error, so its code is excepted here;
            // without this each pending reading would be reported as a system error.
            if (m_backgroundParams)
                out += Indent() + L"ELSIF errorRes[idx] <> kPAR_ERR_OK AND errorRes[idx] <> kPAR_ERR_INPROGRESS THEN\n";
            else
                out += Indent() + L"ELSIF errorRes[idx] <> kPAR_ERR_OK THEN\n";
            IndentIn();
            out += Indent() + L"res := Video_SendEvent( kWM_MSG, kPAR_MSG_SYSERR );\n" + Indent() + L"EXIT;\n";
            IndentOut();
            out += Indent() + L"END_IF;\n\n";
            IndentOut();
            out += Indent() + L"END_FOR;\n\n";
        }
        // Takes back the IndentIn made after the block's heading, which has no IndentOut of its
        // own.
        Indent() = base;
        out += L"\n" + base + L"END_FUNCTION_BLOCK\n\n";
    }

    for (CPageTreeNode* child : node->m_children) {
        // A page reached from several parents is entered only from the first of them, which fixes
        // the place of its block in the output.
        if (!child || child->m_parents.empty() || child->m_parents.front() != node)
            continue;
        // Written in place (a failed block leaves nothing), not copied up once for each page above it.
        const std::size_t before = out.size();
        if (!RecursiveParamCodeGen(child, out)) {
            out.resize(before);
            return false;
        }
    }
    return true;
}

// Finding and registering work together: the first call for a variable adds it to the globals and
// returns its line, and later calls find it and return nothing. An empty result may also mean that
// the reference didn't resolve or that the variable couldn't be added.
std::wstring CPlcCodeGenerator::GenerateParameterGlobalTempVar(const std::wstring& reference)
{
    std::wstring type, device, address, subAddress;
    const std::wstring variable = GetParameterTempVariable(reference, type, device, address, subAddress);
    // A parameter used by several controls or pages is declared once.
    if (variable.empty() || FindVar(variable, nullptr, kVarAllGlobals, false))
        return {};
    if (!AddGeneratedGlobalVar(variable, type, 0))
        return {};
    return Indent() + variable + L" : " + type + L";\n";
}

bool CPlcCodeGenerator::GenerateParameterTempVariables(std::wstring& out)
{
    std::wstring lines;
    // Walks the windows of the page list rather than the call trees, so a page that no tree
    // reaches has its parameters declared too.
    if (m_pageList)
        for (CPageCodeObj* object : *m_pageList)
            if (object && object->m_kind == PAGEOBJ_WND)
                for (const std::wstring& text : ParameterTexts(static_cast<CPageCodeWnd*>(object)))
                    if (CDeviceContainer::IsNameOfParam(text))
                        lines += GenerateParameterGlobalTempVar(text);
    // The group heading is written only when at least one variable was declared.
    if (!lines.empty())
        out += L"\n" + Indent() + L"{G:\"Parameters\"}\n" + lines;
    return true;
}
