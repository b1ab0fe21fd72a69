// The instance data of the controls (charts and trends apart): the input values of each control's runtime
// block computed from its properties, and the writers of their initialisation code. The value rules every
// kind shares live in ControlRules; each builder applies them in the order of its block's inputs.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/Expression.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeButton00_03.h"
#include "QeHmiModel/PageCodeButton04.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageSet.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcVar.h"

namespace {

// The same class name as for the constants, passed to ProgramError with the line number.
constexpr const char* kSource = "PlcCodeGenerator";

// An empty property and "*" both mean that nothing was entered. Builders test this before they
// read a text as a constant or a variable.
bool IsUnset(const std::wstring& text)
{
    return text.empty() || text == L"*";
}

// Writes a number with at least 2, 4 or 8 digits; a count other than 2 or 4 gives 8. Unlike the
// byte writer of the constants it adds no comma, since the text is a single input value.
std::wstring Hex(std::uint32_t value, int digits)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), digits == 2 ? L"16#%02X" : digits == 4 ? L"16#%04X" : L"16#%08X", value);
    return text;
}

// A reference whose index is no numeric constant stands for its first element ("a[i]" is "a[0]").
std::wstring BaseElement(const std::wstring& reference)
{
    std::wstring name;
    std::wstring index;
    // "a[3]" is returned unchanged, and so is a plain "a", whose index is empty. Only an index
    // that is itself a variable or a computation falls back to element 0.
    CPlcCodeGenerator::ExtractIdx(reference, name, index);
    if (index.empty() || CPPlcConst::IsNumericConst(index))
        return reference;
    return name + L"[0]";
}

// A numeric constant converted to a variable's type, as the runtime reads a 32-bit limit: signed types
// truncated to 32 bits, unsigned ones through 64 bits, REAL as its bit pattern. False for other types.
bool LimitBits(double value, int typeCode, bool signedAsDecimal, std::wstring& text)
{
    // Both output forms share these 32 bits. For an INT, -1 gives "-1" in decimal and
    // "16#FFFFFFFF" in hexadecimal; for a REAL, 1.0 gives 1065353216 or "16#3F800000".
    std::uint32_t bits = 0;
    bool asSigned = false;
    switch (typeCode) {
    case TYVAR_SINT:
    case TYVAR_INT:
    case TYVAR_DINT:
        bits = std::uint32_t(std::int32_t(std::int64_t(value)));
        asSigned = true;
        break;
    case TYVAR_BOOL:
    case TYVAR_USINT:
    case TYVAR_BYTE:
    case TYVAR_UINT:
    case TYVAR_WORD:
        // The edit reads these as signed 32-bit values; the bar as unsigned words.
        bits = signedAsDecimal ? std::uint32_t(std::int32_t(std::int64_t(value))) : std::uint32_t(std::int64_t(value));
        asSigned = signedAsDecimal;
        break;
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_STRING:
        bits = std::uint32_t(std::int64_t(value));
        break;
    case TYVAR_REAL: {
        // The value is narrowed to single precision first and its bits are then copied, so the
        // runtime gets the REAL's pattern and not a rounded integer.
        const float single = float(value);
        std::memcpy(&bits, &single, sizeof bits);
        break;
    }
    default:
        // The text is left untouched here; each caller turns the result into its own error.
        return false;
    }
    // The edit asks for decimal text, with a sign where the type is read as signed; the progress
    // bar asks for eight hexadecimal digits.
    if (signedAsDecimal)
        text = asSigned ? std::to_wstring(std::int32_t(bits)) : std::to_wstring(bits);
    else
        text = Hex(bits, 8);
    return true;
}

// The size the runtime may fill through a variable's address: a STRING's characters (its buffer holds one
// more, the terminating zero), else the element count.
int ElementCount(const CPlcVar& var)
{
    return var.GetTypeClass() == TYVAR_STRING ? var.GetStringLen() : var.GetNumElems();
}

} // namespace

// The value rules of one builder: the data, the control, its page and the generator's options.
class ControlRules {
public:
    // Used twice by most builders: first with null data, to substitute texts and resolve set
    // elements, then with the control's new record to write inputs. The methods that write a value
    // need the record; Substitute, SetElement and Lookup do not.
    ControlRules(CPlcCodeGenerator& generator, CPlcGeneratorData* data, CPageCodeObj* control, CPageCodeWnd* page,
                 bool initZero)
        : gen(generator), data(data), control(control), page(page), initZero(initZero)
    {}

