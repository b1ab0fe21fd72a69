/*
 * Moves the settings of steps, transitions, jumps and new code objects between the model and plain
 * fields that can be edited freely. Load fills the fields and the sorted name lists from the
 * object and its document, the Choose calls keep dependent fields in step, and Apply checks the
 * result before writing it to the object. Load has to run before Apply for steps, transitions and
 * jumps, because their selections are indexes into the lists it builds. Where Apply returns a
 * number, 0 means accepted, and a refusal is the string id that Text can turn into a message.
 */
#include "Dravonix/languages/sfc/SFCPropDialogs.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/languages/sfc/SFCDocIntf.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/GraphCode.h"
#include "os/Profile.h"

namespace sfcdlg {
namespace {
const qe::ResourceStringEntry kStrings[] = {
    {str::kCommentsInExpression, L"Comments in expressions are not allowed"},
    {str::kAssignmentsInExpression, L"Assignments in expressions are not allowed"},
    {str::kInvalidName, L"Invalid name"},
    {str::kNoCode, L"[No code]"},
    {str::kBlockNameUsed, L"Block name already used"},
    {str::kInvalidCharacters, L"The name contains invalid characters"},
    {str::kNameUsed, L"The block name is already used"},
    {str::kSameAsElement, L"Another SFC element has the same name"},
};
const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();

// The profile stores positions in this table, not language numbers, so reordering it would change
// what an already stored setting means.
constexpr int kLanguages[] = {3, 0, 1, 2, 4}; // by the remembered index: ST, IL, FBD, LD, SFC

std::wstring Folded(const std::wstring& text)
{
    std::wstring folded = text;
    for (wchar_t& c : folded)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return folded;
}
} // namespace

std::wstring Text(unsigned id)
{
    (void)kRegistered;
    return LoadTranslatedString(id);
}

void SortLikeAList(std::vector<std::wstring>& texts)
{
    // Names differing only in case compare equal when folded, so the raw text decides between
    // them: "ACT" comes before "act", and both before "Zed".
    std::stable_sort(texts.begin(), texts.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring fa = Folded(a), fb = Folded(b);
        return fa != fb ? fa < fb : a < b;
    });
}

// The selection counts the "[No code]" entry put in front afterwards, hence the + 1: with A, B, C
// and current B, the find gives 1 and the selection is 2. An empty name and one missing from the
// list both give 0. The match is case-sensitive, unlike the sort.
CodeList BuildCodeList(const CPlcObjList* codes, const std::wstring& current)
{
    CodeList list;
    if (codes)
        for (CPlcObject* code : *codes)
            if (code && !code->GetName().empty())
                list.items.push_back(code->GetName());
    SortLikeAList(list.items);
    const auto found = std::find(list.items.begin(), list.items.end(), current);
    list.selection = found == list.items.end() ? 0 : static_cast<int>(found - list.items.begin()) + 1;
    list.items.insert(list.items.begin(), Text(str::kNoCode));
    return list;
}

// --- step ---

bool CStepProps::Load()
{
    if (!m_step || !m_doc) {
        ProgramError("DlgSFCActionProp", __LINE__, L"step dialog without step or document");
        return false;
    }
    codes = BuildCodeList(m_doc->GetActions(), m_step->GetPCodeName());
    pCode = codes.selection;
    // Both selections index the one list kept in codes; this second list comes from the same
    // source and order, so its positions agree.
    nCode = BuildCodeList(m_doc->GetActions(), m_step->GetCode()).selection;
    name = m_step->GetName();
    comment = m_step->GetComment();
    return true;
}

// Every check comes before the first setter, so a refused name leaves the step as it was. Finding
// the step itself under the name is no conflict, which lets an unchanged name pass.
int CStepProps::Apply()
{
    if (!m_step || !m_doc) {
        ProgramError("DlgSFCActionProp", __LINE__, L"step dialog confirmed without step or document");
        return kProgramError;
    }
    if (!CPlcObject::CheckName(name))
        return static_cast<int>(str::kInvalidCharacters);
    if (name == m_doc->GetPouName())
        return static_cast<int>(str::kSameAsElement);
    if (CSFCGraphBlock* found = m_doc->FindElement(name); found && found != m_step)
        return static_cast<int>(str::kNameUsed);
    // Index 0 and indexes outside the list become an empty name, so the "[No code]" text is never
    // stored and the matching has-code flag is cleared.
    const auto chosen = [this](int index) {
        return index > 0 && index < static_cast<int>(codes.items.size()) ? codes.items[std::size_t(index)]
                                                                           : std::wstring();
    };
    m_step->SetName(name);
    m_step->SetComment(comment);
    const std::wstring n = chosen(nCode);
    m_step->SetHasCode(!n.empty());
    m_step->SetCode(n);
    const std::wstring p = chosen(pCode);
    m_step->SetHasPCode(!p.empty());
    m_step->SetPCodeName(p);
    return 0;
}

