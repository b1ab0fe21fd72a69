// The properties pane's object information page of a function block of 200 variables and 50 methods: our page
// (data document from the object model, the stylesheet run by libxslt, the page written with its style sheet)
// beside a bare libxslt transform of the same data document with the same stylesheet in the same run.
// Goal: under 50 ms per page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Dravonix/shell/core/ObjectInfoPage.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Utf8.h"

// The few libxslt and libxml2 entry points of the baseline (opaque pointers; the library's own headers need
// their include folder, which the benchmarks do not carry).
extern "C" {
void* xsltParseStylesheetFile(const unsigned char* file);
void xsltFreeStylesheet(void* sheet);
void* xmlReadMemory(const char* buffer, int size, const char* url, const char* encoding, int options);
void xmlFreeDoc(void* doc);
void* xsltApplyStylesheet(void* sheet, void* doc, const char** params);
int xsltSaveResultToString(unsigned char** out, int* length, void* result, void* sheet);
}

namespace {

// The stylesheet as installed beside the programs (the build copies it into the output folder's "Styles").
const std::string kStyles = [] {
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    return exe + "/Styles/";
}();

class Manager : public CPrjManager {
public:
    Manager() : CPrjManager(L"/opt/dravonix", L"/tmp")
    {
        SetMainModule(std::make_unique<CPlcModule>(L"MAIN"));
        m_open = true;
    }
};

struct Fixture {
    Manager manager;
    std::unique_ptr<CPlcFunctionBlock> block = std::make_unique<CPlcFunctionBlock>(L"Conveyor", TYSRC_ST);
    objinfo::CObjectInfoPage page{qe::WideFromUtf8(kStyles), L"/opt/dravonix/Styles/images"};
    std::string data;
    Fixture()
    {
        block->SetDescription(L"A conveyor of many parts");
        for (int v = 0; v < 200; ++v)
            block->AddVariable(new CPlcVar(L"v" + std::to_wstring(v), v % 3 ? L"INT" : L"BOOL"),
                               v < 50 ? PLCVARLIST_INPUT : v < 100 ? PLCVARLIST_OUTPUT : PLCVARLIST_LOCAL);
        for (int m = 0; m < 50; ++m) {
            auto* method = new CPlcMethod(L"M" + std::to_wstring(m));
            method->AddVariable(new CPlcVar(L"a", L"REAL"), PLCVARLIST_INPUT);
            block->AddMethod(method);
        }
        data = page.Generate(manager, block.get(), nullptr).data;
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_ObjectInfoPage(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        const objinfo::PageResult result = f.page.Generate(f.manager, f.block.get(), nullptr);
        if (!result.written)
            state.SkipWithError("no page");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ObjectInfoPage)->Unit(benchmark::kMillisecond);

void BM_BareLibxslt(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const std::string sheetPath = kStyles + "htmlObjInfo.xsl";
    for (auto _ : state) {
        void* sheet = xsltParseStylesheetFile(reinterpret_cast<const unsigned char*>(sheetPath.c_str()));
        void* doc = xmlReadMemory(f.data.data(), static_cast<int>(f.data.size()), "data.xml", "UTF-8", 0);
        void* result = xsltApplyStylesheet(sheet, doc, nullptr);
        unsigned char* text = nullptr;
        int length = 0;
        xsltSaveResultToString(&text, &length, result, sheet);
        benchmark::DoNotOptimize(length);
        std::free(text);
        xmlFreeDoc(result);
        xmlFreeDoc(doc);
        xsltFreeStylesheet(sheet);
    }
}
BENCHMARK(BM_BareLibxslt)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
