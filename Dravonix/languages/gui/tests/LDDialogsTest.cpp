// The LD document and the LD object dialogs under a display: an LD body opened in the graphic view through its
// pseudo path, a double click on a contact opening "LD object properties" (687) as the user opens it, the coil
// kinds and the name's checks there, and "LD object type" (697) translated with its enabled groups. Pictures
// are checked for ink and kept in QE_SAVE_SHOTS when that names a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/gui/GraphObjectDialogs.h"
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/FBDManager.h"
#include "Dravonix/languages/LDDialogRules.h"
#include "Dravonix/languages/gui/LDDialogs.h"
#include "Dravonix/languages/gui/LDDoc.h"
#include "Dravonix/languages/gui/tests/GraphDocTestDoc.h"
#include "Dravonix/languages/tests/LDFixtures.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeLexicon/gui/TranslateWindows.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"
#include "os/gui/ClipboardBridge.h"

using namespace lddlg;

namespace {
// Rule messages are collected by id instead of shown, so a refused command does not stop a test at
// a message box.
class LadderDoc : public graphdoctest::PathsDoc<CLDDoc> {
public:
    std::vector<unsigned> ruleMessages;

protected:
    void ShowRuleMessage(unsigned id) override { ruleMessages.push_back(id); }
};

// A run without QE_SAVE_SHOTS writes nothing. With it set to "shots", the name "ld_document"
// becomes shots/ld_document.png.
void Keep(const qe::PixelImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

// Takes the picture again and again until something shows on it, since a window just shown may not
// be painted yet. The top left pixel counts as the background, so a picture of one colour keeps
// the wait going.
qe::PixelImage Picture(wxWindow& window, const std::string& name)
{
    window.Raise();
    qe::PixelImage shot;
    qetest::PumpUntil([&] {
        shot = qetest::Screenshot(&window);
        return !shot.pixels.empty() && !qetest::InkBox(shot, shot.pixels[0]).IsRectEmpty();
    });
    EXPECT_FALSE(shot.pixels.empty()) << name;
    Keep(shot, name);
    return shot;
}

// Opens the every-kind body in a document with its view and frame. The POU's text comes from
// serializing a body built in memory, so opening the document also has to read that text back.
struct Fixture {
    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // manager takes its path, and it outlives the manager.
    TempFolder temp;
    CPrjManager manager{temp.path().wstring(), temp.path().wstring()};
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_LD};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "ladder", wxPoint(10, 10), wxSize(900, 600));
    LadderDoc* doc = new LadderDoc;
    CGraphView* view = new CGraphView;
    std::vector<std::wstring> messages;
    Fixture()
    {
        RegisterLadderDialogs();
        pou.SetSourceText(ldtest::EveryKindBody()->Serialize(false, true));
        // The document gets the same path table that issues the pseudo path opened below, and both
        // must be set before OnOpenDocument.
        doc->paths = &paths;
        doc->varsPou = &pou;
        view->SetDocument(doc);
        view->Attach(frame);
        frame->Show();
        EXPECT_TRUE(doc->OnOpenDocument(paths.Path(L"/work/p/", &pou)));
        // The hook is static and captures this fixture, so it must not stay set after the fixture
        // is gone; the destructor clears it.
        CFBDDialog::s_messageHook = [this](const std::wstring& text, const std::wstring&) {
            messages.push_back(text);
        };
    }
    ~Fixture()
    {
        CFBDDialog::s_modalHook = nullptr;
        CFBDDialog::s_messageHook = nullptr;
        // The networks are deleted while the frame and the view still exist.
        doc->GetEngine()->DeleteAllNetworks();
        frame->Destroy();
        // Destroy only queues a top-level window for deletion; the idle pass carries it out, so
        // the view is deleted after the frame it was attached to.
        wxTheApp->ProcessIdle();
        delete view;
    }
    // Finds an element by its type and number in the network with the given zero-based index.
    // Element(0, FBDOBJ_CONTACT, 2) is the contact "start". The answer is null when nothing
    // matches or the match is no ladder element, so callers assert it before use.
    CLDGraphBlock* Element(int network, int type, int number) const
    {
        CGraphManager* engine = doc->GetEngine();
        for (CGraphBlock* block : *engine->GetBlockList(engine->GetNetworkAt(network)))
            if (block->GetType() == type && block->GetNumber() == number)
                return dynamic_cast<CLDGraphBlock*>(block);
        return nullptr;
    }
};
} // namespace

