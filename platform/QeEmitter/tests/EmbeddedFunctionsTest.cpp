// Embedded functions and types for the front end, and the routines of the optional firmware modules.
#include <gtest/gtest.h>

#include <filesystem>

#include "QeEmitter/CodeGenerationException.h"
#include "QeEmitter/ImgFile.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"
#include "QeTinyBackEnd/TinyBackEnd.h"

namespace {

// Loads the simulator image from the test data. EXPECT is used because an ASSERT cannot leave a
// function that returns a value, so a failed load is recorded as a test failure and the image is
// returned all the same.
CImgFile Simulator()
{
    CImgFile image;
    EXPECT_TRUE(image.LoadFile((std::filesystem::path(QE_TEST_DATA) / "simulator.imgx.simul").wstring()));
    return image;
}

// The cast is unchecked, so the list must hold functions under the names asked for. A missing name
// gives null, which callers use to test for absence.
CPlcFunction* Find(CPlcObjList& list, const wchar_t* name)
{
    return static_cast<CPlcFunction*>(list.FindEl(name));
}

} // namespace

// Checks the function list offered to the front end, which joins the processor's own records with
// those declared by plug-ins in the image.
TEST(EmbeddedFunctions, RecordsOfTheProcessorAndOfTheImagesPlugins)
{
    CImgFile image = Simulator();
    // Both passes reuse one image and change its option flags, so the plug-in records stay the
    // same and a difference in the count comes from the math flag.
    for (bool math : {false, true}) {
        SCOPED_TRACE(math ? "math module" : "no math module");
        image.SetOptionFlags(math ? unsigned(CImgFile::CO_MATH_FIRMWARE) : 0u);
        tiny::CTinyCodeGen generator; // query-only
        CPlcObjList functions;
        ASSERT_TRUE(generator.CreateEmbeddedFunctions(functions, &image));
        // 24 always, 18 mathematical ones unless the firmware's math module is there, 2 of the plug-ins.
        EXPECT_EQ(functions.GetCount(), math ? 26u : 44u);
        // SQRT stands for the mathematical group: it is listed without the math module and left
        // out with it.
        EXPECT_EQ(Find(functions, L"SQRT") != nullptr, !math);

        // FS_OPEN and FS_CLOSE come from the image's plug-ins. Their return and parameter types
        // are read from a textual declaration, so these checks cover the parsing as well.
        CPlcFunction* open = Find(functions, L"FS_OPEN");
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->GetReturnType().GetTypeClass(), TYVAR_DINT);
        ASSERT_EQ(open->GetParameters().GetCount(), 2u);
        auto* name = static_cast<CPlcVar*>(open->GetParameters()[0]);
        auto* mode = static_cast<CPlcVar*>(open->GetParameters()[1]);
        EXPECT_EQ(name->GetName(), L"name");
        EXPECT_EQ(name->GetTypeClass(), TYVAR_STRING);
        EXPECT_EQ(mode->GetName(), L"mode");
        EXPECT_EQ(mode->GetTypeClass(), TYVAR_UINT);
        // Plug-in functions share this one operator code, so it cannot tell FS_OPEN from FS_CLOSE;
        // the name has to.
        EXPECT_EQ(open->GetOperatorCode(), codegen::PLUGIN_FUNCTION_OPCODE);
        EXPECT_EQ(open->GetLanguage(), TYSRC_EMBEDDED);
        ASSERT_NE(Find(functions, L"FS_CLOSE"), nullptr);
        EXPECT_EQ(Find(functions, L"FS_CLOSE")->GetReturnType().GetTypeClass(), TYVAR_BOOL);

        // The conversion to a pointer gives a pointer whatever its record says.
        EXPECT_EQ(Find(functions, L"TO_POINTER")->GetReturnType().GetTypeClass(), TYVAR_POINTER);
        EXPECT_EQ(Find(functions, L"TO_INT")->GetReturnType().GetTypeClass(), TYVAR_INT);
        // Codes and classes pass through; parameters keep their names and types.
        CPlcFunction* sel = Find(functions, L"SEL");
        EXPECT_EQ(sel->GetOperatorCode(), 1081u);
        EXPECT_EQ(sel->GetClassCode(), 1121u);
        // One class per parameter, in declaration order, for the three parameters of SEL.
        EXPECT_EQ(sel->GetParamClasses(), (std::vector<std::uint32_t>{1028, 1029, 1030}));
        EXPECT_EQ(static_cast<CPlcVar*>(sel->GetParameters()[0])->GetName(), L"G");
        EXPECT_EQ(static_cast<CPlcVar*>(sel->GetParameters()[0])->GetTypeClass(), TYVAR_BOOL);
        // TYVAR_UNDEF marks a parameter without a fixed type, in contrast to the selector G, which
        // must be BOOL.
        EXPECT_EQ(static_cast<CPlcVar*>(sel->GetParameters()[1])->GetTypeClass(), TYVAR_UNDEF);
        EXPECT_EQ(Find(functions, L"MOD")->GetParameters().GetCount(), 2u);
        EXPECT_TRUE(Find(functions, L"MOD")->IsSystemFunction());
    }
}

