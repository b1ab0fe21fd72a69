// The enumerations, expressions, font styles and image lists documents over the HMI example: their cell rules,
// commands and commits as tables of cases.
#include "EditorTestSupport.h"
#include "QeHmiModel/ExpressionsManager.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageEnums.h"
#include "QeHmiModel/PageImgListManager.h"
#include "SkevoraStudio/resources/editors/core/EnumDoc.h"
#include "SkevoraStudio/resources/editors/core/ExpressionsDoc.h"
#include "SkevoraStudio/resources/editors/core/FontStylesDoc.h"
#include "SkevoraStudio/resources/editors/core/ImgListDoc.h"

namespace skevora::test {
namespace {

// ---- enumerations

class Enumerations : public EditorTest {
protected:
    // The base SetUp must run first, because it opens the page manager and sets up the host that
    // the rest of this uses. The model gets the values 0, 1 and 5, each with a text per language:
    // value 5 reads E5 in English and D5 in Deutsch, so a test can tell which language an edit
    // reached.
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(pm->SetCurrLang(L"English"));
        english = pm->GetLangID(L"English");
        deutsch = pm->GetLangID(L"Deutsch");
        CPageEnums& enums = pm->GetPageCode().m_enums;
        ASSERT_TRUE(enums.AddEnum(L"Levels", -1, nullptr));
        model = enums.FindPagesEnum(L"Levels");
        // The values leave a gap on purpose of the checks below: with 0, 1 and 5, the next value
        // (6), the smallest free one (2) and the row count (3) all differ.
        for (int value : {0, 1, 5}) {
            model->SetEnum(value, english, L"E" + std::to_wstring(value));
            model->SetEnum(value, deutsch, L"D" + std::to_wstring(value));
        }
        // PathOf enters the model in the host's own path table, and the document gets it back
        // through the same host's ResolvePath. A path made by another table would not lead to this
        // model.
        ASSERT_TRUE(doc.OnOpenDocument(host.PathOf(model, RESKIND_ENUM)));
    }
    std::wstring Cell(int row, int col)
    {
        std::wstring text;
        doc.GetElemS(row, col, text);
        return text;
    }

