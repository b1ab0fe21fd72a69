// Debug patches: a trigger's and a breakpoint's IL program compiled into a patch slot.
#include <gtest/gtest.h>

#include <cstring>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeEmitter/AddressGen.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "TinyFixtures.h"

namespace {

constexpr unsigned long Slot = 0x8000;             // patch code: 896 bytes
// The block starts right where the slot ends, at 0x8000 + 896 = 0x8380, so code running over the
// slot would land in the trigger's data.
constexpr unsigned long TriggerBlock = Slot + 896; // block 9990: 32 words
constexpr unsigned long Hook = 0x1010;
constexpr unsigned long BreakRoutine = 0x8800;
// The same address is written out in Displaced, so the two must change together.
constexpr std::uint32_t XAddress = 0x20000010;
// Two tiny instructions of the hooked code: 6 + 1 bytes.
const wchar_t* const Displaced = L"ld.4 [0x20000010]\nadd";

// Word n of block 9990 lies at TriggerBlock + n * 4. Word 28 is the counter that the body raises
// by one, and word 29 is what the enable test reads.
std::wstring TriggerText()
{
    // The trigger with id 3, no condition, no counters, never installed, capturing x in word 0.
    return L"\n\t(* Codice eseguito alla prima compilazione *)\n\n"
           L"\tLD\t\t%MB9990.29\n\tLD\t\t%MD9990.30\n\tLD\t\t%MD9990.31\n"
           L"\tLD\t\t%MD9990.28\n\tADD\t\t1\n\tST\t\t%MD9990.28\n"
           L"\n\t(* Segmento di copiatura variabili *)\n\n"
           L"\tLD\t\tx\n\tST\t\t%MD9990.0\nendofpatch_3:\n";
}

struct Patch : tinytest::TinyRig {
    CPlcModule module{L"Module TRIGGER_3"};
    CPlcProgram* program = nullptr;

    // The slot and the data block are entered in the image before Bind(), and the routine's
    // address is given to the address generator after it.
    Patch(const std::wstring& name, const std::wstring& text, int resultType)
    {
        _TARGETADDRS_EX info = image.GetTargetInfo();
        // info is a local copy, so the slot takes effect only with SetTargetInfo.
        info.t.addrCode = Slot;
        info.t.dimCode = 896;
        image.SetTargetInfo(info);
        image.AddDataBlockRec(_DATABLOCKREC_EXT{0, DBKIND_MEMORY, 9990, TriggerBlock, 32, 4, DBACCESS_READWRITE, 0});
        Bind();
        _PLCIEC_FCNREC routine{};
        std::strcpy(routine.name, "_plcbreakpoint");
        routine.address = BreakRoutine;
        addressGen.AddFunctionRec(routine);

        auto* task = new CPlcTask(name);
        task->SetPrograms({name});
        module.GetTasks().AddTail(task);
        // 9990 and 27 give the word where the hooked code's accumulator is kept. With resultType
        // TYVAR_DINT it is saved and restored around the body; with TYVAR_UNDEFINED neither step
        // is generated.
        program = new CPlcProgram(text, name, name, L"dbgSavedAcc", resultType, 9990, 27, 0, -1, 3, 3);
        // The captured variable: a copy of the project's x at its address.
        auto* x = new CPlcVar(L"x", L"DINT");
        // The address is fixed beforehand, so the patch reads the project's own x instead of a
        // newly placed variable.
        x->GetAddr().SetAbsoluteAddress(XAddress);
        program->AddVariable(x, PLCVARLIST_LOCAL);
        module.AddObject(program);
    }
    // Needed before Parse() when the text calls the routine. The first input comes from the
    // accumulator and the second from the operand: "LD 2" supplies breakNo. The call's target
    // comes from the function record of the same name.
    void AddBreakpointFunction()
    {
        auto* routine = new CPlcFunction(L"_plcbreakpoint", TYSRC_EMBEDDED);
        routine->SetReturnType(L"BOOL");
        routine->AddVariable(new CPlcVar(L"breakNo", L"INT"), PLCVARLIST_INPUT);
        routine->AddVariable(new CPlcVar(L"breakAddr", L"DWORD"), PLCVARLIST_INPUT);
        module.AddObject(routine);
    }
    bool Parse()
    {
        CPPlcModule front(&module, nullptr, nullptr, &errors);
        CPlcObjList programs(true);
        programs.AddTail(program);
        return front.ParseCode(programs);
    }
    // Runs after Parse(). Patch options have to be set on the generator beforehand, since this
    // call already produces the code. The result is returned unchecked because one test expects a
    // failure.
    bool Generate(tiny::CTinyCodeGen& generator)
    {
        generator.InitPatch(Hook, Displaced, L"", 0x1000);
        generator.SetErrorManager(&errors);
        CCompilerOptions options;
        options.SetGenerateListing(true);
        return generator.GenerateCode(options);
    }
};

// The code lines of the listing: their assembler text (without address and bytes).
std::vector<std::wstring> CodeLines(tiny::CTinyCodeGen& generator, std::vector<unsigned long>* addresses = nullptr)
{
    std::vector<std::wstring> lines;
    for (const std::wstring& line : generator.GetListing().GetLines()) {
        // Only lines with two tabs in a row count as code; comments and empty lines are skipped.
        // The address is parsed from the start of the same line, so addresses[i] always belongs to
        // lines[i].
        const std::size_t tab = line.find(L"\t\t");
        if (line.empty() || line[0] == L';' || tab == std::wstring::npos)
            continue;
        lines.push_back(line.substr(tab + 2));
        if (addresses != nullptr)
            addresses->push_back(std::wcstoul(line.c_str(), nullptr, 16));
    }
    return lines;
}

// Where a tiny jump at the address goes.
unsigned long JumpTarget(const CAddressGen& gen, unsigned long at)
{
    unsigned char bytes[3] = {};
    EXPECT_TRUE(gen.ReadCode(at, bytes, 3));
    // The last two bytes are a signed distance, low byte first, counted from the end of the 3-byte
    // jump. At 0x8000 the bytes 10 00 lead to 0x8013, and F0 FF leads back to 0x7FF3.
    return at + 3 + std::int16_t(bytes[1] | bytes[2] << 8);
}

} // namespace

