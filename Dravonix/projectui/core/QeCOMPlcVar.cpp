/*
 * Answers automation calls on one PLC variable, and on an indexed list of such variables. A table
 * ties each member name and dispatch number to a handler, and one handler serves both reading and
 * writing of a property, told apart by IsPut. A handler first resolves the stored SID through the
 * manager, so an object that is gone gives a neutral answer such as an empty text, -1 or false
 * instead of an error. Changes to description, type, attribute, group and initial value end in
 * Refresh, which brings the declaration, the modified mark and the stored SID up to date.
 * ReadValue goes another way: it finds the variable in the built application's symbol table and
 * decodes bytes fetched from the connected target.
 */
#include "Dravonix/projectui/core/QeCOMPlcVar.h"

#include <cstring>

#include "Dravonix/projectui/core/AutomationMng.h"
#include "QeBase/ProgramError.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "Dravonix/projectui/core/AutomationArgs.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"
#include "os/NoCase.h"

using automation::IsPut;
using automation::PutValue;
using qe::DispatchCall;
using qe::Variant;

namespace qe::automation {
const Guid IID_IQeCOMPlcVar = *Guid::Parse(L"{DC206FC8-86FD-432A-9AC5-020A97A04D99}");
const Guid IID_IQeCOMPlcVarList = *Guid::Parse(L"{A2E9D930-C536-4805-BC4F-570DF7CBB914}");
} // namespace qe::automation

namespace {
constexpr std::uint16_t kGet = qe::DISPATCH_PROPERTYGET;
constexpr std::uint16_t kGetPut = qe::DISPATCH_PROPERTYGET | qe::DISPATCH_PROPERTYPUT;
constexpr std::uint16_t kMethod = qe::DISPATCH_METHOD;

// A value that cannot be converted gives an empty text, so a caller cannot tell it from a text
// that was put empty.
std::wstring PutText(const DispatchCall& call)
{
    Variant text;
    if (qe::VariantChangeType(text, PutValue(call), qe::VT_BSTR) != qe::S_OK)
        return L"";
    return text.GetText();
}

// Names the scalar types that PutInitValues stores as a single number. VT_BOOL is not among them,
// so putting a plain True as initial value sets nothing and is reported as an unsupported type.
bool IsNumberType(qe::VARTYPE type)
{
    switch (type) {
    case qe::VT_I2:
    case qe::VT_I4:
    case qe::VT_R4:
    case qe::VT_R8:
    case qe::VT_I1:
    case qe::VT_UI1:
    case qe::VT_UI2:
    case qe::VT_UI4:
    case qe::VT_I8:
    case qe::VT_UI8:
    case qe::VT_INT:
    case qe::VT_UINT:
        return true;
    default:
        return false;
    }
}

// The empty optional keeps "not convertible" apart from a genuine 0, so callers can skip the value
// instead of storing a zero.
std::optional<double> AsDouble(const Variant& value)
{
    Variant real;
    if (qe::VariantChangeType(real, value, qe::VT_R8) != qe::S_OK)
        return std::nullopt;
    return real.GetReal();
}
} // namespace

// ---- CQeCOMPlcVar

