/*
 * Translates between the action words stored in the profile and the codes the import works by,
 * through one table of names.
 */
#include "Dravonix/tree/core/ImportMergeRules.h"

namespace {
constexpr const wchar_t* kSection = L"Import merge";
// A name's position is its Action code, so "autorename" at index 2 means AutoRename; any new name
// must follow the enum's order.
constexpr const wchar_t* kNames[] = {L"do_nothing", L"ask", L"autorename", L"autorealloc", L"get_external"};
} // namespace

int CImportMergeRules::ActionFromName(const std::wstring& name)
{
    for (int code = 0; code < int(std::size(kNames)); ++code)
        if (name == kNames[code])
            return code;
    return Ask;
}

std::wstring CImportMergeRules::ActionName(int action)
{
    return action >= 0 && action < int(std::size(kNames)) ? kNames[action] : L"";
}

void CImportMergeRules::Load()
{
    Load(qe::Profile::Application());
}

void CImportMergeRules::Load(qe::Profile& profile)
{
    enabled = int(profile.GetInt(kSection, L"enabled", 0));
    diffTypeObjExists = ActionFromName(profile.GetString(kSection, L"diff_type_obj_exists", L"ask"));
    variableOverlaps = ActionFromName(profile.GetString(kSection, L"variable_overlaps", L"ask"));
    variableExists = ActionFromName(profile.GetString(kSection, L"variable_exists", L"ask"));
    otherPlcObjExists = ActionFromName(profile.GetString(kSection, L"other_plc_obj_exists", L"ask"));
    // A missing entry means do_nothing here, yet an unknown word still becomes Ask through
    // ActionFromName.
    pastedMappedVar = ActionFromName(profile.GetString(kSection, L"pasted_mapped_var", L"do_nothing"));
}
