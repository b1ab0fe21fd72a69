// The frame's services without a project: the numbering of unique names, attribute escaping, the notices of
// changed and renamed objects, the external save functions.
#include <set>

#include <gtest/gtest.h>

#include "Dravonix/shell/core/FrameServices.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/PlcStruct.h"

// A name's trailing digits are read as a number and counted up until the predicate reports a free
// name; without digits the count starts at 1. With X and X1 taken, X tries X1 and then settles on
// X2.
TEST(FrameServices, UniqueNamesCountOnFromTrailingDigits)
{
    const struct {
        std::set<std::wstring> taken;
        const wchar_t* name;
        const wchar_t* expected;
    } cases[] = {
        {{}, L"X", L"X"},             // free
        {{L"X", L"X1"}, L"X", L"X2"}, // X1 taken too
        {{L"X10"}, L"X10", L"X11"},   // digits continue
        {{L"9"}, L"9", L"10"},        // the base is empty
        {{L"Pump7", L"Pump8"}, L"Pump7", L"Pump9"},
        {{L"a0"}, L"a0", L"a1"},
    };
    // The predicate is the function's sole knowledge of taken names, so each row's set stands in
    // for a project.
    for (const auto& c : cases)
        EXPECT_EQ(frameservices::MakeUniqueName(c.name, [&](const std::wstring& n) { return c.taken.count(n) != 0; }),
                  c.expected)
            << c.name;
}

TEST(FrameServices, AttributesEscapedAndNoticesByKind)
{
    // The ampersands of the entities just written must not be escaped again. The newline becomes a
    // character reference because an XML parser would turn a literal one in an attribute into a
    // space.
    EXPECT_EQ(frameservices::EscapeXmlAttribute(L"a\"<&>b\n"), L"a&quot;&lt;&amp;&gt;b&#10;");
    EXPECT_EQ(frameservices::PlcVarsList({L"<a/>", L"<b/>"}), L"<PLCVars><a/><b/></PLCVars>");
    CPlcStruct structure(L"S");
    CPlcVar var(L"v");
    // With the flag false a structure still gets its message, while a variable gets message 0.
    EXPECT_EQ(frameservices::ChangedNotice(structure, false).message, WM_APP_DEFCHANGED);
    EXPECT_TRUE(frameservices::ChangedNotice(structure, false).closeDocument);
    EXPECT_EQ(frameservices::ChangedNotice(var, false).message, 0u);
    EXPECT_EQ(frameservices::ChangedNotice(var, true).message, WM_APP_OBJCHANGED);
    EXPECT_EQ(frameservices::RenamedNotice(structure, true).message, WM_APP_DEFRENAMED);
    EXPECT_EQ(frameservices::RenamedNotice(var, true).message, WM_APP_OBJRENAMED);
    int calls = 0;
    EXPECT_FALSE(frameservices::CallSaveCallbacks({}));
    // The calls stop at the first callback that returns true, so the third never runs and the
    // count stays 2.
    EXPECT_TRUE(frameservices::CallSaveCallbacks(
        {[&] { return ++calls, false; }, [&] { return ++calls, true; }, [&] { return ++calls, true; }}));
    EXPECT_EQ(calls, 2);
}
