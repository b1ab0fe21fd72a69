// The instance data of controls: for each case the instance's initialisation list (inline declaration mode)
// and its assignments (mode off), in the golden data/instances/controls.st, reviewed by hand against the
// value rules; the errors a case must raise; the limit words read back by Python's struct module.
//
// QE_UPDATE_GOLDENS=1 writes the golden anew; review every change by hand before committing it.
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton04.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeTest/RunCommand.h"
#include "QeTranslator/PlcVar.h"

using namespace gentest;

namespace {

// A page "Main" with the page variable Speed : INT, the project globals Tab : ARRAY[0..9] OF INT and i : INT.
struct MainPage : Project {
    // Set once by the constructor. The builders use it as the parent of the control and again as
    // the page they pass to the Generate...Data call.
    CPageCodeWnd* main;
    // Both switches are set before any control data exists, so one project serves one mode only.
    // Comparing the two modes takes two projects.
    explicit MainPage(bool initZero, bool inlineMode)
    {
        main = Page(L"Main");
        PageVar(L"Main", L"Speed", L"INT");
        // The STRING page variable that the edit and text box cases bind to.
        PageVar(L"Main", L"Text", L"STRING");
        // The empty page name fetches the module of the globals, so Tab and i are found outside
        // the page, while Speed and Text are filed under Main.
        procs.GetPagePLCModule(L"")->AddVar(new CPlcVar(L"Tab", L"ARRAY[0..9] OF INT"));
        procs.GetPagePLCModule(L"")->AddVar(new CPlcVar(L"i", L"INT"));
        Gen().SetInitZeroReq(initZero);
        Gen().SetInlineDeclarationMode(inlineMode);
    }
};

// Builds a control's data on the page: false when the builder failed.
using Builder = std::function<bool(MainPage&, CPageCodeObj*&)>;

// What the passes of one case leave behind. Each pass overwrites ok and errors, so they describe
// the last pass that ran, while list and assignments are each filled by their own pass.
struct Outcome {
    bool ok = false;
    std::wstring list;        // the initialisation list (inline mode on)
    std::wstring assignments; // the assignments (inline mode off)
    std::vector<std::string> errors;
};

// Runs the builder twice, list mode first, each time on a new project, so neither messages nor
// data carry over between the modes. A case that fails or leaves no data in the first pass returns
// at once with both texts empty; its errors are then those of that single pass, which is why a
// refused case expects one message and not two.
Outcome Build(bool initZero, const Builder& build)
{
    Outcome outcome;
    for (bool inlineMode : {true, false}) {
        MainPage p(initZero, inlineMode);
        CPageCodeObj* control = nullptr;
        outcome.ok = build(p, control);
        // Taken before the return below, so that a refused case still reports its messages.
        outcome.errors = p.Errors();
        // Builders set control before they call the generator, so it is filled even when the
        // generator refuses. The data may still be absent, hence the null check before it is read.
        const auto* data = control ? static_cast<const CPlcGeneratorData*>(control->GetCodeGenData()) : nullptr;
        if (!outcome.ok || !data)
            return outcome;
        if (inlineMode) {
            // The call below appends to the same string, so outcome.list can hold both the list
            // and some assignments. That is why checks on .list may look for text such as
            // "fbMainBox.pVar := ".
            outcome.list = data->GetInstanceName() + data->GetInitList() + L";\n";
            // Only what the list cannot hold is assigned.
            EXPECT_TRUE(p.Gen().GenerateControlInit(outcome.list, control));
        } else {
            // The same call in the other mode writes to a separate string, so list keeps the text
            // of the first pass.
            EXPECT_TRUE(p.Gen().GenerateControlInit(outcome.assignments, control));
        }
    }
    return outcome;
}

// Gives the control the fixed handle 7, since no case here calls AssignHandles. Buttons are
// created through p.Button and do not pass here; a button case that wants the handle sets it
// itself.
template <typename T> T* Add(MainPage& p, const std::wstring& name, int x = 0, int y = 0)
{
    T* control = p.Control<T>(p.main, name, x, y, 1);
    control->m_controlHandle = 7;
    return control;
}

// The name is the heading in the golden and also the key by which the tests below look a case up,
// so renaming a case means changing the golden and those lookups together.
struct Case {
    const char* name;
    bool initZero;
    Builder build;
};

// The order of the table is the order of the golden, so adding or moving a case changes that file.
// The builders only run later, in Build, so they must not refer to locals of this function; they
// capture by value.
std::vector<Case> Cases()
{
    auto checkBox = [](std::function<void(CPageCodeCheckBox*)> setUp) {
        return [setUp](MainPage& p, CPageCodeObj*& control) {
            auto* box = Add<CPageCodeCheckBox>(p, L"Box");
            // Colours and border are zeroed so that, at the origin, the case shows what happens to
            // zero fields: they are written with zero initialisation and left out without it.
            box->m_textColour = box->m_backColour = box->m_selTextColour = box->m_selBackColour = 0;
            box->m_borderColour = 0;
            box->m_borderWidth = 0;
            box->m_variable = L"Speed";
            // Runs after the defaults, so a case can replace any of them, as the Tab[i] case does
            // with m_variable.
            setUp(box);
            control = box;
            return p.Gen().GenerateCheckBoxData(L"fbMainBox", box, p.main);
        };
    };
    const Builder comboBox = [](MainPage& p, CPageCodeObj*& control) {
        // The version object is a local that lives until the return expression has been evaluated,
        // so the generator runs while it exists.
        ControlVersions versions;
        versions.ComboBox(2);
        auto* box = Add<CPageCodeComboBox>(p, L"Choice", 2, 2);
        box->m_variable = L"Speed";
        box->m_format = L"Nothing";
        control = box;
        return p.Gen().GenerateComboBoxData(L"fbMainChoice", box, p.main);
    };
    return {
        {"check box at the origin, zero initialisation", true, checkBox([](CPageCodeCheckBox*) {})},
        {"check box at the origin, no zero initialisation", false, checkBox([](CPageCodeCheckBox*) {})},
        {"check box on Tab[i]", false, checkBox([](CPageCodeCheckBox* b) { b->m_variable = L"Tab[i]"; })},
        {"check box on Tab[3]", false, checkBox([](CPageCodeCheckBox* b) { b->m_variable = L"Tab[3]"; })},
        {"check box visible by a variable that exists nowhere", false,
         checkBox([](CPageCodeCheckBox* b) { b->m_visible = L"Ghost"; })},
        {"check box on a variable that exists nowhere", false,
         checkBox([](CPageCodeCheckBox* b) { b->m_variable = L"Ghost"; })},
        {"static text visible by a variable that exists nowhere", false,
         [](MainPage& p, CPageCodeObj*& control) {
             auto* text = Add<CPageCodeString>(p, L"Label", 4, 4);
             text->m_text = L"Speed";
             text->m_visible = L"Ghost";
             control = text;
             return p.Gen().GenerateStaticData(L"fbMainLabel", text, p.main);
         }},
        {"static text version 1, right aligned, with an apostrophe", false,
         [](MainPage& p, CPageCodeObj*& control) {
             ControlVersions versions;
             versions.Static(1);
             auto* text = Add<CPageCodeString>(p, L"Label", 4, 4);
             // An apostrophe delimits a Structured Text string, so copied as it stands it would
             // end the literal after "It".
             text->m_text = L"It's";
             text->m_align = L"Right";
             text->m_visible = L"TRUE";
             text->m_numChars = 8;
             control = text;
             return p.Gen().GenerateStaticData(L"fbMainLabel", text, p.main);
         }},
        {"button version 4 selected on press", false,
         [](MainPage& p, CPageCodeObj*& control) {
             ControlVersions versions;
             versions.Button(4);
             CPageCodeButton* button = p.Button(p.main, L"Ok");
             button->m_controlHandle = 7;
             button->m_select = L"On press";
             // Together with "On press" this star is expected to come out as ?fbMainOk.pSelVar, a
             // field of the instance itself and not a variable of the project.
             button->m_press = L"*";
             button->m_text = L"OK";
             control = button;
             return p.Gen().GenerateButtonData(L"fbMainOk", button, p.main);
         }},
        {"button version 4 pressing a variable that exists nowhere", false,
         [](MainPage& p, CPageCodeObj*& control) {
             ControlVersions versions;
             versions.Button(4);
             CPageCodeButton* button = p.Button(p.main, L"Ok");
             button->m_press = L"Ghost";
             button->m_text = L"OK";
             control = button;
             return p.Gen().GenerateButtonData(L"fbMainOk", button, p.main);
         }},
        {"edit with ORDER 300 and VARMIN -5", true,
         [](MainPage& p, CPageCodeObj*& control) {
             ControlVersions versions;
             versions.Edit(1);
             auto* edit = Add<CPageCodeEdit>(p, L"Value", 8, 8);
             edit->m_variable = L"Speed";
             // Above 255, so the generator has to bound it: 300 becomes order:=255 in the list.
             edit->m_tabOrder = 300;
             edit->m_minimum = L"-5";
             // An empty maximum is accepted here, whereas the progress bar with an empty VARMAX
             // reports V2308.
             edit->m_maximum = L"";
             control = edit;
             // The result is kept in a variable because the bound is written back into m_tabOrder
             // during this call and can only be checked after it.
             const bool ok = p.Gen().GenerateEditData(L"fbMainValue", edit, p.main);
             EXPECT_EQ(edit->m_tabOrder, 255) << "the page model keeps the bound";
             return ok;
         }},
        {"edit on a STRING without minimum", false,
         [](MainPage& p, CPageCodeObj*& control) {
             ControlVersions versions;
             versions.Edit(1);
             auto* edit = Add<CPageCodeEdit>(p, L"Name", 8, 8);
             edit->m_variable = L"Text";
             control = edit;
             return p.Gen().GenerateEditData(L"fbMainName", edit, p.main);
         }},
        {"combo box version 2 without enumeration, zero initialisation", true, comboBox},
        {"combo box version 2 without enumeration", false, comboBox},
        {"text box without row numbers", false,
         [](MainPage& p, CPageCodeObj*& control) {
             auto* box = Add<CPageCodeTextBox>(p, L"Note", 2, 2);
             box->m_variable = L"Text";
             box->m_rowNumbers = L"No";
             box->m_style = L"Raised";
             control = box;
             return p.Gen().GenerateTextBoxData(L"fbMainNote", box, p.main);
         }},
        {"progress bar with VARMIN -5", false,
         [](MainPage& p, CPageCodeObj*& control) {
             auto* bar = Add<CPageCodeProgress>(p, L"Level", 2, 2);
             bar->m_variable = L"Speed";
             // A negative limit shows how the bar writes its minimum: as a 32-bit pattern, where
             // the edit writes a signed decimal.
             bar->m_minimum = L"-5";
             bar->m_maximum = L"100";
             control = bar;
             return p.Gen().GenerateProgressData(L"fbMainLevel", bar, p.main);
         }},
        {"progress bar with an empty VARMAX", false,
         [](MainPage& p, CPageCodeObj*& control) {
             auto* bar = Add<CPageCodeProgress>(p, L"Level", 2, 2);
             bar->m_variable = L"Speed";
             bar->m_maximum = L"";
             control = bar;
             return p.Gen().GenerateProgressData(L"fbMainLevel", bar, p.main);
         }},
        {"custom control", false,
         [](MainPage& p, CPageCodeObj*& control) {
             auto* custom = Add<CPageCodeCustomCtrl>(p, L"Gauge", 10, 20);
             custom->m_width = 30;
             custom->m_height = 40;
             control = custom;
             return p.Gen().GenerateCustomData(L"fbMainGauge", custom, p.main);
         }},
    };
}

} // namespace