    // D: a number written when not zero, or always with zero initialisation.
    void Number(const wchar_t* field, long long value)
    {
        // Without zero initialisation a zero is left out, which keeps the generated code short;
        // with it the zero is written explicitly.
        if (value != 0 || initZero)
            data->SetValue(field, std::to_wstring(value));
    }
    void Colour(const wchar_t* field, std::uint32_t value) { Number(field, value); }
    // B and C: handle and corners, written when above zero or with zero initialisation.
    void Positive(const wchar_t* field, long long value)
    {
        // A negative value is left out like a zero, unless zero initialisation is on, which writes
        // it as it is.
        if (value > 0 || initZero)
            data->SetValue(field, std::to_wstring(value));
    }
    void Handle() { Positive(L"wHnd", control->m_controlHandle); }
    void Corners(bool withEnd = true, const wchar_t* x = L"x1", const wchar_t* y = L"y1")
    {
        // Controls are placed relative to their page, and the runtime gets the sum. With the page
        // at 10, the control at 5 and a width of 100, x1 is 15 and x2 is 114: the end is the last
        // point inside, hence the minus one. The sum is made in 64 bits.
        const long long x1 = (long long)page->m_x + control->m_x;
        const long long y1 = (long long)page->m_y + control->m_y;
        Positive(x, x1);
        Positive(y, y1);
        if (withEnd) {
            Positive(L"x2", x1 + control->m_width - 1);
            Positive(L"y2", y1 + control->m_height - 1);
        }
    }
    // E: the border style's number by its name.
    void Style(const wchar_t* field, const std::wstring& name, const std::map<std::wstring, int>* styles,
               bool neverZero = false)
    {
        // A null table and an unknown name both count as style 0, without a message.
        int number = 0;
        if (styles)
            if (auto it = styles->find(name); it != styles->end())
                number = it->second;
        // A positive number is written in either mode. "neverZero" keeps a zero out even with zero
        // initialisation.
        if (number > 0)
            data->SetValue(field, number);
        else if (initZero && !neverZero)
            data->SetValue(field, 0);
    }
    // G: a boolean input.
    static std::wstring Bool(bool value, bool noBool) { return noBool ? (value ? L"1" : L"0") : (value ? L"TRUE" : L"FALSE"); }
    // N: access.
    void Access(const std::wstring& access, bool noBool)
    {
        // Only the exact text "RW" gives write access. Another value is taken as read-only and is
        // written out only with zero initialisation.
        if (access == L"RW")
            data->SetValue(L"rw", Bool(true, noBool));
        else if (initZero)
            data->SetValue(L"rw", Bool(false, noBool));
    }
    // H: the variable (page variables first), "?" and its generated name; 2308 when it exists nowhere.
    CPlcVar* Strict(const wchar_t* field, const std::wstring& reference, int error = 2308)
    {
        std::wstring name;
        CPlcVar* var = Lookup(reference, name);
        // The message carries the reference as it was entered, so the user can find it in the
        // project.
        if (!var) {
            gen.AddError(error, page, control, reference);
            return nullptr;
        }
        // A null field only checks that the variable exists. The variable is returned so that the
        // caller can test its type or its size.
        if (field)
            data->SetValue(field, L"?" + name);
        return var;
    }
    // I: a flag input: constants or a variable. A variable that exists nowhere is 2308 at the control (false):
    // its "?" reference would name nothing the compiler knows.
    bool Flag(const wchar_t* field, const std::wstring& text, const wchar_t* one = L"1", const wchar_t* zero = L"0")
    {
        // The comparison is with the exact words TRUE and FALSE. An unset text writes nothing and
        // is no error; another text must name a variable.
        if (text == L"FALSE") {
            if (initZero)
                data->SetValue(field, zero);
        } else if (text == L"TRUE") {
            data->SetValue(field, one);
        } else if (!IsUnset(text)) {
            std::wstring name;
            if (!Lookup(text, name)) {
                gen.AddError(2308, page, control, text);
                return false;
            }
            data->SetValue(field, L"?" + name);
        }
        return true;
    }
    // K: the HMI type of a variable; 2321 when it has none.
    bool Type(const wchar_t* field, const CPlcVar* var, const std::wstring& reference)
    {
        std::wstring type;
        // A null variable is reported like a type without a counterpart, so callers may pass on a
        // lookup's result.
        if (!var || !CPlcCodeGenerator::GetHmiTypeFromPlcType(var->GetTypeClass(), type)) {
            gen.AddError(2321, page, control, reference);
            return false;
        }
        data->SetValue(field, type);
        return true;
    }
    // J: a parameter reference as its packed id; its type code out. 2350 when it does not resolve.
    bool Parameter(const wchar_t* field, const std::wstring& reference, int& typeCode)
    {
        // Without a device container the id takes the unresolved value, so the reference ends in
        // the same 2350 as an unknown one.
        const std::uint32_t id =
            gen.m_devices ? gen.m_devices->GetParamValueFromUrl(reference) : CDeviceContainer::UnresolvedParam;
        std::wstring typeName, device, address, subAddress;
        // The id alone is not enough: the reference must also yield a temporary variable, because
        // that call supplies the type name used below.
        if (id == CDeviceContainer::UnresolvedParam ||
            gen.GetParameterTempVariable(reference, typeName, device, address, subAddress).empty()) {
            gen.AddError(2350, page, control, reference);
            return false;
        }
        data->SetValue(field, Hex(id, 8));
        // A throwaway variable turns the type's name into its code, so parameters and variables
        // can share the same type checks.
        CPlcVar probe(L"p", typeName);
        typeCode = probe.GetTypeClass();
        return true;
    }
    // Does for a parameter's type code what Type does for a variable: the builders call it after
    // Parameter has set the code.
    bool ParameterType(const wchar_t* field, int typeCode, const std::wstring& reference)
    {
        std::wstring type;
        if (!CPlcCodeGenerator::GetHmiTypeFromPlcType(typeCode, type)) {
            gen.AddError(2321, page, control, reference);
            return false;
        }
        data->SetValue(field, type);
        return true;
    }
    // L: a display text: "ks" + id for a resource string kept in the code, else its explicit string constant.
    std::wstring Text(const std::wstring& text, bool& resource)
    {
        // The index is required by the call but not used here; callers need only the value and
        // whether it is a resource string.
        int index = -1;
        return gen.GetFinalStringToAssignInPlc(text, resource, index, true, false);
    }
    // M: a bitmap: its explicit string constant while bitmaps live on the target, else its address.
    bool Bitmap(const wchar_t* field, const std::wstring& name)
    {
        // In this mode the bitmap's name itself is passed as a string constant, and a failure to
        // create it fails the control. Otherwise the input refers to the bitmap's variable.
        if (gen.HasToGenerateBitmapOnTarget()) {
            std::wstring constant;
            if (!gen.GenerateExplicitString(name, constant))
                return false;
            data->SetValue(field, constant);
        } else {
            data->SetValue(field, L"?" + name);
        }
        return true;
    }
    // A: an expression or a parameter in a property is replaced by the variable that holds its value.
    bool Substitute(std::wstring& text, bool expression, bool parameter)
    {
        // Replaces the text in place. Builders pass local copies, so the control keeps the
        // property as it was entered. The two switches say which forms a property may take; a text
        // of neither form passes unchanged, to be judged later by Flag or Strict.
        if (expression && CExpression::IsExpressionString(text)) {
            std::wstring type;
            const std::wstring name = gen.GetExpressionGlobalVariable(text, type);
            if (name.empty()) {
                gen.AddError(2368, page, control, text);
                return false;
            }
            text = name;
        } else if (parameter && CDeviceContainer::IsNameOfParam(text)) {
            std::wstring type, device, address, subAddress;
            const std::wstring name = gen.GetParameterTempVariable(text, type, device, address, subAddress);
            if (name.empty()) {
                gen.AddError(2350, page, control, text);
                return false;
            }
            text = name;
        }
        return true;
    }
    // A, the set element a main text names: false (no message) for an element that does not exist.
    bool SetElement(std::wstring& text, const CPageSetElem*& element)
    {
        element = nullptr;
        CPageSetRef parts;
        // A text that is no set reference, or one whose set is unknown, counts as an ordinary
        // variable: it stays unchanged, the element stays null and the result is true.
        if (!gen.m_sets || !CPageSet::FindSetReference(text, parts) || !gen.m_sets->GetSet(parts.setName))
            return true;
        int index = 0;
        element = gen.GetSetElementFromName(text, nullptr, 0, index);
        if (!element)
            return false;
        const CPageSet* set = gen.m_sets->GetSet(parts.setName);
        // The index counted from zero is moved to the array's declared lower bound: offset 1 and
        // index 2 give "name[3]". For a set that is no array the element's name is enough.
        text = set->IsArray() ? element->GetName() + L"[" + std::to_wstring((long long)set->GetOffsetOfArray() + index) + L"]"
                              : element->GetName();
        return true;
    }

    CPlcVar* Lookup(const std::wstring& reference, std::wstring& name)
    {
        // The page is searched first so that its variable hides a global one of the same name. A
        // page variable's generated name carries the page: "Speed" on page "Main" becomes
        // "Main_Speed", while a global "Speed" keeps its name.
        CPlcVar* var = gen.FindVar(reference, page, CPlcCodeGenerator::kVarPage, true);
        std::wstring prefix;
        if (var)
            prefix = page->m_name + L"_";
        else
            var = gen.FindVar(reference, page, CPlcCodeGenerator::kVarAll, true);
        // On failure "name" stays as the caller passed it, so the returned pointer must be tested
        // before the name is used.
        if (var)
            name = prefix + BaseElement(reference);
        return var;
    }

