// The name series of the multiple-variables dialog: counters, the example line, the OK checks, and series near
// INT_MAX or of two billion names (bounded, no overflow).
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Dravonix/decl/core/MultipleVarsModel.h"

namespace {
CMultipleVarsModel Model(const wchar_t* prefix, const wchar_t* suffix, int from, int to, int step)
{
    CMultipleVarsModel m;
    m.prefix = prefix;
    m.suffix = suffix;
    m.from = from;
    m.to = to;
    m.step = step;
    m.typeName = L"INT";
    return m;
}
} // namespace

TEST(MultipleVarsModel, SeriesAndCounters)
{
    std::vector<std::wstring> names;
    EXPECT_TRUE(Model(L"a", L"_x", 8, 12, 2).GetNames(names));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a8_x", L"a10_x", L"a12_x"}));
    EXPECT_TRUE(Model(L"Var", L"", 1, 10, 4).GetNames(names));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Var1", L"Var5", L"Var9"}));
    EXPECT_TRUE(Model(L"v", L"", 0, 2, 1).GetNames(names)); // From 0 is allowed
    EXPECT_EQ(names.size(), 3u);
    struct Bad {
        int from, to, step;
    };
    for (const Bad& b : {Bad{5, 5, 1}, Bad{-1, 5, 1}, Bad{1, -5, 1}, Bad{1, 5, 0}, Bad{1, 5, -1}, Bad{6, 5, 1}}) {
        EXPECT_FALSE(Model(L"v", L"", b.from, b.to, b.step).GetNames(names)) << b.from << " " << b.to;
        EXPECT_TRUE(names.empty());
        std::wstring bad;
        EXPECT_EQ(Model(L"v", L"", b.from, b.to, b.step).CheckOk([](const std::wstring&) { return true; }, bad),
                  CMultipleVarsModel::kBadCounters);
    }
    EXPECT_FALSE(Model(L"", L"", 1, 5, 1).GetNames(names));
}

TEST(MultipleVarsModel, ExampleLineStopsAtThirtyCharacters)
{
    // "Var1 " .. "Var6 " make 30 characters: the line stops after the name that reached 30.
    EXPECT_EQ(Model(L"Var", L"", 1, 100, 1).ExampleLine(), L"Var1 Var2 Var3 Var4 Var5 Var6 ");
    EXPECT_EQ(Model(L"Var", L"", 1, 3, 1).ExampleLine(), L"Var1 Var2 Var3 ");
    EXPECT_EQ(Model(L"Var", L"", 3, 3, 1).ExampleLine(), L"");
    // Two billion names: the line is made at once from the few it shows.
    EXPECT_EQ(Model(L"n", L"", 0, 2000000000, 1).ExampleLine().substr(0, 8), L"n0 n1 n2");
}

TEST(MultipleVarsModel, SeriesNearIntMaxAndHugeSeriesAreBounded)
{
    std::vector<std::wstring> names;
    // The step after INT_MAX - 1 would overflow an int counter: the series ends.
    EXPECT_TRUE(Model(L"v", L"", INT_MAX - 3, INT_MAX, 2).GetNames(names));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"v" + std::to_wstring(INT_MAX - 3),
                                                L"v" + std::to_wstring(INT_MAX - 1)}));
    EXPECT_TRUE(Model(L"v", L"", INT_MAX - 1, INT_MAX, 1).GetNames(names));
    EXPECT_EQ(names.size(), 2u);
    // Two billion names are refused with a message of their own, after at most the bound was made.
    const CMultipleVarsModel huge = Model(L"v", L"", 0, 2000000000, 1);
    EXPECT_FALSE(huge.GetNames(names));
    EXPECT_LE(names.size(), size_t(CMultipleVarsModel::kMaxNames));
    std::wstring bad;
    EXPECT_EQ(huge.CheckOk([](const std::wstring&) { return true; }, bad), CMultipleVarsModel::kTooMany);
}

TEST(MultipleVarsModel, OkChecksInOrder)
{
    std::wstring bad;
    const auto all = [](const std::wstring&) { return true; };
    CMultipleVarsModel m = Model(L"", L"", 1, 3, 1);
    EXPECT_EQ(m.CheckOk(all, bad), CMultipleVarsModel::kNoName);
    m.prefix = L"v";
    m.typeName.clear();
    EXPECT_EQ(m.CheckOk(all, bad), CMultipleVarsModel::kNoType);
    m.typeName = L"INT";
    EXPECT_EQ(m.CheckOk(all, bad), 0u);
    EXPECT_EQ(m.CheckOk([](const std::wstring& n) { return n != L"v2"; }, bad), CMultipleVarsModel::kNameExists);
    EXPECT_EQ(bad, L"v2");
}

#include "VarsTestSupport.h"

namespace varstest {
// A series whose third name is taken: the first two are added and stay, the third is named.
TEST_F(VarsTest, CreateMultipleStopsAtARefusedNameKeepingTheOnesBefore)
{
    auto list = ListDoc();
    const int rows = list->GetRowCount();
    ASSERT_NE(list->AddVariable(std::make_unique<CPlcVar>(L"m3", L"INT").get(), nullptr, false), nullptr);
    std::wstring failed;
    EXPECT_EQ(CreateMultipleVariables(*list, {L"m1", L"m2", L"m3", L"m4"}, L"DINT", ATTVAR_RETAIN, failed), 2);
    EXPECT_EQ(failed, L"m3");
    EXPECT_EQ(list->GetRowCount(), rows + 3);
    ASSERT_GE(list->FindRowByName(L"m2"), 0);
    CPlcVar* m2 = list->GetVariableAtRow(list->FindRowByName(L"m2"));
    EXPECT_EQ(m2->GetAttribute(), int(ATTVAR_RETAIN));
    EXPECT_LT(list->FindRowByName(L"m4"), 0);
    EXPECT_TRUE(owner.modified);
}
} // namespace varstest