// --- transition ---

CSFCTransitionCode* CTransitionProps::EditedCondition(CSFCGraphTransition* transition)
{
    if (!transition)
        return nullptr;
    if (CSFCTransitionCode* current = transition->GetCurrentCondition())
        return current;
    return transition->GetCondition(0);
}

bool CTransitionProps::Load(bool xmlProject)
{
    if (!m_transition || !m_code || !m_doc) {
        ProgramError("DlgSFCBlockProp", __LINE__, L"transition dialog without transition, condition or document");
        return false;
    }
    enabled = {};
    enabled.trueRadio = enabled.falseRadio = enabled.variableRadio = enabled.codeRadio = enabled.list = true;
    enabled.expressionRadio = xmlProject;
    enabled.visible = m_transition->GetBranchKind() == 3;
    checked = 1;
    kind = m_code->m_kind;
    conditionText.clear();
    variable.clear();
    expression.clear();
    codes = BuildCodeList(m_doc->GetTransitions(), m_code->GetConditionText());
    if (codes.selection > 0)
        conditionText = codes.items[std::size_t(codes.selection)];
    // ChooseKind replaces conditionText but not variable or expression, so these keep the loaded
    // text. Kind 5 does not go through it, and the code name found in the list above stays in
    // place; a name not in the list leaves conditionText empty, which Apply turns into TRUE.
    switch (m_code->m_kind) {
    case 2:
        ChooseKind(2);
        break;
    case 3:
        variable = m_code->GetConditionText();
        ChooseKind(3);
        break;
    case 4:
        expression = m_code->GetConditionText();
        ChooseKind(4);
        break;
    case 5:
        checked = 5;
        break;
    default:
        if (m_code->m_kind < 5)
            ChooseKind(1);
        break;
    }
    visible = m_code->m_visible;
    return true;
}

// An empty conditionText is the signal for Apply to read the variable or expression instead, so
// kinds 3 and 4 must clear it. Kinds 1, 2 and 5 put their text there.
void CTransitionProps::ChooseKind(int chosen)
{
    if (chosen < 1 || chosen > 5)
        return;
    enabled.variableEdit = enabled.browse = chosen == 3;
    enabled.expressionEdit = chosen == 4;
    enabled.list = chosen == 5;
    switch (chosen) {
    case 1: conditionText = L"TRUE"; break;
    case 2: conditionText = L"FALSE"; break;
    case 5:
        if (codes.selection >= 0 && codes.selection < static_cast<int>(codes.items.size()))
            conditionText = codes.items[std::size_t(codes.selection)];
        break;
    default: conditionText.clear(); break;
    }
    kind = chosen;
    checked = chosen;
}

// Entry 0 falls back to the constant TRUE. Another entry only moves the selection, since Apply
// reads the name from the list again.
void CTransitionProps::ChooseCode(int index)
{
    codes.selection = index;
    if (index == 0) {
        conditionText.clear();
        ChooseKind(1);
    }
}

int CTransitionProps::Apply()
{
    if (!m_doc || !m_transition || !m_code) {
        ProgramError("DlgSFCBlockProp", __LINE__, L"transition dialog confirmed without document or condition");
        return kProgramError;
    }
    std::wstring text = conditionText;
    int newKind = kind;
    // A non-empty text outweighs the chosen kind. With kind 5 and entry 0 the text is "[No code]",
    // which matches no branch before the last, so the condition becomes TRUE with kind 1.
    if (!text.empty()) {
        if (text == L"TRUE")
            newKind = 1;
        else if (text == L"FALSE")
            newKind = 2;
        else if (codes.selection > 0 && codes.selection < static_cast<int>(codes.items.size())) {
            text = codes.items[std::size_t(codes.selection)];
            newKind = 5;
        } else {
            text = L"TRUE";
            newKind = 1;
        }
    } else {
        if (newKind == 3) {
            if (!CPlcObject::IsValidReferenceName(variable))
                return static_cast<int>(str::kInvalidName);
            text = variable;
        } else if (newKind == 4) {
            if (expression.find(L"(*") != std::wstring::npos || expression.find(L"*)") != std::wstring::npos)
                return static_cast<int>(str::kCommentsInExpression);
            if (expression.find(L":=") != std::wstring::npos)
                return static_cast<int>(str::kAssignmentsInExpression);
            text = expression;
        }
        // A condition is never stored empty: confirming kind 4 with no expression gives TRUE and
        // kind 1. The refusals above return before anything is written to m_code.
        if (text.empty()) {
            text = L"TRUE";
            newKind = 1;
        }
    }
    conditionText = text;
    kind = newKind;
    m_code->m_kind = kind;
    m_code->m_visible = visible;
    m_code->m_text = conditionText;
    return 0;
}