// A generator built without arguments can list operators, functions and types, but the last two
// queries need an image and throw when it is null.
TEST(EmbeddedFunctions, QueryOnlyGeneratorAnswersAndNeedsAnImage)
{
    tiny::CTinyCodeGen generator;
    CImgFile image = Simulator();
    CPlcObjList operators, functions, types;
    generator.CreateOperators(operators);
    EXPECT_GT(operators.GetCount(), 0u);
    EXPECT_TRUE(generator.CreateEmbeddedFunctions(functions, &image));
    EXPECT_GT(functions.GetCount(), 0u);
    EXPECT_TRUE(generator.CreateEmbeddedTypes(types, &image));
    EXPECT_EQ(types.GetCount(), 13u);
    ASSERT_NE(types.FindEl(L"LREAL"), nullptr);
    EXPECT_EQ(static_cast<CPlcType*>(types.FindEl(L"STRING"))->GetTypeClass(), TYVAR_STRING);

    // Runs the same check for both queries: true asks for functions, false for types.
    for (bool functionsQuery : {true, false}) {
        try {
            functionsQuery ? generator.CreateEmbeddedFunctions(functions, nullptr)
                           : generator.CreateEmbeddedTypes(types, nullptr);
            // Reached when the query returns normally, which would mean that the null image went
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const CCodeGenerationException& e) {
            EXPECT_EQ(e.GetCode(), CODEGEN_ERR_BAD_ACTUAL);
            EXPECT_EQ(e.GetClass(), L'G');
            EXPECT_EQ(e.GetName(), L"???");
        }
    }
}