// Joins all cases into one golden text. Each gets its name, a mark if refused, its messages, then
// the list followed by the assignments; a case refused in the first pass shows no generated text.
TEST(InstanceData, EveryCaseAsListAndAsAssignments)
{
    std::wstring text;
    for (const Case& c : Cases()) {
        const Outcome outcome = Build(c.initZero, c.build);
        // Widens the name one char at a time, which is right for ASCII names only. The messages
        // below are widened the same way.
        text += L"(* " + std::wstring(c.name, c.name + std::strlen(c.name)) + L" *)\n";
        if (!outcome.ok)
            text += L"(* refused *)\n";
        for (const std::string& error : outcome.errors)
            text += L"(* " + std::wstring(error.begin(), error.end()) + L" *)\n";
        text += outcome.list + outcome.assignments + L"\n";
    }
    ExpectGolden(text, "instances", "controls");
}

// Checks single rules on the same cases without going through the golden, so a rule that breaks
// still fails here after the golden has been written anew.
TEST(InstanceData, RulesAndErrors)
{
    const std::vector<Case> cases = Cases();
    // Finds the case by its exact name and builds it again on each call, so the results are
    // independent of each other.
    auto run = [&](const char* name) {
        for (const Case& c : cases)
            if (std::string(c.name) == name)
                return Build(c.initZero, c.build);
        // An unknown name must fail here: the empty outcome returned next would let every check
        // that some text is absent pass.
        ADD_FAILURE() << name;
        return Outcome();
    };
    // A plain substring search. The spacing tells the two forms apart: "x1:=" is a list entry,
    // ".y1 :=" an assignment.
    const auto has = [](const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; };

    // Page origin: corners and colours only with zero initialisation.
    EXPECT_TRUE(has(run("check box at the origin, zero initialisation").list, L"x1:=0, y1:=0"));
    const Outcome bare = run("check box at the origin, no zero initialisation");
    // Looks in both texts, since a zero field left out of the list could still turn up as an
    // assignment.
    EXPECT_FALSE(has(bare.list, L"x1:=") || has(bare.list, L"foreCol:=") || has(bare.assignments, L".y1 :="));
    EXPECT_TRUE(has(bare.list, L"pVar:=?Main_Speed"));
    // A variable index stands for the first element, a constant one stays; both are assigned.
    EXPECT_TRUE(has(run("check box on Tab[i]").list, L"fbMainBox.pVar := ?Tab[0];"));
    EXPECT_TRUE(has(run("check box on Tab[3]").list, L"fbMainBox.pVar := ?Tab[3];"));
    // A flag naming a variable that exists nowhere is refused at the control: 2308 on a check box (and on every
    // control with flags), 2345 on a static text; its "?" reference would stop the compiler.
    const Outcome ghost = run("check box visible by a variable that exists nowhere");
    EXPECT_FALSE(ghost.ok);
    EXPECT_EQ(ghost.errors, std::vector<std::string>{"V2308 Ghost"});
    EXPECT_EQ(run("button version 4 pressing a variable that exists nowhere").errors,
              std::vector<std::string>{"V2308 Ghost"});
    EXPECT_EQ(run("static text visible by a variable that exists nowhere").errors,
              std::vector<std::string>{"V2345 Ghost"});
    EXPECT_EQ(run("check box on a variable that exists nowhere").errors, std::vector<std::string>{"V2308 Ghost"});
    // The press variable of a button selected on press is its own selection input: always assigned.
    EXPECT_TRUE(has(run("button version 4 selected on press").list, L"fbMainOk.pPressVar := ?fbMainOk.pSelVar;"));
    const Outcome edit = run("edit with ORDER 300 and VARMIN -5");
    EXPECT_TRUE(has(edit.list, L"order:=255") && has(edit.list, L"pVarMin:=-5") &&
                has(edit.list, L"format:=16#00004008")); // minimum constant, right-aligned
    EXPECT_TRUE(has(run("combo box version 2 without enumeration, zero initialisation").list, L"enumId:=0"));
    EXPECT_FALSE(has(run("combo box version 2 without enumeration").list, L"enumId"));
    const Outcome box = run("text box without row numbers");
    // The style "Raised" is expected to add no style entry at all, while the absent row numbers
    // are written out as FALSE.
    EXPECT_TRUE(has(box.list, L"lineNr:=FALSE") && !has(box.list, L"style"));
    // The message carries no name after its number because the offending value is the empty
    // string.
    EXPECT_EQ(run("progress bar with an empty VARMAX").errors, std::vector<std::string>{"V2308"});
    const Outcome bar = run("progress bar with VARMIN -5");
    // 16#FFFFFFFB is 2^32 - 5, the two's complement of -5 in 32 bits.
    EXPECT_TRUE(has(bar.list, L"pMin:=16#FFFFFFFB") && has(bar.list, L"format:=16#0B")) << Narrow(bar.list);
    // The far corner is the last unit inside the control: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
    EXPECT_TRUE(has(run("custom control").list, L"x1:=10, y1:=20, x2:=39, y2:=59"));
}

