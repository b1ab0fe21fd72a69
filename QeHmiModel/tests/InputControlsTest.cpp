// Edit fields, combo boxes and check boxes: element sets, the edit control version, the data type, format
// recognition and template preparation.
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "HmiFixture.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/HmiFakes.h"

namespace {

// Runs edit fields, combo boxes and check boxes through writing, reading and template preparation,
// and tests the edit field's format recognition on plain strings. The fixture sets the file
// version for each test, and the edit limits test also switches the edit control version, on which
// the written elements depend. Writing fills in empty fields, so the tests clear some of them
// first. The template test compares how the three kinds treat constants and event procedures.
class InputControlsTest : public ::testing::Test {
protected:
    InputControlsTest() { versions.File(CurrentFileVersion); }
    HmiSettings settings;
    ControlVersions versions;
};

TEST_F(InputControlsTest, EditLimitsFollowTheControlVersion)
{
    // Version 0 writes no VARMIN, version 1 does. The same edit field goes through both, so the
    // version alone makes the difference.
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        versions.Edit(version);
        CPageCodeEdit edit;
        edit.m_name = L"Speed";
        edit.m_variable = L"Motor.Speed";
        edit.m_dataType = L"INT";
        edit.m_minimum.clear();
        edit.m_maximum = L"1500";
        edit.m_align.clear();
        edit.m_format = L"%5d";
        edit.m_spareText = L"not stored";
        const std::string xml = WriteControl(edit, L"EDIT");
        EXPECT_EQ(Lint(xml, "count(/EDIT/VARMIN)"), version ? "1" : "0");
        EXPECT_EQ(Lint(xml, "string(/EDIT/VARMIN)"), version ? "*" : "");
        EXPECT_EQ(Lint(xml, "string(/EDIT/VAR/@type)"), "INT");
        EXPECT_EQ(Lint(xml, "string(/EDIT/TYPE)"), "INT");
        EXPECT_EQ(Lint(xml, "string(/EDIT/ALIGN)"), "Right");
        // Writing changes the object itself: the emptied minimum now holds "*", even in version 0
        // where the element is not written.
        EXPECT_EQ(edit.m_minimum, L"*");

        CPageCodeEdit back;
        // A value set beforehand shows what reading leaves alone. The text of version 0 brings no
        // maximum, so "old max" survives; in version 1 it is replaced by 1500.
        back.m_maximum = L"old max";
        ASSERT_TRUE(ReadControl(back, xml));
        EXPECT_EQ(back.m_maximum, version ? L"1500" : L"old max");
        EXPECT_EQ(back.m_variable, L"Motor.Speed");
        EXPECT_EQ(back.m_spareText, L"");
        if (version) {
            EXPECT_EQ(WriteControl(back, L"EDIT"), xml);
        }
    }
}

TEST_F(InputControlsTest, EditDataTypeComesFromTheVariableAttribute)
{
    // Without a VAR element the defaults "*" and UNDEF apply. A VAR without a type attribute gives
    // an empty type, and where the attribute says REAL, a TYPE element saying INT does not
    // override it.
    struct Case {
        const char* children;
        const wchar_t *variable, *type;
    } cases[] = {
        {"", L"*", L"UNDEF"},
        {"<VAR>Level</VAR>", L"Level", L""},
        {"<VAR type=\"REAL\">Level</VAR><TYPE>INT</TYPE>", L"Level", L"REAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        auto edit = ReadNew<CPageCodeEdit>(std::string("<EDIT name=\"E\">") + c.children + "<EVENTS/></EDIT>");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->m_variable, c.variable);
        EXPECT_EQ(edit->m_dataType, c.type);
    }
    EXPECT_EQ(ReadNew<CPageCodeEdit>("<EDIT name=\"E\"/>"), nullptr); // no "EVENTS"
}