// --- jump ---

bool CJumpProps::Load()
{
    if (!m_jump || !m_doc) {
        ProgramError("DlgSFCJmpProp", __LINE__, L"jump dialog without jump or document");
        return false;
    }
    steps.clear();
    if (CGraphBlockList* blocks = m_doc->GetBlockList(m_jump->GetNetwork()))
        for (CGraphBlock* block : *blocks)
            if (block && block->GetType() == FBDOBJ_SFCACTION && !block->GetText().empty())
                steps.push_back(block->GetText());
    SortLikeAList(steps);
    selection = -1;
    // An exact name wins over longer ones because it sorts first: "step1" picks "Step1" before
    // "Step10". An empty jump name matches the first step, and no match leaves -1, with which
    // Apply keeps the jump's name.
    const std::wstring prefix = Folded(m_jump->GetName());
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (Folded(steps[i]).compare(0, prefix.size(), prefix) == 0) {
            selection = static_cast<int>(i);
            break;
        }
    return true;
}

bool CJumpProps::Apply()
{
    if (!m_jump) {
        ProgramError("DlgSFCJmpProp", __LINE__, L"jump dialog confirmed without jump");
        return false;
    }
    if (selection >= 0 && selection < static_cast<int>(steps.size()))
        m_jump->SetName(steps[std::size_t(selection)]);
    return true;
}

// --- code type ---

int LanguageOfIndex(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kLanguages)) ? kLanguages[index] : kLanguages[0];
}

// The inverse of LanguageOfIndex; a language outside the table, such as 5, gives index 0.
int IndexOfLanguage(int language)
{
    const auto at = std::find(std::begin(kLanguages), std::end(kLanguages), language);
    return at == std::end(kLanguages) ? 0 : static_cast<int>(at - std::begin(kLanguages));
}

void CCodeType::Load(qe::Profile& profile)
{
    const std::int64_t stored = profile.GetInt(L"Settings", L"LastSFCLanguage", 0);
    // The range is tested on the 64-bit value, before the cast could fold a huge number into a
    // valid index.
    language = LanguageOfIndex(stored >= 0 && stored <= 4 ? static_cast<int>(stored) : 0);
    if (!sfcAllowed && language == 4)
        language = 3;
    checked = language;
}

void CCodeType::Choose(int chosen)
{
    checked = language = chosen;
}

// The choice is remembered even if the name is then refused. It is taken from checked, which stays
// 2 when language becomes 5, so index 3 is stored and the next Load finds it again.
int CCodeType::Apply(qe::Profile& profile)
{
    profile.WriteInt(L"Settings", L"LastSFCLanguage", IndexOfLanguage(checked));
    if (language == 2 && ldMeansLd2)
        language = 5;
    if (!CPlcObject::CheckName(name))
        return static_cast<int>(str::kInvalidName);
    // Without a document only the spelling of the name is checked. The code object is changed
    // last, after both checks have passed.
    if (m_doc)
        switch (m_doc->CheckCodeName(name, true)) {
        case 0: break;
        case 1: return static_cast<int>(str::kSameAsElement);
        case 2: return static_cast<int>(str::kInvalidCharacters);
        default: return static_cast<int>(str::kBlockNameUsed);
        }
    if (m_code) {
        m_code->SetLanguage(language);
        m_code->SetName(name);
    }
    return 0;
}

// The code object is not deleted here; kLanguageNone is the only mark the cancel leaves on it.
void CCodeType::Cancel()
{
    if (m_code)
        m_code->SetLanguage(kLanguageNone);
}

} // namespace sfcdlg