const CQeCOMPlcVar::Member CQeCOMPlcVar::kMembers[] = {
    {L"Name", 1, kGetPut, &CQeCOMPlcVar::Name},
    {L"Description", 2, kGetPut, &CQeCOMPlcVar::Description},
    {L"Type", 3, kGetPut, &CQeCOMPlcVar::Type},
    {L"DataBlock", 4, kGetPut, &CQeCOMPlcVar::DataBlock},
    {L"Attribute", 5, kGetPut, &CQeCOMPlcVar::Attribute},
    {L"Dims", 6, kGetPut, &CQeCOMPlcVar::Dims},
    {L"Group", 7, kGetPut, &CQeCOMPlcVar::Group},
    {L"InitValue", 8, kGetPut, &CQeCOMPlcVar::InitValue},
    {L"NumBits", 9, kGet, &CQeCOMPlcVar::NumBits},
    {L"IsDataBlock", 10, kGet, &CQeCOMPlcVar::IsDataBlock},
    {L"AllocateOnDataBlock", 11, kMethod, &CQeCOMPlcVar::AllocateOnDataBlock},
    {L"VarIO", 12, kGetPut, &CQeCOMPlcVar::VarIO},
    {L"Address", 13, kGet, &CQeCOMPlcVar::Address},
    {L"ReadValue", 14, kMethod | kGet, &CQeCOMPlcVar::ReadValue},
    {L"WriteValue", 15, kMethod, &CQeCOMPlcVar::WriteValue},
    {L"GetStrDimensions", 16, kMethod | kGet, &CQeCOMPlcVar::GetStrDimensions},
    {L"GetSID", 17, kMethod | kGet, &CQeCOMPlcVar::GetSID},
};

// A null object is accepted: the SID then stays empty and GetObject answers null for it from the
// start.
CQeCOMPlcVar::CQeCOMPlcVar(CPlcObject* object, std::weak_ptr<CAutomationMng> manager)
    : DispatchImpl(kMembers), m_sid(object ? object->GetObjectSID() : L""), m_manager(std::move(manager))
{}

// The void pointer handed out is the address of the IDispatch base, not of the whole object.
// Whoever casts it back has to go through IDispatch first, as CQeCommand::Refactor does; the two
// places must change together.
void* CQeCOMPlcVar::QueryExtraInterface(const qe::Guid& iid)
{
    return iid == qe::automation::IID_IQeCOMPlcVar ? static_cast<IDispatch*>(this) : nullptr;
}

CPlcObject* CQeCOMPlcVar::GetObject() const
{
    // The locked pointer keeps the manager alive during the lookup. The object pointer returned is
    // not owned, so handlers use it within the one call and resolve it again the next time.
    std::shared_ptr<CAutomationMng> manager = m_manager.lock();
    CPrjManager* project = manager ? manager->GetPrjManager() : nullptr;
    if (!project || m_sid.empty())
        return nullptr;
    return project->GetObjectFromSID(m_sid);
}

// The kind is tested before the static_cast, so a SID that leads to another kind of object gives
// null here. Name and GetSID work with GetObject and still answer for such an object.
CPlcVar* CQeCOMPlcVar::GetVar() const
{
    CPlcObject* object = GetObject();
    return object && object->GetObjType() == PLCOBJ_VAR ? static_cast<CPlcVar*>(object) : nullptr;
}

// To be called after the change has been made, because the declaration is written from the
// variable's current state. The variable must not be null: it is used without a test.
void CQeCOMPlcVar::Refresh(CPlcVar* var)
{
    if (auto manager = m_manager.lock()) {
        manager->UpdateIECDeclaration(var);
        manager->MarkModified();
    }
    // The SID follows the object's name.
    m_sid = var->GetObjectSID();
}

