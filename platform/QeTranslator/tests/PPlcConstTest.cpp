#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PPlcInitValues.h"
#include "QeTranslator/PlcVar.h"

TEST(PPlcConst, LiteralTable)
{
    struct Case {
        const wchar_t* text;
        int status;
        int type;
        double value;
    };
    const Case cases[] = {
        {L"16#FF", 1, TYVAR_DWORD, 255},
        {L"16#ff_ff", 1, TYVAR_DWORD, 65535},
        {L"2#1010", 1, TYVAR_DWORD, 10},
        {L"8#17", 1, TYVAR_DWORD, 15},
        {L"16#1_0000_0000", 1, TYVAR_LWORD, 4294967296.0},
        {L"T#1s500ms", 1, TYVAR_TIME, 1500},
        {L"t#1h_30m", 1, TYVAR_TIME, 5400000},
        {L"TIME#-2.5s", 1, TYVAR_TIME, -2500},
        {L"1.5E3", 1, TYVAR_REAL, 1500},
        {L"-0.25", 1, TYVAR_REAL, -0.25},
        {L"1_000", 1, TYVAR_DINT, 1000},
        {L"-5", 1, TYVAR_DINT, -5},
        {L"3000000000", 1, TYVAR_UDINT, 3000000000.0},
        {L"TRUE", 1, TYVAR_BOOL, 1},
        {L"false", 1, TYVAR_BOOL, 0},
        {L"INT#-7", 1, TYVAR_INT, -7},
        {L"BYTE#16#7F", 1, TYVAR_BYTE, 127},
        {L"LREAL#1", 1, TYVAR_LREAL, 1},
        {L"2#102", 4609, 0, 0},
        {L"8#9", 4610, 0, 0},
        {L"16#G", 4611, 0, 0},
        {L"16#", 4611, 0, 0},
        {L"0x1F", 4612, 0, 0},
        {L"1.5.3", 4612, 0, 0},
        {L"1__0", 4612, 0, 0},
        {L"10#5", 4612, 0, 0},
        {L"INT#70000", 4612, 0, 0},
        {L"SINT#16#1FF", 4611, 0, 0},
        {L"INT#1.5", 4612, 0, 0},
        {L"T#1x", 4613, 0, 0},
        {L"T#5", 4613, 0, 0},
        {L"T#1s1m", 4613, 0, 0},
        // Values no type of the target holds are malformed, not wrapped.
        {L"18446744073709551615", 1, TYVAR_ULINT, 18446744073709551615.0},
        {L"-9223372036854775808", 1, TYVAR_LINT, -9223372036854775808.0},
        {L"18446744073709551616", 4612, 0, 0},
        {L"-9223372036854775809", 4612, 0, 0},
        {L"99999999999999999999999999", 4612, 0, 0},
        {L"T#24d20h31m23s647ms", 1, TYVAR_TIME, 2147483647},
        {L"T#24d20h31m23s648ms", 4613, 0, 0},
        {L"T#99999999999999999999d", 4613, 0, 0},
        {L"'abc", 4614, 0, 0},
        {L"'a$Qb'", 4614, 0, 0},
        {L"'it's'", 4614, 0, 0},
    };
    for (const Case& c : cases) {
        CPPlcConst parser;
        std::unique_ptr<CPlcVar> var(parser.GetConst(c.text));
        EXPECT_EQ(parser.GetStatus(), c.status) << c.text;
        if (c.status != 1) {
            EXPECT_EQ(var, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(var, nullptr) << c.text;
        EXPECT_EQ(var->GetTypeClass(), c.type) << c.text;
        ASSERT_EQ(var->GetInit().GetCount(), 1u);
        EXPECT_DOUBLE_EQ(var->GetInit()[0].Value, c.value) << c.text;
        EXPECT_TRUE(var->IsConstant());
    }
}

TEST(PPlcConst, StringsResolveDollarEscapes)
{
    CPPlcConst parser;
    std::unique_ptr<CPlcVar> var(parser.GetConst(L"'a$'b$$c$N$41'"));
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(parser.GetStatus(), 1);
    EXPECT_EQ(var->GetTypeClass(), TYVAR_STRING);
    EXPECT_EQ(var->GetInit()[0].String, L"a'b$c\nA");
    EXPECT_EQ(var->GetStringLen(), 7);
    std::unique_ptr<CPlcVar> wide(parser.GetConst(L"\"x$0041\""));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetInit()[0].String, L"xA");
}

TEST(PPlcConst, NamesAreNoLiterals)
{
    CPPlcConst parser;
    EXPECT_EQ(parser.GetConst(L"Motor1"), nullptr);
    EXPECT_EQ(parser.GetStatus(), 1);
    EXPECT_EQ(parser.GetConst(L"Colors#Red"), nullptr);
    EXPECT_EQ(parser.GetConst(L""), nullptr);
    EXPECT_TRUE(CPPlcConst::IsNumericConst(L"16#FF"));
    EXPECT_TRUE(CPPlcConst::IsNumericConst(L" 1.5 "));
    EXPECT_FALSE(CPPlcConst::IsNumericConst(L"TRUE"));
    EXPECT_FALSE(CPPlcConst::IsNumericConst(L"'1'"));
    EXPECT_FALSE(CPPlcConst::IsNumericConst(L"i"));
    double v = 0;
    EXPECT_EQ(CPPlcConst::GetNumericConst(L"8#777", v), 1);
    EXPECT_DOUBLE_EQ(v, 511);
    EXPECT_EQ(CPPlcConst::GetNumericConst(L"16#X", v), 4611);
    EXPECT_EQ(CPPlcConst::GetNumericConst(L"abc", v), 0);
}

TEST(PPlcInitValues, AcceptedAndRefusedTexts)
{
    struct Case {
        const wchar_t* text;
        int code;
        std::size_t count;
    };
    const Case cases[] = {
        {L"", plc::PLCINIT_EMPTY, 0},
        {L"   ", plc::PLCINIT_EMPTY, 0},
        {L"5", 0, 1},
        {L"[1, 2, 3]", 0, 3},
        {L"1, 2, 3", 0, 3},
        {L"[3(0), 1]", 0, 4},
        {L"[2(1, 2)]", 0, 4},
        {L"[2([1, 2]), 3()]", 0, 7},
        {L"(x := 1, y := 'a', z := [1, 2])", 0, 4},
        {L"(p := (x := 1, y := 2))", 0, 2},
        {L"ADR(g.a[2])", 0, 1},
        {L"Colors#Red", 0, 1},
        {L"{ INIT: \"data.bin+16\" }", 0, 1},
        {L"[1, 2", plc::PLCINIT_ERR_INVALID, 0},
        {L"[]", plc::PLCINIT_ERR_INVALID, 0},
        {L"1 2", plc::PLCINIT_ERR_INVALID, 0},
        {L"(1x := 3)", plc::PLCINIT_ERR_MEMBER, 0},
        {L"(x = 3)", plc::PLCINIT_ERR_MEMBER, 0},
        {L"[0(1)]", plc::PLCINIT_ERR_REPETITION, 0},
        {L"[99999999(1)]", plc::PLCINIT_ERR_REPETITION, 0},
        {L"16#ZZ", 4611, 0},
        {L"{ INIT: }", plc::PLCINIT_ERR_FILE, 0},
    };
    for (const Case& c : cases) {
        CPlcInitValues values;
        std::wstring error;
        EXPECT_EQ(plc::CPPlcInitValues::ParseInitString(c.text, &values, error), c.code) << c.text;
        EXPECT_EQ(values.size(), c.count) << c.text;
        EXPECT_EQ(error.empty(), c.code == 0 || c.code == plc::PLCINIT_EMPTY) << c.text << L" " << error;
    }
}

TEST(PlcInit, ValuesTextAndLimits)
{
    CPlcInit init;
    EXPECT_TRUE(init.IsEmpty());
    ASSERT_TRUE(init.SetInitString(L"(x := 1, y := 2.5)"));
    EXPECT_EQ(init[1].Member, L"y");
    EXPECT_DOUBLE_EQ(init[1].Value, 2.5);
    init.SetInitValue(0, 7);
    EXPECT_EQ(init.GetInitString(), L"(x := 7, y := 2.5)");

    CPlcInit list(L"[1, 2]");
    list.SetNumElems(4);
    EXPECT_EQ(list.GetInitString(), L"[1, 2, 0, 0]");
    std::wstring cell;
    EXPECT_TRUE(list.ToString(cell, 30)); // several values: a button cell
    CPlcInit one(L"'a fairly long string value that will not fit'");
    EXPECT_TRUE(one.ToString(cell, 10));
    EXPECT_EQ(cell.size(), 10u);
    CPlcInit small(L"5");
    EXPECT_FALSE(small.ToString(cell, 30));
    EXPECT_EQ(cell, L"5");
    EXPECT_TRUE(small[0].IsZero() == false);

    EXPECT_FALSE(list.SetInitString(L"[1,"));
    EXPECT_EQ(list.GetCount(), 0u);
    CPlcInit file(L"{ INIT: \"data.bin+16\" }");
    EXPECT_TRUE(file.HasInitFile());
    EXPECT_EQ(file.GetInitFile(), L"data.bin+16");

    EXPECT_EQ(CPlcInit::NormalizeInitString(L" [ 1 ,2,  true ] ", false), L"[1, 2, TRUE]");
    EXPECT_EQ(CPlcInit::NormalizeInitString(L"x := 1, y:='a b'", true), L"(x:=1, y:='a b')");
    EXPECT_EQ(CPlcInit::NormalizeInitString(L"'true'", false), L"'true'");
}

// An init without a value holds nothing; one that gets a value, is copied, moved or emptied again reads as an
// init that always held what it holds.
TEST(PlcInit, ValuesSurviveCopiesMovesAndEmptying)
{
    CPlcInit none;
    EXPECT_EQ(none.GetInitString(), L"");
    EXPECT_TRUE(none.GetValues().empty());
    EXPECT_EQ(none.GetCount(), 0u);
    std::wstring cell = L"x";
    EXPECT_FALSE(none.ToString(cell));
    EXPECT_EQ(cell, L"");
    EXPECT_FALSE(none.HasInitFile());
    none.SetNumElems(0);
    none.RebuildText();
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none, CPlcInit(L"   (* no value *)  "));

    CPlcInit list(L"[1, 2.5, 'abcd']");
    CPlcInit copy = list;
    copy.SetInitValue(0, 9);
    EXPECT_EQ(list.GetInitString(), L"[1, 2.5, 'abcd']");
    EXPECT_EQ(copy.GetInitString(), L"[9, 2.5, 'abcd']");
    EXPECT_NE(copy, list);
    copy = list;
    EXPECT_EQ(copy, list);
    copy = none;
    EXPECT_TRUE(copy.IsEmpty());
    copy = list;
    CPlcInit moved = std::move(copy);
    EXPECT_EQ(moved, list);
    moved.Empty();
    EXPECT_EQ(moved, none);
    moved.AddValue(list[2]);
    EXPECT_EQ(moved.GetInitString(), L"'abcd'");
    // The text of a value that does not read is kept; text that is blank empties the init.
    EXPECT_FALSE(moved.SetInitString(L"[1,"));
    EXPECT_EQ(moved.GetInitString(), L"[1,");
    EXPECT_FALSE(moved.IsEmpty());
    EXPECT_TRUE(moved.SetInitString(L" "));
    EXPECT_TRUE(moved.IsEmpty());
    moved.SetInitValue(2, 4);
    EXPECT_EQ(moved.GetInitString(), L"[0, 0, 4]");
}