TEST(LDDocument, OpensThroughItsPathAndShowsItsRails)
{
    Fixture f;
    EXPECT_EQ(f.doc->GetOpenedAs(), CLDDoc::OpenedAs::Pou);
    CLDManager* engine = f.doc->GetLDEngine();
    // An assertion, because the lines below fetch a network by index and would have nothing to
    // work on without it.
    ASSERT_EQ(engine->GetNetworkCount(), 3);
    EXPECT_TRUE(engine->GetLeftRail(engine->GetNetworkAt(0)));
    EXPECT_TRUE(engine->GetRightRail(engine->GetNetworkAt(0)));
    EXPECT_EQ(f.doc->GetMainLineRow(engine->GetNetworkAt(0)), 3);
    EXPECT_TRUE(f.doc->IsOnMainLine(engine->GetNetworkAt(0), f.Element(0, FBDOBJ_CONTACT, 2)));
    // The networks are painted: the first one's picture has ink (rails, contacts, names).
    qetest::Pump();
    Picture(*f.frame, "ld_document");
    // A body that does not parse leaves the document unopened.
    LadderDoc bad;
    // The second document shares the path table but has its own POU, whose body has a network
    // header followed by a line that is no element.
    CPlcProgram broken{L"Broken", TYSRC_LD};
    broken.SetSourceText(L"$N:1^ 10,10\n@nonsense\n$E\n");
    bad.paths = &f.paths;
    bad.varsPou = &broken;
    EXPECT_FALSE(bad.OnOpenDocument(f.paths.Path(L"/work/p/", &broken)));
    EXPECT_EQ(bad.GetOpenedAs(), CLDDoc::OpenedAs::Nothing);
}

// EditObject calls the registered editor, which builds the dialog; RunModal hands it to the modal
// hook, which plays the user and answers OK. The editor then copies only the kind, so the new name
// in the contact was written by the dialog itself.
TEST(LDDialogs, ADoubleClickOnAContactOpensItsPropertiesAndNegates)
{
    Fixture f;
    CLDGraphBlock* contact = f.Element(0, FBDOBJ_CONTACT, 2);
    ASSERT_TRUE(contact);
    int opened = 0;
    // The frame's project manager stands in through the registered editor: the dialog is made here instead.
    SetLadderElementEditor([](wxWindow* parent, CGraphDoc* doc, CGraphBlock* block) {
        auto* element = dynamic_cast<CLDGraphBlock*>(block);
        // The editor here captures nothing and cannot reach the fixture's manager. These statics
        // are made on the first call and stay until the program ends.
        static TempFolder temp;
        static CPrjManager manager{temp.path().wstring(), temp.path().wstring()};
        CLDDlgObjProp dialog(parent, doc->GetPLCObject(), &manager, doc, element);
        // Automatic declaration is switched off, so accepting the new name does not take the
        // declaring road that the coil test covers.
        dialog.UseAutoDecl = [] { return false; };
        if (dialog.RunModal() != wxID_OK)
            return false;
        element->SetKind(dialog.GetKind());
        return true;
    });
    CFBDDialog::s_modalHook = [&](CFBDDialog& dialog) {
        ++opened;
        // The cast is to a reference: any other dialog type would throw here instead of being
        // checked as if it were this one.
        auto& d = dynamic_cast<CLDDlgObjProp&>(dialog);
        EXPECT_EQ(d.GetTemplateId(), 687);
        EXPECT_EQ(d.NameEdit()->GetValue(), "start");
        EXPECT_TRUE(d.Radio(kContactNormal)->GetValue());
        EXPECT_TRUE(d.Radio(kContactNegate)->IsEnabled());
        EXPECT_FALSE(d.Radio(kCoilReset)->IsEnabled());
        // Four blanks are typed, one in front, two inside and one behind. The expected "goOn"
        // shows that inner blanks are removed too, not just those at the ends.
        d.NameEdit()->ChangeValue(" go  On ");
        d.Radio(kContactNegate)->SetValue(true);
        // SetValue changes the radio without sending an event, so the click event is sent by hand
        // to let the dialog react to the choice.
        wxCommandEvent click(wxEVT_RADIOBUTTON, kContactNegate);
        click.SetEventObject(d.Radio(kContactNegate));
        d.Radio(kContactNegate)->ProcessWindowEvent(click);
        return int(wxID_OK);
    };
    f.view->EditObject(contact, {});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(contact->GetText(), L"goOn");
    EXPECT_EQ(contact->GetKind(), LDKIND_NEGATED);
    EXPECT_TRUE(f.doc->IsModified());
    // The editor registration is not part of the fixture; the ordinary dialogs are registered
    // again so that the lambda above does not stay in place.
    RegisterLadderDialogs();
}