TEST(InstanceData, LimitWordsReadBackAsTheValuesTheyHold)
{
    // The words as the generated lists write them, read by Python's struct module as the runtime reads them:
    // the bar's minimum as a 32-bit INT pattern, the edit's minimum as a signed decimal, the format bits.
    const std::vector<Case> cases = Cases();
    // Returns the text of one field from the list of a named case. The first place where the field
    // name is followed by ":=" counts, even as the tail of a longer name, and the value ends at
    // the next comma or closing bracket, so this suits plain numbers only.
    auto value = [&](const char* name, const std::wstring& field) {
        for (const Case& c : cases)
            if (std::string(c.name) == name) {
                const std::wstring list = Build(c.initZero, c.build).list;
                const std::size_t at = list.find(field + L":=");
                // The word ends up in the script, which Python then cannot run, so a lost field
                // fails the test through the exit status.
                if (at == std::wstring::npos)
                    return std::string("missing");
                // Skips the name and the two characters of ":=". For "pMin:=16#FFFFFFFB," that is
                // 4 + 2 characters, leaving 16#FFFFFFFB.
                const std::size_t start = at + field.size() + 2;
                return Narrow(list.substr(start, list.find_first_of(L",)", start) - start));
            }
        return std::string("missing");
    };
    const std::string pMin = value("progress bar with VARMIN -5", L"pMin");
    const std::string barFormat = value("progress bar with VARMIN -5", L"format");
    const std::string editMin = value("edit with ORDER 300 and VARMIN -5", L"pVarMin");
    const std::string editFormat = value("edit with ORDER 300 and VARMIN -5", L"format");
    // Turns 16#0B into 0x0B by keeping what follows the "#". Without a "#", find gives npos, npos
    // + 1 wraps to 0 and the whole text is kept.
    auto hex = [](const std::string& text) { return "0x" + text.substr(text.find('#') + 1); };
    // Packing as unsigned and unpacking as signed turns 0xFFFFFFFB into -5. The edit's decimal is
    // packed as signed, which raises an error if it does not fit 32 bits. The format checks give
    // 0x0B & 1 = 1 and 0x4008 >> 14 & 1 = 1, since Python shifts before it masks.
    const std::string script = "import struct; "
                               "print(struct.unpack('<i', struct.pack('<I', " + hex(pMin) + "))[0], " +
                               hex(barFormat) + " & 1, struct.unpack('<i', struct.pack('<i', " + editMin + "))[0], " +
                               hex(editFormat) + " >> 14 & 1)";
    // The script stands in double quotes on the command line, so it may hold single quotes only.
    const auto [status, output] = RunTool(Python() + " -c \"" + script + "\"");
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output, "-5 1 -5 1\n") << script;
}

