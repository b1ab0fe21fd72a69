// The cell edit's rules: the keys it keeps, its growth up to the list's right edge, and its single end.
#include <gtest/gtest.h>

#include "Dravonix/debugwin/core/ListEditRules.h"

using listedit::Key;

TEST(ListEditRules, KeysKeptFromAccelerators)
{
    struct Case {
        Key key;
        bool ctrl;
        bool direct;
    } const cases[] = {
        {Key::Enter, false, true},  {Key::Escape, false, true}, {Key::Delete, false, true},
        {Key::Other, false, false}, {Key::Other, true, true},   {Key::Enter, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listedit::TakesKeyDirectly(c.key, c.ctrl), c.direct) << int(c.key) << " ctrl " << c.ctrl;
}

TEST(ListEditRules, GrowsToTheTextButNeverBeyondTheListsRightEdge)
{
    struct Case {
        int width, text, left, client, grown;
    } const cases[] = {
        {60, 40, 10, 300, 60},  // fits: unchanged
        {60, 55, 10, 300, 60},  // text + 5 = 60: unchanged
        {60, 56, 10, 300, 61},  // one pixel more
        {60, 200, 10, 300, 205},
        {60, 400, 10, 300, 290}, // stops at the right edge
        {60, 400, 250, 300, 60}, // already past the edge: never narrower
        {60, -3, 10, 300, 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listedit::GrownWidth(c.width, c.text, c.left, c.client), c.grown)
            << c.width << " " << c.text << " " << c.left << " " << c.client;
}

TEST(ListEditRules, EnterSendsTheTextEscapeNoneAndTheEndComesOnce)
{
    listedit::Session typed(4, 2, L"16#FF");
    auto end = typed.End(L"16#FE");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->item, 4);
    EXPECT_EQ(end->column, 2);
    ASSERT_TRUE(end->text);
    EXPECT_EQ(*end->text, L"16#FE");
    EXPECT_FALSE(typed.End(L"again"));

    listedit::Session cancelled(0, 1, L"x");
    cancelled.Cancel();
    end = cancelled.End(L"typed before Escape");
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->text);
    // An empty text is still a text (it clears the cell), unlike a cancel.
    listedit::Session cleared(0, 0, L"abc");
    EXPECT_EQ(cleared.End(L"")->text, std::optional<std::wstring>(L""));
}