TEST(LDDialogs, ACoilOfKindResetAndTheNameChecks)
{
    Fixture f;
    CLDGraphBlock* coil = f.Element(1, FBDOBJ_COIL, 5); // q4, kind 4
    ASSERT_TRUE(coil);
    ASSERT_EQ(coil->GetKind(), LDKIND_RESET);
    // The dialog is declared after the fixture and so is destroyed before it, while its parent
    // frame still exists. It is never run modally here; TryOk is called directly in place of the
    // OK button.
    CLDDlgObjProp dialog(f.frame, &f.pou, &f.manager, f.doc, coil);
    EXPECT_TRUE(dialog.Radio(kCoilReset)->GetValue());
    // The radios listed for false are those of a contact, and a coil must have them disabled.
    for (int id : EnabledKindRadios(false))
        EXPECT_FALSE(dialog.Radio(id)->IsEnabled()) << id;
    EXPECT_TRUE(dialog.Radio(kCoilSet)->IsEnabled());
    EXPECT_EQ(dialog.GetKind(), LDKIND_RESET);
    dialog.Show();
    Picture(dialog, "ld_object_properties");
    dialog.Hide();
    // Motor.Run with automatic declaration: Motor is declared as BOOL.
    std::vector<std::wstring> declared;
    dialog.UseAutoDecl = [] { return true; };
    // The name is reported as unknown, which leads TryOk on to the automatic declaration.
    dialog.IsVisibleVariable = [](const std::wstring&) { return false; };
    // Only the part before the first dot arrives here: "Motor.Run" asks for "Motor", once, while
    // the coil keeps the full name.
    dialog.DeclareAutomatically = [&](const std::wstring& root) {
        declared.push_back(root);
        return root;
    };
    dialog.NameEdit()->ChangeValue("Motor.Run");
    EXPECT_TRUE(dialog.TryOk());
    EXPECT_EQ(declared, std::vector<std::wstring>{L"Motor"});
    EXPECT_EQ(coil->GetText(), L"Motor.Run");
    // An invalid name: 1646, the dialog stays and the name stays.
    dialog.NameEdit()->ChangeValue("a..b");
    EXPECT_FALSE(dialog.TryOk());
    // The comparison is with the whole list, so it also proves that accepting "Motor.Run" gave no
    // message.
    EXPECT_EQ(f.messages, std::vector<std::wstring>{L"Invalid name"});
    EXPECT_EQ(coil->GetText(), L"Motor.Run");
    // A browsed variable that is no boolean: 1718, the edit keeps its text.
    CPlcVar count(L"count", L"INT");
    // The refused "a..b" is still in the edit; a valid name is put back so that a change by
    // TakeBrowsed can be told apart.
    dialog.NameEdit()->ChangeValue("Motor.Run");
    dialog.TakeBrowsed(&count);
    EXPECT_EQ(f.messages.back(), L"Select only a boolean variable");
    EXPECT_EQ(dialog.NameEdit()->GetValue(), "Motor.Run");
    CPlcVar flag(L"flag", L"BOOL");
    dialog.TakeBrowsed(&flag);
    EXPECT_EQ(dialog.NameEdit()->GetValue(), "flag");
}

TEST(LDDialogs, TheObjectTypeDialogIsTranslatedAndEnablesItsGroups)
{
    TempFolder folder;
    {
        // The inner block closes the stream, so the dictionary is completely written before it is
        // loaded. Each line holds the source text, a tab and the translation.
        std::ofstream dict(folder.path() / "lang-de.dict", std::ios::binary);
        dict << "#language\tDeutsch\nLD object type\tLD-Objekttyp\nVariable\tVariable\nContact\tKontakt\n"
                "Coil\tSpule\nInput\tEingang\nOutput\tAusgang\n";
    }
    qe::InstallTranslateAdapter();
    CDictionaryMng dictionary(folder.path());
    ASSERT_TRUE(dictionary.LoadLanguage(L"de"));
    {
        // The dialog lives in its own block so that it is gone before the dictionary is unloaded.
        CLDDlgVarType dialog;
        EXPECT_EQ(dialog.GetTitle(), "LD-Objekttyp");
        EXPECT_EQ(dialog.Radio(kContact)->GetLabel(), "Kontakt");
        EXPECT_TRUE(dialog.Radio(kLdObject)->GetValue());
        EXPECT_TRUE(dialog.Radio(kContact)->GetValue());
        EXPECT_TRUE(dialog.Radio(kTypeNormal)->GetValue());
        EXPECT_TRUE(dialog.Radio(kInput)->GetValue());
        // Input is already chosen but disabled, because the dialog starts on the LD object and the
        // direction belongs to a variable. Choosing the variable below swaps the enabled groups.
        EXPECT_FALSE(dialog.Radio(kInput)->IsEnabled());
        dialog.Show();
        Picture(dialog, "ld_object_type");
        dialog.Radio(kVariable)->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, kVariable);
        click.SetEventObject(dialog.Radio(kVariable));
        dialog.Radio(kVariable)->ProcessWindowEvent(click);
        EXPECT_EQ(dialog.m_objectKind, 1);
        EXPECT_TRUE(dialog.Radio(kInput)->IsEnabled());
        EXPECT_TRUE(dialog.Radio(kOutput)->IsEnabled());
        for (int id : {kContact, kCoil, kTypeNormal, kTypeNegate, kTypePositive, kTypeNegative, kTypeSet, kTypeReset})
            EXPECT_FALSE(dialog.Radio(id)->IsEnabled()) << id;
        dialog.Hide();
    }
    dictionary.Unload();
}

