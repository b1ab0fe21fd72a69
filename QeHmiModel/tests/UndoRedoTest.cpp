// The page undo list: snapshots of a page with controls and of the frame set, undo and redo, dropped redo
// steps, snapshots that do not read back, and the file version snapshots are read under.
#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "HmiFixture.h"
#include "QeHmiModel/UndoRedoList.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/HmiFakes.h"

namespace {

class UndoRedoTest : public ::testing::Test {
protected:
    UndoRedoTest() { versions.File(CurrentFileVersion).Button(4); }
    HmiSettings settings;
    ControlVersions versions;
};

CPageCodeString* Label(CPageCodeWnd& page)
{
    return static_cast<CPageCodeString*>(page.m_staticList.GetHead());
}

TEST_F(UndoRedoTest, EmptyListHasNothingToDo)
{
    CUndoRedoList list;
    EXPECT_FALSE(list.CanUndo());
    EXPECT_FALSE(list.CanRedo());
    EXPECT_FALSE(list.Undo());
    EXPECT_FALSE(list.Redo());
    EXPECT_FALSE(list.RebuildPage());
    EXPECT_FALSE(list.InsertPageSnapshot(nullptr));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(UndoRedoTest, UndoAndRedoRestorePositionsAndTexts)
{
    CPageCode code;
    CPageProcManager procs;
    BuildFixture(code, procs);
    CPageCodeWnd& page = *code.GetPage(L"Main");
    auto* button = static_cast<CPageCodeButton*>(CPageCode::CreatePageObj(PAGEOBJ_BUTTON));
    button->m_name = L"Start";
    ASSERT_TRUE(code.AddPageObj(L"Main", L"", button));

    CUndoRedoList list;
    Label(page)->m_text = L"first";
    ASSERT_TRUE(list.InsertPageSnapshot(&page));
    EXPECT_FALSE(list.CanUndo());
    Label(page)->m_text = L"second";
    Label(page)->m_x = 40;
    ASSERT_TRUE(list.InsertPageSnapshot(&page));
    Label(page)->m_text = L"third";
    static_cast<CPageCodeButton*>(page.m_buttonList.GetHead())->m_y = 99;
    ASSERT_TRUE(list.InsertPageSnapshot(&page));
    EXPECT_EQ(list.GetCount(), 3);
    // The snapshot is a small page resources document that xmllint accepts.
    const std::string snapshot = qe::xml::ToUtf8(list.GetSnapshot(0));
    EXPECT_EQ(Lint(snapshot.substr(snapshot.find("<PRJ")), "string(/PRJ_RESOURCES/PAGES/PAGE/@name)"), "Main");
    EXPECT_EQ(Lint(snapshot.substr(snapshot.find("<PRJ")), "count(//SCRIPT)"), "0");

    ASSERT_TRUE(list.Undo());
    ASSERT_TRUE(list.Undo());
    EXPECT_FALSE(list.CanUndo());
    EXPECT_EQ(Label(page)->m_text, L"first");
    EXPECT_EQ(Label(page)->m_x, 0);
    EXPECT_EQ(Label(page)->m_owner, &page);
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(Label(page)->m_text, L"second");
    EXPECT_EQ(Label(page)->m_x, 40);
    EXPECT_EQ(static_cast<CPageCodeButton*>(page.m_buttonList.GetHead())->m_y, 0);
    EXPECT_TRUE(list.CanRedo());
    // The page's script is no part of a snapshot.
    EXPECT_NE(procs.GetPagePLCModule(L"Main")->GetProc(L"MainLoad"), nullptr);

    // A new snapshot after an undo drops the redo step.
    Label(page)->m_text = L"branch";
    ASSERT_TRUE(list.InsertPageSnapshot(&page));
    EXPECT_FALSE(list.CanRedo());
    EXPECT_EQ(list.GetCount(), 3);
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(Label(page)->m_text, L"second");

    list.Reset();
    EXPECT_EQ(list.GetCount(), 0);
    ASSERT_TRUE(list.InsertPageSnapshot(&page));
    EXPECT_EQ(list.GetCurrentIndex(), 0);
}

TEST_F(UndoRedoTest, FrameSetUndoRestoresMarginsAndControlsAlsoToZero)
{
    CPageCodeFrameset frameset;
    frameset.m_width = 320;
    frameset.m_height = 240;
    CUndoRedoList list;
    ASSERT_TRUE(list.InsertPageSnapshot(&frameset)); // all margins 0, no controls
    frameset.m_topMargin = 20;
    frameset.m_style = L"Raised";
    auto* clock = new CPageCodeString;
    clock->m_name = L"Clock";
    frameset.m_staticList.AddTail(clock);
    ASSERT_TRUE(list.InsertPageSnapshot(&frameset));
    frameset.m_topMargin = 30;
    ASSERT_TRUE(list.InsertPageSnapshot(&frameset));

    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(frameset.m_topMargin, 20);
    ASSERT_EQ(frameset.m_staticList.GetCount(), 1u);
    EXPECT_EQ(frameset.m_staticList.GetHead()->m_name, L"Clock");
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(frameset.m_topMargin, 0);
    EXPECT_EQ(frameset.m_staticList.GetCount(), 0u);
    EXPECT_EQ(frameset.m_width, 320); // the place on the screen is not part of the snapshot
    ASSERT_TRUE(list.Redo());
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(frameset.m_topMargin, 30);
    EXPECT_EQ(frameset.m_style, L"Raised");
}

// A snapshot that does not read back reports false, leaves the page and keeps the step where it was.
TEST_F(UndoRedoTest, SnapshotThatDoesNotReadBackReportsFalse)
{
    CPageCode code;
    CPageCodeWnd* page = AddPage(code, L"P", 0, 0, 100, 100);
    auto* custom = new CPageCodeCustomCtrl;
    custom->m_id = 12;
    ASSERT_TRUE(code.AddPageObj(L"P", L"", custom));
    CUndoRedoList list;
    ASSERT_TRUE(list.InsertPageSnapshot(page));
    page->m_caption = L"edited";
    ASSERT_TRUE(list.InsertPageSnapshot(page));
    // The first snapshot damaged the way a bad control would be: an identifier out of range.
    std::wstring& first = const_cast<std::wstring&>(list.GetSnapshot(0));
    const std::size_t at = first.find(L"id=\"12\"");
    ASSERT_NE(at, std::wstring::npos);
    first.replace(at, 7, L"id=\"99999\"");
    EXPECT_FALSE(list.Undo());
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    EXPECT_EQ(page->m_caption, L"edited");
    EXPECT_EQ(page->m_customControlList.GetCount(), 1u);
}

// After an old page source (palette indices) is opened, undo reads the snapshot's colour words as words.
TEST_F(UndoRedoTest, SnapshotsReadUnderTheWriterVersion)
{
    FakeTargetDef target;
    target.colours = {{2, 0x00FF00}};
    CPageCode::SetTargetDefIntf(&target);
    versions.File(20131010);
    CPageCode code;
    CPageCodeWnd* page = AddPage(code, L"P", 0, 0, 100, 100);
    page->m_backColour = 0x123456;
    auto* text = new CPageCodeString;
    text->m_textColour = 0xABCDEF;
    text->m_text = L"\"quoted\"";
    ASSERT_TRUE(code.AddPageObj(L"P", L"", text));
    CUndoRedoList list;
    ASSERT_TRUE(list.InsertPageSnapshot(page));
    Label(*page)->m_textColour = 2;
    ASSERT_TRUE(list.InsertPageSnapshot(page));
    ASSERT_TRUE(list.Undo());
    EXPECT_EQ(Label(*page)->m_textColour, 0xABCDEFu);
    EXPECT_EQ(page->m_backColour, 0x123456u);
    EXPECT_TRUE(target.asked.empty());
    EXPECT_EQ(CPageCode::GetVersion(), 20131010); // put back after the rebuild

    versions.File(0); // a version-0 source would strip the quotes of texts
    ASSERT_TRUE(list.Redo());
    EXPECT_EQ(Label(*page)->m_text, L"\"quoted\"");
    EXPECT_EQ(CPageCode::GetVersion(), 0);
}

} // namespace
