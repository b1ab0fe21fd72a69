// Generating ARM32 and Thumb-2 code for a module of POUs (programs, function blocks, functions; about 30
// IL lines each: arithmetic, comparisons, selection, arrays, calls), parse and generation together, in IL
// lines per second; beside it gcc -O0 compiling the same POUs written as C (one function per POU).
// Run from the build folder (the image fixtures are found relative to the sources) or set
// DRAVONIX_IMAGE_DIR to the folder of arm32.imgx and thumb2_bitarea.imgx.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "QeArmBackend/codegen/ARM32CodeGen.h"
#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeArmBackend/codegen/ARMThumb2CodeGen.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"

namespace {

constexpr int kIlLinesPerPou = 30;

// One POU's body: 30 IL lines.
std::wstring IlBody(int p)
{
    const std::wstring k = std::to_wstring(p % 7 + 1);
    return L"\tLD\ta\n\tADD\tb\n\tMUL\t" + k +
           L"\n\tST\tc\n\tLD\tc\n\tSUB\t3\n\tAND\t16#FF\n\tST\tb\n"
           L"\tLD\ta\n\tGT\tb\n\tST\tf\n\tLD\ta\n\tLIMIT\t0, 100\n\tST\tc\n\tLD\tc\n\tMAX\tb\n\tST\ta\n"
           L"\tLD\tarr[i]\n\tADD\tc\n\tST\tarr[i]\n\tLD\tr\n\tMUL\tr\n\tST\tr\n\tLD\ta\n\tSHL\t2\n\tST\tc\n"
           L"\tLD\ta\n\tHelper\tb\n\tST\tc\n\tRET\n";
}

std::wstring IlModule(int pous)
{
    std::wstring text = L"FUNCTION Helper : DINT\nVAR_INPUT\n\tx : DINT;\n\ty : DINT;\nEND_VAR\n{CODE:IL}\n"
                        L"\tLD\tx\n\tADD\ty\n\tST\tHelper\n\tRET\nEND_FUNCTION\n";
    const wchar_t* const vars =
        L"VAR\n\ta : DINT; b : DINT; c : DINT; f : BOOL; i : INT; r : REAL; arr : ARRAY[0..9] OF DINT;\nEND_VAR\n";
    for (int p = 0; p < pous; ++p) {
        const std::wstring name = L"Pou" + std::to_wstring(p);
        const std::wstring kind = p % 3 == 0 ? L"PROGRAM" : L"FUNCTION_BLOCK";
        text += kind + L" " + name + L"\n" + vars + L"{CODE:IL}\n" + IlBody(p) + L"END_" + kind + L"\n";
    }
    return text;
}

// The same POUs as C functions.
std::string CModule(int pous)
{
    std::string text = "static int Helper(int x, int y) { return x + y; }\n";
    for (int p = 0; p < pous; ++p) {
        const std::string k = std::to_string(p % 7 + 1);
        text += "struct S" + std::to_string(p) + " { int a, b, c; _Bool f; short i; float r; int arr[10]; };\n";
        text += "void Pou" + std::to_string(p) + "(struct S" + std::to_string(p) + "* s) {\n s->c = (s->a + s->b) * " +
                k +
                ";\n s->b = (s->c - 3) & 0xFF;\n s->f = s->a > s->b;\n s->c = s->a < 0 ? 0 : s->a > 100 ? 100 : s->a;\n"
                " s->a = s->c > s->b ? s->c : s->b;\n s->arr[s->i] = s->arr[s->i] + s->c;\n s->r = s->r * s->r;\n"
                " s->c = s->a << 2;\n s->c = Helper(s->a, s->b);\n}\n";
    }
    return text;
}

std::wstring ImagePath(const char* name)
{
    if (const char* dir = std::getenv("DRAVONIX_IMAGE_DIR"))
        return (std::filesystem::path(dir) / name).wstring();
    const std::filesystem::path here = std::filesystem::path(__FILE__).parent_path();
    return (here / ".." / "platform" / "QeEmitter" / "tests" / "data" / name).wstring();
}

// Reads, compiles and generates the module once; false (with the reason in state) when a step fails.
bool GenerateOnce(benchmark::State& state, const std::wstring& text, bool thumb)
{
    CImgFile image;
    if (!image.LoadFile(ImagePath(thumb ? "thumb2_bitarea.imgx" : "arm32.imgx"))) {
        state.SkipWithError("image fixture not found (run from the build folder or set DRAVONIX_IMAGE_DIR)");
        return false;
    }
    // Room for the whole module's code.
    image.GetTargetInfo().t.dimCode = 0x4000000;
    CPlcModule module(L"bench");
    CPlcErrors errors;
    std::unique_ptr<CARMAddressGen> addressGen(thumb ? new CARMThumb2AddressGen : new CARMAddressGen);
    addressGen->SetTargetAddrs(image);
    std::unique_ptr<CARMCodeGen> generator(
        thumb ? static_cast<CARMCodeGen*>(new CARMThumb2CodeGen(&module, addressGen.get(), &image))
              : new CARM32CodeGen(&module, addressGen.get(), &image));
    addressGen->SetErrorsTable(&errors);
    generator->SetErrorManager(&errors);
    // Firmware routines the fixture may lack, at addresses of their own.
    for (const char* routine : {"_do_int_div", "_fmul", "_plcerror"})
        if (addressGen->GetTargetFunction(std::wstring(routine, routine + std::strlen(routine))) == -1) {
            _PLCIEC_FCNREC record{};
            std::snprintf(record.name, sizeof record.name, "%s", routine);
            record.address = 0x3000;
            image.AddEmbeddedBlockRec(record);
            addressGen->AddFunctionRec(record);
        }
    plc::CIecReader reader(text.c_str(), L"bench");
    if (!reader.ReadModule(module, nullptr)) {
        state.SkipWithError("module not read");
        return false;
    }
    CIlCompiler compiler(&errors, &module);
    if (!compiler.CompileModule()) {
        state.SkipWithError("module not compiled");
        return false;
    }
    CCompilerOptions options;
    if (!generator->GenerateCode(options) || errors.NumErrors() != 0) {
        errors.GoTop();
        std::wstring first = errors.GetNextErrorString();
        static std::string reason;
        reason = "code not generated: " + std::string(first.begin(), first.end());
        state.SkipWithError(reason.c_str());
        return false;
    }
    return true;
}

void Generate(benchmark::State& state, bool thumb)
{
    const int pous = int(state.range(0));
    const std::wstring text = IlModule(pous);
    for (auto _ : state)
        if (!GenerateOnce(state, text, thumb))
            return;
    state.SetItemsProcessed(state.iterations() * std::int64_t(pous) * kIlLinesPerPou);
}

} // namespace

static void BM_ArmCodegen_ARM32(benchmark::State& state)
{
    Generate(state, false);
}
BENCHMARK(BM_ArmCodegen_ARM32)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_ArmCodegen_Thumb2(benchmark::State& state)
{
    Generate(state, true);
}
BENCHMARK(BM_ArmCodegen_Thumb2)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// gcc -O0 -c of the same POUs in C, counted in the IL lines they stand for.
static void BM_GccO0(benchmark::State& state)
{
    const int pous = int(state.range(0));
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("arm_codegen_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "pous.c") << CModule(pous);
    const std::string command =
        "gcc -O0 -c " + (dir / "pous.c").string() + " -o " + (dir / "pous.o").string() + " 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gcc failed");
            break;
        }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pous) * kIlLinesPerPou);
}
BENCHMARK(BM_GccO0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