TEST(PatchCode, TriggerRunsBehindItsEnableTestAndReturnsBehindTheHook)
{
    Patch patch(L"TRIGGER_3", TriggerText(), TYVAR_DINT);
    ASSERT_TRUE(patch.Parse()) << tinytest::ErrorText(patch.errors);
    tiny::CTinyCodeGen generator(&patch.module, &patch.addressGen, &patch.image);
    ASSERT_TRUE(patch.Generate(generator)) << tinytest::ErrorText(patch.errors);

    // With the block at 0x8380 these are 0x83EC, 0x83F0 and 0x83F4.
    const unsigned long saved = TriggerBlock + 27 * 4, counter = TriggerBlock + 28 * 4, enable = TriggerBlock + 29 * 4;
    std::vector<unsigned long> at;
    // Has to come before the expected list, whose last entry is computed from at.back().
    const std::vector<std::wstring> lines = CodeLines(generator, &at);
    const std::vector<std::wstring> expected = {
        // The hooked code's accumulator, then the enable test.
        fmt::sprintf(L"st.4 [0x%08X]", saved),
        fmt::sprintf(L"ld.1 [0x%08X]", enable),
        L"jz", // its target is checked below
        // The body.
        fmt::sprintf(L"ld.1 [0x%08X]", enable),
        fmt::sprintf(L"ld.4 [0x%08X]", TriggerBlock + 30 * 4),
        fmt::sprintf(L"ld.4 [0x%08X]", TriggerBlock + 31 * 4),
        fmt::sprintf(L"ld.4 [0x%08X]", counter),
        L"ldbi #0x1",
        L"add",
        fmt::sprintf(L"st.4 [0x%08X]", counter),
        fmt::sprintf(L"ld.4 [0x%08X]", XAddress),
        fmt::sprintf(L"st.4 [0x%08X]", TriggerBlock),
        // The end: the accumulator back, the displaced lines, the branch back behind them.
        fmt::sprintf(L"ld.4 [0x%08X]", saved),
        L"ld.4 [0x20000010]",
        L"add",
        fmt::sprintf(L"jmp %ld", long(Hook + 7) - long(at.back() + 3)),
    };
    // Stops on a different length, because the checks below index the lines directly: entry 2 is
    // the enable test's jump and entry 12 the accumulator's restore.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(i == 2 ? lines[i].substr(0, 2) : lines[i], expected[i]) << i;
    EXPECT_EQ(at.front(), Slot);
    // The test skips to the restore; the end goes back to the hook plus the displaced size.
    EXPECT_EQ(JumpTarget(patch.addressGen, at[2]), at[12]);
    EXPECT_EQ(JumpTarget(patch.addressGen, at.back()), Hook + 7);
}

