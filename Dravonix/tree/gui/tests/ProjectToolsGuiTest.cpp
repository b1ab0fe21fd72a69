// The project tools' windows under Xvfb, driven by xdotool: the find dialog takes a text and Enter (it finds,
// keeps the text in the profile and closes); the cross-reference pane shows a scripted symbol's references in
// its dark look (screenshot kept with QE_SAVE_SHOTS) and a double click on a row opens its link.
#include <gtest/gtest.h>

#include <set>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "Dravonix/tree/gui/CrossRefView.h"
#include "Dravonix/tree/gui/ProjectToolDialogs.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcCodes.h"
#include "os/Profile.h"

namespace {
// Runs xdotool while the window's events are still handled, and returns what it printed. The
// arguments reach a shell, so texts with special characters need quotes.
std::string Xdo(const std::string& args)
{
    return qetest::RunPumping("xdotool " + args).output;
}

void Keep(const qe::PixelImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

// Answers the pane's queries with fixed data and records the links it is asked to open. The pane
// gets a plain pointer to it, so it has to live as long as the pane does.
class Source : public ICrossRefSource {
public:
    std::vector<std::wstring> links;
    void GetAllSymbolsName(std::map<std::wstring, bool>& names) override { names = {{L"beltSpeed", true}}; }
    void GetAllContextFromName(const std::wstring&, std::map<std::wstring, bool>& contexts) override
    {
        // The first key is an internal name; the test below expects the pane to show it as
        // "Global".
        contexts = {{L"$$CrossReferenceGlobal", true}, {L"BeltControl", true}};
    }
    void GetAllReferencesFromName(std::list<REF_TO_VIEW>& out, const std::wstring&, const std::wstring&) override
    {
        // Numbers run down from 40 to 1, and odd ones belong to BeltControl, even ones to Lift.
        // The first entry is Lift 40, so a list that begins with BeltControl 1 must have been
        // sorted by the pane.
        for (int i = 0; i < 40; ++i) {
            REF_TO_VIEW r;
            r.objectName = i % 2 ? L"BeltControl" : L"Lift";
            r.operation = i % 3 ? L"RD" : L"WR";
            r.number = 40 - i;
            r.locationText = L"Row: " + std::to_wstring(r.number);
            r.objectType = i % 2 ? PLCOBJ_PROGRAM : PLCOBJ_FUNCTIONBLOCK;
            // The link a double click hands back, such as "BeltControl#5"; it keeps the number as
            // given here, not the one raised by one for display.
            r.position = r.objectName + L"#" + std::to_wstring(r.number);
            out.push_back(r);
        }
    }
    bool GoToPLCLink(const std::wstring& link) override
    {
        links.push_back(link);
        return true;
    }
    bool IsCaseSensitive() override { return true; }
};
} // namespace

TEST(ProjectToolsGui, FindDialogTakesATextAndEnter)
{
    // Texts kept by an earlier run would otherwise be able to satisfy the profile check at the
    // end.
    qe::Profile::Application().DeleteSection(L"Search");
    auto* dialog = new CDlgFindInPrj(nullptr, nullptr, L"");
    bool closed = false;
    dialog->onClosed = [&] { closed = true; };
    // The folder location is offered only with a folder or group.
    EXPECT_EQ(dialog->LocationChoice()->GetCount(), 6u);
    dialog->Show();
    ASSERT_TRUE(qetest::PumpUntil([&] { return dialog->IsShownOnScreen(); }));
    qetest::Pump();
    // A point just inside the combo's top left corner; the click there gives its text field the
    // keyboard.
    const wxPoint at = dialog->FindCombo()->GetScreenPosition() + wxPoint(20, 10);
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    Keep(qetest::Screenshot(dialog), "find-in-project");
    Xdo("type --delay 30 'a.b'");
    Xdo("key Return");
    ASSERT_TRUE(qetest::PumpUntil([&] { return closed; })) << "Enter is Find && close";
    EXPECT_EQ(qe::Profile::Application().GetString(L"Search", L"MRFind0", L""), L"a.b");
    qetest::Pump();
}

TEST(ProjectToolsGui, CrossReferencePaneShowsAndOpensRows)
{
    Source source;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Cross Reference", wxPoint(40, 40), wxSize(420, 360));
    auto* view = new CCrossRefView(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    // Look, source and symbols are set before the frame shows, so its first painting is already
    // dark.
    view->ApplyDarkTheme(true);
    view->SetSource(&source);
    view->FillSymbolList(false);
    frame->Show();
    ASSERT_TRUE(qetest::PumpUntil([&] { return frame->IsShownOnScreen(); }));
    view->ShowReferences(L"beltSpeed", L"");
    qetest::Pump();
    EXPECT_EQ(view->List()->GetItemCount(), 40);
    EXPECT_EQ(view->ContextCombo()->GetString(0), "Global");
    EXPECT_EQ(view->List()->GetItemText(0, 0), "BeltControl");
    // The first row is BeltControl with number 1, whose text was given as "Row: 1".
    EXPECT_EQ(view->List()->GetItemText(0, 2), "Row: 2") << "the file's row 1 is the editor's line 2";
    const qe::PixelImage shot = qetest::Screenshot(frame);
    Keep(shot, "cross-reference-dark");
    // The dark paper fills the list.
    std::size_t dark = 0;
    // The mask drops the top byte. The two values are the same colour with red and blue exchanged,
    // so the count does not depend on the channel order of the screenshot.
    for (std::uint32_t pixel : shot.pixels)
        dark += (pixel & 0xFFFFFF) == 0x2D2D30 || (pixel & 0xFFFFFF) == 0x302D2D;
    // A quarter is enough, since text, header and combos take their share of the picture.
    EXPECT_GT(dark, shot.pixels.size() / 4);
    // Docked at a side the pane is narrow (240 pixels by default): both combos still end inside it.
    frame->SetClientSize(frame->FromDIP(240), frame->GetClientSize().y);
    frame->Layout();
    qetest::Pump();
    for (wxComboBox* combo : {view->SymbolCombo(), view->ContextCombo()}) {
        EXPECT_LE(combo->GetRect().GetRight(), view->GetClientSize().x) << combo->GetName();
        // The lower bound keeps a combo from passing the check above by shrinking to nothing.
        EXPECT_GE(combo->GetSize().x, frame->FromDIP(80)) << combo->GetName();
    }
    // Back to the wide layout before the row's position is read, since the click needs coordinates
    // that are still valid.
    frame->SetClientSize(frame->FromDIP(420), frame->GetClientSize().y);
    frame->Layout();
    qetest::Pump();

    wxRect rect;
    // Row 2 counts from 0. Sorted, the rows begin with BeltControl 1, 3 and 5, which gives the
    // link "BeltControl#5" expected below.
    ASSERT_TRUE(view->List()->GetItemRect(2, rect));
    const wxPoint at = view->List()->ClientToScreen(rect.GetPosition() + wxPoint(30, rect.height / 2));
    // Two clicks 80 ms apart, close enough to count as a double click.
    Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return !source.links.empty(); }));
    EXPECT_EQ(source.links.front(), L"BeltControl#5");
    // Destroyed and pumped while source is still in scope, because the view points to it.
    frame->Destroy();
    qetest::Pump();
}

