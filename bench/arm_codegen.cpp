// Generating ARM32 and Thumb-2 code for a module of POUs (programs, function blocks, functions; about 30
// IL lines each: arithmetic, comparisons, selection, arrays, calls), parse and generation together, in IL
// lines per second; beside it gcc -O0 compiling the same POUs written as C (one function per POU), the
// framework's tiny test back end on the same module, and the same POUs written in ST (read, lowered by
// the ST compiler, generated for ARM32). Each row takes the number of POUs as its argument (1000 and
// 10 000 by default; --benchmark_filter picks one).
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

#include "ChildProcess.h"
#include "QeArmBackend/codegen/ARM32CodeGen.h"
#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeArmBackend/codegen/ARMThumb2CodeGen.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/ImgFile.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/st/StCompiler.h"

namespace {

constexpr int kIlLinesPerPou = 30;

// One POU's body: 30 IL lines. The tiny test back end has no LIMIT, no shifts and no variable
// subscripts: its body takes MIN, MUL and a constant subscript in their place (same number of lines).
std::wstring IlBody(int p, bool tiny)
{
    const std::wstring k = std::to_wstring(p % 7 + 1);
    const std::wstring element = tiny ? L"arr[3]" : L"arr[i]";
    return L"\tLD\ta\n\tADD\tb\n\tMUL\t" + k +
           L"\n\tST\tc\n\tLD\tc\n\tSUB\t3\n\tAND\t16#FF\n\tST\tb\n"
           L"\tLD\ta\n\tGT\tb\n\tST\tf\n\tLD\ta\n" +
           std::wstring(tiny ? L"\tMIN\t100\n" : L"\tLIMIT\t0, 100\n") +
           L"\tST\tc\n\tLD\tc\n\tMAX\tb\n\tST\ta\n\tLD\t" + element + L"\n\tADD\tc\n\tST\t" + element +
           L"\n\tLD\tr\n\tMUL\tr\n\tST\tr\n\tLD\ta\n" + std::wstring(tiny ? L"\tMUL\t4\n" : L"\tSHL\t2\n") +
           L"\tST\tc\n\tLD\ta\n\tHelper\tb\n\tST\tc\n\tRET\n";
}

// The POUs (every third a program, the others function blocks) behind the function Helper, each with the
// body the function gives, in the language named ("IL" or "ST").
template <typename Body> std::wstring Module(int pous, const wchar_t* language, const std::wstring& helper, Body body)
{
    std::wstring text = L"FUNCTION Helper : DINT\nVAR_INPUT\n\tx : DINT;\n\ty : DINT;\nEND_VAR\n{CODE:" +
                        std::wstring(language) + L"}\n" + helper + L"END_FUNCTION\n";
    const wchar_t* const vars =
        L"VAR\n\ta : DINT; b : DINT; c : DINT; f : BOOL; i : INT; r : REAL; arr : ARRAY[0..9] OF DINT;\nEND_VAR\n";
    for (int p = 0; p < pous; ++p) {
        const std::wstring kind = p % 3 == 0 ? L"PROGRAM" : L"FUNCTION_BLOCK";
        text += kind + L" Pou" + std::to_wstring(p) + L"\n" + vars + L"{CODE:" + language + L"}\n" + body(p) + L"END_" +
                kind + L"\n";
    }
    return text;
}

std::wstring IlModule(int pous, bool tiny = false)
{
    return Module(pous, L"IL", L"\tLD\tx\n\tADD\ty\n\tST\tHelper\n\tRET\n", [tiny](int p) { return IlBody(p, tiny); });
}

// The same POUs in ST (the statements of the IL body, one a line).
std::wstring StModule(int pous)
{
    return Module(pous, L"ST", L"\tHelper := x + y;\n", [](int p) {
        return L"\tc := (a + b) * " + std::to_wstring(p % 7 + 1) +
               L";\n\tb := (c - 3) AND 16#FF;\n\tf := a > b;\n\tc := LIMIT(a, 0, 100);\n\ta := MAX(c, b);\n"
               L"\tarr[i] := arr[i] + c;\n\tr := r * r;\n\tc := SHL(a, 2);\n\tc := Helper(a, b);\n";
    });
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

enum class Back { Arm32, Thumb2, Tiny };

bool Failed(benchmark::State& state, CPlcErrors& errors, const char* step)
{
    errors.GoTop();
    const std::wstring first = errors.GetNextErrorString();
    static std::string reason;
    reason = std::string(step) + ": " + std::string(first.begin(), first.end());
    state.SkipWithError(reason.c_str());
    return false;
}

// Reads an ST module, compiles its IL and ST bodies and generates it with the tiny back end or for ARM32.
bool ReadAndCompile(benchmark::State& state, const std::wstring& text, bool st, CPlcModule& module, CPlcErrors& errors)
{
    if (st) {
        CPlcResource resource;
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        if (!reader.PreProcessModule(text, L"bench.plc"))
            return Failed(state, errors, "ST module not read");
    } else {
        plc::CIecReader reader(text.c_str(), L"bench");
        if (!reader.ReadModule(module, nullptr)) {
            state.SkipWithError("module not read");
            return false;
        }
    }
    CIlCompiler compiler(&errors, &module);
    if (!compiler.CompileModule())
        return Failed(state, errors, "module not compiled");
    if (st) {
        CStCompiler stCompiler(&errors, &module);
        if (!stCompiler.CompileModule())
            return Failed(state, errors, "ST not compiled");
    }
    return true;
}

bool GenerateTiny(benchmark::State& state, const std::wstring& text)
{
    CImgFile image;
    _TARGETADDRS_EX info{};
    info.t.addrCode = 0x1000;
    info.t.dimCode = 0x4000000;
    info.t.addrAutoVar = 0x20000000;
    info.t.dimData = 0x4000000;
    info.t.addrRitVar = 0x28000000;
    info.t.dimRitData = 0x40;
    image.SetTargetInfo(info);
    CPlcModule module(L"bench");
    CPlcErrors errors;
    if (!ReadAndCompile(state, text, false, module, errors))
        return false;
    tiny::CTinyAddressGen addressGen;
    addressGen.SetTargetAddrs(image);
    tiny::CTinyCodeGen generator(&module, &addressGen, &image);
    generator.SetErrorManager(&errors);
    if (!generator.GenerateCode(CCompilerOptions()) || errors.NumErrors() != 0)
        return Failed(state, errors, "code not generated");
    return true;
}

// Reads, compiles and generates the module once; false (with the reason in state) when a step fails.
bool GenerateOnce(benchmark::State& state, const std::wstring& text, bool thumb, bool st = false)
{
    CImgFile image;
    if (!image.LoadFile(ImagePath(thumb ? "thumb2_bitarea.imgx" : "arm32.imgx"))) {
        state.SkipWithError("image fixture not found (run from the build folder or set DRAVONIX_IMAGE_DIR)");
        return false;
    }
    // Room for the whole module's code and data.
    image.GetTargetInfo().t.dimCode = 0x4000000;
    image.GetTargetInfo().t.dimData = 0x4000000;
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
    if (!ReadAndCompile(state, text, st, module, errors))
        return false;
    CCompilerOptions options;
    if (!generator->GenerateCode(options) || errors.NumErrors() != 0)
        return Failed(state, errors, "code not generated");
    return true;
}

void Generate(benchmark::State& state, Back back, bool st = false)
{
    const int pous = int(state.range(0));
    const std::wstring text = st ? StModule(pous) : IlModule(pous, back == Back::Tiny);
    const RowInstructions instructions(state); // where the processor's counters can be read
    for (auto _ : state)
        if (!(back == Back::Tiny ? GenerateTiny(state, text) : GenerateOnce(state, text, back == Back::Thumb2, st)))
            return;
    state.SetItemsProcessed(state.iterations() * std::int64_t(pous) * kIlLinesPerPou);
}

} // namespace

static void BM_ArmCodegen_ARM32(benchmark::State& state)
{
    Generate(state, Back::Arm32);
}
BENCHMARK(BM_ArmCodegen_ARM32)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_ArmCodegen_Thumb2(benchmark::State& state)
{
    Generate(state, Back::Thumb2);
}
BENCHMARK(BM_ArmCodegen_Thumb2)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The framework's tiny test back end on the same IL module.
static void BM_TinyBackEnd(benchmark::State& state)
{
    Generate(state, Back::Tiny);
}
BENCHMARK(BM_TinyBackEnd)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same POUs in ST: read, IL and ST compiled, generated for ARM32 (counted in the IL lines they stand for).
static void BM_ArmCodegen_ST_ARM32(benchmark::State& state)
{
    Generate(state, Back::Arm32, true);
}
BENCHMARK(BM_ArmCodegen_ST_ARM32)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// gcc -O0 -c of the same POUs in C, counted in the IL lines they stand for; its processor time per run (cpu_s)
// beside ours (the CPU column of our rows), and instructions where counted.
static void BM_GccO0(benchmark::State& state)
{
    const int pous = int(state.range(0));
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("arm_codegen_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "pous.c") << CModule(pous);
    RunChildRow(state, {"gcc", "-O0", "-c", (dir / "pous.c").string(), "-o", (dir / "pous.o").string()},
                "gcc failed");
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pous) * kIlLinesPerPou);
}
BENCHMARK(BM_GccO0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
