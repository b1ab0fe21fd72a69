// The ST procedure document over the HMI example's procedure CountUp: the reserved keyword check, the commit with
// its line ends, the lost-text fault (a keyword keeps the window and its text on save and close), the title, drops
// of "ClpPlcObj" handles and the profile's font.
#include <cstdlib>

#include "EditorTestSupport.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/editors/core/EditOptionPage.h"
#include "SkevoraStudio/resources/editors/core/STDoc.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "os/Profile.h"

namespace skevora::test {
namespace {

TEST(ReservedKeywords, OnlyAWordOfTheBodyListOutsideStringsAndCommentsBlocks)
{
    struct Case {
        const char* why;
        const wchar_t* text;
        const wchar_t* keyword;
        int line;
    } cases[] = {
        {"a plain statement", L"Counter := Counter + 2;", L"", 0},
        {"a declaration word as a token", L"x := 1;\r\nVAR\r\n", L"VAR", 2},
        {"after a separator", L"a[END_VAR]", L"END_VAR", 1},
        {"another letter case does not block", L"Var := 1;", L"", 0},
        {"inside a string escaped with $", L"s := 'a$' VAR ';", L"", 0},
        {"inside a comment", L"(* VAR *) x := 1;", L"", 0},
        {"part of a longer word", L"VARIABLE := 1;", L"", 0},
        {"the colon of the list is skipped", L"x : INT;", L"", 0},
        {"a later line", L"x := 1;\ny := 2;\nEND_PROGRAM", L"END_PROGRAM", 3},
    };
    for (const Case& c : cases) {
        const ReservedKeyword found = FindReservedKeyword(c.text);
        EXPECT_EQ(found.keyword, c.keyword) << c.why;
        EXPECT_EQ(found.position >= 0, *c.keyword != 0) << c.why;
        if (*c.keyword)
            EXPECT_EQ(found.line, c.line) << c.why;
    }
    // VAR begins at index 8 of the text, so the position is 8 + 1 = 9. A hit at the very start
    // would give 1, which leaves the negative values free to mean that nothing was found.
    EXPECT_EQ(FindReservedKeyword(L"x := 1; VAR").position, 9) << "the token's position plus 1";
}

class ProcedureEditor : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The cast does not check the object's type, but it passes a null through, so a project
        // without CountUp stops at the assertion below.
        procedure = static_cast<CPlcProgram*>(pm->GetProcManager().GetProc(L"Main", L"CountUp"));
        ASSERT_NE(procedure, nullptr);
    }
    // The source is set before the document is opened, because opening is what loads the text into
    // the buffer. A test may call this again on the same document to start over with another text.
    // The owner text supplies the [Main] of the title.
    bool Open(const std::wstring& source)
    {
        procedure->SetSourceText(source);
        if (!doc.OnOpenDocument(host.PathOf(procedure, DOCKIND_PROCEDURE)))
            return false;
        doc.SetOwnerText(L"Main");
        return true;
    }
    // Replaces line 0 as a user would type over it.
    void TypeLine0(const std::wstring& text)
    {
        // Positions are column first, then line. The deletion stops at the line's length, before
        // its line end, so the following lines stay where they are. It makes two buffer edits, a
        // deletion and an insertion, which matters where notifications are counted.
        CCrystalTextBuffer& buffer = doc.Buffer();
        buffer.DeleteText(nullptr, {0, 0}, {buffer.GetLineLength(0), 0}, ActionKind::Typing);
        CTextPosition end;
        buffer.InsertText(nullptr, {0, 0}, text, end, ActionKind::Typing);
    }

    CSTDoc doc{host};
    CPlcProgram* procedure = nullptr;
};

