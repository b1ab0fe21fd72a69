// The object properties rules on a copy of the example project in the headless IDE: every field checked before
// anything is written, name clashes, a program renamed in its task, the "<HTML>" marker, the read-only password,
// the generation marks, recursive inheritance and the Implements order; the method properties' change rules; the
// method list's inherited entries and the enumeration's rows.
#include <gtest/gtest.h>

#undef QE_TEST_DATA
// Defined before IdeTestSupport.h is included, so that the header sees this suite's data path
// under the shared macro name; the #undef above avoids a redefinition.
#define QE_TEST_DATA QE_PRJCORE_TEST_DATA
#include "IdeTestSupport.h"

#include "Dravonix/tree/core/FolderDoc.h"
#include "Dravonix/tree/core/ObjProperty.h"
#include "QeBase/Utf8.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"

namespace {
using namespace idetest;

// Each test calls Open itself because the main program's text differs from test to test, so there
// is no SetUp. Open must come before Main, Find or Add, which go through ide->manager.
class PropertyTest : public ::testing::Test {
protected:
    void Open(const wchar_t* main)
    {
        // Case sensitivity is one setting shared by all CPlcObject instances. It is saved before
        // the project is opened, so that TearDown can give later tests the value they would have
        // had without this one.
        m_case = CPlcObject::GetCaseSensitivity();
        path = MakeProject(dir, main);
        ASSERT_FALSE(path.empty());
        ide = std::make_unique<HeadlessIde>();
        ASSERT_TRUE(ide->UiOpen(path));
        // The tests look objects up by name straight after Open, so it returns only once the
        // preprocessing event has arrived.
        ASSERT_TRUE(ide->WaitFor(prj::PRJEVT_PREPROCESS_END));
    }
    void TearDown() override
    {
        // The IDE goes first, so that it no longer runs when the shared case setting is put back.
        ide.reset();
        CPlcObject::SetCaseSensitivity(m_case);
    }
    CPlcModule& Main() { return *ide->manager->GetMainModule(); }
    CPlcObject* Find(const std::wstring& name) { return Main().FindObject(name, 0xFFFFFFFFu); }
    // Returns the pointer it was given, so that a test can create and register an object in one
    // expression and go on using it. No test deletes an object added this way.
    template <class T>
    T* Add(T* object)
    {
        ide->Ui([&] { EXPECT_TRUE(ide->manager->AddObject(object, nullptr, 0, -1)); });
        return object;
    }

    TempFolder dir;
    std::wstring path;
    std::unique_ptr<HeadlessIde> ide;

private:
    bool m_case = false;
};

// Motor is the object most tests edit. Main supplies a name already taken and, being a program, an
// object for which MethodEntries answers false.
const wchar_t* const kMain = LR"(FUNCTION_BLOCK Motor
VAR_INPUT
	run : BOOL;
END_VAR
{CODE:ST}
run := run;
END_FUNCTION_BLOCK
PROGRAM Main
VAR
	a : INT;
END_VAR
{CODE:IL}
LD 1
END_PROGRAM
)";

TEST_F(PropertyTest, EveryFieldIsCheckedBeforeAnythingIsWritten)
{
    Open(kMain);
    CPlcObject* motor = Find(L"Motor");
    ASSERT_NE(motor, nullptr);
    motor->SetVersion(L"1.0.0");
    objprop::CObjPropertyModel m(*ide->manager, *motor, 351);
    m.name = L"Pump";
    m.title = L"A pump";
    m.version = L"1.2";
    // "1.2" is refused while the three-part "1.0.0" and "1.2.3" pass. The name and title set above
    // are acceptable by themselves, so finding them unwritten shows that the version was checked
    // before either was stored.
    EXPECT_EQ(m.Confirm(), objprop::str::kWrongVersion);
    EXPECT_EQ(motor->GetName(), L"Motor");
    EXPECT_EQ(motor->GetTitle(), L"");
    EXPECT_FALSE(m.Changed());
    // A name another object has: refused, nothing written (the version neither).
    m.version = L"1.2.3";
    m.name = L"Main";
    EXPECT_EQ(m.Confirm(), objprop::str::kNameExists);
    EXPECT_EQ(motor->GetVersion(), L"1.0.0");
    // The same model goes on after a refusal with its edited fields intact: title and version
    // still hold their new values, so just the name has to be corrected.
    m.name = L"";
    EXPECT_EQ(m.Confirm(), objprop::str::kEmptyName);
    m.name = L"Pump";
    EXPECT_EQ(m.Confirm(), 0u);
    EXPECT_TRUE(m.Changed());
    EXPECT_EQ(motor->GetName(), L"Pump");
    EXPECT_EQ(motor->GetVersion(), L"1.2.3");
    // Nothing changed: OK answers as Cancel.
    objprop::CObjPropertyModel same(*ide->manager, *motor, 351);
    // A fresh model is needed here, since m already reports a change.
    EXPECT_EQ(same.Confirm(), 0u);
    EXPECT_FALSE(same.Changed());
}

