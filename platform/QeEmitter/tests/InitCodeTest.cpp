// The initialisation code of a module: which variables get code, in which block and order.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeEmitter/AddressGen.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTinyBackEnd/TinyBackEnd.h"
#include "TinyFixtures.h"

namespace {

// Records the initialisation hooks and the addresses the blocks start at.
class InitRecorder : public tiny::CTinyCodeGen {
public:
    using tiny::CTinyCodeGen::CTinyCodeGen;
    // Hook calls in the order the generator makes them, so one comparison with an expected list
    // checks grouping, order and absence of repeats together.
    std::vector<std::wstring> log;
    // Start address of each block, parallel to the "block" entries of log: blockAddresses[1]
    // belongs to the second of them.
    std::vector<unsigned long> blockAddresses;

    // The entry is recorded before the base class runs, so a block's line precedes whatever the
    // base call goes on to log.
    bool InitVarInitialize(unsigned long address, CPlcObjList* objects) override
    {
        // The count matches the InitVar lines that follow, not the InitHandleVar lines: "block 7"
        // in the first test covers seven InitVar calls with two handle calls among them.
        log.push_back(fmt::sprintf(L"block %d", int(objects->GetCount())));
        blockAddresses.push_back(address);
        return CTinyCodeGen::InitVarInitialize(address, objects);
    }
    bool InitVar(CPlcVar* var) override
    {
        log.push_back(L"InitVar " + var->GetName());
        return CTinyCodeGen::InitVar(var);
    }
    bool InitHandleVar(CPlcVar* var) override
    {
        // The handle's name is added only when the handle exists and already has an address. An
        // entry such as "shared with _shared" therefore also proves that allocation came before
        // this hook.
        CPlcVar* handle = FindHandleVar(var);
        log.push_back(L"InitHandleVar " + var->GetName() +
                      (handle != nullptr && handle->GetAddr().IsAllocated() ? L" with " + handle->GetName() : L""));
        return CTinyCodeGen::InitHandleVar(var);
    }
};

// Returns a bare pointer from new; each caller passes it on to a variable list or a POU of the
// module.
CPlcVar* Var(const wchar_t* name, const wchar_t* type, const wchar_t* init = nullptr)
{
    auto* var = new CPlcVar(name, type);
    // Null leaves the variable without an initial value, which differs from giving it "0". A
    // string that is refused fails the test but still returns the variable.
    if (init != nullptr) {
        EXPECT_TRUE(var->GetInit().SetInitString(init)) << init;
    }
    return var;
}

// Globals of every kind of initial value, a retained and an exchange variable, a block with two
// instances and a program variable.
struct InitModule {
    CPlcModule module{L"init"};
    CPlcVar* table = nullptr;
    CPlcVar* ratio = nullptr;
    CPlcVar* pointer = nullptr;
    CPlcVar* target = nullptr;