TEST(LDClipboardDesktop, AnLdCopyIsOfferedInBothFormatsAndTheFbdEditorPastesIt)
{
    // The bridge has to be in place before the copy, or the desktop clipboard would not get it.
    qe::InstallClipboardBridge();
    Fixture f;
    CLDManager* engine = f.doc->GetLDEngine();
    CNetworkWnd* third = engine->GetNetworkAt(2);
    engine->ClearSelection();
    for (CGraphBlock* block : *engine->GetBlockList(third))
        if (block->GetType() == FBDOBJ_FUNCTIONBLOCK || block->GetType() == FBDOBJ_CONST)
            engine->AddToSelection(block);
    // The count makes sure the fixture still has exactly two such elements, the number the paste
    // is compared with at the end.
    ASSERT_EQ(engine->GetSelectionCount(), 2);
    ASSERT_TRUE(engine->CopySelection(false));
    qetest::Pump();
    // xclip is a separate process, so the list it prints is what other programs are offered, not
    // what the engine remembers.
    const std::string targets = qetest::Xclip("-o -t TARGETS");
    EXPECT_NE(targets.find("application/x-qe-ClpLDObj"), std::string::npos) << targets;
    EXPECT_NE(targets.find("application/x-qe-ClpFBDObj"), std::string::npos) << targets;
    // The FBD engine takes the copy under its own format.
    TempFolder temp;
    // The FBD engine gets a profile of its own in a temporary folder. Folder and profile are
    // declared before the engine, which holds a pointer to the profile, and so outlive it.
    qe::Profile profile{temp.path() / "fbd.ini"};
    CFBDManager fbd(&profile);
    CNetworkWnd* net = fbd.AddNetwork(nullptr, GRAPHINSERT_END, 60, 20, 0, true);
    ASSERT_TRUE(fbd.CanPaste());
    ASSERT_TRUE(fbd.PasteAt(net, 4, 4));
    int blocks = 0;
    // Each match adds 1, since the condition is a bool added to an int.
    for (CGraphBlock* block : *fbd.GetBlockList(net))
        blocks += block->GetType() == FBDOBJ_FUNCTIONBLOCK || block->GetType() == FBDOBJ_CONST;
    EXPECT_EQ(blocks, 2);
    fbd.DeleteAllNetworks();
}

TEST(LDDocument, TheDeleteKeyFollowsTheLadderRules)
{
    Fixture f;
    CLDManager* engine = f.doc->GetLDEngine();
    CNetworkWnd* first = engine->GetNetworkAt(0);
    f.doc->SetActiveNetwork(first, true);
    // A main-line wire is refused: nothing goes.
    CConnection* main = engine->GetConnection(first, 0);
    // Checked first, because the test relies on connection 0 of the fixture lying on the main
    // line.
    ASSERT_TRUE(engine->IsOnMainLine(first, main));
    const int wires = engine->GetConnectionCount(first);
    engine->AddToSelection(main);
    // The key goes through the view, so the ladder's rules are asked before the engine deletes
    // anything.
    f.view->OnViewKey(WXK_DELETE, false, false);
    EXPECT_EQ(engine->GetConnectionCount(first), wires);
    // The contact "stop" goes and its two wires become one.
    engine->ClearSelection();
    CLDGraphBlock* stop = f.Element(0, FBDOBJ_CONTACT, 3);
    ASSERT_TRUE(stop);
    engine->AddToSelection(stop);
    // Counted before the key: one block fewer and one wire fewer are expected, since the two wires
    // at the contact are replaced by a single one that keeps the rung closed.
    const int blocks = engine->GetBlockCount(first);
    f.view->OnViewKey(WXK_DELETE, false, false);
    EXPECT_EQ(engine->GetBlockCount(first), blocks - 1);
    EXPECT_EQ(engine->GetConnectionCount(first), wires - 1);
    EXPECT_TRUE(f.doc->IsModified());
    // The left rail is no object the rules delete.
    engine->AddToSelection(engine->GetLeftRail(first));
    f.view->OnViewKey(WXK_DELETE, false, false);
    EXPECT_TRUE(engine->GetLeftRail(first));
}
