// Every control kind of the selectable block and the static text against its model: a model read and written
// back is unchanged, and each property changed once reads back and reaches the model element the binding
// tables name (key -> element of the page source, written from the binding tables).
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/FakePageView.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeHmiTest/TestFont.h"
#include "QeScreenWidgets/PageButton00_03.h"
#include "QeScreenWidgets/PageButton04.h"
#include "QeScreenWidgets/PageCheckBox.h"
#include "QeScreenWidgets/PageComboBox.h"
#include "QeScreenWidgets/PageEdit.h"
#include "QeScreenWidgets/PageStatic.h"
#include "QeScreenWidgets/PageTextBox.h"
#include "os/Utf8.h"

using namespace skevora;

namespace {

// One property to change: the row's name in the property table, the text to set and the place
// where the model must then hold it. The value has to be written just as the property gives it
// back, because the test compares the two texts without converting them.
struct Binding {
    const wchar_t* key;
    const wchar_t* value;
    // Usually an element name; a part starting with @ selects an attribute, so @name is the
    // control's own name and ACTION/@id the id of its action.
    const char* element; // an XPath below the control's element
};

// A control class with its model class. The two functions make new objects on each call, so that
// no test sees values another one has set; the lambdas return pointers to the derived classes,
// which convert to the base pointers here.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<CPageObj>()> object;
    std::function<std::unique_ptr<CPageCodeObj>()> model;
    // Applied from first to last to one object, so a row that depends on another must come after
    // it, as Action par comes after Action.
    std::vector<Binding> bindings;
};

// Rows tried on each kind before its own bindings.
const Binding kCommon[] = {
    {L"XPos", L"21", "XPOS"},
    {L"YPos", L"31", "YPOS"},
};

// The document owns the nodes and their strings, so the caller must keep the returned pointer for
// as long as it reads from them.
std::unique_ptr<pugi::xml_document> Serialize(CPageCodeObj& model)
{
    auto doc = std::make_unique<pugi::xml_document>();
    model.SerializeXML(*doc, doc->append_child("CONTROL"), nullptr);
    return doc;
}

// The whole page source of the model as text, for comparing it before and after a round trip.
std::string Text(CPageCodeObj& model)
{
    std::ostringstream out;
    // The temporary document lives until the end of this statement, long enough for save.
    Serialize(model)->save(out, "  ");
    return out.str();
}

// Looks up one value in a fresh serialisation of the model. With the path
// EVENTS/EVENT[@name='OnPress'] it searches /CONTROL/EVENTS/EVENT[@name='OnPress'] and returns the
// text inside that element, such as P1. The result is a string of its own, so it outlives the
// document.
std::string ElementText(CPageCodeObj& model, const char* path)
{
    auto doc = Serialize(model);
    const pugi::xpath_node found = doc->select_node((std::string("/CONTROL/") + path).c_str());
    // Set when the path ends in an attribute; such a result has no node, so it has to be tested
    // first.
    if (found.attribute())
        return found.attribute().value();
    // An element that is there but empty gives an empty string; one that was not written gives a
    // marker, so a failed check tells the two apart.
    return found.node() ? found.node().child_value() : "<missing>";
}