    InitModule()
    {
        table = Var(L"table", L"DINT", L"[0, 5, 0]");
        // Three values are given for ten elements, and only the one at index 1 is not zero. DINT
        // elements take 4 bytes, so the single store expected is at the table's address + 4.
        table->SetDims(CVarDims(10));
        ratio = Var(L"ratio", L"REAL", L"1.5");
        target = Var(L"target", L"INT");
        // The initial value names another variable, and what is stored is that variable's address,
        // not its content.
        pointer = Var(L"ptr", L"POINTER TO INT", L"?target");
        CPlcVar* keep = Var(L"keep", L"INT", L"7");
        // Retain moves keep out of the plain block into the second one, where it stands alone as
        // "block 1".
        keep->SetRetain(true);
        CPlcVar* shared = Var(L"shared", L"DINT", L"3");
        shared->SetFunctionAccess(true);
        CPlcVar* quiet = Var(L"quiet", L"DINT");
        // Function access without an initial value: quiet gets an InitHandleVar call but no
        // InitVar, while shared gets both.
        quiet->SetFunctionAccess(true);
        // The order of this list is the order the log is checked against. Neither zero, with its
        // explicit 0, nor target, with no value, may produce an entry.
        for (CPlcVar* v : {table, Var(L"zero", L"INT", L"0"), ratio, target, pointer, keep, shared, quiet})
            module.GetGlobalVars().AddVar(v);

        auto* block = new CPlcFunctionBlock(L"COUNTER");
        // Only step has an initial value, so each instance of COUNTER adds one entry, such as
        // "first.step", and value adds none.
        block->AddVariable(Var(L"step", L"INT", L"4"), PLCVARLIST_INPUT);
        block->AddVariable(Var(L"value", L"DINT"), PLCVARLIST_OUTPUT);
        module.AddObject(block);
        auto* program = new CPlcProgram(L"MAIN");
        program->AddVariable(Var(L"first", L"COUNTER"), PLCVARLIST_LOCAL);
        program->AddVariable(Var(L"second", L"COUNTER"), PLCVARLIST_LOCAL);
        program->AddVariable(Var(L"limit", L"INT", L"9"), PLCVARLIST_LOCAL);
        module.AddObject(program);
        program->SetSourceText(L"\tLD\tlimit\n\tST\ttarget\n");
        // Compilation comes last, when the globals, the block and the program with its source are
        // all in the module; a test can then generate code at once.
        tinytest::CompileIl(module);
    }
};

std::vector<std::wstring> Lines(tiny::CTinyCodeGen& generator)
{
    return generator.GetListing().GetLines();
}

// Finds the text anywhere in a line and says nothing about order or number. Callers pass addresses
// with eight digits and the closing bracket, so one address cannot match as part of a longer one.
bool Listed(tiny::CTinyCodeGen& generator, const std::wstring& text)
{
    for (const std::wstring& line : Lines(generator))
        if (line.find(text) != std::wstring::npos)
            return true;
    return false;
}

} // namespace

TEST(InitCode, VariablesWithInitialValuesGetCodeOnceInModuleOrder)
{
    InitModule app;
    tinytest::TinyRig rig;
    // The generator keeps working with the module and the rig by pointer, so it is declared after
    // them and destroyed before them.
    InitRecorder generator(&app.module, &rig.addressGen, &rig.image);
    generator.SetErrorManager(&rig.errors);
    CCompilerOptions options;
    options.SetGenerateListing(true);
    ASSERT_TRUE(generator.GenerateCode(options)) << tinytest::ErrorText(rig.errors);

    // Seven InitVar calls make up the first block. The shared global is written at its end, after
    // the program's variables and after both handles, although it was added to the module before
    // them.
    const std::vector<std::wstring> expected = {
        L"block 7",
        L"InitVar table",
        L"InitVar ratio",
        L"InitVar ptr",
        L"InitVar first.step",
        L"InitVar second.step",
        L"InitVar limit",
        L"InitHandleVar shared with _shared",
        L"InitHandleVar quiet with _quiet",
        L"InitVar shared",
        L"block 1",
        L"InitVar keep",
        L"block 0",
    };
    EXPECT_EQ(generator.log, expected);

    // Element 1 of the array is the only one written.
    EXPECT_EQ(generator.GetInitValueRepresentation(app.table, 1), L"5");
    const std::uint32_t table = app.table->GetAddr().GetAbsoluteAddress();
    EXPECT_TRUE(Listed(generator, fmt::sprintf(L"st.4 [0x%08X]", table + 4)));
    EXPECT_FALSE(Listed(generator, fmt::sprintf(L"st.4 [0x%08X]", table)));
    // The REAL value comes from its "%f" constant, placed before the block.
    auto* constant = static_cast<CPlcVar*>(app.module.GetConstants().FindEl(L"1.500000"));
    // The constant is looked up by its formatted text, so 1.5 is found as "1.500000". The test
    // stops here if it is missing, as the next lines dereference it.
    ASSERT_NE(constant, nullptr);
    ASSERT_TRUE(constant->GetAddr().IsAllocated());
    EXPECT_TRUE(Listed(generator, fmt::sprintf(L"ld.4 [0x%08X]", constant->GetAddr().GetAbsoluteAddress())));
    // The pointer names its variable and stores its address.
    EXPECT_EQ(generator.GetInitValueRepresentation(app.pointer, 0), L"target");
    EXPECT_TRUE(Listed(generator, fmt::sprintf(L"ldi #0x%08X", app.target->GetAddr().GetAbsoluteAddress())));
    // Each instance's member at its own address.
    auto* program = static_cast<CPlcProgram*>(app.module.FindObject(L"MAIN"));
    auto* block = static_cast<CPlcFunctionBlock*>(app.module.FindObject(L"COUNTER"));
    const auto* step = static_cast<CPlcVar*>(block->GetInputVars().FindEl(L"step"));
    // A block member's address is only an offset within an instance. The absolute address is the
    // instance's address plus this offset, so first.step and second.step share the offset and
    // differ in the base.
    ASSERT_TRUE(step->GetAddr().IsBaseRelative());
    for (const wchar_t* name : {L"first", L"second"}) {
        auto* instance = static_cast<CPlcVar*>(program->GetLocalVars().FindEl(name));
        const std::uint32_t address =
            instance->GetAddr().GetAbsoluteAddress() + std::uint32_t(step->GetAddr().GetOffset());
        EXPECT_TRUE(Listed(generator, fmt::sprintf(L"st.2 [0x%08X]", address))) << name;
    }

    // The module's offsets point at the first byte of each block: the plain block, the cold-start block
    // and the (here empty) virtual-table block follow each other.
    ASSERT_EQ(generator.blockAddresses.size(), 3u);
    // The offsets count from 0x1000, so a block starting at 0x1040 would have offset 0x40.
    EXPECT_EQ(app.module.GetInitOffset(), generator.blockAddresses[0] - 0x1000);
    EXPECT_EQ(app.module.GetRetainInitOffset(), generator.blockAddresses[1] - 0x1000);
    EXPECT_EQ(app.module.GetVTableInitOffset(), generator.blockAddresses[2] - 0x1000);
    EXPECT_LT(generator.blockAddresses[0], generator.blockAddresses[1]);
    EXPECT_LT(generator.blockAddresses[1], generator.blockAddresses[2]);
    unsigned char ret = 0;
    // A block without variables still holds code: its first byte must be readable at the recorded
    // address.
    ASSERT_TRUE(rig.addressGen.ReadCode(generator.blockAddresses[2], &ret, 1));
    EXPECT_EQ(ret, 0xA1);
}