    CPlcCodeGenerator& gen;
    CPlcGeneratorData* data; // null while only the texts are substituted
    CPageCodeObj* control;
    CPageCodeWnd* page;
    bool initZero;
};

// Creates the record of one control, registers it with the generator and attaches it to the
// control, where GenerateControlInit finds it later. Builders call it only after their texts are
// substituted, so a failure up to that point leaves no new record behind.
CPlcGeneratorData* CPlcCodeGenerator::NewControlData(CPageCodeObj* control, CPageCodeWnd* page,
                                                     const std::wstring& instance)
{
    auto* data = new CPlcGeneratorData(control->m_kind, this, control, page);
    data->SetInstanceName(instance);
    data->SetControl(control);
    data->SetPage(page);
    AddGeneratorData(data);
    control->SetCodeGenData(data);
    return data;
}

// Computes the inputs of a check box. Like the other builders it works on copies of the texts,
// resolves them with a probe that has no data, and only then creates the record and fills it.
// False means that the control could not be generated.
bool CPlcCodeGenerator::GenerateCheckBoxData(const std::wstring& instance, CPageCodeCheckBox* control,
                                             CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    std::wstring variable = control->m_variable;
    std::wstring visible = control->m_visible;
    std::wstring select = control->m_select;
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        const CPageSetElem* element = nullptr;
        if (!probe.SetElement(variable, element))
            return false;
        // A variable taken from a set brings its own visibility and selectability, which take the
        // place of the control's.
        if (element) {
            visible = element->GetVisible();
            select = element->GetSelectable();
        }
        if (!probe.Substitute(visible, true, true) || !probe.Substitute(select, true, true))
            return false;
    }
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    r.Corners();
    r.Style(L"style", control->m_style, m_borderStyles);
    r.Colour(L"foreCol", control->m_textColour);
    r.Colour(L"bckCol", control->m_backColour);
    r.Colour(L"foreSelCol", control->m_selTextColour);
    r.Colour(L"bckSelCol", control->m_selBackColour);
    r.Colour(L"bordCol", control->m_borderColour);
    r.Number(L"bordPts", control->m_borderWidth);
    // The tab order is handed over only when the project uses m_joyPad.
    if (m_joyPad)
        data->SetValue(L"order", control->m_tabOrder);
    if (control->m_access == L"RW")
        data->SetValue(L"rw", L"TRUE");
    else if (m_initZero)
        data->SetValue(L"rw", L"FALSE");
    // A parameter is passed as its packed id and marked by isParam, so the runtime does not take
    // the number for a variable's address. An ordinary variable leaves isParam unset.
    if (CDeviceContainer::IsNameOfParam(variable)) {
        int typeCode = 0;
        if (!r.Parameter(L"pVar", variable, typeCode))
            return false;
        data->SetValue(L"isParam", 1);
    } else if (!r.Strict(L"pVar", variable)) {
        return false;
    }
    if (!r.Flag(L"pVisVar", visible))
        return false;
    return r.Flag(L"pSelVar", select);
}

// Computes the inputs of a static text. The set of inputs grows with the control's version: from
// version 1 on it has alignment, border, selection colours, refresh and selection flags.
bool CPlcCodeGenerator::GenerateStaticData(const std::wstring& instance, CPageCodeString* control, CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    const int version = CPageCodeString::GetVersion();
    std::wstring text = control->m_text;
    std::wstring visible = control->m_visible;
    std::wstring select = control->m_select;
    std::wstring refresh = control->m_refresh;
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        const CPageSetElem* element = nullptr;
        if (!probe.SetElement(text, element))
            return false;
        if (element)
            visible = element->GetVisible();
        if (!probe.Substitute(visible, true, true) || !probe.Substitute(select, true, true) ||
            !probe.Substitute(refresh, false, true))
            return false;
    }
    // Such a text needs no block data of its own, so success is returned without a record, and
    // GenerateControlInit later writes nothing for it. With m_zOrder set, the record is made for
    // these texts too.
    if (!m_zOrder && (visible == L"TRUE" || visible == L"FALSE") && version < 1)
        return true;
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    // Only the upper left corner is passed, and the inputs are named x and y here instead of x1
    // and y1.
    r.Corners(false, L"x", L"y");
    SetFontProperty(*data, L"pFont", control->m_font);
    r.Colour(L"foreCol", control->m_textColour);
    r.Colour(L"bckCol", control->m_backColour);
    bool resource = false;
    const std::wstring value = r.Text(text, resource);
    if (resource)
        data->SetValue(L"fResStr", ControlRules::Bool(true, m_noBoolFbVars));
    else if (m_initZero)
        data->SetValue(L"fResStr", ControlRules::Bool(false, m_noBoolFbVars));
    if (!value.empty())
        data->SetValue(L"pString", value);
    // A static text's flags must name variables that exist.
    auto strictFlag = [&](const wchar_t* field, const std::wstring& flag, int error, bool zeroAlways) {
        // Differs from ControlRules::Flag in two ways: the caller chooses the error number, and
        // "zeroAlways" writes a FALSE even without zero initialisation.
        if (flag == L"FALSE") {
            if (m_initZero || zeroAlways)
                data->SetValue(field, 0);
        } else if (flag == L"TRUE") {
            data->SetValue(field, 1);
        } else if (!IsUnset(flag)) {
            std::wstring name, type;
            if (!GetVariableNameAndType(flag, page, name, type, false)) {
                AddError(error, page, control, flag);
                return false;
            }
            data->SetValue(field, L"?" + name);
        }
        return true;
    };
    if (!strictFlag(L"pVisVar", visible, 2345, false))
        return false;
    if (version >= 1) {
        // The alignment is one bit: right 8, centre 16, left 32, so a left-aligned text gives
        // 16#0020. An unknown word leaves the format at 0, which is written all the same.
        unsigned align = control->m_align == L"Right" ? 0x0008 : control->m_align == L"Left" ? 0x0020
                         : control->m_align == L"Center" ? 0x0010 : 0;
        data->SetValue(L"format", Hex(align, 4));
        r.Style(L"style", control->m_style, m_borderStyles, true);
        data->SetValue(L"bordPts", unsigned(control->m_borderWidth));
        r.Colour(L"bordCol", control->m_borderColour);
        r.Colour(L"selBackCol", control->m_selBackColour);
        // Written only when it is not zero, whatever the zero initialisation says, unlike the
        // colours above.
        if (control->m_selTextColour)
            data->SetValue(L"selForeCol", unsigned(control->m_selTextColour));
        // The refresh and selection flags write a FALSE in either mode; each has its own error
        // number.
        if (!strictFlag(L"pRefrVar", refresh, 2348, true) || !strictFlag(L"pSelVar", select, 2349, true))
            return false;
        data->SetValue(L"numChars", unsigned(control->m_numChars));
    }
    return true;
}

