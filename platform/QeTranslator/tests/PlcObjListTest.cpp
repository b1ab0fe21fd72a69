#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "TestSupport.h"

namespace {
// Counts destructions so that ownership is visible.
struct Counted : CPlcObject {
    static inline int alive = 0;
    explicit Counted(const std::wstring& name) : CPlcObject(PLCOBJ_VAR, name) { ++alive; }
    Counted(const Counted& o) : CPlcObject(o) { ++alive; }
    ~Counted() override { --alive; }
    CPlcObject* CreateCopy() const override { return new Counted(*this); }
};
} // namespace

TEST(PlcObjList, FirstFlagMakesAReferenceList)
{
    Counted::alive = 0;
    {
        CPlcObjList owning(false, L"Build");
        CPlcObjList refs(true, L"Symbols", false);
        for (int i = 0; i < 3; ++i) {
            auto* o = new Counted(L"o" + std::to_wstring(i));
            owning.AddTail(o);
            refs.AddTail(o);
        }
        EXPECT_TRUE(refs.IsReference());
        refs.Reset(); // never deletes
        EXPECT_EQ(Counted::alive, 3);
        CPlcObject* first = owning[0];
        owning.Remove(first, false);
        EXPECT_EQ(Counted::alive, 3); // removed without deleting: the caller has it now
        delete first;
        CPlcObject* second = owning[0];
        EXPECT_TRUE(owning.Remove(second, true));
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(PlcObjList, FindElThroughTheMapFollowsChanges)
{
    CPlcObjList list;
    for (int i = 0; i < 100; ++i)
        list.AddTail(new CPlcVar(L"v" + std::to_wstring(i)));
    list.CreateMap();
    EXPECT_EQ(list.FindEl(L"v42"), list[42]);
    EXPECT_EQ(list.FindEl(L"V42"), nullptr); // exact lookup
    CPlcObject* v7 = list.FindEl(L"v7");
    list.Remove(v7, true);
    EXPECT_EQ(list.FindEl(L"v7"), nullptr);
    auto* fresh = new CPlcVar(L"v7");
    list.AddHead(fresh);
    EXPECT_EQ(list.FindEl(L"v7"), fresh);
    // A rename through the object itself is seen too.
    list[50]->SetName(L"renamed");
    EXPECT_NE(list.FindEl(L"renamed"), nullptr);
    EXPECT_EQ(list.FindEl(L"v49"), list[49]);
    EXPECT_TRUE(list.Rename(L"renamed", L"again"));
    EXPECT_EQ(list.FindEl(L"again"), list[50]);
    EXPECT_EQ(list.FindEl(L"renamed"), nullptr);
    // Replace puts the new element in place and leaves the old one alone.
    auto* replacement = new CPlcVar(L"again2");
    CPlcObject* old = list[50];
    EXPECT_TRUE(list.Replace(old, replacement));
    EXPECT_EQ(list.FindEl(L"again2"), replacement);
    EXPECT_EQ(list.FindEl(L"again"), nullptr);
    delete old;
}

TEST(PlcObjList, MakeUpperThenFindUpperCaseNames)
{
    CaseRuleGuard insensitive(false);
    CPlcProgram pou(L"Main");
    pou.AddVariable(new CPlcVar(L"counter", L"MyType"), PLCVARLIST_LOCAL);
    CPlcObjList build(false, L"Build");
    for (int i = 0; i < 40; ++i)
        build.AddTail(new CPlcProgram(L"Prg" + std::to_wstring(i)));
    build.CopyIn(&pou);
    build.CreateMap();
    build.MakeUpper();
    auto* main = static_cast<CPlcProgram*>(build.FindEl(CPlcObject::CaseTransformString(L"Main")));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetName(), L"MAIN");
    EXPECT_EQ(build.FindEl(L"PRG39"), build[39]);
    CPlcVar* counter = main->FindVariable(L"COUNTER");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetTypeName(), L"MYTYPE");
    EXPECT_EQ(pou.GetName(), L"Main"); // the original is untouched
}

TEST(PlcObjList, IterationOrderCopyInAndAddHead)
{
    CPlcObjList rows(true);
    CPlcVar a(L"a"), b(L"b"), c(L"c");
    rows.AddHead(&c);
    rows.AddHead(&b);
    rows.AddHead(&a);
    std::wstring order;
    rows.GoTop();
    while (CPlcObject* o = rows.GetNext())
        order += o->GetName();
    EXPECT_EQ(order, L"abc");

    CPlcProgram parent(L"P");
    CPlcObjList copies;
    copies.CopyIn(rows, &parent);
    ASSERT_EQ(copies.GetCount(), 3u);
    EXPECT_NE(copies[0], &a);
    EXPECT_EQ(copies[0]->GetOwner(), &parent);
    EXPECT_EQ(copies[1]->GetName(), L"b");
    EXPECT_EQ(copies[7], nullptr);

    CPlcObjList front(true);
    front.AddTail(&c);
    front.AddHead(rows);
    std::size_t pos = 0;
    order.clear();
    while (CPlcObject* o = front.GetNext(pos))
        order += o->GetName();
    EXPECT_EQ(order, L"abcc");
}

