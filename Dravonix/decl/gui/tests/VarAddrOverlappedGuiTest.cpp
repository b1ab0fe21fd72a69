// "Select address" under Xvfb on a copy of the example with data blocks: a library variable wants level's
// place (%MB60000.0). The dialog proposes the first free index; typed by keys, an overlapping index is refused
// with the dialog kept open, a free one is taken by Return; "Take the variable from library" disables the index
// and answers the library's address. Screenshot select-address.png.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "Dravonix/decl/core/tests/VarsTestSupport.h"
#include "Dravonix/decl/gui/VarAddrOverlappedDialog.h"
#include "QeProjectCore/manager/DataBlockAllocator.h"
#include "QeTest/GuiTest.h"

using namespace varstest;

namespace {
class VarAddrOverlappedGui : public VarsTest {
protected:
    void SetUp() override
    {
        VarsTest::SetUp();
        AddDataBlocks();
        library = std::make_unique<CPlcVar>(L"probe", L"BYTE");
        ASSERT_TRUE(at.FromString(L"%MB60000.0"));
        library->SetLocation(at);
        ASSERT_TRUE(allocator.Init(ide->manager.get()));
        ASSERT_TRUE(allocator.SetDataBlock(allocator.GetIOTargetVar(at.GetKind(), at.GetDataBlock())));
        ASSERT_TRUE(allocator.RecalcHoles());
        proposal = at;
        proposal.SetIndex(allocator.FindFreeSpace(library.get()));
    }
    void TearDown() override
    {
        CDlgVarAddrOverlapped::s_modalHook = nullptr;
        owned.reset();
        VarsTest::TearDown();
    }
    static void Present(wxDialog& dialog, wxWindow* focus)
    {
        dialog.Show();
        dialog.Raise();
        qetest::PumpUntil([&] { return dialog.IsShownOnScreen(); });
        focus->SetFocus();
        qetest::Pump();
    }
    static void Keys(const std::string& keys)
    {
        qetest::RunPumping("xdotool " + keys);
        qetest::PumpUntil([] { return false; }, 300);
    }
    CPlcVar* Level() { return Main().GetGlobalVars().FindVar(L"level"); }

    std::unique_ptr<CPlcVar> library;
    CLocVar at, proposal;
    // Goes before the IDE: its address generator comes from the processor plug-in the IDE unloads.
    std::unique_ptr<CDataBlockAllocator> owned = std::make_unique<CDataBlockAllocator>();
    CDataBlockAllocator& allocator = *owned;
};
} // namespace

TEST_F(VarAddrOverlappedGui, AnOverlappingIndexIsRefusedAndAFreeOneTaken)
{
    CDlgVarAddrOverlapped::s_modalHook = [&](CDlgVarAddrOverlapped& d) {
        Present(d, d.IndexEdit());
        EXPECT_EQ(d.GetTitle(), "Select address");
        EXPECT_TRUE(d.NewAddressButton()->GetValue());
        EXPECT_FALSE(d.DoNothingButton()->IsShown());
        EXPECT_EQ(d.IndexEdit()->GetValue(), "1") << "the first free index after level";
        if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
            qetest::WriteImage(qetest::Screenshot(&d), std::string(folder) + "/select-address.png");
        Keys("key ctrl+a");
        Keys("type --delay 20 0");
        Keys("key Return");
        EXPECT_EQ(d.LastMessage(), L"The inserted address is overlapping\nthe variable level mapped on %MB60000.0");
        EXPECT_TRUE(d.IsShown());
        Keys("key ctrl+a");
        Keys("type --delay 20 0x10");
        Keys("key Return");
        EXPECT_EQ(d.LastMessage(), L"");
        return wxID_OK;
    };
    CDlgVarAddrOverlapped dialog(nullptr, Level(), library.get(), proposal, ide->manager.get(), &allocator);
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.Address().ToString(), L"%MB60000.16");
}

TEST_F(VarAddrOverlappedGui, TakeFromLibraryDisablesTheIndex)
{
    CDlgVarAddrOverlapped::s_modalHook = [&](CDlgVarAddrOverlapped& d) {
        Present(d, d.IndexEdit());
        d.TakeButton()->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, d.TakeButton()->GetId());
        click.SetEventObject(d.TakeButton());
        d.TakeButton()->GetEventHandler()->ProcessEvent(click);
        EXPECT_FALSE(d.IndexEdit()->IsEnabled());
        EXPECT_FALSE(d.DotsButton()->IsEnabled());
        d.Confirm();
        return wxID_OK;
    };
    CDlgVarAddrOverlapped dialog(nullptr, Level(), library.get(), proposal, ide->manager.get(), &allocator);
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.Address().ToString(), L"%MB60000.0");
}