TEST_F(PropertyTest, AProgramRunByATaskIsRenamedThereToo)
{
    Open(L"");
    // BeltControl is not in kMain; it comes from the example project, where a task runs it.
    CPlcObject* belt = Find(L"BeltControl");
    ASSERT_NE(belt, nullptr);
    // Walks the tasks and asks each for the program; FindProgram gives an index, negative when the
    // task lacks it. The configuration is dereferenced unchecked, hence the null assertion before
    // the first call.
    auto associated = [&](const wchar_t* name) {
        for (CPlcObject* task : ide->manager->GetTaskConfiguration()->GetTaskList())
            if (static_cast<CPlcTask*>(task)->FindProgram(name) >= 0)
                return true;
        return false;
    };
    ASSERT_NE(ide->manager->GetTaskConfiguration(), nullptr);
    ASSERT_TRUE(associated(L"BeltControl"));
    std::vector<int> events;
    objprop::CObjPropertyModel m(*ide->manager, *belt, 351);
    // Hooked up before Confirm, which sends the event while it writes.
    m.SendEvent = [&](int event, CPlcObject*) { events.push_back(event); };
    m.name = L"Belt";
    ASSERT_EQ(m.Confirm(), 0u);
    EXPECT_TRUE(associated(L"Belt"));
    EXPECT_FALSE(associated(L"BeltControl"));
    EXPECT_EQ(events, std::vector<int>{objprop::kEventObjectUpdated});
}

TEST_F(PropertyTest, HtmlMarkerAndLineBreaksRoundTrip)
{
    Open(kMain);
    CPlcObject* motor = Find(L"Motor");
    motor->SetDescription(L"<HTML><b>first</b>\nsecond");
    objprop::CObjPropertyModel m(*ide->manager, *motor, 351);
    // The marker is taken off the text and becomes the flag, and each "\n" is shown as "\r\n".
    // Confirm does the reverse, so the stored text keeps bare "\n" breaks.
    EXPECT_TRUE(m.useHtml);
    EXPECT_EQ(m.description, L"<b>first</b>\r\nsecond");
    m.description += L"\r\nthird";
    ASSERT_EQ(m.Confirm(), 0u);
    EXPECT_EQ(motor->GetDescription(), L"<HTML><b>first</b>\nsecond\nthird");
    objprop::CObjPropertyModel plain(*ide->manager, *motor, 351);
    // Switching the flag off drops just the leading marker; tags inside the text such as <b> stay.
    plain.useHtml = false;
    ASSERT_EQ(plain.Confirm(), 0u);
    EXPECT_EQ(motor->GetDescription(), L"<b>first</b>\nsecond\nthird");
}

