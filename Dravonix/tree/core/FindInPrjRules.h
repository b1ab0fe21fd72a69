#pragma once
// The rules behind the "Find in project" dialog, free of any window: the search expression made of the
// typed text, the recent texts and options kept in the profile (section "Search"), the locations, the
// search flags of the check boxes, the restriction lists, and the small "Go to line" and "New group name"
// dialogs' checks.
#include <cstdint>
#include <string>
#include <vector>

class CPrjManager;
class CPlcObject;
class CPlcObjList;
namespace qe {
class Profile;
}

namespace findprj {

// The search expression handed to the find, which always reads it as an ECMAScript regular expression:
// the text unchanged with regular expressions on; otherwise every metacharacter escaped so that the text
// is found literally.
std::wstring MakeSearchExpression(const std::wstring& text, bool regularExpression);

// One entry of the location combo: its text, the location value handed to the find.
struct Location {
    std::wstring text;
    int value = 0;
};
inline constexpr int kLocationPouList = 5, kLocationCurrentFolder = 6;
// The locations in position order; the seventh ("Current folder: <name>") only with a folder or group name.
std::vector<Location> Locations(const std::wstring& folderOrGroupName);

// The nine object filters and options, in the order of the check boxes.
struct Filters {
    bool programs = true, functionBlocks = true, functions = true, methods = true, macros = true,
         variables = true, userTypes = true, inDescription = true, inTypes = true;
};
std::uint32_t SearchFlagsOf(const Filters& filters);

// The options the profile keeps.
struct Options {
    bool matchCase = false, wholeWord = false, regex = false;
    std::wstring pouList;
};

inline constexpr int kRecentCount = 10;

class CFindHistory {
public:
    explicit CFindHistory(qe::Profile& profile) : m_profile(profile) {}
    // Reads the ten recent texts (empty ones included) and the options.
    void Load();
    // Puts an initial text (the word at the caret) at the front; with none, the first recent text is the
    // dialog's find text. Answers the find text to show.
    std::wstring Open(const std::wstring& initialText);
    // The recent texts to list in the combo: the non-empty ones, in order.
    std::vector<std::wstring> ComboTexts() const;
    // Stores a search: the text to the front without a copy, the ten texts and the options written. An
    // empty text writes nothing and answers false.
    bool Store(const std::wstring& text, const Options& options);
    const std::vector<std::wstring>& Recent() const { return m_recent; }
    Options& GetOptions() { return m_options; }

private:
    void ToFront(const std::wstring& text);
    qe::Profile& m_profile;
    std::vector<std::wstring> m_recent;
    Options m_options;
};

// The words of a "POUs list" text (split at spaces; empty words dropped).
std::vector<std::wstring> SplitPouList(const std::wstring& text);
// Restriction for "POUs list": every listed name that names a project object (variable groups and
// variables excepted, libraries not searched), each one put at the head of the list. Unknown names are
// skipped.
std::vector<CPlcObject*> PouListObjects(CPrjManager& manager, const std::wstring& pouListText);
// Restriction for "Current folder": the objects of the user folder (id >= 0) or the variables of the group.
std::vector<CPlcObject*> FolderObjects(CPrjManager& manager, int folderId, CPlcObject* variableGroup);
// Puts the objects into a list the find takes (the list does not own them).
void FillObjList(CPlcObjList& list, const std::vector<CPlcObject*>& objects);

// "Go to line": the leading decimal digits of the text, 0 when there are none.
int ParseGotoLine(const std::wstring& text);

// "New group name": 0 when the name may be taken; else the string id of the refusal: 1646 "Invalid name",
// 1571 "Name already exist." (a variable group of that name exists).
int CheckNewGroupName(CPrjManager* manager, const std::wstring& name);

} // namespace findprj
