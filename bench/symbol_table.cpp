// The symbol file of a large application: 10 000 POUs with 100 000 variables (a tenth of them arrays,
// every POU with a block instance of four members). Written and loaded by CSymbolTable beside pugixml's
// own parse and save of the same file (the floor of any reader on that library), and 100 000 watch
// expressions resolved (FindSymbol + GetVariableAddress) beside a bare std::unordered_map look-up of the
// same names. Each is reported per run (files) or per expression.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "QeEmitter/AddressGen.h"
#include "QeEmitter/symbols/SymbolTable.h"

namespace {

constexpr int Pous = 10000;
constexpr int VarsPerPou = 10;

// Fills one static table on the first call and returns the same object afterwards; the count test
// tells a filled table from a new one. A change made through the returned reference would show in
// the benchmarks run later.
CSymbolTable& Table()
{
    static CSymbolTable table;
    if (table.GetCount() != 0)
        return table;
    // Both counters only grow, so addresses within an area do not repeat. Code moves on by 0x40
    // per POU, which puts Pou2 at 0x1080. Relocation offsets are these addresses less their
    // starting values, so the bases here and in the two CRelocationRecord calls must change
    // together.
    std::uint32_t data = 0x20000000, code = 0x1000;
    for (int p = 0; p < Pous; ++p) {
        CSymbol pou;
        pou.kind = CSymbol::Pou;
        pou.path = L"Pou" + std::to_wstring(p);
        pou.type = L"PROGRAM";
        pou.address = code;
        pou.reloc = CRelocationRecord(L'C', code - 0x1000, 0);
        code += 0x40;
        table.AddTail(pou);
        for (int v = 0; v < VarsPerPou; ++v) {
            CSymbol s;
            s.path = pou.path + L".v" + std::to_wstring(v);
            s.scope = pou.path;
            s.type = v == 0 ? L"TOGGLE" : L"DINT";
            s.kind = v == 0 ? CSymbol::Instance : CSymbol::Variable;
            s.typeCode = 6;
            s.size = 4;
            if (v == 9)
                s.dims = {4, 2};
            s.retain = v == 8;
            s.address = data;
            s.reloc = CRelocationRecord(L'D', data - 0x20000000, s.size);
            // The size is per element: v9 with dims {4, 2} takes 4 * 2 * 4 = 32 bytes, the other
            // nine variables 4 each. A POU thus uses 68 bytes and Pou1.v0 lies at 0x20000044.
            // Other dims need another value than 32 here.
            data += s.dims.empty() ? 4 : 32;
            table.AddTail(s);
        }
    }
    table.SetApplicationInfo(L"large", 1, 2, 3, 4);
    return table;
}

const std::string& FileText()
{
    // Serialised once, so loading, parsing and saving all start from identical bytes.
    static const std::string text = Table().WriteString(L"/opt/dravonix/DRSymTab.xsl\" ");
    return text;
}

void BM_WriteSymbolFile(benchmark::State& state)
{
    // Fills the table before timing starts; otherwise the first pass would include building it.
    Table();
    for (auto _ : state)
        benchmark::DoNotOptimize(Table().WriteString(L"/opt/dravonix/DRSymTab.xsl\" "));
    state.counters["bytes"] = double(FileText().size());
}
BENCHMARK(BM_WriteSymbolFile)->Unit(benchmark::kMillisecond);

void BM_LoadSymbolFile(benchmark::State& state)
{
    const std::string& text = FileText();
    for (auto _ : state) {
        // A new table per pass makes each load start empty; its destruction is timed as well.
        CSymbolTable table;
        if (!table.LoadString(text))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(table.GetCount());
    }
}
BENCHMARK(BM_LoadSymbolFile)->Unit(benchmark::kMillisecond);

void BM_PugiParse(benchmark::State& state)
{
    const std::string& text = FileText();
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer parses a private copy, so the shared text stays unchanged for the next pass.
        benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
    }
}
BENCHMARK(BM_PugiParse)->Unit(benchmark::kMillisecond);

void BM_PugiSave(benchmark::State& state)
{
    pugi::xml_document doc;
    doc.load_buffer(FileText().data(), FileText().size());
    for (auto _ : state) {
        std::ostringstream out;
        doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
        // str() copies the whole output, and that copy counts in the time of each pass.
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_PugiSave)->Unit(benchmark::kMillisecond);

std::vector<std::wstring> Expressions()
{
    std::vector<std::wstring> names;
    for (int p = 0; p < Pous; ++p)
        for (int v = 0; v < VarsPerPou; ++v)
            names.push_back(L"POU" + std::to_wstring(p) + L".V" + std::to_wstring(v) + (v == 9 ? L"[3,1]" : L""));
    return names;
}

void BM_ResolveWatchExpressions(benchmark::State& state)
{
    CAddressGen gen;
    gen.SetSymbolTable(&Table());
    const std::vector<std::wstring> names = Expressions();
    for (auto _ : state)
        for (const std::wstring& n : names) {
            // Without a bracket, find gives npos and substr keeps the whole name; POU0.V9[3,1] is
            // cut to POU0.V9. The address generator gets the uncut expression.
            benchmark::DoNotOptimize(Table().FindSymbol(n.substr(0, n.find(L'['))));
            benchmark::DoNotOptimize(gen.GetVariableAddress(n));
        }
    // One item is one expression, covering both calls above.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(names.size()));
}
BENCHMARK(BM_ResolveWatchExpressions)->Unit(benchmark::kMillisecond);

void BM_BareMapLookup(benchmark::State& state)
{
    // Filled outside the timed loop, so only cutting the names and looking them up is measured.
    std::unordered_map<std::wstring, std::uint32_t> map;
    for (const CSymbol& s : Table().GetSymbols())
        map.emplace(s.path, s.address);
    const std::vector<std::wstring> names = Expressions();
    for (auto _ : state)
        for (const std::wstring& n : names)
            benchmark::DoNotOptimize(map.find(n.substr(0, n.find(L'['))));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(names.size()));
}
BENCHMARK(BM_BareMapLookup)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