// Computes the inputs of a line. It has neither handle nor flags, and no text needs to be
// substituted, so it cannot fail once the control and the page are given.
bool CPlcCodeGenerator::GenerateLineData(const std::wstring& instance, CPageCodeLine* control, CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Corners(false);
    // The line stores its end point itself, relative to the page, so no width is added and no
    // minus one applies as in Corners.
    r.Positive(L"x2", (long long)page->m_x + control->m_x2);
    r.Positive(L"y2", (long long)page->m_y + control->m_y2);
    r.Number(L"bordPts", control->m_borderWidth);
    r.Colour(L"bordCol", control->m_borderColour);
    return true;
}

// Computes the inputs of a rectangle from its corners, border and fill. As with the line, no
// variable is looked up.
bool CPlcCodeGenerator::GenerateRectData(const std::wstring& instance, CPageCodeRect* control, CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Corners();
    // The property's text goes into the input as it stands; an empty one leaves the input out.
    if (!control->m_transparent.empty())
        data->SetValue(L"transp", control->m_transparent);
    r.Number(L"bordPts", control->m_borderWidth);
    r.Colour(L"bordCol", control->m_borderColour);
    r.Colour(L"bckCol", control->m_fillColour);
    return true;
}

// Computes the inputs of a text box. Its variable is looked up directly, so neither a set element
// nor a parameter can stand in its place.
bool CPlcCodeGenerator::GenerateTextBoxData(const std::wstring& instance, CPageCodeTextBox* control,
                                            CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    std::wstring visible = control->m_visible;
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        if (!probe.Substitute(visible, true, true))
            return false;
    }
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    r.Corners();
    SetFontProperty(*data, L"pFont", control->m_font);
    r.Colour(L"foreCol", control->m_textColour);
    r.Colour(L"bckCol", control->m_backColour);
    r.Number(L"bordPts", control->m_borderWidth);
    r.Colour(L"bordCol", control->m_borderColour);
    r.Access(control->m_access, false);
    // The variable is kept because its size is needed below as well as its name.
    const CPlcVar* var = r.Strict(L"pVar", control->m_variable);
    if (!var)
        return false;
    if (!r.Flag(L"pVisVar", visible))
        return false;
    // Limits what the runtime may write through pVar: 80 for a STRING of 80 characters, 10 for an
    // array of ten elements.
    data->SetValue(L"szpVar", ElementCount(*var));
    // Row numbers are on unless the property is exactly "No", so an empty property turns them on.
    data->SetValue(L"lineNr", control->m_rowNumbers == L"No" ? L"FALSE" : L"TRUE");
    return true;
}

// Computes the inputs of a combo box. It follows the check box in resolving its variable, but also
// needs the variable's type and the enumeration that supplies its entries.
bool CPlcCodeGenerator::GenerateComboBoxData(const std::wstring& instance, CPageCodeComboBox* control,
                                             CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    std::wstring variable = control->m_variable;
    std::wstring visible = control->m_visible;
    std::wstring select = control->m_select;
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        const CPageSetElem* element = nullptr;
        if (!probe.SetElement(variable, element))
            return false;
        if (element) {
            visible = element->GetVisible();
            select = element->GetSelectable();
        }
        if (!probe.Substitute(visible, true, true) || !probe.Substitute(select, true, true))
            return false;
    }
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    r.Corners();
    SetFontProperty(*data, L"pFont", control->m_font);
    r.Colour(L"foreCol", control->m_textColour);
    r.Colour(L"bckCol", control->m_backColour);
    r.Number(L"bordPts", control->m_borderWidth);
    r.Colour(L"bordCol", control->m_borderColour);
    r.Colour(L"foreSelCol", control->m_selTextColour);
    r.Colour(L"bckSelCol", control->m_selBackColour);
    r.Access(control->m_access, false);
    if (CDeviceContainer::IsNameOfParam(variable)) {
        int typeCode = 0;
        // Parameter sets typeCode, which ParameterType then turns into the HMI type, so the order
        // of the two calls matters.
        if (!r.Parameter(L"pVar", variable, typeCode) || !r.ParameterType(L"type", typeCode, variable))
            return false;
        data->SetValue(L"isParam", 1);
    } else {
        const CPlcVar* var = r.Strict(L"pVar", variable);
        if (!var || !r.Type(L"type", var, variable))
            return false;
    }
    if (!r.Flag(L"pVisVar", visible))
        return false;
    r.Style(L"style", control->m_style, m_borderStyles);
    data->SetValue(L"order", control->m_tabOrder);
    // The format names the enumeration. Blocks from version 3 on take a reference to it, older
    // ones its number; in the older form an unknown name counts as 0.
    const CSimpleEnum* enumeration = GetEnumDefinition(control->m_format);
    if (CPageCodeComboBox::GetVersion() >= 3)
        data->SetValue(L"pEnumId", GetFinalEnumToAssignInPlc(enumeration, true));
    else
        r.Number(L"enumId", enumeration ? enumeration->id : 0);
    return r.Flag(L"pSelVar", select);
}