// The elements live in the model's pool, up to its largest size (12 elements), beyond it on the heap: lists of
// either side are copied into each other, grown across the limit, and freed on a thread other than their maker's.
TEST(PlcInit, ValueListsOfEverySizeCopyAssignAndFree)
{
    auto listOf = [](std::size_t count) {
        std::wstring text = L"[";
        for (std::size_t i = 0; i < count; ++i)
            text += (i ? L", '" : L"'") + std::wstring(i % 9 + 1, L'a' + wchar_t(i % 26)) + L"'";
        return text + L"]";
    };
    const std::size_t counts[] = {1, 2, 12, 13, 40};
    for (std::size_t from : counts)
        for (std::size_t to : counts) {
            const CPlcInit source(listOf(from));
            ASSERT_EQ(source.GetCount(), from);
            CPlcInit target(listOf(to));
            target = source;
            EXPECT_EQ(target, source) << from << " onto " << to;
            CPlcInit copy(target);
            copy.SetNumElems(to);
            EXPECT_EQ(copy.GetCount(), to) << from << " to " << to;
            EXPECT_EQ(copy.GetValues().front(), source.GetValues().front()) << from << " to " << to;
            CPlcInit moved(std::move(copy));
            moved.AddValue(source[from - 1]);
            EXPECT_EQ(moved.GetValues().back(), source.GetValues().back()) << from << " to " << to;
            EXPECT_EQ(source.GetInitString(), listOf(from));
        }
    std::vector<CPlcInit> made;
    std::thread([&made, &counts, &listOf] {
        for (std::size_t count : counts)
            made.emplace_back(listOf(count));
    }).join();
    std::vector<CPlcInit> copies = made;
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(copies[i].GetCount(), counts[i]);
    made.clear(); // freed here, made on the other thread
    std::thread([&copies] { copies.clear(); }).join();
}

