/*
 * Maps radio control ids to contact and coil kind numbers and back, and judges a typed name or a
 * browsed variable. The functions share no state: lookups and declarations arrive as callbacks,
 * and a refusal goes back as a string id, where 0 means there is nothing to show. RegisterStrings
 * supplies the texts behind those ids.
 */
#include "Dravonix/languages/LDDialogRules.h"

#include <iterator>

#include "Dravonix/languages/FBDDialogRules.h"
#include "QeBase/ResourceString.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcVar.h"

namespace lddlg {

namespace {
const qe::ResourceStringEntry kStrings[] = {
    {kInvalidName, L"Invalid name"},
    {kSelectBoolean, L"Select only a boolean variable"},
};
} // namespace

void RegisterStrings()
{
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
}

int KindOfRadio(int id)
{
    // Contacts and coils share the numbers 0 to 3. The second dialog reuses the coil ids for these
    // four, so just its set and reset radios (763, 765) need labels of their own.
    switch (id) {
    case kContactNormal:
    case kCoilNormal:
        return 0;
    case kContactNegate:
    case kCoilNegate:
        return 1;
    case kContactPositive:
    case kCoilPositive:
        return 2;
    case kContactNegative:
    case kCoilNegative:
        return 3;
    case kCoilReset:
    case kTypeReset:
        return 4;
    case kCoilSet:
    case kTypeSet:
        return 5;
    default:
        return -1;
    }
}

int RadioOfKind(bool coil, int kind)
{
    // A contact has no set or reset, so kind 4 gives 701 here but 750 for a coil.
    if (!coil) {
        switch (kind) {
        case 1:
            return kContactNegate;
        case 2:
            return kContactPositive;
        case 3:
            return kContactNegative;
        default:
            return kContactNormal;
        }
    }
    switch (kind) {
    case 1:
        return kCoilNegate;
    case 2:
        return kCoilPositive;
    case 3:
        return kCoilNegative;
    case 4:
        return kCoilReset;
    case 5:
        return kCoilSet;
    default:
        return kCoilNormal;
    }
}

std::vector<int> EnabledKindRadios(bool coil)
{
    if (coil)
        return {kCoilNormal, kCoilNegate, kCoilSet, kCoilReset, kCoilPositive, kCoilNegative};
    return {kContactNormal, kContactNegate, kContactPositive, kContactNegative};
}

NameResult CheckElementName(const std::wstring& typed, bool autoDeclare,
                            const std::function<bool(const std::wstring& root)>& isVisible,
                            const std::function<std::wstring(const std::wstring& root)>& declare)
{
    NameResult result;
    result.name = fbddlg::RemoveBlanks(typed);
    if (result.name.empty())
        return result;
    if (!CPlcObject::IsValidReferenceName(result.name)) {
        result.message = kInvalidName;
        return result;
    }
    const std::wstring root = fbddlg::VarBaseName(result.name);
    // An empty callback skips the declaration, and the typed name is accepted as it stands.
    if (autoDeclare && isVisible && !isVisible(root) && declare) {
        // With "arr[2].x" typed, the root is "arr"; if the answer is "tab", the name becomes
        // "tab[2].x".
        const std::wstring declared = declare(root);
        // A plain name takes what was declared; a reference keeps its members after the declared root.
        if (!declared.empty())
            result.name = declared + result.name.substr(root.size());
    }
    result.accepted = true;
    return result;
}

unsigned CheckBrowsedVariable(const CPlcVar& var, const std::function<int(const std::wstring& typeName)>& resolve)
{
    if (var.IsArray())
        return kSelectBoolean;
    int typeClass = var.GetTypeClass();
    // A user type counts only when it stands for BOOL (the resolver follows aliases of aliases).
    if (typeClass == TYVAR_DERIVED)
        typeClass = resolve ? resolve(var.GetType().GetBaseTypeName()) : -1;
    return typeClass == TYVAR_BOOL ? 0 : kSelectBoolean;
}

VarTypeEnables EnablesForObjectKind(int objectKind)
{
    return objectKind == 0 ? VarTypeEnables{true, false} : VarTypeEnables{false, true};
}

} // namespace lddlg
