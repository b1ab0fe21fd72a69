// The plug-in as the project manager meets it: loaded by its stored name, exports found by plain names.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <typeinfo>

#include "ArmRig.h"
#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"
#include "QeArmBackend/codegen/QeArmBackend.h"
#include "QeBase/ProgramError.h"
#include "QeTest/ProgramErrors.h"
#include "QeEmitter/CodeGenerationException.h"
#include "QeEmitter/CodeGenUtils.h"
#include "QeEmitter/MessageRows.h"
#include "os/Library.h"

namespace {

using InitFn = int (*)(void*);
using AllocateAddressGenFn = CAddressGen* (*)(int);
using AllocateCodeGenFn = CCodeGenerator* (*)(CAddressGen*, CPlcModule*, CImgFile*, int, const wchar_t*);

// The function pointers lead into the loaded library, so its handle travels with them. The tests
// declare their Exports before the objects the plug-in allocates; locals are destroyed in reverse
// order, so those objects go while the library is still held.
struct Exports {
    std::unique_ptr<qe::Library> library;
    InitFn init = nullptr;
    AllocateAddressGenFn allocateAddressGen = nullptr;
    AllocateCodeGenFn allocateCodeGen = nullptr;
};

// A failed load returns an Exports with a null library and null pointers, and the error text is
// dropped. Callers therefore have to assert the library before they call through a pointer.
Exports LoadPlugin()
{
    Exports e;
    std::wstring error;
    e.library = qe::Library::Load(L"QeArmBackend.dll", &error);
    if (!e.library)
        return e;
    // The casts are unchecked: if an export's signature changes, the matching alias above must be
    // changed by hand, as neither compiler nor linker will notice.
    e.init = reinterpret_cast<InitFn>(e.library->GetProcAddress("Init"));
    e.allocateAddressGen = reinterpret_cast<AllocateAddressGenFn>(e.library->GetProcAddress("AllocateAddressGen"));
    e.allocateCodeGen = reinterpret_cast<AllocateCodeGenFn>(e.library->GetProcAddress("AllocateCodeGen"));
    return e;
}

} // namespace