// Computes the inputs of an edit box. Beside the usual inputs it builds one 32-bit format word
// from several sources: the kind of variable, the display format, the kind of each limit and the
// label. The word is written near the end, when all its bits are known.
bool CPlcCodeGenerator::GenerateEditData(const std::wstring& instance, CPageCodeEdit* control, CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    const int version = CPageCodeEdit::GetVersion();
    std::wstring variable = control->m_variable;
    std::wstring visible = control->m_visible;
    std::wstring select = control->m_select;
    std::wstring minimum = control->m_minimum;
    std::wstring maximum = control->m_maximum;
    std::wstring align = control->m_align;
    std::wstring format = control->m_format;
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        const CPageSetElem* element = nullptr;
        if (!probe.SetElement(variable, element))
            return false;
        // The element describes its variable completely, so its limits, alignment, format and
        // flags replace those of the edit.
        if (element) {
            minimum = element->GetMin();
            maximum = element->GetMax();
            align = element->GetAlign();
            format = element->GetFormat();
            select = element->GetSelectable();
            visible = element->GetVisible();
        }
        // The limits may be parameters but not expressions, unlike the two flags.
        if (!probe.Substitute(visible, true, true) || !probe.Substitute(select, true, true) ||
            !probe.Substitute(minimum, false, true) || !probe.Substitute(maximum, false, true))
            return false;
    }
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    r.Corners();
    SetFontProperty(*data, L"pFont", control->m_font);
    r.Style(L"style", control->m_style, m_borderStyles);
    r.Colour(L"foreCol", control->m_textColour);
    r.Colour(L"bckCol", control->m_backColour);
    r.Number(L"bordPts", control->m_borderWidth);
    r.Colour(L"bordCol", control->m_borderColour);
    r.Access(control->m_access, m_noBoolFbVars);
    // Collects the bits of the input "format": 16#4 for a parameter, 16#4000 and 16#8000 for a
    // constant or variable minimum, 16#10000 and 16#20000 for the maximum, 16#40000 for a resource
    // label, and what GetEditFormatProp adds.
    unsigned long word = 0;
    // Stays null for a parameter, which has only a type code. The code below tests it before using
    // it.
    CPlcVar* var = nullptr;
    int typeCode = 0;
    const bool parameter = CDeviceContainer::IsNameOfParam(variable);
    if (parameter) {
        if (!r.Parameter(L"pVar", variable, typeCode) || !r.ParameterType(L"type", typeCode, variable))
            return false;
        word |= 0x4;
    } else {
        if (!(var = r.Strict(L"pVar", variable)) || !r.Type(L"type", var, variable))
            return false;
        // The type code is needed for the limits: it decides how a constant is converted and which
        // type a limit variable must have.
        typeCode = var->GetTypeClass();
    }
    // The runtime keeps the tab order in a byte.
    if (control->m_tabOrder > 255)
        control->m_tabOrder = 255;
    if (control->m_tabOrder > 0 || m_initZero)
        data->SetValue(L"order", control->m_tabOrder);
    if (!r.Flag(L"pVisVar", visible))
        return false;
    r.Colour(L"foreSelCol", control->m_selTextColour);
    r.Colour(L"bckSelCol", control->m_selBackColour);
    // The field is refreshed unless the property is exactly FALSE, so an empty property turns
    // refreshing on.
    if (control->m_refresh != L"FALSE")
        data->SetValue(L"refr", ControlRules::Bool(true, m_noBoolFbVars));
    else if (m_initZero)
        data->SetValue(L"refr", ControlRules::Bool(false, m_noBoolFbVars));
    const CSimpleEnum* enumeration = GetEnumDefinition(format);
    if (version >= 3)
        data->SetValue(L"pEnumId", GetFinalEnumToAssignInPlc(enumeration, true));
    else
        r.Number(L"enumId", enumeration ? enumeration->id : 0);
    unsigned long formatWord = 0;
    // Adds the display format's bits. For a parameter the variable passed is null, and the type
    // code stands in for it.
    if (!GetEditFormatProp(variable, format, align, enumeration, control, page, var, typeCode, formatWord))
        return false;
    word |= formatWord;
    if (version >= 1) {
        const std::wstring* limits[2] = {&minimum, &maximum};
        const wchar_t* fields[2] = {L"pVarMin", L"pVarMax"};
        for (int i = 0; i < 2; ++i) {
            const std::wstring& limit = *limits[i];
            // Each limit owns two neighbouring bits: 14 and 15 for the minimum, 16 and 17 for the
            // maximum. The lower one marks a constant, the upper one a variable.
            const unsigned long constantBit = 1ul << (14 + 2 * i);
            if (IsUnset(limit)) {
                // A STRING without a minimum uses that input for its length instead: a STRING of
                // 20 characters writes 20 and marks it as a constant. A maximum that is not set
                // writes nothing.
                if (i == 0 && !parameter && typeCode == TYVAR_STRING && var) {
                    data->SetValue(fields[i], unsigned(ElementCount(*var)));
                    word |= constantBit;
                }
                continue;
            }
            double value = 0;
            if (CPPlcConst::GetNumericConst(limit, value) == 1) {
                std::wstring text;
                if (!LimitBits(value, typeCode, true, text)) {
                    AddError(2361, page, control, variable);
                    return false;
                }
                // The bit is set even when the value is zero and is not written, so a limit of 0
                // still differs from no limit.
                word |= constantBit;
                if (value != 0 || m_initZero)
                    data->SetValue(fields[i], text);
                continue;
            }
            const CPlcVar* limitVar = r.Strict(fields[i], limit);
            if (!limitVar)
                return false;
            // The limit is read through its address with the type of the edited value, so both
            // types must be the same; a limit that merely converts is refused.
            if (limitVar->GetTypeClass() != typeCode) {
                AddError(2332, page, control, limit);
                return false;
            }
            word |= constantBit << 1;
        }
    }
    // The bit tells the runtime to read pLabel as a string id and not as a text.
    if (version >= 2 && !control->m_label.empty()) {
        bool resource = false;
        const std::wstring label = r.Text(control->m_label, resource);
        if (!label.empty())
            data->SetValue(L"pLabel", label);
        if (resource)
            word |= 0x40000;
    }
    // With no bit set the input is left out, unless zero initialisation is on.
    if (word || m_initZero)
        data->SetValue(L"format", Hex(std::uint32_t(word), 8));
    return r.Flag(L"pCanSel", select);
}