    // The host belongs to the base class, so it is built before this document and destroyed after
    // it. The page manager goes earlier, in TearDown, and from then on the model pointer must not
    // be used.
    CEnumDoc doc{host};
    CPageEnum* model = nullptr;
    int english = -1, deutsch = -1;
};

TEST_F(Enumerations, TitleAndCells)
{
    EXPECT_EQ(doc.GetTitle(), L"Enumeratives - [Levels] (English)");
    EXPECT_EQ(doc.GetRecordNum(), 3);
    EXPECT_EQ(Cell(2, 0), L"5");
    EXPECT_EQ(Cell(2, 1), L"E5");
}

// The new row takes 5 + 1 = 6 and goes to the end; the free values 2 to 4 are not filled in. The
// insert changes the document's working copy alone, so the model still counts three elements.
TEST_F(Enumerations, InsertAddsTheNextValueWithAnEmptyText)
{
    ASSERT_TRUE(doc.Insert());
    EXPECT_EQ(Cell(3, 0), L"6");
    EXPECT_EQ(Cell(3, 1), L"");
    EXPECT_EQ(model->GetElemsNum(), 3u) << "the model waits for the commit";
}

// The cases run in order on one document and build on each other. The third turns row 2 from 5
// into 7, which is why the refused fourth case expects 7 to be shown still. A refusal returns 0
// and leaves the cell as it was.
TEST_F(Enumerations, ValueCellRules)
{
    struct Case {
        const char* why;
        const wchar_t* text;
        int accepted;
        const wchar_t* shown;
    } cases[] = {
        {"the same value is accepted unchanged", L"5", 1, L"5"},
        {"a value another element has is refused", L"1", 0, L"5"},
        {"a free value is accepted", L"7", 1, L"7"},
        {"a text without digits reads 0, which another element has", L"abc", 0, L"7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.SetElemS(2, 0, c.text, 0), c.accepted) << c.why;
        EXPECT_EQ(Cell(2, 0), c.shown) << c.why;
    }
}

// An edit goes to the working copy and reaches the model in SaveModified. The commit must carry
// the texts of the other language along: after E0 becomes Zero, D0 and D5 have to be there
// unchanged.
TEST_F(Enumerations, EditedTextsChangeOnlyTheCurrentLanguageThroughTheCommit)
{
    ASSERT_EQ(doc.SetElemS(0, 1, L"Zero", 0), 1);
    EXPECT_EQ(model->FindElem(0, english)->GetText(0), L"E0") << "nothing before the commit";
    ASSERT_TRUE(doc.SaveModified());
    EXPECT_EQ(model->FindElem(0, english)->GetText(0), L"Zero");
    EXPECT_EQ(model->FindElem(0, deutsch)->GetText(0), L"D0");
    EXPECT_EQ(model->FindElem(5, deutsch)->GetText(0), L"D5");
}

// A move returns the row's new index, or -1 when there is nowhere to go, and a refused move must
// not mark the document modified. Row -1 is refused like the ends. MoveDown(0) gives 1, and value
// 0 is then read from row 1.
TEST_F(Enumerations, MovesAtTheEndsDoNothing)
{
    EXPECT_EQ(doc.MoveUp(0), -1);
    EXPECT_EQ(doc.MoveDown(2), -1);
    EXPECT_EQ(doc.MoveUp(-1), -1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.MoveDown(0), 1);
    EXPECT_EQ(Cell(1, 0), L"0");
}

// SaveModified goes by the modified flag and does not compare the contents. The element 9 is put
// into the working copy directly, so the flag stays clear, the call succeeds and the model keeps
// three elements instead of four.
TEST_F(Enumerations, ClosingWithoutEditsLeavesTheModel)
{
    doc.WorkingCopy()->SetEnum(9, english, L"nine"); // a change the document did not mark
    ASSERT_TRUE(doc.SaveModified());
    EXPECT_EQ(model->GetElemsNum(), 3u);
}

// ---- expressions

class Expressions : public EditorTest {
protected:
    // The list is emptied first so that the tests know the row numbers. Expr0 and Expr2 leave the
    // number 1 free between them for the numbering test. This document is opened by a fixed name
    // in the project folder, not by a path made for an object.
    void SetUp() override
    {
        EditorTest::SetUp();
        model = &pm->GetPageCode().m_expressions;
        model->Reset();
        model->AddItem(L"Expr0", L"Level > 10", L"BOOL");
        model->AddItem(L"Expr2", L"Level > 20", L"BOOL");
        ASSERT_TRUE(doc.OnOpenDocument(host.folder + L"Expressions.$$EXPRESSIONS$$"));
    }
    CExpressionsDoc doc{host};
    CExpressionsManager* model = nullptr;
};

// The smallest free number is 1, yet the new expression is appended as item 2, so number and
// position are separate things. The model is read without a SaveModified: unlike the enumeration
// document, this one changes the model at once.
TEST_F(Expressions, NewExpressionTakesTheSmallestFreeNumber)
{
    ASSERT_TRUE(doc.NewExpression());
    CExpression* added = model->GetItem(2);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetId(), L"Expr1");
    EXPECT_EQ(added->GetValue(), L"TRUE");
    EXPECT_EQ(added->GetIECType(), L"BOOL");
    EXPECT_EQ(doc.GetTitle(), L"Expressions*");
}

// Column 0 is the id, 1 the expression text and 2 the type. The cases share row 0 and run in
// order. The last one shows that a return of 1 does not mean the text was stored: INT is accepted,
// but the cell still reads BOOL.
TEST_F(Expressions, CellRules)
{
    struct Case {
        const char* why;
        int col;
        const wchar_t* text;
        int accepted;
        const wchar_t* stored;
    } cases[] = {
        {"its own id is accepted", 0, L"Expr0", 1, L"Expr0"},
        {"another expression's id is refused", 0, L"Expr2", 0, L"Expr0"},
        {"an invalid identifier is refused", 0, L"2x", 0, L"Expr0"},
        {"a new id is taken", 0, L"Hot", 1, L"Hot"},
        {"an empty text is refused", 1, L"", 0, L"Level > 10"},
        {"a text is taken", 1, L"Level > 11", 1, L"Level > 11"},
        {"an empty type is refused", 2, L"", 0, L"BOOL"},
        {"another type name leaves BOOL", 2, L"INT", 1, L"BOOL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.SetElemS(0, c.col, c.text, 0), c.accepted) << c.why;
        std::wstring text;
        doc.GetElemS(0, c.col, text);
        EXPECT_EQ(text, c.stored) << c.why;
    }
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(Expressions, DeletingAsksAndNoKeepsTheExpression)
{
    // The host hands out these answers from the front, one per box: the first delete gets No, the
    // second Yes. With the queue empty it would answer OK instead.
    host.answers = {kIdNo, kIdYes};
    EXPECT_FALSE(doc.DeleteExpression(0));
    EXPECT_EQ(model->GetCount(), 2u);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].first, L"Remove the selected expression?");
    EXPECT_TRUE(doc.DeleteExpression(0));
    EXPECT_EQ(model->GetCount(), 1u);
}

// ---- font styles

class FontStyles : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        model = &pm->GetPageCode().m_fontStyles;
        model->Reset();
        ASSERT_NE(model->AddItem(L"Heading", L"F1"), nullptr);
        ASSERT_NE(model->AddItem(L"Body", L"F2"), nullptr);
        ASSERT_TRUE(doc.OnOpenDocument(host.folder + L"FontStyles.$$FONTSTYLES$$"));
    }
    CFontStylesDoc doc{host};
    CFontStylesManager* model = nullptr;
};

