#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "QeTranslator/NameHash.h"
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

// What FindEl must answer: the first element of the name in list order.
CPlcObject* FirstNamed(const std::vector<CPlcObject*>& items, std::wstring_view name)
{
    for (CPlcObject* o : items)
        if (o->GetName() == name)
            return o;
    return nullptr;
}

// Names whose hash puts them at one home slot of a table of the given size: they collide in every smaller one.
std::vector<std::wstring> NamesAtHome(std::size_t home, std::size_t tableSize, std::size_t count, const wchar_t* prefix)
{
    std::vector<std::wstring> names;
    for (int i = 0; names.size() < count; ++i) {
        std::wstring name = prefix + std::to_wstring(i);
        if ((plc::HashName(name) & (tableSize - 1)) == home)
            names.push_back(name);
    }
    return names;
}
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

// A table of 32 slots (20 elements) where every name sits in one of two runs, one of them wrapping past the
// table's end: removals shift the rest of a run back, also across the end, and an element renamed behind the
// list's back is removed from where it was filed, by the hash of its former name.
TEST(PlcObjList, CollidingNamesInASmallTableSurviveRemovals)
{
    std::vector<std::wstring> names = NamesAtHome(0, 64, 10, L"c");
    for (const std::wstring& n : NamesAtHome(31, 64, 10, L"w"))
        names.push_back(n);
    struct Case {
        const char* why;
        std::vector<std::size_t> removed; // positions in names, removed in this order
        std::size_t renamed;              // renamed behind the list's back before the removals (none: names.size())
    };
    const Case cases[] = {
        {"the head of each run first", {0, 10}, 20},
        {"the middle of each run", {4, 5, 14, 15}, 20},
        {"the tail of each run", {9, 19}, 20},
        {"everything, wrapping run first", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 20},
        {"a renamed element in the middle of a run", {3}, 3},
        {"a renamed element at the head of the wrapping run", {10, 12}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CPlcObjList list(false, L"", true);
        std::vector<CPlcObject*> items;
        for (const std::wstring& n : names) {
            items.push_back(new CPlcVar(n));
            list.AddTail(items.back());
        }
        ASSERT_EQ(list.FindEl(names[19]), items[19]); // the index is current before the rename
        if (c.renamed < names.size())
            items[c.renamed]->SetName(L"renamed_behind_its_back");
        for (std::size_t r : c.removed) {
            EXPECT_TRUE(list.Remove(items[r], true));
            items[r] = nullptr;
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(list.FindEl(names[i]), i == c.renamed ? nullptr : items[i]) << std::string(names[i].begin(), names[i].end());
        EXPECT_EQ(list.GetCount(), names.size() - c.removed.size());
    }
    // An element named only after it was filed (a first name is no rename: nothing rebuilds the index) is
    // taken from where it was filed; lookups of the empty name then meet no element that is gone (AddressSanitizer
    // sees one that would be read after it was deleted).
    CPlcObjList list(false, L"", true);
    auto* late = new CPlcVar();
    list.AddTail(late);
    list.AddTail(new CPlcVar(L"other"));
    late->SetName(L"late");
    EXPECT_TRUE(list.Remove(late, true));
    EXPECT_EQ(list.FindEl(L""), nullptr);
    auto* unnamed = new CPlcVar();
    list.AddTail(unnamed);
    EXPECT_EQ(list.FindEl(L""), unnamed);
    EXPECT_NE(list.FindEl(L"other"), nullptr);
}

// Growth from an empty index to hundreds of elements and back, with duplicates, heads, insertions, renames
// through the list and behind its back, replacements and refusals: after every step the index answers what
// a scan of the list answers. Then eight threads look up every name while none changes the list.
TEST(PlcObjList, TheIndexAnswersAsAScanThroughGrowthAndManyRemovals)
{
    std::vector<std::unique_ptr<CPlcVar>> store;
    auto make = [&store](const std::wstring& name) {
        store.push_back(std::make_unique<CPlcVar>(name));
        return store.back().get();
    };
    std::vector<std::wstring> names;
    for (int i = 0; i < 400; ++i)
        names.push_back(L"n" + std::to_wstring(i));
    names.push_back(L"renamed_behind_its_back");
    names.push_back(L"renamed_through_the_list");
    for (bool keepMap : {false, true}) {
        SCOPED_TRACE(keepMap ? "index from the start" : "index built by lookups");
        CPlcObjList list(true, L"", keepMap);
        std::vector<CPlcObject*> items;
        std::mt19937 random(7);
        auto pick = [&random](std::size_t n) { return std::size_t(random() % n); };
        auto check = [&](int step) {
            ASSERT_EQ(list.GetCount(), items.size()) << step;
            for (const std::wstring& n : names)
                ASSERT_EQ(list.FindEl(n), FirstNamed(items, n)) << step << " " << std::string(n.begin(), n.end());
        };
        for (int step = 0; step < 1500; ++step) {
            // Grows for 900 steps, then mostly removes.
            bool grow = step < 900 ? pick(10) < 8 : pick(10) < 1;
            std::size_t op = grow ? pick(4) : 4 + pick(items.empty() ? 1 : 4);
            CPlcObject* fresh = op < 4 ? make(names[pick(400)]) : nullptr;
            switch (op) {
            case 0: list.AddTail(fresh); items.push_back(fresh); break;
            case 1: list.AddHead(fresh); items.insert(items.begin(), fresh); break;
            case 2: {
                std::size_t at = pick(items.size() + 1);
                list.InsertAt(at, fresh);
                items.insert(items.begin() + std::ptrdiff_t(at), fresh);
                break;
            }
            case 3: // with the hash given or not
                if (step % 2 ? list.AddTailUnique(fresh) : list.AddTailUnique(fresh, plc::HashName(fresh->GetName())))
                    items.push_back(fresh);
                else
                    EXPECT_NE(FirstNamed(items, fresh->GetName()), nullptr);
                break;
            case 4:
                if (!items.empty()) {
                    std::size_t at = pick(items.size());
                    EXPECT_TRUE(list.Remove(items[at]));
                    items.erase(items.begin() + std::ptrdiff_t(at));
                }
                break;
            case 5: { // renamed behind the list's back and removed before any lookup: found by value
                std::size_t at = pick(items.size());
                items[at]->SetName(L"renamed_behind_its_back");
                EXPECT_TRUE(list.Remove(items[at]));
                items.erase(items.begin() + std::ptrdiff_t(at));
                break;
            }
            case 6: { // renamed through the list
                CPlcObject* o = items[pick(items.size())];
                std::wstring old = o->GetName();
                o->SetName(step % 2 ? L"renamed_through_the_list" : names[pick(400)]);
                list.Rename(o, old);
                break;
            }
            case 7: {
                std::size_t at = pick(items.size());
                CPlcObject* replacement = make(names[pick(400)]);
                EXPECT_TRUE(list.Replace(items[at], replacement));
                items[at] = replacement;
                break;
            }
            }
            if (step % 10 == 0 || step >= 1400)
                check(step);
        }
        check(1500);
        ASSERT_GT(items.size(), 50u);
        std::atomic<int> wrong{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 8; ++t)
            readers.emplace_back([&, t] {
                for (std::size_t i = std::size_t(t); i < names.size(); i += 2)
                    if (list.FindEl(names[i]) != FirstNamed(items, names[i]) ||
                        list.FindElHashed(names[i], plc::HashName(names[i])) != FirstNamed(items, names[i]))
                        ++wrong;
            });
        for (auto& r : readers)
            r.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}

// Storage and index through copies, assignments and a list appended to itself.
TEST(PlcObjList, AssignmentsAndSelfAppendsKeepElementsAndIndex)
{
    std::vector<std::unique_ptr<CPlcVar>> store;
    CPlcObjList big(true), small(true);
    for (int i = 0; i < 40; ++i) {
        store.push_back(std::make_unique<CPlcVar>(L"b" + std::to_wstring(i)));
        big.AddTail(store.back().get());
    }
    for (int i = 0; i < 3; ++i) {
        store.push_back(std::make_unique<CPlcVar>(L"s" + std::to_wstring(i)));
        small.AddTail(store.back().get());
    }
    ASSERT_NE(big.FindEl(L"b39"), nullptr); // the lookup gives big an index
    // A list that had an index, given the elements of one without: its index must learn them.
    big = small;
    EXPECT_EQ(big.GetCount(), 3u);
    EXPECT_EQ(big.FindEl(L"s2"), small[2]);
    EXPECT_EQ(big.FindEl(L"b0"), nullptr);

    small.AddTail(small);
    small.AddHead(small);
    std::wstring order;
    for (CPlcObject* o : small)
        order += o->GetName() + L" ";
    EXPECT_EQ(order, L"s0 s1 s2 s0 s1 s2 s0 s1 s2 s0 s1 s2 ");
    EXPECT_EQ(small.FindEl(L"s1"), small[1]);
    CPlcObjList moved(std::move(small));
    EXPECT_EQ(small.GetCount(), 0u);
    EXPECT_EQ(small.begin(), small.end());
    EXPECT_EQ(moved.GetCount(), 12u);
    small.AddTail(moved[0]); // a list moved from is usable again
    EXPECT_EQ(small.FindEl(L"s0"), moved[0]);
}

// Naming a fresh object is no rename: elements added without a name and named afterwards (two of them, so that
// the second is not even filed) are found under their names by an indexed list as by a short one.
TEST(PlcObjList, ElementsNamedAfterTheyWereAddedAreFound)
{
    for (int count : {4, 40}) {
        CPlcObjList list;
        for (int i = 0; i < count; ++i)
            list.AddTail(new CPlcVar(L"v" + std::to_wstring(i)));
        auto* first = new CPlcVar();
        auto* second = new CPlcVar();
        list.AddTail(first);
        list.AddTail(second);
        EXPECT_EQ(list.FindEl(L"v1"), list[1]) << count; // builds the index of the long list
        first->SetName(L"late");
        second->SetName(L"later");
        EXPECT_EQ(list.FindEl(L"late"), first) << count;
        EXPECT_EQ(list.FindEl(L"later"), second) << count;
        EXPECT_EQ(list.FindEl(L"missing"), nullptr) << count;
        EXPECT_EQ(list.FindEl(L"v3"), list[3]) << count;
    }
}

// AddTailUnique refuses exactly the names FindEl finds, with the hash given or not, before and after room was
// reserved: an element named after it was added (an indexed list finds it by a scan) and the empty name included.
TEST(PlcObjList, AddTailUniqueRefusesWhatFindElFinds)
{
    for (int count : {4, 40})
        for (bool hashed : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + (hashed ? " hashed" : ""));
            CPlcObjList list;
            for (int i = 0; i < count; ++i)
                list.AddTail(new CPlcVar(L"v" + std::to_wstring(i)));
            auto* late = new CPlcVar();
            list.AddTail(late);
            EXPECT_EQ(list.FindEl(L"v1"), list[1]); // builds the index of the long list
            late->SetName(L"late");
            if (hashed) // as a reader adding many does: the short list gets its index now, the long one a larger
                list.ReserveFor(100);
            auto add = [&](const std::wstring& name) {
                auto* var = new CPlcVar(name);
                const bool taken = hashed ? list.AddTailUnique(var, plc::HashName(name)) : list.AddTailUnique(var);
                if (!taken)
                    delete var;
                return taken;
            };
            EXPECT_FALSE(add(L"late"));
            EXPECT_FALSE(add(L"v3"));
            EXPECT_TRUE(add(L"new"));
            EXPECT_FALSE(add(L"new"));
            EXPECT_TRUE(add(L""));
            EXPECT_FALSE(add(L""));
            EXPECT_EQ(list.GetCount(), std::size_t(count) + 3);
            EXPECT_EQ(list.FindEl(L"new"), list[std::size_t(count) + 1]);
            EXPECT_EQ(list.FindEl(L"late"), late);
        }
}
