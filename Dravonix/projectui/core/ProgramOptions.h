#pragma once
// The program options (File > Options) without their windows: the "General" page's values in section "Settings"
// of the application profile, and the "Merge" page's import merge rules in section "Import merge".
#include <array>
#include <string>
#include <vector>

namespace qe {
class Profile;
}

namespace prgopt {

// The font sizes both size combos offer, in points, in their order.
inline constexpr std::array<int, 11> kFontSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24};

// The General page's values as the page holds them (sizes in points, the two numbers as typed).
struct CGeneralValues {
    bool autosave = true;              // "EnableAutosave"
    std::wstring autosaveTime = L"1";  // "AutosaveTime", minutes
    std::wstring maxPrevious = L"10";  // "MaxPreviousVersions"
    bool useLastPort = true;           // "UseLastPort"
    bool tooltip = true;               // "EnableTooltip"
    bool autoDeclare = false;          // "AutoDeclarationOfVars"
    std::wstring toolFont;             // "ToolFontName", empty: the system font
    int toolSize = 8;                  // "ToolFontDim" / 10
    std::wstring outFont = L"Courier"; // "OutWFontName"
    int outSize = 10;                  // "OutWFontDim" / 10
};

CGeneralValues LoadGeneral(qe::Profile& profile);
// Writes the keys in the page's order: the interval as a number (0 when it is none), the sizes × 10, the number
// of previous versions as typed.
void StoreGeneral(qe::Profile& profile, const CGeneralValues& values);
// The size item showing `points`; -1 when no item has it (the combo then shows the first item while the page
// keeps the stored size).
int SizeItem(int points);
// The face of `faces` equal to `name` ignoring case; -1 when none.
int FaceItem(const std::vector<std::wstring>& faces, const std::wstring& name);
// A decimal number as the interval is stored: leading blanks and sign allowed, anything else ends it; no digits
// give 0.
long NumberOf(const std::wstring& text);
// Whether the colour-theme combo offers "Dark": the customisation text, in lower case, is "true".
bool DarkThemeOffered(const std::wstring& customisation);

// ---- the Merge page

// One combo of the page, in the order shown: its profile key, caption and the action codes it offers.
struct CMergeCombo {
    const wchar_t* key;
    const wchar_t* caption;
    std::vector<int> choices;
};
const std::array<CMergeCombo, 5>& MergeCombos();
// The text of an action code ("Take from library" ...); the code of a text, 4 ("Take from library") for any
// other text.
std::wstring ActionText(int action);
int ActionOfText(const std::wstring& text);

struct CMergeValues {
    bool enabled = false;
    std::array<int, 5> actions{}; // per combo of MergeCombos()
};
CMergeValues LoadMerge(qe::Profile& profile);
// Writes the five action names ("diff_type_obj_exists", "variable_exists", "other_plc_obj_exists",
// "variable_overlaps", "pasted_mapped_var"), then "enabled".
void StoreMerge(qe::Profile& profile, const CMergeValues& values);

} // namespace prgopt
