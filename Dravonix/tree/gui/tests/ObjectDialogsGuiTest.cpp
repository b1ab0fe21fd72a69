// The naming and export dialogs under Xvfb, typed into by xdotool: a refused name keeps the dialog and the
// object untouched, a good one creates the interface; the export dialog's version box follows the path's
// extension and refuses "1.2"; the version dialog proposes the next version and a lower one asked with No stays.
#include "Dravonix/tree/gui/ExportLibDialogs.h"
#include "Dravonix/tree/gui/NewObjectDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "QeProjectCore/manager/PrjManager.h"
#include "QeTest/GuiTest.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

namespace {

// A project manager with one open module, built in memory without loading a project file. Its
// program "Lift" is the existing name that a new object can collide with.
class Manager : public CPrjManager {
public:
    Manager() : CPrjManager(L"/opt/dravonix", L"/tmp/qe")
    {
        // A static setting of CPlcObject, not of this manager, so it outlives the manager and
        // applies to other objects too.
        CPlcObject::SetCaseSensitivity(true);
        auto module = std::make_unique<CPlcModule>(L"MAIN");
        module->AddObject(new CPlcProgram(L"Lift"));
        SetMainModule(std::move(module));
        // Set by hand because no project is opened here that would set it.
        m_open = true;
    }
};

// The dialog's picture, kept when QE_SAVE_SHOTS names a folder; never blank.
void Keep(wxWindow& window, const std::string& name)
{
    // The picture is taken and its width checked even when no folder is set; only the writing
    // depends on the variable.
    const qe::PixelImage image = qetest::Screenshot(&window);
    EXPECT_GT(image.width, 0);
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

// Replaces the text of the focused box and presses Return, so each call is one attempt to accept
// the dialog. The text stands between single quotes in a shell command and must not contain one
// itself.
void Type(const std::string& text)
{
    qetest::RunPumping("xdotool key ctrl+a");
    qetest::RunPumping("xdotool type --delay 30 '" + text + "'");
    qetest::RunPumping("xdotool key Return");
    // The key reaches the dialog through the X server: give it time to arrive and be handled.
    qetest::PumpUntil([] { return false; }, 400);
}

// Each test puts a lambda into a dialog class's static s_modalHook; DoModal then runs it and gives
// back its result, so the test can type and check while the dialog is up.
class ObjectDialogs : public testing::Test {
protected:
    Manager manager;
    wxFrame* frame = nullptr;
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "owner", wxPoint(20, 20), wxSize(300, 200));
        frame->Show();
        qetest::PumpUntil([&] { return frame->IsShownOnScreen(); });
    }
    void TearDown() override
    {
        // The hooks are static and their lambdas capture locals of the test by reference, so they
        // must not outlive it.
        CDlgNewObjectBase::s_modalHook = nullptr;
        CDlgExportObj::s_modalHook = nullptr;
        CDlgPlcLibVer::s_modalHook = nullptr;
        // wxWidgets deletes a top-level window later, from the event loop; the pumping after it
        // lets that happen.
        frame->Destroy();
        qetest::Pump();
    }
    // Shows the dialog without a modal loop and gives it the keyboard.
    static void Present(wxDialog& dialog, wxWindow* focus)
    {
        dialog.Show();
        dialog.Raise();
        qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); });
        // xdotool sends its keys to whatever has the focus, so this waits until the dialog is on
        // the screen.
        focus->SetFocus();
        qetest::Pump();
    }
};

TEST_F(ObjectDialogs, TheInterfaceDialogRefusesThenCreates)
{
    CDlgNewObjectBase::s_modalHook = [&](CDlgNewObjectBase& dialog) {
        Present(dialog, dialog.NameBox());
        Keep(dialog, "new-interface");
        // Refused for its leading digit; the dialog stays up, so the next attempt goes into the
        // same box.
        Type("1bad");
        EXPECT_EQ(dialog.LastMessage(), 1646u);
        EXPECT_EQ(dialog.Created(), nullptr);
        Type("Lift");
        EXPECT_EQ(dialog.LastMessage(), 1545u) << "a program of that name exists";
        Type("IFeed");
        EXPECT_EQ(dialog.LastMessage(), 0u);
        // Derived from the created object, so a failed creation also fails the DoModal check
        // below.
        return dialog.Created() ? wxID_OK : wxID_CANCEL;
    };
    CDlgNewIntf dialog(frame, manager);
    EXPECT_EQ(dialog.DoModal(), wxID_OK);
    auto* itf = manager.GetMainModule()->FindObject(L"IFeed");
    ASSERT_TRUE(itf);
    EXPECT_EQ(itf, dialog.Created());
    EXPECT_EQ(itf->GetObjType(), PLCOBJ_INTERFACE);
}