// The boxes column is the total since the start of the test, not the number per case, because the
// host's record is not cleared in between. The invalid name raises the one box, so the cases after
// it expect 1 as well. A new case that shows a box shifts the totals of those below it.
TEST_F(FontStyles, NamesAndFonts)
{
    EXPECT_EQ(doc.GetTitle(), L"Font styles");
    struct Case {
        const char* why;
        int col;
        const wchar_t* text;
        int accepted;
        std::size_t boxes;
    } cases[] = {
        {"its own name is accepted", 0, L"Heading", 1, 0},
        {"another style's name is refused silently", 0, L"Body", 0, 0},
        {"an invalid name is refused with 5219", 0, L"9lives", 0, 1},
        {"a new name is taken", 0, L"Title", 1, 1},
        {"an empty default font is refused", 1, L"", 0, 1},
        {"a default font is taken", 1, L"F3", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.SetElemS(0, c.col, c.text, 0), c.accepted) << c.why;
        EXPECT_EQ(host.boxes.size(), c.boxes) << c.why;
    }
    EXPECT_EQ(host.boxes[0].first, L"Invalid variable name.");
    EXPECT_EQ(model->GetItem(std::size_t(0))->GetName(), L"Title");
}

// A new style starts without a name and with the project's first font, or an empty one if the
// project has no fonts. As long as the first is unnamed, a second would repeat its empty name, so
// it is refused with a message.
TEST_F(FontStyles, ASecondUnnamedStyleFailsWithErrorInsertingRecord)
{
    ASSERT_TRUE(doc.NewFontStyle());
    const CFontStyle* added = model->GetItem(std::size_t(2));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetDefaultFont(), pm->GetFontNum() > 0 ? pm->GetFontName(0) : L"");
    EXPECT_FALSE(doc.NewFontStyle());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].first, L"Error inserting record.");
}