// The commit writes CR-LF whatever the source used, and it keeps the end of the text as it was: a
// last line end stays, and a missing one is not added. A CR left in a line from a CR-LF source
// would come out doubled, which the second case guards against.
TEST_F(ProcedureEditor, LfAndCrLfSourcesCommitOneEditWithoutDoubledCrOrAnAddedLine)
{
    struct Case {
        const char* why;
        const wchar_t* source;
        const wchar_t* committed;
    } cases[] = {
        {"LF with a last line end", L"Counter := Counter + 1;\nTicks := Ticks + 1;\n",
         L"Counter := Counter + 2;\r\nTicks := Ticks + 1;\r\n"},
        {"CR-LF without a last line end", L"Counter := Counter + 1;\r\nTicks := Ticks + 1;",
         L"Counter := Counter + 2;\r\nTicks := Ticks + 1;"},
        {"one line", L"Counter := Counter + 1;", L"Counter := Counter + 2;"},
    };
    // The cases reuse one document. The plain title expected at the top of each round therefore
    // also shows that neither the previous edit nor its mark is carried over.
    for (const Case& c : cases) {
        ASSERT_TRUE(Open(c.source)) << c.why;
        EXPECT_EQ(doc.GetTitle(), L"CountUp - [Main]") << c.why;
        TypeLine0(L"Counter := Counter + 2;");
        EXPECT_TRUE(doc.IsModified()) << c.why;
        EXPECT_EQ(doc.GetTitle(), L"CountUp - [Main]*") << c.why;
        ASSERT_TRUE(doc.SaveModified()) << c.why;
        EXPECT_EQ(procedure->GetSourceText(), c.committed) << c.why;
        EXPECT_FALSE(doc.IsModified()) << c.why;
    }
}

// The model is changed behind the document's back to make a write visible. A close that committed
// without an edit would put the buffer's old text over it.
TEST_F(ProcedureEditor, ClosingWithoutChangesWritesNothing)
{
    ASSERT_TRUE(Open(L"Counter := Counter + 1;\n"));
    procedure->SetSourceText(L"changed elsewhere");
    EXPECT_TRUE(doc.CanCloseFrame());
    EXPECT_EQ(procedure->GetSourceText(), L"changed elsewhere");
}

// A text with a reserved keyword is not stored; save and close are refused with the keyword and its line, and the
// text stays in the buffer.
TEST_F(ProcedureEditor, AKeywordBlocksCommitAndCloseWithItsMessageAndKeepsTheText)
{
    ASSERT_TRUE(Open(L"Counter := Counter + 1;\nTicks := Ticks + 1;\n"));
    const std::wstring before = procedure->GetSourceText();
    CTextPosition end;
    doc.Buffer().InsertText(nullptr, {0, 1}, L"VAR ", end, ActionKind::Typing);
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_FALSE(doc.CanCloseFrame());
    EXPECT_EQ(procedure->GetSourceText(), before);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.Buffer().GetLineText(1), L"VAR Ticks := Ticks + 1;");
    // SaveModified and CanCloseFrame each tried to commit and each showed the message, hence two
    // boxes.
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[0].first, L"Illegal keyword: 'VAR' at line 2");
    EXPECT_EQ(host.boxes[0].second, kMbOk | kMbIconError);
    // Corrected, it goes.
    doc.Buffer().DeleteText(nullptr, {0, 1}, {4, 1}, ActionKind::Delete);
    // CanCloseFrame commits by itself; no SaveModified comes before it. The line ends in the model
    // change from LF to CR-LF with this first successful commit.
    EXPECT_TRUE(doc.CanCloseFrame());
    EXPECT_EQ(procedure->GetSourceText(), L"Counter := Counter + 1;\r\nTicks := Ticks + 1;\r\n");
}