TEST(ProjectToolsGui, RenameGroupDialogRefusesAndStaysOpen)
{
    CDlgRenameGroup dialog(nullptr, nullptr);
    std::vector<std::wstring> boxes;
    // Takes the dialog's message texts, so that a refusal opens no box that would block the test.
    dialog.messageHook = [&](const std::wstring& text) { boxes.push_back(text); };
    dialog.Show();
    ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
    qetest::Pump();
    Keep(qetest::Screenshot(&dialog), "new-group-name");
    // Empty, starting with a digit, and with a blank inside: the three ways a name fails here.
    for (const wchar_t* bad : {L"", L"1bad", L"two words"}) {
        dialog.NameEdit()->SetValue(bad);
        EXPECT_FALSE(dialog.TryAccept()) << "refused: " << wxString(bad);
    }
    // Exactly one message for each refused name, and no other text.
    EXPECT_EQ(boxes, (std::vector<std::wstring>(3, L"Invalid name")));
    dialog.NameEdit()->SetValue(L"  Drives ");
    EXPECT_TRUE(dialog.TryAccept());
    EXPECT_EQ(dialog.GetNewName(), L"Drives") << "blanks around the name are dropped";
    // Fits its contents: the edit is not cut at the default size.
    EXPECT_GE(dialog.GetClientSize().x, dialog.NameEdit()->GetRect().GetRight());
}

TEST(ProjectToolsGui, GotoLineDialogReadsTheLeadingDigits)
{
    // The number ends at the first character that is no digit, so "17x3" gives 17. A text that
    // does not start with a digit gives 0, and "+3" shows that a sign counts as such.
    struct Case {
        const char* typed;
        int line;
    } cases[] = {{"", 0}, {"abc", 0}, {"42", 42}, {"17x3", 17}, {"+3", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new dialog for each case, so that it starts again from 8 and no earlier text is left
        // over.
        CDlgGotoLine dialog(nullptr, 8);
        EXPECT_EQ(dialog.LineEdit()->GetValue(), "8") << "starts at the caret's line";
        dialog.Show();
        ASSERT_TRUE(qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); }));
        qetest::Pump();
        const wxPoint at = dialog.LineEdit()->GetScreenPosition() + wxPoint(20, 10);
        Xdo("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
        // Without this the typed text would join the 8 already there; for the empty case it leaves
        // the box blank.
        Xdo("key ctrl+a BackSpace");
        if (*c.typed)
            Xdo(std::string("type --delay 20 '") + c.typed + "'");
        if (c.line == 42)
            Keep(qetest::Screenshot(&dialog), "go-to-line");
        Xdo("key Return");
        ASSERT_TRUE(qetest::PumpUntil([&] { return !dialog.IsShown(); })) << "Enter ends the dialog";
        // OK even when the text holds no number; only a line of 0 tells the caller so.
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
        EXPECT_EQ(dialog.GetLine(), c.line);
    }
}