// Builds the table of kinds. Within a kind the colours and the event names all differ, so a value
// that lands in the wrong element is noticed. Colours are decimal numbers: 255 is 0x0000FF, 65280
// is 0x00FF00 and 16711680 is 0xFF0000. Big, Logo and Logo2 are not known to the fixture's view,
// which has the font Small and no bitmaps, so such names must be stored even when they cannot be
// resolved.
std::vector<Kind> Kinds()
{
    std::vector<Kind> kinds;
    // Names differ between table and page source: the row OnAction is stored as the event OnClick,
    // and COLOR holds the background, whereas in the boxes below COLOR holds the foreground.
    // GOTO_PAGE is an action that takes a parameter, so Action par can be set after it. The
    // selection text needs the button version that the fixture sets.
    kinds.push_back({"button 00_03", [] { return std::make_unique<CPageButton00_03>(); },
                     [] {
                         auto m = std::make_unique<CPageCodeButton00_03>();
                         m->m_name = L"B";
                         m->m_text = L"Go";
                         return m;
                     },
                     {{L"XDim", L"50", "XDIM"},
                      {L"YDim", L"20", "YDIM"},
                      {L"Name", L"Start", "@name"},
                      {L"Text/img", L"Run", "TEXT"},
                      {L"Selection text/img", L"Running", "SELTEXT"},
                      {L"Font", L"Big", "FONT"},
                      {L"Appearance", L"Sunken", "STYLE"},
                      {L"Border points", L"3", "BORDPTS"},
                      {L"Border color", L"255", "BORDCOL"},
                      {L"Background color", L"65280", "COLOR"},
                      {L"Selection border", L"16711680", "SELBORDCOL"},
                      {L"Sel. background", L"128", "SELCOL"},
                      {L"Selection order", L"6", "ORDER"},
                      {L"Visible", L"bVis", "VISIBLE"},
                      {L"Transparent", L"TRUE", "TRANSP"},
                      {L"Press variable", L"bPress", "PRESS"},
                      {L"Selection variable", L"bSel", "SELECT"},
                      {L"Type", L"Toggle", "TYPE"},
                      {L"Action", L"GOTO_PAGE", "ACTION/@id"},
                      {L"Action par", L"Alarms", "ACTION"},
                      {L"Alignment", L"Left", "ALIGN"},
                      {L"OnPress", L"P1", "EVENTS/EVENT[@name='OnPress']"},
                      {L"OnAction", L"P2", "EVENTS/EVENT[@name='OnClick']"},
                      {L"OnRelease", L"P3", "EVENTS/EVENT[@name='OnRelease']"},
                      {L"Description", L"the start", "DESC"}}});
    // Text and bitmap have separate elements here, each with a second one for the selected state,
    // and separate alignments, ALIGN and IMGALIGN. The border style is stored by its name, in the
    // case it was given.
    kinds.push_back({"button 04", [] { return std::make_unique<CPageButton04>(); },
                     [] {
                         auto m = std::make_unique<CPageCodeButton04>();
                         m->m_name = L"B";
                         return m;
                     },
                     {{L"Text", L"Run", "TEXT"},
                      {L"Text in selection", L"Running", "SELTEXT"},
                      {L"Text color", L"255", "TXTCOL"},
                      {L"Text color in selection", L"65280", "SELTXTCOL"},
                      {L"Text alignment", L"Right", "ALIGN"},
                      {L"Bitmap", L"Logo", "BMP"},
                      {L"Bitmap in selection", L"Logo2", "SELBMP"},
                      {L"Image alignment", L"Left", "IMGALIGN"},
                      {L"Border style", L"3D", "STYLE"},
                      {L"Press variable", L"bPress", "PRESS"},
                      {L"OnRelease", L"P3", "EVENTS/EVENT[@name='OnRelease']"}}});
    // The model starts without a variable and with the type UNDEF; the Variable row then names
    // iCount, which the fixture's view knows as an INT. Format and limits come after it. The
    // selection colours are easy to swap: the background goes to SELBCK, the foreground to SELCOL.
    kinds.push_back({"edit box", [] { return std::make_unique<CPageEdit>(); },
                     [] {
                         auto m = std::make_unique<CPageCodeEdit>();
                         m->m_name = L"E";
                         m->m_dataType = L"UNDEF";
                         m->m_font = L"Small";
                         // The font's cells are 6 wide and 8 high, so 18 by 8 is exactly three
                         // characters in one row. Number of chars later changes that to 7.
                         m->m_width = 18, m->m_height = 8; // three cells of the font
                         return m;
                     },
                     {{L"Name", L"Speed", "@name"},
                      {L"Appearance", L"3D", "STYLE"},
                      {L"Font", L"Big", "FONT"},
                      {L"Background color", L"255", "BCKCOLOR"},
                      {L"Text color", L"65280", "COLOR"},
                      {L"Sel. background", L"128", "SELBCK"},
                      {L"Sel. foreground", L"127", "SELCOL"},
                      {L"Border points", L"2", "BORDPTS"},
                      {L"Border color", L"16711680", "BORDCOL"},
                      {L"Number of chars", L"7", "NUMCHAR"},
                      {L"Alignment", L"Left", "ALIGN"},
                      {L"Access", L"RO", "ACCESS"},
                      {L"Selection order", L"3", "ORDER"},
                      {L"Variable", L"iCount", "VAR"},
                      {L"Format", L"%5d", "FORMAT"},
                      {L"Low limit", L"0", "VARMIN"},
                      {L"High limit", L"99", "VARMAX"},
                      {L"Refresh", L"TRUE", "REFRESH"},
                      {L"Visible", L"bVis", "VISIBLE"},
                      {L"Selectable", L"FALSE", "SELECT"},
                      {L"Label", L"Count", "LABEL"},
                      {L"BeforeUpdate", L"E1", "EVENTS/EVENT[@name='BeforeUpdate']"},
                      {L"AfterUpdate", L"E2", "EVENTS/EVENT[@name='AfterUpdate']"},
                      {L"OnClick", L"E3", "EVENTS/EVENT[@name='OnClick']"},
                      {L"OnEnter", L"E4", "EVENTS/EVENT[@name='OnEnter']"},
                      {L"OnChange", L"E5", "EVENTS/EVENT[@name='OnChange']"},
                      {L"Description", L"count", "DESC"}}});
    // This kind has no font row and its model gets neither font nor size here; XDim and YDim are
    // set directly. Its foreground row is called Color instead of Text color but goes to the same
    // element, COLOR.
    kinds.push_back({"check box", [] { return std::make_unique<CPageCheckBox>(); },
                     [] {
                         auto m = std::make_unique<CPageCodeCheckBox>();
                         m->m_name = L"C";
                         return m;
                     },
                     {{L"XDim", L"14", "XDIM"},
                      {L"YDim", L"15", "YDIM"},
                      {L"Name", L"Enable", "@name"},
                      {L"Appearance", L"3D", "STYLE"},
                      {L"Color", L"255", "COLOR"},
                      {L"Background color", L"65280", "BCKCOLOR"},
                      {L"Sel. foreground", L"127", "SELCOL"},
                      {L"Sel. background", L"128", "SELBCK"},
                      {L"Border color", L"16711680", "BORDCOL"},
                      {L"Border points", L"2", "BORDPTS"},
                      {L"Access", L"RO", "ACCESS"},
                      {L"Selection order", L"4", "ORDER"},
                      {L"Variable", L"bOn", "VAR"},
                      {L"Refresh", L"FALSE", "REFRESH"},
                      {L"Visible", L"bVis", "VISIBLE"},
                      {L"Selectable", L"FALSE", "SELECT"},
                      {L"OnClick", L"C1", "EVENTS/EVENT[@name='OnClick']"},
                      {L"Description", L"on", "DESC"}}});
    // Format holds a name here, not a number pattern such as the edit box's %5d. The variable
    // nMode has no type in the fixture's view, so its name must be stored all the same.
    kinds.push_back({"combo box", [] { return std::make_unique<CPageComboBox>(); },
                     [] {
                         auto m = std::make_unique<CPageCodeComboBox>();
                         m->m_name = L"K";
                         m->m_font = L"Small";
                         // Three cells of 6 by 8 in one row, as for the edit box.
                         m->m_width = 18, m->m_height = 8;
                         return m;
                     },
                     {{L"Name", L"Mode", "@name"},
                      {L"Number of chars", L"6", "NUMCHAR"},
                      {L"Font", L"Big", "FONT"},
                      {L"Appearance", L"3D", "STYLE"},
                      {L"Text color", L"255", "COLOR"},
                      {L"Background color", L"65280", "BCKCOLOR"},
                      {L"Sel. foreground", L"127", "SELCOL"},
                      {L"Sel. background", L"128", "SELBCK"},
                      {L"Border color", L"16711680", "BORDCOL"},
                      {L"Border points", L"2", "BORDPTS"},
                      {L"Variable", L"nMode", "VAR"},
                      {L"Format", L"Modes", "FORMAT"},
                      {L"Access", L"RO", "ACCESS"},
                      {L"Refresh", L"TRUE", "REFRESH"},
                      {L"Visible", L"bVis", "VISIBLE"},
                      {L"Selectable", L"FALSE", "SELECT"},
                      {L"Selection order", L"5", "ORDER"},
                      {L"OnChange", L"K1", "EVENTS/EVENT[@name='OnChange']"},
                      {L"Description", L"mode", "DESC"}}});
    // Some rows take other values than their counterparts in the other boxes: Refresh trigger
    // stores a variable's name in REFRESH, where the edit box has TRUE or FALSE, and Show line
    // number takes No. Number of rows has an element of its own, NUMROW, beside NUMCHAR.
    kinds.push_back({"text box", [] { return std::make_unique<CPageTextBox>(); },
                     [] {
                         auto m = std::make_unique<CPageCodeTextBox>();
                         m->m_name = L"T";
                         m->m_font = L"Small";
                         m->m_width = 18, m->m_height = 16; // three cells by two rows
                         return m;
                     },
                     {{L"Name", L"Notes", "@name"},
                      {L"Appearance", L"3D", "STYLE"},
                      {L"Font", L"Big", "FONT"},
                      {L"Background color", L"255", "BCKCOLOR"},
                      {L"Text color", L"65280", "COLOR"},
                      {L"Border points", L"2", "BORDPTS"},
                      {L"Border color", L"16711680", "BORDCOL"},
                      {L"Number of chars", L"9", "NUMCHAR"},
                      {L"Number of rows", L"4", "NUMROW"},
                      {L"Show line number", L"No", "NUMROWVIS"},
                      {L"Access", L"RO", "ACCESS"},
                      {L"Selection order", L"2", "ORDER"},
                      {L"String variable", L"sNotes", "VAR"},
                      {L"Refresh trigger", L"bNew", "REFRESH"},
                      {L"Visible", L"bVis", "VISIBLE"},
                      {L"BeforeUpdate", L"T1", "EVENTS/EVENT[@name='BeforeUpdate']"},
                      {L"AfterUpdate", L"T2", "EVENTS/EVENT[@name='AfterUpdate']"},
                      {L"OnGotFocus", L"T3", "EVENTS/EVENT[@name='OnGotFocus']"},
                      {L"OnLostFocus", L"T4", "EVENTS/EVENT[@name='OnLostFocus']"},
                      {L"OnEnter", L"T5", "EVENTS/EVENT[@name='OnEnter']"},
                      {L"OnChange", L"T6", "EVENTS/EVENT[@name='OnChange']"}}});
    // The model class is CPageCodeString, although the control is CPageStatic. The row is called
    // Select here and Selectable in the edit, check and combo boxes, but the element is SELECT in
    // each.
    kinds.push_back({"static text", [] { return std::make_unique<CPageStatic>(); },
                     [] {
                         auto m = std::make_unique<CPageCodeString>();
                         m->m_name = L"S";
                         m->m_text = L"Hello";
                         m->m_font = L"Small";
                         // Five letters of Hello at 6 each make 30, and one row is 8 high.
                         m->m_width = 30, m->m_height = 8; // as wide as its text
                         return m;
                     },
                     {{L"Name", L"Caption", "@name"},
                      {L"Text", L"Bye", "TEXT"},
                      {L"Background color", L"255", "BCKCOLOR"},
                      {L"Text color", L"65280", "COLOR"},
                      {L"Sel. background", L"128", "SELBCK"},
                      {L"Sel. foreground", L"127", "SELCOL"},
                      {L"Appearance", L"3D", "STYLE"},
                      {L"Border points", L"2", "BORDPTS"},
                      {L"Border color", L"16711680", "BORDCOL"},
                      {L"Number of chars", L"8", "NUMCHAR"},
                      {L"Alignment", L"Center", "ALIGN"},
                      {L"Refresh", L"TRUE", "REFRESH"},
                      {L"Select", L"TRUE", "SELECT"},
                      {L"Visible", L"bVis", "VISIBLE"},
                      {L"BeforeUpdate", L"S1", "EVENTS/EVENT[@name='BeforeUpdate']"},
                      {L"AfterUpdate", L"S2", "EVENTS/EVENT[@name='AfterUpdate']"}}});
    return kinds;
}

