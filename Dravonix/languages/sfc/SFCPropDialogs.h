#pragma once
// The logic of the SFC editor's four dialogs without a toolkit (namespace sfcdlg): the step properties (name,
// comment, P and N codes), the transition properties (condition kind and text, visibility), the jump target
// and the type of a new action or transition code. The windows (Dravonix/languages/gui/SFCDialogs.h) show
// these models and forward their controls; every check and every write to the chart happens here.
//
// A check answers the number of the message to show (a string resource, shown translated with the stop icon;
// the dialog then stays open) or 0; a missing object the caller had to give is a program error and answers
// kProgramError (the dialog stays, without a message). Nothing is written to the chart before every check
// passed.
#include <string>
#include <vector>

class CPlcObjList;
class CPlcProgram;
class CSFCDocIntf;
class CSFCGraphAction;
class CSFCGraphJump;
class CSFCGraphTransition;
class CSFCTransitionCode;

namespace qe {
class Profile;
}

namespace sfcdlg {

namespace str {
inline constexpr unsigned kCommentsInExpression = 252;    // "Comments in expressions are not allowed"
inline constexpr unsigned kAssignmentsInExpression = 308; // "Assignments in expressions are not allowed"
inline constexpr unsigned kInvalidName = 1759;            // "Invalid name"
inline constexpr unsigned kNoCode = 1760;                 // "[No code]"
inline constexpr unsigned kBlockNameUsed = 1764;          // "Block name already used"
inline constexpr unsigned kInvalidCharacters = 1786;      // "The name contains invalid characters"
inline constexpr unsigned kNameUsed = 1787;               // "The block name is already used"
inline constexpr unsigned kSameAsElement = 1788;          // "Another SFC element has the same name"
} // namespace str

inline constexpr int kProgramError = -1;

// The string resource translated through the dictionary.
std::wstring Text(unsigned id);

// A code list of a dialog: "[No code]" first, then the names of the code objects (empty names left out) in
// alphabetical order, letter case ignored as a sorted list does; the selection is the item equal to the
// current name (the first such), 0 when there is none.
struct CodeList {
    std::vector<std::wstring> items;
    int selection = 0;
};
CodeList BuildCodeList(const CPlcObjList* codes, const std::wstring& current);
// Texts in the order of a sorted list box.
void SortLikeAList(std::vector<std::wstring>& texts);

// --- the step dialog (1346) ---
class CStepProps {
public:
    CStepProps(CSFCGraphAction* step, CSFCDocIntf* doc) : m_step(step), m_doc(doc) {}
    // Fills the members from the step; false (program error) without step or document.
    bool Load();
    // Checks the members and, when they pass, writes them to the step: 0, a message or kProgramError.
    int Apply();

    CodeList codes;  // the items of both lists
    int pCode = 0;   // "Code P" selection
    int nCode = 0;   // "Code N" selection
    std::wstring name;
    std::wstring comment;

private:
    CSFCGraphAction* m_step;
    CSFCDocIntf* m_doc;
};

// --- the transition dialog (910) ---
// Controls by the condition kind they choose.
struct TransitionControls {
    bool trueRadio = false, falseRadio = false, variableRadio = false, expressionRadio = false, codeRadio = false;
    bool variableEdit = false, browse = false, expressionEdit = false, list = false, visible = false;
};

class CTransitionProps {
public:
    // code: the condition the dialog edits (the transition's current condition, else its first).
    CTransitionProps(CSFCGraphTransition* transition, CSFCTransitionCode* code, CSFCDocIntf* doc)
        : m_transition(transition), m_code(code), m_doc(doc)
    {}
    // The condition the view hands the dialog: the current one, else the first; null without conditions.
    static CSFCTransitionCode* EditedCondition(CSFCGraphTransition* transition);
    // Fills the members and the controls' states; expressions are offered only in a single-file XML project.
    // False (program error) without transition, condition or document.
    bool Load(bool xmlProject);
    // The radio handlers (kinds 1-5): the kind, the condition text and the enabled controls; the radio
    // becomes the checked one.
    void ChooseKind(int kind);
    // A selection in the code list ("[No code]" chooses "True").
    void ChooseCode(int index);
    // Checks the members and, when they pass, writes the condition: 0, a message or kProgramError.
    int Apply();

    TransitionControls enabled;
    int checked = 1; // the checked radio's kind
    int kind = 1;
    std::wstring conditionText;
    std::wstring variable;
    std::wstring expression;
    CodeList codes;
    bool visible = false;

private:
    CSFCGraphTransition* m_transition;
    CSFCTransitionCode* m_code;
    CSFCDocIntf* m_doc;
};

// --- the jump dialog (914) ---
class CJumpProps {
public:
    CJumpProps(CSFCGraphJump* jump, CSFCDocIntf* doc) : m_jump(jump), m_doc(doc) {}
    // The names of the steps of the jump's network in list order, and the first that begins with the jump's
    // target, letter case ignored (-1: none). False (program error) without jump or document.
    bool Load();
    // The selected step becomes the target (none: unchanged). False (program error) without jump.
    bool Apply();

    std::vector<std::wstring> steps;
    int selection = -1;

private:
    CSFCGraphJump* m_jump;
    CSFCDocIntf* m_doc;
};

// --- the code type dialog (907) ---
// Language codes of the model: 0 IL, 1 FBD, 2 LD, 3 ST, 4 SFC, 5 LD2, 7 none chosen.
inline constexpr int kLanguageNone = 7;
// The languages in the order of "Settings"/"LastSFCLanguage": ST, IL, FBD, LD, SFC.
int LanguageOfIndex(int index);
int IndexOfLanguage(int language);

class CCodeType {
public:
    CCodeType(CPlcProgram* code, CSFCDocIntf* doc) : m_code(code), m_doc(doc) {}
    // The remembered language (ST for an unknown value or for SFC when it is not allowed).
    void Load(qe::Profile& profile);
    // A radio: its language becomes the chosen one.
    void Choose(int language);
    // Writes the remembered choice, then checks the name; with the name accepted the code object takes
    // language and name. 0 or a message.
    int Apply(qe::Profile& profile);
    // The code object goes back to no language (the document then discards it).
    void Cancel();

    bool sfcAllowed = true;  // cleared for a transition code
    bool ldMeansLd2 = false; // the project's "Use new LD editor"
    int checked = 3;         // the checked radio's language
    int language = 3;
    std::wstring name;

private:
    CPlcProgram* m_code;
    CSFCDocIntf* m_doc;
};

} // namespace sfcdlg