// Reads the fields straight from the generator data instead of searching a list text, and uses one
// project for both animations, so their messages add up.
TEST(InstanceData, AnAnimationNamesItsImageListAsTheArraysAreNamed)
{
    ControlVersions versions;
    versions.Animation(2);
    MainPage p(false, true);
    p.code.m_imageLists.AddList(L"Main Icons");
    CPageImgList* icons = p.code.m_imageLists.FindList(L"Main Icons");
    icons->AddElem(L"0", L"1", L"Lamp");
    // The default record stands between the two others, so it has to be skipped by its stars and
    // not by its position.
    icons->AddElem(L"*", L"*", L"Dark");
    icons->AddElem(L"2", L"3", L"Lamp");
    // The generator receives the address of the lists inside p.code, so they have to stay alive
    // for the calls below.
    p.Gen().AssignImgListMng(&p.code.m_imageLists);
    auto* animation = Add<CPageCodeAnimation>(p, L"Fan", 4, 4);
    animation->m_imageList = L"Main Icons";
    ASSERT_TRUE(p.Gen().GenerateAnimationData(L"fbMainFan", animation, p.main));
    const auto* data = static_cast<const CPlcGeneratorData*>(animation->GetCodeGenData());
    // The identifier form, as the array and the constant table are declared; the default record is no element.
    EXPECT_EQ(data->GetFieldValue(L"pBmpArr"), L"?arrImgListBmpMain_Icons");
    EXPECT_EQ(data->GetFieldValue(L"pCaseArr"), L"?kImgListBmpMain_Icons");
    // Three records less the one with both stars. Lamp counts twice, so elements are counted by
    // record and not by bitmap.
    EXPECT_EQ(data->GetFieldValue(L"nArrEl"), L"2");
    EXPECT_EQ(data->GetFieldValue(L"pBmpDef"), L"?Dark");
    // A list that does not exist is a warning; the animation goes on without one.
    auto* other = Add<CPageCodeAnimation>(p, L"Pump", 4, 4);
    other->m_imageList = L"Missing";
    // Returns true although a message is recorded: a warning also appears in Errors(), so an entry
    // there does not by itself mean a refusal.
    EXPECT_TRUE(p.Gen().GenerateAnimationData(L"fbMainPump", other, p.main));
    EXPECT_EQ(static_cast<const CPlcGeneratorData*>(other->GetCodeGenData())->GetFieldValue(L"pBmpArr"), L"");
    // Exactly one message also shows that the first animation raised none. The assertion stops the
    // test before an empty vector is indexed.
    ASSERT_EQ(p.Errors().size(), 1u);
    EXPECT_EQ(p.Errors()[0], "V2320 Missing");
}