// Supplies the page, the font, the action names and the control versions for both tests. Controls
// and models are made in the test bodies, after the constructor has set the versions, and are gone
// before the fixture's members are destroyed.
class ControlModels : public ::testing::Test {
protected:
    ControlModels() : font(MakeDotFont(L"Small", 6, 8))
    {
        view.fonts[L"Small"] = font.get();
        page.m_width = 320;
        page.m_height = 240;
        view.page = &page;
        // The type of the variable that the edit box's binding names.
        view.varTypes[L"iCount"] = L"INT";
        // GOTO_PAGE must keep id 0, which the property test expects in ACTION/@id.
        actions.actions = {{0, L"GOTO_PAGE"}, {1, L"SET_VALUE"}};
        view.actions = &actions;
        // The element sets of the newer controls: limits, selection texts, the static text's settings.
        versions.Edit(1).Button(1).Static(1);
    }
    // Declared first, so it is built before the other members and destroyed after them.
    ControlVersions versions;
    std::unique_ptr<CPageObjFont> font;
    CPageCodeWnd page;
    FakePageView view;
    FakeActionNames actions;
};

} // namespace

// Links each kind to its model and writes it back with no property changed. The two texts are
// compared whole, so an element that is added, dropped or reformatted fails the test as well as a
// changed value.
TEST_F(ControlModels, ReadAndWrittenBackUnchanged)
{
    for (const Kind& kind : Kinds()) {
        auto object = kind.object();
        auto model = kind.model();
        object->SetViewInterface(&view);
        // Taken before the object is linked, so that a change made to the model while it is read
        // is also caught.
        const std::string before = Text(*model);
        object->SetCodeObjData(model.get());
        object->UpdateCodeObjData();
        // EXPECT lets the loop go on, so one run reports each kind that fails, by its name.
        EXPECT_EQ(Text(*model), before) << kind.name;
    }
}