TEST_F(ObjectDialogs, TheObjectNameDialogRenamesOnlyAValidName)
{
    // Belongs to no module; the dialog gets the object itself, and its name shows whether a
    // refused text was written through.
    CPlcProgram copy(L"Copy");
    CDlgNewObjectBase::s_modalHook = [&](CDlgNewObjectBase& dialog) {
        Present(dialog, dialog.NameBox());
        Keep(dialog, "object-name");
        EXPECT_EQ(dialog.NameBox()->GetValue(), "Copy");
        Type("no good");
        EXPECT_EQ(dialog.LastMessage(), 1646u);
        EXPECT_EQ(copy.GetName(), L"Copy") << "a refused name never reaches the object";
        return wxID_CANCEL;
    };
    CDlgNewObjName dialog(frame, &copy);
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    EXPECT_EQ(copy.GetName(), L"Copy");
}

TEST_F(ObjectDialogs, TheExportDialogFollowsThePathAndChecksTheVersion)
{
    CDlgExportObj::s_modalHook = [&](CDlgExportObj& dialog) {
        Present(dialog, dialog.PathBox());
        Keep(dialog, "export-objects");
        // SetValue sends a text event, as typing does, so the boxes are updated at once without
        // xdotool.
        dialog.PathBox()->SetValue("/tmp/out.pll");
        EXPECT_FALSE(dialog.VersionBox()->IsEnabled());
        EXPECT_FALSE(dialog.DescriptionBox()->IsEnabled());
        dialog.PathBox()->SetValue("/tmp/out.plclib");
        EXPECT_TRUE(dialog.VersionBox()->IsEnabled());
        dialog.VersionBox()->SetFocus();
        // Two numbers are not enough: a version here needs three parts, as in "1.2.0".
        Type("1.2");
        EXPECT_EQ(dialog.LastMessage(), 290u);
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_FALSE(dialog.EncryptBox()->IsEnabled()) << "encryption not allowed by the caller";
        return wxID_CANCEL;
    };
    // The false forbids encryption, which keeps that box disabled even for a .plclib path.
    CDlgExportObj dialog(frame, manager, false);
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
}

TEST_F(ObjectDialogs, TheVersionDialogProposesTheNextVersion)
{
    // The prepared answer to the question about a lower version, so that no message box waits for
    // a user.
    CDlgPlcLibVer::s_minorAnswer = wxNO;
    CDlgPlcLibVer::s_modalHook = [&](CDlgPlcLibVer& dialog) {
        Present(dialog, dialog.NextBox());
        Keep(dialog, "library-version");
        // From 1.2.0 the proposal raises the last part by one.
        EXPECT_EQ(dialog.NextBox()->GetValue(), "1.2.1");
        // 1.1.0 is below 1.2.0, so the question comes up and its No leaves the dialog open for the
        // next attempt.
        Type("1.1.0");
        EXPECT_EQ(dialog.LastMessage(), 288u);
        Type("1.2");
        EXPECT_EQ(dialog.LastMessage(), 290u);
        Type("1.3.0");
        EXPECT_EQ(dialog.LastMessage(), 0u);
        return wxID_OK;
    };
    CDlgPlcLibVer dialog(frame, L"1.2.0");
    EXPECT_EQ(dialog.DoModal(), wxID_OK);
    // The hook returns OK in either case, so this value is what proves that 1.3.0 was taken.
    EXPECT_EQ(dialog.m_next, L"1.3.0");
}

} // namespace