TEST(PlcObjList, LookupsFromSeveralThreadsShareOneIndex)
{
    CPlcObjList list;
    for (int i = 0; i < 2000; ++i)
        list.AddTail(new CPlcVar(L"v" + std::to_wstring(i)));
    for (int round = 0; round < 2; ++round) {
        // The second round starts with a stale index: a rename elsewhere makes every reader rebuild it.
        if (round == 1) {
            CPlcVar other(L"x");
            other.SetName(L"y");
        }
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 8; ++t)
            readers.emplace_back([&list, &wrong, t] {
                for (int i = t; i < 2000; i += 3)
                    if (list.FindEl(L"v" + std::to_wstring(i)) != list[std::size_t(i)])
                        ++wrong;
            });
        for (auto& r : readers)
            r.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}

// The index files the elements themselves and compares their names where they are: it follows heads, removals,
// renames and copies, and never keeps an element the list no longer holds (AddressSanitizer sees any that it
// would read after the element is gone).
TEST(PlcObjList, TheIndexFollowsItsElementsThroughHeadsRemovalsRenamesAndCopies)
{
    CPlcObjList list(false, L"Big");
    for (int i = 0; i < 40; ++i)
        list.AddTail(new CPlcVar(L"variable_" + std::to_wstring(i)));
    list.CreateMap();
    // Two elements of one name: the first in list order is found, a new head wins, a removed one gives way.
    auto* dupA = new CPlcVar(L"duplicate_name");
    auto* dupB = new CPlcVar(L"duplicate_name");
    list.AddTail(dupA);
    list.AddTail(dupB);
    EXPECT_EQ(list.FindEl(L"duplicate_name"), dupA);
    auto* dupHead = new CPlcVar(L"duplicate_name");
    list.AddHead(dupHead);
    EXPECT_EQ(list.FindEl(L"duplicate_name"), dupHead);
    EXPECT_TRUE(list.Remove(dupHead, true));
    EXPECT_EQ(list.FindEl(L"duplicate_name"), dupA);
    EXPECT_TRUE(list.Remove(dupA, true));
    EXPECT_EQ(list.FindEl(L"duplicate_name"), dupB);

    // Renamed through the list: another holder of the old name takes it over.
    auto* second5 = new CPlcVar(L"variable_5");
    list.AddTail(second5);
    CPlcObject* v5 = list[5];
    v5->SetName(L"five");
    list.Rename(v5, L"variable_5");
    EXPECT_EQ(list.FindEl(L"five"), v5);
    EXPECT_EQ(list.FindEl(L"variable_5"), second5);
    // Renamed to the name of an earlier element: the earlier one is still found, until it goes.
    CPlcObject* v30 = list[30];
    EXPECT_TRUE(list.Rename(L"variable_30", L"variable_3"));
    EXPECT_EQ(v30->GetName(), L"variable_3");
    EXPECT_EQ(list.FindEl(L"variable_3"), list[3]);
    EXPECT_EQ(list.FindEl(L"variable_30"), nullptr);
    EXPECT_TRUE(list.Remove(list[3], true));
    EXPECT_EQ(list.FindEl(L"variable_3"), v30);

    // An element named only after it was filed (a first name is no rename) is removed and deleted cleanly.
    auto* late = new CPlcVar();
    list.AddTail(late);
    late->SetName(L"named_after_it_was_filed");
    EXPECT_TRUE(list.Remove(late, true));
    EXPECT_EQ(list.FindEl(L"named_after_it_was_filed"), nullptr);
    list.AddTail(new CPlcVar(L"named_after_it_was_filed"));
    EXPECT_EQ(list.FindEl(L"named_after_it_was_filed"), list.GetTail());

    // A copy's index holds the copy's elements: the original can go.
    auto copy = std::make_unique<CPlcObjList>(list);
    EXPECT_TRUE(copy->HasMap());
    EXPECT_EQ(copy->GetName(), L"Big");
    list.Reset();
    EXPECT_EQ(list.FindEl(L"five"), nullptr);
    CPlcObject* five = copy->FindEl(L"five");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(copy->IndexOf(five), 4);
    EXPECT_EQ(copy->FindEl(L"variable_3"), (*copy)[29]);
    CPlcObjList moved(std::move(*copy));
    copy.reset();
    EXPECT_EQ(moved.FindEl(L"five"), five);
    EXPECT_EQ(moved.GetName(), L"Big");
    moved.SetName(moved.GetName()); // a list given its own name keeps it
    EXPECT_EQ(moved.GetName(), L"Big");
    CPlcObjList renamedCopy(moved);
    renamedCopy.SetName(L"Other");
    EXPECT_EQ(moved.GetName(), L"Big");
    EXPECT_EQ(renamedCopy.GetName(), L"Other");
}