// Name and default font are columns 0 and 1, so the first language added becomes column 2.
// Removing a language does more than hide its column: the F9 stored for row 1 is deleted from the
// model too.
TEST_F(FontStyles, LanguageColumnsComeAndGo)
{
    const std::int32_t deutsch = pm->GetLangID(L"Deutsch");
    const auto offered = doc.LanguagesToAdd();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(doc.AddLanguage(deutsch), 2);
    // The text starts as a question mark so that the empty result must come from GetElemS and not
    // from the variable's initial state.
    std::wstring text = L"?";
    EXPECT_EQ(doc.GetElemS(0, 2, text), 1);
    EXPECT_EQ(text, L"") << "empty until a font is chosen";
    EXPECT_EQ(doc.LanguagesToAdd().size(), 1u) << "no language that has a column is offered";
    ASSERT_EQ(doc.SetElemS(1, 2, L"F9", 0), 1);
    EXPECT_EQ(model->GetItem(std::size_t(1))->GetFontForLang(deutsch), L"F9");
    EXPECT_EQ(doc.RemoveLanguage(deutsch), 2);
    EXPECT_EQ(doc.ColumnCount(), 2);
    EXPECT_TRUE(model->GetItem(std::size_t(1))->GetAllFonts().empty()) << "the language's fonts leave every style";
}

// ---- image lists

class ImageLists : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        model = pm->GetPageCode().m_imageLists.FindList(L"Lamp");
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(doc.OnOpenDocument(host.PathOf(model, RESKIND_IMAGELIST)));
    }
    CImgListDoc doc{host};
    CPageImgList* model = nullptr;
};

// The cases write to the same cell one after another. In the title, the mark of a change stands
// after the words Image lists, not at the end, and the trailing space is part of the title.
TEST_F(ImageLists, RangeCellsTakeStarsAndNumericConstantsOnly)
{
    EXPECT_EQ(doc.GetTitle(), L"Image lists - [Lamp] ");
    struct Case {
        const char* why;
        const wchar_t* text;
        int accepted;
    } cases[] = {
        {"a star", L"*", 1},   {"a decimal", L"12", 1},    {"a hexadecimal constant", L"16#1F", 1},
        {"a word", L"abc", 0}, {"two stars", L"**", 0},    {"a negative number", L"-3", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.SetElemS(0, 0, c.text, 0), c.accepted) << c.why;
    EXPECT_EQ(doc.GetTitle(), L"Image lists* - [Lamp] ");
}

TEST_F(ImageLists, BitmapChoicesAreTheProjectsBitmapsSorted)
{
    const CEnum* choices = doc.GetEnum(0, 2);
    ASSERT_NE(choices, nullptr);
    std::vector<std::wstring> names;
    for (const auto& e : choices->GetElems())
        names.push_back(e.str);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"LampOff", L"LampOn", L"Logo"}));
    // A bitmap cell carries an index into the sorted choices, while the model stores the name. The
    // index is therefore turned into its string before the two are compared, and setting index 2
    // must store Logo, the third name.
    int index = -1;
    ASSERT_EQ(doc.GetElemI(0, 2, index), 1);
    EXPECT_EQ(choices->GetString(index), model->GetAt(0)->m_bitmap);
    ASSERT_EQ(doc.SetElemI(0, 2, 2, 0), 1);
    // The inserted row and the changed bitmap are committed together by one SaveModified; Lamp's
    // two elements become three.
    ASSERT_TRUE(doc.Insert());
    ASSERT_TRUE(doc.SaveModified());
    EXPECT_EQ(model->GetAt(0)->m_bitmap, L"Logo");
    EXPECT_EQ(model->GetElemNum(), 3u);
}

// The bitmaps are cleared after the document was opened, so the choices have to follow the
// project's present state. One empty entry remains in place of an empty list, which gives index 0
// something to refer to, and an inserted row gets that empty name.
TEST_F(ImageLists, AProjectWithoutBitmapsOffersOneEmptyChoice)
{
    pm->GetBitmapInfo().clear();
    const CEnum* choices = doc.GetEnum(0, 2);
    ASSERT_EQ(choices->GetSize(), 1);
    EXPECT_EQ(choices->GetString(0), L"");
    ASSERT_TRUE(doc.Insert());
    EXPECT_EQ(doc.WorkingCopy()->GetAt(doc.GetRecordNum() - 1)->m_bitmap, L"");
}

// A row beyond the end is refused with a message and a return of false.
TEST_F(ImageLists, RemovingARowOutsideTheListShowsItsMessage)
{
    EXPECT_FALSE(doc.Remove(99));
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].first, L"Error on removing the selected record");
}

} // namespace
} // namespace skevora::test