qe::HRESULT CQeCOMPlcVar::Name(DispatchCall& call)
{
    CPlcObject* object = GetObject();
    if (!IsPut(call)) {
        call.SetResult(object ? object->GetName() : L"");
        return qe::S_OK;
    }
    if (!object)
        return qe::S_OK;
    const std::wstring oldName = object->GetName();
    const std::wstring newName = PutText(call);
    // An object counts as a reference when its present name fails the plain check but passes the
    // reference check. Only then may the new name have the reference form too. A plain variable
    // therefore cannot be renamed into a reference, while a reference may receive a plain name.
    const bool referenceKind = !CPlcObject::CheckName(oldName) && CPlcObject::IsValidReferenceName(oldName);
    const bool accepted =
        CPlcObject::CheckName(newName) || (referenceKind && CPlcObject::IsValidReferenceName(newName));
    if (!accepted) {
        // Refused: the name stays, and the owner's declaration is written from it again.
        if (object->GetObjType() == PLCOBJ_VAR)
            if (auto manager = m_manager.lock())
                manager->UpdateIECDeclaration(static_cast<CPlcVar*>(object));
        return qe::S_OK;
    }
    object->SetName(newName);
    // The SID has to be read again right after the rename; with the old one the next call on this
    // wrapper would look for an object under its former name.
    m_sid = object->GetObjectSID();
    if (auto manager = m_manager.lock())
        manager->MarkModified();
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::Description(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    if (!IsPut(call)) {
        call.SetResult(var ? var->GetDescription() : L"");
        return qe::S_OK;
    }
    if (var) {
        var->SetDescription(PutText(call));
        Refresh(var);
    }
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::Type(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    if (!IsPut(call)) {
        call.SetResult(var ? var->GetTypeName() : L"");
        return qe::S_OK;
    }
    const std::wstring text = PutText(call);
    // Putting the type the variable already has must stop here: going on would empty the initial
    // values of a string and mark the project modified for nothing.
    if (!var || text == var->GetTypeName())
        return qe::S_OK;
    // Noted before SetType, since the type class read afterwards is that of the new type. A
    // variable that was a string loses its initial values, so going from STRING to INT leaves no
    // text behind as a start value.
    const bool wasString = var->GetTypeClass() == TYVAR_STRING;
    var->SetType(text);
    if (wasString)
        var->GetInit().Empty();
    // The string flag and the default length are set after SetType, when the class tells whether
    // the new type is a string. A length from an earlier string type is replaced by the default as
    // well.
    if (var->GetTypeClass() == TYVAR_STRING) {
        var->GetDims().SetString(true);
        var->GetDims().SetStringLen(CPlcType::DefaultLen());
    }
    Refresh(var);
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::DataBlock(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    if (!IsPut(call)) {
        call.SetResult(var ? var->GetLocation().ToString() : L"");
        return qe::S_OK;
    }
    auto manager = m_manager.lock();
    if (!var || !manager)
        return qe::S_OK;
    const std::wstring text = PutText(call);
    // The text chooses the direction: an empty text or "auto" in either case of letters returns
    // the variable to automatic placement, and another text is taken as an address that the
    // manager allocates.
    if (!text.empty() && !qe::EqualsNoCase(text, L"auto")) {
        manager->AllocateAtAddress(var, text);
        return qe::S_OK;
    }
    // Nothing to undo for a variable that is already automatic; leaving here keeps the project
    // from being marked modified.
    if (var->GetLocation().IsAutomatic())
        return qe::S_OK;
    // Kind, block and index are cleared together, so that no part of the former address survives
    // in the location.
    var->GetLocation().SetKind(0);
    var->GetLocation().SetDataBlock(0);
    var->GetLocation().SetIndex(0);
    Refresh(var);
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::Attribute(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    if (!IsPut(call)) {
        call.SetResult(static_cast<std::int32_t>(var ? var->GetAttribute() : -1));
        return qe::S_OK;
    }
    if (var) {
        // The present attribute is the fallback for a value that is no number, so such a put keeps
        // it instead of setting 0.
        var->SetAttribute(qe::VariantToInt(PutValue(call), var->GetAttribute()));
        Refresh(var);
    }
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::Dims(DispatchCall& call)
{
    // The member table lists Dims as writable, so a put arrives here and gets an error with a
    // readable message.
    if (IsPut(call))
        return call.Fail(L"Dims cannot be set", qe::E_NOTIMPL);
    CPlcVar* var = GetVar();
    if (!var)
        return qe::S_OK;
    // The answer is a VARIANT array with one 32-bit number per dimension, and an empty array when
    // GetNumDims is 0. A variable that is gone sets no result at all, which lets a client tell the
    // two apart.
    qe::SafeArray array(qe::VT_VARIANT);
    const CVarDims& dims = var->GetDims();
    for (int i = 0; i < dims.GetNumDims(); ++i)
        array.Elements().push_back(Variant::FromInt(qe::VT_I4, dims.GetArrayDim(i)));
    call.SetResult(Variant::FromArray(std::move(array)));
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::Group(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    if (!IsPut(call)) {
        call.SetResult(var ? var->GetGroupName() : L"");
        return qe::S_OK;
    }
    if (var) {
        var->SetGroupName(PutText(call));
        Refresh(var);
    }
    return qe::S_OK;
}

// True means that the value's type is supported, not that something was stored, and callers take
// it as the signal to rewrite the declaration. An empty text returns true and changes nothing.
// Array elements that are no numbers are skipped without shifting the others: (1, "x", 3) sets
// index 0 to 1 and index 2 to 3 and leaves index 1 as it was.
bool CQeCOMPlcVar::PutInitValues(CPlcVar& var, const Variant& value)
{
    if (value.Type() == qe::VT_BSTR) {
        if (!value.GetText().empty())
            var.GetInit().SetInitString(value.GetText());
        return true;
    }
    if (IsNumberType(value.Type())) {
        if (auto number = AsDouble(value))
            var.GetInit().SetInitValue(0, *number);
        return true;
    }
    if (value.Type() == (qe::VT_ARRAY | qe::VT_VARIANT) && value.GetArray()) {
        const auto& elements = value.GetArray()->Elements();
        for (std::size_t i = 0; i < elements.size(); ++i)
            if (auto number = AsDouble(elements[i]))
                var.GetInit().SetInitValue(i, *number);
        return true;
    }
    return false;
}

qe::HRESULT CQeCOMPlcVar::InitValue(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    if (IsPut(call)) {
        if (var && PutInitValues(*var, PutValue(call)))
            Refresh(var);
        return qe::S_OK;
    }
    if (!var)
        return qe::S_OK;
    // The shape of the answer follows the type: the first text for a string, the first number for
    // a scalar, an array of 8-byte reals for an array variable. A scalar without initial values
    // sets no result.
    const CPlcInit& init = var->GetInit();
    if (var->GetTypeClass() == TYVAR_STRING && init.GetCount() > 0) {
        call.SetResult(init[0].String);
    } else if (!var->IsArray()) {
        if (init.GetCount() > 0)
            call.SetResult(init[0].Value);
    } else {
        qe::SafeArray array(qe::VT_VARIANT);
        for (const CPlcInitValue& v : init.GetValues())
            array.Elements().push_back(Variant::FromReal(qe::VT_R8, v.Value));
        call.SetResult(Variant::FromArray(std::move(array)));
    }
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::NumBits(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    call.SetResult(static_cast<std::int32_t>(var ? var->GetType().NumBits() : -1));
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::IsDataBlock(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    call.SetResult(var && var->GetLocation().IsDataBlock());
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::AllocateOnDataBlock(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    auto manager = m_manager.lock();
    Variant name;
    const bool isText = qe::VariantChangeType(name, call.Arg(0), qe::VT_BSTR) == qe::S_OK;
    // The conditions are tested from left to right, so the manager is asked only with a living
    // variable and a block name that could be converted; otherwise the answer is false.
    call.SetResult(var && manager && isText && manager->AllocateOnDataBlock(var, name.GetText()));
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::VarIO(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    if (!IsPut(call)) {
        call.SetResult(var && var->IsInput());
        return qe::S_OK;
    }
    if (var)
        var->SetInput(qe::VariantToBool(PutValue(call), false));
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::Address(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    call.SetResult(Variant::FromUInt(qe::VT_UI4, var ? var->GetAddr().GetAbsoluteAddress() : 0));
    return qe::S_OK;
}

// Turns raw target bytes into a variant whose width and sign follow the PLC type. The bytes FF FF
// read as INT give 65535, cast to 16 bits -1, while the same bytes read as UINT stay 65535.
Variant CQeCOMPlcVar::ValueFromBytes(int typeCode, const std::vector<std::uint8_t>& bytes, int bit, bool bitMask)
{
    // Copies the smallest of the wanted size, the bytes present and 8 into a zeroed 64-bit number.
    // Too short a buffer therefore reads as if filled up with zeros instead of being overrun.
    auto unsignedValue = [&bytes](std::size_t size) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes.data(), std::min(size, std::min<std::size_t>(bytes.size(), 8)));
        return value;
    };
    switch (typeCode) {
    case TYVAR_BOOL: {
        // A boolean is taken from 4, 2 or 1 bytes, as many as the buffer offers. With a bit mask
        // just the one bit counts: the bytes 04 00 and bit 2 give (4 >> 2) & 1 = 1, true. Without
        // it, a value other than zero is true.
        const std::size_t size = bytes.size() >= 4 ? 4 : bytes.size() >= 2 ? 2 : 1;
        const std::uint64_t value = unsignedValue(size);
        return Variant::FromBool(bitMask && bit >= 0 ? ((value >> bit) & 1) != 0 : value != 0);
    }
    case TYVAR_SINT:
        return Variant::FromInt(qe::VT_I1, static_cast<std::int8_t>(unsignedValue(1)));
    case TYVAR_USINT:
    case TYVAR_BYTE:
        return Variant::FromUInt(qe::VT_UI1, unsignedValue(1));
    case TYVAR_INT:
        return Variant::FromInt(qe::VT_I2, static_cast<std::int16_t>(unsignedValue(2)));
    case TYVAR_UINT:
    case TYVAR_WORD:
        return Variant::FromUInt(qe::VT_UI2, unsignedValue(2));
    case TYVAR_DINT:
        return Variant::FromInt(qe::VT_I4, static_cast<std::int32_t>(unsignedValue(4)));
    case TYVAR_UDINT:
    case TYVAR_DWORD:
        return Variant::FromUInt(qe::VT_UI4, unsignedValue(4));
    case TYVAR_REAL: {
        // The bit pattern is copied rather than converted, because the bytes already hold a
        // floating-point number.
        float value = 0;
        std::memcpy(&value, bytes.data(), std::min<std::size_t>(bytes.size(), 4));
        return Variant::FromReal(qe::VT_R4, value);
    }
    case TYVAR_LREAL: {
        double value = 0;
        std::memcpy(&value, bytes.data(), std::min<std::size_t>(bytes.size(), 8));
        return Variant::FromReal(qe::VT_R8, value);
    }
    case TYVAR_STRING: {
        std::wstring text;
        // The text ends at the first zero byte or at the end of the buffer, so a string without
        // terminator is still bounded.
        for (std::uint8_t c : bytes) {
            if (c == 0)
                break;
            text += static_cast<wchar_t>(c); // ANSI: the code page's first 256 code points
        }
        return Variant::FromText(text);
    }
    default:
        return typeCode > TYVAR_UNDEFINED ? Variant() : Variant::Null();
    }
}

// Each condition that fails leaves the result unset and returns S_OK, so the client sees an empty
// value and no automation error.
qe::HRESULT CQeCOMPlcVar::ReadValue(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    auto manager = m_manager.lock();
    CPrjManager* project = manager ? manager->GetPrjManager() : nullptr;
    if (!var || !project || !project->IsConnected())
        return qe::S_OK;
    CSymbolTable* table = project->GetSymbolTable();
    if (!table) {
        ProgramError("QeCOMPlcVar", 370);
        return qe::S_OK;
    }
    // The variable's place in the built application: its global name, or its POU's path.
    std::wstring path = var->GetName();
    // A variable owned by a POU is found under a dotted path: "Speed" in the POU "Main" becomes
    // "Main.Speed". Without such an owner the bare name is used.
    if (CPlcObject* owner = var->GetOwner(); owner && (owner->GetObjType() & PLCOBJ_MASK_POUS))
        path = owner->GetName() + L"." + path;
    // Exactly one match is required; with several, the address to read would be a matter of
    // chance.
    const auto found = table->FindSymbol(path, L"", true, false);
    if (found.size() != 1)
        return qe::S_OK;
    const CSymbol& symbol = *found.front();
    // Only a symbol without dimensions is read. Its size must lie between 1 and 4096 bytes, which
    // also bounds the buffer allocated below.
    const std::uint32_t elements = symbol.dims.empty() ? 1 : 0;
    if (elements == 0 || symbol.size == 0 || symbol.size > 4096)
        return qe::S_OK;
    std::vector<std::uint8_t> bytes(symbol.size);
    const bool isString = var->GetTypeClass() == TYVAR_STRING;
    // The last two arguments change places: a string of 21 bytes is asked for as 1 and 21, a
    // 4-byte number as 4 and 1.
    const bool read = isString ? project->GetComm()->ReadVar(bytes.data(), symbol.address, 1, int(symbol.size))
                               : project->GetComm()->ReadVar(bytes.data(), symbol.address, int(symbol.size), 1);
    if (!read)
        return qe::S_OK;
    Variant value = ValueFromBytes(var->GetTypeClass(), bytes, symbol.bit, symbol.bit >= 0);
    // A 4-byte real passes through the communication manager's ConvertFloat after decoding; other
    // types go out as decoded.
    if (value.Type() == qe::VT_R4)
        value = Variant::FromReal(qe::VT_R4, project->GetComm()->ConvertFloat(value.GetR4()));
    call.SetResult(std::move(value));
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::WriteValue(DispatchCall& call)
{
    call.SetResult(false);
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::GetStrDimensions(DispatchCall& call)
{
    CPlcVar* var = GetVar();
    call.SetResult(var ? var->StrDimensions() : L"");
    return qe::S_OK;
}

qe::HRESULT CQeCOMPlcVar::GetSID(DispatchCall& call)
{
    CPlcObject* object = GetObject();
    // Asks the object instead of returning the stored text, so the client gets an empty SID once
    // the object is gone.
    call.SetResult(object ? object->GetObjectSID() : L"");
    return qe::S_OK;
}

// ---- CQeCOMPlcVarList

const CQeCOMPlcVarList::Member CQeCOMPlcVarList::kMembers[] = {
    {L"Length", 1, kGet, &CQeCOMPlcVarList::Length},
    {L"Item", 2, kGet | kMethod, &CQeCOMPlcVarList::Item},
    {L"_Item", qe::DISPID_VALUE, kGet | kMethod, &CQeCOMPlcVarList::Item},
};

CQeCOMPlcVarList::CQeCOMPlcVarList() : DispatchImpl(kMembers) {}

void* CQeCOMPlcVarList::QueryExtraInterface(const qe::Guid& iid)
{
    return iid == qe::automation::IID_IQeCOMPlcVarList ? static_cast<IDispatch*>(this) : nullptr;
}

qe::HRESULT CQeCOMPlcVarList::Length(DispatchCall& call)
{
    call.SetResult(static_cast<std::int32_t>(m_elements.size()));
    return qe::S_OK;
}

// The index counts from 0. With three elements, 2 gives the last one, 3 gives a null object with
// S_OK, and -1 or an index that is no number is an error.
qe::HRESULT CQeCOMPlcVarList::Item(DispatchCall& call)
{
    Variant index;
    if (qe::VariantChangeType(index, call.Arg(0), qe::VT_I4) != qe::S_OK)
        return call.Fail(L"Item needs an index", qe::E_INVALIDARG);
    const std::int64_t i = index.GetInt();
    // Has to be tested before the cast to size_t: there -1 would turn into a huge number and be
    // answered as "past the end" instead of as an error.
    if (i < 0)
        return call.Fail(L"Item index is negative", qe::E_INVALIDARG);
    if (static_cast<std::size_t>(i) >= m_elements.size()) {
        call.SetResult(Variant::FromDispatch(nullptr));
        return qe::S_OK;
    }
    call.SetResult(Variant::FromDispatch(m_elements[static_cast<std::size_t>(i)].Get()));
    return qe::S_OK;
}