TEST_F(PropertyTest, ReadOnlyPasswordAndGenerationMarks)
{
    Open(kMain);
    CPlcObject* motor = Find(L"Motor");
    pugi::xml_document doc;
    // The attribute holds the encoded password, so the stamp is made with the same encoder that
    // ToggleReadOnly's check has to agree with.
    const std::string stamp = WideToUtf8String(folders::EncodeReadOnlyPassword(L"right"));
    ASSERT_TRUE(doc.load_string(("<libWorkspace><folder name=\"Lib\" libGeneration=\"true\" "
                                 "genCryptedChildren=\"true\" password=\"pw\"><Pou name=\"Motor\" ROPassword=\"" +
                                 stamp + "\"/></folder></libWorkspace>")
                                    .c_str()));
    // A pugi node is a handle into doc and owns nothing. The model writes through it, so doc must
    // outlive the models, and the test reads the results from the same handle.
    pugi::xml_node element = doc.select_node("//Pou").node();
    objprop::CObjPropertyModel m(*ide->manager, *motor, 351, element);
    EXPECT_TRUE(m.readOnly);
    EXPECT_TRUE(m.textReadOnly);
    EXPECT_FALSE(m.picturesEnabled);
    EXPECT_TRUE(m.crypt); // the folder crypts its children
    EXPECT_EQ(m.generationPassword, L"pw");
    // Clearing with a wrong password: 124, still read-only.
    EXPECT_EQ(m.ToggleReadOnly(false, L"wrong"), objprop::str::kWrongPassword);
    EXPECT_TRUE(m.readOnly);
    ASSERT_EQ(m.Confirm(), 0u);
    EXPECT_TRUE(motor->IsReadOnly());
    // The crypt state came from the folder and was not altered, so Confirm leaves no genCrypted on
    // the element itself, while genHidden is written out as "false".
    EXPECT_FALSE(element.attribute("genCrypted"));
    EXPECT_STREQ(element.attribute("genHidden").value(), "false");
    // The right password clears it.
    objprop::CObjPropertyModel again(*ide->manager, *motor, 351, element);
    EXPECT_EQ(again.ToggleReadOnly(false, L"right"), 0u);
    EXPECT_FALSE(again.readOnly);
    ASSERT_EQ(again.Confirm(), 0u);
    EXPECT_FALSE(motor->IsReadOnly());
    // Clearing removes the attribute. The stored stamp is what made the model start read-only
    // above.
    EXPECT_FALSE(element.attribute("ROPassword"));
}

TEST_F(PropertyTest, ClearingCryptWritesFalse)
{
    Open(kMain);
    CPlcObject* motor = Find(L"Motor");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<libWorkspace><folder libGeneration=\"true\"><Pou name=\"Motor\" genCrypted=\"true\"/>"
                                "</folder></libWorkspace>"));
    pugi::xml_node element = doc.select_node("//Pou").node();
    objprop::CObjPropertyModel m(*ide->manager, *motor, 351, element);
    // Here the mark sits on the element itself and the folder has no genCryptedChildren, so the
    // box can be changed.
    EXPECT_TRUE(m.crypt);
    EXPECT_TRUE(m.cryptEnabled);
    m.crypt = false;
    ASSERT_EQ(m.Confirm(), 0u);
    // A missing attribute would read as "" in pugi, so this tells an explicit "false" from a
    // removed mark.
    EXPECT_STREQ(element.attribute("genCrypted").value(), "false");
    objprop::CObjPropertyModel again(*ide->manager, *motor, 351, element);
    EXPECT_FALSE(again.crypt);
}

TEST_F(PropertyTest, RecursiveInheritanceAndTheImplementsOrder)
{
    Open(kMain);
    ide->manager->SetObjectOrientedSupport(true);
    auto* a = Add(new CPlcFunctionBlock(L"A", TYSRC_ST));
    auto* b = Add(new CPlcFunctionBlock(L"B", TYSRC_ST));
    Add(new CPlcInterface(L"I1"));
    Add(new CPlcInterface(L"I2"));
    // B already extends A, so giving A the base B would close the loop A, B, A. The model has to
    // follow the chain, not just compare the two names.
    b->SetBaseName(L"A");
    a->SetInterfaceNames({L"I1", L"I2"});
    {
        objprop::CObjPropertyModel m(*ide->manager, *a, 1418);
        ASSERT_TRUE(m.inheritanceEnabled);
        EXPECT_EQ(m.implements, L"I1, I2");
        m.extends = L"A";
        EXPECT_EQ(m.Confirm(), objprop::str::kRecursive);
        m.extends = L"B";
        EXPECT_EQ(m.Confirm(), objprop::str::kRecursive);
        EXPECT_EQ(a->GetBaseName(), L"");
    }
    objprop::CObjPropertyModel m(*ide->manager, *a, 1418);
    std::vector<int> events;
    m.SendEvent = [&](int event, CPlcObject*) { events.push_back(event); };
    // The names may be typed without the blank that the model shows in "I1, I2". The set of
    // interfaces is the same; the new order alone counts as an inheritance change.
    m.implements = L"I2,I1";
    ASSERT_EQ(m.Confirm(), 0u);
    EXPECT_EQ(a->GetInterfaceNames(), (std::vector<std::wstring>{L"I2", L"I1"}));
    EXPECT_TRUE(m.IsInheritanceChanged());
    EXPECT_EQ(events, std::vector<int>{objprop::kEventInheritance});
    // An interface extending itself.
    auto* i1 = static_cast<CPlcInterface*>(Find(L"I1"));
    objprop::CObjPropertyModel itf(*ide->manager, *i1, 1436);
    itf.extends = L"I1";
    EXPECT_EQ(itf.Confirm(), objprop::str::kRecursive);
}