TEST_F(InputControlsTest, FormatRecognition)
{
    // A custom format needs the exact prefix CF: and at least one character after it. A metric
    // format has to start with "[%" and end with "]um", and the part between the brackets is
    // handed out: "[%6.2f]um" gives "%6.2f". Letter case counts in both, and a leading blank
    // spoils the match.
    struct Case {
        const wchar_t* format;
        bool custom;
        const wchar_t* name;
        bool metric;
        const wchar_t* inner;
    } cases[] = {
        {L"CF:", false, L"-", false, L"-"},       {L"CF:Temp", true, L"Temp", false, L"-"},
        {L"cf:Temp", false, L"-", false, L"-"},   {L"[%6.2f]um", false, L"-", true, L"%6.2f"},
        {L"[%]um", false, L"-", true, L"%"},      {L" [%6.2f]um", false, L"-", false, L"-"},
        {L"[%6.2f]UM", false, L"-", false, L"-"}, {L"[6.2f]um", false, L"-", false, L"-"},
        {L"[%um", false, L"-", false, L"-"},      {L"%6.2f", false, L"-", false, L"-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.format)));
        // The dashes stand for "not written": when a format is not recognized, the caller's text
        // must stay as it was.
        std::wstring name = L"-", inner = L"-";
        EXPECT_EQ(CPageCodeEdit::IsCustomFormat(c.format, name), c.custom);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(CPageCodeEdit::IsMetricFormat(c.format, inner), c.metric);
        EXPECT_EQ(inner, c.inner);
    }
    // The default format is static and would carry over into other tests, so the value found here
    // is put back at the end.
    const std::wstring before = CPageCodeEdit::GetRedefDefaultRealFormat();
    CPageCodeEdit::SetRedefDefaultRealFormat(L"%8.3f");
    CPageCodeEdit::SetRedefDefaultRealFormat(L"%6.1f");
    EXPECT_EQ(CPageCodeEdit::GetRedefDefaultRealFormat(), L"%6.1f");
    CPageCodeEdit::SetRedefDefaultRealFormat(before);
}

TEST_F(InputControlsTest, ComboAndCheckBoxesNormaliseAndRoundTrip)
{
    CPageCodeComboBox combo;
    // 300 does not fit into one byte, so a tab order cut to 8 bits on the way out or back would
    // show.
    combo.m_tabOrder = 300;
    combo.m_variable = L"Recipe";
    combo.SetEventCode(L"OnChange", L"Pick");
    // A new combo box has an empty refresh, which the writer turns into TRUE.
    EXPECT_EQ(combo.m_refresh, L"");
    std::string xml = WriteControl(combo, L"COMBOBOX");
    EXPECT_EQ(Lint(xml, "string(/COMBOBOX/REFRESH)"), "TRUE");
    EXPECT_EQ(Lint(xml, "string(/COMBOBOX/ORDER)"), "300");
    EXPECT_EQ(ChildNames(xml),
              "XPOS YPOS XDIM YDIM ZORDER DESC NUMCHAR FONT STYLE COLOR BCKCOLOR SELCOL SELBCK BORDCOL "
              "BORDPTS VAR FORMAT ACCESS VISIBLE REFRESH SELECT ORDER EVENTS");
    auto comboBack = ReadNew<CPageCodeComboBox>(xml);
    ASSERT_NE(comboBack, nullptr);
    EXPECT_EQ(comboBack->m_tabOrder, 300);
    EXPECT_EQ(WriteControl(*comboBack, L"COMBOBOX"), xml);

    CPageCodeCheckBox check;
    // The check box starts with TRUE, so it is cleared to show that the writer supplies the value
    // and not the constructor.
    check.m_refresh.clear();
    xml = WriteControl(check, L"CHECKBOX");
    EXPECT_EQ(Lint(xml, "string(/CHECKBOX/REFRESH)"), "TRUE");
    // A control that was never given a name is still written with one.
    EXPECT_EQ(Lint(xml, "string(/CHECKBOX/@name)"), "NoName");
    auto checkBack = ReadNew<CPageCodeCheckBox>(xml);
    ASSERT_NE(checkBack, nullptr);
    EXPECT_EQ(WriteControl(*checkBack, L"CHECKBOX"), xml);
    // The starting values differ by class: TRUE for a check box, FALSE for an edit field and empty
    // for a combo box.
    EXPECT_EQ(CPageCodeCheckBox().m_refresh, L"TRUE");
    EXPECT_EQ(CPageCodeEdit().m_refresh, L"FALSE");
}

TEST_F(InputControlsTest, TemplatePreparation)
{
    CPageProcManager procs;
    CPagePlcModule* module = procs.CreatePagePLCModule(L"T");
    // Level is the only name the module knows, and it declares no procedure called Missing.
    module->AddVar(new CPlcVar(L"Level", L"INT"));

    CPageCodeEdit edit;
    edit.m_variable = L"Undeclared";
    edit.m_dataType = L"INT";
    edit.m_minimum = L"0";
    edit.m_maximum = L"Level";
    edit.SetEventCode(L"OnEnter", L"Missing");
    edit.TransformInTemplate(module);
    // An undeclared variable takes its data type with it, as a type without a variable has no use
    // here.
    EXPECT_EQ(edit.m_variable, L"");
    EXPECT_EQ(edit.m_dataType, L"");
    // Limits may be constants, so 0 stays, and Level stays because it is declared.
    EXPECT_EQ(edit.m_minimum, L"0");
    EXPECT_EQ(edit.m_maximum, L"Level");
    EXPECT_EQ(edit.GetEventCode(L"OnEnter"), L"");

    // Combo and check boxes keep their events; their variable allows no constant.
    CPageCodeComboBox combo;
    combo.m_variable = L"Level";
    combo.SetEventCode(L"OnChange", L"Missing");
    combo.TransformInTemplate(module);
    EXPECT_EQ(combo.m_variable, L"Level");
    EXPECT_EQ(combo.GetEventCode(L"OnChange"), L"Missing");
    CPageCodeCheckBox check;
    check.m_variable = L"1";
    check.SetEventCode(L"OnPress", L"Missing");
    check.TransformInTemplate(module);
    // The constant 1 is emptied here, whereas the edit field above kept its constant minimum.
    EXPECT_EQ(check.m_variable, L"");
    EXPECT_EQ(check.GetEventCode(L"OnPress"), L"Missing");
}

} // namespace