// Goes through the allocation sequence for each processor code: address generator, target
// addresses, then the code generator built on it. The classes, VFP flags and number of program
// errors are checked afterwards.
TEST(Plugin, LoadsByStoredNameAndAllocatesPerProcessorCode)
{
    Exports e = LoadPlugin();
    ASSERT_TRUE(e.library);
    ASSERT_NE(e.init, nullptr);
    ASSERT_NE(e.allocateAddressGen, nullptr);
    ASSERT_NE(e.allocateCodeGen, nullptr);
    EXPECT_EQ(e.init(nullptr), 1);

    struct Case {
        int code;
        bool thumb;
        bool vfp;          // the generator's flag (and, on ARM32, its assembler's); Thumb-2 refuses it
        int programErrors; // unknown core, or VFP asked of Thumb-2
    };
    // Bad codes still yield usable objects. 17 asks for VFP on Thumb-2 and gets a Thumb-2
    // generator without it, at the price of one error. 3 and 12 name an unknown core and fall back
    // to ARM32, 12 keeping its VFP flag, with two errors each.
    const Case cases[] = {
        {0, false, false, 0}, {7, true, false, 0},  {10, false, true, 0},
        {17, true, false, 1}, {3, false, false, 2}, {12, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        armtest::Rig rig(c.thumb ? armtest::Core::Thumb2 : armtest::Core::Arm32);
        // Lives across both allocate calls, so the count checked at the end of the row is their
        // sum.
        ProgramErrorCatcher catcher;
        // The test owns both objects, and the code generator receives this one as a raw pointer.
        // Declared first, it is destroyed last and outlives its user.
        std::unique_ptr<CAddressGen> addressGen(e.allocateAddressGen(c.code));
        ASSERT_NE(addressGen, nullptr);
        EXPECT_EQ(dynamic_cast<CARMThumb2AddressGen*>(addressGen.get()) != nullptr, c.thumb);
        // Holds for the Thumb-2 rows as well, so this cast can't tell the cores apart; the one
        // before it does.
        EXPECT_NE(dynamic_cast<CARMAddressGen*>(addressGen.get()), nullptr);
        addressGen->SetTargetAddrs(rig.image);
        std::unique_ptr<CCodeGenerator> generator(
            e.allocateCodeGen(addressGen.get(), &rig.module, &rig.image, c.code, L"<processor/>"));
        ASSERT_NE(generator, nullptr);
        // Together with the next check this demands exactly one of the two generator classes.
        EXPECT_EQ(dynamic_cast<CARMThumb2CodeGen*>(generator.get()) != nullptr, c.thumb);
        EXPECT_EQ(dynamic_cast<CARM32CodeGen*>(generator.get()) != nullptr, !c.thumb);
        auto* arm = dynamic_cast<CARMCodeGen*>(generator.get());
        ASSERT_NE(arm, nullptr);
        EXPECT_EQ(arm->GetUseVfpInstructions(), c.vfp);
        // Only the ARM32 assembler is asked for a VFP flag. In the other branch the cast to the
        // Thumb-2 class shows that the assembler is neither missing nor of an unexpected kind.
        if (auto* assembler = dynamic_cast<CARM32Assembler*>(generator->GetAssembler()))
            EXPECT_EQ(assembler->GetUseVfpInstructions(), c.vfp);
        else
            EXPECT_NE(dynamic_cast<CARMThumb2Assembler*>(generator->GetAssembler()), nullptr);
        EXPECT_EQ(int(catcher.texts.size()), c.programErrors);
    }
}

// With everything but the processor code null, the generator must still list operators, functions
// and types, though it has no assembler to write code with.
TEST(Plugin, QueryOnlyGeneratorHasNoAssemblerAndAnswersQueries)
{
    Exports e = LoadPlugin();
    ASSERT_TRUE(e.library);
    for (int code : {0, 7, 10}) {
        std::unique_ptr<CCodeGenerator> generator(e.allocateCodeGen(nullptr, nullptr, nullptr, code, nullptr));
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(generator->GetAssembler(), nullptr);
        CPlcObjList operators;
        generator->CreateOperators(operators);
        EXPECT_GT(operators.GetCount(), 0u);
        EXPECT_FALSE(generator->IsObjectOrientedSupported());
        // The function and type lists of an image, from the same throw-away generator.
        CImgFile image;
        // The image is fresh, with no option flags or plug-in records set by the test, so the full
        // 24 + 18 = 42 functions are expected. Code 10 is the VFP one and gets LREAL as its
        // thirteenth type.
        CPlcObjList functions, types;
        EXPECT_TRUE(generator->CreateEmbeddedFunctions(functions, &image));
        EXPECT_EQ(functions.GetCount(), 42u);
        EXPECT_TRUE(generator->CreateEmbeddedTypes(types, &image));
        EXPECT_EQ(types.GetCount(), code == 10 ? 13u : 12u) << "LREAL with VFP only";
    }
}

// Positions in the record table are part of what is checked: 0 to 23 are always there, 24 to 41
// are the mathematical ones, and plug-in functions follow. Inserting a record anywhere but at the
// end of these shifts the indexes used below.
TEST(Embedded, FunctionRecordsTypesAndTheirConditions)
{
    // 24 records always, the 18 mathematical ones unless the math module takes them, the plug-ins' after.
    for (bool math : {false, true}) {
        SCOPED_TRACE(math ? "math module" : "no math module");
        CARM32CodeGen generator;
        CImgFile image;
        image.SetOptionFlags(math ? static_cast<unsigned>(CImgFile::CO_MATH_FIRMWARE) : 0u);
        // One plug-in function, so the table must grow by exactly one record: TWICE sits at index
        // 24 with the math module and at 42 without it.
        image.AddPluginRec({L"ext", L"1", {{L"TWICE", L"FUNCTION TWICE : DINT VAR_INPUT x : DINT; END_VAR"}}});
        CPlcObjList functions; // owns what the generator makes
        ASSERT_TRUE(generator.GetEmbeddedFunctions(functions, &image));
        const auto& records = generator.GetEmbeddedFunctionTable().GetRecords();
        const std::size_t own = math ? 24u : 42u;
        // Stops the test on a short table, since the fixed indexes further down would otherwise
        // read past its end.
        ASSERT_GE(records.size(), own);
        EXPECT_EQ(records.size(), own + 1) << "the plug-in's function";
        // The size check above only records a failure and carries on, so this guard keeps the read
        // in range when the plug-in's record is missing.
        if (records.size() > own) {
            EXPECT_EQ(std::wstring(records[own].name), L"TWICE");
        }
        // Conversions must carry the type they convert to, while MOD and LIMIT store 0 there. All
        // five share the flags value 0x80.
        const std::pair<const wchar_t*, std::uint32_t> firsts[] = {{L"TO_BOOL", TYVAR_BOOL},
                                                                   {L"TO_LREAL", TYVAR_LREAL},
                                                                   {L"TO_POINTER", TYVAR_POINTER},
                                                                   {L"MOD", 0},
                                                                   {L"LIMIT", 0}};
        for (const auto& [name, type] : firsts) {
            const auto* wanted = name; // a lambda takes no structured binding
            auto it = std::find_if(records.begin(), records.end(),
                                   [&](const PLCOP_FUNTYPESDEF& r) { return std::wstring(r.name) == wanted; });
            ASSERT_NE(it, records.end());
            EXPECT_EQ(it->resultType, type) << std::string(name, name + std::wcslen(name));
            EXPECT_EQ(it->flags, 0x80u);
        }
        // Last of the records that are always present; ABS and FLOOR below mark the first and last
        // of the 18 mathematical ones, 24 + 18 - 1 = 41.
        EXPECT_EQ(std::wstring(records[23].name), L"LIMIT");
        EXPECT_EQ(std::wstring(records[23].paramNames[1]), L"MN");
        EXPECT_EQ(records[19].paramTypes[0], std::uint32_t(TYVAR_BOOL)) << "SEL's G";
        EXPECT_EQ(records[19].opCode, 1081u);
        if (!math) {
            EXPECT_EQ(std::wstring(records[24].name), L"ABS");
            EXPECT_EQ(std::wstring(records[41].name), L"FLOOR");
        }
    }
    // No image: exception 43.
    CARM32CodeGen generator;
    CPlcObjList functions(true);
    EXPECT_THROW(generator.GetEmbeddedFunctions(functions, nullptr), CCodeGenerationException);
    // LREAL is a type of firmware calls with VFP or with the image's SQRT_LREAL.
    CImgFile image;
    CPlcObjList types; // owns what the generator makes
    // A Thumb-2 generator and an image without SQRT_LREAL meet neither condition, so LREAL is left
    // out and STRING closes the list at index 11.
    CARMThumb2CodeGen thumb;
    ASSERT_TRUE(thumb.GetEmbeddedTypes(types, &image));
    EXPECT_EQ(types.GetCount(), 12u);
    EXPECT_EQ(types[11]->GetName(), L"STRING");
}

// One message list has to answer from three sources: the table set on it directly, the ARM rows
// and the framework's rows. Nothing but attaching the generator brings in the last two here.
TEST(Messages, ArmRowsThenFrameworkRowsBesideTheListsOwnTable)
{
    // The letter belongs to a message's key together with its number, so this row is looked up as
    // 7001 with X, while the ARM rows use G.
    static const PLCERR_TAB own[] = {{PLCERR_MAKECODE(7001, 'X'), L"a row of the project"}};
    CPlcErrors errors;
    errors.SetErrTab(own, 1);
    CARM32CodeGen generator;
    generator.SetErrorManager(&errors);
    std::size_t count = 0;
    const PLCERR_TAB* rows = CARMCodeGen::GetArmErrTab(count);
    // The rows are numbered without gaps from 1793, so 22 of them end at 1793 + 21 = 1814, the
    // last number looked up below. A new row has to continue the sequence and raise this count.
    ASSERT_EQ(count, 22u);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(PlcErrLetter(rows[i].code), L'G');
        EXPECT_EQ(PlcErrNumber(rows[i].code), 1793 + int(i));
    }
    EXPECT_STREQ(errors.FindMessageText(7001, L'X'), L"a row of the project");
    EXPECT_STREQ(errors.FindMessageText(1804, L'G'), L"Branch higher of 32 MB");
    EXPECT_STREQ(errors.FindMessageText(1814, L'G'), L"Bad parameters specified or wrong parameters number");
    // Number, letter and text are taken from the framework's own first row, so this check doesn't
    // depend on how that table is numbered.
    std::size_t frameworkCount = 0;
    const PLCERR_TAB* framework = CCodeGenerator::GetErrTab(frameworkCount);
    ASSERT_GT(frameworkCount, 0u);
    EXPECT_STREQ(errors.FindMessageText(PlcErrNumber(framework[0].code), PlcErrLetter(framework[0].code)),
                 framework[0].text);
}