// Computes the inputs of a button. From version 4 on, text and image are separate inputs with a
// bit for each; before that one input holds either a text or a bitmap, and the format says which.
// Both forms share the frame, the flags and the press logic.
bool CPlcCodeGenerator::GenerateButtonData(const std::wstring& instance, CPageCodeButton* control, CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    const int version = CPageCodeButton::GetVersion();
    auto* button04 = dynamic_cast<CPageCodeButton04*>(control);
    auto* button03 = dynamic_cast<CPageCodeButton00_03*>(control);
    std::wstring visible = control->m_visible;
    std::wstring select = control->m_select;
    // Only the older button class has this property. For others the text is empty, and Flag then
    // writes nothing.
    std::wstring transparent = button03 ? button03->m_transparent : std::wstring();
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        // Visibility may be an expression or a parameter, the other two only a parameter.
        if (!probe.Substitute(visible, true, true) || !probe.Substitute(transparent, false, true) ||
            !probe.Substitute(select, false, true))
            return false;
    }
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    r.Corners();
    SetFontProperty(*data, L"pFont", control->m_font);
    unsigned format = 0;
    const std::wstring zeroWord = L"16#00000000";
    // Without a bitmap table no name counts as a bitmap.
    auto isBitmap = [&](const std::wstring& name) { return m_bitmaps && m_bitmaps->count(name) != 0; };
    // Version and class must both fit. A control that is not of the newer class takes the older
    // path even at version 4, here and for the colours.
    if (version >= 4 && button04) {
        // Pairs each text with its input and with the format bit that marks it as a resource
        // string: 1 for the normal text, 4 for the selected one.
        const std::pair<const std::wstring*, std::pair<const wchar_t*, unsigned>> texts[] = {
            {&control->m_text, {L"pText", 1u}}, {&control->m_selText, {L"pSelText", 4u}}};
        for (const auto& [text, target] : texts) {
            if (text->empty()) {
                if (m_initZero)
                    data->SetValue(target.first, zeroWord);
                continue;
            }
            bool resource = false;
            const std::wstring value = r.Text(*text, resource);
            if (!value.empty())
                data->SetValue(target.first, value);
            if (resource)
                format |= target.second;
        }
        // The images use the bits between: 2 for the normal image and 8 for the selected one. A
        // bit is set only if the name is a known bitmap, and another name is treated like an empty
        // one.
        const std::pair<const std::wstring*, std::pair<const wchar_t*, unsigned>> images[] = {
            {&button04->m_bitmap, {L"pImage", 2u}}, {&button04->m_selBitmap, {L"pSelImage", 8u}}};
        for (const auto& [name, target] : images) {
            if (isBitmap(*name)) {
                if (!r.Bitmap(target.first, *name))
                    return false;
                format |= target.second;
            } else if (m_initZero) {
                data->SetValue(target.first, zeroWord);
            }
        }
        // Text alignment takes 16#10 for right and 16#20 for left, image alignment 16#40 and
        // 16#80. A centred or unknown word sets no bit. A right-aligned resource text beside a
        // normal image gives 1 + 2 + 16#10 = 16#0013.
        format |= control->m_align == L"Right" ? 0x10 : control->m_align == L"Left" ? 0x20 : 0;
        format |= button04->m_imageAlign == L"Right" ? 0x40 : button04->m_imageAlign == L"Left" ? 0x80 : 0;
    } else {
        const std::pair<const std::wstring*, std::pair<const wchar_t*, unsigned>> texts[] = {
            {&control->m_text, {L"pText", 0u}}, {&control->m_selText, {L"pSelText", 1u}}};
        for (const auto& [text, target] : texts) {
            // Version 0 has no second text, so the loop ends before writing an input that its
            // block does not have.
            if (target.second == 1 && version < 1)
                break;
            // Each text has two format bits, the second pair two places higher: 1 means a resource
            // string, 2 a bitmap, 0 a plain text. A bitmap as selected text gives 2 << 2 = 8.
            const unsigned shift = target.second * 2;
            if (text->empty()) {
                if (m_initZero)
                    data->SetValue(target.first, zeroWord);
                continue;
            }
            int index = -1;
            // The bitmap test comes first, so a name that is both a bitmap and a string id is
            // shown as a bitmap.
            if (isBitmap(*text)) {
                data->SetValue(target.first, L"?" + *text);
                format |= 2u << shift;
            } else if (IsResourceString(*text, index)) {
                data->SetValue(target.first, index);
                format |= 1u << shift;
                // Version 0 has no format input and learns through fResStr that the value is a
                // string id.
                if (version < 1)
                    data->SetValue(L"fResStr", ControlRules::Bool(true, m_noBoolFbVars));
            } else {
                // A plain text is cleaned of characters that cannot stand in a literal, encoded
                // when the project uses Unicode, and then kept as an explicit string constant,
                // which GenerateExplicitVars declares.
                std::wstring value = ReplaceInvalidChars(*text);
                if (m_unicode)
                    value = GetPlcMultiByteString(value);
                std::wstring constant;
                if (GenerateExplicitString(value, constant))
                    data->SetValue(target.first, constant);
                if (version < 1 && m_initZero)
                    data->SetValue(L"fResStr", ControlRules::Bool(false, m_noBoolFbVars));
            }
        }
        // The bits differ from those of the newer form: here 16#20 means centred and 16#40 means
        // left, so the two branches cannot share this step.
        format |= control->m_align == L"Right" ? 0x10 : control->m_align == L"Left" ? 0x40
                  : control->m_align == L"Center" ? 0x20 : 0;
    }
    if (version >= 1 && (format || m_initZero))
        data->SetValue(L"format", Hex(format, 4));
    // From version 4 on a 3D button writes style 0 in either mode, without looking the name up in
    // the table.
    if (version >= 4 && control->m_style == L"3D")
        data->SetValue(L"style", 0);
    else
        r.Style(L"style", control->m_style, m_borderStyles);
    r.Number(L"bordPts", control->m_borderWidth);
    if (version >= 4 && button04) {
        r.Colour(L"textCol", button04->m_textColour);
        r.Colour(L"bordCol", control->m_borderColour);
        r.Colour(L"fillCol", control->m_colour);
        r.Colour(L"textSelCol", button04->m_selTextColour);
        r.Colour(L"bordSelCol", control->m_selBorderColour);
        r.Colour(L"fillSelCol", control->m_selColour);
    } else {
        r.Colour(L"bordCol", control->m_borderColour);
        r.Colour(L"fillCol", control->m_colour);
        r.Colour(L"bordSelCol", control->m_selBorderColour);
        r.Colour(L"fillSelCol", control->m_selColour);
    }
    if (version >= 2 && m_joyPad)
        data->SetValue(L"order", control->m_tabOrder);
    if (!r.Flag(L"pVisVar", visible))
        return false;
    // Only blocks up to version 3 have this input.
    if (version <= 3 && !r.Flag(L"pTransp", transparent))
        return false;
    const bool onPress = select == L"On press";
    // Page and control name together form the button's instance name after "fb": button "Ok" on
    // page "Main" is fbMainOk.
    const std::wstring own = page->m_name + control->m_name;
    // "On press" joins the two inputs, so that being selected and being pressed are the same
    // state. Without a press variable pPressVar refers to the block's own pSelVar, as in
    // "?fbMainOk.pSelVar".
    if (onPress && IsUnset(control->m_press)) {
        data->SetValue(L"pPressVar", L"?fb" + own + L".pSelVar");
    } else if (!IsUnset(control->m_press)) {
        if (!r.Flag(L"pPressVar", control->m_press))
            return false;
    } else if (m_initZero) {
        data->SetValue(L"pPressVar", zeroWord);
    }
    // The other half of the link: with a press variable pSelVar takes over the content of
    // pPressVar. There is no "?" because pPressVar already holds the reference. In other modes the
    // property is an ordinary flag.
    if (onPress) {
        if (!IsUnset(control->m_press))
            data->SetValue(L"pSelVar", L"fb" + own + L".pPressVar");
        else if (m_initZero)
            data->SetValue(L"pSelVar", 0);
    } else if (!r.Flag(L"pSelVar", select)) {
        return false;
    }
    // Both names are constants declared by GenerateConstants under the same version test. Whatever
    // is not "Toggle" counts as a normal button.
    if (version >= 3)
        data->SetValue(L"type", control->m_type == L"Toggle" ? L"kBTN_TYPE_TOGGLE" : L"kBTN_TYPE_NORMAL");
    return true;
}