// Typing marks the page project modified at once (its Save commands enabled); closing the window with changes asks
// whether to keep them: Cancel keeps the window, No drops the edits, Yes commits them.
TEST_F(ProcedureEditor, TypingMarksTheProjectAndClosingAsksWhetherToKeepTheChanges)
{
    ASSERT_TRUE(Open(L"Counter := Counter + 1;\n"));
    EXPECT_EQ(host.Sent(WM_HMI_SET_MODIFIED), 0) << "opening changes nothing";
    TypeLine0(L"Counter := Counter + 5;");
    // TypeLine0 edits the buffer twice, yet the frame hears of it once: the message follows the
    // modified flag going from clear to set, not the single edits.
    EXPECT_EQ(host.Sent(WM_HMI_SET_MODIFIED), 1);
    TypeLine0(L"Counter := Counter + 6;");
    EXPECT_EQ(host.Sent(WM_HMI_SET_MODIFIED), 1) << "told once per change of the flag";

    // QueryClose takes one answer per box, so each step queues its own. After Cancel the document
    // must be as before: still modified, with the model's text not written.
    host.answers = {kIdCancel};
    EXPECT_FALSE(doc.QueryClose());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].first, L"Keep the changes of the procedure 'CountUp'?");
    EXPECT_EQ(host.boxes[0].second, kMbYesNoCancel | kMbIconQuestion);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(procedure->GetSourceText(), L"Counter := Counter + 1;\n");

    // Yes commits, which can be seen from the line end as well: the model now ends in CR-LF, where
    // the source had LF.
    host.answers = {kIdYes};
    EXPECT_TRUE(doc.QueryClose());
    EXPECT_EQ(procedure->GetSourceText(), L"Counter := Counter + 6;\r\n");

    ASSERT_TRUE(Open(L"Counter := Counter + 1;\n"));
    TypeLine0(L"Counter := 0;");
    host.answers = {kIdNo};
    EXPECT_TRUE(doc.QueryClose());
    // The bare LF is a second proof that nothing was written, as a commit would have made it
    // CR-LF.
    EXPECT_EQ(procedure->GetSourceText(), L"Counter := Counter + 1;\n") << "No keeps the model's text";
    EXPECT_FALSE(doc.IsModified());
    // The boxes of the earlier steps are dropped so that the check below sees only a new one. No
    // has cleared the modified flag, so the next QueryClose agrees without asking.
    host.boxes.clear();
    EXPECT_TRUE(doc.QueryClose()) << "nothing to ask";
    EXPECT_TRUE(host.boxes.empty());
}

// The dropped data holds a handle, not a pointer, and the name is found through the process's
// handle table. Column 5 of the text is just before the semicolon; the seven letters of Counter
// move the end of the insertion to 5 + 7 = 12.
TEST_F(ProcedureEditor, ADropOfAPlcObjectHandleInsertsItsNameAndAStaleOneIsRefused)
{
    ASSERT_TRUE(Open(L"x := ;"));
    CPlcVar* counter = pm->GetGlobalVar(L"Counter");
    ASSERT_NE(counter, nullptr);
    const qe::Handle32 handle = qe::HandleTable::Process().Register(counter, kHandleModule, kClpPlcObj);
    qe::DataObject data;
    data.SetHandle(qe::RegisterClipboardFormat(kClpPlcObj), handle);
    const auto end = doc.DropPlcObject({5, 0}, data);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->x, 12);
    EXPECT_EQ(doc.Buffer().GetLineText(0), L"x := Counter;");
    EXPECT_TRUE(doc.Buffer().CanUndo());
    EXPECT_EQ(CSTDoc::PlcObjectName(data), std::optional<std::wstring>(L"Counter")) << "the window's drop text";
    // The data still carries the same handle value, but the table no longer knows it. The lookup
    // must fail here and not reach the object behind it.
    qe::HandleTable::Process().Unregister(handle);
    EXPECT_FALSE(doc.DropPlcObject({0, 0}, data).has_value());
    EXPECT_FALSE(CSTDoc::PlcObjectName(data).has_value()) << "a stale handle is refused";
    // Plain text is refused by this drop even though it spells a valid variable name; only the
    // object format counts.
    qe::DataObject text;
    text.SetText(qe::CF_UNICODETEXT, L"Counter");
    EXPECT_FALSE(doc.DropPlcObject({0, 0}, text).has_value());
}

// The path has the form of a procedure's path, but nothing was entered for it in the host's table,
// so the open must fail.
TEST_F(ProcedureEditor, APathWithoutALiveProcedureOpensNothing)
{
    CSTDoc other(host);
    EXPECT_FALSE(other.OnOpenDocument(host.folder + L"4711.$$STPROC$$"));
}