TEST_F(PropertyTest, MethodPropertiesAndTheMethodAndElementLists)
{
    Open(kMain);
    auto* base = Add(new CPlcFunctionBlock(L"B", TYSRC_ST));
    auto* start = new CPlcMethod(L"Start", TYSRC_ST);
    ASSERT_TRUE(base->AddMethod(start));
    auto* derived = Add(new CPlcFunctionBlock(L"A", TYSRC_ST));
    derived->SetBaseName(L"B");
    {
        objprop::CMethodPropertyModel m(*ide->manager, *start, false);
        // Starts as the opposite of the expected answer, so the check below proves that Confirm
        // wrote it.
        bool changed = true;
        EXPECT_EQ(m.Confirm(changed), 0u);
        EXPECT_FALSE(changed); // unchanged: Cancel
        m.title = L"Starts it";
        EXPECT_EQ(m.Confirm(changed), 0u);
        EXPECT_TRUE(changed);
        EXPECT_EQ(start->GetTitle(), L"Starts it");
    }
    {
        objprop::CMethodPropertyModel m(*ide->manager, *start, false);
        m.name = L"START";
        bool changed = false;
        EXPECT_EQ(m.Confirm(changed), 0u);
        EXPECT_TRUE(changed); // a case-only change is a change
        EXPECT_EQ(start->GetName(), L"START");
        m.name = L"";
        EXPECT_EQ(m.Confirm(changed), objprop::str::kEmptyName);
    }
    // The entry texts below are compared exactly, so the spelling changed above is put back.
    start->SetName(L"Start");
    std::vector<objprop::MethodEntry> entries;
    // The first row stands for the block itself and has no method. The inherited one is shown
    // under A with its owner B in brackets, and its pointer is B's own method, not a copy.
    ASSERT_TRUE(objprop::MethodEntries(*ide->manager, derived, true, nullptr, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, L"A");
    EXPECT_EQ(entries[0].method, nullptr);
    EXPECT_EQ(entries[1].text, L"A.Start  [ B ]");
    EXPECT_EQ(entries[1].method, start);
    // Motor has no methods: the call succeeds and empties the two entries left from before. A
    // program is refused with false instead.
    ASSERT_TRUE(objprop::MethodEntries(*ide->manager, Find(L"Motor"), false, nullptr, entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(objprop::MethodEntries(*ide->manager, Find(L"Main"), false, nullptr, entries));

    CPlcEnum colours(L"Colour");
    colours.AddElement(L"Red", 0, L"stop");
    colours.AddElement(L"Amber", 1);
    colours.AddElement(L"Green", 2, L"go");
    const auto rows = objprop::EnumRows(&colours);
    ASSERT_EQ(rows.size(), 3u);
    // Joining the three names checks them and their order in one comparison.
    EXPECT_EQ(rows[0].name + rows[1].name + rows[2].name, L"RedAmberGreen");
    EXPECT_EQ(rows[2].description, L"go");
    EXPECT_EQ(rows[1].element, colours.GetElement(1));
}
} // namespace