TEST(PatchCode, BreakpointCallsTheRuntimeAndAReturnSizeOverrides)
{
    Patch patch(L"BREAKPOINT_2", L"\tLD\t\t2\n\t_plcbreakpoint 16#008001A4\n", TYVAR_UNDEFINED);
    patch.AddBreakpointFunction();
    ASSERT_TRUE(patch.Parse()) << tinytest::ErrorText(patch.errors);
    tiny::CTinyCodeGen generator(&patch.module, &patch.addressGen, &patch.image);
    generator.SetPatchEnableTest(false);
    // Replaces the size of the displaced lines, so the patch returns to 0x1018 instead of 0x1017.
    generator.SetPatchReturnSize(8);
    ASSERT_TRUE(patch.Generate(generator)) << tinytest::ErrorText(patch.errors);

    std::vector<unsigned long> at;
    const std::vector<std::wstring> lines = CodeLines(generator, &at);
    ASSERT_GE(lines.size(), 6u);
    // No accumulator to keep and no enable test: the body comes first.
    EXPECT_EQ(lines[0], L"ldi #0x2");
    const auto call =
        std::find_if(lines.begin(), lines.end(), [](const std::wstring& l) { return l.starts_with(L"call"); });
    ASSERT_NE(call, lines.end());
    EXPECT_EQ(JumpTarget(patch.addressGen, at[std::size_t(call - lines.begin())]), BreakRoutine);
    // The patch ends with the two displaced lines and the jump back, so the first displaced line
    // is third from the end.
    EXPECT_EQ(lines[lines.size() - 3], L"ld.4 [0x20000010]");
    EXPECT_EQ(JumpTarget(patch.addressGen, at.back()), Hook + 8);
    EXPECT_EQ(generator.TakePatchReturnSize(), -1); // taken once
}

TEST(PatchCode, CodeBeyondTheSlotFailsAndWritesNothingThere)
{
    std::wstring text;
    // Each LD of x takes 6 bytes, like the displaced load, so the loads alone need 600; the 100
    // stores push the code past 896.
    for (int i = 0; i < 100; ++i)
        text += L"\tLD\t\tx\n\tST\t\t%MD9990.1\n";
    Patch patch(L"TRIGGER_4", text, TYVAR_DINT);
    // Parsing succeeds, as the size limit is only met during generation.
    ASSERT_TRUE(patch.Parse()) << tinytest::ErrorText(patch.errors);
    tiny::CTinyCodeGen generator(&patch.module, &patch.addressGen, &patch.image);
    EXPECT_FALSE(patch.Generate(generator));
    patch.errors.GoTop();
    PLCERRREC* rec = patch.errors.GetNext();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->number, ADDRGEN_ERR_CODE_AREA_FULL);
    EXPECT_EQ(rec->letter, L'A');
    // Generation reports the overrun once, however much code was still to come.
    EXPECT_EQ(patch.errors.NumErrors(), 1);
    // Nothing reaches the trigger block behind the slot.
    EXPECT_LE(patch.addressGen.GetCode().size(), 896u);
    // The limit must hold in the address generator's code and in the module's own buffer alike.
    EXPECT_LE(patch.module.GetMainCodeBuffer(false)->GetSize(), 896u);
    unsigned char guard[4];
    EXPECT_FALSE(patch.addressGen.ReadCode(TriggerBlock, guard, 4));
}