// The size is kept in tenths of a point, so 120 means 12 points. The profile belongs to the
// application and outlives the test, which is why the keys are deleted at the end.
TEST(TextFont, TheProfilesFontOrNone)
{
    qe::Profile& profile = qe::Profile::Application();
    struct Case {
        const char* why;
        const wchar_t* face;
        int tenths;
        bool used;
    } cases[] = {
        {"a 12-point font", L"DejaVu Sans Mono", 120, true},
        {"a size of 0 keeps the view's font", L"DejaVu Sans Mono", 0, false},
        {"an empty name keeps it too", L"", 100, false},
    };
    for (const Case& c : cases) {
        profile.WriteString(L"Settings", L"TxtFontName", c.face);
        profile.WriteInt(L"Settings", L"TxtFontDim", c.tenths);
        const auto setting = ReadTextFontSetting();
        EXPECT_EQ(setting.has_value(), c.used) << c.why;
        if (setting) {
            EXPECT_EQ(setting->face, c.face);
            EXPECT_EQ(setting->tenthsOfPoint, c.tenths);
        }
    }
    profile.DeleteKey(L"Settings", L"TxtFontName");
    profile.DeleteKey(L"Settings", L"TxtFontDim");
    // A missing key is not the same as an empty one. With both keys gone the defaults apply,
    // Courier at 100 tenths, or 10 points, while an empty name or a size of 0 gives no setting.
    EXPECT_EQ(ReadTextFontSetting()->face, L"Courier");
    EXPECT_EQ(ReadTextFontSetting()->tenthsOfPoint, 100);
}

} // namespace
} // namespace skevora::test

namespace skevora::test {
namespace {

// The options' "Text Editors" page over the profile.
TEST(TextEditorsPage, ProfileValuesShowAndOkWritesThem)
{
    qe::Profile& profile = qe::Profile::Application();
    // The page's font index is a position in this list, so the order of the names matters to the
    // numbers expected below.
    const std::vector<std::wstring> fonts{L"Courier", L"DejaVu Sans Mono", L"Liberation Mono"};
    profile.DeleteKey(L"Settings", L"TxtFontName");
    profile.DeleteKey(L"Settings", L"TxtFontDim");
    CEditOptionPage page;
    page.Open(fonts);
    EXPECT_EQ(page.FontIndex(), 0) << "Courier by default";
    EXPECT_EQ(CEditOptionPage::Sizes()[std::size_t(page.SizeIndex())], 10);

    // 110 shows "8" but is kept by an OK that does not touch the size; a font not installed gives the first.
    profile.WriteInt(L"Settings", L"TxtFontDim", 110);
    profile.WriteString(L"Settings", L"TxtFontName", L"No Such Mono");
    page.Open(fonts);
    EXPECT_EQ(page.SizeIndex(), 0);
    EXPECT_EQ(page.FontIndex(), 0);
    // The two settings are treated differently by an OK without any choice made. The untouched
    // size stays 110, but the font that is not in the list is replaced by the one shown, so
    // Courier is written.
    ASSERT_TRUE(page.Ok());
    EXPECT_EQ(profile.GetInt(L"Settings", L"TxtFontDim", 0), 110);
    EXPECT_EQ(profile.GetString(L"Settings", L"TxtFontName"), L"Courier");

    // A size and a font chosen (the name compared without case when read back).
    profile.WriteString(L"Settings", L"TxtFontName", L"liberation mono");
    page.Open(fonts);
    EXPECT_EQ(page.FontIndex(), 2);
    // Size index 2 stands for 12 points and is written as 120 tenths, the form ReadTextFontSetting
    // reads back.
    page.ChooseSize(2);
    ASSERT_TRUE(page.Ok());
    EXPECT_EQ(profile.GetInt(L"Settings", L"TxtFontDim", 0), 120);
    EXPECT_EQ(ReadTextFontSetting()->tenthsOfPoint, 120);
    profile.DeleteKey(L"Settings", L"TxtFontName");
    profile.DeleteKey(L"Settings", L"TxtFontDim");
}

} // namespace
} // namespace skevora::test