// Computes the inputs of a progress bar. The bar needs both limits to scale its value, so each
// must be a constant or a variable of the same type as the value.
bool CPlcCodeGenerator::GenerateProgressData(const std::wstring& instance, CPageCodeProgress* control,
                                             CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    std::wstring variable = control->m_variable;
    std::wstring visible = control->m_visible;
    std::wstring minimum = control->m_minimum;
    std::wstring maximum = control->m_maximum;
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        const CPageSetElem* element = nullptr;
        if (!probe.SetElement(variable, element))
            return false;
        if (element) {
            minimum = element->GetMin();
            maximum = element->GetMax();
            visible = element->GetVisible();
        }
        if (!probe.Substitute(visible, true, true) || !probe.Substitute(minimum, false, true) ||
            !probe.Substitute(maximum, false, true))
            return false;
    }
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    r.Corners();
    r.Style(L"style", control->m_style, m_borderStyles);
    r.Number(L"bordPts", control->m_borderWidth);
    r.Colour(L"bordCol", control->m_borderColour);
    r.Colour(L"barCol", control->m_colour);
    // Collects the bits of "format": 1 and 2 for a constant minimum and maximum, 4 for vertical, 8
    // for horizontal and 16 for a parameter.
    unsigned format = 0;
    int typeCode = 0;
    if (CDeviceContainer::IsNameOfParam(variable)) {
        if (!r.Parameter(L"pVar", variable, typeCode) || !r.ParameterType(L"type", typeCode, variable))
            return false;
        format |= 0x10;
    } else {
        const CPlcVar* var = r.Strict(L"pVar", variable);
        if (!var || !r.Type(L"type", var, variable))
            return false;
        typeCode = var->GetTypeClass();
    }
    if (!r.Flag(L"pVisVar", visible))
        return false;
    r.Colour(L"bckCol", control->m_backColour);
    const std::wstring* limits[2] = {&minimum, &maximum};
    const wchar_t* fields[2] = {L"pMin", L"pMax"};
    for (int i = 0; i < 2; ++i) {
        const std::wstring& limit = *limits[i];
        double value = 0;
        // An unset limit is not taken as a constant and goes on to the variable lookup below.
        if (!IsUnset(limit) && CPPlcConst::GetNumericConst(limit, value) == 1) {
            std::wstring text;
            // Constants are written as eight hexadecimal digits: for an INT, 100 gives
            // 16#00000064. A STRING has no meaningful limit and is refused, although LimitBits
            // would convert it.
            if (typeCode == TYVAR_STRING || !LimitBits(value, typeCode, false, text)) {
                ProgramError(kSource, __LINE__, L"progress bar limit of an unexpected type");
                return false;
            }
            // As in the edit, the bit is set even if a zero is not written, so the runtime knows
            // the limit is a constant.
            format |= 1u << i;
            if (value != 0 || m_initZero)
                data->SetValue(fields[i], text);
            continue;
        }
        const CPlcVar* limitVar = r.Strict(fields[i], limit);
        if (!limitVar)
            return false;
        // The runtime knows only one type for the bar, that of the value, so a limit variable of
        // another type would be misread.
        if (limitVar->GetTypeClass() != typeCode) {
            AddError(2332, page, control, limit);
            return false;
        }
    }
    // Anything but "Vertical" is drawn horizontally. A vertical bar on a variable with two
    // constant limits gives 1 + 2 + 4, written 16#07.
    format |= control->m_orientation == L"Vertical" ? 4 : 8;
    data->SetValue(L"format", Hex(format, 2));
    return true;
}

// Computes the inputs of an image. Each coordinate can be fixed or follow a variable, so position
// is handled per axis, and size is passed as dx and dy instead of a second corner.
bool CPlcCodeGenerator::GenerateImageData(const std::wstring& instance, CPageCodeImage* control, CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    std::wstring visible = control->m_visible;
    std::wstring moveX = control->m_moveX;
    std::wstring moveY = control->m_moveY;
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        if (!probe.Substitute(visible, true, true) || !probe.Substitute(moveX, false, true) ||
            !probe.Substitute(moveY, false, true))
            return false;
    }
    // A docked image with constant visibility gets no record, and so no initialisation code,
    // unless m_zOrder is set.
    if (!m_zOrder && (visible == L"TRUE" || visible == L"FALSE") && control->m_position == L"Docking")
        return true;
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    // Groups what differs between the two axes, so one loop treats both alike. The movement text
    // is held by reference and must outlive the loop, as the local copies do.
    struct Axis {
        const std::wstring& move;
        long long pagePos;
        long long pos;
        const wchar_t* field;
        const wchar_t* pointer;
        const wchar_t* type;
    };
    for (const Axis& axis : {Axis{moveX, page->m_x, control->m_x, L"x1", L"px1", L"type_x"},
                             Axis{moveY, page->m_y, control->m_y, L"y1", L"py1", L"type_y"}}) {
        double value = 0;
        // A constant movement replaces the control's own position and loses its fraction: with the
        // page at 10, "25.7" gives 35. With no movement the control's position is added instead.
        if (IsUnset(axis.move) || CPPlcConst::GetNumericConst(axis.move, value) == 1) {
            const long long position =
                axis.pagePos + (IsUnset(axis.move) ? axis.pos : (long long)std::trunc(value));
            // Written even when zero, unlike the corners of other controls.
            data->SetValue(axis.field, std::to_wstring(position));
            if (m_initZero)
                data->SetValue(axis.pointer, 0);
        } else {
            // For a variable only the page's position is fixed here. The pointer supplies the
            // movement, and the type tells the runtime how to read it.
            data->SetValue(axis.field, std::to_wstring(axis.pagePos));
            const CPlcVar* var = r.Strict(axis.pointer, axis.move);
            if (!var || !r.Type(axis.type, var, axis.move))
                return false;
        }
    }
    r.Number(L"dx", control->m_width);
    r.Number(L"dy", control->m_height);
    r.Style(L"style", control->m_style, m_borderStyles);
    if (control->m_position == L"Floating")
        data->SetValue(L"floating", ControlRules::Bool(true, m_noBoolFbVars));
    else if (m_initZero)
        data->SetValue(L"floating", ControlRules::Bool(false, m_noBoolFbVars));
    r.Number(L"bordPts", control->m_borderWidth);
    r.Colour(L"bordCol", control->m_borderColour);
    // An unset bitmap is allowed and leaves the input out, or writes 0 with zero initialisation.
    if (!IsUnset(control->m_bitmap)) {
        if (!r.Bitmap(L"pBmp", control->m_bitmap))
            return false;
    } else if (m_initZero) {
        data->SetValue(L"pBmp", 0);
    }
    return r.Flag(L"pVisVar", visible);
}