// Changes the properties of one object one after another and checks each in two places: the
// object's own value and the serialised model. The changes add up, so each row is set on a control
// that already carries the earlier ones.
TEST_F(ControlModels, EachPropertyReachesItsModelElement)
{
    for (const Kind& kind : Kinds()) {
        auto object = kind.object();
        auto model = kind.model();
        object->SetViewInterface(&view);
        object->SetCodeObjData(model.get());
        // Position first, then the kind's own rows in the order of its table.
        std::vector<Binding> bindings(std::begin(kCommon), std::end(kCommon));
        bindings.insert(bindings.end(), kind.bindings.begin(), kind.bindings.end());
        for (const Binding& b : bindings) {
            // The keys are wide strings; the message needs them as UTF-8 to go with the narrow
            // text.
            const std::string what = std::string(kind.name) + " " + qe::Utf8FromWide(b.key);
            // Keys must match the table's row names exactly, since a key without a row is passed
            // over and not reported.
            if (!object->Properties().GetProperty(0, b.key))
                continue; // a row the model of this target does not show (XDim of a box sized by its font)
            // A refused value ends the whole test, because the checks after it would only compare
            // the old value.
            ASSERT_TRUE(object->SetPropertyValue(b.key, b.value)) << what;
            EXPECT_EQ(object->GetPropertyValue(b.key), b.value) << what;
            // The action is the one value stored in another form: the object gives back GOTO_PAGE,
            // while the model holds the id from the view's list, 0.
            const std::string expected = std::string(b.element) == "ACTION/@id" ? "0" : qe::Utf8FromWide(b.value);
            // Read without a call to UpdateCodeObjData, so this also shows that setting a property
            // writes the model at once.
            EXPECT_EQ(ElementText(*model, b.element), expected) << what;
        }
    }
}
