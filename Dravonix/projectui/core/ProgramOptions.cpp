/*
 * Moves the values of the option pages between the application profile and plain structs,
 * converting units and text on the way, so that a page only has to load a struct, edit it and
 * store it back. Font sizes are tenths of a point in the profile and whole points in the struct;
 * merge rules are written as action names and held as codes. The table from MergeCombos fixes the
 * index order that LoadMerge, StoreMerge and CMergeValues share. Apart from that constant table
 * nothing is kept between calls.
 */
#include "Dravonix/projectui/core/ProgramOptions.h"

#include <algorithm>
#include <cwctype>

#include "Dravonix/tree/core/ImportMergeRules.h"
#include "os/Profile.h"

namespace prgopt {
namespace {
constexpr const wchar_t* kSettings = L"Settings";
constexpr const wchar_t* kMerge = L"Import merge";

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The clamp comes before the cast so that a stored value of any size fits an int. The division
// drops the fraction: 85 tenths give 8, and 250000 is held to 100000 and gives 10000.
int Points(std::int64_t tenths)
{
    return static_cast<int>(std::clamp<std::int64_t>(tenths, -100000, 100000) / 10);
}
} // namespace

CGeneralValues LoadGeneral(qe::Profile& profile)
{
    // The fallbacks below equal the member initialisers of CGeneralValues, so an empty profile
    // gives the same page as a fresh struct; change both together.
    CGeneralValues values;
    values.autosave = profile.GetInt(kSettings, L"EnableAutosave", 1) != 0;
    values.autosaveTime = std::to_wstring(profile.GetInt(kSettings, L"AutosaveTime", 1));
    values.maxPrevious = std::to_wstring(profile.GetInt(kSettings, L"MaxPreviousVersions", 10));
    values.useLastPort = profile.GetInt(kSettings, L"UseLastPort", 1) != 0;
    values.tooltip = profile.GetInt(kSettings, L"EnableTooltip", 1) != 0;
    values.autoDeclare = profile.GetInt(kSettings, L"AutoDeclarationOfVars", 0) != 0;
    values.toolFont = profile.GetString(kSettings, L"ToolFontName", L"");
    values.toolSize = Points(profile.GetInt(kSettings, L"ToolFontDim", 80));
    values.outFont = profile.GetString(kSettings, L"OutWFontName", L"Courier");
    values.outSize = Points(profile.GetInt(kSettings, L"OutWFontDim", 100));
    return values;
}

void StoreGeneral(qe::Profile& profile, const CGeneralValues& values)
{
    profile.WriteInt(kSettings, L"AutosaveTime", NumberOf(values.autosaveTime));
    profile.WriteInt(kSettings, L"EnableAutosave", values.autosave ? 1 : 0);
    profile.WriteString(kSettings, L"ToolFontName", values.toolFont);
    // Widened to 64 bits before the multiplication, so no int size can overflow it; 8 points are
    // written as 80.
    profile.WriteInt(kSettings, L"ToolFontDim", std::int64_t(values.toolSize) * 10);
    profile.WriteString(kSettings, L"OutWFontName", values.outFont);
    profile.WriteInt(kSettings, L"OutWFontDim", std::int64_t(values.outSize) * 10);
    profile.WriteInt(kSettings, L"UseLastPort", values.useLastPort ? 1 : 0);
    profile.WriteInt(kSettings, L"EnableTooltip", values.tooltip ? 1 : 0);
    profile.WriteString(kSettings, L"MaxPreviousVersions", values.maxPrevious);
    profile.WriteInt(kSettings, L"AutoDeclarationOfVars", values.autoDeclare ? 1 : 0);
}

int SizeItem(int points)
{
    const auto* found = std::find(kFontSizes.begin(), kFontSizes.end(), points);
    // The distance from the first element is the combo row: 12 points give 4, and 13, which is not
    // offered, gives -1.
    return found == kFontSizes.end() ? -1 : static_cast<int>(found - kFontSizes.begin());
}

int FaceItem(const std::vector<std::wstring>& faces, const std::wstring& name)
{
    // Lowered once outside the loop; with faces that differ only in case the first one wins.
    const std::wstring wanted = Lower(name);
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (Lower(faces[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

// Reads in three steps that share the index: blanks, one optional sign, digits. " -12min" gives
// -12, and "- 5" gives 0 because the blank after the sign ends the number.
long NumberOf(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Tested before the next digit is added, so the largest result is 1000000009, which still
        // fits a 32-bit long. "12345678901" stops after nine digits and gives 123456789.
        if (value > 100000000L) // far beyond any interval; keeps the number from overflowing
            break;
        value = value * 10 + (text[i] - L'0');
    }
    return negative ? -value : value;
}

bool DarkThemeOffered(const std::wstring& customisation)
{
    // Only case is ignored: "TRUE" matches, while "1" or "true" with a blank after it does not.
    return Lower(customisation) == L"true";
}

const std::array<CMergeCombo, 5>& MergeCombos()
{
    using R = CImportMergeRules;
    // A row's position is its index in CMergeValues::actions, so moving a row means changing
    // LoadMerge and the index list in StoreMerge too.
    static const std::array<CMergeCombo, 5> combos = {{
        {L"diff_type_obj_exists", L"Objects with different types", {R::DoNothing, R::AutoRename, R::Ask}},
        {L"other_plc_obj_exists", L"Object with same type (not variables)", {R::GetExternal, R::AutoRename, R::Ask}},
        {L"variable_exists", L"Variables", {R::GetExternal, R::AutoRename, R::Ask}},
        {L"variable_overlaps", L"Overlapped", {R::GetExternal, R::AutoRealloc, R::Ask}},
        {L"pasted_mapped_var", L"Copy/Paste mapped variable", {R::AutoRealloc, R::DoNothing}},
    }};
    return combos;
}

std::wstring ActionText(int action)
{
    switch (action) {
    case CImportMergeRules::DoNothing: return L"Do nothing";
    case CImportMergeRules::Ask: return L"Ask for action";
    case CImportMergeRules::AutoRename: return L"Automatic rename";
    case CImportMergeRules::AutoRealloc: return L"Automatic realloc";
    case CImportMergeRules::GetExternal: return L"Take from library";
    default: return L"";
    }
}

int ActionOfText(const std::wstring& text)
{
    // Searches ActionText itself, so the captions are written in one place. The loop relies on
    // DoNothing being the lowest code and GetExternal the highest; an action outside that range
    // would not be found.
    for (int action = CImportMergeRules::DoNothing; action <= CImportMergeRules::GetExternal; ++action)
        if (ActionText(action) == text)
            return action;
    return CImportMergeRules::GetExternal;
}

CMergeValues LoadMerge(qe::Profile& profile)
{
    CImportMergeRules rules;
    rules.Load(profile);
    CMergeValues values;
    values.enabled = rules.enabled == 1;
    // Must follow the row order of MergeCombos, where the other objects come before the variables,
    // unlike the order in which StoreMerge writes them.
    values.actions = {rules.diffTypeObjExists, rules.otherPlcObjExists, rules.variableExists, rules.variableOverlaps,
                      rules.pastedMappedVar};
    return values;
}

// Key and action are taken with the same index, so the write order can differ from the shown order
// without pairing a key with another row's action.
void StoreMerge(qe::Profile& profile, const CMergeValues& values)
{
    // The order the rules were always written in: types, variables, other objects, overlaps, pasted.
    for (std::size_t combo : {0u, 2u, 1u, 3u, 4u})
        profile.WriteString(kMerge, MergeCombos()[combo].key, CImportMergeRules::ActionName(values.actions[combo]));
    profile.WriteInt(kMerge, L"enabled", values.enabled ? 1 : 0);
}

} // namespace prgopt
