// The type editors' data: a structure of 5 000 members opened (its working copy taken), sorted by Name and
// saved; 5 000 enumeration elements pasted into an enumeration that has every one of their names (each gets a
// free name and the next value); beside a bare std::stable_sort of the member names in the same run. Goal:
// under 200 ms each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/decl/core/TypeEditors.h"
#include "Dravonix/decl/core/VarClipboard.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcStruct.h"
#include "os/Clipboard.h"

namespace {
constexpr int kCount = 5000;

// The edits the data reports go nowhere.
class Owner : public CTypeOwnerIntf {
public:
    bool IsTypeReadOnly() const override { return false; }
    void SetTypeModified(bool) override {}
    void UpdateTypeViews(int, void*) override {}
};

struct Fixture {
    CPlcStruct big{L"Big"};
    CPlcEnum colours{L"Colours"};
    std::vector<std::wstring> names;
    Fixture()
    {
        for (int i = 0; i < kCount; ++i) {
            const int n = (i * 7919) % kCount; // out of order, so that sorting has work to do
            auto* member = new CPlcVar(L"Member" + std::to_wstring(n), i % 3 == 0 ? L"DINT" : L"INT");
            member->SetDescription(L"member " + std::to_wstring(n));
            big.AddMember(member);
            names.push_back(member->GetName());
            colours.AddElement(L"Colour" + std::to_wstring(i), i);
        }
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_StructOpenSortByNameSave(benchmark::State& state)
{
    Fixture& f = TheFixture();
    Owner owner;
    CPlcStruct target;
    for (auto _ : state) {
        target = f.big;
        CStructDocument data(nullptr, nullptr);
        data.SetOwner(&owner);
        data.TakeWorkingCopy(&target);
        CStructDocument::SortState() = {};
        data.SortByColumn(CStructDocument::COL_NAME);
        data.StoreWorkingCopy(&target);
        benchmark::DoNotOptimize(target.GetMemberCount());
    }
}

void BM_PasteClashingEnumElements(benchmark::State& state)
{
    Fixture& f = TheFixture();
    Owner owner;
    // The clipboard holds every element of the enumeration, copied by an editor of it.
    CPlcEnum source = f.colours;
    CEnumDocument copier(nullptr, nullptr);
    copier.SetOwner(&owner);
    copier.TakeWorkingCopy(&source);
    for (int row = 0; row < kCount; ++row)
        copier.AddRowSelection(row);
    qe::Clipboard::Process().SetDataObject(copier.BuildCopyData());
    CPlcEnum target;
    for (auto _ : state) {
        state.PauseTiming();
        target = f.colours;
        CEnumDocument data(nullptr, nullptr);
        data.SetOwner(&owner);
        data.TakeWorkingCopy(&target);
        state.ResumeTiming();
        benchmark::DoNotOptimize(data.PasteFromClipboard());
        state.PauseTiming();
        if (data.GetRowCount() != 2 * kCount)
            state.SkipWithError("the paste did not add every element");
        state.ResumeTiming();
    }
}

// The baseline: the member names sorted ignoring case by the standard library alone.
void BM_BareStableSortOfNames(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        std::vector<std::wstring> names = f.names;
        std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
                return std::towupper(x) < std::towupper(y);
            });
        });
        benchmark::DoNotOptimize(names.front().size());
    }
}
} // namespace

BENCHMARK(BM_StructOpenSortByNameSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteClashingEnumElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStableSortOfNames)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
