// The checks and the creation behind the four new data type dialogs.
#include <memory>

#include "Dravonix/decl/core/TypeEditors.h"
#include "QeBase/NumericVersion.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTypeDef.h"

namespace {
constexpr unsigned kNameUndefined = 1546, kTypeUndefined = 1629, kNameExists = 1545, kCannotInsert = 1534,
                   kInvalidType = 1619, kInvalidConst = 1488;

// The object member is not set here. The callers pass exclamation as true for a refused limit or
// initial value, and leave it false for name, type, version and insertion errors.
NewTypeResult Fail(unsigned message, bool exclamation = false)
{
    NewTypeResult result;
    result.message = message;
    result.exclamation = exclamation;
    return result;
}

// The common start: name, type (when the kind has one), a name no project object has.
NewTypeResult CheckCommon(CPrjManager& manager, const NewTypeFields& fields, unsigned nameMessage, bool needsType)
{
    if (!CPlcObject::CheckName(fields.name))
        return Fail(nameMessage);
    if (needsType && fields.type.empty())
        return Fail(kTypeUndefined);
    // The lookup comes last, so only a well-formed name is searched for in the project.
    if (manager.FindObj(fields.name.c_str(), nullptr, nullptr, PLCOBJ_MASK_NAMECLASH, false))
        return Fail(kNameExists);
    // An empty result means "passed": the creators go on unless !check holds.
    return {};
}

// Takes ownership of the new object and hands it on to the project only when the insertion
// succeeds.
NewTypeResult Add(CPrjManager& manager, std::unique_ptr<CPlcObject> object)
{
    CPlcObject* raw = object.get();
    if (!manager.AddObject(raw, nullptr, CPrjManager::ADDOBJ_OPEN, -2))
        return Fail(kCannotInsert);
    // Released only after AddObject has accepted the object. On the failure path above the
    // unique_ptr still owns it and deletes it; without the release an accepted object would be
    // deleted while the project holds it.
    object.release();
    NewTypeResult result;
    result.object = raw;
    return result;
}

void SetTexts(CPlcObject& object, const NewTypeFields& fields)
{
    object.SetDescription(fields.description);
    object.SetTitle(fields.title);
}

// The characters of a string literal ('...' or "..."), the text itself otherwise.
std::size_t StringValueLength(const std::wstring& text)
{
    CPlcLiteral literal;
    // Quotes must not count towards the length: 'abcd' is 4 characters and fits STRING[4], while
    // the raw text has 6. Text that does not parse as a string literal is measured as typed.
    if (CPPlcConst::ParseLiteral(text, literal) == PLCCONST_OK && literal.isLiteral && literal.typeClass == TYVAR_STRING)
        return literal.text.size();
    return text.size();
}
} // namespace

// The creators do not ask this; SetTexts stores whatever title the fields carry.
bool NewTypeTitleEditable(CPrjManager& manager)
{
    return manager.GetWorkspace().IsPlcPrjFilePrj();
}

// Shows the order all four creators keep: the common checks before any object exists, insertion as
// the last step. A refusal in between drops the unfinished object and adds nothing to the project.
NewTypeResult CreateNewEnum(CPrjManager& manager, const NewTypeFields& fields)
{
    if (NewTypeResult check = CheckCommon(manager, fields, kNameUndefined, false); !check)
        return check;
    auto object = std::make_unique<CPlcEnum>(fields.name);
    SetTexts(*object, fields);
    return Add(manager, std::move(object));
}

NewTypeResult CreateNewStruct(CPrjManager& manager, const NewTypeFields& fields)
{
    if (NewTypeResult check = CheckCommon(manager, fields, kNameUndefined, false); !check)
        return check;
    auto object = std::make_unique<CPlcStruct>(fields.name);
    SetTexts(*object, fields);
    CNumericVersion version(3);
    // SetVersion has to answer 3, the same number the version was constructed with; any other
    // answer refuses the text.
    if (version.SetVersion(fields.version) != 3)
        return Fail(typestr::kWrongVersion);
    // Both versions are compared in the form ToString gives them, so a mere difference in spelling
    // does not count. The test for an empty version is needed as well: an object without one must
    // get it even if the two forms agree.
    CNumericVersion current(object->GetVersion(), 3);
    if (version.ToString() != current.ToString() || object->GetVersion().empty())
        object->SetVersion(version.ToString());
    return Add(manager, std::move(object));
}

NewTypeResult CreateNewSubrange(CPrjManager& manager, const NewTypeFields& fields)
{
    if (NewTypeResult check = CheckCommon(manager, fields, kNameUndefined, true); !check)
        return check;
    auto object = std::make_unique<CPlcSubrange>(fields.name);
    const CPlcInit low(fields.minText), high(fields.maxText);
    // Both limits are tested before either is stored, and one message covers both.
    if (!CPlcSubrange::IsValidLimit(low) || !CPlcSubrange::IsValidLimit(high))
        return Fail(typestr::kSubrangeLimit, true);
    object->SetMin(low);
    object->SetMax(high);
    const CPlcType type(fields.type);
    // A malformed type name gets its own message; a well-formed type that is no integer, or that
    // the subrange refuses, gets kIntegerNotValid below.
    if (!type.CheckName())
        return Fail(kInvalidType);
    if (!type.IsInteger() || !object->SetBaseType(type))
        return Fail(typestr::kIntegerNotValid);
    SetTexts(*object, fields);
    return Add(manager, std::move(object));
}

// The caller's working variable is written to on the way: its type is set before the initial value
// is checked, so a refused value leaves it with the new type. Its contents are then copied into
// the new object.
NewTypeResult CreateNewTypedef(CPrjManager& manager, const NewTypeFields& fields, CPlcVar& working)
{
    if (NewTypeResult check = CheckCommon(manager, fields, typestr::kTypedefNameUndefined, true); !check)
        return check;
    // The type first: the initial value is checked against the type the Type field names ("STRING[4]" gives
    // the length the check needs).
    const CPlcType type(fields.type);
    if (!type.CheckName())
        return Fail(kInvalidType);
    working.SetType(fields.type);
    if (!fields.initText.empty()) {
        if (working.GetType().IsString()) {
            if (int(StringValueLength(fields.initText)) > working.GetDims().GetStringLen())
                return Fail(typestr::kInitTooLong, true);
            working.GetInit().SetInitString(fields.initText);
        } else if (working.GetDims().GetNumElems() <= 1) {
            // Reached only for types other than strings with at most one element. With more
            // elements the text is neither parsed nor stored, and the initial value already in
            // working stands.
            CPPlcConst reader;
            // The parsed constant only proves that the text is readable; what gets stored is the
            // text itself.
            std::unique_ptr<CPlcVar> constant(reader.GetConst(fields.initText));
            if (!constant)
                return Fail(kInvalidConst, true);
            working.GetInit().SetInitString(fields.initText);
        }
    } else {
        working.GetInit().Empty();
    }
    auto object = std::make_unique<CPlcTypeDef>(fields.name);
    *object = working;
    // Set after the copy from working, so that the description and title of the fields are the
    // last ones written.
    SetTexts(*object, fields);
    return Add(manager, std::move(object));
}