// Computes the inputs of an animation, which shows the bitmap whose value range holds the
// selecting variable's value. The ranges come from the arrays that GenerateImageListConstants
// declares, and the names built here must match theirs.
bool CPlcCodeGenerator::GenerateAnimationData(const std::wstring& instance, CPageCodeAnimation* control,
                                              CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    std::wstring visible = control->m_visible;
    std::wstring select = control->m_variable;
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        if (!probe.Substitute(visible, true, true) || !probe.Substitute(select, false, true))
            return false;
    }
    // An animation that is constantly hidden gets no record. One that is constantly visible does,
    // since its picture still changes.
    if (!m_zOrder && visible == L"FALSE")
        return true;
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    r.Corners();
    r.Style(L"style", control->m_style, m_borderStyles);
    r.Number(L"bordPts", control->m_borderWidth);
    r.Colour(L"bordCol", control->m_borderColour);
    const CPageImgList* list = nullptr;
    if (!IsUnset(control->m_imageList) && m_imageLists) {
        // An unknown list is only a warning; the animation is then generated as if no list had
        // been chosen.
        list = m_imageLists->FindList(control->m_imageList);
        if (!list)
            AddWarning(2320, page, control, control->m_imageList);
    }
    if (list) {
        // The arrays are named by the list's identifier form, as the constant table and the globals are.
        const std::wstring name = IdentifierForm(list->GetName());
        const CPageImgListElem* fallback = list->GetDefault();
        data->SetValue(L"pBmpArr", L"?arrImgListBmp" + name);
        data->SetValue(L"pCaseArr", L"?kImgListBmp" + name);
        // Counts the elements with a range and not the numbers in the array: three ranges give 3,
        // while the case array has six entries. The default is passed separately in pBmpDef.
        data->SetValue(L"nArrEl", unsigned(list->GetElemNum() - (fallback ? 1 : 0)));
        if (fallback && !IsUnset(fallback->m_bitmap)) {
            if (!r.Bitmap(L"pBmpDef", fallback->m_bitmap))
                return false;
        } else if (m_initZero) {
            data->SetValue(L"pBmpDef", 0);
        }
    } else if (m_initZero) {
        for (const wchar_t* field : {L"pBmpArr", L"pCaseArr", L"nArrEl", L"pBmpDef"})
            data->SetValue(field, 0);
    }
    if (IsUnset(select)) {
        if (m_initZero)
            data->SetValue(L"pSelVar", 0);
        // The type is written in either mode, so the runtime can see that there is no variable to
        // read.
        data->SetValue(L"type", L"tyUndefined");
    } else {
        const CPlcVar* var = r.Strict(L"pSelVar", select);
        if (!var || !r.Type(L"type", var, select))
            return false;
        // These two types are accepted and generated, but the user gets a warning.
        if (var->GetTypeClass() == TYVAR_UDINT || var->GetTypeClass() == TYVAR_DWORD)
            AddWarning(2322, page, control, select);
    }
    return r.Flag(L"pVisVar", visible);
}

// Computes the inputs of a custom control: its place, its id, visibility and refreshing. No
// variable is tied to it here.
bool CPlcCodeGenerator::GenerateCustomData(const std::wstring& instance, CPageCodeCustomCtrl* control,
                                           CPageCodeWnd* page)
{
    if (!control || !page)
        return false;
    std::wstring visible = control->m_visible;
    std::wstring refresh = control->m_refresh;
    {
        ControlRules probe(*this, nullptr, control, page, m_initZero);
        if (!probe.Substitute(visible, true, true) || !probe.Substitute(refresh, false, true))
            return false;
    }
    CPlcGeneratorData* data = NewControlData(control, page, instance);
    ControlRules r(*this, data, control, page, m_initZero);
    r.Handle();
    r.Corners();
    r.Number(L"wCtrlID", control->m_id);
    if (!r.Flag(L"pVisVar", visible))
        return false;
    // Refreshing is on unless the property, after a parameter was replaced, is exactly FALSE; the
    // name of a variable therefore also gives TRUE.
    if (refresh != L"FALSE")
        data->SetValue(L"refr", L"TRUE");
    else if (m_initZero)
        data->SetValue(L"refr", L"FALSE");
    return true;
}

// ---- the initialisation code of the controls ----

namespace {

// The control keeps its record as a less specific type. The cast relies on the data builders
// attaching a CPlcGeneratorData, as NewControlData does.
const CPlcGeneratorData* DataOf(const CPageCodeObj* control)
{
    return control ? static_cast<const CPlcGeneratorData*>(control->GetCodeGenData()) : nullptr;
}

} // namespace

// A control without a record counts as done: builders leave the record out on purpose for static
// texts, images and animations that need none. The data must therefore be built before any of the
// writers below runs.
bool CPlcCodeGenerator::GenerateControlInit(std::wstring& out, const CPageCodeObj* control)
{
    const CPlcGeneratorData* data = DataOf(control);
    return !data || GenerateObjectInitialization(out, data, false);
}

// Writes the initialisation code of a page's controls of one kind, in list order, and stops at the
// first failure. A page without a list for the kind is an error, while an empty list writes only
// the title.
bool CPlcCodeGenerator::GenerateControlList(std::wstring& out, CPageCodeWnd* page, PAGEObjType kind,
                                            const wchar_t* title)
{
    if (!page)
        return false;
    // Static texts and images share one list, so their kind cannot be left to GetListForKind.
    CPageCodeObjList* list = kind == PAGEOBJ_STRING || kind == PAGEOBJ_IMAGE ? &page->m_staticList
                                                                            : page->GetListForKind(kind);
    if (!list)
        return false;
    // The title is a comment on a line of its own, which is left out when the values are written
    // inline in the declaration.
    if (!m_inlineDeclaration)
        out += L"\n" + Indent() + L"(* *** " + title + L" *** *)\n";
    // Only these lists hold nothing but controls the page's code needs.
    const bool strict = kind == PAGEOBJ_BUTTON || kind == PAGEOBJ_CHECKBOX || kind == PAGEOBJ_COMBOBOX ||
                        kind == PAGEOBJ_EDIT || kind == PAGEOBJ_TEXTBOX;
    for (CPageCodeObj* control : *list) {
        if (!control) {
            if (strict) {
                ProgramError(kSource, __LINE__, L"null control in the list of page " + page->m_name);
                return false;
            }
            // In the lists outside the strict group an empty entry is passed over without a
            // message.
            continue;
        }
        // Needed for the shared list of texts and images: each pass takes its own kind and leaves
        // the other to its own writer.
        if (control->m_kind != kind)
            continue;
        if (!GenerateControlInit(out, control))
            return false;
    }
    return true;
}

// Together with GenerateImages this walks the shared static list twice, so all texts of a page can
// be written apart from its images.
bool CPlcCodeGenerator::GenerateStatics(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_STRING, L"Static strings");
}
bool CPlcCodeGenerator::GenerateImages(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_IMAGE, L"Images");
}
bool CPlcCodeGenerator::GenerateAnimations(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_ANIMATION, L"Animations");
}
bool CPlcCodeGenerator::GenerateProgresses(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_PROGRESS, L"Progress bars");
}
bool CPlcCodeGenerator::GenerateCustoms(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_CUSTOM, L"Custom controls");
}
bool CPlcCodeGenerator::GenerateEdits(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_EDIT, L"Edit boxes");
}
bool CPlcCodeGenerator::GenerateTextboxes(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_TEXTBOX, L"Text boxes");
}
bool CPlcCodeGenerator::GenerateComboBoxes(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_COMBOBOX, L"Combo boxes");
}
bool CPlcCodeGenerator::GenerateButtons(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_BUTTON, L"Buttons");
}
bool CPlcCodeGenerator::GenerateCheckBoxes(std::wstring& out, CPageCodeWnd* page)
{
    return GenerateControlList(out, page, PAGEOBJ_CHECKBOX, L"Check boxes");
}