TEST(InitCode, FilterAndGlobalInitialisationOfTheTarget)
{
    struct Case {
        const char* name;
        // When false, the globals disappear from the log along with the handles and the retained
        // variable. The blocks are still opened, hence the two "block 0" entries after the
        // program's three variables.
        bool globalInit;
        bool filter;
        std::vector<std::wstring> expected;
        int warnings;
    };
    const Case cases[] = {
        {"globals left to the target",
         false,
         false,
         {L"block 3", L"InitVar first.step", L"InitVar second.step", L"InitVar limit", L"block 0", L"block 0"},
         0},
        // Three refused variables, one warning.
        {"refused by the build's filter",
         true,
         true,
         {L"block 4", L"InitVar ratio", L"InitVar ptr", L"InitVar limit", L"InitHandleVar shared with _shared",
          L"InitHandleVar quiet with _quiet", L"InitVar shared", L"block 1", L"InitVar keep", L"block 0"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Module, rig and generator are built anew for each case, so addresses and warnings from
        // one cannot reach the next.
        InitModule app;
        tinytest::TinyRig rig;
        InitRecorder generator(&app.module, &rig.addressGen, &rig.image);
        generator.SetErrorManager(&rig.errors);
        if (c.filter)
            generator.SetInitVarFilter([](const CPlcVar* var) {
                // True keeps a variable. Instance members carry a dotted name, so the dot refuses
                // first.step and second.step; with table that makes three, and the first block
                // drops from 7 to 4.
                return var->GetName() != L"table" && var->GetName().find(L".") == std::wstring::npos;
            });
        CCompilerOptions options;
        options.SetGlobalInitSupported(c.globalInit);
        ASSERT_TRUE(generator.GenerateCode(options)) << tinytest::ErrorText(rig.errors);
        EXPECT_EQ(generator.log, c.expected);
        EXPECT_EQ(rig.errors.NumWarnings(), c.warnings);
    }
}