TEST(PPlcConst, RealConstantNamesKeepDifferentValuesApart)
{
    struct Case {
        double value;
        bool lreal;
        const wchar_t* name;
    } cases[] = {
        {1.5, false, L"1.500000"},
        {0.0, false, L"0.000000"},
        {-2.25, true, L"-2.250000"},
        {static_cast<double>(0.1f), false, L"0.100000"}, // a REAL literal 0.1 keeps the usual name
        {0.1, true, L"0.100000"},
        {1e-7, false, L"1e-07"},
        {1e-7, true, L"1e-07"},
        {0.1234567891, true, L"0.1234567891"},
        {1.0000001, false, L"1.0000001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPPlcConst::RealConstantName(c.value, c.lreal), c.name) << c.value;
    // Values that "%f" alone would merge get constants of their own.
    EXPECT_NE(CPPlcConst::RealConstantName(0.0, false), CPPlcConst::RealConstantName(1e-7, false));
    EXPECT_NE(CPPlcConst::RealConstantName(1.0, true), CPPlcConst::RealConstantName(1.0000000001, true));
}

// One escape set for string literals, initial values and pragma texts: what the quoting writes, the
// literal reader and the pragma reader both give back.
TEST(PPlcConst, QuotingReadsBackInEveryQuotedForm)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"plain", L"'plain'"},           {L"it's", L"'it$'s'"},
        {L"cost in $", L"'cost in $$'"},  {L"a\nb\rc\td\fe", L"'a$Nb$Rc$Td$Pe'"},
        {L"say \"hi\"", L"'say \"hi\"'"}, {L"\u00e9t\u00e9", L"'\u00e9t\u00e9'"},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(CPPlcConst::QuoteString(text), quoted);
        CPlcLiteral lit;
        ASSERT_EQ(CPPlcConst::ParseLiteral(quoted, lit), PLCCONST_OK) << quoted;
        EXPECT_EQ(lit.text, text);
        std::wstring pragma = CPPlcConst::QuoteString(text, L'"');
        EXPECT_EQ(CPPlcConst::UnquoteString(pragma), text) << pragma;
        ASSERT_EQ(CPPlcConst::ParseLiteral(pragma, lit), PLCCONST_OK) << pragma;
        EXPECT_EQ(lit.text, text);
    }
    // A "$" that starts no escape stays in pragma texts; literals refuse it.
    EXPECT_EQ(CPPlcConst::UnquoteString(L"\"cost in $ per kWh\""), L"cost in $ per kWh");
    CPlcLiteral lit;
    EXPECT_NE(CPPlcConst::ParseLiteral(L"'cost in $ per kWh'", lit), PLCCONST_OK);
}