// The option flags of the image decide which firmware modules the generator may use, and each
// routine's prototype can be found just when its module is selected.
TEST(EmbeddedFunctions, FirmwareModulesSelectedByTheImage)
{
    struct Case {
        std::uint32_t options;
        bool real, string, math;
        const wchar_t* copyRoutine;
    };
    // No flag implies another: the math module alone leaves the real module off. The last case
    // combines the three flags with OR and expects each module to be on. A copy routine is named
    // in the cases with the string flag, otherwise the name is empty.
    const Case cases[] = {
        {0, false, false, false, L""},
        {CImgFile::CO_REAL_FIRMWARE, true, false, false, L""},
        {CImgFile::CO_STRING_FIRMWARE, false, true, false, L"MOVE_STRING"},
        {CImgFile::CO_MATH_FIRMWARE, false, false, true, L""},
        {CImgFile::CO_REAL_FIRMWARE | CImgFile::CO_STRING_FIRMWARE | CImgFile::CO_MATH_FIRMWARE, true, true, true,
         L"MOVE_STRING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        CImgFile image;
        image.SetOptionFlags(c.options);
        // The image alone is enough here, so module and address generator stay null.
        tiny::CTinyCodeGen generator(nullptr, nullptr, &image);
        EXPECT_EQ(generator.IsRealOptModSupported(), c.real);
        EXPECT_EQ(generator.IsStringOptModSupported(), c.string);
        EXPECT_EQ(generator.IsMathOptModSupported(), c.math);
        // Reset to false for each case, so the true expected with the string module must have been
        // written by GetStringCopyRoutine.
        bool declaredLength = false;
        EXPECT_EQ(generator.GetStringCopyRoutine(declaredLength), c.copyRoutine);
        EXPECT_EQ(declaredLength, c.string);
        // A routine of each module is known only with its module.
        EXPECT_EQ(generator.EmbeddedModule_GetFunctionPrototype(L"MUL_LREAL") != nullptr, c.real);
        EXPECT_EQ(generator.EmbeddedModule_GetFunctionPrototype(L"REAL_TO_LREAL") != nullptr, c.real);
        EXPECT_EQ(generator.EmbeddedModule_GetFunctionPrototype(L"GT_STRING") != nullptr, c.string);
        EXPECT_EQ(generator.EmbeddedModule_GetFunctionPrototype(L"STRING_TO_INT") != nullptr, c.string);
        // ADD_REAL belongs to the math module although its name suggests the real one, so it stays
        // unknown when just CO_REAL_FIRMWARE is set.
        EXPECT_EQ(generator.EmbeddedModule_GetFunctionPrototype(L"ADD_REAL") != nullptr, c.math);
        EXPECT_EQ(generator.EmbeddedModule_GetFunctionPrototype(L"SQRT_LREAL") != nullptr, c.math);
        EXPECT_EQ(generator.EmbeddedModule_GetFunctionPrototype(L"NO_SUCH_ROUTINE"), nullptr);
    }
}

// Checks argument lists against a routine's prototype by count, type and shape.
TEST(EmbeddedFunctions, ActualsAgainstAPrototype)
{
    CImgFile image;
    // Both flags are needed: ADD_REAL is found through the math module and INT_TO_STRING through
    // the string module.
    image.SetOptionFlags(CImgFile::CO_STRING_FIRMWARE | CImgFile::CO_MATH_FIRMWARE);
    tiny::CTinyCodeGen generator(nullptr, nullptr, &image);
    const PLCOP_FUNTYPESDEF* add = generator.EmbeddedModule_GetFunctionPrototype(L"ADD_REAL");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->resultType, std::uint32_t(TYVAR_REAL));
    EXPECT_EQ(add->paramCount, 2u);
    const PLCOP_FUNTYPESDEF* toText = generator.EmbeddedModule_GetFunctionPrototype(L"INT_TO_STRING");
    ASSERT_NE(toText, nullptr);

    CPlcVar real(L"r", L"REAL"), dint(L"d", L"DINT"), text(L"s", L"STRING"), small(L"u", L"USINT");
    CPlcVar table(L"t", L"REAL");
    // Gives the variable four elements while its type name stays REAL, so the refusal of this
    // argument rests on its dimensions and not on its type.
    table.SetDims(CVarDims(4));
    struct Case {
        const char* name;
        const PLCOP_FUNTYPESDEF* prototype;
        std::vector<const CPlcVar*> actuals;
        bool fits;
    };
    // A numeric argument of another type fits, as with DINT for REAL, because the caller converts
    // it; a string or an array does not. INT_TO_STRING takes three arguments, where the first two
    // may vary in type but the format must be a string. A null prototype fits nothing and must not
    // be dereferenced.
    const Case cases[] = {
        {"two reals", add, {&real, &real}, true},
        {"an integer converted by the caller", add, {&real, &dint}, true},
        {"one too few", add, {&real}, false},
        {"one too many", add, {&real, &real, &real}, false},
        {"a string for a real", add, {&real, &text}, false},
        {"an array", add, {&real, &table}, false},
        {"any value, type code, format", toText, {&dint, &small, &text}, true},
        {"format no string", toText, {&dint, &small, &dint}, false},
        {"no prototype", nullptr, {&real}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(generator.CheckActualVsFormalParams(c.prototype, c.actuals), c.fits) << c.name;
}

// One plug-in carries eight declarations, of which one may reach the table; the others must be
// dropped without stopping the scan.
TEST(EmbeddedFunctions, PluginDeclarationsThatCannotBeFunctionsAreLeftOut)
{
    // The usable declaration stands last, so it is found just when the scan goes on after each
    // refused one. F3 is padded with MAX_PLUGIN_DECLARATION blanks, which makes its text longer
    // than that limit whatever the constant's value.
    const std::wstring declarations[] = {
        L"",
        L"FUNCTION",
        L"\x01\x02 garbage (* open comment",
        L"FUNCTION F1 : POINT VAR_INPUT a : INT; END_VAR",
        L"FUNCTION F2 : INT VAR_INPUT a : ARRAY[0..3] OF INT; END_VAR",
        L"FUNCTION F3 : INT VAR_INPUT a : INT; END_VAR" + std::wstring(codegen::MAX_PLUGIN_DECLARATION, L' '),
        L"FUNCTION_BLOCK F4 VAR_INPUT a : INT; END_VAR END_FUNCTION_BLOCK",
        L"FUNCTION GOOD : INT VAR_INPUT a : INT; END_VAR END_FUNCTION",
    };
    CImgFile image;
    IMGPLUGIN plugin;
    plugin.name = L"Hostile";
    for (const std::wstring& text : declarations)
        plugin.functions.push_back(IMGPLUGINFUNC{L"F", text});
    image.AddPluginRec(plugin);
    codegen::CFunctionTable table;
    // The return value is the number of records added, not the number of declarations read, hence
    // 1 out of 8.
    EXPECT_EQ(codegen::CCodeGenUtils::EmbeddedFunctionsAddPluginRecords(table, image), 1);
    ASSERT_EQ(table.GetCount(), 1u);
    // Every entry was registered under the name F, so GOOD shows that the record's name is taken
    // from the declaration text.
    EXPECT_EQ(std::wstring(table.GetRecords()[0].name), L"GOOD");
}
