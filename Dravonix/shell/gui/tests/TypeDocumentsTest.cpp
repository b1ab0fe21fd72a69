// The type editors' documents in the main frame on a copy of the example: opened by the frame (a member's or an
// element's row selected), a dead number opening nothing; closing a modified editor: No keeps the object as
// saved, Yes saves, and a read-only project closes without a question; the titles and captions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Dravonix/decl/gui/TypeGridView.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/TypeDocuments.h"
#include "Dravonix/shell/gui/tests/FrameTestSupport.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcModule.h"

using namespace qe::shell;

namespace {
// Each test works on its own copy of the example, so answering Yes writes into the temporary
// folder and not into the source tree. The box hook stands for the user: it notes each question in
// boxes and replies with answer, which a test sets before it closes an editor.
class TypeDocumentsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frametest::StartFrame(app, frame));
        const std::filesystem::path example =
            (std::filesystem::path(QE_TEST_DATA) / ".." / ".." / ".." / ".." / ".." / "examples" / "conveyor")
                .lexically_normal();
        std::filesystem::copy(example, folder.path() / "types", std::filesystem::copy_options::recursive);
        // The editors' templates are registered before a project is open, so that
        // OpenObjectDocument finds one to create a CTypeDoc from.
        CreateEditorTemplates(*app->GetDocManager());
        CPrjManager& manager = *frame->GetPrjManager();
        ASSERT_TRUE(frame->OpenProject((folder.path() / "types" / "conveyor.plcprj").wstring()));
        // The tests look up structures and enumerations by name, which needs the preprocessed
        // project; the main module is fetched only after that.
        ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
        module = manager.GetMainModule();
        ASSERT_NE(module, nullptr);
        // No real box opens, so no modal loop can stall the test. The lambda reads answer at each
        // question, which lets one test reply No first and Yes later.
        frame->SetBoxHook([this](const std::wstring& text, unsigned) {
            boxes.push_back(text);
            return answer;
        });
    }
    // The order matters: the hook captures this and goes first, then the lock is lifted and each
    // document is marked unmodified so that closing asks nothing, and the frame stops last.
    void TearDown() override
    {
        frame->SetBoxHook(nullptr);
        frame->GetPrjManager()->GetWorkspace().SetReadOnly(false);
        for (wxDocument* doc : app->GetDocManager()->GetDocumentsVector())
            doc->Modify(false);
        app->GetDocManager()->CloseDocuments(true);
        frametest::StopFrame(app, frame);
    }
    // The cast gives null when nothing was opened and also when a document of another kind was, so
    // one null check covers both.
    CTypeDoc* Open(CPlcObject* object)
    {
        return dynamic_cast<CTypeDoc*>(frame->OpenObjectDocument(object));
    }
    // Accepts a null document and passes null on, also when the first view is missing or of
    // another type.
    static CTypeGridView* View(CTypeDoc* doc)
    {
        auto* view = doc ? dynamic_cast<CTypeDocView*>(doc->GetFirstView()) : nullptr;
        return view ? view->GetGridView() : nullptr;
    }

    std::unique_ptr<frametest::TestApp> app;
    CMainFrame* frame = nullptr;
    TempFolder folder;
    CPlcModule* module = nullptr;
    std::vector<std::wstring> boxes;
    int answer = kIdNo;
};
} // namespace

TEST_F(TypeDocumentsTest, OpenedByTheFrameWithTheRowOfAMemberSelected)
{
    auto* axis = dynamic_cast<CPlcStruct*>(module->GetStructs().FindEl(L"Axis"));
    auto* mode = dynamic_cast<CPlcEnum*>(module->GetEnums().FindEl(L"BeltMode"));
    ASSERT_TRUE(axis && mode);
    // Opening a member opens the editor of the structure that owns it. Members and rows both count
    // from 0, so member 2 is the third and last row.
    CTypeDoc* doc = Open(axis->GetMember(2));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Kind(), TypeEditorKind::Struct);
    EXPECT_EQ(doc->GetTitle(), "Axis");
    ASSERT_NE(View(doc), nullptr);
    EXPECT_EQ(View(doc)->Grid().GetNumRows(), 3);
    EXPECT_EQ(View(doc)->Grid().SelectedRow(), 2);
    CTypeDoc* modeDoc = Open(mode->GetElement(1));
    ASSERT_NE(modeDoc, nullptr);
    EXPECT_EQ(View(modeDoc)->Grid().SelectedRow(), 1);
    EXPECT_EQ(Open(axis), doc); // once
    // The path is made of the project's path, an object number and a type tag; here the tag is a
    // real one and only the number leads nowhere.
    const std::wstring prjPath = frame->GetPrjManager()->GetWorkspace().GetPrjPath();
    EXPECT_EQ(frame->OpenPseudoPathForTests(prjPath + L"987654.$$STRUCT$$"), nullptr);
}

TEST_F(TypeDocumentsTest, ClosingAModifiedEditorAsksUnlessTheProjectIsLocked)
{
    auto* axis = dynamic_cast<CPlcStruct*>(module->GetStructs().FindEl(L"Axis"));
    ASSERT_NE(axis, nullptr);
    CTypeDoc* doc = Open(axis);
    ASSERT_NE(doc, nullptr);
    CTypeGridData* data = doc->GetTypeData();
    // No: the structure as saved.
    ASSERT_EQ(data->SetElemS(0, 0, L"pos", 0), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->FrameLabel(), L"Axis *");
    answer = kIdNo;
    // True means that closing may go on, not that something was saved, so No and Yes both return
    // it.
    EXPECT_TRUE(doc->OnSaveModified());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Save changes to 'Axis' ?");
    EXPECT_EQ(axis->GetMember(0)->GetName(), L"position");
    // Yes: saved into the project.
    ASSERT_EQ(data->SetElemS(0, 0, L"pos", 0), 1);
    // The document is still open after No, so the same edit was made again to have something to
    // save.
    answer = kIdYes;
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_EQ(axis->GetMember(0)->GetName(), L"pos");
    EXPECT_FALSE(doc->IsModified());
    // A read-only project (as in the debug state): no question, the edits dropped; nothing is editable.
    ASSERT_EQ(data->SetElemS(0, 0, L"p2", 0), 1);
    // The edit comes before the lock, because a locked project allows none: AllowEdit gives 0
    // below. The document is therefore modified when it is asked to close.
    frame->GetPrjManager()->GetWorkspace().SetReadOnly(true);
    // Drops the questions of the No and Yes rounds, so an empty list at the end proves that no
    // further one was asked.
    boxes.clear();
    EXPECT_EQ(data->AllowEdit(0, 0), 0);
    EXPECT_FALSE(doc->CanSave());
    EXPECT_TRUE(doc->OnSaveModified());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(axis->GetMember(0)->GetName(), L"pos");
}