// A value set again (a project sets a few values on many variables, in a row) gives what the parser gives for its
// text: the elements, the text, and whether it is taken, under the case rule in force when it is set (a name that
// is a keyword only without case is refused then). Each text is set three times in a row, on a fresh init and on one
// that held another value, and the rule changes between two rounds of the same texts.
TEST(PlcInit, ValuesSetAgainGiveWhatTheParserGives)
{
    // The rule changes between the last text of a round and the same text first in the next.
    const wchar_t* const texts[] = {
        L"end_if",  L"42",      L"42",        L" 42 ",   L"end_if",        L"[1, 2, 3]",   L"3(0)",
        L"TRUE",    L"'abc'",     L"1 2 ++", L"(x := 1, y := 'a')", L"ADR(a1)", L"RED",
        L"",        L"   ",       L"T#5s",   L"[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21]",
        L"16#FF",   L"end_if",
    };
    const bool wasSensitive = CPlcObject::GetCaseSensitivity();
    const CPlcInit heldBefore(L"[7, 8]");
    for (bool sensitive : {true, false, true}) {
        CPlcObject::SetCaseSensitivity(sensitive);
        for (const wchar_t* text : texts) {
            // The judge: the parser itself, on the text alone.
            CPlcInitValues values;
            std::wstring error;
            const int rc = plc::CPPlcInitValues::ParseInitString(text, &values, error);
            const bool taken = rc == plc::PLCINIT_OK || rc == plc::PLCINIT_EMPTY;
            const std::wstring kept = rc == plc::PLCINIT_EMPTY ? L"" : text;
            for (int round = 0; round < 3; ++round) {
                CPlcInit fresh, held = heldBefore; // a copy: nothing set between two texts
                for (CPlcInit* init : {&fresh, &held}) {
                    EXPECT_EQ(init->SetInitString(text), taken) << text << L" case " << sensitive;
                    EXPECT_EQ(init->GetInitString(), kept) << text;
                    if (taken)
                        EXPECT_EQ(init->GetValues(), values) << text << L" case " << sensitive;
                    else
                        EXPECT_EQ(init->GetCount(), 0u) << text;
                }
            }
        }
    }
    CPlcObject::SetCaseSensitivity(wasSensitive);
}
