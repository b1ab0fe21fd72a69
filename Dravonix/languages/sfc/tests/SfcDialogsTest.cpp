// The checks and writes of the SFC dialogs without windows: step names against the POU and the chart, the code
// lists with "[No code]" first, comments without double quotes, the transition's condition kinds and their
// refusals, the jump list's selection, and the code type dialog's remembered language (read back by Python's
// configparser) with its name checks and its Cancel.
#include <gtest/gtest.h>

#include "Dravonix/languages/sfc/SFCPropDialogs.h"
#include "Dravonix/languages/sfc/tests/SfcDocDouble.h"
#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeBase/Utf8.h"
#include "QeTest/RunCommand.h"

using namespace sfctest;
using namespace sfcdlg;

namespace {
// A fresh engine with the fixture chart open and a document double on it. The engine sits in the
// base, so it exists before doc takes its reference. S and T find a step by name and a transition
// by number; the cast gives null for a block of another kind.
struct Chart : Engine {
    DocDouble doc{engine};
    Chart() { EXPECT_TRUE(engine.OpenBody(FixtureBody(false), nullptr)); }
    CSFCGraphAction* S(const std::wstring& name) { return dynamic_cast<CSFCGraphAction*>(Block(L"ACT:" + name)); }
    CSFCGraphTransition* T(int number) { return dynamic_cast<CSFCGraphTransition*>(Block(L"TR:" + std::to_wstring(number))); }
};

// The profile value as another program reads the file.
std::string StoredLanguage(const std::filesystem::path& ini)
{
    // Another process reads the file, so this proves what is on disk and not just what the Profile
    // object remembers. Error output is merged into the result, so a missing key or file shows up
    // in the failed comparison.
    std::string out = RunCommand(Python() + " -c \"import configparser,sys; c=configparser.ConfigParser(); "
                                            "c.read(sys.argv[1]); print(c['Settings']['LastSFCLanguage'])\" '" +
                                 ini.string() + "' 2>&1");
    // Python's print ends the value with a line break, which would spoil the comparison.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}
} // namespace

TEST(SfcStepDialog, NamesAreCheckedAgainstThePouAndTheOtherSteps)
{
    struct Case {
        const wchar_t* name;
        int message;
    };
    // "A" and "Init" belong to other steps of the chart and are refused, but "Fill" is the edited
    // step's own name and has to pass, or a dialog closed without a rename would fail. "1st" and
    // "Fill Up" break the rules for identifiers.
    for (const Case& k : {Case{L"Conveyor", 1788}, Case{L"A", 1787}, Case{L"Init", 1787}, Case{L"Fill", 0},
                          Case{L"1st", 1786}, Case{L"Fill Up", 1786}, Case{L"Filler", 0}}) {
        // An accepted rename changes the chart, so every case starts from a new one.
        Chart c;
        CStepProps props(c.S(L"Fill"), &c.doc);
        ASSERT_TRUE(props.Load());
        props.name = k.name;
        props.comment = L"changed";
        EXPECT_EQ(props.Apply(), k.message) << WideToUtf8String(k.name);
        // The lookup is itself a check: after a refusal the step must still answer to "Fill",
        // after success to the new name, for example "Filler".
        CSFCGraphAction* step = c.S(k.message ? L"Fill" : k.name);
        ASSERT_TRUE(step) << WideToUtf8String(k.name);
        // The comment was changed together with the name, so an empty one after a refused name
        // shows that Apply stopped before its first write.
        EXPECT_EQ(step->GetComment(), k.message ? L"" : L"changed") << "nothing written before the checks pass";
    }
    CStepProps missing(nullptr, nullptr);
    EXPECT_FALSE(missing.Load());
    EXPECT_EQ(missing.Apply(), kProgramError);
}

TEST(SfcStepDialog, CodeListsCommentAndCodes)
{
    Chart c;
    CSFCGraphAction* init = c.S(L"Init");
    CStepProps props(init, &c.doc);
    ASSERT_TRUE(props.Load());
    EXPECT_EQ(props.codes.items,
              (std::vector<std::wstring>{L"[No code]", L"FillAct", L"InitAct", L"InitPulse"}));
    // Both selections index the shared list above: 2 is InitAct for N and 3 is InitPulse for P.
    EXPECT_EQ(props.nCode, 2);
    EXPECT_EQ(props.pCode, 3);
    EXPECT_EQ(props.name, L"Init");
    EXPECT_EQ(props.comment, L"Start here");
    // "[No code]" for N clears the code and its flag; a P code chosen sets both; quotes leave the comment.
    props.nCode = 0;
    props.pCode = 1;
    props.comment = L"Start \"here\" now";
    ASSERT_EQ(props.Apply(), 0);
    EXPECT_EQ(init->GetCode(), L"");
    EXPECT_FALSE(init->HasCode());
    EXPECT_EQ(init->GetPCodeName(), L"FillAct");
    EXPECT_TRUE(init->HasPCode());
    EXPECT_EQ(init->GetComment(), L"Start here now");
    // A name not in the list selects "[No code]"; the list sorts without regard to case.
    CPlcObjList codes;
    // The names go in unsorted and one is empty. A plain character comparison would put "beta"
    // last, after "Gamma", because capitals come before small letters.
    Code(codes, L"beta", false, 3, L"");
    Code(codes, L"Alpha", false, 3, L"");
    Code(codes, L"", false, 3, L"");
    Code(codes, L"Gamma", false, 3, L"");
    // Only the order ignores case. The selection needs an exact match, so "gamma" does not find
    // "Gamma" and falls back to entry 0.
    EXPECT_EQ(BuildCodeList(&codes, L"gamma").selection, 0);
    EXPECT_EQ(BuildCodeList(&codes, L"beta").items,
              (std::vector<std::wstring>{L"[No code]", L"Alpha", L"beta", L"Gamma"}));
    EXPECT_EQ(BuildCodeList(&codes, L"beta").selection, 2);
    EXPECT_EQ(BuildCodeList(nullptr, L"x").items, std::vector<std::wstring>{L"[No code]"});
}

TEST(SfcTransitionDialog, ControlsFollowTheConditionKind)
{
    Chart c;
    CSFCGraphTransition* simple = c.T(1);
    CTransitionProps props(simple, CTransitionProps::EditedCondition(simple), &c.doc);
    ASSERT_TRUE(props.Load(false));
    EXPECT_EQ(props.checked, 1);
    EXPECT_FALSE(props.enabled.expressionRadio) << "expressions only in a single-file XML project";
    EXPECT_FALSE(props.enabled.visible) << "Visible only for an alternative convergence";
    EXPECT_FALSE(props.enabled.list || props.enabled.variableEdit || props.enabled.expressionEdit);
    // The same model is loaded a second time, so Load has to set the control states anew; only the
    // project kind differs between the two calls.
    ASSERT_TRUE(props.Load(true));
    EXPECT_TRUE(props.enabled.expressionRadio);
    // The convergence's first condition is code Cond1: the list shows it, "Visible" is offered.
    CSFCGraphTransition* convergence = c.T(3);
    CTransitionProps code(convergence, convergence->GetCondition(0), &c.doc);
    ASSERT_TRUE(code.Load(false));
    EXPECT_EQ(code.checked, 5);
    EXPECT_EQ(code.codes.items, (std::vector<std::wstring>{L"[No code]", L"Cond1"}));
    EXPECT_EQ(code.codes.selection, 1);
    EXPECT_EQ(code.conditionText, L"Cond1");
    EXPECT_TRUE(code.enabled.list && code.enabled.visible);
    // A variable condition: its name in the variable edit.
    CSFCGraphTransition* divergence = c.T(2);
    CTransitionProps variable(divergence, divergence->GetCondition(1), &c.doc);
    ASSERT_TRUE(variable.Load(false));
    EXPECT_EQ(variable.checked, 3);
    EXPECT_EQ(variable.variable, L"Go");
    EXPECT_TRUE(variable.enabled.variableEdit && variable.enabled.browse);
    EXPECT_FALSE(variable.enabled.visible || variable.enabled.list);
    // A missing condition alone is enough for a program error, even with transition and document
    // given.
    CTransitionProps missing(simple, nullptr, &c.doc);
    EXPECT_FALSE(missing.Load(false));
}

TEST(SfcTransitionDialog, ConditionsStoredOrRefused)
{
    struct Case {
        const char* what;
        int kind;          // radio chosen
        int code;          // list selection after it (-1: untouched)
        const wchar_t* entry;
        int message;
        int storedKind;
        const wchar_t* storedText;
    };
    // Transition 1 starts as kind 1 with the text TRUE, so refused rows expect just that. "a := (*
    // b" breaks two rules and must give 252, which fixes the order: comments are looked for before
    // assignments. An empty expression and a code left on "[No code]" are not errors; they are
    // stored as TRUE. An empty variable is refused.
    const Case cases[] = {
        {"empty variable", 3, -1, L"", 1759, 1, L"TRUE"},
        {"variable", 3, -1, L"Level", 0, 3, L"Level"},
        {"member variable", 3, -1, L"fb.Done", 0, 3, L"fb.Done"},
        {"assignment", 4, -1, L"a := b", 308, 1, L"TRUE"},
        {"comment", 4, -1, L"a > (* x *) b", 252, 1, L"TRUE"},
        {"comment end", 4, -1, L"a *) b", 252, 1, L"TRUE"},
        {"comment before assignment", 4, -1, L"a := (* b", 252, 1, L"TRUE"},
        {"expression", 4, -1, L"a > b", 0, 4, L"a > b"},
        {"empty expression", 4, -1, L"", 0, 1, L"TRUE"},
        {"code left on [No code]", 5, -1, L"", 0, 1, L"TRUE"},
        {"code chosen", 5, 1, L"", 0, 5, L"Cond1"},
        {"code chosen then [No code]", 5, 0, L"", 0, 1, L"TRUE"},
        {"false", 2, -1, L"", 0, 2, L"FALSE"},
    };
    for (const Case& k : cases) {
        Chart c;
        CSFCGraphTransition* t = c.T(1);
        CSFCTransitionCode* condition = CTransitionProps::EditedCondition(t);
        CTransitionProps props(t, condition, &c.doc);
        ASSERT_TRUE(props.Load(true));
        props.ChooseKind(k.kind);
        // Code -1 leaves the list as ChooseKind set it. Code 0 first picks Cond1 and then takes it
        // back, which must also move the checked radio from 5 to 1.
        if (k.code == 1)
            props.ChooseCode(1);
        else if (k.code == 0) {
            props.ChooseCode(1);
            props.ChooseCode(0);
            EXPECT_EQ(props.checked, 1) << k.what;
        }
        // Only the edit that belongs to the chosen kind gets the entry; the other stays empty.
        props.variable = k.kind == 3 ? k.entry : L"";
        props.expression = k.kind == 4 ? k.entry : L"";
        props.visible = false;
        EXPECT_EQ(props.Apply(), k.message) << k.what;
        EXPECT_EQ(condition->m_kind, k.storedKind) << k.what;
        EXPECT_EQ(condition->GetConditionText(), k.storedText) << k.what;
        // The condition starts out visible and the dialog asks for false. The flag therefore stays
        // true exactly when Apply refused and wrote nothing.
        EXPECT_EQ(condition->m_visible, k.message != 0) << k.what << ": the flag is written with the rest";
    }
}

TEST(SfcJumpDialog, StepsSortedAndTheTargetFoundByItsBeginning)
{
    struct Case {
        const wchar_t* target;
        int selection;
    };
    // The sorted list runs from A at 0 to Fill at 5 and Init at 6. "f" and "FIL" both begin Fill
    // when case is ignored, "zz" begins no name, and an empty target begins every name, so the
    // first entry wins.
    for (const Case& k : {Case{L"Init", 6}, Case{L"f", 5}, Case{L"FIL", 5}, Case{L"zz", -1}, Case{L"", 0}}) {
        Chart c;
        auto* jump = dynamic_cast<CSFCGraphJump*>(c.Block(L"J:1"));
        jump->SetName(k.target);
        CJumpProps props(jump, &c.doc);
        ASSERT_TRUE(props.Load());
        EXPECT_EQ(props.steps, (std::vector<std::wstring>{L"A", L"B", L"C", L"D", L"E", L"Fill", L"Init"}));
        EXPECT_EQ(props.selection, k.selection) << WideToUtf8String(k.target);
        ASSERT_TRUE(props.Apply());
        // Apply writes the full name of the selected step, so "f" turns into "Fill" and an empty
        // target into "A". With no selection it still succeeds and "zz" stays.
        EXPECT_EQ(jump->GetName(), k.selection < 0 ? std::wstring(k.target) : props.steps[std::size_t(k.selection)]);
    }
    CJumpProps missing(nullptr, nullptr);
    EXPECT_FALSE(missing.Load());
    EXPECT_FALSE(missing.Apply());
}

TEST(SfcCodeTypeDialog, RememberedLanguageAndNameChecks)
{
    Chart c;
    qe::Profile& profile = c.profile;
    struct Opening {
        const wchar_t* stored;
        bool sfcAllowed;
        int language;
    };
    // The stored value is an index into ST, IL, FBD, LD, SFC, not a language code: "1" is IL with
    // code 0 and "3" is LD with code 2. "4" is SFC, replaced by ST (code 3) where SFC is not
    // allowed; "9" and "-1" lie outside the list and also give ST.
    for (const Opening& k : {Opening{L"4", false, 3}, Opening{L"4", true, 4}, Opening{L"9", true, 3},
                             Opening{L"-1", true, 3}, Opening{L"1", true, 0}, Opening{L"3", false, 2}}) {
        profile.WriteString(L"Settings", L"LastSFCLanguage", k.stored);
        CCodeType type(nullptr, &c.doc);
        type.sfcAllowed = k.sfcAllowed;
        type.Load(profile);
        EXPECT_EQ(type.language, k.language) << WideToUtf8String(k.stored) << " sfc " << k.sfcAllowed;
        EXPECT_EQ(type.checked, k.language);
    }
    // OK writes the checked radio's index first, also when the name is then refused.
    CPlcProgram* code = CPlcSFCCode::NewCodeObject(nullptr, L"", false, kLanguageNone);
    CCodeType type(code, &c.doc);
    type.Load(profile);
    type.Choose(0);
    type.name = L"1st";
    EXPECT_EQ(type.Apply(profile), 1759);
    // IL was chosen by its code 0 but is stored as its index 1.
    EXPECT_EQ(StoredLanguage(profile.File()), "1");
    EXPECT_EQ(code->GetLanguage(), kLanguageNone);
    struct Name {
        const wchar_t* name;
        int message;
    };
    // FillAct is an action's code and Cond1 a transition's; both share one message with the other
    // names. Refusals leave the code object alone, so one model serves all four.
    for (const Name& k : {Name{L"Conveyor", 1788}, Name{L"FillAct", 1788}, Name{L"Cond1", 1788}, Name{L"Level", 1788}}) {
        type.name = k.name;
        EXPECT_EQ(type.Apply(profile), k.message) << WideToUtf8String(k.name);
    }
    // LD with the new LD editor is LD2; the index stays LD's.
    type.ldMeansLd2 = true;
    type.Choose(2);
    type.name = L"Pulse";
    EXPECT_EQ(type.Apply(profile), 0);
    // Choosing code 2 puts 5 into the code object, while the profile gets 3, the place of LD in
    // the index order.
    EXPECT_EQ(code->GetLanguage(), 5);
    EXPECT_EQ(code->GetName(), L"Pulse");
    EXPECT_EQ(StoredLanguage(profile.File()), "3");
    // The test owns this object, since no chart took it over. The model still holds the pointer
    // and must not be used after this.
    delete code;
}

TEST(SfcCodeTypeDialog, DocumentAnswersBecomeMessagesAndCancelAddsNoCode)
{
    // Fixes the document's answer, so each one can be tried without a chart that provokes it. The
    // override also checks that the dialog asks for the POU's own name to be refused.
    struct Forced : DocDouble {
        using DocDouble::DocDouble;
        int answer = 0;
        int CheckCodeName(const std::wstring&, bool refusePouName) override
        {
            EXPECT_TRUE(refusePouName);
            return answer;
        }
    };
    Chart c;
    Forced doc(c.engine);
    // The answers 1 and 2 have messages of their own; -1 and 3 both end in 1764, and 0 accepts the
    // name.
    for (auto [answer, message] : {std::pair{1, 1788}, {2, 1786}, {-1, 1764}, {3, 1764}, {0, 0}}) {
        doc.answer = answer;
        CCodeType type(nullptr, &doc);
        type.Load(c.profile);
        type.name = L"Fresh";
        EXPECT_EQ(type.Apply(c.profile), message) << answer;
    }
    const std::size_t before = c.engine.GetActions().GetCount();
    // NewAction hands the callback a new code object and looks at its language afterwards. Cancel
    // leaves kLanguageNone there, so null comes back and the list of actions does not grow,
    // although a name had been entered.
    EXPECT_EQ(c.doc.NewAction([&](CPlcProgram* code) {
        CCodeType type(code, &c.doc);
        type.Load(c.profile);
        type.name = L"Fresh";
        type.Cancel();
        EXPECT_EQ(code->GetLanguage(), kLanguageNone);
    }),
              nullptr);
    EXPECT_EQ(c.engine.GetActions().GetCount(), before);
    CPlcProgram* added = c.doc.NewAction([&](CPlcProgram* code) {
        CCodeType type(code, &c.doc);
        type.Load(c.profile);
        // The explicit choice replaces whatever language Load remembered from the profile, so the
        // expected 1 does not depend on earlier steps.
        type.Choose(1);
        type.name = L"Fresh";
        EXPECT_EQ(type.Apply(c.profile), 0);
    });
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetLanguage(), 1);
    EXPECT_EQ(c.engine.GetActions().GetCount(), before + 1);
}
